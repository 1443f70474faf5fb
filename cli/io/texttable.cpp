// SPDX-License-Identifier: MIT
#include "io/texttable.h"

#include <algorithm>

namespace torsvit::cli {

// Lays out cells as right-aligned columns in two passes, the first finding each column's widest
// cell and the second padding to it, both counting code points, not bytes.
std::size_t Width(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

std::string RenderTable(const TTable& t) {
  std::vector<std::size_t> widths(t.Names.size(), 0);
  const auto widen = [&](const std::vector<std::string>& cells) {
    // The header names fix the column count; cells beyond it are neither measured nor printed.
    for (std::size_t i = 0; i < cells.size() && i < widths.size(); ++i)
      widths[i] = std::max(widths[i], Width(cells[i]));
  };
  widen(t.Names);
  widen(t.Units);
  for (const auto& row : t.Rows) widen(row);

  std::string out;
  const auto line = [&](const std::vector<std::string>& cells) {
    std::string text;
    for (std::size_t i = 0; i < widths.size(); ++i) {
      const std::string cell = i < cells.size() ? cells[i] : "";
      if (i > 0) text += "  ";
      // Every cell was measured above, so this unsigned difference cannot wrap: "1.25" in a column
      // 6 wide gets two spaces.
      text.append(widths[i] - Width(cell), ' ');
      text += cell;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out += text + "\n";
  };
  line(t.Names);
  bool anyUnit = false;
  for (const auto& u : t.Units) anyUnit = anyUnit || !u.empty();
  // With all units empty this row would print as a blank line.
  if (anyUnit) line(t.Units);
  for (const auto& row : t.Rows) line(row);
  return out;
}

}  // namespace torsvit::cli
