// SPDX-License-Identifier: MIT
// The checks of a spring in service: fatigue by the published shares of
// Rm for a life, the working temperature, the relaxation and the working
// frequency. Each text names the table or rule that speaks.
#include <algorithm>
#include <cmath>
#include <limits>

#include "standard/check_parts.h"
#include "standard/formulas.h"
#include "standard/standard.h"
#include "text/short_number.h"

namespace torsvit {

namespace {

using namespace en13906;
using checks::Compare;
using checks::Named;
using checks::NotAsked;
using checks::NotChecked;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Maximum bending stress for a cycle from zero, as a share of Sut, for
// helical torsion springs as wound (no surging, room temperature), at 10⁵
// and 10⁶ cycles, each row not peened and shot peened.
// Each row names the table and the wires it speaks for, as the check's
// text writes them.
struct TFatigueRow {
  const char* Source;
  double At1e5, At1e6, Peened1e5, Peened1e6;
};
constexpr TFatigueRow kMusicWire = {"Shigley's torsion-spring table, music wire and 302 stainless",
                                    0.53, 0.50, 0.62, 0.60};
constexpr TFatigueRow kOilTempered = {"Shigley's torsion-spring table, oil-tempered wire", 0.55,
                                      0.53, 0.64, 0.60};
constexpr const char* kNoHardDrawn =
    "Shigley's torsion-spring table gives no figure for hard-drawn wire";
constexpr const char* kLongLife =
    "Shigley's torsion-spring table ends at 10⁶ cycles, and no published figure for a longer life "
    "was found";

// Below the first life the sources leave fatigue out: the static stress
// decides.
constexpr const char* kLowCycles =
    "below 10⁴ cycles fatigue need not be taken into account and the static stress decides "
    "(southernsprings.co.uk)";

const TFatigueRow* RowOf(TWireKind kind) {
  switch (kind) {
    case TWireKind::ColdDrawn:
    case TWireKind::Stainless: return &kMusicWire;
    case TWireKind::OilTempered: return &kOilTempered;
    case TWireKind::HardDrawn:
    case TWireKind::Unknown: break;
  }
  return nullptr;
}

}  // namespace

const char* MethodName(TMethod m) { return m == TMethod::Shigley ? "Shigley/SMI" : "EN 13906-3"; }
const char* MethodKey(TMethod m) { return m == TMethod::Shigley ? "shigley" : "en13906"; }

TFatigueShare FatigueShareOf(double cycles, TWireKind kind, bool peened) {
  TFatigueShare s;
  const TFatigueRow* row = RowOf(kind);
  if (!FatigueAsked(cycles)) {
    s.Why = kLowCycles;
  } else if (kind == TWireKind::Unknown) {
    s.Why = "the wire kind is not known (an own strength names no material table)";
  } else if (row == nullptr) {
    s.Why = kNoHardDrawn;
  } else if (cycles > kFatigueTo) {
    s.Why = kLongLife;
  } else {
    const double a = peened ? row->Peened1e5 : row->At1e5;
    const double b = peened ? row->Peened1e6 : row->At1e6;
    // Fewer cycles than the table's first life are held to that life: the
    // safe side, since a shorter life allows more. Between its lives the
    // share runs straight in log N.
    s.Share = cycles <= 1e5 ? a : a + (b - a) * (std::log10(cycles) - 5);
    s.Source = row->Source;
  }
  return s;
}

std::optional<double> FatigueFraction(double cycles, TWireKind kind, bool peened) {
  return FatigueShareOf(cycles, kind, peened).Share;
}

double FatigueCheck(const TCheckBasis& b, std::vector<TStandardCheck>& out) {
  const TStandardInput& in = b.In;
  const TCheckId id = TCheckId::Fatigue;
  if (!FatigueAsked(in.ResursN)) {
    // A life below the table's is a choice of the sources, said as such;
    // a static spring (no life) has no fatigue line at all.
    if (in.ResursN > 0) out.push_back(NotAsked(id, Named("fatigue"), kLowCycles));
    return kNaN;
  }
  const TFatigueShare share = FatigueShareOf(in.ResursN, in.Kind, in.ShotPeened);
  if (b.Top == nullptr) {
    out.push_back(NotChecked(id, Named("fatigue"), "the task gives no working moment"));
  } else if (!b.HasRm) {
    out.push_back(NotChecked(id, Named("fatigue"), b.NoRm));
  } else if (!share.Share) {
    out.push_back(NotChecked(id, Named("fatigue"), share.Why));
  } else if (!b.Geometry) {
    out.push_back(NotChecked(id, Named("fatigue"), b.NoRate));
  } else {
    // The stroke runs between the lowest and the highest working moment;
    // a single working moment is reached from the free spring.
    const std::size_t working = b.Working.size();
    double low = working > 1 ? b.Top->Stress : 0;
    for (const TStandardPoint* p : b.Working)
      if (working > 1) low = std::min(low, p->Stress);
    const double permissible = PermissibleStroke(*share.Share, *in.Rm, low);
    const double stroke = b.Top->Stress - low;
    if (!(permissible > 0) && checks::Finite(permissible)) {
      // A lower stress at or above Rm leaves no stroke at all: a refusal
      // with its reason, not a negative figure to compare with.
      TStandardCheck c = Compare(id, Named("fatigue stroke"), stroke, "<=", kNaN, "N/mm²");
      c.Limit = kNaN;
      c.Status = TCheckStatus::Fail;
      c.Own = "no stroke is permissible for " + checks::Number(in.ResursN) + " cycles" +
              (in.ShotPeened ? ", shot peened" : "") + ": the lower stress " + checks::Number(low) +
              " N/mm² is not below Rm " + checks::Number(*in.Rm) + " N/mm²";
      c.Source = share.Source;
      out.push_back(c);
      return kNaN;
    }
    TStandardCheck c = Compare(id, Named("fatigue stroke"), stroke, "<=", permissible, "N/mm²");
    c.Kind = TReasonKind::FatigueLife;
    c.Figures[0] = in.ResursN;
    c.Peened = in.ShotPeened;
    c.Share = *share.Share;
    c.Source = share.Source;
    out.push_back(c);
    return permissible;
  }
  return kNaN;
}

void FatigueFigures(const std::vector<TStandardCheck>& checks, TStandardResult& r) {
  r.FatigueStroke = kNaN;
  r.FatigueSafety = kNaN;
  r.FatigueSource = {};
  for (const TStandardCheck& c : checks) {
    if (c.Id != TCheckId::Fatigue || !checks::Finite(c.Value)) continue;
    r.FatigueStroke = c.Value;
    // A stroke of nothing has no finite factor: the check passes on its
    // own; no stroke left (no limit) has none either.
    r.FatigueSafety = c.Value > 0 && checks::Finite(c.Limit) ? c.Limit / c.Value : kNaN;
    r.FatigueSource = c.Source;
  }
}

void ServiceChecks(const TCheckBasis& b, std::vector<TStandardCheck>& out) {
  const TStandardInput& in = b.In;
  if (in.Temperature) {
    if (!in.MaxServiceTemperature) {
      out.push_back(NotChecked(TCheckId::Temperature, Named("service temperature"),
                               "the wire's highest service temperature is not known (the "
                               "strength tables give none; a named grade does)"));
    } else {
      TStandardCheck c = Compare(TCheckId::Temperature, Named("working temperature"),
                                 *in.Temperature, "<=", *in.MaxServiceTemperature, "°C");
      c.Reason = "the grade's highest service temperature";
      out.push_back(c);
    }
    out.push_back(NotAsked(TCheckId::Relaxation, Named("relaxation"),
                           "no published relaxation figures for torsion springs were found"));
  }
  if (in.Frequency) {
    TStandardCheck c = NotChecked(TCheckId::Frequency, Named("natural frequency"), {});
    c.Kind = TReasonKind::Frequency;
    c.Figures[0] = *in.Frequency;
    out.push_back(c);
  }
}

}  // namespace torsvit
