// The YUV converters' rows with AVX-512 (F, BW and VBMI): 32 pixel pairs a
// step in 16-bit lanes, the same integer arithmetic as the AVX2 rows
// (TYuvConverter::TPlan), so the bytes equal the table loops'. The byte
// permutes of VBMI interleave blue, green and red and split the packed
// 4:2:2 groups. Only called after a run-time check for those features.

#include "camera/Conversiones.h"

#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512vbmi")
#include <immintrin.h>

#include "camera/YuvPlanArithmetic.h"

namespace frames {
namespace {

// The plan's operations on 32 lanes.
struct TAvx512 {
  using Reg = __m512i;
  using Count = __m128i;
  static Reg Splat(int v) { return _mm512_set1_epi16(static_cast<short>(v)); }
  static Count ShiftCount(int n) { return _mm_cvtsi32_si128(n); }
  static Reg Add(Reg a, Reg b) { return _mm512_add_epi16(a, b); }
  static Reg MulLow(Reg a, Reg b) { return _mm512_mullo_epi16(a, b); }
  static Reg MulHighU(Reg a, Reg b) { return _mm512_mulhi_epu16(a, b); }
  static Reg Xor(Reg a, Reg b) { return _mm512_xor_si512(a, b); }
  static Reg ShiftLeft8(Reg a) { return _mm512_slli_epi16(a, 8); }
  static Reg ShiftRightArith8(Reg a) { return _mm512_srai_epi16(a, 8); }
  static Reg ShiftRight(Reg a, Count n) { return _mm512_srl_epi16(a, n); }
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

using TChroma512 = TChromaOf<TAvx512>;

struct TPlan512 : TPlanArithmetic<TAvx512> {
  __m512i Mix[3], Red[3];

  explicit TPlan512(const TYuvConverter::TPlan& p) : TPlanArithmetic<TAvx512>(p) {
    for (int o = 0; o < 3; ++o) {
      Mix[o] = _mm512_load_si512(kInterleave.Mix[o]);
      Red[o] = _mm512_load_si512(kInterleave.Red[o]);
    }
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
  const __m512i lowByte = TAvx512::Splat(0x00FF);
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
