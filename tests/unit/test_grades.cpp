// SPDX-License-Identifier: MIT
// The named wire grades: a grade found by the names designers type, and
// refused with the reason or the nearest grade; each grade's strength by
// diameter as its source publishes it (figures read by hand from the
// sources in data/grades/SOURCES.md), none outside its diameters; the
// moduli by diameter band; size's groups; and the type-2 material names
// spelt in Latin look-alikes.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "materials/grades.h"
#include "materials/strength_tables.h"
#include "text/cp1251.h"

namespace torsvit {
namespace {

TEST(Grades, FoundByTheNamesDesignersType) {
  const struct {
    const char* Typed;
    const char* Grade;    // null: refused
    const char* Problem;  // a part of the refusal
  } cases[] = {
      {"EN 10270-1 SH", "EN 10270-1 SH", nullptr},
      {"en10270-1 sh", "EN 10270-1 SH", nullptr},
      {"  EN-10270-1-SH ", "EN 10270-1 SH", nullptr},
      {"SH", "EN 10270-1 SH", nullptr},
      {"10270-1 dh", "EN 10270-1 DH", nullptr},
      {"music wire", "ASTM A228", nullptr},
      {"Music-Wire", "ASTM A228", nullptr},
      {"a228", "ASTM A228", nullptr},
      {"ASTM A229", "ASTM A229", nullptr},
      {"stainless 302", "EN 10270-3 1.4310", nullptr},
      {"1.4310", "EN 10270-3 1.4310", nullptr},
      {"X10CrNi18-8", "EN 10270-3 1.4310", nullptr},
      {"hard drawn", "ASTM A227", nullptr},
      {"ASTM A313", "ASTM A313 302", nullptr},
      {"a313 302", "ASTM A313 302", nullptr},
      {"stainless A313", "ASTM A313 302", nullptr},
      {"302", "EN 10270-3 1.4310", nullptr},  // the European wire of the same steel
      {"chrome vanadium", "ASTM A231", nullptr},
      {"a231", "ASTM A231", nullptr},
      // Asked for, but without published figures: the reason, not a guess.
      {"chrome silicon", nullptr, "ASTM A401 is not offered"},
      {"ASTM A232", nullptr, "ASTM A232 is not offered"},
      {"EN 10270-2 VDSiCr", nullptr, "EN 10270-2 is not offered"},
      {"VDSiCr", nullptr, "EN 10270-2 is not offered"},
      {"1.4401", nullptr, "EN 10270-3 1.4401 is not offered"},
      {"SL", nullptr, "EN 10270-1 SL is not offered"},
      // A slip of the fingers: the nearest grade.
      {"musc wire", nullptr, "did you mean \"ASTM A228\"?"},
      {"EN 10270-1 SHH", nullptr, "did you mean \"EN 10270-1 SH\"?"},
      {"A2288", nullptr, "did you mean \"ASTM A228\"?"},
      // Nothing near: the list.
      {"titanium", nullptr, "the grades are EN 10270-1 SM"},
      {"", nullptr, "no wire grade named"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Typed);
    const TGradeFound f = FindGrade(c.Typed);
    if (c.Grade != nullptr) {
      ASSERT_NE(f.Grade, nullptr) << f.Problem;
      EXPECT_STREQ(f.Grade->Name, c.Grade);
    } else {
      EXPECT_EQ(f.Grade, nullptr) << f.Grade->Name;
      EXPECT_NE(f.Problem.find(c.Problem), std::string::npos) << f.Problem;
    }
  }
}

const TGrade& Grade(const char* name) {
  const TGradeFound f = FindGrade(name);
  if (f.Grade == nullptr) throw std::invalid_argument(f.Problem);
  return *f.Grade;
}

TEST(Grades, StrengthByDiameterAsPublished) {
  const double none = -1;
  const struct {
    const char* Grade;
    double D, Min, Max;  // Max 0: none published; Min none: outside the diameters
  } cases[] = {
      // EN 10270-1 SM: listed diameters, minimum and maximum.
      {"EN 10270-1 SM", 1.0, 1980, 2250},
      {"EN 10270-1 SM", 1.05, 1950, 2190},  // between rows: the thicker one's
      {"EN 10270-1 SM", 10.0, 1240, 1400},
      {"EN 10270-1 SM", 15.0, 1090, 1230},  // the misprinted 15 mm row is left out
      {"EN 10270-1 SM", 20.0, 1020, 1150},
      {"EN 10270-1 SM", 0.29, none, 0},  // thinner than published
      {"EN 10270-1 SM", 20.5, none, 0},  // thicker than published
      // DH and SH: minimum only; SH from 0.30 mm.
      {"EN 10270-1 DH", 0.10, 2800, 0},
      {"EN 10270-1 DH", 1.0, 2230, 0},
      {"EN 10270-1 DH", 4.0, 1740, 0},
      {"EN 10270-1 DH", 4.5, none, 0},
      {"EN 10270-1 SH", 0.25, none, 0},
      {"EN 10270-1 SH", 0.40, 2560, 0},
      {"EN 10270-1 SH", 2.5, 1900, 0},
      // EN 10270-3 1.4310: steps a < d ≤ b.
      {"EN 10270-3 1.4310", 0.1, 2200, 2350},
      {"EN 10270-3 1.4310", 1.25, 1850, 2000},
      {"EN 10270-3 1.4310", 1.3, 1800, 1950},
      {"EN 10270-3 1.4310", 4.0, 1500, 1600},
      {"EN 10270-3 1.4310", 8.5, 1300, 1400},
      {"EN 10270-3 1.4310", 9.0, none, 0},
      // ASTM A·d^-m over the fit's diameters (2153.5·2^-0.1625 = 1924.10).
      {"ASTM A228", 1.0, 2153.5, 0},
      {"ASTM A228", 2.0, 1924.10, 0},
      {"ASTM A228", 6.0, 1609.52, 0},
      {"ASTM A228", 6.5, none, 0},
      {"ASTM A227", 16.0, 1057.95, 0},
      {"ASTM A227", 0.4, none, 0},
      {"ASTM A229", 3.0, 1497.20, 0},
      // ASTM A313 type 302, steps "over a to b in" in ksi (1 ksi = 6.894757 MPa).
      {"ASTM A313 302", 0.1, 2240.80, 2447.64},     // up to 0.009 in: 325–355 ksi
      {"ASTM A313 302", 0.3175, 2151.16, 2358.01},  // 0.0125 in: the misprinted step is left out
      {"ASTM A313 302", 1.6, 1778.85, 1965.01},     // 0.063 in: 258–285 ksi
      {"ASTM A313 302", 2.032, 1696.11, 1896.06},   // 0.080 in, the last step read: 246–275
      {"ASTM A313 302", 2.1, none, 0},
      // ASTM A231, listed diameters in inches, ksi.
      {"ASTM A231", 0.5, none, 0},             // below 0.020 in
      {"ASTM A231", 0.508, 2068.43, 2240.80},  // 0.020 in: 300–325 ksi
      {"ASTM A231", 1.0, 1930.53, 2102.90},    // between: the 0.041 in row, 280–305
      {"ASTM A231", 12.7, 1310.00, 1447.90},   // 0.500 in: 190–210
      {"ASTM A231", 12.8, none, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Grade) + " d " + std::to_string(c.D));
    const TGradeRm rm = GradeStrength(Grade(c.Grade), c.D);
    if (c.Min == none) {
      EXPECT_FALSE(rm.Min.has_value());
      EXPECT_NE(rm.Why.find("lies outside the diameters"), std::string::npos) << rm.Why;
      continue;
    }
    ASSERT_TRUE(rm.Min.has_value()) << rm.Why;
    EXPECT_NEAR(*rm.Min, c.Min, 0.01);
    EXPECT_EQ(rm.Max.has_value(), c.Max > 0);
    if (c.Max > 0) {
      EXPECT_NEAR(*rm.Max, c.Max, 0.01);
    }
  }
}

// The rows as typed into the grade table against the data files they were
// taken from: a slip in one row is caught here.
TEST(Grades, TablesAreTheDataFilesRows) {
  const auto minima = [](const char* file) {
    std::ifstream in(std::string(TORSVIT_SOURCE_DIR) + "/data/tables/" + file);
    std::string line;
    std::getline(in, line);  // DPR,RM
    std::vector<std::pair<double, double>> rows;
    while (std::getline(in, line)) {
      std::istringstream s(line);
      double d = 0, rm = 0;
      char comma = 0;
      if (s >> d >> comma >> rm) rows.emplace_back(d, rm);
    }
    return rows;
  };
  const struct {
    const char* Grade;
    const char* File;
    std::size_t Skip;  // rows of the file before the grade's first
  } tables[] = {{"EN 10270-1 SM", "strength_general.csv", 0},
                {"EN 10270-1 DH", "alt_strength_en10270_1_dh.csv", 0},
                {"EN 10270-1 SH", "alt_strength_en10270_1_dh.csv", 15}};
  for (const auto& t : tables) {
    SCOPED_TRACE(t.Grade);
    const auto file = minima(t.File);
    const auto rows = Grade(t.Grade).Rows;
    ASSERT_EQ(rows.size() + t.Skip, file.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].D, file[i + t.Skip].first) << i;
      EXPECT_EQ(rows[i].Min, file[i + t.Skip].second) << i;
    }
  }
}

