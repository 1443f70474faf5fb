// SPDX-License-Identifier: MIT
// The design search through the design entry: the worked example, the
// walk up the catalogue and where it ends, the rows it leaves, the coil
// count, and the shortcut after the first rejected trial.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "boundary/entry.h"
#include "calc/design.h"
#include "messages/messages.h"
#include "support/calc_fixture.h"
#include "support/dbf_builder.h"
#include "support/trial_log.h"
#include "types/trace.h"

namespace torsvit {
namespace {

using namespace test;
using R = TDesignReject;

struct TDesignRun {
  uint8_t Code = 0;
  TSpringRec Rows[20];
  TTrialLog Log;
};

// One design call on lib; the caller's rows start as `fill` bytes.
TDesignRun Design(TCalcLib& lib, const TInputRec& in, unsigned char fill = 0xEE) {
  TDesignRun run;
  std::memset(run.Rows, fill, sizeof run.Rows);
  lib.State().Trace = &run.Log;
  run.Code = EntryProjekt(lib.State(), TORSVIT_INPUT_REC_SIZE, in, run.Rows);
  lib.State().Trace = nullptr;
  return run;
}

TEST(Design, WorkedExampleGivesTheHandbookRow) {
  TCalcLib lib;
  const TDesignRun run = Design(lib, DesignTask());
  ASSERT_EQ(run.Code, TORSVIT_PROJEKT_OK);

  const TSpringRec& r = run.Rows[0];
  EXPECT_EQ(r.Dpr1, 2.5);
  EXPECT_EQ(r.Ghd, 1000);  // rGhd below 0.7125 * 1800 = 1282.5
  EXPECT_TRUE(Near(r.M3, 1363.54));
  EXPECT_TRUE(Near(r.C_Spring, 121.4286, 7));
  EXPECT_DOUBLE_EQ(r.T, 3.0);
  EXPECT_EQ(r.N_Spire, 22.5);  // n = 21.857 rounds up to 22, plus the half
  EXPECT_TRUE(Near(r.Coef_Z, 5.39683));
  EXPECT_TRUE(Near(r.T1, 92.647, 5));
  EXPECT_TRUE(Near(r.T2, 185.294));
  EXPECT_TRUE(Near(r.T3, 252.656));
  EXPECT_DOUBLE_EQ(r.Ho, 67.5);
  EXPECT_DOUBLE_EQ(r.Lr_Spring, 1260);
  EXPECT_DOUBLE_EQ(r.Mass_Spring, 0.0247275);
  EXPECT_EQ(r.SpringN, 9);  // 10^6 cycles
  // The host compares records byte for byte: the limit moment and its
  // twist to the last bit (a change in the last digit of pi/32 shows here).
  EXPECT_EQ(r.M3, 1363.5384781205694);
  EXPECT_EQ(r.T3, 252.6556591811643);
  // What the task gave travels in the row unchanged.
  EXPECT_EQ(r.M1, 500);
  EXPECT_EQ(r.M2, 1000);
  EXPECT_EQ(r.T2p, 90);
  EXPECT_EQ(r.AngleN, 90);
  EXPECT_EQ(r.D1, 20);
  EXPECT_EQ(r.rGhd, 1000);
  EXPECT_EQ(r.E, 200000);
  EXPECT_EQ(r.Ro, 7850);
  EXPECT_EQ(r.Clearance, 0.5);
  EXPECT_EQ(r.ScrolBarNs, 3);
  EXPECT_EQ(r.Klass_Spring, 2);
  EXPECT_EQ(r.Mat_Spring.Length, 4);
  EXPECT_EQ(r.M0, 0);
  EXPECT_EQ(r.T0, 0);
  EXPECT_TRUE(HostAreasZero(r));

  // The first trial as the handbook lays it out.
  const TDesignTrial& t = run.Log.Trials.at(0);
  EXPECT_TRUE(Near(t.BasicWire, 2.33509));
  EXPECT_TRUE(Near(t.Ratio, 8.56499));
  EXPECT_EQ(t.EstimatedIndex, 7.3);
  EXPECT_EQ(t.EstimatedK, 1.1196);
  EXPECT_TRUE(Near(t.CorrectedWire, 2.42470));
  EXPECT_EQ(t.Strength, 1800);
  EXPECT_DOUBLE_EQ(t.Index, 7.0);
  EXPECT_EQ(t.K, 1.125);
  EXPECT_TRUE(Near(t.RequiredCoils, 21.8571));

  // The walk goes on to 2.8 and ends at 3.0, which twists 410 degrees.
  EXPECT_EQ(run.Rows[1].Dpr1, 2.8);
  EXPECT_GT(run.Rows[1].M3, r.M3);
  ASSERT_EQ(run.Log.Trials.size(), 3u);
  EXPECT_EQ(run.Log.Trials[2].Wire, 3.0);
  EXPECT_EQ(run.Log.Trials[2].Reject, R::Twist);
  EXPECT_TRUE(Near(run.Log.Trials[2].Value, 410.085));
  EXPECT_EQ(run.Log.Made, 3);
  EXPECT_EQ(run.Log.Repeats, 47);
  // The rows no search has written are those of a fresh library: zero.
  for (int i = 2; i < 20; ++i) EXPECT_TRUE(AllZero(run.Rows[i])) << "row " << i;
  const TLibState& s = lib.State();
  EXPECT_EQ(s.VariantCount, 2);
  EXPECT_EQ(s.TrialCount, 50);
  EXPECT_EQ(s.LastDiameter, 2.8);
  // WorkSpring is left as the last, rejected trial left it.
  EXPECT_EQ(s.WorkSpring.Dpr1, 3.0);
  EXPECT_TRUE(Near(s.WorkSpring.T3, 410.085));
  // Each table was read once for the whole call, and nothing was shown.
  EXPECT_EQ(lib.Lib.Platform.Reads, 2);
  EXPECT_TRUE(lib.Shown().empty());
}

TEST(Design, WalksUpTheCatalogueUntilTheIndexReachesThree) {
  TCalcLib lib;
  TInputRec in = DesignTask();
  in.AngleN = 20;  // a small working angle keeps the twist low
  const TDesignRun run = Design(lib, in);
  ASSERT_EQ(run.Code, TORSVIT_PROJEKT_OK);
  const double wires[] = {2.5, 2.8, 3.0, 3.2, 3.5, 3.6, 4.0, 4.5};
  for (int i = 0; i < 8; ++i) {
    const TSpringRec& r = run.Rows[i];
    EXPECT_EQ(r.Dpr1, wires[i]) << "row " << i;
    EXPECT_EQ(r.Ghd, 1000);
    EXPECT_DOUBLE_EQ(r.T, wires[i] + 0.5);
    // Each row is a spring of its own, and a consistent one.
    EXPECT_DOUBLE_EQ(r.T3, r.M3 / r.Coef_Z);
    EXPECT_DOUBLE_EQ(r.Ho, r.N_Spire * r.T);
    if (i > 0) {
      EXPECT_GT(r.M3, run.Rows[i - 1].M3) << "row " << i;
      EXPECT_GT(r.Mass_Spring, run.Rows[i - 1].Mass_Spring) << "row " << i;
    }
  }
  // n = 13.58 at 3.2 mm: the whole part of the quarter above (13.75) and
  // the chosen half, below n itself.
  EXPECT_EQ(run.Rows[3].N_Spire, 13.5);
  EXPECT_TRUE(AllZero(run.Rows[8]));
  // 5.0 mm on a 20 mm spring is an index of exactly 3: rejected.
  const TDesignTrial& last = run.Log.Trials.back();
  EXPECT_EQ(last.Wire, 5.0);
  EXPECT_EQ(last.Reject, R::IndexLow);
  EXPECT_EQ(last.Value, 3);
}

TEST(Design, IndexOfExactlyTenPasses) {
  // The catalogue ends at 2.0 below the corrected wire of 2.01, so the
  // walk offers 2.0 on a 22 mm spring: index 10, and again in every trial.
  TCalcLib lib;
  WriteCatalogue(lib.Dir, {1.6, 1.8, 2.0});
  TInputRec in = DesignTask();
  in.D1 = 22;
  in.M1 = 300;
  in.M2 = 591.4;
  const TDesignRun run = Design(lib, in);
  ASSERT_EQ(run.Code, TORSVIT_PROJEKT_OK);
  const TDesignTrial& t = run.Log.Trials.at(0);
  EXPECT_EQ(t.Wire, 2.0);
  EXPECT_EQ(t.Index, 10);
  EXPECT_EQ(t.K, 1.0833);
  EXPECT_TRUE(t.Counted);
}

TEST(Design, CatalogueThatRunsOutRepeatsItsLastCandidate) {
  TCalcLib lib;
  WriteCatalogue(lib.Dir, {2.0, 2.2, 2.5});
  const TDesignRun run = Design(lib, DesignTask());
  ASSERT_EQ(run.Code, TORSVIT_PROJEKT_OK);
  // 2.5 is offered again and again, counted each time, until 20 are kept.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(Bytes(run.Rows[i]), Bytes(run.Rows[0])) << "row " << i;
  EXPECT_EQ(run.Rows[0].Dpr1, 2.5);
  EXPECT_EQ(lib.State().VariantCount, 20);
  EXPECT_EQ(lib.State().TrialCount, 20);
  EXPECT_EQ(run.Log.Trials.size(), 20u);
}

TEST(Design, LimitMomentEqualToTheWorkingMomentIsStoredButNotKept) {
  // With the strength limiting (rGhd above 1282.5) the limit moment of
  // 2.5 mm wire does not depend on M2; the catalogue offers only 2.5.
  TCalcLib lib;
  WriteCatalogue(lib.Dir, {2.5});
  TInputRec in = DesignTask();
  in.rGhd = 2000;
  const double m3 = Design(lib, in).Rows[0].M3;
  ASSERT_GT(m3, 1000);

  in.M2 = m3;
  TDesignRun run = Design(lib, in);
  EXPECT_EQ(run.Code, TORSVIT_PROJEKT_NONE);
  EXPECT_TRUE(AllZero(run.Rows[0]));
  EXPECT_EQ(run.Log.Trials.size(), 50u);  // stored every time: no rejection
  EXPECT_TRUE(run.Log.Trials[0].Stored);
  EXPECT_FALSE(run.Log.Trials[0].Counted);
  const TLibState& s = lib.State();
  EXPECT_EQ(s.VariantCount, 0);
  EXPECT_EQ(s.LastDiameter, 2.5);
  // The candidate sits in row 0 of the library's rows all the same.
  EXPECT_EQ(s.SpringVariants[0].M2, m3);
  EXPECT_EQ(s.SpringVariants[0].M3, m3);

  in.M2 = std::nextafter(m3, 0.0);
  run = Design(lib, in);
  EXPECT_EQ(run.Code, TORSVIT_PROJEKT_OK);
  EXPECT_EQ(s.VariantCount, 20);
}

TEST(Design, SecondSearchKeepingFewerRowsLeavesTheFirstSearchsRows) {
  TCalcLib lib;
  TInputRec many = DesignTask();
  many.AngleN = 20;
  const TDesignRun first = Design(lib, many);
  ASSERT_EQ(first.Code, TORSVIT_PROJEKT_OK);
  ASSERT_EQ(lib.State().VariantCount, 8);

  const TDesignRun second = Design(lib, DesignTask());
  ASSERT_EQ(second.Code, TORSVIT_PROJEKT_OK);
  ASSERT_EQ(lib.State().VariantCount, 2);
  EXPECT_EQ(second.Rows[0].T2p, 90);
  EXPECT_EQ(second.Rows[1].Dpr1, 2.8);
  for (int i = 2; i < 20; ++i)
    EXPECT_EQ(Bytes(second.Rows[i]), Bytes(first.Rows[i])) << "row " << i;
  EXPECT_EQ(second.Rows[7].Dpr1, 4.5);
}

TEST(Design, NoAllowableStressMakesNoTrial) {
  TCalcLib lib(false);  // no tables: a trial would show a warning
  std::memset(lib.State().SpringVariants, 0x3C, sizeof lib.State().SpringVariants);
  const std::string before = Bytes(lib.State().SpringVariants);
  TInputRec in = DesignTask();
  for (double rGhd : {0.0, 0.0001, -5.0}) {
    in.rGhd = rGhd;
    const TDesignRun run = Design(lib, in);
    EXPECT_EQ(run.Code, TORSVIT_PROJEKT_NO_STRESS);
    EXPECT_TRUE(run.Log.Trials.empty());
    EXPECT_EQ(lib.State().TrialCount, 0);
    EXPECT_EQ(Bytes(lib.State().SpringVariants), before);
    EXPECT_EQ(lib.State().WorkSpring.Dpr1, 0);
  }
  EXPECT_EQ(lib.Lib.Platform.Reads, 0);
  EXPECT_TRUE(lib.Shown().empty());
}

TEST(Design, NoWorkingMomentRangeRejectsEveryTrialBeforeAnyTable) {
  TCalcLib lib(false);
  TInputRec in = DesignTask();
  in.M1 = in.M2 = 1000;
  const TDesignRun run = Design(lib, in);
  EXPECT_EQ(run.Code, TORSVIT_PROJEKT_NONE);
  EXPECT_EQ(lib.State().TrialCount, 50);
  EXPECT_TRUE(AllZero(lib.State().SpringVariants));
  EXPECT_EQ(run.Log.Trials.at(0).Reject, R::NoMomentRange);
  EXPECT_EQ(lib.Lib.Platform.Reads, 0);
  EXPECT_TRUE(lib.Shown().empty());  // rejected before either lookup
}

TEST(Design, MissingTablesWarnOncePerCall) {
  {
    TCalcLib lib(false);
    WriteGeneralStrength(lib.Dir, kFixtureStrength);
    const TDesignRun run = Design(lib, DesignTask());
    EXPECT_EQ(run.Code, TORSVIT_PROJEKT_NONE);
    EXPECT_EQ(run.Log.Trials.at(0).Reject, R::NoWire);
    ASSERT_EQ(lib.Shown().size(), 1u);
    EXPECT_EQ(lib.Shown()[0],
              (TShown{ConvertMessageText(MessageText(kMsgCaption)),
                      ConvertMessageText(MessageText(kMsgNoCatalogue)), kWarningBoxFlags}));
  }
  {
    TCalcLib lib(false);
    WriteCatalogue(lib.Dir, kFixtureCatalogue);
    TDesignRun run = Design(lib, DesignTask());
    EXPECT_EQ(run.Code, TORSVIT_PROJEKT_NONE);
    EXPECT_EQ(run.Log.Trials.at(0).Reject, R::NoAllowable);
    // Also with every trial walked, one warning for the call.
    lib.State().DesignFullWalk = true;
    run = Design(lib, DesignTask());
    EXPECT_EQ(run.Log.Trials.size(), 50u);
    ASSERT_EQ(lib.Shown().size(), 2u);  // one for each of the two calls
    EXPECT_EQ(lib.Shown()[0], (TShown{"", TableMissingText("SPCES001.DBF"), -1}));
    EXPECT_EQ(lib.Shown()[1], lib.Shown()[0]);
  }
}

TEST(Design, CoilCountRoundsUpToAQuarterAndAddsTheChosenFraction) {
  struct {
    double n;
    int32_t choice;
    double coils;
  } cases[] = {
      {5.3, 3, 5.5},        {5.8, 3, 6.5},
      {5.74, 3, 5.5},       {5.0, 3, 5.0},
      {5.00005, 3, 5.5},    {5.0002, 3, 5.5},
      {5.74, 1, 5.0},       {5.76, 1, 6.0},
      {5.76, 2, 6.25},      {5.76, 4, 6.75},
      {0, 3, 0.25},         {300, 3, 300},
      {300.0001, 3, 300.5}, {450, 1, 300},
      {450, 4, 300.75},     {0.7501, 1, 0},
      {0.2, 1, 0},          {0.7502, 1, 1},
      {5.3, 0, 5},          {5.3, 7, 5},
      {5.3, -1, 5},         {std::numeric_limits<double>::quiet_NaN(), 2, 300.25},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RoundCoils(c.n, CoilFraction(c.choice)), c.coils)
        << "n = " << c.n << ", choice " << c.choice;
}

TEST(Design, CoilCountOfZeroRejectsTheTrial) {
  // No working angle: the coils are the extra coils alone.
  TCalcLib lib;
  TInputRec in = DesignTask();
  in.AngleN = 0;
  in.N_SpireX = 0.5;
  in.ScrolBarNs = 1;
  TDesignRun run = Design(lib, in);
  EXPECT_EQ(run.Code, TORSVIT_PROJEKT_NONE);
  EXPECT_EQ(run.Log.Trials.at(0).Reject, R::NoCoils);
  EXPECT_TRUE(AllZero(lib.State().SpringVariants));

  // An unknown coil fraction adds nothing, like choice 1.
  in.ScrolBarNs = 9;
  run = Design(lib, in);
  EXPECT_EQ(run.Log.Trials.at(0).Reject, R::NoCoils);

  // n = 0 exactly is whole already and keeps its quarter coil.
  in.N_SpireX = 0;
  run = Design(lib, in);
  ASSERT_EQ(run.Code, TORSVIT_PROJEKT_OK);
  EXPECT_EQ(run.Rows[0].N_Spire, 0.25);
}

// Twist of trial 1 for the task with modulus e.
double FirstTwist(TCalcLib& lib, TInputRec in, double e) {
  in.E = e;
  return Design(lib, in).Log.Trials.at(0).T3;
}

// Halves [lo, hi] down to neighbouring doubles around the E at which the
// twist of trial 1 (falling with E) passes `target`; the E that gives
// exactly `target`, or 0 when the twist steps over it.
double EWithTwist(TCalcLib& lib, const TInputRec& in, double lo, double hi, double target) {
  while (std::nextafter(lo, hi) < hi) {
    const double mid = lo + (hi - lo) / 2;
    if (mid <= lo || mid >= hi) break;
    (FirstTwist(lib, in, mid) > target ? lo : hi) = mid;
  }
  for (double e : {lo, hi})
    if (FirstTwist(lib, in, e) == target) return e;
  return 0;
}

TEST(Design, TwistOfExactlyOneTurnPasses) {
  // With no working angle the coil count is the extra coils alone, so T3
  // depends on E and the count only; some count hits 360 exactly.
  TCalcLib lib;
  TInputRec in = DesignTask();
  in.AngleN = 0;
  double e = 0;
  for (double coils = 20; coils < 40 && e == 0; ++coils) {
    in.N_SpireX = coils;
    e = EWithTwist(lib, in, 50000, 400000, 360);
  }
  ASSERT_NE(e, 0) << "no modulus gives exactly 360 degrees";
  in.E = e;
  TDesignRun run = Design(lib, in);
  EXPECT_EQ(run.Log.Trials[0].T3, 360);
  EXPECT_TRUE(run.Log.Trials[0].Stored);
  EXPECT_EQ(run.Rows[0].T3, 360);

  in.E = std::nextafter(e, 0.0);  // a softer spring twists further
  run = Design(lib, in);
  ASSERT_GT(run.Log.Trials[0].T3, 360);
  EXPECT_EQ(run.Log.Trials[0].Reject, R::Twist);
  EXPECT_EQ(run.Code, TORSVIT_PROJEKT_NONE);
}

TEST(Design, UnreadInputAreasChangeNothing) {
  TCalcLib lib;
  TInputRec in = DesignTask();
  in.AngleN = 20;
  const TDesignRun clean = Design(lib, in, 0);
  TCalcLib other;
  FillUnreadAreas(in, 0xA5);
  const TDesignRun dirty = Design(other, in, 0);
  ASSERT_EQ(dirty.Code, TORSVIT_PROJEKT_OK);
  EXPECT_EQ(Bytes(dirty.Rows), Bytes(clean.Rows));
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(HostAreasZero(dirty.Rows[i])) << "row " << i;
}

TEST(Design, ServiceFigureFollowsTheSpringType) {
  TCalcLib lib;
  TInputRec in = DesignTask();
  struct {
    int32_t klass, type;
    double resurs, springN;
  } cases[] = {{2, 1, 1000000, 9},
               {2, 3, 250000, 2},
               {2, 3, 150000, 0},
               {2, 4, 1000000, 0},
               {3, 2, 1000000, 0}};
  for (const auto& c : cases) {
    in.Klass_Spring = c.klass;
    in.Typ_Spring = c.type;
    in.ResursN = c.resurs;
    const TDesignRun run = Design(lib, in);
    ASSERT_EQ(run.Code, TORSVIT_PROJEKT_OK) << "type " << c.type;
    EXPECT_EQ(run.Rows[0].SpringN, c.springN) << "type " << c.type;
  }
}

// The search stops at the first rejected trial. Walking all 50 must give
// the same code, rows, state and messages, search after search.
TEST(Design, StoppingAtTheFirstRejectionGivesWhatTheFullWalkGives) {
  TCalcLib quick, full;
  full.State().DesignFullWalk = true;
  std::vector<TInputRec> tasks;
  tasks.push_back(DesignTask());
  TInputRec t = DesignTask();
  t.AngleN = 20;
  tasks.push_back(t);
  t = DesignTask();
  t.M1 = t.M2;
  tasks.push_back(t);
  t = DesignTask();
  t.D1 = 30;  // ratio above the table
  tasks.push_back(t);
  t = DesignTask();
  t.D1 = 8;  // index 3 and below
  tasks.push_back(t);
  t = DesignTask();
  t.AngleN = 0;
  t.N_SpireX = 0.5;
  t.ScrolBarNs = 1;  // no coils
  tasks.push_back(t);
  t = DesignTask();
  t.Typ_Spring = 2;  // unknown material: no strength, a warning
  tasks.push_back(t);
  t = DesignTask();
  t.M2 = 100;
  t.M1 = 50;  // thin wires
  tasks.push_back(t);
  t = DesignTask();
  t.rGhd = 0;
  tasks.push_back(t);

  for (std::size_t i = 0; i < tasks.size(); ++i) {
    SCOPED_TRACE("task " + std::to_string(i));
    const TDesignRun a = Design(quick, tasks[i]);
    const TDesignRun b = Design(full, tasks[i]);
    EXPECT_EQ(a.Code, b.Code);
    EXPECT_EQ(Bytes(a.Rows), Bytes(b.Rows));
    EXPECT_EQ(Bytes(quick.State().SpringVariants), Bytes(full.State().SpringVariants));
    EXPECT_EQ(Bytes(quick.State().WorkSpring), Bytes(full.State().WorkSpring));
    EXPECT_EQ(quick.State().TrialCount, full.State().TrialCount);
    EXPECT_EQ(quick.State().VariantCount, full.State().VariantCount);
    EXPECT_EQ(quick.State().LastDiameter, full.State().LastDiameter);
    EXPECT_EQ(quick.Shown(), full.Shown());
    if (!b.Log.Trials.empty()) {
      EXPECT_EQ(a.Log.Made + a.Log.Repeats, b.Log.Made);
      EXPECT_EQ(a.Log.Trials.back().Reject, b.Log.Trials.back().Reject);
    }
  }
}

// What a call reads of its tables, and works out from them, lasts for that
// call only: tables edited between two calls show in the second. A state
// that keeps its tables (a batch's worker) reads them once and answers
// every later call from them, the edit unseen.
TEST(Design, TablesEditedBetweenCallsShowInTheNextCallUnlessKept) {
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept" : "read each call");
    TCalcLib lib;
    lib.State().KeepTables = keep;
    const TDesignRun first = Design(lib, DesignTask());
    ASSERT_EQ(first.Code, TORSVIT_PROJEKT_OK);
    EXPECT_EQ(first.Rows[0].Dpr1, 2.5);
    EXPECT_EQ(lib.Lib.Platform.Reads, 2);
    WriteCatalogue(lib.Dir, {2.6, 2.8});
    WriteGeneralStrength(lib.Dir, {{2.6, 3000}, {2.8, 3000}});
    for (int call = 0; call < 2; ++call) {
      const TDesignRun next = Design(lib, DesignTask());
      ASSERT_EQ(next.Code, TORSVIT_PROJEKT_OK);
      if (keep) {
        EXPECT_EQ(Bytes(next.Rows), Bytes(first.Rows));
      } else {
        EXPECT_EQ(next.Rows[0].Dpr1, 2.6);
        EXPECT_EQ(next.Rows[0].Ghd, 1000);  // 0.7125 · 0.5 · 3000 = 1068.75, capped at rGhd
      }
    }
    EXPECT_EQ(lib.Lib.Platform.Reads, keep ? 2 : 6);
  }
}

// A wire the catalogue offers again, as its thickest one, makes every
// later trial store the same spring again: filling the rows with it at
// once must leave what making each of those trials leaves.
TEST(Design, RepeatedWireFillsTheRowsAsEveryTrialWould) {
  TCalcLib quick, full;
  full.State().DesignFullWalk = true;
  for (TCalcLib* lib : {&quick, &full}) WriteCatalogue(lib->Dir, {2.0, 2.2, 2.5});
  const struct {
    double rGhd, m2;
    int32_t kept, trials;
  } cases[] = {
      {1000, 1000, 20, 20},     // 2.5 mm kept again and again
      {2000, 1363.54, 20, 21},  // 2.2 mm stored, not kept; then 2.5 mm kept
      {1000, 700, 0, 50},       // 2.5 mm stored again and again, never kept
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m2);
    TInputRec in = DesignTask();
    in.rGhd = c.rGhd;
    in.M2 = c.m2;
    if (in.M2 <= in.M1) in.M1 = in.M2 / 2;
    TSpringRec a[20], b[20];
    std::memset(a, 0xEE, sizeof a);
    std::memset(b, 0xEE, sizeof b);
    const uint8_t codeA = EntryProjekt(quick.State(), TORSVIT_INPUT_REC_SIZE, in, a);
    const uint8_t codeB = EntryProjekt(full.State(), TORSVIT_INPUT_REC_SIZE, in, b);
    EXPECT_EQ(codeA, codeB);
    EXPECT_EQ(Bytes(a), Bytes(b));
    EXPECT_EQ(Bytes(quick.State().SpringVariants), Bytes(full.State().SpringVariants));
    EXPECT_EQ(Bytes(quick.State().WorkSpring), Bytes(full.State().WorkSpring));
    EXPECT_EQ(quick.State().TrialCount, full.State().TrialCount);
    EXPECT_EQ(quick.State().VariantCount, full.State().VariantCount);
    EXPECT_EQ(quick.State().LastDiameter, full.State().LastDiameter);
    EXPECT_EQ(quick.State().VariantCount, c.kept);
    EXPECT_EQ(quick.State().TrialCount, c.trials);
  }
}

}  // namespace
}  // namespace torsvit

