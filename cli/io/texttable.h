/* SPDX-License-Identifier: MIT */
// Text tables for a terminal: every output that lines figures up in
// columns (the springs, the derived quantities, the verdict, the tables)
// lays them out the same way.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace torsvit::cli {

// A table as text cells: a header of names, a header of units, the rows.
struct TTable {
  std::vector<std::string> Names;
  std::vector<std::string> Units;
  std::vector<std::vector<std::string>> Rows;
};

// The columns aligned under their headers, numbers to the right.
std::string RenderTable(const TTable& t);

// Characters on screen: every UTF-8 sequence counts once.
std::size_t Width(const std::string& s);

}  // namespace torsvit::cli
