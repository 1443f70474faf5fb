/* SPDX-License-Identifier: MIT */
// Sizing by the standard: every catalogue wire, every outer diameter of a
// grid and every coil count in the designer's fraction steps, for each
// material, judged by the same checks as the engineer's verdict
// (StandardVerdict) and ranked by an objective. It is the command's own
// search and knows nothing of the library's design walk: no cap on the
// twist, no index table, no stop at a first refusal.
//
// The search screens each combination with the verdict's own formulas,
// cheapest check first, and leaves a combination whose figure lies within
// a hair of a limit to StandardVerdict itself, so that what it keeps is
// exactly what the verdict passes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "standard.h"
#include "types/sizing.h"

namespace torsvit {

// "index", "strength", ...: the name of what refused a combination.
const char* SizingCheckName(TSizingCheck c);

// The ranking: the objective, then the lighter, the smaller, the thinner
// wire, the fewer coils, the earlier material; no two springs tie.
bool RanksBefore(const TSizingSpring& a, const TSizingSpring& b);

// Empty when the task can be searched, else what is wrong, naming the
// input ("Tolerance: must lie between 0 and 0.5").
std::string SizingTaskProblem(const TSizingTask& task);

// The combinations a search of the task tries (its Tried, known before
// it runs): materials × wires × outer diameters × coil counts. The task
// must have no problem.
double SizingCombinations(const TSizingTask& task);

// The outer diameters and the coil counts of the task's grids.
std::array<int64_t, 2> SizingGrids(const TSizingTask& task);

// The task must have no problem.
TSizingResult SizeSprings(const TSizingTask& task, const TSizingOptions& options = {});

// The verdict's input for one spring of the search, and its verdict.
TStandardInput SizingInput(const TSizingTask& task, const TSizingSpring& spring);

// The working angle from M1 to M2 asked, in degrees.
double AskedAngle(const TSizingTask& task);

// The working angle from M1 to M2 a spring of this rate gives, degrees.
double WorkingAngleOf(const TSizingTask& task, double rate);

// Whether the search keeps a spring of this verdict: a pass, or outside
// the standard's scope when the task asks for springs outside it.
bool SizingAdmits(const TSizingTask& task, TVerdict verdict);

// The sizing's own checks of a spring (index range, inside the standard's
// scope unless asked otherwise, and working angle)
// after the verdict's: the first refusing one, or nullopt when it passes
// them. The verdict must have been made on SizingInput of the spring.
std::optional<TSizingCheck> SizingOwnCheck(const TSizingTask& task, const TSizingSpring& spring,
                                           const TStandardResult& verdict);

// Every check a spring fails, the sizing's own and the verdict's, in the
// order the search tries them; empty when it passes.
std::vector<TSizingCheck> SizingFailures(const TSizingTask& task, const TSizingSpring& spring);

// The check that binds, the one whose removal admits springs: with none
// admissible, the check that refuses the most springs alone (Admits of
// them, the best ranked as Spring); else the one whose removal admits the
// best ranked spring, when that ranks ahead of the best admissible one
// (the working angle only when no other check does). nullopt when no
// check refuses a spring alone.
std::optional<TSizingRefusal> BindingCheck(const TSizingTask& task, const TSizingResult& result);

// The objective's figure of a spring: mass in kg, outer diameter or body
// length at M2 in mm, or the deviation of its working angle from the asked
// one as a share of it (without sign).
double ObjectiveOf(TSizingObjective o, double mass, double outer, double body, double deviation);

// How far a working angle misses the asked one, as a signed share of it.
double AngleDeviation(const TSizingTask& task, double stroke);

}  // namespace torsvit
