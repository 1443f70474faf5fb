// SPDX-License-Identifier: MIT
// The standard-based figures against a table worked out apart from the
// code (tests/standard/expected.py), and each check on both sides of its
// limit.
#include "standard/standard.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "standard/record_input.h"

namespace torsvit {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct TCase {
  double d, D1, n, l1, l2, E, rho, gap, Rm, M1, M2, cycles, peened, kind, shigley, temperature;
  double D, w, q, nk, R, allowable;
  double a1, s1, r1, di1, L1;
  double a2, s2, r2, di2, L2;
  double L0, closeWound, wire, mass, permissible, stroke, safety, modulus, share;
};

// The kind column's order in the table.
constexpr TWireKind kKinds[] = {TWireKind::ColdDrawn, TWireKind::OilTempered, TWireKind::HardDrawn,
                                TWireKind::Stainless};

constexpr TCase kCases[] = {
#include "standard/standard_cases.inc"
};

TStandardInput InputOf(const TCase& c) {
  TStandardInput in;
  in.Wire = c.d;
  in.OuterDiameter = c.D1;
  in.Coils = c.n;
  in.Leg1 = c.l1;
  in.Leg2 = c.l2;
  in.E = c.E;
  in.Density = c.rho;
  in.Gap = c.gap;
  in.Rm = c.Rm;
  in.M[1] = c.M1;
  in.M[2] = c.M2;
  in.ResursN = c.cycles;
  in.ShotPeened = c.peened != 0;
  in.Kind = kKinds[static_cast<std::size_t>(c.kind)];
  in.Method = c.shigley != 0 ? TMethod::Shigley : TMethod::En13906;
  if (!std::isnan(c.temperature)) in.Temperature = c.temperature;
  return in;
}

// Relative agreement to 1e-12: the same formulas in another order.
void Near(double want, double got, const char* what) {
  if (std::isnan(want)) {
    EXPECT_TRUE(std::isnan(got)) << what;
    return;
  }
  EXPECT_NEAR(got, want, 1e-12 * std::max(1.0, std::fabs(want))) << what;
}

TEST(StandardFigures, MatchTheIndependentlyWorkedTable) {
  ASSERT_GE(std::size(kCases), 10u);
  for (const TCase& c : kCases) {
    SCOPED_TRACE("wire " + std::to_string(c.d) + ", D1 " + std::to_string(c.D1));
    const TStandardResult r = StandardVerdict(InputOf(c));
    Near(c.D, r.MeanDiameter, "mean diameter");
    Near(c.w, r.Index, "index");
    Near(c.q, r.StressFactor, "stress factor");
    Near(c.nk, r.ActiveCoils, "active coils");
    Near(c.R, r.Rate, "rate");
    Near(c.allowable, r.Allowable, "allowable");
    ASSERT_EQ(r.Points.size(), 2u);
    const double want[2][5] = {{c.a1, c.s1, c.r1, c.di1, c.L1}, {c.a2, c.s2, c.r2, c.di2, c.L2}};
    for (int i = 0; i < 2; ++i) {
      const TStandardPoint& p = r.Points[static_cast<std::size_t>(i)];
      Near(want[i][0], p.Angle, "angle");
      Near(want[i][1], p.Stress, "stress");
      Near(want[i][2], p.Ratio, "ratio");
      Near(want[i][3], p.InnerDiameter, "inner diameter");
      Near(want[i][4], p.BodyLength, "body length");
    }
    Near(c.D - c.d, r.InnerFree, "free inner diameter");
    Near(c.L0, r.BodyFree, "free body length");
    Near(c.closeWound, r.BodyCloseWound, "close-wound body length");
    Near(c.wire, r.WireLength, "wire length");
    Near(c.mass, r.Mass, "mass");
    // A lower stress at Rm or above leaves no stroke: none, not a negative
    // one, and no safety factor.
    const bool left = !(c.permissible <= 0);
    Near(left ? c.permissible : NAN, r.FatiguePermissible, "permissible stroke");
    Near(c.stroke, r.FatigueStroke, "fatigue stroke");
    Near(left ? c.safety : NAN, r.FatigueSafety, "fatigue safety factor");
    Near(c.modulus, r.ModulusUsed, "modulus at the temperature");
    Near(c.share, r.StaticShare, "static share");
    EXPECT_EQ(r.Method, c.shigley != 0 ? TMethod::Shigley : TMethod::En13906);
  }
}

// A spring of 2 mm wire, 20 mm outside, 8 coils, Rm 1600: index 9.
TStandardInput Plain() {
  TStandardInput in;
  in.Wire = 2;
  in.OuterDiameter = 20;
  in.Coils = 8;
  in.E = 206000;
  in.Density = 7850;
  in.Rm = 1600;
  in.M[1] = 100;
  in.M[2] = 200;
  return in;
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

constexpr double kJust = 1 + 1e-9;

TEST(StandardChecks, StressPassesAtTheAllowableAndFailsAbove) {
  TStandardInput in = Plain();
  const double limit = StandardVerdict(in).LimitMoment;
  in.M[2] = limit / kJust;
  EXPECT_EQ(StatusOf(in, "stress at M2"), TCheckStatus::Pass);
  EXPECT_EQ(StandardVerdict(in).Verdict, TVerdict::Pass);
  in.M[2] = limit * kJust;
  EXPECT_EQ(StatusOf(in, "stress at M2"), TCheckStatus::Fail);
  const TStandardResult r = StandardVerdict(in);
  EXPECT_EQ(r.Verdict, TVerdict::Fail);
  EXPECT_EQ(CheckName(r.Checks.front()), "stress at M2");  // failures first
}

TEST(StandardChecks, WorkingMomentMustStayBelowTheLimitMomentAndM0MayReachIt) {
  TStandardInput in = Plain();
  in.M[3] = 200;
  EXPECT_EQ(StatusOf(in, "M2 against M3"), TCheckStatus::Fail);
  in.M[3] = 200 * kJust;
  EXPECT_EQ(StatusOf(in, "M2 against M3"), TCheckStatus::Pass);
  // The lower end of a range as well: M1 at the limit leaves no reserve.
  in.M[3] = 100;
  EXPECT_EQ(StatusOf(in, "M1 against M3"), TCheckStatus::Fail);
  TStandardInput verify = Plain();
  verify.M[1].reset();
  verify.M[2].reset();
  verify.M[0] = 300;
  verify.M[3] = 300;
  EXPECT_EQ(StatusOf(verify, "M0 against M3"), TCheckStatus::Pass);
  verify.M[0] = 300 * kJust;
  EXPECT_EQ(StatusOf(verify, "M0 against M3"), TCheckStatus::Fail);
}

TEST(StandardChecks, WorkingAngleAgainstTheGivenT3) {
  TStandardInput in = Plain();
  in.M[3] = 400;
  const double angle = StandardVerdict(in).Points[1].Angle;
  in.T3 = angle;
  in.Coils = 8;  // the coils are given: T3 does not set the rate
  EXPECT_EQ(StatusOf(in, "angle at M2 against T3"), TCheckStatus::Pass);
  in.T3 = angle / kJust;
  EXPECT_EQ(StatusOf(in, "angle at M2 against T3"), TCheckStatus::Fail);
}

// The index window belongs to the standard's scope: outside it no check
// fails, but the verdict is no pass either.
TEST(StandardChecks, IndexOutsideFourToTwentyIsOutsideTheScope) {
  struct {
    double D1;
    TCheckStatus want;
  } rows[] = {{10, TCheckStatus::Pass},  // w = 4
              {42, TCheckStatus::Pass},  // w = 20
              {10 - 1e-6, TCheckStatus::Fail},
              {42 + 1e-6, TCheckStatus::Fail}};
  for (const auto& row : rows) {
    TStandardInput in = Plain();
    in.OuterDiameter = row.D1;
    in.M[1] = 1;
    in.M[2] = 2;
    EXPECT_EQ(StatusOf(in, "spring index"), row.want) << row.D1;
    EXPECT_EQ(StandardVerdict(in).Verdict,
              row.want == TCheckStatus::Pass ? TVerdict::Pass : TVerdict::OutsideScope)
        << row.D1;
  }
}

// Failures first, then warnings, then what could not be checked, passes
// last; a check the task does not ask for keeps no verdict from a pass.
TEST(StandardChecks, OrderedByStatusAndUnaskedChecksLeaveThePass) {
  TStandardInput in = Plain();
  in.E = 0;        // no rate: the limit moment and the angle are not checked
  in.M[2] = 5000;  // the stress at M2 fails, at M1 it passes
  const TStandardResult r = StandardVerdict(in);
  const auto rank = [](TCheckStatus s) {
    return s == TCheckStatus::Fail         ? 0
           : s == TCheckStatus::Warning    ? 1
           : s == TCheckStatus::NotChecked ? 2
                                           : 3;
  };
  bool seen[4] = {};
  for (std::size_t i = 0; i < r.Checks.size(); ++i) {
    seen[rank(r.Checks[i].Status)] = true;
    if (i > 0) {
      EXPECT_LE(rank(r.Checks[i - 1].Status), rank(r.Checks[i].Status)) << CheckName(r.Checks[i]);
    }
  }
  // No check of the verdict warns any longer: the index is a scope check.
  EXPECT_TRUE(seen[0] && !seen[1] && seen[2] && seen[3]);
  in.M[2] = 200;
  EXPECT_EQ(StatusOf(in, "moment below M3"), TCheckStatus::NotChecked);
  EXPECT_EQ(StandardVerdict(in).Verdict, TVerdict::Pass);
}

TEST(StandardChecks, InnerDiameterLeavesATenthOverTheArbor) {
  TStandardInput in = Plain();
  const double inner = StandardVerdict(in).Points[1].InnerDiameter;
  in.Arbor = inner / 1.1 / kJust;
  EXPECT_EQ(StatusOf(in, "inner diameter at M2"), TCheckStatus::Pass);
  in.Arbor = inner / 1.1 * kJust;
  EXPECT_EQ(StatusOf(in, "inner diameter at M2"), TCheckStatus::Fail);
}

TEST(StandardChecks, BodyLengthWithinTheSpace) {
  TStandardInput in = Plain();
  const double body = StandardVerdict(in).Points[1].BodyLength;
  in.BodySpace = body;
  EXPECT_EQ(StatusOf(in, "body length at M2"), TCheckStatus::Pass);
  in.BodySpace = body / kJust;
  EXPECT_EQ(StatusOf(in, "body length at M2"), TCheckStatus::Fail);
}

TEST(StandardChecks, FatigueStrokeAgainstThePermissibleStroke) {
  TStandardInput in = Plain();
  in.Kind = TWireKind::ColdDrawn;
  in.ResursN = 1e6;
  const TStandardResult r = StandardVerdict(in);
  const double s1 = r.Points[0].Stress, s2 = r.Points[1].Stress;
  EXPECT_NEAR(r.FatiguePermissible, 0.50 * (1600 - s1), 1e-9);
  // Scale both moments so that the stroke meets the permissible one.
  const double k = 0.50 * 1600 / (s2 - s1 + 0.50 * s1);
  in.M[1] = 100 * k / kJust;
  in.M[2] = 200 * k / kJust;
  EXPECT_EQ(StatusOf(in, "fatigue stroke"), TCheckStatus::Pass);
  in.M[1] = 100 * k * kJust;
  in.M[2] = 200 * k * kJust;
  EXPECT_EQ(StatusOf(in, "fatigue stroke"), TCheckStatus::Fail);
}

// A lower stress at Rm or above leaves no stroke: the check fails with
// that reason, and no negative permissible stroke is given as a figure.
TEST(StandardChecks, NoStrokeLeftIsAFailureWithItsReasonNotANegativeLimit) {
  TStandardInput in = Plain();
  in.Kind = TWireKind::ColdDrawn;
  in.ResursN = 1e6;
  const double s1 = StandardVerdict(in).Points[0].Stress;
  in.M[1] = 100 * 1600 / s1 * kJust;  // σ1 just above Rm
  in.M[2] = 2 * *in.M[1];
  const TStandardResult r = StandardVerdict(in);
  const TStandardCheck* c = Find(r, "fatigue stroke");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Status, TCheckStatus::Fail);
  EXPECT_TRUE(std::isnan(c->Limit));
  EXPECT_TRUE(std::isnan(r.FatiguePermissible));
  const std::string said = CheckSentence(*c);
  EXPECT_EQ(said.rfind("fatigue stroke: no stroke is permissible for ", 0), 0u) << said;
  EXPECT_NE(said.find("is not below Rm 1600 N/mm²"), std::string::npos) << said;
  EXPECT_EQ(said.find("-"), std::string::npos) << said;
}

TEST(StandardChecks, FatigueOnlyFromTenThousandCyclesAndNeverSilentlyWithoutData) {
  TStandardInput in = Plain();
  in.Kind = TWireKind::OilTempered;
  in.ResursN = 9999;  // low-cycle use: the static stress decides, said as such
  EXPECT_EQ(Find(StandardVerdict(in), "fatigue stroke"), nullptr);
  const TStandardResult low = StandardVerdict(in);
  ASSERT_NE(Find(low, "fatigue"), nullptr);
  EXPECT_FALSE(Find(low, "fatigue")->Asked);
  EXPECT_NE(Find(low, "fatigue")->Reason.find("static stress decides"), std::string::npos);
  EXPECT_EQ(low.Verdict, TVerdict::Pass);
  in.ResursN = 0;  // a static spring has no fatigue line at all
  EXPECT_EQ(Find(StandardVerdict(in), "fatigue"), nullptr);
  in.ResursN = 1e4;
  EXPECT_EQ(StatusOf(in, "fatigue stroke"), TCheckStatus::Pass);
  in.ResursN = 2e6;  // beyond the published table
  EXPECT_EQ(StatusOf(in, "fatigue"), TCheckStatus::NotChecked);
  EXPECT_EQ(StandardVerdict(in).Verdict, TVerdict::NotChecked);
  in.ResursN = 1e5;
  in.Kind = TWireKind::Unknown;
  EXPECT_EQ(StatusOf(in, "fatigue"), TCheckStatus::NotChecked);
  EXPECT_EQ(StandardVerdict(in).Verdict, TVerdict::NotChecked);
}

TEST(StandardChecks, FatigueShareBetweenTheTablesLivesIsLogarithmic) {
  EXPECT_EQ(FatigueFraction(5e4, TWireKind::ColdDrawn, false), 0.53);
  EXPECT_NEAR(*FatigueFraction(std::sqrt(10) * 1e5, TWireKind::ColdDrawn, false), 0.515, 1e-12);
  EXPECT_EQ(FatigueFraction(1e6, TWireKind::OilTempered, true), 0.60);
  EXPECT_FALSE(FatigueFraction(1e6 * kJust, TWireKind::OilTempered, true));
}

TEST(StandardChecks, NoTensileStrengthGivesNotCheckedWithTheReasonNeverAPass) {
  TStandardInput in = Plain();
  in.Rm.reset();
  in.NoRmReason = "no tensile strength given";
  const TStandardResult r = StandardVerdict(in);
  EXPECT_EQ(r.Verdict, TVerdict::NotChecked);
  const TStandardCheck* c = Find(r, "stress at M1");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(CheckSentence(*c), "stress at M1: not checked: no tensile strength given");
  EXPECT_TRUE(std::isnan(r.Points[0].Ratio));
}

// Checks are told apart by their id, whatever their name says of the
// working point: the sizing search counts them by it.
TEST(StandardChecks, EveryCheckCarriesItsId) {
  TStandardInput in = Plain();
  in.M[3] = 400;
  in.T3 = 200;
  in.Arbor = 10;
  in.BodySpace = 30;
  in.ResursN = 1e5;
  in.Kind = TWireKind::ColdDrawn;
  const TStandardResult r = StandardVerdict(in);
  const struct {
    const char* name;
    TCheckId id;
  } named[] = {
      {"stress at M1", TCheckId::Stress},
      {"stress at M2", TCheckId::Stress},
      {"M1 against M3", TCheckId::LimitMoment},
      {"M2 against M3", TCheckId::LimitMoment},
      {"angle at M2 against T3", TCheckId::WorkingAngle},
      {"spring index", TCheckId::Index},
      {"inner diameter at M2", TCheckId::Arbor},
      {"body length at M2", TCheckId::BodyLength},
      {"fatigue stroke", TCheckId::Fatigue},
  };
  EXPECT_EQ(r.Checks.size(), std::size(named));
  for (const auto& n : named) {
    const TStandardCheck* c = Find(r, n.name);
    ASSERT_NE(c, nullptr) << n.name;
    EXPECT_EQ(c->Id, n.id) << n.name;
  }
  // The checks that could not run keep their ids too.
  TStandardInput none = in;
  none.M[1] = none.M[2] = none.M[3] = std::nullopt;
  const TStandardResult empty = StandardVerdict(none);
  const struct {
    const char* name;
    TCheckId id;
  } unrun[] = {
      {"stress", TCheckId::Stress},
      {"working angle", TCheckId::WorkingAngle},
      {"inner diameter over arbor", TCheckId::Arbor},
      {"body length", TCheckId::BodyLength},
      {"fatigue", TCheckId::Fatigue},
  };
  for (const auto& n : unrun) {
    const TStandardCheck* c = Find(empty, n.name);
    ASSERT_NE(c, nullptr) << n.name;
    EXPECT_EQ(c->Id, n.id) << n.name;
    EXPECT_EQ(c->Status, TCheckStatus::NotChecked) << n.name;
  }
}

// The verdict is its steps: figures, points, one function per check,
// the ranking; a caller that runs them itself gets the same answer.
TEST(StandardChecks, TheVerdictIsItsStepsInOrder) {
  TStandardInput in = Plain();
  in.M[2] = 2000;  // fails the stress and the limit moment
  in.Arbor = 10;
  in.ResursN = 3e5;
  in.Kind = TWireKind::OilTempered;
  const TStandardResult whole = StandardVerdict(in);
  TStandardResult r;
  StandardFigures(in, r);
  EXPECT_TRUE(r.Points.empty());
  StandardPoints(in, r);
  ASSERT_EQ(r.Points.size(), 2u);
  const TCheckBasis b(in, r);
  EXPECT_EQ(b.Top, &r.Points[1]);
  ASSERT_NE(b.Limit, nullptr);
  EXPECT_EQ(b.Limit->Name, "Mn");  // no M3: the standard's limit moment
  std::vector<TStandardCheck> checks;
  StressChecks(b, checks);
  ASSERT_EQ(checks.size(), 2u);
  EXPECT_EQ(checks[1].Status, TCheckStatus::Fail);
  LimitMomentChecks(b, checks);
  WorkingAngleCheck(b, checks);
  ScopeChecks(b, checks);
  IndexCheck(b, checks);
  ArborCheck(b, checks);
  const std::size_t before = checks.size();
  BoreCheck(b, checks);  // no bore, body space, leg radius or leg angle asked: no check
  BodyLengthCheck(b, checks);
  LegStressCheck(b, checks);
  LegAngleCheck(b, checks);
  EXPECT_EQ(checks.size(), before);
  const double permissible = FatigueCheck(b, checks);
  EXPECT_TRUE(std::isfinite(permissible));
  EXPECT_EQ(permissible, whole.FatiguePermissible);
  RankChecks(checks);
  ASSERT_EQ(checks.size(), whole.Checks.size());
  for (std::size_t i = 0; i < checks.size(); ++i) {
    EXPECT_EQ(CheckName(checks[i]), CheckName(whole.Checks[i]));
    EXPECT_EQ(checks[i].Status, whole.Checks[i].Status);
  }
  EXPECT_EQ(checks.front().Status, TCheckStatus::Fail);
  EXPECT_EQ(VerdictOf(checks), TVerdict::Fail);
  EXPECT_EQ(r.Rate, whole.Rate);
  EXPECT_EQ(r.Points[1].InnerDiameter, whole.Points[1].InnerDiameter);
}

TEST(StandardInputs, AForceAtAnArmIsItsMoment) {
  TStandardInput moments = Plain(), forces = Plain();
  forces.M[1].reset();
  forces.M[2].reset();
  forces.F1 = 4;
  forces.F2 = 8;
  forces.Arm = 25;
  const TStandardResult a = StandardVerdict(moments), b = StandardVerdict(forces);
  ASSERT_EQ(b.Points.size(), 2u);
  EXPECT_EQ(b.Points[1].Moment, 200);
  EXPECT_EQ(a.Points[1].Angle, b.Points[1].Angle);
}

TEST(StandardInputs, LimitMomentAndItsAngleSetTheCoilsWhenNoneAreGiven) {
  TStandardInput in = Plain();
  in.Coils.reset();
  in.Leg1 = 20;
  in.M[3] = 600;
  in.T3 = 120;
  const TStandardResult r = StandardVerdict(in);
  EXPECT_NEAR(r.Rate, 5, 1e-12);
  EXPECT_NEAR(r.Points.back().Angle, 120, 1e-12);
  EXPECT_NEAR(r.ActiveCoils - r.Coils, 20 / (3 * 3.14159265358979323846 * 18), 1e-12);
}

TEST(StandardInputs, MissingGeometryIsNotCheckedRatherThanNaNComparedAsPass) {
  TStandardInput in = Plain();
  in.Coils.reset();
  in.Arbor = 5;
  in.BodySpace = 50;
  const TStandardResult r = StandardVerdict(in);
  EXPECT_EQ(Find(r, "inner diameter over arbor")->Status, TCheckStatus::NotChecked);
  EXPECT_EQ(Find(r, "body length")->Status, TCheckStatus::NotChecked);
  EXPECT_EQ(r.Verdict, TVerdict::NotChecked);
}

// Figures no designer gives (NaN, infinities, zeros, negatives, extremes)
// one field at a time: no check passes on a figure that is not a number.
TEST(StandardInputs, NoCheckPassesOnAFigureThatIsNotANumber) {
  const double hostile[] = {kNaN,
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            0,
                            -1,
                            1e-300,
                            1e300};
  using TSet = void (*)(TStandardInput&, double);
  const TSet fields[] = {
      [](TStandardInput& in, double v) { in.Wire = v; },
      [](TStandardInput& in, double v) { in.OuterDiameter = v; },
      [](TStandardInput& in, double v) { in.Coils = v; },
      [](TStandardInput& in, double v) { in.Leg1 = v; },
      [](TStandardInput& in, double v) { in.E = v; },
      [](TStandardInput& in, double v) { in.Gap = v; },
      [](TStandardInput& in, double v) { in.Rm = v; },
      [](TStandardInput& in, double v) { in.M[2] = v; },
      [](TStandardInput& in, double v) { in.M[3] = v; },
      [](TStandardInput& in, double v) { in.T3 = v; },
      [](TStandardInput& in, double v) { in.Arbor = v; },
      [](TStandardInput& in, double v) { in.BodySpace = v; },
      [](TStandardInput& in, double v) { in.ResursN = v; },
  };
  for (std::size_t f = 0; f < std::size(fields); ++f)
    for (const double v : hostile) {
      TStandardInput in = Plain();
      in.Kind = TWireKind::ColdDrawn;
      in.ResursN = 1e5;
      in.Arbor = 5;
      in.BodySpace = 40;
      fields[f](in, v);
      const TStandardResult r = StandardVerdict(in);
      for (const TStandardCheck& c : r.Checks) {
        if (c.Status != TCheckStatus::Pass) continue;
        EXPECT_TRUE(std::isfinite(c.Value) && std::isfinite(c.Limit))
            << "field " << f << " = " << v << ": " << CheckSentence(c);
      }
      if (r.Verdict == TVerdict::Pass) {
        for (const TStandardPoint& p : r.Points)
          EXPECT_TRUE(std::isfinite(p.Stress)) << "field " << f << " = " << v;
      }
    }
}

// Tables a test hands out: the rows it was given, by file; none for the rest.
class TFakeTables : public TStrengthTableSource {
 public:
  std::map<std::string, TStrengthRows> Files;
  std::vector<std::string> Asked;
  const TStrengthRows* Rows(const std::string& file) override {
    Asked.push_back(file);
    const auto f = Files.find(file);
    return f == Files.end() ? nullptr : &f->second;
  }
};

// One record, one way into the verdict for the command and the context
// library: the figures the task gave, the strength and wire kind by the
// material rule.
TEST(StandardRecordInput, StrengthAndWireKindFollowTheMaterialRule) {
  TSpringRec r{};
  r.Klass_Spring = 2;
  r.Typ_Spring = 2;
  const char oil[] = "\x35\x31\xD5\xD4\xC0\x2D\xD8";  // "51ХФА-Ш"
  r.Mat_Spring.Length = sizeof oil - 1;
  std::memcpy(r.Mat_Spring.Chars, oil, sizeof oil - 1);
  r.Dpr1 = 2;
  r.D1 = 20;
  r.N_Spire = 8;
  r.M0 = 100;
  r.M1 = 200;
  r.M3 = 900;
  r.T3 = 150;
  TFakeTables tables;
  tables.Files["spces004.DBF"] = {{1.0, 1900}, {2.5, 1800}};
  TRecordGiven given;
  given.M[1] = true;
  TStandardExtras x;
  TStandardInput in = StandardInputOfRecord(r, given, x, tables);
  EXPECT_FALSE(in.M[0]);  // not given: left out whatever the record holds
  EXPECT_EQ(in.M[1], 200);
  EXPECT_FALSE(in.M[3]);
  EXPECT_FALSE(in.T3);
  EXPECT_EQ(in.Coils, 8);
  EXPECT_EQ(in.Rm, 1800);
  EXPECT_EQ(in.Kind, TWireKind::OilTempered);
  EXPECT_EQ(tables.Asked, std::vector<std::string>{"spces004.DBF"});

  const struct {
    const char* what;
    std::optional<double> rm;
    bool own;
    double wire;
    std::optional<double> wantRm;
    TWireKind kind;
    const char* why;
  } cases[] = {
      {"own Rm", 1700, false, 2, 1700, TWireKind::OilTempered, ""},
      {"past the table", std::nullopt, false, 3, std::nullopt, TWireKind::OilTempered,
       "3 mm is thicker than the table's last row, 2.5 mm"},
      {"InpTau", std::nullopt, true, 2, std::nullopt, TWireKind::Unknown,
       "no tensile strength given (the task's own strength InpTau is no Rm; give Rm)"},
      {"InpTau and Rm", 1700, true, 2, 1700, TWireKind::Unknown, ""},
  };
  for (const auto& c : cases) {
    x.Rm = c.rm;
    x.OwnStrength = c.own;
    r.Dpr1 = c.wire;
    in = StandardInputOfRecord(r, given, x, tables);
    EXPECT_EQ(in.Rm, c.wantRm) << c.what;
    EXPECT_EQ(in.Kind, c.kind) << c.what;
    EXPECT_EQ(in.NoRmReason, c.why) << c.what;
  }
  x = {};
  tables.Files.clear();
  EXPECT_EQ(StandardInputOfRecord(r, given, x, tables).NoRmReason,
            "no tensile strength: the strength table spces004.DBF cannot be read");
  r.Klass_Spring = 3;  // a fixed figure: no table
  EXPECT_EQ(StandardInputOfRecord(r, given, x, tables).NoRmReason,
            "no tensile strength given (this class and spring type read no strength table; "
            "give Rm)");
}

}  // namespace
}  // namespace torsvit
