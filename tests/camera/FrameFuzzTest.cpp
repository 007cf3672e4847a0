// Random frames of random sizes and compression codes: converters and the
// frame source never read or write outside their buffers (every buffer
// touches an inaccessible page, so a stray access faults), the vector and
// plain paths agree, and damaged MJPEG frames are refused cleanly.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "FakeCaptureGraph.h"
#include "GuardedBuffer.h"
#include "JpegMaker.h"
#include "camera/VFrames.h"
#include "ui/Application.h"

using namespace frames;

namespace {

const std::uint32_t kCodes[] = {FourCC_RGB,  FourCC_I420, FourCC_IYUV, FourCC_YV12, FourCC_YUY2,
                                FourCC_YUNV, FourCC_YUYV, FourCC_MJPG, frames::MakeFourCC('H', '2', '6', '4')};

// Built once on first use and shared by every converter in the file.
const TYuvTables& Tables() {
  static const TYuvTables tables = [] {
    TYuvTables t;
    PrepareYuvTables(t);
    return t;
  }();
  return tables;
}

TEST(FrameFuzz, ConvertersStayInsideTheirBuffers) {
  std::mt19937 random(20261214);
  // Both vector paths where the processor runs them, in turn.
  TYuvConverter wide(Tables()), avx2(Tables());
  avx2.UsePath(TVectorPath::Avx2);
  TYuvConverter plain(Tables());
  // The plain converter is the reference that each vector path is compared against.
  plain.DisableFastPath();
  for (int round = 0; round < 600; ++round) {
    // Bit 1 switches the path every two rounds and bit 0 switches the guard side every round, so
    // all four pairings occur. For example, round 5 gives 5&2=0 (the AVX2 converter) and 5&1=1
    // (guard after the end).
    const TYuvConverter& fast = (round & 2) ? wide : avx2;
    const int w = static_cast<int>(random() % 90);
    const int h = static_cast<int>(random() % 20);
    // Only the first seven codes are drawn here, which leaves MJPG and the H264 code out of this
    // test.
    const TFrameFormat* format = FindFrameFormat(kCodes[random() % 7]);
    const std::int64_t bytes = RequiredFrameBytes(*format, w, h);
    const auto guard = (round & 1) ? GuardedBuffer::AfterEnd : GuardedBuffer::BeforeStart;
    SCOPED_TRACE(testing::Message() << "round " << round << ": " << w << " x " << h << " code " << format->FourCC);
    // The frame is exactly RequiredFrameBytes long, so a converter that reads one byte too many or
    // too few touches the guard page on one side or the other.
    GuardedBuffer frame(static_cast<size_t>(bytes), guard);
    for (size_t i = 0; i < frame.Size(); ++i) frame.Data()[i] = static_cast<std::uint8_t>(random());
    // A width or height of 0 gives zero-sized pictures, which GuardedBuffer accepts.
    const size_t pictureBytes = static_cast<size_t>(w) * h * 3;
    GuardedBuffer a(pictureBytes, guard), b(pictureBytes, guard);
    // Both pictures get the same fill, so bytes that neither conversion writes still compare
    // equal.
    std::memset(a.Data(), 0x33, pictureBytes);
    std::memset(b.Data(), 0x33, pictureBytes);
    // Top-down rows for one, bottom-up (negative stride) for the other.
    const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(w) * 3;
    const TPictureRows down{a.Data(), stride, w, h};
    // The bottom-up view starts at the last row and walks backwards. For example, w=10 and h=4
    // give a stride of 30, a start at b+90 and a step of -30.
    const TPictureRows up{b.Data() + (h > 0 ? (h - 1) * stride : 0), -stride, w, h};
    switch (format->Layout) {
      case TFrameLayout::Rgb24BottomUp:
        CopyRgb24(frame.Data(), down);
        CopyRgb24(frame.Data(), up);
        break;
      case TFrameLayout::Planar420:
        fast.ConvertPlanarYuv420(frame.Data(), format->VFirst, down);
        plain.ConvertPlanarYuv420(frame.Data(), format->VFirst, up);
        break;
      case TFrameLayout::Packed422:
        fast.ConvertPackedYuv422(frame.Data(), down);
        plain.ConvertPackedYuv422(frame.Data(), up);
        break;
      case TFrameLayout::Jpeg:
        break;
    }
    // The same picture both ways: rows of one are the other's, reversed.
    for (int y = 0; y < h; ++y)
      ASSERT_EQ(std::memcmp(a.Data() + y * stride, b.Data() + (h - 1 - y) * stride, static_cast<size_t>(stride)), 0)
          << "row " << y;
  }
}

TEST(FrameFuzz, FrameSourceTakesAnyFrameOfAnyFormat) {
  std::mt19937 random(77);
  FakeNow = 700000;
  FakeGraphScript script;
  TVideoImage image(FakeBackend(script), FakeClock);
  int handled = 0;
  image.OnNewVideoFrame = [&](TObject*, int, int, const std::uint8_t*) { ++handled; };
  TBitmap picture;
  for (int round = 0; round < 150; ++round) {
    // Draws from all nine codes, so the H264 code, which may have no known format, reaches the
    // frame source too.
    script.FourCC = kCodes[random() % std::size(kCodes)];
    script.Width = static_cast<int>(random() % 120);
    script.Height = static_cast<int>(random() % 90);
    // Each round starts the same source again with the script's new size and code.
    ASSERT_EQ(image.VideoStart(L"Camara uno", 0), 0);
    for (int f = 0; f < 3; ++f) {
      const TFrameFormat* format = FindFrameFormat(script.FourCC);
      std::int64_t size = format ? RequiredFrameBytes(*format, script.Width, script.Height) : -1;
      // When there is no format or no positive size, and in one of three other cases, the frame
      // gets a random size up to 39999. Otherwise one in three frames is moved by -4 to +4 bytes
      // around the exact size.
      if (size <= 0 || random() % 3 == 0) size = static_cast<std::int64_t>(random() % 40000);
      else if (random() % 3 == 0) size += static_cast<std::int64_t>(random() % 9) - 4;
      // The buffer is clamped to zero bytes, but Push still passes the unclamped size, which can
      // be negative after the adjustment.
      GuardedBuffer frame(static_cast<size_t>(std::max<std::int64_t>(size, 0)),
                          (f & 1) ? GuardedBuffer::AfterEnd : GuardedBuffer::BeforeStart);
      for (size_t i = 0; i < frame.Size(); ++i) frame.Data()[i] = static_cast<std::uint8_t>(random());
      script.Push(frame.Data(), static_cast<int>(size));
      // Lets the window thread's queue run, so that a pending frame is handed over before the
      // bitmap is read.
      Application->ProcessMessages();
      image.GetBitmap(picture);
      // Whatever the frame held, the bitmap is expected to keep the stream's announced size.
      EXPECT_EQ(picture.Width(), script.Width);
      EXPECT_EQ(picture.Height(), script.Height);
    }
  }
  image.VideoStop();
  // At least one frame across all rounds must have reached the handler.
  EXPECT_GT(handled, 0);
}

TEST(FrameFuzz, DamagedMjpegFramesAreRefusedCleanly) {
  std::vector<std::uint8_t> bgr(48 * 32 * 3);
  std::mt19937 random(5);
  // The pixel values stay between 96 and 159.
  for (auto& b : bgr) b = static_cast<std::uint8_t>(random() % 64 + 96);
  const std::vector<std::uint8_t> good = EncodeJpeg(bgr, 48, 32, 80);
  FakeNow = 900000;
  FakeGraphScript script;
  script.FourCC = FourCC_MJPG;
  script.Width = 48;
  script.Height = 32;
  TVideoImage image(FakeBackend(script), FakeClock);
  ASSERT_EQ(image.VideoStart(L"Camara uno", 0), 0);
  TBitmap picture;
  for (int round = 0; round < 300; ++round) {
    std::vector<std::uint8_t> bytes = good;
    // Between 1 and 6 bytes at random positions are overwritten with random values.
    for (int i = 0, n = 1 + static_cast<int>(random() % 6); i < n; ++i)
      bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
    // In one of three rounds the frame is truncated to between 1 and size-1 bytes, so at least one
    // byte is lost.
    if (random() % 3 == 0) bytes.resize(1 + random() % (bytes.size() - 1));
    GuardedBuffer frame(bytes.size(), (round & 1) ? GuardedBuffer::AfterEnd : GuardedBuffer::BeforeStart);
    std::memcpy(frame.Data(), bytes.data(), bytes.size());
    script.Push(frame.Data(), static_cast<int>(bytes.size()));
    Application->ProcessMessages();  // handed over, so that the next frame is taken
    image.GetBitmap(picture);
    // A refused frame must leave the bitmap at the stream's 48-pixel width.
    ASSERT_EQ(picture.Width(), 48);
  }
  image.VideoStop();
  // Drains any frame message still queued after the stop.
  Application->ProcessMessages();
}

}  // namespace
