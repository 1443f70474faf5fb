// SPDX-License-Identifier: MIT
// torsvit: the library's calculations from the shell, on the shipped
// tables or on a folder of one's own.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <iostream>
#include <map>
#include <memory>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include <torsvit/version.h>
#include <CLI/CLI.hpp>
#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/resource.h>
#endif

#include "commands/batch.h"
#include "commands/completion.h"
#include "commands/load.h"
#include "commands/materials.h"
#include "commands/size.h"
#include "io/console.h"
#include "io/files.h"
#include "render/drawing.h"
#include "render/drawing_of.h"
#include "render/output.h"
#include "render/report.h"
#include "run/calls.h"
#include "run/explain.h"
#include "run/reasons.h"
#ifdef TORSVIT_SERVE
#include "serve/serve.h"
#endif
#include "commands/tablelist.h"
#include "io/task.h"
#include "run/verdict.h"

namespace torsvit::cli {

namespace {

void Error(const std::string& message) { std::cerr << "torsvit: " << message << "\n"; }

// The library's own words first; a text it is known to show, also in
// English.
void PrintWarnings(const std::vector<std::string>& warnings) {
  for (const auto& w : warnings) {
    std::cerr << "torsvit: warning: " << w << "\n";
    const std::string english = EnglishWarning(w);
    if (!english.empty()) std::cerr << "torsvit: warning (in English): " << english << "\n";
  }
}

// What --version prints: the version, how this program was built, and the
// tables it reads when --tables names none.
std::string VersionText() {
  return std::string("torsvit ") + TORSVIT_VERSION + "\nbuild type: " + TORSVIT_BUILD_TYPE +
         "\ntables: " + DefaultTablesDir();
}

task::TUnits UnitsByOption(const std::string& name) {
  const auto u = task::UnitsByName(name);
  if (!u) throw TInputError("--units: must be si or us, not \"" + name + "\"", "units");
  return *u;
}

// The units' line in --help, from the rule book's table.
std::string UnitsHelp() {
  std::string si, us;
  for (const task::TQuantity& q : task::Quantities()) {
    if (std::string_view(q.Si) == q.Us || std::string_view(q.Si) == "g") continue;
    si += std::string(si.empty() ? "" : ", ") + q.Si;
    us += std::string(us.empty() ? "" : ", ") + q.Us;
  }
  return "units of the numbers typed and of the tables shown: si (" + si + ", default) or us (" +
         us +
         "); a number may carry its own unit (0.75in, 3lbf); JSON and CSV keep the "
         "record's units";
}

TFormat FormatByName(const std::string& name) {
  if (name == "table") return TFormat::Table;
  if (name == "json") return TFormat::Json;
  if (name == "csv") return TFormat::Csv;
  throw TInputError("--format: must be table, json or csv, not \"" + name + "\"");
}

std::string TablesDir(const std::string& option) {
  return option.empty() ? DefaultTablesDir() : TablesDirFromOption(option);
}

const char* TypeName(TKind k) {
  switch (k) {
    case TKind::Number: return "NUMBER";
    case TKind::Whole: return "WHOLE";
    case TKind::Flag: return "0|1";
    case TKind::Text: return "TEXT";
  }
  return "";
}

bool Needs(TCommand c, int32_t mode, const TField& f) {
  return (f.RequiredBy & task::CalcOf(c, mode)) != 0;
}

// A field's line in --help: its meaning, its unit, and whether this
// command cannot do without it.
std::string Describe(const TField& f, TCommand c) {
  std::string d = f.Meaning;
  if (*f.Unit != '\0') d += " [" + std::string(f.Unit) + "]";
  if (c == TCommand::User) {
    std::string modes;
    for (int32_t m : {TORSVIT_USER_MODE_WIRE, TORSVIT_USER_MODE_PITCH, TORSVIT_USER_MODE_COILS})
      if (Needs(c, m, f)) modes += std::string(modes.empty() ? "" : ", ") + ModeName(m);
    if (!modes.empty()) d += " (required: " + modes + ")";
  } else if (Needs(c, -1, f)) {
    d += " (required)";
  }
  if (f.Strength == task::TStrength::Own) d += " (required when UseInpTau is 1)";
  if (f.Strength == task::TStrength::Rules) d += " (required unless UseInpTau is 1)";
  const std::string more = task::InputExplanation(f.Name);
  if (!more.empty()) d += ". " + more;
  return d;
}

std::string CodesFooter(TCommand c) {
  const std::vector<uint8_t> codes = AnsweredCodes(c);
  std::string text =
      "Inputs by the record's own field names, or from a JSON task file with the same keys\n"
      "(--task FILE, - for standard input); options override the file. Material names in\n"
      "UTF-8. Numbers with a decimal point.\n\nResult codes of the library:\n";
  for (uint8_t code : codes)
    text += "  " + std::to_string(code) + "  " + CodeMeaning(c, code) + "\n";
  text +=
      "\nBeside the library's own result every output carries the figures and checks of\n"
      "EN 13906-3, worked from the task alone, with a verdict: pass, fail or not checked\n"
      "(data/derived/SOURCES.md lists every formula and source).\n"
      "\nExit status: 0 when the library admits the spring and the EN 13906-3 verdict\n"
      "passes it (design: when a kept candidate passes); 1 when the library refuses or a\n"
      "check fails; 2 for bad input or a file that could not be written; 3 when a check\n"
      "the task asks for could not be made (no tensile strength, no fatigue data).\n"
      "--library-only exits by the library's code alone; --strict asks every shown spring\n"
      "to pass.";
  return text;
}

CLI::Option* AddColourOption(CLI::App& sub, std::string& when) {
  return sub
      .add_option("--color", when,
                  "colour the table's verdicts: auto (default: on a terminal, unless NO_COLOR is "
                  "set or TERM is dumb), always or never")
      ->type_name(kColourChoices);
}

// The options of design, verify and user: every input field, the task
// file, the output format, the tables folder, and what belongs to the
// command alone.
struct TCalcCommand {
  explicit TCalcCommand(TCommand c) : Command(c) {}
  TCommand Command;
  CLI::App* App = nullptr;
  std::string TaskFile, Format = "table", Tables, Save, Mode, Units;
  CLI::Option* UnitsOption = nullptr;
  std::map<std::string, std::string> Raw;
  std::map<std::string, CLI::Option*> Given;
  CLI::Option* TaskOption = nullptr;
  CLI::Option* SaveOption = nullptr;
  CLI::Option* ModeOption = nullptr;
  bool Explain = false, Strict = false, LibraryOnly = false;
  std::string Colour;
  CLI::Option* StrictOption = nullptr;
  CLI::Option* LibraryOnlyOption = nullptr;
  std::map<std::string, std::string> StandardRaw;
  std::map<std::string, CLI::Option*> StandardGiven;
  std::string Report;
  CLI::Option* ReportOption = nullptr;
  int Row = 0;
  CLI::Option* RowOption = nullptr;
  // The manufacturing drawing: its file, format, paper, number and name;
  // `torsvit drawing` is verify whose output is the drawing.
  bool DrawingOnly = false;
  std::string Drawing, DrawingFormat, Paper = "a4", DrawingNumber, DrawingName = "torsion spring";
  CLI::Option* DrawingOption = nullptr;
};

void SetUpCalc(CLI::App& sub, TCalcCommand& cmd) {
  cmd.App = &sub;
  sub.footer(CodesFooter(cmd.Command));
  cmd.TaskOption =
      sub.add_option("--task", cmd.TaskFile,
                     "JSON task file with the field names as keys; - reads standard input")
          ->type_name("FILE");
  sub.add_option("--format", cmd.Format, "output: table (default), json or csv")
      ->type_name("FORMAT");
  cmd.UnitsOption = sub.add_option("--units", cmd.Units, UnitsHelp())->type_name("si|us");
  AddColourOption(sub, cmd.Colour);
  sub.add_option("--tables", cmd.Tables,
                 "folder of the material tables spces000..004.DBF (default: the shipped tables)")
      ->type_name("DIR");
  if (cmd.Command == TCommand::User)
    cmd.ModeOption =
        sub.add_option("--mode", cmd.Mode,
                       "what is given: wire (D1, Dpr1, N_Spire), pitch (D1, T, N_Spire)"
                       " or coils (D1, Dpr1, M3, T3); required")
            ->type_name("MODE");
  cmd.RowOption =
      sub.add_option("--row", cmd.Row,
                     "with a design result as --task: the kept candidate whose spring to take "
                     "(default 0; the same command otherwise reruns the result's task)")
          ->type_name("N");
  if (cmd.Command != TCommand::Design)
    cmd.SaveOption =
        sub.add_option("--save", cmd.Save,
                       "write the spring as a parameter file at PATH when the library admits it "
                       "(its result 0), whatever the EN 13906-3 verdict; the exit status still "
                       "says the verdict")
            ->type_name("PATH");
  if (cmd.Command == TCommand::Design)
    sub.add_flag("--explain", cmd.Explain,
                 "also list every trial of the search: the wire tried, its index, factor, "
                 "allowable stress, limit moment, coils and twist, and the test that kept or "
                 "rejected it");
  else
    sub.add_flag("--explain", cmd.Explain,
                 "also list the library's tests in the order it makes them, each with its "
                 "value and limit");
  cmd.StrictOption = sub.add_flag(
      "--strict", cmd.Strict,
      "exit 0 only when every spring shown passes (each design candidate, not one of them) and "
      "1 also for a check that could not be made");
  cmd.LibraryOnlyOption = sub.add_flag(
      "--library-only", cmd.LibraryOnly,
      "exit by the library's result code alone (0 for result 0, else 1), as scripts of the "
      "classic answer expect; the outputs still lead with the whole answer");
  for (const TField& k : KeyFields()) {
    // The grade is also --material, as size's own options are spelt.
    const std::string_view key = k.Name;
    // The grade is also --material and the method --method, as size spells them.
    const std::string names = std::string("--") + k.Name +
                              (key == "Material" ? ",--material"
                               : key == "Method" ? ",--method"
                                                 : "");
    cmd.StandardGiven[k.Name] =
        sub.add_option(names, cmd.StandardRaw[k.Name],
                       std::string(k.Meaning) + (*k.Unit ? std::string(" [") + k.Unit + "]" : ""))
            ->type_name(key == "Winding"      ? "left|right"
                        : key == "Load"       ? "closing|opening"
                        : key == "ShotPeened" ? "0|1"
                        : key == "Method"     ? "en13906|shigley"
                        : key == "Material"   ? "NAME"
                                              : "NUMBER")
            ->group("Engineering inputs (EN 13906-3 check; the library does not read them)");
  }
  const char* drawingHelp =
      "write the spring's manufacturing drawing (side and end view to scale, dimensions, leg "
      "angles, data and title block): svg, dxf or pdf by the file's extension; step (or .stp) "
      "the free spring as a solid, where the build has OpenCascade (not the Win32 kit)";
  cmd.DrawingOption =
      cmd.DrawingOnly ? sub.add_option("file", cmd.Drawing, drawingHelp)
                            ->type_name("FILE.svg|FILE.dxf|FILE.pdf|FILE.step")
                            ->required()
                      : sub.add_option("--drawing", cmd.Drawing, drawingHelp)->type_name("FILE");
  sub.add_option("--drawing-format", cmd.DrawingFormat,
                 "the drawing's format whatever the file's extension")
      ->type_name("svg|dxf|pdf|step");
  sub.add_option("--paper", cmd.Paper, "the drawing's sheet (default a4, landscape)")
      ->type_name("a4|a3");
  sub.add_option("--drawing-number", cmd.DrawingNumber, "the drawing number in its title block")
      ->type_name("TEXT");
  sub.add_option("--drawing-name", cmd.DrawingName,
                 "the part's name in the title block (default \"torsion spring\")")
      ->type_name("TEXT");
  cmd.ReportOption =
      sub.add_option("--report", cmd.Report,
                     "write one HTML page with the task, the springs, their diagrams and (design) "
                     "the explanation")
          ->type_name("FILE.html");
  for (const TField& f : InputFields())
    cmd.Given[f.Name] =
        sub.add_option(std::string("--") + f.Name, cmd.Raw[f.Name], Describe(f, cmd.Command))
            ->type_name(TypeName(f.Kind))
            ->group("Task fields (TInputRec)");
}

// An option the command does not know, or an argument it does not take.
void RefuseExtras(const CLI::App& sub) {
  const auto extras = sub.remaining();
  if (extras.empty()) return;
  const std::string& first = extras.front();
  if (first.rfind("--", 0) == 0) {
    const std::string name = first.substr(
        2, first.find('=') == std::string::npos ? std::string::npos : first.find('=') - 2);
    std::vector<std::string> names;
    for (const CLI::Option* o : sub.get_options())
      for (const std::string& n : o->get_lnames()) names.push_back(n);
    // A field of the task that this command has no option for: say which
    // commands take it and what this one takes instead, not "did you mean"
    // the very name typed.
    const TField* near = FindFieldIgnoringCase(name);
    const bool taken =
        near != nullptr && std::find(names.begin(), names.end(), near->Name) != names.end();
    if (near != nullptr && !taken)
      throw TInputError(first + ": " + task::NotAnOptionOf(*near, sub.get_name()), near->Name);
    if (near != nullptr)
      throw TInputError(first + ": unknown option; did you mean --" + near->Name + "?", name);
    if (const auto close = NearestName(name, names))
      throw TInputError(first + ": unknown option; did you mean --" + *close + "?", name);
    throw TInputError(first + ": unknown option (torsvit " + sub.get_name() + " --help lists them)",
                      name);
  }
  throw TInputError("\"" + first + "\": unexpected argument (inputs are given as --NAME VALUE)");
}

TTask BuildTask(const TCalcCommand& cmd) {
  RefuseExtras(*cmd.App);
  TTaskBuilder b(cmd.Command);
  if (cmd.UnitsOption->count() > 0) b.SetUnits(UnitsByOption(cmd.Units));
  if (cmd.RowOption->count() > 0) {
    if (cmd.TaskOption->count() == 0)
      throw TInputError("--row: takes a row of the result given as --task; no --task given");
    b.SetRow(cmd.Row);
  }
  if (cmd.TaskOption->count() > 0) {
    if (cmd.TaskFile.empty()) throw TInputError("--task: no file named");
    const std::string where = cmd.TaskFile == "-" ? "standard input" : cmd.TaskFile;
    b.AddJson(ParseJson(ReadInputText(cmd.TaskFile, "--task", kMaxTaskBytes), where), where);
  }
  for (const TField& f : InputFields())
    if (cmd.Given.at(f.Name)->count() > 0) b.AddOption(f, cmd.Raw.at(f.Name));
  if (cmd.ModeOption != nullptr && cmd.ModeOption->count() > 0) b.SetMode(cmd.Mode, "");
  if (cmd.SaveOption != nullptr && cmd.SaveOption->count() > 0) b.SetSave(cmd.Save, "");
  for (const TField& k : KeyFields())
    if (cmd.StandardGiven.at(k.Name)->count() > 0) b.AddOption(k, cmd.StandardRaw.at(k.Name));
  if (cmd.Explain) b.SetExplain(true);
  return b.Finish();
}

// How the program was called, for what a command writes about itself.
struct TInvocation {
  std::string CommandLine;            // as typed, quoted for a shell
  const CLI::App* Program = nullptr;  // the parser, every command set up
};

// Refused before anything runs: a format this build cannot write is bad
// input, not a failed calculation.
void CheckDrawingOptions(const TCalcCommand& cmd) {
  if (cmd.Drawing.empty()) throw TInputError("--drawing: no file name");
  if (cmd.Paper != "a4" && cmd.Paper != "a3")
    throw TInputError("--paper: must be a4 or a3, not \"" + cmd.Paper + "\"");
  const std::string problem = DrawingFormatProblem(cmd.DrawingFormat, cmd.Drawing);
  if (!problem.empty()) throw TInputError(problem);
}

// The task's own spring (verify, user) or the design's row drawn: "" when
// written, else why not.
std::string WriteDrawing(const TCalcCommand& cmd, const TOutcome& o) {
  TDrawingInfo info;
  info.Name = cmd.DrawingName;
  info.Number = cmd.DrawingNumber;
  info.Date = RunDate();
  info.Paper = cmd.Paper == "a3" ? TPaper::A3 : TPaper::A4;
  TDrawing sheet;
  const int row = o.Command == TCommand::Design && cmd.RowOption->count() > 0 ? cmd.Row : -1;
  if (std::string why = DrawOutcome(o, row, info, sheet); !why.empty()) return why;
  return WriteDrawingFile(sheet, cmd.DrawingFormat, cmd.Drawing);
}

int RunCalc(const TCalcCommand& cmd, const TInvocation& how) {
  const TFormat format = FormatByName(cmd.Format);
  const bool colour = ColourWanted(cmd.Colour);
  const std::string tables = TablesDir(cmd.Tables);
  if (cmd.StrictOption->count() > 0 && cmd.LibraryOnlyOption->count() > 0)
    throw TInputError(
        "--strict, --library-only: one asks more of the verdict, the other reads the library "
        "alone; give one of them");
  const TTask task = BuildTask(cmd);
  for (const std::string& note : task.Notes) std::cerr << "torsvit: note: " << note << "\n";
  const bool report = cmd.ReportOption->count() > 0;
  if (report && cmd.Report.empty()) throw TInputError("--report: no file name");
  const bool drawing = cmd.DrawingOption->count() > 0;
  if (drawing) CheckDrawingOptions(cmd);
  // Written one after the other, the second would replace the first, and
  // the first line of output would name a file that is gone.
  if (report && task.Save && SameFile(*task.Save, cmd.Report))
    throw TInputError("--report: \"" + cmd.Report + "\" is the file --save writes too (\"" +
                      *task.Save + "\"); give each its own file");
  if (task.Explain && format == TFormat::Csv)
    throw TInputError("--explain: the trials are listed with --format table or json");

  TCliPlatform platform(tables);
  auto state = std::make_unique<TEngine>(platform);
  ResetState(*state, platform);
  // The report explains the search whether or not the output does.
  TTask run = task;
  run.Explain = task.Explain || report;
  TOutcome o = RunTask(*state, platform, run);
  std::string reportError;
  if (report) {
    TReportPage page;
    page.CommandLine = how.CommandLine;
    page.ResultText = CodeMeaning(o.Command, o.Code);
    page.Given = task.Given;
    page.Range = StrengthRangeFor(platform, tables, task.Input);
    page.RunDate = RunDate();
    if (!platform.WriteFileAtomic(cmd.Report, ReportHtml(o, page)))
      reportError = WhyNotWritten(cmd.Report, platform.LastWriteErrno());
  }
  // The trials stay: a refusal names its deciding test from them.
  o.Explained = task.Explain;
  if (drawing) {
    const std::string why = WriteDrawing(cmd, o);
    if (!why.empty()) {
      Error("--drawing: cannot write \"" + cmd.Drawing + "\": " + why);
      return kExitBadInput;
    }
  }

  PrintWarnings(o.Warnings);
  std::cout << FormatOutcome(o, format, format == TFormat::Table && colour);
  if (o.Code != 0 && format != TFormat::Table) Error(CodeLine(o) + ": " + FailureLine(o, o.Units));
  if (task.Save) {
    if (o.Code != 0) {
      Error("nothing saved: the library gave no spring");
    } else if (!o.SaveError.empty()) {
      Error("--save: cannot write \"" + *task.Save + "\": " + o.SaveError);
      return kExitBadInput;
    } else if (format == TFormat::Table) {
      // The file holds the library's spring; a verdict against it is said.
      const TVerdict v = OverallAnswer(o, StandardOutcome(o)).Verdict;
      std::cout << "saved " << *task.Save
                << (v == TVerdict::Fail         ? " (the library's spring; EN 13906-3 fails it)"
                    : v == TVerdict::NotChecked ? " (the library's spring; EN 13906-3 could not "
                                                  "check it)"
                                                : "")
                << "\n";
    }
  }
  if (!reportError.empty()) {
    Error("--report: cannot write \"" + cmd.Report + "\": " + reportError);
    return kExitBadInput;
  }
  if (report && format == TFormat::Table) std::cout << "report " << cmd.Report << "\n";
  if (drawing && format == TFormat::Table) std::cout << "drawing " << cmd.Drawing << "\n";
  // `torsvit drawing` answers for its drawing: the library's code alone,
  // its verdict stands on the sheet and in verify.
  const TExitRule rule = cmd.LibraryOnly || cmd.DrawingOnly ? TExitRule::LibraryOnly
                         : cmd.Strict                       ? TExitRule::Strict
                                                            : TExitRule::Answer;
  const TOverallAnswer answer = OverallAnswer(o, StandardOutcome(o), rule);
  // A script reading JSON or CSV learns on its error stream too why the
  // status is not 0; the library's refusal is said above.
  if (o.Code == 0 && answer.Verdict != TVerdict::Pass && format != TFormat::Table)
    Error(answer.Headline);
  return answer.Exit;
}

// The command as typed, for the foot of a report.
std::string CommandLineText(int argc, char** argv) {
  std::string line;
  for (int i = 0; i < argc; ++i) {
    std::string a = i == 0 ? "torsvit" : argv[i];
    if (a.empty() || a.find_first_of(" \t\"'\\$") != std::string::npos) {
      std::string q = "'";
      for (char c : a) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
      a = q + "'";
    }
    line += (i == 0 ? "" : " ") + a;
  }
  return line;
}

struct TSaveCommand {
  CLI::App* App = nullptr;
  std::string Spring, Out;
  int Row = 0;
};

void SetUpSave(CLI::App& sub, TSaveCommand& cmd) {
  cmd.App = &sub;
  sub.add_option("--spring", cmd.Spring,
                 "JSON of the spring: the output of verify or user (--format json), of "
                 "design (with --row), or a record of the spring's fields; - reads "
                 "standard input")
      ->type_name("FILE");
  sub.add_option("--out", cmd.Out, "the parameter file to write")->type_name("PATH");
  sub.add_option("--row", cmd.Row, "the kept candidate of a design result (default 0)")
      ->type_name("N");
  sub.footer(
      "Exit status: 0 when the file is written, 2 for bad input or a file that could not be "
      "written.");
}

int RunSave(const TSaveCommand& cmd, const TInvocation&) {
  RefuseExtras(*cmd.App);
  // Both at once, after a misspelt option has had its own message.
  std::string missing;
  if (cmd.App->get_option("--spring")->count() == 0) missing = "--spring FILE (the spring's JSON)";
  if (cmd.App->get_option("--out")->count() == 0)
    missing += (missing.empty() ? "" : "; ") + std::string("--out PATH (the file to write)");
  if (!missing.empty()) throw TInputError("save: missing required input: " + missing);
  const std::string where = cmd.Spring == "-" ? "standard input" : cmd.Spring;
  const TSpringRec spring = SpringFromJson(
      ParseJson(ReadInputText(cmd.Spring, "--spring", kMaxTaskBytes, "spring file"), where),
      cmd.Row, where);
  TCliPlatform platform(ProgramDir());
  auto state = std::make_unique<TEngine>(platform);
  ResetState(*state, platform);
  const std::string why = SaveSpring(*state, platform, spring, cmd.Out);
  if (!why.empty()) {
    Error("--out: cannot write \"" + cmd.Out + "\": " + why);
    return kExitBadInput;
  }
  std::cout << "saved " << cmd.Out << "\n";
  return kExitOk;
}

struct TLoadCommand {
  CLI::App* App = nullptr;
  TLoadOptions Options;
};

void SetUpLoad(CLI::App& sub, TLoadCommand& cmd) {
  cmd.App = &sub;
  sub.add_option("file", cmd.Options.File,
                 "the parameter file (either decimal separator, CR LF or LF); - reads "
                 "standard input")
      ->type_name("FILE")
      ->required();
  sub.add_option("--out", cmd.Options.Out,
                 "write the record again as a parameter file (the same bytes for a file the "
                 "library saved)")
      ->type_name("PATH");
  sub.add_option("--format", cmd.Options.Format,
                 "table (default) or json; the JSON is a spring that save --spring and "
                 "verify --task take")
      ->type_name("FORMAT");
  sub.footer(
      "Exit status: 0 when the file is read (and written), 2 for a file that is no parameter "
      "file\n(its line is named) or one that could not be written.");
}

int RunLoadCommand(const TLoadCommand& cmd, const TInvocation&) {
  RefuseExtras(*cmd.App);
  return RunLoad(cmd.Options);
}

struct TTablesCommand {
  CLI::App* App = nullptr;
  std::string Tables, Format = "table";
};

void SetUpTables(CLI::App& sub, TTablesCommand& cmd) {
  cmd.App = &sub;
  sub.add_option("--tables", cmd.Tables, "folder of the tables (default: the shipped tables)")
      ->type_name("DIR");
  sub.add_option("--format", cmd.Format, "table (default) or json")->type_name("FORMAT");
  sub.footer(
      "Exit status: 0 when all five tables are sound, 1 when one is missing, "
      "unreadable, damaged or not ascending in DPR, 2 for bad input.");
}

int RunTables(const TTablesCommand& cmd, const TInvocation&) {
  RefuseExtras(*cmd.App);
  const TFormat format = FormatByName(cmd.Format);
  if (format == TFormat::Csv) throw TInputError("--format: tables are listed as table or json");
  const std::string dir = TablesDir(cmd.Tables);
  const auto reports = InspectTables(dir);
  std::cout << (format == TFormat::Json ? DumpJson(TablesJson(dir, reports), 2) + "\n"
                                        : TablesText(dir, reports));
  for (const auto& r : reports)
    if (r.Status != "ok") return kExitCode;
  return kExitOk;
}

struct TMaterialsCommand {
  CLI::App* App = nullptr;
  std::string Format = "table";
};

void SetUpMaterials(CLI::App& sub, TMaterialsCommand& cmd) {
  cmd.App = &sub;
  sub.add_option("--format", cmd.Format, "table (default) or json")->type_name("FORMAT");
}

int RunMaterials(const TMaterialsCommand& cmd, const TInvocation&) {
  RefuseExtras(*cmd.App);
  const TFormat format = FormatByName(cmd.Format);
  if (format == TFormat::Csv) throw TInputError("--format: materials are listed as table or json");
  std::cout << (format == TFormat::Json ? DumpJson(MaterialsJson(), 2) + "\n" : MaterialsText());
  return kExitOk;
}

struct TBatchCommand {
  CLI::App* App = nullptr;
  TBatchOptions Options;
  CLI::Option* Jobs = nullptr;
};

void SetUpBatch(CLI::App& sub, TBatchCommand& cmd) {
  cmd.App = &sub;
  TBatchOptions& batch = cmd.Options;
  sub.add_option("file", batch.File, "the tasks, one JSON object a line; - reads standard input")
      ->type_name("FILE.jsonl")
      ->required();
  sub.add_option("--tables", batch.Tables, "folder of the tables (default: the shipped tables)")
      ->type_name("DIR");
  cmd.Jobs = sub.add_option("--jobs", batch.Jobs, "worker threads (default: one per core)")
                 ->type_name("N");
  sub.add_option("--format", batch.Format, "json (default: one object a line) or csv")
      ->type_name("FORMAT");
  sub.add_option("--fields", batch.Fields,
                 "the fields of each spring, separated by commas: record fields, standard "
                 "figures (std_...) and derived quantities, \"all\" for every record field "
                 "(default: the calculated figures and std_verdict)")
      ->type_name("LIST");
  sub.footer(
      "Each line: {\"command\": \"design\"|\"verify\"|\"user\", the task's fields..., \"mode\" for "
      "user,\n\"save\" for verify and user}. Each result line carries \"line\", its line number, "
      "the code,\nits meaning and the warnings; a design its \"candidates\", verify and user their "
      "\"spring\".\nA bad line gives {\"line\": N, \"error\": ...} and the rest goes on. CSV: one "
      "row per\nspring with the line's number. The tables are read once, at the start. Exit "
      "status: 2\nif a line was bad, else 1 if a result code was not 0, else 0.");
}

int RunBatchCommand(const TBatchCommand& cmd, const TInvocation&) {
  RefuseExtras(*cmd.App);
  // 0 is no number of workers, as -1 is none; leaving --jobs out
  // takes one per core.
  if (cmd.Jobs->count() > 0 && cmd.Options.Jobs < 1)
    throw TInputError("--jobs: must be 1 or more, not " + std::to_string(cmd.Options.Jobs));
  return RunBatch(cmd.Options);
}

// torsvit size: its options by name, read as texts, so that a task file
// and the command line build the same request.
struct TSizeCommand {
  CLI::App* App = nullptr;
  std::map<std::string, std::string> Raw;
  std::map<std::string, CLI::Option*> Given;
  std::map<std::string, bool> Flags;
  std::string Colour;
};

void SetUpSize(CLI::App& sub, TSizeCommand& cmd) {
  cmd.App = &sub;
  for (const TSizeOption& o : SizeOptions()) {
    const std::string name = std::string("--") + o.Name;
    if (o.Value == nullptr)
      cmd.Given[o.Name] = sub.add_flag(name, cmd.Flags[o.Name], o.Meaning)->group(o.Group);
    else
      cmd.Given[o.Name] =
          sub.add_option(name, cmd.Raw[o.Name], o.Meaning)->type_name(o.Value)->group(o.Group);
  }
  // Not a key of a sizing task: how this terminal shows it.
  AddColourOption(sub, cmd.Colour)->group("Output");
  sub.footer(
      "Every spring listed passes every check of the EN 13906-3 verdict (stress at M1 and M2,\n"
      "the limit moment, the arbor, the body space, fatigue when ResursN asks) and the\n"
      "search's own: the spring index range and the working angle within its tolerance.\n"
      "Outer diameters and coil counts are multiples of their steps inside their ranges.\n"
      "--verify-with-library adds the library's own verification of each, labelled as such.\n"
      "\nExit status: 0 when a spring passes, 1 when none does, 2 for bad input or a report\n"
      "that could not be written.");
}

int RunSizeCommand(const TSizeCommand& cmd, const TInvocation& how) {
  RefuseExtras(*cmd.App);
  const bool colour = ColourWanted(cmd.Colour);
  std::map<std::string, std::string> given;
  for (const TSizeOption& o : SizeOptions()) {
    if (cmd.Given.at(o.Name)->count() == 0) continue;
    given[o.Name] = o.Value == nullptr ? "1" : cmd.Raw.at(o.Name);
  }
  std::optional<nlohmann::json> task;
  if (given.count("task") != 0) {
    const std::string& file = given.at("task");
    if (file.empty()) throw TInputError("--task: no file named");
    const std::string where = file == "-" ? "standard input" : file;
    task = ParseJson(ReadInputText(file, "--task", kMaxTaskBytes), where);
    given.erase("task");
  }
  const std::string tables =
      TablesDir(given.count("tables") != 0 ? given.at("tables") : std::string());
  given.erase("tables");
  TSizeRequest request = BuildSizeRequest(given, task ? &*task : nullptr, tables);
  request.CommandLine = how.CommandLine;
  for (const std::string& note : request.Notes) std::cerr << "torsvit: note: " << note << "\n";
  const bool terminal = isatty(STDERR_FILENO) == 1;
  return RunSize(request, std::cout, std::cerr, colour, terminal);
}

#ifdef TORSVIT_SERVE
struct TServeCommand {
  CLI::App* App = nullptr;
  TServeOptions Options;
  CLI::Option* Listen = nullptr;
};

void SetUpServe(CLI::App& sub, TServeCommand& cmd) {
  cmd.App = &sub;
  TServeOptions& serve = cmd.Options;
  cmd.Listen = sub.add_option("--listen", serve.Listen,
                              "address to listen on (default 127.0.0.1, this machine only; any "
                              "other lets others reach the designer)")
                   ->type_name("ADDR");
  sub.add_option("--port", serve.Port, "port (default 8080; 0 picks a free one)")->type_name("N");
  sub.add_option("--tables", serve.Tables,
                 "folder of the tables for every request (default: the shipped tables)")
      ->type_name("DIR");
  sub.add_option("--allow-host", serve.Hosts,
                 "a further name the browser may reach the server by (a Host header with "
                 "any other name is refused); repeatable")
      ->type_name("NAME");
  sub.add_option("--search-seconds", serve.SearchSeconds,
                 "time a sizing request may search before it is refused (default 15)")
      ->type_name("SECONDS");
  sub.add_option("--search-combinations", serve.SearchCombinations,
                 "combinations a sizing request may ask for (default 1e10; the request's "
                 "materials × wires × outer diameters × coil counts)")
      ->type_name("N");
  sub.footer(
      "The page and its API: see the README, \"torsvit serve\". Ctrl-C stops the server.\n"
      "Exit status: 0 after a clean stop, 2 when the address cannot be used.");
}

int RunServeCommand(const TServeCommand& cmd, const TInvocation&) {
  RefuseExtras(*cmd.App);
  TServeOptions options = cmd.Options;
  options.ListenGiven = cmd.Listen->count() > 0;
  return RunServe(options);
}
#endif

// torsvit completion SHELL: the script, from the options every command's
// set-up gave the parser.
struct TCompletionCommand {
  CLI::App* App = nullptr;
  std::string Shell;
};

void SetUpCompletion(CLI::App& sub, TCompletionCommand& cmd) {
  cmd.App = &sub;
  std::string shells;
  for (const char* s : kCompletionShells) shells += std::string(shells.empty() ? "" : "|") + s;
  // Not required for the parser: its word for a missing one names no shell.
  sub.add_option("shell", cmd.Shell, "the shell the script is for")->type_name(shells);
  sub.footer(
      "Prints the script on standard output. The packages install each where its shell\n"
      "finds it; by hand, for example: source <(torsvit completion bash).\n"
      "Exit status: 0, 2 for another shell.");
}

// The values an option's type name offers: its words when it lists them
// ("left|right"), a file or a folder when it names one.
TCompletedOption CompletedOption(const std::string& command, const CLI::Option& o) {
  TCompletedOption c;
  c.Name = o.get_lnames().empty() ? o.get_name() : o.get_lnames().front();
  c.Help = ShortHelp(o.get_description());
  const std::string type = o.get_type_name();
  if (o.get_expected_max() == 0) {
    c.Value = TValueKind::None;
  } else if (type.find('|') != std::string::npos) {
    for (std::size_t from = 0; from <= type.size();) {
      const std::size_t bar = std::min(type.find('|', from), type.size());
      c.Choices.push_back(type.substr(from, bar - from));
      from = bar + 1;
    }
  } else if (type.rfind("FILE", 0) == 0 || type == "PATH") {
    c.Value = TValueKind::File;
  } else if (type == "DIR") {
    c.Value = TValueKind::Folder;
  } else if (c.Name == "format") {
    // The formats each command writes.
    c.Choices = command == "load" || command == "tables" ? std::vector<std::string>{"table", "json"}
                : command == "batch"                     ? std::vector<std::string>{"json", "csv"}
                                     : std::vector<std::string>{"table", "json", "csv"};
  } else if (c.Name == "mode") {
    for (int32_t m : {TORSVIT_USER_MODE_WIRE, TORSVIT_USER_MODE_PITCH, TORSVIT_USER_MODE_COILS})
      c.Choices.push_back(ModeName(m));
  }
  return c;
}

TCompletedCommand CompletedCommand(const CLI::App& app) {
  TCompletedCommand c;
  c.Name = app.get_parent() == nullptr ? std::string() : app.get_name();
  c.Help = ShortHelp(app.get_description());
  for (const CLI::Option* o : app.get_options()) {
    if (!o->get_lnames().empty()) {
      // Each of its names (--Method and --method), offered alike.
      TCompletedOption option = CompletedOption(c.Name, *o);
      for (const std::string& name : o->get_lnames()) {
        option.Name = name;
        c.Options.push_back(option);
      }
      continue;
    }
    // An argument by its place: a file, or one of the words it names.
    const TCompletedOption place = CompletedOption(c.Name, *o);
    if (place.Value == TValueKind::File) c.Files = true;
    c.Words.insert(c.Words.end(), place.Choices.begin(), place.Choices.end());
  }
  return c;
}

int RunCompletion(const TCompletionCommand& cmd, const TInvocation& how) {
  RefuseExtras(*cmd.App);
  std::vector<TCompletedCommand> commands = {CompletedCommand(*how.Program)};
  for (const CLI::App* sub : how.Program->get_subcommands({}))
    commands.push_back(CompletedCommand(*sub));
  std::cout << CompletionScript(cmd.Shell, commands);
  return kExitOk;
}

// A command runs from what its set-up bound to the parser.
using TRunner = std::function<int(const TInvocation&)>;

// One row of the command table: the name and the line --help shows for it,
// and the set-up that adds its options (and only its) to its subcommand
// and gives back how it runs once parsed. Nothing of one command is built
// by another's set-up, so a command can be set up only when it is the
// one asked for.
struct TCommandRow {
  std::string Name;
  const char* Summary;
  std::function<TRunner(CLI::App&)> SetUp;
};

// A row from a command's options (their starting values), its set-up and
// its run.
template <class TOptions>
TCommandRow Row(std::string name, const char* summary, TOptions start,
                void (*setUp)(CLI::App&, TOptions&),
                int (*run)(const TOptions&, const TInvocation&)) {
  return {std::move(name), summary, [start, setUp, run](CLI::App& sub) -> TRunner {
            auto options = std::make_shared<TOptions>(start);
            setUp(sub, *options);
            return [options, run](const TInvocation& how) { return run(*options, how); };
          }};
}

// The commands in the order --help lists them.
std::vector<TCommandRow> Commands() {
  std::vector<TCommandRow> rows = {
      Row(CommandName(TCommand::Design),
          "propose up to 20 candidate springs for two working moments, the working angle "
          "between them and the outer diameter, walking up the wire catalogue",
          TCalcCommand(TCommand::Design), SetUpCalc, RunCalc),
      Row(CommandName(TCommand::Verify),
          "check a spring of given geometry and complete it: stiffness, limit moment, "
          "twist angles, lengths, mass",
          TCalcCommand(TCommand::Verify), SetUpCalc, RunCalc),
      Row(CommandName(TCommand::User),
          "complete a spring from what the designer fixed: --mode wire, pitch or coils",
          TCalcCommand(TCommand::User), SetUpCalc, RunCalc),
      Row("save", "write a spring as the 43-line parameter file", TSaveCommand{}, SetUpSave,
          RunSave),
      Row("load", "read a 43-line parameter file back into its spring record; show it or save it",
          TLoadCommand{}, SetUpLoad, RunLoadCommand),
      Row("tables",
          "list the material tables: catalogue diameters and strength by diameter, and what is "
          "wrong with any",
          TTablesCommand{}, SetUpTables, RunTables),
      Row("materials",
          "list the named wire grades --material takes: standard, diameters, E, G, density, "
          "maximum temperature, sources",
          TMaterialsCommand{}, SetUpMaterials, RunMaterials),
      Row("batch",
          "run one task a line of a JSON Lines file (each with its \"command\"), on all "
          "cores; results as JSON lines in input order",
          TBatchCommand{}, SetUpBatch, RunBatchCommand),
      Row("size",
          "size springs by EN 13906-3: every catalogue wire, outer diameter and coil count, "
          "ranked; the command's own search, not the library's design",
          TSizeCommand{}, SetUpSize, RunSizeCommand),
  };
  rows.push_back(Row(
      "drawing",
      "the manufacturing drawing of a spring verify checks: views to scale, dimensions, "
      "leg angles, data and title block, as SVG, DXF or PDF; or the spring as a STEP solid",
      [] {
        TCalcCommand c(TCommand::Verify);
        c.DrawingOnly = true;
        return c;
      }(),
      SetUpCalc, RunCalc));
  rows.push_back(Row("completion",
                     "the completion script of bash, zsh or fish: its commands, options and "
                     "the values they take",
                     TCompletionCommand{}, SetUpCompletion, RunCompletion));
#ifdef TORSVIT_SERVE
  rows.push_back(Row("serve",
                     "the designer in the browser: forms, live results, diagrams and downloads "
                     "at http://127.0.0.1:8080/, and the same tasks and results as JSON under "
                     "/api/",
                     TServeCommand{}, SetUpServe, RunServeCommand));
#endif
  return rows;
}

// What the option parser would answer in its own words, said in the
// designer's: a misspelt command with the nearest one, and an option
// given twice as such.
void RefuseBeforeParsing(const CLI::App& app, int argc, char** argv) {
  if (argc < 2) return;
  const std::string first = argv[1];
  if (first.empty() || first[0] == '-') return;
  const CLI::App* sub = nullptr;
  std::vector<std::string> names;
  for (const CLI::App* s : app.get_subcommands({})) {
    names.push_back(s->get_name());
    if (s->get_name() == first) sub = s;
  }
  if (sub == nullptr) {
    std::string list;
    for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
    const auto close = NearestName(first, names);
    // A word where a command belongs that names none: CLI11 would only say
    // that a command is required.
    throw TInputError("\"" + first + "\": unknown command" +
                      (close ? "; did you mean " + *close + "?" : std::string()) +
                      "; the commands are " + list + " (torsvit --help)");
  }
  std::map<std::string, std::string> seen;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.size() < 3 || a.rfind("--", 0) != 0) continue;
    const std::size_t eq = a.find('=');
    const std::string name = a.substr(0, eq);
    const std::string value = eq != std::string::npos ? a.substr(eq + 1)
                              : i + 1 < argc && std::string_view(argv[i + 1]).rfind("--", 0) != 0
                                  ? argv[i + 1]
                                  : "";
    const auto [it, fresh] = seen.emplace(name, value);
    if (!fresh)
      throw TInputError(name + ": given twice" +
                        (it->second.empty() && value.empty()
                             ? std::string()
                             : " (" + it->second + " and " + value + ")") +
                        "; give it once");
  }
}

}  // namespace

