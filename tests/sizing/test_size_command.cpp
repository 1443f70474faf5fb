// SPDX-License-Identifier: MIT
// torsvit size as a designer runs it: the ranked list, its streams, the
// explanation, the library's answer beside the standard's, the report,
// and the inputs it refuses.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <torsvit/version.h>

#include "cli_runner.h"
#include "commands/size_report.h"

namespace torsvit::test {
namespace {

using nlohmann::json;

const std::vector<std::string> kHinge = {
    "size", "--F1",        "1",  "--F2",   "3",  "--Arm",  "30", "--AngleN", "120", "--Arbor",
    "10",   "--BodySpace", "40", "--Leg1", "30", "--Leg2", "20", "--D1-max", "30"};

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// The hinge task with one option's value changed.
std::vector<std::string> Changed(const std::string& option, const std::string& value) {
  std::vector<std::string> args = kHinge;
  for (std::size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == option) args[i + 1] = value;
  return args;
}

TEST(SizeCommand, RanksTheHingeSpringsAndSaysWhichAnswerItIs) {
  const TRun run = RunCli(With(kHinge, {"--format", "json"}));
  ASSERT_EQ(run.Status, 0) << run.Err;
  const auto j = run.Json();
  EXPECT_NE(j["answer"].get<std::string>().find("EN 13906-3"), std::string::npos);
  ASSERT_EQ(j["springs"].size(), 10u);
  const auto& top = j["springs"][0];
  EXPECT_EQ(top["wire"], 0.9);
  EXPECT_EQ(top["outer_diameter"], 14.0);
  EXPECT_EQ(top["coils"], 5.0);
  EXPECT_EQ(top["standard"]["verdict"], "pass");
  EXPECT_NEAR(top["mass"].get<double>(), 1.2773e-3, 1e-7);
  // No --D1-min: the diameters start at 1.1 × Arbor, the least that could fit.
  EXPECT_NE(j["scope"].get<std::string>().find("outer diameters 11…30 mm"), std::string::npos)
      << j["scope"];
  double last = 0;
  for (const auto& s : j["springs"]) {
    EXPECT_EQ(s["standard"]["verdict"], "pass");
    EXPECT_GE(s["mass"].get<double>(), last);
    last = s["mass"].get<double>();
    EXPECT_FALSE(s.contains("library"));
  }

  // The same task from a file gives the same list; the command line wins.
  const TRun file = RunCli({"size", "--task", Example("size-hinge.json"), "--format", "json",
                            "--top", "10", "--materials", "spces001"});
  ASSERT_EQ(file.Status, 0) << file.Err;
  EXPECT_EQ(file.Json()["springs"], j["springs"]);

  const TRun table = RunCli(kHinge);
  ASSERT_EQ(table.Status, 0);
  EXPECT_NE(table.Out.find("EN 13906-3 sizing (the command's own search"), std::string::npos);
  EXPECT_EQ(table.Out.find("\033["), std::string::npos);  // no colour into a pipe
}

// The wire range narrows the catalogue; every spring says how far its
// working angle misses the asked 120°, and --objective closest ranks by
// that miss: its first spring is the closest of every admissible one.
TEST(SizeCommand, WireRangeAngleDeviationAndTheClosestObjective) {
  const TRun range =
      RunCli(With(kHinge, {"--d-min", "1", "--d-max", "1.4", "--top", "50", "--format", "json"}));
  ASSERT_EQ(range.Status, 0) << range.Err;
  const json r = range.Json();
  EXPECT_NE(r["scope"].get<std::string>().find("catalogue wires 1…1.4 mm"), std::string::npos)
      << r["scope"];
  ASSERT_FALSE(r["springs"].empty());
  for (const auto& s : r["springs"]) {
    EXPECT_GE(s["wire"].get<double>(), 1);
    EXPECT_LE(s["wire"].get<double>(), 1.4);
    const double dev = s["angle_deviation"].get<double>();
    EXPECT_NEAR(dev, 100 * (s["working_angle"].get<double>() - 120) / 120, 1e-9);
    EXPECT_LE(std::fabs(dev), 5 + 1e-9);
  }

  const TRun all = RunCli(With(kHinge, {"--all"}));
  ASSERT_EQ(all.Status, 0) << all.Err;
  double least = INFINITY;
  std::istringstream lines(all.Out);
  for (std::string line; std::getline(lines, line);)
    least = std::min(least, std::fabs(json::parse(line)["angle_deviation"].get<double>()));
  const TRun closest = RunCli(With(kHinge, {"--objective", "closest", "--format", "json"}));
  ASSERT_EQ(closest.Status, 0) << closest.Err;
  const json c = closest.Json();
  EXPECT_EQ(c["objective"], "working angle closest to the asked one");
  double last = 0;
  for (const auto& s : c["springs"]) {
    const double miss = std::fabs(s["angle_deviation"].get<double>());
    EXPECT_GE(miss, last);
    last = miss;
  }
  EXPECT_EQ(std::fabs(c["springs"][0]["angle_deviation"].get<double>()), least);
  // The table has the column, signed, in per cent.
  const TRun table = RunCli(With(kHinge, {"--top", "1"}));
  EXPECT_NE(table.Out.find("off asked"), std::string::npos) << table.Out;
  EXPECT_NE(table.Out.find("-3.95"), std::string::npos) << table.Out;
}

// Another command's result is a starting point: its task's working
// points, outer diameter and strength, and the angle its spring turns
// through at M0; what size works out itself is named in a note, not
// refused. A verification's task alone gives no angle, and says so.
TEST(SizeCommand, StartsFromAnotherCommandsResultOrTask) {
  TTempDir dir;
  const TRun verify = RunCli({"verify", "--task", Example("verify.json"), "--N_Spire", "6",
                              "--N_SpireA", "0", "--N_SpireX", "0", "--M0", "1800", "--Rm", "1760",
                              "--ResursN", "0", "--format", "json"});
  ASSERT_EQ(verify.Status, 1) << verify.Err;
  const json result = verify.Json();
  std::ofstream(dir / "over.json") << verify.Out;
  const TRun size = RunCli({"size", "--task", (dir / "over.json").string(), "--format", "json"});
  ASSERT_EQ(size.Status, 0) << size.Err;
  const json j = size.Json();
  EXPECT_NE(j["scope"].get<std::string>().find("own Rm 1760"), std::string::npos) << j["scope"];
  EXPECT_NE(j["scope"].get<std::string>().find("outer diameter 20 mm"), std::string::npos);
  const double t0 = result["spring"]["T0"].get<double>();
  for (const auto& s : j["springs"]) {
    EXPECT_NEAR(s["working_angle"].get<double>(), t0, 0.05 * t0 + 1e-9);
    EXPECT_GE(s["stress_M2"].get<double>() / s["allowable"].get<double>(), 0);
    EXPECT_LE(s["stress_M2"].get<double>(), s["allowable"].get<double>());
  }
  for (const char* said : {"note: size starts from the verify result: ", " M2 (its M0), ",
                           "and AngleN (the spring's T0, its angle at M0); not taken (size works "
                           "them out or does not read them): Dpr1, "})
    EXPECT_NE(size.Err.find(said), std::string::npos) << size.Err;
  // A task of design without its "command", the range typed instead of its D1.
  const TRun design =
      RunCli({"size", "--task", Example("worked.json"), "--D1-min", "18", "--D1-max", "22"});
  EXPECT_EQ(design.Status, 0) << design.Err;
  EXPECT_NE(design.Out.find("outer diameters 18…22 mm"), std::string::npos) << design.Out;
  EXPECT_NE(design.Err.find("note: size starts from the design task: AngleN, Clearance, D1, E, "
                            "M1, M2 and Ro; not taken"),
            std::string::npos)
      << design.Err;
  // A task's numbers are in its units, which travel with them.
  std::ofstream(dir / "us.json")
      << R"({"command": "design", "units": "us", "M1": 0, "M2": 8.85, "AngleN": 90, "D1": 1})";
  const TRun us = RunCli({"size", "--task", (dir / "us.json").string(), "--format", "json"});
  const TRun typed = RunCli({"size", "--M1", "0", "--M2", "8.85lbf·in", "--AngleN", "90", "--D1",
                             "1in", "--format", "json"});
  ASSERT_EQ(us.Status, 0) << us.Err;
  ASSERT_EQ(typed.Status, 0) << typed.Err;
  EXPECT_EQ(us.Json()["springs"], typed.Json()["springs"]);
  const TRun bare = RunCli({"size", "--task", Example("verify.json")});
  EXPECT_EQ(bare.Status, 2);
  EXPECT_NE(bare.Err.find("AngleN: missing required input"), std::string::npos) << bare.Err;
  std::ofstream(dir / "odd.json") << R"({"command": "tables"})";
  const TRun odd = RunCli({"size", "--task", (dir / "odd.json").string()});
  EXPECT_EQ(odd.Status, 2);
  EXPECT_NE(odd.Err.find("is no command whose task size can start from"), std::string::npos)
      << odd.Err;
}

// The library's design walk answers nothing for either task; size does.
TEST(SizeCommand, FindsWhatTheLibraryDesignCannot) {
  const TRun design = RunCli(
      {"design", "--M1",         "20000",  "--M2",           "100000", "--AngleN",     "2520",
       "--D1",   "64",           "--rGhd", "1000",           "--E",    "206000",       "--Ro",
       "7850",   "--ScrolBarNs", "1",      "--Klass_Spring", "2",      "--Typ_Spring", "1"});
  EXPECT_EQ(design.Status, 1);
  const TRun size = RunCli({"size", "--M1", "20000", "--M2", "100000", "--AngleN", "2520", "--D1",
                            "64", "--format", "json", "--top", "3"});
  ASSERT_EQ(size.Status, 0) << size.Err;
  const auto springs = size.Json()["springs"];
  ASSERT_FALSE(springs.empty());
  for (const auto& s : springs) {
    EXPECT_EQ(s["standard"]["verdict"], "pass");
    EXPECT_GT(s["angle_M2"].get<double>(), 360);
  }
}

TEST(SizeCommand, AllStreamsEveryAdmissibleSpring) {
  const TRun counted = RunCli(With(kHinge, {"--format", "json", "--top", "100000"}));
  ASSERT_EQ(counted.Status, 0);
  const std::size_t admissible = counted.Json()["admissible"].get<std::size_t>();
  ASSERT_EQ(counted.Json()["springs"].size(), admissible);

  const TRun lines = RunCli(With(kHinge, {"--all"}));
  ASSERT_EQ(lines.Status, 0) << lines.Err;
  ExpectValidJson(lines.Kind, lines.Out);
  std::istringstream in(lines.Out);
  std::string line;
  std::size_t n = 0;
  while (std::getline(in, line)) {
    const auto j = nlohmann::json::parse(line);
    EXPECT_EQ(j["verdict"], "pass");
    ++n;
  }
  EXPECT_EQ(n, admissible);

  const TRun csv = RunCli(With(kHinge, {"--all", "--format", "csv"}));
  ASSERT_EQ(csv.Status, 0);
  EXPECT_EQ(csv.Out.rfind("material,wire,outer_diameter,coils,", 0), 0u);
  EXPECT_EQ(static_cast<std::size_t>(std::count(csv.Out.begin(), csv.Out.end(), '\n')),
            admissible + 1);
}

TEST(SizeCommand, ExplainCountsEachCheckAndNamesTheBindingOne) {
  // A body space too short for anything: the explanation must say so.
  const TRun run = RunCli(With(Changed("--BodySpace", "4"), {"--format", "json", "--explain"}));
  EXPECT_EQ(run.Status, 1);
  const auto j = run.Json();
  EXPECT_TRUE(j["springs"].empty());
  const auto& e = j["explain"];
  uint64_t refused = 0;
  for (const auto& c : e["checks"]) refused += c["refused_first"].get<uint64_t>();
  // What is no spring (the wire does not fit the diameter) is counted apart.
  EXPECT_EQ(refused + e["admissible"].get<uint64_t>() + e["no_spring"].get<uint64_t>(),
            e["tried"].get<uint64_t>());
  EXPECT_EQ(e["binding"], "body space");
  EXPECT_NE(run.Err.find("binding: body space: without it "), std::string::npos) << run.Err;
  // Near misses come closest first, each a finite miss with its reasons,
  // and none offers a negative permissible stroke as a limit.
  ASSERT_FALSE(e["near_misses"].empty());
  double last = 0;
  for (const auto& n : e["near_misses"]) {
    const double miss = n["miss"].get<double>();
    EXPECT_GE(miss, last);
    last = miss;
    EXPECT_LT(miss, 1);  // within a factor of two of every limit
    EXPECT_FALSE(n["reasons"].empty());
    for (const auto& why : n["reasons"])
      EXPECT_EQ(why.get<std::string>().find(" -"), std::string::npos) << why;
  }

  const TRun text = RunCli(With(Changed("--BodySpace", "4"), {"--explain"}));
  EXPECT_NE(text.Out.find("Binding: body space: without it"), std::string::npos);
  EXPECT_NE(text.Out.find("Near misses, the refused springs closest to passing:"),
            std::string::npos)
      << text.Out;
  EXPECT_NE(text.Out.find("body length at M2"), std::string::npos);
}

// The binding check is the one whose removal admits springs: the springs
// it refuses alone are exactly those that pass once it is gone.
TEST(SizeCommand, TheBindingCheckAdmitsWhatItAloneRefuses) {
  const auto admissible = [](const std::vector<std::string>& args) {
    const TRun run = RunCli(With(args, {"--format", "json", "--top", "1"}));
    return run.Json()["admissible"].get<uint64_t>();
  };
  const auto alone = [](const json& e, const std::string& check) {
    for (const auto& c : e["checks"])
      if (c["check"] == check) return c["refused_alone"].get<uint64_t>();
    return uint64_t{0};
  };
  // Without the body space's 4 mm, what passes is what it alone refused.
  std::vector<std::string> noSpace;
  for (std::size_t i = 0; i < kHinge.size(); ++i)
    if (kHinge[i] == "--BodySpace")
      ++i;
    else
      noSpace.push_back(kHinge[i]);
  const json tight =
      RunCli(With(Changed("--BodySpace", "4"), {"--format", "json", "--explain"})).Json();
  EXPECT_EQ(tight["explain"]["binding_admits"].get<uint64_t>(), admissible(noSpace));
  EXPECT_EQ(alone(tight["explain"], "body space"), admissible(noSpace));

  // Springs pass: each check's lone refusals are what its removal adds.
  std::vector<std::string> from11 = With(kHinge, {"--D1-min", "11"});
  const json e = RunCli(With(from11, {"--format", "json", "--explain"})).Json()["explain"];
  const uint64_t passed = e["admissible"].get<uint64_t>();
  std::vector<std::string> noArbor;
  for (std::size_t i = 0; i < from11.size(); ++i)
    if (from11[i] == "--Arbor")
      ++i;
    else
      noArbor.push_back(from11[i]);
  EXPECT_EQ(passed + alone(e, "arbor"), admissible(noArbor));
  EXPECT_EQ(passed + alone(e, "spring index"),
            admissible(With(from11, {"--index-min", "1", "--index-max", "1000"})));
  // The asked angle is the task: a limit of the design is named first.
  EXPECT_NE(e["binding"], "working angle");
  EXPECT_GT(alone(e, "working angle"), 0u);
}

// Beside each spring the library's own verification, as `torsvit verify`
// gives it for the same spring.
TEST(SizeCommand, VerifyWithLibraryShowsTheLibrarysOwnAnswer) {
  const TRun run = RunCli(With(kHinge, {"--format", "json", "--top", "3", "--verify-with-library",
                                        "--rGhd", "1000", "--Klass_Spring", "2"}));
  ASSERT_EQ(run.Status, 0) << run.Err;
  const auto springs = run.Json()["springs"];
  ASSERT_EQ(springs.size(), 3u);
  for (const auto& s : springs) {
    const auto num = [](const nlohmann::json& v) {
      std::ostringstream o;
      o.precision(17);
      o << v.get<double>();
      return o.str();
    };
    const TRun verify = RunCli({"verify",
                                "--D1",
                                num(s["outer_diameter"]),
                                "--Dpr1",
                                num(s["wire"]),
                                "--N_Spire",
                                num(s["coils"]),
                                "--M0",
                                "90",
                                "--rGhd",
                                "1000",
                                "--E",
                                "206000",
                                "--Ro",
                                "7850",
                                "--Klass_Spring",
                                "2",
                                "--Typ_Spring",
                                "1",
                                "--format",
                                "json"});
    ASSERT_TRUE(s.contains("library"));
    EXPECT_EQ(s["library"]["code"].get<int>(), verify.Json()["code"].get<int>()) << verify.Out;
    EXPECT_EQ(s["standard"]["verdict"], "pass");
  }
}

TEST(SizeCommand, ReportHoldsTheRankingFrontsAndSideView) {
  TTempDir dir;
  const std::string page = (dir / "size.html").string();
  const TRun run = RunCli(With(kHinge, {"--materials", "all", "--report", page}));
  ASSERT_EQ(run.Status, 0) << run.Err;
  std::ifstream f(page);
  const std::string html((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  for (const char* part : {"Ranked springs", "Pareto front of mass against outer diameter",
                           "Pareto front of mass against body length", "side view of the spring",
                           "Checks of each spring", "Binding:"})
    EXPECT_NE(html.find(part), std::string::npos) << part;
  EXPECT_EQ(html.find("<script"), std::string::npos);
  // Every table names each of its columns once.
  for (std::size_t at = html.find("<thead>"); at != std::string::npos;
       at = html.find("<thead>", at + 1)) {
    const std::string head = html.substr(at, html.find("</thead>", at) - at);
    std::vector<std::string> names;
    for (std::size_t th = head.find("<th"); th != std::string::npos; th = head.find("<th", th + 1))
      names.push_back(
          head.substr(head.find('>', th) + 1, head.find("</th>", th) - head.find('>', th) - 1));
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << head;
  }
}

// A front keeps the springs no other beats in both mass and the second
// figure, rising in that figure and falling in mass, whatever the order
// they come in.
TEST(SizeCommand, ParetoFrontKeepsOnlyTheUnbeaten) {
  const auto spring = [](double outer, double body, double grams) {
    TSizingSpring s;
    s.OuterDiameter = outer;
    s.BodyLength = body;
    s.Mass = grams / 1000;
    return s;
  };
  const TSizingSpring springs[] = {
      spring(20, 9, 5), spring(14, 30, 9),  spring(16, 12, 7), spring(16, 10, 8),
      spring(18, 8, 7), spring(12, 40, 12), spring(20, 8, 5),  spring(22, 6, 5),
  };
  cli::TParetoFronts fronts;
  for (const auto& s : springs) fronts.Add(s);
  std::vector<std::pair<double, double>> outer, body;
  for (const auto& s : fronts.ByOuter()) outer.emplace_back(s.OuterDiameter, s.Mass * 1000);
  for (const auto& s : fronts.ByBody()) body.emplace_back(s.BodyLength, s.Mass * 1000);
  // (16, 8) loses to (16, 7) at the same diameter, (18, 7) to (16, 7),
  // (22, 5) and the second (20, 5) to the first (20, 5).
  const std::vector<std::pair<double, double>> byOuter = {{12, 12}, {14, 9}, {16, 7}, {20, 5}};
  EXPECT_EQ(outer, byOuter);
  const std::vector<std::pair<double, double>> byBody = {{6, 5}};
  EXPECT_EQ(body, byBody);
}

// One admissible spring is a success like many: exit status 0.
TEST(SizeCommand, OneAdmissibleSpringIsASuccess) {
  const TRun run =
      RunCli({"size", "--M1", "30", "--M2", "90", "--AngleN", "120", "--D1", "14", "--coils-min",
              "8.5", "--coils-max", "8.5", "--materials", "spces001", "--format", "json"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Json()["admissible"], 1);
}

TEST(SizeCommand, RefusesBadInputsClearly) {
  const std::vector<std::string> base = {"size", "--M2", "90", "--AngleN", "120", "--D1", "14"};
  ASSERT_EQ(RunCli(base).Status, 0);
  const struct {
    std::vector<std::string> Args;
    const char* Says;
  } cases[] = {
      {{"--F2", "3", "--Arm", "30"}, "both the moment M2 and its force F2"},
      {{"--F1", "1"}, "a force needs its lever arm"},
      {{"--Rate", "0.5"}, "give one of them"},
      {{"--Leg1", "-3"}, "--Leg1: must not be negative"},
      {{"--Leg2", "-0.5"}, "--Leg2: must not be negative"},
      {{"--Leg1", "three"}, "is not a number"},
      {{"--D1-max", "30"}, "one outer diameter or a range"},
      {{"--materials", "steel"}, "\"steel\" is no wire grade"},
      {{"--all", "--format", "table"}, "give --format json or csv"},
      {{"--verify-with-library"}, "give --rGhd"},
      {{"--rGhd", "1000"}, "only read with --verify-with-library"},
      {{"--top", "0"}, "--top: must be a whole number"},
      {{"--objective", "weight"}, "must be mass, outer, body or closest"},
      {{"--d-min", "2", "--d-max", "1"}, "the thinnest wire 2 mm lies above the thickest 1 mm"},
      {{"--d-min", "30"}, "--d-min: no catalogue wire is 30 mm or thicker"},
      {{"--d-min", "1.01", "--d-max", "1.05"}, "no catalogue wire lies from 1.01 to 1.05 mm"},
      {{"--d-max", "0"}, "--d-max: a wire diameter must be above 0"},
      // Another command's input: what size takes instead, no "did you mean".
      {{"--Dpr1", "1"},
       "--Dpr1: an input of verify and user, not of size; size tries every "
       "wire of the catalogue, or those from --d-min to --d-max"},
      {{"--Typ_Spring", "1"},
       "not of size; size takes its strength from the tables named with "
       "--materials"},
      {{"--tolerance", "80"}, "--tolerance"},
      {{"--ResursN", "1e7"}, "10⁶"},
      {{"--Rm", "1800"}, "give the material's --E and --Ro"},
      {{"--M1", "100"}, "M1: the lower working moment"},
      {{"--Winding", "up"}, "\"left\" or \"right\""},
      {{"--coils", "5"}, "unknown option"},
  };
  for (const auto& c : cases) {
    const TRun run = RunCli(With(base, c.Args));
    EXPECT_EQ(run.Status, 2) << c.Says;
    EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
    EXPECT_EQ(run.Err.rfind("torsvit: ", 0), 0u) << run.Err;
  }
  const TRun missing = RunCli({"size", "--AngleN", "120", "--D1", "14"});
  EXPECT_EQ(missing.Status, 2);
  EXPECT_NE(missing.Err.find("M2: missing required input"), std::string::npos);
  const TRun key = RunCli({"size", "--task", "-"}, R"({"M2": 90, "Angle": 120, "D1": 14})");
  EXPECT_EQ(key.Status, 2);
  EXPECT_NE(key.Err.find("\"Angle\" is no input of size"), std::string::npos) << key.Err;
}

// Found 2026: the lightest spring of a clip task had 1.75 coils, below
// the standard's 2. The search stays inside the scope unless told.
TEST(SizeCommand, StaysInsideTheStandardsScopeUnlessToldOtherwise) {
  const std::vector<std::string> clip = {"size", "--M2",     "60", "--AngleN", "25",   "--D1-min",
                                         "4",    "--D1-max", "8",  "--format", "json", "--explain"};
  const TRun inside = RunCli(clip);
  ASSERT_EQ(inside.Status, 0) << inside.Err;
  const auto in = inside.Json();
  for (const auto& s : in["springs"]) {
    EXPECT_GE(s["coils"].get<double>(), 2);
    EXPECT_EQ(s["standard"]["verdict"], "pass");
  }
  // --explain counts what the scope refused, under its name.
  const auto& first = in["explain"]["checks"][0];
  EXPECT_EQ(first["check"], "scope or spring index");
  EXPECT_GT(first["refused_first"].get<uint64_t>(), 0u);

  const TRun outside = RunCli(With(clip, {"--outside-scope"}));
  ASSERT_EQ(outside.Status, 0) << outside.Err;
  const auto out = outside.Json();
  const auto& top = out["springs"][0];
  EXPECT_LT(top["coils"].get<double>(), 2);
  EXPECT_EQ(top["standard"]["verdict"], "outside the standard's scope");
  EXPECT_LT(top["mass"].get<double>(), in["springs"][0]["mass"].get<double>());
}

// A free leg angle of 90° gives coil counts of whole turns and a quarter.
TEST(SizeCommand, TheLegAngleSetsTheCoilsFraction) {
  const TRun run = RunCli(With(kHinge, {"--LegAngle", "90", "--format", "json"}));
  ASSERT_EQ(run.Status, 0) << run.Err;
  const auto j = run.Json();
  ASSERT_FALSE(j["springs"].empty());
  for (const auto& s : j["springs"]) {
    const double n = s["coils"].get<double>();
    EXPECT_EQ(n - std::floor(n), 0.25) << n;
  }
  const TRun both = RunCli(With(kHinge, {"--LegAngle", "90", "--coil-step", "0.5"}));
  EXPECT_EQ(both.Status, 2);
  EXPECT_NE(both.Err.find("--coil-step: with --LegAngle"), std::string::npos) << both.Err;
}

// A closing load leaves the free spring the widest: the bore ends the
// outer diameters searched. An opening load has no published allowable,
// so no spring could pass: the task is refused, not searched.
TEST(SizeCommand, TheBoreEndsTheOuterDiametersAndAnOpeningLoadIsRefused) {
  const TRun run = RunCli(
      {"size", "--M2", "60", "--AngleN", "25", "--D1-min", "4", "--Bore", "6", "--format", "json"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const auto j = run.Json();
  ASSERT_FALSE(j["springs"].empty());
  for (const auto& s : j["springs"]) {
    EXPECT_LE(s["outer_diameter"].get<double>(), 6);
    bool bore = false;
    for (const auto& c : s["standard"]["checks"])
      bore = bore || (c["name"] == "outer diameter free" && c["pass"] == true);
    EXPECT_TRUE(bore);
  }
  const struct {
    std::vector<std::string> More;
    const char* Says;
  } refused[] = {
      {{"--D1-min", "4", "--Bore", "6", "--Load", "opening"}, "Load: a load that opens the coils"},
      {{"--D1", "7", "--Bore", "6"}, "--D1: 7 mm does not fit the bore of 6 mm"},
      {{"--D1-min", "4", "--Bore", "6", "--Load", "up"}, "--Load: must be \"closing\""},
  };
  for (const auto& r : refused) {
    const TRun bad = RunCli(With({"size", "--M2", "60", "--AngleN", "25"}, r.More));
    EXPECT_EQ(bad.Status, 2) << r.Says;
    EXPECT_NE(bad.Err.find(r.Says), std::string::npos) << bad.Err;
  }
}

}  // namespace
}  // namespace torsvit::test

namespace torsvit::test {
namespace {

// Named grades and their groups are materials of the search.
TEST(SizeCommand, SearchesNamedGradesAndGroups) {
  const TRun run = RunCli(With(kHinge, {"--materials", "stainless", "--format", "json"}));
  ASSERT_EQ(run.Status, 0) << run.Err;
  const auto j = run.Json();
  ASSERT_FALSE(j["springs"].empty());
  // The stainless grades, each within the diameters it is published for.
  const std::map<std::string, double> thickest = {{"EN 10270-3 1.4310", 8.5},
                                                  {"ASTM A313 302", 0.080 * 25.4}};
  for (const auto& s : j["springs"]) {
    const std::string grade = s["material"];
    ASSERT_EQ(thickest.count(grade), 1u) << grade;
    EXPECT_LE(s["wire"].get<double>(), thickest.at(grade));
    const auto& m = s["standard"]["material"];
    EXPECT_EQ(m["grade"], grade);
    EXPECT_NEAR(s["standard"]["allowable"].get<double>(), 0.7 * m["rm_min"].get<double>(), 1e-9);
  }
  const TRun mixed = RunCli(
      With(kHinge, {"--materials", "spces001,SH,music wire", "--top", "50", "--format", "json"}));
  ASSERT_EQ(mixed.Status, 0) << mixed.Err;
  std::set<std::string> names;
  const auto mixedJson = mixed.Json();
  for (const auto& s : mixedJson["springs"]) names.insert(s["material"]);
  EXPECT_EQ(names.count("spces001.DBF") + names.count("EN 10270-1 SH") + names.count("ASTM A228"),
            names.size());

  const TRun bad = RunCli(With(kHinge, {"--materials", "spces001,titanum"}));
  EXPECT_EQ(bad.Status, 2);
  EXPECT_NE(bad.Err.find("--materials: \"titanum\" is no wire grade"), std::string::npos)
      << bad.Err;
  // A group leaves out, and names, the grades the search cannot judge: no
  // fatigue figures for the life.
  const TRun group = RunCli(With(
      kHinge, {"--materials", "ASTM", "--Ro", "7850", "--ResursN", "200000", "--format", "json"}));
  ASSERT_EQ(group.Status, 0) << group.Err;
  EXPECT_NE(group.Json()["scope"].get<std::string>().find(
                "materials ASTM A228, ASTM A229, ASTM A231, ASTM A313 302 (left out: ASTM A227: "
                "Shigley's "
                "torsion-spring table gives no figure for hard-drawn wire)"),
            std::string::npos)
      << group.Json()["scope"];
  // A229 weighs by its own density (7.8 g/cm³) when the designer gives none.
  const TRun own =
      RunCli(With(kHinge, {"--materials", "ASTM A229", "--top", "1", "--format", "json"}));
  const TRun given = RunCli(
      With(kHinge, {"--materials", "ASTM A229", "--Ro", "7800", "--top", "1", "--format", "json"}));
  ASSERT_EQ(own.Status, 0) << own.Err;
  ASSERT_EQ(given.Status, 0) << given.Err;
  const auto ownFirst = own.Json()["springs"].at(0), givenFirst = given.Json()["springs"].at(0);
  EXPECT_EQ(ownFirst["wire"], givenFirst["wire"]);
  EXPECT_GT(ownFirst["mass"].get<double>(), 0);
  EXPECT_EQ(ownFirst["mass"], givenFirst["mass"]);
}

// The documents size writes, byte for byte as kept in expected/: the
// ranked list, its explanation, the library's answer beside it, an own
// strength, named grades with their sources' texts, a search that finds
// nothing (with and without its explanation) and the streams of --all.
// The version is the build's; every other byte is fixed.
TEST(SizeCommand, WritesItsDocumentsByteForByte) {
  const std::vector<std::string> hinge = {"size", "--F1",     "1",   "--F2",    "3",  "--Arm",
                                          "30",   "--AngleN", "120", "--Arbor", "10", "--BodySpace",
                                          "40",   "--Leg1",   "30",  "--Leg2",  "20"};
  const struct {
    const char* File;
    int Status;
    std::vector<std::string> Args;
  } cases[] = {
      {"ranked.json", 0, {"--D1-max", "30", "--top", "3", "--format", "json"}},
      {"explain.json", 0, {"--D1-max", "30", "--top", "2", "--explain", "--format", "json"}},
      {"library.json",
       0,
       {"--D1-max", "30", "--top", "2", "--verify-with-library", "--rGhd", "900", "--Klass_Spring",
        "2", "--format", "json"}},
      {"own-strength.json",
       0,
       {"--D1-max", "30", "--top", "2", "--Rm", "1600", "--E", "206000", "--Ro", "7850", "--format",
        "json"}},
      {"grades.json",
       0,
       {"--D1-max", "30", "--top", "3", "--materials", "stainless,ASTM", "--ResursN", "200000",
        "--Ro", "7850", "--format", "json"}},
      {"none-explained.json", 1, {"--D1-max", "12", "--explain", "--format", "json"}},
      {"none-us.json",
       1,
       {"--D1-max", "30", "--materials", "stainless", "--units", "us", "--format", "json"}},
      {"all.jsonl", 0, {"--D1-min", "14", "--D1-max", "14", "--d-max", "0.9", "--all"}},
      {"all.csv",
       0,
       {"--D1-min", "14", "--D1-max", "14", "--d-max", "0.9", "--all", "--format", "csv"}},
  };
  for (const auto& c : cases) {
    std::ifstream in(std::string(TORSVIT_SOURCE_DIR) + "/tests/sizing/expected/" + c.File,
                     std::ios::binary);
    ASSERT_TRUE(in) << c.File;
    std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string kept = "\"version\": \"1.1.0\"",
                      built = "\"version\": \"" TORSVIT_VERSION "\"";
    if (const auto at = expected.find(kept); at != std::string::npos)
      expected.replace(at, kept.size(), built);
    const TRun run = RunCli(With(hinge, c.Args));
    EXPECT_EQ(run.Status, c.Status) << c.File << ": " << run.Err;
    EXPECT_EQ(run.Out, expected) << c.File;
  }
}

}  // namespace
}  // namespace torsvit::test
