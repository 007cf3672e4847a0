#pragma once
// Colours: 0x00BBGGRR, or a system colour (high byte 0xFF, low byte the
// COLOR_ index), or clNone.

#include <cstdint>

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
