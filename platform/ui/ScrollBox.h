#pragma once
// A scroll box: a container whose children may reach below its lower
// edge; a vertical scroll bar then scrolls them. Top-aligned children
// stack without limit, so the content height is the bottom of the lowest
// child. With Tracking the content follows the thumb while it is dragged.
// The mouse wheel scrolls too.

#include "ui/Controls.h"

class TScrollBox : public TWinControl {
 public:
  explicit TScrollBox(TComponent* owner);

  // The scrolled distance in pixels (0: the top of the content shows).
  int VertScrollPosition() const { return position_; }
  void SetVertScrollPosition(int position);
  // The height of the content (children), whatever part of it shows.
  int VertScrollRange() const { return range_; }
  bool Tracking() const { return tracking_; }
  void SetTracking(bool value) { tracking_ = value; }
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle style);
  // Distance a line step (arrow click) scrolls.
  int LineSize = 8;

 protected:
  void CreateParams(TCreateParams& params) override;
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  TRect AlignRect() const override;
  void AlignDone() override;

 private:
  void UpdateScrollBar();
  void ScrollTo(int position);
  int position_ = 0;
  int range_ = 0;
  bool barShown_ = false;
  bool tracking_ = false;
  bool updating_ = false;
  TBorderStyle borderStyle_ = bsSingle;
};
