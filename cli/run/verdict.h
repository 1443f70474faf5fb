/* SPDX-License-Identifier: MIT */
// The engineer's verdict beside the library's own result: the figures and
// checks of the standard-based module for every spring a result shows, in
// each output of the command. The library's answer keeps its words; every
// line here says which of the two answers it is.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine.h"
#include "run/calls.h"

namespace torsvit::cli {

struct TStandardShown {
  int Row = 0;  // design: the candidate's row; 0 for verify and user
  TStandardResult Result;
};

// The strength tables the standard-based check reads its Rm from, read
// through a platform: each table is opened and its rows read once, for as
// long as the object lives. One outcome has one of its own; a batch's
// worker keeps one for the batch, whose tables stay as they were at its
// start.
class TRmTables {
 public:
  explicit TRmTables(TPlatform& p);
  ~TRmTables();
  TRmTables(const TRmTables&) = delete;
  TRmTables& operator=(const TRmTables&) = delete;

  // The rows of the table at path, or null when it cannot be read.
  const TStrengthRows* Rows(const std::string& path);

 private:
  TPlatform& platform_;
  std::map<std::string, std::optional<TStrengthRows>> tables_;
};

// The standard-based result of each spring the outcome offers: every kept
// design candidate; the task's own spring in verify and user, whatever
// the library's code (its figures depend on the task alone).
// Of the first `most` springs alone, where a writer shows no more of them.
std::vector<TStandardShown> StandardOutcome(const TOutcome& o, TRmTables& tables,
                                            std::size_t most = SIZE_MAX);
// The same with the strength table read from the files.
std::vector<TStandardShown> StandardOutcome(const TOutcome& o);

// The input of the standard-based module for the task's own spring, or
// for a design candidate `row`; the tensile strength from the task's Rm,
// else by the strength tables' rule (RmOfWire) from the table the task's
// material reads.
TStandardInput StandardInputOf(const TOutcome& o, const TSpringRec* row);

// "library: admissible by its own tests; EN 13906-3: fails: stress at M0
// is 6.25 × the allowable 0.7·Rm (6999 > 1120 N/mm²)".
// In the record's units unless u says another (the text output's own;
// JSON and the report keep the record's).
std::string VerdictHeadline(const TOutcome& o, const TStandardResult* r,
                            task::TUnits u = task::TUnits::Si);

// The figures and the Verdict block for a terminal; colour marks fail in
// red and pass in green.
std::string StandardText(const TOutcome& o, const std::vector<TStandardShown>& all, bool colour);

// The figures of the load's direction and the legs in sentences, one a
// line, each line indented by four spaces and ended: the stress without
// the correction q at the most loaded point, an opening load's outer
// diameters, the legs' bend corrections and stress.
// Their figures in units u.
std::string StandardGeometryLines(const TStandardResult& r, task::TUnits u = task::TUnits::Si);
// "tolerances: R 1.2 … 1.4 N·mm/°; M1 …": the rate's range and each working
// point's worst-case band in units u; "" without tolerances.
std::string ToleranceLine(const TStandardResult& r, task::TUnits u = task::TUnits::Si);

// A check's sentence with its value and limit in units u (its reason's
// own figures stay the record's).
std::string CheckSentenceIn(const TStandardCheck& c, task::TUnits u);

// The "standard" object of the JSON, written straight as text in the
// bytes DumpJson gives for it.
void AppendStandardJson(const TStandardResult& r, std::string& out);

// The working point with the largest moment, the limit moment M3 aside:
// where the spring is most stressed, most wound up and longest; none when
// the result has no working point.
const TStandardPoint* MostLoadedPoint(const TStandardResult& r);

// The CSV columns after the record's fields, and one spring's cells.
std::string StandardCsvHeader();
std::string StandardCsvCells(const TStandardResult& r);

// What the exit status answers: the whole answer (the library's and the
// verdict's), every shown spring alike, or the library's code alone.
enum class TExitRule { Answer, Strict, LibraryOnly };

// The one answer a result leads with: pass only when the library admits
// the spring and the verdict passes it (a design: when one of its kept
// candidates passes); the exit status that goes with it; and the headline
// that says which answer speaks.
struct TOverallAnswer {
  TVerdict Verdict = TVerdict::Fail;
  int Exit = 1;
  std::string Headline;  // "Not admissible: EN 13906-3 fails it: stress at M0 is ..."
};
TOverallAnswer OverallAnswer(const TOutcome& o, const std::vector<TStandardShown>& all,
                             TExitRule rule = TExitRule::Answer);

// The working moments of the task above the library's own limit moment
// M3 of spring r: "M0 is 2.507 × the library's limit moment M3 718.1 N·mm";
// empty when none is.
std::vector<std::string> LibraryLimitNotes(const TOutcome& o, const TSpringRec& r);

}  // namespace torsvit::cli
