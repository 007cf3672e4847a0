// The YUV converters' rows with AVX-512 (F, BW and VBMI): 32 pixel pairs a
// step in 16-bit lanes, the same integer arithmetic as the AVX2 rows
// (TYuvConverter::TPlan), so the bytes equal the table loops'. The byte
// permutes of VBMI interleave blue, green and red and split the packed
// 4:2:2 groups. Only called after a run-time check for those features.

#include "camera/Conversiones.h"

#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512vbmi")
#include <immintrin.h>

namespace frames {
namespace {

__m512i Splat(int v) { return _mm512_set1_epi16(static_cast<short>(v)); }

// One table's residual from its input shifted left by 8 bits.
struct TResidual512 {
  __m512i FlipOr, Mul, Add;
  __m128i Shift;
  explicit TResidual512(const TYuvConverter::TLinear& l)
      : FlipOr(Splat((l.Flip << 8) | l.Or)), Mul(Splat(l.Mul)), Add(Splat(l.Add)), Shift(_mm_cvtsi32_si128(l.Shift)) {}
  __m512i operator()(__m512i shifted) const {
    const __m512i j = _mm512_xor_si512(shifted, FlipOr);
    return _mm512_srl_epi16(_mm512_add_epi16(_mm512_mulhi_epu16(j, Mul), Add), Shift);
  }
};

// Byte tables of the interleave. After packus, 128-bit lane k of a channel
// holds the even pixels of pairs 8k..8k+7 in bytes 0..7 and the odd ones in
// bytes 8..15. Output register o holds bytes 64o..64o+63 of blue, green,
// red triples; Mix[o] takes blue (0..63) and green (64..127), Red[o] red.
struct TInterleave {
  alignas(64) unsigned char Mix[3][64];
  alignas(64) unsigned char Red[3][64];
  unsigned long long RedMask[3];
};
constexpr TInterleave MakeInterleave() {
  TInterleave t{};
  for (int o = 0; o < 3; ++o) {
    t.RedMask[o] = 0;
    for (int j = 0; j < 64; ++j) {
      const int at = 64 * o + j, pixel = at / 3, channel = at % 3;
      const int pair = pixel / 2;
      const int source = 16 * (pair / 8) + (pixel % 2 ? 8 : 0) + pair % 8;
      t.Mix[o][j] = static_cast<unsigned char>(channel == 1 ? 64 + source : source);
      t.Red[o][j] = static_cast<unsigned char>(source);
      if (channel == 2) t.RedMask[o] |= 1ULL << j;
    }
  }
  return t;
}
constexpr TInterleave kInterleave = MakeInterleave();

// Splitting 32 groups Y0 U Y1 V (two registers) into [Y0 x 32 | Y1 x 32]
// and [U x 32 | V x 32].
struct TSplit {
  alignas(64) unsigned char Luma[64];
  alignas(64) unsigned char Chroma[64];
};
constexpr TSplit MakeSplit() {
  TSplit s{};
  for (int k = 0; k < 32; ++k) {
    s.Luma[k] = static_cast<unsigned char>(4 * k);
    s.Luma[32 + k] = static_cast<unsigned char>(4 * k + 2);
    s.Chroma[k] = static_cast<unsigned char>(4 * k + 1);
    s.Chroma[32 + k] = static_cast<unsigned char>(4 * k + 3);
  }
  return s;
}
constexpr TSplit kSplit = MakeSplit();

struct TChroma512 {
  __m512i BIn, BOut, GIn, GOut, RIn, ROut;
};

struct TPlan512 {
  TResidual512 RY, RU516, RU100, RV208, RV409;
  __m512i HY, LY, HU516, LU516, HU100, LU100, HV208, LV208, HV409, LV409;
  __m512i HcB, LcB, HcG, LcG, HcR, LcR;
  __m512i Mix[3], Red[3];

  explicit TPlan512(const TYuvConverter::TPlan& p)
      : RY(p.Y), RU516(p.U516), RU100(p.U100), RV208(p.V208), RV409(p.V409),
        HY(Splat(p.HY)), LY(Splat(p.LY)), HU516(Splat(p.HU516)), LU516(Splat(p.LU516)),
        HU100(Splat(p.HU100)), LU100(Splat(p.LU100)), HV208(Splat(p.HV208)), LV208(Splat(p.LV208)),
        HV409(Splat(p.HV409)), LV409(Splat(p.LV409)), HcB(Splat(p.HcB)), LcB(Splat(p.LcB)),
        HcG(Splat(p.HcG)), LcG(Splat(p.LcG)), HcR(Splat(p.HcR)), LcR(Splat(p.LcR)) {
    for (int o = 0; o < 3; ++o) {
      Mix[o] = _mm512_load_si512(kInterleave.Mix[o]);
      Red[o] = _mm512_load_si512(kInterleave.Red[o]);
    }
  }

