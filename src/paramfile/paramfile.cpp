// SPDX-License-Identifier: MIT
#include "paramfile/paramfile.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string_view>
#include <system_error>
#include <utility>

#include "paramfile/numformat.h"
#include "text/cp1251.h"

namespace torsvit {

namespace {

// The host's fixed-point fields: width 10, and 8 for the moments and the
// twist angles.
constexpr int32_t kWideField = 10;
constexpr int32_t kNarrowField = 8;

enum class TFormat { Integer, General, Fixed, Text, Flag, EndMark };

// One line of the file: its key, the format of its value and the field it
// holds. The writer and the reader walk the same list, so a file is read
// back by the rules it was written by.
struct TLineSpec {
  const char* Key;
  TFormat Format;
  std::size_t Offset;
  int32_t Width = 0;
  int32_t Decimals = 0;
};

#define INTEGER(name) \
  { #name, TFormat::Integer, offsetof(TSpringRec, name) }
#define GENERAL(name) \
  { #name, TFormat::General, offsetof(TSpringRec, name) }
#define FIXED(name, width, decimals) \
  { #name, TFormat::Fixed, offsetof(TSpringRec, name), width, decimals }
#define TEXT(name) \
  { #name, TFormat::Text, offsetof(TSpringRec, name) }

const TLineSpec kLines[] = {
    INTEGER(typCalc),
    FIXED(Tau, kWideField, 3),
    FIXED(RTau, kWideField, 3),
    FIXED(InpTau, kWideField, 3),
    FIXED(Ghd, kWideField, 3),
    FIXED(rGhd, kWideField, 3),
    FIXED(Coef_Z, kWideField, 3),
    GENERAL(Ro),
    GENERAL(G),
    GENERAL(E),
    FIXED(Mu, kNarrowField, 3),
    INTEGER(Klass_Spring),
    INTEGER(Typ_Spring),
    INTEGER(UserMaterial),
    GENERAL(Clearance),
    GENERAL(T),
    GENERAL(Dpr1),
    GENERAL(D1),
    GENERAL(AngleN),
    GENERAL(SpringN),
    GENERAL(ResursN),
    GENERAL(Ho),
    INTEGER(AngleI),
    FIXED(M0, kNarrowField, 3),
    FIXED(M1, kNarrowField, 3),
    FIXED(M2, kNarrowField, 3),
    FIXED(M3, kNarrowField, 3),
    FIXED(T0, kNarrowField, 3),
    FIXED(T1, kNarrowField, 3),
    FIXED(T2, kNarrowField, 3),
    FIXED(T2p, kNarrowField, 3),
    FIXED(T3, kNarrowField, 3),
    GENERAL(N_Spire),
    GENERAL(N_SpireA),
    GENERAL(N_SpireX),
    FIXED(Mass_Spring, kWideField, 5),
    FIXED(Lr_Spring, kWideField, 3),
    FIXED(C_Spring, kWideField, 3),
    TEXT(Mat_Spring),
    TEXT(InpMat_Spring),
    {"Other_Material", TFormat::Flag, offsetof(TSpringRec, Other_Material)},
    INTEGER(ScrolBarNs),
    {"#", TFormat::EndMark, 0},
};

#undef INTEGER
#undef GENERAL
#undef FIXED
#undef TEXT

constexpr int kLineCount = static_cast<int>(sizeof kLines / sizeof kLines[0]);
static_assert(kLineCount == 43, "a parameter file has 43 lines");

// The records are reached by offset; every access copies bytes, so no
// field is read through a pointer of the wrong alignment.
template <typename T>
T Get(const TSpringRec& r, std::size_t offset) {
  T v;
  std::memcpy(&v, reinterpret_cast<const unsigned char*>(&r) + offset, sizeof v);
  return v;
}
template <typename T>
void Put(TSpringRec& r, std::size_t offset, const T& v) {
  std::memcpy(reinterpret_cast<unsigned char*>(&r) + offset, &v, sizeof v);
}

// A name is written byte for byte, except that a line break inside it
// would split the line and shift every line after it: such bytes become
// blanks, so a reader still finds 43 lines in their places.
std::string NameText(const TRecString& v) {
  std::string chars(reinterpret_cast<const char*>(v.Chars), v.Length);
  for (char& c : chars)
    if (c == '\r' || c == '\n') c = ' ';
  return chars;
}

std::string ValueText(const TSpringRec& r, const TLineSpec& l, char separator) {
  switch (l.Format) {
    case TFormat::Integer: return FormatInteger(Get<int32_t>(r, l.Offset));
    case TFormat::General: return FormatGeneral(Get<double>(r, l.Offset), separator);
    case TFormat::Fixed: return FormatFixedComma(l.Width, l.Decimals, Get<double>(r, l.Offset));
    case TFormat::Text: return NameText(Get<TRecString>(r, l.Offset));
    case TFormat::Flag: return Get<uint8_t>(r, l.Offset) != 0 ? "1" : "0";
    case TFormat::EndMark: break;
  }
  return {};
}

// The reading of one value: not Ok, with the reason, when the text is not
// what the line's format writes.
struct TReadValue {
  bool Ok = false;
  std::string Problem;
};

bool AllDigits(std::string_view t) {
  if (t.empty()) return false;
  for (char c : t)
    if (c < '0' || c > '9') return false;
  return true;
}

std::optional<double> NotFiniteText(std::string_view t) {
  if (t == "NAN") return std::numeric_limits<double>::quiet_NaN();
  if (t == "INF") return std::numeric_limits<double>::infinity();
  if (t == "-INF") return -std::numeric_limits<double>::infinity();
  return std::nullopt;
}

// Digits, one separator and digits, an exponent: the shapes the two
// number formats write, checked before the text is converted, so that a
// blank, a second sign or a stray letter is a fault and not a number.
bool NumberShape(std::string_view t, bool anySeparator, bool exponent) {
  if (!t.empty() && t.front() == '-') t.remove_prefix(1);
  std::string_view mantissa = t, power;
  if (exponent) {
    const std::size_t e = t.find('E');
    if (e != std::string_view::npos) {
      mantissa = t.substr(0, e);
      power = t.substr(e + 1);
      if (!power.empty() && power.front() == '-') power.remove_prefix(1);
      if (!AllDigits(power)) return false;
    }
  }
  const std::size_t sep = mantissa.find_first_of(anySeparator ? ",." : ",");
  if (sep == std::string_view::npos) return AllDigits(mantissa);
  return AllDigits(mantissa.substr(0, sep)) && AllDigits(mantissa.substr(sep + 1));
}

// The largest double in the 15 digits of the general format; rounded up,
// it lies above the largest double.
constexpr std::string_view kLargestGeneral = "1.79769313486232E308";

std::optional<double> NumberOf(std::string_view t) {
  std::string text(t);
  for (char& c : text)
    if (c == ',') c = '.';
  double v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec == std::errc::result_out_of_range) {
    // The writer's rounding of the largest doubles: they read as the
    // largest double, which is written the same way again.
    const bool negative = text.front() == '-';
    const std::string_view magnitude = std::string_view(text).substr(negative ? 1 : 0);
    if (magnitude.size() == kLargestGeneral.size() && magnitude <= kLargestGeneral &&
        magnitude.substr(magnitude.size() - 4) == "E308")
      return negative ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
  }
  if (r.ec != std::errc{} || r.ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

TReadValue ReadValue(TSpringRec& r, const TLineSpec& l, std::string_view t) {
  switch (l.Format) {
    case TFormat::Integer: {
      int32_t v = 0;
      const std::string_view digits = !t.empty() && t.front() == '-' ? t.substr(1) : t;
      const auto res = std::from_chars(t.data(), t.data() + t.size(), v);
      if (!AllDigits(digits)) return {false, "\"" + std::string(t) + "\" is not a whole number"};
      if (res.ec != std::errc{} || res.ptr != t.data() + t.size())
        return {false, std::string(t) + " is out of range for a 32-bit whole number"};
      Put(r, l.Offset, v);
      return {true, {}};
    }
    case TFormat::General:
    case TFormat::Fixed: {
      const bool general = l.Format == TFormat::General;
      std::optional<double> v = NotFiniteText(t);
      if (!v && NumberShape(t, general, general)) v = NumberOf(t);
      if (!v)
        return {false, "\"" + std::string(t) + "\" is not a number of this line's format (" +
                           (general ? "a point or a comma as the separator"
                                    : std::to_string(l.Decimals) + " decimals after a comma") +
                           ")"};
      if (!general && t.front() == '-' && *v == 0) {
        // "-0,000" is a negative value too small for the decimals; the
        // negative number nearest zero is written the same way again.
        v = -std::numeric_limits<double>::denorm_min();
      }
      Put(r, l.Offset, *v);
      return {true, {}};
    }
    case TFormat::Text: {
      TRecString s{};
      if (t.size() > sizeof s.Chars)
        return {false,
                "a name of " + std::to_string(t.size()) + " bytes; the record holds at most 255"};
      s.Length = static_cast<uint8_t>(t.size());
      // An empty name may come as a view of nothing at all.
      if (!t.empty()) std::memcpy(s.Chars, t.data(), t.size());
      Put(r, l.Offset, s);
      return {true, {}};
    }
    case TFormat::Flag:
      if (t != "0" && t != "1") return {false, "must be 0 or 1, not \"" + std::string(t) + "\""};
      Put(r, l.Offset, static_cast<uint8_t>(t == "1" ? 1 : 0));
      return {true, {}};
    case TFormat::EndMark: break;
  }
  return {true, {}};
}

// The file name for a selector; empty when there is none to write.
std::string TargetPath(TLibState& s, int32_t selector, const TRecString& fileName) {
  const char* own = nullptr;
  switch (selector) {
    case kParamFileTas: own = "torsvit.tas"; break;
    case kParamFileTmp: own = "torsvit.tmp"; break;
    case kParamFileDat: own = "torsvit.dat_tqn"; break;
    case kParamFileUser: {
      const std::string_view name(reinterpret_cast<const char*>(fileName.Chars), fileName.Length);
      // No name names no file; a NUL would silently cut the path short and
      // write somewhere the caller did not ask for.
      if (name.empty() || name.find('\0') != std::string_view::npos) return {};
      return Cp1251ToUtf8(name);
    }
    default: return {};
  }
  const std::string dir = s.Platform->LibraryDir();
  // Without the library's own folder the file would land wherever the
  // process happens to stand: that is not "beside the library".
  return dir.empty() ? std::string() : dir + own;
}

}  // namespace

std::string ParamFileText(const TSpringRec& r, char separator) {
  std::string out;
  for (const TLineSpec& l : kLines) {
    out += l.Key;
    if (l.Format != TFormat::EndMark) out += ' ' + ValueText(r, l, separator);
    out += "\r\n";
  }
  return out;
}

std::optional<TSpringRec> ReadParamFile(std::string_view bytes, TParamFileFault& fault) {
  TSpringRec r{};
  std::size_t at = 0;
  for (int n = 1; n <= kLineCount; ++n) {
    const TLineSpec& l = kLines[n - 1];
    const auto fail = [&](std::string problem) {
      fault = {n, std::move(problem)};
      return std::nullopt;
    };
    if (at >= bytes.size())
      return fail("the file ends here; a parameter file has 43 lines, \"" + std::string(l.Key) +
                  "\" comes next");
    const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
    std::string_view line = bytes.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view key = l.Key;
    if (l.Format == TFormat::EndMark) {
      if (line != key) return fail("the end mark \"#\" is missing");
      continue;
    }
    // A name saved empty ends in the key's blank, which an editor may have
    // trimmed away; the line still says "no name".
    const bool bare = l.Format == TFormat::Text && line == key;
    if (!bare &&
        (line.substr(0, key.size()) != key || line.size() <= key.size() || line[key.size()] != ' '))
      return fail("expected the key \"" + std::string(key) + " \" at the start of the line");
    const std::string_view value = bare ? std::string_view() : line.substr(key.size() + 1);
    const TReadValue v = ReadValue(r, l, value);
    if (!v.Ok) return fail(std::string(key) + ": " + v.Problem);
  }
  if (at < bytes.size()) {
    fault = {kLineCount + 1, "text after the end mark \"#\""};
    return std::nullopt;
  }
  return r;
}

bool WriteParamFile(TLibState& s, int32_t selector, const TSpringRec& spring, int32_t /*extra*/,
                    const TRecString& fileName) {
  try {
    if (&spring != &s.WorkSpring) std::memcpy(&s.WorkSpring, &spring, sizeof s.WorkSpring);
    const std::string path = TargetPath(s, selector, fileName);
    if (path.empty()) return false;
    return s.Platform->WriteFileAtomic(path,
                                       ParamFileText(s.WorkSpring, s.Platform->DecimalSeparator()));
  } catch (...) {
    return false;  // out of memory for a few kilobytes of text: the save did not happen
  }
}

}  // namespace torsvit
