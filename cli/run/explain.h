/* SPDX-License-Identifier: MIT */
// Why the design search kept, passed over or rejected each catalogue wire
// it tried, and why it stopped where it did: the trial log of the search
// turned into rows a designer reads.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine.h"
#include "rulebook.h"

namespace torsvit::cli {

enum class TTrialEnd { Kept, NotKept, Rejected };

struct TExplainRow {
  TDesignTrial Trial;  // what the search computed, as far as it got
  TTrialEnd End = TTrialEnd::Rejected;
  const char* Test = "";      // the test that decided: "index", "T3", "M3 > M2"...
  std::string Reason;         // "index 2.96 ≤ 3", "T3 371.2° > 360°", "M3 1363.5 > M2 1000"
  int32_t OverwrittenBy = 0;  // not kept: the later trial that reused its row, 0 if none
  int32_t SameWireAs = 0;     // the earlier stored trial with this very wire, 0 if none
};

struct TExplanation {
  std::vector<TExplainRow> Rows;
  int32_t Repeats = 0;  // trials left out because they would repeat the last rejection
  std::string Ending;   // why the search stopped, in one sentence
};

// The explanation of one search from its trials, in the order they were
// made, and the count of trials the search did not make.
// Its reasons' figures in units u (the JSON's in the record's).
TExplanation ExplainDesign(std::span<const TDesignTrial> trials, int32_t repeats,
                           task::TUnits u = task::TUnits::Si);

// "kept", "not kept", "rejected".
const char* TrialEndName(TTrialEnd e);

// The number in at most `digits` significant digits, without exponent for
// the magnitudes of springs, and without trailing zeros: "2.96", "371.2".
std::string ShortNumber(double v, int digits = 5);

// How every text and CSV output of the command spells a number that is
// not finite: "nan", "inf", "-inf", as C's and Python's readers take them
// back. (JSON has no such numbers and gives null; the parameter file keeps
// its own format's spelling.)
std::string NonFiniteText(double v);

// The explanation as a table for a terminal, one trial a line.
void PrintExplanation(std::ostream& out, const TExplanation& e, task::TUnits u = task::TUnits::Si);

nlohmann::ordered_json ExplanationJson(const TExplanation& e);
// The same as JSON text (the one definition: the tree is read from it).
void AppendExplanationJson(const TExplanation& e, std::string& out);

}  // namespace torsvit::cli
