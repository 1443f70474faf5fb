/* SPDX-License-Identifier: MIT */
#pragma once

#include <cstdint>

#include "core/state.h"

namespace torsvit {

// Design search over WorkSpring into SpringVariants: 0 at least one
// candidate kept, 1 none, 4 no allowable stress.
uint8_t DesignSearch(TLibState& s);

// The fraction of a coil chosen by ScrolBarNs: 1 -> 0, 2 -> 1/4, 3 -> 1/2,
// 4 -> 3/4; any other choice adds none.
double CoilFraction(int32_t scrolBarNs);

// The design's number of coils for a required n: the whole part of n
// rounded up to a quarter coil (a quarter within 0.0001 below n counts),
// plus the chosen fraction; an n that is a whole number already stays.
double RoundCoils(double n, double fraction);

}  // namespace torsvit
