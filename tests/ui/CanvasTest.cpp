// Drawing: the canvas over a memory bitmap (pens, brushes, mirrored
// copies), and paint boxes painted through OnPaint or drawn on at any time.
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "ui/Application.h"
#include "ui/PaintBox.h"

namespace {

// A 24-bit memory bitmap with a canvas on it.
struct MemoryCanvas {
  // Makes a DIB section compatible with the screen, selects it into a memory DC and paints it
  // white, so every pixel a test did not draw reads back as RGB(255, 255, 255).
  MemoryCanvas(int width, int height) {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    // The DC's own bitmap is kept so the destructor can select it back before deleting ours, since
    // a bitmap still selected into a DC cannot be deleted.
    old = SelectObject(dc, bitmap);
    canvas.SetHandle(dc);
    canvas.Brush = {clWhite, bsSolid};
    canvas.FillRect(Rect(0, 0, width, height));
  }
  ~MemoryCanvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  TCanvas canvas;
};

TEST(Canvas, PensBrushesAndShapes) {
  MemoryCanvas m(40, 40);
  m.canvas.Pen = {clRed, 3, psSolid};
  m.canvas.MoveTo(0, 20);
  m.canvas.LineTo(40, 20);
  // The 3-pixel pen centred on y = 20 covers rows 19 to 21, so row 25 stays white.
  EXPECT_EQ(m.At(10, 20), RGB(255, 0, 0));
  EXPECT_EQ(m.At(10, 25), RGB(255, 255, 255));

  // A hollow ellipse leaves its inside alone.
  m.canvas.Brush.Style = bsClear;
  m.canvas.Pen = {clBlue, 1, psSolid};
  m.canvas.Ellipse(0, 0, 40, 40);
  // The ellipse bounded by 0..40 touches the top edge at x = 20. With a clear brush, the point
  // (20, 10) inside it keeps its white.
  EXPECT_EQ(m.At(20, 0), RGB(0, 0, 255));
  EXPECT_EQ(m.At(20, 10), RGB(255, 255, 255));

  m.canvas.Brush = {clGreen, bsSolid};
  m.canvas.FillRect(Rect(30, 30, 35, 35));
  // clGreen reads back as RGB(0, 128, 0), not as full-intensity green.
  EXPECT_EQ(m.At(32, 32), RGB(0, 128, 0));
  EXPECT_GT(m.canvas.TextWidth(L"Cámara"), 20);
}

TEST(Canvas, ReversedSourceRectangleMirrors) {
  MemoryCanvas source(4, 1);
  source.canvas.Brush = {clRed, bsSolid};
  source.canvas.FillRect(Rect(0, 0, 1, 1));
  MemoryCanvas target(4, 1);
  // The source rectangle runs from x = 3 back to x = -1, so source column 0, the red one, lands in
  // target column 3.
  target.canvas.CopyRect(Rect(0, 0, 4, 1), source.canvas, Rect(3, 0, -1, 1));
  EXPECT_EQ(target.At(3, 0), RGB(255, 0, 0));
  EXPECT_EQ(target.At(0, 0), RGB(255, 255, 255));
}

TEST(Canvas, NoDeviceContextIsAnError) {
  TCanvas canvas;
  // Without a device context, drawing throws. The lock count is kept apart from that: two locks
  // and one unlock leave 1.
  EXPECT_THROW(canvas.LineTo(1, 1), EInvalidOperation);
  EXPECT_EQ(canvas.LockCount(), 0);
  canvas.Lock();
  canvas.Lock();
  canvas.Unlock();
  EXPECT_EQ(canvas.LockCount(), 1);
}

struct PaintBoxes : ::testing::Test, FormFixture {};

TEST_F(PaintBoxes, OnPaintDrawsThroughTheCanvasAndOthersDrawAnyTime) {
  auto* box = new TPaintBox(form.get());
  box->SetParent(form.get());
  box->SetAlign(alClient);
  int paints = 0;
  box->OnPaint = [&](TObject*) {
    ++paints;
    box->Canvas().Brush = {clRed, bsSolid};
    box->Canvas().FillRect(box->ClientRect());
  };
  InvalidateRect(box->Handle(), nullptr, TRUE);
  UpdateWindow(box->Handle());
  EXPECT_EQ(paints, 1);
  // During OnPaint the canvas borrows the paint context and lets go of it once painting ends.
  EXPECT_FALSE(box->Canvas().HandleAllocated());

  // Outside painting the canvas takes the window's context until idle.
  box->Canvas().Pen = {clRed, 1, psSolid};
  box->Canvas().MoveTo(0, 0);
  box->Canvas().LineTo(10, 10);
  EXPECT_TRUE(box->Canvas().HandleAllocated());
  Application->Idle();
  EXPECT_FALSE(box->Canvas().HandleAllocated());
}

}  // namespace
