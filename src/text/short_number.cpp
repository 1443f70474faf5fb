// SPDX-License-Identifier: MIT
#include "text/short_number.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace torsvit {

std::string GeneralNumber(double v, int precision) {
  char buf[400];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, precision);
  return std::string(buf, res.ptr);
}

std::string FixedNumber(double v, int decimals) {
  char buf[400];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  return std::string(buf, res.ptr);
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string NonFiniteText(double v) { return std::isnan(v) ? "nan" : v < 0 ? "-inf" : "inf"; }

std::string ShortNumber(double v, int digits) {
  if (!std::isfinite(v)) return NonFiniteText(v);
  if (v == 0) return "0";
  char buf[400];
  if (std::fabs(v) >= 1e15) {
    // A wide value in fixed form would be a row of digits: scientific.
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific,
                                   std::max(0, digits - 1));
    return std::string(buf, res.ptr);
  }
  const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(v))));
  const int decimals = std::max(0, std::min(17, digits - 1 - magnitude));
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  std::string s(buf, res.ptr);
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  return s == "-0" ? "0" : s;
}

}  // namespace torsvit
