// SPDX-License-Identifier: MIT
// The load's direction, the bore, the standard's scope, the legs' bends
// and the free leg angle: figures against a table worked out apart from
// the code (tests/standard/expected.py geometry), each check on both
// sides of its limit.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "standard/standard.h"

namespace torsvit {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kJust = 1 + 1e-9;

struct TGeometryCase {
  double d, D1, n, l1, l2, E, gap, M, opening, r1, r2;
  double angle, inner, outer, body, plain, f1, f2, leg, inside, legAngle;
};

constexpr TGeometryCase kCases[] = {
#include "standard/geometry_cases.inc"
};

TStandardInput InputOf(const TGeometryCase& c) {
  TStandardInput in;
  in.Wire = c.d;
  in.OuterDiameter = c.D1;
  in.Coils = c.n;
  in.Leg1 = c.l1;
  in.Leg2 = c.l2;
  in.E = c.E;
  in.Gap = c.gap;
  in.Rm = 1800;
  in.M[2] = c.M;
  in.Load = c.opening != 0 ? TLoadDirection::Opening : TLoadDirection::Closing;
  if (c.r1 >= 0) in.LegRadius[0] = c.r1;
  if (c.r2 >= 0) in.LegRadius[1] = c.r2;
  return in;
}

void Near(double want, double got, const char* what) {
  if (std::isnan(want)) {
    EXPECT_TRUE(std::isnan(got)) << what;
    return;
  }
  EXPECT_NEAR(got, want, 1e-12 * std::max(1.0, std::fabs(want))) << what;
}

const TStandardCheck* Find(const TStandardResult& r, const std::string& name) {
  for (const TStandardCheck& c : r.Checks)
    if (CheckName(c) == name) return &c;
  return nullptr;
}

TCheckStatus StatusOf(const TStandardInput& in, const std::string& name) {
  const TStandardResult r = StandardVerdict(in);
  const TStandardCheck* c = Find(r, name);
  EXPECT_NE(c, nullptr) << name;
  return c == nullptr ? TCheckStatus::NotChecked : c->Status;
}

TEST(GeometryFigures, MatchTheIndependentlyWorkedTable) {
  for (const TGeometryCase& c : kCases) {
    SCOPED_TRACE("wire " + std::to_string(c.d) + ", D1 " + std::to_string(c.D1));
    const TStandardResult r = StandardVerdict(InputOf(c));
    ASSERT_EQ(r.Points.size(), 1u);
    const TStandardPoint& p = r.Points[0];
    Near(c.angle, p.Angle, "angle");
    Near(c.inner, p.InnerDiameter, "inner diameter");
    Near(c.outer, p.OuterDiameter, "outer diameter");
    Near(c.body, p.BodyLength, "body length");
    Near(c.plain, p.PlainStress, "stress at q = 1");
    Near(c.f1, r.LegFactor[0], "leg 1 factor");
    Near(c.f2, r.LegFactor[1], "leg 2 factor");
    Near(c.leg, p.LegStress, "leg stress");
    Near(c.legAngle, r.LegAngleOfCoils, "leg angle of the coils");
    bool outside = false;
    for (const TStandardCheck& k : r.Checks)
      outside = outside || (IsScopeCheck(k.Id) && k.Status == TCheckStatus::Fail);
    EXPECT_EQ(outside, c.inside == 0);
  }
}

// 1 mm wire, 10 mm outside, 6.25 coils: index 9, inside the scope; at
// 40 N·mm a third of the allowable.
TStandardInput Clip() {
  TStandardInput in;
  in.Wire = 1;
  in.OuterDiameter = 10;
  in.Coils = 6.25;
  in.E = 206000;
  in.Rm = 2000;
  in.M[1] = 20;
  in.M[2] = 40;
  return in;
}

TEST(GeometryChecks, TheScopesLimitsAreInsideAndBeyondThemNoPass) {
  struct {
    const char* what;
    double d, D1, n;
    const char* check;
    TCheckStatus want;
  } rows[] = {
      {"wire at 20 mm", 20, 200, 6.25, "wire diameter", TCheckStatus::Pass},
      {"wire past 20 mm", 20 * kJust, 200, 6.25, "wire diameter", TCheckStatus::Fail},
      {"2 coils", 1, 10, 2, "body coils", TCheckStatus::Pass},
      {"1.75 coils", 1, 10, 1.75, "body coils", TCheckStatus::Fail},
      {"just under 2 coils", 1, 10, 2 / kJust, "body coils", TCheckStatus::Fail},
  };
  for (const auto& row : rows) {
    TStandardInput in = Clip();
    in.Wire = row.d;
    in.OuterDiameter = row.D1;
    in.Coils = row.n;
    in.M[1] = 1;
    in.M[2] = 2;
    const TStandardResult r = StandardVerdict(in);
    const TStandardCheck* c = Find(r, row.check);
    if (row.want == TCheckStatus::Pass) {
      // Inside the scope the wire and coils stand behind the index check.
      EXPECT_EQ(c, nullptr) << row.what;
      EXPECT_EQ(r.Verdict, TVerdict::Pass) << row.what;
      continue;
    }
    ASSERT_NE(c, nullptr) << row.what;
    EXPECT_EQ(c->Status, TCheckStatus::Fail) << row.what;
    EXPECT_EQ(c->Id, TCheckId::Scope) << row.what;
    EXPECT_NE(CheckSentence(*c).find("outside the standard's scope"), std::string::npos);
    EXPECT_EQ(r.Verdict, TVerdict::OutsideScope) << row.what;
  }
  // The second method has no scope of the standard's: the index warns.
  TStandardInput second = Clip();
  second.Method = TMethod::Shigley;
  second.Coils = 1.75;
  second.OuterDiameter = 30;  // index 29
  const TStandardResult s = StandardVerdict(second);
  EXPECT_NE(s.Verdict, TVerdict::OutsideScope);
  EXPECT_EQ(Find(s, "body coils"), nullptr);
  ASSERT_NE(Find(s, "spring index"), nullptr);
  EXPECT_EQ(Find(s, "spring index")->Status, TCheckStatus::Warning);
  // A real failure outweighs the scope: the spring fails.
  TStandardInput both = Clip();
  both.Coils = 1.75;
  both.M[2] = 1e5;
  EXPECT_EQ(StandardVerdict(both).Verdict, TVerdict::Fail);
}

TEST(GeometryChecks, AnOpeningLoadGrowsTheCoilsAndHasNoPublishedAllowable) {
  TStandardInput closing = Clip(), opening = Clip();
  opening.Load = TLoadDirection::Opening;
  const TStandardResult c = StandardVerdict(closing), o = StandardVerdict(opening);
  ASSERT_EQ(o.Points.size(), 2u);
  // The same twist and stress either way; the diameters move apart.
  EXPECT_EQ(c.Points[1].Angle, o.Points[1].Angle);
  EXPECT_EQ(c.Points[1].Stress, o.Points[1].Stress);
  EXPECT_LT(c.Points[1].OuterDiameter, 10);
  EXPECT_GT(o.Points[1].OuterDiameter, 10);
  EXPECT_LT(o.Points[1].BodyLength, o.BodyFree);
  // Within 0.7·Rm the stress is not checked, above it it fails.
  EXPECT_EQ(StatusOf(closing, "stress at M2"), TCheckStatus::Pass);
  EXPECT_EQ(StatusOf(opening, "stress at M2"), TCheckStatus::NotChecked);
  EXPECT_EQ(o.Verdict, TVerdict::NotChecked);
  EXPECT_EQ(Find(o, "moment below M3")->Asked, false);  // no Mn stands in
  opening.M[2] = c.LimitMoment * kJust;
  EXPECT_EQ(StatusOf(opening, "stress at M2"), TCheckStatus::Fail);
  // Unwound past its own turns the spring has no diameter left.
  opening.M[2] = 1e6;
  const TStandardResult gone = StandardVerdict(opening);
  EXPECT_TRUE(std::isnan(gone.Points[1].OuterDiameter));
}

TEST(GeometryChecks, TheOuterDiameterFitsTheBoreAndTheArborOnlyLimitsAClosingLoad) {
  TStandardInput closing = Clip(), opening = Clip();
  opening.Load = TLoadDirection::Opening;
  const double grown = StandardVerdict(opening).Points[1].OuterDiameter;
  const struct {
    TStandardInput* in;
    const char* check;
    double at;
  } rows[] = {{&closing, "outer diameter free", 10}, {&opening, "outer diameter at M2", grown}};
  for (const auto& row : rows) {
    row.in->Bore = row.at;
    EXPECT_EQ(StatusOf(*row.in, row.check), TCheckStatus::Pass) << row.check;
    row.in->Bore = row.at / kJust;
    EXPECT_EQ(StatusOf(*row.in, row.check), TCheckStatus::Fail) << row.check;
    row.in->Bore.reset();
  }
  // An opening load leaves the arbor the free inner diameter, 8 mm.
  opening.Arbor = 8;
  EXPECT_EQ(StatusOf(opening, "inner diameter free"), TCheckStatus::Pass);
  opening.Arbor = 8 * kJust;
  EXPECT_EQ(StatusOf(opening, "inner diameter free"), TCheckStatus::Fail);
}

TEST(GeometryChecks, TheLegsBendCarriesItsOwnCorrection) {
  TStandardInput in = Clip();
  EXPECT_EQ(Find(StandardVerdict(in), "leg stress at M2"), nullptr);  // no radius: not asked
  in.LegRadius[1] = 1;  // r = d: (2 + 1.07)/(2 + 0.25)
  const TStandardResult r = StandardVerdict(in);
  EXPECT_NEAR(r.LegFactor[1], 3.07 / 2.25, 1e-15);
  EXPECT_TRUE(std::isnan(r.LegFactor[0]));
  // At the moment whose bend stress is the allowable: pass, and just above it fail.
  const double atAllowable = r.Allowable / (r.LegFactor[1] * 32 / (3.14159265358979323846));
  in.M[2] = atAllowable / kJust;
  EXPECT_EQ(StatusOf(in, "leg stress at M2"), TCheckStatus::Pass);
  in.M[2] = atAllowable * kJust;
  EXPECT_EQ(StatusOf(in, "leg stress at M2"), TCheckStatus::Fail);
  EXPECT_EQ(StandardVerdict(in).Verdict, TVerdict::Fail);
}

TEST(GeometryChecks, TheCoilsFractionGivesTheFreeLegAngle) {
  const struct {
    double coils, legAngle;
    TCheckStatus want;
  } rows[] = {
      {6.25, 90, TCheckStatus::Pass},   {6.25, 91, TCheckStatus::Pass},  // the stated 1°
      {6.25, 91.5, TCheckStatus::Fail}, {6.999, 0, TCheckStatus::Pass},  // 359.64° is 0.36° from 0°
      {7, 360, TCheckStatus::Pass},     {6.5, 90, TCheckStatus::Fail},
  };
  for (const auto& row : rows) {
    TStandardInput in = Clip();
    in.Coils = row.coils;
    in.LegAngle = row.legAngle;
    const TStandardResult r = StandardVerdict(in);
    ASSERT_EQ(r.Checks.size() > 0, true);
    const TStandardCheck* c = nullptr;
    for (const TStandardCheck& k : r.Checks)
      if (k.Id == TCheckId::LegAngle) c = &k;
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Status, row.want) << row.coils << " coils, " << row.legAngle << "°";
  }
}

TEST(GeometryChecks, TheBodyLengthIsContinuousInTheGap) {
  TStandardInput in = Clip();
  in.Gap = 0;
  const double closeWound = StandardVerdict(in).BodyFree;
  EXPECT_DOUBLE_EQ(closeWound, 1 * (6.25 + 1));
  in.Gap = 0.001;
  EXPECT_NEAR(StandardVerdict(in).BodyFree, closeWound, 6.25 * 0.001 + 1e-12);
  EXPECT_DOUBLE_EQ(StandardVerdict(in).BodyCloseWound, closeWound);
}

}  // namespace
}  // namespace torsvit
