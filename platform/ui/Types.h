#pragma once
// Plain value types of the form library: rectangles, points, colours,
// alignment, anchors and cursors.

#include <cstdint>

struct TPoint {
  int X = 0;
  int Y = 0;
};

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool operator==(const TRect&) const = default;
};

inline TRect Rect(int left, int top, int right, int bottom) { return {left, top, right, bottom}; }
inline TRect Bounds(int left, int top, int width, int height) {
  return {left, top, left + width, top + height};
}

// A colour: 0x00BBGGRR, or a system colour (high byte 0xFF, low byte the
// COLOR_ index), or clNone.
using TColor = std::uint32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clGreen = 0x008000;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;
constexpr TColor clBtnFace = 0xFF00000F;      // COLOR_BTNFACE
constexpr TColor clWindow = 0xFF000005;       // COLOR_WINDOW
constexpr TColor clWindowText = 0xFF000008;   // COLOR_WINDOWTEXT
constexpr TColor clBtnShadow = 0xFF000010;    // COLOR_BTNSHADOW
constexpr TColor clBtnHighlight = 0xFF000014; // COLOR_BTNHIGHLIGHT
constexpr TColor clGrayText = 0xFF000011;     // COLOR_GRAYTEXT

// The RGB value of a colour (system colours resolved now).
std::uint32_t ColorToRGB(TColor color);

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

enum TAnchorKind : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = unsigned;
constexpr TAnchors AnchorsAll = akLeft | akTop | akRight | akBottom;

enum TCursor { crDefault = 0, crArrow = -2, crHourGlass = -11 };

enum TBevelCut { bvNone, bvLowered, bvRaised };

enum TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TVerticalAlignment { taAlignTop, taAlignBottom, taVerticalCenter };

enum TScrollCode {
  scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll
};
