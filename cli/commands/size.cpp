// SPDX-License-Identifier: MIT
#include "commands/size.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string_view>
#include <type_traits>

#include <torsvit/version.h>

#include "commands/size_report.h"
#include "io/csv.h"
#include "io/files.h"
#include "io/jsontext.h"
#include "render/drawing_of.h"
#include "run/calls.h"
#include "run/explain.h"
#include "run/reasons.h"
#include "run/shown_units.h"
#include "run/verdict.h"

namespace torsvit::cli {

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A value of the sizing's rules, or its refusal as the command's error.
template <class T>
T Taken(task::TStatusOr<T> v) {
  if (!v.ok()) throw TInputError(v.refusal());
  return std::move(v.value());
}

task::TUnits UnitsOfTexts(const std::map<std::string, std::string>& o) {
  return Taken(sizing::SizeUnits(o));
}

bool IsCalc(const nlohmann::json& v) {
  return v.is_string() && (v == "design" || v == "verify" || v == "user");
}

// "M0, T0 and rGhd".
std::string NameList(const std::vector<std::string>& names) {
  std::string s;
  for (std::size_t i = 0; i < names.size(); ++i)
    s += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  return s;
}

// The strength table of a calculation's spring type and material, when
// one table is the type's: the general table of type 1, or the type-2
// table its material names.
const TStrengthTable* TableOfType(const nlohmann::json& task) {
  const auto type = task.find("Typ_Spring");
  if (type == task.end() || !type->is_number()) return nullptr;
  const auto material = task.find("Mat_Spring");
  const TStrengthTable* found = nullptr;
  for (const TStrengthTable& t : StrengthTables()) {
    if (t.Type != type->get<double>()) continue;
    const bool named = *t.Material != '\0';
    if (named && (material == task.end() || !material->is_string() || *material != t.Material))
      continue;
    if (!named && found != nullptr) continue;  // a named table wins over the general one
    found = &t;
  }
  return found;
}

// A task or result of design, verify or user as size's keys: the task's
// working points, outer diameter, space and material, and where it gave
// them the spring's figures (the angle at M0, or from M1 to M2); the rest
// said in a note. A size task is taken as it is.
nlohmann::json SizeTaskOf(const nlohmann::json& given, std::vector<std::string>& notes) {
  if (!given.is_object()) throw TInputError("--task: a task is a JSON object");
  auto command = given.find("command");
  if (command == given.end()) {
    // A task without its command is a calculation's when it names a field
    // of the record that size has no option for ("Dpr1", "Mat_Spring").
    bool calc = false;
    for (const auto& item : given.items())
      calc = calc || (FindField(item.key()) != nullptr && !sizing::FindSizeOption(item.key()));
    if (!calc) return given;
    nlohmann::json named = given;
    named["command"] = given.contains("M0") ? "verify" : given.contains("mode") ? "user" : "design";
    return SizeTaskOf(named, notes);
  }
  if (*command == "size") {
    nlohmann::json t = given;
    t.erase("command");
    return t;
  }
  if (!IsCalc(*command))
    throw TInputError("--task: \"command\": " + command->dump() +
                      " is no command whose task size can start from (design, verify, user or "
                      "size)");
  // A result holds its task, and its spring: the first kept candidate.
  const bool result = given.contains("code") && given.contains("task");
  const nlohmann::json& task = result ? given.at("task") : given;
  nlohmann::json spring;
  if (result && given.contains("spring") && given.at("spring").is_object())
    spring = given.at("spring");
  if (result && given.contains("rows") && given.at("rows").is_array() &&
      !given.at("rows").empty() && given.at("rows")[0].value("kept", false))
    spring = given.at("rows")[0].at("spring");
  const std::string from = command->get<std::string>() + (result ? " result" : " task");
  nlohmann::json out = nlohmann::json::object();
  std::vector<std::string> taken, dropped;
  for (auto it = task.begin(); it != task.end(); ++it) {
    const std::string& key = it.key();
    if (key == "command" || key == "mode") continue;
    const TSizeOption* option = sizing::FindSizeOption(key);
    if (option != nullptr && option->Searched) {
      out[key] = it.value();
      taken.push_back(key);
    } else if (key == "M0") {
      // The moment a verification works at is the spring's upper one.
      if (!task.contains("M2")) {
        out["M2"] = it.value();
        taken.push_back("M2 (its M0)");
      }
    } else {
      dropped.push_back(key);
    }
  }
  // The working angle the spring turns through, where the task gave none.
  if (!out.contains("AngleN") && spring.is_object()) {
    const auto num = [&](const char* k) {
      return spring.contains(k) && spring.at(k).is_number() ? spring.at(k).get<double>() : 0.0;
    };
    if (*command == "verify" && num("T0") > 0) {
      out["AngleN"] = num("T0");
      taken.push_back("AngleN (the spring's T0, its angle at M0)");
    } else if (num("T2") > num("T1") && num("T1") >= 0 && out.contains("M1")) {
      out["AngleN"] = num("T2") - num("T1");
      taken.push_back("AngleN (the spring's T2 - T1)");
    }
  }
  if (!out.contains("Rm"))
    if (const TStrengthTable* t = TableOfType(task)) {
      std::string stem = t->File;
      stem = Lower(stem.substr(0, stem.find('.')));
      out["materials"] = stem;
      taken.push_back("materials " + stem + " (its spring type's strength table)");
    }
  notes.push_back("size starts from the " + from + ": " + NameList(taken) +
                  (dropped.empty() ? std::string()
                                   : "; not taken (size works them out or does not read them): " +
                                         NameList(dropped)));
  return out;
}

// A task file's keys as option texts; the command line wins.
void AddTaskKeys(std::map<std::string, std::string>& o, const nlohmann::json& task) {
  if (!task.is_object()) throw TInputError("--task: a task is a JSON object");
  // The file's numbers are in its own "units", else in the record's,
  // whatever --units says (a file means the same on every machine): a
  // file in other units than the command line's has its unit written
  // after each of its numbers, which then decides.
  task::TUnits fileUnits = task::TUnits::Si;
  if (const auto u = task.find("units"); u != task.end() && u->is_string())
    fileUnits = task::UnitsByName(u->get<std::string>()).value_or(task::TUnits::Si);
  const bool ownUnits = fileUnits != UnitsOfTexts(o);
  // One outer diameter from the task gives way to a range typed, as a
  // moment to its force and an angle to a rate.
  const auto typed = [&](std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return o.count(n) != 0; });
  };
  for (auto it = task.begin(); it != task.end(); ++it) {
    const std::string& key = it.key();
    if ((key == "D1" && typed({"D1-min", "D1-max"})) || (key == "M2" && typed({"F2"})) ||
        (key == "M1" && typed({"F1"})) || (key == "AngleN" && typed({"Rate"})) ||
        (key == "materials" && typed({"Rm"})))
      continue;
    const nlohmann::json& value = it.value();
    if (sizing::FindSizeOption(key) == nullptr || key == "task")
      throw TInputError("--task: \"" + key + "\" is no input of size (torsvit size --help)");
    if (o.count(key) != 0) continue;
    if (value.is_number()) {
      char buf[40];
      std::snprintf(buf, sizeof buf, "%.17g", value.get<double>());
      o[key] = buf;
      if (ownUnits)
        if (const char* unit = task::ShownUnit(sizing::SizeOptionUnit(key), fileUnits))
          o[key] += unit;
    } else if (value.is_boolean()) {
      o[key] = value.get<bool>() ? "1" : "0";
    } else if (value.is_string()) {
      o[key] = value.get<std::string>();
    } else {
      throw TInputError("--task: \"" + key + "\": not a number or text but " + value.dump());
    }
  }
}

