// SPDX-License-Identifier: MIT
// The rules a single value keeps, whichever door brought it: the one
// number rule for text, whole numbers and their 32 bits, Windows-1251
// text, and the words for what a task file held instead.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "rulebook.h"
#include "text/cp1251.h"

namespace torsvit::task {

TValue TValue::OfNumber(double v) {
  TValue out;
  out.Form = TForm::Number;
  out.Number = v;
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.Shown.assign(buf, r.ptr);
  return out;
}

TValue TValue::OfWhole(int64_t v) {
  TValue out;
  out.Form = TForm::Whole;
  out.Whole = v;
  out.Number = static_cast<double>(v);
  out.Shown = std::to_string(v);
  return out;
}

TValue TValue::OfTyped(std::string_view text) {
  TValue out;
  out.Form = TForm::Typed;
  out.Text = std::string(text);
  out.Shown = "\"" + out.Text + "\"";
  return out;
}

std::optional<int64_t> WholeOfDouble(double d) {
  if (std::trunc(d) == d && std::fabs(d) < 9e18) return static_cast<int64_t>(d);
  return std::nullopt;
}

std::optional<double> NumberFromText(std::string_view t) {
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  double v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec != std::errc{} || r.ptr != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<TRefusal> NumberRangeProblem(std::string_view t) {
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  double v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec != std::errc::result_out_of_range || r.ptr != t.data() + t.size()) return std::nullopt;
  // The text is a number beyond what a double holds: its order of
  // magnitude (where its first digit that is not 0 stands, and the
  // exponent) says on which side.
  if (!t.empty() && t.front() == '-') t.remove_prefix(1);
  const std::size_t e = std::min(t.find_first_of("eE"), t.size());
  const std::string_view digits = t.substr(0, e);
  const std::size_t point = std::min(digits.find('.'), digits.size());
  const std::size_t first = digits.find_first_of("123456789");
  long long order = first == std::string_view::npos ? 0
                    : first < point                 ? static_cast<long long>(point - first) - 1
                                                    : -static_cast<long long>(first - point);
  if (e + 1 < t.size()) {
    std::string_view exponent = t.substr(e + 1);
    if (!exponent.empty() && exponent.front() == '+') exponent.remove_prefix(1);
    long long x = 0;
    const auto ex = std::from_chars(exponent.data(), exponent.data() + exponent.size(), x);
    // An exponent too wide for its own number decides alone.
    constexpr long long kWide = 1'000'000'000'000'000;
    if (ex.ec == std::errc::result_out_of_range || x > kWide || x < -kWide)
      x = exponent.front() == '-' ? -kWide : kWide;
    order += x;
  }
  if (order < 0)
    return TRefusal{TReason::TooSmall, "", "is too small for a double (it would read as 0)"};
  return TRefusal{TReason::TooLarge, "", "is too large for a double"};
}

namespace {

// Why a text has no Windows-1251 form: the first character that fails.
std::string No1251Reason(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t j = i;
    const auto cp = NextCodePoint(utf8, j);
    if (!cp) return "not valid UTF-8";
    const std::string_view one = utf8.substr(i, j - i);
    if (!Utf8ToCp1251(one)) {
      char code[24];
      std::snprintf(code, sizeof code, "U+%04lX", static_cast<unsigned long>(*cp));
      return "the character \"" + std::string(one) + "\" (" + code + ") has no Windows-1251 form";
    }
    i = j;
  }
  return "not valid UTF-8";
}

}  // namespace

std::optional<TRefusal> MakeRecString(std::string_view utf8, TRecString& out) {
  const auto bytes = Utf8ToCp1251(utf8);
  if (!bytes) return TRefusal{TReason::TextForm, "", No1251Reason(utf8)};
  if (bytes->size() > sizeof out.Chars)
    return TRefusal{
        TReason::TextTooLong, "",
        std::to_string(bytes->size()) + " bytes in Windows-1251; the record holds at most 255"};
  out = TRecString{};
  out.Length = static_cast<uint8_t>(bytes->size());
  std::memcpy(out.Chars, bytes->data(), bytes->size());
  return std::nullopt;
}

std::string RecStringUtf8(const TRecString& s) {
  return Cp1251ToUtf8(std::string_view(reinterpret_cast<const char*>(s.Chars), s.Length));
}

std::string Label(std::string_view where, std::string_view key) {
  std::string shown(key);
  if (shown.size() > 60) {
    std::size_t cut = 60;
    while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;
    shown = shown.substr(0, cut) + "...";
  }
  return where.empty() ? shown : std::string(where) + ": " + shown;
}

std::optional<std::string> NearestName(std::string_view name,
                                       const std::vector<std::string>& candidates) {
  const auto lower = [](std::string_view t) {
    std::string out(t);
    for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
  };
  const std::string a = lower(name);
  std::optional<std::string> best;
  std::size_t bestDistance = 0;
  for (const std::string& c : candidates) {
    const std::string b = lower(c);
    // Edit distance with transpositions: "explian" is one step from "explain".
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
      for (std::size_t j = 1; j <= b.size(); ++j) {
        d[i][j] = std::min(
            {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
          d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    const std::size_t dist = d[a.size()][b.size()];
    // Close enough to be a slip of the fingers, not another word.
    const std::size_t allowed = std::max<std::size_t>(1, std::min(a.size(), b.size()) / 3);
    if (dist <= allowed && (!best || dist < bestDistance)) {
      best = c;
      bestDistance = dist;
    }
  }
  return best;
}

}  // namespace torsvit::task
