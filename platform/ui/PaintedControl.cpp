/*
 * Paints controls built on TPaintedControl over either TControl or TWinControl, both instantiated
 * at the end. WM_PAINT and WM_PRINTCLIENT go to PaintOn, which calls the class's Paint directly on
 * the target context. When doubleBuffered_ is set, PaintOn paints an off-screen bitmap instead and
 * copies its clip rectangle to the target. WM_ERASEBKGND is answered as handled, so Paint draws
 * the background itself.
 */
#include "ui/PaintedControl.h"

namespace {

// BeginPaint and its EndPaint, whatever Paint does in between.
class TPaintScope {
 public:
  // Members initialize in declaration order, so ps_ exists before BeginPaint fills it to give dc_.
  explicit TPaintScope(HWND window) : window_(window), dc_(BeginPaint(window, &ps_)) {}
  ~TPaintScope() { EndPaint(window_, &ps_); }
  TPaintScope(const TPaintScope&) = delete;
  TPaintScope& operator=(const TPaintScope&) = delete;
  HDC Dc() const { return dc_; }
  const RECT& Update() const { return ps_.rcPaint; }

 private:
  PAINTSTRUCT ps_{};
  HWND window_;
  HDC dc_;
};

// A memory context with a bitmap compatible with target selected into it;
// Dc() is null when either could not be made.
class TOffscreen {
 public:
  TOffscreen(HDC target, int width, int height)
      : dc_(CreateCompatibleDC(target)), bitmap_(CreateCompatibleBitmap(target, width, height)) {
    // old_ is set only when both objects exist. The destructor selects it back before deleting the
    // bitmap, so the bitmap is not deleted while selected.
    if (dc_ && bitmap_) old_ = SelectObject(dc_, bitmap_);
  }
  ~TOffscreen() {
    if (old_) SelectObject(dc_, old_);
    if (bitmap_) DeleteObject(bitmap_);
    if (dc_) DeleteDC(dc_);
  }
  TOffscreen(const TOffscreen&) = delete;
  TOffscreen& operator=(const TOffscreen&) = delete;
  HDC Dc() const { return dc_ && bitmap_ ? dc_ : nullptr; }

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_ = nullptr;
};

}  // namespace

template <typename Base>
void TPaintedControl<Base>::PaintOn(HDC dc, const RECT& clip) {
  if (!doubleBuffered_) {
    Paint(dc, clip);
    return;
  }
  const int width = this->ClientWidth(), height = this->ClientHeight();
  // An empty client area paints nothing and makes no zero-sized bitmap.
  if (width <= 0 || height <= 0) return;
  TOffscreen buffer(dc, width, height);
  // Without a buffer, Paint draws straight on the target.
  if (!buffer.Dc()) {
    Paint(dc, clip);
    return;
  }
  Paint(buffer.Dc(), clip);
  // The buffer covers the whole client area, so source and target share coordinates: a clip of
  // (10,20) to (50,60) copies 40 by 40 pixels from (10,20).
  BitBlt(dc, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top, buffer.Dc(), clip.left, clip.top,
         SRCCOPY);
}

template <typename Base>
LRESULT TPaintedControl<Base>::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      TPaintScope paint(this->handle_);
      // When BeginPaint fails nothing is painted, but the scope still calls EndPaint.
      if (paint.Dc()) PaintOn(paint.Dc(), paint.Update());
      return 0;
    }
    case WM_PRINTCLIENT: {
      const RECT all{0, 0, this->ClientWidth(), this->ClientHeight()};
      // WM_PRINTCLIENT passes the target context in wParam and wants the whole client area.
      PaintOn(reinterpret_cast<HDC>(wParam), all);
      return 0;
    }
    default:
      break;
  }
  return Base::WndProc(msg, wParam, lParam);
}

template class TPaintedControl<TControl>;
template class TPaintedControl<TWinControl>;
