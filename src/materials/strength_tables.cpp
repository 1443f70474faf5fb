// SPDX-License-Identifier: MIT
#include "materials/strength_tables.h"

#include <cctype>
#include <memory>

#include "materials/dbase.h"
#include "materials/strength.h"
#include "text/cp1251.h"
#include "text/short_number.h"

namespace torsvit {

namespace {

// data/derived/SOURCES.md gives the source of each modulus, density and
// wire kind; data/tables/SOURCES.md that of each table's rows. The
// chromium-vanadium steel is allowed a little more of its strength than
// the carbon wires.
constexpr TStrengthTable kTables[] = {
    {"spces001.DBF", "EN 10270-1 SM", 1, "", "", 0, 0, 206000, 7850, TWireKind::ColdDrawn},
    // "Проволока Б-2"
    {"spces002.DBF", "GOST 9389-75 class 2", 2,
     "\xCF\xF0\xEE\xE2\xEE\xEB\xEE\xEA\xE0\x20\xC1\x2D\x32", "Проволока Б-2", 0.3, 0.5, 206000,
     7850, TWireKind::ColdDrawn},
    // "Проволока Б-2А-П"
    {"spces003.DBF", "GOST 9389-75 class 2A", 2,
     "\xCF\xF0\xEE\xE2\xEE\xEB\xEE\xEA\xE0\x20\xC1\x2D\x32\xC0\x2D\xCF", "Проволока Б-2А-П", 0.3,
     0.5, 206000, 7850, TWireKind::ColdDrawn},
    // "51ХФА-Ш"
    {"spces004.DBF", "51ХФА (Cr-V, oil-tempered)", 2, "\x35\x31\xD5\xD4\xC0\x2D\xD8", "51ХФА-Ш",
     0.32, 0.52, 206000, 7800, TWireKind::OilTempered},
};

}  // namespace

std::span<const TStrengthTable> StrengthTables() { return kTables; }

const TStrengthTable* StrengthTableByFile(std::string_view file) {
  for (const TStrengthTable& t : kTables)
    if (SameIgnoringCase(file, t.File)) return &t;
  return nullptr;
}

const TStrengthTable* Type2TableOf(std::string_view material1251) {
  // A name that merely begins like a known one, or uses a Latin look-alike
  // letter, is another material.
  for (const TStrengthTable& t : kTables)
    if (t.Type == 2 && material1251 == t.Material1251) return &t;
  return nullptr;
}

namespace {

// A material name spelt in Latin letters, Cyrillic or a mix of the two
// ("51ХФА-Ш", "51XFA-Ш", "51HFA-Sh"): each Cyrillic letter by its usual
// transliteration, then the spellings of one sound made one ("sh", "kh"
// and a lone "h" as in "51HFA"), in lower case, letters and digits alone.
std::string Spelling(std::string_view name1251) {
  static constexpr const char* kLatin[32] = {
      "a", "b", "v", "g", "d", "e",  "zh", "z",  "i",  "j",    "k", "l", "m", "n", "o",  "p",
      "r", "s", "t", "u", "f", "kh", "c",  "ch", "sh", "shch", "",  "y", "",  "e", "yu", "ya"};
  std::string latin;
  for (const char c : name1251) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0xC0) {
      latin += kLatin[(u - 0xC0) % 32];
    } else if (std::isalnum(u) != 0 && u < 0x80) {
      latin += static_cast<char>(std::tolower(u));
    }
  }
  std::string out;
  for (std::size_t i = 0; i < latin.size(); ++i) {
    const char next = i + 1 < latin.size() ? latin[i + 1] : '\0';
    if ((latin[i] == 's' || latin[i] == 'c' || latin[i] == 'z' || latin[i] == 'k') && next == 'h') {
      out += latin[i] == 's' ? 'w' : latin[i] == 'c' ? 'q' : latin[i] == 'z' ? 'j' : 'x';
      ++i;
    } else {
      out += latin[i] == 'h' ? 'x' : latin[i];
    }
  }
  return out;
}

}  // namespace

