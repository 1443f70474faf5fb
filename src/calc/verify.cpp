// SPDX-License-Identifier: MIT
// The verification: a spring whose geometry is fixed, checked for its
// index, its stress and its twist, with its stiffness, lengths and mass.
#include "calc/verify.h"

#include <cmath>

#include "calc/calc_tests.h"
#include "calc/index_tables.h"
#include "calc/spring_math.h"
#include "materials/strength.h"

namespace torsvit {

namespace {

// T3 against kTwistPerRootCoil·n^(1/4), compared as n·(limit/T3)^4 >= 1
// so that no root is taken. A T3 that is not a positive number (no
// strength, no stiffness, no coils) is no twist that could be admitted,
// however the comparison below would come out.
bool TwistAdmissible(double coils, double t3) {
  if (!(t3 > 0) || !std::isfinite(t3)) return false;
  const double r = kTwistPerRootCoil / t3;
  const double r2 = r * r;
  return coils * (r2 * r2) >= 1;
}

}  // namespace

double TwistLimit(double coils) {
  return coils > 0 ? kTwistPerRootCoil * std::sqrt(std::sqrt(coils)) : 0;
}

namespace {

template <bool W>
uint8_t Verify(TLibState& s) {
  TSpringRec& w = s.WorkSpring;
  // No wire diameter gives an infinite index (or none at all with no outer
  // diameter either); the index tests below turn both into their codes.
  const double c = SpringIndex(w.D1, w.Dpr1);
  if (!Tested<W>(s, TCalcTest::AllowableGiven, !(w.rGhd < kAbsent), w.rGhd, kAbsent))
    return TORSVIT_VERIFY_NO_STRESS;
  // One window, two codes: the side the index leaves it by.
  const bool high = IndexAboveWindow(c);
  const bool low = !high && IndexBelowWindow(c, true);
  Tested<W>(s, TCalcTest::IndexClosed, !high && !low, c, high ? 10 : 3);
  if (high) return TORSVIT_VERIFY_INDEX_HIGH;
  if (low) return TORSVIT_VERIFY_INDEX_LOW;

  const double allowed = AllowableStress(MaterialStrength(s, w.Dpr1), w.rGhd);

  w.T = w.Dpr1 + w.Clearance;
  // The extra coils count like any other from here on, and the caller
  // gets the total.
  w.N_Spire = w.N_Spire + w.N_SpireA + w.N_SpireX;
  w.C_Spring = SingleCoilStiffness(w, c);
  w.Coef_Z = w.C_Spring / w.N_Spire;
  SetLengths(w);

  const double k = FactorByIndex(c);
  if (!Tested<W>(s, TCalcTest::Factor, !(k <= kAbsent), k, kAbsent))
    return TORSVIT_VERIFY_NO_FACTOR;
  w.T0 = w.M0 / w.Coef_Z;
  w.M3 = LimitMoment(w.Dpr1, allowed, k);
  w.T3 = w.M3 / w.Coef_Z;
  // The verification knows one working moment, M0; the design's second
  // moment and working angle mean nothing here.
  w.M2 = 0;
  w.T2p = 0;
  w.T2 = 0;
  w.M1 = w.M0;
  w.T1 = w.M1 / w.Coef_Z;
  SetMass(w);

  const bool twistAdmitted = TwistAdmissible(w.N_Spire, w.T3);
  // The limit is worked out for an observer only: the test itself takes
  // no root.
  if constexpr (W) Tested<W>(s, TCalcTest::Twist, twistAdmitted, w.T3, TwistLimit(w.N_Spire));
  if (!twistAdmitted) return TORSVIT_VERIFY_TWIST;
  w.SpringN = ServiceFigure(w);
  return TORSVIT_VERIFY_OK;
}

}  // namespace

uint8_t VerifySpring(TLibState& s) {
  return s.Tests != nullptr ? Verify<true>(s) : Verify<false>(s);
}

}  // namespace torsvit
