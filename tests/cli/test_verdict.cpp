// SPDX-License-Identifier: MIT
// The engineer's verdict through the command: the cases where the
// library's own answer misleads, the new task keys and their errors, and
// the standard's figures in every output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "cli_runner.h"

namespace torsvit::test {
namespace {

using nlohmann::json;

const json* Check(const json& standard, const std::string& name) {
  for (const json& c : standard.at("checks"))
    if (c.at("name") == name) return &c;
  return nullptr;
}

// Found 2026 in the field: 6.25 times the allowable stress and the twist
// far past the limit, yet "admissible" and exit status 0.
TEST(Verdict, OverloadedVerificationFailsThoughTheLibraryAdmitsIt) {
  const std::vector<std::string> task = {"verify", "--task", Example("verify.json"), "--M0", "5000",
                                         "--Rm",   "1600"};
  std::vector<std::string> asJson = task;
  asJson.insert(asJson.end(), {"--format", "json"});
  const TRun run = RunCli(asJson);
  ASSERT_EQ(run.Status, 1) << run.Err;
  const auto j = run.Json();
  EXPECT_EQ(j.at("code"), 0);
  const auto& st = j.at("standard");
  EXPECT_EQ(st.at("verdict"), "fail");
  const json* stress = Check(st, "stress at M0");
  ASSERT_NE(stress, nullptr);
  EXPECT_EQ(stress->at("pass"), false);
  // σ = q·32·M/(πd³), q = (9 + 0.07)/(9 − 0.75), over 0.7·1600.
  const double q = 9.07 / 8.25, sigma = q * 32 * 5000 / (M_PI * 8);
  EXPECT_NEAR(stress->at("value").get<double>(), sigma, 1e-9);
  EXPECT_NEAR(st.at("points").at("M0").at("ratio").get<double>(), sigma / 1120, 1e-12);
  EXPECT_EQ(st.at("checks").at(0).at("name"), "stress at M0");  // failures first
  EXPECT_EQ(j.at("answer").at("verdict"), "fail");
  EXPECT_EQ(j.at("answer").at("exit_status"), 1);
  // A script reading the JSON hears why on its error stream.
  EXPECT_NE(run.Err.find("torsvit: Not admissible: EN 13906-3 fails it"), std::string::npos)
      << run.Err;

  const TRun text = RunCli(task);
  EXPECT_NE(text.Out.find("library: admissible by its own tests; EN 13906-3: fails: stress at "
                          "M0 is 6.249 × the allowable"),
            std::string::npos)
      << text.Out;
  EXPECT_EQ(text.Out.find("\033["), std::string::npos);  // no colour into a pipe
}

// The exit status answers the whole question: the library's code and the
// verdict; --library-only the classic code alone, --strict every spring.
// The first line of the text says which answer speaks.
TEST(Verdict, ExitStatusAndHeadlineLeadWithTheFailingAnswer) {
  const std::string verify = Example("verify.json"), worked = Example("worked.json");
  // d 2, D1 20, 6 coils, M0 1800 N·mm, Rm 1760: 2.05 × the allowable.
  const std::vector<std::string> over = {"verify",     "--task", verify,       "--N_Spire", "6",
                                         "--N_SpireA", "0",      "--N_SpireX", "0",         "--M0",
                                         "1800",       "--Rm",   "1760"};
  const auto with = [](std::vector<std::string> args, std::vector<std::string> more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  const struct {
    std::vector<std::string> Args;
    int Status;
    const char* Headline;
  } cases[] = {
      {over, 1, "Not admissible: EN 13906-3 fails it: stress at M0 is 2.045 × the allowable"},
      {with(over, {"--library-only"}), 0, "Not admissible: EN 13906-3 fails it"},
      {with(over, {"--strict"}), 1, "Not admissible: EN 13906-3 fails it"},
      {{"verify", "--task", verify, "--M0", "100", "--Rm", "1760", "--ResursN", "0"},
       0,
       "Admissible: the library admits it by its own tests and EN 13906-3 passes every check"},
      // Fatigue asked of an own strength: the wire's kind is not known.
      {{"verify", "--task", verify, "--M0", "100", "--Rm", "1760"},
       3,
       "Not confirmed: EN 13906-3 could not check it: fatigue"},
      {{"verify", "--task", verify, "--M0", "100", "--Rm", "1760", "--strict"},
       1,
       "Not confirmed: EN 13906-3 could not check it"},
      {{"verify", "--task", verify, "--Dpr1", "1"},
       1,
       "Not admissible: the library refuses the spring (result 4"},
      {{"verify", "--task", verify, "--Dpr1", "1", "--library-only"},
       1,
       "Not admissible: the library refuses the spring"},
      // A design is answered by a candidate that passes; --strict asks all.
      {{"design", "--task", worked, "--Rm", "1000"},
       0,
       "Admissible: row 1 of the 2 candidates the library kept passes EN 13906-3 too; row 0 "
       "fails (row 0: stress at M2 is 1.053 × the allowable"},
      {{"design", "--task", worked, "--Rm", "1000", "--strict"}, 1, "Admissible: row 1"},
      // The method the task chose speaks in its own name.
      {{"verify", "--Dpr1",         "1",    "--D1",         "8",      "--N_Spire", "5",      "--M0",
        "60",     "--Klass_Spring", "2",    "--Typ_Spring", "1",      "--E",       "206000", "--Ro",
        "7850",   "--rGhd",         "1000", "--method",     "shigley"},
       0,
       "Admissible: the library admits it by its own tests and Shigley/SMI passes every check"},
      {{"design", "--task", worked, "--Rm", "400"},
       1,
       "Not admissible: none of the 2 candidates the library kept passes EN 13906-3"},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const auto& a : c.Args) line += a + " ";
    SCOPED_TRACE(line);
    const TRun run = RunCli(c.Args);
    EXPECT_EQ(run.Status, c.Status) << run.Err;
    EXPECT_EQ(run.Out.rfind(c.Headline, 0), 0u) << run.Out.substr(0, run.Out.find('\n'));
  }
  EXPECT_EQ(RunCli(with(over, {"--strict", "--library-only"})).Status, 2);
}

// The library's own panel says when a working moment passes its own
// limit moment M3, which its verification does not compare.
TEST(Verdict, AWorkingMomentAboveTheLibrarysLimitMomentIsFlagged) {
  const TRun run =
      RunCli({"verify", "--task", Example("verify.json"), "--N_Spire", "6", "--N_SpireA", "0",
              "--N_SpireX", "0", "--M0", "1800", "--Rm", "1760", "--format", "json"});
  ASSERT_EQ(run.Status, 1) << run.Err;
  const json j = run.Json();
  const double m3 = j.at("spring").at("M3").get<double>();
  ASSERT_LT(m3, 1800);
  ASSERT_EQ(j.at("library_limit").size(), 1u);
  char ratio[32];
  std::snprintf(ratio, sizeof ratio, "%.4g", 1800 / m3);
  EXPECT_EQ(j.at("library_limit")
                .at(0)
                .get<std::string>()
                .rfind(std::string("M0 is ") + ratio + " × the library's limit moment M3 ", 0),
            0u)
      << j.at("library_limit");
  TTempDir dir;
  const std::string saved = (dir / "over.txt").string();
  const TRun text =
      RunCli({"verify", "--task", Example("verify.json"), "--N_Spire", "6", "--N_SpireA", "0",
              "--N_SpireX", "0", "--M0", "1800", "--Rm", "1760", "--save", saved});
  EXPECT_EQ(text.Status, 1);
  // The library's spring is saved, and said to be no pass.
  EXPECT_NE(text.Out.find("saved " + saved + " (the library's spring; EN 13906-3 fails it)\n"),
            std::string::npos)
      << text.Out;
  EXPECT_NE(text.Out.find(std::string("! M0 is ") + ratio + " × the library's limit moment M3"),
            std::string::npos)
      << text.Out;
  // Below its limit moment, nothing is said.
  const TRun fine =
      RunCli({"verify", "--task", Example("verify.json"), "--M0", "100", "--format", "json"});
  EXPECT_FALSE(fine.Json().contains("library_limit"));
}

// The page's first words after its title are the answer that speaks; the
// library's "admissible" stands below it as the library's, a working
// moment past the library's own limit moment is flagged, and a failure is
// listed as one, never among the checks that could not be made.
TEST(Verdict, ReportLeadsWithTheFailingAnswer) {
  TTempDir dir;
  const std::string over = (dir / "over.html").string(), design = (dir / "design.html").string();
  ASSERT_EQ(RunCli({"verify", "--task", Example("verify.json"), "--N_Spire", "6", "--N_SpireA", "0",
                    "--N_SpireX", "0", "--M0", "1800", "--Rm", "1760", "--report", over})
                .Status,
            1);
  std::string html = ReadFileBytes(over);
  const auto title = html.find("</h1>");
  ASSERT_NE(title, std::string::npos);
  EXPECT_EQ(html.find("<p class='verdict headline fail'>Not admissible: EN 13906-3 fails it: "
                      "stress at M0 is 2.045 × the allowable"),
            title + 5)
      << html.substr(title, 400);
  EXPECT_NE(html.find("<p class='result'>The library's result 0: "), std::string::npos);
  EXPECT_EQ(html.find("Result 0: the spring is admissible"), std::string::npos);
  EXPECT_NE(html.find("<p class='note warn'>M0 is 2.507 × the library&#39;s limit moment M3 "
                      "718.1 N·mm</p>"),
            std::string::npos);

  // Row 0 fails its stress; beyond 10⁶ cycles no fatigue figure for either.
  ASSERT_EQ(RunCli({"design", "--task", Example("worked.json"), "--Rm", "1000", "--ResursN",
                    "2000000", "--report", design})
                .Status,
            1);
  html = ReadFileBytes(design);
  const auto failed = html.find("<p class='note fail'>Failed, row by row:</p>");
  const auto open = html.find("<p class='note'>– not checked; each reason once:</p>");
  ASSERT_NE(failed, std::string::npos);
  ASSERT_NE(open, std::string::npos);
  const auto stress = html.find("row 0: stress at M2 is 1.053 × the allowable", failed);
  EXPECT_LT(stress, open);
  EXPECT_EQ(html.find("row 0: stress", open), std::string::npos);
}

TEST(Verdict, OwnStrengthWithoutRmIsNotCheckedNeverPassed) {
  const TRun run =
      RunCli({"verify", "--task", Example("verify.json"), "--M0", "5000", "--format", "json"});
  ASSERT_EQ(run.Status, kNotChecked) << run.Err;
  const auto st = run.Json().at("standard");
  EXPECT_EQ(st.at("verdict"), "not checked");
  const json* stress = Check(st, "stress at M0");
  ASSERT_NE(stress, nullptr);
  EXPECT_TRUE(stress->at("pass").is_null());
  EXPECT_NE(stress->at("text").get<std::string>().find("not checked: no tensile strength given"),
            std::string::npos);
  // --strict takes a check not made for no pass; --library-only reads the code.
  EXPECT_EQ(RunCli({"verify", "--task", Example("verify.json"), "--M0", "5000", "--strict"}).Status,
            1);
  EXPECT_EQ(
      RunCli({"verify", "--task", Example("verify.json"), "--M0", "5000", "--library-only"}).Status,
      0);
}

// Found 2027 (issue 24): the verdict lent the 3.6 mm row of spces002.DBF
// (1520 N/mm²) to a 5 mm wire and passed its stress, while the sizing
// search refused the same wire. One rule now: past a table's last row no
// strength, and the checks say why.
TEST(Verdict, WireThickerThanItsStrengthTableHasNoStrength) {
  const std::vector<std::string> task = {
      "verify", "--D1",           "60",   "--Dpr1",       "5",    "--N_Spire",    "8",
      "--E",    "206000",         "--Ro", "7850",         "--M0", "5000",         "--rGhd",
      "2000",   "--Klass_Spring", "2",    "--Typ_Spring", "2",    "--Mat_Spring", "Проволока Б-2"};
  std::vector<std::string> asJson = task;
  asJson.insert(asJson.end(), {"--format", "json"});
  // The library refuses the index; the standard's checks are made anyway.
  const json st = RunCli(asJson).Json().at("standard");
  EXPECT_EQ(st.at("verdict"), "not checked");
  EXPECT_TRUE(st.at("allowable").is_null());
  const json* stress = Check(st, "stress at M0");
  ASSERT_NE(stress, nullptr);
  EXPECT_EQ(stress->at("status"), "not checked");
  EXPECT_EQ(stress->at("text"),
            "stress at M0: not checked: 5 mm is thicker than the table's last row, 3.6 mm");
  // The same wire inside the table takes the row that reaches it: 3.6 mm
  // is the last row itself.
  std::vector<std::string> inside = asJson;
  inside[4] = "3.6";
  const json in = RunCli(inside).Json().at("standard");
  EXPECT_DOUBLE_EQ(in.at("allowable").get<double>(), 0.7 * 1520);
  // The search refuses such wires alike, for their strength; none of them
  // is a near miss, since no figure could make it pass.
  const TRun size = RunCli({"size", "--M2", "5000", "--AngleN", "30", "--D1", "60", "--materials",
                            "spces002", "--explain", "--format", "json"});
  const json explain = size.Json().at("explain");
  for (const json& c : explain.at("checks"))
    if (c.at("check") == "tensile strength") {
      EXPECT_GT(c.at("refused_first").get<uint64_t>(), 0u);
    }
  ASSERT_FALSE(explain.at("near_misses").empty());
  for (const json& n : explain.at("near_misses")) EXPECT_LE(n.at("wire").get<double>(), 3.6) << n;
}

// Found 2027 (issue 24): giving the table's own figure as --Rm dropped the
// wire kind, and the fatigue check could not run.
TEST(Verdict, AnExplicitRmKeepsTheMaterialsWireKind) {
  const std::vector<std::string> task = {
      "verify",         "--Dpr1", "2",         "--D1",   "20",       "--N_Spire",    "10",
      "--M0",           "100",    "--M1",      "100",    "--M2",     "300",          "--E",
      "206000",         "--Ro",   "7850",      "--rGhd", "1000",     "--Typ_Spring", "1",
      "--Klass_Spring", "2",      "--ResursN", "300000", "--format", "json"};
  for (const bool rm : {false, true}) {
    std::vector<std::string> t = task;
    if (rm) t.insert(t.end(), {"--Rm", "1760"});
    const TRun run = RunCli(t);
    ASSERT_EQ(run.Status, 0) << run.Err;
    const json st = run.Json().at("standard");
    const json* fatigue = Check(st, "fatigue stroke");
    ASSERT_NE(fatigue, nullptr) << st.dump();
    EXPECT_EQ(fatigue->at("status"), "pass") << rm;
    EXPECT_EQ(st.at("verdict"), "pass") << rm;
  }
  // The oil-tempered table's kind stays too: its column of the fatigue
  // table, from the lowest working stress (at 100 N·mm) to Rm.
  std::vector<std::string> t = task;
  const auto type = std::find(t.begin(), t.end(), "--Typ_Spring");
  ASSERT_NE(type, t.end());
  *(type + 1) = "2";
  t.insert(t.end(), {"--Rm", "1760", "--Mat_Spring", "51ХФА-Ш"});
  const TRun oil = RunCli(t);
  ASSERT_EQ(oil.Status, 0) << oil.Err;
  const json st = oil.Json().at("standard");
  const double low = 9.07 / 8.25 * 32 * 100 / (M_PI * 8);
  const double share = 0.55 + (0.53 - 0.55) * std::log10(3.0);
  EXPECT_NEAR(st.at("fatigue_permissible_stroke").get<double>(), share * (1760 - low), 1e-9);
}
TEST(Verdict, UserCoilsWithTheLimitMomentBelowM2Fails) {
  const TRun run =
      RunCli({"user", "--task", Example("user-coils.json"), "--M3", "300", "--format", "json"});
  ASSERT_EQ(run.Status, 1) << run.Err;
  const auto st = run.Json().at("standard");
  EXPECT_EQ(st.at("verdict"), "fail");
  EXPECT_EQ(Check(st, "M2 against M3")->at("pass"), false);
  // T2 = M2/R with R = M3/T3 = 2.5 N·mm/°: 160° past T3 = 120°.
  const json* angle = Check(st, "angle at M2 against T3");
  ASSERT_NE(angle, nullptr);
  EXPECT_NEAR(angle->at("value").get<double>(), 160, 1e-9);
  EXPECT_EQ(angle->at("pass"), false);
}

TEST(Verdict, MassOfADesignedSpringIsTheTrueOneBesideTheLibrarysFigure) {
  const TRun run = RunCli({"design", "--task", Example("worked.json"), "--format", "json"});
  ASSERT_EQ(run.Status, kNotChecked) << run.Err;
  const json j = run.Json();
  const json& row = j.at("rows").at(0);
  ASSERT_EQ(row.at("spring").at("Dpr1"), 2.5);
  const double n = row.at("spring").at("N_Spire");
  // ρ·πd²/4 · πDn, D = 17.5 mm, ρ = 7850 kg/m³.
  const double mass = 7850e-9 * M_PI * 2.5 * 2.5 / 4 * (M_PI * 17.5 * n);
  EXPECT_NEAR(row.at("standard").at("mass").get<double>(), mass, 1e-12);
  EXPECT_GT(mass / row.at("spring").at("Mass_Spring").get<double>(), 1.9);
  // Every kept row has its own verdict beside "derived"; a row not kept none.
  for (const json& r : j.at("rows"))
    EXPECT_EQ(r.contains("standard"), r.at("kept").get<bool>()) << r.at("row");
}

TEST(Verdict, ForcesAtAnArmStandForTheMoments) {
  const TRun moments = RunCli({"design", "--task", Example("worked.json"), "--format", "json"});
  // The same design from F1 = 20 N and F2 = 40 N at 25 mm.
  TTempDir dir;
  std::ofstream(dir / "task.json") << R"({"D1": 20, "AngleN": 90, "rGhd": 1000, "E": 200000,
    "Ro": 7850, "Clearance": 0.5, "ScrolBarNs": 3, "UseInpTau": 1, "InpTau": 1600,
    "F1": 20, "F2": 40, "Arm": 25, "Leg1": 25, "Leg2": 25, "Winding": "right"})";
  const TRun run = RunCli({"design", "--task", (dir / "task.json").string(), "--format", "json"});
  ASSERT_EQ(run.Status, kNotChecked) << run.Err;
  const json ja = moments.Json(), jb = run.Json();
  const json& a = ja.at("rows").at(0);
  const json& b = jb.at("rows").at(0);
  // The library saw the same moments.
  for (const char* k : {"M1", "M2", "T1", "T2", "M3", "Dpr1", "N_Spire"})
    EXPECT_EQ(a.at("spring").at(k), b.at("spring").at(k)) << k;
  EXPECT_EQ(b.at("standard").at("points").at("M2").at("moment"), 1000);
  EXPECT_EQ(b.at("standard").at("winding"), "right");
  // The legs bend too: more active coils than the body's.
  EXPECT_GT(b.at("standard").at("active_coils").get<double>(),
            a.at("standard").at("active_coils").get<double>());
}

