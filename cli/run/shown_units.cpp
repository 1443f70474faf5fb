// SPDX-License-Identifier: MIT
#include "run/shown_units.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "run/explain.h"

namespace torsvit::cli {

namespace {

// from_chars reads the number at the head of the cell and leaves ptr at the first character after
// it, so whatever follows is appended unchanged. A cell that opens with no number, or with one out
// of a double's range, goes back as it came.
std::string ShownCell(const std::string& cell, std::string_view unit, task::TUnits u) {
  double v = 0;
  const auto r = std::from_chars(cell.data(), cell.data() + cell.size(), v);
  if (r.ec != std::errc{} || r.ptr == cell.data()) return cell;
  return ShortNumber(task::ShownValue(v, unit, u), 5) +
         std::string(r.ptr, cell.data() + cell.size());
}

// Seventeen significant digits bring a double back exactly, so ShownCell can parse the text again
// without loss.
std::string ExactCell(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

}  // namespace

void ShowInUnits(std::vector<std::vector<std::string>>& rows, std::size_t unitRow, task::TUnits u) {
  if (u == task::TUnits::Si || unitRow >= rows.size()) return;
  std::vector<std::string>& units = rows[unitRow];
  // Every figure is rounded here, those of no unit too (TableFigure).
  for (std::size_t c = 0; c < units.size(); ++c) {
    // The column keeps its record unit until its cells are converted, as ShownCell needs that
    // unit; the header changes last.
    const char* shown = task::ShownUnit(units[c], u);
    for (std::size_t i = unitRow + 1; i < rows.size(); ++i)
      if (c < rows[i].size()) rows[i][c] = ShownCell(rows[i][c], units[c], u);
    if (shown != nullptr) units[c] = shown;
  }
}

void ShowInUnits(TTable& t, task::TUnits u) {
  // The units go in as row 0, so the other overload can do the work; front() then holds the new
  // header.
  std::vector<std::vector<std::string>> rows = {t.Units};
  rows.insert(rows.end(), t.Rows.begin(), t.Rows.end());
  ShowInUnits(rows, 0, u);
  t.Units = rows.front();
  t.Rows.assign(rows.begin() + 1, rows.end());
}

std::string TableFigure(double v, task::TUnits u) {
  return u == task::TUnits::Si || !std::isfinite(v) ? ShortNumber(v, 5) : ExactCell(v);
}

std::string ShownUnitText(std::string_view recordUnit, task::TUnits u) {
  const char* shown = task::ShownUnit(recordUnit, u);
  return shown != nullptr ? shown : std::string(recordUnit);
}

// The symbol "g" must be in the rule book's table: the result is dereferenced at once.
double Grams(double kg) { return kg / task::FindUnitSymbol("g")->InSi; }

std::string Figure(double recordValue, std::string_view recordUnit, task::TUnits u) {
  const std::string shown = ShownUnitText(recordUnit, u);
  return ShortNumber(task::ShownValue(recordValue, recordUnit, u), 5) +
         (shown.empty() ? "" : " " + shown);
}

}  // namespace torsvit::cli
