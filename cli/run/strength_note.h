/* SPDX-License-Identifier: MIT */
// Why a calculation met a strength of 0: the library then rejects the
// spring with a code that speaks of its twist or its stress, not of the
// material, and the user needs to know which table or field to mend.
#pragma once

#include <string>

#include "engine.h"

namespace torsvit::cli {

// Why the file at path cannot be used as a table, in words ("it holds
// more than 16 MiB", "it is a folder", the system's reason), or empty
// when it can be read.
std::string TableFileProblem(const std::string& path);

// Why the strength of the task's material for the wire (mm) is 0, as the
// library's lookup finds it in the tables of dir; empty when it is not 0.
std::string WhyStrengthIsZero(TPlatform& p, const std::string& dir, const TInputRec& task,
                              double wire);

}  // namespace torsvit::cli
