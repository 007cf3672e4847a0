// The YUV converters' vector rows with AVX2: 16 pixel pairs a step in
// 16-bit lanes, following TYuvConverter::TPlan exactly (every product, sum
// and shift is the plan's integer arithmetic, so the bytes equal the table
// loops'). Only called after a run-time check for AVX2.

#include "camera/Conversiones.h"

#pragma GCC push_options
#pragma GCC target("avx2")
#include <immintrin.h>

#include "camera/YuvVectorRows.h"

namespace frames {
namespace {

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

// The plan's operations on 16 lanes, and the byte tables of this width.
class TAvx2 {
 public:
  using Reg = __m256i;
  using Count = __m128i;
  static constexpr int Pairs = 16;
  static Reg Splat(int v) { return _mm256_set1_epi16(static_cast<short>(v)); }
  static Count ShiftCount(int n) { return _mm_cvtsi32_si128(n); }
  static Reg Add(Reg a, Reg b) { return _mm256_add_epi16(a, b); }
  static Reg MulLow(Reg a, Reg b) { return _mm256_mullo_epi16(a, b); }
  static Reg MulHighU(Reg a, Reg b) { return _mm256_mulhi_epu16(a, b); }
  static Reg Xor(Reg a, Reg b) { return _mm256_xor_si256(a, b); }
  static Reg And(Reg a, Reg b) { return _mm256_and_si256(a, b); }
  static Reg ShiftLeft8(Reg a) { return _mm256_slli_epi16(a, 8); }
  static Reg ShiftRight8(Reg a) { return _mm256_srli_epi16(a, 8); }
  static Reg ShiftRightArith8(Reg a) { return _mm256_srai_epi16(a, 8); }
  static Reg ShiftRight(Reg a, Count n) { return _mm256_srl_epi16(a, n); }
  static Reg PackUnsigned(Reg a, Reg b) { return _mm256_packus_epi16(a, b); }
  static Reg Load(const std::uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static Reg LoadWidened(const std::uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  }

  TAvx2()
      // Per 128-bit lane (4 pairs of Y0 U Y1 V): Y0s, Us, Y1s, Vs, 4 bytes each.
      : gather_(_mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5, 9, 13, 2,
                                 6, 10, 14, 3, 7, 11, 15)),
        // Then across lanes: Y0 of 8 pairs, U of 8 pairs | Y1 of 8, V of 8.
        order_(_mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)) {
    for (int chunk = 0; chunk < 3; ++chunk)
      for (int c = 0; c < 3; ++c)
        shuffles_[chunk][c] = _mm256_load_si256(reinterpret_cast<const __m256i*>(kShuffles.Masks[chunk][c]));
  }

  void SplitPacked(const std::uint8_t* p, Reg& even, Reg& odd, Reg& u, Reg& v) const {
    const __m256i w0 = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(Load(p), gather_), order_);
    const __m256i w1 = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(Load(p + 32), gather_), order_);
    const __m256i evenOdd = _mm256_unpacklo_epi64(w0, w1);  // Y0 of 16 pairs | Y1 of 16 pairs
    const __m256i uv = _mm256_unpackhi_epi64(w0, w1);       // U of 16 pairs | V of 16 pairs
    even = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(evenOdd));
    odd = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(evenOdd, 1));
    u = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(uv));
    v = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(uv, 1));
  }

  void StoreBgr(Reg bb, Reg gg, Reg rr, std::uint8_t* out) const {
    for (int chunk = 0; chunk < 3; ++chunk) {
      const __m256i bytes = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(bb, shuffles_[chunk][0]),
                                                            _mm256_shuffle_epi8(gg, shuffles_[chunk][1])),
                                            _mm256_shuffle_epi8(rr, shuffles_[chunk][2]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * chunk), _mm256_castsi256_si128(bytes));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 48 + 16 * chunk), _mm256_extracti128_si256(bytes, 1));
    }
  }

 private:
  Reg gather_, order_;
  Reg shuffles_[3][3];  // [output chunk][blue, green, red]
};

}  // namespace

int ConvertRowPairPlanarAvx2(const TYuvConverter::TPlan& plan, const std::uint8_t* y0, const std::uint8_t* y1,
                             const std::uint8_t* u, const std::uint8_t* v, std::uint8_t* out0, std::uint8_t* out1,
                             int pairs) {
  return TVectorRows<TAvx2>(plan).PlanarRowPair(y0, y1, u, v, out0, out1, pairs);
}

int ConvertRowPackedAvx2(const TYuvConverter::TPlan& plan, const std::uint8_t* yuyv, std::uint8_t* out, int pairs) {
  return TVectorRows<TAvx2>(plan).PackedRow(yuyv, out, pairs);
}

}  // namespace frames

#pragma GCC pop_options
