// SPDX-License-Identifier: MIT
#include "paramfile/numformat.h"

#include "core/decimal.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace torsvit {

namespace {

constexpr int kGeneralDigits = 15;
// The general format turns to scientific notation outside 1E-4 <= |x| < 1E15.
constexpr int kFixedLowestPower = -4;
constexpr int kFixedHighestPower = 14;

// How the parameter files have always spelled a number that is not finite.
const char* NotFinite(double value) {
  if (std::isnan(value)) return "NAN";
  return value < 0 ? "-INF" : "INF";
}

}  // namespace

std::string FormatInteger(int32_t value) {
  char buf[16];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

std::string FormatGeneral(double value, char separator) {
  if (!std::isfinite(value)) return NotFinite(value);
  TDecimal d = DecimalExpansion(std::fabs(value));
  RoundDecimal(d, kGeneralDigits);
  while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
  if (d.Digits.empty()) return "0";  // negative zero too: a sign on nothing says nothing

  std::string out = std::signbit(value) ? "-" : "";
  const int last = d.Power - static_cast<int>(d.Digits.size()) + 1;  // place of the last digit
  if (d.Power >= kFixedLowestPower && d.Power <= kFixedHighestPower) {
    out += IntegerPart(d);
    if (last < 0) {
      out.push_back(separator);
      for (int place = -1; place >= last; --place) out.push_back(DigitAt(d, place));
    }
    return out;
  }
  out.push_back(d.Digits[0]);
  if (d.Digits.size() > 1) {
    out.push_back(separator);
    out.append(d.Digits, 1, std::string::npos);
  }
  out.push_back('E');
  out += FormatInteger(d.Power);
  return out;
}

std::string FormatFixedComma(int32_t /*width*/, int32_t decimals, double value) {
  if (!std::isfinite(value)) return NotFinite(value);
  // Every negative value carries its sign, also one that rounds to zero
  // (-0.0001 is "-0,000"), as files of this format always have; -0 is not
  // negative and has none.
  bool zero = false;
  std::string out = value < 0 ? "-" : "";
  out += FixedMagnitude(value, decimals, ',', zero);
  return out;
}

}  // namespace torsvit
