// SPDX-License-Identifier: MIT
// --explain, the derived quantities and --report through the torsvit
// program, as a designer runs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli_runner.h"

namespace torsvit {
namespace {

using namespace test;
using nlohmann::json;

std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Command, ExplainListsEveryTrialAfterTheSprings) {
  const TRun run = RunCli({"design", "--task", Example("worked.json"), "--explain"});
  ASSERT_EQ(run.Status, kNotChecked) << run.Err;
  const auto trials = run.Out.find("Trials of the search:");
  ASSERT_NE(trials, std::string::npos) << run.Out;
  EXPECT_LT(run.Out.find("Derived here, not returned by the library:"), trials);
  // Two wires kept, the third twisted past one turn.
  const std::string why = run.Out.substr(trials);
  EXPECT_NE(why.find("kept (row 0): M3 1363.5 > M2 1000 N·mm"), std::string::npos) << why;
  EXPECT_NE(why.find("kept (row 1)"), std::string::npos) << why;
  EXPECT_NE(why.find("rejected: T3 "), std::string::npos) << why;
  EXPECT_NE(why.find("the 47 trials left"), std::string::npos) << why;

  // Without the option there is no list of trials.
  const TRun plain = RunCli({"design", "--task", Example("worked.json")});
  EXPECT_EQ(plain.Out.find("Trials of the search:"), std::string::npos);
}

TEST(Command, JsonKeepsDerivedQuantitiesApartFromTheRecord) {
  const TRun run =
      RunCli({"design", "--task", Example("worked.json"), "--explain", "--format", "json"});
  ASSERT_EQ(run.Status, kNotChecked) << run.Err;
  const json j = run.Json();
  const int kept = j.at("candidates");
  ASSERT_EQ(kept, 2);
  for (const auto& row : j.at("rows")) {
    // Only kept candidates are derived; the record itself has no derived key.
    EXPECT_EQ(row.contains("derived"), row.at("kept").get<bool>()) << row.at("row");
    EXPECT_FALSE(row.at("spring").contains("sigma_M1"));
  }
  const json& d = j["rows"][0].at("derived");
  EXPECT_NEAR(d.at("sigma_M2").get<double>(), 733.386, 0.001);
  EXPECT_NEAR(d.at("Di_T3").get<double>(), 14.4706, 0.0001);
  EXPECT_FALSE(j.at("derived_sources").empty());
  const json& e = j.at("explanation");
  ASSERT_EQ(e.at("trials").size(), 3u);
  EXPECT_EQ(e["trials"][2].at("test"), "T3");
  EXPECT_EQ(e["trials"][2].at("limit").get<double>(), 360);
  EXPECT_EQ(e.at("trials_not_made"), 47);

  // A verification has one spring and its derived quantities beside it.
  const TRun verify = RunCli({"verify", "--task", Example("verify.json"), "--format", "json"});
  ASSERT_EQ(verify.Status, kNotChecked) << verify.Err;
  const json v = verify.Json();
  EXPECT_TRUE(v.at("derived").at("work").is_null());  // no M2 after a verification
  EXPECT_GT(v.at("derived").at("K").get<double>(), 1);
  EXPECT_FALSE(v.contains("explanation"));
}

TEST(Command, WireBeyondItsStrengthTableIsFlagged) {
  // "Проволока Б-2" reads spces002.DBF, which ends at 3.6 mm; a 40 mm spring
  // for these moments needs thicker wire.
  const std::vector<std::string> task = {"design",
                                         "--M1",
                                         "2000",
                                         "--M2",
                                         "4000",
                                         "--AngleN",
                                         "60",
                                         "--D1",
                                         "40",
                                         "--rGhd",
                                         "1000",
                                         "--E",
                                         "206000",
                                         "--Ro",
                                         "7850",
                                         "--Clearance",
                                         "0.5",
                                         "--ScrolBarNs",
                                         "1",
                                         "--Klass_Spring",
                                         "2",
                                         "--Typ_Spring",
                                         "2",
                                         "--Mat_Spring",
                                         "Проволока Б-2"};
  std::vector<std::string> asJson = task;
  asJson.insert(asJson.end(), {"--format", "json"});
  const TRun run = RunCli(asJson);
  ASSERT_EQ(run.Status, kNotChecked) << run.Err;
  const json row = run.Json().at("rows").at(0);
  ASSERT_GT(row.at("spring").at("Dpr1").get<double>(), 3.6);
  EXPECT_NE(row.at("derived").at("warning").get<std::string>().find(
                "lies above the range of spces002.DBF (1 to 3.6 mm)"),
            std::string::npos)
      << row.dump();
  const TRun table = RunCli(task);
  EXPECT_NE(table.Out.find("warning: wire "), std::string::npos) << table.Out;
}

TEST(Command, ExplainIsRefusedWhereItCannotBeShown) {
  const TRun csv =
      RunCli({"design", "--task", Example("worked.json"), "--explain", "--format", "csv"});
  EXPECT_EQ(csv.Status, 2);
  EXPECT_NE(csv.Err.find("--explain: the trials are listed with --format table or json"),
            std::string::npos)
      << csv.Err;
  EXPECT_TRUE(csv.Out.empty());
  const TRun verify =
      RunCli({"verify", "--task", Example("verify.json"), "--explain", "--format", "csv"});
  EXPECT_EQ(verify.Status, 2);
}

TEST(Command, ReportIsWrittenWholeOrNotAtAll) {
  TTempDir dir;
  const std::filesystem::path page = dir / "design.html";
  {
    std::ofstream old(page);
    old << "an earlier page";
  }
  const TRun run = RunCli({"design", "--task", Example("worked.json"), "--report", Utf8Path(page)});
  ASSERT_EQ(run.Status, kNotChecked) << run.Err;
  EXPECT_NE(run.Out.find("report " + Utf8Path(page)), std::string::npos) << run.Out;
  // The trials go to the page, not to the output that did not ask for them.
  EXPECT_EQ(run.Out.find("Trials of the search:"), std::string::npos);
  const std::string html = ReadText(page);
  EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(html.find("Why the search ended here"), std::string::npos);
  EXPECT_NE(html.find("--report"), std::string::npos);  // the command that made it

  // A folder, or a folder that is not there: exit 2, nothing left behind,
  // and the page written before is untouched.
  const TRun folder =
      RunCli({"design", "--task", Example("worked.json"), "--report", Utf8Path(dir.Path())});
  EXPECT_EQ(folder.Status, 2);
  EXPECT_NE(folder.Err.find("is a folder"), std::string::npos) << folder.Err;
  const TRun missing = RunCli(
      {"design", "--task", Example("worked.json"), "--report", Utf8Path(dir / "no" / "page.html")});
  EXPECT_EQ(missing.Status, 2);
  EXPECT_NE(missing.Err.find("does not exist"), std::string::npos) << missing.Err;
  EXPECT_EQ(ReadText(page), html);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                          std::filesystem::directory_iterator()),
            1);

  const TRun empty = RunCli({"design", "--task", Example("worked.json"), "--report", ""});
  EXPECT_EQ(empty.Status, 2);
  EXPECT_NE(empty.Err.find("--report: no file name"), std::string::npos) << empty.Err;
}

