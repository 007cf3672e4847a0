#pragma once
// Push buttons (TButton, and TBitBtn which may carry a glyph) and check
// boxes over the system's BUTTON class.

#include "ui/Controls.h"

class TButton : public TWinControl {
 public:
  explicit TButton(TComponent* owner);
  // The modal result a click gives the form that holds the button (none: 0).
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int result) { modalResult_ = result; }
  void Click() override;

 protected:
  void CreateParams(TCreateParams& params) override;
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  bool HandleReflected(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  int modalResult_ = 0;
};

// A button with an optional picture left of its caption.
class TBitBtn : public TButton {
 public:
  explicit TBitBtn(TComponent* owner) : TButton(owner) {}
  // Not owned; drawn at its own size, vertically centred. Null: none.
  const TGraphic* Glyph() const { return glyph_; }
  void SetGlyph(const TGraphic* glyph);

 protected:
  void CreateParams(TCreateParams& params) override;
  bool HandleReflected(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  void RecreateStyle();
  const TGraphic* glyph_ = nullptr;
};

class TCheckBox : public TWinControl {
 public:
  explicit TCheckBox(TComponent* owner);
  bool Checked() const;
  void SetChecked(bool checked);

 protected:
  void CreateParams(TCreateParams& params) override;
  void HandleCreated() override;
  void HandleDestroying() override;
  bool HandleReflected(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  bool checked_ = false;
};
