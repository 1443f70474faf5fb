// SPDX-License-Identifier: MIT
// The explanation of a design search: why each trial was kept, passed over
// or rejected, with the value and the limit of the test that decided, and
// why the search stopped; and that watching the search changes nothing it
// returns.
#include <gtest/gtest.h>

#include <sstream>

#include "explain_fixture.h"
#include "run/explain.h"
#include "support/dbf_builder.h"

namespace torsvit {
namespace {

using namespace test;
using cli::ExplainDesign;
using cli::TTrialEnd;

cli::TExplanation Explained(TCalcLib& lib, const TInputRec& in) {
  const cli::TOutcome o = TracedDesign(lib.State(), in);
  return ExplainDesign(o.Trials, o.Repeats);
}

TEST(Explain, WorkedExampleKeepsTwoWiresAndStopsAtTheTwist) {
  TCalcLib lib;
  const cli::TExplanation e = Explained(lib, DesignTask());
  ASSERT_EQ(e.Rows.size(), 3u);
  EXPECT_EQ(e.Repeats, 47);

  const cli::TExplainRow& first = e.Rows[0];
  EXPECT_EQ(first.End, TTrialEnd::Kept);
  EXPECT_EQ(first.Trial.Wire, 2.5);
  EXPECT_EQ(first.Trial.Row, 0);
  EXPECT_EQ(first.Trial.K, 1.125);
  EXPECT_EQ(first.Trial.Allowable, 1000);
  EXPECT_EQ(first.Trial.Coils, 22.5);
  EXPECT_EQ(first.Reason, "M3 1363.5 > M2 1000 N·mm");
  EXPECT_EQ(e.Rows[1].Trial.Wire, 2.8);
  EXPECT_EQ(e.Rows[1].Trial.Row, 1);

  // 3.0 mm: the stiffer wire needs fewer coils and twists past one turn.
  const cli::TExplainRow& last = e.Rows[2];
  EXPECT_EQ(last.End, TTrialEnd::Rejected);
  EXPECT_EQ(last.Trial.Wire, 3.0);
  EXPECT_STREQ(last.Test, "T3");
  EXPECT_GT(last.Trial.T3, 360);
  EXPECT_EQ(last.Reason, "T3 " + cli::ShortNumber(last.Trial.T3) + "° > 360°");
  EXPECT_FALSE(last.Trial.Stored);
  EXPECT_EQ(e.Ending, "The search stopped at trial 3: " + last.Reason +
                          "; the 47 trials left would have tried the same wire and were not made.");
}

TEST(Explain, WalkEndsAtAnIndexOfThree) {
  TCalcLib lib;
  TInputRec in = DesignTask();
  in.AngleN = 20;
  const cli::TExplanation e = Explained(lib, in);
  ASSERT_EQ(e.Rows.size(), 9u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(e.Rows[i].End, TTrialEnd::Kept) << "trial " << i + 1;
  EXPECT_EQ(e.Rows[8].Reason, "index 3 ≤ 3");
  EXPECT_EQ(e.Rows[8].Trial.Wire, 5.0);
}

TEST(Explain, WireTooWeakForM2IsStoredNotKeptAndItsRowReused) {
  // The strength, not rGhd, sets the allowable stress; the first wire, sized
  // for rGhd, cannot carry M2, and its row goes to the next stored wire.
  TCalcLib lib;
  TInputRec in = DesignTask();
  in.rGhd = 2000;
  in.AngleN = 20;
  const cli::TExplanation e = Explained(lib, in);
  ASSERT_GE(e.Rows.size(), 3u);
  const cli::TExplainRow& weak = e.Rows[0];
  ASSERT_EQ(weak.End, TTrialEnd::NotKept);
  EXPECT_TRUE(weak.Trial.Stored);
  EXPECT_FALSE(weak.Trial.Counted);
  EXPECT_EQ(weak.Trial.Row, 0);
  EXPECT_LE(weak.Trial.M3, 1000);
  EXPECT_EQ(weak.Reason,
            "M3 " + cli::ShortNumber(weak.Trial.M3) + " ≤ M2 1000 N·mm: the wire cannot carry M2");
  // The next stored trial takes row 0 again.
  const cli::TExplainRow& next = e.Rows[1];
  EXPECT_TRUE(next.Trial.Stored);
  EXPECT_EQ(next.Trial.Row, 0);
  EXPECT_GT(next.Trial.Wire, weak.Trial.Wire);
  EXPECT_EQ(weak.OverwrittenBy, next.Trial.Number);

  std::ostringstream text;
  cli::PrintExplanation(text, e);
  EXPECT_NE(text.str().find("not kept (row 0): M3 "), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("row reused by trial 2"), std::string::npos) << text.str();
}

TEST(Explain, CatalogueThatRunsOutShowsTheSameWireAgain) {
  TCalcLib lib;
  WriteCatalogue(lib.Dir, {2.0, 2.2, 2.5});
  const cli::TExplanation e = Explained(lib, DesignTask());
  ASSERT_EQ(e.Rows.size(), 20u);
  EXPECT_EQ(e.Rows[0].SameWireAs, 0);
  EXPECT_EQ(e.Rows[1].SameWireAs, 1);
  EXPECT_EQ(e.Rows[19].SameWireAs, 19);
  EXPECT_EQ(e.Ending,
            "The search stopped at trial 20: it had kept 20 candidates, the most it keeps.");
}

TEST(Explain, NoStrengthNamesTheWire) {
  TCalcLib lib(false);
  WriteCatalogue(lib.Dir, kFixtureCatalogue);  // and no strength table
  const cli::TExplanation e = Explained(lib, DesignTask());
  ASSERT_EQ(e.Rows.size(), 1u);
  EXPECT_EQ(e.Rows[0].Reason,
            "allowable stress 0 ≤ 0.0001 N/mm²: no strength for 2.5 mm wire of this material");
}

TEST(Explain, NoTrialWithoutAllowableStress) {
  TCalcLib lib;
  TInputRec in = DesignTask();
  in.rGhd = 0;
  const cli::TExplanation e = Explained(lib, in);
  EXPECT_TRUE(e.Rows.empty());
  EXPECT_EQ(e.Ending, "No trial was made: the task gives no allowable stress (rGhd).");
}

// Each test's reason, from the values the search reports; close values get
// the digits that tell them apart.
TEST(Explain, ReasonOfEveryRejection) {
  using R = TDesignReject;
  struct TCase {
    R Reject;
    double Value, Limit;
    const char* Reason;
  } cases[] = {
      {R::NoMomentRange, 0, 0.0001, "M2 - M1 0 ≤ 0.0001: no working range"},
      {R::RatioOffTable, 25.25, 20.1, "D1/d0 25.25 > 20.1: beyond the index table"},
      {R::IndexHigh, 10.000001, 10, "index 10.000001 > 10"},
      {R::IndexLow, 2.9629629, 3, "index 2.963 ≤ 3"},
      {R::IndexLow, 2.9999999, 3, "index 2.9999999 ≤ 3"},
      {R::Twist, 371.2, 360, "T3 371.2° > 360°"},
      {R::Twist, 360.00004, 360, "T3 360.00004° > 360°"},
      {R::NoStiffness, 0.00005, 0.0001, "stiffness 0.00005 ≤ 0.0001 N·mm/°"},
      {R::NoWire, 0, 0.0001, "the catalogue gave no wire (0 mm)"},
  };
  for (const auto& c : cases) {
    TDesignTrial t;
    t.Number = 1;
    t.Reject = c.Reject;
    t.Value = c.Value;
    t.Limit = c.Limit;
    const cli::TExplanation e = ExplainDesign({&t, 1}, 49);
    EXPECT_EQ(e.Rows.at(0).Reason, c.Reason);
    EXPECT_EQ(e.Rows.at(0).End, TTrialEnd::Rejected);
  }
}

TEST(Explain, JsonHoldsTheDecidingValuesAndRows) {
  TCalcLib lib;
  const cli::TOutcome o = TracedDesign(lib.State(), DesignTask());
  const nlohmann::ordered_json j = cli::ExplanationJson(ExplainDesign(o.Trials, o.Repeats));
  ASSERT_EQ(j.at("trials").size(), 3u);
  const auto& kept = j["trials"][0];
  EXPECT_EQ(kept.at("outcome"), "kept");
  EXPECT_EQ(kept.at("row"), 0);
  EXPECT_EQ(kept.at("counted"), true);
  EXPECT_FALSE(kept.contains("value"));
  const auto& rejected = j["trials"][2];
  EXPECT_EQ(rejected.at("outcome"), "rejected");
  EXPECT_EQ(rejected.at("test"), "T3");
  EXPECT_EQ(rejected.at("value").get<double>(), o.Trials[2].T3);
  EXPECT_EQ(rejected.at("limit").get<double>(), 360);
  EXPECT_FALSE(rejected.contains("row"));
  EXPECT_EQ(j.at("trials_not_made"), 47);
}

TEST(Explain, ShortNumbersAreLocaleFreeAndTrimmed) {
  EXPECT_EQ(cli::ShortNumber(1363.5399), "1363.5");
  EXPECT_EQ(cli::ShortNumber(2.9629629, 3), "2.96");
  EXPECT_EQ(cli::ShortNumber(360), "360");
  EXPECT_EQ(cli::ShortNumber(0.02472751), "0.024728");
  EXPECT_EQ(cli::ShortNumber(-0.000001, 3), "-0.000001");
  EXPECT_EQ(cli::ShortNumber(1234567.8), "1234568");
  EXPECT_EQ(cli::ShortNumber(-0.0), "0");
}

// A design with and without someone watching: the same code, the same rows
// to the byte, the same state left behind, the same warnings.
TEST(Explain, TraceChangesNothingTheLibraryReturns) {
  struct TCase {
    const char* Name;
    TInputRec In;
    bool Tables;
  };
  TInputRec narrow = DesignTask();
  narrow.AngleN = 20;
  TInputRec weak = narrow;
  weak.rGhd = 2000;
  TInputRec flat = DesignTask();
  flat.M1 = flat.M2;
  TInputRec none = DesignTask();
  none.rGhd = 0;
  const TCase cases[] = {
      {"worked example", DesignTask(), true}, {"long walk", narrow, true},
      {"stored not kept", weak, true},        {"no working range", flat, true},
      {"no allowable stress", none, true},    {"no tables", DesignTask(), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TCalcLib plain(c.Tables), watched(c.Tables);
    // Both states carry an earlier search's rows, which must survive alike.
    TSpringRec rowsPlain[20], rowsWatched[20];
    EntryProjekt(plain.State(), TORSVIT_INPUT_REC_SIZE, narrow, rowsPlain);
    EntryProjekt(watched.State(), TORSVIT_INPUT_REC_SIZE, narrow, rowsWatched);

    std::memset(rowsPlain, 0xA5, sizeof rowsPlain);
    std::memset(rowsWatched, 0xA5, sizeof rowsWatched);
    const uint8_t codePlain = EntryProjekt(plain.State(), TORSVIT_INPUT_REC_SIZE, c.In, rowsPlain);
    TTrialLog log;
    watched.State().Trace = &log;
    const uint8_t codeWatched =
        EntryProjekt(watched.State(), TORSVIT_INPUT_REC_SIZE, c.In, rowsWatched);
    watched.State().Trace = nullptr;

    EXPECT_EQ(codePlain, codeWatched);
    EXPECT_EQ(Bytes(rowsPlain), Bytes(rowsWatched));
    const TLibState& a = plain.State();
    const TLibState& b = watched.State();
    EXPECT_EQ(Bytes(a.WorkSpring), Bytes(b.WorkSpring));
    EXPECT_EQ(Bytes(a.WorkInput), Bytes(b.WorkInput));
    EXPECT_EQ(Bytes(a.SpringVariants), Bytes(b.SpringVariants));
    EXPECT_EQ(a.VariantCount, b.VariantCount);
    EXPECT_EQ(a.TrialCount, b.TrialCount);
    EXPECT_EQ(Bytes(a.LastDiameter), Bytes(b.LastDiameter));
    EXPECT_EQ(plain.Shown(), watched.Shown());
    // And the trace saw every trial the search made.
    if (c.In.rGhd > 0) {
      EXPECT_EQ(log.Made + log.Repeats, 50);
      EXPECT_EQ(static_cast<int32_t>(log.Trials.size()), log.Made);
    } else {
      EXPECT_TRUE(log.Trials.empty());
    }
  }
}

}  // namespace
}  // namespace torsvit
