/* SPDX-License-Identifier: MIT */
// CSV as every output of the command writes it: cells separated by
// commas, a text quoted (its quotes doubled) only when it holds a comma, a
// quote or a line break, so that a spreadsheet reads each cell back whole.
#pragma once

#include <string>
#include <string_view>

namespace torsvit::cli {

// Appends a text as one cell.
void AppendCsvCell(std::string& out, std::string_view text);

// A text as one cell.
std::string CsvCell(std::string_view text);

}  // namespace torsvit::cli
