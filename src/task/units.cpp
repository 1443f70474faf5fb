// SPDX-License-Identifier: MIT
// The units a designer may type or read: the record's own (mm, N, N·mm,
// N/mm², kg/m³) and the inch-pound ones, each kind of quantity once, and
// every symbol that may follow a number with how many record units it is.
// The command, the server's page and the Python package all take their
// conversions from here.
#include <charconv>
#include <cmath>
#include <cstring>

#include "rulebook.h"

namespace torsvit::task {

namespace {

// The exact definitions of the inch, the pound-force and the pound
// (data/derived/SOURCES.md names their source).
constexpr double kInch = 25.4;                   // mm
constexpr double kPoundForce = 4.4482216152605;  // N
constexpr double kPound = 0.45359237;            // kg

constexpr TQuantity kQuantities[] = {
    {"length", "mm", "in", kInch},
    {"force", "N", "lbf", kPoundForce},
    {"moment", "N·mm", "lbf·in", kPoundForce* kInch},
    {"stress", "N/mm²", "psi", kPoundForce / (kInch * kInch)},
    {"density", "kg/m³", "lb/in³", kPound / (kInch * kInch * kInch) * 1e9},
    {"rate", "N·mm/°", "lbf·in/°", kPoundForce* kInch},
    {"mass", "kg", "lb", kPound},
    {"mass", "g", "lb", kPound * 1000},
    {"angle", "°", "°", 1},
    // A working temperature stays in degrees Celsius in both systems: the
    // Fahrenheit scale is offset, not a factor, and no field needs it yet.
    {"temperature", "°C", "°C", 1},
    {"frequency", "Hz", "Hz", 1},
};

// Every symbol by the record unit of its kind. Spellings without the
// middle dot and the superscript are there for a keyboard that has
// neither.
constexpr TUnitSymbol kSymbols[] = {
    {"mm", "mm", 1},
    {"cm", "mm", 10},
    {"m", "mm", 1000},
    {"in", "mm", kInch},
    {"N", "N", 1},
    {"kN", "N", 1000},
    {"lbf", "N", kPoundForce},
    {"N·mm", "N·mm", 1},
    {"Nmm", "N·mm", 1},
    {"N*mm", "N·mm", 1},
    {"N·m", "N·mm", 1000},
    {"Nm", "N·mm", 1000},
    {"lbf·in", "N·mm", kPoundForce* kInch},
    {"lbfin", "N·mm", kPoundForce* kInch},
    {"lbf*in", "N·mm", kPoundForce* kInch},
    {"in·lbf", "N·mm", kPoundForce* kInch},
    {"N/mm²", "N/mm²", 1},
    {"N/mm2", "N/mm²", 1},
    {"MPa", "N/mm²", 1},
    {"GPa", "N/mm²", 1000},
    {"psi", "N/mm²", kPoundForce / (kInch * kInch)},
    {"ksi", "N/mm²", 1000 * kPoundForce / (kInch * kInch)},
    {"kg/m³", "kg/m³", 1},
    {"kg/m3", "kg/m³", 1},
    {"g/cm³", "kg/m³", 1000},
    {"g/cm3", "kg/m³", 1000},
    {"lb/in³", "kg/m³", kPound / (kInch * kInch * kInch) * 1e9},
    {"lb/in3", "kg/m³", kPound / (kInch * kInch * kInch) * 1e9},
    {"°", "°", 1},
    {"deg", "°", 1},
    {"N·mm/°", "N·mm/°", 1},
    {"Nmm/deg", "N·mm/°", 1},
    {"lbf·in/°", "N·mm/°", kPoundForce* kInch},
    {"lbfin/deg", "N·mm/°", kPoundForce* kInch},
    {"kg", "kg", 1},
    {"g", "kg", 0.001},
    {"lb", "kg", kPound},
    {"°C", "°C", 1},
    {"degC", "°C", 1},
    {"Hz", "Hz", 1},
};

bool Same(std::string_view a, std::string_view b) { return a == b; }

bool LettersMatch(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The symbols a record unit takes, "mm, cm, m or in".
std::string SymbolList(std::string_view recordUnit) {
  std::vector<std::string_view> all;
  for (const TUnitSymbol& s : kSymbols)
    if (Same(s.Record, recordUnit) && std::strpbrk(s.Symbol, "*") == nullptr)
      all.push_back(s.Symbol);
  std::string out;
  for (std::size_t i = 0; i < all.size(); ++i)
    out += std::string(i == 0 ? "" : i + 1 == all.size() ? " or " : ", ") + std::string(all[i]);
  return out;
}

std::string WithArticle(std::string_view kind) {
  return std::string(kind.front() == 'a' ? "an " : "a ") + std::string(kind);
}

}  // namespace

std::span<const TQuantity> Quantities() { return kQuantities; }
std::span<const TUnitSymbol> UnitSymbols() { return kSymbols; }

const TQuantity* QuantityOf(std::string_view recordUnit) {
  for (const TQuantity& q : kQuantities)
    if (Same(q.Si, recordUnit)) return &q;
  return nullptr;
}

const TUnitSymbol* FindUnitSymbol(std::string_view symbol) {
  for (const TUnitSymbol& s : kSymbols)
    if (Same(s.Symbol, symbol)) return &s;
  // "MPA", "LBF": letter case is no other unit, except where it is one
  // ("m" and "M" are not both units here, nor "n" and "N").
  const TUnitSymbol* found = nullptr;
  for (const TUnitSymbol& s : kSymbols)
    if (LettersMatch(s.Symbol, symbol)) {
      if (found != nullptr) return nullptr;
      found = &s;
    }
  return found;
}

std::optional<TUnits> UnitsByName(std::string_view name) {
  if (name == "si") return TUnits::Si;
  if (name == "us") return TUnits::Us;
  return std::nullopt;
}

TStatusOr<TUnits> DisplayUnitsByName(std::string_view name, std::string_view found) {
  if (const auto u = UnitsByName(name)) return *u;
  return TRefusal{TReason::NotAChoice, kDisplayUnitsKey,
                  std::string(kDisplayUnitsKey) +
                      ": the units the report and drawing show must be \"si\" or \"us\", not " +
                      std::string(found)};
}

const char* UnitsName(TUnits u) { return u == TUnits::Us ? "us" : "si"; }

const char* ShownUnit(std::string_view recordUnit, TUnits u) {
  if (const TQuantity* q = QuantityOf(recordUnit)) return u == TUnits::Us ? q->Us : q->Si;
  return nullptr;
}

double ShownValue(double recordValue, std::string_view recordUnit, TUnits u) {
  const TQuantity* q = QuantityOf(recordUnit);
  return q != nullptr && u == TUnits::Us ? recordValue / q->UsInSi : recordValue;
}

double RecordValue(double shownValue, std::string_view recordUnit, TUnits u) {
  const TQuantity* q = QuantityOf(recordUnit);
  return q != nullptr && u == TUnits::Us ? shownValue * q->UsInSi : shownValue;
}

std::string UnitsOf(std::string_view recordUnit) {
  const TQuantity* q = QuantityOf(recordUnit);
  if (q == nullptr) return std::string(recordUnit);
  if (Same(q->Si, q->Us)) return q->Si;
  return std::string(q->Si) + " or " + q->Us;
}

std::optional<TQuantityText> ReadQuantityText(std::string_view text, std::string_view name,
                                              std::string_view recordUnit) {
  std::string_view t = text;
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  double v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec != std::errc{} || r.ptr == t.data() + t.size()) return std::nullopt;
  std::string_view symbol = t.substr(static_cast<std::size_t>(r.ptr - t.data()));
  while (!symbol.empty() && symbol.front() == ' ') symbol.remove_prefix(1);
  const TUnitSymbol* s = FindUnitSymbol(symbol);
  if (s == nullptr || !std::isfinite(v)) return std::nullopt;
  TQuantityText out;
  const TQuantity* want = QuantityOf(recordUnit);
  const TQuantity* given = QuantityOf(s->Record);
  const std::string number(t.substr(0, static_cast<std::size_t>(r.ptr - t.data())));
  if (want == nullptr) {
    out.Problem = recordUnit.empty()
                      ? std::string(name) + " takes no unit, not " + WithArticle(given->Kind) +
                            " (" + std::string(symbol) + "); give the number alone (" + number + ")"
                      : std::string(name) + " is a number of " + std::string(recordUnit) +
                            " and takes no unit, not " + WithArticle(given->Kind) + " (" +
                            std::string(symbol) + "); give the number alone (" + number + ")";
    return out;
  }
  if (!Same(want->Si, s->Record) && !(Same(want->Kind, given->Kind))) {
    out.Problem = std::string(name) + " takes " + WithArticle(want->Kind) + " (" +
                  UnitsOf(recordUnit) + "), not " + WithArticle(given->Kind) + " (" +
                  std::string(symbol) + ")";
    return out;
  }
  // g and kg: one kind in two record units, met through the pound.
  const double inGiven = v * s->InSi;
  out.Value = Same(want->Si, s->Record) ? inGiven : inGiven / given->UsInSi * want->UsInSi;
  return out;
}

std::string UnknownUnitText(std::string_view name, std::string_view recordUnit) {
  if (QuantityOf(recordUnit) == nullptr) return {};
  return std::string(name) + " takes " + WithArticle(QuantityOf(recordUnit)->Kind) + ": " +
         SymbolList(recordUnit);
}

}  // namespace torsvit::task
