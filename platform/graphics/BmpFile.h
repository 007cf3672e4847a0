#pragma once
// The byte layout of 24-bit BMP files, shared by the bitmap's writer and
// reader.

#include <cstdint>

namespace bmp {

constexpr std::uint32_t FileHeaderSize = 14;
constexpr std::uint32_t InfoHeaderSize = 40;

// Bytes of one row of a 24-bit picture of this width, padded to four.
constexpr std::uint64_t RowBytes(std::uint64_t width) { return (width * 3 + 3) & ~std::uint64_t{3}; }

// The 54 header bytes of a 24-bit bottom-up file of width x height.
void WriteHeaders(std::uint8_t (&out)[FileHeaderSize + InfoHeaderSize], int width, int height);

struct TBmpLayout {
  int Width = 0;
  int Height = 0;          // always positive
  bool TopDown = false;
  int BitsPerPixel = 0;    // 24 or 32
  std::uint64_t PixelOffset = 0;  // from the start of the file header
  std::uint64_t RowBytes = 0;
};

// Reads the headers of a file; returns false, with a reason, for anything
// that is not an uncompressed 24- or 32-bit picture of a sane size.
// headers holds the first count bytes of the file.
bool ParseHeaders(const std::uint8_t* headers, std::uint64_t count, std::uint64_t fileSize,
                  TBmpLayout& layout, const wchar_t*& reason);

}  // namespace bmp
