// SPDX-License-Identifier: MIT
// The HTML report: one page that needs nothing outside itself, with the
// working points of every candidate inside the diagram's frame, the
// explanation's rows, and the task's texts escaped.
#include <gtest/gtest.h>

#include <limits>
#include <regex>
#include <set>

#include "explain_fixture.h"
#include "render/report.h"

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

// Both answers open the page, before the task: a reader who stops at the
// top must not take the library's "kept" for an engineer's approval.
TEST(Report, VerdictOfBothAnswersComesFirst) {
  TCalcLib lib;
  cli::TOutcome o = TracedDesign(lib.State(), DesignTask());
  o.Standard.Rm = 1700;
  // The designer's Rm keeps the material's wire kind: the fatigue check runs.
  EXPECT_NE(Report(o).find("<p class='verdict pass'>Row 0: library: 2 candidate(s) kept by its "
                           "own tests; EN 13906-3: passes</p>"),
            std::string::npos);
  o.Input.UseInpTau = 1;
  const std::string html = Report(o);
  const auto verdict = html.find("<h2>Verdict</h2>");
  ASSERT_NE(verdict, std::string::npos);
  EXPECT_LT(verdict, html.find("<h2>Task</h2>"));
  // A designer's own strength InpTau stands for a material no table names,
  // so no wire kind for the fatigue life the task asks: no pass, and the
  // page says why.
  EXPECT_NE(html.find("<p class='verdict open'>Row 0: library: 2 candidate(s) kept by its own "
                      "tests; EN 13906-3: not checked: fatigue: the wire kind is not known"),
            std::string::npos)
      << html.substr(verdict, 900);
  EXPECT_NE(html.find("<h2>EN 13906-3 figures and checks</h2>"), std::string::npos);
  // One column a check, one line a candidate.
  EXPECT_EQ(Count(html, "<th class='text'>stress at M2</th>"), 1u);
  EXPECT_NE(html.find("<tr><td>1</td>"), std::string::npos);
}

// The library sets every candidate's stiffness from M1, M2 and AngleN, so
// its lines lay on one another; the standard's rate differs per wire.
TEST(Report, StandardLinesPartPerCandidate) {
  TCalcLib lib;
  TInputRec in = DesignTask();
  in.AngleN = 20;  // eight candidates
  const std::string html = Report(TracedDesign(lib.State(), in));
  const std::string lines = Svg(html, 3);
  ASSERT_NE(lines.find("moment against twist by EN 13906-3"), std::string::npos);
  const std::regex rate("<title>row [0-9]+: R ([0-9.]+) ");
  std::set<std::string> rates;
  for (auto it = std::sregex_iterator(lines.begin(), lines.end(), rate);
       it != std::sregex_iterator(); ++it)
    rates.insert((*it)[1]);
  EXPECT_EQ(rates.size(), 8u);
  EXPECT_TRUE(PointsInsideTheFrame(lines, 24));  // M1, M2 and the limit ring of each
}

TEST(Report, SideViewShowsLegsArborAndTheWindingSense) {
  TCalcLib lib;
  cli::TOutcome o = TracedDesign(lib.State(), DesignTask());
  o.Standard.Leg1 = 20;
  o.Standard.Arbor = 12;
  for (const TWinding w : {TWinding::Left, TWinding::Right}) {
    o.Standard.Winding = static_cast<int32_t>(w);
    const std::string view = Svg(Report(o), 2);
    ASSERT_NE(view.find("side view of the spring to scale"), std::string::npos);
    EXPECT_NE(view.find("leg 1: 20 mm"), std::string::npos);
    EXPECT_EQ(view.find("leg 2:"), std::string::npos);
    EXPECT_NE(view.find("arbor 12"), std::string::npos);
    // One strand in front per started coil (row 0 has 22.5), leaning "/"
    // for a left-hand coil and "\\" for a right-hand one.
    const std::regex strand(
        "<line x1='([0-9.]+)' y1='([0-9.]+)' x2='([0-9.]+)' y2='([0-9.]+)' stroke='#1f4e9a'");
    int strands = 0;
    for (auto it = std::sregex_iterator(view.begin(), view.end(), strand);
         it != std::sregex_iterator(); ++it, ++strands) {
      const double x1 = std::stod((*it)[1]), x2 = std::stod((*it)[3]);
      EXPECT_EQ(x1 > x2, w == TWinding::Left) << (*it)[0];
    }
    EXPECT_EQ(strands, 23);
    EXPECT_NE(view.find(w == TWinding::Left ? "left-hand wound" : "right-hand wound"),
              std::string::npos);
  }
}

// The task table holds what the checks read besides the record, so that a
// reviewer can work them again from the page alone.
TEST(Report, TaskTableHoldsTheEngineeringInputs) {
  TCalcLib lib;
  cli::TOutcome o = TracedDesign(lib.State(), DesignTask());
  o.Standard.Leg1 = 20;
  o.Standard.Leg2 = 25;
  o.Standard.Arbor = 12;
  o.Standard.BodySpace = 40;
  o.Standard.Rm = 1760;
  o.Standard.Winding = 2;
  const std::string html = Report(o);
  const std::string task =
      html.substr(html.find("<h2>Task</h2>"),
                  html.find("</section>", html.find("<h2>Task</h2>")) - html.find("<h2>Task</h2>"));
  for (const char* row :
       {"<td class='text'>Leg1</td><td>20</td>", "<td class='text'>Leg2</td><td>25</td>",
        "<td class='text'>Arbor</td><td>12</td>", "<td class='text'>BodySpace</td><td>40</td>",
        "<td class='text'>Rm</td><td>1760</td>", "<td class='text'>Winding</td><td>right</td>"})
    EXPECT_NE(task.find(row), std::string::npos) << row;
  // A key not given has no row.
  EXPECT_EQ(task.find(">F1<"), std::string::npos);
  EXPECT_EQ(task.find(">ShotPeened<"), std::string::npos);
}

// The chart talks about mass: it is the true one, not the library's figure.
TEST(Report, MassChartPlotsTheTrueMass) {
  TCalcLib lib;
  const std::string chart = Svg(Report(TracedDesign(lib.State(), DesignTask())), 1);
  EXPECT_NE(chart.find("true mass (EN 13906-3), kg"), std::string::npos);
  // Row 1 (2.8 mm, 35.5 coils) weighs 0.09369 kg against the library's
  // 0.04295: the scale reaches 0.1, which the library's figures never need.
  EXPECT_NE(chart.find(">0.1</text>"), std::string::npos) << chart;
}

}  // namespace
}  // namespace torsvit
