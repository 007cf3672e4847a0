// The YUV converters' vector rows: 16 pixels at a time in 16-bit lanes,
// following TYuvConverter::TPlan exactly (every product, sum and shift is
// the plan's integer arithmetic, so the bytes equal the table loops').
// Only called after a run-time check for AVX2.

#include "camera/Conversiones.h"

#pragma GCC push_options
#pragma GCC target("avx2")
#include <immintrin.h>

namespace frames {
namespace {

// One table's residual (TYuvConverter::TLinear) from its input already
// shifted left by 8 bits.
// The input's low byte is zero once shifted, so flipping its high byte and
// setting the low one is a single exclusive or.
struct TResidualRegs {
  __m256i FlipOr, Mul, Add;
  __m128i Shift;
  explicit TResidualRegs(const TYuvConverter::TLinear& l)
      : FlipOr(_mm256_set1_epi16(static_cast<short>((l.Flip << 8) | l.Or))),
        Mul(_mm256_set1_epi16(static_cast<short>(l.Mul))),
        Add(_mm256_set1_epi16(static_cast<short>(l.Add))),
        Shift(_mm_cvtsi32_si128(l.Shift)) {}
  __m256i operator()(__m256i shifted) const {
    const __m256i j = _mm256_xor_si256(shifted, FlipOr);
    return _mm256_srl_epi16(_mm256_add_epi16(_mm256_mulhi_epu16(j, Mul), Add), Shift);
  }
};

// Per 128-bit lane the packed channels hold the even pixels of 8 pairs in
// bytes 0..7 and the odd pixels in bytes 8..15; each lane gives 48 output
// bytes (16 pixels of blue, green, red) in three chunks of 16, each chunk
// gathered from the three channels by these byte shuffles.
struct TShuffles {
  alignas(32) char Masks[3][3][32];
};
constexpr TShuffles MakeShuffles() {
  TShuffles s{};
  for (int chunk = 0; chunk < 3; ++chunk)
    for (int j = 0; j < 16; ++j) {
      const int at = 16 * chunk + j, pixel = at / 3, channel = at % 3;
      const char source = static_cast<char>((pixel % 2 == 0) ? pixel / 2 : 8 + pixel / 2);
      for (int c = 0; c < 3; ++c)
        s.Masks[chunk][c][j] = s.Masks[chunk][c][j + 16] = (c == channel) ? source : static_cast<char>(0x80);
    }
  return s;
}
constexpr TShuffles kShuffles = MakeShuffles();

// The chroma terms of 16 pixel pairs (16-bit lanes, pair order).
struct TChroma {
  __m256i BIn, BOut, GIn, GOut, RIn, ROut;
};

struct TPlanRegs {
  TResidualRegs RY, RU516, RU100, RV208, RV409;
  __m256i HY, LY, HU516, LU516, HU100, LU100, HV208, LV208, HV409, LV409;
  __m256i HcB, LcB, HcG, LcG, HcR, LcR;
  __m256i Shuf[3][3];  // [output chunk][blue, green, red]

  explicit TPlanRegs(const TYuvConverter::TPlan& p)
      : RY(p.Y), RU516(p.U516), RU100(p.U100), RV208(p.V208), RV409(p.V409),
        HY(_mm256_set1_epi16(p.HY)), LY(_mm256_set1_epi16(p.LY)),
        HU516(_mm256_set1_epi16(p.HU516)), LU516(_mm256_set1_epi16(p.LU516)),
        HU100(_mm256_set1_epi16(p.HU100)), LU100(_mm256_set1_epi16(p.LU100)),
        HV208(_mm256_set1_epi16(p.HV208)), LV208(_mm256_set1_epi16(p.LV208)),
        HV409(_mm256_set1_epi16(p.HV409)), LV409(_mm256_set1_epi16(p.LV409)),
        HcB(_mm256_set1_epi16(p.HcB)), LcB(_mm256_set1_epi16(p.LcB)),
        HcG(_mm256_set1_epi16(p.HcG)), LcG(_mm256_set1_epi16(p.LcG)),
        HcR(_mm256_set1_epi16(p.HcR)), LcR(_mm256_set1_epi16(p.LcR)) {
    for (int chunk = 0; chunk < 3; ++chunk)
      for (int c = 0; c < 3; ++c)
        Shuf[chunk][c] = _mm256_load_si256(reinterpret_cast<const __m256i*>(kShuffles.Masks[chunk][c]));
  }

