#pragma once
// Conversion of captured frames into 24-bit pictures: the compression
// codes we know, the exact byte count each needs, the YUV to RGB tables
// and the converters. A converter writes rows of blue, green, red bytes
// through TPictureRows, whose stride says how far apart the rows lie
// (negative for a bottom-up bitmap seen from its top row).

#include <cstddef>
#include <cstdint>

namespace frames {

// Compression codes: four characters, the first in the lowest byte.
constexpr std::uint32_t MakeFourCC(char a, char b, char c, char d) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24;
}
constexpr std::uint32_t FourCC_RGB = 0;  // uncompressed RGB24, rows bottom-up
constexpr std::uint32_t FourCC_I420 = MakeFourCC('I', '4', '2', '0');
constexpr std::uint32_t FourCC_IYUV = MakeFourCC('I', 'Y', 'U', 'V');
constexpr std::uint32_t FourCC_YV12 = MakeFourCC('Y', 'V', '1', '2');
constexpr std::uint32_t FourCC_YUY2 = MakeFourCC('Y', 'U', 'Y', '2');
constexpr std::uint32_t FourCC_YUNV = MakeFourCC('Y', 'U', 'N', 'V');
constexpr std::uint32_t FourCC_YUYV = MakeFourCC('Y', 'U', 'Y', 'V');
constexpr std::uint32_t FourCC_MJPG = MakeFourCC('M', 'J', 'P', 'G');

// The largest frame side we convert; formats beyond it are refused.
constexpr int MaxFrameSide = 16384;

enum class TFrameLayout {
  Rgb24BottomUp,  // W x 3 bytes a row, no gaps, bottom row first
  Planar420,      // Y plane, then two chroma planes of W/2 x H/2
  Packed422,      // rows of Y0 U Y1 V groups, top row first
  Jpeg,           // one JPEG picture, any byte count
};

struct TFrameFormat {
  std::uint32_t FourCC;
  TFrameLayout Layout;
  bool VFirst;  // planar: the first chroma plane is V ("YV12")
};

// The format of a compression code, or null when we do not convert it.
const TFrameFormat* FindFrameFormat(std::uint32_t fourCC);

// The exact byte count a frame of width x height needs in that format,
// computed in 64 bits; -1 for JPEG (any count) and for negative sizes.
std::int64_t RequiredFrameBytes(const TFrameFormat& format, std::int64_t width, std::int64_t height);

// The YUV to RGB tables, computed once in double precision and rounded to
// the nearest integer, ties to even. Clip maps -1023..1023 to 0..255.
struct TYuvTables {
  std::int32_t Y298[256];
  std::int32_t U100[256];
  std::int32_t U516[256];
  std::int32_t V409[256];
  std::int32_t V208[256];
  std::uint8_t ClipTable[2047];
  std::uint8_t Clip(int k) const { return ClipTable[k + 1023]; }
};
void PrepareYuvTables(TYuvTables& tables);

// Where a converter writes: Top is the first byte of the picture's top
// row, Stride the signed distance from one row to the next below it.
struct TPictureRows {
  std::uint8_t* Top;
  std::ptrdiff_t Stride;
  int Width;
  int Height;
  std::uint8_t* Row(int y) const { return Top + Stride * y; }
};

// One pixel from Y, U, V through the tables: blue, green, red.
inline void YuvToBgr(const TYuvTables& t, int y, int u, int v, std::uint8_t* out) {
  const int luma = t.Y298[y];
  out[0] = t.Clip((luma + t.U516[u]) / 256);
  out[1] = t.Clip((luma + t.U100[u] + t.V208[v]) / 256);
  out[2] = t.Clip((luma + t.V409[v]) / 256);
}

// The converters below need a frame of exactly RequiredFrameBytes bytes.
// They write W/2 pixel pairs a row (an odd last column is left as it was);
// the planar one writes the rows that have a chroma row (an odd last row
// is left as it was).

// Rgb24BottomUp: frame row 0 becomes the picture's bottom row.
void CopyRgb24(const std::uint8_t* frame, const TPictureRows& out);

