// SPDX-License-Identifier: MIT
#include "commands/size_report.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "commands/size.h"
#include "render/report.h"
#include "run/explain.h"
#include "run/shown_units.h"
#include "run/verdict.h"

namespace torsvit::cli {

// The map is keyed by the second figure and kept so that mass falls strictly as the key rises.
// Both steps rely on that order: the neighbour at or below x is the lightest of those no larger
// than x, so one comparison settles whether s is beaten.
void TParetoFronts::Offer(TFront& f, double x, const TSizingSpring& s) {
  // A NaN key would break the map's ordering, and a NaN mass would slip through the comparisons
  // below, so such springs are dropped first.
  if (!std::isfinite(x) || !std::isfinite(s.Mass)) return;
  auto it = f.upper_bound(x);
  // An equal mass is refused too, so of two springs with the same figures the one offered first
  // stays.
  if (it != f.begin() && std::prev(it)->second.Mass <= s.Mass) return;  // beaten or equalled
  // Springs at x or beyond that are no lighter than s are now beaten, and the loop can stop at the
  // first lighter one. With 10→5, 12→4 and 15→3 on the front, offering 11→3.5 erases 12 and leaves
  // 10→5, 11→3.5, 15→3. Starting at lower_bound also removes a heavier spring with exactly the
  // same x.
  for (it = f.lower_bound(x); it != f.end() && it->second.Mass >= s.Mass;) it = f.erase(it);
  f[x] = s;
}

// The two fronts are kept independently, so a spring may enter both, one or neither, and being
// beaten on one does not remove it from the other.
void TParetoFronts::Add(const TSizingSpring& s) {
  Offer(outer_, s.OuterDiameter, s);
  Offer(body_, s.BodyLength, s);
}

// The copy comes out with the outer diameter rising and the mass falling, the order FrontSvg needs
// to draw its staircase.
std::vector<TSizingSpring> TParetoFronts::ByOuter() const {
  std::vector<TSizingSpring> v;
  for (const auto& [x, s] : outer_) v.push_back(s);
  return v;
}

std::vector<TSizingSpring> TParetoFronts::ByBody() const {
  std::vector<TSizingSpring> v;
  for (const auto& [x, s] : body_) v.push_back(s);
  return v;
}

namespace {

using std::string;

// The result is already escaped for HTML; text that will be escaped later must use ShortNumber
// instead, or it is escaped twice.
string N(double v, int digits = 5) { return HtmlEscape(ShortNumber(v, digits)); }

// A figure of the sizing in the page's units (--units) and the unit it is
// then in; a spring's mass in grams, or in pounds with inches. The
// record's units give exactly N and the unit itself.
string In(double v, std::string_view unit, task::TUnits u, int digits = 5) {
  return N(task::ShownValue(v, unit, u), digits);
}
string UnitIn(std::string_view unit, task::TUnits u) { return ShownUnitText(unit, u); }
// The mass is turned into grams first because the conversion is asked for in "g"; passing
// kilograms straight in would be wrong by a factor of 1000.
double MassIn(double kg, task::TUnits u) { return task::ShownValue(Grams(kg), "g", u); }
string MassUnit(task::TUnits u) { return UnitIn("g", u); }

// "spces001.DBF, d 2 mm, D1 11 mm, 74.25 coils".
string SpringWords(const TSizingTask& t, const TSizingSpring& f, task::TUnits u) {
  // Material is an index into the task's own list, so the spring must come from a search of this
  // same task. The name is escaped here, so callers write the result as it is.
  return HtmlEscape(t.Materials[static_cast<std::size_t>(f.Material)].Name) + ", d " +
         In(f.Wire, "mm", u) + " " + UnitIn("mm", u) + ", D1 " + In(f.OuterDiameter, "mm", u) +
         " " + UnitIn("mm", u) + ", " + N(f.Coils) + " coils";
}

// SVG coordinates: finite and to a tenth.
string U(double v) {
  // The test comes before the clamp because clamping lets NaN through, and a word in place of a
  // number would spoil the path or attribute it lands in.
  if (!std::isfinite(v)) v = 0;
  // Scaling by 10 around the rounding keeps one decimal: 123.456 becomes 1234.56, then 1235, then
  // 123.5.
  return ShortNumber(std::round(std::clamp(v, -1e6, 1e6) * 10) / 10, 7);
}

const char* StatusClass(TCheckStatus s) {
  switch (s) {
    case TCheckStatus::Pass: return "pass";
    case TCheckStatus::Fail: return "fail";
    // Any status other than pass or fail gets the plain text class, so it is shown without a
    // verdict's styling.
    default: return "text";
  }
}

// A front as a staircase of points: mass against the second figure.
string FrontSvg(const std::vector<TSizingSpring>& recordFront, bool outer, const string& xLabel,
                task::TUnits u) {
  // The y axis of SVG points down, so bottom is the larger number. The 50 units under the frame
  // hold the tick labels, the axis label and the count of springs.
  constexpr double W = 680, H = 300, left = 64, right = 650, top = 14, bottom = 250;
  // The front's figures plotted in units u.
  std::vector<TSizingSpring> front = recordFront;
  // The copy is converted once, before the ranges are taken, so that points, ticks and tooltips
  // agree. Everything below prints with N; using In or MassIn here would convert a second time.
  for (TSizingSpring& f : front) {
    f.OuterDiameter = task::ShownValue(f.OuterDiameter, "mm", u);
    f.BodyLength = task::ShownValue(f.BodyLength, "mm", u);
    f.Wire = task::ShownValue(f.Wire, "mm", u);
    f.Mass = MassIn(f.Mass, u);
  }
  // The limits start inside out, so the first spring replaces all four of them.
  double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
  for (const auto& s : front) {
    const double x = outer ? s.OuterDiameter : s.BodyLength, y = s.Mass;
    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  }
  // A single spring, or equal figures, would give a zero range and a division by zero in X. At x =
  // 12 the range becomes 11 to 13 and the point sits in the middle.
  if (x1 <= x0) x0 -= 1, x1 += 1;
  // Mass is widened in proportion: 50 gives about 45 to 55. The small constant keeps the range
  // open even when the mass is zero.
  if (y1 <= y0) y0 = y0 * 0.9 - 1e-6, y1 = y1 * 1.1 + 1e-6;
  const auto X = [&](double x) { return left + (x - x0) / (x1 - x0) * (right - left); };
  // The subtraction from bottom turns the axis over, so the lightest spring is drawn at 250 and
  // the heaviest at 14.
  const auto Y = [&](double y) { return bottom - (y - y0) / (y1 - y0) * (bottom - top); };
  std::ostringstream s;
  s << "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 " << U(W) << " " << U(H)
    << "' role='img' aria-label='Pareto front of mass against " << HtmlEscape(xLabel) << "'>";
  s << "<rect x='" << U(left) << "' y='" << U(top) << "' width='" << U(right - left) << "' height='"
    << U(bottom - top) << "' fill='none' stroke='#444'/>";
  // Five ticks split each range into quarters, ends included: for x from 10 to 20 they read 10,
  // 12.5, 15, 17.5 and 20.
  for (int i = 0; i <= 4; ++i) {
    const double x = x0 + (x1 - x0) * i / 4, y = y0 + (y1 - y0) * i / 4;
    s << "<text x='" << U(X(x)) << "' y='" << U(bottom + 14)
      << "' font-size='11' text-anchor='middle'>" << N(x, 4) << "</text>"
      << "<text x='" << U(left - 4) << "' y='" << U(Y(y) + 3)
      << "' font-size='11' text-anchor='end'>" << N(y, 4) << "</text>";
  }
  s << "<text x='" << U((left + right) / 2) << "' y='" << U(bottom + 32)
    << "' font-size='12' text-anchor='middle'>" << HtmlEscape(xLabel) << "</text>"
    << "<text x='14' y='" << U((top + bottom) / 2) << "' font-size='11' text-anchor='middle' "
    << "transform='rotate(-90 14 " << U((top + bottom) / 2) << ")'>mass, " << MassUnit(u)
    << "</text>";
  string path;
  // Each step runs level at the previous spring's mass to the next x and only then drops, because
  // between two springs the earlier one is still the lightest that fits. Points at (100, 50) and
  // (200, 90) give "M100 50 H200 V90".
  for (std::size_t i = 0; i < front.size(); ++i) {
    const auto& f = front[i];
    const double x = X(outer ? f.OuterDiameter : f.BodyLength), y = Y(f.Mass);
    if (i > 0) path += " H" + U(x);
    path += (i == 0 ? "M" : " V") + (i == 0 ? U(x) + " " + U(y) : U(y));
  }
  if (!path.empty())
    s << "<path d='" << path << "' fill='none' stroke='#1f4e9a' stroke-width='1.2'/>";
  for (const auto& f : front)
    s << "<circle cx='" << U(X(outer ? f.OuterDiameter : f.BodyLength)) << "' cy='" << U(Y(f.Mass))
      << "' r='3' fill='#1f4e9a'><title>d " << N(f.Wire) << " " << UnitIn("mm", u) << ", D1 "
      << N(f.OuterDiameter) << " " << UnitIn("mm", u) << ", " << N(f.Coils)
      << " coils</title></circle>";
  s << "<text x='" << U(right) << "' y='" << U(H - 4) << "' font-size='11' text-anchor='end'>"
    << front.size() << " springs on the front</text></svg>";
  return s.str();
}

// Unlike the plotted copy in FrontSvg, this front is still in the record's units, so its figures
// go through In and MassIn. The header and the rows test the same flag for the length column and
// must change together. An empty front leaves only the header.
void FrontTable(std::ostringstream& s, const TSizeRequest& rq,
                const std::vector<TSizingSpring>& front, bool outer) {
  // The front against the outer diameter has D1 as its axis already: each
  // column is named once.
  const task::TUnits u = rq.Units;
  const string mm = UnitIn("mm", u);
  s << "<table><thead><tr><th class='text'>material</th><th>d, " << mm << "</th><th>D1, " << mm
    << "</th><th>coils</th>" << (outer ? "" : "<th>L at M2, " + mm + "</th>") << "<th>mass, "
    << MassUnit(u) << "</th></tr></thead><tbody>";
  for (const auto& f : front)
    s << "<tr><td class='text'>"
      << HtmlEscape(rq.Task.Materials[static_cast<std::size_t>(f.Material)].Name) << "</td><td>"
      << In(f.Wire, "mm", u) << "</td><td>" << In(f.OuterDiameter, "mm", u) << "</td><td>"
      << N(f.Coils) << "</td>"
      << (outer ? std::string() : "<td>" + In(f.BodyLength, "mm", u) + "</td>") << "<td>"
      << N(MassIn(f.Mass, u), 4) << "</td></tr>";
  s << "</tbody></table>";
}

void TaskTable(std::ostringstream& s, const TSizeRequest& rq) {
  const TSizingTask& t = rq.Task;
  const task::TUnits u = rq.Units;
  // The cells are escaped as they are written.
  const auto figure = [&](double v, std::string_view unit) {
    return ShortNumber(task::ShownValue(v, unit, u)) + " " + UnitIn(unit, u);
  };
  std::vector<std::pair<string, string>> rows;
  // Optional inputs get a row only when they are set, so one set to zero is still listed.
  if (t.M1) rows.emplace_back("M1", figure(*t.M1, "N·mm"));
  rows.emplace_back("M2", figure(t.M2, "N·mm"));
  if (t.Angle) rows.emplace_back("working angle M1→M2", ShortNumber(*t.Angle) + "°");
  if (t.Rate) rows.emplace_back("rate", figure(*t.Rate, "N·mm/°"));
  // The tolerance is held as a fraction: 0.05 is shown as 5 %.
  rows.emplace_back("tolerance of the working angle", ShortNumber(t.Tolerance * 100) + " %");
  // In SI units the request's own text is shown; in other units the range has to be rebuilt from
  // the numbers, since the text cannot be converted.
  if (u == task::TUnits::Si)
    rows.emplace_back("outer diameter", rq.OuterText);
  else if (t.D1Min == t.D1Max)
    rows.emplace_back("outer diameter", figure(t.D1Min, "mm"));
  else
    rows.emplace_back("outer diameters", ShortNumber(task::ShownValue(t.D1Min, "mm", u)) + "…" +
                                             figure(t.D1Max, "mm") + " in steps of " +
                                             figure(t.D1Step, "mm"));
  // With a leg angle the counts are whole turns plus a fixed fraction, so 90° means counts such as
  // 5.25; otherwise they follow the coil step.
  rows.emplace_back("coil counts", t.LegAngle ? "whole turns plus " + ShortNumber(*t.LegAngle) +
                                                    "°/360 up to " + ShortNumber(t.CoilsMax)
                                              : "steps of " + ShortNumber(t.CoilStep) + " up to " +
                                                    ShortNumber(t.CoilsMax));
  rows.emplace_back("spring index", ShortNumber(t.IndexMin) + "…" + ShortNumber(t.IndexMax));
  // These limits are written out here rather than read from the task, so they must be kept in step
  // with the scope the verdict applies. Only the wire diameter has a unit to convert.
  rows.emplace_back("the standard's scope",
                    t.OutsideScope
                        ? "springs outside it kept too"
                        : "inside it only: d ≤ " + figure(20, "mm") + ", n ≥ 2, 4 ≤ w ≤ 20");
  for (int i = 0; i < 2; ++i)
    if (t.LegRadius[i])
      rows.emplace_back("LegRadius" + std::to_string(i + 1), figure(*t.LegRadius[i], "mm"));
  if (t.Arbor) rows.emplace_back("Arbor", figure(*t.Arbor, "mm"));
  if (t.BodySpace) rows.emplace_back("BodySpace", figure(*t.BodySpace, "mm"));
  if (t.Bore) rows.emplace_back("Bore", figure(*t.Bore, "mm"));
  // One leg above zero is enough to show both, so the other may read 0.
  if (t.Leg1 > 0 || t.Leg2 > 0)
    rows.emplace_back(
        "legs", ShortNumber(task::ShownValue(t.Leg1, "mm", u)) + " and " + figure(t.Leg2, "mm"));
  if (t.Gap > 0) rows.emplace_back("coil gap", figure(t.Gap, "mm"));
  if (t.ResursN > 0) rows.emplace_back("ResursN", ShortNumber(t.ResursN) + " cycles");
  string materials;
  for (const auto& m : t.Materials)
    materials += (materials.empty() ? "" : ", ") + m.Name + " (E " +
                 ShortNumber(task::ShownValue(m.E, "N/mm²", u)) + ", ρ " +
                 ShortNumber(task::ShownValue(m.Density, "kg/m³", u)) + ")";
  rows.emplace_back("materials", materials);
  rows.emplace_back("wires", std::to_string(t.Wires.size()) + " catalogue diameters");
  s << "<table><tbody>";
  for (const auto& [k, v] : rows)
    s << "<tr><th class='text'>" << HtmlEscape(k) << "</th><td class='text'>" << HtmlEscape(v)
      << "</td></tr>";
  s << "</tbody></table>";
}

// The ranked springs, each with its figures and verdicts.
void RankedTable(std::ostringstream& s, const TSizeReport& page) {
  const TSizeRequest& rq = *page.Request;
  const TSizingResult& r = *page.Result;
  const TSizingTask& t = rq.Task;
  const auto& verdicts = *page.Verdicts;
  const task::TUnits u = rq.Units;
  const string mm = UnitIn("mm", u);
  s << "<h2>Ranked springs</h2><table><thead><tr><th>rank</th><th class='text'>material</th>"
       "<th>d, "
    << mm << "</th><th>D1, " << mm << "</th><th>coils</th><th>index</th><th>rate, "
    << UnitIn("N·mm/°", u)
    << "</th>"
       "<th>M1→M2, °</th><th>at M2, °</th><th>σ2/0.7Rm</th><th>Di at M2, "
    << mm << "</th><th>L at M2, " << mm << "</th><th>mass, " << MassUnit(u)
    << "</th><th class='text'>EN 13906-3</th>"
    << (page.Library.empty() ? "" : "<th class='text'>library</th>") << "</tr></thead><tbody>";
  // Best, the verdicts and, when present, the library texts are parallel lists in rank order; a
  // list shorter than Best would be read past its end.
  for (std::size_t i = 0; i < r.Best.size(); ++i) {
    const TSizingSpring& b = r.Best[i];
    const TStandardResult& v = verdicts[i];
    // The last point supplies the figures under the "at M2" headings, so each verdict needs at
    // least one point, with M2 last.
    const TStandardPoint& top = v.Points.back();
    // Material, wire, diameter and coils come from the search, while index, rate and mass come
    // from the verdict, so the row shows the figures that were judged.
    s << "<tr><td>" << i + 1 << "</td><td class='text'>"
      << HtmlEscape(t.Materials[static_cast<std::size_t>(b.Material)].Name) << "</td><td>"
      << In(b.Wire, "mm", u) << "</td><td>" << In(b.OuterDiameter, "mm", u) << "</td><td>"
      << N(b.Coils) << "</td><td>" << N(v.Index, 4) << "</td><td>" << In(v.Rate, "N·mm/°", u, 4)
      << "</td><td>" << N(WorkingAngleOf(t, v.Rate), 4) << "</td><td>" << N(top.Angle, 4)
      << "</td><td>" << N(top.Ratio, 3) << "</td><td>" << In(top.InnerDiameter, "mm", u, 4)
      << "</td><td>" << In(top.BodyLength, "mm", u, 4) << "</td><td>" << N(MassIn(v.Mass, u), 4)
      << "</td><td class='"
      << (v.Verdict == TVerdict::Pass           ? "pass"
          : v.Verdict == TVerdict::OutsideScope ? "scope"
                                                : "fail")
      << "'>" << VerdictName(v.Verdict) << "</td>";
    if (!page.Library.empty()) s << "<td class='text'>" << HtmlEscape(page.Library[i]) << "</td>";
    s << "</tr>";
  }
  s << "</tbody></table>";
}

// The Pareto fronts, each as a diagram and a table.
void FrontsSection(std::ostringstream& s, const TSizeReport& page) {
  const TSizeRequest& rq = *page.Request;
  const auto outer = page.Fronts->ByOuter();
  const auto body = page.Fronts->ByBody();
  const task::TUnits u = rq.Units;
  s << "<h2>Pareto fronts</h2><p>Springs that no other admissible spring beats in both "
       "mass and the second figure.</p>";
  // A front without springs has no range to scale, so its diagram is left out while its table
  // header still appears.
  if (!outer.empty())
    s << "<figure>" << FrontSvg(outer, true, "outer diameter D1, " + UnitIn("mm", u), u)
      << "<figcaption>Mass against outer diameter.</figcaption></figure>";
  FrontTable(s, rq, outer, true);
  if (!body.empty())
    s << "<figure>" << FrontSvg(body, false, "body length at M2, " + UnitIn("mm", u), u)
      << "<figcaption>Mass against body length at M2.</figcaption></figure>";
  FrontTable(s, rq, body, false);
}

// Every check of each ranked spring.
void ChecksSections(std::ostringstream& s, const TSizeReport& page) {
  const TSizeRequest& rq = *page.Request;
  const TSizingResult& r = *page.Result;
  const TSizingTask& t = rq.Task;
  const auto& verdicts = *page.Verdicts;
  s << "<h2>Checks of each spring (EN 13906-3)</h2>";
  for (std::size_t i = 0; i < r.Best.size(); ++i) {
    const TSizingSpring& b = r.Best[i];
    s << "<h3>" << i + 1 << ". " << SpringWords(t, b, rq.Units)
      << "</h3><table><thead><tr><th class='text'>check</th><th>value</th>"
         "<th>limit</th><th class='text'>unit</th><th class='text'>result</th></tr></thead>"
         "<tbody>";
    // Value and limit are converted from the same unit, so the relation between them still reads
    // correctly in the shown units.
    for (const TStandardCheck& c : verdicts[i].Checks)
      s << "<tr><td class='text'>" << HtmlEscape(CheckName(c)) << "</td><td>"
        << In(c.Value, c.Unit, rq.Units) << "</td><td>" << HtmlEscape(c.Relation) << " "
        << In(c.Limit, c.Unit, rq.Units) << "</td><td class='text'>"
        << HtmlEscape(UnitIn(c.Unit, rq.Units)) << "</td><td class='" << StatusClass(c.Status)
        << "'>" << StatusName(c.Status) << "</td></tr>";
    s << "</tbody></table>";
  }
}

// What each check refused first, and the best spring it refused.
void RefusedSection(std::ostringstream& s, const TSizeReport& page) {
  const TSizeRequest& rq = *page.Request;
  const TSizingResult& r = *page.Result;
  const TSizingTask& t = rq.Task;
  s << "<h2>What the search refused</h2><table><thead><tr><th class='text'>check (first to "
       "refuse)</th><th>combinations</th></tr></thead><tbody>";
  // The row number is cast to the check, so Refused must be indexed in the order of TSizingCheck.
  for (int i = 0; i < kSizingChecks; ++i)
    s << "<tr><td class='text'>" << SizingCheckName(static_cast<TSizingCheck>(i)) << "</td><td>"
      << r.Refused[static_cast<std::size_t>(i)] << "</td></tr>";
  // Combinations that never made a spring reached no check, so they are counted apart from the
  // rows above and shown only when there are some.
  if (r.NoSpring > 0)
    s << "<tr><td class='text'>no spring: the wire does not fit the diameter</td><td>" << r.NoSpring
      << "</td></tr>";
  s << "</tbody></table>";
  s << "<p>The best ranked spring each check refused:</p><table><thead><tr><th "
       "class='text'>check</th><th class='text'>spring</th><th>mass, "
    << MassUnit(rq.Units) << "</th></tr></thead><tbody>";
  for (std::size_t i = 0; i < kSizingChecks; ++i) {
    // A check that refused nothing worth keeping has an empty list, and front() on it would be
    // undefined.
    if (r.BestRefusedBy[i].empty()) continue;
    const TSizingSpring& f = r.BestRefusedBy[i].front();
    s << "<tr><td class='text'>" << SizingCheckName(static_cast<TSizingCheck>(i))
      << "</td><td class='text'>" << SpringWords(t, f, rq.Units) << "</td><td>"
      << N(MassIn(f.Mass, rq.Units), 4) << "</td></tr>";
  }
  s << "</tbody></table><p>Binding: " << HtmlEscape(page.BindingText) << "</p>";
}

}  // namespace

// Request, Result and Verdicts must be set, since they are dereferenced at once. Each section
// appends to the same stream, so the order of the calls is the order of the page.
std::string SizeReportHtml(const TSizeReport& page) {
  const TSizeRequest& rq = *page.Request;
  const TSizingResult& r = *page.Result;
  const TSizingTask& t = rq.Task;
  const auto& verdicts = *page.Verdicts;
  std::ostringstream s;
  s << "<!DOCTYPE html><html lang='en'><head><meta charset='utf-8'><title>torsvit size: "
       "sizing by EN 13906-3</title><style>"
    << ReportStyle() << "</style></head><body><h1>Sizing by EN 13906-3</h1>";
  if (r.Best.empty())
    s << "<p class='answer none'>EN 13906-3 sizing (the command's own search): "
      << HtmlEscape(page.NoneText) << " (" << r.Tried << " combinations tried).</p>";
  else
    s << "<p class='answer'>EN 13906-3 sizing (the command's own search): " << r.Admissible
      << " of " << r.Tried << " combinations pass every check of the standard-based verdict; the "
      << "best " << r.Best.size() << " below. The library's design search is not involved"
      << (page.Library.empty() ? "." : "; its own verification of each spring is shown beside.")
      << "</p>";
  s << "<h2>Task</h2>";
  TaskTable(s, rq);

  // The side view takes the first spring and its verdict, which exist only when something passed.
  // Fronts is also read only in this branch, so a page without admissible springs does not need
  // it.
  if (!r.Best.empty()) {
    RankedTable(s, page);
    s << "<h2>The best spring from the side</h2><figure>"
      << SpringSideViewSvg(SizingInput(t, r.Best.front()), verdicts.front(), rq.Units)
      << "<figcaption>Rank 1 to scale, free.</figcaption></figure>";

    FrontsSection(s, page);
    ChecksSections(s, page);
  }

  // This section is written even when nothing passed, as it then shows which checks stood in the
  // way.
  RefusedSection(s, page);
  s << "<footer>Formulas and sources: data/derived/SOURCES.md. Made by: "
    << HtmlEscape(rq.CommandLine) << "</footer></body></html>\n";
  return s.str();
}

}  // namespace torsvit::cli
