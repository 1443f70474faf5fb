// SPDX-License-Identifier: MIT
// The one table of the strength tables and the one rule for Rm by wire
// diameter that the verdict, the sizing search and the context library
// share: where it agrees with the library's own lookup, where it parts
// from it (past a table's last row), and the rows as the tables are read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

#include "materials/strength.h"
#include "materials/strength_tables.h"
#include "support/dbf_builder.h"
#include "support/test_platform.h"
#include "text/cp1251.h"

namespace torsvit {
namespace {

TRecString Name(const std::string& utf8) {
  const auto bytes = Utf8ToCp1251(utf8);
  if (!bytes) throw std::invalid_argument("no Windows-1251 form: " + utf8);
  TRecString r{};
  r.Length = static_cast<uint8_t>(bytes->size());
  std::memcpy(r.Chars, bytes->data(), bytes->size());
  return r;
}

std::vector<unsigned char> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(StrengthTables, RmByWireDiameter) {
  const TStrengthRows rows = {{0.5, 2000}, {1.0, 1800}, {2.0, 0}, {3.6, 1520}};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double d;
    std::optional<double> rm;
    const char* why;
  } cases[] = {
      {0.2, 2000, ""},  // thinner than the first row: the first row's, the safe side
      {0.5, 2000, ""},
      {0.7, 1800, ""},  // between two rows: the thicker one's
      {1.0, 1800, ""},
      {1.5, std::nullopt, "no tensile strength: t.DBF gives no RM for 1.5 mm wire"},
      {3.6, 1520, ""},  // the last row itself
      {3.61, std::nullopt, "3.61 mm is thicker than the table's last row, 3.6 mm"},
      {5, std::nullopt, "5 mm is thicker than the table's last row, 3.6 mm"},
      {nan, 2000, ""},  // cannot be compared: stops at the first row, as the lookup does
  };
  for (const auto& c : cases) {
    const TWireRm r = RmOfWire(rows, c.d, "t.DBF");
    EXPECT_EQ(r.Rm, c.rm) << c.d;
    EXPECT_EQ(r.Why, c.why) << c.d;
    EXPECT_EQ(RmOfWire(rows, c.d), c.rm) << c.d;  // the search's form, without the reason
  }
  EXPECT_EQ(RmOfWire({}, 1, "t.DBF").Why, "no tensile strength: t.DBF holds no rows");
}

// Wherever a row reaches the wire the rule reads what the library's own
// lookup reads (before the class share); past the last row the lookup
// lends the last row, and the rule gives none.
TEST(StrengthTables, RuleAgreesWithTheLibrarysLookupInsideEveryShippedTable) {
  test::TTestLib lib(SystemPlatform().LibraryDir());
  lib.State.LibDir = lib.Platform.Dir;
  for (const TStrengthTable& t : StrengthTables()) {
    std::ifstream f(lib.Platform.Dir + t.File, std::ios::binary);
    ASSERT_TRUE(f) << t.File;
    const auto rows = ReadStrengthRows({std::istreambuf_iterator<char>(f), {}});
    ASSERT_TRUE(rows && rows->size() > 5) << t.File;
    auto& in = lib.State.WorkInput;
    in.Klass_Spring = 2;
    in.Typ_Spring = t.Type;
    in.Mat_Spring = Name(t.Material);
    const double share = t.Type == 1 ? StrengthRuleOf(2, 1).Figure : t.Class2;
    const double last = rows->back().first;
    for (double d = 0.05; d <= last + 3; d += 0.05) {
      const TWireRm r = RmOfWire(*rows, d, t.File);
      const double classic = MaterialStrength(lib.State, d);
      if (d <= last) {
        ASSERT_TRUE(r.Rm) << t.File << " " << d << ": " << r.Why;
        EXPECT_DOUBLE_EQ(share * *r.Rm, classic) << t.File << " " << d;
      } else {
        EXPECT_FALSE(r.Rm) << t.File << " " << d;
        EXPECT_DOUBLE_EQ(classic, share * rows->back().second) << t.File << " " << d;
      }
    }
  }
  EXPECT_TRUE(lib.Platform.Shown.empty());
}

TEST(StrengthTables, RowsAsTheTablesAreRead) {
  const std::string table = test::DprRmTable({{0.5, 2000}, {1.0, 1800}});
  const auto rows = ReadStrengthRows(Bytes(table));
  ASSERT_TRUE(rows);
  EXPECT_EQ(*rows, (TStrengthRows{{0.5, 2000}, {1.0, 1800}}));
  // A header that counts more records than the file holds: the rest read
  // as one blank record, which no wire above 0 reaches.
  std::string counted = table;
  test::PutU32(counted, test::kDbfRecordCountAt, 1000);
  const auto more = ReadStrengthRows(Bytes(counted));
  ASSERT_TRUE(more);
  EXPECT_EQ(*more, (TStrengthRows{{0.5, 2000}, {1.0, 1800}, {0, 0}}));
  EXPECT_EQ(RmOfWire(*more, 1.2, "t.DBF").Why, "1.2 mm is thicker than the table's last row, 0 mm");
  // No table, or none with a record.
  EXPECT_FALSE(ReadStrengthRows(Bytes("not a table")));
  EXPECT_FALSE(ReadStrengthRows(Bytes(test::DprRmTable({}))));
}

TEST(StrengthTables, TheRuleOfClassTypeAndMaterialNamesItsTable) {
  const struct {
    int32_t klass, type;
    const char* material;
    const char* file;  // null: none
    TWireKind kind;
  } cases[] = {
      {1, 1, "anything", "spces001.DBF", TWireKind::ColdDrawn},
      {2, 1, "", "spces001.DBF", TWireKind::ColdDrawn},
      {1, 2, "Проволока Б-2", "spces002.DBF", TWireKind::ColdDrawn},
      {2, 2, "Проволока Б-2А-П", "spces003.DBF", TWireKind::ColdDrawn},
      {2, 2, "51ХФА-Ш", "spces004.DBF", TWireKind::OilTempered},
      {2, 2, "Проволока Б-2А", nullptr, TWireKind::Unknown},    // only begins like one
      {2, 2, "Проволока Б-2A-П", nullptr, TWireKind::Unknown},  // Latin A
      {3, 2, "51ХФА-Ш", nullptr, TWireKind::Unknown},           // a fixed figure
      {2, 3, "", nullptr, TWireKind::Unknown},
      {0, 1, "", nullptr, TWireKind::Unknown},
  };
  for (const auto& c : cases) {
    const TStrengthTable* t = StrengthTableOfRule(c.klass, c.type, Name(c.material));
    if (c.file == nullptr) {
      EXPECT_EQ(t, nullptr) << c.material;
      continue;
    }
    ASSERT_NE(t, nullptr) << c.material;
    EXPECT_STREQ(t->File, c.file);
    EXPECT_EQ(t->Kind, c.kind);
    // The library's own rule reads the same table.
    TInputRec in{};
    in.Klass_Spring = c.klass;
    in.Typ_Spring = c.type;
    in.Mat_Spring = Name(c.material);
    EXPECT_STREQ(StrengthTableFile(in), c.file);
  }
  EXPECT_EQ(StrengthTableByFile("SPCES004.dbf"), &StrengthTables()[3]);
  EXPECT_EQ(StrengthTableByFile("spces000.DBF"), nullptr);  // the catalogue has no strength
  EXPECT_EQ(Type2MaterialNames("and"), "\"Проволока Б-2\", \"Проволока Б-2А-П\" and \"51ХФА-Ш\"");
  EXPECT_EQ(Type2MaterialNames(), "\"Проволока Б-2\", \"Проволока Б-2А-П\", \"51ХФА-Ш\"");
}

}  // namespace
}  // namespace torsvit
