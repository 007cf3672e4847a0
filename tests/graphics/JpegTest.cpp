// TJPEGImage: decoding pictures made here with libjpeg's compressor,
// damage that libjpeg only warns about still giving the picture, damaged
// data of every other kind and a picture of an unwanted size raising EJPEG
// without harm to the process.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "JpegMaker.h"
#include "graphics/Jpeg.h"

namespace {

// Four flat 16 x 16 blocks: red, green / blue, white (compress nearly
// losslessly at quality 100).
constexpr int kSide = 32;
// Quadrant q = (y / 16) x 2 + x / 16. For example, (x 28, y 4) gives q 1, which is green. The
// colours are listed in blue, green, red order.
std::vector<std::uint8_t> Quadrants() {
  std::vector<std::uint8_t> bgr(32 * 32 * 3);
  const std::uint8_t colours[4][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {255, 255, 255}};
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const int q = (y / 16) * 2 + x / 16;
      for (int c = 0; c < 3; ++c) bgr[(y * 32 + x) * 3 + c] = colours[q][c];
    }
  return bgr;
}

// JPEG is lossy, so each channel may differ from the expected value by up to 4.
void ExpectNear(const std::uint8_t* pixel, int b, int g, int r) {
  EXPECT_NEAR(pixel[0], b, 4);
  EXPECT_NEAR(pixel[1], g, 4);
  EXPECT_NEAR(pixel[2], r, 4);
}

TEST(Jpeg, DecodesColoursAtTheirPlaces) {
  const std::vector<std::uint8_t> jpeg = EncodeJpeg(Quadrants(), kSide, kSide, 100);
  TJPEGImage image;
  TMemoryStream stream;
  stream.Write(jpeg.data(), jpeg.size());
  stream.SetPosition(0);
  image.LoadFromStream(stream);
  ASSERT_EQ(image.Width(), 32);
  ASSERT_EQ(image.Height(), 32);
  const TBitmap& bmp = image.Bitmap();
  // Points at (4, 4), (28, 4), (4, 28) and (28, 28) lie well inside their quadrants, away from
  // block edges where the decoding errors are largest.
  ExpectNear(bmp.ScanLine(4) + 3 * 4, 0, 0, 255);
  ExpectNear(bmp.ScanLine(4) + 3 * 28, 0, 255, 0);
  ExpectNear(bmp.ScanLine(28) + 3 * 4, 255, 0, 0);
  ExpectNear(bmp.ScanLine(28) + 3 * 28, 255, 255, 255);

  // Drawn on a bigger bitmap at (0, 0), at its own size.
  TBitmap target;
  target.SetSize(40, 40);
  target.Canvas().Draw(0, 0, &image);
  ExpectNear(target.ScanLine(28) + 3 * 4, 255, 0, 0);
  // (36, 36) lies outside the 32 x 32 picture, so that pixel stays at its initial black.
  ExpectNear(target.ScanLine(36) + 3 * 36, 0, 0, 0);
}

TEST(Jpeg, DecodesGrayscalePictures) {
  // Every byte is 100, an even gray, which should decode to 100 in all three channels.
  std::vector<std::uint8_t> bgr(16 * 8 * 3, 100);
  const std::vector<std::uint8_t> jpeg = EncodeJpeg(bgr, 16, 8, 100, true);
  TJPEGImage image;
  image.LoadFromMemory(jpeg.data(), jpeg.size());
  ASSERT_EQ(image.Width(), 16);
  ExpectNear(image.Bitmap().ScanLine(3) + 3 * 5, 100, 100, 100);
}

TEST(Jpeg, DamagedDataRaisesAClearErrorAndLeavesThePictureEmpty) {
  const std::vector<std::uint8_t> good = EncodeJpeg(Quadrants(), kSide, kSide, 90);
  std::vector<std::uint8_t> badMarker = good;
  // This overwrites the first byte of the start marker.
  badMarker[0] = 0x00;
  const std::string text = "this is not a picture";
  const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases = {
      {"empty", {}},
      {"text", std::vector<std::uint8_t>(text.begin(), text.end())},
      {"no start marker", badMarker},
      {"headers only", std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 4)},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    TJPEGImage image;
    // A good picture is loaded first, so the emptiness checked below must come from the failed
    // load.
    image.LoadFromMemory(good.data(), good.size());
    try {
      image.LoadFromMemory(bytes.data(), bytes.size());
      ADD_FAILURE() << "no error";
    } catch (const EJPEG& error) {
      // rfind at position 0 checks that the message begins with the prefix. The prefix is 12
      // characters, so a longer message carries a reason after it.
      EXPECT_EQ(error.Message().rfind(L"JPEG error: ", 0), 0u) << UnicodeToUtf8(error.Message());
      EXPECT_GT(error.Message().size(), 12u);
    }
    EXPECT_TRUE(image.Empty());
  }
}

