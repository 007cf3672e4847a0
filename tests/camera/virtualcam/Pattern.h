#pragma once
// The picture that the virtual camera sends: every sample of every frame is
// a known function of its position and of the device instance (1, 2...), so
// a test can check any byte it receives. Coordinates are picture
// coordinates: x to the right, y down from the top row.

#include <cstdint>

namespace virtualcam {

inline uint8_t PatternBlue(int x, int /*y*/, int instance) { return uint8_t(x * 3 + 40 * instance); }
inline uint8_t PatternGreen(int /*x*/, int y, int /*instance*/) { return uint8_t(y * 5); }
inline uint8_t PatternRed(int x, int y, int /*instance*/) { return uint8_t(x + y); }

// Luma, and the chroma of the pixel pair cx (x / 2) on chroma row cy (y for
// 4:2:2, y / 2 for 4:2:0). All inside the video range 16..239.
inline uint8_t PatternY(int x, int y, int instance) { return uint8_t(16 + (x + y + 30 * instance) % 220); }
inline uint8_t PatternU(int cx, int /*cy*/, int /*instance*/) { return uint8_t(16 + (cx * 7) % 224); }
inline uint8_t PatternV(int /*cx*/, int cy, int instance) { return uint8_t(16 + (cy * 11 + 50 * instance) % 224); }

}  // namespace virtualcam
