// SPDX-License-Identifier: MIT
// The spring index tables: index c, stress correction factor K(c) and the
// ratio of outer diameter to basic wire diameter, for c = 3.0 to 10.0.
// They are kept as printed, not recomputed: the factors follow
// (4c - 1) / (4c - 4) and the ratios (c + 1) K^(1/3) only to about a
// thousandth, a few rows (c = 4.1, 4.2 and the ratio at 4.8 among them)
// stray further, and every spring designed with these tables depends on
// the printed values.
#include "calc/index_tables.h"

namespace torsvit {

namespace {

constexpr int kRows = 71;

constexpr double kSpringIndexTable[kRows] = {
    3.0, 3.1, 3.2, 3.3, 3.4, 3.5, 3.6, 3.7, 3.8, 3.9, 4.0, 4.1, 4.2, 4.3, 4.4, 4.5, 4.6,  4.7,
    4.8, 4.9, 5.0, 5.1, 5.2, 5.3, 5.4, 5.5, 5.6, 5.7, 5.8, 5.9, 6.0, 6.1, 6.2, 6.3, 6.4,  6.5,
    6.6, 6.7, 6.8, 6.9, 7.0, 7.1, 7.2, 7.3, 7.4, 7.5, 7.6, 7.7, 7.8, 7.9, 8.0, 8.1, 8.2,  8.3,
    8.4, 8.5, 8.6, 8.7, 8.8, 8.9, 9.0, 9.1, 9.2, 9.3, 9.4, 9.5, 9.6, 9.7, 9.8, 9.9, 10.0,
};

constexpr double kCorrectionFactorTable[kRows] = {
    1.375,  1.3571, 1.3409, 1.326,  1.3125, 1.3,    1.2884, 1.2778, 1.2678, 1.2586, 1.25,   1.2413,
    1.2345, 1.2272, 1.2205, 1.2143, 1.2083, 1.2027, 1.1974, 1.1923, 1.1875, 1.1823, 1.1786, 1.1744,
    1.1704, 1.1667, 1.163,  1.1596, 1.1562, 1.1539, 1.15,   1.147,  1.1444, 1.1415, 1.1389, 1.1364,
    1.1333, 1.1316, 1.1293, 1.1271, 1.125,  1.1229, 1.1209, 1.1196, 1.1172, 1.1153, 1.1136, 1.1119,
    1.1103, 1.1087, 1.1071, 1.1058, 1.1042, 1.1027, 1.1013, 1.1,    1.0987, 1.0974, 1.0962, 1.0949,
    1.0937, 1.0926, 1.0914, 1.0904, 1.0891, 1.0882, 1.0872, 1.0862, 1.0852, 1.0842, 1.0833,
};

constexpr double kDiameterRatioTable[kRows] = {
    4.447,  4.539,  4.631,  4.724,  4.817, 4.911, 5.005,  5.1,    5.195,  5.29,   5.386,  5.481,
    5.578,  5.674,  5.77,   5.867,  5.964, 6.061, 6.153,  6.256,  6.353,  6.451,  6.548,  6.646,
    6.744,  6.842,  6.94,   7.038,  7.137, 7.235, 7.333,  7.432,  7.53,   7.629,  7.727,  7.826,
    7.925,  8.023,  8.122,  8.221,  8.32,  8.419, 8.518,  8.617,  8.716,  8.815,  8.914,  9.013,
    9.112,  9.211,  9.31,   9.409,  9.508, 9.608, 9.707,  9.806,  9.905,  10.005, 10.104, 10.203,
    10.303, 10.402, 10.501, 10.601, 10.7,  10.8,  10.899, 10.998, 11.098, 11.197, 11.297,
};

// The value of the first row from the second on whose key is not below x;
// 0 above the last key (and for NaN, which no key matches). The first row
// (c = 3.0) is kept for completeness but never examined: an index of 3 is
// given the factor of 3.1.
// The keys rise strictly, so the first row not below x is found by halves,
// as the walk row by row would find it.
double StepUpLookup(const double (&key)[kRows], const double (&value)[kRows], double x) {
  int below = 0, from = kRows - 1;  // key < x up to below; from from on, not known to be
  while (from - below > 1) {
    const int mid = below + (from - below) / 2;
    (key[mid] < x ? below : from) = mid;
  }
  return key[from] >= x ? value[from] : 0;
}

constexpr bool RisesStrictly(const double (&key)[kRows]) {
  for (int i = 1; i < kRows; ++i)
    if (!(key[i - 1] < key[i])) return false;
  return true;
}
static_assert(RisesStrictly(kSpringIndexTable) && RisesStrictly(kDiameterRatioTable));

}  // namespace

double FactorByIndex(double x) {
  return StepUpLookup(kSpringIndexTable, kCorrectionFactorTable, x);
}

double IndexByRatio(double x) { return StepUpLookup(kDiameterRatioTable, kSpringIndexTable, x); }

double LargestDiameterRatio() { return kDiameterRatioTable[kRows - 1]; }

}  // namespace torsvit
