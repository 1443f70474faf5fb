#include "paramfile/numformat.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace torsvit {

namespace {

constexpr int kExpansionDigits = 18;
constexpr int kGeneralDigits = 15;
// The general format turns to scientific notation outside 1E-4 <= |x| < 1E15.
constexpr int kFixedLowestPower = -4;
constexpr int kFixedHighestPower = 14;

// A finite magnitude as decimal digits: Digits[0].Digits[1..] x 10^Power.
// Empty Digits stands for zero.
struct TDecimal {
  std::string Digits;
  int Power = 0;
};

// The exact binary value rounded to 18 significant digits. std::to_chars
// gives the correctly rounded digits on every platform.
TDecimal Expansion(double magnitude) {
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

// Keeps the first keep digits, the next one deciding: five or more rounds
// the magnitude up, so halves go away from zero. A carry out of the first
// digit adds a leading 1 and raises the power.
void RoundDigits(TDecimal& d, int keep) {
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

// The digit standing for 10^place.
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
  TDecimal d = Expansion(std::fabs(value));
  RoundDigits(d, kGeneralDigits);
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
  // The writer asks for 3 or 5; far more decimals than a double has
  // digits would only be zeros.
  if (decimals < 0) decimals = 0;
  if (decimals > 400) decimals = 400;
  TDecimal d = Expansion(std::fabs(value));
  if (!d.Digits.empty()) RoundDigits(d, d.Power + decimals + 1);

  // A host reading the file sees zero either way; "-0,000" would only
  // suggest a negative value that is not there.
  std::string out = (std::signbit(value) && !IsZero(d)) ? "-" : "";
  out += IntegerPart(d);
  if (decimals > 0) {
    out.push_back(',');
    for (int place = -1; place >= -decimals; --place) out.push_back(DigitAt(d, place));
  }
  return out;
}

}  // namespace torsvit
