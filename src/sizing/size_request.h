/* SPDX-License-Identifier: MIT */
// The rule book of a sizing search, written once for every door (the
// torsvit command's size and its server, the context library's
// torsvit_size, the Python package): the options by name with what each
// takes and means, how their texts become a search (defaults, ranges,
// units, the materials and their groups, the tables read), the search's
// size against its budget, and the row a listed spring is shown as. A
// refusal is a value naming the option and the sentence, in the words
// the command prints.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "../task/rulebook.h"
#include "../types/platform.h"
#include "../types/sizing.h"

namespace torsvit::sizing {

// The groups of the options, as `torsvit size --help` heads them.
inline constexpr const char* kPointsGroup = "Working points";
inline constexpr const char* kSpaceGroup = "Constraints";
inline constexpr const char* kSearchGroup = "Search";
inline constexpr const char* kOutputGroup = "Output";

struct TSizeOption {
  const char* Name;   // without the leading "--"
  const char* Value;  // "NUMBER", "LIST" ...; nullptr for a flag
  const char* Meaning;
  const char* Group;
  // Read by the search itself (ParseSizeSearch and ResolveSizeSearch);
  // the others belong to the command's output, and a door without one
  // refuses them.
  bool Searched;
  // The whole numbers a whole-number option takes, least to most; both 0
  // for any other option.
  int Least = 0;
  int Most = 0;
};

// The most combinations a search tries unless --max-combinations says
// otherwise. Every search over the whole catalogue with the default coil
// steps and all four materials fits, with outer diameters in steps of
// 0.1 mm up to 1000 mm (4 × 62 × 10⁴ × 4000 ≈ 10¹⁰); at the screen's
// few nanoseconds for a combination it must work through one by one, the
// worst such search takes about a minute of one core, most far less.
inline constexpr double kDefaultMaxCombinations = 1e10;

// Every option of size, in the order --help lists them; one by name.
std::span<const TSizeOption> SizeOptions();
const TSizeOption* FindSizeOption(std::string_view name);

// The record's unit of an option: its task field's, else the one its
// meaning names ("[mm]"), else "".
std::string SizeOptionUnit(std::string_view name);

// "spces001, spces002, spces003, spces004": the shipped strength tables
// as --materials names them, with sep between.
std::string MaterialNames(const char* sep);

// The option texts by name (without "--"); a flag given is "1".
using TSizeTexts = std::map<std::string, std::string>;

// One option's text read by its rule: a number in the option's unit and
// the texts' --units; a whole number from lo to hi; a flag 0 or 1
// ("true", "false"); the units themselves.
task::TStatusOr<double> SizeNumber(const TSizeTexts& texts, const std::string& name);
task::TStatusOr<int> SizeWhole(const TSizeTexts& texts, const std::string& name, int lo, int hi);
task::TStatusOr<bool> SizeFlag(const TSizeTexts& texts, const std::string& name);
task::TStatusOr<task::TUnits> SizeUnits(const TSizeTexts& texts);

// The materials asked: an own strength, or strength tables by file and
// named grades; read from the tables folder by ResolveSizeSearch.
struct TMaterialChoice {
  std::optional<double> Rm, E, Ro;
  std::vector<std::string> Files;          // the strength tables, each once, in the order asked
  std::vector<const TGrade*> Grades;       // the named grades, each once, in the order asked
  std::vector<const TGrade*> Grouped;      // of those, the ones a group brought in
  std::optional<double> WireMin, WireMax;  // the catalogue's wires taken, mm
};

// A search as its options ask it.
struct TSizeSearch {
  TSizingTask Task;
  TMaterialChoice Choice;
  int Top = 10;
  int Jobs = 0;                           // 0: one per core
  task::TUnits Units = task::TUnits::Si;  // of the numbers typed
  // How the outer diameters were chosen, for the headline.
  std::string OuterText;
  // Once resolved: per material of the task, its strength table file
  // ("spces001.DBF", or "" for an own Rm or a grade); and the grades a
  // group brought in that the search leaves out, each with why ("ASTM
  // A227: no density found, --Ro gives one").
  std::vector<std::string> TableFiles;
  std::vector<std::string> LeftOut;
};

// Parse: every search option's text to its value (the working points,
// the materials asked, the outer diameters, the spring's limits, --top
// and --jobs), a misspelt or contradictory one named before any file is
// read. Options the search does not read are not looked at.
task::TStatusOr<TSizeSearch> ParseSizeSearch(const TSizeTexts& texts);

// Resolve, validate and budget a parsed search: the strength tables and
// the wire catalogue read from tablesDir (with its trailing separator)
// through platform, the task as a whole checked, and its combinations
// held to --max-combinations. groupedGradesNeedStrength: a grade a group
// brings in is left out, as the library's own verification, asked for
// without an own strength, cannot take it. Nullopt when it can run.
std::optional<task::TRefusal> ResolveSizeSearch(TSizeSearch& search, const TSizeTexts& texts,
                                                TPlatform& platform, const std::string& tablesDir,
                                                bool groupedGradesNeedStrength = false);

// Both, for a door that has no options of its own: every text must name
// a search option (an option of the command's output is refused).
task::TStatusOr<TSizeSearch> BuildSizeSearch(const TSizeTexts& texts, TPlatform& platform,
                                             const std::string& tablesDir);

// One spring of the list as every door shows it, in the record's units.
struct TSizeRow {
  int Material = 0;  // index into the task's materials
  double Wire = 0, OuterDiameter = 0, Coils = 0;
  double Index = 0, Rate = 0;
  double WorkingAngle = 0;    // from M1 to M2, degrees
  double AngleDeviation = 0;  // from the asked one, signed percent
  double AngleM2 = 0, StressM2 = 0, Allowable = 0;
  double InnerDiameterM2 = 0, BodyLengthM2 = 0;
  double Mass = 0;  // kg
  TVerdict Verdict = TVerdict::Pass;
};

// The row of a spring of the search, from its verdict (made on
// SizingInput of the spring).
TSizeRow SizeRowOf(const TSizingTask& task, const TSizingSpring& spring,
                   const TStandardResult& verdict);

}  // namespace torsvit::sizing