TEST(Verdict, BadStandardInputsAreRefusedWithTheReason) {
  const std::string task = Example("worked.json");
  const struct {
    std::vector<std::string> Args;
    const char* Says;
  } cases[] = {
      {{"--F1", "20", "--Arm", "25"}, "gives both the moment M1 and its force F1"},
      {{"--Leg1", "-5"}, "--Leg1: must not be negative"},
      {{"--Leg2", "-0.5"}, "--Leg2: must not be negative"},
      {{"--M1", "0", "--F2", "40"}, "F2: the task gives both"},
      {{"--Arm", "25"}, "Arm: a lever arm without a force"},
      {{"--Winding", "up"}, "--Winding: must be \"left\" or \"right\""},
      {{"--Rm", "1,5"}, "--Rm: \"1,5\" is not a number"},
      {{"--ShotPeened", "2"}, "--ShotPeened: must be 0 or 1"},
      {{"--Load", "open"}, "--Load: must be \"closing\" or \"opening\""},
      {{"--Bore", "-1"}, "--Bore: must not be negative"},
      {{"--LegRadius1", "-1"}, "--LegRadius1: must not be negative"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"design", "--task", task};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    const TRun run = RunCli(args);
    EXPECT_EQ(run.Status, 2) << c.Says;
    EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
    EXPECT_TRUE(run.Out.empty()) << c.Says;
  }
  TTempDir dir;
  std::ofstream(dir / "task.json") << R"({"Leg2": "long"})";
  const TRun file = RunCli({"verify", "--task", (dir / "task.json").string()});
  EXPECT_EQ(file.Status, 2);
  EXPECT_NE(file.Err.find("Leg2: not a number"), std::string::npos) << file.Err;
}

