// SPDX-License-Identifier: MIT
// The command as a designer meets it: every mistake of a task named at
// once and in plain words, results and parameter files taken back as
// tasks and springs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

#include "cli_runner.h"
#include "io/task.h"
#include "support/test_platform.h"

namespace torsvit::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string Worked() { return Example("worked.json"); }

void WriteText(const fs::path& p, const std::string& text) { WriteFileBytes(p, text); }

std::string ReadText(const fs::path& p) { return ReadFileBytes(p); }

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Five significant digits, trailing zeros dropped, as the tables show a
// figure.
std::string ShortNumberOf(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.5g", v);
  return buf;
}

TEST(CliDesigner, EveryMissingInputInOneMessage) {
  const TRun run = RunCli({"design", "--M1", "500"});
  EXPECT_EQ(run.Status, 2);
  EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
  for (const char* name : {"M2 (second working moment, N·mm)", "AngleN (", "D1 (", "rGhd (", "E (",
                           "Ro (", "ScrolBarNs (", "Klass_Spring (", "Typ_Spring ("})
    EXPECT_TRUE(Has(run.Err, name)) << name << " in " << run.Err;
  EXPECT_FALSE(Has(run.Err, "M1 (")) << "given";
  EXPECT_FALSE(Has(run.Err, "InpTau")) << "the class and type are asked for, not both";

  const TRun own = RunCli({"verify", "--UseInpTau", "1"});
  EXPECT_TRUE(Has(own.Err, "verify: missing required inputs: D1 (")) << own.Err;
  EXPECT_TRUE(Has(own.Err, "InpTau (")) << own.Err;
  EXPECT_FALSE(Has(own.Err, "Klass_Spring")) << own.Err;
}

TEST(CliDesigner, StrengthThatCanNeverBeFoundIsRefusedWithTheChoices) {
  const struct {
    std::vector<std::string> Args;
    std::vector<const char*> Says;  // empty: the task is accepted
  } cases[] = {
      {{"--Klass_Spring", "3", "--Typ_Spring", "1"},
       {"Klass_Spring 3 with Typ_Spring 1", "class 3 with type 2, 3", "--UseInpTau 1"}},
      {{"--Klass_Spring", "3", "--Typ_Spring", "4"}, {"Klass_Spring 3 with Typ_Spring 4"}},
      {{"--Klass_Spring", "1", "--Typ_Spring", "2", "--Mat_Spring", "65Г"},
       {"Mat_Spring \"65Г\"", "\"Проволока Б-2\", \"Проволока Б-2А-П\", \"51ХФА-Ш\""}},
      // A Latin look-alike spells the material and is taken as it; a name
      // it merely begins with is refused with the material it may mean.
      {{"--Klass_Spring", "2", "--Typ_Spring", "2", "--Mat_Spring", "51ХФA-Ш"}, {}},
      {{"--Klass_Spring", "2", "--Typ_Spring", "2", "--Mat_Spring", "51ХФА"},
       {"Mat_Spring \"51ХФА\"", "did you mean \"51ХФА-Ш\"?"}},
      {{"--Klass_Spring", "2", "--Typ_Spring", "2", "--Mat_Spring", "51ХФА-Ш"}, {}},
      {{"--Klass_Spring", "3", "--Typ_Spring", "2", "--Mat_Spring", "65Г"}, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"design", "--task", Worked(), "--UseInpTau", "0"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    const TRun run = RunCli(args);
    SCOPED_TRACE(run.Err);
    if (c.Says.empty()) {
      EXPECT_NE(run.Status, 2);
      continue;
    }
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Out, "") << "refused before any calculation";
    for (const char* part : c.Says) EXPECT_TRUE(Has(run.Err, part)) << part;
  }
  // The designer's own strength needs no rule.
  EXPECT_EQ(
      RunCli({"design", "--task", Worked(), "--Klass_Spring", "3", "--Typ_Spring", "1"}).Status,
      kNotChecked);
}

TEST(CliDesigner, InputsTheCommandDoesNotReadAreNamed) {
  const TRun run = RunCli({"design", "--task", Worked(), "--Dpr1", "3", "--N_Spire", "5"});
  EXPECT_EQ(run.Status, kNotChecked);
  EXPECT_TRUE(Has(run.Err, "warning: Dpr1 is ignored by design")) << run.Err;
  EXPECT_TRUE(Has(run.Err, "warning: N_Spire is ignored by design")) << run.Err;
  const TRun verify = RunCli({"verify", "--task", Example("verify.json"), "--T1", "9"});
  EXPECT_TRUE(Has(verify.Err, "T1 is ignored by verify: verify works out the angles"))
      << verify.Err;
  const TRun user = RunCli({"user", "--task", Example("user-pitch.json"), "--Dpr1", "2"});
  EXPECT_TRUE(Has(user.Err, "Dpr1 is ignored by user --mode pitch")) << user.Err;
  // What the command does read raises nothing.
  EXPECT_EQ(RunCli({"design", "--task", Worked(), "--D1", "20"}).Err, "");
}