TEST(Grades, ModuliByTheSourcesDiameterBands) {
  const TGrade& a228 = Grade("ASTM A228");
  EXPECT_EQ(GradeE(a228, 0.8), 203400);    // below 0.032 in
  EXPECT_EQ(GradeE(a228, 1.0), 200000);    // 0.033–0.063 in
  EXPECT_EQ(GradeE(a228, 3.175), 196500);  // up to 0.125 in
  EXPECT_EQ(GradeE(a228, 4.0), 193000);
  EXPECT_EQ(GradeG(a228, 4.0), 80000);
  EXPECT_EQ(GradeE(Grade("1.4310"), 2), 185000);
  EXPECT_EQ(GradeG(Grade("SM"), 2), 81500);
  EXPECT_EQ(GradeE(Grade("A313"), 1), 193000);
  EXPECT_EQ(GradeG(Grade("A313"), 1), 70000);
}

// Densities as published: 7.8 g/cm³ for the carbon and chrome-vanadium wires, 0.285
// lb/in³ for type 302; none is left at 0 (a size search would drop it).
TEST(Grades, DensityAsPublished) {
  EXPECT_EQ(Grade("ASTM A227").Density, 7800);
  EXPECT_EQ(Grade("ASTM A229").Density, 7800);
  EXPECT_EQ(Grade("ASTM A231").Density, 7800);
  EXPECT_NEAR(Grade("ASTM A313").Density, 7888.77, 0.01);
  for (const TGrade& g : Grades()) EXPECT_GT(g.Density, 0) << g.Name;
}