// The plain table loops, one pixel at a time.
void ConvertPlanarYuv420Reference(const TYuvTables& t, const std::uint8_t* frame, bool vFirst,
                                  const TPictureRows& out);
void ConvertPackedYuv422Reference(const TYuvTables& t, const std::uint8_t* frame, const TPictureRows& out);

// The vector instructions a converter can use, narrowest first.
enum class TVectorPath { None, Avx2, Avx512 };
// Whether this processor (and its system) runs the path; None always.
bool CpuRuns(TVectorPath path);

// The same conversions, many pixels at a time where the processor allows
// (AVX-512 with VBMI, else AVX2, checked at run time), byte for byte equal
// to the plain loops. The tables are rewritten as exact integer arithmetic
// when the object is made; when that is not possible, or without AVX2, the
// plain loops run.
class TYuvConverter {
 public:
  explicit TYuvConverter(const TYuvTables& tables);
  bool FastPathActive() const { return path_ != TVectorPath::None; }
  TVectorPath Path() const { return path_; }
  // Turns the fast path off (tests compare both paths this way).
  void DisableFastPath() { path_ = TVectorPath::None; }
  // Runs path instead of the widest one, when the processor runs it and the
  // tables have their integer form; false (nothing changed) otherwise.
  bool UsePath(TVectorPath path);

  void ConvertPlanarYuv420(const std::uint8_t* frame, bool vFirst, const TPictureRows& out) const;
  void ConvertPackedYuv422(const std::uint8_t* frame, const TPictureRows& out) const;

  // The table rewritten as integer arithmetic; public for the tests.
  // f(i) = ((((j << 8) | Or) * Mul >> 16) + Add) >> Shift, j = i ^ Flip,
  // and table[i] = Slope * i + Const + f(i).
  struct TLinear {
    int Slope = 0;
    int Const = 0;
    std::uint16_t Flip = 0, Or = 0, Mul = 0, Add = 0;
    int Shift = 0;
    int Residual(int i) const {
      const unsigned j = static_cast<unsigned>(i) ^ Flip;
      const unsigned m = (((j << 8) | Or) * static_cast<unsigned>(Mul)) >> 16;
      return static_cast<int>((m + Add) >> Shift);
    }
  };
  // Per channel: out = clamp(Outer + ((Inner) >> 8)) with
  // Outer = H[Y]*Y + H[U]*U + H[V]*V + Hc, Inner = L[..]*.. + residuals + Lc.
  struct TPlan {
    TLinear Y, U516, U100, V208, V409;
    std::int16_t HY, LY;
    std::int16_t HU516, LU516, HU100, LU100, HV208, LV208, HV409, LV409;
    std::int16_t HcB, LcB, HcG, LcG, HcR, LcR;
  };
  const TPlan& Plan() const { return plan_; }

 private:
  const TYuvTables& tables_;
  TPlan plan_{};
  bool planValid_ = false;
  TVectorPath path_ = TVectorPath::None;
};

// Vector rows (defined in the AVX2 unit): convert the first pairs of a
// row, 16 pairs at a time, and return how many were done (the caller
// converts the rest). The planar one does two rows that share a chroma row.
int ConvertRowPairPlanarAvx2(const TYuvConverter::TPlan& plan, const std::uint8_t* y0, const std::uint8_t* y1,
                             const std::uint8_t* u, const std::uint8_t* v, std::uint8_t* out0, std::uint8_t* out1,
                             int pairs);
int ConvertRowPackedAvx2(const TYuvConverter::TPlan& plan, const std::uint8_t* yuyv, std::uint8_t* out, int pairs);
// The same, 32 pairs at a time (defined in the AVX-512 unit).
int ConvertRowPairPlanarAvx512(const TYuvConverter::TPlan& plan, const std::uint8_t* y0, const std::uint8_t* y1,
                               const std::uint8_t* u, const std::uint8_t* v, std::uint8_t* out0,
                               std::uint8_t* out1, int pairs);
int ConvertRowPackedAvx512(const TYuvConverter::TPlan& plan, const std::uint8_t* yuyv, std::uint8_t* out,
                           int pairs);
bool CpuHasAvx2();

}  // namespace frames
