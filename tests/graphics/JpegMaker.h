#pragma once
// Small JPEG files made with libjpeg's compressor, for decoding tests.

#include <cstdint>
#include <vector>

// Encodes a width x height picture given as rows of blue, green, red
// bytes (top row first, width x 3 bytes each) at the given quality.
std::vector<std::uint8_t> EncodeJpeg(const std::vector<std::uint8_t>& bgr, int width, int height, int quality,
                                     bool grayscale = false);
