// SPDX-License-Identifier: MIT
#include "io/taskline.h"

#include "io/files.h"
#include "io/jsontext.h"
#include "io/task.h"

#if defined(TORSVIT_HAVE_SIMDJSON)
#include <simdjson.h>
#endif

#include <array>
#include <charconv>
#include <cstdint>
#include <unordered_map>

namespace torsvit::cli {

#if defined(TORSVIT_HAVE_SIMDJSON)

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// A line that needed more room than this gives the parser's room back.
constexpr std::size_t kKeptParserRoom = 64u << 10;

// A text quoted in a message: at most its first characters, so that a
// long value cannot make a long message.
constexpr std::size_t kQuotedChars = 40;

std::string Quoted(std::string_view text) {
  std::string q = "\"";
  std::size_t shown = 0, i = 0;
  for (; i < text.size() && shown < kQuotedChars; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) != 0x80) ++shown;
    if (c == '"' || c == '\\') {
      q += '\\';
      q += static_cast<char>(c);
    } else if (c < 0x20) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04x", c);
      q += hex;
    } else {
      q += static_cast<char>(c);
    }
  }
  // Never cut a character in two.
  while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) q += text[i++];
  if (i < text.size()) q += "...";
  return q + "\"";
}

// What a value is, for a message that says what was found instead.
std::string Found(const element& v) {
  switch (v.type()) {
    case element_type::STRING: return "a text (" + Quoted(std::string_view(v)) + ")";
    case element_type::BOOL: return bool(v) ? "true" : "false";
    case element_type::NULL_VALUE: return "null";
    case element_type::OBJECT: return "an object";
    case element_type::ARRAY: return "a list";
    case element_type::INT64: return std::to_string(int64_t(v));
    case element_type::UINT64: return std::to_string(uint64_t(v));
    case element_type::DOUBLE: {
      char buf[32];
      const auto r = std::to_chars(buf, buf + sizeof buf, double(v));
      std::string t(buf, r.ptr);
      // Written as JSON writes a number with a fraction.
      if (t.find_first_of(".e") == std::string::npos) t += ".0";
      return t;
    }
  }
  return "a value";
}

bool IsNumber(const element& v) {
  const auto t = v.type();
  return t == element_type::INT64 || t == element_type::UINT64 || t == element_type::DOUBLE;
}

