/* SPDX-License-Identifier: MIT */
// The pieces every check of the verdict is made of, shared by the files
// that hold the checks: a figure as the sentences show it, a check that
// could not run, one the task does not call for, and a comparison.
#pragma once

#include <string>

#include "types/standard.h"

namespace torsvit::checks {

// "1043", "6.96", "-" for a figure that is not a number.
std::string Number(double v);

bool Finite(double v);
bool Positive(double v);

TStandardCheck NotChecked(TCheckId id, std::string name, std::string reason);
// A check the task does not call for: its "not checked" leaves the
// verdict alone.
TStandardCheck NotAsked(TCheckId id, std::string name, std::string reason);
// Value against limit by relation ("<=", "<", ">="); not checked when
// either is not a finite number.
TStandardCheck Compare(TCheckId id, std::string name, double value, const char* relation,
                       double limit, std::string unit);

}  // namespace torsvit::checks
