// SPDX-License-Identifier: MIT
#include "core/decimal.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace torsvit {

namespace {
constexpr int kExpansionDigits = 18;
constexpr int kMostDecimals = 400;  // far past the last digit a double has
}  // namespace

TDecimal DecimalExpansion(double magnitude) {
  TDecimal d;
  if (magnitude == 0) return d;
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific,
                                 kExpansionDigits - 1);
  const char* p = buf;
  for (; p != res.ptr && *p != 'e'; ++p)
    if (*p != '.') d.Digits.push_back(*p);
  if (p != res.ptr) {
    ++p;
    if (*p == '+') ++p;
    std::from_chars(p, res.ptr, d.Power);
  }
  return d;
}

void RoundDecimal(TDecimal& d, int keep) {
  if (keep < 0) {
    d.Digits.clear();  // even the first digit lies below the last place kept
    return;
  }
  const auto n = static_cast<std::size_t>(keep);
  if (n >= d.Digits.size()) return;
  const bool up = d.Digits[n] >= '5';
  d.Digits.resize(n);
  if (!up) return;
  for (std::size_t i = n; i-- > 0;) {
    if (d.Digits[i] != '9') {
      ++d.Digits[i];
      return;
    }
    d.Digits[i] = '0';
  }
  d.Digits.insert(d.Digits.begin(), '1');
  ++d.Power;
}

bool IsZero(const TDecimal& d) { return d.Digits.find_first_not_of('0') == std::string::npos; }

char DigitAt(const TDecimal& d, int place) {
  const int i = d.Power - place;
  return (i >= 0 && i < static_cast<int>(d.Digits.size())) ? d.Digits[static_cast<std::size_t>(i)]
                                                           : '0';
}

std::string IntegerPart(const TDecimal& d) {
  std::string out;
  for (int place = d.Power < 0 ? 0 : d.Power; place >= 0; --place) out.push_back(DigitAt(d, place));
  return out;
}

std::string FixedMagnitude(double x, int decimals, char separator, bool& zero) {
  if (decimals < 0) decimals = 0;
  if (decimals > kMostDecimals) decimals = kMostDecimals;
  TDecimal d = DecimalExpansion(std::fabs(x));
  if (!d.Digits.empty()) RoundDecimal(d, d.Power + decimals + 1);
  zero = IsZero(d);
  std::string out = IntegerPart(d);
  if (decimals > 0) {
    out.push_back(separator);
    for (int place = -1; place >= -decimals; --place) out.push_back(DigitAt(d, place));
  }
  return out;
}

}  // namespace torsvit
