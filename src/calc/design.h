#pragma once

#include <cstdint>

#include "boundary/state.h"

namespace torsvit {

// Design search over WorkSpring into SpringVariants: 0 at least one
// candidate kept, 1 none, 4 no allowable stress.
uint8_t DesignSearch(TLibState& s);

}  // namespace torsvit
