/*
 * Reads a file saved as a BMP and accepts only one layout: 54 bytes of headers, one plane of 24
 * bits, no compression, rows stored bottom-up, and a size that is headers plus padded rows.
 * Problem names the first check that fails. Width and Height are set only for a valid file, and At
 * reads one pixel counted from the top row.
 */
#include "SavedBmp.h"

#include <cstring>

#include "ScratchFolder.h"

namespace {

std::uint32_t U32(const std::string& b, size_t at) {
  std::uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
std::uint16_t U16(const std::string& b, size_t at) {
  std::uint16_t v = 0;
  std::memcpy(&v, b.data() + at, 2);
  return v;
}

// Rows are padded to a multiple of 4 bytes; for example, width 5 gives 15 bytes, rounded up to 16.
size_t RowBytes(int width) { return (static_cast<size_t>(width) * 3 + 3) & ~size_t{3}; }

}  // namespace

SavedBmp ReadSavedBmp(const std::wstring& path) {
  SavedBmp bmp;
  if (!FileExistsW(path)) {
    bmp.Problem = "no file";
    return bmp;
  }
  bmp.Bytes = ReadFileBytes(path);
  const std::string& b = bmp.Bytes;
  if (b.size() < 54) {
    bmp.Problem = "shorter than the headers: " + std::to_string(b.size()) + " bytes";
    return bmp;
  }
  // Read before the checks, but kept only if every check passes.
  const auto width = static_cast<std::int32_t>(U32(b, 18));
  const auto height = static_cast<std::int32_t>(U32(b, 22));
  if (b[0] != 'B' || b[1] != 'M') bmp.Problem = "no BM signature";
  else if (U32(b, 10) != 54) bmp.Problem = "pixel offset is not 54";
  else if (U32(b, 14) != 40) bmp.Problem = "information header is not 40 bytes";
  else if (width <= 0 || height <= 0) bmp.Problem = "not a bottom-up picture of positive size";
  else if (U16(b, 26) != 1 || U16(b, 28) != 24) bmp.Problem = "not one plane of 24 bits";
  else if (U32(b, 30) != 0) bmp.Problem = "compressed";
  else if (b.size() != 54 + RowBytes(width) * static_cast<size_t>(height))
    bmp.Problem = "file size is not headers plus padded rows";
  else if (U32(b, 2) != b.size()) bmp.Problem = "file header's size is wrong";
  if (bmp.Valid()) {
    bmp.Width = width;
    bmp.Height = height;
  }
  return bmp;
}

SavedBmp::Bgr SavedBmp::At(int x, int y) const {
  // Because the rows are stored bottom-up, y=0 reads the last stored row.
  const size_t at = 54 + RowBytes(Width) * static_cast<size_t>(Height - 1 - y) + 3 * static_cast<size_t>(x);
  return {static_cast<std::uint8_t>(Bytes[at]), static_cast<std::uint8_t>(Bytes[at + 1]),
          static_cast<std::uint8_t>(Bytes[at + 2])};
}
