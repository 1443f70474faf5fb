#pragma once

#include <cstdint>

#include "core/state.h"

namespace torsvit {

// Verification of the spring in WorkSpring: 0 admissible, 4..8 the test
// that failed.
uint8_t VerifySpring(TLibState& s);

}  // namespace torsvit
