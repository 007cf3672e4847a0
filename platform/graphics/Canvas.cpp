/*
 * Turns font, pen and brush settings into GDI objects at the moment of drawing. TFont makes its
 * HFONT on demand and shares it through a static cache; each change clears the handle and calls
 * OnChange. Every canvas operation first gets a DC through RequireHandle. The shape and text calls
 * wrap their GDI call in a Selection, which saves the DC, selects a freshly made pen and brush
 * plus the font, then restores the DC and deletes what it made.
 */
#include "graphics/Canvas.h"

#include <cmath>
#include <map>
#include <tuple>

TFont::TFont() = default;

// Fonts are few and shared: one GDI font per description, kept for the
// life of the module.
TFont::~TFont() = default;

void TFont::Assign(const TFont& other) {
  name_ = other.name_;
  height_ = other.height_;
  color_ = other.color_;
  style_ = other.style_;
  Changed();
}

void TFont::SetName(const UnicodeString& name) {
  if (name_ != name) {
    name_ = name;
    Changed();
  }
}

void TFont::SetHeight(int height) {
  if (height_ != height) {
    height_ = height;
    Changed();
  }
}

// Height -11 gives 11 x 72 / 96 = 8.25, rounded to 8; SetSize(8) gives 10.67, rounded to 11,
// stored as -11.
int TFont::Size() const { return static_cast<int>(std::lround(-height_ * 72.0 / 96.0)); }

void TFont::SetSize(int points) { SetHeight(-static_cast<int>(std::lround(points * 96.0 / 72.0))); }

void TFont::SetColor(TColor color) {
  if (color_ != color) {
    color_ = color;
    Changed();
  }
}

void TFont::SetStyle(TFontStyles style) {
  if (style_ != style) {
    style_ = style;
    Changed();
  }
}

HFONT TFont::Handle() const {
  if (!handle_) {
    // Keyed by upper-cased name, height and style; color is left out because text color is set on
    // the DC. Fonts in the map are never deleted, and handle_ only borrows them.
    static std::map<std::tuple<UnicodeString, int, unsigned>, HFONT> cache;
    const auto key = std::make_tuple(UpperCase(name_), height_, style_);
    if (auto it = cache.find(key); it != cache.end()) return handle_ = it->second;
    LOGFONTW font{};
    font.lfHeight = height_;
    font.lfWeight = (style_ & fsBold) ? FW_BOLD : FW_NORMAL;
    font.lfItalic = (style_ & fsItalic) ? TRUE : FALSE;
    font.lfUnderline = (style_ & fsUnderline) ? TRUE : FALSE;
    font.lfStrikeOut = (style_ & fsStrikeOut) ? TRUE : FALSE;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = DEFAULT_QUALITY;
    // Names longer than the field are cut to LF_FACESIZE - 1 characters.
    lstrcpynW(font.lfFaceName, name_.c_str(), LF_FACESIZE);
    handle_ = CreateFontIndirectW(&font);
    // A failed creation is not cached and handle_ stays null, so the stock GUI font is returned
    // and the next call tries again.
    if (!handle_) return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    cache.emplace(key, handle_);
  }
  return handle_;
}

void TFont::Changed() {
  // Clearing handle_ makes the next Handle look up the new description.
  handle_ = nullptr;
  if (OnChange) OnChange();
}

class TCanvas::Selection {
 public:
  Selection(TCanvas& canvas, bool pen, bool brush, bool font) : dc_(canvas.RequireHandle()) {
    // RestoreDC in the destructor selects back what was selected here, and this has to happen
    // before the pen and brush made here are deleted.
    saved_ = SaveDC(dc_);
    if (pen) {
      if (canvas.Pen.Style == psClear) {
        SelectObject(dc_, GetStockObject(NULL_PEN));
      } else {
        // Indexed by TPenStyle; psClear never gets here, because it takes the null pen above.
        static const int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_NULL};
        pen_ = CreatePen(styles[canvas.Pen.Style], canvas.Pen.Width, ColorToRGB(canvas.Pen.Color));
        SelectObject(dc_, pen_);
      }
    }
    if (brush) {
      if (canvas.Brush.Style == bsClear) {
        SelectObject(dc_, GetStockObject(NULL_BRUSH));
      } else {
        brush_ = CreateSolidBrush(ColorToRGB(canvas.Brush.Color));
        SelectObject(dc_, brush_);
      }
    }
    if (font) {
      SelectObject(dc_, canvas.font_.Handle());
      SetTextColor(dc_, ColorToRGB(canvas.font_.Color()));
      // Text background follows the brush: a clear brush draws text over what is already there, a
      // solid one fills behind it with the brush color.
      if (canvas.Brush.Style == bsClear) {
        SetBkMode(dc_, TRANSPARENT);
      } else {
        SetBkMode(dc_, OPAQUE);
        SetBkColor(dc_, ColorToRGB(canvas.Brush.Color));
      }
    }
  }
  ~Selection() {
    RestoreDC(dc_, saved_);
    if (pen_) DeleteObject(pen_);
    if (brush_) DeleteObject(brush_);
  }
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;
  HDC dc() const { return dc_; }

 private:
  HDC dc_;
  int saved_ = 0;
  HPEN pen_ = nullptr;
  HBRUSH brush_ = nullptr;
};