TEST(Jpeg, DamageThatLibjpegOnlyWarnsAboutStillGivesThePicture) {
  const std::vector<std::uint8_t> good = EncodeJpeg(Quadrants(), kSide, kSide, 100);
  size_t scan = 0;  // where the scan's data begins
  for (size_t i = 0; i + 3 < good.size() && !scan; ++i)
    if (good[i] == 0xFF && good[i + 1] == 0xDA) scan = i + 2 + (static_cast<size_t>(good[i + 2]) << 8 | good[i + 3]);
  ASSERT_GT(scan, 0u);
  std::vector<std::uint8_t> stray = good;
  // Inserts three bytes just before the last two, which make up the end marker.
  stray.insert(stray.end() - 2, {0x12, 0x34, 0x56});
  const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases = {
      {"no end marker", std::vector<std::uint8_t>(good.begin(), good.end() - 2)},
      {"stray bytes before the end marker", stray},
      {"the scan cut in half", std::vector<std::uint8_t>(good.begin(), good.begin() + scan + (good.size() - scan) / 2)},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    TJPEGImage image;
    image.LoadFromMemory(bytes.data(), bytes.size());
    ASSERT_EQ(image.Width(), kSide);
    ASSERT_EQ(image.Height(), kSide);
    EXPECT_GT(image.Warnings(), 0);
    ExpectNear(image.Bitmap().ScanLine(4) + 3 * 4, 0, 0, 255);  // the top left quadrant, red
  }
}

TEST(Jpeg, DecodesIntoAPictureOfItsSizeAndRefusesOthersUntouched) {
  const std::vector<std::uint8_t> jpeg = EncodeJpeg(Quadrants(), kSide, kSide, 100);
  TJPEGImage image;
  TBitmap target;
  target.SetSize(kSide, kSide);
  // DecodeInto writes straight into a bitmap that already has the picture's size.
  image.DecodeInto(jpeg.data(), jpeg.size(), target);
  ExpectNear(target.ScanLine(28) + 3 * 28, 255, 255, 255);
  EXPECT_TRUE(image.Empty()) << "the object keeps no picture of its own";
  for (const auto& [w, h] : {std::pair{kSide, 24}, std::pair{40, kSide}, std::pair{0, 0}}) {
    TBitmap other;
    other.SetSize(w, h);
    // The first pixel is filled with a mark, so any write by a refused decode would show.
    if (!other.Empty()) std::memset(other.ScanLine(0), 0x5A, 3);
    try {
      image.DecodeInto(jpeg.data(), jpeg.size(), other);
      ADD_FAILURE() << "no error for " << w << " x " << h;
    } catch (const EJPEG& error) {
      EXPECT_EQ(error.Message(), L"JPEG error: the picture is 32 x 32, not " + IntToStr(w) + L" x " + IntToStr(h));
    }
    EXPECT_EQ(other.Width(), w);
    if (!other.Empty()) {
      EXPECT_EQ(other.ScanLine(0)[0], 0x5A) << "nothing written";
    }
  }
}

TEST(Jpeg, RandomCorruptionNeverCrashes) {
  const std::vector<std::uint8_t> good = EncodeJpeg(Quadrants(), kSide, kSide, 75);
  // A fixed seed makes each of the 400 rounds the same on every run.
  std::mt19937 random(1234);
  int decoded = 0, refused = 0;
  for (int round = 0; round < 400; ++round) {
    std::vector<std::uint8_t> bytes = good;
    const int flips = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < flips; ++i) bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
    // About a quarter of the rounds also cut the file to a random shorter length.
    if (random() % 4 == 0) bytes.resize(random() % bytes.size());
    TJPEGImage image;
    try {
      image.LoadFromMemory(bytes.data(), bytes.size());
      ++decoded;
      EXPECT_GT(image.Width(), 0);
    } catch (const EJPEG&) {
      ++refused;
      EXPECT_TRUE(image.Empty());
    }
  }
  EXPECT_EQ(decoded + refused, 400);
  // At least one damaged file must be refused, or the loop would not be exercising the error path.
  EXPECT_GT(refused, 0);
}

}  // namespace
