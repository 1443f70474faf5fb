/* SPDX-License-Identifier: MIT */
// The shipped strength tables, each once: its file, the wire it lists,
// which of the library's materials reads it, and what the table itself
// does not tell (modulus, density and the wire's kind for the fatigue
// figures, whose sources data/derived/SOURCES.md names). And the one rule
// by which a wire takes its tensile strength from a table's rows, for
// every part that judges a spring by the standard: the verdict, the
// sizing search, the context library. The library's own strength lookup
// (MaterialStrength) keeps its reading, which lends the last row to a
// thicker wire; it takes only the list of materials from here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "torsvit/torsvit.h"
#include "types/materials.h"

namespace torsvit {

// The general table first, then the type-2 materials' own.
std::span<const TStrengthTable> StrengthTables();

// By file name, letter case aside ("spces004.dbf"); null when none.
const TStrengthTable* StrengthTableByFile(std::string_view file);

// The type-2 table whose material name is exactly this (Windows-1251).
const TStrengthTable* Type2TableOf(std::string_view material1251);

// The type-2 table whose material name this one spells, in Latin
// look-alike letters or a transliteration ("51HFA-Sh", "51XFA-Ш" for
// "51ХФА-Ш"): one material only, so the exact name may stand in for it.
// Null when it spells none.
const TStrengthTable* Type2TableSpelt(std::string_view material1251);

// The same, or the one type-2 material whose name begins with this one
// however spelt ("51ХФА"), for a "did you mean"; null when none or several.
const TStrengthTable* Type2TableNear(std::string_view material1251);

// The table a spring class, type and material read their strength from:
// the general table, the material's own, or null where the class and type
// take a fixed figure, have no strength, or name a material without one.
// The designer's own strength (UseInpTau) is the caller's to weigh.
const TStrengthTable* StrengthTableOfRule(int32_t klass, int32_t type, const TRecString& material);

// "\"Проволока Б-2\", \"Проволока Б-2А-П\", \"51ХФА-Ш\"" (UTF-8); with
// last ("and") that word in place of the last comma.
std::string Type2MaterialNames(std::string_view last = "");

// The rows of a strength table image as the calculations read its fields:
// every record the file holds, and one blank record for those the header
// counts beyond them (all blank alike). nullopt when the bytes are no
// table the library can open, or the header counts no record.
std::optional<TStrengthRows> ReadStrengthRows(std::vector<unsigned char> image);

// Rm of wire d from the rows of `file`: the first row whose diameter is
// not below d, so a wire between two rows takes the thicker one's, and a
// wire thinner than the first row the first row's (thinner wire is
// stronger: the safe side). A wire thicker than every row has none: the
// strength falls with the diameter and the last row's figure would
// overstate it. A row whose RM is not above 0 gives none either.
TWireRm RmOfWire(std::span<const std::pair<double, double>> rows, double d, std::string_view file);

// The same figure without the reason, for a search that asks for it many
// times.
std::optional<double> RmOfWire(std::span<const std::pair<double, double>> rows, double d);

}  // namespace torsvit
