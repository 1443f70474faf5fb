/* SPDX-License-Identifier: MIT */
// The arithmetic that the design search, the verification and the user
// calculations share: one piece of code wherever the formula is the same,
// so the three calculations cannot drift apart in the last digits.
#pragma once

#include "core/absent.h"
#include "torsvit/torsvit.h"

namespace torsvit {

// The limit moment of a design trial starts a quarter above the larger
// working moment, so that the working range keeps a margin to it.
constexpr double kLimitOverWorking = 1.25;
// At the limit moment a designed or completed spring may turn through one
// full turn at most.
constexpr double kMaxTwist = 360;

constexpr double kThirtyTwoOverPi = 10.1859163578813;  // bending: sigma = 32 M / (pi d^3)
constexpr double kPiOverThirtyTwo = 0.098174770424681;
// Stiffness of one coil per degree of twist is 0.000272 d^3 E / c: the
// factor is rounded from pi / 11520 = 0.00027271, and the rounded figure is
// the one every stiffness the library has ever given was computed with.
constexpr double kCoilStiffness = 0.000272;
// The wire length figure takes 3.2 per mean diameter and coil, not pi.
constexpr double kWireLengthFactor = 3.2;
constexpr double kMaxCoils = 300;

// Nearest whole number, halves to the even neighbour, whatever rounding
// mode the floating-point unit is in. Infinities and NaN come back as
// they are.
double RoundHalfEven(double x);

// x rounded to three decimals, halves to even (the reported stress).
double RoundToThousandths(double x);

inline double Cube(double x) { return x * x * x; }

// The cube root of v > 0 (an infinity gives itself). Built from exact
// operations and basic arithmetic only, so every build gives the same bits.
double CubeRoot(double v);

// The stress the wire may carry for a material strength: the strength
// reduced to 95 %, of which three quarters may be used.
inline double StressLimit(double strength) { return 0.75 * (0.95 * strength); }

// The stress a design or a verification sizes the spring for: what the
// material allows, capped by the designer's own allowable stress rGhd.
inline double AllowableStress(double strength, double rGhd) {
  const double limit = StressLimit(strength);
  return rGhd < limit ? rGhd : limit;
}

// The spring index c = D1/d - 1 of a spring of outer diameter D1 wound
// from wire d: its mean diameter over the wire.
inline double SpringIndex(double outer, double wire) { return outer / wire - 1; }

// The spring index window, 3 < c <= 10 (the verification also admits an
// index of exactly 3). Both ends are tested on the quotient against 1,
// c / 10 > 1 rather than c > 10: an index within a rounding of a limit
// then falls on the side it has always fallen on, so no result moves.
// An index that is not a number lies below the window.
inline bool IndexAboveWindow(double c) { return c / 10 > 1; }
inline bool IndexBelowWindow(double c, bool threeAdmitted = false) {
  return threeAdmitted ? !(c / 3 >= 1) : !(c / 3 > 1);
}
inline bool IndexInWindow(double c) { return !IndexAboveWindow(c) && !IndexBelowWindow(c); }

// Moment at which the corrected bending stress reaches `allowed`.
inline double LimitMoment(double wire, double allowed, double factor) {
  return Cube(wire) * kPiOverThirtyTwo * allowed / factor;
}

// Stiffness of a single coil of spring w at index c, moment per degree.
inline double SingleCoilStiffness(const TSpringRec& w, double c) {
  return Cube(w.Dpr1) * (kCoilStiffness * w.E) / c;
}

// Ho and Lr_Spring from N_Spire, T, D1 and Dpr1.
void SetLengths(TSpringRec& w);
// Mass_Spring from Lr_Spring, Dpr1 and Ro.
void SetMass(TSpringRec& w);
inline void SetLengthsAndMass(TSpringRec& w) {
  SetLengths(w);
  SetMass(w);
}

// SpringN: hundred-thousands of load cycles beyond the first, for the
// types that carry a service figure (1 and 3); 0 for the others.
double ServiceFigure(const TSpringRec& w);

// The smallest multiple of `step` that n exceeds by no more than 0.0001,
// at most 300 coils (NaN gives 300).
double StepUpCoils(double n, double step);

}  // namespace torsvit
