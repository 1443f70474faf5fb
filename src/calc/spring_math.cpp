// SPDX-License-Identifier: MIT
#include "calc/spring_math.h"

#include <algorithm>
#include <cmath>

namespace torsvit {

double RoundHalfEven(double x) {
  if (!std::isfinite(x)) return x;
  const double below = std::floor(x);
  // The distance to the whole number below is exact for every double
  // whose fraction matters, so the comparison with one half is exact too.
  const double fraction = x - below;
  if (fraction < 0.5) return below;
  if (fraction > 0.5) return below + 1;
  return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

double RoundToThousandths(double x) { return RoundHalfEven(x * 1000) / 1000; }

double CubeRoot(double v) {
  if (!(v > 0) || std::isinf(v)) return v;
  // v = m * 2^(3k) with m in [0.5, 4): the root is cbrt(m) * 2^k, and
  // scaling by a power of two is exact.
  int e = 0;
  double m = std::frexp(v, &e);
  int r = e % 3;
  if (r < 0) r += 3;
  m = std::ldexp(m, r);
  const int k = (e - r) / 3;
  // Newton's steps from above cbrt(m) in [0.79, 1.59] end within one unit
  // in the last place; a fixed count keeps every build on the same path
  // (the C libraries' own cube roots differ between them in the last bit).
  double y = 1.6;
  for (int i = 0; i < 7; ++i) y = y - (y - m / (y * y)) / 3;
  return std::ldexp(y, k);
}

void SetLengths(TSpringRec& w) {
  w.Ho = w.N_Spire * w.T;
  w.Lr_Spring = (w.D1 - w.Dpr1) * kWireLengthFactor * w.N_Spire;
}

void SetMass(TSpringRec& w) { w.Mass_Spring = w.Lr_Spring * w.Dpr1 * w.Ro / 1e9; }

double ServiceFigure(const TSpringRec& w) {
  if (w.Typ_Spring != 1 && w.Typ_Spring != 3) return 0;
  return RoundHalfEven(w.ResursN / 100000 - 1);
}

// The first multiple of step, from step on, at which n - q <= kAbsent or q
// reaches kMaxCoils: counting up step by step would find it too, in up to
// 1200 additions (multiples of a quarter or a half are exact, so that sum
// never drifts). Stopping is monotone in q, so the count starts near the
// answer and checks the multiples on either side with the same test.
double StepUpCoils(double n, double step) {
  const auto stops = [&](double k) {
    const double q = k * step;
    return n - q <= kAbsent || q >= kMaxCoils;
  };
  double k = 1;
  const double near = std::floor((n - kAbsent) / step);
  if (near > 1) k = std::min(near, std::ceil(kMaxCoils / step));  // NaN stays at 1
  while (k > 1 && stops(k - 1)) --k;
  while (!stops(k)) ++k;
  return k * step;
}

}  // namespace torsvit
