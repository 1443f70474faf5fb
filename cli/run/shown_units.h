/* SPDX-License-Identifier: MIT */
// The figures of a text output in the units the designer asked for
// (--units): the tables and sentences convert the record's figures by the
// rule book's table of units; the record and every JSON output keep the
// record's own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "io/texttable.h"
#include "rulebook.h"

namespace torsvit::cli {

// The figures of every column whose unit is a quantity of the rule book
// (mm, N·mm, N/mm² ...) in units u, its unit header with them; a cell that
// is no figure ("–") stays, and a mark after a figure ("12.5*") stays
// after it. The rows of a plain table with its units in row unitRow
// likewise.
void ShowInUnits(TTable& t, task::TUnits u);
void ShowInUnits(std::vector<std::vector<std::string>>& rows, std::size_t unitRow, task::TUnits u);

// A figure of a table cell that ShowInUnits may convert: five significant
// digits in the record's units, all of them in another (ShowInUnits rounds
// after converting, so that 1 lbf·in does not show as 0.99996).
std::string TableFigure(double v, task::TUnits u);

// The unit a figure of recordUnit is shown in under units u ("lbf·in" for
// "N·mm" in us); a unit that is no quantity of the rule book ("coils",
// "lib. mm", "") stays as it is.
std::string ShownUnitText(std::string_view recordUnit, task::TUnits u);

// "12.5 mm", "0.49213 in": a figure of the record in units u, with its unit.
std::string Figure(double recordValue, std::string_view recordUnit, task::TUnits u);

// A small spring's mass, the record's in kg, in grams: the mass size shows,
// whose unit in units u is ShownUnitText("g", u) (pounds in us).
double Grams(double kg);

}  // namespace torsvit::cli
