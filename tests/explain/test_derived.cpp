// SPDX-License-Identifier: MIT
// Derived quantities against values worked out by hand from the worked
// example's spring, the wound-up inner diameter formula, and the warning
// for a wire outside its strength table.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "explain_fixture.h"
#include "materials/strength.h"
#include "run/derived.h"
#include "support/dbf_builder.h"

namespace torsvit {
namespace {

using namespace test;

// The worked example's first candidate: 2.5 mm wire on a 20 mm spring,
// 22.5 coils at a pitch of 3, M1 500, M2 1000.
TSpringRec WorkedRow() {
  TCalcLib lib;
  const cli::TOutcome o = TracedDesign(lib.State(), DesignTask());
  EXPECT_EQ(o.Code, 0);
  return o.Rows.at(0);
}

TEST(Derived, WorkedExampleByHand) {
  const TSpringRec r = WorkedRow();
  const cli::TDerived d = cli::DeriveSpring(r, std::nullopt);
  EXPECT_EQ(d.K, 1.125);  // index 7.0
  // K·32·M/(π·2.5³) = 0.7333860 per N·mm.
  EXPECT_NEAR(d.Stress[0], 366.693, 0.001);
  EXPECT_NEAR(d.Stress[1], 733.386, 0.001);
  EXPECT_NEAR(d.Stress[2], 1000.0, 0.01);
  // The limit moment was set at the allowable stress the row stores.
  EXPECT_NEAR(d.Allowable, r.Ghd, 1e-9 * r.Ghd);
  EXPECT_NEAR(d.StressRatio[0], 500 / r.M3, 1e-12);
  EXPECT_NEAR(d.StressRatio[1], 1000 / r.M3, 1e-12);
  EXPECT_DOUBLE_EQ(d.StressRatio[2], 1);
  // 17.5·22.5/(22.5 + φ/360) − 2.5 at φ = 0, 185.294, 252.656.
  EXPECT_DOUBLE_EQ(d.InnerFree, 15);
  EXPECT_NEAR(d.InnerT2, 14.6086, 0.0001);
  EXPECT_NEAR(d.InnerT3, 14.4706, 0.0001);
  // (22.5 + φ/360)·3.
  EXPECT_NEAR(d.BodyT2, 69.0441, 0.0001);
  EXPECT_NEAR(d.BodyT3, 69.6055, 0.0001);
  // (500 + 1000)/2 · 92.647° in radians.
  EXPECT_NEAR(d.Work, 1212.75, 0.01);
  EXPECT_TRUE(d.RangeWarning.empty());
}

TEST(Derived, WoundInnerDiameter) {
  struct TCase {
    double D1, Dpr1, n, phi, Di;
  } cases[] = {
      {20, 2, 10, 0, 16},                  // free: D1 − 2·Dpr1
      {20, 2, 1, 360, 7},                  // one coil wound one turn more: half the mean diameter
      {30, 3, 9, 36, 27.0 * 9 / 9.1 - 3},  // a tenth of a turn on 9 coils
  };
  for (const auto& c : cases)
    EXPECT_NEAR(cli::WoundInnerDiameter(c.D1, c.Dpr1, c.n, c.phi), c.Di, 1e-12)
        << c.D1 << " " << c.Dpr1 << " " << c.n << " " << c.phi;
  // A spring without coils has no wound-up diameter.
  EXPECT_TRUE(std::isnan(cli::WoundInnerDiameter(20, 2, 0, 90)));
}

TEST(Derived, VerifiedSpringHasNoWorkingRange) {
  TCalcLib lib;
  TSpringRec r{};
  ASSERT_EQ(EntryVerify(lib.State(), TORSVIT_INPUT_REC_SIZE, VerifyTask(), &r), 0);
  const cli::TDerived d = cli::DeriveSpring(r, std::nullopt);
  EXPECT_TRUE(std::isnan(d.Work));  // M2 is 0 after a verification
  EXPECT_EQ(d.K, 1.0937);           // index 9
  EXPECT_NEAR(d.Allowable, 1000, 1e-6);
  EXPECT_NEAR(d.StressRatio[0], 500 / r.M3, 1e-12);
  const nlohmann::ordered_json j = cli::DerivedJson(d);
  EXPECT_TRUE(j.at("work").is_null());
  EXPECT_FALSE(j.contains("warning"));
}

TEST(Derived, WireOutsideItsStrengthTableIsFlagged) {
  // The fixture's general table runs from 1.0 to 6.0 mm.
  TCalcLib lib;
  const auto range = cli::StrengthRangeFor(lib.Lib.Platform, lib.Dir.DirString(), DesignTask());
  ASSERT_TRUE(range.has_value());
  EXPECT_EQ(range->File, "spces001.DBF");
  EXPECT_EQ(range->First, 1.0);
  EXPECT_EQ(range->Last, 6.0);

  TSpringRec r = WorkedRow();
  struct TCase {
    double Wire;
    const char* Warning;
  } cases[] = {
      {2.5, ""},
      {1.0, ""},
      {6.0, ""},
      {0.8,
       "wire 0.8 mm lies below the range of spces001.DBF (1 to 6 mm): its strength is "
       "that of the first row, 1 mm"},
      {6.5,
       "wire 6.5 mm lies above the range of spces001.DBF (1 to 6 mm): its strength is "
       "that of the last row, 6 mm"},
  };
  for (const auto& c : cases) {
    r.Dpr1 = c.Wire;
    const cli::TDerived d = cli::DeriveSpring(r, range);
    EXPECT_EQ(d.RangeWarning, c.Warning);
    EXPECT_EQ(cli::DerivedJson(d).contains("warning"), *c.Warning != 0);
  }
}

TEST(Derived, OnlyTasksThatReadATableHaveARange) {
  TCalcLib lib;
  TTestPlatform& p = lib.Lib.Platform;
  const std::string dir = lib.Dir.DirString();
  TInputRec own = DesignTask();
  own.UseInpTau = 1;
  own.InpTau = 1500;
  TInputRec fixed = DesignTask();
  fixed.Typ_Spring = 3;
  TInputRec unknown = DesignTask();
  unknown.Typ_Spring = 2;  // "wire" has no table of its own
  TInputRec klass3 = DesignTask();
  klass3.Klass_Spring = 3;
  for (const TInputRec& in : {own, fixed, unknown, klass3})
    EXPECT_FALSE(cli::StrengthRangeFor(p, dir, in).has_value());
  // A table that is missing gives no range, and no warning here: the
  // calculation has already given its own.
  std::filesystem::remove(lib.Dir / "spces001.DBF");
  EXPECT_FALSE(cli::StrengthRangeFor(p, dir, DesignTask()).has_value());
  EXPECT_TRUE(p.Shown.empty());
}

TEST(Derived, ShippedType2TablesByMaterial) {
  // "Проволока Б-2" reads spces002.DBF, which covers 1.00 to 3.60 mm.
  TTestPlatform p;
  TInputRec in = DesignTask();
  in.Typ_Spring = 2;
  SetName(in.Mat_Spring, "\xCF\xF0\xEE\xE2\xEE\xEB\xEE\xEA\xE0\x20\xC1\x2D\x32");
  const auto range = cli::StrengthRangeFor(p, TORSVIT_TABLES_DIR, in);
  ASSERT_TRUE(range.has_value());
  EXPECT_EQ(range->File, StrengthTableFile(in));
  EXPECT_EQ(range->File, "spces002.DBF");
  EXPECT_EQ(range->First, 1.0);
  EXPECT_EQ(range->Last, 3.6);
}

TEST(Derived, SourcesCoverEveryDerivedKey) {
  const nlohmann::ordered_json sources = cli::DerivedSourcesJson();
  ASSERT_FALSE(sources.empty());
  for (const auto& s : sources) {
    EXPECT_FALSE(s.at("formula").get<std::string>().empty()) << s.dump();
    EXPECT_FALSE(s.at("source").get<std::string>().empty()) << s.dump();
  }
  // Every key of the JSON is explained by a source entry of its stem.
  const nlohmann::ordered_json j = cli::DerivedJson(cli::DeriveSpring(WorkedRow(), std::nullopt));
  for (const auto& [key, value] : j.items()) {
    const std::string stem = key.substr(0, key.find('_'));
    bool found = false;
    for (const auto& s : sources) found = found || s.at("key") == stem;
    EXPECT_TRUE(found) << key;
  }
}

}  // namespace
}  // namespace torsvit
