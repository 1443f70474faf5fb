/* SPDX-License-Identifier: MIT */
#pragma once

#include <cstdint>

#include "core/state.h"

namespace torsvit {

// The largest twist a verified spring of n coils may take at its limit
// moment grows with the fourth root of n: T3 <= kTwistPerRootCoil·n^(1/4).
constexpr double kTwistPerRootCoil = 123.1;

// That limit for n coils, in degrees; 0 for no coils.
double TwistLimit(double coils);

// Verification of the spring in WorkSpring: 0 admissible, 4..8 the test
// that failed.
uint8_t VerifySpring(TLibState& s);

}  // namespace torsvit
