/* SPDX-License-Identifier: MIT */
// What a batch writes for each line: a compact JSON object or CSV rows,
// with the fields the caller chose, numbers in the shortest text that
// reads back as the same double. Appends to a buffer the worker keeps, so
// that a line costs no more than its own characters.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run/calls.h"
#include "run/derived.h"
#include "run/verdict.h"

namespace torsvit::cli {

// One field of a shown spring: a field of the record, or a quantity
// derived from it (derived.h, by its JSON key).
struct TBatchColumn {
  std::string Name;
  const TField* Record = nullptr;  // a record field, or else
  int Derived = -1;                // the number of a derived quantity, or else
  int Standard = -1;               // the number of a standard figure
  std::string JsonKey = {};        // the name quoted, and its colon
};

// The fields of --fields: names separated by commas, "all" for every field
// of the record, derived quantities and the standard-based figures by the
// names of the command's CSV (std_index, std_verdict, ...). Throws
// TInputError naming an unknown field.
std::vector<TBatchColumn> BatchColumns(std::string_view list);

// The figures a design candidate or a checked spring shows unless told
// otherwise: what the calculation works out, not the inputs it carries.
constexpr std::string_view kDefaultBatchFields =
    "Dpr1,N_Spire,T,Ho,M3,T0,T1,T2,T3,Ghd,Coef_Z,C_Spring,Lr_Spring,Mass_Spring,SpringN,"
    "std_verdict";

enum class TBatchFormat { Json, Csv };

// Writes a line's result; one per worker, since it keeps the strength
// table ranges the derived quantities need (read once, from the tables of
// the batch's start).
class TBatchWriter {
 public:
  // The strength tables are read through platform.
  TBatchWriter(TBatchFormat format, std::vector<TBatchColumn> columns, std::string tablesDir,
               TPlatform& platform);

  // The header row of CSV; empty for JSON.
  std::string Header() const;

  void Outcome(std::size_t line, const TOutcome& o, std::string& out);
  void Error(std::size_t line, std::string_view message, std::string& out);

 private:
  void Spring(const TSpringRec& r, const TOutcome& o, const TStandardResult* standard,
              std::string& out);
  void StandardObject(const TStandardResult& r, std::string& out);
  // The CSV rows of a result: one per spring shown, or one empty row.
  void CsvRows(std::size_t line, const TOutcome& o, const std::vector<TShownSpring>& shown,
               const std::vector<TStandardShown>& standard, std::string& out);
  // The JSON line's first keys: line, format, version, command, code, tables,
  // meaning and warnings.
  void JsonHead(std::size_t line, const TOutcome& o, std::string& out);
  const std::optional<TStrengthRange>& RangeOf(const TInputRec& in);

  TBatchFormat format_;
  std::vector<TBatchColumn> columns_;
  bool derived_ = false;
  bool standard_ = false;  // a column of the standard block is asked for
  std::string tablesDir_;
  std::string tablesJson_;  // the folder as JSON text, made once
  std::string checkName_;   // a check's name in words, its room kept between checks
  TPlatform& platform_;
  TRmTables rm_;
  // The meaning of each command's codes, as JSON text: made once.
  std::string meanings_[3][256];
  std::map<std::string, std::optional<TStrengthRange>> ranges_;
  std::optional<TStrengthRange> none_;
};

// Appends v in the shortest form that reads back as v; JSON's null (or
// CSV's nan and inf) for a number that is not finite.
void AppendNumber(std::string& out, double v, TBatchFormat format);
// Appends text as a JSON string, quotes included.
void AppendJsonText(std::string& out, std::string_view text);

}  // namespace torsvit::cli