namespace torsvit {
namespace {

// A catalogue diameter written with more decimals than its size keeps is
// offered rounded from its stored value's 18-digit expansion: 1.005 is
// stored below its half and gives 1.00, 11.95 gives 11.9, while exact
// halves and values stored above them go up.
TEST(Design, CatalogueDiameterIsOfferedRoundedFromItsStoredValue) {
  using namespace test;
  const struct {
    const char* Written;
    double Offered;
  } cases[] = {
      {"1.005", 1.00},   {"11.95", 11.9}, {"2.675", 2.67},  {"2.345", 2.35},
      {"0.0625", 0.063}, {"12.25", 12.3}, {"1.0051", 1.01}, {"0.0004", 0},
  };
  for (const auto& c : cases) {
    TCalcLib lib;
    WriteTable(lib.Dir.Path(), "spces000.DBF", DbfBytes({{"DPR", 'N', 8, 4}}, {{c.Written}}));
    TInputRec in = DesignTask();
    in.D1 = 31;    // room for every wire: 2.5 d <= D1
    in.M1 = 2500;  // and a first estimate the ratio table still holds
    in.M2 = 5000;
    const TDesignRun run = Design(lib, in);
    ASSERT_FALSE(run.Log.Trials.empty()) << c.Written;
    EXPECT_EQ(run.Log.Trials.front().Wire, c.Offered) << c.Written;
  }
}

}  // namespace
}  // namespace torsvit
