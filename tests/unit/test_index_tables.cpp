// SPDX-License-Identifier: MIT
// The spring index tables: both lookups start at row 2, step up to the
// first key not below the argument, and give 0 above the last key; the
// irregular printed rows are kept as printed.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "calc/index_tables.h"

namespace torsvit {
namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

double Above(double x) { return std::nextafter(x, kInf); }

TEST(IndexTables, FactorByIndexAtTheRowBoundaries) {
  struct {
    double c, k;
  } cases[] = {
      {3.0, 1.3571},  // row 1 (1.375) is never examined
      {-4, 1.3571},
      {0, 1.3571},
      {-kInf, 1.3571},
      {3.1, 1.3571},
      {Above(3.1), 1.3409},
      {3.2, 1.3409},
      {5.45, 1.1667},
      {5.5, 1.1667},
      {Above(5.5), 1.163},
      {9.0, 1.0937},
      {9.95, 1.0833},
      {10.0, 1.0833},
      {Above(10.0), 0},
      {11, 0},
      {kInf, 0},
      {kNaN, 0},
      // Rows whose printed factor is neither the cut nor the rounded value
      // of (4c - 1) / (4c - 4).
      {4.1, 1.2413},
      {4.2, 1.2345},
      {5.1, 1.1823},
      {5.9, 1.1539},
      {6.2, 1.1444},
      {6.6, 1.1333},
      {7.3, 1.1196},
      {8.1, 1.1058},
      {9.4, 1.0891},
  };
  for (const auto& c : cases) EXPECT_EQ(FactorByIndex(c.c), c.k) << "c = " << c.c;
}

TEST(IndexTables, IndexByRatioAtTheRowBoundaries) {
  struct {
    double ratio, c;
  } cases[] = {
      {4.0, 3.1},
      {4.447, 3.1},  // row 1's ratio gives row 2's index
      {0, 3.1},
      {4.539, 3.1},
      {Above(4.539), 3.2},
      {6.061, 4.7},
      {Above(6.061), 4.8},
      {6.153, 4.8},  // row 19 holds 6.153, not 6.158
      {Above(6.153), 4.9},
      {6.2, 4.9},
      {6.256, 4.9},
      {Above(6.256), 5.0},
      {8.56499, 7.3},
      {11.197, 9.9},
      {11.2, 10.0},
      {11.297, 10.0},
      {Above(11.297), 0},
      {11.3, 0},
      {kInf, 0},
      {kNaN, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(IndexByRatio(c.ratio), c.c) << "ratio = " << c.ratio;
  EXPECT_EQ(LargestDiameterRatio(), 11.297);
}

// Every row of the index column is reached by its own index, so a row out
// of order or a missing row shows; the factors fall and the ratios rise.
TEST(IndexTables, EveryRowIsReachedInOrder) {
  double lastK = 2, lastIndex = 0;
  for (int i = 1; i <= 70; ++i) {
    const double c = (30 + i) / 10.0;  // 3.1 ... 10.0
    const double k = FactorByIndex(c);
    EXPECT_LT(k, lastK) << "c = " << c;
    // Within a thousandth of the formula the table follows.
    EXPECT_NEAR(k, (4 * c - 1) / (4 * c - 4), 0.001) << "c = " << c;
    EXPECT_EQ(FactorByIndex(Above(c)), c < 10 ? FactorByIndex((31 + i) / 10.0) : 0);
    lastK = k;
  }
  // Walking the ratios upwards meets every index once, in order.
  for (double ratio = 4.4; ratio < 11.297; ratio += 0.0005) {
    const double c = IndexByRatio(ratio);
    EXPECT_GE(c, lastIndex);
    lastIndex = c;
  }
  EXPECT_EQ(lastIndex, 10.0);
}

}  // namespace
}  // namespace torsvit
