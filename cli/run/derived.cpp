// SPDX-License-Identifier: MIT
#include "run/derived.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "io/jsontext.h"
#include "io/texttable.h"
#include "run/explain.h"
#include "run/shown_units.h"

namespace torsvit::cli {

namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
constexpr double kDegree = 3.14159265358979323846 / 180;

// The pages behind each source, in full: data/derived/SOURCES.md.
constexpr TDerivedSource kSources[] = {
    {"K", "", "K(c), c = D1/Dpr1 - 1",
     "the library's correction factor table, as its calculations take it"},
    {"allowable", "N/mm²", "A = K·32·M3/(π·Dpr1³)",
     "the library's limit moment M3 = π/32·Dpr1³·A/K solved for A (a design row stores it as Ghd)"},
    {"sigma", "N/mm²", "σ = K·32·M/(π·Dpr1³) at M1, M2, M3",
     "bending stress of a helical torsion spring, 32M/(πd³) (eng-calculations.com, helical "
     "torsion spring round), times the library's K"},
    {"ratio", "", "σ/A at M1, M2, M3", "the two lines above"},
    {"Di", "mm", "D_i(φ) = (D1 - Dpr1)·n/(n + φ/360) - Dpr1, n = N_Spire, φ = 0, T2, T3",
     "wound up by φ the spring gains φ/360 coils of the same wire, so its mean diameter "
     "shrinks as D·n = D(φ)·(n + φ/360); inner diameter = mean diameter - wire (Newcomb "
     "Spring, mean helical spring coil diameter; neutrondb.com, coil diameter change)"},
    {"L", "mm", "L(φ) = (N_Spire + φ/360)·T, φ = T2, T3",
     "wound up by φ, the body gains φ/360 coils: L = d(N + 1 + θ) for close-wound coils "
     "(Newcomb Spring, torsion spring length), here at the library's pitch T and body length "
     "Ho = N_Spire·T"},
    {"work", "N·mm", "W = (M1 + M2)/2·(T2 - T1)·π/180",
     "energy of a linear spring, M·φ/2 with φ in radians (eng-calculations.com, helical "
     "torsion spring round), taken between the working points"},
    {"warning", "", "Dpr1 below the first or above the last \"DPR\" of the strength table",
     "the library's strength lookup then takes that end row's \"RM\""},
};

}  // namespace

std::span<const TDerivedSource> DerivedSources() { return kSources; }

double WoundInnerDiameter(double D1, double Dpr1, double n, double phi) {
  const double coils = n + phi / 360;
  if (!(n > 0) || !(coils > 0)) return kNone;
  return StandardInnerDiameterAt(D1, Dpr1, n, phi);
}

std::optional<TStrengthRange> StrengthRangeFor(TPlatform& p, const std::string& dir,
                                               const TInputRec& task) {
  const auto file = StrengthTableOf(task);
  if (!file) return std::nullopt;
  auto bytes = p.ReadWholeFile(dir + *file);
  TTableView t;
  if (!bytes || !t.Open(std::move(*bytes)) || t.RecordCount() == 0) return std::nullopt;
  TStrengthRange range{*file, t.Number(1, "DPR"), 0};
  // The record the lookup ends on for a wire above every listed one.
  range.Last = t.Number(t.Locate("DPR", std::numeric_limits<double>::infinity()), "DPR");
  return range;
}

TDerived DeriveSpring(const TSpringRec& r, const std::optional<TStrengthRange>& range) {
  TDerived d;
  d.Index = LibrarySpringIndex(r);
  d.K = LibraryStressFactor(d.Index);
  const double perMoment =
      d.K > 0 ? d.K * BendingStressPerMoment(r.Dpr1) : kNone;  // stress per N·mm
  const double moments[3] = {r.M1, r.M2, r.M3};
  d.Allowable = r.M3 * perMoment;
  for (int i = 0; i < 3; ++i) {
    d.Stress[i] = moments[i] * perMoment;
    d.StressRatio[i] = d.Allowable > 0 ? d.Stress[i] / d.Allowable : kNone;
  }

  d.InnerFree = WoundInnerDiameter(r.D1, r.Dpr1, r.N_Spire, 0);
  d.InnerT2 = WoundInnerDiameter(r.D1, r.Dpr1, r.N_Spire, r.T2);
  d.InnerT3 = WoundInnerDiameter(r.D1, r.Dpr1, r.N_Spire, r.T3);
  d.BodyT2 = (r.N_Spire + r.T2 / 360) * r.T;
  d.BodyT3 = (r.N_Spire + r.T3 / 360) * r.T;
  d.Work = r.M2 > r.M1 && r.T2 > r.T1 ? (r.M1 + r.M2) / 2 * (r.T2 - r.T1) * kDegree : kNone;

  if (range && r.Dpr1 > kAbsent && (r.Dpr1 < range->First || r.Dpr1 > range->Last)) {
    const bool below = r.Dpr1 < range->First;
    d.RangeWarning = "wire " + ShortNumber(r.Dpr1) + " mm lies " + (below ? "below" : "above") +
                     " the range of " + range->File + " (" + ShortNumber(range->First) + " to " +
                     ShortNumber(range->Last) + " mm): its strength is that of the " +
                     (below ? "first" : "last") + " row, " +
                     ShortNumber(below ? range->First : range->Last) + " mm";
  }
  return d;
}

std::vector<TDerived> DeriveOutcome(const TOutcome& o) {
  return DeriveOutcome(o, SystemPlatform());
}