// A whole number as a task file's reader takes it: written as one, or
// with a fraction that is zero.
std::optional<int64_t> Whole(const element& v) {
  switch (v.type()) {
    case element_type::INT64: return int64_t(v);
    case element_type::UINT64: {
      const uint64_t u = uint64_t(v);
      if (u > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
      return static_cast<int64_t>(u);
    }
    case element_type::DOUBLE: return task::WholeOfDouble(double(v));
    default: return std::nullopt;
  }
}

double Number(const element& v) {
  switch (v.type()) {
    case element_type::INT64: return static_cast<double>(int64_t(v));
    case element_type::UINT64: return static_cast<double>(uint64_t(v));
    default: return double(v);
  }
}

// A value for the readers that take a JSON tree: a plain value as it is,
// a list or an object as an empty one (they are refused by their kind).
nlohmann::json AsJson(const element& v) {
  switch (v.type()) {
    case element_type::STRING: return std::string(std::string_view(v));
    case element_type::BOOL: return bool(v);
    case element_type::NULL_VALUE: return nullptr;
    case element_type::OBJECT: return nlohmann::json::object();
    case element_type::ARRAY: return nlohmann::json::array();
    case element_type::INT64: return int64_t(v);
    case element_type::UINT64: return uint64_t(v);
    case element_type::DOUBLE: return double(v);
  }
  return nullptr;
}

[[noreturn]] void Fail(std::string_view where, std::string_view key, const std::string& problem) {
  std::string text(where);
  if (!key.empty()) text.append(": ").append(key);
  throw TInputError(text + ": " + problem);
}

// The input fields by name, with their place in the list, found by hash:
// a line names a dozen of them.
class TFieldIndex {
 public:
  TFieldIndex() {
    const auto fields = InputFields();
    // Which fields a line gave is kept as bits of one word.
    if (fields.size() > 64) throw std::logic_error("more input fields than bits in a word");
    for (std::size_t i = 0; i < fields.size(); ++i) {
      names_.emplace_back(fields[i].Name);
      byName_.emplace(names_.back(), i);
    }
  }
  // The name of the field at `at`, its length known.
  std::string_view Name(std::size_t at) const { return names_[at]; }
  const TField* Find(std::string_view name, std::size_t& at) const {
    const auto it = byName_.find(name);
    if (it == byName_.end()) return nullptr;
    at = it->second;
    return &InputFields()[at];
  }

 private:
  std::vector<std::string_view> names_;
  std::unordered_map<std::string_view, std::size_t> byName_;
};

const TFieldIndex& Fields() {
  static const TFieldIndex index;
  return index;
}

const TField& UseOwn() {
  static const TField& f = *FindField("UseInpTau");
  return f;
}

// The inputs a task cannot do without, in the order they are checked: the
// command's own, then the strength inputs (Klass_Spring and Typ_Spring, or
// InpTau when UseInpTau is 1).
std::vector<const TField*> RequiredNames(TCommand c, int32_t mode, bool useOwn) {
  return task::RequiredInputs(task::CalcOf(c, mode), useOwn);
}

// The same as bits of the field list, worked out once for every command,
// mode and strength rule.
uint64_t RequiredMask(TCommand c, int32_t mode, bool useOwn) {
  static const auto masks = [] {
    std::array<uint64_t, 3 * 4 * 2> m{};
    for (int command = 0; command < 3; ++command)
      for (int32_t md = -1; md < 3; ++md)
        for (int own = 0; own < 2; ++own) {
          uint64_t bits = 0;
          for (const TField* f : RequiredNames(static_cast<TCommand>(command), md, own == 1)) {
            std::size_t at = 0;
            Fields().Find(f->Name, at);
            bits |= uint64_t{1} << at;
          }
          m[static_cast<std::size_t>((command * 4 + md + 1) * 2 + own)] = bits;
        }
    return m;
  }();
  const int32_t md = mode < -1 || mode > 2 ? -1 : mode;
  return masks[static_cast<std::size_t>((static_cast<int>(c) * 4 + md + 1) * 2 + (useOwn ? 1 : 0))];
}

// The decision alone: a line the rules refuse is read again the task
// file's way, which words the refusal.
void SetField(TInputRec& in, const TField& f, const element& v, std::string_view where,
              std::string_view key) {
  switch (f.Kind) {
    case TKind::Number:
      if (!IsNumber(v)) Fail(where, key, "not a number");
      Refused(task::CheckNumber(f, Number(v), key));
      SetDouble(&in, f, Number(v));
      break;
    case TKind::Whole: {
      const auto w = Whole(v);
      if (!w) Fail(where, key, "not a whole number");
      Refused(task::CheckWhole(f, *w, key));
      SetInt(&in, f, static_cast<int32_t>(*w));
      break;
    }
    case TKind::Flag:
      if (v.type() == element_type::BOOL) {
        SetByte(&in, f, bool(v) ? 1 : 0);
      } else if (const auto w = Whole(v); w && (*w == 0 || *w == 1)) {
        SetByte(&in, f, static_cast<uint8_t>(*w));
      } else {
        Fail(where, key, "not 0 or 1");
      }
      break;
    case TKind::Text: {
      if (v.type() != element_type::STRING) Fail(where, key, "not a text");
      TRecString text{};
      Refused(task::MakeRecString(std::string_view(v), text));
      StringAt(&in, f) = text;
      break;
    }
  }
}

// The task's "command": design, verify or user.
TCommand ReadCommand(const simdjson::dom::object& object, std::string_view where) {
  element command;
  if (object["command"].get(command) != simdjson::SUCCESS)
    Fail(where, "command", "missing; give \"design\", \"verify\" or \"user\"");
  std::optional<TCommand> c;
  if (command.type() == element_type::STRING) c = CommandByName(std::string_view(command));
  if (!c) {
    const std::string shown = command.type() == element_type::STRING
                                  ? Quoted(std::string_view(command))
                                  : simdjson::minify(command);
    Fail(where, "command",
         "must be \"design\", \"verify\" or \"user\", not " +
             (shown.size() > 2 * kQuotedChars ? shown.substr(0, 2 * kQuotedChars) + "..." : shown));
  }
  return *c;
}

// A key of the line that is no input field: the mode, the file to save,
// an engineering input, the explanation, or a key refused by name.
void ReadOtherKey(std::string_view key, const element& value, std::string_view where, TTask& task) {
  if (key == "mode" && task.Command == TCommand::User) {
    if (value.type() != element_type::STRING)
      Fail(where, key, "must be \"wire\", \"pitch\" or \"coils\", not " + Found(value));
    const auto mode = ModeByName(std::string_view(value));
    if (!mode)
      Fail(where, key,
           "must be \"wire\", \"pitch\" or \"coils\", not " + Quoted(std::string_view(value)));
    task.Mode = *mode;
  } else if (key == "save" && task.Command != TCommand::Design) {
    if (value.type() != element_type::STRING)
      Fail(where, key, "a file name is a text, not " + Found(value));
    const std::string_view path(value);
    if (path.empty()) Fail(where, key, "no file name");
    // The library takes the name as a record string; a name it cannot
    // hold is refused before anything is computed.
    TRecString probe{};
    if (const auto r = task::MakeRecString(path, probe)) Fail(where, key, r->Text);
    task.Save = std::string(path);
  } else if (const TField* k = FindField(key); k != nullptr && k->IsKey()) {
    Refused(task::SetKey(task.Standard, *k, ValueOfJson(AsJson(value)), key));
  } else if (key == "explain") {
    if (value.type() != element_type::BOOL)
      Fail(where, key, "must be true or false, not " + Found(value));
    task.Explain = bool(value);
  } else if (const TField* near = FindFieldIgnoringCase(key)) {
    Fail(where, key, std::string("unknown key; did you mean \"") + near->Name + "\"?");
  } else {
    Fail(where, key.size() > kQuotedChars ? Quoted(key) : std::string(key),
         "unknown key (not a field of the task this command reads)");
  }
}

// What a task read from its keys still needs: its mode, the engineering
// inputs finished, every required input given (`given`: a bit per field),
// the rules on the record as a whole and the unread inputs.
void FinishQuickly(TTask& task, uint64_t given, std::string_view where) {
  if (task.Command == TCommand::User && task.Mode < 0)
    Fail(where, "mode", "missing; give --mode wire, pitch or coils (or \"mode\" in the task)");
  // The fields given, by name, as the standard-based check asks for them;
  // a force at its arm becomes a moment given.
  const auto fields = InputFields();
  const uint64_t typed = fields.size() >= 64 ? given : given & ((uint64_t{1} << fields.size()) - 1);
  task.Given = TGivenFields(typed);
  // Only a force or an arm has the rule book turn forces into moments,
  // which it does on the names of the moments given.
  if (task.Standard.F1 || task.Standard.F2 || task.Standard.Arm) {
    std::set<std::string> moments;
    for (const char* moment : {"M1", "M2"})
      if (task.Given.Has(moment)) moments.insert(moment);
    Refused(task::ForcesToMoments(task.Standard, task.Input, moments));
    for (const char* moment : {"M1", "M2"})
      if (moments.count(moment) != 0) task.Given.Add(moment);
  }
  static const std::size_t moments[2] = {TGivenFields::IndexOf("M1"), TGivenFields::IndexOf("M2")};
  for (const std::size_t at : moments)
    if (task.Given.HasAt(at)) given |= uint64_t{1} << at;
  const uint64_t required = RequiredMask(task.Command, task.Mode, GetBool(&task.Input, UseOwn()));
  if ((given & required) != required) {
    for (const TField* f : RequiredNames(task.Command, task.Mode, GetBool(&task.Input, UseOwn()))) {
      std::size_t at = 0;
      Fields().Find(f->Name, at);
      if ((given & (uint64_t{1} << at)) == 0) Fail(where, "", task::MissingInputText(*f));
    }
  }
  // The rules on the record as a whole (a required figure of 0, the
  // strength choice), and the inputs typed that the calculation leaves
  // unread, as a task file's draft finishes.
  Refused(task::CheckRecord(task.Input, task::CalcOf(task.Command, task.Mode)));
  task.Warnings = task::UnreadWarnings(typed, task.Command, task.Mode);
}

}  // namespace

