// TBitmap: the picture's memory layout, its BMP files byte for byte, and
// the refusal of bad files and sizes without damage to the picture.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "graphics/Bitmap.h"

namespace {

// Reads four bytes at position at as a little-endian number. The top byte is widened to 32 bits
// before its 24-bit shift, so a byte of 0x80 or more cannot reach the sign bit of an int.
std::uint32_t U32(const std::string& b, size_t at) {
  return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8 |
         static_cast<std::uint8_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
}
std::uint16_t U16(const std::string& b, size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8);
}

// Pixel (x, y) gets blue x, green y, red x + y (mod 256).
void Paint(TBitmap& bmp) {
  for (int y = 0; y < bmp.Height(); ++y) {
    // Each row holds three bytes per pixel, in the order blue, green, red.
    std::uint8_t* row = bmp.ScanLine(y);
    for (int x = 0; x < bmp.Width(); ++x) {
      row[3 * x] = static_cast<std::uint8_t>(x);
      row[3 * x + 1] = static_cast<std::uint8_t>(y);
      row[3 * x + 2] = static_cast<std::uint8_t>(x + y);
    }
  }
}

// Gives the bytes that SaveToStream writes, as a string, so that offsets can be read with U32 and
// U16.
std::string Saved(const TBitmap& bmp) {
  TMemoryStream stream;
  bmp.SaveToStream(stream);
  return std::string(stream.Bytes().begin(), stream.Bytes().end());
}

TEST(Bitmap, FileHeadersAndRowPaddingForWidthsOneToFive) {
  struct Case {
    int width;
    std::uint32_t rowBytes;
  };
  // Each row is 3 x width bytes, rounded up to a multiple of 4. Width 4 gives exactly 12 bytes,
  // and width 5 gives 15, rounded up to 16.
  const Case cases[] = {{1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    TBitmap bmp;
    bmp.SetSize(c.width, 3);
    Paint(bmp);
    const std::string file = Saved(bmp);
    // The 54 bytes are the 14-byte file header plus the 40-byte information header, followed by
    // three padded rows.
    ASSERT_EQ(file.size(), 54u + 3 * c.rowBytes);
    EXPECT_EQ(file.substr(0, 2), "BM");
    EXPECT_EQ(U32(file, 2), file.size());       // file size
    EXPECT_EQ(U32(file, 6), 0u);                // reserved
    EXPECT_EQ(U32(file, 10), 54u);              // pixel offset
    EXPECT_EQ(U32(file, 14), 40u);              // information header size
    EXPECT_EQ(U32(file, 18), static_cast<std::uint32_t>(c.width));
    EXPECT_EQ(U32(file, 22), 3u);               // positive: bottom-up
    EXPECT_EQ(U16(file, 26), 1);                // planes
    EXPECT_EQ(U16(file, 28), 24);               // bits per pixel
    EXPECT_EQ(U32(file, 30), 0u);               // no compression
    EXPECT_EQ(U32(file, 34), 3 * c.rowBytes);   // image size
    // Rows bottom-up: the file's first row is the picture's row 2; padding zero.
    for (int fileRow = 0; fileRow < 3; ++fileRow) {
      const int y = 2 - fileRow;
      const size_t at = 54 + fileRow * c.rowBytes;
      for (int x = 0; x < c.width; ++x) {
        EXPECT_EQ(static_cast<std::uint8_t>(file[at + 3 * x]), x);
        EXPECT_EQ(static_cast<std::uint8_t>(file[at + 3 * x + 1]), y);
        EXPECT_EQ(static_cast<std::uint8_t>(file[at + 3 * x + 2]), x + y);
      }
      for (size_t p = at + 3 * c.width; p < at + c.rowBytes; ++p) EXPECT_EQ(file[p], 0);
    }
  }
}

TEST(Bitmap, RoundTripThroughAFile) {
  ScratchFolder folder;
  TBitmap original;
  // A width of 37 gives 111 bytes per row, padded to 112 in the file, so both the padding and the
  // reading past it are tested.
  original.SetSize(37, 11);
  Paint(original);
  original.SaveToFile(folder / L"a.bmp");
  TBitmap loaded;
  loaded.LoadFromFile(folder / L"a.bmp");
  ASSERT_EQ(loaded.Width(), 37);
  ASSERT_EQ(loaded.Height(), 11);
  EXPECT_EQ(loaded.PixelFormat(), pf24bit);
  for (int y = 0; y < 11; ++y) EXPECT_EQ(std::memcmp(loaded.ScanLine(y), original.ScanLine(y), 37 * 3), 0) << y;
}

// The picture is 2 x 2, 32 bits, top-down (negative height), and its rows need no padding. Only
// the fields TBitmap reads are filled in; every other header byte stays zero.
TEST(Bitmap, ReadsTopDownAnd32BitFiles) {
  // 2 x 2, 32 bits, top-down (negative height): rows need no padding.
  std::string file(54 + 16, '\0');
  auto put32 = [&](size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<char>(v >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, static_cast<std::uint32_t>(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, 2);
  // A negative height marks a top-down file, so the first row in the file is the picture's row 0.
  put32(22, static_cast<std::uint32_t>(-2));
  file[26] = 1;
  file[28] = 32;
  // The fourth byte of each pixel is dropped on loading, which leaves three bytes per pixel in
  // ScanLine.
  const std::uint8_t pixels[16] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0};
  std::memcpy(&file[54], pixels, 16);
  TMemoryStream stream;
  stream.Write(file.data(), file.size());
  stream.SetPosition(0);
  TBitmap bmp;
  bmp.LoadFromStream(stream);
  ASSERT_EQ(bmp.Width(), 2);
  ASSERT_EQ(bmp.Height(), 2);
  const std::uint8_t top[6] = {1, 2, 3, 4, 5, 6}, bottom[6] = {7, 8, 9, 10, 11, 12};
  EXPECT_EQ(std::memcmp(bmp.ScanLine(0), top, 6), 0);
  EXPECT_EQ(std::memcmp(bmp.ScanLine(1), bottom, 6), 0);
}

TEST(Bitmap, BadFilesRaiseAndKeepThePicture) {
  TBitmap good;
  good.SetSize(4, 4);
  Paint(good);
  const std::string valid = Saved(good);
  auto patched = [&](size_t at, char value) {
    std::string f = valid;
    f[at] = value;
    return f;
  };
  // Each patch changes one header byte of a valid 4 x 4 file. Offset 28 holds the bits per pixel,
  // 30 the compression, and 18 the low byte of the width (4 becomes 0). Offset 25 is the top byte
  // of the height, and 0x7F there makes the height enormous.
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"not a bitmap", "GIF89a, hardly a bitmap at all, but long enough to parse the headers"},
      {"truncated pixels", valid.substr(0, valid.size() - 1)},
      {"truncated headers", valid.substr(0, 30)},
      {"8 bits", patched(28, 8)},
      {"compressed", patched(30, 1)},
      {"zero width", patched(18, 0)},
      {"huge height", patched(25, 0x7F)},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    TBitmap bmp;
    // A picture painted beforehand shows whether a failed load left it unchanged.
    bmp.SetSize(3, 2);
    Paint(bmp);
    TMemoryStream stream;
    stream.Write(bytes.data(), bytes.size());
    stream.SetPosition(0);
    EXPECT_THROW(bmp.LoadFromStream(stream), EInvalidGraphic);
    EXPECT_EQ(bmp.Width(), 3);
    EXPECT_EQ(bmp.Height(), 2);
    // Byte 3 of row 1 is the blue of pixel (1, 1), and Paint set it to 1.
    EXPECT_EQ(bmp.ScanLine(1)[3], 1);  // pixel (1, 1) kept its blue
  }
}

