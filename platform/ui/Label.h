#pragma once
// A static text drawn by the library itself: sized to its caption while
// AutoSize, justified left, right or centred, optionally centred
// vertically, on its parent's colour (Transparent) or its own.

#include "ui/PaintedControl.h"

enum TTextLayout { tlTop, tlCenter, tlBottom };

class TLabel : public TPaintedControl<TControl> {
 public:
  explicit TLabel(TComponent* owner);

  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool value);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  TTextLayout Layout() const { return layout_; }
  void SetLayout(TTextLayout value);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool value);

  void SetText(const UnicodeString& text) override;

 protected:
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void FontChanged() override;
  // Paints the caption (data-aware texts paint a record's value).
  void Paint(HDC dc, const RECT& clip) override;
  void PaintText(HDC dc, const UnicodeString& text);

 private:
  void AdjustSize();
  UINT DrawFlags() const;
  bool autoSize_ = true;
  TAlignment alignment_ = taLeftJustify;
  TTextLayout layout_ = tlTop;
  bool transparent_ = true;
  bool wordWrap_ = false;
};