int Main(int argc, char** argv) {
  CLI::App app{
      "torsvit: torsion springs of round wire: design, verification, completion, parameter files",
      "torsvit"};
  app.require_subcommand(1);
  // Options start with -- everywhere; on Windows a path such as /data/x.jsonl
  // stays a path instead of being read as a /option.
  app.allow_windows_style_options(false);
  app.set_help_all_flag("--help-all", "help of every command");
  app.set_version_flag("--version", VersionText,
                       "the version, the build type and the tables folder");

  // A command gets its options only when its name is among the arguments:
  // the parser takes a command by its whole name alone, and the list of
  // commands (--help) shows no option of any. The help of every command
  // and the completion script need them all.
  const std::vector<std::string_view> args(argv + std::min(argc, 1), argv + argc);
  const auto given = [&](std::string_view a) {
    return std::find(args.begin(), args.end(), a) != args.end();
  };
  std::vector<std::pair<CLI::App*, TRunner>> commands;
  for (const TCommandRow& row : Commands()) {
    CLI::App* sub = app.add_subcommand(row.Name, row.Summary);
    // Unknown options reach the command, which names the nearest one.
    sub->allow_extras();
    if (given(row.Name) || given("--help-all") || given("completion"))
      commands.emplace_back(sub, row.SetUp(*sub));
  }

  try {
    RefuseBeforeParsing(app, argc, argv);
  } catch (const TInputError& e) {
    Error(e.what());
    return kExitBadInput;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    Error(e.what());
    return kExitBadInput;
  }

  try {
    for (const auto& [sub, run] : commands)
      if (sub->parsed()) return run(TInvocation{CommandLineText(argc, argv), &app});
  } catch (const TInputError& e) {
    Error(e.what());
    return kExitBadInput;
  } catch (const std::bad_alloc&) {
    Error("not enough memory to go on");
    return kExitBadInput;
  } catch (const std::exception& e) {
    Error(std::string("internal error: ") + e.what());
    return kExitBadInput;
  }
  return kExitBadInput;
}

}  // namespace torsvit::cli

int main(int argc, char** argv) {
  torsvit::cli::TakeUnicodeArguments(argc, argv);
#if defined(_WIN32)
  // Lines end in LF on Windows too, so that torsvit.exe writes the same
  // bytes as the Linux command and a JSON or CSV result reads the same
  // wherever it was made.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
#if defined(__GLIBC__)
  // Each thread's own malloc arena reserves 64 MiB of address space: under
  // a limit on it (ulimit -v) a few workers would take it all before they
  // did any work. There the threads share one arena for each 512 MiB.
  if (struct rlimit as{}; ::getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY)
    ::mallopt(M_ARENA_MAX, static_cast<int>(std::max<rlim_t>(1, as.rlim_cur >> 29)));
#endif
  const int status = torsvit::cli::Main(argc, argv);
  // Results that never reached their file (a full disk) are no success.
  std::cout.flush();
  if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    std::cerr << "torsvit: standard output: the results could not be written\n";
    return torsvit::cli::kExitBadInput;
  }
  return status;
}
