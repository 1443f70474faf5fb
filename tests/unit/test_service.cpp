// SPDX-License-Identifier: MIT
// The checks of a spring in service and the second method: fatigue shares
// at the edges of the published lives, the safety factor, the working
// temperature, the frequency, and the Shigley/SMI constants against
// published worked figures.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "standard/standard.h"

namespace torsvit {
namespace {

// 2 mm wire, 20 mm outside, 8 coils, Rm 1600, working 100 to 200 N·mm.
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
  in.Kind = TWireKind::ColdDrawn;
  return in;
}

const TStandardCheck* Find(const TStandardResult& r, TCheckId id) {
  for (const TStandardCheck& c : r.Checks)
    if (c.Id == id) return &c;
  return nullptr;
}

bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

TEST(Fatigue, SharesAtTheEdgesOfThePublishedLivesAndWhyNoneOutside) {
  struct TCase {
    double Cycles;
    TWireKind Kind;
    bool Peened;
    double Share;     // NaN: none
    const char* Why;  // part of the reason when none, or of the source
  };
  const double none = std::numeric_limits<double>::quiet_NaN();
  const TCase cases[] = {
      {9999, TWireKind::ColdDrawn, false, none, "static stress decides"},
      {1e4, TWireKind::ColdDrawn, false, 0.53, "music wire and 302 stainless"},
      {1e5, TWireKind::Stainless, true, 0.62, "music wire and 302 stainless"},
      {1e6, TWireKind::OilTempered, false, 0.53, "oil-tempered"},
      {1e6, TWireKind::ColdDrawn, true, 0.60, "music wire"},
      {1e6 * (1 + 1e-9), TWireKind::ColdDrawn, false, none, "ends at 10⁶ cycles"},
      {1e7, TWireKind::OilTempered, true, none, "ends at 10⁶ cycles"},
      {1e5, TWireKind::HardDrawn, false, none, "no figure for hard-drawn wire"},
      {1e5, TWireKind::Unknown, false, none, "wire kind is not known"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Cycles) + " " + c.Why);
    const TFatigueShare s = FatigueShareOf(c.Cycles, c.Kind, c.Peened);
    if (std::isnan(c.Share)) {
      EXPECT_FALSE(s.Share);
      EXPECT_TRUE(Has(std::string(s.Why), c.Why)) << s.Why;
    } else {
      ASSERT_TRUE(s.Share);
      EXPECT_EQ(*s.Share, c.Share);
      EXPECT_TRUE(Has(std::string(s.Source), "Shigley")) << s.Source;
      EXPECT_TRUE(Has(std::string(s.Source), c.Why)) << s.Source;
    }
  }
}

TEST(Fatigue, SafetyFactorIsPermissibleOverActualAndTheTextNamesTheSource) {
  TStandardInput in = Plain();
  in.ResursN = 1e6;
  const TStandardResult r = StandardVerdict(in);
  const TStandardCheck* c = Find(r, TCheckId::Fatigue);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(r.FatigueStroke, c->Value);
  EXPECT_EQ(r.FatigueSafety, c->Limit / c->Value);
  EXPECT_GT(r.FatigueSafety, 1);
  const std::string text = CheckSentence(*c);
  EXPECT_TRUE(Has(text, "50 % of Rm by Shigley's torsion-spring table")) << text;
  EXPECT_TRUE(Has(text, "safety factor")) << text;
  EXPECT_EQ(r.FatigueSource, "Shigley's torsion-spring table, music wire and 302 stainless");
  // Working M and 2M: the stroke s·M against p(Rm − s·M), s the stress
  // per N·mm, p = 0.5 at 10⁶ cycles. The edge is M = p·Rm/(s(1 + p)),
  // and scaled by k the factor is (1 + p)/k − p.
  const double s = r.Points[0].Stress / 100;
  const double edge = 0.5 * 1600 / (s * 1.5);
  for (const double k : {1 - 1e-6, 1 + 1e-6}) {
    TStandardInput scaled = in;
    scaled.M[1] = edge * k;
    scaled.M[2] = 2 * edge * k;
    const TStandardResult at = StandardVerdict(scaled);
    EXPECT_NEAR(at.FatigueSafety, 1.5 / k - 0.5, 1e-9);
    EXPECT_EQ(Find(at, TCheckId::Fatigue)->Status, k > 1 ? TCheckStatus::Fail : TCheckStatus::Pass);
  }
}

