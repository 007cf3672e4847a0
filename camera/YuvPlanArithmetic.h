#pragma once
// The arithmetic of TYuvConverter::TPlan on 16-bit lanes, written once for
// every vector width. V names the width's operations (see the vector
// units): Reg, Splat, Add, MulLow (low 16 bits of a product), MulHighU
// (high 16 bits, unsigned), Xor, ShiftLeft8, ShiftRightArith8 and
// ShiftRight (logical, by a count register made with ShiftCount).
//
// Include it only inside a unit's "#pragma GCC target" region, so that the
// code is made for that unit's instructions.

#include "camera/Conversiones.h"

namespace frames {

// One table's residual (TYuvConverter::TLinear) from its input already
// shifted left by 8 bits. The input's low byte is zero once shifted, so
// flipping its high byte and setting the low one is a single exclusive or.
template <class V>
struct TResidualOf {
  typename V::Reg FlipOr, Mul, Add;
  typename V::Count Shift;
  explicit TResidualOf(const TYuvConverter::TLinear& l)
      : FlipOr(V::Splat((l.Flip << 8) | l.Or)), Mul(V::Splat(l.Mul)), Add(V::Splat(l.Add)),
        Shift(V::ShiftCount(l.Shift)) {}
  typename V::Reg operator()(typename V::Reg shifted) const {
    return V::ShiftRight(V::Add(V::MulHighU(V::Xor(shifted, FlipOr), Mul), Add), Shift);
  }
};

// The chroma terms of a register of pixel pairs.
template <class V>
struct TChromaOf {
  typename V::Reg BIn, BOut, GIn, GOut, RIn, ROut;
};

template <class V>
struct TPlanArithmetic {
  using Reg = typename V::Reg;
  TResidualOf<V> RY, RU516, RU100, RV208, RV409;
  Reg HY, LY, HU516, LU516, HU100, LU100, HV208, LV208, HV409, LV409;
  Reg HcB, LcB, HcG, LcG, HcR, LcR;

  explicit TPlanArithmetic(const TYuvConverter::TPlan& p)
      : RY(p.Y), RU516(p.U516), RU100(p.U100), RV208(p.V208), RV409(p.V409),
        HY(V::Splat(p.HY)), LY(V::Splat(p.LY)), HU516(V::Splat(p.HU516)), LU516(V::Splat(p.LU516)),
        HU100(V::Splat(p.HU100)), LU100(V::Splat(p.LU100)), HV208(V::Splat(p.HV208)), LV208(V::Splat(p.LV208)),
        HV409(V::Splat(p.HV409)), LV409(V::Splat(p.LV409)), HcB(V::Splat(p.HcB)), LcB(V::Splat(p.LcB)),
        HcG(V::Splat(p.HcG)), LcG(V::Splat(p.LcG)), HcR(V::Splat(p.HcR)), LcR(V::Splat(p.LcR)) {}

  // u and v: the chroma of the pairs, one pair a lane.
  TChromaOf<V> Chroma(Reg u, Reg v) const {
    const Reg u8 = V::ShiftLeft8(u), v8 = V::ShiftLeft8(v);
    TChromaOf<V> c;
    c.BIn = V::Add(V::Add(V::MulLow(u, LU516), RU516(u8)), LcB);
    c.BOut = V::Add(V::MulLow(u, HU516), HcB);
    c.GIn = V::Add(V::Add(V::Add(V::MulLow(u, LU100), RU100(u8)), V::Add(V::MulLow(v, LV208), RV208(v8))), LcG);
    c.GOut = V::Add(V::Add(V::MulLow(u, HU100), V::MulLow(v, HV208)), HcG);
    c.RIn = V::Add(V::Add(V::MulLow(v, LV409), RV409(v8)), LcR);
    c.ROut = V::Add(V::MulLow(v, HV409), HcR);
    return c;
  }

  // One pixel of each pair (luma y): blue, green, red, not yet saturated.
  void Pixels(Reg y, const TChromaOf<V>& c, Reg& b, Reg& g, Reg& r) const {
    const Reg yIn = V::Add(V::MulLow(y, LY), RY(V::ShiftLeft8(y)));
    const Reg yOut = V::MulLow(y, HY);
    b = V::Add(V::Add(yOut, c.BOut), V::ShiftRightArith8(V::Add(yIn, c.BIn)));
    g = V::Add(V::Add(yOut, c.GOut), V::ShiftRightArith8(V::Add(yIn, c.GIn)));
    r = V::Add(V::Add(yOut, c.ROut), V::ShiftRightArith8(V::Add(yIn, c.RIn)));
  }
};

}  // namespace frames
