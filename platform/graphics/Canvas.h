#pragma once
// Drawing over GDI: fonts, pens, brushes and a canvas over a device
// context. Pictures that can draw themselves derive from TGraphic.

#include <windows.h>

#include <functional>

#include "graphics/Colors.h"
#include "graphics/Geometry.h"
#include "rtl/Exceptions.h"
#include "rtl/Object.h"
#include "rtl/UnicodeString.h"

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;

// A font description and the GDI font made from it (made on demand,
// remade after every change). Heights are in pixels at 96 dpi: a
// negative height is the character height, as in LOGFONT.
class TFont {
 public:
  TFont();
  ~TFont();
  TFont(const TFont&) = delete;
  TFont& operator=(const TFont&) = delete;
  void Assign(const TFont& other);

  const UnicodeString& Name() const { return name_; }
  void SetName(const UnicodeString& name);
  int Height() const { return height_; }
  void SetHeight(int height);
  // Points at 96 dpi: Size 8 is Height -11.
  int Size() const;
  void SetSize(int points);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles style);

  HFONT Handle() const;
  // Called after every change (controls repaint with the new font).
  std::function<void()> OnChange;

 private:
  void Changed();
  UnicodeString name_ = L"Tahoma";
  int height_ = -11;
  TColor color_ = clWindowText;
  TFontStyles style_ = 0;
  mutable HFONT handle_ = nullptr;
};

enum TPenStyle { psSolid, psDash, psDot, psClear };
enum TBrushStyle { bsSolid, bsClear };

struct TPen {
  TColor Color = clBlack;
  int Width = 1;
  TPenStyle Style = psSolid;
};

struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
};

class TCanvas;

// A picture that draws itself on a canvas, scaled into a rectangle.
class TGraphic : public TObject {
 public:
  virtual bool Empty() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void Draw(TCanvas& canvas, const TRect& rect) const = 0;
};

// Drawing on a device context that the canvas does not own (a paint DC,
// a memory DC). Pen, brush and font are selected before each operation.
class TCanvas {
 public:
  TCanvas() = default;
  explicit TCanvas(HDC dc) : dc_(dc) {}
  virtual ~TCanvas() = default;
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  // The device context; a control's canvas takes its window's now.
  HDC Handle() { return RequireHandle(); }
  void SetHandle(HDC dc) { dc_ = dc; }
  bool HandleAllocated() const { return dc_ != nullptr; }

  TPen Pen;
  TBrush Brush;
  TFont& Font() { return font_; }

  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void Rectangle(int left, int top, int right, int bottom);
  void Rectangle(const TRect& rect) { Rectangle(rect.Left, rect.Top, rect.Right, rect.Bottom); }
  void Ellipse(int left, int top, int right, int bottom);
  // Fills with the brush, no outline.
  void FillRect(const TRect& rect);
  void FrameRect(const TRect& rect);
  void TextOut(int x, int y, const UnicodeString& text);
  void TextRect(const TRect& rect, int x, int y, const UnicodeString& text);
  int TextWidth(const UnicodeString& text);
  int TextHeight(const UnicodeString& text);
  void Draw(int x, int y, const TGraphic* graphic);
  void StretchDraw(const TRect& rect, const TGraphic* graphic);
  // Copies source's sourceRect into dest, stretching; a reversed source
  // rectangle (Left > Right) mirrors the picture.
  void CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect);

  // A canvas that is locked is being drawn on by its owner; other code
  // leaves it alone while LockCount is not 0.
  void Lock() { ++lockCount_; }
  void Unlock() { if (lockCount_ > 0) --lockCount_; }
  int LockCount() const { return lockCount_; }

 protected:
  // The device context, taken through AcquireHandle when there is none;
  // raises EInvalidOperation when none can be had.
  HDC RequireHandle();
  // Supplies a device context on demand (null: none).
  virtual HDC AcquireHandle() { return nullptr; }
  HDC CurrentHandle() const { return dc_; }

 private:
  // Selects pen, brush and font for one operation and restores the DC.
  class Selection;
  HDC dc_ = nullptr;
  TFont font_;
  int lockCount_ = 0;
};
