// SPDX-License-Identifier: MIT
// The verification through its entry: the worked example, the index
// window that admits 3 and 10, the order of the tests, and the degenerate
// springs that reach a division by zero.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "boundary/entry.h"
#include "messages/messages.h"
#include "support/calc_fixture.h"

namespace torsvit {
namespace {

using namespace test;

struct TVerifyRun {
  uint8_t Code = 0;
  TSpringRec Row;
};

TVerifyRun Verify(TCalcLib& lib, const TInputRec& in) {
  TVerifyRun run;
  std::memset(&run.Row, 0xEE, sizeof run.Row);
  run.Code = EntryVerify(lib.State(), TORSVIT_INPUT_REC_SIZE, in, &run.Row);
  return run;
}

TEST(Verify, WorkedExample) {
  TCalcLib lib;
  TInputRec in = VerifyTask();
  in.Typ_Spring = 1;
  in.ResursN = 1000000;
  // What the verification does not use must come back as it was given,
  // or cleared where it has no meaning here.
  in.Ghd = 777;
  in.AngleN = 45;
  in.M1 = 200;
  in.M2 = 700;
  const TVerifyRun run = Verify(lib, in);
  ASSERT_EQ(run.Code, TORSVIT_VERIFY_OK);
  const TSpringRec& r = run.Row;
  EXPECT_DOUBLE_EQ(r.T, 2.5);
  EXPECT_EQ(r.N_Spire, 10);  // 8 + 1.5 + 0.5
  EXPECT_TRUE(Near(r.C_Spring, 48.3556));
  EXPECT_TRUE(Near(r.Coef_Z, 4.83556));
  EXPECT_DOUBLE_EQ(r.Ho, 25);
  EXPECT_DOUBLE_EQ(r.Lr_Spring, 576);
  EXPECT_TRUE(Near(r.T0, 103.401));
  EXPECT_EQ(r.T1, r.T0);
  EXPECT_EQ(r.M1, 500);  // replaced by M0
  EXPECT_EQ(r.M0, 500);
  EXPECT_TRUE(Near(r.M3, 718.111));
  EXPECT_TRUE(Near(r.T3, 148.506));
  EXPECT_EQ(r.M2, 0);
  EXPECT_EQ(r.T2, 0);
  EXPECT_EQ(r.T2p, 0);
  EXPECT_EQ(r.AngleN, 45);
  EXPECT_DOUBLE_EQ(r.Mass_Spring, 0.0090432);
  EXPECT_EQ(r.SpringN, 9);
  EXPECT_EQ(r.Ghd, 777);
  EXPECT_EQ(r.Dpr1, 2);
  EXPECT_EQ(r.D1, 20);
  EXPECT_EQ(r.N_SpireA, 1.5);
  EXPECT_EQ(r.N_SpireX, 0.5);
  EXPECT_TRUE(HostAreasZero(r));
  // The twist-angle product: 10 * (123.1 / 148.506)^4 = 4.72.
  EXPECT_TRUE(Near(r.N_Spire * std::pow(123.1 / r.T3, 4), 4.72, 3));
  EXPECT_TRUE(lib.Shown().empty());
}

TEST(Verify, AllowedStressIsTheSmallerOfRGhdAndTheMaterialLimit) {
  // Strength 1600: the material allows 0.7125 * 1600 = 1140.
  TCalcLib lib;
  TInputRec in = VerifyTask();
  const double m3 = Verify(lib, in).Row.M3;  // rGhd 1000
  in.rGhd = 5000;
  EXPECT_DOUBLE_EQ(Verify(lib, in).Row.M3 / m3, 1.14);
  in.rGhd = 1100;
  EXPECT_DOUBLE_EQ(Verify(lib, in).Row.M3 / m3, 1.1);
}

// The twist limit is 123.1 n^(1/4): a spring whose T3 lies a twentieth of
// a degree per fourth root of a coil on either side of it passes or fails
// (123.0 n^(1/4) in its place once went unnoticed). T3 grows in
// proportion to rGhd while rGhd caps the allowable stress.
TEST(Verify, TwistLimitIsOneHundredTwentyThreePointOneTimesTheFourthRootOfTheCoils) {
  TCalcLib lib;
  TInputRec in = VerifyTask();
  in.N_Spire = 18;  // 20 coils in all: the limit lies below the material's own
  in.rGhd = 100;
  Verify(lib, in);
  const TSpringRec& w = lib.State().WorkSpring;
  const double t3PerStress = w.T3 / in.rGhd;
  const double root = std::sqrt(std::sqrt(w.N_Spire));
  for (const auto& [factor, code] :
       {std::pair{123.05, TORSVIT_VERIFY_OK}, std::pair{123.15, TORSVIT_VERIFY_TWIST}}) {
    in.rGhd = factor * root / t3PerStress;
    EXPECT_EQ(Verify(lib, in).Code, code) << factor;
    EXPECT_NEAR(lib.State().WorkSpring.T3, factor * root, 1e-9);
  }
}

TEST(Verify, IndexWindowAdmitsThreeAndTen) {
  TCalcLib lib;
  TInputRec in = VerifyTask();
  in.D1 = 8;  // c = 3 exactly, factor of row 2
  TVerifyRun run = Verify(lib, in);
  EXPECT_EQ(run.Code, TORSVIT_VERIFY_OK);
  EXPECT_TRUE(Near(run.Row.M3, 8 * 0.098174770424681 * 1000 / 1.3571, 12));
  in.D1 = 22;  // c = 10 exactly
  run = Verify(lib, in);
  EXPECT_EQ(run.Code, TORSVIT_VERIFY_OK);
  EXPECT_TRUE(Near(run.Row.M3, 8 * 0.098174770424681 * 1000 / 1.0833, 12));
}

// Every code the calculation gives, with the caller's record all zeros.
// Code 7 has no case: every index inside the window has a factor, and an
// index just above 10 is refused with 4 before the factor is looked up.
TEST(Verify, FailureCodes) {
  struct TCase {
    const char* what;
    void (*change)(TInputRec&);
    uint8_t code;
  } cases[] = {
      {"no allowable stress", [](TInputRec& in) { in.rGhd = 0; }, 6},
      {"allowable stress of 0.0001", [](TInputRec& in) { in.rGhd = 0.0001; }, 6},
      {"no stress before a bad index",
       [](TInputRec& in) {
         in.rGhd = 0;
         in.D1 = 100;
       },
       6},
      {"index 11", [](TInputRec& in) { in.D1 = 24; }, 4},
      {"index just above 10", [](TInputRec& in) { in.D1 = std::nextafter(22.0, 30.0); }, 4},
      {"index just below 3", [](TInputRec& in) { in.D1 = std::nextafter(8.0, 0.0); }, 5},
      {"index 2", [](TInputRec& in) { in.D1 = 6; }, 5},
      {"no wire", [](TInputRec& in) { in.Dpr1 = 0; }, 4},
      {"no wire and no diameter",
       [](TInputRec& in) {
         in.Dpr1 = 0;
         in.D1 = 0;
       },
       5},
      {"twist too large for the coils", [](TInputRec& in) { in.E = 10000; }, 8},
      {"no modulus", [](TInputRec& in) { in.E = 0; }, 8},
      {"no coils",
       [](TInputRec& in) {
         in.N_Spire = 0;
         in.N_SpireA = 0;
         in.N_SpireX = 0;
       },
       8},
      {"no strength rule", [](TInputRec& in) { in.Klass_Spring = 3; }, 8},
      {"negative own strength",
       [](TInputRec& in) {
         in.UseInpTau = 1;
         in.InpTau = -100;
       },
       8},
      {"undefined own strength",
       [](TInputRec& in) {
         in.UseInpTau = 1;
         in.InpTau = std::numeric_limits<double>::quiet_NaN();
       },
       8},
      {"infinite modulus", [](TInputRec& in) { in.E = std::numeric_limits<double>::infinity(); },
       8},
  };
  TCalcLib lib;
  for (const auto& c : cases) {
    TInputRec in = VerifyTask();
    c.change(in);
    const TVerifyRun run = Verify(lib, in);
    EXPECT_EQ(int{run.Code}, int{c.code}) << c.what;
    EXPECT_TRUE(AllZero(run.Row)) << c.what;
  }
  EXPECT_TRUE(lib.Shown().empty());
}

TEST(Verify, StrengthTableIsReadOnlyAfterTheIndexTests) {
  TCalcLib lib(false);  // no strength table beside the library
  TInputRec in = VerifyTask();
  in.rGhd = 0;
  EXPECT_EQ(Verify(lib, in).Code, TORSVIT_VERIFY_NO_STRESS);
  in = VerifyTask();
  in.D1 = 24;
  EXPECT_EQ(Verify(lib, in).Code, TORSVIT_VERIFY_INDEX_HIGH);
  in.D1 = 6;
  EXPECT_EQ(Verify(lib, in).Code, TORSVIT_VERIFY_INDEX_LOW);
  EXPECT_TRUE(lib.Shown().empty());
  EXPECT_EQ(lib.Lib.Platform.Reads, 0);

  // A spring that gets as far as the strength: one warning, and without a
  // strength there is no limit moment, so the twist test refuses it.
  const TVerifyRun run = Verify(lib, VerifyTask());
  EXPECT_EQ(run.Code, TORSVIT_VERIFY_TWIST);
  EXPECT_TRUE(AllZero(run.Row));
  ASSERT_EQ(lib.Shown().size(), 1u);
  EXPECT_EQ(lib.Shown()[0], (TShown{"", TableMissingText("SPCES001.DBF"), -1}));
}

TEST(Verify, ServiceFigureFollowsTheSpringType) {
  TCalcLib lib;
  struct {
    int32_t klass, type;
    double resurs, springN;
  } cases[] = {{2, 1, 1000000, 9},
               {3, 2, 1000000, 0},
               {2, 3, 250000, 2},
               {2, 3, 150000, 0},
               {2, 4, 1000000, 0}};
  for (const auto& c : cases) {
    TInputRec in = VerifyTask();
    in.Klass_Spring = c.klass;
    in.Typ_Spring = c.type;
    in.ResursN = c.resurs;
    const TVerifyRun run = Verify(lib, in);
    ASSERT_EQ(run.Code, TORSVIT_VERIFY_OK) << "type " << c.type;
    EXPECT_EQ(run.Row.SpringN, c.springN) << "type " << c.type;
  }
}

TEST(Verify, UnreadInputAreasChangeNothing) {
  TCalcLib lib;
  TInputRec in = VerifyTask();
  const TVerifyRun clean = Verify(lib, in);
  FillUnreadAreas(in, 0x5A);
  const TVerifyRun dirty = Verify(lib, in);
  ASSERT_EQ(dirty.Code, TORSVIT_VERIFY_OK);
  EXPECT_EQ(Bytes(dirty.Row), Bytes(clean.Row));
  EXPECT_TRUE(HostAreasZero(dirty.Row));
}

}  // namespace
}  // namespace torsvit
