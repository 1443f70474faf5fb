// SPDX-License-Identifier: MIT
#include "sizing/size_request.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <sstream>
#include <utility>

#include "materials/dbase.h"
#include "materials/grades.h"
#include "materials/strength_tables.h"
#include "standard/formulas.h"
#include "standard/sizing.h"
#include "standard/standard.h"
#include "text/short_number.h"

namespace torsvit::sizing {

namespace {

using task::TReason;
using task::TRefusal;

// Inside this file a rule that refuses throws its refusal, so that the
// phases read as the rules they apply; every function of the header
// catches it and hands it on as a value.
struct TRefused {
  TRefusal Refusal;
};

// Takes the text before the field, while TRefusal is built with the field before the text, so the
// two strings change places here. An empty field marks a refusal that belongs to no single option.
// Since it never returns, code after a call may rely on the refused case being gone.
[[noreturn]] void Refuse(TReason reason, std::string text, std::string field = {}) {
  throw TRefused{TRefusal{reason, std::move(field), std::move(text)}};
}

// Bridges the two styles of refusal: the public readers return a status, and the phases want a
// plain value or a throw. The status is taken by value, so moving the refusal or the value out of
// it touches nothing but this copy.
template <class T>
T Take(task::TStatusOr<T> v) {
  if (!v.ok()) throw TRefused{std::move(v.refusal())};
  return std::move(v.value());
}

// Runs the phase to its end or to its first refusal; an empty result means it ran through. Only
// TRefused is caught, so other exceptions pass on to the caller. Whatever the phase had already
// written through its captures stays written after a refusal.
template <class Phase>
std::optional<TRefusal> Refusal(Phase&& phase) {
  try {
    phase();
    return std::nullopt;
  } catch (TRefused& r) {
    return std::move(r.Refusal);
  }
}

std::string Lower(std::string s) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values
  // other than EOF, and a plain char above 127 can be negative.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

const char* MaterialsMeaning() {
  // The options table keeps bare character pointers, so the text must live as long as the program.
  // A static string built once gives c_str() that lifetime; a local one would leave the table
  // pointing at freed memory.
  static const std::string meaning =
      "materials to search, separated by commas: strength tables by file (" + MaterialNames(",") +
      "), named wire grades (torsvit materials) and their groups " + GradeGroupNames() +
      "; all is every table and grade (default spces001)";
  return meaning.c_str();
}

}  // namespace

// Joins the tables in the order StrengthTables() gives them, with sep between the names but not
// before the first or after the last.
std::string MaterialNames(const char* sep) {
  std::string names;
  for (const TStrengthTable& t : StrengthTables()) {
    std::string stem = t.File;
    // Cuts at the first dot and lower-cases the rest, so a file SPCES001.DBF is listed as
    // spces001, the form ParseMaterials accepts. A name without a dot is kept whole, since substr
    // takes npos as "to the end".
    stem = Lower(stem.substr(0, stem.find('.')));
    names += (names.empty() ? "" : sep) + stem;
  }
  return names;
}

// A null second entry marks an option that takes no value. The flag after the group is what
// BuildSizeSearch tests to tell search options from those of the command, and the two last
// numbers, where given, bound the whole numbers ParseSizeSearch reads. The meaning is more than
// help text: SizeOptionUnit takes a number's unit from its square brackets, so rewording one can
// change how that option is read.
std::span<const TSizeOption> SizeOptions() {
  // Made on first use: the materials' meaning lists the tables and the
  // grade groups, which are only there once their own tables are.
  static const TSizeOption table[] = {
      {"M1", "NUMBER", "lower working moment [N·mm] (default: from the free spring)", kPointsGroup,
       true},
      {"M2", "NUMBER", "upper working moment [N·mm]", kPointsGroup, true},
      {"F1", "NUMBER", "lower working force at the arm instead of M1 [N]", kPointsGroup, true},
      {"F2", "NUMBER", "upper working force at the arm instead of M2 [N]", kPointsGroup, true},
      {"Arm", "NUMBER", "lever arm of F1 and F2 [mm]", kPointsGroup, true},
      {"AngleN", "NUMBER", "working angle from M1 to M2 [°]", kPointsGroup, true},
      {"Rate", "NUMBER", "rate instead of the working angle [N·mm/°]", kPointsGroup, true},
      {"tolerance", "PERCENT", "how far the working angle may miss the asked one (default 5)",
       kPointsGroup, true},
      {"D1", "NUMBER", "one outer diameter [mm]", kSpaceGroup, true},
      {"D1-min", "NUMBER",
       "smallest outer diameter [mm] (default with --Arbor: the least that leaves the arbor its "
       "margin)",
       kSpaceGroup, true},
      {"D1-max", "NUMBER", "largest outer diameter [mm]", kSpaceGroup, true},
      {"D1-step", "NUMBER", "step of the outer diameters [mm] (default 0.5)", kSpaceGroup, true},
      {"Arbor", "NUMBER",
       "arbor diameter [mm]; the wound-up spring must leave it the standard's margin", kSpaceGroup,
       true},
      {"BodySpace", "NUMBER", "body length available at M2 [mm]", kSpaceGroup, true},
      {"Bore", "NUMBER",
       "bore (housing) diameter [mm]; the outer diameters searched end there (default --D1-max)",
       kSpaceGroup, true},
      {"Load", "closing|opening",
       "load direction (default closing); an opening load's allowable has no published figure, so "
       "no spring could pass",
       kSpaceGroup, true},
      {"Leg1", "NUMBER", "first leg, from the body to its load point [mm]", kSpaceGroup, true},
      {"Leg2", "NUMBER", "second leg, from the body to its load point [mm]", kSpaceGroup, true},
      {"Clearance", "NUMBER", "gap between neighbouring coils [mm] (default 0: close-wound)",
       kSpaceGroup, true},
      {"d-min", "NUMBER", "thinnest wire to try [mm] (default: the catalogue's thinnest)",
       kSpaceGroup, true},
      {"d-max", "NUMBER", "thickest wire to try [mm] (default: the catalogue's thickest)",
       kSpaceGroup, true},
      {"index-min", "NUMBER", "smallest spring index D/d (default 4)", kSpaceGroup, true},
      {"index-max", "NUMBER", "largest spring index D/d (default 20)", kSpaceGroup, true},
      {"ResursN", "NUMBER", "required load cycles; 10⁴ to 10⁶ adds the fatigue check", kSpaceGroup,
       true},
      {"ShotPeened", "0|1", "1: shot peened (fatigue check)", kSpaceGroup, true},
      {"Winding", "left|right", "winding sense (shown; no figure depends on it)", kSpaceGroup,
       true},
      {"LegRadius1", "NUMBER", "inner bend radius of the first leg [mm]; its stress is checked",
       kSpaceGroup, true},
      {"LegRadius2", "NUMBER", "inner bend radius of the second leg [mm]; its stress is checked",
       kSpaceGroup, true},
      {"LegAngle", "NUMBER",
       "angle between the legs, free [°]; the coil counts become whole turns plus LegAngle/360",
       kSpaceGroup, true},
      {"materials", "LIST", MaterialsMeaning(), kSearchGroup, true},
      {"material", "NAME", "one named wire grade to search (as one item of --materials)",
       kSearchGroup, true},
      {"Rm", "NUMBER", "an own tensile strength for every wire instead of the tables [N/mm²]",
       kSearchGroup, true},
      {"E", "NUMBER", "elastic modulus for every material [N/mm²] (default: the material's)",
       kSearchGroup, true},
      {"Ro", "NUMBER", "density for every material [kg/m³] (default: the material's)", kSearchGroup,
       true},
      {"coil-step", "NUMBER", "step of the coil counts (default 0.25: legs in quarter turns)",
       kSearchGroup, true},
      {"coils-min", "NUMBER", "fewest body coils (default one step)", kSearchGroup, true},
      {"coils-max", "NUMBER", "most body coils (default 1000)", kSearchGroup, true},
      {"outside-scope", nullptr,
       "also keep springs outside the standard's scope (wire over 20 mm, fewer than 2 coils, index "
       "outside 4…20); without it the search stays inside",
       kSearchGroup, true},
      {"objective", "NAME",
       "rank by least mass (default), outer (diameter), body (length) or closest (working angle "
       "nearest the asked one)",
       kSearchGroup, true},
      {"jobs", "N", "worker threads (default: one per core)", kSearchGroup, true, 1, 1024},
      {"max-combinations", "N",
       "the most combinations of material, wire, outer diameter and coil count a search may try "
       "(default 1e10); a larger one is refused before it starts",
       kSearchGroup, true},
      {"tables", "DIR", "folder of the material tables (default: the shipped tables)", kSearchGroup,
       false},
      {"top", "N", "how many springs to list (default 10)", kOutputGroup, true, 1, 100000},
      {"all", nullptr, "stream every admissible spring as it is found (JSON lines or CSV)",
       kOutputGroup, false},
      {"format", "FORMAT", "table (default), json or csv", kOutputGroup, false},
      {"units", "si|us",
       "units of the numbers typed and of the table shown: si (mm, N, N·mm, N/mm², default) or "
       "us (in, lbf, lbf·in, psi); a number may carry its own unit (0.75in); JSON and CSV keep "
       "the record's units",
       kOutputGroup, true},
      {"report", "FILE.html", "write one HTML page: ranked table, checks, Pareto fronts, side view",
       kOutputGroup, false},
      {"drawing", "FILE",
       "write the manufacturing drawing of the spring ranked --rank: svg, dxf or "
       "pdf by the file's extension; step the spring as a solid",
       kOutputGroup, false},
      {"rank", "N", "the rank whose spring --drawing draws (default 1)", kOutputGroup, false},
      {"drawing-format", "svg|dxf|pdf|step", "the drawing's format whatever the file's extension",
       kOutputGroup, false},
      {"paper", "a4|a3", "the drawing's sheet (default a4, landscape)", kOutputGroup, false},
      {"drawing-number", "TEXT", "the drawing number in its title block", kOutputGroup, false},
      {"explain", nullptr,
       "also count the refusals of each check, first and alone, and show the near misses (the "
       "refused springs closest to passing) and why",
       kOutputGroup, false},
      {"verify-with-library", nullptr,
       "also run the library's own verification of each listed spring (needs --rGhd and "
       "--Klass_Spring)",
       kOutputGroup, false},
      {"rGhd", "NUMBER", "the library's allowable stress for --verify-with-library [N/mm²]",
       kOutputGroup, false},
      {"Klass_Spring", "WHOLE", "the library's spring class for --verify-with-library (1, 2, 3)",
       kOutputGroup, false},
      {"InpTau", "NUMBER", "the library's own strength, with --Rm and --verify-with-library",
       kOutputGroup, false},
      {"task", "FILE",
       "JSON task file with these option names as keys, or a task or result of design, verify or "
       "user to start from; - reads standard input",
       kOutputGroup, false},
  };
  return table;
}

// Compares names exactly, case included, and returns null for an unknown one. The pointer leads
// into the static table, so it stays valid for the rest of the program.
const TSizeOption* FindSizeOption(std::string_view name) {
  for (const TSizeOption& k : SizeOptions())
    if (name == k.Name) return &k;
  return nullptr;
}

// A field the task already defines brings its own unit; only other names fall back to the options
// table. There the first bracketed piece of the meaning counts: D1-step, "step of the outer
// diameters [mm] (default 0.5)", gives "mm". An option without brackets, such as coil-step, gives
// an empty unit.
std::string SizeOptionUnit(std::string_view name) {
  if (const task::TField* f = task::FindField(name)) return f->Unit;
  if (const TSizeOption* k = FindSizeOption(name)) {
    const std::string_view m = k->Meaning;
    const std::size_t open = m.find('['), close = m.find(']');
    if (open != std::string_view::npos && close > open)
      return std::string(m.substr(open + 1, close - open - 1));
  }
  return {};
}

task::TStatusOr<task::TUnits> SizeUnits(const TSizeTexts& o) {
  // Without the option the numbers are taken as SI, so absence is a valid answer and not a
  // refusal.
  if (o.count("units") == 0) return task::TUnits::Si;
  const auto u = task::UnitsByName(o.at("units"));
  if (!u)
    return TRefusal{TReason::NotAChoice, "units",
                    "--units: must be si or us, not \"" + o.at("units") + "\""};
  return *u;
}

// The option must be present, because at() throws std::out_of_range for a missing key and the
// refusal handling does not catch that. Units are settled first, so a wrong --units refuses every
// number read through here, whatever the number itself looks like.
task::TStatusOr<double> SizeNumber(const TSizeTexts& o, const std::string& name) {
  auto units = SizeUnits(o);
  if (!units.ok()) return units.refusal();
  // The one number rule of every door, with the unit of the option.
  return task::ReadNumberText(o.at(name), name, SizeOptionUnit(name), "--" + name, true,
                              units.value());
}

// Reads the text as an ordinary number and then demands that it be whole, so both bounds are
// inclusive and the refusal can quote what was typed.
task::TStatusOr<int> SizeWhole(const TSizeTexts& o, const std::string& name, int lo, int hi) {
  auto v = SizeNumber(o, name);
  if (!v.ok()) return v.refusal();
  const double d = v.value();
  // The floor test turns away fractions and NaN, which differs even from itself; infinity equals
  // its own floor but fails the range test. With bounds 1 and 1024, 2.5 is refused since floor
  // gives 2, while 1024 passes. Only after this is the cast to int certain to fit.
  if (d != std::floor(d) || d < lo || d > hi)
    return TRefusal{TReason::NotWhole, name,
                    "--" + name + ": must be a whole number from " + std::to_string(lo) + " to " +
                        std::to_string(hi) + ", not \"" + o.at(name) + "\""};
  return static_cast<int>(d);
}

task::TStatusOr<bool> SizeFlag(const TSizeTexts& o, const std::string& name) {
  // A missing flag counts as off. A present one must be spelled exactly 1, 0, true or false, so
  // "True" is refused and not guessed at.
  if (o.count(name) == 0) return false;
  const std::string& v = o.at(name);
  if (v == "1" || v == "true") return true;
  if (v == "0" || v == "false") return false;
  return TRefusal{TReason::NotZeroOrOne, name, "--" + name + ": must be 0 or 1, not \"" + v + "\""};
}

namespace {

// The texts as the phases read them; a broken rule throws its refusal.
class TTexts {
 public:
  explicit TTexts(const TSizeTexts& o) : o_(o) {}
  bool Has(const char* n) const { return o_.count(n) != 0; }
  // Call it only after Has, as at() throws std::out_of_range for a name that was not given.
  const std::string& Text(const char* n) const { return o_.at(n); }
  double Number(const char* n) const { return Take(SizeNumber(o_, n)); }
  // Only absence yields an empty result. An option that is present but unreadable still throws its
  // refusal, so a typing error cannot pass for "not given".
  std::optional<double> Optional(const char* n) const {
    if (!Has(n)) return std::nullopt;
    return Number(n);
  }
  int WholeIn(const char* n, int lo, int hi) const { return Take(SizeWhole(o_, n, lo, hi)); }
  bool Flag(const char* n) const { return Take(SizeFlag(o_, n)); }

