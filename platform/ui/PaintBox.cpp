/*
 * Lends control canvases a window device context on demand, and paints TPaintBox and TShape on
 * WM_PAINT. A process-wide list records each canvas that holds a GetDC context. FreeHandle
 * releases one canvas's context and drops it from the list, and FreeDeviceContexts empties the
 * list. During a paint box's WM_PAINT the canvas draws on the BeginPaint context instead, which is
 * never listed, so FreeHandle leaves it to EndPaint.
 */
#include "ui/PaintBox.h"

#include <algorithm>
#include <vector>

namespace {
std::vector<TControlCanvas*>& HeldCanvases() {
  static std::vector<TControlCanvas*> held;
  return held;
}
}  // namespace

TControlCanvas::~TControlCanvas() { FreeHandle(); }

HDC TControlCanvas::AcquireHandle() {
  // Without a window, no context is taken and nothing is listed.
  if (!control_.HandleAllocated()) return nullptr;
  window_ = control_.Handle();
  HDC dc = GetDC(window_);
  if (dc) HeldCanvases().push_back(this);
  return dc;
}

void TControlCanvas::FreeHandle() {
  auto& held = HeldCanvases();
  auto it = std::find(held.begin(), held.end(), this);
  // A canvas that is not listed holds no GetDC context and is left as it is.
  if (it == held.end()) return;
  held.erase(it);
  ReleaseDC(window_, CurrentHandle());
  SetHandle(nullptr);
  window_ = nullptr;
}

void TControlCanvas::FreeDeviceContexts() {
  while (!HeldCanvases().empty()) HeldCanvases().back()->FreeHandle();
}

TPaintBox::TPaintBox(TComponent* owner)
    : TControl(owner), canvas_(std::make_unique<TControlCanvas>(*this)) {
  SetBounds(0, 0, 105, 105);
}

TPaintBox::~TPaintBox() { canvas_->FreeHandle(); }

void TPaintBox::HandleDestroying() { canvas_->FreeHandle(); }

LRESULT TPaintBox::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    // A context taken by drawing outside the paint is released before the paint context replaces
    // it.
    canvas_->FreeHandle();
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(handle_, &ps);
    canvas_->SetHandle(dc);
    canvas_->Font().Assign(Font());
    try {
      if (OnPaint) OnPaint(this);
    } catch (...) {
      // The canvas drops the paint context and EndPaint runs before the exception goes on.
      canvas_->SetHandle(nullptr);
      EndPaint(handle_, &ps);
      throw;
    }
    canvas_->SetHandle(nullptr);
    EndPaint(handle_, &ps);
    return 0;
  }
  return TControl::WndProc(msg, wParam, lParam);
}

TShape::TShape(TComponent* owner) : TControl(owner) { SetBounds(0, 0, 65, 65); }

void TShape::SetShape(TShapeType shape) {
  shape_ = shape;
  Invalidate();
}

LRESULT TShape::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(handle_, &ps);
    TCanvas canvas(dc);
    // The background takes the parent's colour, or the shape's own when it has no parent.
    canvas.Brush = TBrush{ColorToRGB(Parent() ? Parent()->Color() : Color()), bsSolid};
    canvas.FillRect(ClientRect());
    canvas.Pen = Pen;
    canvas.Brush = Brush;
    const int inset = Pen.Width / 2;
    int w = Width() - Pen.Width + 1;
    int h = Height() - Pen.Width + 1;
    // Pen width 3 on a 65 by 65 shape: inset 1, w = h = 63, so the shape spans (1,1) to (64,64)
    // and the pen stays inside the control.
    if (shape_ == stSquare || shape_ == stCircle) w = h = std::min(w, h);
    const int x = inset, y = inset;
    if (shape_ == stEllipse || shape_ == stCircle) canvas.Ellipse(x, y, x + w, y + h);
    else canvas.Rectangle(x, y, x + w, y + h);
    EndPaint(handle_, &ps);
    return 0;
  }
  // Nothing is erased, because WM_PAINT fills the whole client area itself.
  if (msg == WM_ERASEBKGND) return 1;
  return TControl::WndProc(msg, wParam, lParam);
}