HDC TCanvas::RequireHandle() {
  // The DC is acquired once and kept in dc_ for later calls.
  if (!dc_) dc_ = AcquireHandle();
  if (!dc_) throw EInvalidOperation(L"Canvas does not allow drawing");
  return dc_;
}

void TCanvas::MoveTo(int x, int y) { MoveToEx(RequireHandle(), x, y, nullptr); }

void TCanvas::LineTo(int x, int y) {
  Selection s(*this, true, false, false);
  ::LineTo(s.dc(), x, y);
}

void TCanvas::Rectangle(int left, int top, int right, int bottom) {
  Selection s(*this, true, true, false);
  ::Rectangle(s.dc(), left, top, right, bottom);
}

void TCanvas::Ellipse(int left, int top, int right, int bottom) {
  Selection s(*this, true, true, false);
  ::Ellipse(s.dc(), left, top, right, bottom);
}

void TCanvas::FillRect(const TRect& rect) {
  // A clear brush fills nothing; otherwise a brush is made and deleted on each call.
  if (Brush.Style == bsClear) return;
  HDC dc = RequireHandle();
  HBRUSH brush = CreateSolidBrush(ColorToRGB(Brush.Color));
  RECT r{rect.Left, rect.Top, rect.Right, rect.Bottom};
  ::FillRect(dc, &r, brush);
  DeleteObject(brush);
}

void TCanvas::FrameRect(const TRect& rect) {
  HDC dc = RequireHandle();
  // Frames in the brush color whatever the brush style.
  HBRUSH brush = CreateSolidBrush(ColorToRGB(Brush.Color));
  RECT r{rect.Left, rect.Top, rect.Right, rect.Bottom};
  ::FrameRect(dc, &r, brush);
  DeleteObject(brush);
}

void TCanvas::TextOut(int x, int y, const UnicodeString& text) {
  Selection s(*this, false, false, true);
  ExtTextOutW(s.dc(), x, y, 0, nullptr, text.c_str(), static_cast<UINT>(text.size()), nullptr);
}

void TCanvas::TextRect(const TRect& rect, int x, int y, const UnicodeString& text) {
  Selection s(*this, false, false, true);
  RECT r{rect.Left, rect.Top, rect.Right, rect.Bottom};
  // ETO_OPAQUE fills r with the background color Selection set, which is the brush color.
  ExtTextOutW(s.dc(), x, y, ETO_CLIPPED | (Brush.Style == bsClear ? 0 : ETO_OPAQUE), &r,
              text.c_str(), static_cast<UINT>(text.size()), nullptr);
}

int TCanvas::TextWidth(const UnicodeString& text) {
  Selection s(*this, false, false, true);
  SIZE size{};
  GetTextExtentPoint32W(s.dc(), text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx;
}

int TCanvas::TextHeight(const UnicodeString& text) {
  Selection s(*this, false, false, true);
  SIZE size{};
  // Empty text is measured as Ag, so it still yields a line height.
  GetTextExtentPoint32W(s.dc(), text.empty() ? L"Ag" : text.c_str(),
                        text.empty() ? 2 : static_cast<int>(text.size()), &size);
  return size.cy;
}

void TCanvas::Draw(int x, int y, const TGraphic* graphic) {
  if (!graphic || graphic->Empty()) return;
  // The rectangle has the graphic's natural size, so TBitmap::Draw takes its unstretched path.
  graphic->Draw(*this, Bounds(x, y, graphic->Width(), graphic->Height()));
}

void TCanvas::StretchDraw(const TRect& rect, const TGraphic* graphic) {
  if (!graphic || graphic->Empty()) return;
  graphic->Draw(*this, rect);
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect) {
  HDC dc = RequireHandle();
  HDC from = source.RequireHandle();
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchBlt(dc, dest.Left, dest.Top, dest.Width(), dest.Height(), from, sourceRect.Left,
             sourceRect.Top, sourceRect.Width(), sourceRect.Height(), SRCCOPY);
}
