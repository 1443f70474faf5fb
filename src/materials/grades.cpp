// SPDX-License-Identifier: MIT
// The grade table. Every figure here is a published one; data/grades/
// SOURCES.md gives each source, and the tests read a few diameters of
// each grade against them.
#include "materials/grades.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "text/short_number.h"

namespace torsvit {

namespace {

// EN 10270-1 SM, the minimum and maximum of each listed diameter.
constexpr TGradeRow kSM[] = {
    {0.3, 2370, 2650},
    {0.4, 2270, 2550},
    {0.5, 2200, 2470},
    {0.6, 2140, 2400},
    {0.7, 2090, 2350},
    {0.8, 2050, 2300},
    {0.9, 2010, 2260},
    {1.0, 1980, 2250},
    {1.1, 1950, 2190},
    {1.2, 1920, 2160},
    {1.3, 1900, 2130},
    {1.4, 1870, 2100},
    {1.5, 1850, 2080},
    {1.6, 1830, 2050},
    {1.7, 1810, 2030},
    {1.8, 1790, 2010},
    {1.9, 1770, 1990},
    {2.0, 1760, 1970},
    {2.1, 1740, 1960},
    {2.4, 1700, 1910},
    {2.5, 1690, 1890},
    {2.6, 1670, 1880},
    {2.8, 1650, 1850},
    {3.0, 1630, 1830},
    {3.2, 1610, 1810},
    {3.4, 1590, 1780},
    {3.5, 1580, 1770},
    {3.6, 1570, 1760},
    {3.8, 1550, 1740},
    {4.0, 1530, 1730},
    {4.5, 1500, 1680},
    {5.0, 1460, 1650},
    {5.5, 1430, 1610},
    {6.0, 1400, 1580},
    {6.5, 1380, 1550},
    {7.0, 1350, 1530},
    {7.5, 1330, 1500},
    {8.0, 1310, 1480},
    {8.5, 1290, 1460},
    {9.0, 1270, 1440},
    {9.5, 1260, 1420},
    {10.0, 1240, 1400},
    {10.5, 1220, 1380},
    {11.0, 1210, 1370},
    {12.0, 1180, 1340},
    {12.5, 1170, 1320},
    {13.0, 1160, 1310},
    {14.0, 1130, 1280},
    // 15.0 mm is left out: its published row (1160) lies above 14.0 mm's.
    {16.0, 1090, 1230},
    {17.0, 1070, 1210},
    {18.0, 1050, 1190},
    {19.0, 1030, 1170},
    {20.0, 1020, 1150},
};

// EN 10270-1 DH, minimum only; SH takes the same rows from 0.30 mm.
constexpr TGradeRow kDH[] = {
    {0.05, 2800, 0}, {0.06, 2800, 0}, {0.07, 2800, 0}, {0.08, 2800, 0}, {0.09, 2800, 0},
    {0.10, 2800, 0}, {0.11, 2800, 0}, {0.12, 2800, 0}, {0.14, 2800, 0}, {0.16, 2800, 0},
    {0.18, 2800, 0}, {0.20, 2800, 0}, {0.22, 2770, 0}, {0.25, 2720, 0}, {0.28, 2680, 0},
    {0.30, 2660, 0}, {0.32, 2640, 0}, {0.34, 2610, 0}, {0.36, 2590, 0}, {0.38, 2570, 0},
    {0.40, 2560, 0}, {0.50, 2480, 0}, {0.60, 2410, 0}, {0.70, 2360, 0}, {0.80, 2310, 0},
    {0.90, 2250, 0}, {1.00, 2230, 0}, {1.10, 2200, 0}, {1.20, 2170, 0}, {1.25, 2150, 0},
    {1.30, 2140, 0}, {1.40, 2110, 0}, {1.50, 2090, 0}, {1.60, 2060, 0}, {1.70, 2040, 0},
    {1.80, 2020, 0}, {1.90, 2000, 0}, {2.00, 1980, 0}, {2.10, 1970, 0}, {2.25, 1940, 0},
    {2.40, 1920, 0}, {2.50, 1900, 0}, {2.60, 1890, 0}, {2.80, 1860, 0}, {3.00, 1840, 0},
    {3.20, 1820, 0}, {3.40, 1790, 0}, {3.60, 1770, 0}, {3.80, 1750, 0}, {4.00, 1740, 0},
};
constexpr std::size_t kSHFirst = 15;  // the 0.30 mm row of kDH

// EN 10270-3 1.4310 (X10CrNi18-8), steps "a < d ≤ b" by their upper end.
constexpr TGradeRow k14310[] = {
    {0.2, 2200, 2350}, {0.3, 2150, 2300}, {0.4, 2100, 2250},  {0.5, 2050, 2200}, {0.65, 2000, 2150},
    {0.8, 1950, 2100}, {1.0, 1900, 2050}, {1.25, 1850, 2000}, {1.5, 1800, 1950}, {1.75, 1750, 1900},
    {2.0, 1700, 1850}, {2.5, 1650, 1750}, {3.0, 1600, 1700},  {3.5, 1550, 1650}, {4.25, 1500, 1600},
    {5.0, 1450, 1550}, {6.0, 1400, 1500}, {7.0, 1350, 1450},  {8.5, 1300, 1400},
};

// ASTM A313 type 302 as the makers print it, in inches and ksi: steps
// "over a to b, incl." by their upper end b. Converted here, so that the
// rows read as the source's.
constexpr double kMmPerInch = 25.4;
constexpr double kMPaPerKsi = 6.894757293168361;  // 1000 lbf/in²
constexpr TGradeRow Inch(double d, double ksiMin, double ksiMax) {
  return {d * kMmPerInch, ksiMin * kMPaPerKsi, ksiMax * kMPaPerKsi};
}
constexpr TGradeRow kA313[] = {
    Inch(0.009, 325, 355),
    Inch(0.010, 320, 350),
    Inch(0.011, 318, 348),
    Inch(0.012, 316, 346),
    // "over 0.012 to 0.013": left out, its minimum (324) lies above the
    // thinner wire's; such a wire takes the next step.
    Inch(0.014, 312, 342),
    Inch(0.015, 310, 340),
    Inch(0.016, 308, 338),
    Inch(0.017, 306, 336),
    Inch(0.018, 304, 334),
    Inch(0.020, 300, 330),
    Inch(0.022, 296, 326),
    Inch(0.024, 292, 322),
    Inch(0.026, 291, 320),
    Inch(0.028, 289, 318),
    Inch(0.031, 285, 315),
    Inch(0.034, 282, 310),
    Inch(0.037, 280, 308),
    Inch(0.041, 275, 304),
    Inch(0.045, 272, 300),
    Inch(0.050, 267, 295),
    Inch(0.054, 265, 293),
    Inch(0.058, 261, 289),
    Inch(0.063, 258, 285),
    Inch(0.070, 252, 281),
    Inch(0.075, 250, 278),
    Inch(0.080, 246, 275),
};
// ASTM A231 chrome vanadium, listed diameters in inches and ksi.
constexpr TGradeRow kA231[] = {
    Inch(0.020, 300, 325), Inch(0.032, 290, 315), Inch(0.041, 280, 305), Inch(0.054, 270, 295),
    Inch(0.062, 265, 290), Inch(0.080, 255, 275), Inch(0.105, 245, 265), Inch(0.135, 235, 255),
    Inch(0.162, 225, 245), Inch(0.192, 220, 240), Inch(0.244, 210, 230), Inch(0.283, 205, 225),
    Inch(0.312, 203, 223), Inch(0.375, 200, 220), Inch(0.438, 195, 215), Inch(0.500, 190, 210),
};
// 0.285 lb/in³.
constexpr double kA313Density = 0.285 * 0.45359237 / (0.0254 * 0.0254 * 0.0254);

constexpr TGradeModuli kEN1[] = {{1e9, 206000, 81500}};
constexpr TGradeModuli k14310Moduli[] = {{1e9, 185000, 73000}};
// By the diameter bands of the source, in inches: 0.032, 0.063, 0.125.
constexpr TGradeModuli kA228[] = {
    {0.8128, 203400, 82700}, {1.6002, 200000, 81700}, {3.175, 196500, 81000}, {1e9, 193000, 80000}};
constexpr TGradeModuli kA227[] = {
    {0.8128, 198600, 80700}, {1.6002, 197900, 80000}, {3.175, 197200, 79300}, {1e9, 196500, 78600}};
constexpr TGradeModuli kA229[] = {{1e9, 196500, 77200}};
constexpr TGradeModuli kA231Moduli[] = {{1e9, 203400, 77200}};
constexpr TGradeModuli kA313Moduli[] = {{1e9, 193000, 70000}};

constexpr const char* kEN1Source =
    "Rm: EN 10270-1 as published by spring and wire makers (data/grades/SOURCES.md); E, G, "
    "density, working temperature: the same makers' EN 10270-1 data";

constexpr TGrade kGrades[] = {
    {"EN 10270-1 SM", "EN 10270-1",
     "patented cold-drawn unalloyed steel, medium tensile, static duty", kSM, 0, 0, 0.3, 20.0, kEN1,
     7850, 100, TWireKind::ColdDrawn, "carbon", kEN1Source},
    {"EN 10270-1 SH", "EN 10270-1",
     "patented cold-drawn unalloyed steel, high tensile, static duty",
     std::span<const TGradeRow>(kDH).subspan(kSHFirst), 0, 0, 0.30, 4.0, kEN1, 7850, 100,
     TWireKind::ColdDrawn, "carbon", kEN1Source},
    {"EN 10270-1 DH", "EN 10270-1",
     "patented cold-drawn unalloyed steel, high tensile, dynamic duty", kDH, 0, 0, 0.05, 4.0, kEN1,
     7850, 100, TWireKind::ColdDrawn, "carbon", kEN1Source},
    {"EN 10270-3 1.4310", "EN 10270-3", "stainless steel X10CrNi18-8 (AISI 302), cold drawn",
     k14310, 0, 0, 0, 8.5, k14310Moduli, 8000, 250, TWireKind::Stainless, "stainless",
     "Rm, E, G, density, operating temperature: a spring maker's EN 10270-3 data "
     "(data/grades/SOURCES.md)"},
    {"ASTM A228",
     "ASTM",
     "music wire, cold drawn high-carbon steel",
     {},
     2153.5,
     0.1625,
     0.3,
     6.0,
     kA228,
     7800,
     120,
     TWireKind::ColdDrawn,
     "carbon",
     "Rm: fitted A·d^-m over 0.3…6 mm; E, G: Shigley, Table 10-5; maximum temperature: Shigley, "
     "Table 10-3; density: a materials database (data/grades/SOURCES.md)"},
    {"ASTM A227",
     "ASTM",
     "hard-drawn spring wire, cold drawn carbon steel",
     {},
     1753.3,
     0.1822,
     0.5,
     16.0,
     kA227,
     7800,
     120,
     TWireKind::HardDrawn,
     "carbon",
     "Rm: fitted A·d^-m over 0.5…16 mm; E, G: Shigley, Table 10-5; maximum temperature: Shigley, "
     "Table 10-3; density: a materials database (data/grades/SOURCES.md)"},
    {"ASTM A229",
     "ASTM",
     "oil-tempered carbon steel wire",
     {},
     1831.2,
     0.1833,
     0.5,
     16.0,
     kA229,
     7800,
     180,
     TWireKind::OilTempered,
     "carbon",
     "Rm: fitted A·d^-m over 0.5…16 mm; E, G: Shigley, Table 10-5; maximum temperature: Shigley, "
     "Table 10-3; density: a materials database (data/grades/SOURCES.md)"},
    {"ASTM A231", "ASTM", "chrome-vanadium alloy steel, oil tempered", kA231, 0, 0,
     Inch(0.020, 0, 0).D, Inch(0.500, 0, 0).D, kA231Moduli, 7800, 210, TWireKind::OilTempered,
     "alloy",
     "Rm: ASTM A231 as a wire seller prints it; E, G: Shigley, Table 10-5; service temperature: a "
     "machine-elements textbook; density: a materials database (data/grades/SOURCES.md)"},
    {"ASTM A313 302", "ASTM", "stainless steel type 302 (18-8), cold drawn", kA313, 0, 0, 0,
     Inch(0.080, 0, 0).D, kA313Moduli, kA313Density, 300, TWireKind::Stainless, "stainless",
     "Rm: ASTM A313 type 302 as a wire maker prints it (to 0.080 in); E, G, service temperature: "
     "a machine-elements textbook; density: a wire maker's data sheet (data/grades/SOURCES.md)"},
};

// Other names of the grades, as designers say them.
struct TAlias {
  const char* Alias;
  const char* Grade;
};
constexpr TAlias kAliases[] = {
    {"music wire", "ASTM A228"},
    {"piano wire", "ASTM A228"},
    {"hard drawn", "ASTM A227"},
    {"hard-drawn wire", "ASTM A227"},
    {"oil tempered", "ASTM A229"},
    {"oil-tempered wire", "ASTM A229"},
    {"1.4310", "EN 10270-3 1.4310"},
    {"X10CrNi18-8", "EN 10270-3 1.4310"},
    {"AISI 302", "EN 10270-3 1.4310"},
    {"stainless 302", "EN 10270-3 1.4310"},
    {"302", "EN 10270-3 1.4310"},
    {"SS 302", "EN 10270-3 1.4310"},
    {"inox 302", "EN 10270-3 1.4310"},
    {"A313", "ASTM A313 302"},
    {"stainless A313", "ASTM A313 302"},
    {"A313 type 302", "ASTM A313 302"},
    {"chrome vanadium", "ASTM A231"},
    {"Cr-V", "ASTM A231"},
    {"CrV", "ASTM A231"},
};

// Grades a designer may ask for that are not offered, and why.
struct TAbsent {
  const char* Name;
  const char* Aliases;  // separated by '|'
  const char* Why;
};
constexpr TAbsent kAbsent[] = {
    {"EN 10270-1 SL", "SL", "its tensile table was found for no more than a few diameters"},
    {"EN 10270-1 DM", "DM", "its tensile table was found for no more than a few diameters"},
    {"EN 10270-2", "FDC|TDC|VDC|FDCrV|TDCrV|VDCrV|FDSiCr|TDSiCr|VDSiCr|VDSiCrV|FDSiCrV",
     "no published tensile table of the oil-hardened and tempered grades with their moduli was "
     "found"},
    {"EN 10270-3 1.4401", "1.4401|AISI 316|316|stainless 316|X5CrNiMo17-12-2",
     "its tensile table was found only in part"},
    {"EN 10270-3 1.4568", "1.4568|17-7 PH|17-7PH|631|X7CrNiAl17-7",
     "no published tensile table was found"},
    {"ASTM A230", "valve spring|carbon valve", "no published strength by diameter was found"},
    {"ASTM A232", "chrome vanadium valve|valve spring chrome vanadium",
     "its strength constants were found without the diameters they hold for"},
    {"ASTM A401", "chrome silicon|Cr-Si|CrSi",
     "its strength constants were found without the diameters they hold for"},
};

// Letters and digits alone, in lower case: "EN 10270-1 SH" and
// "en10270-1 sh" are one key.
std::string Key(std::string_view name) {
  std::string out;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) != 0) out += static_cast<char>(std::tolower(u));
  }
  return out;
}

