// SPDX-License-Identifier: MIT
#include "render/output.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>

#include <torsvit/version.h>

#include "io/csv.h"
#include "io/jsontext.h"
#include "run/derived.h"
#include "run/explain.h"
#include "run/reasons.h"
#include "run/shown_units.h"
#include "run/verdict.h"

namespace torsvit::cli {

namespace {

std::string Fixed(double v, int decimals) {
  if (!std::isfinite(v)) return NonFiniteText(v);
  // From 1e15 on the fixed form is a row of digits wider than any column
  // (and than this buffer from 1e46 on, which would cut it): such values
  // are written in scientific form with as many decimals.
  char buf[64];
  std::snprintf(buf, sizeof buf, std::fabs(v) < 1e15 ? "%.*f" : "%.*e", decimals, v);
  return buf;
}

// Catalogue diameters are written with two decimals, fine wire with three.
std::string Diameter(double v) {
  const std::string three = Fixed(v, 3);
  return three.size() > 1 && three.back() == '0' ? Fixed(v, 2) : three;
}

// A light spring's mass figure has its digits far behind the point.
std::string Significant(double v, int digits) {
  if (!std::isfinite(v)) return Fixed(v, 0);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*g", digits, v);
  return buf;
}

// The shortest text that reads back as the same double, with a point and
// no exponent where the magnitude allows (a spreadsheet reads both).
std::string Exact(double v) {
  if (!std::isfinite(v)) return Fixed(v, 0);
  char buf[400];
  const double a = std::fabs(v);
  const auto how =
      a == 0 || (a >= 1e-6 && a < 1e15) ? std::chars_format::fixed : std::chars_format::scientific;
  const auto r = std::to_chars(buf, buf + sizeof buf, v, how);
  return std::string(buf, r.ptr);
}

// The spring index D1/Dpr1 - 1, as the calculations form it.
double Index(const TSpringRec& r) { return r.Dpr1 > 0 ? r.D1 / r.Dpr1 - 1 : 0; }

}  // namespace

bool NotComputed(const TOutcome& o, const TSpringRec& r, std::string_view name) {
  switch (o.Command) {
    case TCommand::Verify:
      // The verification clears M2, T2 and T2p and leaves Ghd as the task
      // gave it: none of them is a figure of the spring it checked.
      return name == "Ghd" || name == "M2" || name == "T2" || name == "T2p" ||
             (name == "SpringN" && !SpringNShown(r));
    case TCommand::Design:
      if (name == "M0") return r.M0 == 0;
      if (name == "T0") return r.T0 == 0;
      break;
    case TCommand::User:
      if (name == "M0") return r.M0 == 0;
      if (name == "T0") return r.T0 == 0;
      if (name == "T2p") return r.T2p == 0;
      break;
  }
  return name == "SpringN" && !SpringNShown(r);
}

bool SpringNShown(const TSpringRec& r) {
  return (r.Typ_Spring == 1 || r.Typ_Spring == 3) && r.ResursN > 0;
}

std::string SpringNText(const TSpringRec& r) {
  if (r.Typ_Spring == 0)
    return "SpringN –: no spring type given, and only types 1 and 3 have a service figure";
  if (r.Typ_Spring != 1 && r.Typ_Spring != 3)
    return "SpringN –: only spring types 1 and 3 have a service figure, this one is type " +
           std::to_string(r.Typ_Spring) + " (the record holds " + ShortNumber(r.SpringN) + ")";
  if (!(r.ResursN > 0))
    return "SpringN –: no ResursN given; the record's " + ShortNumber(r.SpringN) +
           " is round(0/100000 - 1) and means nothing";
  return "SpringN " + ShortNumber(r.SpringN) + ": service figure round(ResursN/100000 - 1) for " +
         ShortNumber(r.ResursN) + " cycles";
}

std::string CoilsNote(const TOutcome& o, const TSpringRec& r) {
  if (o.Command == TCommand::Verify && r.N_SpireA + r.N_SpireX > 0)
    return "N_Spire " + ShortNumber(r.N_Spire) + " = N_Spire " +
           ShortNumber(r.N_Spire - r.N_SpireA - r.N_SpireX) + " as given + N_SpireA " +
           ShortNumber(r.N_SpireA) + " + N_SpireX " + ShortNumber(r.N_SpireX) +
           ": the verification adds the additional coils";
  if (o.Command == TCommand::Design && r.N_SpireX > 0)
    return "N_Spire includes N_SpireX " + ShortNumber(r.N_SpireX) +
           ", added to the coils the design works out";
  return {};
}

TTable SpringTable(const TOutcome& o) {
  TTable t;
  t.Names = {"row", "Dpr1", "index", "N_Spire", "Ho",        "M3",         "Coef_Z",
             "T1",  "T2",   "T3",    "Ghd",     "Lr_Spring", "Mass_Spring"};
  // The last two are the library's own figures, no wire length and no
  // mass: their units say so.
  t.Units = {"",  "mm", "",  "coils", "mm",      "N·mm",       "N·mm/°",
             "°", "°",  "°", "N/mm²", "lib. mm", "lib. figure"};
  for (const TShownSpring& s : ShownSprings(o)) {
    const TSpringRec& r = *s.Spring;
    // Significant digits, as a small spring's stiffness of 0.0033 and a
    // large one's of 120 both need; a field no calculation filled is "–".
    const auto cell = [&](const char* name, double v) {
      return NotComputed(o, r, name) ? std::string("–") : TableFigure(v, o.Units);
    };
    const bool si = o.Units == task::TUnits::Si;
    t.Rows.push_back({std::to_string(s.Row), si ? Diameter(r.Dpr1) : TableFigure(r.Dpr1, o.Units),
                      TableFigure(Index(r), o.Units),
                      cell("N_Spire", r.N_Spire) + (CoilsNote(o, r).empty() ? "" : "*"),
                      cell("Ho", r.Ho), cell("M3", r.M3), cell("Coef_Z", r.Coef_Z),
                      cell("T1", r.T1), cell("T2", r.T2), cell("T3", r.T3), cell("Ghd", r.Ghd),
                      cell("Lr_Spring", r.Lr_Spring),
                      si ? Significant(r.Mass_Spring, 4) : TableFigure(r.Mass_Spring, o.Units)});
  }
  // One spring needs no row number.
  if (o.Command != TCommand::Design) {
    t.Names.erase(t.Names.begin());
    t.Units.erase(t.Units.begin());
    for (auto& row : t.Rows) row.erase(row.begin());
  }
  return t;
}

std::string ExactNumber(double v) { return Exact(v); }

namespace {

// A field of a record by its kind: the flag is a byte, written as the
// number it holds so that a record reads back byte for byte.
void AppendField(const void* rec, const TField& f, std::string& out) {
  switch (f.Kind) {
    case TKind::Number: AppendJsonDouble(out, GetDouble(rec, f)); break;
    case TKind::Whole: AppendJsonInt(out, GetInt(rec, f)); break;
    case TKind::Flag: AppendJsonInt(out, GetByte(rec, f)); break;
    case TKind::Text: AppendJsonString(out, RecStringUtf8(GetString(rec, f))); break;
  }
}

void AppendTexts(const std::vector<std::string>& texts, std::string& out) {
  out += '[';
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += ',';
    AppendJsonString(out, texts[i]);
  }
  out += ']';
}

void AppendTaskJson(const TOutcome& o, std::string& out) {
  TJsonObject t(out);
  AppendJsonString(t.Key("command"), CommandName(o.Command));
  if (o.Command == TCommand::User) AppendJsonString(t.Key("mode"), ModeName(o.Mode));
  for (const TField& f : InputFields())
    if (o.Given.Has(f.Name)) AppendField(&o.Input, f, t.Key(f.Name));
  // The engineering keys the verdict read, so that the task run again
  // gives the same verdict; a force is in its moment already.
  const TStandardTask& k = o.Standard;
  const std::pair<const char*, const std::optional<double>*> keys[] = {{"Leg1", &k.Leg1},
                                                                       {"Leg2", &k.Leg2},
                                                                       {"Arbor", &k.Arbor},
                                                                       {"BodySpace", &k.BodySpace},
                                                                       {"Rm", &k.Rm}};
  for (const auto& [name, v] : keys)
    if (v->has_value()) AppendJsonDouble(t.Key(name), **v);
  if (k.ShotPeened) AppendJsonInt(t.Key("ShotPeened"), 1);
  if (k.Winding != 0) AppendJsonString(t.Key("Winding"), k.Winding == 1 ? "left" : "right");
}

}  // namespace

