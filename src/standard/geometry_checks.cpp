// SPDX-License-Identifier: MIT
// The checks of a spring's geometry beside its stress: the standard's
// scope, the housing around a spring that opens, the legs' bends and the
// free angle between the legs.
#include <algorithm>
#include <cmath>

#include "standard/check_parts.h"
#include "standard/formulas.h"
#include "standard/standard.h"

namespace torsvit {

using namespace checks;
using namespace en13906;

namespace {

constexpr const char* kNoWorkingMoment = "the task gives no working moment";

}  // namespace

TStandardCheck OpeningJudged(const TCheckBasis& b, TStandardCheck c) {
  if (!b.Opening) return c;
  if (c.Status == TCheckStatus::Fail) {
    c.Reason = "above even the allowable of a load that closes the coils";
  } else if (c.Status == TCheckStatus::Pass) {
    c.Status = TCheckStatus::NotChecked;
    c.Kind = TReasonKind::OpeningWithin;
  }
  return c;
}

void ScopeChecks(const TCheckBasis& b, std::vector<TStandardCheck>& out) {
  // The scope is the standard's; the second method speaks of none.
  if (b.In.Method == TMethod::Shigley) return;
  const TCheckId id = TCheckId::Scope;
  // The wire and the coils are shown where they leave the scope (or are
  // not known); inside it they stand behind the index check, which every
  // verdict shows, and keep a design's table of checks narrow.
  const auto outside = [&](TStandardCheck c) {
    if (c.Status == TCheckStatus::Pass) return;
    if (c.Status == TCheckStatus::Fail) c.Reason = kOutsideScope;
    out.push_back(std::move(c));
  };
  if (Positive(b.In.Wire))
    outside(Compare(id, Named("wire diameter"), b.In.Wire, "<=", kScopeWireMax, "mm"));
  // Without coils the rate is missing too, and its checks say why.
  if (Positive(b.R.Coils))
    outside(Compare(id, Named("body coils"), b.R.Coils, ">=", kScopeCoilsMin, ""));
}

void BoreCheck(const TCheckBasis& b, std::vector<TStandardCheck>& out) {
  if (!b.In.Bore) return;
  const TCheckId id = TCheckId::Bore;
  // A closing load shrinks the coils, so the free spring is the widest;
  // an opening one widens them most at the largest working moment.
  TStandardCheck c;
  if (!b.Opening)
    c = Compare(id, Named("outer diameter free"), b.R.OuterFree, "<=", *b.In.Bore, "mm");
  else if (b.Top == nullptr)
    c = NotChecked(id, Named("outer diameter in the bore"), kNoWorkingMoment);
  else if (!Finite(b.Top->OuterDiameter))
    c = NotChecked(id, Named("outer diameter in the bore"),
                   b.NoRate.empty() ? "the load unwinds more turns than the body has" : b.NoRate);
  else
    c = Compare(id, Named("outer diameter at ", b.Top->Name), b.Top->OuterDiameter,
                "<=", *b.In.Bore, "mm");
  if (c.Status != TCheckStatus::NotChecked) c.Reason = "no margin: none published";
  out.push_back(c);
}

void LegStressCheck(const TCheckBasis& b, std::vector<TStandardCheck>& out) {
  if (!b.In.LegRadius[0] && !b.In.LegRadius[1]) return;
  const TCheckId id = TCheckId::LegStress;
  if (b.Top == nullptr)
    out.push_back(NotChecked(id, Named("leg stress"), kNoWorkingMoment));
  else if (!b.HasRm)
    out.push_back(NotChecked(id, Named("leg stress at ", b.Top->Name), b.NoRm));
  else if (!b.Geometry)
    out.push_back(NotChecked(id, Named("leg stress at ", b.Top->Name), b.NoRate));
  else
    out.push_back(OpeningJudged(b, Compare(id, Named("leg stress at ", b.Top->Name),
                                           b.Top->LegStress, "<=", b.R.Allowable, "N/mm²")));
}

void LegAngleCheck(const TCheckBasis& b, std::vector<TStandardCheck>& out) {
  if (!b.In.LegAngle) return;
  const TCheckId id = TCheckId::LegAngle;
  const TCheckName name = Named("coils' leg angle off LegAngle ");
  if (!Finite(b.R.LegAngleOfCoils)) {
    TStandardCheck c = NotChecked(id, name, b.NoRate.empty() ? "no coil count" : b.NoRate);
    c.NameFigure = *b.In.LegAngle;
    out.push_back(c);
    return;
  }
  // The angles are the same leg positions a whole turn apart.
  const double apart = std::fmod(std::fabs(b.R.LegAngleOfCoils - *b.In.LegAngle), 360.0);
  const double off = std::min(apart, 360 - apart);
  TStandardCheck c = Compare(id, name, off, "<=", kLegAngleTolerance, "°");
  c.NameFigure = *b.In.LegAngle;
  c.Kind = TReasonKind::LegAngle;
  c.Figures[0] = b.R.Coils;
  c.Figures[1] = b.R.LegAngleOfCoils;
  out.push_back(c);
}

}  // namespace torsvit
