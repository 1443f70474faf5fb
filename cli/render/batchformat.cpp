// SPDX-License-Identifier: MIT
#include "render/batchformat.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "io/csv.h"
#include "io/jsontext.h"
#include "render/output.h"
#include "run/explain.h"

namespace torsvit::cli {

namespace {

// The derived quantity that is a text: why a wire lies outside its
// strength table (DerivedJson's "warning").
constexpr int kDerivedWarning = -2;

// The standard-based figures by the names of the command's CSV; the
// working point's figures are those of the most loaded one.
struct TStandardColumn {
  const char* Name;
  double (*Get)(const TStandardResult&, const TStandardPoint*);
};
constexpr double kNoFigure = std::numeric_limits<double>::quiet_NaN();
const TStandardColumn kStandard[] = {
    {"std_mean_diameter",
     [](const TStandardResult& r, const TStandardPoint*) { return r.MeanDiameter; }},
    {"std_index", [](const TStandardResult& r, const TStandardPoint*) { return r.Index; }},
    {"std_active_coils",
     [](const TStandardResult& r, const TStandardPoint*) { return r.ActiveCoils; }},
    {"std_rate", [](const TStandardResult& r, const TStandardPoint*) { return r.Rate; }},
    {"std_stress_factor",
     [](const TStandardResult& r, const TStandardPoint*) { return r.StressFactor; }},
    {"std_allowable", [](const TStandardResult& r, const TStandardPoint*) { return r.Allowable; }},
    {"std_stress_max",
     [](const TStandardResult&, const TStandardPoint* p) { return p ? p->Stress : kNoFigure; }},
    {"std_ratio_max",
     [](const TStandardResult&, const TStandardPoint* p) { return p ? p->Ratio : kNoFigure; }},
    {"std_angle_max",
     [](const TStandardResult&, const TStandardPoint* p) { return p ? p->Angle : kNoFigure; }},
    {"std_inner_diameter_min",
     [](const TStandardResult&, const TStandardPoint* p) {
       return p ? p->InnerDiameter : kNoFigure;
     }},
    {"std_body_length_max",
     [](const TStandardResult&, const TStandardPoint* p) { return p ? p->BodyLength : kNoFigure; }},
    {"std_wire_length",
     [](const TStandardResult& r, const TStandardPoint*) { return r.WireLength; }},
    {"std_mass", [](const TStandardResult& r, const TStandardPoint*) { return r.Mass; }},
    {"std_verdict", nullptr},  // a text: pass, fail, not checked
    // The tensile strength the checks took: the task's Rm, the named
    // grade's minimum for the wire, or the strength table's.
    {"std_rm", [](const TStandardResult& r, const TStandardPoint*) { return r.Rm; }},
};

void AppendInt(std::string& out, long long v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void AppendText(std::string& out, std::string_view text, TBatchFormat format) {
  if (format == TBatchFormat::Json)
    AppendJsonText(out, text);
  else
    AppendCsvCell(out, text);
}

// A standard or derived figure: NaN there means the spring has no such
// figure, which CSV leaves empty as the command's CSV does (JSON: null).
void AppendFigure(std::string& out, double v, TBatchFormat format) {
  if (format == TBatchFormat::Csv && std::isnan(v)) return;
  AppendNumber(out, v, format);
}

}  // namespace

void AppendNumber(std::string& out, double v, TBatchFormat format) {
  if (!std::isfinite(v)) {
    // JSON has no NaN; CSV spells it as the command's other CSV does.
    if (format == TBatchFormat::Json)
      out += "null";
    else
      out += std::isnan(v) ? "nan" : v < 0 ? "-inf" : "inf";
    return;
  }
  char buf[32];
  // Most figures of a spring have few decimals (2.5 mm, 22.5 coils, 1260
  // mm): a number that is exactly k/1000 reads back from that decimal, and
  // with at most 15 digits no shorter text reads back as the same double,
  // so it is the shortest form, written without the general search. From
  // 0.001 to below 10^5 the plain form is never longer than the exponent
  // form, as the shortest form prefers.
  const double a = std::fabs(v);
  if (a >= 0.001 && a < 1e5) {
    // Rounded to the nearest whole number by hand: below 10^8 the
    // conversion is exact, and a tie cannot be k/1000 == v either way.
    const double scaled = a * 1000;
    const auto n = static_cast<long long>(scaled + 0.5);
    if (static_cast<double>(n) / 1000 == a) {
      char* p = buf;
      if (v < 0) *p++ = '-';
      p = std::to_chars(p, buf + sizeof buf, n / 1000).ptr;
      if (int frac = static_cast<int>(n % 1000); frac != 0) {
        *p++ = '.';
        const char digits[3] = {static_cast<char>('0' + frac / 100),
                                static_cast<char>('0' + frac / 10 % 10),
                                static_cast<char>('0' + frac % 10)};
        const int used = digits[2] != '0' ? 3 : digits[1] != '0' ? 2 : 1;
        for (int i = 0; i < used; ++i) *p++ = digits[i];
      }
      out.append(buf, p);
      return;
    }
  }
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void AppendJsonText(std::string& out, std::string_view text) {
  // Every control character but a line break, return or tab as \u00xx.
  AppendJsonString(out, text, false);
}

std::vector<TBatchColumn> BatchColumns(std::string_view list) {
  std::vector<TBatchColumn> columns;
  if (list.empty()) throw TInputError("--fields: no field named");
  for (std::size_t from = 0; from <= list.size();) {
    std::size_t end = list.find(',', from);
    if (end == std::string_view::npos) end = list.size();
    const std::string_view name = list.substr(from, end - from);
    from = end + 1;
    if (name == "all") {
      for (const TField& f : SpringFields()) columns.push_back({f.Name, &f, -1});
      continue;
    }
    if (const TField* f = FindSpringField(name)) {
      columns.push_back({f->Name, f, -1});
      continue;
    }
    bool standard = false;
    for (int i = 0; i < static_cast<int>(std::size(kStandard)) && !standard; ++i)
      if (name == kStandard[i].Name) {
        columns.push_back({kStandard[i].Name, nullptr, -1, i});
        standard = true;
      }
    if (standard) continue;
    if (name == "warning") {
      columns.push_back({"warning", nullptr, kDerivedWarning});
      continue;
    }
    const auto derived = DerivedColumns();
    bool found = false;
    for (std::size_t i = 0; i < derived.size() && !found; ++i)
      if (derived[i].InJson && name == derived[i].Key) {
        columns.push_back({derived[i].Key, nullptr, static_cast<int>(i)});
        found = true;
      }
    if (found) continue;
    std::string why = "--fields: \"" + std::string(name.substr(0, 40)) + "\" is no field";
    if (const TField* near = FindSpringFieldIgnoringCase(name))
      why += std::string("; did you mean \"") + near->Name + "\"?";
    else
      why +=
          " of the spring record or derived quantity (see torsvit design --help; \"all\" "
          "gives every record field)";
    throw TInputError(why);
  }
  return columns;
}

TBatchWriter::TBatchWriter(TBatchFormat format, std::vector<TBatchColumn> columns,
                           std::string tablesDir, TPlatform& platform)
    : format_(format),
      columns_(std::move(columns)),
      tablesDir_(std::move(tablesDir)),
      platform_(platform),
      rm_(platform) {
  for (auto& c : columns_) {
    derived_ = derived_ || (c.Record == nullptr && c.Standard < 0);
    standard_ = standard_ || c.Standard >= 0;
    c.JsonKey.clear();
    AppendJsonText(c.JsonKey, c.Name);
    c.JsonKey += ':';
  }
}

std::string TBatchWriter::Header() const {
  if (format_ != TBatchFormat::Csv) return {};
  std::string h = "line,command,mode,code,row";
  for (const auto& c : columns_) h += "," + c.Name;
  return h + ",error\n";
}

const std::optional<TStrengthRange>& TBatchWriter::RangeOf(const TInputRec& in) {
  const std::optional<std::string> file = StrengthTableOf(in);
  if (!file) return none_;
  const auto it = ranges_.find(*file);
  if (it != ranges_.end()) return it->second;
  return ranges_[*file] = StrengthRangeFor(platform_, tablesDir_, in);
}

void TBatchWriter::Spring(const TSpringRec& r, const TOutcome& o, const TStandardResult* standard,
                          std::string& out) {
  const bool json = format_ == TBatchFormat::Json;
  const TStandardPoint* top = standard != nullptr ? MostLoadedPoint(*standard) : nullptr;
  TDerived d;
  if (derived_) d = DeriveSpring(r, RangeOf(o.Input));
  if (json) out += '{';
  bool first = true;
  for (const auto& c : columns_) {
    if (json) {
      if (!first) out += ',';
      out += c.JsonKey;
    } else {
      out += ',';
    }
    first = false;
    if (c.Record != nullptr) {
      const TField& f = *c.Record;
      // As the command's CSV: a field no calculation filled is an empty
      // cell, not the 0 or the task's value the record holds there.
      if (!json && NotComputed(o, r, f.Name)) continue;
      switch (f.Kind) {
        case TKind::Number: AppendNumber(out, GetDouble(&r, f), format_); break;
        case TKind::Whole: AppendInt(out, GetInt(&r, f)); break;
        // The record's flag is a byte, written as the number it holds.
        case TKind::Flag: AppendInt(out, GetByte(&r, f)); break;
        case TKind::Text: AppendText(out, RecStringUtf8(GetString(&r, f)), format_); break;
      }
    } else if (c.Standard >= 0) {
      const TStandardColumn& sc = kStandard[c.Standard];
      if (standard == nullptr)
        out += json ? "null" : "";
      else if (sc.Get == nullptr)
        AppendText(out, VerdictName(standard->Verdict), format_);
      else
        AppendFigure(out, sc.Get(*standard, top), format_);
    } else if (c.Derived == kDerivedWarning) {
      if (!d.RangeWarning.empty())
        AppendText(out, d.RangeWarning, format_);
      else if (json)
        out += "null";
    } else {
      AppendFigure(out, DerivedColumns()[static_cast<std::size_t>(c.Derived)].Value(d), format_);
    }
  }
  if (json) out += '}';
}

void TBatchWriter::StandardObject(const TStandardResult& r, std::string& out) {
  out += "{\"verdict\":";
  AppendJsonText(out, VerdictName(r.Verdict));
  if (!r.Grade.empty()) {
    out += ",\"material\":";
    AppendJsonText(out, r.Grade);
  }
  out += ",\"checks\":[";
  for (std::size_t i = 0; i < r.Checks.size(); ++i) {
    const TStandardCheck& c = r.Checks[i];
    if (i > 0) out += ',';
    out += "{\"name\":";
    checkName_.clear();
    AppendCheckName(c, checkName_);
    AppendJsonText(out, checkName_);
    out += ",\"status\":";
    AppendJsonText(out, StatusName(c.Status));
    out += ",\"pass\":";
    out += c.Status == TCheckStatus::NotChecked ? "null"
           : c.Status == TCheckStatus::Pass     ? "true"
                                                : "false";
    out += ",\"value\":";
    AppendNumber(out, c.Value, format_);
    out += ",\"limit\":";
    AppendNumber(out, c.Limit, format_);
    out += ",\"unit\":";
    AppendJsonText(out, c.Unit);
    out += '}';
  }
  out += ']';
  // An opening load is said; a closing one, the default, leaves the line
  // as it was.
  if (r.Load == TLoadDirection::Opening) out += ",\"load\":\"opening\"";
  out += '}';
}

namespace {

const TStandardResult* StandardOf(const std::vector<TStandardShown>& standard, std::size_t i) {
  return i < standard.size() ? &standard[i].Result : nullptr;
}

}  // namespace

void TBatchWriter::CsvRows(std::size_t line, const TOutcome& o,
                           const std::vector<TShownSpring>& shown,
                           const std::vector<TStandardShown>& standard, std::string& out) {
  const auto lead = [&](const std::string& row) {
    AppendInt(out, static_cast<long long>(line));
    out += ',';
    out += CommandName(o.Command);
    out += ',';
    if (o.Command == TCommand::User) out += ModeName(o.Mode);
    out += ',';
    AppendInt(out, o.Code);
    out += ',';
    out += row;
  };
  for (std::size_t i = 0; i < shown.size(); ++i) {
    lead(std::to_string(shown[i].Row));
    Spring(*shown[i].Spring, o, StandardOf(standard, i), out);
    out += ",\n";
  }
  if (shown.empty()) {
    lead("");
    out.append(columns_.size(), ',');
    out += ",\n";
  }
}

void TBatchWriter::JsonHead(std::size_t line, const TOutcome& o, std::string& out) {
  out += "{\"line\":";
  AppendInt(out, static_cast<long long>(line));
  out += ",\"format\":";
  AppendInt(out, kJsonFormat);
  out += ",\"version\":\"" TORSVIT_VERSION "\"";
  out += ",\"command\":\"";
  out += CommandName(o.Command);
  out += '"';
  if (o.Command == TCommand::User) {
    out += ",\"mode\":\"";
    out += ModeName(o.Mode);
    out += '"';
  }
  out += ",\"code\":";
  AppendInt(out, o.Code);
  out += ",\"tables\":";
  if (tablesJson_.empty()) AppendJsonText(tablesJson_, tablesDir_);
  out += tablesJson_;
  out += ",\"meaning\":";
  std::string& meaning = meanings_[static_cast<int>(o.Command)][o.Code];
  if (meaning.empty()) AppendJsonText(meaning, CodeMeaning(o.Command, o.Code));
  out += meaning;
  out += ",\"warnings\":[";
  for (std::size_t i = 0; i < o.Warnings.size(); ++i) {
    if (i > 0) out += ',';
    AppendJsonText(out, o.Warnings[i]);
  }
  out += ']';
}

void TBatchWriter::Outcome(std::size_t line, const TOutcome& o, std::string& out) {
  const std::vector<TShownSpring> shown = ShownSprings(o);
  // The standard-based result of each spring shown, in the same order; for
  // verify and user also of a spring the library refused.
  // Without a column of the standard block the line shows no spring's
  // verdict but, in JSON, the first one's in its headline (and verify's
  // and user's standard object): the others are not worked out, nor their
  // checks worded.
  const std::size_t wanted = standard_ ? SIZE_MAX : format_ == TBatchFormat::Csv ? 0 : 1;
  const std::vector<TStandardShown> standard = StandardOutcome(o, rm_, wanted);
  if (format_ == TBatchFormat::Csv) {
    CsvRows(line, o, shown, standard, out);
    return;
  }
  JsonHead(line, o, out);
  out += ",\"verdict\":";
  AppendJsonText(out, VerdictHeadline(o, StandardOf(standard, 0)));
  if (o.Command == TCommand::Design) {
    out += ",\"candidates\":[";
    for (std::size_t i = 0; i < shown.size(); ++i) {
      if (i > 0) out += ',';
      Spring(*shown[i].Spring, o, StandardOf(standard, i), out);
    }
    out += ']';
    if (o.Explained) {
      out += ",\"explanation\":";
      out += ExplanationJson(ExplainDesign(o.Trials, o.Repeats))
                 .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    }
  } else {
    out += ",\"spring\":";
    if (shown.empty())
      out += "null";
    else
      Spring(*shown.front().Spring, o, StandardOf(standard, 0), out);
    // The standard's figures depend on the task alone: a refusal has them too.
    if (const TStandardResult* r = StandardOf(standard, 0)) {
      out += ",\"standard\":";
      StandardObject(*r, out);
    }
    if (o.Saved) {
      out += ",\"saved\":";
      AppendJsonText(out, *o.Saved);
    }
    if (!o.SaveError.empty()) {
      out += ",\"save_error\":";
      AppendJsonText(out, o.SaveError);
    }
  }
  out += "}\n";
}

void TBatchWriter::Error(std::size_t line, std::string_view message, std::string& out) {
  if (format_ == TBatchFormat::Csv) {
    AppendInt(out, static_cast<long long>(line));
    out += ",,,,";
    out.append(columns_.size(), ',');
    out += ',';
    AppendCsvCell(out, message);
    out += '\n';
    return;
  }
  out += "{\"line\":";
  AppendInt(out, static_cast<long long>(line));
  out += ",\"format\":";
  AppendInt(out, kJsonFormat);
  out += ",\"error\":";
  AppendJsonText(out, message);
  out += "}\n";
}

}  // namespace torsvit::cli
