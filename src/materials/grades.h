/* SPDX-License-Identifier: MIT */
// Named wire grades: the spring wires a designer orders by standard and
// grade ("EN 10270-1 SH", "ASTM A228"), each with its tensile strength by
// diameter as published (a table of rows, or a fitted A·d^-m over its
// stated diameters), its moduli, density, maximum service temperature and
// wire kind for the fatigue figures. data/grades/SOURCES.md names the
// source of every figure. A grade whose figures were not found is not
// offered: asking for it says why.
//
// The shipped dBase strength tables are materials of their own
// (strength_tables.h); a grade never reads them.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "types/materials.h"  // the grade's data

namespace torsvit {

// The grades, in the order torsvit materials lists them.
std::span<const TGrade> Grades();

// A grade by name as a designer types it: letter case, spaces,
// punctuation and hyphens aside ("en10270-1 sh", "EN 10270-1 SH", "SH"),
// or an alias ("music wire", "stainless 302", "1.4310"). Otherwise Grade
// is null and Problem says why: a grade not offered and the reason, or an
// unknown name with the nearest grade ("did you mean ...?") where one is
// close.
TGradeFound FindGrade(std::string_view name);

// The grades of a group, as size's --materials takes them: "EN 10270-1",
// "EN 10270-3", "ASTM", "stainless", "carbon", "alloy", "all"; nullopt for
// no group.
std::optional<std::vector<const TGrade*>> GradeGroup(std::string_view name);
// The group names, for a message.
std::string GradeGroupNames();

// The tensile strength of wire d (mm): the minimum, and the maximum where
// the source gives one; without a minimum, why (a wire outside the
// published diameters has none: the strength of another diameter would
// be a figure the source does not give).
TGradeRm GradeStrength(const TGrade& g, double d);

// E and G of wire d (mm), N/mm²; the last band for a wire past the bands.
double GradeE(const TGrade& g, double d);
double GradeG(const TGrade& g, double d);
// True when E depends on the wire diameter.
bool GradeModulusVaries(const TGrade& g);

// The grades a designer may ask for that are not offered, each with why.
std::vector<std::pair<std::string, std::string>> GradesNotOffered();
// "cold drawn", "oil tempered", "hard drawn", "stainless"; "" for none.
const char* WireKindName(TWireKind k);

// "0.3…20 mm".
std::string GradeDiameters(const TGrade& g);

}  // namespace torsvit