TEST(Grades, GroupsForSize) {
  const auto names = [](const char* group) {
    std::vector<std::string> out;
    if (const auto g = GradeGroup(group))
      for (const TGrade* grade : *g) out.emplace_back(grade->Name);
    return out;
  };
  EXPECT_EQ(names("stainless"), (std::vector<std::string>{"EN 10270-3 1.4310", "ASTM A313 302"}));
  EXPECT_EQ(names("en 10270-1"),
            (std::vector<std::string>{"EN 10270-1 SM", "EN 10270-1 SH", "EN 10270-1 DH"}));
  EXPECT_EQ(names("ASTM"), (std::vector<std::string>{"ASTM A228", "ASTM A227", "ASTM A229",
                                                     "ASTM A231", "ASTM A313 302"}));
  EXPECT_EQ(names("alloy"), std::vector<std::string>{"ASTM A231"});
  EXPECT_EQ(names("all").size(), Grades().size());
  EXPECT_FALSE(GradeGroup("SH").has_value());  // a grade, not a group
}

TEST(Grades, Type2NamesSpeltInLatinLetters) {
  const auto spelt = [](const std::string& utf8) -> std::string {
    const TStrengthTable* t = Type2TableSpelt(*Utf8ToCp1251(utf8));
    return t == nullptr ? "" : t->Material;
  };
  EXPECT_EQ(spelt("51ХФА-Ш"), "51ХФА-Ш");
  EXPECT_EQ(spelt("51XФA-Ш"), "51ХФА-Ш");  // Latin X and A
  EXPECT_EQ(spelt("51HFA-Sh"), "51ХФА-Ш");
  EXPECT_EQ(spelt("51xfa sh"), "51ХФА-Ш");
  EXPECT_EQ(spelt("Provoloka B-2"), "Проволока Б-2");
  EXPECT_EQ(spelt("Provoloka B-2A-P"), "Проволока Б-2А-П");
  EXPECT_EQ(spelt("51ХФА"), "");  // another name, not a spelling
  EXPECT_EQ(spelt("65Г"), "");
  const TStrengthTable* near = Type2TableNear(*Utf8ToCp1251("51ХФА"));
  ASSERT_NE(near, nullptr);
  EXPECT_STREQ(near->Material, "51ХФА-Ш");
  // "Provoloka" begins both wire names: no one suggestion.
  EXPECT_EQ(Type2TableNear(*Utf8ToCp1251("Provoloka")), nullptr);
}

}  // namespace
}  // namespace torsvit
