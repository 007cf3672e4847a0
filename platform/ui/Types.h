#pragma once
// Plain value types of the form library: alignment, anchors, cursors,
// borders; rectangles, points and colours come from the graphics layer.

#include "graphics/Colors.h"
#include "graphics/Geometry.h"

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
