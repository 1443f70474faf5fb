/* SPDX-License-Identifier: MIT */
#pragma once

#include <string>
#include <string_view>

#include "core/state.h"

namespace torsvit {

// The catalogue wire diameter for a computed diameter x, one catalogue step
// above LastDiameter once a candidate has been stored; 0 when none fits.
double StandardWireDiameter(TLibState& s, double x);

// The diameter the catalogue walk must reach for a computed diameter x:
// x itself before any candidate is stored, then one step (0.1, 0.01 or
// 0.001 by the size of x) above LastDiameter, or LastDiameter itself when
// x is already 0.0001 or more above it.
double CatalogueTarget(double lastDiameter, double x);

// A catalogue diameter as the walk offers it: through FormatFixed with the
// decimals a wire of its size keeps (three below 1 mm, two below 10, one
// above) and read back with TextToNumber.
double OfferedDiameter(double d);

// x rounded half up to `decimals`, right-aligned with blanks to `width`.
std::string FormatFixed(double x, int width, int decimals);

// Leading blanks skipped, commas read as points; empty gives 0.
double TextToNumber(std::string_view text);

}  // namespace torsvit