struct TTaskLineReader::TParser {
  simdjson::dom::parser Parser;
  TParser() {
    if (Parser.allocate(4096, kMaxJsonDepth) != simdjson::SUCCESS) throw std::bad_alloc();
  }
};

TTaskLineReader::TTaskLineReader() : parser_(std::make_unique<TParser>()) {}
TTaskLineReader::~TTaskLineReader() = default;

const TField* TTaskLineReader::Find(std::string_view key, std::size_t order, std::size_t& at) {
  const auto fields = InputFields();
  if (order < lastOrder_.size() && lastOrder_[order] < fields.size()) {
    if (Fields().Name(lastOrder_[order]) == key) {
      at = lastOrder_[order];
      return &fields[at];
    }
  }
  const TField* f = Fields().Find(key, at);
  if (order >= lastOrder_.size()) lastOrder_.resize(order + 1, SIZE_MAX);
  lastOrder_[order] = f != nullptr ? at : SIZE_MAX;
  return f;
}

#else

struct TTaskLineReader::TParser {};

TTaskLineReader::TTaskLineReader() = default;
TTaskLineReader::~TTaskLineReader() = default;

// Without the quick parser every line is read the task file's way.
bool TTaskLineReader::ReadQuickly(std::string_view, std::string_view, TTask&) { return false; }

