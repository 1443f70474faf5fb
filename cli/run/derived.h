/* SPDX-License-Identifier: MIT */
// Quantities a designer checks beside the library's own results: the
// bending stress at the three working points, the spring's size when it is
// wound up, the work it stores, and whether its wire lies inside the
// strength table it was read from. None of them is in the spring record;
// each comes with the source of its formula.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "run/calls.h"
#include "torsvit/torsvit.h"

namespace torsvit::cli {

struct TStrengthRange {
  std::string File;  // "spces001.DBF"
  double First = 0;  // "DPR" of the first and the last record, mm
  double Last = 0;
};

struct TDerived {
  double Index = 0;            // the library's spring index D1/Dpr1 - 1; NaN without a wire
  double K = 0;                // correction factor of the spring's index, from the library's table
  double Allowable = 0;        // the stress the limit moment M3 is set at, N/mm²
  double Stress[3] = {};       // corrected bending stress at M1, M2, M3, N/mm²
  double StressRatio[3] = {};  // each over Allowable
  double InnerFree = 0;        // inner diameter unloaded, mm
  double InnerT2 = 0;          // inner diameter twisted to T2 and T3, mm
  double InnerT3 = 0;
  double BodyT2 = 0;  // body length twisted to T2 and T3, mm
  double BodyT3 = 0;
  double Work = 0;           // between M1 and M2, N·mm; NaN without a working range
  std::string RangeWarning;  // empty when the wire lies within its strength table
};

// What one formula is and where it comes from, for labels and the JSON.
struct TDerivedSource {
  const char* Key;  // name in the JSON
  const char* Unit;
  const char* Formula;
  const char* Source;
};
std::span<const TDerivedSource> DerivedSources();

// One column of the derived quantities, as the text table, the JSON and
// the report show it; every output takes its columns from one list.
struct TDerivedColumn {
  const char* Key;                   // column and JSON name
  const char* Unit;                  // "" for a plain number
  const char* Heading;               // the report's column heading (HTML)
  double (*Value)(const TDerived&);  // NaN when the spring lacks it
  bool InText;                       // in the text table
  bool InJson;                       // in the JSON
  bool InPage;                       // in the report
};
// Whether a derived column stands on figures the command did not compute
// (verify: those of M2 and T2); shown as "–" outside JSON.
bool DerivedNotComputed(const TOutcome& o, std::string_view key);

std::span<const TDerivedColumn> DerivedColumns();

// The inner diameter of a spring of outer diameter D1, wire Dpr1 and n coils
// twisted through phi degrees in the winding sense: its mean diameter
// shrinks as the coils grow by phi/360.
double WoundInnerDiameter(double D1, double Dpr1, double n, double phi);

// The range of "DPR" of the strength table the task's material reads, from
// the tables in dir (with its trailing separator); none when the task's
// rule reads no table or the table holds no record.
std::optional<TStrengthRange> StrengthRangeFor(TPlatform& p, const std::string& dir,
                                               const TInputRec& task);

// The derived quantities of a spring; range, when given, is the table its
// strength came from.
TDerived DeriveSpring(const TSpringRec& r, const std::optional<TStrengthRange>& range);

// The derived quantities of every spring the outcome shows, in the order
// ShownSprings gives them, with the strength table read from the
// outcome's tables folder.
std::vector<TDerived> DeriveOutcome(const TOutcome& o);
// The same with the strength table read through `tables`.
std::vector<TDerived> DeriveOutcome(const TOutcome& o, TPlatform& tables);

// The derived quantities as a table beside the library's own, one row per
// shown spring, and the lines that name each column's formula and source
// and any wire outside its strength table.
std::string DerivedText(const TOutcome& o);

// The derived quantities under their keys, each with its unit; the
// formulas and sources go once per output (DerivedSourcesJson).
nlohmann::ordered_json DerivedJson(const TDerived& d);
nlohmann::ordered_json DerivedSourcesJson();
// The same as JSON text, in the bytes DumpJson gives for the two: the one
// definition of both objects (the trees are read from it).
void AppendDerivedJson(const TDerived& d, std::string& out);
const std::string& DerivedSourcesText();

}  // namespace torsvit::cli
