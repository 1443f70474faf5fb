// SPDX-License-Identifier: MIT
// The torsvit command from the outside: each command on the worked
// examples, its output read back and compared with what the library's
// exports return for the same task, and every kind of bad input.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "cli_runner.h"
#include "io/csv.h"
#include "io/task.h"
#include "render/output.h"
#include "support/dbf_builder.h"
#include "support/worked_example.h"
#include "torsvit/torsvit.h"

namespace torsvit::test {
namespace {

namespace fs = std::filesystem;

// Every CSV the command writes (a calculation, a batch, a sizing) quotes
// through one writer: a cell that would split its row or its line is
// quoted, its quotes doubled; any other stays as it is.
TEST(Csv, QuotesOnlyACellThatWouldSplit) {
  const struct {
    const char* Text;
    const char* Cell;
  } cases[] = {
      {"", ""},
      {"Проволока Б-2", "Проволока Б-2"},
      {"a,b", "\"a,b\""},
      {"say \"no\"", "\"say \"\"no\"\"\""},
      {"one\ntwo", "\"one\ntwo\""},
      {"one\rtwo", "\"one\rtwo\""},
  };
  for (const auto& c : cases) EXPECT_EQ(cli::CsvCell(c.Text), c.Cell) << c.Text;
}
using nlohmann::json;

void SetName(TRecString& s, const char* cp1251) {
  s = TRecString{};
  s.Length = static_cast<uint8_t>(std::strlen(cp1251));
  std::memcpy(s.Chars, cp1251, s.Length);
}

// The tasks of examples/*.json, built field by field as a host fills the
// record.
TInputRec DesignTask() {
  TInputRec in;
  TorsvitWorkedExample(&in);
  return in;
}

TInputRec VerifyTask() {
  TInputRec in{};
  in.D1 = 20, in.Dpr1 = 2, in.Clearance = 0.5, in.N_Spire = 8, in.N_SpireA = 1.5;
  in.N_SpireX = 0.5, in.E = 200000, in.M0 = 500, in.rGhd = 1000, in.Ro = 7850;
  in.Typ_Spring = 1, in.ResursN = 1000000, in.UseInpTau = 1, in.InpTau = 1600;
  return in;
}

TInputRec UserTask(int32_t mode) {
  TInputRec in{};
  in.D1 = 20, in.Clearance = 0.5, in.E = 200000, in.Ro = 7850, in.UseInpTau = 1;
  in.InpTau = 1600, in.M1 = 200;
  if (mode == TORSVIT_USER_MODE_COILS) {
    in.Dpr1 = 2, in.M3 = 600, in.T3 = 120, in.M2 = 400, in.rGhd = 1200;
  } else {
    in.N_Spire = 10, in.M2 = 500, in.rGhd = 1000;
    if (mode == TORSVIT_USER_MODE_WIRE)
      in.Dpr1 = 2;
    else
      in.T = 2.5;
  }
  return in;
}

// The spring record a JSON spring object stands for, read with the
// command's own reader and also checked against a few fields by name.
TSpringRec FromJson(const json& spring) { return cli::SpringFromJson(spring, 0, "test"); }

void ExpectSameRecord(const TSpringRec& expected, const json& spring, const std::string& what) {
  const TSpringRec got = FromJson(spring);
  EXPECT_EQ(0, std::memcmp(&expected, &got, sizeof got)) << what;
  // Independently of the field list behind the reader.
  EXPECT_EQ(spring.at("Dpr1").get<double>(), expected.Dpr1) << what;
  EXPECT_EQ(spring.at("M3").get<double>(), expected.M3) << what;
  EXPECT_EQ(spring.at("N_Spire").get<double>(), expected.N_Spire) << what;
  EXPECT_EQ(spring.at("Mass_Spring").get<double>(), expected.Mass_Spring) << what;
  EXPECT_EQ(spring.at("ScrolBarNs").get<int32_t>(), expected.ScrolBarNs) << what;
}

TEST(CliDesign, WorkedExampleMatchesTheExportRowForRow) {
  const TRun run = RunCli({"design", "--task", Example("worked.json"), "--format", "json"});
  ASSERT_EQ(run.Status, kNotChecked) << run.Err;
  // No warning; the one line says why the status is not 0.
  EXPECT_EQ(run.Err.rfind("torsvit: Not confirmed: EN 13906-3 could not check", 0), 0u) << run.Err;
  EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
  const json j = run.Json();
  EXPECT_EQ(j.at("command"), "design");
  EXPECT_EQ(j.at("code"), 0);
  EXPECT_EQ(j.at("meaning"), "at least one candidate kept");
  EXPECT_TRUE(j.at("warnings").empty());

  TSpringRec rows[TORSVIT_DESIGN_ROWS];
  std::memset(rows, 0, sizeof rows);
  ASSERT_EQ(ECTQNPROJEKT(TORSVIT_INPUT_REC_SIZE, DesignTask(), rows, 0), TORSVIT_PROJEKT_OK);
  ASSERT_EQ(j.at("rows").size(), std::size_t{TORSVIT_DESIGN_ROWS});
  for (std::size_t i = 0; i < TORSVIT_DESIGN_ROWS; ++i)
    ExpectSameRecord(rows[i], j.at("rows")[i].at("spring"), "row " + std::to_string(i));

  // The first trial of the worked example of the design search.
  const json& first = j.at("rows")[0].at("spring");
  EXPECT_EQ(first.at("Dpr1"), 2.5);
  EXPECT_NEAR(first.at("M3").get<double>(), 1363.54, 0.01);
  EXPECT_EQ(first.at("N_Spire"), 22.5);
  EXPECT_NEAR(first.at("Coef_Z").get<double>(), 5.39683, 1e-5);
  EXPECT_NEAR(first.at("T3").get<double>(), 252.656, 1e-3);
  EXPECT_EQ(first.at("Ho"), 67.5);
  EXPECT_EQ(first.at("Lr_Spring"), 1260);
  EXPECT_NEAR(first.at("Mass_Spring").get<double>(), 0.0247275, 1e-9);
  EXPECT_EQ(first.at("Ghd"), 1000);
  EXPECT_EQ(first.at("Mat_Spring"), "65Г");

  const int kept = j.at("candidates");
  EXPECT_GE(kept, 1);
  for (int i = 0; i < TORSVIT_DESIGN_ROWS; ++i)
    EXPECT_EQ(j.at("rows")[static_cast<std::size_t>(i)].at("kept"), i < kept) << i;
}

struct TSingleCase {
  const char* Name;
  std::vector<std::string> Args;
  std::function<uint8_t(TSpringRec&)> Export;
  std::vector<std::pair<const char*, double>> Expect;  // worked values, to 1e-3
};

// Verification and the three user modes on their worked examples: the
// command's spring is byte for byte the export's, and has the figures the
// examples give.
TEST(CliSingle, WorkedExamplesMatchTheExport) {
  const TSingleCase cases[] = {
      {"verify",
       {"verify", "--task", Example("verify.json")},
       [](TSpringRec& r) { return ECTQNVERIFY(TORSVIT_INPUT_REC_SIZE, VerifyTask(), &r); },
       {{"N_Spire", 10},
        {"Coef_Z", 4.83556},
        {"T0", 103.401},
        {"M3", 718.111},
        {"T3", 148.506},
        {"M2", 0},
        {"SpringN", 9},
        {"Mass_Spring", 0.0090432}}},
      {"user wire",
       {"user", "--task", Example("user-wire.json")},
       [](TSpringRec& r) {
         return ECTQNUSER(TORSVIT_INPUT_REC_SIZE, UserTask(0), TORSVIT_USER_MODE_WIRE, &r);
       },
       {{"M3", 718.111}, {"T1", 41.3603}, {"T2", 103.401}, {"T3", 148.506}, {"Ghd", 1000}}},
      {"user pitch",
       {"user", "--task", Example("user-pitch.json")},
       [](TSpringRec& r) {
         return ECTQNUSER(TORSVIT_INPUT_REC_SIZE, UserTask(1), TORSVIT_USER_MODE_PITCH, &r);
       },
       {{"Dpr1", 2}, {"M3", 718.111}, {"T", 2.5}, {"Ho", 25}}},
      {"user coils",
       {"user", "--task", Example("user-coils.json")},
       [](TSpringRec& r) {
         return ECTQNUSER(TORSVIT_INPUT_REC_SIZE, UserTask(2), TORSVIT_USER_MODE_COILS, &r);
       },
       {{"Coef_Z", 5}, {"T1", 40}, {"T2", 80}, {"Ghd", 835.525}, {"N_Spire", 10}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> args = c.Args;
    args.insert(args.end(), {"--format", "json"});
    const TRun run = RunCli(args);
    ASSERT_EQ(run.Status, kNotChecked) << run.Err;
    const json j = run.Json();
    EXPECT_EQ(j.at("code"), 0);
    TSpringRec expected{};
    ASSERT_EQ(c.Export(expected), 0);
    ExpectSameRecord(expected, j.at("spring"), c.Name);
    for (const auto& [field, value] : c.Expect)
      EXPECT_NEAR(j.at("spring").at(field).get<double>(), value, 1e-3) << field;
  }
}

// The table and CSV show the same springs as the JSON.
TEST(CliFormats, TableAndCsvCarryTheJsonSprings) {
  const json j = RunCli({"design", "--task", Example("worked.json"), "--format", "json"}).Json();
  const std::size_t kept = j.at("candidates");

  const TRun table = RunCli({"design", "--task", Example("worked.json")});
  ASSERT_EQ(table.Status, kNotChecked);
  std::vector<std::string> lines;
  std::istringstream in(table.Out.substr(table.Out.find("\n\n") + 2));
  // After the answer's line the library's springs; derived quantities
  // follow a blank line.
  for (std::string line; std::getline(in, line) && !line.empty();) lines.push_back(line);
  ASSERT_EQ(lines.size(), 2 + kept);  // names, units, one line per candidate
  for (const char* head : {"Dpr1", "index", "N_Spire", "Ho", "M3", "Coef_Z", "T1", "T2", "T3",
                           "Ghd", "Lr_Spring", "Mass_Spring"})
    EXPECT_NE(lines[0].find(head), std::string::npos) << head;
  // The library's mass figure claims no unit it does not have.
  EXPECT_EQ(lines[1].find("kg"), std::string::npos) << lines[1];
  for (const char* unit : {"mm", "N·mm", "N·mm/°", "°", "N/mm²", "lib. figure"})
    EXPECT_NE(lines[1].find(unit), std::string::npos) << unit;
  // Aligned: every line ends at the same column (characters, not bytes).
  const auto width = [](const std::string& s) {
    std::size_t n = 0;
    for (unsigned char ch : s) n += (ch & 0xC0) != 0x80;
    return n;
  };
  for (const auto& line : lines) EXPECT_EQ(width(line), width(lines[0])) << line;
  EXPECT_NE(lines[2].find("2.50"), std::string::npos);
  EXPECT_NE(lines[2].find("1363.5 "), std::string::npos) << "five significant digits";

  const TRun csv = RunCli({"design", "--task", Example("worked.json"), "--format", "csv"});
  ASSERT_EQ(csv.Status, kNotChecked);
  std::istringstream rows(csv.Out);
  std::string header;
  std::getline(rows, header);
  std::vector<std::string> names;
  std::stringstream hs(header);
  for (std::string n; std::getline(hs, n, ',');) names.push_back(n);
  // The record's fields, then the columns of the EN 13906-3 figures.
  ASSERT_GT(names.size(), 1 + cli::SpringFields().size());
  EXPECT_EQ(names[1 + cli::SpringFields().size()], "std_mean_diameter");
  EXPECT_EQ(names.back(), "std_verdict");
  std::size_t count = 0;
  for (std::string line; std::getline(rows, line); ++count) {
    std::vector<std::string> cells;
    std::stringstream ls(line);
    for (std::string cell; std::getline(ls, cell, ',');) cells.push_back(cell);
    ASSERT_EQ(cells.size(), names.size()) << line;
    const json& spring = j.at("rows")[count].at("spring");
    for (std::size_t k = 1; k <= cli::SpringFields().size(); ++k) {
      const json& v = spring.at(names[k]);
      if (cells[k].empty() && !v.is_string()) {
        // What the design did not compute: the carried M0 and T0 of a task
        // without them, and the service figure of a type without one.
        EXPECT_TRUE(names[k] == "M0" || names[k] == "T0" || names[k] == "SpringN") << names[k];
        EXPECT_EQ(v, 0) << names[k];
      } else if (v.is_number_float()) {
        EXPECT_EQ(std::stod(cells[k]), v.get<double>()) << names[k];
      } else if (v.is_number()) {
        EXPECT_EQ(std::stoll(cells[k]), v.get<long long>()) << names[k];
      } else {
        EXPECT_EQ(cells[k], v.get<std::string>()) << names[k];
      }
    }
  }
  EXPECT_EQ(count, kept);
}

// Options override the task file; the result shows the overridden value.
TEST(CliInput, OptionsOverrideTheTaskFile) {
  const TRun run =
      RunCli({"design", "--task", Example("worked.json"), "--M2", "1100", "--format", "json"});
  ASSERT_EQ(run.Status, kNotChecked) << run.Err;
  EXPECT_EQ(run.Json().at("rows")[0].at("spring").at("M2"), 1100);

  TInputRec in = DesignTask();
  in.M2 = 1100;
  TSpringRec rows[TORSVIT_DESIGN_ROWS]{};
  ASSERT_EQ(ECTQNPROJEKT(TORSVIT_INPUT_REC_SIZE, in, rows, 0), 0);
  ExpectSameRecord(rows[0], run.Json().at("rows")[0].at("spring"), "row 0");
}

// A material name typed in UTF-8 reaches the library as the Windows-1251
// name its strength tables are chosen by; a Latin look-alike letter makes
// it another, unknown material.
TEST(CliInput, MaterialNamesReachTheLibraryInWindows1251) {
  TInputRec in{};
  in.M1 = 500, in.M2 = 1000, in.AngleN = 90, in.D1 = 20, in.rGhd = 1000, in.E = 206000;
  in.Ro = 7850, in.Clearance = 0.5, in.ScrolBarNs = 3, in.Klass_Spring = 2, in.Typ_Spring = 2;
  SetName(in.Mat_Spring, "\x35\x31\xD5\xD4\xC0\x2D\xD8");  // 51ХФА-Ш
  TSpringRec rows[TORSVIT_DESIGN_ROWS]{};
  ASSERT_EQ(ECTQNPROJEKT(TORSVIT_INPUT_REC_SIZE, in, rows, 0), TORSVIT_PROJEKT_OK);

  const std::vector<std::string> task{"design",       "--task",   Example("tables.json"),
                                      "--Typ_Spring", "2",        "--E",
                                      "206000",       "--format", "json"};
  auto args = task;
  args.insert(args.end(), {"--Mat_Spring", "51ХФА-Ш"});
  const TRun run = RunCli(args);
  ASSERT_EQ(run.Status, 0) << run.Err;
  const json j = run.Json();
  EXPECT_TRUE(j.at("warnings").empty()) << j.at("warnings");
  for (int i = 0; i < j.at("candidates").get<int>(); ++i)
    ExpectSameRecord(rows[i], j.at("rows")[static_cast<std::size_t>(i)].at("spring"),
                     "row " + std::to_string(i));

  // Latin X and A spell the one material: the record takes its exact
  // name, and the library reads its table as for the Cyrillic one.
  for (const char* spelt : {"51XФA-Ш", "51HFA-Sh"}) {
    args = task;
    args.insert(args.end(), {"--Mat_Spring", spelt});
    const TRun latin = RunCli(args);
    ASSERT_EQ(latin.Status, 0) << latin.Err;
    EXPECT_NE(latin.Err.find(std::string("Mat_Spring \"") + spelt + "\" taken as \"51ХФА-Ш\""),
              std::string::npos)
        << latin.Err;
    const json lj = latin.Json();
    for (int i = 0; i < lj.at("candidates").get<int>(); ++i)
      ExpectSameRecord(rows[i], lj.at("rows")[static_cast<std::size_t>(i)].at("spring"),
                       std::string(spelt) + " row " + std::to_string(i));
  }
}

TEST(CliInput, TaskFromStandardInput) {
  const TRun run = RunCli({"user", "--task", "-", "--format", "json"},
                          ReadFileBytes(Example("user-coils.json")));
  ASSERT_EQ(run.Status, kNotChecked) << run.Err;
  EXPECT_EQ(run.Json().at("mode"), "coils");
  EXPECT_EQ(run.Json().at("spring").at("N_Spire"), 10);
}

// A result code other than 0: exit status 1, the code and its meaning.
TEST(CliCodes, OtherCodesExitOneWithTheirMeaning) {
  const struct {
    std::vector<std::string> Args;
    int Code;
    const char* Meaning;
  } cases[] = {
      {{"design", "--task", Example("worked.json"), "--M2", "100000000"},
       1,
       "the design search kept no candidate"},
      {{"verify", "--task", Example("verify.json"), "--Dpr1", "1"}, 4, "spring index above 10"},
      {{"verify", "--task", Example("verify.json"), "--Dpr1", "6"}, 5, "spring index below 3"},
      {{"user", "--task", Example("user-wire.json"), "--M2", "720"},
       1,
       "the spring is not admissible"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args.back());
    const TRun table = RunCli(c.Args);
    EXPECT_EQ(table.Status, 1);
    // The answer that speaks first, then the library's code line.
    EXPECT_EQ(table.Out.rfind("Not admissible: the library refuses", 0), 0u) << table.Out;
    EXPECT_NE(table.Out.find("\n\nresult " + std::to_string(c.Code) + ": " + c.Meaning),
              std::string::npos)
        << table.Out;
    std::vector<std::string> args = c.Args;
    args.insert(args.end(), {"--format", "json"});
    const TRun run = RunCli(args);
    EXPECT_EQ(run.Status, 1);
    const json j = run.Json();
    EXPECT_EQ(j.at("code"), c.Code);
    EXPECT_EQ(j.at("meaning").get<std::string>().rfind(c.Meaning, 0), 0u);
    if (j.contains("spring")) {
      EXPECT_TRUE(j.at("spring").is_null());
    } else {
      EXPECT_TRUE(j.at("rows").empty());
    }
  }
}

// Every kind of bad input: one line on standard error naming the key,
// exit status 2, nothing on standard output.
TEST(CliInput, BadInputIsRefusedBeforeAnythingIsComputed) {
  const std::string worked = Example("worked.json");
  const struct {
    std::vector<std::string> Args;
    std::string Stdin;
    const char* Message;
  } cases[] = {
      {{"design", "--task", worked, "--M1", "abc"}, "", "--M1: \"abc\" is not a number"},
      {{"design", "--task", worked, "--M1", "1,5"}, "", "(the decimal separator is a point)"},
      {{"design", "--task", worked, "--M1", "nan"}, "", "--M1: \"nan\" is not a number"},
      {{"design", "--task", worked, "--M1", "-5"}, "", "--M1: must not be negative"},
      {{"design", "--task", worked, "--ScrolBarNs", "2.5"},
       "",
       "--ScrolBarNs: \"2.5\" is not a whole number"},
      {{"design", "--task", worked, "--ScrolBarNs", "5"},
       "",
       "--ScrolBarNs: must be a whole number from 1 to 4"},
      {{"design", "--task", worked, "--UseInpTau", "2"}, "", "--UseInpTau: must be 0 or 1"},
      {{"design", "--task", worked, "--m1", "5"}, "", "--m1: unknown option; did you mean --M1?"},
      {{"design", "--task", worked, "--Spring", "5"}, "", "--Spring: unknown option"},
      {{"design", "--task", worked, "stray"}, "", "\"stray\": unexpected argument"},
      {{"design", "--M1", "500"}, "", "design: missing required inputs: M2 (second working moment"},
      {{"design", "--task", "-"},
       "{\"M1\": 1, \"M2\": 2, \"AngleN\": 1, \"D1\": 2, \"rGhd\": 1,"
       "\"E\": 1, \"Ro\": 1, \"ScrolBarNs\": 1}",
       "design: missing required inputs: Klass_Spring ("},
      {{"verify", "--task", Example("verify.json"), "--UseInpTau", "0"},
       "",
       "Klass_Spring: missing required input (spring class"},
      {{"design", "--task", worked, "--Mat_Spring", "☃"},
       "",
       "--Mat_Spring: the character \"☃\" (U+2603) has no Windows-1251 form"},
      {{"design", "--task", worked, "--Mat_Spring", "\xC3\x28"},
       "",
       "--Mat_Spring: not valid UTF-8"},
      {{"design", "--task", worked, "--Mat_Spring", std::string(256, 'x')},
       "",
       "--Mat_Spring: 256 bytes in Windows-1251; the record holds at most 255"},
      {{"design", "--task", "-"},
       "{\"M1\": \"500\"}",
       "standard input: M1: not a number but a text"},
      {{"design", "--task", "-"}, "{\"Mx\": 1}", "standard input: Mx: unknown key"},
      {{"design", "--task", "-"},
       "{\"d1\": 1}",
       "standard input: d1: unknown key; did you mean \"D1\"?"},
      {{"design", "--task", "-"}, "{\"M1\": 1e999}", "standard input: not valid JSON"},
      {{"design", "--task", "-"}, "{\"M1\": 5", "standard input: not valid JSON"},
      {{"design", "--task", "-"}, "[1, 2]", "standard input: a task is a JSON object, not a list"},
      {{"design", "--task", "-"},
       "{\"command\": \"verify\"}",
       "command: the task is for \"verify\", not for design"},
      {{"design", "--task", "-"}, "{\"Mat_Spring\": \"Ω\"}", "Mat_Spring: the character \"Ω\""},
      {{"design", "--task", "/nonexistent/task.json"},
       "",
       "--task: cannot read \"/nonexistent/task.json\""},
      {{"design", "--task", "/"}, "", "--task: cannot read \"/\": it is a folder"},
      {{"design", "--task", "/dev/zero"}, "", "--task: \"/dev/zero\" holds more than 16 MiB"},
      {{"design", "--task", worked, "--format", "xml"}, "", "--format: must be table, json or csv"},
      {{"design", "--task", worked, "--tables", "/nonexistent"},
       "",
       "--tables: the folder \"/nonexistent\" does not exist"},
      {{"design", "--task", worked, "--tables", worked}, "", "is not a folder"},
      {{"user", "--task", worked}, "", "mode: missing"},
      {{"user", "--task", Example("user-wire.json"), "--mode", "spiral"},
       "",
       "--mode: must be \"wire\", \"pitch\" or \"coils\""},
      {{"verify", "--task", Example("verify.json"), "--save", "☃.txt"},
       "",
       "--save: the character"},
      {{"design", "--task", worked, "--M1"}, "", "--M1"},
      {{}, "", "subcommand"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    const TRun run = RunCli(c.Args, c.Stdin);
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Out, "");
    EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
    EXPECT_EQ(run.Err.rfind("torsvit: ", 0), 0u) << run.Err;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
  }
}

// Results that cannot be written (a full disk) are not reported as done.
TEST(CliOutput, AnUnwritableStandardOutputIsAnError) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  const std::vector<std::string> commands{"design --task " + Example("worked.json"),
                                          "batch " + Example("batch.jsonl"), "tables"};
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    const TRun run = RunCli({"-c", "exec \"$0\" " + command + " > /dev/full", TORSVIT_CLI_PROGRAM},
                            "", "/bin/sh");
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find("torsvit: standard output: the results could not be written"),
              std::string::npos)
        << run.Err;
  }
}

TEST(CliHelp, NamesEveryInputWithUnitAndMeaning) {
  const TRun run = RunCli({"design", "--help"});
  ASSERT_EQ(run.Status, 0);
  for (const cli::TField& f : cli::InputFields()) {
    const std::string name = std::string("--") + f.Name + " ";
    const auto at = run.Out.find(name);
    ASSERT_NE(at, std::string::npos) << f.Name;
    const std::string line = run.Out.substr(at, run.Out.find('\n', at) - at);
    EXPECT_NE(line.find(f.Meaning), std::string::npos) << line;
    if (*f.Unit != '\0') {
      EXPECT_NE(line.find(std::string("[") + f.Unit + "]"), std::string::npos) << line;
    }
  }
  for (const char* command : {"verify", "user", "save", "tables", "batch"})
    EXPECT_EQ(RunCli({command, "--help"}).Status, 0) << command;
}

// The help lists the result codes a command can meet, in the words of the
// library's one table of code texts, and none of those for a record of the
// wrong size, which the command never passes.
TEST(CliHelp, ListsTheCodesTheCommandCanMeet) {
  const struct {
    const char* Command;
    const char* Codes;
  } cases[] = {
      {"design",
       "Result codes of the library:\n"
       "  0  at least one candidate kept\n"
       "  1  the design search kept no candidate\n"
       "  4  no allowable stress (rGhd 0.0001 or less); no trial made\n\n"},
      {"verify",
       "Result codes of the library:\n"
       "  0  the spring is admissible\n"
       "  4  spring index above 10\n"
       "  5  spring index below 3\n"
       "  6  no allowable stress (rGhd below 0.0001)\n"
       "  7  no stress correction factor for the index\n"
       "  8  the twist angle at M3 is too large for the number of coils\n\n"},
      {"user",
       "Result codes of the library:\n"
       "  0  the spring is admissible\n"
       "  1  the spring is not admissible (one of the tests of the mode failed)\n\n"},
  };
  for (const auto& c : cases) {
    const TRun run = RunCli({c.Command, "--help"});
    ASSERT_EQ(run.Status, 0) << c.Command;
    EXPECT_NE(run.Out.find(c.Codes), std::string::npos) << run.Out;
  }
}

// The one version of the build, as the header gives it, in everything the
// command tells: --version (with the build type and the default tables),
// every JSON output and the foot of a report with the day it was made.
TEST(CliVersion, EveryOutputCarriesTheHeadersVersion) {
  const TRun version = RunCli({"--version"});
  ASSERT_EQ(version.Status, 0) << version.Err;
  const std::string tables = (ProgramFolder() / "").string();
  EXPECT_EQ(version.Out, std::string("torsvit ") + TORSVIT_VERSION + "\nbuild type: " +
                             TORSVIT_EXPECTED_BUILD_TYPE + "\ntables: " + tables + "\n");

  const TRun design = RunCli({"design", "--task", Example("worked.json"), "--format", "json"});
  EXPECT_EQ(design.Json().at("version"), TORSVIT_VERSION);
  const TRun listed = RunCli({"tables", "--format", "json"});
  EXPECT_EQ(listed.Json().at("version"), TORSVIT_VERSION);
  std::ifstream worked(Example("worked.json"));
  json line = json::parse(worked);
  line["command"] = "design";
  const TRun batch = RunCli({"batch", "-"}, line.dump() + "\n");
  EXPECT_EQ(json::parse(batch.Out).at("version"), TORSVIT_VERSION) << batch.Out;

  TTempDir dir;
  const std::string page = (dir.Path() / "page.html").string();
  ASSERT_EQ(RunCli({"design", "--task", Example("worked.json"), "--report", page}).Status,
            kNotChecked);
  std::ifstream in(page);
  const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::time_t now = std::time(nullptr);
  char today[16] = {};
  std::strftime(today, sizeof today, "%Y-%m-%d", std::gmtime(&now));
  EXPECT_NE(html.find(std::string("Made by torsvit ") + TORSVIT_VERSION + " on " + today),
            std::string::npos);
}

// A missing table is announced on standard error in UTF-8 and in the JSON,
// and the calculation goes on with it empty.
TEST(CliTables, MissingTablesAreWarnedAboutInUtf8) {
  TTempDir empty;
  const TRun run = RunCli({"design", "--task", Example("tables.json"), "--tables",
                           empty.Path().string(), "--format", "json"});
  EXPECT_EQ(run.Status, 1);
  const json j = run.Json();
  EXPECT_EQ(j.at("code"), 1);
  const std::vector<std::string> warnings = j.at("warnings");
  const std::vector<std::string> expected{"TORSIVA: База SPCES000.DBF не доступна",
                                          "База SPCES001.DBF не доступна"};
  EXPECT_EQ(warnings, expected);
  for (const auto& w : expected)
    EXPECT_NE(run.Err.find("torsvit: warning: " + w), std::string::npos) << run.Err;
}

TEST(CliTables, ListsTheShippedTables) {
  const TRun run = RunCli({"tables", "--format", "json"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const json j = run.Json();
  EXPECT_EQ(fs::path(j.at("tables").get<std::string>()), ProgramFolder() / "");
  ASSERT_EQ(j.at("files").size(), 5u);
  const json& catalogue = j.at("files")[0];
  EXPECT_EQ(catalogue.at("file"), "spces000.DBF");
  EXPECT_EQ(catalogue.at("rows").size(), 62u);
  EXPECT_EQ(catalogue.at("rows")[0].at("DPR"), 0.14);
  EXPECT_FALSE(catalogue.at("rows")[0].contains("RM"));
  const json& general = j.at("files")[1];
  EXPECT_EQ(general.at("rows")[0].at("DPR"), 0.3);
  EXPECT_EQ(general.at("rows")[0].at("RM"), 2370);
  for (const json& f : j.at("files")) EXPECT_EQ(f.at("status"), "ok") << f.at("file");

  const TRun text = RunCli({"tables"});
  EXPECT_EQ(text.Status, 0);
  EXPECT_NE(text.Out.find("62 diameters, 0.14 to 16.00 mm"), std::string::npos) << text.Out;
  EXPECT_NE(text.Out.find("0.30: 2370"), std::string::npos);
}

// Each fault of a table folder is named plainly, and the listing exits 1.
TEST(CliTables, SaysWhatIsWrongWithATable) {
  TTempDir dir;
  for (const char* name : {"spces001.DBF", "spces002.DBF"})
    fs::copy_file(ProgramFolder() / name, dir.Path() / name);
  WriteTable(dir.Path(), "spces000.DBF", CatalogueTable({1.0, 1.2, 1.1, 1.4}));
  fs::create_directory(dir.Path() / "spces003.DBF");
  WriteFileBytes(dir.Path() / "spces004.DBF", "not a table");

  const TRun run = RunCli({"tables", "--tables", dir.Path().string(), "--format", "json"});
  EXPECT_EQ(run.Status, 1);
  const json files = run.Json().at("files");
  const struct {
    const char* Status;
    const char* Problem;
  } expected[] = {
      {"not ascending", "not ascending in \"DPR\": record 3 holds 1.10 after 1.20"},
      {"ok", ""},
      {"ok", ""},
      {"unreadable", "it is a folder"},
      {"damaged", "not a dBase table the library can open"},
  };
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(files[i].at("status"), expected[i].Status) << i;
    EXPECT_EQ(files[i].value("problem", ""), expected[i].Problem) << i;
  }
  // A header that counts 2^31 - 1 records of a short file: listed as far
  // as the file goes, at once.
  std::string counted = CatalogueTable({1.0, 1.2, 1.4});
  PutU32(counted, kDbfRecordCountAt, 0x7FFFFFFF);
  WriteTable(dir.Path(), "spces000.DBF", counted);
  const json cut = RunCli({"tables", "--tables", dir.Path().string(), "--format", "json"}).Json();
  EXPECT_EQ(cut.at("files")[0].at("status"), "damaged");
  EXPECT_EQ(cut.at("files")[0].at("problem"),
            "the header counts 2147483647 records, the file holds 3; the rest read as blanks "
            "(diameter and strength 0)");
  EXPECT_EQ(cut.at("files")[0].at("rows").size(), 3u);

  fs::remove(dir.Path() / "spces002.DBF");
  const TRun text = RunCli({"tables", "--tables", dir.Path().string()});
  EXPECT_EQ(text.Status, 1);
  EXPECT_NE(text.Out.find("spces002.DBF"), std::string::npos);
  EXPECT_NE(text.Out.find("missing: not found in the folder"), std::string::npos) << text.Out;
}

// An installed copy keeps the tables in the library's folder, not beside
// the program; the command finds them there.
TEST(CliTables, InstalledCopyFindsItsTables) {
  TTempDir prefix;
  const fs::path bin = prefix.Path() / "bin";
  const fs::path tables = (bin / TORSVIT_CLI_TABLES_FROM_BIN).lexically_normal();
  fs::create_directories(bin);
  fs::create_directories(tables);
  fs::copy_file(TORSVIT_CLI_PROGRAM, bin / "torsvit");
  for (int i = 0; i <= 4; ++i) {
    const std::string name = "spces00" + std::to_string(i) + ".DBF";
    fs::copy_file(ProgramFolder() / name, tables / name);
  }
  const TRun run = RunCli({"design", "--task", Example("worked.json"), "--format", "json"}, "",
                          (bin / "torsvit").string());
  ASSERT_EQ(run.Status, kNotChecked) << run.Err;
  EXPECT_EQ(fs::path(run.Json().at("tables").get<std::string>()), tables / "");
}

// The parameter file the command writes is the one the library's own save
// writes for the same spring.
TEST(CliSave, WritesTheLibrarysParameterFile) {
  TTempDir dir;
  const fs::path byExport = dir.Path() / "export.txt";
  const auto saveByExport = [&](const TSpringRec& r) {
    TRecString name{};
    const std::string path = byExport.string();
    name.Length = static_cast<uint8_t>(path.size());
    std::memcpy(name.Chars, path.data(), path.size());
    ASSERT_EQ(ECTQNPSAVEUSE(TORSVIT_SPRING_REC_SIZE, r, 0, &name), 1);
  };

  // verify --save
  const fs::path verified = dir.Path() / "verified.txt";
  const TRun v = RunCli({"verify", "--task", Example("verify.json"), "--save", verified.string()});
  ASSERT_EQ(v.Status, kNotChecked) << v.Err;
  EXPECT_NE(v.Out.find("saved " + verified.string()), std::string::npos);
  TSpringRec row{};
  ASSERT_EQ(ECTQNVERIFY(TORSVIT_INPUT_REC_SIZE, VerifyTask(), &row), 0);
  saveByExport(row);
  const std::string text = ReadFileBytes(verified);
  EXPECT_EQ(text, ReadFileBytes(byExport));
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 43);
  EXPECT_TRUE(text.ends_with("\r\n#\r\n"));

  // save --spring of a design result, second candidate
  const fs::path design = dir.Path() / "design.json";
  WriteFileBytes(design,
                 RunCli({"design", "--task", Example("worked.json"), "--format", "json"}).Out);
  const fs::path second = dir.Path() / "second.txt";
  const TRun s =
      RunCli({"save", "--spring", design.string(), "--row", "1", "--out", second.string()});
  ASSERT_EQ(s.Status, 0) << s.Err;
  TSpringRec rows[TORSVIT_DESIGN_ROWS]{};
  ASSERT_EQ(ECTQNPROJEKT(TORSVIT_INPUT_REC_SIZE, DesignTask(), rows, 0), 0);
  saveByExport(rows[1]);
  EXPECT_EQ(ReadFileBytes(second), ReadFileBytes(byExport));
  EXPECT_NE(ReadFileBytes(second).find("Mat_Spring 65\xC3\r\n"), std::string::npos);

  // user --save with the result piped into save
  const TRun u = RunCli({"user", "--task", Example("user-coils.json"), "--format", "json"});
  const fs::path piped = dir.Path() / "piped.txt";
  const TRun p = RunCli({"save", "--spring", "-", "--out", piped.string()}, u.Out);
  ASSERT_EQ(p.Status, 0) << p.Err;
  ASSERT_EQ(ECTQNUSER(TORSVIT_INPUT_REC_SIZE, UserTask(2), TORSVIT_USER_MODE_COILS, &row), 0);
  saveByExport(row);
  EXPECT_EQ(ReadFileBytes(piped), ReadFileBytes(byExport));
}

// A host's flag is a byte: a spring saves with any of its 256 values and
// is refused with a figure past them.
TEST(CliSave, AFlagTakesEveryByteAndNoMore) {
  TTempDir dir;
  json spring =
      RunCli({"verify", "--task", Example("verify.json"), "--format", "json"}).Json().at("spring");
  for (const int value : {255, 256}) {
    spring["Other_Material"] = value;
    const TRun run =
        RunCli({"save", "--spring", "-", "--out", (dir.Path() / "f.txt").string()}, spring.dump());
    EXPECT_EQ(run.Status, value == 255 ? 0 : 2) << run.Err;
    if (value == 256) {
      EXPECT_NE(run.Err.find("Other_Material: must be a byte 0..255, not 256"), std::string::npos)
          << run.Err;
    }
  }
}

// A save that cannot be made is an error with its reason, exit 2, and an
// earlier file at the path is left as it was.
TEST(CliSave, FailuresNameTheReason) {
  TTempDir dir;
  const fs::path result = dir.Path() / "verify.json";
  WriteFileBytes(result,
                 RunCli({"verify", "--task", Example("verify.json"), "--format", "json"}).Out);
  fs::create_directory(dir.Path() / "folder");
  const fs::path design = dir.Path() / "design.json";
  WriteFileBytes(design,
                 RunCli({"design", "--task", Example("worked.json"), "--format", "json"}).Out);
  const fs::path failed = dir.Path() / "failed.json";
  WriteFileBytes(
      failed,
      RunCli({"verify", "--task", Example("verify.json"), "--Dpr1", "1", "--format", "json"}).Out);

  const struct {
    std::vector<std::string> Args;
    const char* Message;
  } cases[] = {
      {{"save", "--spring", result.string(), "--out", (dir.Path() / "no" / "p.txt").string()},
       "does not exist"},
      {{"save", "--spring", result.string(), "--out", (dir.Path() / "folder").string()},
       "is a folder"},
      {{"save", "--spring", result.string(), "--out", "/dev/null"}, "is not a regular file"},
      {{"save", "--spring", design.string(), "--row", "19", "--out", (dir.Path() / "x").string()},
       "row 19 is not a kept candidate"},
      {{"save", "--spring", design.string(), "--row", "20", "--out", (dir.Path() / "x").string()},
       "holds no row 20"},
      {{"save", "--spring", failed.string(), "--out", (dir.Path() / "x").string()},
       "the result holds no spring (code 4)"},
      {{"save", "--spring", result.string()}, "save: missing required input: --out PATH"},
      {{"verify", "--task", Example("verify.json"), "--save", (dir.Path() / "folder").string()},
       "--save: cannot write"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    const TRun run = RunCli(c.Args);
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
  }
  EXPECT_FALSE(fs::exists(dir.Path() / "x"));
  EXPECT_TRUE(fs::is_empty(dir.Path() / "folder"));
}

}  // namespace
}  // namespace torsvit::test

