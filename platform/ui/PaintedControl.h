#pragma once
// The base of controls that paint their whole client area themselves
// (labels, panels, control grids, pictures, the self-painted grid), on
// top of either kind of control: TPaintedControl<TControl> or
// TPaintedControl<TWinControl>.
//
// It answers the three painting messages for all of them: WM_ERASEBKGND
// erases nothing (Paint fills the whole area, so nothing flickers),
// WM_PAINT paints the window's update rectangle, and WM_PRINTCLIENT paints
// the whole client area on the context it brings (how control grids and
// tests take a picture of a control).

#include <windows.h>

#include "ui/Controls.h"

template <typename Base>
class TPaintedControl : public Base {
 public:
  using Base::Base;

 protected:
  // Paints the client area on dc. clip is the part that must be painted
  // (the update rectangle of WM_PAINT, the whole client area for
  // WM_PRINTCLIENT); whatever is painted outside it is not seen.
  virtual void Paint(HDC dc, const RECT& clip) = 0;

  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // Paint draws into an off-screen bitmap of the client area's size first
  // and only the clip rectangle is copied to the target (no flicker while
  // scrolling). Should the bitmap not be had, Paint draws on the target.
  // Nothing is painted while the client area is empty.
  bool doubleBuffered_ = false;

 private:
  void PaintOn(HDC dc, const RECT& clip);
};

extern template class TPaintedControl<TControl>;
extern template class TPaintedControl<TWinControl>;
