// SPDX-License-Identifier: MIT
// The wire catalogue: the fixed-point rounding of diameters, the target one
// step above the last stored candidate, and the walk up the catalogue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "materials/catalogue.h"
#include "materials/dbase.h"
#include "messages/messages.h"
#include "support/dbf_builder.h"
#include "support/test_platform.h"
#include "text/cp1251.h"

namespace torsvit {
namespace {

TEST(Catalogue, FormatFixedRoundsTheStoredValueHalfUp) {
  const struct {
    double x;
    int width, decimals;
    const char* text;
  } cases[] = {
      {1.5, 6, 2, "  1.50"},
      {12.25, 6, 1, "  12.3"},
      {12.25, 0, 1, "12.3"},
      // judged on 18 significant digits of the stored value: 1.005 is
      // 1.00499999999999989..., 2.345 is 2.34500000000000020...
      {1.005, 6, 2, "  1.00"},
      {2.345, 0, 2, "2.35"},
      {2.675, 0, 2, "2.67"},
      {11.95, 0, 1, "11.9"},
      {0.0625, 0, 3, "0.063"},  // an exact half: up
      {0.0005, 0, 3, "0.001"},
      {0.00049999, 0, 3, "0.000"},
      {0.0045, 0, 2, "0.00"},  // only the first dropped digit decides
      {9.995, 0, 2, "9.99"},
      {9.9951, 0, 2, "10.00"},
      {99.95, 0, 1, "100.0"},
      {0.6, 6, 3, " 0.600"},
      {0.63, 6, 3, " 0.630"},
      {4, 6, 2, "  4.00"},
      {0, 6, 3, " 0.000"},
      {0.5, 0, 0, "1"},
      {12, 0, 0, "12"},
      {123456.7, 3, 1, "123456.7"},  // wider than asked: never cut
      {1e21, 0, 0, "1000000000000000000000"},
      {1.5e-10, 0, 3, "0.000"},
      {5e-324, 0, 3, "0.000"},
      {-1.25, 0, 1, "-1.3"},
      {-0.004, 0, 2, "0.00"},
      {0.1 + 0.2, 0, 17, "0.30000000000000004"},
      {1.5, 6, -1, "     2"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatFixed(c.x, c.width, c.decimals), c.text)
        << c.x << " " << c.width << " " << c.decimals;
}

// The walk offers a diameter as its text reads back; numbers that a table
// can hold take a shorter way there, which must give the same double.
TEST(Catalogue, OfferedDiameterIsTheDiameterReadBackFromItsText) {
  std::vector<double> diameters = {0,
                                   -0.0,
                                   0.14,
                                   0.56,
                                   1.005,
                                   2.675,
                                   9.995,
                                   9.9949,
                                   9.99951,
                                   0.9995,
                                   0.0625,
                                   12.25,
                                   10.05,
                                   99.95,
                                   15.99,
                                   16,
                                   1e-7,
                                   -2.5,
                                   1e11,
                                   1e15,
                                   123456.78,
                                   1.0 / 3,
                                   std::nextafter(2.5, 3.0),
                                   std::nextafter(0.6, 0.0)};
  for (int k = 0; k <= 20000; ++k) {
    diameters.push_back(k / 1000.0);
    diameters.push_back(k * 0.001);  // not always the nearest double to k/1000
  }
  for (int k = 0; k <= 2000; ++k) diameters.push_back(k / 100.0 + 0.0049);
  for (const double d : diameters) {
    const int decimals = d >= 10 ? 1 : d >= 1 ? 2 : 3;
    const double expected = TextToNumber(FormatFixed(d, 6, decimals));
    const double got = OfferedDiameter(d);
    EXPECT_EQ(got, expected) << d;
    EXPECT_EQ(std::signbit(got), std::signbit(expected)) << d;
  }
}

TEST(Catalogue, TextToNumber) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"  1.50", 1.5}, {" 0,630", 0.63}, {"", 0},        {"      ", 0},
      {"12.3", 12.3},  {"-0.5", -0.5},   {"1.2.3", 1.2}, {"  12.3  ", 12.3},
  };
  for (const auto& c : cases) EXPECT_EQ(TextToNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(Catalogue, TargetIsOneStepAboveTheLastCandidate) {
  const struct {
    double last, x, target;
  } cases[] = {
      {0, 0.58, 0.58},
      {0, 12, 12},
      {0.6, 0.58, 0.601},
      {1.2, 1.2, 1.21},
      {12, 11.9, 12.1},
      {0.6, 0.7, 0.6},     // x clearly thicker: the last, not x
      {10.5, 9.9, 10.51},  // the step follows x, not the last candidate
      {0.6, 0.60009, 0.601},
      {0.6, 0.6002, 0.6},
      {0, 0.00005, 0.00105},
      // the step grows at exactly 10 and 1 mm of computed wire
      {10, 10, 10.1},
      {9.99, 9.99, 10},
      {1, 1, 1.01},
      {0.999, 0.999, 1},
      // exactly 0.0001 above the last candidate counts as clearly thicker
      {0, 0.0001, 0.0001},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(CatalogueTarget(c.last, c.x), c.target) << c.last << " " << c.x;
}

class CatalogueWalk : public ::testing::Test {
 protected:
  test::TTempDir dir;
  test::TTestLib lib{dir.DirString()};

  CatalogueWalk() { lib.State.LibDir = dir.DirString(); }
  void Catalogue(const std::vector<double>& diameters) {
    test::WriteTable(dir.Path(), "spces000.DBF", test::CatalogueTable(diameters));
    BeginCall(lib.State);
  }
  double Select(double last, double x, double d1) {
    lib.State.LastDiameter = last;
    lib.State.WorkSpring.D1 = d1;
    return StandardWireDiameter(lib.State, x);
  }
};

TEST_F(CatalogueWalk, FirstDiameterThatReachesTheTarget) {
  Catalogue({0.5, 0.56, 0.6, 0.63, 1.2, 1.25, 4, 4.5, 10.5, 10.6, 12.25});
  const struct {
    double last, x, d1, result;
  } cases[] = {
      {0, 0.58, 100, 0.6},    {0.6, 0.58, 100, 0.63}, {1.2, 1.2, 100, 1.25}, {0.6, 0.7, 100, 0.6},
      {10.5, 9.9, 100, 10.6}, {0, 0.3, 100, 0.5},     {0, 3, 10, 4},  // 2.5 · 4 = D1: still offered
      {0, 4.2, 10, 4},     // 4.5 is too thick for D1 = 10: the last one offered
      {4, 4, 10, 4},       // the search then repeats its candidate
      {0, 12, 100, 12.3},  // 12.25 keeps one decimal; the last record is reached
      {0, 20, 100, 12.3},     {0, 0.1, 1.2, 0},  // even the first wire is too thick
  };
  for (const auto& c : cases)
    EXPECT_EQ(Select(c.last, c.x, c.d1), c.result) << c.last << " " << c.x << " " << c.d1;
  EXPECT_EQ(lib.Platform.Reads, 1);  // one read of the catalogue for all of them
  EXPECT_TRUE(lib.Platform.Shown.empty());
}

// The walk as a record cursor makes it, from record 1 in every trial: what
// the walk kept for the call must offer the same for every target.
double RecordWalk(TDbfTable& t, double d1, double target) {
  const int32_t held = DbfHeldCount(t);
  std::string candidate;
  for (int32_t i = 1;; ++i) {
    DbfGoTo(t, i);
    const double d = DbfFieldNumber(t, "DPR");
    if (2.5 * d > d1) break;
    candidate = FormatFixed(d, 6, d >= 10 ? 1 : d >= 1 ? 2 : 3);
    if (TextToNumber(candidate) >= target || i >= t.RecordCount || i > held) break;
  }
  return TextToNumber(candidate);
}

TEST_F(CatalogueWalk, KeptWalkOffersWhatTheRecordWalkOffers) {
  std::mt19937 random(2613);
  const auto uniform = [&](double from, double to) {
    return std::uniform_real_distribution<double>(from, to)(random);
  };
  for (int table = 0; table < 300; ++table) {
    // Rising wires of two or three decimals, some out of order, some with
    // more decimals than they keep, blank records, a header that counts
    // records the file lacks, an empty table, or none at all.
    std::vector<std::vector<std::string>> rows;
    double d = uniform(0.1, 2);
    const auto count = static_cast<std::size_t>(random() % 40);
    for (std::size_t i = 0; i < count; ++i) {
      d += uniform(0, 1.5);
      const auto kind = random() % 20;
      rows.push_back({kind == 0   ? std::string()
                      : kind == 1 ? test::FixedText(uniform(0.1, 20), 3)
                      : kind == 2 ? test::FixedText(d, 4)
                                  : test::FixedText(d, d >= 10 ? 2 : 3)});
    }
    auto bytes = test::DbfBytes({{"DPR", 'N', 8, 3}}, rows);
    if (random() % 6 == 0) test::PutU32(bytes, test::kDbfRecordCountAt, 1000);
    std::filesystem::remove(dir / "spces000.DBF");
    if (random() % 10 != 0) test::WriteTable(dir.Path(), "spces000.DBF", bytes);
    BeginCall(lib.State);
    TDbfTable t;
    DbfOpen(lib.State, t, lib.State.LibDir + "spces000.DBF");
    double d1 = uniform(1, 60);
    for (int trial = 0; trial < 40; ++trial) {
      if (trial == 20) d1 = uniform(1, 60);  // another spring in the same call
      // Often a wire of the table itself, so that the target is one
      // exactly (the first search) or one step above one.
      const auto wire = [&] {
        const std::string& text = rows.empty() ? std::string() : rows[random() % rows.size()][0];
        return text.empty() ? uniform(0, 25) : TextToNumber(text);
      };
      const double last = random() % 3 == 0 ? 0 : random() % 2 ? wire() : uniform(0, 25);
      const double x = random() % 2 ? wire() : uniform(0, 25);
      const double expected = RecordWalk(t, d1, CatalogueTarget(last, x));
      EXPECT_EQ(Select(last, x, d1), expected) << table << " " << last << " " << x << " " << d1;
    }
  }
}

// The largest catalogue wire must be reachable: the walk reads the last
// record too, also in tables of one and two records.
TEST_F(CatalogueWalk, LastRecordIsReachable) {
  const struct {
    std::vector<double> catalogue;
    double x, result;
  } cases[] = {
      {{0.5, 0.6}, 0.58, 0.6},
      {{0.5, 0.6, 0.63}, 0.62, 0.63},
      {{0.5}, 0.4, 0.5},
      {{0.5}, 0.7, 0.5},
      {{}, 0.5, 0},
  };
  for (const auto& c : cases) {
    Catalogue(c.catalogue);
    EXPECT_EQ(Select(0, c.x, 100), c.result) << c.x;
  }
  EXPECT_TRUE(lib.Platform.Shown.empty());
}

// Records the header counts past the end of the file read as blanks, a
// wire of 0: the walk stops on the first of them and never visits the
// two thousand million others this header claims.
TEST_F(CatalogueWalk, HugeRecordCountOnAShortFile) {
  auto bytes = test::CatalogueTable({0.5, 0.6});
  test::PutU32(bytes, test::kDbfRecordCountAt, INT32_MAX);
  test::WriteTable(dir.Path(), "spces000.DBF", bytes);
  BeginCall(lib.State);
  const struct {
    double x, d1, result;
  } cases[] = {{0.58, 100, 0.6}, {0.4, 100, 0.5}, {0.7, 100, 0}, {0.7, 1.4, 0.5}};
  for (const auto& c : cases) EXPECT_EQ(Select(0, c.x, c.d1), c.result) << c.x << " " << c.d1;
  EXPECT_TRUE(lib.Platform.Shown.empty());
}

TEST_F(CatalogueWalk, MissingCatalogueShowsTheWarningBox) {
  BeginCall(lib.State);
  EXPECT_EQ(Select(0, 0.58, 100), 0);
  ASSERT_EQ(lib.Platform.Shown.size(), 1u);
  const auto& box = lib.Platform.Shown[0];
  EXPECT_EQ(box.Caption, "TORSIVA");
  EXPECT_EQ(Cp1251ToUtf8(box.Text), "База SPCES000.DBF не доступна");
  EXPECT_EQ(box.Text, MessageText(kMsgNoCatalogue));
  EXPECT_EQ(box.Flags, 48);
}

}  // namespace
}  // namespace torsvit

namespace torsvit {
namespace {

// The shipped catalogue, read where the library finds it: the search walks
// up through every diameter, one per stored candidate, to the largest.
TEST(CatalogueShipped, WalksEveryDiameterToTheLargest) {
  test::TTestLib lib(SystemPlatform().LibraryDir());
  lib.State.LibDir = lib.Platform.Dir;
  lib.State.WorkSpring.D1 = 100;
  std::vector<double> seen;
  for (double x = 0.1;;) {
    const double d = StandardWireDiameter(lib.State, x);
    if (!seen.empty() && d == seen.back()) break;
    seen.push_back(d);
    lib.State.LastDiameter = x = d;
  }
  ASSERT_EQ(seen.size(), 62u);
  EXPECT_EQ(seen.front(), 0.14);
  EXPECT_EQ(seen[15], 0.6);
  EXPECT_EQ(seen.back(), 16.0);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_TRUE(lib.Platform.Shown.empty());
  // D1 = 10 stops the walk at 4 mm.
  lib.State.WorkSpring.D1 = 10;
  lib.State.LastDiameter = 0;
  EXPECT_EQ(StandardWireDiameter(lib.State, 6), 4.0);
}

}  // namespace
}  // namespace torsvit
