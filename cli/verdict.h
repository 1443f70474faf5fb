/* SPDX-License-Identifier: MIT */
// The engineer's verdict beside the library's own result: the figures and
// checks of the standard-based module for every spring a result shows, in
// each output of the command. The library's answer keeps its words; every
// line here says which of the two answers it is.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "calls.h"
#include "engine.h"

namespace torsvit::cli {

struct TStandardShown {
  int Row = 0;  // design: the candidate's row; 0 for verify and user
  TStandardResult Result;
};

// The standard-based result of each spring the outcome offers: every kept
// design candidate; the task's own spring in verify and user, whatever
// the library's code (its figures depend on the task alone).
std::vector<TStandardShown> StandardOutcome(const TOutcome& o);

// The input of the standard-based module for the task's own spring, or
// for a design candidate `row`; the tensile strength from the task's Rm,
// else the "RM" of the strength table record the library's lookup uses.
TStandardInput StandardInputOf(const TOutcome& o, const TSpringRec* row);

// "library: admissible by its own tests; EN 13906-3: fails: stress at M0
// is 6.25 × the allowable 0.7·Rm (6999 > 1120 N/mm²)".
std::string VerdictHeadline(const TOutcome& o, const TStandardResult* r);

// The figures and the Verdict block for a terminal; colour marks fail in
// red and pass in green.
std::string StandardText(const TOutcome& o, const std::vector<TStandardShown>& all, bool colour);

// The "standard" object of the JSON.
nlohmann::ordered_json StandardJson(const TStandardResult& r);

// The CSV columns after the record's fields, and one spring's cells.
std::string StandardCsvHeader();
std::string StandardCsvCells(const TStandardResult& r);

// True when a spring the outcome shows fails its standard-based verdict
// (for --strict; "not checked" is no failure).
bool StandardFails(const std::vector<TStandardShown>& all);

}  // namespace torsvit::cli
