/* SPDX-License-Identifier: MIT */
// A binary number as the decimal that people and files read: its exact
// value to 18 significant digits, the digits the fixed-point texts of the
// catalogue walk and of the parameter files are rounded from.
#pragma once

#include <string>

namespace torsvit {

// A finite magnitude as decimal digits: Digits[0].Digits[1..] x 10^Power.
// Empty Digits stands for zero.
struct TDecimal {
  std::string Digits;
  int Power = 0;
};

// The exact binary value of magnitude (finite, not negative) rounded to 18
// significant digits, correctly on every platform. 18 digits tell every
// double from its neighbours and show whether a decimal such as 1.005 was
// stored a little below its half (1.00499999999999989...).
TDecimal DecimalExpansion(double magnitude);

// Keeps the first keep digits, the next one deciding: five or more rounds
// the magnitude up, so halves go away from zero. A carry out of the first
// digit adds a leading 1 and raises the power; keep < 0 leaves zero.
void RoundDecimal(TDecimal& d, int keep);

bool IsZero(const TDecimal& d);

// The digit standing for 10^place.
char DigitAt(const TDecimal& d, int place);

// The digits before the point, "0" for a magnitude below 1.
std::string IntegerPart(const TDecimal& d);

// |x| (finite) rounded to `decimals` places (0 to 400) from its 18-digit
// expansion, halves away from zero: the whole digits, the separator and
// the decimals, no sign. zero tells whether every digit came out 0.
std::string FixedMagnitude(double x, int decimals, char separator, bool& zero);

}  // namespace torsvit
