// Frame conversions: the YUV tables' figures, known pixels, the exact byte
// counts, the planar chroma order, odd sizes, and the vector path equal to
// the plain table loop for every Y, U and V.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "GuardedBuffer.h"
#include "camera/Conversiones.h"

using namespace frames;

namespace {

// The tables are built once on first use and shared by every test; function-local static
// initialisation makes that first build happen once even across threads.
const TYuvTables& Tables() {
  static const TYuvTables tables = [] {
    TYuvTables t;
    PrepareYuvTables(t);
    return t;
  }();
  return tables;
}

// A top-down picture in a plain vector, rows of exactly W x 3 bytes.
struct Picture {
  int width, height;
  std::vector<std::uint8_t> bytes;
  // The fill value marks pixels no conversion wrote, which the odd-size test relies on.
  Picture(int w, int h, std::uint8_t fill = 0x5A) : width(w), height(h), bytes(static_cast<size_t>(w) * h * 3, fill) {}
  // The stride is exactly width * 3, with no row padding.
  TPictureRows Rows() { return {bytes.data(), static_cast<std::ptrdiff_t>(width) * 3, width, height}; }
  const std::uint8_t* At(int x, int y) const { return bytes.data() + (static_cast<size_t>(y) * width + x) * 3; }
};

// The "tie" indices are entries whose products fall exactly on a half, so they pin
// round-half-to-even. Clip must give 0..255 for any argument from -1023 to 1023.
TEST(YuvTables, RoundToEvenFiguresAndEndValues) {
  const TYuvTables& t = Tables();
  struct Case {
    const char* name;
    const std::int32_t* table;
    int index;
    std::int32_t value;
  };
  const Case cases[] = {
      {"Y298[250] tie", t.Y298, 250, 74520}, {"V409[172] tie", t.V409, 172, 13208},
      {"U516[193] tie", t.U516, 193, 28798}, {"Y298[255]", t.Y298, 255, 76011},
      {"U100[255]", t.U100, 255, -25574},    {"U516[0]", t.U516, 0, -70870},
      {"U516[255]", t.U516, 255, 60815},     {"V409[0]", t.V409, 0, -57068},
      {"V409[255]", t.V409, 255, 47121},     {"V208[0]", t.V208, 0, 34707},
      {"V208[255]", t.V208, 255, -18363},
  };
  for (const Case& c : cases) EXPECT_EQ(c.table[c.index], c.value) << c.name;
  EXPECT_EQ(t.Clip(-1023), 0);
  EXPECT_EQ(t.Clip(-1), 0);
  EXPECT_EQ(t.Clip(0), 0);
  EXPECT_EQ(t.Clip(200), 200);
  EXPECT_EQ(t.Clip(256), 255);
  EXPECT_EQ(t.Clip(1023), 255);
}

TEST(YuvTables, ReferencePixels) {
  struct Case {
    int y, u, v;
    std::uint8_t bgr[3];
  };
  // Video-range black (16) and white (235) with neutral chroma map to 0 and 255, and the third
  // pixel is red; output is in B, G, R order.
  const Case cases[] = {{16, 128, 128, {0, 0, 0}}, {235, 128, 128, {255, 255, 255}}, {81, 90, 240, {0, 0, 254}}};
  TYuvConverter fast(Tables());
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.y << "," << c.u << "," << c.v);
    std::uint8_t out[3];
    YuvToBgr(Tables(), c.y, c.u, c.v, out);
    EXPECT_EQ(std::memcmp(out, c.bgr, 3), 0);
    // The same pixel through both converters, in a frame wide enough for
    // the vector path.
    const int w = 32, h = 2;
    std::vector<std::uint8_t> packed;
    // YUY2 order per two pixels is Y0, U, Y1, V, so 32 x 2 needs 32 groups.
    for (int k = 0; k < w / 2 * h; ++k) packed.insert(packed.end(), {std::uint8_t(c.y), std::uint8_t(c.u), std::uint8_t(c.y), std::uint8_t(c.v)});
    // I420 layout is W*H luma bytes, then W*H/4 U, then W*H/4 V; each resize appends one chroma
    // plane filled with its value.
    std::vector<std::uint8_t> planar(w * h, static_cast<std::uint8_t>(c.y));
    planar.resize(w * h + w * h / 4, static_cast<std::uint8_t>(c.u));
    planar.resize(w * h * 3 / 2, static_cast<std::uint8_t>(c.v));
    Picture a(w, h), b(w, h);
    fast.ConvertPackedYuv422(packed.data(), a.Rows());
    fast.ConvertPlanarYuv420(planar.data(), false, b.Rows());
    for (int x = 0; x < w; ++x) {
      EXPECT_EQ(std::memcmp(a.At(x, 1), c.bgr, 3), 0) << x;
      EXPECT_EQ(std::memcmp(b.At(x, 1), c.bgr, 3), 0) << x;
    }
  }
}

