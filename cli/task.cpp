#include "task.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "engine.h"
#include "jsontext.h"

namespace torsvit::cli {

namespace {

[[noreturn]] void Fail(const std::string& label, const std::string& problem) {
  throw TInputError(label + ": " + problem);
}

// A key as a message names it: a key of a task file may be as long as
// the file, and no message grows with its input.
std::string Label(const std::string& where, const std::string& key) {
  std::string shown = key;
  if (shown.size() > 60) {
    std::size_t cut = 60;
    while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;
    shown = shown.substr(0, cut) + "...";
  }
  return where.empty() ? shown : where + ": " + shown;
}

// What a JSON value is, for a message that says what was found instead.
std::string Found(const nlohmann::json& v) {
  if (v.is_string()) return "a text (" + Quoted(v) + ")";
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  if (v.is_null()) return "null";
  if (v.is_object()) return "an object";
  if (v.is_array()) return "a list";
  return Quoted(v);
}

// A whole number, however large: in range or not, it is no "not whole".
bool IsWholeText(std::string_view t) {
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) t.remove_prefix(1);
  return !t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos;
}

bool IsWholeJson(const nlohmann::json& v) {
  if (v.is_number_integer()) return true;  // signed and unsigned alike
  if (!v.is_number_float()) return false;
  const double d = v.get<double>();
  return std::isfinite(d) && std::trunc(d) == d;
}

// Why a text has no Windows-1251 form: the first character that fails.
std::string No1251Reason(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t j = i;
    const auto cp = NextCodePoint(utf8, j);
    if (!cp) return "not valid UTF-8";
    const std::string_view one = utf8.substr(i, j - i);
    if (!Utf8ToCp1251(one)) {
      char code[24];
      std::snprintf(code, sizeof code, "U+%04lX", static_cast<unsigned long>(*cp));
      return "the character \"" + std::string(one) + "\" (" + code + ") has no Windows-1251 form";
    }
    i = j;
  }
  return "not valid UTF-8";
}

bool IsChoice(const TField& f, int64_t& low, int64_t& high) {
  low = f.Low;
  high = f.High;
  return low <= high;
}

std::optional<int64_t> WholeFromText(std::string_view t) {
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  int64_t v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec != std::errc{} || r.ptr != t.data() + t.size() || t.empty()) return std::nullopt;
  return v;
}

std::optional<int64_t> WholeFromJson(const nlohmann::json& v) {
  if (v.is_number_unsigned()) {
    const auto u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(u);
  }
  if (v.is_number_integer()) return v.get<int64_t>();
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (std::trunc(d) == d && std::fabs(d) < 9e18) return static_cast<int64_t>(d);
  }
  return std::nullopt;
}

void PutDouble(TInputRec& in, const TField& f, double v, const std::string& label) {
  if (!std::isfinite(v)) Fail(label, "not a finite number");
  // The library would read a negative value as absent; a sign typed by
  // mistake should not pass for "not given".
  if (v < 0) Fail(label, "must not be negative");
  SetDouble(&in, f, v);
}

void PutInt(TInputRec& in, const TField& f, int64_t v, const std::string& label) {
  int64_t low = 0, high = 0;
  if (IsChoice(f, low, high) && (v < low || v > high))
    Fail(label, "must be a whole number from " + std::to_string(low) + " to " +
                    std::to_string(high) + ", not " + std::to_string(v));
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    Fail(label, "out of range for a 32-bit whole number");
  SetInt(&in, f, static_cast<int32_t>(v));
}

void PutString(void* rec, const TField& f, std::string_view utf8, const std::string& label) {
  TRecString s{};
  std::string problem;
  if (!MakeRecString(utf8, s, problem)) Fail(label, problem);
  StringAt(rec, f) = s;
}

}  // namespace

const char* CommandName(TCommand c) {
  switch (c) {
    case TCommand::Design: return "design";
    case TCommand::Verify: return "verify";
    case TCommand::User: return "user";
  }
  return "?";
}

std::optional<TCommand> CommandByName(std::string_view name) {
  if (name == "design") return TCommand::Design;
  if (name == "verify") return TCommand::Verify;
  if (name == "user") return TCommand::User;
  return std::nullopt;
}

std::optional<int32_t> ModeByName(std::string_view name) {
  if (name == "wire") return TORSVIT_USER_MODE_WIRE;
  if (name == "pitch") return TORSVIT_USER_MODE_PITCH;
  if (name == "coils") return TORSVIT_USER_MODE_COILS;
  return std::nullopt;
}