TEST(Bitmap, AnEmptyPictureWritesNothing) {
  TBitmap bmp;
  EXPECT_TRUE(bmp.Empty());
  EXPECT_EQ(Saved(bmp), "");
}

TEST(Bitmap, ScanLineZeroIsTheTopRowAndTheCanvasDrawsOnThePixels) {
  TBitmap bmp;
  bmp.SetSize(8, 4);
  // ScanLine byte 2 is red, so this colour puts 255 in the red byte of each pixel.
  bmp.Canvas().Brush.Color = 0x0000FF;  // red
  bmp.Canvas().FillRect(Rect(0, 0, 8, 1));
  EXPECT_EQ(bmp.ScanLine(0)[2], 255);
  EXPECT_EQ(bmp.ScanLine(0)[0], 0);
  EXPECT_EQ(bmp.ScanLine(1)[2], 0);
  // Rows run from 0 to Height() - 1, and anything outside that range raises.
  EXPECT_THROW(bmp.ScanLine(4), EInvalidGraphic);
  EXPECT_THROW(bmp.ScanLine(-1), EInvalidGraphic);
}

TEST(Bitmap, ResizingKeepsTheOverlapAndRefusesBadSizes) {
  TBitmap bmp;
  bmp.SetSize(5, 5);
  Paint(bmp);
  // Shrinking the height and widening the width keeps the overlap, pixels (0..4, 0..2), where they
  // were.
  bmp.SetSize(7, 3);
  EXPECT_EQ(bmp.ScanLine(2)[3 * 4], 4);       // (4, 2) blue = x
  EXPECT_EQ(bmp.ScanLine(2)[3 * 4 + 1], 2);   // green = y
  EXPECT_EQ(bmp.ScanLine(2)[3 * 6], 0);       // new column is black
  // Each bad size is refused, and the picture stays 7 x 3.
  for (auto [w, h] : {std::pair{-1, 3}, {3, -1}, {TBitmap::MaxSide + 1, 1}}) {
    EXPECT_THROW(bmp.SetSize(w, h), EInvalidGraphic);
    EXPECT_EQ(bmp.Width(), 7);
    EXPECT_EQ(bmp.Height(), 3);
  }
}

TEST(Bitmap, AssignCopiesSizeAndPixelsAndDrawCopiesToAnotherCanvas) {
  TBitmap source;
  source.SetSize(6, 2);
  Paint(source);
  TBitmap copy;
  copy.Assign(source);
  ASSERT_EQ(copy.Width(), 6);
  EXPECT_EQ(std::memcmp(copy.ScanLine(1), source.ScanLine(1), 18), 0);

  TBitmap target;
  target.SetSize(10, 10);
  // Source pixel (x, y) lands on target (x + 2, y + 3). Source (5, 1) therefore appears in target
  // row 4, at x 7.
  target.Canvas().Draw(2, 3, &source);
  EXPECT_EQ(target.ScanLine(4)[3 * 7], 5);      // source (5, 1) blue
  EXPECT_EQ(target.ScanLine(4)[3 * 7 + 1], 1);  // green
  EXPECT_EQ(target.ScanLine(2)[3 * 7 + 1], 0);  // above the drawn part
}

}  // namespace
