/* SPDX-License-Identifier: MIT */
// `torsvit tables`: what the material tables in a folder hold, and what is
// wrong with each one that the calculations could not use as it is.
#pragma once

#include <string>
#include <vector>

#include "render/output.h"

namespace torsvit::cli {

struct TTableRow {
  double Dpr = 0;  // wire diameter, mm
  double Rm = 0;   // tensile strength, N/mm² (strength tables only)
};

struct TTableReport {
  std::string File;  // "spces000.DBF"
  std::string Role;  // what the calculations use it for
  bool Catalogue = false;
  std::string Status;   // "ok", "missing", "unreadable", "damaged", "not ascending"
  std::string Problem;  // in words, empty when the table is sound
  // What the calculations read otherwise than one would expect (records
  // marked deleted, characters a number field's reading drops).
  std::vector<std::string> Notes;
  std::vector<TTableRow> Rows;
};

// The file names of the five tables the library reads.
std::vector<std::string> LibraryTableFiles();

// The five tables the library reads from dir (with its trailing separator).
std::vector<TTableReport> InspectTables(const std::string& dir);

std::string TablesText(const std::string& dir, const std::vector<TTableReport>& reports);
TJson TablesJson(const std::string& dir, const std::vector<TTableReport>& reports);

}  // namespace torsvit::cli
