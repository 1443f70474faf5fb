/* SPDX-License-Identifier: MIT */
#pragma once

#include <cstdint>

#include "core/state.h"

namespace torsvit {

// The three user calculations over WorkSpring: 0 admissible, 1 not.
uint8_t UserCalcWire(TLibState& s);
uint8_t UserCalcPitch(TLibState& s);
uint8_t UserCalcCoils(TLibState& s);

}  // namespace torsvit