// A missing strength table made the library answer "twist angle too
// large" with a Russian warning only.
TEST(Verdict, ARefusalNamesItsDecidingTestAndStillShowsTheStandardFigures) {
  TTempDir empty;
  const TRun run = RunCli({"verify",
                           "--D1",
                           "20",
                           "--Dpr1",
                           "2",
                           "--N_Spire",
                           "10",
                           "--M0",
                           "500",
                           "--rGhd",
                           "1000",
                           "--E",
                           "200000",
                           "--Ro",
                           "7850",
                           "--Klass_Spring",
                           "1",
                           "--Typ_Spring",
                           "1",
                           "--tables",
                           empty.Path().string()});
  EXPECT_EQ(run.Status, 1);
  EXPECT_NE(run.Out.find("result 8:"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("the strength is 0 because the table spces001.DBF cannot be opened"),
            std::string::npos)
      << run.Out;
  EXPECT_NE(run.Err.find("warning (in English): the table SPCES001.DBF cannot be opened"),
            std::string::npos)
      << run.Err;
  // The standard's figures depend on the task alone.
  EXPECT_NE(run.Out.find("EN 13906-3, worked from the task alone"), std::string::npos);
  EXPECT_NE(run.Out.find("stress at M0: no tensile strength"), std::string::npos) << run.Out;

  const TRun twist = RunCli({"verify", "--task", Example("verify.json"), "--N_Spire", "38",
                             "--N_SpireA", "0", "--N_SpireX", "0", "--format", "json"});
  ASSERT_EQ(twist.Status, 1) << twist.Out;
  EXPECT_NE(twist.Json().at("reason").get<std::string>().find("123.1·n^¼"), std::string::npos)
      << twist.Out;
  EXPECT_FALSE(twist.Json().at("standard").is_null());
}

TEST(Verdict, ARefusedDesignSaysWhyWithoutExplain) {
  const TRun run = RunCli({"design", "--task", Example("worked.json"), "--D1", "80"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_NE(run.Out.find("the first trial's D1/d0 34.26 > 11.297"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("a lower allowable stress or a smaller outer diameter helps"),
            std::string::npos);
}

TEST(Verdict, ExplainListsTheLibrarysTestsOfAVerification) {
  const TRun run = RunCli({"verify", "--task", Example("verify.json"), "--explain"});
  ASSERT_EQ(run.Status, kNotChecked) << run.Err;
  EXPECT_NE(run.Out.find("pass  index D1/Dpr1 - 1 = 9 lies in 3…10"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("the library's limit 123.1·n^¼"), std::string::npos);
  // A verification admits index 3 itself, the design and user calculations
  // only above it.
  const TRun three = RunCli({"verify", "--task", Example("verify.json"), "--D1", "8", "--explain"});
  ASSERT_EQ(three.Status, kNotChecked) << three.Err;
  EXPECT_NE(three.Out.find("pass  index D1/Dpr1 - 1 = 3 lies in 3…10"), std::string::npos)
      << three.Out;
}

TEST(Verdict, CsvAndBatchCarryTheVerdict) {
  const TRun csv = RunCli({"verify", "--task", Example("verify.json"), "--M0", "5000", "--Rm",
                           "1600", "--format", "csv"});
  ASSERT_EQ(csv.Status, 1);
  EXPECT_NE(csv.Out.find(",std_verdict\n"), std::string::npos);
  EXPECT_EQ(csv.Out.substr(csv.Out.size() - 6), ",fail\n");

  TTempDir dir;
  std::ofstream(dir / "tasks.jsonl")
      << R"({"command": "verify", "D1": 20, "Dpr1": 2, "N_Spire": 10, "M0": 500, "rGhd": 1000,)"
      << R"( "E": 200000, "Ro": 7850, "UseInpTau": 1, "InpTau": 1600, "Rm": 1600, "Arbor": 15})"
      << "\n";
  const TRun batch = RunCli({"batch", (dir / "tasks.jsonl").string()});
  ASSERT_EQ(batch.Status, 0) << batch.Err;
  const json line = json::parse(batch.Out.substr(0, batch.Out.find('\n')));
  EXPECT_EQ(line.at("standard").at("verdict"), "fail");  // 16·10/(10 + α/360) − 2 < 16.5
  EXPECT_EQ(Check(line.at("standard"), "inner diameter at M0")->at("pass"), false);
}

// The one line of a refused user calculation names the test that failed,
// and its hint points the right way (T3 grows with the coils).
TEST(Verdict, ARefusedUserCalculationNamesItsTest) {
  const struct {
    std::vector<std::string> Args;
    const char* Says;
  } cases[] = {
      {{"--M2", "2000"}, "limit moment M3 718.11 N·mm is not above M2 2000 N·mm"},
      {{"--N_Spire", "40"}, "T3 594.03° is above one full turn, 360° (fewer coils or a thicker"},
      {{"--Dpr1", "5"}, "index D1/Dpr1 - 1 = 3 is not above the library's 3"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"user", "--mode", "wire", "--task", Example("user-wire.json")};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    const TRun run = RunCli(args);
    EXPECT_EQ(run.Status, 1) << c.Says;
    EXPECT_NE(run.Out.find(std::string("result 1: the spring is not admissible (one of the tests "
                                       "of the mode failed)\n") +
                           c.Says),
              std::string::npos)
        << run.Out;
  }
}

// The library's allowable stress rGhd decides its answer; the standard's
// figures come from the spring and its loads, so rGhd leaves them alone.
TEST(Verdict, TheStandardIgnoresTheLibrarysAllowableStress) {
  const auto standard = [](const char* rGhd) {
    return RunCli({"verify", "--task", Example("verify.json"), "--M0", "800", "--Rm", "1600",
                   "--rGhd", rGhd, "--format", "json"})
        .Json()
        .at("standard");
  };
  EXPECT_EQ(standard("1000"), standard("300"));
}

// The material's strength table names the wire's kind, and the kind the
// fatigue column: oil-tempered 51ХФА-Ш takes 0.53 of Rm at 10⁶ cycles as
// wound, the cold-drawn wires 0.50. A single working moment starts its
// stroke at the free spring, so the permissible stroke is that share of Rm.
TEST(Verdict, TheMaterialsTableSetsTheFatigueColumn) {
  const struct {
    const char* Material;
    int Type;
    double Share;
  } rows[] = {{"51ХФА-Ш", 2, 0.53},
              {"Проволока Б-2А-П", 2, 0.50},
              {"Проволока Б-2", 2, 0.50},
              {"65Г", 1, 0.50}};
  for (const auto& row : rows) {
    const TRun run =
        RunCli({"verify", "--task", Example("verify.json"), "--UseInpTau", "0", "--Klass_Spring",
                "2", "--Typ_Spring", std::to_string(row.Type), "--Mat_Spring", row.Material,
                "--ResursN", "1000000", "--format", "json"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const json st = run.Json().at("standard");
    const double rm = st.at("allowable").get<double>() / 0.7;
    EXPECT_NEAR(st.at("fatigue_permissible_stroke").get<double>(), row.Share * rm, 1e-9 * rm)
        << row.Material;
    const json* fatigue = Check(st, "fatigue stroke");
    ASSERT_NE(fatigue, nullptr) << row.Material;
    EXPECT_EQ(fatigue->at("status"), "pass") << row.Material;
  }
}

// With the pitch given, the standard's wire is the pitch less the
// clearance, as the library takes it: 2.5 − 0.5 = 2 mm on 20 mm, index 9.
TEST(Verdict, APitchTasksWireIsThePitchLessTheClearance) {
  const TRun run = RunCli({"user", "--task", Example("user-pitch.json"), "--format", "json"});
  ASSERT_EQ(run.Status, kNotChecked) << run.Err;
  const json st = run.Json().at("standard");
  EXPECT_EQ(st.at("mean_diameter").get<double>(), 18);
  EXPECT_EQ(st.at("index").get<double>(), 9);
}

// Colour only for a person at a terminal: script(1) gives the program one.
TEST(Verdict, ColourOnATerminalAndNotWithNoColor) {
  if (!std::filesystem::exists("/usr/bin/script")) GTEST_SKIP() << "no script(1) for a terminal";
  const std::string command = std::string(TORSVIT_CLI_PROGRAM) + " verify --task " +
                              Example("verify.json") + " --M0 5000 --Rm 1600";
  const TRun tty = RunCli({"-qec", command, "/dev/null"}, "", "/usr/bin/script");
  EXPECT_NE(tty.Out.find("\033[31mfail"), std::string::npos) << tty.Out;
  const TRun no = RunCli({"-qec", "env NO_COLOR=1 " + command, "/dev/null"}, "", "/usr/bin/script");
  EXPECT_NE(no.Out.find("fail "), std::string::npos) << no.Out;
  EXPECT_EQ(no.Out.find("\033["), std::string::npos) << no.Out;
}

// Found 2026: a clip of 1.75 coils passed, though the standard covers
// springs of 2 coils or more.
TEST(Verdict, AClipOfOneAndThreeQuarterCoilsIsOutsideTheStandardsScope) {
  const std::vector<std::string> task = {"verify",     "--task",    Example("verify.json"),
                                         "--Dpr1",     "0.8",       "--D1",
                                         "6",          "--N_Spire", "1.75",
                                         "--N_SpireA", "0",         "--N_SpireX",
                                         "0",          "--M0",      "60",
                                         "--Rm",       "2000",      "--ResursN",
                                         "0"};
  const TRun text = RunCli(task);
  // No check failed, but the standard makes no promise: no pass either.
  ASSERT_EQ(text.Status, kNotChecked) << text.Err;
  EXPECT_EQ(text.Out.rfind("Not confirmed: the spring lies outside the scope of EN 13906-3: ", 0),
            0u)
      << text.Out;
  EXPECT_NE(text.Out.find("EN 13906-3: outside the standard's scope: body coils 1.75 is below 2"),
            std::string::npos)
      << text.Out;
  EXPECT_EQ(text.Out.find("EN 13906-3: passes"), std::string::npos);
  std::vector<std::string> asJson = task;
  asJson.insert(asJson.end(), {"--format", "json"});
  const auto st = RunCli(asJson).Json().at("standard");
  EXPECT_EQ(st.at("verdict"), "outside the standard's scope");
  const json* coils = Check(st, "body coils");
  ASSERT_NE(coils, nullptr);
  EXPECT_EQ(coils->at("scope"), true);
  EXPECT_EQ(coils->at("pass"), false);
  // The same clip of 2 coils is inside, and passes.
  std::vector<std::string> two = task;
  *std::find(two.begin(), two.end(), "1.75") = "2";
  EXPECT_NE(RunCli(two).Out.find("EN 13906-3: passes"), std::string::npos);
}

// Found 2026: the close-wound body was half a wire longer than the body
// of the least gap, so --Clearance 0 failed a space --Clearance 0.001 met.
TEST(Verdict, TheBodyLengthDoesNotJumpAtAGapOfNothing) {
  double body[2] = {};
  const char* gaps[2] = {"0", "0.001"};
  for (int i = 0; i < 2; ++i) {
    const TRun run =
        RunCli({"verify", "--task", Example("verify.json"), "--Clearance", gaps[i], "--BodySpace",
                "22.5", "--Rm", "1600", "--M0", "300", "--format", "json"});
    // The example's fatigue life asks for the wire's kind, which an own
    // strength does not name.
    ASSERT_EQ(run.Status, kNotChecked) << run.Err;
    const auto st = run.Json().at("standard");
    body[i] = st.at("body_length_free").get<double>();
    EXPECT_EQ(Check(st, "body length at M0")->at("pass"), true) << gaps[i];
  }
  // 10 coils of 2 mm: d·(n + 1) close-wound, and each of the 10 gaps adds
  // its thousandth.
  EXPECT_DOUBLE_EQ(body[0], 22.0);
  EXPECT_NEAR(body[1] - body[0], 10 * 0.001, 1e-12);
}

// An opening load, a bore, bent legs and a leg angle reach the text and
// the JSON.
TEST(Verdict, AnOpeningLoadIsCheckedAgainstTheBore) {
  const std::vector<std::string> task = {"verify",     "--task",    Example("verify.json"),
                                         "--Rm",       "1600",      "--M0",
                                         "300",        "--Load",    "opening",
                                         "--Bore",     "21",        "--LegRadius1",
                                         "2",          "--ResursN", "0",
                                         "--LegAngle", "0"};
  std::vector<std::string> asJson = task;
  asJson.insert(asJson.end(), {"--format", "json"});
  const TRun run = RunCli(asJson);
  // An opening load's lower allowable has no published figure.
  ASSERT_EQ(run.Status, kNotChecked) << run.Err;
  const auto st = run.Json().at("standard");
  EXPECT_EQ(st.at("load"), "opening");
  // 10 coils unwound by α: D(α) = 18·10/(10 − α/360), outer = D(α) + 2.
  const double alpha = st.at("points").at("M0").at("angle").get<double>();
  const double outer = 18 * 10 / (10 - alpha / 360) + 2;
  EXPECT_NEAR(st.at("points").at("M0").at("outer_diameter").get<double>(), outer, 1e-12);
  const json* bore = Check(st, "outer diameter at M0");
  ASSERT_NE(bore, nullptr);
  EXPECT_EQ(bore->at("pass"), outer <= 21);
  EXPECT_EQ(Check(st, "stress at M0")->at("status"), "not checked");
  EXPECT_EQ(st.at("verdict"), "not checked");
  // The bend at r = d: (2 + 1.07)/(2 + 0.25).
  EXPECT_NEAR(st.at("leg_stress_factor").at(0).get<double>(), 3.07 / 2.25, 1e-15);
  EXPECT_TRUE(st.at("leg_stress_factor").at(1).is_null());
  EXPECT_EQ(Check(st, "leg stress at M0")->at("status"), "not checked");       // opening
  EXPECT_EQ(Check(st, "coils' leg angle off LegAngle 0°")->at("pass"), true);  // 10 whole coils
  const TRun text = RunCli(task);
  EXPECT_NE(text.Out.find("the load opens the coils: outer diameter free 20 mm"), std::string::npos)
      << text.Out;
  EXPECT_NE(text.Out.find("without the correction q (q = 1) the stress at M0"), std::string::npos);
}

}  // namespace
}  // namespace torsvit::test

namespace torsvit::test {
namespace {

const std::vector<std::string> kMusicWire = {
    "verify",     "--D1",     "20",   "--Dpr1",         "2", "--N_Spire",    "8", "--M0",
    "500",        "--rGhd",   "1000", "--Klass_Spring", "2", "--Typ_Spring", "1", "--Material",
    "music wire", "--format", "json"};

std::vector<std::string> Plus(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// A named grade gives the library its E and Ro and the verdict its
// minimum Rm for the wire: ASTM A228 at 2 mm, Rm = 2153.5·2^-0.1625 and
// E 196 500 N/mm² (the 0.064…0.125 in band), ρ 7800 kg/m³.
TEST(VerdictGrades, MusicWireThroughTheCommand) {
  const TRun run = RunCli(kMusicWire);
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Err.find("note: E 196500 N/mm² of ASTM A228"), std::string::npos) << run.Err;
  const json j = run.Json();
  EXPECT_EQ(j.at("spring").at("E"), 196500.0);  // the library's record
  EXPECT_EQ(j.at("spring").at("Ro"), 7800.0);
  const json& st = j.at("standard");
  const double rm = 1924.0994;
  EXPECT_EQ(st.at("material").at("grade"), "ASTM A228");
  EXPECT_NEAR(st.at("material").at("rm_min").get<double>(), rm, 1e-3);
  EXPECT_EQ(st.at("material").at("rm"), st.at("material").at("rm_min"));
  EXPECT_TRUE(st.at("material").at("rm_max").is_null());
  EXPECT_EQ(st.at("material").at("E"), 196500.0);
  EXPECT_EQ(st.at("material").at("max_service_temperature"), 120.0);
  EXPECT_NEAR(st.at("allowable").get<double>(), 0.7 * rm, 1e-3);
  // R = E·d⁴/(3667·D·n), D 18, n 8; mass ρ·π·d²/4·π·D·n.
  EXPECT_NEAR(st.at("rate").get<double>(), 196500.0 * 16 / (3667 * 18 * 8), 1e-9);
  EXPECT_NEAR(st.at("mass").get<double>(), 7800e-9 * M_PI * 4 / 4 * M_PI * 18 * 8, 1e-12);

  // The task's own E wins over the grade's, and the grade's Rm stays.
  const TRun own = RunCli(Plus(kMusicWire, {"--E", "210000"}));
  ASSERT_EQ(own.Status, 0) << own.Err;
  const json ownSt = own.Json().at("standard");
  EXPECT_EQ(ownSt.at("material").at("E"), 210000.0);
  EXPECT_NEAR(ownSt.at("rate").get<double>(), 210000.0 * 16 / (3667 * 18 * 8), 1e-9);
  EXPECT_NEAR(ownSt.at("material").at("rm_min").get<double>(), rm, 1e-3);

  // The grade's highest service temperature reaches the temperature check.
  const TRun hot = RunCli(Plus(kMusicWire, {"--Temperature", "150"}));
  EXPECT_NE(hot.Out.find("working temperature 150 °C is above 120 °C"), std::string::npos)
      << hot.Out;

  const TRun text = RunCli(std::vector<std::string>(kMusicWire.begin(), kMusicWire.end() - 2));
  EXPECT_NE(text.Out.find("material ASTM A228: Rm 1924.1 N/mm² (the grade's minimum)"),
            std::string::npos)
      << text.Out;
}

TEST(VerdictGrades, FatigueKindAndDiametersOfTheGrade) {
  const auto fatigue = [](const json& st) -> const json* { return Check(st, "fatigue"); };
  const auto stroke = [](const json& st) {
    for (const json& c : st.at("checks"))
      if (c.at("name") == "fatigue stroke") return c;
    return json();
  };
  // The designer's Rm with a named grade keeps the grade's wire kind: the
  // fatigue check runs on it.
  const TRun rm = RunCli(Plus(kMusicWire, {"--Rm", "1700", "--ResursN", "300000"}));
  ASSERT_EQ(rm.Status, 0) << rm.Err;
  const json st = rm.Json().at("standard");
  EXPECT_EQ(stroke(st).at("status"), "pass") << st.at("checks");
  EXPECT_NEAR(st.at("allowable").get<double>(), 0.7 * 1700, 1e-9);
  EXPECT_EQ(st.at("material").at("rm"), 1700.0);  // the designer's, used
  EXPECT_NEAR(st.at("material").at("rm_min").get<double>(), 1924.0994, 1e-3);  // the grade's

  // Hard-drawn wire has no column in the fatigue table: not checked, and why.
  std::vector<std::string> hd = Plus(kMusicWire, {"--ResursN", "300000"});
  hd[std::find(hd.begin(), hd.end(), "music wire") - hd.begin()] = "ASTM A227";
  const TRun hard = RunCli(Plus(hd, {"--Ro", "7850"}));
  ASSERT_EQ(hard.Status, kNotChecked) << hard.Err;  // no pass: a check not made
  const json hardSt = hard.Json().at("standard");
  const json* f = fatigue(hardSt);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->at("status"), "not checked");
  EXPECT_NE(f->at("text").get<std::string>().find("gives no figure for hard-drawn wire"),
            std::string::npos);

  // A wire outside the grade's published diameters has no Rm.
  std::vector<std::string> thick = kMusicWire;
  thick[std::find(thick.begin(), thick.end(), "music wire") - thick.begin()] = "en10270-1 sh";
  thick[2] = "40";  // D1: an index inside the standard's scope
  thick[4] = "5";   // Dpr1
  const TRun out = RunCli(thick);
  ASSERT_EQ(out.Status, kNotChecked) << out.Err;
  const json outSt = out.Json().at("standard");
  EXPECT_EQ(outSt.at("verdict"), "not checked");
  const json* stress = Check(outSt, "stress at M0");
  ASSERT_NE(stress, nullptr);
  EXPECT_NE(stress->at("text").get<std::string>().find(
                "5 mm wire lies outside the diameters EN 10270-1 SH is published for, 0.3…4 mm"),
            std::string::npos)
      << stress->at("text");
}

TEST(VerdictGrades, UnknownOrUnofferedGradesAreRefusedWithWhy) {
  const struct {
    const char* Typed;
    const char* Says;
  } cases[] = {
      {"musc wire", "--Material: \"musc wire\" is no wire grade; did you mean \"ASTM A228\"?"},
      {"chrome silicon", "ASTM A401 is not offered"}};
  for (const auto& c : cases) {
    std::vector<std::string> args = kMusicWire;
    args[std::find(args.begin(), args.end(), "music wire") - args.begin()] = c.Typed;
    const TRun run = RunCli(args);
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Out, "");
    EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
  }
}

}  // namespace
}  // namespace torsvit::test
