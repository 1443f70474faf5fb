#pragma once

#include "boundary/state.h"

namespace torsvit {

// Strength of the task's wire material (N/mm²) for wire diameter d (mm),
// from WorkInput's UseInpTau/InpTau, class, type and material; 0 when there
// is none.
double MaterialStrength(TLibState& s, double d);

}  // namespace torsvit
