/* SPDX-License-Identifier: MIT */
// A read-only record cursor over one dBase III table held in memory.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/state.h"

namespace torsvit {

struct TDbfTable {
  // Filled in by the reader; see dbase.cpp for what each means.
  std::string TablePath;
  std::shared_ptr<const std::vector<unsigned char>> Image;  // the whole file, or null
  bool IsOpen = false;
  int32_t RecordCount = 0;
  uint16_t HeaderLength = 0;
  uint16_t RecordLength = 0;
  uint16_t FieldCount = 0;
  unsigned char FieldDescs[50][32]{};
  std::vector<unsigned char> RecordBuffer;
  int32_t RecNo = 0;
};

bool IsNameChar(unsigned char c);

// The longest prefix of text that is an optional sign, digits, an optional
// point and fraction digits, as a number: "1.2.3" gives 1.2, "12-3" gives
// 12, a lone sign or point 0. Independent of the C locale.
double DecimalPrefixValue(std::string_view text);

// Opens the table in a file image (the whole file's bytes); null or
// malformed gives false, leaving a table with no records and no fields.
bool DbfOpenImage(TDbfTable& t, std::shared_ptr<const std::vector<unsigned char>> image);

// Opens the table file at path (UTF-8), reading it once per call.
bool DbfOpen(TLibState& s, TDbfTable& t, const std::string& path);

void DbfGoTo(TDbfTable& t, int32_t n);

// How many records, from record 1 on, the file holds in full. Every later
// record the header counts reads as blanks, so a walk can treat the first
// of them as standing for all the rest instead of visiting each one.
int32_t DbfHeldCount(const TDbfTable& t);

// Whether a field bears the name: the leading run of name characters in
// its name area, as every lookup by name reads it.
bool DbfHasField(const TDbfTable& t, std::string_view name);

std::string DbfFieldText(const TDbfTable& t, std::string_view name);
double DbfFieldNumber(const TDbfTable& t, std::string_view name);
void DbfLocate(TDbfTable& t, std::string_view name, double value);
void DbfClose(TDbfTable& t);

// One numeric field down a table of the library folder, for the rest of a
// call: each record's number as DbfGoTo and DbfFieldNumber give it, all
// read from the call's image of the file at the column's first use. The
// design search walks the same tables in every trial; this way it compares
// numbers instead of reading every record's text again in each one.
struct TDbfColumn {
  bool Opened = false;      // DbfOpen of the file succeeded
  std::string File, Field;  // the table file's name in the library folder, the field's
  int32_t Count = 0;        // RecordCount of the table
  int32_t Held = 0;         // DbfHeldCount of the table
  std::shared_ptr<const std::vector<unsigned char>> Image;  // the call's image of the file
  std::size_t FieldAt = 0, FieldLength = 0;                 // the field in record 1 of the image
  std::size_t RecordLength = 0;
  // Records 1 to Held, NaN until read (no field reads as NaN); none when
  // the table has no such field.
  std::vector<double> Numbers;
  // For each number read: the decimals its text was written with, when it
  // is a plain decimal of up to 15 digits; -1 for any other text.
  std::vector<int8_t> Places;
  int32_t RisingTo = 0;  // records 1 to RisingTo are read and never fall
};

// The column of field in the table file of the library folder (LibDir),
// made at its first use in the call.
TDbfColumn& DbfCallColumn(TLibState& s, std::string_view file, std::string_view field);

// Reads record n (1 to Held) of a column that has the field.
double DbfColumnRead(TDbfColumn& c, int32_t n);

// The number of record n. A record the file does not hold in full reads as
// blanks, and so does a table without records (or one that did not open),
// or a field the table lacks: their number is 0.
inline double DbfColumnNumber(TDbfColumn& c, int32_t n) {
  if (n < 1 || static_cast<std::size_t>(n) > c.Numbers.size()) return 0;
  const double number = c.Numbers[static_cast<std::size_t>(n - 1)];
  return std::isnan(number) ? DbfColumnRead(c, n) : number;
}

// Counts the times the call's columns were let go (a new call, or another
// library folder): a module that keeps a column between lookups keeps it
// only while this stays the same.
uint64_t DbfColumnsEpoch(TLibState& s);

// The record DbfLocate(field, value) leaves current: the first whose number
// is not below value, else the last; 0 for a table without records.
int32_t DbfColumnLocate(TDbfColumn& c, double value);

}  // namespace torsvit
