// The base of self-painting controls, on both kinds of control: erasing
// is left to Paint, WM_PAINT paints the update rectangle, WM_PRINTCLIENT
// the whole client area on the context it brings, and double buffering
// puts the same pixels on the target.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "UiFixture.h"
#include "ui/PaintedControl.h"

namespace {

constexpr COLORREF kPaintColour = RGB(200, 30, 40);
constexpr std::uint32_t kPaintPixel = 0xC81E28;  // the same as 0x00RRGGBB
constexpr std::uint32_t kWhitePixel = 0xFFFFFF;

// Records every Paint call and fills the whole client area, as the
// self-painting controls do.
template <typename Base>
class TProbe : public TPaintedControl<Base> {
 public:
  using TPaintedControl<Base>::TPaintedControl;
  void SetDoubleBuffered(bool value) { this->doubleBuffered_ = value; }
  struct Call {
    HDC dc;
    RECT clip;
  };
  std::vector<Call> calls;

 protected:
  void Paint(HDC dc, const RECT& clip) override {
    calls.push_back({dc, clip});
    const RECT all{0, 0, this->ClientWidth(), this->ClientHeight()};
    HBRUSH brush = CreateSolidBrush(kPaintColour);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
  }
};

// A white 32-bit bitmap selected into a memory context.
class Surface {
 public:
  Surface(int width, int height) : width_(width), height_(height), dc_(CreateCompatibleDC(nullptr)) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
    old_ = SelectObject(dc_, bitmap_);
    const RECT all{0, 0, width, height};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~Surface() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC Dc() const { return dc_; }
  // How many pixels have the colour (0x00RRGGBB).
  int Count(std::uint32_t pixel) {
    GdiFlush();
    const auto* p = static_cast<const std::uint32_t*>(bits_);
    int n = 0;
    for (int i = 0; i < width_ * height_; ++i) n += (p[i] & 0xFFFFFF) == pixel ? 1 : 0;
    return n;
  }

 private:
  int width_;
  int height_;
  HDC dc_;
  HBITMAP bitmap_ = nullptr;
  void* bits_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

template <typename Base>
struct PaintedControl : ::testing::Test, FormFixture {
  PaintedControl() {
    probe = new TProbe<Base>(form.get());
    probe->SetParent(form.get());
    probe->SetBounds(10, 10, 60, 40);
    probe->HandleNeeded();
    UpdateWindow(probe->Handle());  // the first painting, done with
    probe->calls.clear();
  }
  LRESULT Send(UINT msg, HDC dc) { return SendMessageW(probe->Handle(), msg, reinterpret_cast<WPARAM>(dc), PRF_CLIENT); }
  TProbe<Base>* probe;
};

using Bases = ::testing::Types<TControl, TWinControl>;
TYPED_TEST_SUITE(PaintedControl, Bases);

TYPED_TEST(PaintedControl, ErasingIsLeftToPaint) {
  Surface surface(60, 40);
  EXPECT_NE(this->Send(WM_ERASEBKGND, surface.Dc()), 0);
  EXPECT_TRUE(this->probe->calls.empty());
  EXPECT_EQ(surface.Count(kWhitePixel), 60 * 40);
}

TYPED_TEST(PaintedControl, PrintClientPaintsTheWholeClientAreaOnTheContextGiven) {
  Surface surface(60, 40);
  EXPECT_EQ(this->Send(WM_PRINTCLIENT, surface.Dc()), 0);
  ASSERT_EQ(this->probe->calls.size(), 1u);
  EXPECT_EQ(this->probe->calls[0].dc, surface.Dc());
  EXPECT_TRUE(SameRect(this->probe->calls[0].clip, RECT{0, 0, 60, 40}));
  EXPECT_EQ(surface.Count(kPaintPixel), 60 * 40);
}

TYPED_TEST(PaintedControl, PaintPaintsTheUpdateRectangle) {
  const RECT part{5, 6, 25, 30};
  InvalidateRect(this->probe->Handle(), &part, FALSE);
  UpdateWindow(this->probe->Handle());
  ASSERT_EQ(this->probe->calls.size(), 1u);
  EXPECT_TRUE(SameRect(this->probe->calls[0].clip, part));
  // Nothing left to paint.
  UpdateWindow(this->probe->Handle());
  EXPECT_EQ(this->probe->calls.size(), 1u);
}

TYPED_TEST(PaintedControl, DoubleBufferingPutsTheSamePixelsOnTheTarget) {
  this->probe->SetDoubleBuffered(true);
  Surface surface(60, 40);
  this->Send(WM_PRINTCLIENT, surface.Dc());
  ASSERT_EQ(this->probe->calls.size(), 1u);
  EXPECT_NE(this->probe->calls[0].dc, surface.Dc());  // drawn off screen
  EXPECT_TRUE(SameRect(this->probe->calls[0].clip, RECT{0, 0, 60, 40}));
  EXPECT_EQ(surface.Count(kPaintPixel), 60 * 40);

  // An empty client area paints nothing.
  this->probe->SetBounds(10, 10, 0, 0);
  Surface untouched(60, 40);
  this->Send(WM_PRINTCLIENT, untouched.Dc());
  EXPECT_EQ(this->probe->calls.size(), 1u);
  EXPECT_EQ(untouched.Count(kWhitePixel), 60 * 40);
}

}  // namespace
