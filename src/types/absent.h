/* SPDX-License-Identifier: MIT */
// What counts as no value at all, throughout the calculations and in the
// command that shows their figures.
#pragma once

namespace torsvit {

// A value of this or less counts as absent: the transfer turns such inputs
// into 0, and the calculations test against it before they divide by a
// value or accept it.
constexpr double kAbsent = 0.0001;

}  // namespace torsvit
