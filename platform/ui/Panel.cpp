/*
 * Panels paint everything themselves: Paint fills the client area, draws the outer bevel, then the
 * inner one inside it, and writes the caption in what is left. AlignRect insets aligned children
 * by BorderSize. So setters that change the border realign as well as repaint, while alignment and
 * text only repaint.
 */
#include "ui/Panel.h"

TPanel::TPanel(TComponent* owner) : TPaintedControl<TWinControl>(owner) { SetBounds(0, 0, 185, 41); }

void TPanel::CreateParams(TCreateParams& params) {
  TPaintedControl<TWinControl>::CreateParams(params);
  params.ExStyle |= WS_EX_CONTROLPARENT;  // Tab walks into the panel
}

// Realign comes first: turning a bevel on or off changes BorderSize, so children aligned inside it
// must move.
void TPanel::SetBevelOuter(TBevelCut value) {
  bevelOuter_ = value;
  Realign();
  Invalidate();
}

void TPanel::SetBevelInner(TBevelCut value) {
  bevelInner_ = value;
  Realign();
  Invalidate();
}

void TPanel::SetBevelWidth(int value) {
  bevelWidth_ = value;
  Realign();
  Invalidate();
}

void TPanel::SetAlignment(TAlignment value) {
  alignment_ = value;
  Invalidate();
}

void TPanel::SetText(const UnicodeString& text) {
  TWinControl::SetText(text);
  Invalidate();
}

int TPanel::BorderSize() const {
  // Each bevel that is not bvNone adds bevelWidth_. A raised outer and a lowered inner bevel at
  // width 2 give 4.
  return (bevelOuter_ != bvNone ? bevelWidth_ : 0) + (bevelInner_ != bvNone ? bevelWidth_ : 0);
}

TRect TPanel::AlignRect() const {
  TRect r = TWinControl::AlignRect();
  const int border = BorderSize();
  return Rect(r.Left + border, r.Top + border, r.Right - border, r.Bottom - border);
}

namespace {

// Draws one ring per pass, top and left in one colour and bottom and right in the other, then
// shrinks r by one pixel. r therefore comes back as the area inside the bevel. LineTo leaves out
// its end pixel, so the last stroke runs to left - 1 to cover the corner.
void DrawBevel(HDC dc, RECT& r, TBevelCut cut, int width) {
  if (cut == bvNone) return;
  const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
  const COLORREF dark = GetSysColor(COLOR_BTNSHADOW);
  const COLORREF topLeft = cut == bvRaised ? light : dark;
  const COLORREF bottomRight = cut == bvRaised ? dark : light;
  for (int i = 0; i < width; ++i) {
    HPEN pen = CreatePen(PS_SOLID, 1, topLeft);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, r.left, r.bottom - 1, nullptr);
    LineTo(dc, r.left, r.top);
    LineTo(dc, r.right - 1, r.top);
    SelectObject(dc, old);
    DeleteObject(pen);
    pen = CreatePen(PS_SOLID, 1, bottomRight);
    old = SelectObject(dc, pen);
    MoveToEx(dc, r.right - 1, r.top, nullptr);
    LineTo(dc, r.right - 1, r.bottom - 1);
    LineTo(dc, r.left - 1, r.bottom - 1);
    SelectObject(dc, old);
    DeleteObject(pen);
    InflateRect(&r, -1, -1);
  }
}

}  // namespace

// clip is not used: the whole client area is filled, and the caption is centred vertically in the
// rectangle the bevels leave.
void TPanel::Paint(HDC dc, const RECT&) {
  RECT r;
  GetClientRect(handle_, &r);
  FillRect(dc, &r, BackgroundBrush());
  DrawBevel(dc, r, bevelOuter_, bevelWidth_);
  DrawBevel(dc, r, bevelInner_, bevelWidth_);
  const UnicodeString text = Caption();
  if (text.empty()) return;
  HGDIOBJ old = SelectObject(dc, Font().Handle());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ColorToRGB(Font().Color()));
  const UINT align = alignment_ == taLeftJustify ? DT_LEFT : alignment_ == taRightJustify ? DT_RIGHT : DT_CENTER;
  DrawTextW(dc, text.c_str(), -1, &r, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
}

LRESULT TPanel::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SIZE:
      // The bevels sit at the edges and the caption is placed within the whole area, so a resize
      // repaints all of it.
      InvalidateRect(handle_, nullptr, TRUE);
      break;
    case WM_LBUTTONUP:
      Click();
      break;
    default:
      break;
  }
  return TPaintedControl<TWinControl>::WndProc(msg, wParam, lParam);
}
