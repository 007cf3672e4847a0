#pragma once
// The vector rows of both frame shapes, written once for every vector
// width: the set-up (the plan's constants and the width's byte tables in
// registers) and the loops over a planar 4:2:0 row pair and a packed 4:2:2
// row. Besides the arithmetic of YuvPlanArithmetic.h, V gives:
//   Pairs                  pixel pairs a step (the 16-bit lanes of a register)
//   Load(p)                2 x Pairs bytes at p
//   LoadWidened(p)         Pairs bytes at p, one a 16-bit lane
//   And, ShiftRight8       bitwise and; logical shift right of each lane by 8
//   PackUnsigned(a, b)     the lanes of a and b saturated to bytes
// and, made once per row call (it holds the width's byte tables):
//   SplitPacked(p, y0, y1, u, v)  Pairs groups Y0 U Y1 V at p, one group a lane
//   StoreBgr(b, g, r, out)        packed channels as 6 x Pairs bytes of blue,
//                                 green, red (the even pixel of each pair first)
//
// Include it only inside a unit's "#pragma GCC target" region, so that the
// code is made for that unit's instructions.

#include "camera/YuvPlanArithmetic.h"

namespace frames {

template <class V>
class TVectorRows {
 public:
  using Reg = typename V::Reg;

  explicit TVectorRows(const TYuvConverter::TPlan& plan) : arithmetic_(plan), lowByte_(V::Splat(0x00FF)) {}

  // Converts the first pairs of two luma rows that share a chroma row, Pairs
  // at a time, and returns how many were done.
  int PlanarRowPair(const std::uint8_t* y0, const std::uint8_t* y1, const std::uint8_t* u, const std::uint8_t* v,
                    std::uint8_t* out0, std::uint8_t* out1, int pairs) const {
    int k = 0;
    for (; k + V::Pairs <= pairs; k += V::Pairs) {
      const TChromaOf<V> c = arithmetic_.Chroma(V::LoadWidened(u + k), V::LoadWidened(v + k));
      const Reg l0 = V::Load(y0 + 2 * k);
      Pairs(V::And(l0, lowByte_), V::ShiftRight8(l0), c, out0 + 6 * k);
      const Reg l1 = V::Load(y1 + 2 * k);
      Pairs(V::And(l1, lowByte_), V::ShiftRight8(l1), c, out1 + 6 * k);
    }
    return k;
  }

  // Converts the first pairs of a row of Y0 U Y1 V groups, Pairs at a time,
  // and returns how many were done.
  int PackedRow(const std::uint8_t* yuyv, std::uint8_t* out, int pairs) const {
    int k = 0;
    for (; k + V::Pairs <= pairs; k += V::Pairs) {
      Reg even, odd, u, v;
      bytes_.SplitPacked(yuyv + 4 * k, even, odd, u, v);
      Pairs(even, odd, arithmetic_.Chroma(u, v), out + 6 * k);
    }
    return k;
  }

 private:
  // Pairs pixel pairs from their even and odd luma: 6 x Pairs bytes at out.
  void Pairs(Reg even, Reg odd, const TChromaOf<V>& c, std::uint8_t* out) const {
    Reg be, ge, re, bo, go, ro;
    arithmetic_.Pixels(even, c, be, ge, re);
    arithmetic_.Pixels(odd, c, bo, go, ro);
    bytes_.StoreBgr(V::PackUnsigned(be, bo), V::PackUnsigned(ge, go), V::PackUnsigned(re, ro), out);
  }

  TPlanArithmetic<V> arithmetic_;
  V bytes_;
  Reg lowByte_;
};

}  // namespace frames
