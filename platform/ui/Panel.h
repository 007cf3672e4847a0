#pragma once
// Panels: containers with a bevel and an optional centred caption.

#include "ui/PaintedControl.h"

class TPanel : public TPaintedControl<TWinControl> {
 public:
  explicit TPanel(TComponent* owner);

  TBevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut value);
  TBevelCut BevelInner() const { return bevelInner_; }
  void SetBevelInner(TBevelCut value);
  int BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(int value);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  void SetText(const UnicodeString& text) override;

 protected:
  void CreateParams(TCreateParams& params) override;
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // Aligned children stay inside the bevel.
  TRect AlignRect() const override;
  // Paints background, bevels and caption.
  void Paint(HDC dc, const RECT& clip) override;

 private:
  int BorderSize() const;
  TBevelCut bevelOuter_ = bvRaised;
  TBevelCut bevelInner_ = bvNone;
  int bevelWidth_ = 1;
  TAlignment alignment_ = taCenter;
};
