// SPDX-License-Identifier: MIT
// The worst case of a spring made inside its tolerances: the rate is
// worked by the verdict's own formulas at every corner of the toleranced
// figures (wire, outer diameter, coils, legs), and the working points'
// moments and angles follow from the softest and the stiffest corner, the
// leg angle's tolerance moving the legs' free position on top.
#include <algorithm>
#include <cmath>
#include <limits>

#include "standard.h"

namespace torsvit {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool Usable(double v) { return std::isfinite(v) && v > 0; }

}  // namespace

bool TolerancesValid(const TTolerances& t) {
  for (double v : {t.Wire, t.OuterDiameter, t.Coils, t.Leg, t.LegAngle})
    if (!std::isfinite(v) || v < 0) return false;
  return true;
}

void ToleranceBands(const TStandardInput& in, TStandardResult& r) {
  r.RateMin = r.RateMax = kNaN;
  r.Bands.clear();
  const TTolerances& t = in.Tolerances;
  if (!t.Any() || !Usable(r.Rate)) return;
  double lo = std::numeric_limits<double>::infinity(), hi = 0;
  // The rate rises with the wire and falls with the diameter, the coils
  // and the legs, each monotonically: its extremes lie on the corners.
  for (int corner = 0; corner < 16; ++corner) {
    const auto sign = [corner](int bit) { return (corner >> bit & 1) != 0 ? 1.0 : -1.0; };
    TStandardInput c = in;
    c.Wire += sign(0) * t.Wire;
    c.OuterDiameter += sign(1) * t.OuterDiameter;
    // Coils worked out from the limit moment are the made spring's coils.
    c.Coils = r.Coils + sign(2) * t.Coils;
    c.Leg1 = std::max(0.0, in.Leg1 + sign(3) * t.Leg);
    c.Leg2 = std::max(0.0, in.Leg2 + sign(3) * t.Leg);
    TStandardResult cr;
    StandardFigures(c, cr);
    // A corner with no spring (the wire toleranced away) has no band.
    if (!Usable(cr.Rate)) return;
    lo = std::min(lo, cr.Rate);
    hi = std::max(hi, cr.Rate);
  }
  r.RateMin = lo;
  r.RateMax = hi;
  const double da = t.LegAngle;
  for (const TStandardPoint& p : r.Points) {
    if (p.Name == "M3" || !std::isfinite(p.Moment) || !std::isfinite(p.Angle)) continue;
    TToleranceBand b;
    b.Name = p.Name;
    b.Moment = p.Moment;
    b.Angle = p.Angle;
    // At the point's place in the assembly the legs stand the nominal
    // twist from the nominal free position, give or take the free angle's
    // tolerance; a leg that stops short of its place carries no moment.
    b.MomentMin = std::max(0.0, lo * (p.Angle - da));
    b.MomentMax = hi * (p.Angle + da);
    b.AngleMin = std::max(0.0, p.Moment / hi - da);
    b.AngleMax = p.Moment / lo + da;
    r.Bands.push_back(b);
  }
}

}  // namespace torsvit