std::string WireRange(const std::vector<double>& wires) {
  return std::to_string(wires.size()) + " catalogue wires " + ShortNumber(wires.front()) + "…" +
         ShortNumber(wires.back()) + " mm";
}

}  // namespace

namespace {

// The option texts by name (without "--"), and how each is read.
class TSizeTexts {
 public:
  TSizeTexts(const std::map<std::string, std::string>& given, const nlohmann::json* task,
             std::vector<std::string>& notes)
      : o_(given) {
    if (task != nullptr) AddTaskKeys(o_, SizeTaskOf(*task, notes));
  }
  bool Has(const char* n) const { return o_.count(n) != 0; }
  const std::map<std::string, std::string>& Texts() const { return o_; }
  const std::string& Text(const char* n) const { return o_.at(n); }
  std::optional<double> Optional(const char* n) const {
    if (!Has(n)) return std::nullopt;
    return Taken(sizing::SizeNumber(o_, n));
  }
  int WholeIn(const char* n, int lo, int hi) const {
    return Taken(sizing::SizeWhole(o_, n, lo, hi));
  }
  bool Flag(const char* n) const { return Taken(sizing::SizeFlag(o_, n)); }

 private:
  std::map<std::string, std::string> o_;
};

// What is shown and how: the list, the stream, the format, the report.
void ParseOutput(const TSizeTexts& o, TSizeRequest& r) {
  r.All = o.Flag("all");
  r.Explain = o.Flag("explain");
  r.VerifyWithLibrary = o.Flag("verify-with-library");
  if (o.Has("format")) {
    const std::string& f = o.Text("format");
    if (f == "table")
      r.Format = TFormat::Table;
    else if (f == "json")
      r.Format = TFormat::Json;
    else if (f == "csv")
      r.Format = TFormat::Csv;
    else
      throw TInputError("--format: must be table, json or csv, not \"" + f + "\"", "format");
    if (r.All && r.Format == TFormat::Table)
      throw TInputError("--all: streams JSON lines or CSV; give --format json or csv", "all");
  } else if (r.All) {
    r.Format = TFormat::Json;
  }
  if (r.Explain && r.Format == TFormat::Csv && !r.All)
    throw TInputError("--explain: the explanation is shown with --format table or json", "explain");
  if (o.Has("report")) {
    if (o.Text("report").empty()) throw TInputError("--report: no file name", "report");
    r.Report = o.Text("report");
  }
  for (const char* n : {"rank", "drawing-format", "paper", "drawing-number"})
    if (o.Has(n) && !o.Has("drawing"))
      throw TInputError(std::string("--") + n + ": belongs to --drawing, which is not given", n);
  if (o.Has("drawing")) {
    if (o.Text("drawing").empty()) throw TInputError("--drawing: no file name", "drawing");
    r.Drawing = o.Text("drawing");
    if (o.Has("rank")) r.Rank = o.WholeIn("rank", 1, 100000);
    if (o.Has("drawing-format")) r.DrawingFormat = o.Text("drawing-format");
    if (o.Has("drawing-number")) r.DrawingNumber = o.Text("drawing-number");
    if (o.Has("paper")) r.Paper = o.Text("paper");
    if (r.Paper != "a4" && r.Paper != "a3")
      throw TInputError("--paper: must be a4 or a3, not \"" + r.Paper + "\"", "paper");
    if (const std::string why = DrawingFormatProblem(r.DrawingFormat, *r.Drawing); !why.empty())
      throw TInputError(why, "drawing");
    if (r.Rank > r.Top)
      throw TInputError("--rank: " + std::to_string(r.Rank) + " lies beyond the " +
                            std::to_string(r.Top) + " springs listed (--top)",
                        "rank");
  }
}

// What the library's own verification is asked with, and only with it.
void ParseLibraryAsk(const TSizeTexts& o, TSizeRequest& r) {
  if (!r.VerifyWithLibrary) {
    for (const char* n : {"rGhd", "Klass_Spring", "InpTau"})
      if (o.Has(n))
        throw TInputError(std::string("--") + n + ": only read with --verify-with-library", n);
    return;
  }
  if (r.All)
    throw TInputError("--verify-with-library: verifies the listed springs; not with --all",
                      "verify-with-library");
  r.Library.rGhd = o.Optional("rGhd");
  if (!r.Library.rGhd)
    throw TInputError(
        "--verify-with-library: the library needs its allowable stress; give "
        "--rGhd (N/mm²)",
        "verify-with-library");
  if (!o.Has("Klass_Spring"))
    throw TInputError(
        "--verify-with-library: the library needs the spring class; give "
        "--Klass_Spring (1, 2 or 3)",
        "verify-with-library");
  r.Library.Klass = o.WholeIn("Klass_Spring", 1, 3);
  r.Library.InpTau = o.Optional("InpTau");
  if ((o.Has("Rm") || o.Has("materials") || o.Has("material")) && !r.Library.InpTau) {
    // A named grade is no table the library reads: it takes an own strength.
    bool grade = false;
    if (!o.Has("Rm")) {
      // A grade a group brings in is left out instead (ResolveSizeSearch).
      const sizing::TMaterialChoice& c = r.Choice;
      for (const TGrade* g : c.Grades)
        grade = grade || std::find(c.Grouped.begin(), c.Grouped.end(), g) == c.Grouped.end();
    }
    if (o.Has("Rm") || grade)
      throw TInputError(
          "--verify-with-library: the library reads no Rm and no named grade; with --Rm or a "
          "grade give its own strength --InpTau (N/mm²)",
          "verify-with-library");
  }
}

}  // namespace

