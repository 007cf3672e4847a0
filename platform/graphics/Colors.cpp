/*
 * Turns a colour into its RGB value, asking Windows for system colours.
 */
#include "graphics/Colors.h"

#include <windows.h>

std::uint32_t ColorToRGB(TColor color) {
  if ((color & 0xFF000000u) == 0xFF000000u) return GetSysColor(static_cast<int>(color & 0xFF));
  return color & 0x00FFFFFFu;
}
