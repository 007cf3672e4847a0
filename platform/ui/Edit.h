#pragma once
// Text editors over the system's EDIT class: one line (TEdit) or several
// (TMemo).

#include "ui/Controls.h"

class TCustomEdit : public TWinControl {
 public:
  explicit TCustomEdit(TComponent* owner);

  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value);
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int value);
  void SetText(const UnicodeString& text) override;

  // The text changed (typed by the user, or set by code).
  TNotifyEvent OnChange;

 protected:
  void CreateParams(TCreateParams& params) override;
  void HandleCreated() override;
  bool HandleReflected(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  // Raises OnChange; data-aware editors note the user's input here.
  virtual void Change();
  // True while code (not the user) sets the text.
  bool settingText_ = false;

 private:
  bool readOnly_ = false;
  int maxLength_ = 0;
};

class TEdit : public TCustomEdit {
 public:
  explicit TEdit(TComponent* owner);

 protected:
  void CreateParams(TCreateParams& params) override;
};

class TMemo : public TCustomEdit {
 public:
  explicit TMemo(TComponent* owner);

 protected:
  void CreateParams(TCreateParams& params) override;
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
};