// At 640x480, RGB takes 3 bytes per pixel (921600), 4:2:0 takes 1.5 (460800) and 4:2:2 takes 2
// (614400). MJPG has no fixed size and gives -1.
TEST(FrameFormats, ExactByteCountsAndCodes) {
  struct Case {
    std::uint32_t fourCC;
    std::uint32_t number;
    std::int64_t bytes640x480;
  };
  const Case cases[] = {
      {FourCC_RGB, 0, 921600},          {FourCC_I420, 808596553, 460800}, {FourCC_IYUV, 1448433993, 460800},
      {FourCC_YV12, 842094169, 460800}, {FourCC_YUY2, 844715353, 614400}, {FourCC_YUNV, 1447974233, 614400},
      {FourCC_YUYV, 1448695129, 614400}, {FourCC_MJPG, 1196444237, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.fourCC, c.number);
    const TFrameFormat* format = FindFrameFormat(c.fourCC);
    ASSERT_NE(format, nullptr) << c.number;
    EXPECT_EQ(RequiredFrameBytes(*format, 640, 480), c.bytes640x480) << c.number;
  }
  // Codes outside the table, including "RGB " with a blank, are not found.
  EXPECT_EQ(FindFrameFormat(frames::MakeFourCC('H', '2', '6', '4')), nullptr);
  EXPECT_EQ(FindFrameFormat(frames::MakeFourCC('R', 'G', 'B', ' ')), nullptr);
  // Sizes that overflow 32 bits are computed in 64.
  EXPECT_EQ(RequiredFrameBytes(*FindFrameFormat(FourCC_RGB), 40000, 40000), 4800000000LL);
  // A negative dimension gives -1 rather than a size.
  EXPECT_EQ(RequiredFrameBytes(*FindFrameFormat(FourCC_RGB), -2, 4), -1);
}

