/*
 * Writes and parses the two BMP headers in little-endian byte order through the Put and Get
 * helpers. WriteHeaders fills the 54 bytes the bitmap writer puts before its rows. ParseHeaders
 * checks a file's headers and turns them into a TBmpLayout for the reader, with a message for the
 * first check that fails.
 */
#include "graphics/BmpFile.h"

#include <cstring>

namespace bmp {
namespace {

void Put16(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}
// Least significant byte first: 0x12345678 is stored as 78 56 34 12.
void Put32(std::uint8_t* at, std::uint32_t value) {
  Put16(at, value & 0xFFFF);
  Put16(at + 2, value >> 16);
}
std::uint32_t Get16(const std::uint8_t* at) { return at[0] | (std::uint32_t{at[1]} << 8); }
std::uint32_t Get32(const std::uint8_t* at) { return Get16(at) | (Get16(at + 2) << 16); }

}  // namespace

void WriteHeaders(std::uint8_t (&out)[FileHeaderSize + InfoHeaderSize], int width, int height) {
  std::memset(out, 0, sizeof out);
  // Width 5 and height 2 give 16-byte rows, so imageSize 32, file size 86 and pixels at offset 54.
  const auto imageSize = static_cast<std::uint32_t>(RowBytes(static_cast<std::uint64_t>(width)) *
                                                    static_cast<std::uint64_t>(height));
  out[0] = 'B';
  out[1] = 'M';
  Put32(out + 2, FileHeaderSize + InfoHeaderSize + imageSize);  // file size
  Put32(out + 10, FileHeaderSize + InfoHeaderSize);              // pixel offset
  std::uint8_t* info = out + FileHeaderSize;
  Put32(info, InfoHeaderSize);
  Put32(info + 4, static_cast<std::uint32_t>(width));
  Put32(info + 8, static_cast<std::uint32_t>(height));  // positive: bottom-up
  Put16(info + 12, 1);                                  // planes
  Put16(info + 14, 24);                                 // bits per pixel
  Put32(info + 16, 0);                                  // BI_RGB
  Put32(info + 20, imageSize);
}

bool ParseHeaders(const std::uint8_t* headers, std::uint64_t count, std::uint64_t fileSize,
                  TBmpLayout& layout, const wchar_t*& reason) {
  reason = L"Bitmap image is not valid";
  // The count check comes first, so no header byte past the data actually read is touched.
  if (count < FileHeaderSize + InfoHeaderSize || headers[0] != 'B' || headers[1] != 'M') return false;
  const std::uint8_t* info = headers + FileHeaderSize;
  const std::uint32_t infoSize = Get32(info);
  // Larger information headers are accepted; the pixel offset check below makes sure the pixels
  // lie past them.
  if (infoSize < InfoHeaderSize) {
    reason = L"Unsupported bitmap format";
    return false;
  }
  const auto width = static_cast<std::int32_t>(Get32(info + 4));
  const auto height = static_cast<std::int32_t>(Get32(info + 8));
  const std::uint32_t planes = Get16(info + 12);
  const std::uint32_t bits = Get16(info + 14);
  const std::uint32_t compression = Get32(info + 16);
  if (planes != 1) return false;
  if ((bits != 24 && bits != 32) || compression != 0) {
    reason = L"Unsupported bitmap format";
    return false;
  }
  // A negative height means top-down; negating in 64 bits keeps INT32_MIN from overflowing.
  const std::int64_t absHeight = height < 0 ? -std::int64_t{height} : height;
  if (width <= 0 || absHeight == 0 || width > 32768 || absHeight > 32768) {
    reason = L"Bitmap image has an invalid size";
    return false;
  }
  layout.Width = width;
  layout.Height = static_cast<int>(absHeight);
  layout.TopDown = height < 0;
  layout.BitsPerPixel = static_cast<int>(bits);
  // At 24 bits, width 5 needs 15 bytes, rounded up to 16; 32-bit rows are already a multiple of
  // four.
  layout.RowBytes = (static_cast<std::uint64_t>(width) * bits / 8 + 3) & ~std::uint64_t{3};
  layout.PixelOffset = Get32(headers + 10);
  // Summed in 64 bits, so a large offset cannot wrap around below the file size.
  if (layout.PixelOffset < FileHeaderSize + infoSize ||
      layout.PixelOffset + layout.RowBytes * static_cast<std::uint64_t>(absHeight) > fileSize) {
    reason = L"Bitmap image is truncated";
    return false;
  }
  return true;
}

}  // namespace bmp