#endif

void TTaskLineReader::Read(std::string_view line, std::string_view where, TTask& task) {
  // A line this parser refuses, or one whose numbers it cannot tell apart
  // from what a task file refuses (a number too small for a double reads
  // as 0 here), and every line the quick way finds a fault in, is read the
  // task file's way, which decides and says what is wrong in its own
  // words: so both readers refuse the same lines with the same message,
  // and the quick way serves every plain task.
  try {
    if (ReadQuickly(line, where, task)) return;
  } catch (const TInputError&) {
  }
  const std::string w(where);
  task = TaskFromJson(ParseJson(std::string(line), w), w);
}

#if defined(TORSVIT_HAVE_SIMDJSON)
bool TTaskLineReader::ReadQuickly(std::string_view line, std::string_view where, TTask& task) {
  struct TRoom {
    TTaskLineReader& Reader;
    ~TRoom() {
      if (Reader.parser_->Parser.capacity() > kKeptParserRoom)
        Reader.parser_ = std::make_unique<TParser>();
    }
  } room{*this};

  element doc;
  if (line.find('\0') != std::string_view::npos ||
      parser_->Parser.parse(line.data(), line.size()).get(doc) != simdjson::SUCCESS)
    return false;
  simdjson::dom::object object;
  if (doc.get_object().get(object) != simdjson::SUCCESS) return false;
  for (const auto field : object)
    if (field.value.type() == element_type::DOUBLE && double(field.value) == 0) return false;

  const TCommand c = ReadCommand(object, where);

  task = TTask{};
  task.Command = c;
  uint64_t given = 0;
  std::size_t order = 0;
  // A key given twice is the task file's way to refuse; the keys that are
  // no field are few, and looked at one by one.
  std::array<std::string_view, 8> others{};
  std::size_t otherCount = 0;
  for (const auto field : object) {
    const std::string_view key = field.key;
    const element& value = field.value;
    std::size_t at = 0;
    if (const TField* f = Find(key, order++, at)) {
      if ((given & (uint64_t{1} << at)) != 0) return false;
      SetField(task.Input, *f, value, where, key);
      given |= uint64_t{1} << at;
      continue;
    }
    for (std::size_t i = 0; i < otherCount; ++i)
      if (others[i] == key) return false;
    if (otherCount == others.size()) return false;
    others[otherCount++] = key;
    if (key == "command") continue;  // read above
    // A line in other units is read the task file's way, which converts
    // its numbers (the keys before it are already in).
    if (key == "units") return false;
    ReadOtherKey(key, value, where, task);
  }

  FinishQuickly(task, given, where);
  return true;
}

#endif

}  // namespace torsvit::cli
