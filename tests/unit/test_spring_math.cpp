// SPDX-License-Identifier: MIT
// The arithmetic the three calculations share: rounding that ignores the
// floating-point rounding mode, a cube root that every build computes
// alike, the coil steps and the service figure.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <vector>

#include "calc/spring_math.h"

namespace torsvit {
namespace {

const double kInf = std::numeric_limits<double>::infinity();

TEST(SpringMath, RoundHalfEvenIgnoresTheRoundingMode) {
  struct {
    double x, rounded;
  } cases[] = {
      {0.5, 0},
      {1.5, 2},
      {2.5, 2},
      {3.5, 4},
      {-0.5, 0},
      {-1.5, -2},
      {-2.5, -2},
      {2.4999999999999996, 2},
      {0.49999999999999994, 0},
      {2.5000000000000004, 3},
      {-1, -1},
      {8.999999999999998, 9},
      {4503599627370497.0, 4503599627370497.0},  // odd and whole: stays
      {1e300, 1e300},
      {kInf, kInf},
      {-kInf, -kInf},
      {-3e-320, 0},
  };
  const int saved = std::fegetround();
  for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    ASSERT_EQ(std::fesetround(mode), 0);
    for (const auto& c : cases) {
      volatile double x = c.x;  // computed at run time, in this mode
      EXPECT_EQ(RoundHalfEven(x), c.rounded) << "x = " << c.x << ", mode " << mode;
    }
  }
  std::fesetround(saved);
  EXPECT_TRUE(std::isnan(RoundHalfEven(std::nan(""))));
}

TEST(SpringMath, RoundToThousandths) {
  EXPECT_EQ(RoundToThousandths(835.5246), 835.525);
  EXPECT_EQ(RoundToThousandths(1000), 1000);
  EXPECT_EQ(RoundToThousandths(1140.0000000000002), 1140);
  EXPECT_EQ(RoundToThousandths(0.0625), 0.062);  // 62.5 thousandths: to even
}

TEST(SpringMath, CubeRootIsWithinOneUnitInTheLastPlace) {
  EXPECT_EQ(CubeRoot(27), 3);
  EXPECT_EQ(CubeRoot(8), 2);
  EXPECT_EQ(CubeRoot(0.125), 0.5);
  EXPECT_EQ(CubeRoot(1), 1);
  EXPECT_EQ(CubeRoot(kInf), kInf);
  // Across the binades and either side of the scaling boundaries.
  for (double v = 1e-12; v < 1e12; v *= 1.37) {
    for (double x : {v, std::ldexp(0.5, std::ilogb(v) + 1), std::nextafter(v, 0.0)}) {
      const double r = CubeRoot(x);
      const long double exact = std::cbrt(static_cast<long double>(x));
      const double ulp = std::nextafter(r, kInf) - r;
      EXPECT_LE(std::fabs(static_cast<long double>(r) - exact), ulp) << "v = " << x;
    }
  }
}

TEST(SpringMath, CoilStepsRiseToTheNextStepWithATolerance) {
  struct {
    double n, step, coils;
  } cases[] = {
      {9.67, 0.5, 10},
      {10.00005, 0.5, 10},
      {10.0002, 0.5, 10.5},
      {12.5, 0.5, 12.5},
      {12.50005, 0.5, 12.5},
      {12.5002, 0.5, 13},
      {300, 0.5, 300},
      {450, 0.5, 300},
      {0, 0.5, 0.5},
      {-3, 0.5, 0.5},
      {21.8571, 0.25, 22},
      {5.74, 0.25, 5.75},
      {std::nan(""), 0.25, 300},
  };
  for (const auto& c : cases) EXPECT_EQ(StepUpCoils(c.n, c.step), c.coils) << "n = " << c.n;
}

// The coil count starts near its answer instead of counting up from one
// step: it must still stop on the multiple that counting up stops on,
// around every multiple and its tolerance, far out and for NaN.
TEST(SpringMath, CoilStepsAreThoseOfCountingUp) {
  const auto countingUp = [](double n, double step) {
    double q = 0;
    do q += step;
    while (!(n - q <= kAbsent) && q < kMaxCoils);
    return q;
  };
  std::vector<double> ns = {0,
                            -1,
                            -1e300,
                            1e300,
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN(),
                            299.75,
                            300,
                            300.0001,
                            300.0002,
                            0.0001,
                            0.2501,
                            0.25010001};
  for (int k = 0; k <= 1300; ++k)
    for (const double off : {-1e-4, -0.5e-4, 0.0, 0.5e-4, 1e-4, 1.0001e-4, 2e-4, 0.1}) {
      const double n = k * 0.25 + off;
      ns.insert(ns.end(), {n, std::nextafter(n, -1e9), std::nextafter(n, 1e9)});
    }
  for (const double step : {0.25, 0.5})
    for (const double n : ns) EXPECT_EQ(StepUpCoils(n, step), countingUp(n, step)) << n;
}

TEST(SpringMath, ServiceFigureByType) {
  struct {
    int32_t type;
    double resurs, springN;
  } cases[] = {{1, 1000000, 9}, {3, 1000000, 9}, {3, 250000, 2},  {3, 150000, 0},
               {1, 350000, 2},  {1, 0, -1},      {2, 1000000, 0}, {4, 1000000, 0},
               {0, 1000000, 0}, {-1, 1000000, 0}};
  for (const auto& c : cases) {
    TSpringRec w{};
    w.Typ_Spring = c.type;
    w.ResursN = c.resurs;
    EXPECT_EQ(ServiceFigure(w), c.springN) << "type " << c.type << ", " << c.resurs;
  }
}

}  // namespace
}  // namespace torsvit