TEST(Command, ReportOfAFailedDesignExplainsIt) {
  TTempDir dir;
  const std::filesystem::path page = dir / "none.html";
  const TRun run = RunCli(
      {"design", "--task", Example("worked.json"), "--M1", "1000", "--report", Utf8Path(page)});
  EXPECT_EQ(run.Status, 1);  // the library's code 1: no candidate
  const std::string html = ReadText(page);
  EXPECT_NE(html.find("No candidate."), std::string::npos);
  EXPECT_NE(html.find("no working range"), std::string::npos);
}

}  // namespace
}  // namespace torsvit

namespace torsvit {
namespace {

using namespace test;

std::string ReportOf(const std::vector<std::string>& args) {
  const TTempDir dir;
  const std::string page = (dir / "r.html").string();
  std::vector<std::string> all = args;
  all.insert(all.end(), {"--report", page});
  const TRun run = RunCli(all);
  EXPECT_NE(run.Status, 2) << run.Err;
  return ReadText(page);
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(Report, HeadersInPlainWordsAndEverySectionWhole) {
  const std::string page = ReportOf({"design", "--task", Example("worked.json")});
  for (const char* header :
       {"stiffness<br><code>Coef_Z</code>", "allowable stress<br><code>Ghd</code>",
        "coils<br><code>N_Spire</code>", "limit moment<br><code>M3</code>",
        "stress<br><code>σ at M1</code>"})
    EXPECT_NE(page.find(header), std::string::npos) << header;
  // Each heading opens a section that print keeps on one page.
  EXPECT_NE(page.find("section { break-inside: avoid; }"), std::string::npos);
  EXPECT_EQ(Count(page, "<h2>"), Count(page, "<section><h2>"));
  EXPECT_EQ(Count(page, "<section>"), Count(page, "</section>"));
  // The task table says what this task's inputs do.
  EXPECT_NE(page.find("taken before the library&#39;s factors: allowable 0.7125 × InpTau"),
            std::string::npos);
  EXPECT_NE(page.find("the design&#39;s coil count ends on n + 1/2"), std::string::npos);
}

TEST(Report, OneTurnLabelStandsAboveThePlot) {
  // The worked example's third wire twists past 360°, so the line is drawn.
  const std::string page = ReportOf({"design", "--task", Example("worked.json")});
  const std::size_t label = page.find("'>one turn</text>");
  ASSERT_NE(label, std::string::npos);
  const std::size_t y = page.rfind(" y='", label);
  const double labelY = std::stod(page.substr(y + 4));
  // The frame of the same diagram: every marker lies inside it.
  const std::size_t svg = page.rfind("<svg", label);
  const std::size_t rect = page.find("<rect x='", svg);
  const std::size_t top = page.find(" y='", rect);
  EXPECT_LT(labelY, std::stod(page.substr(top + 4))) << "above the frame";
}

TEST(Report, VerifyShowsDashesAndWarningRowOnlyWithAWarning) {
  const std::string verify = ReportOf({"verify", "--task", Example("verify.json")});
  EXPECT_NE(verify.find("10*</td>"), std::string::npos);
  EXPECT_NE(verify.find("N_Spire 10 = N_Spire 8 as given + N_SpireA 1.5"), std::string::npos);
  EXPECT_NE(verify.find("not computed by the verification"), std::string::npos);
  EXPECT_GE(Count(verify, "<td>–</td>"), 2u) << "Ghd and T2";
  EXPECT_EQ(verify.find("<span class='key'>warning</span>"), std::string::npos);

  const std::string warned = ReportOf({"verify", "--task", Example("tables.json"), "--Dpr1", "0.05",
                                       "--D1", "0.35", "--N_Spire", "5", "--M0", "0.001"});
  EXPECT_NE(warned.find("lies below the range of spces001.DBF"), std::string::npos);
  EXPECT_NE(warned.find("<span class='key'>warning</span>"), std::string::npos);
}

}  // namespace
}  // namespace torsvit
