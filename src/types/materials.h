/* SPDX-License-Identifier: MIT */
// The strength tables' data as every part reads it: a table's entry, its
// rows, a wire's strength; the rules on them are the materials module's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torsvit {

// The wire's kind as far as the fatigue figures and the static shares
// tell them apart: patented cold-drawn carbon wire (music wire, EN 10270-1),
// oil-tempered, hard-drawn carbon wire (ASTM A227), and stainless.
enum class TWireKind { Unknown, ColdDrawn, OilTempered, HardDrawn, Stainless };

struct TStrengthTable {
  const char* File;   // in the library folder: "spces002.DBF"
  const char* Grade;  // the wire it lists: "GOST 9389-75 class 2"
  int32_t Type;       // the spring type whose strength rule reads it
  // Type 2: the library's material name that reads it, in Windows-1251
  // (compared whole, by its length) and in UTF-8; empty for the general
  // table, which serves every material of its type.
  std::string_view Material1251;
  const char* Material;
  // Type 2: the share of "RM" the library lets class 1 and class 2 use.
  double Class1, Class2;
  double E, Density;  // N/mm², kg/m³
  TWireKind Kind;
};

// A strength table's rows, (DPR mm, RM N/mm²), in the file's order.
using TStrengthRows = std::vector<std::pair<double, double>>;

// A wire's tensile strength, or why it has none.
struct TWireRm {
  std::optional<double> Rm;  // N/mm²
  std::string Why;           // when there is none, for the checks that need it
};

}  // namespace torsvit