  TChroma512 Chroma(__m512i u, __m512i v) const {
    const __m512i u8 = _mm512_slli_epi16(u, 8), v8 = _mm512_slli_epi16(v, 8);
    TChroma512 c;
    c.BIn = _mm512_add_epi16(_mm512_add_epi16(_mm512_mullo_epi16(u, LU516), RU516(u8)), LcB);
    c.BOut = _mm512_add_epi16(_mm512_mullo_epi16(u, HU516), HcB);
    c.GIn = _mm512_add_epi16(_mm512_add_epi16(_mm512_add_epi16(_mm512_mullo_epi16(u, LU100), RU100(u8)),
                                              _mm512_add_epi16(_mm512_mullo_epi16(v, LV208), RV208(v8))),
                             LcG);
    c.GOut = _mm512_add_epi16(_mm512_add_epi16(_mm512_mullo_epi16(u, HU100), _mm512_mullo_epi16(v, HV208)), HcG);
    c.RIn = _mm512_add_epi16(_mm512_add_epi16(_mm512_mullo_epi16(v, LV409), RV409(v8)), LcR);
    c.ROut = _mm512_add_epi16(_mm512_mullo_epi16(v, HV409), HcR);
    return c;
  }

  void Pixels(__m512i y, const TChroma512& c, __m512i& b, __m512i& g, __m512i& r) const {
    const __m512i yIn = _mm512_add_epi16(_mm512_mullo_epi16(y, LY), RY(_mm512_slli_epi16(y, 8)));
    const __m512i yOut = _mm512_mullo_epi16(y, HY);
    b = _mm512_add_epi16(_mm512_add_epi16(yOut, c.BOut), _mm512_srai_epi16(_mm512_add_epi16(yIn, c.BIn), 8));
    g = _mm512_add_epi16(_mm512_add_epi16(yOut, c.GOut), _mm512_srai_epi16(_mm512_add_epi16(yIn, c.GIn), 8));
    r = _mm512_add_epi16(_mm512_add_epi16(yOut, c.ROut), _mm512_srai_epi16(_mm512_add_epi16(yIn, c.RIn), 8));
  }

  // 32 pairs (64 pixels) from even and odd luma: 192 bytes at out.
  void Pairs(__m512i even, __m512i odd, const TChroma512& c, std::uint8_t* out) const {
    __m512i be, ge, re, bo, go, ro;
    Pixels(even, c, be, ge, re);
    Pixels(odd, c, bo, go, ro);
    const __m512i bb = _mm512_packus_epi16(be, bo);
    const __m512i gg = _mm512_packus_epi16(ge, go);
    const __m512i rr = _mm512_packus_epi16(re, ro);
    for (int o = 0; o < 3; ++o) {
      const __m512i bg = _mm512_permutex2var_epi8(bb, Mix[o], gg);
      const __m512i bgr = _mm512_mask_permutexvar_epi8(bg, kInterleave.RedMask[o], Red[o], rr);
      _mm512_storeu_si512(out + 64 * o, bgr);
    }
  }
};

__m512i Widen(__m256i bytes) { return _mm512_cvtepu8_epi16(bytes); }
// The halves of a register (the zero-masked form: GCC 12 warns about the
// undefined filler of the plain ones).
__m256i Low(__m512i x) { return _mm512_maskz_extracti64x4_epi64(0xF, x, 0); }
__m256i High(__m512i x) { return _mm512_maskz_extracti64x4_epi64(0xF, x, 1); }

}  // namespace

int ConvertRowPairPlanarAvx512(const TYuvConverter::TPlan& plan, const std::uint8_t* y0, const std::uint8_t* y1,
                               const std::uint8_t* u, const std::uint8_t* v, std::uint8_t* out0,
                               std::uint8_t* out1, int pairs) {
  const TPlan512 regs(plan);
  const __m512i lowByte = Splat(0x00FF);
  int k = 0;
  for (; k + 32 <= pairs; k += 32) {
    const TChroma512 c = regs.Chroma(Widen(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(u + k))),
                                     Widen(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + k))));
    const __m512i l0 = _mm512_loadu_si512(y0 + 2 * k);
    regs.Pairs(_mm512_and_si512(l0, lowByte), _mm512_srli_epi16(l0, 8), c, out0 + 6 * k);
    const __m512i l1 = _mm512_loadu_si512(y1 + 2 * k);
    regs.Pairs(_mm512_and_si512(l1, lowByte), _mm512_srli_epi16(l1, 8), c, out1 + 6 * k);
  }
  return k;
}

int ConvertRowPackedAvx512(const TYuvConverter::TPlan& plan, const std::uint8_t* yuyv, std::uint8_t* out,
                           int pairs) {
  const TPlan512 regs(plan);
  const __m512i lumaIndex = _mm512_load_si512(kSplit.Luma);
  const __m512i chromaIndex = _mm512_load_si512(kSplit.Chroma);
  int k = 0;
  for (; k + 32 <= pairs; k += 32) {
    const __m512i a = _mm512_loadu_si512(yuyv + 4 * k);
    const __m512i b = _mm512_loadu_si512(yuyv + 4 * k + 64);
    const __m512i luma = _mm512_permutex2var_epi8(a, lumaIndex, b);      // Y0 x 32 | Y1 x 32
    const __m512i chroma = _mm512_permutex2var_epi8(a, chromaIndex, b);  // U x 32 | V x 32
    const TChroma512 c = regs.Chroma(Widen(Low(chroma)), Widen(High(chroma)));
    regs.Pairs(Widen(Low(luma)), Widen(High(luma)), c, out + 6 * k);
  }
  return k;
}

}  // namespace frames

#pragma GCC pop_options