// The verification's own checks read M1 (the fatigue stroke starts from
// it), so no warning may call it ignored.
TEST(CliDesigner, VerifyNamesNoInputItsChecksTake) {
  const TRun run =
      RunCli({"verify",         "--Dpr1", "2",         "--D1",   "20",   "--N_Spire",    "10",
              "--M0",           "100",    "--M1",      "100",    "--M2", "300",          "--E",
              "206000",         "--Ro",   "7850",      "--rGhd", "1000", "--Typ_Spring", "1",
              "--Klass_Spring", "2",      "--ResursN", "300000"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_FALSE(Has(run.Err, "ignored")) << run.Err;
  EXPECT_TRUE(Has(run.Out, "fatigue stroke 280 N/mm²")) << run.Out;
}

// A field of the task that size has no option for is named as the input
// of the commands that take it, with what size takes instead: never "did
// you mean" the very name typed.
TEST(CliDesigner, SizeSaysWhichCommandsTakeATaskField) {
  const TRun typ = RunCli({"size", "--Typ_Spring", "1", "--M2", "1000", "--AngleN", "90"});
  EXPECT_EQ(typ.Status, 2);
  EXPECT_EQ(typ.Err,
            "torsvit: --Typ_Spring: an input of design, verify and user, not of size; size takes "
            "its strength from the tables named with --materials (spces001 to spces004), or an "
            "own tensile strength with --Rm\n");
  for (const task::TField& f : task::Fields()) {
    SCOPED_TRACE(f.Name);
    const TRun run = RunCli({"size", std::string("--") + f.Name, "1"});
    EXPECT_FALSE(Has(run.Err, std::string("did you mean --") + f.Name + "?")) << run.Err;
  }
  EXPECT_TRUE(Has(RunCli({"size", "--klass_spring", "1"}).Err, "did you mean --Klass_Spring?"));
}

TEST(CliDesigner, MisspeltAndRepeatedOptionsInPlainWords) {
  const struct {
    std::vector<std::string> Args;
    const char* Says;
  } cases[] = {
      {{"design", "--task", Worked(), "--M1", "500", "--M1", "600"},
       "--M1: given twice (500 and 600); give it once"},
      {{"design", "--task", Worked(), "--M1=500", "--M1", "600"}, "--M1: given twice"},
      {{"design", "--task", Worked(), "--explain", "--explain"}, "--explain: given twice"},
      {{"desing"}, "\"desing\": unknown command; did you mean design?"},
      {{"lod", "x"}, "did you mean load?"},
      {{"frobnicate"},
       "unknown command; the commands are design, verify, user, save, load, tables"},
      {{"design", "--task", Worked(), "--explian"},
       "--explian: unknown option; did you mean --explain?"},
      {{"design", "--task", Worked(), "--Clearence", "1"}, "did you mean --Clearance?"},
      {{"design", "--task", Worked(), "--fromat", "json"}, "did you mean --format?"},
      {{"save", "--sprign", "x", "--out", "y"}, "did you mean --spring?"},
      {{"load", "x", "--otu", "y"}, "did you mean --out?"},
      {{"design", "--task", Worked(), "--D1", "3lbf"},
       "--D1: \"3lbf\": D1 takes a length (mm or in), not a force (lbf)"},
      {{"design", "--task", Worked(), "--AngleN", "90 grad"},
       "\"grad\" is no unit torsvit reads; AngleN takes an angle: ° or deg"},
      {{"design", "--task", Worked(), "--M1", "500N"}, "M1 takes a moment (N·mm or lbf·in)"},
      {{"design", "--task", Worked(), "--units", "imperial"}, "--units: must be si or us"},
  };
  for (const auto& c : cases) {
    const TRun run = RunCli(c.Args);
    EXPECT_EQ(run.Status, 2) << c.Says;
    EXPECT_TRUE(Has(run.Err, c.Says)) << c.Says << "\n" << run.Err;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
  }
  const TRun far = RunCli({"design", "--task", Worked(), "--zzz", "1"});
  EXPECT_FALSE(Has(far.Err, "did you mean")) << far.Err;
  const TRun key = RunCli({"design", "--task", "-"}, R"({"Clearence": 0.5})");
  EXPECT_TRUE(Has(key.Err, "Clearence: unknown key; did you mean \"Clearance\"?")) << key.Err;
  const TRun text = RunCli({"design", "--task", "-"}, R"({"D1": "20mm"})");
  EXPECT_TRUE(Has(text.Err, "a task file gives the number alone")) << text.Err;
}

// The same spring typed in inches and pounds-force, as a task file in
// its own units and on the command line in another: the record, and so
// the JSON's task, holds the millimetre figures; a table shows the asked
// units.
// The text after the answer's line and the blank line below it: the
// library's table first.
std::string AfterAnswer(const std::string& out) { return out.substr(out.find("\n\n") + 2); }

TEST(CliDesigner, InchAndPoundTasksGiveTheMillimetreSpring) {
  const double lbfIn = 4.4482216152605 * 25.4;
  const json task = json::parse(ReadText(Example("verify.json")));
  json us = task;
  us["units"] = "us";
  us["D1"] = task.at("D1").get<double>() / 25.4;
  us["Dpr1"] = task.at("Dpr1").get<double>() / 25.4;
  us["M0"] = task.at("M0").get<double>() / lbfIn;
  us["rGhd"] = task.at("rGhd").get<double>() * 645.16 / 4.4482216152605;
  us["E"] = task.at("E").get<double>() * 645.16 / 4.4482216152605;
  us["Ro"] = task.at("Ro").get<double>() / (0.45359237 / std::pow(0.0254, 3));
  us["Clearance"] = task.at("Clearance").get<double>() / 25.4;
  us["InpTau"] = task.at("InpTau").get<double>() * 645.16 / 4.4482216152605;
  TTempDir dir;
  WriteText(dir / "us.json", us.dump());
  const TRun file = RunCli({"verify", "--task", (dir / "us.json").string(), "--format", "json"});
  ASSERT_EQ(file.Status, kNotChecked) << file.Err;
  for (const char* f : {"D1", "Dpr1", "M0", "rGhd", "E", "Ro", "Clearance", "InpTau"})
    EXPECT_NEAR(file.Json().at("task").at(f).get<double>(), task.at(f).get<double>(),
                1e-9 * task.at(f).get<double>())
        << f;

  // An SI file with --units us: the file's numbers keep its "units", the
  // options and the table are in inches.
  json siFile = task;
  siFile["units"] = "si";
  WriteText(dir / "si.json", siFile.dump());
  const TRun mixed = RunCli({"verify", "--task", (dir / "si.json").string(), "--units", "us",
                             "--D1", "0.75", "--M0", "10lbf·in"});
  ASSERT_EQ(mixed.Status, kNotChecked) << mixed.Err;
  std::istringstream lines(AfterAnswer(mixed.Out));
  std::string names, units, row;
  std::getline(lines, names);
  std::getline(lines, units);
  std::getline(lines, row);
  std::istringstream heads(units);
  std::string first;
  heads >> first;
  EXPECT_EQ(first, "in") << units;
  EXPECT_TRUE(Has(units, "lbf·in/°") && Has(units, "psi")) << units;
  EXPECT_EQ(row.substr(0, row.find(' ')), ShortNumberOf(task.at("Dpr1").get<double>() / 25.4))
      << row;
  const TRun mixedJson = RunCli({"verify", "--task", (dir / "si.json").string(), "--units", "us",
                                 "--D1", "0.75", "--format", "json"});
  EXPECT_NEAR(mixedJson.Json().at("task").at("D1").get<double>(), 19.05, 1e-12);
  EXPECT_EQ(mixedJson.Json().at("task").at("Dpr1"), task.at("Dpr1"));
  // The verdict's checks speak the asked units too: 1800 N·mm on a 2 mm
  // wire is 15.93 lbf·in against 7.79 lbf·in.
  const TRun checks = RunCli({"verify", "--task", (dir / "si.json").string(), "--units", "us",
                              "--Rm", "1760", "--M0", "1800N·mm"});
  const std::string verdict = checks.Out.substr(checks.Out.find("\nVerdict"));
  EXPECT_TRUE(Has(verdict, "psi)") && Has(verdict, "lbf·in is above")) << verdict;
  EXPECT_FALSE(Has(verdict, "N/mm²)")) << verdict;
  // A result's task is in the record's units, whatever --units says.
  WriteText(dir / "result.json", mixedJson.Out);
  const TRun again = RunCli(
      {"verify", "--task", (dir / "result.json").string(), "--units", "us", "--format", "json"});
  ASSERT_EQ(again.Status, kNotChecked) << again.Err;
  EXPECT_EQ(again.Json().at("task"), mixedJson.Json().at("task"));

  // A file without "units" is in the record's units whatever --units asks
  // of the output: the verify example and the sizing's hinge read under
  // us give the springs they give under si (the file's 20 mm D1 is no
  // 20 in spring), and only the table changes.
  const TRun bare = RunCli({"verify", "--task", Example("verify.json"), "--format", "json"});
  const TRun bareUs =
      RunCli({"verify", "--task", Example("verify.json"), "--units", "us", "--format", "json"});
  ASSERT_EQ(bareUs.Status, kNotChecked) << bareUs.Err;
  EXPECT_EQ(bareUs.Json().at("task"), bare.Json().at("task"));
  EXPECT_EQ(bareUs.Json().at("spring"), bare.Json().at("spring"));
  const TRun bareUsTable = RunCli({"verify", "--task", Example("verify.json"), "--units", "us"});
  EXPECT_TRUE(Has(bareUsTable.Out, ShortNumberOf(task.at("Dpr1").get<double>() / 25.4)))
      << bareUsTable.Out;
  const std::vector<std::string> hinge = {
      "size", "--task", Example("size-hinge.json"), "--top", "2", "--format", "json"};
  std::vector<std::string> hingeUs = hinge;
  hingeUs.insert(hingeUs.end(), {"--units", "us"});
  const TRun sizeSi = RunCli(hinge), sizeUs = RunCli(hingeUs);
  ASSERT_EQ(sizeUs.Status, 0) << sizeUs.Err;
  EXPECT_EQ(sizeUs.Json().at("springs"), sizeSi.Json().at("springs"));
  // --units us typed beside a file in us: the file's numbers stay inches.
  const TRun usBoth =
      RunCli({"verify", "--task", (dir / "us.json").string(), "--units", "us", "--format", "json"});
  EXPECT_NEAR(usBoth.Json().at("task").at("D1").get<double>(), task.at("D1").get<double>(),
              1e-9 * task.at("D1").get<double>());

  // The sizing: the same, its table in inches, its JSON in millimetres.
  const TRun size = RunCli({"size", "--units", "us", "--M1", "1", "--M2", "3", "--AngleN", "120",
                            "--D1-min", "0.3", "--D1-max", "0.5", "--top", "2"});
  ASSERT_EQ(size.Status, 0) << size.Err;
  EXPECT_TRUE(Has(size.Out, "lbf·in/°")) << size.Out;
  const TRun sizeJson =
      RunCli({"size", "--units", "us", "--M1", "1", "--M2", "3", "--AngleN", "120", "--D1-min",
              "0.3", "--D1-max", "0.5", "--top", "2", "--format", "json"});
  ASSERT_EQ(sizeJson.Status, 0) << sizeJson.Err;
  const json sized = sizeJson.Json();
  for (const json& s : sized.at("springs")) {
    EXPECT_GE(s.at("outer_diameter").get<double>(), 0.3 * 25.4 - 1e-9);
    EXPECT_LE(s.at("outer_diameter").get<double>(), 0.5 * 25.4 + 1e-9);
  }
}

// Every output a person reads speaks the units asked for: one spring's
// figures in the text's tolerance line, the report, the drawing and the
// sizing's explanation and report, each against the JSON's millimetre
// figure converted here by the exact definitions; none keeps a figure
// in N·mm, N/mm² or mm beside them.
TEST(CliDesigner, InchesReachEveryOutputAPersonReads) {
  constexpr double kIn = 25.4, kLbf = 4.4482216152605, kLbfIn = kLbf * kIn;
  TTempDir dir;
  const std::vector<std::string> spring = {"verify",    "--task",  Example("verify.json"),
                                           "--Leg1",    "20mm",    "--Leg2",
                                           "25mm",      "--Arbor", "8mm",
                                           "--TolWire", "0.02mm",  "--TolDe",
                                           "0.1mm"};
  const auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> args = spring;
    args.insert(args.end(), more.begin(), more.end());
    return RunCli(args);
  };
  const json si = with({"--format", "json"}).Json().at("standard");
  const json& band = si.at("tolerances");
  const std::string rate = ShortNumberOf(band.at("rate_min").get<double>() / kLbfIn) + " … " +
                           ShortNumberOf(band.at("rate_max").get<double>() / kLbfIn) + " lbf·in/°";
  const std::string moment =
      ShortNumberOf(band.at("bands").at("M0").at("moment_min").get<double>() / kLbfIn) + " … " +
      ShortNumberOf(band.at("bands").at("M0").at("moment_max").get<double>() / kLbfIn) +
      " lbf·in at";
  const auto noRecordUnits = [](const std::string& text, const std::string& what) {
    for (const char* unit : {"N·mm", "N/mm²", " mm,", " mm)", "<br>mm<", ", mm<", "kg/m³"})
      EXPECT_FALSE(Has(text, unit)) << what << " keeps " << unit;
  };

  // The text: the standard block's tolerance line, and the library's own
  // tests in their sentences.
  const TRun text = with({"--units", "us", "--explain"});
  EXPECT_TRUE(Has(text.Out, "tolerances: R " + rate + "; M0 " + moment)) << text.Out;
  const double m3 = with({"--format", "json"}).Json().at("spring").at("M3").get<double>();
  EXPECT_TRUE(Has(text.Out, "at M3 " + ShortNumberOf(m3 / kLbfIn) + " lbf·in is within"))
      << text.Out;
  noRecordUnits(text.Out.substr(text.Out.find("Tests of the library")), "the library's tests");

  // The report: the same line, the standard's figures, the charts' axes.
  const std::string page = (dir / "report.html").string();
  with({"--units", "us", "--report", page});
  const std::string html = ReadText(page);
  EXPECT_TRUE(Has(html, "tolerances: R " + rate)) << "report";
  EXPECT_TRUE(
      Has(html, "<td>" + ShortNumberOf(si.at("mean_diameter").get<double>() / kIn) + "</td>"))
      << "report: D in inches";
  EXPECT_TRUE(Has(html, "<th>D<br>in</th>") && Has(html, "moment, lbf·in")) << "report";
  EXPECT_TRUE(Has(html, "0.5 in</text>")) << "report: the side view's bar";
  noRecordUnits(html.substr(html.find("</style>")), "report");

  // The drawing: dimensions, data block and title block.
  const std::string sheet = (dir / "sheet.svg").string();
  with({"--units", "us", "--drawing", sheet});
  const std::string svg = ReadText(sheet);
  char outer[32];
  std::snprintf(outer, sizeof outer, "Ø%.4g<", 20 / kIn);
  EXPECT_TRUE(Has(svg, outer)) << "drawing: De in inches";
  EXPECT_TRUE(Has(svg, "dimensions in inches")) << "drawing: the title block";
  EXPECT_TRUE(Has(svg, " lbf·in at ")) << "drawing: the data block's moment";
  noRecordUnits(svg, "drawing");

  // The sizing: the best spring and the explanation's springs.
  const std::vector<std::string> hinge = {"size", "--task", Example("size-hinge.json"), "--top",
                                          "2"};
  std::vector<std::string> sized = hinge;
  sized.insert(sized.end(), {"--format", "json"});
  const json best = RunCli(sized).Json().at("springs").at(0);
  std::vector<std::string> explained = hinge;
  const std::string sizePage = (dir / "size.html").string();
  explained.insert(explained.end(), {"--units", "us", "--explain", "--report", sizePage});
  const TRun explain = RunCli(explained);
  ASSERT_EQ(explain.Status, 0) << explain.Err;
  const std::string after = explain.Out.substr(explain.Out.find("\nExplanation"));
  EXPECT_TRUE(Has(after, " in, D1 ") && Has(after, " lb")) << after;
  noRecordUnits(after, "size --explain");
  const std::string sizeHtml = ReadText(sizePage);
  EXPECT_TRUE(Has(sizeHtml, "<td>" + ShortNumberOf(best.at("wire").get<double>() / kIn) + "</td>"))
      << "size report: d in inches";
  EXPECT_TRUE(Has(sizeHtml, "mass, lb")) << "size report";
  noRecordUnits(sizeHtml.substr(sizeHtml.find("</style>")), "size report");
}

// A result as --task: the same command runs its task again; another
// command, or a design row, takes the spring.
TEST(CliDesigner, ResultsComeBackAsTasks) {
  TTempDir dir;
  const TRun design = RunCli({"design", "--task", Worked(), "--format", "json"});
  ASSERT_EQ(design.Status, kNotChecked) << design.Err;
  WriteText(dir / "design.json", design.Out);
  const TRun again =
      RunCli({"design", "--task", (dir / "design.json").string(), "--format", "json"});
  ASSERT_EQ(again.Status, kNotChecked) << again.Err;
  EXPECT_EQ(again.Err.find("warning"), std::string::npos) << "nothing typed, nothing ignored";
  EXPECT_EQ(again.Json().at("rows"), design.Json().at("rows"));
  EXPECT_EQ(again.Json().at("task"), design.Json().at("task"));

  for (const std::vector<std::string>& task :
       {std::vector<std::string>{"verify", "--task", Example("verify.json")},
        std::vector<std::string>{"user", "--task", Example("user-wire.json")},
        std::vector<std::string>{"user", "--task", Example("user-coils.json"), "--mode",
                                 "coils"}}) {
    std::vector<std::string> args = task;
    args.insert(args.end(), {"--format", "json"});
    const TRun first = RunCli(args);
    ASSERT_EQ(first.Status, kNotChecked) << first.Err;
    WriteText(dir / "result.json", first.Out);
    const TRun second =
        RunCli({task[0], "--task", (dir / "result.json").string(), "--format", "json"});
    ASSERT_EQ(second.Status, first.Status) << second.Err;
    EXPECT_EQ(second.Json().at("spring"), first.Json().at("spring")) << task[2];
  }

  // A design row verified: the verification adds N_SpireX again, so the
  // coils it is given are the row's less those; M0 is the row's M2.
  const json row0 = design.Json().at("rows")[0].at("spring");
  const TRun verify = RunCli({"verify", "--task", (dir / "design.json").string(), "--row", "0",
                              "--N_SpireX", "0.5", "--format", "json"});
  EXPECT_NE(verify.Status, 2) << verify.Err;
  EXPECT_TRUE(Has(verify.Err, "note: M0 1000 taken")) << verify.Err;
  if (verify.Status == 0) {
    EXPECT_EQ(verify.Json().at("spring").at("N_Spire"), row0.at("N_Spire").get<double>() + 0.5);
    EXPECT_EQ(verify.Json().at("spring").at("Dpr1"), row0.at("Dpr1"));
  }
  const TRun plainTask = RunCli({"verify", "--task", Example("verify.json"), "--row", "1"});
  EXPECT_EQ(plainTask.Status, 2);
  EXPECT_TRUE(Has(plainTask.Err, "--row: ")) << plainTask.Err;
  const TRun notKept = RunCli({"verify", "--task", (dir / "design.json").string(), "--row", "19"});
  EXPECT_EQ(notKept.Status, 2);
  EXPECT_TRUE(Has(notKept.Err, "not a kept candidate")) << notKept.Err;
}

// Save, load, save again: the same bytes; the loaded spring verifies.
TEST(CliDesigner, SavedSpringLoadsBackAndVerifies) {
  TTempDir dir;
  const TRun verify = RunCli({"verify", "--task", Example("verify.json"), "--format", "json"});
  ASSERT_EQ(verify.Status, kNotChecked);
  WriteText(dir / "v.json", verify.Out);
  ASSERT_EQ(
      RunCli({"save", "--spring", (dir / "v.json").string(), "--out", (dir / "a.tmp").string()})
          .Status,
      0);
  const TRun again = RunCli({"load", (dir / "a.tmp").string(), "--out", (dir / "b.tmp").string()});
  ASSERT_EQ(again.Status, 0) << again.Err;
  EXPECT_EQ(ReadText(dir / "a.tmp"), ReadText(dir / "b.tmp"));

  const TRun loaded = RunCli({"load", (dir / "a.tmp").string(), "--format", "json"});
  ASSERT_EQ(loaded.Status, 0) << loaded.Err;
  const json spring = loaded.Json().at("spring");
  EXPECT_EQ(spring.at("N_Spire"), 10);
  EXPECT_EQ(spring.at("Dpr1"), 2);
  EXPECT_EQ(spring.at("M3"), 718.111);  // three decimals, as the file keeps it
  WriteText(dir / "l.json", loaded.Out);
  const TRun back = RunCli({"verify", "--task", (dir / "l.json").string(), "--format", "json"});
  ASSERT_EQ(back.Status, kNotChecked) << back.Err;
  EXPECT_EQ(back.Json().at("spring").at("N_Spire"), 10) << "N_SpireA and N_SpireX not added twice";
  EXPECT_EQ(back.Json().at("spring").at("M0"), 500);
  ASSERT_EQ(
      RunCli({"save", "--spring", (dir / "l.json").string(), "--out", (dir / "c.tmp").string()})
          .Status,
      0);
  EXPECT_EQ(ReadText(dir / "c.tmp"), ReadText(dir / "a.tmp"));

  // The same file with LF alone and the other separator: the same record.
  std::string lf;
  for (char ch : ReadText(dir / "a.tmp"))
    if (ch != '\r') lf += ch;
  for (std::size_t at; (at = lf.find("Clearance 0.5")) != std::string::npos;)
    lf.replace(at, 13, "Clearance 0,5");
  WriteText(dir / "lf.tmp", lf);
  const TRun other = RunCli({"load", (dir / "lf.tmp").string(), "--format", "json"});
  ASSERT_EQ(other.Status, 0) << other.Err;
  EXPECT_EQ(other.Json().at("spring"), spring);

  // A file cut short, or damaged, is refused with its line.
  const std::string whole = ReadText(dir / "a.tmp");
  WriteText(dir / "short.tmp", whole.substr(0, whole.find("Ho ")));
  const TRun cut = RunCli({"load", (dir / "short.tmp").string()});
  EXPECT_EQ(cut.Status, 2);
  EXPECT_TRUE(Has(cut.Err, "short.tmp\": line 22: the file ends here")) << cut.Err;
  std::string damaged = whole;
  damaged.replace(damaged.find("M3 "), 3, "M4 ");
  WriteText(dir / "bad.tmp", damaged);
  const TRun bad = RunCli({"load", (dir / "bad.tmp").string()});
  EXPECT_EQ(bad.Status, 2);
  EXPECT_TRUE(Has(bad.Err, "line 27: expected the key \"M3 \"")) << bad.Err;
  EXPECT_EQ(bad.Out, "");
}

TEST(CliDesigner, HelpAndReadmeExplainEveryInput) {
  for (const char* command : {"design", "verify", "user"}) {
    const TRun help = RunCli({command, "--help"});
    ASSERT_EQ(help.Status, 0);
    for (const char* part :
         {"class 1: type 1 0.3 × RM of spces001.DBF", "class 3: type 1 no strength",
          "type 2 1350 N/mm² fixed", "0.52 × RM for 51ХФА-Ш", "0.7125 × InpTau",
          "not the tensile strength Rm", "N_Spire + N_SpireA + N_SpireX",
          "\"Проволока Б-2А-П\" (spces003.DBF)", "2 → n + 1/4", "min(rGhd, 0.7125 × strength)"})
      EXPECT_TRUE(Has(help.Out, part)) << command << ": " << part;
  }
  // Each input has its row in the README's table of inputs.
  const std::string readme = ReadText(fs::path(TORSVIT_SOURCE_DIR) / "README.md");
  const std::size_t start = readme.find("| Input | Unit | What it is |");
  ASSERT_NE(start, std::string::npos);
  const std::string table = readme.substr(start, readme.find("\n\n", start) - start);
  for (const cli::TField& f : cli::InputFields())
    EXPECT_TRUE(Has(table, "`" + std::string(f.Name) + "`")) << f.Name;
  for (const char* part : {"| design | `M1`", "`Klass_Spring` and `Typ_Spring`, or `UseInpTau` 1"})
    EXPECT_TRUE(Has(readme, part)) << part;
}

// The cells of the text table's spring line under their headers.

std::map<std::string, std::string> TableRow(const std::string& out, std::size_t row = 0) {
  std::istringstream in(out);
  std::string names, units, line;
  std::getline(in, names);
  std::getline(in, units);
  for (std::size_t i = 0; i <= row; ++i) std::getline(in, line);
  std::istringstream n(names), c(line);
  std::map<std::string, std::string> cells;
  for (std::string name, cell; n >> name && c >> cell;) cells[name] = cell;
  return cells;
}

std::vector<std::string> CsvCells(const std::string& line) {
  std::vector<std::string> cells;
  std::stringstream ls(line);
  for (std::string cell; std::getline(ls, cell, ',');) cells.push_back(cell);
  return cells;
}

// Significant digits of a plain decimal text ("0.0033457" has 5).
int SignificantDigits(std::string t) {
  if (!t.empty() && t[0] == '-') t.erase(0, 1);
  t.erase(std::remove(t.begin(), t.end(), '.'), t.end());
  t.erase(0, std::min(t.find_first_not_of('0'), t.size()));
  while (!t.empty() && t.back() == '0') t.pop_back();
  return static_cast<int>(t.size());
}

TEST(CliDesigner, SmallSpringsKeepTheirDigits) {
  // A 0.2 mm instrument spring: its stiffness lies in the fourth decimal.
  const std::vector<std::string> task{"user", "--mode",      "wire", "--D1",     "2",      "--Dpr1",
                                      "0.2",  "--N_Spire",   "10",   "--M1",     "0.2",    "--M2",
                                      "0.5",  "--rGhd",      "1000", "--E",      "200000", "--Ro",
                                      "7850", "--UseInpTau", "1",    "--InpTau", "1600"};
  auto json_args = task;
  json_args.insert(json_args.end(), {"--format", "json"});
  const TRun j = RunCli(json_args);
  ASSERT_EQ(j.Status, kNotChecked) << j.Err;
  const TRun t = RunCli(task);
  const auto cells = TableRow(AfterAnswer(t.Out));
  for (const char* name : {"Coef_Z", "M3", "T1", "T3"}) {
    const double v = j.Json().at("spring").at(name).get<double>();
    ASSERT_TRUE(cells.count(name)) << t.Out;
    EXPECT_NEAR(std::stod(cells.at(name)), v, std::fabs(v) * 1e-4) << name << " " << cells.at(name);
    EXPECT_GE(SignificantDigits(cells.at(name)), 3) << name << " " << cells.at(name);
  }
}

TEST(CliDesigner, WhatNoCalculationFilledShowsAsADash) {
  const TRun t = RunCli({"verify", "--task", Example("verify.json")});
  ASSERT_EQ(t.Status, kNotChecked) << t.Err;
  const auto cells = TableRow(AfterAnswer(t.Out));
  EXPECT_EQ(cells.at("T2"), "–");
  EXPECT_EQ(cells.at("Ghd"), "–");
  EXPECT_EQ(cells.at("N_Spire"), "10*");
  EXPECT_TRUE(Has(t.Out, "* N_Spire 10 = N_Spire 8 as given + N_SpireA 1.5 + N_SpireX 0.5"))
      << t.Out;
  EXPECT_TRUE(Has(t.Out, "SpringN 9: service figure")) << t.Out;
  // The derived figures at M2 and T2 stand on nothing either.
  const std::string derived = t.Out.substr(t.Out.find("Derived here"));
  const auto d = TableRow(derived.substr(derived.find('\n') + 1));
  for (const char* key : {"sigma_M2", "ratio_M2", "Di_T2", "L_T2", "work"})
    EXPECT_EQ(d.at(key), "–") << key;
  EXPECT_NE(d.at("sigma_M1"), "–");

  const TRun csv = RunCli({"verify", "--task", Example("verify.json"), "--format", "csv"});
  std::istringstream rows(csv.Out);
  std::string header, line;
  std::getline(rows, header);
  std::getline(rows, line);
  const auto names = CsvCells(header), values = CsvCells(line);
  ASSERT_EQ(names.size(), values.size());
  // CSV leaves such a cell empty, so that a reader keeps the column
  // numeric; every other number of the record is there.
  std::size_t numbers = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const cli::TField* f = cli::FindSpringField(names[i]);
    if (f == nullptr || f->Kind == cli::TKind::Text) continue;
    ++numbers;
    const bool unfilled =
        names[i] == "Ghd" || names[i] == "M2" || names[i] == "T2" || names[i] == "T2p";
    EXPECT_EQ(values[i].empty(), unfilled) << names[i] << " " << values[i];
  }
  EXPECT_GT(numbers, 30u);
  // JSON keeps the record as the library returned it.
  const json spring =
      RunCli({"verify", "--task", Example("verify.json"), "--format", "json"}).Json().at("spring");
  EXPECT_EQ(spring.at("Ghd"), 0);
  EXPECT_EQ(spring.at("T2"), 0);

  // Without ResursN the library's service figure is -1, which means nothing.
  const TRun none = RunCli({"verify", "--task", Example("verify.json"), "--ResursN", "0"});
  EXPECT_TRUE(Has(none.Out, "SpringN –: no ResursN given")) << none.Out;
  const TRun noneJson =
      RunCli({"verify", "--task", Example("verify.json"), "--ResursN", "0", "--format", "json"});
  EXPECT_EQ(noneJson.Json().at("spring").at("SpringN"), -1);
  const TRun design = RunCli({"design", "--task", Worked(), "--N_SpireX", "1"});
  EXPECT_TRUE(Has(design.Out, "N_Spire includes N_SpireX 1")) << design.Out;
}

// CSV and JSON carry the shortest text that reads back as the same double.
TEST(CliDesigner, CsvNumbersAreTheShortestExactText) {
  const TRun csv = RunCli({"design", "--task", Worked(), "--format", "csv"});
  std::istringstream rows(csv.Out);
  std::string header, line;
  std::getline(rows, header);
  const auto names = CsvCells(header);
  int checked = 0;
  while (std::getline(rows, line)) {
    const auto cells = CsvCells(line);
    for (std::size_t i = 1; i < cells.size() && i < names.size(); ++i) {
      const std::string& c = cells[i];
      if (c.empty() || c == "–" || c.find_first_not_of("-0123456789.") != std::string::npos)
        continue;
      const double v = std::stod(c);
      int shortest = 1;
      char buf[64];
      for (; shortest < 17; ++shortest) {
        std::snprintf(buf, sizeof buf, "%.*g", shortest, v);
        if (std::stod(buf) == v) break;
      }
      EXPECT_EQ(SignificantDigits(c), v == 0 ? 0 : shortest) << names[i] << " " << c;
      ++checked;
    }
  }
  EXPECT_GT(checked, 50);
}

}  // namespace
}  // namespace torsvit::test
