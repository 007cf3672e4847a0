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

struct TResidualRegs {
  __m256i Flip, Or, Mul, Add;
  __m128i Shift;
  explicit TResidualRegs(const TYuvConverter::TLinear& l)
      : Flip(_mm256_set1_epi16(static_cast<short>(l.Flip))),
        Or(_mm256_set1_epi16(static_cast<short>(l.Or))),
        Mul(_mm256_set1_epi16(static_cast<short>(l.Mul))),
        Add(_mm256_set1_epi16(static_cast<short>(l.Add))),
        Shift(_mm_cvtsi32_si128(l.Shift)) {}
  __m256i operator()(__m256i x) const {
    const __m256i j = _mm256_xor_si256(x, Flip);
    const __m256i m = _mm256_mulhi_epu16(_mm256_or_si256(_mm256_slli_epi16(j, 8), Or), Mul);
    return _mm256_srl_epi16(_mm256_add_epi16(m, Add), Shift);
  }
};

struct TPlanRegs {
  TResidualRegs RY, RU516, RU100, RV208, RV409;
  __m256i HY, LY, HU516, LU516, HU100, LU100, HV208, LV208, HV409, LV409;
  __m256i HcB, LcB, HcG, LcG, HcR, LcR;
  __m256i ShufBG1, ShufR1, ShufBG2, ShufR2;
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
    // Per 128-bit lane: BG holds B0..B7 G0..G7, R holds R0..R7; the first
    // 16 output bytes are B0 G0 R0 ... B5, the next 8 are G5 R5 ... R7.
    const char z = static_cast<char>(0x80);
    ShufBG1 = _mm256_setr_epi8(0, 8, z, 1, 9, z, 2, 10, z, 3, 11, z, 4, 12, z, 5,
                               0, 8, z, 1, 9, z, 2, 10, z, 3, 11, z, 4, 12, z, 5);
    ShufR1 = _mm256_setr_epi8(z, z, 0, z, z, 1, z, z, 2, z, z, 3, z, z, 4, z,
                              z, z, 0, z, z, 1, z, z, 2, z, z, 3, z, z, 4, z);
    ShufBG2 = _mm256_setr_epi8(13, z, 6, 14, z, 7, 15, z, z, z, z, z, z, z, z, z,
                               13, z, 6, 14, z, 7, 15, z, z, z, z, z, z, z, z, z);
    ShufR2 = _mm256_setr_epi8(z, 5, z, z, 6, z, z, 7, z, z, z, z, z, z, z, z,
                              z, 5, z, z, 6, z, z, 7, z, z, z, z, z, z, z, z);
  }

  // 16 pixels from luma and per-pixel chroma (16-bit lanes, 0..255),
  // written as 48 bytes of blue, green, red.
  void Pixels(__m256i y, __m256i u, __m256i v, std::uint8_t* out) const {
    const __m256i yInner = _mm256_add_epi16(_mm256_mullo_epi16(y, LY), RY(y));
    const __m256i yOuter = _mm256_mullo_epi16(y, HY);

    const __m256i bInner = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(u, LU516), RU516(u)), LcB);
    const __m256i bOuter = _mm256_add_epi16(_mm256_mullo_epi16(u, HU516), HcB);
    const __m256i gInner = _mm256_add_epi16(
        _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(u, LU100), RU100(u)),
                         _mm256_add_epi16(_mm256_mullo_epi16(v, LV208), RV208(v))),
        LcG);
    const __m256i gOuter = _mm256_add_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(u, HU100), _mm256_mullo_epi16(v, HV208)), HcG);
    const __m256i rInner = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(v, LV409), RV409(v)), LcR);
    const __m256i rOuter = _mm256_add_epi16(_mm256_mullo_epi16(v, HV409), HcR);

    const __m256i b = _mm256_add_epi16(_mm256_add_epi16(yOuter, bOuter),
                                       _mm256_srai_epi16(_mm256_add_epi16(yInner, bInner), 8));
    const __m256i g = _mm256_add_epi16(_mm256_add_epi16(yOuter, gOuter),
                                       _mm256_srai_epi16(_mm256_add_epi16(yInner, gInner), 8));
    const __m256i r = _mm256_add_epi16(_mm256_add_epi16(yOuter, rOuter),
                                       _mm256_srai_epi16(_mm256_add_epi16(yInner, rInner), 8));

    const __m256i bg = _mm256_packus_epi16(b, g);
    const __m256i rr = _mm256_packus_epi16(r, r);
    const __m256i first = _mm256_or_si256(_mm256_shuffle_epi8(bg, ShufBG1), _mm256_shuffle_epi8(rr, ShufR1));
    const __m256i second = _mm256_or_si256(_mm256_shuffle_epi8(bg, ShufBG2), _mm256_shuffle_epi8(rr, ShufR2));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(first));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_castsi256_si128(second));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 24), _mm256_extracti128_si256(first, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 40), _mm256_extracti128_si256(second, 1));
  }
};

// Eight chroma bytes, each repeated for its two pixels, in 16-bit lanes.
__m256i Chroma8(const std::uint8_t* c) {
  const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(c));
  return _mm256_cvtepu8_epi16(_mm_unpacklo_epi8(bytes, bytes));
}

}  // namespace

int ConvertRowPlanarAvx2(const TYuvConverter::TPlan& plan, const std::uint8_t* y, const std::uint8_t* u,
                         const std::uint8_t* v, std::uint8_t* out, int pairs) {
  const TPlanRegs regs(plan);
  int k = 0;
  for (; k + 8 <= pairs; k += 8) {
    const __m256i luma = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y + 2 * k)));
    regs.Pixels(luma, Chroma8(u + k), Chroma8(v + k), out + 6 * k);
  }
  return k;
}

int ConvertRowPackedAvx2(const TYuvConverter::TPlan& plan, const std::uint8_t* yuyv, std::uint8_t* out, int pairs) {
  const TPlanRegs regs(plan);
  const __m256i lowByte = _mm256_set1_epi16(0x00FF);
  const __m256i lowWord = _mm256_set1_epi32(0x0000FFFF);
  int k = 0;
  for (; k + 8 <= pairs; k += 8) {
    const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(yuyv + 4 * k));
    const __m256i luma = _mm256_and_si256(in, lowByte);
    const __m256i uv = _mm256_srli_epi16(in, 8);  // U0 V0 U1 V1 ... in 16-bit lanes
    const __m256i u = _mm256_and_si256(uv, lowWord);
    const __m256i v = _mm256_srli_epi32(uv, 16);
    regs.Pixels(luma, _mm256_or_si256(u, _mm256_slli_epi32(u, 16)), _mm256_or_si256(v, _mm256_slli_epi32(v, 16)),
                out + 6 * k);
  }
  return k;
}

}  // namespace frames

#pragma GCC pop_options
