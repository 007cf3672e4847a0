/*
 * Maps compression codes to frame layouts and exact byte counts, builds the YUV tables in double
 * precision, and converts frames to blue-green-red rows with plain table loops. TYuvConverter adds
 * a vector path: FitLinear rewrites each table as exact integer arithmetic, BuildPlan splits that
 * into 16-bit pieces and checks every intermediate range, and StandardPlan does this once. Each
 * vector row call converts a prefix of pixel pairs and the plain loops finish the rest, so the
 * output is the same either way.
 */
#include "camera/Conversiones.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

// The tables must come out the same in every build: double operations
// rounded to double at each step, which x87 registers do not do.
#if defined(__i386__) && !defined(__SSE2_MATH__)
#error "32-bit builds compute the colour tables with SSE2 arithmetic: build with -msse2 -mfpmath=sse"
#endif

namespace frames {

namespace {

// Searched linearly by FindFrameFormat; FourCC_RGB is 0, so a zero compression code selects
// bottom-up RGB24, and YV12 is the only planar code with V first.
const TFrameFormat kFormats[] = {
    {FourCC_RGB, TFrameLayout::Rgb24BottomUp, false},
    {FourCC_I420, TFrameLayout::Planar420, false},
    {FourCC_IYUV, TFrameLayout::Planar420, false},
    {FourCC_YV12, TFrameLayout::Planar420, true},
    {FourCC_YUY2, TFrameLayout::Packed422, false},
    {FourCC_YUNV, TFrameLayout::Packed422, false},
    {FourCC_YUYV, TFrameLayout::Packed422, false},
    {FourCC_MJPG, TFrameLayout::Jpeg, false},
};

// round(x), ties to even, of a value computed in double precision.
std::int32_t RoundEven(double x) { return static_cast<std::int32_t>(std::nearbyint(x)); }

}  // namespace

const TFrameFormat* FindFrameFormat(std::uint32_t fourCC) {
  for (const TFrameFormat& format : kFormats)
    if (format.FourCC == fourCC) return &format;
  return nullptr;
}

// For 640x480: RGB24 needs 921600 bytes, planar 4:2:0 460800, packed 4:2:2 614400; planar rounds
// down, so 3x3 gives 27/2 = 13.
std::int64_t RequiredFrameBytes(const TFrameFormat& format, std::int64_t width, std::int64_t height) {
  if (width < 0 || height < 0) return -1;
  switch (format.Layout) {
    case TFrameLayout::Rgb24BottomUp:
      return width * height * 3;
    case TFrameLayout::Planar420:
      return width * height * 3 / 2;
    case TFrameLayout::Packed422:
      return width * height * 2;
    case TFrameLayout::Jpeg:
      return -1;
  }
  return -1;
}

void PrepareYuvTables(TYuvTables& t) {
  // The default rounding mode of the FPU rounds halves to even; the
  // products and sums are plain double operations, one rounding each.
  for (int i = 0; i < 256; ++i) {
    const double x = i;
    // Example: Y298[1] is RoundEven(298.082) = 298; the added or subtracted constants are part of
    // each table, so U516[0] is already negative.
    t.Y298[i] = RoundEven(x * 298.082);
    t.U100[i] = RoundEven(x * -100.291);
    t.U516[i] = RoundEven(x * 516.412 - 70870.016);
    t.V409[i] = RoundEven(x * 408.583 - 57067.776);
    t.V208[i] = RoundEven(x * -208.12 + 34707.456);
  }
  // Index k + 1023 runs 0..2046, filling all 2047 entries; Clip(-5) gives 0 and Clip(300) gives
  // 255.
  for (int k = -1023; k <= 1023; ++k)
    t.ClipTable[k + 1023] = static_cast<std::uint8_t>(k < 0 ? 0 : (k > 255 ? 255 : k));
}

void CopyRgb24(const std::uint8_t* frame, const TPictureRows& out) {
  // Frame rows are packed at Width*3 bytes; frame row 0 goes to Row(Height-1), so for Height 480
  // it lands on Row(479).
  const std::size_t rowBytes = static_cast<std::size_t>(out.Width) * 3;
  for (int r = 0; r < out.Height; ++r)
    std::memcpy(out.Row(out.Height - 1 - r), frame + rowBytes * static_cast<std::size_t>(r), rowBytes);
}

namespace {

// Geometry of a planar 4:2:0 frame and the rows that have chroma.
struct TPlanes {
  const std::uint8_t* Y;
  const std::uint8_t* U;
  const std::uint8_t* V;
  std::size_t LumaStride, ChromaStride;
  int Rows, Pairs;
};

// For 640x480 the first chroma plane starts at byte 307200 and the second at 384000; vFirst
// decides which of them is U. An odd height is rounded down (481 gives 480 rows).
TPlanes PlanesOf(const std::uint8_t* frame, bool vFirst, int width, int height) {
  const std::size_t lumaBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  const std::uint8_t* first = frame + lumaBytes;
  const std::uint8_t* second = first + lumaBytes / 4;
  TPlanes p;
  p.Y = frame;
  p.U = vFirst ? second : first;
  p.V = vFirst ? first : second;
  p.LumaStride = static_cast<std::size_t>(width);
  p.ChromaStride = static_cast<std::size_t>(width / 2);
  p.Pairs = width / 2;
  p.Rows = (height / 2) * 2;
  return p;
}

// Starting at pair from lets a vector call convert the first pairs and this loop finish the rest;
// both pixels of a pair share u[k] and v[k] and take 6 output bytes.
void PlanarRowReference(const TYuvTables& t, const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v,
                        std::uint8_t* out, int from, int pairs) {
  for (int k = from; k < pairs; ++k) {
    YuvToBgr(t, y[2 * k], u[k], v[k], out + 6 * k);
    YuvToBgr(t, y[2 * k + 1], u[k], v[k], out + 6 * k + 3);
  }
}

void PackedRowReference(const TYuvTables& t, const std::uint8_t* in, std::uint8_t* out, int from, int pairs) {
  for (int k = from; k < pairs; ++k) {
    // Each 4-byte group is Y0 U Y1 V, giving two pixels of 3 bytes.
    const std::uint8_t* g = in + 4 * k;
    YuvToBgr(t, g[0], g[1], g[3], out + 6 * k);
    YuvToBgr(t, g[2], g[1], g[3], out + 6 * k + 3);
  }
}

}  // namespace

void ConvertPlanarYuv420Reference(const TYuvTables& t, const std::uint8_t* frame, bool vFirst,
                                  const TPictureRows& out) {
  const TPlanes p = PlanesOf(frame, vFirst, out.Width, out.Height);
  for (int r = 0; r < p.Rows; ++r) {
    // Luma rows r and r+1 share chroma row r/2.
    const std::size_t c = static_cast<std::size_t>(r / 2) * p.ChromaStride;
    PlanarRowReference(t, p.Y + static_cast<std::size_t>(r) * p.LumaStride, p.U + c, p.V + c, out.Row(r), 0,
                       p.Pairs);
  }
}

void ConvertPackedYuv422Reference(const TYuvTables& t, const std::uint8_t* frame, const TPictureRows& out) {
  const std::size_t stride = static_cast<std::size_t>(out.Width) * 2;
  for (int r = 0; r < out.Height; ++r)
    PackedRowReference(t, frame + stride * static_cast<std::size_t>(r), out.Row(r), 0, out.Width / 2);
}

// --- The fast path: the tables as exact 16-bit integer arithmetic ---

namespace {

// Finds the integer form of one table (see TYuvConverter::TLinear): an
// integer slope and constant, and a residual in 0..255 computed with one
// 16-bit multiply-high, an add and a shift, equal at all 256 entries.
bool FitLinear(const std::int32_t* table, TYuvConverter::TLinear& out) {
  // The slope is rounded from the end points; subtracting it leaves g, which is reversed when it
  // falls, so f starts at 0. f must never decrease and must stay within 0..255 for a residual to
  // exist.
  const int slope = static_cast<int>(std::lround((table[255] - table[0]) / 255.0));
  int g[256];
  for (int i = 0; i < 256; ++i) g[i] = table[i] - slope * i;
  const bool flip = g[255] < g[0];
  const int constant = flip ? g[255] : g[0];
  int f[256];
  for (int j = 0; j < 256; ++j) f[j] = g[flip ? 255 - j : j] - constant;
  for (int j = 1; j < 256; ++j)
    if (f[j] < f[j - 1]) return false;
  if (f[255] > 255) return false;
  const double s = f[255] / 255.0;
  // Tries the finest shift first; a0 makes m about (j*s) << shift, so after the shift the residual
  // grows by s per step, as f does on average.
  for (int shift = 12; shift >= 0; --shift) {
    const long a0 = std::lround(s * static_cast<double>(1L << (shift + 8)));
    // Even the lowest candidate, a0 - 40, would not fit in 16 bits.
    if (a0 > 65535 + 40) continue;
    for (int d = 0; d <= 80; ++d) {
      // d walks outward from a0: 0, -1, +1, -2, +2 and so on, up to ±40.
      const long mul = a0 + ((d & 1) ? -(d + 1) / 2 : d / 2);
      if (mul < 0 || mul > 65535) continue;
      for (int orBits = 0; orBits < 256; ++orBits) {
        long lo = 0, hi = 65535;
        long m255 = 0;
        // lo and hi narrow the range of Add for which f[j] << shift <= m + Add < (f[j] + 1) <<
        // shift at every j; the loop stops once that range is empty.
        for (int j = 0; j < 256 && lo <= hi; ++j) {
          const long m = ((static_cast<long>(j) * 256 + orBits) * mul) >> 16;
          lo = std::max(lo, (static_cast<long>(f[j]) << shift) - m);
          hi = std::min(hi, ((static_cast<long>(f[j]) + 1) << shift) - 1 - m);
          m255 = m;
        }
        // m never decreases with j, so m255 + lo bounds every sum m + Add and must fit in 16 bits.
        if (lo > hi || m255 + lo > 65535) continue;
        out.Slope = slope;
        out.Const = constant;
        out.Flip = flip ? 255 : 0;
        out.Or = static_cast<std::uint16_t>(orBits);
        out.Mul = static_cast<std::uint16_t>(mul);
        out.Add = static_cast<std::uint16_t>(lo);
        out.Shift = shift;
        // Rechecks the original table through Residual, whose XOR with Flip = 255 equals 255 - i
        // and so undoes the reversal made for f.
        for (int i = 0; i < 256; ++i)
          if (table[i] != out.Slope * i + out.Const + out.Residual(i)) return false;
        return true;
      }
    }
  }
  return false;
}

// a = 256 h + l with l in -128..127.
void Split(int a, std::int16_t& h, std::int16_t& l) {
  // Example: 200 gives low -56 and h 1 (256 - 56); -100 gives low -100 and h 0.
  const int low = ((a % 256) + 256 + 128) % 256 - 128;
  h = static_cast<std::int16_t>((a - low) / 256);
  l = static_cast<std::int16_t>(low);
}
// c = 256 h + l with l in 0..255.
void SplitConst(int c, std::int16_t& h, std::int16_t& l) {
  // Example: -300 gives low 212 and h -2, since -512 + 212 = -300.
  const int low = ((c % 256) + 256) % 256;
  h = static_cast<std::int16_t>((c - low) / 256);
  l = static_cast<std::int16_t>(low);
}

bool Fits16(long lo, long hi) { return lo >= -32768 && hi <= 32767; }

// Every intermediate value of one channel, for all inputs, fits in 16 bits.
bool ChannelFits(const TYuvConverter::TLinear* const* terms, const std::int16_t* h, const std::int16_t* l,
                 int count, std::int16_t hc, std::int16_t lc) {
  // Tracks the lowest and highest possible inner and outer sums as each term is added for inputs
  // 0..255, so every partial sum is checked, not only the total.
  long innerLo = lc, innerHi = lc, outerLo = hc, outerHi = hc;
  for (int k = 0; k < count; ++k) {
    long rLo = 1 << 20, rHi = -(1 << 20);
    for (int i = 0; i < 256; ++i) {
      rLo = std::min<long>(rLo, terms[k]->Residual(i));
      rHi = std::max<long>(rHi, terms[k]->Residual(i));
    }
    innerLo += std::min(0L, 255L * l[k]) + rLo;
    innerHi += std::max(0L, 255L * l[k]) + rHi;
    outerLo += std::min(0L, 255L * h[k]);
    outerHi += std::max(0L, 255L * h[k]);
    if (!Fits16(innerLo, innerHi) || !Fits16(outerLo, outerHi)) return false;
  }
  // The quotient of the inner sum is added to the outer one.
  return Fits16(outerLo + (innerLo >> 8), outerHi + (innerHi >> 8));
}

bool BuildPlan(const TYuvTables& t, TYuvConverter::TPlan& p) {
  // The channels follow YuvToBgr: blue is Y + U516, green Y + U100 + V208, red Y + V409. One
  // failed fit leaves no plan.
  if (!FitLinear(t.Y298, p.Y) || !FitLinear(t.U516, p.U516) || !FitLinear(t.U100, p.U100) ||
      !FitLinear(t.V208, p.V208) || !FitLinear(t.V409, p.V409))
    return false;
  // slope*x = 256*H*x + L*x, with H going to the outer sum and L to the inner one, so 256 * Outer
  // + Inner equals the channel's table sum.
  Split(p.Y.Slope, p.HY, p.LY);
  Split(p.U516.Slope, p.HU516, p.LU516);
  Split(p.U100.Slope, p.HU100, p.LU100);
  Split(p.V208.Slope, p.HV208, p.LV208);
  Split(p.V409.Slope, p.HV409, p.LV409);
  // All the table constants of a channel are summed first and then split once.
  SplitConst(p.Y.Const + p.U516.Const, p.HcB, p.LcB);
  SplitConst(p.Y.Const + p.U100.Const + p.V208.Const, p.HcG, p.LcG);
  SplitConst(p.Y.Const + p.V409.Const, p.HcR, p.LcR);
  const TYuvConverter::TLinear* b[] = {&p.Y, &p.U516};
  const std::int16_t hb[] = {p.HY, p.HU516}, lb[] = {p.LY, p.LU516};
  const TYuvConverter::TLinear* g[] = {&p.Y, &p.U100, &p.V208};
  const std::int16_t hg[] = {p.HY, p.HU100, p.HV208}, lg[] = {p.LY, p.LU100, p.LV208};
  const TYuvConverter::TLinear* r[] = {&p.Y, &p.V409};
  const std::int16_t hr[] = {p.HY, p.HV409}, lr[] = {p.LY, p.LV409};
  return ChannelFits(b, hb, lb, 2, p.HcB, p.LcB) && ChannelFits(g, hg, lg, 3, p.HcG, p.LcG) &&
         ChannelFits(r, hr, lr, 2, p.HcR, p.LcR);
}

// The search takes a few milliseconds; the tables are the same for every
// converter, so the plan of the standard tables is made once per process.
struct TStandardPlan {
  TYuvTables Tables;
  TYuvConverter::TPlan Plan{};
  bool Valid = false;
};
const TStandardPlan& StandardPlan() {
  // A function-local static is initialised once, even when it is first reached from several
  // threads.
  static const TStandardPlan plan = [] {
    TStandardPlan p;
    PrepareYuvTables(p.Tables);
    p.Valid = BuildPlan(p.Tables, p.Plan);
    return p;
  }();
  return plan;
}

bool SameTables(const TYuvTables& a, const TYuvTables& b) {
  // Compares every table, ClipTable included, so only tables identical to the standard ones reuse
  // its plan.
  return std::memcmp(a.Y298, b.Y298, sizeof a.Y298) == 0 && std::memcmp(a.U100, b.U100, sizeof a.U100) == 0 &&
         std::memcmp(a.U516, b.U516, sizeof a.U516) == 0 && std::memcmp(a.V409, b.V409, sizeof a.V409) == 0 &&
         std::memcmp(a.V208, b.V208, sizeof a.V208) == 0 &&
         std::memcmp(a.ClipTable, b.ClipTable, sizeof a.ClipTable) == 0;
}

}  // namespace

bool CpuRuns(TVectorPath path) {
  switch (path) {
    case TVectorPath::None:
      return true;
    case TVectorPath::Avx2:
      return CpuHasAvx2();
    case TVectorPath::Avx512:
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
      // Avx512 needs the F, BW and VBMI extensions together; other compilers report false.
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512vbmi");
#else
      return false;
#endif
  }
  return false;
}

// tables_ is a reference, so the tables passed in must outlive the converter.
TYuvConverter::TYuvConverter(const TYuvTables& tables) : tables_(tables) {
  if (!CpuHasAvx2()) return;
  // The vector code clamps with saturation, which is what the clip table
  // does; other clip tables keep the plain loops.
  const TStandardPlan& standard = StandardPlan();
  // Tables that differ leave planValid_ false, so UsePath refuses every vector path and the plain
  // loops run.
  if (SameTables(tables, standard.Tables)) {
    plan_ = standard.Plan;
    planValid_ = standard.Valid;
  }
  if (!UsePath(TVectorPath::Avx512)) UsePath(TVectorPath::Avx2);
}

bool TYuvConverter::UsePath(TVectorPath path) {
  // None is always accepted; a vector path needs both a valid plan and a processor that runs it.
  if (path != TVectorPath::None && (!planValid_ || !CpuRuns(path))) return false;
  path_ = path;
  return true;
}

void TYuvConverter::ConvertPlanarYuv420(const std::uint8_t* frame, bool vFirst, const TPictureRows& out) const {
  if (path_ == TVectorPath::None) {
    ConvertPlanarYuv420Reference(tables_, frame, vFirst, out);
    return;
  }
  const TPlanes p = PlanesOf(frame, vFirst, out.Width, out.Height);
  // Two rows per step, since both use chroma row r/2; Rows is even, so r + 1 stays inside the
  // picture.
  for (int r = 0; r < p.Rows; r += 2) {
    const std::size_t c = static_cast<std::size_t>(r / 2) * p.ChromaStride;
    const std::uint8_t* y0 = p.Y + static_cast<std::size_t>(r) * p.LumaStride;
    const std::uint8_t* y1 = y0 + p.LumaStride;
    std::uint8_t* row0 = out.Row(r);
    std::uint8_t* row1 = out.Row(r + 1);
    const int done = path_ == TVectorPath::Avx512
                         ? ConvertRowPairPlanarAvx512(plan_, y0, y1, p.U + c, p.V + c, row0, row1, p.Pairs)
                         : ConvertRowPairPlanarAvx2(plan_, y0, y1, p.U + c, p.V + c, row0, row1, p.Pairs);
    // The vector call reports how many pairs it did; if it did 96 of 100, these calls convert
    // pairs 96 to 99 of each row.
    PlanarRowReference(tables_, y0, p.U + c, p.V + c, row0, done, p.Pairs);
    PlanarRowReference(tables_, y1, p.U + c, p.V + c, row1, done, p.Pairs);
  }
}

void TYuvConverter::ConvertPackedYuv422(const std::uint8_t* frame, const TPictureRows& out) const {
  if (path_ == TVectorPath::None) {
    ConvertPackedYuv422Reference(tables_, frame, out);
    return;
  }
  const std::size_t stride = static_cast<std::size_t>(out.Width) * 2;
  const int pairs = out.Width / 2;
  for (int r = 0; r < out.Height; ++r) {
    const std::uint8_t* in = frame + stride * static_cast<std::size_t>(r);
    std::uint8_t* row = out.Row(r);
    const int done = path_ == TVectorPath::Avx512 ? ConvertRowPackedAvx512(plan_, in, row, pairs)
                                                   : ConvertRowPackedAvx2(plan_, in, row, pairs);
    PackedRowReference(tables_, in, row, done, pairs);
  }
}

}  // namespace frames

namespace frames {
bool CpuHasAvx2() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}
}  // namespace frames