void AppendSpringJson(const TSpringRec& r, std::string& out) {
  TJsonObject j(out);
  for (const TField& f : SpringFields()) AppendField(&r, f, j.Key(f.Name));
}

TJson SpringJson(const TSpringRec& r) {
  std::string text;
  AppendSpringJson(r, text);
  return TJson::parse(text);
}

void AppendOutcomeJson(const TOutcome& o, std::string& out) {
  TRmTables rm(SystemPlatform());
  AppendOutcomeJson(o, out, SystemPlatform(), rm);
}

void AppendOutcomeJson(const TOutcome& o, std::string& out, TPlatform& tables, TRmTables& rm) {
  TJsonObject j(out);
  AppendJsonInt(j.Key("format"), kJsonFormat);
  AppendJsonString(j.Key("version"), TORSVIT_VERSION);
  AppendJsonString(j.Key("command"), CommandName(o.Command));
  if (o.Command == TCommand::User) AppendJsonString(j.Key("mode"), ModeName(o.Mode));
  AppendJsonInt(j.Key("code"), o.Code);
  AppendJsonString(j.Key("meaning"), CodeMeaning(o.Command, o.Code));
  AppendJsonString(j.Key("tables"), o.TablesDir);
  AppendTexts(o.Warnings, j.Key("warnings"));
  // The library's texts stay as it shows them; each known one in English
  // beside it, in the same order.
  std::vector<std::string> english;
  english.reserve(o.Warnings.size());
  for (const auto& w : o.Warnings) english.push_back(EnglishWarning(w));
  AppendTexts(english, j.Key("warnings_english"));
  if (o.Code != 0) AppendJsonString(j.Key("reason"), FailureLine(o));
  const std::vector<TStandardShown> standard = StandardOutcome(o, rm);
  // Quantities derived here, apart from the record's own fields.
  const std::vector<TDerived> derived = DeriveOutcome(o, tables);
  if (o.Command == TCommand::Design) {
    AppendJsonInt(j.Key("candidates"), o.VariantCount);
    AppendJsonInt(j.Key("trials"), o.TrialCount);
    std::string& rows = j.Key("rows");
    rows += '[';
    for (std::size_t i = 0; i < o.Rows.size(); ++i) {
      if (i > 0) rows += ',';
      TJsonObject row(rows);
      AppendJsonInt(row.Key("row"), static_cast<long long>(i));
      AppendJsonBool(row.Key("kept"), static_cast<int32_t>(i) < o.VariantCount);
      AppendSpringJson(o.Rows[i], row.Key("spring"));
      if (const auto notes = LibraryLimitNotes(o, o.Rows[i]); !notes.empty())
        AppendTexts(notes, row.Key("library_limit"));
      if (i < derived.size()) AppendDerivedJson(derived[i], row.Key("derived"));
      if (i < standard.size()) AppendStandardJson(standard[i].Result, row.Key("standard"));
    }
    rows += ']';
    if (o.Explained)
      AppendExplanationJson(ExplainDesign(o.Trials, o.Repeats), j.Key("explanation"));
    AppendJsonString(j.Key("verdict"),
                     VerdictHeadline(o, standard.empty() ? nullptr : &standard.front().Result));
  } else {
    if (o.Rows.empty())
      j.Key("spring") += "null";
    else
      AppendSpringJson(o.Rows.front(), j.Key("spring"));
    if (!o.Rows.empty())
      if (const auto notes = LibraryLimitNotes(o, o.Rows.front()); !notes.empty())
        AppendTexts(notes, j.Key("library_limit"));
    if (derived.empty())
      j.Key("derived") += "null";
    else
      AppendDerivedJson(derived.front(), j.Key("derived"));
    // The standard's figures depend on the task alone: a refusal has them too.
    AppendStandardJson(standard.front().Result, j.Key("standard"));
    AppendJsonString(j.Key("verdict"), VerdictHeadline(o, &standard.front().Result));
    if (o.Explained) AppendLibraryTestsJson(LibraryTests(o), j.Key("library_tests"));
    if (o.Saved) AppendJsonString(j.Key("saved"), *o.Saved);
    if (!o.SaveError.empty()) AppendJsonString(j.Key("save_error"), o.SaveError);
  }
  if (!derived.empty()) j.Key("derived_sources") += DerivedSourcesText();
  const TOverallAnswer answer = OverallAnswer(o, standard);
  {
    TJsonObject a(j.Key("answer"));
    AppendJsonString(a.Key("verdict"), VerdictName(answer.Verdict));
    AppendJsonInt(a.Key("exit_status"), answer.Exit);
    AppendJsonString(a.Key("headline"), answer.Headline);
  }
  AppendTaskJson(o, j.Key("task"));
}

