// SPDX-License-Identifier: MIT
// The user calculations through their entry: the worked examples of the
// three modes, the index window that refuses 3 and admits 10, every test
// that refuses a spring, the half-coil rounding of mode 2, and the strength
// table read only once the spring has got that far.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "boundary/entry.h"
#include "calc/spring_math.h"
#include "messages/messages.h"
#include "support/calc_fixture.h"

namespace torsvit {
namespace {

using namespace test;

constexpr int32_t kWire = TORSVIT_USER_MODE_WIRE;
constexpr int32_t kPitch = TORSVIT_USER_MODE_PITCH;
constexpr int32_t kCoils = TORSVIT_USER_MODE_COILS;

struct TUserRun {
  uint8_t Code = 0;
  TSpringRec Row;
};

TUserRun User(TCalcLib& lib, const TInputRec& in, int32_t mode) {
  TUserRun run;
  std::memset(&run.Row, 0xEE, sizeof run.Row);
  run.Code = EntryUser(lib.State(), TORSVIT_INPUT_REC_SIZE, in, mode, &run.Row);
  return run;
}

// Mode 0 and mode 1 describe the same spring (wire 2 mm, pitch 2.5 mm) and
// must give the same record, the derived wire included.
TEST(User, WireAndPitchWorkedExample) {
  TCalcLib lib;
  for (const int32_t mode : {kWire, kPitch}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    TInputRec in = mode == kWire ? UserWireTask() : UserPitchTask();
    // Fields no variant touches come back as the transfer left them.
    in.M0 = 50;
    in.T0 = 7;
    in.N_SpireA = 1.5;
    in.N_SpireX = 0.5;
    in.AngleN = 45;
    const TUserRun run = User(lib, in, mode);
    ASSERT_EQ(run.Code, TORSVIT_USER_OK);
    const TSpringRec& r = run.Row;
    EXPECT_EQ(r.Dpr1, 2);
    EXPECT_TRUE(Near(r.M3, 718.111));
    EXPECT_TRUE(Near(r.C_Spring, 48.3556));
    EXPECT_TRUE(Near(r.Coef_Z, 4.83556));
    EXPECT_TRUE(Near(r.T1, 41.3603));
    EXPECT_TRUE(Near(r.T2, 103.401));
    EXPECT_TRUE(Near(r.T3, 148.506));
    EXPECT_DOUBLE_EQ(r.T, 2.5);
    EXPECT_EQ(r.N_Spire, 10);  // the extra coils are not added here
    EXPECT_DOUBLE_EQ(r.Ho, 25);
    EXPECT_DOUBLE_EQ(r.Lr_Spring, 576);
    EXPECT_DOUBLE_EQ(r.Mass_Spring, 0.0090432);
    EXPECT_EQ(r.SpringN, 9);
    EXPECT_EQ(r.Ghd, 1000);  // rGhd below the limit 1140
    EXPECT_EQ(r.M1, 200);
    EXPECT_EQ(r.M2, 500);
    EXPECT_EQ(r.M0, 50);
    EXPECT_EQ(r.T0, 7);
    EXPECT_EQ(r.N_SpireA, 1.5);
    EXPECT_EQ(r.N_SpireX, 0.5);
    EXPECT_EQ(r.T2p, 45);
    EXPECT_EQ(r.AngleN, 45);
    EXPECT_TRUE(HostAreasZero(r));
  }
  EXPECT_TRUE(lib.Shown().empty());
}

TEST(User, CoilsWorkedExample) {
  TCalcLib lib;
  TInputRec in = UserCoilsTask();
  in.N_Spire = 3;  // the count given is replaced by the one computed
  in.N_SpireA = 1.5;
  const TUserRun run = User(lib, in, kCoils);
  ASSERT_EQ(run.Code, TORSVIT_USER_OK);
  const TSpringRec& r = run.Row;
  EXPECT_DOUBLE_EQ(r.Coef_Z, 5);
  EXPECT_DOUBLE_EQ(r.T1, 40);
  EXPECT_DOUBLE_EQ(r.T2, 80);
  EXPECT_EQ(r.Ghd, 835.525);  // 835.5252..., three decimals kept
  EXPECT_TRUE(Near(r.C_Spring, 48.3556));
  EXPECT_EQ(r.N_Spire, 10);  // 9.671 up to the next half coil
  EXPECT_DOUBLE_EQ(r.T, 2.5);
  EXPECT_DOUBLE_EQ(r.Ho, 25);
  EXPECT_DOUBLE_EQ(r.Lr_Spring, 576);
  EXPECT_DOUBLE_EQ(r.Mass_Spring, 0.0090432);
  EXPECT_EQ(r.SpringN, 9);
  EXPECT_EQ(r.M3, 600);
  EXPECT_EQ(r.T3, 120);
  EXPECT_EQ(r.N_SpireA, 1.5);
  EXPECT_TRUE(HostAreasZero(r));
  // The stiffness stays the one M3 and T3 ask for, not that of 10 coils.
  EXPECT_NE(r.Coef_Z, r.C_Spring / r.N_Spire);
}

// Mode 2 holds the stress at the limit moment against what the material
// allows, 0.7125 times the strength, at both ends exactly: the designer's
// rGhd may equal that limit, the spring's own stress may not.
TEST(User, CoilsModeLimitsAreExactAtTheMaterialsAllowableStress) {
  TCalcLib lib;
  TInputRec in = UserCoilsTask();
  in.UseInpTau = 1;

  // rGhd equal to the limit passes, one step below it fails.
  in.InpTau = 1600;
  const double limit = StressLimit(in.InpTau);
  in.rGhd = limit;
  EXPECT_EQ(User(lib, in, kCoils).Code, TORSVIT_USER_OK);
  in.rGhd = std::nextafter(limit, 0.0);
  EXPECT_EQ(User(lib, in, kCoils).Code, TORSVIT_USER_FAILED);

  // The stress at M3, as the calculation forms it before rounding it for
  // the record: a strength whose limit is exactly that stress fails, the
  // next strength up passes.
  in.rGhd = 1e6;
  in.InpTau = 1;
  ASSERT_EQ(User(lib, in, kCoils).Code, TORSVIT_USER_FAILED);
  const double stress = lib.State().WorkSpring.Ghd;
  // The limit is linear in the strength: a few steps from the quotient
  // find the strength whose limit is that very number.
  double strength = stress / StressLimit(1.0);
  for (int step = 0; step < 64 && StressLimit(strength) < stress; ++step)
    strength = std::nextafter(strength, 1e9);
  for (int step = 0; step < 64 && StressLimit(strength) > stress; ++step)
    strength = std::nextafter(strength, 0.0);
  ASSERT_EQ(StressLimit(strength), stress) << "no strength has this stress as its limit";
  in.InpTau = strength;
  EXPECT_EQ(User(lib, in, kCoils).Code, TORSVIT_USER_FAILED);
  for (int step = 0; step < 64 && !(StressLimit(strength) > stress); ++step)
    strength = std::nextafter(strength, 1e9);
  in.InpTau = strength;
  EXPECT_EQ(User(lib, in, kCoils).Code, TORSVIT_USER_OK);
}

// The user calculations refuse an index of exactly 3, which the
// verification admits, and admit exactly 10.
TEST(User, IndexWindowRefusesThreeAndAdmitsTen) {
  TCalcLib lib;
  const struct {
    double d1;
    uint8_t code;
  } cases[] = {
      {8, TORSVIT_USER_FAILED},
      {std::nextafter(8.0, 9.0), TORSVIT_USER_OK},
      {22, TORSVIT_USER_OK},
      {std::nextafter(22.0, 23.0), TORSVIT_USER_FAILED},
  };
  for (const int32_t mode : {kWire, kPitch, kCoils}) {
    for (const auto& c : cases) {
      TInputRec in = mode == kWire    ? UserWireTask()
                     : mode == kPitch ? UserPitchTask()
                                      : UserCoilsTask();
      in.D1 = c.d1;
      in.M2 = mode == kCoils ? 400 : 100;  // a small moment the thickest index still carries
      const TUserRun run = User(lib, in, mode);
      EXPECT_EQ(int{run.Code}, int{c.code}) << "mode " << mode << ", D1 " << c.d1;
      if (run.Code != TORSVIT_USER_OK) {
        EXPECT_TRUE(AllZero(run.Row));
      }
    }
  }
}

// Every test that refuses a spring, in each variant; the caller's record
// is all zeros whichever it was.
TEST(User, EveryRefusal) {
  struct TCase {
    const char* what;
    int32_t mode;
    void (*change)(TInputRec&);
  };
  const TCase cases[] = {
      {"no wire", kWire, [](TInputRec& in) { in.Dpr1 = 0; }},
      {"index 11", kWire, [](TInputRec& in) { in.D1 = 24; }},
      {"index 3", kWire, [](TInputRec& in) { in.D1 = 8; }},
      {"working moment above the limit", kWire, [](TInputRec& in) { in.M2 = 720; }},
      {"no allowable stress", kWire, [](TInputRec& in) { in.rGhd = 0; }},
      {"no strength", kWire, [](TInputRec& in) { in.Klass_Spring = 3; }},
      {"no coils", kWire, [](TInputRec& in) { in.N_Spire = 0; }},
      {"no stiffness", kWire, [](TInputRec& in) { in.E = 0.001; }},
      {"no modulus", kWire, [](TInputRec& in) { in.E = 0; }},
      {"twist above one turn", kWire, [](TInputRec& in) { in.E = 10000; }},
      {"no wire left by the pitch", kPitch, [](TInputRec& in) { in.T = 0.5; }},
      {"pitch below the clearance", kPitch, [](TInputRec& in) { in.T = 0.3; }},
      {"index 11", kPitch, [](TInputRec& in) { in.D1 = 24; }},
      {"index 3", kPitch, [](TInputRec& in) { in.D1 = 8; }},
      {"working moment above the limit", kPitch, [](TInputRec& in) { in.M2 = 720; }},
      {"no coil stiffness", kPitch, [](TInputRec& in) { in.E = 0.001; }},
      {"no coils", kPitch, [](TInputRec& in) { in.N_Spire = 0; }},
      {"twist above one turn", kPitch, [](TInputRec& in) { in.E = 10000; }},
      {"no limit moment", kCoils, [](TInputRec& in) { in.M3 = 0; }},
      {"no twist", kCoils, [](TInputRec& in) { in.T3 = 0; }},
      {"no wire", kCoils, [](TInputRec& in) { in.Dpr1 = 0; }},
      {"index 11", kCoils, [](TInputRec& in) { in.D1 = 24; }},
      {"index 3", kCoils, [](TInputRec& in) { in.D1 = 8; }},
      {"no stiffness asked", kCoils,
       [](TInputRec& in) {
         in.M3 = 0.001;
         in.T3 = 100;
       }},
      {"allowable stress below the material's", kCoils, [](TInputRec& in) { in.rGhd = 1000; }},
      {"no allowable stress", kCoils, [](TInputRec& in) { in.rGhd = 0; }},
      {"stress at M3 above the limit", kCoils, [](TInputRec& in) { in.M3 = 900; }},
      {"no strength", kCoils, [](TInputRec& in) { in.Klass_Spring = 3; }},
      {"no coil stiffness", kCoils, [](TInputRec& in) { in.E = 0.001; }},
      {"no coils needed", kCoils, [](TInputRec& in) { in.T3 = 0.0002; }},
  };
  TCalcLib lib;
  for (const auto& c : cases) {
    TInputRec in = c.mode == kWire    ? UserWireTask()
                   : c.mode == kPitch ? UserPitchTask()
                                      : UserCoilsTask();
    c.change(in);
    const TUserRun run = User(lib, in, c.mode);
    EXPECT_EQ(int{run.Code}, int{TORSVIT_USER_FAILED}) << c.what << ", mode " << c.mode;
    EXPECT_TRUE(AllZero(run.Row)) << c.what << ", mode " << c.mode;
  }
  EXPECT_TRUE(lib.Shown().empty());
}

// Mode 1 refuses a coil without stiffness before it looks at the coil
// count; mode 0 goes on to the spring's stiffness and refuses that.
TEST(User, PitchRefusesTheCoilStiffnessFirst) {
  TCalcLib lib;
  TInputRec in = UserPitchTask();
  in.E = 0.001;
  EXPECT_EQ(User(lib, in, kPitch).Code, TORSVIT_USER_FAILED);
  EXPECT_GT(lib.State().WorkSpring.C_Spring, 0);
  EXPECT_EQ(lib.State().WorkSpring.Coef_Z, 0);
  in = UserWireTask();
  in.E = 0.001;
  EXPECT_EQ(User(lib, in, kWire).Code, TORSVIT_USER_FAILED);
  EXPECT_GT(lib.State().WorkSpring.Coef_Z, 0);
}

TEST(User, WorkingMomentMustStayBelowTheLimitMoment) {
  TCalcLib lib;
  TInputRec in = UserWireTask();
  const double m3 = User(lib, in, kWire).Row.M3;
  in.M2 = m3;
  EXPECT_EQ(User(lib, in, kWire).Code, TORSVIT_USER_FAILED);
  in.M2 = std::nextafter(m3, 0.0);
  EXPECT_EQ(User(lib, in, kWire).Code, TORSVIT_USER_OK);
}

// The E, between lo and hi, at which the limit twist of mode 0 (falling as
// E rises) is exactly target; 0 when neighbouring moduli step over it.
double EWithTwist(TCalcLib& lib, TInputRec in, double lo, double hi, double target) {
  const auto twist = [&](double e) {
    in.E = e;
    User(lib, in, kWire);
    return lib.State().WorkSpring.T3;
  };
  while (true) {
    const double mid = lo + (hi - lo) / 2;
    if (mid <= lo || mid >= hi) break;
    (twist(mid) > target ? lo : hi) = mid;
  }
  for (double e : {lo, hi})
    if (twist(e) == target) return e;
  return 0;
}

TEST(User, TwistOfExactlyOneTurnPasses) {
  TCalcLib lib;
  TInputRec in = UserWireTask();
  double e = 0;
  for (double coils = 10; coils < 40 && e == 0; ++coils) {
    in.N_Spire = coils;
    e = EWithTwist(lib, in, 10000, 200000, 360);
  }
  ASSERT_NE(e, 0) << "no modulus gives exactly 360 degrees";
  in.E = e;
  for (const int32_t mode : {kWire, kPitch}) {
    TInputRec task = in;
    if (mode == kPitch) {
      task.Dpr1 = 0;
      task.T = 2.5;
    }
    TUserRun run = User(lib, task, mode);
    EXPECT_EQ(run.Code, TORSVIT_USER_OK) << "mode " << mode;
    EXPECT_EQ(run.Row.T3, 360) << "mode " << mode;
    task.E = std::nextafter(e, 0.0);  // softer: twists further
    run = User(lib, task, mode);
    EXPECT_EQ(run.Code, TORSVIT_USER_FAILED) << "mode " << mode;
    EXPECT_GT(lib.State().WorkSpring.T3, 360) << "mode " << mode;
  }
}

// The T3 of mode 2 for which the required coil count C_Spring / (M3 / T3)
// is n; exactly n when asked, found among the doubles next to the estimate
// (0 when none of them gives it).
double T3ForCount(double cSpring, double m3, double n, bool exact) {
  double t3 = n * m3 / cSpring;
  if (!exact) return t3;
  for (int step = 0; step < 64; ++step) {
    const double count = cSpring / (m3 / t3);
    if (count == n) return t3;
    t3 = std::nextafter(t3, count < n ? 1e9 : 0.0);
  }
  return 0;
}

TEST(User, CoilsRiseToTheNextHalfCoil) {
  TCalcLib lib;
  const TInputRec base = UserCoilsTask();
  const double cSpring = User(lib, base, kCoils).Row.C_Spring;
  const struct {
    double required, coils;
    bool exact;
  } cases[] = {
      {12.5, 12.5, true}, {12.50005, 12.5, false}, {12.5002, 13, false}, {9.67, 10, false},
      {300, 300, true},   {450, 300, false},       {0.3, 0.5, false},
  };
  for (const auto& c : cases) {
    TInputRec in = base;
    in.T3 = T3ForCount(cSpring, in.M3, c.required, c.exact);
    ASSERT_NE(in.T3, 0) << c.required;
    const TUserRun run = User(lib, in, kCoils);
    ASSERT_EQ(run.Code, TORSVIT_USER_OK) << c.required;
    EXPECT_EQ(run.Row.N_Spire, c.coils) << c.required;
    // Stiffness and angles follow from M3 and T3 alone.
    EXPECT_EQ(run.Row.Coef_Z, in.M3 / in.T3) << c.required;
    EXPECT_EQ(run.Row.T1, in.M1 / run.Row.Coef_Z) << c.required;
    EXPECT_DOUBLE_EQ(run.Row.Ho, c.coils * 2.5) << c.required;
  }
}

TEST(User, ReportedStressKeepsThreeDecimals) {
  TCalcLib lib;
  TInputRec in = UserWireTask();
  const struct {
    double rGhd, ghd;
  } cases[] = {
      {999.9996, 1000},  // the allowable stress given, rounded
      {1000.0004, 1000},
      {1000.0006, 1000.001},
      {5000, 1140},  // above what the material allows (0.7125 * 1600)
  };
  for (const auto& c : cases) {
    in.rGhd = c.rGhd;
    const TUserRun run = User(lib, in, kWire);
    ASSERT_EQ(run.Code, TORSVIT_USER_OK) << c.rGhd;
    EXPECT_EQ(run.Row.Ghd, c.ghd) << c.rGhd;
  }
}

TEST(User, ServiceFigureFollowsTheSpringType) {
  TCalcLib lib;
  const struct {
    int32_t klass, type;
    double resurs, springN;
  } cases[] = {{2, 1, 1000000, 9}, {2, 3, 250000, 2}, {2, 3, 150000, 0}, {3, 2, 1000000, 0}};
  for (const int32_t mode : {kWire, kCoils}) {
    for (const auto& c : cases) {
      TInputRec in = mode == kWire ? UserWireTask() : UserCoilsTask();
      in.Klass_Spring = c.klass;
      in.Typ_Spring = c.type;
      in.ResursN = c.resurs;
      // Light enough for the weakest of these materials (960 N/mm², a
      // limit of 684).
      if (mode == kCoils) in.M3 = 400;
      in.M2 = mode == kCoils ? 350 : 300;
      in.rGhd = mode == kCoils ? 5000 : 1000;
      const TUserRun run = User(lib, in, mode);
      ASSERT_EQ(run.Code, TORSVIT_USER_OK) << "mode " << mode << ", type " << c.type;
      EXPECT_EQ(run.Row.SpringN, c.springN) << "mode " << mode << ", type " << c.type;
    }
  }
}

// Without a strength table a spring refused before the strength lookup
// shows nothing; one that reaches it shows one warning and is refused.
TEST(User, StrengthTableIsReadOnlyWhenTheSpringGetsThatFar) {
  TCalcLib lib(false);
  struct {
    int32_t mode;
    void (*change)(TInputRec&);
  } early[] = {
      {kWire, [](TInputRec& in) { in.Dpr1 = 0; }},
      {kWire, [](TInputRec& in) { in.D1 = 8; }},
      {kPitch, [](TInputRec& in) { in.T = 0.5; }},
      {kPitch, [](TInputRec& in) { in.D1 = 24; }},
      {kCoils, [](TInputRec& in) { in.T3 = 0; }},
      {kCoils, [](TInputRec& in) { in.D1 = 8; }},
      {kCoils,
       [](TInputRec& in) {
         in.M3 = 0.001;
         in.T3 = 100;
       }},
  };
  for (const auto& c : early) {
    TInputRec in = c.mode == kWire    ? UserWireTask()
                   : c.mode == kPitch ? UserPitchTask()
                                      : UserCoilsTask();
    c.change(in);
    EXPECT_EQ(User(lib, in, c.mode).Code, TORSVIT_USER_FAILED);
  }
  EXPECT_EQ(lib.Lib.Platform.Reads, 0);
  EXPECT_TRUE(lib.Shown().empty());

  for (const int32_t mode : {kWire, kPitch, kCoils}) {
    lib.Lib.Platform.Shown.clear();
    const TInputRec in = mode == kWire    ? UserWireTask()
                         : mode == kPitch ? UserPitchTask()
                                          : UserCoilsTask();
    const TUserRun run = User(lib, in, mode);
    EXPECT_EQ(run.Code, TORSVIT_USER_FAILED) << "mode " << mode;
    EXPECT_TRUE(AllZero(run.Row));
    ASSERT_EQ(lib.Shown().size(), 1u) << "mode " << mode;
    EXPECT_EQ(lib.Shown()[0], (TShown{"", TableMissingText("SPCES001.DBF"), -1}));
  }
}

TEST(User, UnreadInputAreasChangeNothing) {
  TCalcLib lib;
  for (const int32_t mode : {kWire, kPitch, kCoils}) {
    TInputRec in = mode == kWire    ? UserWireTask()
                   : mode == kPitch ? UserPitchTask()
                                    : UserCoilsTask();
    const TUserRun clean = User(lib, in, mode);
    FillUnreadAreas(in, 0x5A);
    const TUserRun dirty = User(lib, in, mode);
    ASSERT_EQ(dirty.Code, TORSVIT_USER_OK) << "mode " << mode;
    EXPECT_EQ(Bytes(dirty.Row), Bytes(clean.Row)) << "mode " << mode;
    EXPECT_TRUE(HostAreasZero(dirty.Row));
  }
}

}  // namespace
}  // namespace torsvit