const char* ModeName(int32_t mode) {
  switch (mode) {
    case TORSVIT_USER_MODE_WIRE: return "wire";
    case TORSVIT_USER_MODE_PITCH: return "pitch";
    case TORSVIT_USER_MODE_COILS: return "coils";
    default: return "?";
  }
}

std::vector<const char*> RequiredInputs(TCommand c, int32_t mode) {
  switch (c) {
    case TCommand::Design: return {"M1", "M2", "AngleN", "D1", "rGhd", "E", "Ro", "ScrolBarNs"};
    case TCommand::Verify: return {"D1", "Dpr1", "N_Spire", "M0", "rGhd", "E", "Ro"};
    case TCommand::User:
      switch (mode) {
        case TORSVIT_USER_MODE_PITCH:
          return {"D1", "T", "Clearance", "N_Spire", "M1", "M2", "rGhd", "E", "Ro"};
        case TORSVIT_USER_MODE_COILS:
          return {"D1", "Dpr1", "M3", "T3", "M1", "M2", "rGhd", "E", "Ro"};
        default: return {"D1", "Dpr1", "N_Spire", "M1", "M2", "rGhd", "E", "Ro"};
      }
  }
  return {};
}

bool MakeRecString(std::string_view utf8, TRecString& out, std::string& problem) {
  const auto bytes = Utf8ToCp1251(utf8);
  if (!bytes) {
    problem = No1251Reason(utf8);
    return false;
  }
  if (bytes->size() > sizeof out.Chars) {
    problem =
        std::to_string(bytes->size()) + " bytes in Windows-1251; the record holds at most 255";
    return false;
  }
  out = TRecString{};
  out.Length = static_cast<uint8_t>(bytes->size());
  std::memcpy(out.Chars, bytes->data(), bytes->size());
  return true;
}

std::string RecStringUtf8(const TRecString& s) {
  return Cp1251ToUtf8(std::string_view(reinterpret_cast<const char*>(s.Chars), s.Length));
}

std::optional<double> NumberFromText(std::string_view t) {
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  double v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec != std::errc{} || r.ptr != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::string NumberRangeProblem(std::string_view t) {
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  double v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec != std::errc::result_out_of_range || r.ptr != t.data() + t.size()) return {};
  // The text is a number, beyond what a double holds: the exponent says
  // on which side.
  const auto e = t.find_first_of("eE");
  const bool small = e != std::string_view::npos && e + 1 < t.size() && t[e + 1] == '-';
  return small ? "is too small for a double (it would read as 0)" : "is too large for a double";
}

TTaskBuilder::TTaskBuilder(TCommand c) { task_.Command = c; }

void TTaskBuilder::AddJson(const nlohmann::json& task, const std::string& where) {
  if (!task.is_object()) Fail(where, "a task is a JSON object, not " + Found(task));
  const std::string command = CommandName(task_.Command);
  for (const auto& [key, value] : task.items()) {
    if (const TField* f = FindField(InputFields(), key)) {
      SetField(*f, value, where, key);
      continue;
    }
    const std::string label = Label(where, key);
    if (key == "command") {
      if (!value.is_string()) Fail(label, "must name the command as a text, not " + Found(value));
      if (value.get<std::string>() != command)
        Fail(label, "the task is for " + Quoted(value) + ", not for " + command);
    } else if (key == "mode" && task_.Command == TCommand::User) {
      if (!value.is_string())
        Fail(label, "must be \"wire\", \"pitch\" or \"coils\", not " + Found(value));
      SetMode(value.get<std::string>(), where);
    } else if (key == "save" && task_.Command != TCommand::Design) {
      if (!value.is_string()) Fail(label, "a file name is a text, not " + Found(value));
      SetSave(value.get<std::string>(), where);
    } else if (const TStandardKey* k = FindStandardKey(key)) {
      SetStandardKey(task_.Standard, *k, value, label);
    } else if (key == "explain") {
      if (!value.is_boolean()) Fail(label, "must be true or false, not " + Found(value));
      task_.Explain = value.get<bool>();
    } else if (const TField* near = FindFieldIgnoringCase(InputFields(), key)) {
      Fail(label, std::string("unknown key; did you mean \"") + near->Name + "\"?");
    } else {
      Fail(label, "unknown key (not a field of the task this command reads)");
    }
  }
}

