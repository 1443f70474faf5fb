/* SPDX-License-Identifier: MIT */
#pragma once

namespace torsvit {

// Stress correction factor K for spring index x; 0 above the table.
double FactorByIndex(double x);

// Spring index for the ratio of outer diameter to basic wire diameter x;
// 0 above the table.
double IndexByRatio(double x);

// The last key of the ratio table: IndexByRatio of anything above it is 0.
double LargestDiameterRatio();

}  // namespace torsvit
