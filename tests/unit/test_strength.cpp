// SPDX-License-Identifier: MIT
// The strength of the wire material: the designer's own figure, the rules
// by class and type, the tables by material name, and the missing-table
// warnings.
#include <gtest/gtest.h>

#include <cstring>

#include "materials/strength.h"
#include "support/dbf_builder.h"
#include "support/test_platform.h"
#include "text/cp1251.h"

namespace torsvit {
namespace {

// The Windows-1251 bytes of a UTF-8 name (the test source is UTF-8).
std::string Cp1251(const std::string& utf8) {
  const auto bytes = Utf8ToCp1251(utf8);
  if (!bytes) throw std::invalid_argument("no Windows-1251 form: " + utf8);
  return *bytes;
}

class Strength : public ::testing::Test {
 protected:
  test::TTempDir dir;
  test::TTestLib lib{dir.DirString()};

  Strength() { lib.State.LibDir = dir.DirString(); }

  void Task(int32_t klass, int32_t type, const std::string& material1251 = "") {
    auto& in = lib.State.WorkInput;
    in.Klass_Spring = klass;
    in.Typ_Spring = type;
    in.Mat_Spring.Length = static_cast<uint8_t>(material1251.size());
    std::memcpy(in.Mat_Spring.Chars, material1251.data(), material1251.size());
  }
  void Table(const std::string& name, const std::vector<std::pair<double, double>>& rows) {
    test::WriteTable(dir.Path(), name, test::DprRmTable(rows));
  }
  // The plain messages shown so far, in UTF-8.
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const auto& m : lib.Platform.Shown) {
      EXPECT_EQ(m.Flags, -1);
      out.push_back(Cp1251ToUtf8(m.Text));
    }
    return out;
  }
  double At(double d) { return MaterialStrength(lib.State, d); }
};

TEST_F(Strength, FixedRulesNeedNoTable) {
  const struct {
    int32_t klass, type;
    double strength;
  } cases[] = {
      {1, 3, 560}, {1, 4, 480}, {2, 3, 960}, {2, 4, 800}, {3, 2, 1350}, {3, 3, 1050},
      {3, 1, 0},   {3, 4, 0},   {0, 1, 0},   {4, 1, 0},   {4, 2, 0},    {1, 0, 0},
      {1, 5, 0},   {2, -1, 0},  {3, 5, 0},   {-1, 3, 0},
  };
  for (const auto& c : cases) {
    Task(c.klass, c.type, "anything");
    for (double d : {0.0, 0.3, 7.5}) EXPECT_EQ(At(d), c.strength) << c.klass << "/" << c.type;
  }
  EXPECT_EQ(lib.Platform.Reads, 0);
  EXPECT_TRUE(lib.Platform.Shown.empty());
}

TEST_F(Strength, OwnStrengthComesFirst) {
  lib.State.WorkInput.UseInpTau = 1;
  const struct {
    int32_t klass, type;
    double inpTau;
  } cases[] = {{3, 1, 1200}, {1, 1, 1200}, {2, 2, 1200}, {1, 3, -5}, {0, 0, 0}};
  for (const auto& c : cases) {
    Task(c.klass, c.type);
    lib.State.WorkInput.InpTau = c.inpTau;
    EXPECT_EQ(At(0.5), c.inpTau);
  }
  // Any nonzero byte counts as true.
  lib.State.WorkInput.UseInpTau = 0xFF;
  lib.State.WorkInput.InpTau = 77;
  EXPECT_EQ(At(0.5), 77);
  EXPECT_EQ(lib.Platform.Reads, 0);
  EXPECT_TRUE(lib.Platform.Shown.empty());
}

TEST_F(Strength, GeneralTableByDiameterForType1) {
  Table("spces001.DBF", {{0.5, 2300}, {0.56, 2250}, {0.6, 2200}});
  const struct {
    int32_t klass;
    double d, strength;
  } cases[] = {
      {1, 0.58, 0.3 * 2200}, {1, 0.56, 0.3 * 2250}, {1, 0.3, 0.3 * 2300},
      {1, 0.9, 0.3 * 2200},  {2, 0.58, 0.5 * 2200}, {2, 0.5, 0.5 * 2300},
  };
  // The material is not looked at for type 1, not even an empty name.
  for (const std::string material : {"", "51ХФА-Ш", "Проволока Б-2"}) {
    for (const auto& c : cases) {
      Task(c.klass, 1, Cp1251(material));
      EXPECT_DOUBLE_EQ(At(c.d), c.strength) << material << " " << c.klass << " " << c.d;
    }
  }
  EXPECT_EQ(lib.Platform.Reads, 1);  // one read of the table for the whole call
  EXPECT_TRUE(lib.Platform.Shown.empty());
}

