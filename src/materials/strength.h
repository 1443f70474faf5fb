/* SPDX-License-Identifier: MIT */
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/state.h"

namespace torsvit {

// Where the strength of a spring class and type comes from: no rule, a
// fixed figure (N/mm²), a share of "RM" of the general table, or a share
// of the material's own table (type 2, by the material's name).
struct TStrengthRule {
  enum class TKind { None, Fixed, Table, Material };
  TKind Kind = TKind::None;
  double Figure = 0;  // Fixed: the strength; Table: the share of RM
};

TStrengthRule StrengthRuleOf(int32_t klass, int32_t type);

// A type-2 material with a table of its own: its Windows-1251 name, the
// table, and the share of RM for class 1 and class 2.
struct TType2Material {
  std::string_view Name1251;
  const char* File;
  double Class1, Class2;
};

std::vector<TType2Material> Type2Materials();

// Strength of the task's wire material (N/mm²) for wire diameter d (mm),
// from WorkInput's UseInpTau/InpTau, class, type and material; 0 when there
// is none.
double MaterialStrength(TLibState& s, double d);

// The strength table MaterialStrength reads for this task ("spces001.DBF"
// and so on), or null when its rule reads none: the designer's own
// strength, a fixed figure, no rule, or a type-2 material without a table.
const char* StrengthTableFile(const TInputRec& in);

}  // namespace torsvit