// The key without the name of a standard in front ("en", "astm", "din
// en"), so that "10270-1 SH" and "A228" find their grades too.
std::string Bare(std::string key) {
  for (const char* prefix : {"dinen", "en", "astm", "aisi"}) {
    const std::string_view p = prefix;
    if (key.size() > p.size() && key.compare(0, p.size(), p) == 0) return key.substr(p.size());
  }
  return key;
}

// Short names: "SH" for "EN 10270-1 SH", once each.
std::string Short(const TGrade& g) {
  const std::string_view name = g.Name;
  return name.substr(0, 10) == "EN 10270-1" ? Key(name.substr(11)) : std::string();
}

const TGrade* ByName(std::string_view name) {
  for (const TGrade& g : kGrades)
    if (name == g.Name) return &g;
  return nullptr;
}

// Edit distance on keys, one row at a time.
std::size_t Distance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::vector<std::string> Split(const char* list) {
  std::vector<std::string> out;
  std::string item;
  for (const char* p = list;; ++p) {
    if (*p == '|' || *p == '\0') {
      if (!item.empty()) out.push_back(item);
      item.clear();
      if (*p == '\0') break;
    } else {
      item += *p;
    }
  }
  return out;
}

std::string OfferedNames() {
  std::string names;
  for (const TGrade& g : kGrades) names += (names.empty() ? "" : ", ") + std::string(g.Name);
  return names;
}

}  // namespace

