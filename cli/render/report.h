/* SPDX-License-Identifier: MIT */
// The report of one calculation as a single HTML page: the task, the
// springs with their derived quantities, a moment–angle diagram of every
// spring, and for a design mass and limit moment against wire diameter and
// why each wire was kept or rejected. The page holds everything it
// shows (inline SVG, inline style), needs no script and no network, and
// prints on A4.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "run/calls.h"
#include "run/derived.h"

namespace torsvit::cli {

struct TReportPage {
  std::string CommandLine;              // how the page was made, shown at its foot
  std::string ResultText;               // the result code's meaning
  TGivenFields Given;                   // the input fields the task gave
  std::optional<TStrengthRange> Range;  // the strength table the task reads
  std::string RunDate;                  // the day of the run (UTC), YYYY-MM-DD
};

std::string ReportHtml(const TOutcome& o, const TReportPage& page);

// The spring seen from the side, to scale, as an inline SVG: body, legs,
// arbor where given, winding sense; its figures in units u.
std::string SpringSideViewSvg(const TStandardInput& in, const TStandardResult& r,
                              task::TUnits u = task::TUnits::Si);

// The one style sheet of every report page (the calculation's, the
// sizing's): the same print on A4, the same look.
const char* ReportStyle();

// Text made safe for HTML element content and attribute values.
std::string HtmlEscape(std::string_view text);

}  // namespace torsvit::cli