void TTaskBuilder::SetField(const TField& f, const nlohmann::json& v, const std::string& where,
                            const std::string& key) {
  const std::string label = Label(where, key);
  TInputRec& in = task_.Input;
  switch (f.Kind) {
    case TKind::Double:
      if (!v.is_number()) Fail(label, "not a number but " + Found(v));
      PutDouble(in, f, v.get<double>(), label);
      break;
    case TKind::Int: {
      const auto w = v.is_number() ? WholeFromJson(v) : std::nullopt;
      if (!w && IsWholeJson(v))
        Fail(label, Quoted(v) + " is out of range for a 32-bit whole number");
      if (!w) Fail(label, "not a whole number but " + Found(v));
      PutInt(in, f, *w, label);
      break;
    }
    case TKind::Bool:
      if (v.is_boolean()) {
        SetByte(&in, f, v.get<bool>() ? 1 : 0);
      } else if (const auto w = v.is_number() ? WholeFromJson(v) : std::nullopt;
                 w && (*w == 0 || *w == 1)) {
        SetByte(&in, f, static_cast<uint8_t>(*w));
      } else {
        Fail(label, "must be 0 or 1 (or false or true), not " + Found(v));
      }
      break;
    case TKind::String:
      if (!v.is_string()) Fail(label, "not a text but " + Found(v));
      PutString(&in, f, v.get<std::string>(), label);
      break;
  }
  task_.Given.insert(f.Name);
}

void TTaskBuilder::AddOption(const TField& f, const std::string& raw) {
  SetFieldText(f, raw, std::string("--") + f.Name);
}

void TTaskBuilder::AddStandardOption(const TStandardKey& k, const std::string& raw) {
  SetStandardKeyText(task_.Standard, k, raw, std::string("--") + k.Name);
}

void TTaskBuilder::SetFieldText(const TField& f, const std::string& raw, const std::string& key) {
  const std::string shown = "\"" + raw + "\"";
  TInputRec& in = task_.Input;
  switch (f.Kind) {
    case TKind::Double: {
      const auto v = NumberFromText(raw);
      if (const std::string range = NumberRangeProblem(raw); !range.empty())
        Fail(key, shown + " " + range);
      if (!v) {
        const bool comma = raw.find(',') != std::string::npos;
        Fail(key, shown + " is not a number" +
                      (comma ? std::string(" (the decimal separator is a point)") : ""));
      }
      PutDouble(in, f, *v, key);
      break;
    }
    case TKind::Int: {
      // A whole number may be written as a task file may write it, "1e3"
      // as well as "1000".
      auto v = WholeFromText(raw);
      const double d = NumberFromText(raw).value_or(0.5);
      // A number too large for a double is whole, as every double past 2^53.
      const bool tooLarge = NumberRangeProblem(raw).find("large") != std::string::npos;
      const bool whole = IsWholeText(raw) || std::trunc(d) == d || tooLarge;
      if (!v && std::trunc(d) == d && std::fabs(d) < 9e18) v = static_cast<int64_t>(d);
      if (!v && whole) Fail(key, shown + " is out of range for a 32-bit whole number");
      if (!v) Fail(key, shown + " is not a whole number");
      PutInt(in, f, *v, key);
      break;
    }
    case TKind::Bool:
      if (raw == "1" || raw == "true" || raw == "yes")
        SetByte(&in, f, 1);
      else if (raw == "0" || raw == "false" || raw == "no")
        SetByte(&in, f, 0);
      else
        Fail(key, "must be 0 or 1, not " + shown);
      break;
    case TKind::String: PutString(&in, f, raw, key); break;
  }
  task_.Given.insert(f.Name);
}

void TTaskBuilder::SetMode(std::string_view name, const std::string& where) {
  const auto mode = ModeByName(name);
  if (!mode)
    Fail(where.empty() ? std::string("--mode") : Label(where, "mode"),
         "must be \"wire\", \"pitch\" or \"coils\", not \"" + std::string(name) + "\"");
  task_.Mode = *mode;
}

void TTaskBuilder::SetSave(const std::string& path, const std::string& where) {
  TRecString probe{};
  std::string problem;
  const std::string label = where.empty() ? "--save" : Label(where, "save");
  if (path.empty()) Fail(label, "no file name");
  // The library takes the name as a record string; a name it cannot hold
  // is refused before anything is computed.
  if (!MakeRecString(path, probe, problem)) Fail(label, problem);
  task_.Save = path;
}

