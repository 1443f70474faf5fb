/* SPDX-License-Identifier: MIT */
#pragma once

#include "core/state.h"

namespace torsvit {

// Anything not clearly positive counts as absent: the value when it is
// strictly above limit, otherwise 0 (NaN included).
double ZeroIfSmall(double value, double limit);

// Copies the task from WorkInput into the cleared WorkSpring, field by
// field, each double through ZeroIfSmall(·, 0.0001). False when a fault
// ended it early.
bool TransferInput(TLibState& s);

// Copies a record string by its length byte only; the rest of dst is left
// as it was.
void CopyRecString(TRecString& dst, const TRecString& src);

}  // namespace torsvit