namespace torsvit::test {
namespace {

// The listing once needed a NUL right after a field's name and called a
// catalogue whose "DPR" is padded with blanks damaged, though the design
// reads it: both now go by the reader's one name rule.
TEST(TablesCommand, FieldNamesPaddedWithBlanksAreReadAsTheCalculationsReadThem) {
  TTempDir dir;
  for (const char* name : {"spces001.DBF", "spces002.DBF", "spces003.DBF", "spces004.DBF"})
    fs::copy_file(ProgramFolder() / name, dir.Path() / name);
  const auto catalogue = [&](const char* field) {
    WriteTable(dir.Path(), "spces000.DBF",
               dbf::DbfBytes({{field, 'N', 6, 2}}, {{"2.50"}, {"2.80"}, {"3.20"}}));
    return RunCli({"tables", "--tables", dir.Path().string(), "--format", "json"}).Json();
  };
  const json padded = catalogue("DPR  ");
  EXPECT_EQ(padded.at("files")[0].at("status"), "ok");
  EXPECT_EQ(padded.at("files")[0].at("rows").size(), 3u);
  // A longer name is another field, for the listing as for the design.
  const json other = catalogue("DPRX");
  EXPECT_EQ(other.at("files")[0].at("status"), "damaged");
  EXPECT_EQ(other.at("files")[0].at("problem"), "has no field \"DPR\"");
}

}  // namespace
}  // namespace torsvit::test
