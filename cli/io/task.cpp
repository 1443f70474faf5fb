// SPDX-License-Identifier: MIT
#include "io/task.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "engine.h"
#include "io/jsontext.h"

namespace torsvit::cli {

namespace {

[[noreturn]] void Fail(const std::string& label, const std::string& problem) {
  throw TInputError(label + ": " + problem);
}

// A key as a message names it: a key of a task file may be as long as
// the file, and no message grows with its input.
std::string Label(std::string_view where, std::string_view key) {
  std::string shown(key);
  if (shown.size() > 60) {
    std::size_t cut = 60;
    while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;
    shown = shown.substr(0, cut) + "...";
  }
  return where.empty() ? shown : std::string(where) + ": " + shown;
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

}  // namespace

std::optional<int64_t> WholeOfDouble(double d) {
  if (std::trunc(d) == d && std::fabs(d) < 9e18) return static_cast<int64_t>(d);
  return std::nullopt;
}

namespace {

std::optional<int64_t> WholeFromJson(const nlohmann::json& v) {
  if (v.is_number_unsigned()) {
    const auto u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(u);
  }
  if (v.is_number_integer()) return v.get<int64_t>();
  if (v.is_number_float()) return WholeOfDouble(v.get<double>());
  return std::nullopt;
}

}  // namespace

void PutDouble(TInputRec& in, const TField& f, double v, std::string_view where,
               std::string_view key) {
  if (!std::isfinite(v)) Fail(Label(where, key), "not a finite number");
  // The library would read a negative value as absent; a sign typed by
  // mistake should not pass for "not given".
  if (v < 0) Fail(Label(where, key), "must not be negative");
  SetDouble(&in, f, v);
}

void PutInt(TInputRec& in, const TField& f, int64_t v, std::string_view where,
            std::string_view key) {
  int64_t low = 0, high = 0;
  if (IsChoice(f, low, high) && (v < low || v > high))
    Fail(Label(where, key), "must be a whole number from " + std::to_string(low) + " to " +
                                std::to_string(high) + ", not " + std::to_string(v));
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    Fail(Label(where, key), "out of range for a 32-bit whole number");
  SetInt(&in, f, static_cast<int32_t>(v));
}

void PutString(void* rec, const TField& f, std::string_view utf8, std::string_view where,
               std::string_view key) {
  TRecString s{};
  std::string problem;
  if (!MakeRecString(utf8, s, problem)) Fail(Label(where, key), problem);
  StringAt(rec, f) = s;
}

namespace {

// "20mm", "90 deg", "500Nmm": a number with a unit after it. The units
// are fixed, so the message says which one the field takes.
std::string UnitHint(const TField& f, std::string_view raw) {
  std::size_t i = 0;
  if (i < raw.size() && (raw[i] == '+' || raw[i] == '-')) ++i;
  const std::size_t digits = i;
  while (i < raw.size() && ((raw[i] >= '0' && raw[i] <= '9') || raw[i] == '.' || raw[i] == ','))
    ++i;
  if (i == digits || i == raw.size()) return {};
  std::string_view rest = raw.substr(i);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  if (rest.empty() || (rest.front() >= '0' && rest.front() <= '9')) return {};
  const std::string number(raw.substr(0, i));
  if (*f.Unit == '\0') return ": the value takes no unit; give the number alone (" + number + ")";
  return ": units are fixed, " + std::string(f.Name) + " is in " + f.Unit +
         "; give the number alone (" + number + ")";
}

// The meaning of a field up to its first explanation, for a list.
std::string ShortMeaning(const TField& f) {
  const std::string_view m = f.Meaning;
  return std::string(m.substr(0, std::min(m.find(';'), m.size())));
}

// Every key a task of the command may hold.
std::vector<std::string> TaskKeyNames(TCommand c) {
  std::vector<std::string> names{"command"};
  for (const TField& f : InputFields()) names.emplace_back(f.Name);
  if (c == TCommand::User) names.emplace_back("mode");
  if (c != TCommand::Design) names.emplace_back("save");
  names.emplace_back("explain");
  for (const TStandardKey& k : StandardKeys()) names.emplace_back(k.Name);
  return names;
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
  if (IsResultJson(task)) {
    AddResult(task, where);
    return;
  }
  if (rowGiven_) Fail("--row", where + " is a task, not a result with rows to choose from");
  const std::string command = CommandName(task_.Command);
  for (const auto& [key, value] : task.items()) {
    if (const TField* f = FindField(InputFields(), key)) {
      SetField(*f, value, where, key);
      task_.Typed.insert(f->Name);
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
    } else if (const auto close = NearestName(key, TaskKeyNames(task_.Command))) {
      Fail(label, "unknown key; did you mean \"" + *close + "\"?");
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
      if (!v.is_number())
        Fail(label, "not a number but " + Found(v) +
                        (v.is_string() ? UnitHint(f, v.get<std::string>()) : std::string()));
      PutDouble(in, f, v.get<double>(), where, key);
      break;
    case TKind::Int: {
      const auto w = v.is_number() ? WholeFromJson(v) : std::nullopt;
      if (!w && IsWholeJson(v))
        Fail(label, Quoted(v) + " is out of range for a 32-bit whole number");
      if (!w) Fail(label, "not a whole number but " + Found(v));
      PutInt(in, f, *w, where, key);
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
      PutString(&in, f, v.get<std::string>(), where, key);
      break;
  }
  task_.Given.insert(f.Name);
}

void TTaskBuilder::AddOption(const TField& f, const std::string& raw) {
  SetFieldText(f, raw, std::string("--") + f.Name);
  task_.Typed.insert(f.Name);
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
        std::string hint = UnitHint(f, raw);
        if (hint.empty() && comma) hint = " (the decimal separator is a point)";
        Fail(key, shown + " is not a number" + hint);
      }
      PutDouble(in, f, *v, "", key);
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
      PutInt(in, f, *v, "", key);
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
    case TKind::String: PutString(&in, f, raw, "", key); break;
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
  // Every input that is missing at once, so that one run shows them all.
  std::string missing;
  std::vector<const TField*> absent;
  for (const char* name : required) {
    if (task.Given.count(name) != 0) continue;
    const TField* f = FindField(InputFields(), name);
    const std::string unit = *f->Unit != '\0' ? std::string(", ") + f->Unit : "";
    missing +=
        std::string(missing.empty() ? "" : "; ") + name + " (" + ShortMeaning(*f) + unit + ")";
    absent.push_back(f);
  }
  // One missing input keeps the words scripts and the Python package
  // already match.
  if (absent.size() == 1) {
    const TField& f = *absent.front();
    const std::string unit = *f.Unit != '\0' ? std::string(", ") + f.Unit : "";
    throw TInputError(std::string(f.Name) + ": missing required input (" + f.Meaning + unit +
                      "); give --" + f.Name + " or \"" + f.Name + "\" in the task");
  }
  if (!absent.empty())
    throw TInputError(std::string(CommandName(task.Command)) + ": missing required inputs: " +
                      missing + "; give each as --NAME VALUE or as a key of the task (torsvit " +
                      CommandName(task.Command) + " --help)");
  CheckStrengthChoice(task.Input);
  return task;
}

std::string MissingInputText(const char* name) {
  const TField* f = FindField(InputFields(), name);
  const std::string unit = *f->Unit != '\0' ? std::string(", ") + f->Unit : "";
  return std::string(name) + ": missing required input (" + f->Meaning + unit + "); give --" +
         name + " or \"" + name + "\" in the task";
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
        PutString(&s, *f, v.get<std::string>(), where, key);
        break;
    }
  }
  return s;
}

std::vector<TIgnoredInput> IgnoredInputs(TCommand c, int32_t mode) {
  constexpr const char* kCarried =
      "the calculation does not read it, it is only carried into the record";
  switch (c) {
    case TCommand::Design:
      return {{"Dpr1", "design picks the wire from the catalogue"},
              {"N_Spire", "design works out the coils (add coils with N_SpireX)"},
              {"T", "the pitch is Dpr1 + Clearance"},
              {"M3", "design works out the limit moment"},
              {"T1", "design works out the angles"},
              {"T3", "design works out the angles"},
              {"Ghd", "design works out the allowable stress"},
              {"N_SpireA", "only the verification adds these coils"},
              {"M0", kCarried},
              {"T0", kCarried}};
    case TCommand::Verify:
      return {{"T", "the pitch is Dpr1 + Clearance"},
              {"M1", "verify takes M0 as the working moment"},
              {"M2", "verify takes M0 as the working moment"},
              {"M3", "verify works out the limit moment"},
              {"T0", "verify works out the angles"},
              {"T1", "verify works out the angles"},
              {"T3", "verify works out the angles"},
              {"AngleN", kCarried},
              {"ScrolBarNs", kCarried}};
    case TCommand::User: {
      std::vector<TIgnoredInput> v{{"T", "the pitch is Dpr1 + Clearance"},
                                   {"T1", "the calculation works out the angles"},
                                   {"Ghd", "the calculation works out the stress"},
                                   {"N_SpireA", "only the verification adds these coils"},
                                   {"N_SpireX", "only the design and the verification add them"},
                                   {"M0", kCarried},
                                   {"T0", kCarried},
                                   {"AngleN", kCarried},
                                   {"ScrolBarNs", kCarried}};
      if (mode == TORSVIT_USER_MODE_PITCH) {
        v.front() = {"Dpr1", "mode pitch takes the wire as T - Clearance"};
      }
      if (mode == TORSVIT_USER_MODE_COILS) {
        v.push_back({"N_Spire", "mode coils works out the coils"});
      } else {
        v.push_back({"M3", "the calculation works out the limit moment"});
        v.push_back({"T3", "the calculation works out the angles"});
      }
      return v;
    }
  }
  return {};
}

namespace {

std::string Figure(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// The class and type pairs that have a rule, for a message.
std::string ValidPairs() {
  std::string out;
  for (int32_t klass = 1; klass <= 3; ++klass) {
    std::string types;
    for (int32_t type = 1; type <= 4; ++type)
      if (LibraryStrengthRule(klass, type).Kind != TStrengthRuleInfo::TKind::None)
        types += (types.empty() ? "" : ", ") + std::to_string(type);
    out += (out.empty() ? "" : "; ") + std::string("class ") + std::to_string(klass) +
           " with type " + types;
  }
  return out;
}

}  // namespace

void CheckStrengthChoice(const TInputRec& in) {
  if (in.UseInpTau) return;
  const TStrengthRuleInfo rule = LibraryStrengthRule(in.Klass_Spring, in.Typ_Spring);
  if (rule.Kind == TStrengthRuleInfo::TKind::None)
    throw TInputError("Klass_Spring " + std::to_string(in.Klass_Spring) + " with Typ_Spring " +
                      std::to_string(in.Typ_Spring) +
                      ": the library has no strength for this pair, so no calculation can give "
                      "a spring; choose " +
                      ValidPairs() + ", or give your own strength with --UseInpTau 1 --InpTau N");
  if (rule.Kind != TStrengthRuleInfo::TKind::Material) return;
  const std::string name = RecStringUtf8(in.Mat_Spring);
  std::string known;
  for (const TType2MaterialInfo& m : LibraryType2Materials()) {
    if (m.Name == name) return;
    known += (known.empty() ? "\"" : ", \"") + m.Name + "\"";
  }
  throw TInputError("Mat_Spring \"" + name +
                    "\": spring type 2 takes its strength from the material's own table, and "
                    "the library has one for " +
                    known + " only (written exactly so, in Cyrillic letters)");
}

bool IsResultJson(const nlohmann::json& j) {
  return j.is_object() && (j.contains("spring") || j.contains("rows"));
}

void TTaskBuilder::AddResult(const nlohmann::json& result, const std::string& where) {
  const auto command = result.find("command");
  const bool same = command != result.end() && command->is_string() &&
                    command->get<std::string>() == CommandName(task_.Command);
  const auto carried = result.find("task");
  const bool hasTask = carried != result.end() && carried->is_object();
  // The same command again: the task the result was worked from.
  if (same && hasTask && !rowGiven_) {
    AddJson(*carried, where + ": task");
    return;
  }
  std::optional<bool> own;
  if (hasTask && carried->contains("UseInpTau")) {
    const nlohmann::json& u = carried->at("UseInpTau");
    own = u.is_boolean() ? u.get<bool>() : (u.is_number() && u.get<double>() != 0);
  }
  AddSpring(SpringFromJson(result, row_, where), own);
}

void TTaskBuilder::AddSpring(const TSpringRec& spring, std::optional<bool> ownStrength) {
  TInputRec& in = task_.Input;
  for (const TField& f : InputFields()) {
    const TField* from = FindField(SpringFields(), f.Name);
    if (from == nullptr || from->Kind != f.Kind) continue;
    bool present = false;
    switch (f.Kind) {
      case TKind::Double: {
        const double v = GetDouble(&spring, *from);
        present = std::isfinite(v) && v > 0;
        if (present) SetDouble(&in, f, v);
        break;
      }
      case TKind::Int: {
        const int32_t v = GetInt(&spring, *from);
        int64_t low = 0, high = 0;
        present = v != 0 && (!IsChoice(f, low, high) || (v >= low && v <= high));
        if (present) SetInt(&in, f, v);
        break;
      }
      case TKind::String:
        present = GetString(&spring, *from).Length > 0;
        if (present) StringAt(&in, f) = GetString(&spring, *from);
        break;
      case TKind::Bool: break;
    }
    if (present) task_.Given.insert(f.Name);
  }
  const TField* useOwn = FindField(InputFields(), "UseInpTau");
  // A record does not say where its strength came from: a spring without a
  // strength rule but with its own strength took that one.
  const bool own = ownStrength.value_or(in.InpTau > 0 &&
                                        LibraryStrengthRule(in.Klass_Spring, in.Typ_Spring).Kind ==
                                            TStrengthRuleInfo::TKind::None);
  SetByte(&in, *useOwn, own ? 1 : 0);
  if (own) task_.Given.insert("UseInpTau");
  if (task_.Command != TCommand::Verify) return;
  // The verification adds N_SpireA and N_SpireX to the coils it is given;
  // the spring's own count already holds them.
  const double extra = in.N_SpireA + in.N_SpireX;
  if (extra > 0 && spring.N_Spire > extra) {
    in.N_Spire = spring.N_Spire - extra;
    task_.Notes.push_back("N_Spire " + Figure(in.N_Spire) + " taken: the spring's " +
                          Figure(spring.N_Spire) + " coils less N_SpireA " + Figure(in.N_SpireA) +
                          " and N_SpireX " + Figure(in.N_SpireX) +
                          ", which the verification adds again");
  }
  if (!(spring.M0 > 0) && spring.M2 > 0) {
    in.M0 = spring.M2;
    task_.Given.insert("M0");
    task_.Notes.push_back("M0 " + Figure(in.M0) +
                          " taken: the spring's largest working moment M2, as it has no M0");
  }
}

std::optional<std::string> NearestName(std::string_view name,
                                       const std::vector<std::string>& candidates) {
  const auto lower = [](std::string_view t) {
    std::string out(t);
    for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
  };
  const std::string a = lower(name);
  std::optional<std::string> best;
  std::size_t bestDistance = 0;
  for (const std::string& c : candidates) {
    const std::string b = lower(c);
    // Edit distance with transpositions: "explian" is one step from "explain".
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
      for (std::size_t j = 1; j <= b.size(); ++j) {
        d[i][j] = std::min(
            {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
          d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    const std::size_t dist = d[a.size()][b.size()];
    // Close enough to be a slip of the fingers, not another word.
    const std::size_t allowed = std::max<std::size_t>(1, std::min(a.size(), b.size()) / 3);
    if (dist <= allowed && (!best || dist < bestDistance)) {
      best = c;
      bestDistance = dist;
    }
  }
  return best;
}

}  // namespace torsvit::cli
