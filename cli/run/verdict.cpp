// SPDX-License-Identifier: MIT
#include "run/verdict.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "io/files.h"
#include "io/jsontext.h"
#include "io/texttable.h"
#include "run/explain.h"
#include "run/reasons.h"
#include "run/shown_units.h"

namespace torsvit::cli {

TRmTables::TRmTables(TPlatform& p) : platform_(p) {}
TRmTables::~TRmTables() = default;

// A path is read once for the life of this object. A file that could not be read, or that gave no
// rows, is stored as an empty optional, so the failure is remembered too and the answer stays
// null. The pointer leads into the stored entry and must not be used after the tables are gone.
const TStrengthRows* TRmTables::Rows(const std::string& path) {
  auto found = tables_.find(path);
  if (found == tables_.end()) {
    auto bytes = platform_.ReadWholeFile(path);
    std::optional<TStrengthRows> rows;
    if (bytes) rows = ReadStrengthRows(std::move(*bytes));
    found = tables_.emplace(path, std::move(rows)).first;
  }
  return found->second ? &*found->second : nullptr;
}

namespace {

// The strength tables of the task's folder. A design's candidates all
// read the one table of the task's material: it is found once.
class TTablesOfTask : public TStrengthTableSource {
 public:
  // Both arguments are kept by reference, so the tables and the folder's string must outlive this
  // object; the callers here pass a local TRmTables or their caller's own, and the outcome's
  // TablesDir.
  TTablesOfTask(TRmTables& tables, const std::string& dir) : tables_(tables), dir_(dir) {}
  const TStrengthRows* Rows(const std::string& file) override {
    // A repeated name skips both the joining of the path and the search in the shared tables. The
    // folder and the file name are joined without a separator, so the folder must bring its own.
    if (file != file_) {
      rows_ = tables_.Rows(dir_ + file);
      file_ = file;
    }
    return rows_;
  }

