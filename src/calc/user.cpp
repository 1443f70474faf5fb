// SPDX-License-Identifier: MIT
// The user calculations: complete a spring from what the designer fixed,
// the wire (mode 0), the pitch (mode 1) or the limit moment with its
// twist (mode 2).
#include "calc/user.h"

#include "calc/calc_tests.h"
#include "calc/index_tables.h"
#include "calc/spring_math.h"
#include "materials/strength.h"

namespace torsvit {

namespace {

constexpr uint8_t kOk = TORSVIT_USER_OK;
constexpr uint8_t kFail = TORSVIT_USER_FAILED;
using T = TCalcTest;

// The window of the user calculations, 3 < c <= 10, as one test.
template <bool W>
bool TestedIndex(TLibState& s, double c) {
  const bool in = IndexInWindow(c);
  if constexpr (W) Tested<W>(s, T::IndexOpen, in, c, IndexAboveWindow(c) ? 10 : 3);
  return in;
}

// Modes 0 and 1 after the wire diameter is known: the limit moment the
// wire carries, then the spring's stiffness and angles with the given
// coils. checkCoilStiffness: mode 1 also refuses a coil without stiffness.
template <bool W>
uint8_t CompleteFromWire(TLibState& s, bool checkCoilStiffness) {
  TSpringRec& w = s.WorkSpring;
  const double c = SpringIndex(w.D1, w.Dpr1);
  if (!TestedIndex<W>(s, c)) return kFail;

  const double allowed = AllowableStress(MaterialStrength(s, w.Dpr1), w.rGhd);
  const double k = FactorByIndex(c);
  if (!Tested<W>(s, T::Factor, k > kAbsent, k, kAbsent)) return kFail;

  w.M3 = LimitMoment(w.Dpr1, allowed, k);
  if (!Tested<W>(s, T::CarriesM2, w.M2 < w.M3, w.M3, w.M2)) return kFail;
  w.C_Spring = SingleCoilStiffness(w, c);
  if (checkCoilStiffness &&
      !Tested<W>(s, T::CoilStiffness, w.C_Spring > kAbsent, w.C_Spring, kAbsent))
    return kFail;
  if (!Tested<W>(s, T::Coils, w.N_Spire > kAbsent, w.N_Spire, kAbsent)) return kFail;
  w.Coef_Z = w.C_Spring / w.N_Spire;
  if (!Tested<W>(s, T::Stiffness, w.Coef_Z > kAbsent, w.Coef_Z, kAbsent)) return kFail;

  w.T1 = w.M1 / w.Coef_Z;
  w.T2 = w.M2 / w.Coef_Z;
  w.T3 = w.M3 / w.Coef_Z;
  w.T = w.Dpr1 + w.Clearance;
  SetLengthsAndMass(w);
  w.SpringN = ServiceFigure(w);
  w.Ghd = RoundToThousandths(allowed);
  if (!Tested<W>(s, T::FullTurn, !(w.T3 > kMaxTwist), w.T3, kMaxTwist)) return kFail;
  return kOk;
}

template <bool W>
uint8_t Wire(TLibState& s) {
  const double wire = s.WorkSpring.Dpr1;
  if (!Tested<W>(s, T::Wire, wire > kAbsent, wire, kAbsent)) return kFail;
  return CompleteFromWire<W>(s, false);
}

template <bool W>
uint8_t Pitch(TLibState& s) {
  TSpringRec& w = s.WorkSpring;
  // The wire is what the pitch leaves after the clearance, taken as it is:
  // not raised to a catalogue diameter.
  w.Dpr1 = w.T - w.Clearance;
  if (!Tested<W>(s, T::PitchWire, !(w.Dpr1 < kAbsent), w.Dpr1, kAbsent)) return kFail;
  return CompleteFromWire<W>(s, true);
}

template <bool W>
uint8_t Coils(TLibState& s) {
  TSpringRec& w = s.WorkSpring;
  if (!Tested<W>(s, T::LimitMomentGiven, w.M3 > kAbsent, w.M3, kAbsent)) return kFail;
  if (!Tested<W>(s, T::LimitTwistGiven, w.T3 > kAbsent, w.T3, kAbsent)) return kFail;
  if (!Tested<W>(s, T::Wire, !(w.Dpr1 < kAbsent), w.Dpr1, kAbsent)) return kFail;
  const double c = SpringIndex(w.D1, w.Dpr1);
  if (!TestedIndex<W>(s, c)) return kFail;
  const double k = FactorByIndex(c);
  if (!Tested<W>(s, T::Factor, k > kAbsent, k, kAbsent)) return kFail;

  w.T = w.Dpr1 + w.Clearance;
  // The stiffness the spring must have to turn through T3 at M3.
  w.Coef_Z = w.M3 / w.T3;
  if (!Tested<W>(s, T::Stiffness, w.Coef_Z > kAbsent, w.Coef_Z, kAbsent)) return kFail;
  w.T1 = w.M1 / w.Coef_Z;
  w.T2 = w.M2 / w.Coef_Z;
  // The corrected bending stress at the limit moment.
  w.Ghd = w.M3 * k / (Cube(w.Dpr1) * kPiOverThirtyTwo);

  // Here the designer's allowable stress caps nothing: one below what the
  // material allows refuses the spring, and the stress is held against the
  // material's limit alone. The tests are written to pass only a limit
  // that is a number: the designer's own strength arrives unfiltered, and
  // a NaN there would otherwise slip through both of them.
  const double limit = StressLimit(MaterialStrength(s, w.Dpr1));
  if (!Tested<W>(s, T::OwnStrength, w.rGhd >= limit, w.rGhd, limit)) return kFail;
  if (!Tested<W>(s, T::StressAtM3, w.Ghd < limit, w.Ghd, limit)) return kFail;

  w.C_Spring = SingleCoilStiffness(w, c);
  if (!Tested<W>(s, T::CoilStiffness, w.C_Spring > kAbsent, w.C_Spring, kAbsent)) return kFail;
  w.N_Spire = w.C_Spring / w.Coef_Z;
  if (!Tested<W>(s, T::Coils, w.N_Spire > kAbsent, w.N_Spire, kAbsent)) return kFail;
  // Coils are wound to half turns: the count goes up to the next half
  // (one within 0.0001 above a half stays on it), at most 300. Coef_Z and
  // the angles stay those that M3 and T3 ask for.
  w.N_Spire = StepUpCoils(w.N_Spire, 0.5);
  SetLengthsAndMass(w);
  w.SpringN = ServiceFigure(w);
  w.Ghd = RoundToThousandths(w.Ghd);
  return kOk;
}

}  // namespace

uint8_t UserCalcWire(TLibState& s) { return s.Tests != nullptr ? Wire<true>(s) : Wire<false>(s); }

uint8_t UserCalcPitch(TLibState& s) {
  return s.Tests != nullptr ? Pitch<true>(s) : Pitch<false>(s);
}

uint8_t UserCalcCoils(TLibState& s) {
  return s.Tests != nullptr ? Coils<true>(s) : Coils<false>(s);
}

}  // namespace torsvit
