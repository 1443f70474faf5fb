/* SPDX-License-Identifier: MIT */
// torsvit size: from working points, constraints and materials to a
// ranked list of the springs that pass every check of the standard-based
// verdict, by the command's own search (the library's design walk is not
// involved). The options are plain texts by name, so that the command
// line, a task file and the tests build a request alike.
#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/size_report.h"
#include "engine.h"
#include "io/task.h"
#include "render/output.h"
#include "size_request.h"

namespace torsvit::cli {

// The options of `torsvit size`, their rules and the search they make
// are the sizing's rule book (size_request.h), shared with the context
// library; the command adds its output.
using sizing::kDefaultMaxCombinations;
using sizing::SizeOptions;
using sizing::TSizeOption;

// What the library's verification of a spring is asked with.
struct TLibraryAsk {
  std::optional<double> rGhd, InpTau;
  std::optional<int> Klass;
};

// The search as its options ask it (the task, its materials' tables and
// what a group left out, --top, --jobs, the headline's outer diameters),
// and what the command shows of it and how.
struct TSizeRequest : sizing::TSizeSearch {
  bool All = false, Explain = false, VerifyWithLibrary = false;
  TFormat Format = TFormat::Table;
  std::optional<std::string> Report;
  // The manufacturing drawing of the spring ranked Rank (from 1).
  std::optional<std::string> Drawing;
  std::string DrawingFormat, DrawingNumber, Paper = "a4";
  int Rank = 1;
  std::string TablesDir;
  TLibraryAsk Library;
  std::string CommandLine;
  // What the request took from another command's task or result.
  std::vector<std::string> Notes;
  // The server's: ends the search early (TSizingOptions::Stop).
  std::function<bool()> Stop;
};

// The request of the option texts given (name without "--" → text; a flag
// is "1"), after the keys of a task file (`task` may be null; the command
// line wins). Reads the wire catalogue and the strength tables from
// tablesDir. Throws TInputError naming the option and what is wrong.
TSizeRequest BuildSizeRequest(const std::map<std::string, std::string>& options,
                              const nlohmann::json* task, const std::string& tablesDir);

// The library's own verification of one listed spring.
struct TLibraryRow {
  uint8_t Code = 0;
  std::string Meaning, Why;
  TSpringRec Spring{};
};

// What a sizing found: the search's result and all that its outputs show.
struct TSizeAnswer {
  TSizingResult Result;
  std::vector<TStandardResult> Verdicts;  // of Result.Best, in rank order
  std::vector<TLibraryRow> Library;       // per rank, with VerifyWithLibrary
  TParetoFronts Fronts;                   // of every admissible spring, with a report
};

// What a caller watches while the search runs; either may be empty.
struct TSizeWatch {
  std::function<void(const TSizingSpring&)> Admissible;  // each admissible spring as found
  std::function<void(double share)> Progress;            // the share of the search done
};

// The search of a request and the verdicts (and the library's
// verifications) of its best springs; writes nothing.
TSizeAnswer SizeAnswer(const TSizeRequest& request, const TSizeWatch& watch = {});

// The ranked list as JSON text laid out two spaces a level, its line
// ended: what `size --format json` prints and the server answers.
std::string SizeJson(const TSizeRequest& request, const TSizeAnswer& answer);

// The HTML page of --report for an answer: ranked table, checks, Pareto
// fronts, side view.
std::string SizeReportPage(const TSizeRequest& request, const TSizeAnswer& answer);

// Runs the search and writes its answer to out (the ranked list, or with
// --all every admissible spring as it is found) and its messages and
// progress bar to err. Exit status: 0 when a spring passes, 1 when none
// does, 2 when the report cannot be written.
int RunSize(const TSizeRequest& request, std::ostream& out, std::ostream& err, bool colour,
            bool progress);

}  // namespace torsvit::cli