std::span<const TGrade> Grades() { return kGrades; }

TGradeFound FindGrade(std::string_view name) {
  const std::string key = Key(name), bare = Bare(key);
  TGradeFound found;
  if (key.empty()) {
    found.Problem = "no wire grade named; the grades are " + OfferedNames();
    return found;
  }
  const auto same = [&](std::string_view other) {
    const std::string k = Key(other);
    return k == key || Bare(k) == bare;
  };
  for (const TGrade& g : kGrades) {
    if (same(g.Name) || (!Short(g).empty() && Short(g) == key)) {
      found.Grade = &g;
      return found;
    }
  }
  for (const TAlias& a : kAliases)
    if (same(a.Alias)) {
      found.Grade = ByName(a.Grade);
      return found;
    }
  for (const TAbsent& a : kAbsent) {
    // The grade's name, an alias alone ("VDSiCr") or after the standard's
    // name ("EN 10270-2 VDSiCr").
    bool hit = same(a.Name);
    for (const std::string& alias : Split(a.Aliases))
      hit = hit || Key(alias) == key || same(std::string(a.Name) + " " + alias);
    if (hit) {
      found.Problem = std::string(a.Name) + " is not offered: " + a.Why + " (no figure is made up)";
      return found;
    }
  }
  // The nearest grade or alias, when it is close enough to be a slip.
  std::string best;
  std::size_t bestDistance = 0;
  const auto consider = [&](const std::string& candidateKey, const char* grade) {
    // With the standard's name or without it ("A2288" is near "A228").
    const std::size_t dist =
        std::min(Distance(key, candidateKey), Distance(bare, Bare(candidateKey)));
    const std::size_t allowed =
        std::max<std::size_t>(1, std::min(key.size(), candidateKey.size()) / 3);
    if (dist <= allowed && (best.empty() || dist < bestDistance)) {
      best = grade;
      bestDistance = dist;
    }
  };
  for (const TGrade& g : kGrades) consider(Key(g.Name), g.Name);
  for (const TAlias& a : kAliases) consider(Key(a.Alias), a.Grade);
  found.Problem = "\"" + std::string(name) + "\" is no wire grade" +
                  (best.empty() ? "; the grades are " + OfferedNames() + " (torsvit materials)"
                                : "; did you mean \"" + best + "\"?");
  return found;
}

