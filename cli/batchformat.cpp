#include "batchformat.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "explain.h"
#include "output.h"

namespace torsvit::cli {

namespace {

// The derived quantity that is a text: why a wire lies outside its
// strength table (DerivedJson's "warning").
constexpr int kDerivedWarning = -2;

void AppendCsvText(std::string& out, std::string_view s) {
  if (s.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += s;
    return;
  }
  out += '"';
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void AppendInt(std::string& out, long long v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void AppendText(std::string& out, std::string_view text, TBatchFormat format) {
  if (format == TBatchFormat::Json)
    AppendJsonText(out, text);
  else
    AppendCsvText(out, text);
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
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void AppendJsonText(std::string& out, std::string_view text) {
  out += '"';
  std::size_t from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text, from, i - from);
    from = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\u%04x", c);
        out += hex;
      }
    }
  }
  out.append(text, from, text.npos);
  out += '"';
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
    if (const TField* f = FindField(SpringFields(), name)) {
      columns.push_back({f->Name, f, -1});
      continue;
    }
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
    if (const TField* near = FindFieldIgnoringCase(SpringFields(), name))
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
      platform_(platform) {
  for (auto& c : columns_) {
    derived_ = derived_ || c.Record == nullptr;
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

void TBatchWriter::Spring(const TSpringRec& r, const TOutcome& o, std::string& out) {
  const bool json = format_ == TBatchFormat::Json;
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
      switch (f.Kind) {
        case TKind::Double: AppendNumber(out, GetDouble(&r, f), format_); break;
        case TKind::Int: AppendInt(out, GetInt(&r, f)); break;
        // The record's flag is a byte, written as the number it holds.
        case TKind::Bool: AppendInt(out, GetByte(&r, f)); break;
        case TKind::String: AppendText(out, RecStringUtf8(GetString(&r, f)), format_); break;
      }
    } else if (c.Derived == kDerivedWarning) {
      if (!d.RangeWarning.empty())
        AppendText(out, d.RangeWarning, format_);
      else if (json)
        out += "null";
    } else {
      AppendNumber(out, DerivedColumns()[static_cast<std::size_t>(c.Derived)].Value(d), format_);
    }
  }
  if (json) out += '}';
}

void TBatchWriter::Outcome(std::size_t line, const TOutcome& o, std::string& out) {
  const std::vector<TShownSpring> shown = ShownSprings(o);
  if (format_ == TBatchFormat::Csv) {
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
    for (const TShownSpring& s : shown) {
      lead(std::to_string(s.Row));
      Spring(*s.Spring, o, out);
      out += ",\n";
    }
    if (shown.empty()) {
      lead("");
      out.append(columns_.size(), ',');
      out += ",\n";
    }
    return;
  }

  out += "{\"line\":";
  AppendInt(out, static_cast<long long>(line));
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
  if (o.Command == TCommand::Design) {
    out += ",\"candidates\":[";
    for (std::size_t i = 0; i < shown.size(); ++i) {
      if (i > 0) out += ',';
      Spring(*shown[i].Spring, o, out);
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
      Spring(*shown.front().Spring, o, out);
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
    AppendCsvText(out, message);
    out += '\n';
    return;
  }
  out += "{\"line\":";
  AppendInt(out, static_cast<long long>(line));
  out += ",\"error\":";
  AppendJsonText(out, message);
  out += "}\n";
}

}  // namespace torsvit::cli