const TStrengthTable* Type2TableSpelt(std::string_view name1251) {
  const std::string key = Spelling(name1251);
  if (key.empty()) return nullptr;
  for (const TStrengthTable& t : kTables)
    if (t.Type == 2 && Spelling(t.Material1251) == key) return &t;
  return nullptr;
}

const TStrengthTable* Type2TableNear(std::string_view name1251) {
  if (const TStrengthTable* t = Type2TableSpelt(name1251)) return t;
  // A name the material's begins with ("51ХФА" for "51ХФА-Ш"), however spelt.
  const std::string key = Spelling(name1251);
  if (key.size() < 3) return nullptr;
  const TStrengthTable* found = nullptr;
  for (const TStrengthTable& t : kTables) {
    if (t.Type != 2) continue;
    const std::string other = Spelling(t.Material1251);
    if (other.compare(0, key.size(), key) == 0) {
      if (found != nullptr) return nullptr;  // two begin so: no one suggestion
      found = &t;
    }
  }
  return found;
}

const TStrengthTable* StrengthTableOfRule(int32_t klass, int32_t type, const TRecString& material) {
  switch (StrengthRuleOf(klass, type).Kind) {
    case TStrengthRule::TKind::Table: return &kTables[0];
    case TStrengthRule::TKind::Material:
      return Type2TableOf({reinterpret_cast<const char*>(material.Chars), material.Length});
    default: return nullptr;
  }
}

std::string Type2MaterialNames(std::string_view last) {
  std::string names;
  std::size_t left = 0;
  for (const TStrengthTable& t : kTables) left += t.Type == 2 ? 1 : 0;
  for (const TStrengthTable& t : kTables) {
    if (t.Type != 2) continue;
    if (!names.empty()) names += left == 1 && !last.empty() ? " " + std::string(last) + " " : ", ";
    names += "\"" + std::string(t.Material) + "\"";
    --left;
  }
  return names;
}

std::optional<TStrengthRows> ReadStrengthRows(std::vector<unsigned char> image) {
  TDbfTable table;
  if (!DbfOpenImage(table, std::make_shared<const std::vector<unsigned char>>(std::move(image))) ||
      table.RecordCount <= 0)
    return std::nullopt;
  const int32_t held = DbfHeldCount(table);
  const int32_t rows = held < table.RecordCount ? held + 1 : held;
  TStrengthRows out;
  out.reserve(static_cast<std::size_t>(rows));
  for (int32_t n = 1; n <= rows; ++n) {
    DbfGoTo(table, n);
    out.emplace_back(DbfFieldNumber(table, "DPR"), DbfFieldNumber(table, "RM"));
  }
  return out;
}

namespace {

// The row the rule takes for wire d, or rows.size() when none reaches it.
std::size_t RowOfWire(std::span<const std::pair<double, double>> rows, double d) {
  std::size_t i = 0;
  // "Not below" rather than "at least", as the library's lookup walks:
  // a diameter that cannot be compared stops at the first row.
  while (i < rows.size() && rows[i].first < d) ++i;
  return i;
}

}  // namespace

std::optional<double> RmOfWire(std::span<const std::pair<double, double>> rows, double d) {
  const std::size_t i = RowOfWire(rows, d);
  if (i == rows.size() || !(rows[i].second > 0)) return std::nullopt;
  return rows[i].second;
}

TWireRm RmOfWire(std::span<const std::pair<double, double>> rows, double d, std::string_view file) {
  TWireRm r;
  r.Rm = RmOfWire(rows, d);
  if (r.Rm) return r;
  if (RowOfWire(rows, d) < rows.size())
    r.Why = "no tensile strength: " + std::string(file) + " gives no RM for " + GeneralNumber(d) +
            " mm wire";
  else if (rows.empty())
    r.Why = "no tensile strength: " + std::string(file) + " holds no rows";
  else
    r.Why = GeneralNumber(d) + " mm is thicker than the table's last row, " +
            GeneralNumber(rows.back().first) + " mm";
  return r;
}

}  // namespace torsvit
