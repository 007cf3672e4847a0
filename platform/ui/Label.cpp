/*
 * Implements TLabel: each setter stores its value and repaints, and those that change the measured
 * text also resize through AdjustSize. DrawFlags turns alignment, layout and word wrap into
 * DrawTextW flags that measuring and painting share, so both lay the text out alike. The label is
 * transparent to hit-testing, so mouse input goes to what lies beneath it.
 */
#include "ui/Label.h"

TLabel::TLabel(TComponent* owner) : TPaintedControl<TControl>(owner) {
  SetBounds(0, 0, 65, 13);
  SetAnchors(akLeft | akTop);
}

void TLabel::SetAutoSize(bool value) {
  autoSize_ = value;
  AdjustSize();
}

void TLabel::SetAlignment(TAlignment value) {
  alignment_ = value;
  Invalidate();
}

void TLabel::SetLayout(TTextLayout value) {
  layout_ = value;
  Invalidate();
}

void TLabel::SetTransparent(bool value) {
  transparent_ = value;
  Invalidate();
}

void TLabel::SetWordWrap(bool value) {
  wordWrap_ = value;
  AdjustSize();
  Invalidate();
}

void TLabel::SetText(const UnicodeString& text) {
  TControl::SetText(text);
  AdjustSize();
  Invalidate();
}

void TLabel::FontChanged() {
  TControl::FontChanged();
  AdjustSize();
  Invalidate();
}

UINT TLabel::DrawFlags() const {
  UINT flags = DT_NOPREFIX | DT_EXPANDTABS;
  flags |= alignment_ == taRightJustify ? DT_RIGHT : alignment_ == taCenter ? DT_CENTER : DT_LEFT;
  // Layout counts only for a single line: a word-wrapped label always starts at the top, since
  // DrawTextW centres vertically only DT_SINGLELINE text.
  if (wordWrap_) {
    flags |= DT_WORDBREAK;
  } else if (layout_ != tlTop) {
    flags |= DT_SINGLELINE | (layout_ == tlCenter ? DT_VCENTER : DT_BOTTOM);
  }
  return flags;
}

// Measures the caption with the label's font; aligned labels keep the
// side their alignment sets.
void TLabel::AdjustSize() {
  if (!autoSize_) return;
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, Font().Handle());
  const UnicodeString text = Caption();
  // With word wrap the width is kept and DT_CALCRECT finds the height; without it the rectangle is
  // widened to the text. An empty caption is measured as one space so the label keeps a line's
  // height, and its width is set to 0 below.
  RECT r{0, 0, wordWrap_ ? Width() : 0, 0};
  DrawTextW(dc, text.empty() ? L" " : text.c_str(), text.empty() ? 1 : -1, &r,
            DrawFlags() | DT_CALCRECT);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  int width = r.right - r.left;
  int height = r.bottom - r.top;
  if (text.empty()) width = 0;
  // Aligned labels keep the sides their parent sets: top and bottom keep their width, left and
  // right their height, and alClient keeps both.
  switch (Align()) {
    case alTop:
    case alBottom:
      width = Width();
      break;
    case alLeft:
    case alRight:
      height = Height();
      break;
    case alClient:
      return;
    case alNone:
      break;
  }
  if (wordWrap_) width = Width();
  if (width != Width() || height != Height()) {
    // Right-justified labels grow to the left.
    const int left = (Align() == alNone && alignment_ == taRightJustify) ? Left() + Width() - width : Left();
    // Example: a right-justified label at Left 100 and 60 wide that now needs 80 moves to Left 80,
    // keeping its right edge at 160.
    SetBounds(left, Top(), width, height);
  }
}

LRESULT TLabel::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCHITTEST) return HTTRANSPARENT;
  return TPaintedControl<TControl>::WndProc(msg, wParam, lParam);
}

void TLabel::Paint(HDC dc, const RECT&) { PaintText(dc, Caption()); }

// Fills with the background (the parent's colour when transparent) and
// draws text as the label's settings say, over the label's whole area.
void TLabel::PaintText(HDC dc, const UnicodeString& text) {
  RECT r{0, 0, Width(), Height()};
  // Transparency is a fill with the parent's colour, not the parent's pixels left showing.
  TControl* back = transparent_ && Parent() ? static_cast<TControl*>(Parent()) : this;
  HBRUSH brush = CreateSolidBrush(ColorToRGB(back->Color()));
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  HGDIOBJ old = SelectObject(dc, Font().Handle());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ColorToRGB(Enabled() ? Font().Color() : clGrayText));
  DrawTextW(dc, text.c_str(), -1, &r, DrawFlags());
  SelectObject(dc, old);
}