 private:
  // Held by reference, so the texts must outlive this object, and the references Text returns
  // point into the caller's map.
  const TSizeTexts& o_;
};

// Expects a list that is sorted and not empty, since it takes the first and last entries as the
// thinnest and thickest. ReadCatalogue guarantees both.
std::string WireRange(const std::vector<double>& wires) {
  return std::to_string(wires.size()) + " catalogue wires " + ShortNumber(wires.front()) + "…" +
         ShortNumber(wires.back()) + " mm";
}

// Working points: a moment or its force at the arm, and the angle or rate.
void ParseWorkingPoints(const TTexts& o, TSizingTask& t) {
  // Index 0 is the lower working point and index 1 the upper; moments[] uses the same order, and
  // the code below the loop relies on it.
  const struct { const char *Moment, *Force; } pairs[] = {{"M1", "F1"}, {"M2", "F2"}};
  std::optional<double> moments[2];
  for (int i = 0; i < 2; ++i) {
    const auto& p = pairs[i];
    if (o.Has(p.Moment) && o.Has(p.Force))
      Refuse(TReason::Conflict,
             std::string("--") + p.Force + ": both the moment " + p.Moment + " and its force " +
                 p.Force + " are given; give one of them",
             p.Force);
    if (o.Has(p.Force)) {
      if (!o.Has("Arm"))
        Refuse(TReason::Conflict,
               std::string("--") + p.Force + ": a force needs its lever arm; give --Arm (mm)",
               "Arm");
      // The force becomes a moment at once, so the rest of the search knows only moments: F2 = 20
      // N at Arm = 30 mm gives M2 = 600 N·mm. One arm serves both points.
      moments[i] = o.Number(p.Force) * o.Number("Arm");
    } else if (o.Has(p.Moment)) {
      moments[i] = o.Number(p.Moment);
    }
  }
  // The arm is used only to turn a force into a moment, so without a force it would be ignored
  // silently; refusing tells the user that the value had no effect.
  if (o.Has("Arm") && !o.Has("F1") && !o.Has("F2"))
    Refuse(TReason::Conflict, "--Arm: a lever arm without a force; give --F1 or --F2 with it",
           "Arm");
  // Only the upper moment is required. M1 may stay empty, which the task carries on as an optional
  // value.
  if (!moments[1])
    Refuse(TReason::Missing, "M2: missing required input; give --M2 (N·mm) or --F2 (N)", "M2");
  t.M1 = moments[0];
  t.M2 = *moments[1];
  t.Angle = o.Optional("AngleN");
  t.Rate = o.Optional("Rate");
  if (!t.Angle && !t.Rate)
    Refuse(TReason::Missing, "AngleN: missing required input; give --AngleN (°) or --Rate (N·mm/°)",
           "AngleN");
  // Typed as a percentage but stored as a fraction: 5 becomes 0.05. When the option is absent the
  // task keeps the tolerance it was created with.
  if (o.Has("tolerance")) t.Tolerance = o.Number("tolerance") / 100;
}

// Materials: an own strength, or strength tables named by file, grades
// by name and groups of them.
TMaterialChoice ParseMaterials(const TTexts& o) {
  if (o.Has("Rm") && (o.Has("materials") || o.Has("material")))
    Refuse(TReason::Conflict, "--Rm: an own strength replaces the tables; give --Rm or --materials",
           "Rm");
  TMaterialChoice c;
  c.E = o.Optional("E");
  c.Ro = o.Optional("Ro");
  c.WireMin = o.Optional("d-min");
  c.WireMax = o.Optional("d-max");
  // Checks both limits by the same rule. The condition is written as a negated "above 0 and
  // finite" so that NaN, for which each comparison is false, is refused along with zero, negative
  // and infinite values.
  for (const auto& [name, v] : {std::pair{"d-min", c.WireMin}, std::pair{"d-max", c.WireMax}})
    if (v && !(*v > 0 && std::isfinite(*v)))
      Refuse(TReason::TooSmall, std::string("--") + name + ": a wire diameter must be above 0",
             name);
  if (c.WireMin && c.WireMax && *c.WireMin > *c.WireMax)
    Refuse(TReason::Conflict,
           "--d-min, --d-max: the thinnest wire " + ShortNumber(*c.WireMin) +
               " mm lies above the thickest " + ShortNumber(*c.WireMax) + " mm",
           "d-min");
  if (o.Has("Rm")) {
    // No table or grade stands behind an own strength, so there is nothing from which a missing
    // modulus or density could be filled in.
    if (!c.E || !c.Ro)
      Refuse(TReason::Missing, "--Rm: with an own strength give the material's --E and --Ro too",
             "Rm");
    c.Rm = o.Number("Rm");
    // Leaves with Files and Grades empty, so ResolveMaterials creates the own material and no
    // other.
    return c;
  }
  std::vector<std::string> files;
  std::vector<const TGrade*> grades;
  std::string list = o.Has("materials") ? o.Text("materials") : "";
  // --material is simply appended as one more item: "a,b" with --material c becomes "a,b,c". It
  // adds to --materials and does not replace it.
  if (o.Has("material")) list += (list.empty() ? "" : ",") + o.Text("material");
  if (list.empty()) list = "spces001";
  std::stringstream s(list);
  std::string typed;
  while (std::getline(s, typed, ',')) {
    // Each item is lower-cased, stripped of spaces at both ends and freed of a .dbf ending, so "
    // SPCES001.DBF" and "spces001" name the same table. The spaces go first, because a trailing
    // one would hide the ending.
    std::string item = Lower(typed);
    while (!item.empty() && item.front() == ' ') item.erase(item.begin());
    while (!item.empty() && item.back() == ' ') item.pop_back();
    if (item.size() > 4 && item.substr(item.size() - 4) == ".dbf")
      item = item.substr(0, item.size() - 4);
    // There is no continue after this on purpose of the word's double meaning: "all" adds each
    // strength table here and then goes on to the group lookup below, which supplies the grades.
    if (item == "all")
      for (const TStrengthTable& tm : StrengthTables()) files.push_back(tm.File);
    if (const TStrengthTable* found = StrengthTableByFile(item + ".dbf")) {
      files.push_back(found->File);
      continue;
    }
    // A group of grades ("stainless", "EN 10270-1", "all"), or one grade.
    if (const auto group = GradeGroup(item)) {
      grades.insert(grades.end(), group->begin(), group->end());
      // Remembers which grades came in through a group. ResolveMaterials leaves such a grade out
      // with a note where it would refuse one named alone. A grade given both ways is in this list
      // too and is treated as grouped.
      c.Grouped.insert(c.Grouped.end(), group->begin(), group->end());
      continue;
    }
    const TGradeFound grade = FindGrade(item);
    if (grade.Grade == nullptr)
      Refuse(TReason::NoMaterial,
             "--materials: " + grade.Problem + " (a strength table by file: " +
                 MaterialNames(", ") + "; a group: " + GradeGroupNames() + ")",
             "materials");
    grades.push_back(grade.Grade);
  }
  if (files.empty() && grades.empty())
    Refuse(TReason::Missing, "--materials: no material named", "materials");
  // Drops repeats but keeps the order of first mention, so "spces001,all" searches spces001 once
  // and lists it first. Without this a table named twice would double its share of the
  // combinations.
  for (const std::string& f : files)
    if (std::find(c.Files.begin(), c.Files.end(), f) == c.Files.end()) c.Files.push_back(f);
  // Grades are compared by address, which works because the lookups hand out pointers to grade
  // entries and not copies of them.
  for (const TGrade* g : grades)
    if (std::find(c.Grades.begin(), c.Grades.end(), g) == c.Grades.end()) c.Grades.push_back(g);
  return c;
}

// Outer diameters: one, or a grid.
void ParseOuterDiameters(const TTexts& o, TSizeSearch& r) {
  TSizingTask& t = r.Task;
  t.Arbor = o.Optional("Arbor");
  if (o.Has("D1") && (o.Has("D1-min") || o.Has("D1-max")))
    Refuse(TReason::Conflict, "--D1: one outer diameter or a range (--D1-min, --D1-max), not both",
           "D1");
  if (o.Has("D1-step")) t.D1Step = o.Number("D1-step");
  // A closing load shrinks the coils: the free spring, its outer
  // diameter D1, is the widest the bore must take.
  t.Bore = o.Optional("Bore");
  if (o.Has("D1")) {
    // A single diameter is stored as a range whose ends coincide, so the search needs no separate
    // case for it. The early return skips the range rules below.
    t.D1Min = t.D1Max = o.Number("D1");
    if (t.Bore && t.D1Max > *t.Bore)
      Refuse(TReason::Conflict,
             "--D1: " + ShortNumber(t.D1Max) + " mm does not fit the bore of " +
                 ShortNumber(*t.Bore) + " mm",
             "D1");
    r.OuterText = "outer diameter " + ShortNumber(t.D1Min) + " mm";
    return;
  }
  // With no --D1-max the bore itself is the upper end, and only when both are missing is the input
  // refused.
  if (!o.Has("D1-max") && t.Bore) t.D1Max = *t.Bore;
  if (!o.Has("D1-max") && !t.Bore)
    Refuse(TReason::Missing,
           "D1: missing required input; give --D1 (mm), or a range with --D1-max (and --D1-min, "
           "or --Arbor to start from)",
           "D1");
  if (o.Has("D1-max")) t.D1Max = o.Number("D1-max");
  // The bore also caps a typed maximum: --D1-max 40 with a bore of 35 searches up to 35. A range
  // is shortened quietly, whereas a single --D1 above the bore is refused, as there would be
  // nothing left to search.
  if (t.Bore) t.D1Max = std::min(t.D1Max, *t.Bore);
  // A typed minimum wins over the one derived from the arbor, which is the arbor diameter times
  // the standard's margin factor. With neither there is no starting point, so the range is
  // refused.
  if (o.Has("D1-min"))
    t.D1Min = o.Number("D1-min");
  else if (t.Arbor)
    t.D1Min = en13906::kArborMargin * *t.Arbor;
  else
    Refuse(TReason::Missing, "--D1-min: missing; give it, or --Arbor to start the range from",
           "D1-min");
  r.OuterText = "outer diameters " + ShortNumber(t.D1Min) + "…" + ShortNumber(t.D1Max) +
                " mm in steps of " + ShortNumber(t.D1Step);
}

// The coils, the index range, the space, fatigue, winding and the ranking.
void ParseSpringLimits(const TTexts& o, TSizingTask& t) {
  // These five are written only when given, so that otherwise the defaults held by TSizingTask
  // stand. An unconditional assignment would overwrite them.
  if (o.Has("coil-step")) t.CoilStep = o.Number("coil-step");
  if (o.Has("coils-min")) t.CoilsMin = o.Number("coils-min");
  if (o.Has("coils-max")) t.CoilsMax = o.Number("coils-max");
  if (o.Has("index-min")) t.IndexMin = o.Number("index-min");
  if (o.Has("index-max")) t.IndexMax = o.Number("index-max");
  t.BodySpace = o.Optional("BodySpace");
  // Absent legs, gap and load cycles become 0, whatever the task held before; 0 cycles is thus how
  // "no life asked for" reaches the later code.
  t.Leg1 = o.Optional("Leg1").value_or(0);
  t.Leg2 = o.Optional("Leg2").value_or(0);
  t.Gap = o.Optional("Clearance").value_or(0);
  t.ResursN = o.Optional("ResursN").value_or(0);
  t.ShotPeened = o.Flag("ShotPeened");
  t.OutsideScope = o.Flag("outside-scope");
  if (o.Has("Load")) {
    const std::string& l = o.Text("Load");
    // Both spellings are checked before the assignment, which may then treat anything other than
    // "opening" as closing.
    if (l != "closing" && l != "opening")
      Refuse(TReason::NotAChoice, "--Load: must be \"closing\" or \"opening\", not \"" + l + "\"",
             "Load");
    t.Load = l == "opening" ? TLoadDirection::Opening : TLoadDirection::Closing;
  }
  t.LegRadius[0] = o.Optional("LegRadius1");
  t.LegRadius[1] = o.Optional("LegRadius2");
  t.LegAngle = o.Optional("LegAngle");
  // The two options set the coil counts in different ways. LegAngle 90, for example, asks for
  // counts of whole turns plus 0.25, which a step chosen by the user could contradict.
  if (t.LegAngle && o.Has("coil-step"))
    Refuse(TReason::Conflict,
           "--coil-step: with --LegAngle the coil counts are whole turns plus LegAngle/360; give "
           "one of them",
           "coil-step");
  if (o.Has("Winding")) {
    const std::string& w = o.Text("Winding");
    if (w == "left")
      t.Winding = TWinding::Left;
    else if (w == "right")
      t.Winding = TWinding::Right;
    else
      Refuse(TReason::NotAChoice, "--Winding: must be \"left\" or \"right\", not \"" + w + "\"",
             "Winding");
  }
  if (o.Has("objective")) {
    const std::string& v = o.Text("objective");
    if (v == "mass")
      t.Objective = TSizingObjective::Mass;
    else if (v == "outer")
      t.Objective = TSizingObjective::OuterDiameter;
    else if (v == "body")
      t.Objective = TSizingObjective::BodyLength;
    else if (v == "closest")
      t.Objective = TSizingObjective::Closest;
    else
      Refuse(TReason::NotAChoice,
             "--objective: must be mass, outer, body or closest, not \"" + v + "\"", "objective");
  }
}

// A table of the folder as the calculations read it: every record held.
TDbfTable OpenTable(TPlatform& platform, const std::string& dir, const std::string& file) {
  // The folder and the file name are joined as they stand, so dir must already end with its
  // separator.
  auto bytes = platform.ReadWholeFile(dir + file);
  if (!bytes) Refuse(TReason::NoMaterial, "--tables: " + dir + file + " cannot be read", "tables");
  TDbfTable view;
  // The bytes are moved into a shared, read-only image and not copied, and shared ownership lets
  // that image live on after this function returns the table.
  if (!DbfOpenImage(view, std::make_shared<const std::vector<unsigned char>>(std::move(*bytes))))
    Refuse(TReason::NoMaterial,
           "--tables: " + dir + file + " is no dBase table the library can open", "tables");
  // Checked here once because both readers of these tables, the wire catalogue and the strength
  // rows, take the diameter from DPR.
  if (!DbfHasField(view, "DPR"))
    Refuse(TReason::NoMaterial, "--tables: " + file + " has no field DPR", "tables");
  return view;
}

// Moves the table's current record before reading, hence the non-const reference. Record numbers
// start at 1, as the callers' loops do.
double NumberAt(TDbfTable& t, int32_t n, std::string_view field) {
  DbfGoTo(t, n);
  return DbfFieldNumber(t, field);
}

std::vector<double> ReadCatalogue(TPlatform& platform, const std::string& dir) {
  TDbfTable view = OpenTable(platform, dir, "spces000.DBF");
  std::vector<double> wires;
  // Every record: the search takes the whole catalogue, the last record
  // too (which the library's own walk never reaches).
  for (int32_t n = 1; n <= DbfHeldCount(view); ++n) {
    const double d = NumberAt(view, n, "DPR");
    // Records without a positive diameter are skipped, since they describe no wire that could be
    // tried.
    if (d > 0) wires.push_back(d);
  }
  // Sorting must come before unique, which removes only neighbouring repeats: 3, 1, 3 becomes 1,
  // 3, 3 and then 1, 3. The ascending order is also what WireRange relies on for its ends.
  std::sort(wires.begin(), wires.end());
  wires.erase(std::unique(wires.begin(), wires.end()), wires.end());
  if (wires.empty())
    Refuse(TReason::NoMaterial, "--tables: spces000.DBF holds no wire diameter", "tables");
  return wires;
}

// A shipped strength table's rows, with what the table does not tell:
// modulus, density and the wire's kind for the fatigue figures.
TSizingMaterial ReadMaterial(TPlatform& platform, const std::string& dir, const TStrengthTable& t) {
  TDbfTable view = OpenTable(platform, dir, t.File);
  if (!DbfHasField(view, "RM"))
    Refuse(TReason::NoMaterial, std::string("--tables: ") + t.File + " has no RM", "tables");
  TSizingMaterial m;
  m.Name = t.File;
  m.E = t.E;
  m.Density = t.Density;
  m.Kind = t.Kind;
  // Starts below any real diameter so that the first row passes. After it each row must be at
  // least as thick as the one before: 1.0, 1.0, 1.2 is accepted, 1.2, 1.0 is refused. The rows are
  // not sorted here, so a table out of order is reported and not repaired.
  double last = -1;
  for (int32_t n = 1; n <= DbfHeldCount(view); ++n) {
    const double d = NumberAt(view, n, "DPR"), rm = NumberAt(view, n, "RM");
    if (d < last)
      Refuse(
          TReason::NoMaterial,
          std::string("--tables: ") + t.File + " is not ascending in DPR (torsvit tables shows it)",
          "tables");
    last = d;
    m.Strength.emplace_back(d, rm);
  }
  if (m.Strength.empty())
    Refuse(TReason::NoMaterial, std::string("--tables: ") + t.File + " is empty", "tables");
  return m;
}

// The materials with their strength by diameter, and the wire catalogue,
// from the tables folder.
void ResolveMaterials(TSizeSearch& r, TPlatform& platform, const std::string& tablesDir,
                      bool groupedGradesNeedStrength) {
  const TMaterialChoice& c = r.Choice;
  TSizingTask& t = r.Task;
  if (c.Rm) {
    TSizingMaterial m;
    m.Name = "own Rm " + ShortNumber(*c.Rm);
    m.FixedRm = *c.Rm;
    t.Materials.push_back(m);
    // Materials and TableFiles grow together, entry for entry, and an empty name marks a material
    // that has no table file. Each place that adds a material must add here too, or the two lists
    // lose step.
    r.TableFiles.push_back("");
  }
  for (const std::string& f : c.Files) {
    // The lookup is dereferenced without a test because ParseMaterials fills Files only with File
    // names taken from the strength tables themselves.
    t.Materials.push_back(ReadMaterial(platform, tablesDir, *StrengthTableByFile(f)));
    r.TableFiles.push_back(f);
  }
  for (const TGrade* g : c.Grades) {
    // A grade's strength and E by diameter come from its own figures; the
    // library, asked to verify, takes it as an own strength (--InpTau).
    TSizingMaterial m;
    m.Name = g->Name;
    m.Grade = g;
    m.E = GradeE(*g, 1.0);
    m.Density = g->Density;
    m.Kind = g->Kind;
    // Named alone a grade the search cannot judge is refused; a group
    // searches the grades it can and says which it left out.
    const bool named = std::find(c.Grouped.begin(), c.Grouped.end(), g) == c.Grouped.end();
    // Without a density no mass can be worked out, but --Ro supplies one for all materials, so the
    // lack matters only when that option is absent.
    if (m.Density <= 0 && !c.Ro) {
      if (named)
        Refuse(TReason::Missing,
               "--materials: no density was found for " + m.Name +
                   " (torsvit materials); give --Ro for it",
               "Ro");
      r.LeftOut.push_back(m.Name + ": no density found, --Ro gives one");
      continue;
    }
    // The library reads no named grade: verifying it asks for an own strength.
    if (!named && groupedGradesNeedStrength) {
      r.LeftOut.push_back(m.Name + ": the library verifies a named grade only with --InpTau");
      continue;
    }
    // A life the fatigue table covers for other wire but not for this one.
    const double life = t.ResursN;
    // Leaves a grouped grade out only if its own wire kind has no fatigue figure while cold-drawn
    // wire has one for the same life. If cold-drawn wire has none either, the life and not the
    // grade is the obstacle, and the grade stays in the list.
    if (!named && !FatigueFraction(life, m.Kind, t.ShotPeened) &&
        FatigueFraction(life, TWireKind::ColdDrawn, t.ShotPeened)) {
      r.LeftOut.push_back(m.Name + ": " + NoFatigueFigure(life, m.Kind, t.ShotPeened));
      continue;
    }
    t.Materials.push_back(m);
    r.TableFiles.push_back("");
  }
  // Reached when a group was asked for and each of its grades was left out. The collected reasons
  // go into the refusal, since the LeftOut notes would otherwise have no search to accompany.
  if (t.Materials.empty() && !r.LeftOut.empty()) {
    std::string why;
    for (const std::string& w : r.LeftOut) why += (why.empty() ? "" : "; ") + w;
    Refuse(TReason::NoMaterial, "--materials: no grade of the group can be searched: " + why,
           "materials");
  }
  // The overrides come after all materials are gathered, so they reach tables, grades and the own
  // strength alike. The own strength gets its modulus and density nowhere else. OwnE records that
  // the modulus was typed and did not come from the material.
  for (TSizingMaterial& m : t.Materials) {
    if (c.E) {
      m.E = *c.E;
      m.OwnE = true;
    }
    if (c.Ro) m.Density = *c.Ro;
  }
  t.Wires = ReadCatalogue(platform, tablesDir);
  // A copy taken before the limits are applied, so that the refusal below can still show the range
  // of the full catalogue.
  const std::vector<double> all = t.Wires;
  if (c.WireMin || c.WireMax) {
    // Both limits are inclusive: with 1 to 2 mm, wires of exactly 1 and 2 mm stay. An absent limit
    // removes nothing.
    std::erase_if(t.Wires, [&](double d) {
      return (c.WireMin && d < *c.WireMin) || (c.WireMax && d > *c.WireMax);
    });
    if (t.Wires.empty()) {
      // Worded for the three ways to get here: both limits, only the lower or only the upper. The
      // last branch may read WireMax because at least one of the two is known to be set.
      const std::string range =
          c.WireMin && c.WireMax
              ? "lies from " + ShortNumber(*c.WireMin) + " to " + ShortNumber(*c.WireMax) + " mm"
          : c.WireMin ? "is " + ShortNumber(*c.WireMin) + " mm or thicker"
                      : "is " + ShortNumber(*c.WireMax) + " mm or thinner";
      Refuse(TReason::Conflict,
             std::string(c.WireMin && c.WireMax ? "--d-min, --d-max"
                         : c.WireMin            ? "--d-min"
                                                : "--d-max") +
                 ": no catalogue wire " + range + " (the " + WireRange(all) + ")",
             c.WireMin ? "d-min" : "d-max");
    }
  }
}

// The search's size against the most combinations it may try.
void CheckSearchSize(const TTexts& o, const TSizingTask& t) {
  double budget = kDefaultMaxCombinations;
  if (o.Has("max-combinations")) {
    budget = o.Number("max-combinations");
    // Written as a negated comparison so that NaN is refused as well; with a plain "below 1" it
    // would slip through and no search would ever count as too large.
    if (!(budget >= 1) || !std::isfinite(budget))
      Refuse(TReason::TooSmall,
             "--max-combinations: must be 1 or more, not \"" + o.Text("max-combinations") + "\"",
             "max-combinations");
  }
  // A search of exactly the allowed size may run; only a larger one is refused. Materials and
  // wires must be resolved by now, as their numbers enter the count.
  if (const double n = SizingCombinations(t); n > budget) {
    const auto grids = SizingGrids(t);
    // Goes through an integer because std::to_string prints a double with six decimals: 1e10 would
    // read 10000000000.000000.
    const auto count = [](double v) { return std::to_string(static_cast<uint64_t>(v)); };
    Refuse(TReason::TooLarge,
           "size: the search would try " + count(n) + " combinations (" +
               std::to_string(t.Materials.size()) + " material" +
               (t.Materials.size() == 1 ? "" : "s") + " × " + std::to_string(t.Wires.size()) +
               " wires × " + std::to_string(grids[0]) + " outer diameters × " +
               std::to_string(grids[1]) + " coil counts), more than the " + count(budget) +
               " allowed; take larger steps (--D1-step, --coil-step), narrower ranges or fewer "
               "--materials, or raise the limit with --max-combinations");
  }
}

}  // namespace

// Works on the texts alone and opens no table. The phases run in a fixed order, so with several
// mistakes the first phase to meet one decides which is reported. Names it does not know go
// unnoticed here; BuildSizeSearch checks them beforehand.
task::TStatusOr<TSizeSearch> ParseSizeSearch(const TSizeTexts& texts) {
  TSizeSearch r;
  const TTexts o(texts);
  if (auto refused = Refusal([&] {
        ParseWorkingPoints(o, r.Task);
        r.Choice = ParseMaterials(o);
        ParseOuterDiameters(o, r);
        ParseSpringLimits(o, r.Task);
        // The whole numbers each takes are the options table's.
        const auto whole = [&](const char* name) {
          // The lookup is dereferenced directly, so whole may be called only with names in the
          // options table that carry bounds: top takes 1 to 100000 and jobs 1 to 1024.
          const TSizeOption& k = *FindSizeOption(name);
          return o.WholeIn(name, k.Least, k.Most);
        };
        if (o.Has("top")) r.Top = whole("top");
        if (o.Has("jobs")) r.Jobs = whole("jobs");
        r.Units = Take(SizeUnits(texts));
      }))
    return std::move(*refused);
  return r;
}

// Completes a parsed search in place. Pass the same texts as were parsed, because
// --max-combinations is read only here. Materials are appended, so a second call on the same
// search would list them twice, and after a refusal the search may be partly filled and should not
// be run.
std::optional<TRefusal> ResolveSizeSearch(TSizeSearch& search, const TSizeTexts& texts,
                                          TPlatform& platform, const std::string& tablesDir,
                                          bool groupedGradesNeedStrength) {
  return Refusal([&] {
    // Resolve: the tables the task names.
    ResolveMaterials(search, platform, tablesDir, groupedGradesNeedStrength);
    // Validate: the task as a whole.
    const std::string problem = SizingTaskProblem(search.Task);
    // Given without a field, as the problem concerns how the values fit together and not one
    // option.
    if (!problem.empty()) Refuse(TReason::Conflict, problem);
    // Budget: the search's size, known before it runs.
    CheckSearchSize(TTexts(texts), search.Task);
  });
}

task::TStatusOr<TSizeSearch> BuildSizeSearch(const TSizeTexts& texts, TPlatform& platform,
                                             const std::string& tablesDir) {
  // Every name is checked before any value is read, so an unknown or misplaced option is reported
  // ahead of a bad number. Options marked as not searched, such as report or format, get a refusal
  // of their own that says where they belong.
  for (const auto& [name, text] : texts) {
    const TSizeOption* k = FindSizeOption(name);
    if (k == nullptr)
      return TRefusal{TReason::UnknownField, name,
                      "--" + name + ": no option of size (torsvit size --help)"};
    if (!k->Searched)
      return TRefusal{TReason::UnknownField, name,
                      "--" + name +
                          ": an option of the torsvit command itself, not of the "
                          "search"};
  }
  auto parsed = ParseSizeSearch(texts);
  if (!parsed.ok()) return parsed;
  // Leaves the last argument to its default. The search is completed inside parsed, so the same
  // object is returned once nothing was refused.
  if (auto refused = ResolveSizeSearch(parsed.value(), texts, platform, tablesDir))
    return std::move(*refused);
  return parsed;
}

TSizeRow SizeRowOf(const TSizingTask& task, const TSizingSpring& s, const TStandardResult& v) {
  // The last point is taken as the upper working point and feeds all the M2 figures of the row.
  // The result must hold at least one point, since back() on an empty list is undefined.
  const TStandardPoint& top = v.Points.back();
  TSizeRow row;
  row.Material = s.Material;
  row.Wire = s.Wire;
  row.OuterDiameter = s.OuterDiameter;
  row.Coils = s.Coils;
  row.Index = v.Index;
  row.Rate = v.Rate;
  // The angle is derived from the verified rate and not copied from the request, and the deviation
  // on the next line is computed from it, so the two must stay in this order.
  row.WorkingAngle = WorkingAngleOf(task, v.Rate);
  // Turned from a fraction into a percentage for display, so 0.03 shows as 3; ParseWorkingPoints
  // makes the opposite step for the tolerance.
  row.AngleDeviation = 100 * AngleDeviation(task, row.WorkingAngle);
  row.AngleM2 = top.Angle;
  row.StressM2 = top.Stress;
  row.Allowable = v.Allowable;
  row.InnerDiameterM2 = top.InnerDiameter;
  row.BodyLengthM2 = top.BodyLength;
  row.Mass = v.Mass;
  row.Verdict = v.Verdict;
  return row;
}

}  // namespace torsvit::sizing