std::vector<TDerived> DeriveOutcome(const TOutcome& o, TPlatform& tables) {
  std::vector<TDerived> all;
  const std::vector<TShownSpring> shown = ShownSprings(o);
  if (shown.empty()) return all;
  const auto range = StrengthRangeFor(tables, o.TablesDir, o.Input);
  for (const TShownSpring& s : shown) all.push_back(DeriveSpring(*s.Spring, range));
  return all;
}

namespace {
constexpr TDerivedColumn kColumns[] = {
    {"c", "", "c", [](const TDerived& d) { return d.Index; }, false, false, true},
    {"K", "", "K", [](const TDerived& d) { return d.K; }, true, true, true},
    {"allowable", "N/mm²", "A", [](const TDerived& d) { return d.Allowable; }, false, true, false},
    {"sigma_M1", "N/mm²", "σ at M1", [](const TDerived& d) { return d.Stress[0]; }, true, true,
     true},
    {"sigma_M2", "N/mm²", "σ at M2", [](const TDerived& d) { return d.Stress[1]; }, true, true,
     true},
    {"sigma_M3", "N/mm²", "σ at M3", [](const TDerived& d) { return d.Stress[2]; }, true, true,
     true},
    {"ratio_M1", "", "σ/A at M1", [](const TDerived& d) { return d.StressRatio[0]; }, true, true,
     true},
    {"ratio_M2", "", "σ/A at M2", [](const TDerived& d) { return d.StressRatio[1]; }, true, true,
     true},
    {"ratio_M3", "", "σ/A at M3", [](const TDerived& d) { return d.StressRatio[2]; }, false, true,
     false},
    {"Di_free", "mm", "D_i free", [](const TDerived& d) { return d.InnerFree; }, true, true, true},
    {"Di_T2", "mm", "D_i at T2", [](const TDerived& d) { return d.InnerT2; }, true, true, true},
    {"Di_T3", "mm", "D_i at T3", [](const TDerived& d) { return d.InnerT3; }, true, true, true},
    {"L_T2", "mm", "L at T2", [](const TDerived& d) { return d.BodyT2; }, true, true, true},
    {"L_T3", "mm", "L at T3", [](const TDerived& d) { return d.BodyT3; }, true, true, true},
    {"work", "N·mm", "W", [](const TDerived& d) { return d.Work; }, true, true, true},
};
}  // namespace

std::span<const TDerivedColumn> DerivedColumns() { return kColumns; }

bool DerivedNotComputed(const TOutcome& o, std::string_view key) {
  // The verification has no M2 and no T2: what is worked from them would
  // be figures of a moment nobody gave.
  if (o.Command != TCommand::Verify) return false;
  return key == "sigma_M2" || key == "ratio_M2" || key == "Di_T2" || key == "L_T2" || key == "work";
}

std::string DerivedText(const TOutcome& o) {
  const std::vector<TShownSpring> shown = ShownSprings(o);
  if (shown.empty()) return "";
  const std::vector<TDerived> derived = DeriveOutcome(o);
  const bool design = o.Command == TCommand::Design;
  TTable t;
  if (design) {
    t.Names.push_back("row");
    t.Units.push_back("");
  }
  for (const TDerivedColumn& c : kColumns)
    if (c.InText) {
      t.Names.push_back(c.Key);
      t.Units.push_back(c.Unit);
    }
  std::vector<std::string> warnings;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const TDerived& d = derived[i];
    std::vector<std::string>& row = t.Rows.emplace_back();
    if (design) row.push_back(std::to_string(shown[i].Row));
    for (const TDerivedColumn& c : kColumns)
      if (c.InText) {
        const double v = c.Value(d);
        row.push_back(DerivedNotComputed(o, c.Key) ? "–"
                      : std::isfinite(v)           ? TableFigure(v, o.Units)
                                                   : "-");
      }
    if (!d.RangeWarning.empty() &&
        std::find(warnings.begin(), warnings.end(), d.RangeWarning) == warnings.end())
      warnings.push_back(d.RangeWarning);
  }
  ShowInUnits(t, o.Units);
  std::string out = "\nDerived here, not returned by the library:\n" + RenderTable(t);
  for (const auto& s : kSources)
    if (std::string_view(s.Key) != "warning")  // each warning says what it means
      out += std::string("  ") + s.Key + ": " + s.Formula + "; " + s.Source + "\n";
  for (const auto& w : warnings) out += "warning: " + w + "\n";
  return out;
}

void AppendDerivedJson(const TDerived& d, std::string& out) {
  // JSON has no NaN: a quantity the spring does not have is null.
  TJsonObject j(out);
  for (const TDerivedColumn& c : kColumns)
    if (c.InJson) AppendJsonDouble(j.Key(c.Key), c.Value(d));
  if (!d.RangeWarning.empty()) AppendJsonString(j.Key("warning"), d.RangeWarning);
}

nlohmann::ordered_json DerivedJson(const TDerived& d) {
  std::string text;
  AppendDerivedJson(d, text);
  return nlohmann::ordered_json::parse(text);
}

const std::string& DerivedSourcesText() {
  static const std::string text = [] {
    std::string out = "[";
    for (const auto& s : kSources) {
      if (out.size() > 1) out += ',';
      TJsonObject j(out);
      AppendJsonString(j.Key("key"), s.Key);
      AppendJsonString(j.Key("unit"), s.Unit);
      AppendJsonString(j.Key("formula"), s.Formula);
      AppendJsonString(j.Key("source"), s.Source);
    }
    return out + "]";
  }();
  return text;
}

nlohmann::ordered_json DerivedSourcesJson() {
  return nlohmann::ordered_json::parse(DerivedSourcesText());
}

}  // namespace torsvit::cli