// The frame is taken as bottom-up, so its first row of three pixels lands in picture row h - 1,
// here row 1.
TEST(FrameFormats, Rgb24FirstFrameRowBecomesTheBottomRow) {
  const int w = 3, h = 2;
  const std::uint8_t frame[w * h * 3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  Picture p(w, h);
  CopyRgb24(frame, p.Rows());
  EXPECT_EQ(std::memcmp(p.At(0, 1), frame, 9), 0);
  EXPECT_EQ(std::memcmp(p.At(0, 0), frame + 9, 9), 0);
}

TEST(FrameFormats, Yv12IsI420WithUAndVExchanged) {
  const int w = 48, h = 6;
  std::mt19937 random(7);
  std::vector<std::uint8_t> i420(w * h * 3 / 2);
  for (auto& b : i420) b = static_cast<std::uint8_t>(random());
  // The same bytes with the chroma planes exchanged.
  std::vector<std::uint8_t> swapped(i420);
  // Here luma is 48 * 6 = 288 bytes and each chroma plane quarter is 72.
  const size_t luma = w * h, quarter = luma / 4;
  std::copy(i420.begin() + luma, i420.begin() + luma + quarter, swapped.begin() + luma + quarter);
  std::copy(i420.begin() + luma + quarter, i420.end(), swapped.begin() + luma);
  for (bool fastPath : {false, true}) {
    TYuvConverter converter(Tables());
    if (!fastPath) converter.DisableFastPath();
    Picture asI420(w, h), asYv12(w, h), yv12Swapped(w, h);
    converter.ConvertPlanarYuv420(i420.data(), false, asI420.Rows());
    converter.ConvertPlanarYuv420(swapped.data(), true, asYv12.Rows());
    // I420 bytes read as YV12 must differ, proving the flag really exchanges the planes.
    converter.ConvertPlanarYuv420(i420.data(), true, yv12Swapped.Rows());
    EXPECT_EQ(asI420.bytes, asYv12.bytes);
    EXPECT_NE(asI420.bytes, yv12Swapped.bytes);
  }
  // Known layout: pixel (3, 4) takes luma row 4 and chroma row 2, column 1.
  Picture p(w, h);
  TYuvConverter converter(Tables());
  converter.ConvertPlanarYuv420(i420.data(), false, p.Rows());
  std::uint8_t expected[3];
  // Chroma is indexed at row y / 2 = 2 and column x / 2 = 1 in planes 24 bytes wide. That gives U
  // at 288 + 49 = 337 and V at 409.
  YuvToBgr(Tables(), i420[4 * w + 3], i420[luma + 2 * (w / 2) + 1], i420[luma + quarter + 2 * (w / 2) + 1], expected);
  EXPECT_EQ(std::memcmp(p.At(3, 4), expected, 3), 0);
}

// A pixel without a pair (the last of an odd width) and, for 4:2:0, a row
// without a chroma row (the last of an odd height) keep what the picture
// held, on every path; the frame ends at an inaccessible page, so that a
// read past it faults.
TEST(FrameFormats, OddSizesLeaveTheLastColumnAndRowAlone) {
  const std::uint8_t kHeld = 0x11;
  std::uint8_t grey[3];
  YuvToBgr(Tables(), 128, 128, 128, grey);
  for (const bool planar : {true, false})
    for (const auto& [w, h] : {std::pair{21, 5}, std::pair{97, 7}, std::pair{131, 3}})
      for (const bool fastPath : {false, true}) {
        SCOPED_TRACE(testing::Message() << (planar ? "planar " : "packed ") << w << " x " << h
                                        << (fastPath ? ", fast path" : ", table loop"));
        TYuvConverter converter(Tables());
        if (!fastPath) converter.DisableFastPath();
        // For example, planar 21 x 5 needs 315 / 2 = 157 bytes and packed needs 210; the guard
        // page sits right after them.
        const size_t bytes = planar ? static_cast<size_t>(w) * h * 3 / 2 : static_cast<size_t>(w) * h * 2;
        GuardedBuffer frame(bytes, GuardedBuffer::AfterEnd);
        std::memset(frame.Data(), 128, bytes);
        Picture p(w, h, kHeld);
        if (planar)
          converter.ConvertPlanarYuv420(frame.Data(), false, p.Rows());
        else
          converter.ConvertPackedYuv422(frame.Data(), p.Rows());
        // Planar 4:2:0 leaves the unpaired last row alone, while packed 4:2:2 converts every row.
        const int rows = planar ? h - 1 : h;  // h is odd
        int wrong = 0;
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            const bool converted = y < rows && x < w - 1;
            const std::uint8_t held[3] = {kHeld, kHeld, kHeld};
            // Only the first three wrong pixels are reported, but all of them are counted.
            if (std::memcmp(p.At(x, y), converted ? grey : held, 3) != 0 && wrong++ < 3)
              ADD_FAILURE() << "pixel " << x << "," << y << (converted ? " not converted" : " changed");
          }
        EXPECT_EQ(wrong, 0);
      }
}

// The vector paths this processor runs.
std::vector<TVectorPath> VectorPaths() {
  // Only paths CpuRuns confirms are returned, so the list may be empty.
  std::vector<TVectorPath> paths;
  for (TVectorPath path : {TVectorPath::Avx2, TVectorPath::Avx512})
    if (CpuRuns(path)) paths.push_back(path);
  return paths;
}

