// SPDX-License-Identifier: MIT
#include "render/report.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include <torsvit/version.h>

#include "io/task.h"
#include "render/output.h"
#include "run/explain.h"
#include "run/reasons.h"
#include "run/shown_units.h"
#include "run/verdict.h"

namespace torsvit::cli {

namespace {

// Print-friendly: black text, thin rules, nothing that needs a screen.
// Compact enough that ten design candidates print on two A4 pages.
constexpr const char* kStyle = R"(
@page { size: A4 portrait; margin: 10mm 10mm; }
body { font-family: "DejaVu Sans", Arial, Helvetica, sans-serif; font-size: 10pt; color: #111;
       margin: 0 auto; max-width: 190mm; padding: 6mm 0; }
h1 { font-size: 16pt; margin: 0 0 2mm; }
h2 { font-size: 11pt; margin: 4mm 0 1.5mm; border-bottom: 1px solid #888; break-after: avoid; }
h3 { font-size: 10pt; margin: 3mm 0 1mm; break-after: avoid; }
p { margin: 1mm 0; }
p.note, p.result { margin: 0.6mm 0; }
p.note { font-size: 7.5pt; }
table { border-collapse: collapse; width: 100%; font-size: 7.5pt; margin: 1mm 0 1.5mm; }
table.derived { font-size: 7pt; }
thead { display: table-header-group; }
tr { break-inside: avoid; }
th, td { border: 1px solid #aaa; padding: 0.2mm 1mm; line-height: 1.15; text-align: right; vertical-align: top; }
th { background: #eee; }
td.text, th.text { text-align: left; }
th.derived { background: #e4edf7; }
td.derived { background: #f3f7fc; }
tr.rejected td { background: #fbecec; }
tr.notkept td { background: #f6f3e6; }
figure { margin: 2mm 0; break-inside: avoid; }
figcaption { font-size: 8pt; color: #333; }
svg { width: 100%; height: auto; display: block; }
svg text { font-family: "DejaVu Sans", Arial, sans-serif; }
.warn { color: #8a1c00; }
p.note.fail { color: #b00000; }
p.verdict { font-size: 10.5pt; margin: 1mm 0; padding: 1mm 2mm; border-left: 3px solid #888; }
p.verdict.fail { border-color: #b00000; background: #fbecec; }
p.verdict.pass { border-color: #137a13; background: #eef7ee; }
p.answer { font-size: 10.5pt; padding: 1mm 2mm; border-left: 3px solid #137a13;
           background: #eef7ee; }
p.answer.none { border-color: #b00000; background: #fbecec; }
td.fail { color: #b00000; font-weight: bold; }
td.pass { color: #137a13; }
footer { margin-top: 2mm; font-size: 7pt; color: #444; overflow-wrap: anywhere; }
section { break-inside: avoid; }
div.figures { display: grid; grid-template-columns: 1fr 1fr; gap: 0 4mm; }
div.figures section h2 { font-size: 10pt; }
div.figures svg { max-height: 37mm; }
span.note { font-size: 6.5pt; }
div.sources { columns: 2; column-gap: 5mm; font-size: 6.5pt; }
div.sources p { margin: 0 0 1mm; break-inside: avoid; }
span.key { font-weight: bold; }
span.source { font-style: italic; }
td.verdict { white-space: nowrap; }
@media print { body { padding: 0; max-width: none; } h2 { break-after: avoid; }
               h2 { margin-top: 3mm; } }
)";

}  // namespace

const char* ReportStyle() { return kStyle; }

namespace {

using std::string;
using std::string_view;

string Num(double v, int digits = 5) { return ShortNumber(v, digits); }

// A figure of the record in the page's units (--units), and the unit it is
// then in; the record's own units give exactly Num and the unit itself.
string In(double v, string_view unit, task::TUnits u, int digits = 5) {
  return Num(task::ShownValue(v, unit, u), digits);
}
string UnitIn(string_view unit, task::TUnits u) { return ShownUnitText(unit, u); }

// The figures the charts plot, in units u.
TSpringRec PlottedIn(TSpringRec r, task::TUnits u) {
  for (double* m : {&r.M1, &r.M2, &r.M3}) *m = task::ShownValue(*m, "N·mm", u);
  r.Dpr1 = task::ShownValue(r.Dpr1, "mm", u);
  r.Mass_Spring = task::ShownValue(r.Mass_Spring, "kg", u);
  return r;
}

// SVG user units to one decimal, exact enough on a page. A point far off
// the page stays far off but finite: the browser refuses "nan" and "inf".
string U(double v) {
  if (!std::isfinite(v)) v = 0;
  return ShortNumber(std::round(std::clamp(v, -1e6, 1e6) * 10) / 10, 7);
}

// The colour of candidate i of n: hues spread round the wheel, dark enough
// to read on paper.
string Colour(std::size_t i) {
  const double hue = std::fmod(static_cast<double>(i) * 137.508, 360.0);
  return "hsl(" + U(hue) + ",70%," + (i % 2 == 0 ? "38%" : "48%") + ")";
}

// 1, 2 or 5 times a power of ten, so that about `ticks` steps span `range`.
double NiceStep(double range, int ticks) {
  if (!(range > 0)) return 1;
  const double raw = range / ticks;
  const double p = std::pow(10, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0})
    if (raw <= m * p) return m * p;
  return 10 * p;
}

struct TAxis {
  double Lo = 0, Hi = 1, Step = 1;
  double From = 0, To = 1;  // where on the page, SVG units
  double At(double v) const { return From + (v - Lo) / (Hi - Lo) * (To - From); }
};

TAxis MakeAxis(double lo, double hi, double from, double to, int ticks = 5) {
  if (!std::isfinite(hi - lo)) lo = 0, hi = 1;
  if (!(hi > lo)) hi = lo + 1;
  TAxis a;
  a.Step = NiceStep(hi - lo, ticks);
  a.Lo = std::floor(lo / a.Step) * a.Step;
  a.Hi = std::ceil(hi / a.Step - 1e-9) * a.Step;
  if (!(a.Hi > a.Lo)) a.Hi = a.Lo + a.Step;
  a.From = from;
  a.To = to;
  return a;
}

template <class F>
void Ticks(const TAxis& a, F each) {
  const int n = static_cast<int>(std::round((a.Hi - a.Lo) / a.Step));
  for (int i = 0; i <= n && i <= 50; ++i) each(a.Lo + i * a.Step);
}

constexpr double kW = 680, kH = 380;
constexpr double kLeft = 64, kRight = 616, kTop = 20, kBottom = 330;

void Frame(std::ostringstream& s, const TAxis& x, const TAxis& y, const string& xLabel,
           const string& yLabel) {
  Ticks(x, [&](double v) {
    s << "<line x1='" << U(x.At(v)) << "' y1='" << U(kTop) << "' x2='" << U(x.At(v)) << "' y2='"
      << U(kBottom) << "' stroke='#ddd'/>"
      << "<text x='" << U(x.At(v)) << "' y='" << U(kBottom + 14)
      << "' font-size='15' text-anchor='middle'>" << Num(v) << "</text>";
  });
  Ticks(y, [&](double v) {
    s << "<line x1='" << U(kLeft) << "' y1='" << U(y.At(v)) << "' x2='" << U(kRight) << "' y2='"
      << U(y.At(v)) << "' stroke='#ddd'/>"
      << "<text x='" << U(kLeft - 4) << "' y='" << U(y.At(v) + 3)
      << "' font-size='15' text-anchor='end'>" << Num(v) << "</text>";
  });
  s << "<rect x='" << U(kLeft) << "' y='" << U(kTop) << "' width='" << U(kRight - kLeft)
    << "' height='" << U(kBottom - kTop) << "' fill='none' stroke='#444'/>"
    << "<text x='" << U((kLeft + kRight) / 2) << "' y='" << U(kBottom + 30)
    << "' font-size='16' text-anchor='middle'>" << HtmlEscape(xLabel) << "</text>"
    << "<text x='14' y='" << U((kTop + kBottom) / 2) << "' font-size='16' text-anchor='middle'"
    << " transform='rotate(-90 14 " << U((kTop + kBottom) / 2) << ")'>" << HtmlEscape(yLabel)
    << "</text>";
}

// A spring whose every plotted value is a number; one that is not (which a
// calculation that returned code 0 should never give) is left out of the
// diagrams rather than drawn at a coordinate the browser refuses.
bool Plottable(const TSpringRec& r) {
  for (double v : {r.T1, r.T2, r.T3, r.M1, r.M2, r.M3, r.Dpr1, r.Mass_Spring})
    if (!std::isfinite(v)) return false;
  return true;
}

string MomentAngleSvg(const std::vector<TSpringRec>& recordSprings, task::TUnits u) {
  std::vector<TSpringRec> springs;
  for (const TSpringRec& r : recordSprings) springs.push_back(PlottedIn(r, u));
  double minT = 0, maxT = 0, minM = 0, maxM = 0;
  for (const auto& r : springs) {
    if (!Plottable(r)) continue;
    minT = std::min({minT, r.T1, r.T2, r.T3});
    maxT = std::max({maxT, r.T1, r.T2, r.T3});
    minM = std::min({minM, r.M1, r.M2, r.M3});
    maxM = std::max({maxM, r.M1, r.M2, r.M3});
  }
  const TAxis x = MakeAxis(minT, maxT, kLeft, kRight, 6);
  const TAxis y = MakeAxis(minM, maxM, kBottom, kTop, 5);
  std::ostringstream s;
  s << "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 " << U(kW) << " " << U(kH)
    << "' role='img' aria-label='moment against twist angle'>";
  Frame(s, x, y, "twist angle, °", "moment, " + UnitIn("N·mm", u));
  if (!springs.empty()) {
    // The working moments are the task's, the same for every candidate.
    const TSpringRec& first = springs.front();
    for (const auto& [m, name] : {std::pair{first.M1, "M1"}, std::pair{first.M2, "M2"}}) {
      if (!(m > 0) || !std::isfinite(m)) continue;
      s << "<line x1='" << U(kLeft) << "' y1='" << U(y.At(m)) << "' x2='" << U(kRight) << "' y2='"
        << U(y.At(m)) << "' stroke='#777' stroke-dasharray='4 3'/>"
        << "<text x='" << U(kRight - 3) << "' y='" << U(y.At(m) - 3)
        << "' font-size='15' text-anchor='end' fill='#555'>" << name << "</text>";
    }
  }
  if (x.Hi >= 360) {
    s << "<line x1='" << U(x.At(360)) << "' y1='" << U(kTop) << "' x2='" << U(x.At(360)) << "' y2='"
      << U(kBottom)
      << "' stroke='#b33' stroke-dasharray='2 3'/>"
      // Above the frame, where no working point or limit ring can lie.
      << "<text x='" << U(x.At(360)) << "' y='" << U(kTop - 4)
      << "' font-size='15' text-anchor='middle' fill='#b33'>one turn</text>";
  }
  for (std::size_t i = 0; i < springs.size(); ++i) {
    const TSpringRec& r = springs[i];
    if (!Plottable(r)) continue;
    const string c = Colour(i);
    s << "<g stroke='" << c << "' fill='" << c << "'><title>Dpr1 " << Num(r.Dpr1) << " "
      << UnitIn("mm", u) << "</title><line x1='" << U(x.At(0)) << "' y1='" << U(y.At(0)) << "' x2='"
      << U(x.At(r.T3)) << "' y2='" << U(y.At(r.M3)) << "' stroke-width='1.5'/>";
    // (T1, M1) and (T2, M2) filled, the limit (T3, M3) as a ring.
    for (const auto& [t, m] : {std::pair{r.T1, r.M1}, std::pair{r.T2, r.M2}})
      if (m != 0) s << "<circle cx='" << U(x.At(t)) << "' cy='" << U(y.At(m)) << "' r='3'/>";
    s << "<circle cx='" << U(x.At(r.T3)) << "' cy='" << U(y.At(r.M3))
      << "' r='4' fill='white' stroke-width='1.5'/></g>";
  }
  s << "</svg>";
  return s.str();
}

// masses: the true mass of each spring of `all` (EN 13906-3 figure), kg.
string MassAndLimitSvg(const std::vector<TSpringRec>& all, const std::vector<double>& masses,
                       task::TUnits u) {
  std::vector<TSpringRec> springs;
  for (std::size_t i = 0; i < all.size(); ++i)
    if (Plottable(all[i]) && i < masses.size() && std::isfinite(masses[i])) {
      springs.push_back(all[i]);
      // The chart's mass is the true one; the record's own figure is not.
      springs.back().Mass_Spring = masses[i];
      springs.back() = PlottedIn(springs.back(), u);
    }
  double dLo = springs.empty() ? 0 : springs.front().Dpr1, dHi = dLo;
  double massLo = 0, massHi = 0, mLo = 0, mHi = 0;
  for (const auto& r : springs) {
    dLo = std::min(dLo, r.Dpr1);
    dHi = std::max(dHi, r.Dpr1);
    massLo = std::min(massLo, r.Mass_Spring);
    massHi = std::max(massHi, r.Mass_Spring);
    mLo = std::min({mLo, r.M3, r.M2});
    mHi = std::max({mHi, r.M3, r.M2});
  }
  const double pad = dHi > dLo ? (dHi - dLo) * 0.05 : std::max(std::fabs(dLo) * 0.1, 0.1);
  const TAxis x = MakeAxis(dLo - pad, dHi + pad, kLeft, kRight, 6);
  const TAxis mass = MakeAxis(massLo, massHi, kBottom, kTop, 5);
  TAxis moment = MakeAxis(mLo, mHi, kBottom, kTop, 5);
  std::ostringstream s;
  s << "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 " << U(kW) << " " << U(kH)
    << "' role='img' aria-label='mass and limit moment against wire diameter'>";
  Frame(s, x, mass, "wire diameter Dpr1, " + UnitIn("mm", u),
        "true mass (EN 13906-3), " + UnitIn("kg", u));
  // The limit moment on its own scale at the right.
  Ticks(moment, [&](double v) {
    s << "<text x='" << U(kRight + 4) << "' y='" << U(moment.At(v) + 3)
      << "' font-size='15' fill='#a04000'>" << Num(v) << "</text>";
  });
  s << "<text x='" << U(kW - 8) << "' y='" << U((kTop + kBottom) / 2)
    << "' font-size='16' text-anchor='middle' fill='#a04000' transform='rotate(90 " << U(kW - 8)
    << " " << U((kTop + kBottom) / 2) << ")'>limit moment M3, " << UnitIn("N·mm", u) << "</text>";
  const double m2 = springs.empty() ? 0 : springs.front().M2;
  if (m2 > 0)
    s << "<line x1='" << U(kLeft) << "' y1='" << U(moment.At(m2)) << "' x2='" << U(kRight)
      << "' y2='" << U(moment.At(m2)) << "' stroke='#a04000' stroke-dasharray='4 3'/>"
      << "<text x='" << U(kRight - 4) << "' y='" << U(moment.At(m2) + 12)
      << "' font-size='15' text-anchor='end' fill='#a04000'>M2: M3 must exceed it</text>";
  const auto series = [&](const TAxis& a, double TSpringRec::*field, const char* colour,
                          bool square) {
    s << "<g stroke='" << colour << "' fill='" << colour << "'><polyline fill='none' points='";
    for (const auto& r : springs) s << U(x.At(r.Dpr1)) << "," << U(a.At(r.*field)) << " ";
    s << "'/>";
    for (const auto& r : springs) {
      if (square)
        s << "<rect x='" << U(x.At(r.Dpr1) - 3) << "' y='" << U(a.At(r.*field) - 3)
          << "' width='6' height='6'/>";
      else
        s << "<circle cx='" << U(x.At(r.Dpr1)) << "' cy='" << U(a.At(r.*field)) << "' r='3'/>";
    }
    s << "</g>";
  };
  series(mass, &TSpringRec::Mass_Spring, "#1f4e9a", false);
  series(moment, &TSpringRec::M3, "#a04000", true);
  s << "<g font-size='15'><circle cx='" << U(kLeft + 14) << "' cy='" << U(kTop + 12)
    << "' r='3' fill='#1f4e9a'/><text x='" << U(kLeft + 22) << "' y='" << U(kTop + 15)
    << "'>mass</text><rect x='" << U(kLeft + 70) << "' y='" << U(kTop + 9)
    << "' width='6' height='6' fill='#a04000'/><text x='" << U(kLeft + 81) << "' y='"
    << U(kTop + 15) << "'>limit moment M3</text></g>";
  s << "</svg>";
  return s.str();
}

string FieldValue(const void* rec, const TField& f, task::TUnits u) {
  switch (f.Kind) {
    case TKind::Number: return In(GetDouble(rec, f), f.Unit, u, 8);
    case TKind::Whole: return std::to_string(GetInt(rec, f));
    case TKind::Flag: return GetBool(rec, f) ? "1" : "0";
    case TKind::Text: return RecStringUtf8(GetString(rec, f));
  }
  return "";
}

bool FieldIsSet(const void* rec, const TField& f) {
  switch (f.Kind) {
    case TKind::Number: return GetDouble(rec, f) != 0;
    case TKind::Whole: return GetInt(rec, f) != 0;
    case TKind::Flag: return GetBool(rec, f);
    case TKind::Text: return GetString(rec, f).Length != 0;
  }
  return false;
}

void TaskSection(std::ostringstream& s, const TOutcome& o, const TReportPage& page) {
  s << "<section><h2>Task</h2><table><thead><tr><th class='text'>field</th><th>value</th>"
       "<th class='text'>unit</th><th class='text'>meaning</th></tr></thead><tbody>";
  for (const TField& f : InputFields()) {
    if (!page.Given.Has(f.Name) && !FieldIsSet(&o.Input, f)) continue;
    s << "<tr><td class='text'>" << f.Name << "</td><td>"
      << HtmlEscape(FieldValue(&o.Input, f, o.Units)) << "</td><td class='text'>"
      << UnitIn(f.Unit, o.Units) << "</td><td class='text'>";
    // What the input does in this task where there is more to say than
    // its name (the strength its class and type take, the coils added).
    const std::string more = task::InputExplanation(f.Name, &o.Input);
    s << HtmlEscape(more.empty() ? std::string(f.Meaning) : more);
    s << "</td></tr>";
  }
  // The engineering keys too: a reviewer reproduces the EN 13906-3 checks
  // from the legs, the arbor, the body space and the strength given.
  const TStandardTask& k = o.Standard;
  for (const TField& f : KeyFields()) {
    std::string value;
    const std::string_view name = f.Name;
    const std::pair<std::string_view, const std::optional<double>*> numbers[] = {
        {"Leg1", &k.Leg1}, {"Leg2", &k.Leg2},   {"F1", &k.F1}, {"F2", &k.F2},
        {"Arm", &k.Arm},   {"Arbor", &k.Arbor}, {"Rm", &k.Rm}, {"BodySpace", &k.BodySpace}};
    for (const auto& [key, slot] : numbers)
      if (key == name && slot->has_value()) value = In(**slot, f.Unit, o.Units, 6);
    if (name == "ShotPeened" && k.ShotPeened) value = "1";
    if (name == "Winding" && k.Winding != 0) value = k.Winding == 1 ? "left" : "right";
    if (value.empty()) continue;
    s << "<tr><td class='text'>" << f.Name << "</td><td>" << HtmlEscape(value)
      << "</td><td class='text'>" << UnitIn(f.Unit, o.Units) << "</td><td class='text'>"
      << HtmlEscape(f.Meaning) << "</td></tr>";
  }
  s << "</tbody></table></section>";
}

const char* Unit(const char* name) {
  const TField* f = FindSpringField(name);
  return f != nullptr ? f->Unit : "";
}

// A derived column in plain words; its short name goes beneath.
const char* DerivedWords(string_view key) {
  if (key == "c") return "index";
  if (key == "K") return "factor";
  if (key == "allowable") return "allowable";
  if (key.substr(0, 6) == "sigma_") return "stress";
  if (key.substr(0, 6) == "ratio_") return "share";
  if (key.substr(0, 3) == "Di_") return "inner Ø";
  if (key.substr(0, 2) == "L_") return "length";
  if (key == "work") return "work";
  return "";
}

// The plain words of a record field, with the record's own name beneath.
string Header(const char* words, const char* name, const string& unit) {
  return string("<th>") + words + "<br><code>" + name + "</code>" + (unit.empty() ? "" : "<br>") +
         unit + "</th>";
}

void CandidateSection(std::ostringstream& s, const TOutcome& o, const char* heading,
                      const std::vector<TSpringRec>& springs,
                      const std::vector<TDerived>& derived) {
  struct TColumn {
    const char* Name;
    const char* Words;
  };
  static constexpr TColumn kOwn[] = {{"Dpr1", "wire"},
                                     {"N_Spire", "coils"},
                                     {"Ghd", "allowable stress"},
                                     {"M3", "limit moment"},
                                     {"T1", "angle at M1"},
                                     {"T2", "angle at M2"},
                                     {"T3", "angle at M3"},
                                     {"Coef_Z", "stiffness"},
                                     {"Ho", "body length"},
                                     {"Lr_Spring", "lib. length figure"},
                                     {"Mass_Spring", "lib. mass figure"}};
  s << "<section><h2>" << heading << "</h2>";
  if (springs.empty()) {
    s << "<p class='note'>No candidate.</p></section>";
    return;
  }
  const auto rowCell = [&](std::size_t i) {
    return "<td><span style='color:" + Colour(i) + "'>■</span> " + std::to_string(i) + "</td>";
  };
  s << "<table><thead><tr><th>row</th>";
  for (const TColumn& c : kOwn) s << Header(c.Words, c.Name, UnitIn(Unit(c.Name), o.Units));
  s << "</tr></thead><tbody>";
  string coils;
  for (std::size_t i = 0; i < springs.size(); ++i) {
    s << "<tr>" << rowCell(i);
    for (const TColumn& c : kOwn)
      s << "<td>"
        << (NotComputed(o, springs[i], c.Name)
                ? string("–")
                : In(GetDouble(&springs[i], *FindSpringField(c.Name)), Unit(c.Name), o.Units))
        << (string_view(c.Name) == "N_Spire" && !CoilsNote(o, springs[i]).empty() ? "*" : "")
        << "</td>";
    s << "</tr>";
    if (coils.empty()) coils = CoilsNote(o, springs[i]);
  }
  s << "</tbody></table>";
  for (const TShownSpring& shown : ShownSprings(o))
    for (const string& note : LibraryLimitNotes(o, *shown.Spring))
      s << "<p class='note warn'>"
        << (o.Command == TCommand::Design ? "Row " + std::to_string(shown.Row) + ": " : string())
        << HtmlEscape(note) << "</p>";
  if (!coils.empty()) s << "<p class='note'>* " << HtmlEscape(coils) << "</p>";
  if (o.Command == TCommand::Verify)
    s << "<p class='note'>– not computed by the verification: Ghd (left as the task gave it), "
         "M2 and T2 (cleared), and what is derived from them.</p>";
  s << "<p class='note'>" << HtmlEscape(SpringNText(springs.front())) << "</p></section>";
  s << "<section>";
  s << "<p class='note'>Derived here from each row, not returned by the library (formulas and "
       "sources below).</p>";
  s << "<table class='derived'><thead><tr><th>row</th>";
  for (const TDerivedColumn& c : DerivedColumns())
    if (c.InPage)
      s << "<th class='derived'>" << DerivedWords(c.Key) << "<br><code>" << c.Heading << "</code>"
        << (*c.Unit ? "<br>" : "") << UnitIn(c.Unit, o.Units) << "</th>";
  s << "</tr></thead><tbody>";
  for (std::size_t i = 0; i < springs.size(); ++i) {
    s << "<tr>" << rowCell(i);
    for (const TDerivedColumn& c : DerivedColumns())
      if (c.InPage) {
        const double v = c.Value(derived[i]);
        s << "<td class='derived'>"
          << (std::isfinite(v) && !DerivedNotComputed(o, c.Key) ? In(v, c.Unit, o.Units, 4) : "–")
          << "</td>";
      }
    s << "</tr>";
  }
  s << "</tbody></table>";
  std::set<string> warnings;
  for (const auto& d : derived)
    if (!d.RangeWarning.empty()) warnings.insert(d.RangeWarning);
  for (const auto& w : warnings)
    s << "<p class='note warn'>Strength table: " << HtmlEscape(w) << "</p>";
  s << "</section>";
}

void ExplanationSection(std::ostringstream& s, const TOutcome& o) {
  const TExplanation e = ExplainDesign(o.Trials, o.Repeats, o.Units);
  s << "<section><h2>Why the search ended here</h2><p class='note'>" << HtmlEscape(e.Ending)
    << "</p>";
  if (e.Rows.empty()) {
    s << "</section>";
    return;
  }
  const task::TUnits u = o.Units;
  s << "<table><thead><tr><th>trial</th><th>Dpr1<br>" << UnitIn("mm", u)
    << "</th><th>index</th><th>K</th><th>A<br>" << UnitIn("N/mm²", u) << "</th><th>M3<br>"
    << UnitIn("N·mm", u)
    << "</th><th>coils</th><th>T3<br>°</th>"
       "<th class='text'>outcome</th><th class='text'>reason</th></tr></thead><tbody>";
  const auto cell = [&](double v, string_view unit = "") {
    return v != 0 ? In(v, unit, u) : string("–");
  };
  for (const auto& r : e.Rows) {
    const TDesignTrial& t = r.Trial;
    const char* cls = r.End == TTrialEnd::Rejected  ? " class='rejected'"
                      : r.End == TTrialEnd::NotKept ? " class='notkept'"
                                                    : "";
    string outcome = TrialEndName(r.End);
    if (t.Stored) outcome += ", row " + std::to_string(t.Row);
    string reason = r.Reason;
    if (r.OverwrittenBy != 0) reason += "; row reused by trial " + std::to_string(r.OverwrittenBy);
    if (r.SameWireAs != 0) reason += "; same wire as trial " + std::to_string(r.SameWireAs);
    s << "<tr" << cls << "><td>" << t.Number << "</td><td>" << cell(t.Wire, "mm") << "</td><td>"
      << cell(t.Index) << "</td><td>" << cell(t.K) << "</td><td>" << cell(t.Allowable, "N/mm²")
      << "</td><td>" << cell(t.M3, "N·mm") << "</td><td>" << cell(t.Coils) << "</td><td>"
      << cell(t.T3) << "</td><td class='text'>" << HtmlEscape(outcome) << "</td><td class='text'>"
      << HtmlEscape(reason) << "</td></tr>";
  }
  s << "</tbody></table></section>";
}

const char* VerdictClass(TVerdict v) {
  return v == TVerdict::Pass           ? "pass"
         : v == TVerdict::Fail         ? "fail"
         : v == TVerdict::OutsideScope ? "scope"
                                       : "open";
}

// Both answers at the top of the page, each saying whose it is.
void VerdictSection(std::ostringstream& s, const TOutcome& o,
                    const std::vector<TStandardShown>& standard) {
  s << "<section><h2>Verdict</h2>";
  if (standard.empty()) {
    s << "<p class='verdict fail'>" << HtmlEscape(VerdictHeadline(o, nullptr, o.Units))
      << "</p></section>";
    return;
  }
  if (o.Command == TCommand::Design && standard.size() > 1) {
    // Each row's verdict stands in the table of the standard's figures;
    // here the first candidate's, and where to find the others.
    s << "<p class='verdict " << VerdictClass(standard.front().Result.Verdict)
      << "'>Row 0: " << HtmlEscape(VerdictHeadline(o, &standard.front().Result, o.Units))
      << "</p><p class='note'>The verdict of every row is the column \"verdict\" of the "
         "EN 13906-3 figures below.</p>";
  } else {
    for (const auto& st : standard) {
      const string head = VerdictHeadline(o, &st.Result, o.Units);
      s << "<p class='verdict " << VerdictClass(st.Result.Verdict) << "'>"
        << (o.Command == TCommand::Design ? "Row " + std::to_string(st.Row) + ": " : string())
        << HtmlEscape(head) << "</p>";
    }
  }
  s << "<p class='note'>The library's answer is its own method, which its hosts rely on; the "
       "EN 13906-3 verdict is worked here from the task alone. A check that could not run says "
       "why and counts as no pass.</p></section>";
}

// The check of that name among a spring's checks, or none.
const TStandardCheck* CheckNamed(const TStandardResult& r, const string& name) {
  for (const TStandardCheck& c : r.Checks)
    if (CheckName(c) == name) return &c;
  return nullptr;
}

const char* StatusClass(const TStandardCheck& c) {
  return c.Status == TCheckStatus::Fail ? "fail" : c.Status == TCheckStatus::Pass ? "pass" : "";
}

void ChecksSection(std::ostringstream& s, const TOutcome& o,
                   const std::vector<TStandardShown>& standard) {
  if (standard.empty()) return;
  const bool design = o.Command == TCommand::Design;
  // Many candidates: their checks as columns of the figures' table, one
  // line a row, and what a check that did not pass says once below.
  const bool matrix = design && standard.size() > 1;
  std::vector<string> names;
  if (matrix)
    for (const auto& st : standard)
      for (const TStandardCheck& c : st.Result.Checks)
        if (string name = CheckName(c); std::find(names.begin(), names.end(), name) == names.end())
          names.push_back(std::move(name));
  // A few checks fit beside the figures; more get a table of their own,
  // so that nothing runs past the page's width.
  constexpr std::size_t kBeside = 5;
  const bool beside = names.size() <= kBeside;
  // The method that spoke names the section, its factor and its share.
  const bool shigley = standard.front().Result.Method == TMethod::Shigley;
  const task::TUnits u = o.Units;
  s << "<section><h2>" << MethodName(standard.front().Result.Method)
    << " figures and checks</h2><table><thead><tr>" << (design ? "<th>row</th>" : "") << "<th>D<br>"
    << UnitIn("mm", u) << "</th><th>w</th><th>" << (shigley ? "K_i" : "q")
    << "</th><th>n_k</th><th>R<br>" << UnitIn("N·mm/°", u)
    << "</th>"
       "<th>"
    << (shigley ? string("allowable")
                : LibraryShortNumber(StandardStaticShare(), 5) + string("·Rm"))
    << "<br>" << UnitIn("N/mm²", u) << "</th><th>wire length<br>" << UnitIn("mm", u)
    << "</th><th>mass<br>" << UnitIn("kg", u)
    << "</th>"
       "<th class='text'>verdict</th>";
  const auto checkHeads = [&] {
    for (const string& n : names) s << "<th class='text'>" << HtmlEscape(n) << "</th>";
  };
  if (beside) checkHeads();
  s << "</tr></thead><tbody>";
  std::ostringstream apart;
  const auto cell = [&](double v, string_view unit = "") {
    return std::isfinite(v) ? In(v, unit, u) : string("–");
  };
  std::vector<string> said, failed;
  for (const auto& st : standard) {
    const TStandardResult& r = st.Result;
    s << "<tr>" << (design ? "<td>" + std::to_string(st.Row) + "</td>" : string()) << "<td>"
      << cell(r.MeanDiameter, "mm") << "</td><td>" << cell(r.Index) << "</td><td>"
      << cell(r.StressFactor) << "</td><td>" << cell(r.ActiveCoils) << "</td><td>"
      << cell(r.Rate, "N·mm/°") << "</td><td>" << cell(r.Allowable, "N/mm²") << "</td><td>"
      << cell(r.WireLength, "mm") << "</td><td>" << cell(r.Mass, "kg")
      << "</td><td class='text verdict " << VerdictClass(r.Verdict) << "'>"
      << (r.Verdict == TVerdict::OutsideScope ? string("outside scope") : VerdictName(r.Verdict))
      << "</td>";
    std::ostringstream& cells = beside ? s : apart;
    if (!beside && !names.empty()) cells << "<tr><td>" << st.Row << "</td>";
    for (const string& n : names) {
      const TStandardCheck* c = CheckNamed(r, n);
      if (c == nullptr) {
        cells << "<td class='text'>–</td>";
        continue;
      }
      // "–" for a check that could not run: its reason follows the table.
      cells << "<td class='text " << StatusClass(*c) << "'>"
            << (c->Status == TCheckStatus::NotChecked ? string("–") : string(StatusName(c->Status)))
            << "</td>";
      if (c->Status == TCheckStatus::Pass) continue;
      // A failure belongs to its row; what could not run is said once.
      if (c->Status == TCheckStatus::Fail) {
        failed.push_back("row " + std::to_string(st.Row) + ": " + CheckSentenceIn(*c, u));
        continue;
      }
      const string line = n + ": " + CheckSentenceIn(*c, u);
      if (std::find(said.begin(), said.end(), line) == said.end()) said.push_back(line);
    }
    if (!beside && !names.empty()) cells << "</tr>";
    s << "</tr>";
  }
  s << "</tbody></table>";
  if (!beside) {
    s << "<table><thead><tr><th>row</th>";
    checkHeads();
    s << "</tr></thead><tbody>" << apart.str() << "</tbody></table>";
  }
  // The fatigue figures and the modulus at temperature, where the task
  // asks for them.
  for (const auto& st : standard) {
    const TStandardResult& r = st.Result;
    if (!std::isfinite(r.FatigueStroke)) continue;
    s << "<p class='note'>" << (design ? "row " + std::to_string(st.Row) + ": " : string())
      << "fatigue stroke " << cell(r.FatigueStroke, "N/mm²") << " of "
      << cell(r.FatiguePermissible, "N/mm²") << " " << UnitIn("N/mm²", u)
      << " permissible, safety factor " << cell(r.FatigueSafety) << " ("
      << HtmlEscape(r.FatigueSource) << ")</p>";
  }
  for (const auto& st : standard) {
    const string bands = ToleranceLine(st.Result, u);
    if (!bands.empty())
      s << "<p class='note'>" << (design ? "row " + std::to_string(st.Row) + ": " : string())
        << HtmlEscape(bands) << " (worst case)</p>";
  }
  if (o.Standard.Temperature)
    s << "<p class='note'>E at " << cell(*o.Standard.Temperature)
      << " °C: " << cell(standard.front().Result.ModulusUsed, "N/mm²") << " " << UnitIn("N/mm²", u)
      << "</p>";
  if (!matrix)
    for (const auto& st : standard) {
      std::istringstream lines(StandardGeometryLines(st.Result, u));
      for (string line; std::getline(lines, line);)
        s << "<p class='note'>" << HtmlEscape(line.substr(line.find_first_not_of(' '))) << "</p>";
    }
  if (!failed.empty()) s << "<p class='note fail'>Failed, row by row:</p>";
  for (const string& line : failed) s << "<p class='note fail'>" << HtmlEscape(line) << "</p>";
  if (!said.empty()) s << "<p class='note'>– not checked; each reason once:</p>";
  for (const string& line : said) s << "<p class='note'>" << HtmlEscape(line) << "</p>";
  if (!matrix) {
    s << "<table><thead><tr><th class='text'>check</th><th class='text'>status</th>"
         "<th>value</th><th>limit</th><th class='text'>unit</th><th class='text'>says</th></tr>"
         "</thead><tbody>";
    for (const auto& st : standard)
      for (const TStandardCheck& c : st.Result.Checks)
        s << "<tr><td class='text'>" << HtmlEscape(CheckName(c)) << "</td><td class='text "
          << StatusClass(c) << "'>" << StatusName(c.Status) << "</td><td>" << cell(c.Value, c.Unit)
          << "</td><td>" << cell(c.Limit, c.Unit) << "</td><td class='text'>"
          << HtmlEscape(UnitIn(c.Unit, u)) << "</td><td class='text'>"
          << HtmlEscape(CheckSentenceIn(c, u)) << "</td></tr>";
    s << "</tbody></table>";
  }
  s << "</section>";
}

// The spring seen from the side, to scale: the body with its coils
// leaning as the winding sense makes them, the legs at either end, the
// arbor through it when one is given, and a bar of 10 mm (half an inch in
// inches).
string SideViewSvg(const TStandardInput& in, const TStandardResult& r, task::TUnits u) {
  const auto length = [&](double v) { return In(v, "mm", u) + " " + UnitIn("mm", u); };
  const double d = in.Wire, D1 = in.OuterDiameter, L = r.BodyFree;
  const double l1 = in.Leg1, l2 = in.Leg2;
  constexpr double W = 680, H = 300, margin = 40;
  const double height = D1 + l1 + l2;
  const double scale = std::min((W - 2 * margin) / std::max(L, 1e-3),
                                (H - 2 * margin - 20) / std::max(height, 1e-3));
  const double x0 = (W - L * scale) / 2, yc = margin + (l1 + D1 / 2) * scale;
  const double top = yc - D1 / 2 * scale, bottom = yc + D1 / 2 * scale;
  const double wire = std::max(d * scale, 0.5);
  std::ostringstream s;
  s << "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 " << U(W) << " " << U(H)
    << "' role='img' aria-label='side view of the spring to scale'>";
  if (in.Arbor && *in.Arbor > 0) {
    const double a = *in.Arbor * scale / 2;
    s << "<rect x='" << U(x0 - 20) << "' y='" << U(yc - a) << "' width='" << U(L * scale + 40)
      << "' height='" << U(2 * a) << "' fill='#e8e8e8' stroke='#666' stroke-dasharray='5 3'/>"
      << "<text x='" << U(x0 - 22) << "' y='" << U(yc + 3)
      << "' font-size='15' text-anchor='end'>arbor " << In(*in.Arbor, "mm", u) << "</text>";
  }
  // Each turn shows one strand in front; a right-hand coil leans like "\"
  // seen from the side with its axis across the page, a left-hand one "/".
  const bool left = in.Winding == TWinding::Left;
  const double pitch = r.Coils > 0 ? (L - d) / r.Coils : 0;
  // A page shows a few hundred strands at most; a count beyond that (or
  // none) draws none rather than overflow.
  const double started = std::isfinite(r.Coils) ? std::ceil(r.Coils) : 0;
  const int turns = started > 0 && started <= 400 ? static_cast<int>(started) : 0;
  for (int i = 0; i < turns; ++i) {
    const double xa = x0 + (d / 2 + i * pitch) * scale;
    const double xb = xa + pitch * scale / 2;
    s << "<line x1='" << U(left ? xb : xa) << "' y1='" << U(top) << "' x2='" << U(left ? xa : xb)
      << "' y2='" << U(bottom) << "' stroke='#1f4e9a' stroke-width='" << U(wire)
      << "' stroke-linecap='round'/>";
  }
  s << "<rect x='" << U(x0) << "' y='" << U(top) << "' width='" << U(L * scale) << "' height='"
    << U(D1 * scale) << "' fill='none' stroke='#444' stroke-width='0.6'/>";
  // The legs leave the body tangentially, one at each end.
  if (l1 > 0)
    s << "<line x1='" << U(x0 + d / 2 * scale) << "' y1='" << U(top) << "' x2='"
      << U(x0 + d / 2 * scale) << "' y2='" << U(top - l1 * scale) << "' stroke='#a04000' "
      << "stroke-width='" << U(wire) << "'/><text x='" << U(x0 + d * scale + 4) << "' y='"
      << U(top - l1 * scale / 2) << "' font-size='15'>leg 1: " << length(l1) << "</text>";
  if (l2 > 0)
    s << "<line x1='" << U(x0 + (L - d / 2) * scale) << "' y1='" << U(bottom) << "' x2='"
      << U(x0 + (L - d / 2) * scale) << "' y2='" << U(bottom + l2 * scale) << "' stroke='#a04000' "
      << "stroke-width='" << U(wire) << "'/><text x='" << U(x0 + (L - d) * scale - 4) << "' y='"
      << U(bottom + l2 * scale / 2) << "' font-size='15' text-anchor='end'>leg 2: " << length(l2)
      << "</text>";
  const double barLength = u == task::TUnits::Si ? 10 : task::RecordValue(0.5, "mm", u);
  const double bar = barLength * scale;
  s << "<line x1='" << U(margin) << "' y1='" << U(H - 12) << "' x2='" << U(margin + bar) << "' y2='"
    << U(H - 12) << "' stroke='#111' stroke-width='2'/><text x='" << U(margin + bar + 4) << "' y='"
    << U(H - 8) << "' font-size='15'>" << length(barLength) << "</text>"
    << "<text x='" << U(W - margin) << "' y='" << U(H - 8) << "' font-size='15' "
    << "text-anchor='end'>D1 " << length(D1) << ", d " << length(d) << ", body " << length(L)
    << ", " << Num(r.Coils) << " coils, "
    << (in.Winding == TWinding::Unknown ? string("winding not given")
                                        : string(WindingName(in.Winding)) + "-hand wound")
    << "</text></svg>";
  return s.str();
}

// Moment against twist by the standard's rate of each spring: candidates
// of one design differ here in wire and coils, so their lines part.
string StandardMomentAngleSvg(const std::vector<TStandardShown>& standard, task::TUnits u) {
  double maxA = 0, maxM = 0;
  const auto end = [](const TStandardResult& r, double& a, double& m) {
    m = std::isfinite(r.LimitMoment) ? r.LimitMoment : 0;
    for (const auto& p : r.Points) m = std::max(m, std::isfinite(p.Moment) ? p.Moment : 0);
    a = std::isfinite(r.Rate) && r.Rate > 0 ? m / r.Rate : 0;
  };
  // The moments plotted in units u; the angles are the same in both.
  const auto moment = [&](double m) { return task::ShownValue(m, "N·mm", u); };
  for (const auto& st : standard) {
    double a = 0, m = 0;
    end(st.Result, a, m);
    maxA = std::max(maxA, a);
    maxM = std::max(maxM, m);
  }
  const TAxis x = MakeAxis(0, maxA, kLeft, kRight, 6);
  const TAxis y = MakeAxis(0, moment(maxM), kBottom, kTop, 5);
  std::ostringstream s;
  s << "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 " << U(kW) << " " << U(kH)
    << "' role='img' aria-label='moment against twist by EN 13906-3'>";
  Frame(s, x, y, "twist angle α = M/R, °", "moment, " + UnitIn("N·mm", u));
  for (std::size_t i = 0; i < standard.size(); ++i) {
    const TStandardResult& r = standard[i].Result;
    double a = 0, m = 0;
    end(r, a, m);
    if (!(a > 0)) continue;
    const string c = Colour(i);
    s << "<g stroke='" << c << "' fill='" << c << "'><title>row " << standard[i].Row << ": R "
      << In(r.Rate, "N·mm/°", u) << " " << UnitIn("N·mm/°", u) << "</title><line x1='" << U(x.At(0))
      << "' y1='" << U(y.At(0)) << "' x2='" << U(x.At(a)) << "' y2='" << U(y.At(moment(m)))
      << "' stroke-width='1.5'/>";
    for (const auto& p : r.Points)
      if (std::isfinite(p.Angle) && std::isfinite(p.Moment))
        s << "<circle cx='" << U(x.At(p.Angle)) << "' cy='" << U(y.At(moment(p.Moment)))
          << "' r='3'/>";
    if (std::isfinite(r.LimitMoment))
      s << "<circle cx='" << U(x.At(r.LimitMoment / r.Rate)) << "' cy='"
        << U(y.At(moment(r.LimitMoment))) << "' r='4' fill='white' stroke-width='1.5'/>";
    s << "</g>";
  }
  s << "</svg>";
  return s.str();
}

// withWarning: a derived row carries a strength-table warning, whose
// meaning the "warning" row gives; without one that row says nothing.
void SourcesSection(std::ostringstream& s, bool withWarning) {
  // Two columns of small print: the formulas are reference, not reading.
  s << "<section><h2>Derived quantities: formulas and sources</h2><div class='sources'>";
  for (const auto& d : DerivedSources()) {
    if (string_view(d.Key) == "warning" && !withWarning) continue;
    s << "<p><span class='key'>" << d.Key << "</span>: " << HtmlEscape(d.Formula)
      << "; <span class='source'>" << HtmlEscape(d.Source) << "</span></p>";
  }
  s << "</div></section>";
}

}  // namespace

std::string SpringSideViewSvg(const TStandardInput& in, const TStandardResult& r, task::TUnits u) {
  return SideViewSvg(in, r, u);
}

std::string HtmlEscape(std::string_view text) {
  string out;
  out.reserve(text.size());
  for (char ch : text) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += ch;
    }
  }
  return out;
}

namespace {
std::vector<double> TrueMasses(const std::vector<TStandardShown>& standard) {
  std::vector<double> m;
  for (const auto& st : standard) m.push_back(st.Result.Mass);
  return m;
}
}  // namespace

std::string ReportHtml(const TOutcome& o, const TReportPage& page) {
  std::vector<TSpringRec> springs;
  for (const TShownSpring& shown : ShownSprings(o)) springs.push_back(*shown.Spring);
  std::vector<TDerived> derived;
  for (const auto& r : springs) derived.push_back(DeriveSpring(r, page.Range));

  std::ostringstream s;
  s << "<!DOCTYPE html>\n<html lang='en'><head><meta charset='utf-8'>"
       "<meta name='viewport' content='width=device-width, initial-scale=1'>"
       "<title>torsvit "
    << CommandName(o.Command) << " report</title><style>" << kStyle << "</style></head><body>";
  s << "<h1>Torsion spring " << CommandName(o.Command);
  if (o.Command == TCommand::User) s << " (" << ModeName(o.Mode) << ")";
  const std::vector<TStandardShown> standard = StandardOutcome(o);
  // The answer that speaks first; the library's own code is one of two.
  const TOverallAnswer answer = OverallAnswer(o, standard);
  s << "</h1><p class='verdict headline " << VerdictClass(answer.Verdict) << "'>"
    << HtmlEscape(answer.Headline) << "</p><p class='result'>The library's result "
    << static_cast<int>(o.Code) << ": " << HtmlEscape(page.ResultText) << " (by its own tests)</p>";
  for (const auto& w : o.Warnings) {
    const string english = EnglishWarning(w);
    s << "<p class='note warn'>" << HtmlEscape(w)
      << (english.empty() ? string() : " (" + HtmlEscape(english) + ")") << "</p>";
  }
  if (o.Code != 0) s << "<p class='result'>" << HtmlEscape(FailureLine(o, o.Units)) << "</p>";
  VerdictSection(s, o, standard);

  TaskSection(s, o, page);
  const bool design = o.Command == TCommand::Design;
  CandidateSection(s, o, design ? "Candidates" : "Spring", springs, derived);
  // The formulas of the derived table right below it.
  bool warned = false;
  for (const TDerived& d : derived) warned = warned || !d.RangeWarning.empty();
  SourcesSection(s, warned);
  // Why these candidates.
  if (design) ExplanationSection(s, o);
  ChecksSection(s, o, standard);
  // The diagrams two a row: each keeps its heading, and ten candidates
  // still print on two pages.
  s << "<div class='figures'>";
  if (!springs.empty()) {
    s << "<section><h2>Moment against twist, the library's figures</h2><figure>"
      << MomentAngleSvg(springs, o.Units)
      << "<figcaption>From the free state to the limit (ring, (T3, M3)); dots: (T1, M1) and "
         "(T2, M2). A design's candidates share one stiffness, so their lines lie on one "
         "another.</figcaption>"
         "</figure></section>";
  }
  // The chart compares the candidates of a walk up the catalogue.
  if (design && !springs.empty()) {
    s << "<section><h2>Mass and limit moment against wire diameter</h2><figure>"
      << MassAndLimitSvg(springs, TrueMasses(standard), o.Units)
      << "<figcaption>True mass ρ·πd²/4 × developed length (dots, left) and M3 (squares, "
         "right); a wire is kept while its M3 exceeds M2 (dashed).</figcaption>"
         "</figure></section>";
  }
  if (!standard.empty()) {
    const TSpringRec* first = design && !springs.empty() ? &springs.front() : nullptr;
    // No body length, no drawing: the figures say why in the checks.
    if ((!design || first != nullptr) && std::isfinite(standard.front().Result.BodyFree)) {
      const TStandardInput in = StandardInputOf(o, first);
      s << "<section><h2>Side view to scale" << (design ? " (row 0)" : "") << "</h2><figure>"
        << SideViewSvg(in, standard.front().Result, o.Units)
        << "<figcaption>Body free, coils leaning as wound, legs and arbor as the task gives "
           "them.</figcaption></figure></section>";
    }
    s << "<section><h2>Moment against twist by EN 13906-3</h2><figure>"
      << StandardMomentAngleSvg(standard, o.Units) << "<figcaption>Each at its rate R = E·d⁴/("
      << LibraryShortNumber(StandardRateDivisor(), 5) << "·D·n_k), up to the moment at "
      << LibraryShortNumber(StandardStaticShare(), 5)
      << "·Rm (ring) where Rm is known; dots: the task's moments.</figcaption></figure></section>";
  }
  s << "</div>";
  s << "<footer>Made by torsvit " << TORSVIT_VERSION << " on " << HtmlEscape(page.RunDate)
    << ": <code>" << HtmlEscape(page.CommandLine)
    << "</code><br>Tables: " << HtmlEscape(o.TablesDir) << "</footer></body></html>\n";
  return s.str();
}

}  // namespace torsvit::cli
