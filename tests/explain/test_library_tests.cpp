// SPDX-License-Identifier: MIT
// The tests of verify and user as the calculation reports them: on a
// table of tasks that reach every refusal, the deciding test is the one
// the command used to work out for itself (except where that working-out
// was wrong, marked), the tests come in the calculation's order, and
// watching them changes no byte of what the calculation returns.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "boundary/entry.h"
#include "materials/strength.h"
#include "run/calls.h"
#include "run/reasons.h"
#include "support/calc_fixture.h"

namespace torsvit {
namespace {

using namespace test;
using T = TCalcTest;

constexpr auto V = cli::TCommand::Verify;
constexpr auto U = cli::TCommand::User;
constexpr int W = TORSVIT_USER_MODE_WIRE, P = TORSVIT_USER_MODE_PITCH, C = TORSVIT_USER_MODE_COILS;

struct TCase {
  const char* Name;
  cli::TCommand Command;
  int32_t Mode;
  std::function<void(TInputRec&)> Change;
  uint8_t Code;
  T Decided;         // the last test made (for code 0 the last that passed)
  const char* Says;  // the refusal's line, "" for code 0
};

TInputRec TaskOf(const TCase& c) {
  TInputRec in = c.Command == V                      ? VerifyTask()
                 : c.Mode == TORSVIT_USER_MODE_WIRE  ? UserWireTask()
                 : c.Mode == TORSVIT_USER_MODE_PITCH ? UserPitchTask()
                                                     : UserCoilsTask();
  c.Change(in);
  return in;
}

void NoChange(TInputRec&) {}

// A type-2 material whose table the fixture folder does not hold.
void MissingTable(TInputRec& i) {
  i.Typ_Spring = 2;
  SetName(i.Mat_Spring, std::string(Type2Materials()[0].Name1251));
}

void NoRule(TInputRec& i) {
  i.Klass_Spring = 3;
  i.Typ_Spring = 1;
}

const std::vector<TCase>& Cases() {
  static const std::vector<TCase> cases = {
      {"verify", V, -1, NoChange, TORSVIT_VERIFY_OK, T::Twist, ""},
      {"verify rGhd 0", V, -1, [](TInputRec& i) { i.rGhd = 0; }, TORSVIT_VERIFY_NO_STRESS,
       T::AllowableGiven, "rGhd 0 N/mm² is below 0.0001: no allowable stress"},
      {"verify thin wire", V, -1, [](TInputRec& i) { i.Dpr1 = 1; }, TORSVIT_VERIFY_INDEX_HIGH,
       T::IndexClosed,
       "index D1/Dpr1 - 1 = 19 is above the library's 10 (a thicker wire or a smaller D1 helps)"},
      {"verify thick wire", V, -1, [](TInputRec& i) { i.Dpr1 = 6; }, TORSVIT_VERIFY_INDEX_LOW,
       T::IndexClosed,
       "index D1/Dpr1 - 1 = 2.3333 is below the library's 3 (a thinner wire or a larger D1 "
       "helps)"},
      {"verify index 3", V, -1, [](TInputRec& i) { i.Dpr1 = 5; }, TORSVIT_VERIFY_OK, T::Twist, ""},
      {"verify many coils", V, -1,
       [](TInputRec& i) {
         i.N_Spire = 38;
         i.N_SpireA = 0;
         i.N_SpireX = 0;
       },
       TORSVIT_VERIFY_TWIST, T::Twist,
       "T3 564.32° at M3 718.11 N·mm is above the library's limit 123.1·n^¼ = 305.64° for n = 38 "
       "coils"},
      {"verify no rule", V, -1, NoRule, TORSVIT_VERIFY_TWIST, T::Twist,
       "T3 is 0 at M3 0: this class, type and material have no strength rule, so no limit moment"},
      {"verify InpTau 0", V, -1,
       [](TInputRec& i) {
         i.UseInpTau = 1;
         i.InpTau = 0;
       },
       TORSVIT_VERIFY_TWIST, T::Twist,
       "T3 is 0 at M3 0: the own strength InpTau is 0, so no limit moment"},
      // Any flag but 0 takes the designer's own strength.
      {"verify InpTau 0, flag 2", V, -1,
       [](TInputRec& i) {
         i.UseInpTau = 2;
         i.InpTau = 0;
       },
       TORSVIT_VERIFY_TWIST, T::Twist,
       "T3 is 0 at M3 0: the own strength InpTau is 0, so no limit moment"},
      {"verify table missing", V, -1, MissingTable, TORSVIT_VERIFY_TWIST, T::Twist,
       "T3 is 0 at M3 0: the strength is 0 because the table spces002.DBF cannot be opened, so "
       "no limit moment"},

      {"wire", U, W, NoChange, TORSVIT_USER_OK, T::FullTurn, ""},
      {"wire M2 high", U, W, [](TInputRec& i) { i.M2 = 2000; }, TORSVIT_USER_FAILED, T::CarriesM2,
       "limit moment M3 718.11 N·mm is not above M2 2000 N·mm"},
      {"wire many coils", U, W, [](TInputRec& i) { i.N_Spire = 40; }, TORSVIT_USER_FAILED,
       T::FullTurn,
       "T3 594.03° is above one full turn, 360° (fewer coils or a thicker wire helps)"},
      {"wire index 3", U, W, [](TInputRec& i) { i.Dpr1 = 5; }, TORSVIT_USER_FAILED, T::IndexOpen,
       "index D1/Dpr1 - 1 = 3 is not above the library's 3 (a thinner wire or a larger D1 helps)"},
      {"wire thin", U, W, [](TInputRec& i) { i.Dpr1 = 1; }, TORSVIT_USER_FAILED, T::IndexOpen,
       "index D1/Dpr1 - 1 = 19 is above the library's 10 (a thicker wire or a smaller D1 helps)"},
      {"wire none", U, W, [](TInputRec& i) { i.Dpr1 = 0; }, TORSVIT_USER_FAILED, T::Wire,
       "wire 0 mm: no wire"},
      // Before: "coils 0, stiffness 0 N·mm/°", a stiffness never worked out.
      {"wire no coils", U, W, [](TInputRec& i) { i.N_Spire = 0; }, TORSVIT_USER_FAILED, T::Coils,
       "coils 0 is not above 0.0001"},
      // Before: "coils 10, stiffness 0 N·mm/°", two tests in one line.
      {"wire E 0", U, W, [](TInputRec& i) { i.E = 0; }, TORSVIT_USER_FAILED, T::Stiffness,
       "stiffness 0 N·mm/° is not above 0.0001"},
      {"wire no rule", U, W, NoRule, TORSVIT_USER_FAILED, T::CarriesM2,
       "limit moment M3 0 N·mm is not above M2 500 N·mm (this class, type and material have no "
       "strength rule)"},

      {"pitch", U, P, NoChange, TORSVIT_USER_OK, T::FullTurn, ""},
      {"pitch all clearance", U, P, [](TInputRec& i) { i.T = 0.5; }, TORSVIT_USER_FAILED,
       T::PitchWire, "wire T - Clearance = 0 mm: no wire"},
      // Before: "coils 10, stiffness 0 N·mm/°"; the pitch refuses a coil
      // without stiffness first.
      {"pitch E 0", U, P, [](TInputRec& i) { i.E = 0; }, TORSVIT_USER_FAILED, T::CoilStiffness,
       "stiffness of one coil 0 N·mm/° is not above 0.0001"},

      {"coils", U, C, NoChange, TORSVIT_USER_OK, T::Coils, ""},
      {"coils no M3", U, C, [](TInputRec& i) { i.M3 = 0; }, TORSVIT_USER_FAILED,
       T::LimitMomentGiven, "limit moment M3 0 N·mm is not above 0.0001"},
      {"coils no T3", U, C, [](TInputRec& i) { i.T3 = 0; }, TORSVIT_USER_FAILED, T::LimitTwistGiven,
       "T3 0° is not above 0.0001"},
      {"coils no wire", U, C, [](TInputRec& i) { i.Dpr1 = 0; }, TORSVIT_USER_FAILED, T::Wire,
       "wire 0 mm: no wire"},
      {"coils index 3", U, C, [](TInputRec& i) { i.Dpr1 = 5; }, TORSVIT_USER_FAILED, T::IndexOpen,
       "index D1/Dpr1 - 1 = 3 is not above the library's 3 (a thinner wire or a larger D1 helps)"},
      {"coils rGhd low", U, C, [](TInputRec& i) { i.rGhd = 100; }, TORSVIT_USER_FAILED,
       T::OwnStrength, "rGhd 100 N/mm² is below the material's limit 1140 N/mm²"},
      {"coils M3 high", U, C, [](TInputRec& i) { i.M3 = 5000; }, TORSVIT_USER_FAILED, T::StressAtM3,
       "stress at M3 6962.7 N/mm² is not below the material's limit 1140 N/mm²"},
      // Before: "coils 0", tests after the one that refused.
      {"coils soft", U, C,
       [](TInputRec& i) {
         i.M3 = 0.001;
         i.T3 = 100;
       },
       TORSVIT_USER_FAILED, T::Stiffness, "stiffness 0.00001 N·mm/° is not above 0.0001"},
      // Before: "coils 0".
      {"coils E 0", U, C, [](TInputRec& i) { i.E = 0; }, TORSVIT_USER_FAILED, T::CoilStiffness,
       "stiffness of one coil 0 N·mm/° is not above 0.0001"},
      {"coils no rule", U, C, NoRule, TORSVIT_USER_FAILED, T::StressAtM3,
       "stress at M3 835.53 N/mm² is not below the material's limit 0 N/mm²"},
  };
  return cases;
}

cli::TOutcome Calculated(const TCalcLib& lib, const TCase& c) {
  cli::TCliPlatform platform(lib.Dir.DirString());
  TEngine engine(platform);
  cli::TTask task;
  task.Command = c.Command;
  task.Mode = c.Mode;
  task.Input = TaskOf(c);
  return cli::RunTask(engine, platform, task);
}

TEST(LibraryTests, TheDecidingTestIsTheCalculationsOwn) {
  TCalcLib lib;
  for (const TCase& c : Cases()) {
    SCOPED_TRACE(c.Name);
    const cli::TOutcome o = Calculated(lib, c);
    ASSERT_EQ(o.Code, c.Code);
    ASSERT_FALSE(o.Tests.empty());
    EXPECT_EQ(o.Tests.back().Id, c.Decided);
    // Every test passed but the last of a refusal.
    for (std::size_t i = 0; i + 1 < o.Tests.size(); ++i) EXPECT_TRUE(o.Tests[i].Passed) << i;
    EXPECT_EQ(o.Tests.back().Passed, c.Code == 0);
    EXPECT_EQ(cli::FailureLine(o), c.Says);
    const std::vector<cli::TLibraryTest> shown = cli::LibraryTests(o);
    ASSERT_EQ(shown.size(), o.Tests.size());
    if (c.Code != 0) {
      EXPECT_EQ(shown.back().Text, c.Says);
    }
  }
}

// The tests of an admitted spring, all of them, in the order each
// calculation makes them.
TEST(LibraryTests, EachCalculationMakesItsTestsInItsOrder) {
  TCalcLib lib;
  const auto ids = [&](const char* name) {
    for (const TCase& c : Cases())
      if (std::string(c.Name) == name) {
        std::vector<T> all;
        for (const TCalcTestResult& t : Calculated(lib, c).Tests) all.push_back(t.Id);
        return all;
      }
    return std::vector<T>{};
  };
  EXPECT_EQ(ids("verify"),
            (std::vector<T>{T::AllowableGiven, T::IndexClosed, T::Factor, T::Twist}));
  EXPECT_EQ(ids("wire"), (std::vector<T>{T::Wire, T::IndexOpen, T::Factor, T::CarriesM2, T::Coils,
                                         T::Stiffness, T::FullTurn}));
  EXPECT_EQ(ids("pitch"), (std::vector<T>{T::PitchWire, T::IndexOpen, T::Factor, T::CarriesM2,
                                          T::CoilStiffness, T::Coils, T::Stiffness, T::FullTurn}));
  EXPECT_EQ(ids("coils"), (std::vector<T>{T::LimitMomentGiven, T::LimitTwistGiven, T::Wire,
                                          T::IndexOpen, T::Factor, T::Stiffness, T::OwnStrength,
                                          T::StressAtM3, T::CoilStiffness, T::Coils}));
}

// The value and limit are those the test compared: the twist against
// 123.1·n^¼, the stress at M3 before it is rounded into the record, the
// coils before they go up to the next half turn.
TEST(LibraryTests, ValueAndLimitAreThoseTheTestCompared) {
  TCalcLib lib;
  const auto last = [&](const char* name) {
    for (const TCase& c : Cases())
      if (std::string(c.Name) == name) return Calculated(lib, c).Tests.back();
    return TCalcTestResult{};
  };
  const TCalcTestResult twist = last("verify many coils");
  EXPECT_NEAR(twist.Limit, 123.1 * std::pow(38.0, 0.25), 1e-9);
  EXPECT_GT(twist.Value, twist.Limit);
  const TCalcTestResult coils = last("coils");
  EXPECT_GT(coils.Value, 9.5);
  EXPECT_LT(coils.Value, 10);  // the record holds 10
  // A limit of 0 for want of a strength says why, on the test it passed.
  for (const TCase& c : Cases())
    if (std::string(c.Name) == "coils no rule") {
      const std::vector<cli::TLibraryTest> shown = cli::LibraryTests(Calculated(lib, c));
      ASSERT_GE(shown.size(), 2u);
      EXPECT_EQ(shown[shown.size() - 2].Text,
                "rGhd 1200 N/mm² reaches the material's limit 0 N/mm² (this class, type and "
                "material have no strength rule)");
    }
  const TCalcTestResult thick = last("verify thick wire");
  EXPECT_EQ(thick.Limit, 3);
  EXPECT_EQ(last("wire thin").Limit, 10);
}

// Watching changes no byte: the same records and codes as the entry
// frames give with nobody listening.
TEST(LibraryTests, WatchingChangesNothingTheCalculationReturns) {
  TCalcLib watched, plain;
  for (const TCase& c : Cases()) {
    SCOPED_TRACE(c.Name);
    const TInputRec in = TaskOf(c);
    TSpringRec a{}, b{};
    uint8_t codeA = 0, codeB = 0;
    struct TCount final : TCalcTrace {
      int N = 0;
      void OnTest(const TCalcTestResult&) override { ++N; }
    } count;
    watched.State().Tests = &count;
    if (c.Command == V) {
      codeA = EntryVerify(watched.State(), TORSVIT_INPUT_REC_SIZE, in, &a);
      codeB = EntryVerify(plain.State(), TORSVIT_INPUT_REC_SIZE, in, &b);
    } else {
      codeA = EntryUser(watched.State(), TORSVIT_INPUT_REC_SIZE, in, c.Mode, &a);
      codeB = EntryUser(plain.State(), TORSVIT_INPUT_REC_SIZE, in, c.Mode, &b);
    }
    watched.State().Tests = nullptr;
    EXPECT_GT(count.N, 0);
    EXPECT_EQ(codeA, codeB);
    EXPECT_EQ(Bytes(a), Bytes(b));
    EXPECT_EQ(Bytes(watched.State().WorkSpring), Bytes(plain.State().WorkSpring));
  }
}

}  // namespace
}  // namespace torsvit
