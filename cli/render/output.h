/* SPDX-License-Identifier: MIT */
// What the command prints: a result as rows of a table, as one JSON
// object or as CSV. Each format is a plain function of the outcome, so a
// further view (an explanation, a report) can build on the same pieces.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "io/jsontext.h"
#include "io/texttable.h"
#include "run/calls.h"
#include "run/verdict.h"

namespace torsvit::cli {

enum class TFormat { Table, Json, Csv };

// The version of the shape of every JSON document the command writes (its
// key "format"; the schemas of schema/ describe it): raised when a key is
// renamed, removed or changes its type, not when one is added, so that a
// reader that checks it can take the documents of later releases of the
// same format.
constexpr int kJsonFormat = 1;

// Whether the command's calculation left field `name` of spring r
// unfilled (verify: Ghd, M2, T2, T2p; design and user: M0, T0 and T2p
// when zero; SpringN without a service figure): text and the report show
// "–" for it, CSV an empty cell (a 0 there is a 0 the library worked
// out), JSON keeps the record's value.
bool NotComputed(const TOutcome& o, const TSpringRec& r, std::string_view name);

// Whether SpringN is a service figure: types 1 and 3 with ResursN given.
bool SpringNShown(const TSpringRec& r);
// The service figure, or "–" with the reason there is none.
std::string SpringNText(const TSpringRec& r);
// Why N_Spire is more than the coils entered ("" when it is not).
std::string CoilsNote(const TOutcome& o, const TSpringRec& r);

// The table of the springs of a result: wire diameter, index, coils, body
// length, limit moment, stiffness, the angles at M1, M2 and M3, stress,
// wire length and mass, one row per spring.
TTable SpringTable(const TOutcome& o);

// The shortest text that reads back as the same double (CSV and load).
std::string ExactNumber(double v);

// Every named field of a spring record, in record order; texts in UTF-8.
// The text is the one definition, the tree is read from it.
void AppendSpringJson(const TSpringRec& r, std::string& out);
TJson SpringJson(const TSpringRec& r);

// The result as one object, written as compact JSON text straight into
// `out` (no tree is built: the server answers many of them): the command
// (and mode), the library's code and its meaning, the tables folder, the
// warnings, and every returned record field by field (design: "rows", all
// 20 the library returned, each with "row", "kept" and "spring"; verify
// and user: "spring", null when the code is not 0), and "task": the
// command, mode (user) and the input fields the task gave, by name, which
// given back as --task runs again. --format json is the same text laid
// out (IndentJson).
void AppendOutcomeJson(const TOutcome& o, std::string& out);
// The same with the strength tables read through `tables`, whose rows `rm`
// keeps (a server's worker, holding images of the tables).
void AppendOutcomeJson(const TOutcome& o, std::string& out, TPlatform& tables, TRmTables& rm);

// The result in the chosen format, ready for standard output.
// On a refusal the code line is followed by its deciding test; the
// standard-based figures and the Verdict block close the text, coloured
// when `colour`.
std::string FormatOutcome(const TOutcome& o, TFormat f, bool colour = false);

// The springs as CSV: a header of field names, then the row number and
// every field of each shown spring; a field no calculation filled, and a
// standard figure the spring lacks, is an empty cell.
std::string OutcomeCsv(const TOutcome& o);

}  // namespace torsvit::cli