  TChroma Chroma(__m256i u, __m256i v) const {
    const __m256i u8 = _mm256_slli_epi16(u, 8), v8 = _mm256_slli_epi16(v, 8);
    TChroma c;
    c.BIn = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(u, LU516), RU516(u8)), LcB);
    c.BOut = _mm256_add_epi16(_mm256_mullo_epi16(u, HU516), HcB);
    c.GIn = _mm256_add_epi16(_mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(u, LU100), RU100(u8)),
                                              _mm256_add_epi16(_mm256_mullo_epi16(v, LV208), RV208(v8))),
                             LcG);
    c.GOut = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(u, HU100), _mm256_mullo_epi16(v, HV208)), HcG);
    c.RIn = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(v, LV409), RV409(v8)), LcR);
    c.ROut = _mm256_add_epi16(_mm256_mullo_epi16(v, HV409), HcR);
    return c;
  }

  // One pixel of each of 16 pairs: blue, green, red in 16-bit lanes.
  void Pixels(__m256i y, const TChroma& c, __m256i& b, __m256i& g, __m256i& r) const {
    const __m256i yIn = _mm256_add_epi16(_mm256_mullo_epi16(y, LY), RY(_mm256_slli_epi16(y, 8)));
    const __m256i yOut = _mm256_mullo_epi16(y, HY);
    b = _mm256_add_epi16(_mm256_add_epi16(yOut, c.BOut), _mm256_srai_epi16(_mm256_add_epi16(yIn, c.BIn), 8));
    g = _mm256_add_epi16(_mm256_add_epi16(yOut, c.GOut), _mm256_srai_epi16(_mm256_add_epi16(yIn, c.GIn), 8));
    r = _mm256_add_epi16(_mm256_add_epi16(yOut, c.ROut), _mm256_srai_epi16(_mm256_add_epi16(yIn, c.RIn), 8));
  }

  // 16 pairs (32 pixels) from even and odd luma: 96 bytes at out.
  void Pairs(__m256i even, __m256i odd, const TChroma& c, std::uint8_t* out) const {
    __m256i be, ge, re, bo, go, ro;
    Pixels(even, c, be, ge, re);
    Pixels(odd, c, bo, go, ro);
    const __m256i bb = _mm256_packus_epi16(be, bo);
    const __m256i gg = _mm256_packus_epi16(ge, go);
    const __m256i rr = _mm256_packus_epi16(re, ro);
    for (int chunk = 0; chunk < 3; ++chunk) {
      const __m256i bytes = _mm256_or_si256(
          _mm256_or_si256(_mm256_shuffle_epi8(bb, Shuf[chunk][0]), _mm256_shuffle_epi8(gg, Shuf[chunk][1])),
          _mm256_shuffle_epi8(rr, Shuf[chunk][2]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * chunk), _mm256_castsi256_si128(bytes));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 48 + 16 * chunk), _mm256_extracti128_si256(bytes, 1));
    }
  }
};

}  // namespace

int ConvertRowPairPlanarAvx2(const TYuvConverter::TPlan& plan, const std::uint8_t* y0, const std::uint8_t* y1,
                             const std::uint8_t* u, const std::uint8_t* v, std::uint8_t* out0, std::uint8_t* out1,
                             int pairs) {
  const TPlanRegs regs(plan);
  const __m256i lowByte = _mm256_set1_epi16(0x00FF);
  int k = 0;
  for (; k + 16 <= pairs; k += 16) {
    const TChroma c =
        regs.Chroma(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(u + k))),
                    _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v + k))));
    const __m256i l0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y0 + 2 * k));
    regs.Pairs(_mm256_and_si256(l0, lowByte), _mm256_srli_epi16(l0, 8), c, out0 + 6 * k);
    const __m256i l1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y1 + 2 * k));
    regs.Pairs(_mm256_and_si256(l1, lowByte), _mm256_srli_epi16(l1, 8), c, out1 + 6 * k);
  }
  return k;
}

int ConvertRowPackedAvx2(const TYuvConverter::TPlan& plan, const std::uint8_t* yuyv, std::uint8_t* out, int pairs) {
  const TPlanRegs regs(plan);
  // Per 128-bit lane (4 pairs of Y0 U Y1 V): Y0s, Us, Y1s, Vs, 4 bytes each.
  const __m256i gather = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15,
                                          0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  // Then across lanes: Y0 of 8 pairs, U of 8 pairs | Y1 of 8, V of 8.
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  int k = 0;
  for (; k + 16 <= pairs; k += 16) {
    const __m256i w0 = _mm256_permutevar8x32_epi32(
        _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(yuyv + 4 * k)), gather), order);
    const __m256i w1 = _mm256_permutevar8x32_epi32(
        _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(yuyv + 4 * k + 32)), gather), order);
    const __m256i evenOdd = _mm256_unpacklo_epi64(w0, w1);  // Y0 of 16 pairs | Y1 of 16 pairs
    const __m256i uv = _mm256_unpackhi_epi64(w0, w1);       // U of 16 pairs | V of 16 pairs
    const TChroma c = regs.Chroma(_mm256_cvtepu8_epi16(_mm256_castsi256_si128(uv)),
                                  _mm256_cvtepu8_epi16(_mm256_extracti128_si256(uv, 1)));
    regs.Pairs(_mm256_cvtepu8_epi16(_mm256_castsi256_si128(evenOdd)),
               _mm256_cvtepu8_epi16(_mm256_extracti128_si256(evenOdd, 1)), c, out + 6 * k);
  }
  return k;
}

}  // namespace frames

#pragma GCC pop_options
