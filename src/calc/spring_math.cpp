#include "calc/spring_math.h"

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

double StepUpCoils(double n, double step) {
  // Multiples of a quarter or a half are exact, so the sum never drifts.
  double q = 0;
  do q += step;
  while (!(n - q <= kAbsent) && q < kMaxCoils);
  return q;
}

}  // namespace torsvit
