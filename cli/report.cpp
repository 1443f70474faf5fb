#include "report.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "explain.h"
#include "fields.h"
#include "output.h"
#include "task.h"

namespace torsvit::cli {

namespace {

using std::string;

// Print-friendly: black text, thin rules, nothing that needs a screen.
constexpr const char* kStyle = R"(
@page { size: A4 portrait; margin: 14mm 12mm; }
body { font-family: "DejaVu Sans", Arial, Helvetica, sans-serif; font-size: 10pt; color: #111;
       margin: 0 auto; max-width: 190mm; padding: 6mm 0; }
h1 { font-size: 16pt; margin: 0 0 2mm; }
h2 { font-size: 12pt; margin: 6mm 0 2mm; border-bottom: 1px solid #888; break-after: avoid; }
p.note, p.result { margin: 1mm 0; }
p.note { font-size: 8.5pt; }
table { border-collapse: collapse; width: 100%; font-size: 8pt; margin: 1mm 0 2mm; }
thead { display: table-header-group; }
tr { break-inside: avoid; }
th, td { border: 1px solid #aaa; padding: 0.6mm 1.2mm; text-align: right; vertical-align: top; }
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
footer { margin-top: 6mm; font-size: 7.5pt; color: #444; }
@media print { body { padding: 0; max-width: none; } h2 { break-after: avoid; } }
)";

string Num(double v, int digits = 5) { return ShortNumber(v, digits); }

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
constexpr double kLeft = 64, kRight = 616, kTop = 16, kBottom = 330;

void Frame(std::ostringstream& s, const TAxis& x, const TAxis& y, const string& xLabel,
           const string& yLabel) {
  Ticks(x, [&](double v) {
    s << "<line x1='" << U(x.At(v)) << "' y1='" << U(kTop) << "' x2='" << U(x.At(v)) << "' y2='"
      << U(kBottom) << "' stroke='#ddd'/>"
      << "<text x='" << U(x.At(v)) << "' y='" << U(kBottom + 14)
      << "' font-size='10' text-anchor='middle'>" << Num(v) << "</text>";
  });
  Ticks(y, [&](double v) {
    s << "<line x1='" << U(kLeft) << "' y1='" << U(y.At(v)) << "' x2='" << U(kRight) << "' y2='"
      << U(y.At(v)) << "' stroke='#ddd'/>"
      << "<text x='" << U(kLeft - 4) << "' y='" << U(y.At(v) + 3)
      << "' font-size='10' text-anchor='end'>" << Num(v) << "</text>";
  });
  s << "<rect x='" << U(kLeft) << "' y='" << U(kTop) << "' width='" << U(kRight - kLeft)
    << "' height='" << U(kBottom - kTop) << "' fill='none' stroke='#444'/>"
    << "<text x='" << U((kLeft + kRight) / 2) << "' y='" << U(kBottom + 30)
    << "' font-size='11' text-anchor='middle'>" << HtmlEscape(xLabel) << "</text>"
    << "<text x='14' y='" << U((kTop + kBottom) / 2) << "' font-size='11' text-anchor='middle'"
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

string MomentAngleSvg(const std::vector<TSpringRec>& springs) {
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
  Frame(s, x, y, "twist angle, °", "moment, N·mm");
  if (!springs.empty()) {
    // The working moments are the task's, the same for every candidate.
    const TSpringRec& first = springs.front();
    for (const auto& [m, name] : {std::pair{first.M1, "M1"}, std::pair{first.M2, "M2"}}) {
      if (!(m > 0) || !std::isfinite(m)) continue;
      s << "<line x1='" << U(kLeft) << "' y1='" << U(y.At(m)) << "' x2='" << U(kRight) << "' y2='"
        << U(y.At(m)) << "' stroke='#777' stroke-dasharray='4 3'/>"
        << "<text x='" << U(kRight - 3) << "' y='" << U(y.At(m) - 3)
        << "' font-size='10' text-anchor='end' fill='#555'>" << name << "</text>";
    }
  }
  if (x.Hi >= 360) {
    s << "<line x1='" << U(x.At(360)) << "' y1='" << U(kTop) << "' x2='" << U(x.At(360)) << "' y2='"
      << U(kBottom) << "' stroke='#b33' stroke-dasharray='2 3'/>"
      << "<text x='" << U(x.At(360) - 3) << "' y='" << U(kTop + 12)
      << "' font-size='10' text-anchor='end' fill='#b33'>one turn</text>";
  }
  for (std::size_t i = 0; i < springs.size(); ++i) {
    const TSpringRec& r = springs[i];
    if (!Plottable(r)) continue;
    const string c = Colour(i);
    s << "<g stroke='" << c << "' fill='" << c << "'><title>Dpr1 " << Num(r.Dpr1)
      << " mm</title><line x1='" << U(x.At(0)) << "' y1='" << U(y.At(0)) << "' x2='"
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

string MassAndLimitSvg(const std::vector<TSpringRec>& all, const char* massUnit) {
  std::vector<TSpringRec> springs;
  for (const auto& r : all)
    if (Plottable(r)) springs.push_back(r);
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
  Frame(s, x, mass, "wire diameter Dpr1, mm", string("mass, ") + massUnit);
  // The limit moment on its own scale at the right.
  Ticks(moment, [&](double v) {
    s << "<text x='" << U(kRight + 4) << "' y='" << U(moment.At(v) + 3)
      << "' font-size='10' fill='#a04000'>" << Num(v) << "</text>";
  });
  s << "<text x='" << U(kW - 8) << "' y='" << U((kTop + kBottom) / 2)
    << "' font-size='11' text-anchor='middle' fill='#a04000' transform='rotate(90 " << U(kW - 8)
    << " " << U((kTop + kBottom) / 2) << ")'>limit moment M3, N·mm</text>";
  const double m2 = springs.empty() ? 0 : springs.front().M2;
  if (m2 > 0)
    s << "<line x1='" << U(kLeft) << "' y1='" << U(moment.At(m2)) << "' x2='" << U(kRight)
      << "' y2='" << U(moment.At(m2)) << "' stroke='#a04000' stroke-dasharray='4 3'/>"
      << "<text x='" << U(kRight - 4) << "' y='" << U(moment.At(m2) + 12)
      << "' font-size='10' text-anchor='end' fill='#a04000'>M2: M3 must exceed it</text>";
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
  s << "<g font-size='10'><circle cx='" << U(kLeft + 14) << "' cy='" << U(kTop + 12)
    << "' r='3' fill='#1f4e9a'/><text x='" << U(kLeft + 22) << "' y='" << U(kTop + 15)
    << "'>mass</text><rect x='" << U(kLeft + 61) << "' y='" << U(kTop + 9)
    << "' width='6' height='6' fill='#a04000'/><text x='" << U(kLeft + 72) << "' y='"
    << U(kTop + 15) << "'>limit moment M3</text></g>";
  s << "</svg>";
  return s.str();
}

string FieldValue(const void* rec, const TField& f) {
  switch (f.Kind) {
    case TKind::Double: return Num(GetDouble(rec, f), 8);
    case TKind::Int: return std::to_string(GetInt(rec, f));
    case TKind::Bool: return GetBool(rec, f) ? "1" : "0";
    case TKind::String: return RecStringUtf8(GetString(rec, f));
  }
  return "";
}

bool FieldIsSet(const void* rec, const TField& f) {
  switch (f.Kind) {
    case TKind::Double: return GetDouble(rec, f) != 0;
    case TKind::Int: return GetInt(rec, f) != 0;
    case TKind::Bool: return GetBool(rec, f);
    case TKind::String: return GetString(rec, f).Length != 0;
  }
  return false;
}

void TaskSection(std::ostringstream& s, const TOutcome& o, const TReportPage& page) {
  s << "<h2>Task</h2><table><thead><tr><th class='text'>field</th><th>value</th>"
       "<th class='text'>unit</th><th class='text'>meaning</th></tr></thead><tbody>";
  for (const TField& f : InputFields()) {
    if (!page.Given.count(f.Name) && !FieldIsSet(&o.Input, f)) continue;
    s << "<tr><td class='text'>" << f.Name << "</td><td>" << HtmlEscape(FieldValue(&o.Input, f))
      << "</td><td class='text'>" << f.Unit << "</td><td class='text'>" << HtmlEscape(f.Meaning)
      << "</td></tr>";
  }
  s << "</tbody></table>";
}

const char* Unit(const char* name) {
  const TField* f = FindField(SpringFields(), name);
  return f != nullptr ? f->Unit : "";
}

void CandidateSection(std::ostringstream& s, const char* heading,
                      const std::vector<TSpringRec>& springs,
                      const std::vector<TDerived>& derived) {
  static constexpr const char* kOwn[] = {"Dpr1", "N_Spire", "Ghd", "M3",        "T1",         "T2",
                                         "T3",   "Coef_Z",  "Ho",  "Lr_Spring", "Mass_Spring"};
  s << "<h2>" << heading << "</h2>";
  if (springs.empty()) {
    s << "<p class='note'>No candidate.</p>";
    return;
  }
  const auto rowCell = [&](std::size_t i) {
    return "<td><span style='color:" + Colour(i) + "'>■</span> " + std::to_string(i) + "</td>";
  };
  s << "<table><thead><tr><th>row</th>";
  for (const char* n : kOwn) s << "<th>" << n << "<br>" << Unit(n) << "</th>";
  s << "</tr></thead><tbody>";
  for (std::size_t i = 0; i < springs.size(); ++i) {
    s << "<tr>" << rowCell(i);
    for (const char* n : kOwn)
      s << "<td>" << Num(GetDouble(&springs[i], *FindField(SpringFields(), n))) << "</td>";
    s << "</tr>";
  }
  s << "</tbody></table>";

  s << "<p class='note'>Derived here from each row, not returned by the library (formulas and "
       "sources at the end): the index c = D1/Dpr1 - 1 and its factor K, the bending stress σ "
       "and its share of the allowable stress A at the working moments, the inner diameter D_i "
       "and the body length L when wound up to T2 and T3, and the work W from M1 to M2.</p>";
  s << "<table class='derived'><thead><tr><th>row</th>";
  for (const TDerivedColumn& c : DerivedColumns())
    if (c.InPage)
      s << "<th class='derived'>" << c.Heading << (*c.Unit ? "<br>" : "") << c.Unit << "</th>";
  s << "</tr></thead><tbody>";
  for (std::size_t i = 0; i < springs.size(); ++i) {
    s << "<tr>" << rowCell(i);
    for (const TDerivedColumn& c : DerivedColumns())
      if (c.InPage) {
        const double v = c.Value(derived[i]);
        s << "<td class='derived'>" << (std::isfinite(v) ? Num(v, 4) : "–") << "</td>";
      }
    s << "</tr>";
  }
  s << "</tbody></table>";
  std::set<string> warnings;
  for (const auto& d : derived)
    if (!d.RangeWarning.empty()) warnings.insert(d.RangeWarning);
  for (const auto& w : warnings)
    s << "<p class='note warn'>Strength table: " << HtmlEscape(w) << "</p>";
}

void ExplanationSection(std::ostringstream& s, const TOutcome& o) {
  const TExplanation e = ExplainDesign(o.Trials, o.Repeats);
  s << "<h2>Why the search ended here</h2><p class='note'>" << HtmlEscape(e.Ending) << "</p>";
  if (e.Rows.empty()) return;
  s << "<table><thead><tr><th>trial</th><th>Dpr1<br>mm</th><th>index</th><th>K</th>"
       "<th>A<br>N/mm²</th><th>M3<br>N·mm</th><th>coils</th><th>T3<br>°</th>"
       "<th class='text'>outcome</th><th class='text'>reason</th></tr></thead><tbody>";
  const auto cell = [](double v) { return v != 0 ? Num(v) : string("–"); };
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
    s << "<tr" << cls << "><td>" << t.Number << "</td><td>" << cell(t.Wire) << "</td><td>"
      << cell(t.Index) << "</td><td>" << cell(t.K) << "</td><td>" << cell(t.Allowable)
      << "</td><td>" << cell(t.M3) << "</td><td>" << cell(t.Coils) << "</td><td>" << cell(t.T3)
      << "</td><td class='text'>" << HtmlEscape(outcome) << "</td><td class='text'>"
      << HtmlEscape(reason) << "</td></tr>";
  }
  s << "</tbody></table>";
}

void SourcesSection(std::ostringstream& s) {
  s << "<h2>Derived quantities: formulas and sources</h2><table><thead><tr>"
       "<th class='text'>quantity</th><th class='text'>formula</th><th class='text'>source</th>"
       "</tr></thead><tbody>";
  for (const auto& d : DerivedSources())
    s << "<tr><td class='text'>" << d.Key << "</td><td class='text'>" << HtmlEscape(d.Formula)
      << "</td><td class='text'>" << HtmlEscape(d.Source) << "</td></tr>";
  s << "</tbody></table>";
}

}  // namespace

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
  s << "</h1><p class='result'>Result " << static_cast<int>(o.Code) << ": "
    << HtmlEscape(page.ResultText) << "</p>";
  for (const auto& w : o.Warnings) s << "<p class='note warn'>" << HtmlEscape(w) << "</p>";

  TaskSection(s, o, page);
  const bool design = o.Command == TCommand::Design;
  CandidateSection(s, design ? "Candidates" : "Spring", springs, derived);
  if (!springs.empty()) {
    s << "<h2>Moment against twist</h2><figure>" << MomentAngleSvg(springs)
      << "<figcaption>Each spring's line runs from the free state to its limit moment "
         "(ring, (T3, M3)); the dots are its working points (T1, M1) and (T2, M2).</figcaption>"
         "</figure>";
  }
  // The chart compares the candidates of a walk up the catalogue.
  if (design && !springs.empty()) {
    s << "<h2>Mass and limit moment against wire diameter</h2><figure>"
      << MassAndLimitSvg(springs, Unit("Mass_Spring"))
      << "<figcaption>Mass (dots, left scale) and limit moment M3 (squares, right scale) of each "
         "candidate; a wire is kept only while its M3 exceeds M2 (dashed).</figcaption>"
         "</figure>";
  }
  if (design) ExplanationSection(s, o);
  SourcesSection(s);
  s << "<footer>Made by: <code>" << HtmlEscape(page.CommandLine)
    << "</code><br>Tables: " << HtmlEscape(o.TablesDir) << "</footer></body></html>\n";
  return s.str();
}

}  // namespace torsvit::cli
