/* SPDX-License-Identifier: MIT */
// The pieces every check of the verdict is made of, shared by the files
// that hold the checks: a figure as the sentences show it, a check that
// could not run, one the task does not call for, and a comparison.
#pragma once

#include <string>
#include <string_view>

#include "types/standard.h"

namespace torsvit::checks {

// "1043", "6.96", "-" for a figure that is not a number.
std::string Number(double v);

bool Finite(double v);
bool Positive(double v);

// A name of constant parts ("stress at ", a point's name): the views
// must outlive the check, so each is a literal or a point's fixed name.
inline TCheckName Named(std::string_view a, std::string_view b = {}, std::string_view c = {},
                        std::string_view d = {}) {
  return TCheckName{{a, b, c, d}};
}

// The reason is a constant or a view of the basis' NoRm; the verdict
// copies the task's own text where a check holds it (StandardVerdict).
TStandardCheck NotChecked(TCheckId id, TCheckName name, std::string_view reason);
// A check the task does not call for: its "not checked" leaves the
// verdict alone.
TStandardCheck NotAsked(TCheckId id, TCheckName name, std::string_view reason);
// Value against limit by relation ("<=", "<", ">="); not checked when
// either is not a finite number.
TStandardCheck Compare(TCheckId id, TCheckName name, double value, std::string_view relation,
                       double limit, std::string_view unit);

}  // namespace torsvit::checks