TSizeRequest BuildSizeRequest(const std::map<std::string, std::string>& given,
                              const nlohmann::json* task, const std::string& tablesDir) {
  // Parse: every option's text to its value, a misspelt or contradictory
  // one named before any file is read; the search's by its rule book,
  // then the output's.
  TSizeRequest r;
  const TSizeTexts o(given, task, r.Notes);
  r.TablesDir = tablesDir;
  static_cast<sizing::TSizeSearch&>(r) = Taken(sizing::ParseSizeSearch(o.Texts()));
  ParseOutput(o, r);
  ParseLibraryAsk(o, r);
  // Resolve, validate, budget: the tables read, the task as a whole, the
  // search's size known before it runs.
  if (auto refused = sizing::ResolveSizeSearch(r, o.Texts(), SystemPlatform(), tablesDir,
                                               r.VerifyWithLibrary && !r.Library.InpTau))
    throw TInputError(*refused);
  return r;
}

namespace {

// The stream of every admissible spring could not be written.
struct TOutputFailed {};

const TStandardPoint& TopPoint(const TStandardResult& v) { return v.Points.back(); }

double Stroke(const TSizingTask& t, const TStandardResult& v) { return WorkingAngleOf(t, v.Rate); }

const char* ObjectiveName(TSizingObjective o) {
  switch (o) {
    case TSizingObjective::Mass: return "least mass";
    case TSizingObjective::OuterDiameter: return "least outer diameter";
    case TSizingObjective::BodyLength: return "least body length at M2";
    case TSizingObjective::Closest: return "working angle closest to the asked one";
  }
  return "";
}

// Why a spring the search refused fails, in the verdict's words and the
// sizing's own; the checks' figures in units u.
std::vector<std::string> RefusalReasons(const TSizingTask& t, const TSizingSpring& s,
                                        task::TUnits u = task::TUnits::Si) {
  const TStandardResult v = StandardVerdict(SizingInput(t, s));
  std::vector<std::string> why;
  if (!(v.Index >= t.IndexMin && v.Index <= t.IndexMax))
    why.push_back("spring index " + ShortNumber(v.Index) + " lies outside the range " +
                  ShortNumber(t.IndexMin) + "…" + ShortNumber(t.IndexMax) + " asked");
  else if (const auto own = SizingOwnCheck(t, s, v); own == TSizingCheck::Stroke)
    why.push_back("working angle " + ShortNumber(Stroke(t, v), 4) + "° misses the asked " +
                  ShortNumber(AskedAngle(t), 4) + "° ± " + ShortNumber(t.Tolerance * 100) + " %");
  for (const TStandardCheck& c : v.Checks)
    if (c.Status == TCheckStatus::Fail || (c.Status == TCheckStatus::NotChecked && c.Asked))
      why.push_back(CheckSentenceIn(c, u));
  return why;
}

// "+2.1", "-4.98", "0": a share as a signed percentage for the table.
std::string SignedPercent(double share) {
  const double p = 100 * share;
  const std::string text = ShortNumber(p, 3);
  return p > 0 && text != "0" ? "+" + text : text;
}

std::string Text17(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// The library's own verification of a spring of the list, as a host
// would ask it: the spring's geometry, M0 = M2, its allowable and class.
TLibraryRow VerifyByLibrary(const TSizeRequest& rq, const TSizingSpring& s, TEngine& engine,
                            TCliPlatform& platform) {
  const TSizingTask& t = rq.Task;
  const TSizingMaterial& m = t.Materials[static_cast<std::size_t>(s.Material)];
  TTaskBuilder b(TCommand::Verify);
  const auto set = [&](const char* name, const std::string& text) {
    b.AddOption(*FindField(name), text);
  };
  set("D1", Text17(s.OuterDiameter));
  set("Dpr1", Text17(s.Wire));
  set("N_Spire", Text17(s.Coils));
  set("M0", Text17(t.M2));
  set("rGhd", Text17(*rq.Library.rGhd));
  set("E", Text17(m.EOf(s.Wire)));
  set("Ro", Text17(m.Density));
  if (t.Gap > 0) set("Clearance", Text17(t.Gap));
  if (t.ResursN > 0) set("ResursN", Text17(t.ResursN));
  set("Klass_Spring", std::to_string(*rq.Library.Klass));
  const std::string& file = rq.TableFiles[static_cast<std::size_t>(s.Material)];
  if (file.empty()) {
    set("UseInpTau", "1");
    set("InpTau", Text17(*rq.Library.InpTau));
    set("Typ_Spring", "1");
  } else {
    const TStrengthTable* tm = StrengthTableByFile(file);
    set("Typ_Spring", std::to_string(tm->Type));
    if (*tm->Material != '\0') set("Mat_Spring", tm->Material);
  }
  ResetState(engine, platform);
  const TOutcome o = RunTask(engine, platform, b.Finish());
  platform.TakeWarnings();
  TLibraryRow row;
  row.Code = o.Code;
  row.Meaning = CodeMeaning(TCommand::Verify, o.Code);
  if (o.Code != 0) row.Why = FailureLine(o);
  if (!o.Rows.empty()) row.Spring = o.Rows.front();
  return row;
}

std::string Pad(const std::string& s, std::size_t w) {
  // Widths count characters, not bytes: "°" and "·" are two bytes each.
  std::size_t chars = 0;
  for (unsigned char c : s) chars += (c & 0xC0) != 0x80 ? 1 : 0;
  return s + std::string(w > chars ? w - chars : 0, ' ');
}

std::string TextTable(const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::size_t> widths;
  for (const auto& r : rows)
    for (std::size_t i = 0; i < r.size(); ++i) {
      std::size_t chars = 0;
      for (unsigned char c : r[i]) chars += (c & 0xC0) != 0x80 ? 1 : 0;
      if (widths.size() <= i) widths.push_back(0);
      widths[i] = std::max(widths[i], chars);
    }
  std::string out;
  for (const auto& r : rows) {
    std::string line;
    for (std::size_t i = 0; i < r.size(); ++i)
      line += (i == 0 ? "" : "  ") + (i + 1 == r.size() ? r[i] : Pad(r[i], widths[i]));
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  return out;
}

// The names of a listed spring's figures in the JSON (the CSV's columns),
// in the order of both.
constexpr std::array<const char*, 15> kSpringFigureKeys = {
    "material",       "wire",      "outer_diameter", "coils",
    "index",          "rate",      "working_angle",  "angle_deviation",
    "angle_M2",       "stress_M2", "allowable",      "inner_diameter_M2",
    "body_length_M2", "mass",      "verdict"};

// Each figure of a listed spring by its name: texts for the material and
// the verdict, numbers for the rest.
template <class TVisit>
void EachSpringFigure(const TSizeRequest& rq, const TSizingSpring& s, const TStandardResult& v,
                      TVisit&& visit) {
  const sizing::TSizeRow row = sizing::SizeRowOf(rq.Task, s, v);
  std::size_t k = 0;
  const auto next = [&](const auto& value) { visit(kSpringFigureKeys[k++], value); };
  next(std::string_view(rq.Task.Materials[static_cast<std::size_t>(row.Material)].Name));
  next(row.Wire);
  next(row.OuterDiameter);
  next(row.Coils);
  next(row.Index);
  next(row.Rate);
  next(row.WorkingAngle);
  next(row.AngleDeviation);
  next(row.AngleM2);
  next(row.StressM2);
  next(row.Allowable);
  next(row.InnerDiameterM2);
  next(row.BodyLengthM2);
  next(row.Mass);
  next(std::string_view(VerdictName(row.Verdict)));
}

// A listed spring's figures as members of the object o.
void AppendSpringMembers(TJsonObject& o, const TSizeRequest& rq, const TSizingSpring& s,
                         const TStandardResult& v) {
  EachSpringFigure(rq, s, v, [&](const char* key, const auto& value) {
    if constexpr (std::is_same_v<std::decay_t<decltype(value)>, double>)
      AppendJsonDouble(o.Key(key), value);
    else
      AppendJsonString(o.Key(key), value);
  });
}

// The CSV's header: the figures' names, as the JSON's members.
const std::string kCsvHeader = [] {
  std::string h;
  for (const char* key : kSpringFigureKeys) h += (h.empty() ? "" : ",") + std::string(key);
  return h;
}();

// A listed spring's CSV cells: numbers as the JSON has them (the shortest
// text that reads back the same), a figure the spring lacks (JSON's null)
// an empty cell, as in the other commands' CSV.
void AppendSpringCsv(std::string& out, const TSizeRequest& rq, const TSizingSpring& s,
                     const TStandardResult& v) {
  bool first = true;
  EachSpringFigure(rq, s, v, [&](const char*, const auto& value) {
    if (!first) out += ',';
    first = false;
    if constexpr (std::is_same_v<std::decay_t<decltype(value)>, double>) {
      if (std::isfinite(value)) AppendJsonDouble(out, value);
    } else {
      AppendCsvCell(out, value);
    }
  });
}

std::string SpringName(const TSizeRequest& rq, const TSizingSpring& s, task::TUnits u) {
  return rq.Task.Materials[static_cast<std::size_t>(s.Material)].Name + " d " +
         Figure(s.Wire, "mm", u) + ", D1 " + Figure(s.OuterDiameter, "mm", u) + ", " +
         ShortNumber(s.Coils) + " coils";
}

// "51.77 g" of a small spring in the record's units; "0.11413 lb" in inches.
std::string MassText(double kg, task::TUnits u) {
  return ShortNumber(task::ShownValue(Grams(kg), "g", u), u == task::TUnits::Si ? 4 : 5) + " " +
         ShownUnitText("g", u);
}

std::string Count(uint64_t n) { return std::to_string(n); }

// "misses by 3.2 %": how far a near miss lies beyond its worst limit.
std::string MissText(double miss) {
  return miss < 0.0005 ? "misses by a hair" : "misses by " + ShortNumber(100 * miss, 3) + " %";
}

// In units u for a reader; the JSON's in the record's.
std::string BindingText(const TSizeRequest& rq, const TSizingResult& r,
                        task::TUnits u = task::TUnits::Si) {
  const auto b = BindingCheck(rq.Task, r);
  if (!b)
    return r.Best.empty() ? "no single check binds: every refused spring fails two checks or more"
                          : "no single check binds: no spring that one check alone refuses ranks "
                            "ahead of the best admissible one";
  const std::vector<std::string> why = RefusalReasons(rq.Task, b->Spring, u);
  const std::string spring = SpringName(rq, b->Spring, u) + " (" + MassText(b->Spring.Mass, u) +
                             ")" + (why.empty() ? "" : ": " + why.front());
  if (r.Best.empty())
    return std::string(SizingCheckName(b->Check)) + ": without it " + Count(b->Admits) + " spring" +
           (b->Admits == 1 ? "" : "s") + " would pass, the best " + spring;
  return std::string(SizingCheckName(b->Check)) +
         ": without it a better ranked spring would pass (" + Count(b->Admits) +
         " refused by it alone), the best " + spring;
}

void ExplainText(std::ostream& out, const TSizeRequest& rq, const TSizingResult& r) {
  const task::TUnits u = rq.Units;
  out << "\nExplanation (EN 13906-3 sizing): " << r.Tried
      << " combinations of material, wire, outer diameter and coil count tried, " << r.Admissible
      << " pass every check.\nRefused, each by the first check that refused it in the order "
         "tried, and by that check alone (its removal would admit them):\n";
  for (std::size_t i = 0; i < kSizingChecks; ++i)
    out << "  " << Pad(SizingCheckName(static_cast<TSizingCheck>(i)), 17) << " "
        << Pad(Count(r.Refused[i]), 12) << " alone " << r.Alone[i] << "\n";
  if (r.NoSpring > 0)
    out << "Besides, " << r.NoSpring << " combinations are no spring: the wire does not fit the "
        << "diameter (the outer diameter is not above twice the wire).\n";
  if (!r.NearMisses.empty()) {
    out << "Near misses, the refused springs closest to passing:\n";
    for (const TSizingSpring& s : r.NearMisses) {
      out << "  " << SpringName(rq, s, u) << ", " << MassText(s.Mass, u) << ": " << MissText(s.Miss)
          << "\n";
      for (const std::string& why : RefusalReasons(rq.Task, s, u)) out << "      " << why << "\n";
    }
  }
  out << "Binding: " << BindingText(rq, r, u) << "\n";
}

// A refused spring of the explanation: its figures and why it fails.
void AppendRefusedSpring(std::string& out, const TSizeRequest& rq, const TSizingSpring& s,
                         const double* miss) {
  TJsonObject b(out);
  AppendSpringMembers(b, rq, s, StandardVerdict(SizingInput(rq.Task, s)));
  if (miss != nullptr) AppendJsonDouble(b.Key("miss"), *miss);
  std::string& reasons = b.Key("reasons");
  reasons += '[';
  bool first = true;
  for (const std::string& why : RefusalReasons(rq.Task, s)) {
    if (!first) reasons += ',';
    first = false;
    AppendJsonString(reasons, why);
  }
  reasons += ']';
}

void AppendExplainJson(std::string& out, const TSizeRequest& rq, const TSizingResult& r) {
  TJsonObject j(out);
  AppendJsonInt(j.Key("tried"), static_cast<long long>(r.Tried));
  AppendJsonInt(j.Key("admissible"), static_cast<long long>(r.Admissible));
  std::string& checks = j.Key("checks");
  checks += '[';
  for (std::size_t i = 0; i < kSizingChecks; ++i) {
    if (i > 0) checks += ',';
    TJsonObject e(checks);
    AppendJsonString(e.Key("check"), SizingCheckName(static_cast<TSizingCheck>(i)));
    AppendJsonInt(e.Key("refused_first"), static_cast<long long>(r.Refused[i]));
    AppendJsonInt(e.Key("refused_alone"), static_cast<long long>(r.Alone[i]));
    // The best ranked it refused first, kept for readers of this format;
    // the near misses below are the springs closest to passing.
    std::string& best = e.Key("best_refused");
    best += '[';
    for (std::size_t k = 0; k < r.BestRefusedBy[i].size(); ++k) {
      if (k > 0) best += ',';
      AppendRefusedSpring(best, rq, r.BestRefusedBy[i][k], nullptr);
    }
    best += ']';
  }
  checks += ']';
  std::string& near = j.Key("near_misses");
  near += '[';
  for (std::size_t k = 0; k < r.NearMisses.size(); ++k) {
    if (k > 0) near += ',';
    AppendRefusedSpring(near, rq, r.NearMisses[k], &r.NearMisses[k].Miss);
  }
  near += ']';
  AppendJsonInt(j.Key("no_spring"), static_cast<long long>(r.NoSpring));
  AppendJsonString(j.Key("no_spring_text"), "no spring: the wire does not fit the diameter");
  const auto b = BindingCheck(rq.Task, r);
  if (b)
    AppendJsonString(j.Key("binding"), SizingCheckName(b->Check));
  else
    j.Key("binding") += "null";
  if (b)
    AppendJsonInt(j.Key("binding_admits"), static_cast<long long>(b->Admits));
  else
    j.Key("binding_admits") += "null";
  AppendJsonString(j.Key("binding_text"), BindingText(rq, r));
}

// The search's scope in words; with units other than the record's, its
// wires and outer diameters in those (the JSON's "scope" keeps mm).
std::string ScopeText(const TSizeRequest& rq, task::TUnits u = task::TUnits::Si) {
  const TSizingTask& t = rq.Task;
  std::string materials;
  for (const auto& m : t.Materials) materials += (materials.empty() ? "" : ", ") + m.Name;
  std::string leftOut;
  for (const std::string& n : rq.LeftOut) leftOut += (leftOut.empty() ? "" : "; ") + n;
  if (!leftOut.empty()) leftOut = " (left out: " + leftOut + ")";
  std::string wires = WireRange(t.Wires), outer = rq.OuterText;
  if (u != task::TUnits::Si) {
    const auto shown = [&](double v) { return ShortNumber(task::ShownValue(v, "mm", u)); };
    const std::string unit = task::ShownUnit("mm", u);
    wires = std::to_string(t.Wires.size()) + " catalogue wires " + shown(t.Wires.front()) + "…" +
            shown(t.Wires.back()) + " " + unit;
    outer = t.D1Min == t.D1Max ? "outer diameter " + shown(t.D1Min) + " " + unit
                               : "outer diameters " + shown(t.D1Min) + "…" + shown(t.D1Max) + " " +
                                     unit + " in steps of " + shown(t.D1Step) + " " + unit;
  }
  return "materials " + materials + leftOut + "; " + wires + "; " + outer +
         "; coil counts in steps of " + ShortNumber(t.CoilStep) + " up to " +
         ShortNumber(t.CoilsMax);
}

std::string NoneText(const TSizeRequest& rq, const TSizingResult& r,
                     task::TUnits u = task::TUnits::Si) {
  return "no spring passes every EN 13906-3 check; binding: " + BindingText(rq, r, u);
}

// A bar for a person at a terminal, once the search takes a second.
class TProgressBar {
 public:
  explicit TProgressBar(std::ostream& err) : err_(err) {}
  void Show(double share) {
    if (std::chrono::steady_clock::now() - start_ < std::chrono::seconds(1)) return;
    const int percent = static_cast<int>(share * 100);
    if (percent == shown_) return;
    shown_ = percent;
    const int bar = percent * 30 / 100;
    err_ << "\rsize: [" << std::string(static_cast<std::size_t>(bar), '#')
         << std::string(static_cast<std::size_t>(30 - bar), '.') << "] " << percent << " %"
         << std::flush;
  }
  void Clear() {
    if (shown_ >= 0) err_ << "\r" << std::string(50, ' ') << "\r" << std::flush;
  }

 private:
  std::ostream& err_;
  int shown_ = -1;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

void WriteSizeCsv(std::ostream& out, const TSizeRequest& rq, const TSizeAnswer& a) {
  const TSizingResult& r = a.Result;
  out << "rank," << kCsvHeader << (rq.VerifyWithLibrary ? ",library_code,library_meaning" : "")
      << "\n";
  for (std::size_t i = 0; i < r.Best.size(); ++i) {
    std::string line;
    AppendSpringCsv(line, rq, r.Best[i], a.Verdicts[i]);
    out << i + 1 << "," << line;
    if (rq.VerifyWithLibrary)
      out << "," << int{a.Library[i].Code} << "," << CsvCell(a.Library[i].Meaning);
    out << "\n";
  }
}

void WriteSizeTable(std::ostream& out, const TSizeRequest& rq, const TSizeAnswer& a, bool colour) {
  const TSizingTask& t = rq.Task;
  const TSizingResult& r = a.Result;
  out << "EN 13906-3 sizing (the command's own search, not the library's design): " << r.Admissible
      << " of " << r.Tried << " combinations pass every check";
  if (!r.Best.empty())
    out << "; the best " << r.Best.size() << " by " << ObjectiveName(t.Objective);
  out << ".\n" << ScopeText(rq, rq.Units) << ".\n";
  if (r.Best.empty()) {
    out << NoneText(rq, r, rq.Units) << "\n";
  } else {
    std::vector<std::vector<std::string>> rows = {
        {"rank", "material", "d", "D1", "coils", "index", "rate", "M1→M2", "off asked", "at M2",
         "σ2/0.7Rm", "Di at M2", "L at M2", "mass", "EN 13906-3"},
        {"", "", "mm", "mm", "", "", "N·mm/°", "°", "%", "°", "", "mm", "mm", "g", ""}};
    // In other units every figure keeps its digits until it is converted.
    const auto figure = [&](double v, int digits) {
      return rq.Units == task::TUnits::Si ? ShortNumber(v, digits) : TableFigure(v, rq.Units);
    };
    for (std::size_t i = 0; i < r.Best.size(); ++i) {
      const TStandardResult& v = a.Verdicts[i];
      const TStandardPoint& top = TopPoint(v);
      const std::string verdict = VerdictName(v.Verdict);
      rows.push_back({std::to_string(i + 1),
                      t.Materials[static_cast<std::size_t>(r.Best[i].Material)].Name,
                      figure(r.Best[i].Wire, 5), figure(r.Best[i].OuterDiameter, 5),
                      figure(r.Best[i].Coils, 5), figure(v.Index, 4), figure(v.Rate, 4),
                      figure(Stroke(t, v), 4), SignedPercent(AngleDeviation(t, Stroke(t, v))),
                      figure(top.Angle, 4), figure(top.Ratio, 3), figure(top.InnerDiameter, 4),
                      figure(top.BodyLength, 4), figure(Grams(v.Mass), 4),
                      colour ? "\033[32m" + verdict + "\033[0m" : verdict});
    }
    ShowInUnits(rows, 1, rq.Units);
    out << "\n" << TextTable(rows);
    if (rq.VerifyWithLibrary) {
      out << "\nThe library's own verification of each (M0 = M2, rGhd "
          << ShortNumber(*rq.Library.rGhd) << ", Klass_Spring " << *rq.Library.Klass
          << "), beside the EN 13906-3 verdict above:\n";
      std::vector<std::vector<std::string>> lib = {{"rank", "library", "EN 13906-3"}};
      for (std::size_t i = 0; i < r.Best.size(); ++i)
        lib.push_back({std::to_string(i + 1),
                       "result " + std::to_string(int{a.Library[i].Code}) + ": " +
                           a.Library[i].Meaning +
                           (a.Library[i].Why.empty() ? "" : " (" + a.Library[i].Why + ")"),
                       VerdictName(a.Verdicts[i].Verdict)});
      out << TextTable(lib);
    }
  }
  if (rq.Explain) ExplainText(out, rq, r);
}

}  // namespace

std::string SizeReportPage(const TSizeRequest& rq, const TSizeAnswer& a) {
  TSizeReport page;
  page.Request = &rq;
  page.Result = &a.Result;
  page.Verdicts = &a.Verdicts;
  page.Fronts = &a.Fronts;
  page.NoneText = NoneText(rq, a.Result, rq.Units);
  page.BindingText = BindingText(rq, a.Result, rq.Units);
  for (const TLibraryRow& l : a.Library)
    page.Library.push_back("result " + std::to_string(int{l.Code}) + ": " + l.Meaning);
  return SizeReportHtml(page);
}

namespace {

// The page of --report; the reason it could not be written, or empty.
std::string WriteSizeReport(const TSizeRequest& rq, const TSizeAnswer& a) {
  TCliPlatform platform(rq.TablesDir);
  if (platform.WriteFileAtomic(*rq.Report, SizeReportPage(rq, a))) return {};
  return WhyNotWritten(*rq.Report, platform.LastWriteErrno());
}

}  // namespace

TSizeAnswer SizeAnswer(const TSizeRequest& rq, const TSizeWatch& watch) {
  const TSizingTask& t = rq.Task;
  TSizingOptions options;
  options.Top = rq.Top;
  // One thread per core unless --jobs says otherwise, as many of them as
  // an address-space limit leaves room for (the search's own rule).
  options.Threads = rq.Jobs;
  options.BestRefused = 5;
  options.Stop = rq.Stop;
  TSizeAnswer a;
  const bool report = rq.Report.has_value();
  if (watch.Admissible || report)
    options.Stream = [&](const std::vector<TSizingSpring>& part) {
      for (const TSizingSpring& s : part) {
        if (report) a.Fronts.Add(s);
        if (watch.Admissible) watch.Admissible(s);
      }
    };
  options.Progress = watch.Progress;
  // The evidence of the binding check costs about as much again: asked by
  // the explanation and the report, and when no spring passes, to say why.
  options.Diagnose = rq.Explain || report;
  a.Result = SizeSprings(t, options);
  if (!options.Diagnose && a.Result.Admissible == 0 && !a.Result.Stopped) {
    options.Diagnose = true;
    options.Stream = nullptr;
    options.Progress = nullptr;
    a.Result = SizeSprings(t, options);
  }
  for (const TSizingSpring& s : a.Result.Best)
    a.Verdicts.push_back(StandardVerdict(SizingInput(t, s)));
  if (rq.VerifyWithLibrary) {
    TCliPlatform platform(rq.TablesDir);
    auto engine = std::make_unique<TEngine>(platform);
    for (const TSizingSpring& s : a.Result.Best)
      a.Library.push_back(VerifyByLibrary(rq, s, *engine, platform));
  }
  return a;
}

std::string SizeJson(const TSizeRequest& rq, const TSizeAnswer& a) {
  const TSizingResult& r = a.Result;
  // Written compact, then laid out: a spring's entry is some 3 KB.
  std::string out;
  out.reserve(2048 + 3072 * r.Best.size());
  {
    TJsonObject j(out);
    AppendJsonInt(j.Key("format"), kJsonFormat);
    AppendJsonString(j.Key("version"), TORSVIT_VERSION);
    AppendJsonString(j.Key("command"), "size");
    AppendJsonString(
        j.Key("answer"),
        std::string("EN 13906-3 sizing: the command's own search; every spring listed passes "
                    "every check of the standard-based verdict") +
            (rq.Task.OutsideScope ? " but, where it says so, the standard's scope" : "") +
            " (\"library\", where given, is the library's own verification of it)");
    AppendJsonString(j.Key("objective"), ObjectiveName(rq.Task.Objective));
    AppendJsonString(j.Key("scope"), ScopeText(rq));
    AppendJsonInt(j.Key("tried"), static_cast<long long>(r.Tried));
    AppendJsonInt(j.Key("admissible"), static_cast<long long>(r.Admissible));
    std::string& springs = j.Key("springs");
    springs += '[';
    for (std::size_t i = 0; i < r.Best.size(); ++i) {
      if (i > 0) springs += ',';
      TJsonObject e(springs);
      AppendJsonInt(e.Key("rank"), static_cast<long long>(i + 1));
      AppendSpringMembers(e, rq, r.Best[i], a.Verdicts[i]);
      AppendStandardJson(a.Verdicts[i], e.Key("standard"));
      if (rq.VerifyWithLibrary) {
        const TLibraryRow& l = a.Library[i];
        TJsonObject lib(e.Key("library"));
        AppendJsonInt(lib.Key("code"), l.Code);
        AppendJsonString(lib.Key("meaning"), l.Meaning);
        if (!l.Why.empty()) AppendJsonString(lib.Key("why"), l.Why);
        if (l.Code == 0) AppendSpringJson(l.Spring, lib.Key("spring"));
      }
    }
    springs += ']';
    if (r.Best.empty()) AppendJsonString(j.Key("why_none"), NoneText(rq, r));
    if (rq.Explain) AppendExplainJson(j.Key("explain"), rq, r);
  }
  std::string doc = IndentJson(out, 2);
  doc += '\n';
  return doc;
}

int RunSize(const TSizeRequest& rq, std::ostream& out, std::ostream& err, bool colour,
            bool progress) {
  TSizeWatch watch;
  std::string line;  // a line of the stream, its room kept
  if (rq.All) {
    if (rq.Format == TFormat::Csv) out << kCsvHeader << "\n";
    watch.Admissible = [&](const TSizingSpring& s) {
      const TStandardResult v = StandardVerdict(SizingInput(rq.Task, s));
      line.clear();
      if (rq.Format == TFormat::Csv) {
        AppendSpringCsv(line, rq, s, v);
      } else {
        // Each line is a document of its own, and says its format.
        TJsonObject o(line);
        AppendJsonInt(o.Key("format"), kJsonFormat);
        AppendSpringMembers(o, rq, s, v);
      }
      line += '\n';
      out << line;
      // A stream that cannot be written (a full disk) ends the search at once.
      if (!out) throw TOutputFailed{};
    };
  }
  TProgressBar bar(err);
  if (progress) watch.Progress = [&](double share) { bar.Show(share); };
  TSizeAnswer a;
  try {
    a = SizeAnswer(rq, watch);
  } catch (const TOutputFailed&) {
    // The command says so as it ends, as for every output that failed.
    bar.Clear();
    return kExitBadInput;
  }
  bar.Clear();

  if (rq.All) {
    if (rq.Explain) ExplainText(err, rq, a.Result);
  } else if (rq.Format == TFormat::Json) {
    out << SizeJson(rq, a);
  } else if (rq.Format == TFormat::Csv) {
    WriteSizeCsv(out, rq, a);
  } else {
    WriteSizeTable(out, rq, a, colour);
  }

  if (a.Result.Best.empty() && rq.Format != TFormat::Table)
    err << "torsvit: " << NoneText(rq, a.Result, rq.Units) << "\n";
  if (rq.Report) {
    const std::string why = WriteSizeReport(rq, a);
    if (!why.empty()) {
      err << "torsvit: --report: cannot write \"" << *rq.Report << "\": " << why << "\n";
      return kExitBadInput;
    }
    if (rq.Format == TFormat::Table && !rq.All) out << "report " << *rq.Report << "\n";
  }
  if (rq.Drawing) {
    const std::size_t i = static_cast<std::size_t>(rq.Rank - 1);
    std::string why = i < a.Result.Best.size() ? std::string()
                      : a.Result.Best.empty()
                          ? "no spring was found to draw"
                          : "only " + std::to_string(a.Result.Best.size()) +
                                " springs were found, none of rank " + std::to_string(rq.Rank);
    if (why.empty()) {
      const TStandardInput in = SizingInput(rq.Task, a.Result.Best[i]);
      why = DrawingProblem(in, a.Verdicts[i]);
      if (why.empty()) {
        TDrawingInfo info;
        info.Number = rq.DrawingNumber;
        info.Date = RunDate();
        info.Paper = rq.Paper == "a3" ? TPaper::A3 : TPaper::A4;
        info.Material = rq.Task.Materials[static_cast<std::size_t>(a.Result.Best[i].Material)].Name;
        info.Cycles = in.ResursN;
        info.ShotPeened = in.ShotPeened;
        info.Units = rq.Units;
        why = WriteDrawingFile(MakeDrawing(in, a.Verdicts[i], info), rq.DrawingFormat, *rq.Drawing);
      }
    }
    if (!why.empty()) {
      err << "torsvit: --drawing: cannot write \"" << *rq.Drawing << "\": " << why << "\n";
      return kExitBadInput;
    }
    if (rq.Format == TFormat::Table && !rq.All) out << "drawing " << *rq.Drawing << "\n";
  }
  return a.Result.Admissible > 0 ? kExitOk : kExitCode;
}

}  // namespace torsvit::cli