TEST(Service, TemperatureTakesTheModulusAndIsCheckedAgainstTheGradesHighest) {
  TStandardInput in = Plain();
  in.Temperature = 75;  // one step of 55 °C above room: 2 % off E
  TStandardResult r = StandardVerdict(in);
  EXPECT_DOUBLE_EQ(r.ModulusUsed, 206000 * 0.98);
  EXPECT_NEAR(r.Rate, StandardVerdict(Plain()).Rate * 0.98, 1e-12);
  // No grade, no highest temperature: asked and not checked; relaxation is
  // said, but does not hold the verdict back.
  EXPECT_EQ(Find(r, TCheckId::Temperature)->Status, TCheckStatus::NotChecked);
  EXPECT_TRUE(Find(r, TCheckId::Temperature)->Asked);
  EXPECT_FALSE(Find(r, TCheckId::Relaxation)->Asked);
  EXPECT_EQ(r.Verdict, TVerdict::NotChecked);
  in.MaxServiceTemperature = 75;
  EXPECT_EQ(Find(StandardVerdict(in), TCheckId::Temperature)->Status, TCheckStatus::Pass);
  EXPECT_EQ(StandardVerdict(in).Verdict, TVerdict::Pass);
  in.Temperature = 75.001;
  EXPECT_EQ(Find(StandardVerdict(in), TCheckId::Temperature)->Status, TCheckStatus::Fail);
  // Without a temperature no service line at all, and E as given.
  r = StandardVerdict(Plain());
  EXPECT_EQ(Find(r, TCheckId::Temperature), nullptr);
  EXPECT_EQ(r.ModulusUsed, 206000);
}

TEST(Service, AWorkingFrequencyIsNeverSilentlyPassed) {
  TStandardInput in = Plain();
  in.Frequency = 50;
  const TStandardResult r = StandardVerdict(in);
  const TStandardCheck* c = Find(r, TCheckId::Frequency);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Status, TCheckStatus::NotChecked);
  EXPECT_TRUE(Has(CheckReason(*c), "50 Hz")) << CheckReason(*c);
  EXPECT_EQ(r.Verdict, TVerdict::NotChecked);
}

TEST(SecondMethod, StaticSharesByKindAndNoneForAnUnknownWire) {
  const struct {
    TWireKind Kind;
    double Share;
  } cases[] = {{TWireKind::ColdDrawn, 0.78},
               {TWireKind::HardDrawn, 0.78},
               {TWireKind::OilTempered, 0.87},
               {TWireKind::Stainless, 0.61}};
  for (const auto& c : cases) {
    TStandardInput in = Plain();
    in.Method = TMethod::Shigley;
    in.Kind = c.Kind;
    const TStandardResult r = StandardVerdict(in);
    EXPECT_EQ(r.StaticShare, c.Share);
    EXPECT_EQ(r.Allowable, c.Share * 1600);
    EXPECT_EQ(r.Method, TMethod::Shigley);
  }
  TStandardInput in = Plain();
  in.Method = TMethod::Shigley;
  in.Kind = TWireKind::Unknown;
  const TStandardResult r = StandardVerdict(in);
  EXPECT_TRUE(std::isnan(r.Allowable));
  const TStandardCheck* stress = Find(r, TCheckId::Stress);
  EXPECT_EQ(stress->Status, TCheckStatus::NotChecked);
  EXPECT_TRUE(Has(CheckReason(*stress), "wire kind is not known")) << CheckReason(*stress);
  // EN 13906-3 allows every wire 0.7·Rm, whatever its kind.
  in.Method = TMethod::En13906;
  EXPECT_EQ(StandardVerdict(in).Allowable, 0.7 * 1600);
}

TEST(SecondMethod, AFailingStressNamesTheMethodsShare) {
  TStandardInput in = Plain();
  in.Method = TMethod::Shigley;
  in.M[2] = 5000;
  const TStandardResult r = StandardVerdict(in);
  EXPECT_TRUE(Has(CheckSentence(r.Checks.front()), "the allowable 0.78·Rm"))
      << CheckSentence(r.Checks.front());
  EXPECT_STREQ(MethodName(r.Method), "Shigley/SMI");
}

// calculatorlib.com's worked rate by E·d⁴/(10.8·D·Na): E 207000, d 2,
// D 20, Na 5 give 3066.67 N·mm per turn, 8.52 per degree.
TEST(SecondMethod, RateMatchesThePublishedWorkedExample) {
  TStandardInput in;
  in.Wire = 2;
  in.OuterDiameter = 22;
  in.Coils = 5;
  in.E = 207000;
  in.Method = TMethod::Shigley;
  const TStandardResult r = StandardVerdict(in);
  EXPECT_NEAR(r.Rate * 360, 3066.67, 0.005);
  EXPECT_NEAR(r.Rate, 8.52, 0.005);
}

// Against Shigley's Example 10-8 the first method's rate was measured 6 %
// stiffer and its static moment 11 % lower, both from EN's constants: the
// rate divisors 3667 and 10.8·360, the shares 0.7 and 0.78 over q and K_i.
TEST(SecondMethod, TheMeasuredGapsToTheFirstMethodAreTheConstants) {
  TStandardInput en = Plain();
  en.Wire = 1.8288;           // 0.072 in music wire
  en.OuterDiameter = 15.081;  // 19/32 in outside: index 7.25
  en.Coils = 4.25;
  en.Leg1 = en.Leg2 = 25.4;
  en.Rm = 2030;
  TStandardInput smi = en;
  smi.Method = TMethod::Shigley;
  const TStandardResult a = StandardVerdict(en), b = StandardVerdict(smi);
  EXPECT_NEAR(a.Rate / b.Rate, 10.8 * 360 / 3667, 1e-12);
  EXPECT_NEAR(a.Rate / b.Rate - 1, 0.06, 0.005);
  EXPECT_NEAR(1 - a.LimitMoment / b.LimitMoment, 0.11, 0.005);
}

}  // namespace
}  // namespace torsvit
