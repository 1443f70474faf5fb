/* SPDX-License-Identifier: MIT */
// Why the library refused: its deciding test with the value and the limit,
// in one line, for every refusal of design, verify and user; and the
// library's Windows-1251 warnings in English beside their own words.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "run/calls.h"

namespace torsvit::cli {

// One test of the library's verification or user calculation as it came
// out on this task: "index D1/Dpr1 - 1 = 9 lies in 3…10".
struct TLibraryTest {
  std::string Name;
  std::string Text;
  bool Passed = false;
};

// The tests of a verification or user calculation as the calculation
// reported them (TOutcome::Tests), in its words, up to the one that
// decided (none for design); their figures in units u.
std::vector<TLibraryTest> LibraryTests(const TOutcome& o, task::TUnits u = task::TUnits::Si);

// The deciding test of a refusal in one line ("" when the code is 0), its
// figures in units u.
std::string FailureLine(const TOutcome& o, task::TUnits u = task::TUnits::Si);

// The English of a warning the library shows (in UTF-8), "" for a text it
// does not know.
std::string EnglishWarning(const std::string& warning);

nlohmann::ordered_json LibraryTestsJson(const std::vector<TLibraryTest>& tests);
// The same as JSON text (the one definition: the tree is read from it).
void AppendLibraryTestsJson(const std::vector<TLibraryTest>& tests, std::string& out);

}  // namespace torsvit::cli