// Every (Y, U, V): for each U, a frame whose row v holds V = v and whose
// pixels run through all 256 luma values; the path must give the plain
// loop's bytes.
void EqualsTheTableLoopForEveryYUV(TVectorPath path) {
  TYuvConverter fast(Tables());
  // UsePath forces the path under test, while plain runs the table loop.
  ASSERT_TRUE(fast.UsePath(path));
  TYuvConverter plain(Tables());
  plain.DisableFastPath();
  const int w = 256;
  // Each packed row v holds V = v and luma 0..255 across its 256 pixels. With the outer loop over
  // U, that covers all 256^3 triples.
  std::vector<std::uint8_t> packed(w * 256 * 2);
  std::vector<std::uint8_t> planar(w * 512 * 3 / 2);
  Picture a(w, 256), b(w, 256), c(w, 512), d(w, 512);
  for (int u = 0; u < 256; ++u) {
    for (int v = 0; v < 256; ++v)
      for (int k = 0; k < w / 2; ++k) {
        std::uint8_t* g = &packed[(v * w / 2 + k) * 4];
        g[0] = static_cast<std::uint8_t>(2 * k);
        g[1] = static_cast<std::uint8_t>(u);
        g[2] = static_cast<std::uint8_t>(2 * k + 1);
        g[3] = static_cast<std::uint8_t>(v);
      }
    fast.ConvertPackedYuv422(packed.data(), a.Rows());
    plain.ConvertPackedYuv422(packed.data(), b.Rows());
    ASSERT_EQ(a.bytes, b.bytes) << "packed, U " << u;

    // Planar: 512 rows, chroma row v (luma rows 2v, 2v + 1) has V = v.
    const size_t luma = static_cast<size_t>(w) * 512, quarter = luma / 4;
    for (int r = 0; r < 512; ++r)
      for (int x = 0; x < w; ++x) planar[static_cast<size_t>(r) * w + x] = static_cast<std::uint8_t>(x ^ r);
    for (int v = 0; v < 256; ++v)
      for (int k = 0; k < w / 2; ++k) {
        planar[luma + v * (w / 2) + k] = static_cast<std::uint8_t>(u);
        planar[luma + quarter + v * (w / 2) + k] = static_cast<std::uint8_t>(v);
      }
    fast.ConvertPlanarYuv420(planar.data(), false, c.Rows());
    plain.ConvertPlanarYuv420(planar.data(), false, d.Rows());
    ASSERT_EQ(c.bytes, d.bytes) << "planar, U " << u;
  }
}

TEST(FastConverter, EqualsTheTableLoopForEveryYUV) {
  if (!CpuHasAvx2()) GTEST_SKIP() << "no AVX2 on this processor: only the table loop runs";
  // With AVX2 present, a new converter uses a vector path without being asked.
  EXPECT_TRUE(TYuvConverter(Tables()).FastPathActive());
  for (TVectorPath path : VectorPaths()) {
    SCOPED_TRACE(path == TVectorPath::Avx512 ? "AVX-512" : "AVX2");
    EqualsTheTableLoopForEveryYUV(path);
  }
}

TEST(FastConverter, TheWidestPathTheProcessorRunsIsTaken) {
  TYuvConverter converter(Tables());
  // The default is the widest path CpuRuns accepts: AVX-512, then AVX2, then none.
  const TVectorPath widest = CpuRuns(TVectorPath::Avx512) ? TVectorPath::Avx512
                             : CpuRuns(TVectorPath::Avx2) ? TVectorPath::Avx2
                                                          : TVectorPath::None;
  EXPECT_EQ(converter.Path(), widest);
  if (!CpuRuns(TVectorPath::Avx512)) {
    EXPECT_FALSE(converter.UsePath(TVectorPath::Avx512));
  }
  // Choosing no vector path is always accepted and turns the fast path off.
  EXPECT_TRUE(converter.UsePath(TVectorPath::None));
  EXPECT_FALSE(converter.FastPathActive());
}

// The vector plan stores each table as Slope * i + Const plus a per-index Residual, and the sum
// must equal the table for all 256 entries.
TEST(FastConverter, TheIntegerPlanRebuildsEveryTable) {
  if (!CpuHasAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
  TYuvConverter fast(Tables());
  ASSERT_TRUE(fast.FastPathActive());
  const TYuvConverter::TPlan& plan = fast.Plan();
  const std::pair<const TYuvConverter::TLinear*, const std::int32_t*> tables[] = {
      {&plan.Y, Tables().Y298}, {&plan.U516, Tables().U516}, {&plan.U100, Tables().U100},
      {&plan.V208, Tables().V208}, {&plan.V409, Tables().V409}};
  for (const auto& [linear, table] : tables)
    for (int i = 0; i < 256; ++i) ASSERT_EQ(linear->Slope * i + linear->Const + linear->Residual(i), table[i]) << i;
}

}  // namespace