std::string OutcomeCsv(const TOutcome& o) {
  std::string out = "row";
  for (const TField& f : SpringFields()) out += std::string(",") + f.Name;
  out += "," + StandardCsvHeader() + "\n";
  const std::vector<TStandardShown> standard = StandardOutcome(o);
  std::size_t shown = 0;
  for (const TShownSpring& s : ShownSprings(o)) {
    out += std::to_string(s.Row);
    for (const TField& f : SpringFields()) {
      out += ",";
      // Empty, so that a reader of the column takes it as missing and
      // the column stays numeric.
      if (NotComputed(o, *s.Spring, f.Name)) continue;
      switch (f.Kind) {
        case TKind::Number: out += Exact(GetDouble(s.Spring, f)); break;
        case TKind::Whole: out += std::to_string(GetInt(s.Spring, f)); break;
        case TKind::Flag: out += std::to_string(GetByte(s.Spring, f)); break;
        case TKind::Text: out += CsvCell(RecStringUtf8(GetString(s.Spring, f))); break;
      }
    }
    if (shown < standard.size()) out += "," + StandardCsvCells(standard[shown++].Result);
    out += "\n";
  }
  return out;
}

constexpr const char* kLibraryFigures =
    "\nLr_Spring and Mass_Spring are the library's figures, 3.2·(D1 - Dpr1)·N_Spire and "
    "Lr_Spring·Dpr1·Ro/10⁹: neither is the wire's length or mass (EN 13906-3 below).\n";