 private:
  TRmTables& tables_;
  const std::string& dir_;
  std::string file_;  // the table last asked for, and its rows
  const TStrengthRows* rows_ = nullptr;
};

// A field the task gave: named by the task, or (an outcome made without
// the task builder) a value the transfer would not read as absent.
bool Has(const TOutcome& o, std::size_t at) {
  // The task's own record of given fields decides first; the value is looked at only when that
  // record says no.
  if (o.Given.HasAt(at)) return true;
  const auto fields = InputFields();
  if (at >= fields.size()) return false;
  const TField& f = fields[at];
  // The bound is strict: a number of exactly 0.0001 counts as absent, and so does a negative one.
  // A field that is not a number counts as given only through the record above.
  return f.Kind == TKind::Number && GetDouble(&o.Input, f) > 0.0001;
}

// The places of the fields the verdict asks after, found once.
struct TVerdictFields {
  std::size_t M[4], Coils, T3;
};
const TVerdictFields& VerdictFields() {
  // The names are looked up at the first call and kept, since Has is asked about these fields
  // again for each candidate of a design.
  static const TVerdictFields f = {{TGivenFields::IndexOf("M0"), TGivenFields::IndexOf("M1"),
                                    TGivenFields::IndexOf("M2"), TGivenFields::IndexOf("M3")},
                                   TGivenFields::IndexOf("N_Spire"),
                                   TGivenFields::IndexOf("T3")};
  return f;
}

// The task as a spring record, the one the verdict is worked on: a design
// candidate's own wire, outer diameter and coils with the task's loads;
// else the task's spring, whose wire in the pitch mode is the pitch less
// the gap, and whose body in a verification counts the extra coils as the
// library does.
TSpringRec RecordOf(const TOutcome& o, const TSpringRec* row, TRecordGiven& given) {
  const TInputRec& t = o.Input;
  // The record starts zeroed, so a field not set below reads as 0. Where 0 could be taken for a
  // real figure, the flags in given tell the two apart.
  TSpringRec r{};
  r.Klass_Spring = t.Klass_Spring;
  r.Typ_Spring = t.Typ_Spring;
  r.Mat_Spring = t.Mat_Spring;
  r.E = t.E;
  r.Ro = t.Ro;
  r.Clearance = t.Clearance;
  r.ResursN = t.ResursN;
  r.M0 = t.M0;
  r.M1 = t.M1;
  r.M2 = t.M2;
  r.M3 = t.M3;
  const TVerdictFields& fields = VerdictFields();
  // given.M is indexed as the moments are named: entry 0 stands for M0 and entry 3 for M3.
  for (int i = 0; i < 4; ++i) given.M[i] = Has(o, fields.M[i]);
  // A candidate returns early: its diameter, wire and coils come from its own row, while the loads
  // and material above are the task's. T3 is not carried over to it.
  if (row != nullptr) {
    r.Dpr1 = row->Dpr1;
    r.D1 = row->D1;
    r.N_Spire = row->N_Spire;
    given.Coils = true;
    return r;
  }
  r.D1 = t.D1;
  const bool pitch = o.Command == TCommand::User && o.Mode == TORSVIT_USER_MODE_PITCH;
  // With a pitch T of 2.5 and a clearance of 0.5 the wire is 2.0; in the other modes the task's
  // Dpr1 is taken as it is.
  r.Dpr1 = pitch ? t.T - t.Clearance : t.Dpr1;
  given.Coils = true;
  // A verification adds up all three counts: 5 + 1 + 0.5 gives 6.5 coils. A user calculation takes
  // N_Spire when the task gave it, but not in the coils mode; there given.Coils is false, so the 0
  // in N_Spire is marked as no count.
  if (o.Command == TCommand::Verify)
    r.N_Spire = t.N_Spire + t.N_SpireA + t.N_SpireX;
  else if (Has(o, fields.Coils) &&
           !(o.Command == TCommand::User && o.Mode == TORSVIT_USER_MODE_COILS))
    r.N_Spire = t.N_Spire;
  else
    given.Coils = false;
  given.T3 = Has(o, fields.T3);
  r.T3 = t.T3;
  return r;
}

// Joins the two sources of the standard's input: the spring record from RecordOf, and the extras
// of the task that the record has no field for. Nothing from the library's result is used except a
// candidate's own row, when one is passed.
TStandardInput InputWith(const TOutcome& o, const TSpringRec* row, TStrengthTableSource& tables) {
  TRecordGiven given;
  const TSpringRec r = RecordOf(o, row, given);
  TStandardExtras x;
  // A leg that is not given becomes 0, whereas the optional figures such as the arbor and the
  // temperature are handed on as they stand.
  x.Leg1 = o.Standard.Leg1.value_or(0);
  x.Leg2 = o.Standard.Leg2.value_or(0);
  x.Arbor = o.Standard.Arbor;
  x.BodySpace = o.Standard.BodySpace;
  x.Rm = o.Standard.Rm;
  x.ShotPeened = o.Standard.ShotPeened;
  // The task's key counts 0 not given, 1 left, 2 right, as TWinding does.
  static_assert(static_cast<int>(TWinding::Left) == 1 && static_cast<int>(TWinding::Right) == 2);
  x.Winding = static_cast<TWinding>(o.Standard.Winding);
  x.OwnStrength = o.Input.UseInpTau != 0;
  x.Temperature = o.Standard.Temperature;
  x.Frequency = o.Standard.Frequency;
  // Method 1 selects Shigley and every other value falls to EN 13906; VerdictHeadline and
  // StandardText read the field by the same rule, and the three must agree.
  x.Method = o.Standard.Method == 1 ? TMethod::Shigley : TMethod::En13906;
  x.Load = o.Standard.Opening ? TLoadDirection::Opening : TLoadDirection::Closing;
  x.Bore = o.Standard.Bore;
  x.LegRadius[0] = o.Standard.LegRadius1;
  x.LegRadius[1] = o.Standard.LegRadius2;
  x.LegAngle = o.Standard.LegAngle;
  // The marks for an own modulus and an own density are set only beside a named grade. They are
  // the reverse of the task's flags, which say that the figure came from the grade.
  if (!o.Standard.Material.empty()) {
    x.Grade = FindGrade(o.Standard.Material).Grade;
    x.OwnE = !o.Standard.EFromGrade;
    x.OwnDensity = !o.Standard.RoFromGrade;
  }
  // The tolerances are filled by position: wire, outer diameter, coils, leg, leg angle. A new
  // member in the middle of that type would shift the ones after it.
  x.Tolerances = {o.Standard.TolWire.value_or(0), o.Standard.TolDe.value_or(0),
                  o.Standard.TolCoils.value_or(0), o.Standard.TolLeg.value_or(0),
                  o.Standard.TolLegAngle.value_or(0)};
  return StandardInputOfRecord(r, given, x, tables);
}

std::string Shown(double v) { return std::isfinite(v) ? ShortNumber(v, 5) : "-"; }

// The escape codes add characters that do not show, so any padding has to be done before the text
// comes here. A text whose status is neither pass nor fail stays plain even with colour on.
std::string Paint(const std::string& text, TCheckStatus s, bool colour) {
  if (!colour) return text;
  if (s == TCheckStatus::Fail) return "\033[31m" + text + "\033[0m";
  if (s == TCheckStatus::Pass) return "\033[32m" + text + "\033[0m";
  return text;
}

// The colour of a verdict is that of a check with the same outcome.
TCheckStatus Shade(TVerdict v) {
  // A spring outside the scope is shaded as not checked, so its headline is printed without
  // colour.
  return v == TVerdict::Pass   ? TCheckStatus::Pass
         : v == TVerdict::Fail ? TCheckStatus::Fail
                               : TCheckStatus::NotChecked;
}

// A check as a line beside its status: "not checked" is said once. In
// units other than the record's, its value and limit are shown in them
// (its reason's figures stay the record's).
std::string CheckLine(const TStandardCheck& c, task::TUnits u = task::TUnits::Si) {
  // A check that did not run has no value or limit to compare, so its name and reason stand in
  // place of the full sentence.
  if (c.Status == TCheckStatus::NotChecked) return CheckName(c) + ": " + CheckReason(c);
  return CheckSentenceIn(c, u);
}

// "12.5 N·mm", "0.11063 lbf·in": a figure with its unit in units u, "-"
// for none; the record's units give exactly what Shown gives.
std::string In(double v, const char* unit, task::TUnits u) {
  return Shown(task::ShownValue(v, unit, u)) + " " + ShownUnitText(unit, u);
}

// "material EN 10270-1 SH: Rm 1980 N/mm² (the grade's minimum), E 206000
// N/mm², G 81500 N/mm², up to 100 °C", in the units the task is shown in.
std::string GradeLine(const TStandardResult& r, task::TUnits u) {
  const auto figure = [&](double v, const char* unit) { return Figure(v, unit, u); };
  std::string s = "material " + r.Grade + ": ";
  // The maximum is prepared once, as two of the branches below use it; it is empty when the grade
  // states none.
  const std::string range =
      std::isfinite(r.RmMax) ? "; maximum " + figure(r.RmMax, "N/mm²") : std::string();
  // Rm is compared exactly with the grade's minimum, and a figure that differs at all is called
  // given. With Rm 2000 and a minimum of 1980 the text is "Rm 2000 N/mm² as given (the grade's
  // minimum 1980 N/mm²)".
  if (!std::isfinite(r.Rm))
    s += "no Rm for this wire";
  else if (r.Rm == r.GradeRm)
    s += "Rm " + figure(r.Rm, "N/mm²") + " (the grade's minimum" + range + ")";
  else
    s += "Rm " + figure(r.Rm, "N/mm²") + " as given (the grade's minimum " +
         (std::isfinite(r.GradeRm) ? figure(r.GradeRm, "N/mm²") : std::string("none")) + range +
         ")";
  if (std::isfinite(r.E)) s += ", E " + figure(r.E, "N/mm²");
  if (std::isfinite(r.G)) s += ", G " + figure(r.G, "N/mm²");
  // The temperature goes past the conversion of units: it is shown in °C whatever u is.
  if (std::isfinite(r.MaxServiceTemperature))
    s += ", up to " + ShortNumber(r.MaxServiceTemperature) + " °C";
  return s + "; sources: data/grades/SOURCES.md";
}

}  // namespace

// The check is copied, and its value, limit and unit are changed together, so that CheckSentence
// words figures that belong to one unit. A check whose unit the table does not convert is worded
// from the original.
std::string CheckSentenceIn(const TStandardCheck& c, task::TUnits u) {
  const char* unit = task::ShownUnit(c.Unit, u);
  if (u == task::TUnits::Si || unit == nullptr) return CheckSentence(c);
  TStandardCheck shown = c;
  shown.Value = task::ShownValue(c.Value, c.Unit, u);
  shown.Limit = task::ShownValue(c.Limit, c.Unit, u);
  shown.Unit = unit;
  return CheckSentence(shown);
}

// The uncorrected stress beside the corrected one, and where the task
// asks for them the load's direction and the legs' bends: the figures the
// table of points has no column for.
std::string StandardGeometryLines(const TStandardResult& r, task::TUnits u) {
  std::string s;
  const TStandardPoint* top = nullptr;
  // Picks the point with the largest moment, leaving M3 out. With M1 100, M2 250 and M3 300 the
  // choice is M2; of two equal moments the earlier point stays, as the comparison is strict.
  // MostLoadedPoint works by the same rule, so a change to one belongs in the other.
  for (const TStandardPoint& p : r.Points)
    if (p.Name != "M3" && (top == nullptr || p.Moment > top->Moment)) top = &p;
  if (top != nullptr && std::isfinite(top->PlainStress))
    s += "    without the correction q (q = 1) the stress at " + std::string(top->Name) + " is " +
         In(top->PlainStress, "N/mm²", u) + "\n";
  // The free diameter is printed for each opening load, but the loaded one needs a point other
  // than M3.
  if (r.Load == TLoadDirection::Opening) {
    s += "    the load opens the coils: outer diameter free " + In(r.OuterFree, "mm", u);
    if (top != nullptr)
      s += ", at " + std::string(top->Name) + " " + In(top->OuterDiameter, "mm", u);
    s += "\n";
  }
  // The factors are stored from 0 and the legs shown from 1. A leg without a finite factor gets no
  // line.
  for (int i = 0; i < 2; ++i)
    if (std::isfinite(r.LegFactor[i]))
      s += "    leg " + std::to_string(i + 1) + " bend: correction " + Shown(r.LegFactor[i]) + "\n";
  if (top != nullptr && std::isfinite(top->LegStress))
    s +=
        "    leg stress at " + std::string(top->Name) + " " + In(top->LegStress, "N/mm²", u) + "\n";
  return s;
}

namespace {

std::string LibraryPart(const TOutcome& o) {
  // Code 0 is the library's acceptance. A design then reports how many candidates were kept, the
  // other commands a plain admission.
  if (o.Code == 0) {
    if (o.Command == TCommand::Design)
      return "library: " + std::to_string(o.VariantCount) + " candidate(s) kept by its own tests";
    return "library: admissible by its own tests";
  }
  return "library: refused (" + CodeLine(o) + ")";
}

// Builds the method's name and the verdict, then adds the first check that explains it. A pass
// returns at once, as it has nothing to explain.
std::string StandardPart(const TStandardResult& r, task::TUnits u = task::TUnits::Si) {
  std::string s = std::string(MethodName(r.Method)) + ": ";
  switch (r.Verdict) {
    case TVerdict::Pass: return s + "passes";
    case TVerdict::Fail: s += "fails"; break;
    case TVerdict::NotChecked: s += "not checked"; break;
    case TVerdict::OutsideScope: s += VerdictName(r.Verdict); break;
  }
  // The search follows the verdict: one that was not checked looks for a check that did not run,
  // while a failure and a spring outside the scope both look for a check with status Fail.
  const TCheckStatus wanted =
      r.Verdict == TVerdict::NotChecked ? TCheckStatus::NotChecked : TCheckStatus::Fail;
  // Outside the scope the headline names the scope check that says so.
  const bool scope = r.Verdict == TVerdict::OutsideScope;
  for (const TStandardCheck& c : r.Checks) {
    // A check that did not run is named only if the task asked for it; one that was not asked for
    // is passed over, as it does not explain the verdict. A failing check needs no such mark.
    if (c.Status != wanted || !(wanted == TCheckStatus::Fail || c.Asked)) continue;
    if (!scope) return s + ": " + CheckLine(c, u);
    if (!IsScopeCheck(c.Id)) continue;
    // The headline says "outside the standard's scope" once.
    TStandardCheck plain = c;
    // The reason is emptied in a copy, so the result keeps its full wording for the list of checks
    // printed later.
    plain.Kind = TReasonKind::Words;
    plain.Reason = {};
    plain.Own.clear();
    return s + ": " + CheckLine(plain, u);
  }
  // No check matched, so the verdict stands without a reason.
  return s;
}

}  // namespace

// The tables live for this one call, so each call reads the strength file afresh. For many
// springs, StandardOutcome with a shared TRmTables reads it once.
TStandardInput StandardInputOf(const TOutcome& o, const TSpringRec* row) {
  TRmTables tables(SystemPlatform());
  TTablesOfTask source(tables, o.TablesDir);
  return InputWith(o, row, source);
}

std::vector<TStandardShown> StandardOutcome(const TOutcome& o) {
  TRmTables tables(SystemPlatform());
  return StandardOutcome(o, tables);
}

// A design gives one entry for each shown candidate, up to most; any other command gives a single
// entry with row 0. The list is empty when most is 0 or when a design shows no spring, and the
// callers' texts allow for that.
std::vector<TStandardShown> StandardOutcome(const TOutcome& o, TRmTables& tables,
                                            std::size_t most) {
  std::vector<TStandardShown> all;
  if (most == 0) return all;
  // One source serves the whole loop, so candidates that need the same table find its rows
  // remembered.
  TTablesOfTask source(tables, o.TablesDir);
  if (o.Command == TCommand::Design) {
    const std::vector<TShownSpring> shown = ShownSprings(o);
    all.reserve(std::min(most, shown.size()));
    // The limit is tested before the verdict is worked out, so springs past it cost no
    // calculation.
    for (const TShownSpring& s : shown)
      if (all.size() < most)
        all.push_back({s.Row, StandardVerdict(InputWith(o, s.Spring, source))});
  } else {
    all.push_back({0, StandardVerdict(InputWith(o, nullptr, source))});
  }
  return all;
}

// A null r stands for a task that left no spring to check. The method's name is then taken from
// the task, as there is no result to read it from.
std::string VerdictHeadline(const TOutcome& o, const TStandardResult* r, task::TUnits u) {
  return LibraryPart(o) + "; " +
         (r != nullptr ? StandardPart(*r, u)
                       : std::string(MethodName(o.Standard.Method == 1 ? TMethod::Shigley
                                                                       : TMethod::En13906)) +
                             ": no spring to check");
}

namespace {

// "rows 2, 3 and 4"; "row 0".
std::string RowList(const std::vector<int>& rows) {
  // An empty list would give a bare "rows ", so the callers test for that first. Two rows give
  // "rows 2 and 3": the last one takes " and ", those between take a comma.
  std::string s = rows.size() == 1 ? "row " : "rows ";
  for (std::size_t i = 0; i < rows.size(); ++i)
    s += (i == 0 ? "" : i + 1 == rows.size() ? " and " : ", ") + std::to_string(rows[i]);
  return s;
}

// The first failing check of a verdict, or the first asked one that could
// not run, as a sentence.
std::string FirstProblem(const TStandardResult& r, task::TUnits u) {
  // Two passes are made so that a failure is named even when a check that could not run stands
  // before it. Unlike StandardPart, this keeps the full reason of a scope check.
  for (const TStandardCheck& c : r.Checks)
    if (c.Status == TCheckStatus::Fail) return CheckLine(c, u);
  for (const TStandardCheck& c : r.Checks)
    if (c.Status == TCheckStatus::NotChecked && c.Asked) return CheckLine(c, u);
  return {};
}

int ExitOf(TVerdict v) {
  // The two verdicts that are neither pass nor fail share one exit code, which sets "not
  // confirmed" apart from "not admissible".
  return v == TVerdict::Pass ? kExitOk : v == TVerdict::Fail ? kExitCode : kExitNotChecked;
}

}  // namespace

// Weighs the library's code and the standard's verdicts into one answer. A refusal by the library
// is handled first, then a single spring, then a design's candidates; the exit code is worked out
// last, by the caller's rule.
TOverallAnswer OverallAnswer(const TOutcome& o, const std::vector<TStandardShown>& all,
                             TExitRule rule) {
  TOverallAnswer a;
  const bool design = o.Command == TCommand::Design;
  // The method that speaks: EN 13906-3, or the one the task chose.
  const std::string by =
      all.empty() ? std::string("EN 13906-3") : std::string(MethodName(all.front().Result.Method));
  // A refusal outranks the standard: a spring that passes every check of it is still not
  // admissible here. An empty list takes the same path even with code 0.
  if (o.Code != 0 || all.empty()) {
    a.Verdict = TVerdict::Fail;
    a.Headline = "Not admissible: the library refuses " +
                 std::string(design ? "the task: it kept no candidate" : "the spring") + " (" +
                 CodeLine(o) + ")";
    // For a single spring the standard's finding is added, so the reader sees both answers even
    // though the first has decided.
    if (!design && !all.empty()) a.Headline += "; " + StandardPart(all.front().Result, o.Units);
  } else if (!design) {
    const TStandardResult& r = all.front().Result;
    a.Verdict = r.Verdict;
    switch (r.Verdict) {
      case TVerdict::Pass:
        a.Headline =
            "Admissible: the library admits it by its own tests and " + by + " passes every check";
        break;
      case TVerdict::Fail:
        a.Headline = "Not admissible: " + by + " fails it: " + FirstProblem(r, o.Units) +
                     " (the library alone admits it by its own tests)";
        break;
      case TVerdict::NotChecked:
        a.Headline = "Not confirmed: " + by + " could not check it: " + FirstProblem(r, o.Units) +
                     " (the library alone admits it by its own tests)";
        break;
      case TVerdict::OutsideScope:
        // No check failed, but the standard makes no promise here.
        a.Headline = "Not confirmed: the spring lies outside the scope of " + by + ": " +
                     FirstProblem(r, o.Units) + " (the library alone admits it by its own tests)";
        break;
    }
  } else {
    // A design proposes: it is answered when one of its candidates holds.
    std::vector<int> pass, fail, open, outside;
    // The nested choice yields one of the four lists itself, not a copy, and the row is added to
    // that one. The last branch takes what is left, the candidates not checked.
    for (const TStandardShown& s : all)
      (s.Result.Verdict == TVerdict::Pass           ? pass
       : s.Result.Verdict == TVerdict::Fail         ? fail
       : s.Result.Verdict == TVerdict::OutsideScope ? outside
                                                    : open)
          .push_back(s.Row);
    const std::string kept = std::to_string(all.size()) + " candidate" +
                             (all.size() == 1 ? "" : "s") + " the library kept";
    const TStandardShown* worst = nullptr;
    // Despite its name, worst is the first candidate in row order that does not pass; the kinds of
    // failure are not ranked.
    for (const TStandardShown& s : all)
      if (s.Result.Verdict != TVerdict::Pass && worst == nullptr) worst = &s;
    const std::string why = worst != nullptr ? " (row " + std::to_string(worst->Row) + ": " +
                                                   FirstProblem(worst->Result, o.Units) + ")"
                                             : std::string();
    // One passing candidate is enough. With rows 0 and 2 passing and row 1 failing, the text is
    // "Admissible: rows 0 and 2 of the 3 candidates the library kept pass EN 13906-3 too; row 1
    // fails", followed by the reason for row 1.
    if (!pass.empty()) {
      a.Verdict = TVerdict::Pass;
      a.Headline = "Admissible: " + RowList(pass) + " of the " + kept + " pass" +
                   (pass.size() == 1 ? "es" : "") + " " + by + " too";
      if (!fail.empty())
        a.Headline += "; " + RowList(fail) + " fail" + (fail.size() == 1 ? "s" : "");
      if (!open.empty()) a.Headline += "; " + RowList(open) + " could not be checked";
      if (!outside.empty()) a.Headline += "; " + RowList(outside) + " lie outside its scope";
      if (worst != nullptr) a.Headline += why;
    } else if (!fail.empty()) {
      // With no pass, a single failure decides, even if other candidates were not checked or lie
      // outside the scope.
      a.Verdict = TVerdict::Fail;
      a.Headline = "Not admissible: none of the " + kept + " passes " + by + why;
    } else {
      // A candidate that was not checked outweighs those outside the scope: the answer is
      // "outside" only if all of them are.
      a.Verdict = open.empty() ? TVerdict::OutsideScope : TVerdict::NotChecked;
      a.Headline = "Not confirmed: " + by +
                   (open.empty() ? " makes no promise for the " : " could not check the ") + kept +
                   why;
    }
  }
  // The rule changes only the exit code; the verdict and the headline are the same under each of
  // them.
  switch (rule) {
    case TExitRule::Answer: a.Exit = ExitOf(a.Verdict); break;
    // Here the standard has no say: a spring that fails it still exits with kExitOk when the
    // library's code is 0.
    case TExitRule::LibraryOnly: a.Exit = o.Code == 0 ? kExitOk : kExitCode; break;
    case TExitRule::Strict: {
      // Every spring shown must pass, and a check not made is no pass.
      bool every = o.Code == 0 && !all.empty();
      // A design with one passing and one unchecked candidate exits with kExitOk under Answer but
      // with kExitCode here. The list is tested for being empty beforehand, since this loop would
      // leave the flag true.
      for (const TStandardShown& s : all) every = every && s.Result.Verdict == TVerdict::Pass;
      a.Exit = every ? kExitOk : kExitCode;
      break;
    }
  }
  return a;
}

std::vector<std::string> LibraryLimitNotes(const TOutcome& o, const TSpringRec& r) {
  std::vector<std::string> notes;
  // Written as a negation so that a NaN is turned away together with 0 and negative figures; M3 is
  // the divisor below.
  if (!(r.M3 > 0) || !std::isfinite(r.M3)) return notes;
  const struct {
    const char* Name;
    double Value;
  } moments[] = {{"M0", o.Input.M0}, {"M1", o.Input.M1}, {"M2", o.Input.M2}};
  for (const auto& m : moments)
    if (o.Given.Has(m.Name) && std::isfinite(m.Value) && m.Value > r.M3) {
      // In the units the tables are shown in.
      const char* unit = task::ShownUnit("N·mm", o.Units);
      // With M2 at 150 and M3 at 100 N·mm the note reads "M2 is 1.5 × the library's limit moment
      // M3 100 N·mm". The ratio is taken before any conversion, so it is the same in all units.
      notes.push_back(std::string(m.Name) + " is " + ShortNumber(m.Value / r.M3, 4) +
                      " × the library's limit moment M3 " +
                      ShortNumber(task::ShownValue(r.M3, "N·mm", o.Units), 4) + " " +
                      (unit != nullptr ? unit : "N·mm"));
    }
  return notes;
}

namespace {

// The service figures of a spring, where the task asks for them: the
// fatigue stroke with its safety factor and source, the modulus at the
// working temperature, and the method when it is not the default.
std::string ServiceLine(const TStandardResult& r, const TOutcome& o) {
  const task::TUnits u = o.Units;
  std::string s;
  // The stroke, its permissible value and the safety factor appear together or not at all, by
  // whether the stroke is finite.
  if (std::isfinite(r.FatigueStroke))
    s += "fatigue stroke " + Shown(task::ShownValue(r.FatigueStroke, "N/mm²", u)) + " of " +
         In(r.FatiguePermissible, "N/mm²", u) + " permissible, safety factor " +
         Shown(r.FatigueSafety) + " (" + std::string(r.FatigueSource) + ")";
  // The separator is added only if the fatigue part was written, so the line does not open with ";
  // ".
  if (o.Standard.Temperature)
    s += std::string(s.empty() ? "" : "; ") + "E at " + Shown(*o.Standard.Temperature) + " °C " +
         In(r.ModulusUsed, "N/mm²", u);
  return s;
}

}  // namespace

std::string ToleranceLine(const TStandardResult& r, task::TUnits u) {
  // The bands decide for the whole line: without one, the range of the rate is left out as well,
  // and the caller prints nothing.
  if (r.Bands.empty()) return {};
  const auto number = [&](double v, const char* unit) {
    return Shown(task::ShownValue(v, unit, u));
  };
  // The unit is written once, after the upper figure of a range.
  std::string s =
      "tolerances: R " + number(r.RateMin, "N·mm/°") + " … " + In(r.RateMax, "N·mm/°", u);
  // Each band is read both ways: the range of moments at the nominal angle, then the range of
  // angles at the nominal moment.
  for (const TToleranceBand& b : r.Bands)
    s += "; " + b.Name + " " + number(b.MomentMin, "N·mm") + " … " + In(b.MomentMax, "N·mm", u) +
         " at " + Shown(b.Angle) + "°, " + Shown(b.AngleMin) + " … " + Shown(b.AngleMax) + "° at " +
         In(b.Moment, "N·mm", u);
  return s;
}

namespace {

std::string MethodLabel(TMethod m) {
  return m == TMethod::Shigley ? "Shigley/SMI practice (Shigley's Mechanical Engineering Design)"
                               : "EN 13906-3";
}

}  // namespace

// Writes the block from top to bottom: the table of points, the lines for each spring, the grades,
// and then the verdict with its checks. The table is filled in the record's units and converted as
// a whole, while the lines after it convert figure by figure.
std::string StandardText(const TOutcome& o, const std::vector<TStandardShown>& all, bool colour) {
  const TMethod method = o.Standard.Method == 1 ? TMethod::Shigley : TMethod::En13906;
  std::string out =
      "\n" + MethodLabel(method) + ", worked from the task alone (not the library's answer):\n";
  const bool design = o.Command == TCommand::Design;
  if (all.empty()) {
    out += "  no spring to check: the library offered no candidate\n";
  } else {
    TTable t;
    // Names, units and cells go by position: seven columns for the spring, from the row to the
    // allowable stress, and seven for the point. A column added to one has to be added to the
    // others at the same place.
    t.Names = {"row", "D",  "w",         method == TMethod::Shigley ? "K_i" : "q",
               "n_k", "R",  "allowable", "point",
               "M",   "α",  "σ",         "σ/allowable",
               "D_i", "L_K"};
    t.Units = {"", "mm",   "",  "",      "coils", "N·mm/°", "N/mm²",
               "", "N·mm", "°", "N/mm²", "",      "mm",     "mm"};
    // TableFigure leaves the digits unrounded when the units are to change, as ShowInUnits rounds
    // after converting. The "-" is no number, so it passes through the conversion unchanged.
    const auto cell = [&](double v) { return std::isfinite(v) ? TableFigure(v, o.Units) : "-"; };
    for (const auto& s : all) {
      const TStandardResult& r = s.Result;
      // The spring's own figures stand on its first point only, and its further points leave those
      // seven cells blank. A spring without points gets no table row, but its lines below are
      // still written.
      bool first = true;
      for (const TStandardPoint& p : r.Points) {
        std::vector<std::string> row;
        if (first)
          row = {std::to_string(s.Row), cell(r.MeanDiameter), cell(r.Index),
                 cell(r.StressFactor),  cell(r.ActiveCoils),  cell(r.Rate),
                 cell(r.Allowable)};
        else
          row = {"", "", "", "", "", "", ""};
        first = false;
        for (const std::string& c :
             {std::string(p.Name), cell(p.Moment), cell(p.Angle), cell(p.Stress), cell(p.Ratio),
              cell(p.InnerDiameter), cell(p.BodyLength)})
          row.push_back(c);
        t.Rows.push_back(std::move(row));
      }
    }
    // A single spring has no row number to show. The column is taken out of names, units and every
    // row together, which keeps the three in step.
    if (!design) {
      t.Names.erase(t.Names.begin());
      t.Units.erase(t.Units.begin());
      for (auto& row : t.Rows) row.erase(row.begin());
    }
    // This has to follow the filling of the rows: it reads the record's units from the header to
    // convert the cells, then replaces them.
    ShowInUnits(t, o.Units);
    out += RenderTable(t);
    // A missing figure still shows its unit, as "- mm", so the sentence below keeps its form.
    const auto figure = [&](double v, const char* unit) {
      return std::isfinite(v) ? Figure(v, unit, o.Units)
                              : Shown(v) + " " + ShownUnitText(unit, o.Units);
    };
    for (const auto& s : all) {
      const TStandardResult& r = s.Result;
      out += std::string("  ") + (design ? "row " + std::to_string(s.Row) + ": " : "") +
             "free body " + figure(r.BodyFree, "mm") + ", inner diameter " +
             figure(r.InnerFree, "mm") + "; wire length " + figure(r.WireLength, "mm") + ", mass " +
             figure(r.Mass, "kg") +
             (r.Winding != TWinding::Unknown ? std::string("; wound ") + WindingName(r.Winding)
                                             : std::string()) +
             "\n";
      const std::string service = ServiceLine(r, o);
      if (!service.empty())
        out += std::string("  ") + (design ? "row " + std::to_string(s.Row) + ": " : "") + service +
               "\n";
      out += StandardGeometryLines(r, o.Units);
      const std::string bands = ToleranceLine(r, o.Units);
      if (!bands.empty())
        out += std::string("  ") + (design ? "row " + std::to_string(s.Row) + ": " : "") + bands +
               " (worst case)\n";
    }
  }
  // The grade's strength depends on the wire: a design's rows each have theirs.
  for (const auto& s : all)
    if (!s.Result.Grade.empty())
      out += "  " + (design ? "row " + std::to_string(s.Row) + ": " : std::string()) +
             GradeLine(s.Result, o.Units) + "\n";
  out += "  formulas and sources: data/derived/SOURCES.md\n";

  out += "\nVerdict\n";
  // Only the headline and the verdict are used here; the exit code is the caller's matter.
  const TOverallAnswer answer = OverallAnswer(o, all);
  out += "  " + Paint(answer.Headline, Shade(answer.Verdict), colour) + "\n";
  // One headline names both answers; a design's candidates follow a row each.
  if (design || all.empty())
    out += "  " + LibraryPart(o) + "\n";
  else
    out += "  " +
           Paint(VerdictHeadline(o, &all.front().Result, o.Units),
                 Shade(all.front().Result.Verdict), colour) +
           "\n";
  // The library's deciding test is shown only for a refusal, and the line is dropped when there
  // are no words for it.
  if (o.Code != 0) {
    const std::string why = FailureLine(o, o.Units);
    if (!why.empty()) out += "    why: " + why + "\n";
  }
  if (all.empty()) out += std::string("  ") + MethodName(method) + ": no spring to check\n";
  for (const auto& s : all) {
    const TStandardResult& r = s.Result;
    const TCheckStatus headStatus = Shade(r.Verdict);
    if (design)
      out += "  row " + std::to_string(s.Row) + ": " +
             Paint(StandardPart(r, o.Units), headStatus, colour) + "\n";
    for (const TStandardCheck& c : r.Checks) {
      char status[16];
      // The status is padded to 11 characters before it is painted; the escape codes would
      // otherwise count towards the width and the sentences would not line up.
      std::snprintf(status, sizeof status, "%-11s", StatusName(c.Status));
      out += "    " + Paint(status, c.Status, colour) + "  " + CheckLine(c, o.Units) + "\n";
    }
  }
  return out;
}

namespace {

void AppendFigure(TJsonObject& j, std::string_view key, double v) {
  // Key gives back the text that the value is to be appended to, so the value must be written
  // before the next key is asked for.
  AppendJsonDouble(j.Key(key), v);
}

void AppendPointJson(const TStandardPoint& p, std::string& out) {
  TJsonObject j(out);
  AppendFigure(j, "moment", p.Moment);
  AppendFigure(j, "angle", p.Angle);
  AppendFigure(j, "stress", p.Stress);
  AppendFigure(j, "ratio", p.Ratio);
  AppendFigure(j, "inner_diameter", p.InnerDiameter);
  AppendFigure(j, "body_length", p.BodyLength);
  AppendFigure(j, "stress_uncorrected", p.PlainStress);
  AppendFigure(j, "outer_diameter", p.OuterDiameter);
  AppendFigure(j, "leg_stress", p.LegStress);
}

void AppendCheckJson(const TStandardCheck& c, std::string& scratch, std::string& out) {
  TJsonObject j(out);
  // The buffer belongs to the caller and is used again for each check, so what the previous name
  // left in it has to be cleared.
  scratch.clear();
  AppendCheckName(c, scratch);
  AppendJsonString(j.Key("name"), scratch);
  AppendFigure(j, "value", c.Value);
  AppendFigure(j, "limit", c.Limit);
  std::string& pass = j.Key("pass");
  // The field has three states: null says that the check did not run, which a reader must not take
  // for false.
  pass += c.Status == TCheckStatus::NotChecked ? "null"
          : c.Status == TCheckStatus::Pass     ? "true"
                                               : "false";
  AppendJsonString(j.Key("status"), StatusName(c.Status));
  AppendJsonString(j.Key("unit"), c.Unit);
  // The sentence is in the record's units, to match the value, limit and unit beside it.
  AppendJsonString(j.Key("text"), CheckSentence(c));
  AppendJsonBool(j.Key("scope"), IsScopeCheck(c.Id));
}

}  // namespace

// Takes no units: the figures are written as the result holds them. The order of the calls is the
// order of the keys in the output.
void AppendStandardJson(const TStandardResult& r, std::string& out) {
  TJsonObject j(out);
  AppendJsonString(j.Key("basis"), std::string(MethodName(r.Method)) +
                                       ", worked from the task alone; not the library's answer");
  AppendFigure(j, "mean_diameter", r.MeanDiameter);
  AppendFigure(j, "index", r.Index);
  AppendFigure(j, "coils", r.Coils);
  AppendFigure(j, "active_coils", r.ActiveCoils);
  AppendFigure(j, "rate", r.Rate);
  AppendFigure(j, "stress_factor", r.StressFactor);
  AppendFigure(j, "allowable", r.Allowable);
  AppendFigure(j, "limit_moment", r.LimitMoment);
  {
    // The working points by name, each name once (M0..M3 as the task
    // gives them).
    TJsonObject points(j.Key("points"));
    // Each point is an object under its own name, so the names within one result must differ.
    for (const TStandardPoint& p : r.Points) AppendPointJson(p, points.Key(p.Name));
  }
  AppendFigure(j, "inner_diameter_free", r.InnerFree);
  AppendFigure(j, "body_length_free", r.BodyFree);
  AppendFigure(j, "body_length_close_wound", r.BodyCloseWound);
  AppendFigure(j, "wire_length", r.WireLength);
  AppendFigure(j, "mass", r.Mass);
  AppendFigure(j, "fatigue_permissible_stroke", r.FatiguePermissible);
  std::string& checks = j.Key("checks");
  checks += '[';
  std::string name;
  // The comma goes before each element but the first, so a result without checks gives "[]". One
  // name buffer serves the whole loop.
  for (std::size_t i = 0; i < r.Checks.size(); ++i) {
    if (i > 0) checks += ',';
    AppendCheckJson(r.Checks[i], name, checks);
  }
  checks += ']';
  AppendJsonString(j.Key("verdict"), VerdictName(r.Verdict));
  AppendJsonString(j.Key("method"), MethodKey(r.Method));
  AppendFigure(j, "fatigue_stroke", r.FatigueStroke);
  AppendFigure(j, "fatigue_safety_factor", r.FatigueSafety);
  AppendJsonString(j.Key("fatigue_source"), r.FatigueSource);
  AppendFigure(j, "modulus", r.ModulusUsed);
  AppendFigure(j, "static_share", r.StaticShare);
  // An unknown winding leaves the key out altogether, as do a missing grade and missing tolerance
  // bands further down; a reader must treat these keys as optional.
  if (r.Winding != TWinding::Unknown) AppendJsonString(j.Key("winding"), WindingName(r.Winding));
  AppendJsonString(j.Key("load"), r.Load == TLoadDirection::Opening ? "opening" : "closing");
  AppendFigure(j, "outer_diameter_free", r.OuterFree);
  std::string& legs = j.Key("leg_stress_factor");
  // The array has two places, leg 1 and then leg 2, whether or not a leg has a factor.
  legs += '[';
  AppendJsonDouble(legs, r.LegFactor[0]);
  legs += ',';
  AppendJsonDouble(legs, r.LegFactor[1]);
  legs += ']';
  AppendFigure(j, "leg_angle_of_coils", r.LegAngleOfCoils);
  if (!r.Grade.empty()) {
    TJsonObject m(j.Key("material"));
    AppendJsonString(m.Key("grade"), r.Grade);
    AppendJsonString(m.Key("standard"), r.GradeStandard);
    AppendFigure(m, "rm", r.Rm);
    AppendFigure(m, "rm_min", r.GradeRm);
    AppendFigure(m, "rm_max", r.RmMax);
    AppendFigure(m, "E", r.E);
    AppendFigure(m, "G", r.G);
    AppendFigure(m, "max_service_temperature", r.MaxServiceTemperature);
    AppendJsonString(m.Key("sources"), "data/grades/SOURCES.md");
  }
  if (!r.Bands.empty()) {
    TJsonObject t(j.Key("tolerances"));
    AppendFigure(t, "rate_min", r.RateMin);
    AppendFigure(t, "rate_max", r.RateMax);
    TJsonObject bands(t.Key("bands"));
    // A band a working point, each name once as the points are.
    for (const TToleranceBand& b : r.Bands) {
      // The object ends with each turn of the loop, before the next band's key is asked for.
      TJsonObject band(bands.Key(b.Name));
      AppendFigure(band, "moment", b.Moment);
      AppendFigure(band, "moment_min", b.MomentMin);
      AppendFigure(band, "moment_max", b.MomentMax);
      AppendFigure(band, "angle", b.Angle);
      AppendFigure(band, "angle_min", b.AngleMin);
      AppendFigure(band, "angle_max", b.AngleMax);
    }
  }
}

std::string StandardCsvHeader() {
  // Sixteen names, in the order in which StandardCsvCells writes its cells; the two must be
  // changed together.
  return "std_mean_diameter,std_index,std_active_coils,std_rate,std_stress_factor,std_allowable,"
         "std_stress_max,std_ratio_max,std_angle_max,std_inner_diameter_min,std_body_length_max,"
         "std_wire_length,std_mass,std_method,std_fatigue_safety,std_verdict";
}

// The answer points into r.Points, so it is good only while r lives and its points are unchanged.
// It is null when there are no points or M3 is the only one.
const TStandardPoint* MostLoadedPoint(const TStandardResult& r) {
  const TStandardPoint* top = nullptr;
  for (const TStandardPoint& p : r.Points)
    if (p.Name != "M3" && (top == nullptr || p.Moment > top->Moment)) top = &p;
  return top;
}

std::string StandardCsvCells(const TStandardResult& r) {
  const TStandardPoint* top = MostLoadedPoint(r);
  // A figure that is not finite becomes an empty cell, so no word such as "nan" gets into a column
  // of numbers.
  const auto v = [](double x) { return std::isfinite(x) ? ShortNumber(x, 10) : std::string(); };
  std::string s = v(r.MeanDiameter) + "," + v(r.Index) + "," + v(r.ActiveCoils) + "," + v(r.Rate) +
                  "," + v(r.StressFactor) + "," + v(r.Allowable) + ",";
  // The five cells between the allowable stress and the wire length belong to the most loaded
  // point. Without one, five commas keep the later cells under their headings.
  if (top != nullptr)
    s += v(top->Stress) + "," + v(top->Ratio) + "," + v(top->Angle) + "," + v(top->InnerDiameter) +
         "," + v(top->BodyLength) + ",";
  else
    s += ",,,,,";
  return s + v(r.WireLength) + "," + v(r.Mass) + "," + MethodKey(r.Method) + "," +
         v(r.FatigueSafety) + "," + VerdictName(r.Verdict);
}

}  // namespace torsvit::cli
