/* SPDX-License-Identifier: MIT */
// Numbers in the few digits a sentence about a spring needs, the same on
// every locale.
#pragma once

#include <string>

namespace torsvit {

// v with `digits` significant digits, trailing zeros dropped ("718.11",
// "0.0001", "3"); a point as the decimal separator whatever the locale;
// scientific from 10^15 on.
std::string ShortNumber(double v, int digits = 5);

// "nan", "inf" or "-inf".
std::string NonFiniteText(double v);

}  // namespace torsvit
