/* SPDX-License-Identifier: MIT */
// What each input means to a designer beyond its one-line meaning: the
// strength each class and type takes, the coils that are added, the coil
// fraction. Worked from the library's own rules, so help, README and
// report say what the calculations do.
#pragma once

#include <string>

#include "torsvit/torsvit.h"

namespace torsvit::cli {

// The explanation of input `name`, "" when its meaning says it all. With
// a task, class and type also say what this task's pair takes.
std::string InputExplanation(const std::string& name, const TInputRec* task = nullptr);

}  // namespace torsvit::cli