TTask TTaskBuilder::Finish() const {
  if (task_.Command == TCommand::User && task_.Mode < 0)
    throw TInputError("mode: missing; give --mode wire, pitch or coils (or \"mode\" in the task)");
  std::vector<const char*> required = RequiredInputs(task_.Command, task_.Mode);
  const TField* useOwn = FindField(InputFields(), "UseInpTau");
  for (const char* name : StrengthInputs(GetBool(&task_.Input, *useOwn))) required.push_back(name);
  TTask task = task_;
  FinishStandardTask(task.Standard, task.Input, task.Given);
  for (const char* name : required) {
    if (task.Given.count(name) != 0) continue;
    const TField* f = FindField(InputFields(), name);
    const std::string unit = *f->Unit != '\0' ? std::string(", ") + f->Unit : "";
    throw TInputError(std::string(name) + ": missing required input (" + f->Meaning + unit +
                      "); give --" + name + " or \"" + name + "\" in the task");
  }
  return task;
}

TSpringRec SpringFromJson(const nlohmann::json& j, int row, const std::string& where) {
  if (!j.is_object()) Fail(where, "a spring is a JSON object, not " + Found(j));
  const nlohmann::json* rec = &j;
  if (j.contains("rows")) {
    const auto& rows = j.at("rows");
    const std::string kept =
        j.contains("candidates") ? " (the design kept " + Quoted(j.at("candidates")) + ")" : "";
    if (!rows.is_array() || row < 0 || static_cast<std::size_t>(row) >= rows.size())
      Fail(Label(where, "rows"), "holds no row " + std::to_string(row) + kept);
    const auto& r = rows.at(static_cast<std::size_t>(row));
    if (!r.is_object() || !r.contains("spring"))
      Fail(Label(where, "rows"), "a row holds no spring");
    // Rows behind the kept candidates are what the search left over, not
    // springs it proposes.
    if (r.contains("kept") && r.at("kept") == false)
      Fail(Label(where, "rows"), "row " + std::to_string(row) + " is not a kept candidate" + kept);
    rec = &r.at("spring");
  } else if (j.contains("spring")) {
    rec = &j.at("spring");
  }
  if (rec->is_null())
    Fail(Label(where, "spring"), "the result holds no spring (code " +
                                     (j.contains("code") ? Quoted(j.at("code")) : "?") + ")");
  if (!rec->is_object()) Fail(Label(where, "spring"), "not an object but " + Found(*rec));

  TSpringRec s{};
  for (const auto& [key, v] : rec->items()) {
    const TField* f = FindField(SpringFields(), key);
    const std::string label = Label(where, key);
    if (f == nullptr) {
      const TField* near = FindFieldIgnoringCase(SpringFields(), key);
      Fail(label, near ? std::string("unknown key; did you mean \"") + near->Name + "\"?"
                       : std::string("unknown key (not a field of the spring record)"));
    }
    switch (f->Kind) {
      case TKind::Double:
        if (!v.is_number()) Fail(label, "not a number but " + Found(v));
        SetDouble(&s, *f, v.get<double>());
        break;
      case TKind::Int: {
        const auto w = v.is_number() ? WholeFromJson(v) : std::nullopt;
        if (!w || *w < std::numeric_limits<int32_t>::min() ||
            *w > std::numeric_limits<int32_t>::max())
          Fail(label, "not a 32-bit whole number but " + Found(v));
        SetInt(&s, *f, static_cast<int32_t>(*w));
        break;
      }
      case TKind::Bool: {
        // The record's flag is a byte; every byte value is kept as it is.
        const auto w = v.is_boolean()  ? std::optional<int64_t>(v.get<bool>() ? 1 : 0)
                       : v.is_number() ? WholeFromJson(v)
                                       : std::nullopt;
        if (!w || *w < 0 || *w > 255) Fail(label, "must be a byte 0..255, not " + Found(v));
        SetByte(&s, *f, static_cast<uint8_t>(*w));
        break;
      }
      case TKind::String:
        if (!v.is_string()) Fail(label, "not a text but " + Found(v));
        PutString(&s, *f, v.get<std::string>(), label);
        break;
    }
  }
  return s;
}

}  // namespace torsvit::cli