std::vector<std::pair<std::string, std::string>> GradesNotOffered() {
  std::vector<std::pair<std::string, std::string>> out;
  for (const TAbsent& a : kAbsent) out.emplace_back(a.Name, a.Why);
  return out;
}

const char* WireKindName(TWireKind k) {
  switch (k) {
    case TWireKind::ColdDrawn: return "cold drawn";
    case TWireKind::OilTempered: return "oil tempered";
    case TWireKind::HardDrawn: return "hard drawn";
    case TWireKind::Stainless: return "stainless";
    case TWireKind::Unknown: return "";
  }
  return "";
}

std::optional<std::vector<const TGrade*>> GradeGroup(std::string_view name) {
  const std::string key = Key(name);
  std::vector<const TGrade*> out;
  for (const TGrade& g : kGrades) {
    const bool all = key == "all";
    const bool standard = Key(g.Standard) == key;
    const bool word = Key(g.Groups) == key;
    if (all || standard || word) out.push_back(&g);
  }
  if (out.empty()) return std::nullopt;
  return out;
}

std::string GradeGroupNames() {
  return "\"EN 10270-1\", \"EN 10270-3\", \"ASTM\", \"stainless\", \"carbon\", \"alloy\", \"all\"";
}

TGradeRm GradeStrength(const TGrade& g, double d) {
  TGradeRm r;
  const bool rows = !g.Rows.empty();
  const bool inside = std::isfinite(d) && d > 0 && d >= g.DMin && d <= g.DMax;
  if (!inside) {
    r.Why = "no tensile strength: " + GeneralNumber(d) + " mm wire lies outside the diameters " +
            std::string(g.Name) + " is published for, " + GradeDiameters(g);
    return r;
  }
  if (!rows) {
    r.Min = g.A * std::pow(d, -g.M);
    return r;
  }
  // The first row that reaches the wire: a wire between two listed
  // diameters takes the thicker one's figures, the lower strength.
  for (const TGradeRow& row : g.Rows)
    if (row.D >= d) {
      r.Min = row.Min;
      if (row.Max > 0) r.Max = row.Max;
      return r;
    }
  r.Why = "no tensile strength: " + std::string(g.Name) + " lists no row for " + GeneralNumber(d) +
          " mm";
  return r;
}

namespace {

const TGradeModuli& ModuliOf(const TGrade& g, double d) {
  for (const TGradeModuli& m : g.Moduli)
    if (d <= m.UpTo) return m;
  return g.Moduli.back();
}

}  // namespace

double GradeE(const TGrade& g, double d) { return ModuliOf(g, d).E; }
double GradeG(const TGrade& g, double d) { return ModuliOf(g, d).G; }
bool GradeModulusVaries(const TGrade& g) { return g.Moduli.size() > 1; }

std::string GradeDiameters(const TGrade& g) {
  if (g.DMin <= 0) return "up to " + GeneralNumber(g.DMax) + " mm";
  return GeneralNumber(g.DMin) + "…" + GeneralNumber(g.DMax) + " mm";
}

}  // namespace torsvit
