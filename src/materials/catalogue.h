#pragma once

#include <string>
#include <string_view>

#include "boundary/state.h"

namespace torsvit {

// The catalogue wire diameter for a computed diameter x, one catalogue step
// above LastDiameter once a candidate has been stored; 0 when none fits.
double StandardWireDiameter(TLibState& s, double x);

// x rounded half up to `decimals`, right-aligned with blanks to `width`.
std::string FormatFixed(double x, int width, int decimals);

// Leading blanks skipped, commas read as points; empty gives 0.
double TextToNumber(std::string_view text);

}  // namespace torsvit