TEST_F(Strength, MaterialTablesByExactNameForType2) {
  Table("spces001.DBF", {{1, 9999}});
  Table("spces002.DBF", {{1, 1000}});
  Table("spces003.DBF", {{1, 2000}});
  Table("spces004.DBF", {{1, 3000}});
  const struct {
    const char* material;
    int32_t klass;
    double strength;
  } cases[] = {
      {"Проволока Б-2", 1, 300},
      {"Проволока Б-2", 2, 500},
      {"Проволока Б-2А-П", 1, 600},
      {"Проволока Б-2А-П", 2, 1000},
      {"51ХФА-Ш", 1, 960},
      {"51ХФА-Ш", 2, 1560},
      {"51ХФA-Ш", 1, 0},  // Latin A
      {"51ХФА-Ш ", 1, 0},
      {"51хфа-ш", 2, 0},
      {"Проволока Б-", 1, 0},
      {"Проволока Б-2А", 2, 0},
      {"проволока Б-2", 1, 0},
      {"", 2, 0},
  };
  for (const auto& c : cases) {
    Task(c.klass, 2, Cp1251(c.material));
    EXPECT_DOUBLE_EQ(At(1), c.strength) << c.material << " " << c.klass;
  }
  // The name ends at its length byte: what lies behind it does not count.
  Task(1, 2, Cp1251("51ХФА-Ш"));
  std::memcpy(lib.State.WorkInput.Mat_Spring.Chars + 7, "xyz", 3);
  EXPECT_DOUBLE_EQ(At(1), 960);
  lib.State.WorkInput.Mat_Spring.Length = 6;
  EXPECT_EQ(At(1), 0);
}

TEST_F(Strength, MissingTablesAreAnnouncedAndGiveZero) {
  const struct {
    int32_t klass, type;
    const char* material;
    const char* message;
  } cases[] = {
      {1, 1, "", "База SPCES001.DBF не доступна"},
      {2, 1, "Проволока Б-2", "База SPCES001.DBF не доступна"},
      {2, 2, "Проволока Б-2", "База spces002.DBF не доступна"},
      {1, 2, "Проволока Б-2А-П", "База spces003.DBF не доступна"},
      {1, 2, "51ХФА-Ш", "База spces004.DBF не доступна"},
      {1, 2, "51ХФA-Ш", "База  не доступна"},  // Latin A: no table at all
  };
  for (const auto& c : cases) {
    BeginCall(lib.State);
    lib.Platform.Shown.clear();
    Task(c.klass, c.type, Cp1251(c.material));
    EXPECT_EQ(At(0.5), 0) << c.material;
    EXPECT_EQ(Messages(), std::vector<std::string>{c.message}) << c.material;
  }
}

TEST_F(Strength, TablesWithoutTheirFields) {
  // No "DPR": every diameter lands on the last record.
  test::WriteTable(dir.Path(), "spces001.DBF",
                   test::DbfBytes({{"RM", 'N', 6, 0}}, {{"2300"}, {"2100"}}));
  Task(1, 1);
  EXPECT_DOUBLE_EQ(At(0.5), 0.3 * 2100);
  // No "RM", or no records: 0 without a warning.
  test::WriteTable(dir.Path(), "spces002.DBF", test::CatalogueTable({0.5, 1}));
  test::WriteTable(dir.Path(), "spces004.DBF", test::DprRmTable({}));
  Task(1, 2, Cp1251("Проволока Б-2"));
  EXPECT_EQ(At(0.5), 0);
  Task(1, 2, Cp1251("51ХФА-Ш"));
  EXPECT_EQ(At(0.5), 0);
  EXPECT_TRUE(lib.Platform.Shown.empty());
}

}  // namespace
}  // namespace torsvit

namespace torsvit {
namespace {

// The tables shipped beside the library, read where the library finds them.
TEST(StrengthShipped, SpotValuesOfEachTable) {
  test::TTestLib lib(SystemPlatform().LibraryDir());
  lib.State.LibDir = lib.Platform.Dir;
  const struct {
    int32_t klass, type;
    const char* material;
    double d, strength;
  } cases[] = {
      {1, 1, "", 0.55, 0.3 * 2140},  // between 0.50 and 0.60: the thicker wire's figure
      {2, 1, "", 1.0, 0.5 * 1980},
      {2, 1, "", 25, 0.5 * 1020},  // above the table: its last record, 20 mm
      {1, 2, "Проволока Б-2", 1.05, 0.3 * 2010},
      {2, 2, "Проволока Б-2А-П", 0.5, 0.5 * 2060},
      {1, 2, "51ХФА-Ш", 0.9, 0.32 * 1780},
      {2, 2, "51ХФА-Ш", 8, 0.52 * 1380},
  };
  for (const auto& c : cases) {
    auto& in = lib.State.WorkInput;
    const std::string name = Cp1251(c.material);
    in.Klass_Spring = c.klass;
    in.Typ_Spring = c.type;
    in.Mat_Spring.Length = static_cast<uint8_t>(name.size());
    std::memcpy(in.Mat_Spring.Chars, name.data(), name.size());
    EXPECT_DOUBLE_EQ(MaterialStrength(lib.State, c.d), c.strength) << c.material << " " << c.d;
  }
  EXPECT_TRUE(lib.Platform.Shown.empty());
}

}  // namespace
}  // namespace torsvit
