// The YUV converters' rows with AVX-512 (F, BW and VBMI): 32 pixel pairs a
// step in 16-bit lanes, the same integer arithmetic as the AVX2 rows
// (TYuvConverter::TPlan), so the bytes equal the table loops'. The byte
// permutes of VBMI interleave blue, green and red and split the packed
// 4:2:2 groups. Only called after a run-time check for those features.

#include "camera/Conversiones.h"

#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512vbmi")
#include <immintrin.h>

#include "camera/YuvVectorRows.h"

namespace frames {
namespace {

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

// The halves of a register (the zero-masked form: GCC 12 warns about the
// undefined filler of the plain ones).
__m256i Low(__m512i x) { return _mm512_maskz_extracti64x4_epi64(0xF, x, 0); }
__m256i High(__m512i x) { return _mm512_maskz_extracti64x4_epi64(0xF, x, 1); }

// The plan's operations on 32 lanes, and the byte tables of this width.
class TAvx512 {
 public:
  using Reg = __m512i;
  using Count = __m128i;
  static constexpr int Pairs = 32;
  static Reg Splat(int v) { return _mm512_set1_epi16(static_cast<short>(v)); }
  static Count ShiftCount(int n) { return _mm_cvtsi32_si128(n); }
  static Reg Add(Reg a, Reg b) { return _mm512_add_epi16(a, b); }
  static Reg MulLow(Reg a, Reg b) { return _mm512_mullo_epi16(a, b); }
  static Reg MulHighU(Reg a, Reg b) { return _mm512_mulhi_epu16(a, b); }
  static Reg Xor(Reg a, Reg b) { return _mm512_xor_si512(a, b); }
  static Reg And(Reg a, Reg b) { return _mm512_and_si512(a, b); }
  static Reg ShiftLeft8(Reg a) { return _mm512_slli_epi16(a, 8); }
  static Reg ShiftRight8(Reg a) { return _mm512_srli_epi16(a, 8); }
  static Reg ShiftRightArith8(Reg a) { return _mm512_srai_epi16(a, 8); }
  static Reg ShiftRight(Reg a, Count n) { return _mm512_srl_epi16(a, n); }
  static Reg PackUnsigned(Reg a, Reg b) { return _mm512_packus_epi16(a, b); }
  static Reg Load(const std::uint8_t* p) { return _mm512_loadu_si512(p); }
  static Reg LoadWidened(const std::uint8_t* p) {
    return Widen(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
  }

  TAvx512() : lumaIndex_(_mm512_load_si512(kSplit.Luma)), chromaIndex_(_mm512_load_si512(kSplit.Chroma)) {
    for (int o = 0; o < 3; ++o) {
      mix_[o] = _mm512_load_si512(kInterleave.Mix[o]);
      red_[o] = _mm512_load_si512(kInterleave.Red[o]);
    }
  }

  void SplitPacked(const std::uint8_t* p, Reg& even, Reg& odd, Reg& u, Reg& v) const {
    const __m512i a = Load(p);
    const __m512i b = Load(p + 64);
    const __m512i luma = _mm512_permutex2var_epi8(a, lumaIndex_, b);      // Y0 x 32 | Y1 x 32
    const __m512i chroma = _mm512_permutex2var_epi8(a, chromaIndex_, b);  // U x 32 | V x 32
    even = Widen(Low(luma));
    odd = Widen(High(luma));
    u = Widen(Low(chroma));
    v = Widen(High(chroma));
  }

  void StoreBgr(Reg bb, Reg gg, Reg rr, std::uint8_t* out) const {
    for (int o = 0; o < 3; ++o) {
      const __m512i bg = _mm512_permutex2var_epi8(bb, mix_[o], gg);
      const __m512i bgr = _mm512_mask_permutexvar_epi8(bg, kInterleave.RedMask[o], red_[o], rr);
      _mm512_storeu_si512(out + 64 * o, bgr);
    }
  }

 private:
  static Reg Widen(__m256i bytes) { return _mm512_cvtepu8_epi16(bytes); }

  Reg lumaIndex_, chromaIndex_;
  Reg mix_[3], red_[3];
};

}  // namespace

int ConvertRowPairPlanarAvx512(const TYuvConverter::TPlan& plan, const std::uint8_t* y0, const std::uint8_t* y1,
                               const std::uint8_t* u, const std::uint8_t* v, std::uint8_t* out0,
                               std::uint8_t* out1, int pairs) {
  return TVectorRows<TAvx512>(plan).PlanarRowPair(y0, y1, u, v, out0, out1, pairs);
}

int ConvertRowPackedAvx512(const TYuvConverter::TPlan& plan, const std::uint8_t* yuyv, std::uint8_t* out,
                           int pairs) {
  return TVectorRows<TAvx512>(plan).PackedRow(yuyv, out, pairs);
}

}  // namespace frames

#pragma GCC pop_options
