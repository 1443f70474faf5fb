/* SPDX-License-Identifier: MIT */
// The strength tables' data as every part reads it: a table's entry, its
// rows, a wire's strength; the rules on them are the materials module's.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torsvit {

// The wire's kind as far as the fatigue figures and the static shares
// tell them apart: patented cold-drawn carbon wire (music wire, EN 10270-1),
// oil-tempered, hard-drawn carbon wire (ASTM A227), and stainless.
enum class TWireKind { Unknown, ColdDrawn, OilTempered, HardDrawn, Stainless };

struct TStrengthTable {
  const char* File;   // in the library folder: "spces002.DBF"
  const char* Grade;  // the wire it lists: "GOST 9389-75 class 2"
  int32_t Type;       // the spring type whose strength rule reads it
  // Type 2: the library's material name that reads it, in Windows-1251
  // (compared whole, by its length) and in UTF-8; empty for the general
  // table, which serves every material of its type.
  std::string_view Material1251;
  const char* Material;
  // Type 2: the share of "RM" the library lets class 1 and class 2 use.
  double Class1, Class2;
  double E, Density;  // N/mm², kg/m³
  TWireKind Kind;
};

// A strength table's rows, (DPR mm, RM N/mm²), in the file's order.
using TStrengthRows = std::vector<std::pair<double, double>>;

// A wire's tensile strength, or why it has none.
struct TWireRm {
  std::optional<double> Rm;  // N/mm²
  std::string Why;           // when there is none, for the checks that need it
};

// Named wire grades, as the materials module's grade table holds them.
// One row of a published strength table: up to and including diameter D
// (mm), the minimum and maximum tensile strength (N/mm²; Max 0 where the
// source gives the minimum only).
struct TGradeRow {
  double D, Min, Max;
};

// Moduli for wire up to and including diameter UpTo (mm), N/mm².
struct TGradeModuli {
  double UpTo, E, G;
};

struct TGrade {
  const char* Name;      // "EN 10270-1 SH"
  const char* Standard;  // "EN 10270-1"
  const char* Wire;      // "patented cold-drawn unalloyed steel, high tensile, static duty"
  // The strength: the rows, or Rm = A·d^-M (d in mm) where there are none.
  std::span<const TGradeRow> Rows;
  double A, M;
  double DMin, DMax;  // the published diameters, mm, both included; DMin 0: from the thinnest
  std::span<const TGradeModuli> Moduli;
  double Density;         // kg/m³; 0 where no figure was found
  double MaxTemperature;  // °C; 0 where no figure was found
  TWireKind Kind;
  const char* Groups;  // words size's --materials takes beside the name: "stainless"
  const char* Source;  // in a line: which source gave which figures
};

// A grade found by name, or why none (materials/grades.h).
struct TGradeFound {
  const TGrade* Grade = nullptr;
  std::string Problem;
};

// A wire's tensile strength in a grade, or why it has none.
struct TGradeRm {
  std::optional<double> Min, Max;
  std::string Why;
};

}  // namespace torsvit