std::string FormatOutcome(const TOutcome& o, TFormat f, bool colour) {
  switch (f) {
    case TFormat::Json: {
      std::string text;
      AppendOutcomeJson(o, text);
      return IndentJson(text, 2) + "\n";
    }
    case TFormat::Csv: return OutcomeCsv(o);
    case TFormat::Table: break;
  }
  const std::vector<TStandardShown> standard = StandardOutcome(o);
  // The answer first, saying which of the two speaks.
  std::string text = OverallAnswer(o, standard).Headline + "\n\n";
  if (o.Code != 0) {
    text += CodeLine(o) + "\n" + FailureLine(o, o.Units) + "\n";
  } else {
    TTable springs = SpringTable(o);
    ShowInUnits(springs, o.Units);
    text += RenderTable(springs) + "\n";
    const std::vector<TShownSpring> shown = ShownSprings(o);
    for (const TShownSpring& sp : shown)
      for (const std::string& note : LibraryLimitNotes(o, *sp.Spring))
        text += (o.Command == TCommand::Design ? "row " + std::to_string(sp.Row) + ": " : "") +
                "! " + note + "\n";
    if (!shown.empty()) {
      const std::string coils = CoilsNote(o, *shown.front().Spring);
      if (!coils.empty()) text += "* " + coils + "\n";
      if (o.Command == TCommand::Verify)
        text +=
            "– not computed by the verification: Ghd (left as the task gave it), M2, T2, T2p "
            "(cleared)\n";
      text += SpringNText(*shown.front().Spring) + "\n";
    }
    text += std::string(kLibraryFigures + 1) + DerivedText(o);
  }
  if (o.Explained && o.Command == TCommand::Design) {
    std::ostringstream why;
    PrintExplanation(why, ExplainDesign(o.Trials, o.Repeats, o.Units), o.Units);
    text += "\nTrials of the search:\n" + why.str();
  } else if (o.Explained) {
    text += "\nTests of the library, in the order it makes them:\n";
    for (const TLibraryTest& t : LibraryTests(o, o.Units))
      text += std::string("  ") + (t.Passed ? "pass  " : "fail  ") + t.Text + "\n";
  }
  return text + StandardText(o, standard, colour);
}

}  // namespace torsvit::cli
