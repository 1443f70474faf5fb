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

namespace torsvit::cli {

struct TSizeOption {
  const char* Name;   // without the leading "--"
  const char* Value;  // "NUMBER", "LIST" ...; nullptr for a flag
  const char* Meaning;
  const char* Group;
};

// The most combinations a search tries unless --max-combinations says
// otherwise. Every search over the whole catalogue with the default coil
// steps and all four materials fits, with outer diameters in steps of
// 0.1 mm up to 1000 mm (4 × 62 × 10⁴ × 4000 ≈ 10¹⁰); at the screen's
// few nanoseconds for a combination it must work through one by one, the
// worst such search takes about a minute of one core, most far less.
constexpr double kDefaultMaxCombinations = 1e10;

// The options of `torsvit size`, in the order --help lists them.
std::span<const TSizeOption> SizeOptions();

// What the library's verification of a spring is asked with.
struct TLibraryAsk {
  std::optional<double> rGhd, InpTau;
  std::optional<int> Klass;
};

struct TSizeRequest {
  TSizingTask Task;
  std::vector<std::string> TableFiles;  // per material: "spces001.DBF", or "" for an own Rm
  // Grades a group brought in that the search leaves out, each with why
  // ("ASTM A227: no density found, --Ro gives one").
  std::vector<std::string> LeftOut;
  int Top = 10;
  bool All = false, Explain = false, VerifyWithLibrary = false;
  TFormat Format = TFormat::Table;
  task::TUnits Units = task::TUnits::Si;  // of the numbers typed and of the table shown
  std::optional<std::string> Report;
  // The manufacturing drawing of the spring ranked Rank (from 1).
  std::optional<std::string> Drawing;
  std::string DrawingFormat, DrawingNumber, Paper = "a4";
  int Rank = 1;
  int Jobs = 0;
  std::string TablesDir;
  TLibraryAsk Library;
  std::string CommandLine;
  // How the outer diameters were chosen, for the headline.
  std::string OuterText;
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

// The ranked list as JSON: what `size --format json` prints and the
// server answers.
nlohmann::ordered_json SizeJson(const TSizeRequest& request, const TSizeAnswer& answer);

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
