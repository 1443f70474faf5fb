// SPDX-License-Identifier: MIT
#include "run/explain.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "io/jsontext.h"
#include "run/shown_units.h"
#include "torsvit/torsvit.h"

namespace torsvit::cli {

namespace {

using R = TDesignReject;

// value and limit with enough digits that a rejection never reads like
// "index 10 > 10": the digits grow until the two differ in print.
// The figures are the record's of recordUnit, shown in units u.
std::string Comparison(const char* name, double recordValue, const char* op, double recordLimit,
                       const char* unit, const char* limitName = "",
                       std::string_view recordUnit = "", task::TUnits u = task::TUnits::Si) {
  const double value = task::ShownValue(recordValue, recordUnit, u);
  const double limit = task::ShownValue(recordLimit, recordUnit, u);
  int digits = 5;
  while (digits < 17 && value != limit && ShortNumber(value, digits) == ShortNumber(limit, digits))
    ++digits;
  return std::string(name) + " " + ShortNumber(value, digits) + unit + " " + op + " " + limitName +
         (*limitName != 0 ? " " : "") + ShortNumber(limit, digits) + unit;
}

void Explain(TExplainRow& row, task::TUnits u) {
  const TDesignTrial& t = row.Trial;
  const std::string nmm = " " + ShownUnitText("N·mm", u);
  switch (t.Reject) {
    case R::None:
      row.Test = "M3 > M2";
      if (t.M3 > t.M2) {
        row.End = TTrialEnd::Kept;
        row.Reason = Comparison("M3", t.M3, ">", t.M2, "", "M2", "N·mm", u) + nmm;
      } else {
        row.End = TTrialEnd::NotKept;
        row.Reason = Comparison("M3", t.M3, "≤", t.M2, "", "M2", "N·mm", u) + nmm +
                     ": the wire cannot carry M2";
      }
      return;
    case R::NoMomentRange:
      row.Test = "M2 - M1";
      row.Reason = Comparison("M2 - M1", t.Value, "≤", t.Limit, "", "", "N·mm", u) +
                   (u == task::TUnits::Si ? "" : nmm) + ": no working range";
      break;
    case R::RatioOffTable:
      row.Test = "D1/d0";
      row.Reason = Comparison("D1/d0", t.Value, ">", t.Limit, "") + ": beyond the index table";
      break;
    case R::NoEstimatedK:
      row.Test = "K";
      row.Reason = "no correction factor for the estimated index " + ShortNumber(t.EstimatedIndex);
      break;
    case R::NoAllowable:
      row.Test = "allowable stress";
      row.Reason = Comparison("allowable stress", t.Value, "≤", t.Limit, "", "", "N/mm²", u) + " " +
                   ShownUnitText("N/mm²", u);
      if (!(t.Strength > 0))
        row.Reason += ": no strength for " + ShortNumber(task::ShownValue(t.Wire, "mm", u)) + " " +
                      ShownUnitText("mm", u) + " wire of this material";
      break;
    case R::NoWire:
      row.Test = "wire";
      row.Reason = "the catalogue gave no wire (" + ShortNumber(task::ShownValue(t.Wire, "mm", u)) +
                   " " + ShownUnitText("mm", u) + ")";
      break;
    case R::IndexHigh:
      row.Test = "index";
      row.Reason = Comparison("index", t.Value, ">", t.Limit, "");
      break;
    case R::IndexLow:
      row.Test = "index";
      row.Reason = Comparison("index", t.Value, "≤", t.Limit, "");
      break;
    case R::NoFactor:
      row.Test = "K";
      row.Reason = "no correction factor for index " + ShortNumber(t.Index);
      break;
    case R::NoCoils:
      row.Test = "coils";
      row.Reason = "n " + ShortNumber(t.RequiredCoils) + " rounds to no coil";
      break;
    case R::NoStiffness:
      row.Test = "stiffness";
      row.Reason = Comparison("stiffness", t.Value, "≤", t.Limit, "", "", "N·mm/°", u) + " " +
                   ShownUnitText("N·mm/°", u);
      break;
    case R::Twist:
      row.Test = "T3";
      row.Reason = Comparison("T3", t.Value, ">", t.Limit, "°");
      break;
  }
  row.End = TTrialEnd::Rejected;
}

std::string Ending(const TExplanation& e) {
  if (e.Rows.empty()) return "No trial was made: the task gives no allowable stress (rGhd).";
  const TExplainRow& last = e.Rows.back();
  const std::string at = "trial " + std::to_string(last.Trial.Number);
  if (last.End == TTrialEnd::Rejected) {
    std::string s = "The search stopped at " + at + ": " + last.Reason;
    if (e.Repeats > 0)
      s += "; the " + std::to_string(e.Repeats) +
           " trials left would have tried the same wire and were not made.";
    else
      s += ", the last trial a search makes.";
    return s;
  }
  int32_t kept = 0;
  for (const auto& r : e.Rows) kept += r.End == TTrialEnd::Kept;
  if (kept >= TORSVIT_DESIGN_ROWS)
    return "The search stopped at " + at + ": it had kept " + std::to_string(kept) +
           " candidates, the most it keeps.";
  std::string s = "The search stopped at " + at + ", the last trial a search makes";
  if (last.SameWireAs != 0) s += "; the catalogue offered no larger wire for this outer diameter";
  return s + ".";
}

}  // namespace

const char* TrialEndName(TTrialEnd e) {
  switch (e) {
    case TTrialEnd::Kept: return "kept";
    case TTrialEnd::NotKept: return "not kept";
    case TTrialEnd::Rejected: return "rejected";
  }
  return "";
}

std::string NonFiniteText(double v) { return LibraryNonFiniteText(v); }

std::string ShortNumber(double v, int digits) { return LibraryShortNumber(v, digits); }

TExplanation ExplainDesign(std::span<const TDesignTrial> trials, int32_t repeats, task::TUnits u) {
  TExplanation e;
  e.Repeats = repeats;
  for (const TDesignTrial& t : trials) {
    TExplainRow row;
    row.Trial = t;
    Explain(row, u);
    for (auto it = e.Rows.rbegin(); it != e.Rows.rend(); ++it) {
      if (!it->Trial.Stored) continue;
      if (it->Trial.Wire == t.Wire) row.SameWireAs = it->Trial.Number;
      break;
    }
    // A stored row that was not kept is the next stored candidate's row.
    if (t.Stored)
      for (auto& earlier : e.Rows)
        if (earlier.End == TTrialEnd::NotKept && earlier.Trial.Row == t.Row &&
            earlier.OverwrittenBy == 0)
          earlier.OverwrittenBy = t.Number;
    e.Rows.push_back(std::move(row));
  }
  e.Ending = Ending(e);
  return e;
}

void PrintExplanation(std::ostream& out, const TExplanation& e, task::TUnits u) {
  char line[512];
  std::snprintf(line, sizeof line, "%5s %7s %6s %6s %9s %10s %7s %8s  %s\n", "trial", "Dpr1",
                "index", "K", "A", "M3", "coils", "T3", "outcome");
  out << line;
  // The record's units go without saying, as the library's own; others
  // are named beneath.
  if (u != task::TUnits::Si) {
    std::snprintf(line, sizeof line, "%5s %7s %6s %6s %9s %10s %7s %8s\n", "",
                  ShownUnitText("mm", u).c_str(), "", "", ShownUnitText("N/mm²", u).c_str(),
                  ShownUnitText("N·mm", u).c_str(), "", "°");
    out << line;
  }
  const auto cell = [&](double v, bool reached, std::string_view unit = "") {
    return reached ? ShortNumber(task::ShownValue(v, unit, u)) : "-";
  };
  for (const auto& r : e.Rows) {
    const TDesignTrial& t = r.Trial;
    std::string outcome = TrialEndName(r.End);
    if (t.Stored) outcome += " (row " + std::to_string(t.Row) + ")";
    outcome += ": " + r.Reason;
    if (r.OverwrittenBy != 0) outcome += "; row reused by trial " + std::to_string(r.OverwrittenBy);
    if (r.SameWireAs != 0) outcome += "; same wire as trial " + std::to_string(r.SameWireAs);
    std::snprintf(line, sizeof line, "%5d %7s %6s %6s %9s %10s %7s %8s  ", t.Number,
                  cell(t.Wire, t.Wire != 0, "mm").c_str(), cell(t.Index, t.Index != 0).c_str(),
                  cell(t.K, t.K != 0).c_str(), cell(t.Allowable, t.Wire != 0, "N/mm²").c_str(),
                  cell(t.M3, t.M3 != 0, "N·mm").c_str(), cell(t.Coils, t.Coils != 0).c_str(),
                  cell(t.T3, t.T3 != 0).c_str());
    out << line << outcome << "\n";
  }
  out << e.Ending << "\n";
}

void AppendExplanationJson(const TExplanation& e, std::string& out) {
  TJsonObject j(out);
  std::string& rows = j.Key("trials");
  rows += '[';
  bool first = true;
  for (const auto& r : e.Rows) {
    const TDesignTrial& t = r.Trial;
    if (!first) rows += ',';
    first = false;
    TJsonObject k(rows);
    AppendJsonInt(k.Key("trial"), t.Number);
    AppendJsonDouble(k.Key("d0"), t.BasicWire);
    AppendJsonDouble(k.Key("ratio"), t.Ratio);
    AppendJsonDouble(k.Key("estimated_index"), t.EstimatedIndex);
    AppendJsonDouble(k.Key("estimated_K"), t.EstimatedK);
    AppendJsonDouble(k.Key("d1"), t.CorrectedWire);
    AppendJsonDouble(k.Key("Dpr1"), t.Wire);
    AppendJsonDouble(k.Key("strength"), t.Strength);
    AppendJsonDouble(k.Key("allowable"), t.Allowable);
    AppendJsonDouble(k.Key("index"), t.Index);
    AppendJsonDouble(k.Key("K"), t.K);
    AppendJsonDouble(k.Key("M3"), t.M3);
    AppendJsonDouble(k.Key("required_coils"), t.RequiredCoils);
    AppendJsonDouble(k.Key("N_Spire"), t.Coils);
    AppendJsonDouble(k.Key("T3"), t.T3);
    AppendJsonString(k.Key("outcome"), TrialEndName(r.End));
    AppendJsonString(k.Key("test"), r.Test);
    AppendJsonString(k.Key("reason"), r.Reason);
    AppendJsonBool(k.Key("stored"), t.Stored);
    AppendJsonBool(k.Key("counted"), t.Counted);
    if (t.Stored) AppendJsonInt(k.Key("row"), t.Row);
    if (r.End == TTrialEnd::Rejected) {
      AppendJsonDouble(k.Key("value"), t.Value);
      AppendJsonDouble(k.Key("limit"), t.Limit);
    }
    if (r.OverwrittenBy != 0) AppendJsonInt(k.Key("row_reused_by"), r.OverwrittenBy);
    if (r.SameWireAs != 0) AppendJsonInt(k.Key("same_wire_as"), r.SameWireAs);
  }
  rows += ']';
  AppendJsonInt(j.Key("trials_not_made"), e.Repeats);
  AppendJsonString(j.Key("ending"), e.Ending);
}

nlohmann::ordered_json ExplanationJson(const TExplanation& e) {
  std::string text;
  AppendExplanationJson(e, text);
  return nlohmann::ordered_json::parse(text);
}

}  // namespace torsvit::cli
