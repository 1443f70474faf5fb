/* SPDX-License-Identifier: MIT */
// The formulas and limits of EN 13906-3 for a helical torsion spring of
// round wire, each once: the verdict, the sizing search's screen and the
// command's derived quantities all call these. They are inline so that
// the screen, which works through millions of springs a second, pays
// nothing for calling them; each keeps the order of its operations, so
// every caller gets the same last bit. data/derived/SOURCES.md gives the
// source of every one.
#pragma once

#include <cmath>

namespace torsvit::en13906 {

inline constexpr double kPi = 3.14159265358979323846;

// The bending stress a cold-formed torsion spring may carry under static
// load, as a share of the wire's tensile strength.
inline constexpr double kStaticShare = 0.7;
// The window of spring indices the formulas are meant for; outside it a
// spring is hard to wind or its stress factor unreliable.
inline constexpr double kIndexLow = 4;
inline constexpr double kIndexHigh = 20;
// The arbor must leave a tenth of its diameter free inside the wound-up
// coils, or friction and the closing coils grip it.
inline constexpr double kArborMargin = 1.1;
// Below this life a spring is judged by its static stress alone; above
// the last the published fatigue table has no figure.
inline constexpr double kFatigueFrom = 1e4;
inline constexpr double kFatigueTo = 1e6;
// 64·180/π: the rate E·d⁴/(64·D·n_k) per radian, per degree.
inline constexpr double kRateDivisor = 3667;

// Mean diameter D from the outer diameter and the wire, mm.
constexpr double MeanDiameter(double outer, double d) { return outer - d; }

// Spring index w = D/d.
constexpr double SpringIndex(double D, double d) { return D / d; }

// Stress correction factor q of spring index w = D/d, for the bending
// stress of the curved wire; meant for w above 0.75.
constexpr double StressFactor(double w) { return (w + 0.07) / (w - 0.75); }

// Corrected bending stress per N·mm of moment, q·32/(π·d³), N/mm².
constexpr double StressPerMoment(double q, double d) { return q * 32 / (kPi * d * d * d); }

// The static allowable stress of a wire of tensile strength rm, N/mm².
constexpr double StaticAllowable(double rm) { return kStaticShare * rm; }

// The moment at the static allowable, the standard's limit moment M_n:
// the stress formula solved for M.
constexpr double LimitMoment(double allowable, double stressPerMoment) {
  return allowable / stressPerMoment;
}

// The legs' share of the deflection, in coils: (l1 + l2)/(3π·D).
constexpr double LegCoils(double legs, double D) { return legs / (3 * kPi * D); }

// E·d⁴, the wire's part of the rate.
constexpr double WireStiffness(double E, double d) { return E * d * d * d * d; }

// Rate in N·mm per degree for a wire stiffness E·d⁴, mean diameter D and
// active coils n_k = n + the legs' coils.
constexpr double Rate(double stiffness, double D, double activeCoils) {
  return stiffness / (kRateDivisor * D * activeCoils);
}

// The twist a moment gives at a rate, degrees: α = M/R.
constexpr double AngleAt(double moment, double rate) { return moment / rate; }

// The twist per active coil a moment gives, degrees: M/R = M·n_k·3667·D/(E·d⁴).
constexpr double TwistPerActiveCoil(double moment, double stiffness, double D) {
  return moment * kRateDivisor * D / stiffness;
}

// Body coils of a spring whose rate is fixed (by the limit moment and its
// angle): the rate formula solved for n.
constexpr double CoilsOfRate(double stiffness, double D, double rate, double legCoils) {
  return stiffness / (kRateDivisor * D * rate) - legCoils;
}

// The inner diameter after a twist of alpha degrees in the winding sense:
// the coils gain alpha/360 turns of the same wire, so D·n = D(α)·(n + α/360).
constexpr double InnerDiameterAt(double D, double d, double n, double alpha) {
  return D * n / (n + alpha / 360) - d;
}

// The inner diameter of the free spring.
constexpr double InnerDiameterFree(double D, double d) { return D - d; }

// Body length free, one formula for every gap: n coils of wire and one
// wire more for the ends, d·(n + 1), and the n gaps between them. At a
// gap of 0 it is the close-wound body, so a gap of a thousandth of a
// millimetre changes the length by n thousandths, not by half a wire.
constexpr double BodyLengthFree(double n, double d, double gap) { return d * (n + 1) + n * gap; }

// Close-wound, whatever the task's gap.
constexpr double BodyLengthCloseWound(double n, double d) { return BodyLengthFree(n, d, 0); }

// Wound up by alpha degrees the body gains alpha/360 coils of its pitch.
constexpr double BodyLengthAt(double free, double pitch, double alpha) {
  return free + alpha / 360 * pitch;
}

// ---- Load direction, scope, bent legs, leg angle ----------------------------

// The standard's scope for cold-coiled torsion springs: wire up to 20 mm,
// at least 2 active coils, index inside kIndexLow…kIndexHigh.
inline constexpr double kScopeWireMax = 20;
inline constexpr double kScopeCoilsMin = 2;

// Whether a spring lies inside the standard's scope.
constexpr bool InsideScope(double d, double n, double w) {
  return d <= kScopeWireMax && n >= kScopeCoilsMin && w >= kIndexLow && w <= kIndexHigh;
}

// The turns of the body after a twist of alpha degrees: a load that
// closes the coils winds alpha/360 turns on, one that opens them unwinds
// as many.
constexpr double TurnsAt(double n, double alpha, bool opening) {
  return opening ? n - alpha / 360 : n + alpha / 360;
}

// The mean diameter after a twist: the wire's length stays, so
// D·n = D(α)·turns. NaN-free only while turns stay above 0.
constexpr double MeanDiameterAt(double D, double n, double turns) { return D * n / turns; }

// The inner diameter after a twist in either direction.
constexpr double InnerDiameterOfTurns(double D, double d, double n, double turns) {
  return MeanDiameterAt(D, n, turns) - d;
}

// The outer diameter after a twist, the mean diameter and one wire.
constexpr double OuterDiameterAt(double D, double d, double n, double turns) {
  return MeanDiameterAt(D, n, turns) + d;
}

// Unwound by alpha degrees the body loses alpha/360 coils of its pitch.
constexpr double BodyLengthOpened(double free, double pitch, double alpha) {
  return free - alpha / 360 * pitch;
}

// Bending stress per N·mm without the correction factor (q = 1), 32/(π·d³).
constexpr double PlainStressPerMoment(double d) { return 32 / (kPi * d * d * d); }

// The correction factor at a leg's bend of inner radius r: the stress
// correction factor of a curved wire, q(w), at the bend's own index, its
// mean diameter over the wire, w = (2r + d)/d; (2r/d + 1.07)/(2r/d + 0.25).
constexpr double LegStressFactor(double r, double d) { return StressFactor((2 * r + d) / d); }

// The free angle between the legs that a coil count gives: the fraction
// of a turn beyond the whole coils, in degrees.
inline double LegAngleOfCoils(double n) { return (n - std::floor(n)) * 360; }

// The stated tolerance on the free leg angle that the coils' fraction
// must meet, degrees.
inline constexpr double kLegAngleTolerance = 1;

// Developed wire length: the coils' helix (its pitch angle neglected) and
// both legs, mm.
constexpr double WireLength(double D, double n, double leg1, double leg2) {
  return kPi * D * n + leg1 + leg2;
}

// Mass of a wire length in mm at density kg/m³, kg.
constexpr double Mass(double density, double d, double wireLength) {
  return density * kPi * d * d / 4 * wireLength * 1e-9;
}

// The limit on the inner diameter around an arbor.
constexpr double ArborLimit(double arbor) { return kArborMargin * arbor; }

// Whether a life asks for the fatigue check.
constexpr bool FatigueAsked(double cycles) { return cycles >= kFatigueFrom; }

// The permissible stroke from a stress sigma1, for the table's share of
// Rm in a cycle from zero: a straight (Goodman) line from the table's
// point to Rm on the mean-stress axis, share·(Rm − σ1).
constexpr double PermissibleStroke(double share, double rm, double sigma1) {
  return share * (rm - sigma1);
}

}  // namespace torsvit::en13906
