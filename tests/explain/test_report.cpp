// The HTML report: one page that needs nothing outside itself, with the
// working points of every candidate inside the diagram's frame, the
// explanation's rows, and the task's texts escaped.
#include <gtest/gtest.h>

#include <limits>
#include <regex>

#include "explain_fixture.h"
#include "report.h"

namespace torsvit {
namespace {

using namespace test;

std::string Report(const cli::TOutcome& o) {
  cli::TReportPage page;
  page.CommandLine = "torsvit design task.json --report out.html";
  page.ResultText = "candidates kept";
  return cli::ReportHtml(o, page);
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The n-th <svg>...</svg> of the page.
std::string Svg(const std::string& html, int n) {
  std::size_t at = 0;
  for (int i = 0; i <= n; ++i) {
    at = html.find("<svg", i == 0 ? 0 : at + 1);
    if (at == std::string::npos) return "";
  }
  return html.substr(at, html.find("</svg>", at) + 6 - at);
}

// Every point of the moment diagram, and whether all lie inside its frame.
::testing::AssertionResult PointsInsideTheFrame(const std::string& diagram, int expected) {
  const std::regex circle("<circle cx='([-0-9.]+)' cy='([-0-9.]+)'");
  int seen = 0;
  for (auto it = std::sregex_iterator(diagram.begin(), diagram.end(), circle);
       it != std::sregex_iterator(); ++it, ++seen) {
    const double x = std::stod((*it)[1]), y = std::stod((*it)[2]);
    if (x < 64 || x > 616 || y < 16 || y > 330)
      return ::testing::AssertionFailure() << (*it)[0] << " lies outside the frame";
  }
  if (seen != expected) return ::testing::AssertionFailure() << seen << " points, not " << expected;
  return ::testing::AssertionSuccess();
}

TEST(Report, PageNeedsNothingOutsideItself) {
  TCalcLib lib;
  const std::string html = Report(TracedDesign(lib.State(), DesignTask()));
  EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(html.find("<meta charset='utf-8'>"), std::string::npos);
  for (const char* outside : {"<script", "src=", "href=", "url(", "@import", "<link", "<img"})
    EXPECT_EQ(html.find(outside), std::string::npos) << outside;
  // The only address on the page is the SVG namespace, which is a name, not
  // something fetched.
  EXPECT_EQ(Count(html, "http"), Count(html, "xmlns='http://www.w3.org/2000/svg'"));
  EXPECT_NE(html.find("@page { size: A4"), std::string::npos);
}

TEST(Report, EveryCandidateHasItsThreeWorkingPointsInsideTheFrame) {
  TCalcLib lib;
  TInputRec in = DesignTask();
  in.AngleN = 20;  // eight candidates
  const cli::TOutcome o = TracedDesign(lib.State(), in);
  ASSERT_EQ(o.VariantCount, 8);
  const std::string html = Report(o);
  const std::string diagram = Svg(html, 0);
  ASSERT_FALSE(diagram.empty());
  EXPECT_EQ(Count(diagram, "<title>Dpr1 "), 8u);
  EXPECT_TRUE(PointsInsideTheFrame(diagram, 24));  // (T1, M1), (T2, M2), (T3, M3) each
  // Mass and limit moment: a point of each for every candidate.
  const std::string chart = Svg(html, 1);
  EXPECT_EQ(Count(chart, "<circle"), 8u + 1);   // and the legend's
  EXPECT_EQ(Count(chart, "<rect x="), 8u + 2);  // and the frame and legend
  // The explanation: eight kept trials and the one that ended the walk.
  EXPECT_EQ(Count(html, "<tr class='rejected'>"), 1u);
  EXPECT_NE(html.find("index 3 ≤ 3"), std::string::npos);
}

TEST(Report, NoCandidateStillExplainsTheSearch) {
  TCalcLib lib;
  TInputRec in = DesignTask();
  in.M1 = in.M2;
  const cli::TOutcome o = TracedDesign(lib.State(), in);
  ASSERT_EQ(o.Code, 1);
  const std::string html = Report(o);
  EXPECT_EQ(html.find("<svg"), std::string::npos);
  EXPECT_NE(html.find("No candidate."), std::string::npos);
  EXPECT_NE(html.find("M2 - M1 0 ≤ 0.0001: no working range"), std::string::npos);
}

TEST(Report, TextsOfTheTaskAreEscaped) {
  TCalcLib lib;
  TInputRec in = DesignTask();
  SetName(in.Mat_Spring, "<b>wire & 'co'</b>");
  cli::TOutcome o = TracedDesign(lib.State(), in);
  o.Warnings.push_back("table <x> missing");
  cli::TReportPage page;
  page.CommandLine = "torsvit design --report \"a<b>.html\"";
  const std::string html = cli::ReportHtml(o, page);
  EXPECT_EQ(html.find("<b>"), std::string::npos);
  EXPECT_EQ(html.find("<x>"), std::string::npos);
  EXPECT_NE(html.find("&lt;b&gt;wire &amp; &#39;co&#39;&lt;/b&gt;"), std::string::npos);
  EXPECT_NE(html.find("a&lt;b&gt;.html"), std::string::npos);
}

TEST(Report, VerificationShowsItsOneSpringWithoutAnExplanation) {
  TCalcLib lib;
  cli::TOutcome o;
  o.Command = cli::TCommand::Verify;
  o.Input = VerifyTask();
  o.Rows.resize(1);
  o.Code = EntryVerify(lib.State(), TORSVIT_INPUT_REC_SIZE, o.Input, o.Rows.data());
  ASSERT_EQ(o.Code, 0);
  const std::string html = Report(o);
  const std::string diagram = Svg(html, 0);
  // M2 is 0 after a verification: (T1, M1) and the limit only.
  EXPECT_EQ(Count(diagram, "<circle"), 2u);
  EXPECT_EQ(html.find("Why the search"), std::string::npos);
}

TEST(Report, SpringWithoutNumbersIsLeftOutOfTheDiagrams) {
  TCalcLib lib;
  cli::TOutcome o = TracedDesign(lib.State(), DesignTask());
  ASSERT_EQ(o.VariantCount, 2);
  o.Rows[1].T3 = std::numeric_limits<double>::infinity();
  o.Rows[1].Mass_Spring = std::numeric_limits<double>::quiet_NaN();
  const std::string html = Report(o);
  const std::string diagram = Svg(html, 0), chart = Svg(html, 1);
  EXPECT_TRUE(PointsInsideTheFrame(diagram, 3));  // the first spring's three points
  for (const std::string& svg : {diagram, chart}) {
    EXPECT_EQ(svg.find("nan"), std::string::npos);
    EXPECT_EQ(svg.find("inf"), std::string::npos);
  }
}

}  // namespace
}  // namespace torsvit
