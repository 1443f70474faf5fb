#pragma once

#include "core/state.h"

namespace torsvit {

// Strength of the task's wire material (N/mm²) for wire diameter d (mm),
// from WorkInput's UseInpTau/InpTau, class, type and material; 0 when there
// is none.
double MaterialStrength(TLibState& s, double d);

// The strength table MaterialStrength reads for this task ("spces001.DBF"
// and so on), or null when its rule reads none: the designer's own
// strength, a fixed figure, no rule, or a type-2 material without a table.
const char* StrengthTableFile(const TInputRec& in);

}  // namespace torsvit
