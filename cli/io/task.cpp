// SPDX-License-Identifier: MIT
#include "io/task.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "engine.h"
#include "io/jsontext.h"

namespace torsvit::cli {

// Turns parsed JSON and command-line text into a checked TTask, or throws a TInputError that names
// the key at fault. TTaskBuilder keeps one rule-book draft: AddJson reads a task's keys onto it,
// or passes a result to AddResult, which either reads the task the result carries or copies its
// spring through SpringFromJson and AddSpring. Options come after the file, because they take over
// its units and override its values. Finish then has the draft checked and adds what the builder
// itself holds: file to save, explanation and units.
std::size_t TGivenFields::IndexOf(std::string_view name) {
  // The names with their lengths, measured once: a line asks for a few.
  static const std::vector<std::string_view> names = [] {
    // The views borrow the names of the field table, so that table must outlive this static list.
    std::vector<std::string_view> v;
    for (const TField& f : InputFields()) v.emplace_back(f.Name);
    return v;
  }();
  for (std::size_t i = 0; i < names.size(); ++i)
    if (name == names[i]) return i;
  return kNone;
}

// A name that is no field gives kNone, which AddAt drops because it takes only places below 64,
// the bits of one word.
TGivenFields TGivenFields::Of(const std::set<std::string>& names) {
  TGivenFields g;
  for (const std::string& n : names) g.Add(n);
  return g;
}

namespace {

// Callers that leave `field` out raise an error tied to no field; the message text alone then says
// where the fault is.
[[noreturn]] void Fail(const std::string& label, const std::string& problem,
                       std::string field = {}) {
  throw TInputError(label + ": " + problem, std::move(field));
}

std::string Found(const nlohmann::json& v) { return task::Described(ValueOfJson(v)); }

// Unsigned is asked first because is_number_integer() is true for unsigned values too. There a
// value above the int64_t range, such as 9223372036854775808, would wrap to a negative one; here
// it gives no value.
std::optional<int64_t> WholeFromJson(const nlohmann::json& v) {
  if (v.is_number_unsigned()) {
    const auto u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(u);
  }
  if (v.is_number_integer()) return v.get<int64_t>();
  if (v.is_number_float()) return task::WholeOfDouble(v.get<double>());
  return std::nullopt;
}

// Every key a task of the command may hold.
std::vector<std::string> TaskKeyNames(TCommand c) {
  std::vector<std::string> names{"command"};
  for (const TField& f : task::Fields()) names.emplace_back(f.Name);
  // These conditions mirror the branches of AddJson, so that a misspelt key is never answered with
  // one that the command would refuse. A new key has to be added in both places.
  if (c == TCommand::User) names.emplace_back("mode");
  if (c != TCommand::Design) names.emplace_back("save");
  names.emplace_back("explain");
  names.emplace_back("units");
  return names;
}

// %g keeps six significant digits, so 12.3456789 shows as 12.3457. Use it for notes only, as the
// record keeps the full value.
std::string Figure(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

}  // namespace

task::TValue ValueOfJson(const nlohmann::json& v) {
  using TForm = task::TValue::TForm;
  task::TValue out;
  out.Shown = Quoted(v);
  if (v.is_string()) {
    out.Form = TForm::Text;
    out.Text = v.get<std::string>();
  } else if (v.is_boolean()) {
    out.Form = TForm::Flag;
    out.Flag = v.get<bool>();
  } else if (v.is_null()) {
    out.Form = TForm::Null;
  } else if (v.is_object()) {
    out.Form = TForm::Object;
  } else if (v.is_array()) {
    out.Form = TForm::List;
  } else if (v.is_number_float()) {
    out.Form = TForm::Number;
    out.Number = v.get<double>();
  } else {
    // A whole number beyond int64_t becomes HugeWhole with Whole at 0, so Form must be looked at
    // before Whole is used. Number holds the value as a double in both cases, rounded where a
    // double cannot hold it exactly.
    const auto w = WholeFromJson(v);
    out.Form = w ? TForm::Whole : TForm::HugeWhole;
    out.Whole = w.value_or(0);
    out.Number = v.get<double>();
  }
  return out;
}

TTaskBuilder::TTaskBuilder(TCommand c) : draft_(c) {}

void TTaskBuilder::AddJson(const nlohmann::json& task, const std::string& where) {
  if (!task.is_object()) Fail(where, "a task is a JSON object, not " + Found(task));
  // Tested before any key is read, since a result's "spring" or "rows" would otherwise be refused
  // as an unknown key.
  if (IsResultJson(task)) {
    AddResult(task, where);
    return;
  }
  // The task carried by a result never fails here: AddResult comes back to AddJson only when no
  // row was chosen.
  if (rowGiven_) Fail("--row", where + " is a task, not a result with rows to choose from", "row");
  const TCommand c = draft_.Command();
  const std::string command = CommandName(c);
  // The file's numbers are in the file's own units whatever the order of
  // its keys; a file that names none is in the record's, whatever --units
  // asks of the output, so that a file means the same on every machine
  // and to every reader of it (batch, the page, Python).
  draft_.SetUnits(task::TUnits::Si);
  if (const auto units = task.find("units"); units != task.end()) {
    const std::string label = task::Label(where, "units");
    const auto u = units->is_string() ? task::UnitsByName(units->get<std::string>()) : std::nullopt;
    if (!u) Fail(label, "must be \"si\" or \"us\", not " + Found(*units), "units");
    // Remembered beyond this call, so that OptionUnits can apply the file's units to the options
    // and the output when --units is absent.
    fileUnits_ = *u;
    draft_.SetUnits(*u);
  }
  for (const auto& [key, value] : task.items()) {
    const std::string label = task::Label(where, key);
    if (key == "units") continue;
    if (FindField(key) != nullptr) {
      Refused(draft_.Set(key, ValueOfJson(value), label));
    } else if (key == "command") {
      if (!value.is_string())
        Fail(label, "must name the command as a text, not " + Found(value), key);
      // The comparison is exact, and a task without a "command" key passes, as only a key that is
      // present gets here.
      if (value.get<std::string>() != command)
        Fail(label, "the task is for " + Quoted(value) + ", not for " + command, key);
    } else if (key == "mode" && c == TCommand::User) {
      if (!value.is_string())
        Fail(label, "must be \"wire\", \"pitch\" or \"coils\", not " + Found(value), key);
      SetMode(value.get<std::string>(), label);
    } else if (key == "save" && c != TCommand::Design) {
      if (!value.is_string()) Fail(label, "a file name is a text, not " + Found(value), key);
      SetSave(value.get<std::string>(), label);
    } else if (key == "explain") {
      if (!value.is_boolean()) Fail(label, "must be true or false, not " + Found(value), key);
      explain_ = value.get<bool>();
    } else if (const TField* near = FindFieldIgnoringCase(key)) {
      // A key that differs only in case, such as "useinptau" for "UseInpTau", is settled first;
      // the search for a similar name comes after it.
      Fail(label, std::string("unknown key; did you mean \"") + near->Name + "\"?", key);
    } else if (const auto close = NearestName(key, TaskKeyNames(c))) {
      Fail(label, "unknown key; did you mean \"" + *close + "\"?", key);
    } else {
      Fail(label, "unknown key (not a field of the task this command reads)", key);
    }
  }
  // The file's units held for its own numbers only. With --units us and a file that names no
  // units, the numbers were read as SI and the draft now goes over to US.
  draft_.SetUnits(OptionUnits());
}

task::TUnits TTaskBuilder::OptionUnits() const {
  return units_.value_or(fileUnits_.value_or(task::TUnits::Si));
}

void TTaskBuilder::AddOption(const TField& f, const std::string& raw) {
  // Worked out again for each option, since the file may have set its units in the meantime. An
  // option added before AddJson would be read without them.
  draft_.SetUnits(OptionUnits());
  Refused(draft_.Set(f.Name, task::TValue::OfTyped(raw), std::string("--") + f.Name));
}

void TTaskBuilder::SetMode(std::string_view name, const std::string& label) {
  const auto mode = ModeByName(name);
  if (!mode)
    Fail(label.empty() ? std::string("--mode") : label,
         "must be \"wire\", \"pitch\" or \"coils\", not \"" + std::string(name) + "\"", "mode");
  draft_.SetMode(*mode);
}

void TTaskBuilder::SetSave(const std::string& path, const std::string& given) {
  // Filled only to test the name; save_ keeps the path as text, and a refused name leaves an
  // earlier save_ as it was.
  TRecString probe{};
  const std::string label = given.empty() ? "--save" : given;
  if (path.empty()) Fail(label, "no file name", "save");
  // The library takes the name as a record string; a name it cannot hold
  // is refused before anything is computed.
  if (const auto r = task::MakeRecString(path, probe)) Fail(label, r->Text, "save");
  save_ = path;
}

TTask TTaskBuilder::Finish() const {
  // The draft stays unchanged. `done` is a local value, which is why its notes and warnings can be
  // moved out below.
  auto done = draft_.Finish();
  if (!done.ok()) throw TInputError(done.refusal());
  task::TTask& t = done.value();
  TTask out;
  out.Command = t.Command;
  out.Mode = t.Mode;
  out.Input = t.Input;
  out.Given = TGivenFields::Of(t.Given);
  out.Notes = std::move(t.Notes);
  out.Warnings = std::move(t.Warnings);
  out.Standard = t.Keys;
  out.Save = save_;
  out.Explain = explain_;
  out.Units = OptionUnits();
  return out;
}

TSpringRec SpringFromJson(const nlohmann::json& j, int row, const std::string& where) {
  using task::Label;
  if (!j.is_object()) Fail(where, "a spring is a JSON object, not " + Found(j));
  const nlohmann::json* rec = &j;
  // "rows" is looked at before "spring", so `row` counts only for a design result and is ignored
  // for the other forms.
  if (j.contains("rows")) {
    const auto& rows = j.at("rows");
    // Added to the row messages, so that a wrong choice also tells how many candidates there were
    // to choose from.
    const std::string kept =
        j.contains("candidates") ? " (the design kept " + Quoted(j.at("candidates")) + ")" : "";
    // Rows count from 0: with three rows, 0 to 2 are taken. The array test comes first because
    // size() of another JSON kind does not count rows.
    if (!rows.is_array() || row < 0 || static_cast<std::size_t>(row) >= rows.size())
      Fail(Label(where, "rows"), "holds no row " + std::to_string(row) + kept);
    const auto& r = rows.at(static_cast<std::size_t>(row));
    if (!r.is_object() || !r.contains("spring"))
      Fail(Label(where, "rows"), "a row holds no spring");
    // Rows behind the kept candidates are what the search left over, not
    // springs it proposes.
    if (r.contains("kept") && r.at("kept") == false)
      Fail(Label(where, "rows"), "row " + std::to_string(row) + " is not a kept candidate" + kept);
    // Points into `j` without a copy, so `j` must stay alive and unchanged until the fields are
    // read.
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
    const TField* f = FindSpringField(key);
    const std::string label = Label(where, key);
    // One unknown key refuses the whole spring, so a misspelt field cannot pass as one left out
    // and quietly stay 0.
    if (f == nullptr) {
      const TField* near = FindSpringFieldIgnoringCase(key);
      Fail(label, near ? std::string("unknown key; did you mean \"") + near->Name + "\"?"
                       : std::string("unknown key (not a field of the spring record)"));
    }
    switch (f->Kind) {
      case TKind::Number:
        if (!v.is_number()) Fail(label, "not a number but " + Found(v));
        SetDouble(&s, *f, v.get<double>());
        break;
      case TKind::Whole: {
        // Read as 64 bits first, so the range is tested before the cast narrows the value:
        // 2147483648 is refused instead of wrapping.
        const auto w = v.is_number() ? WholeFromJson(v) : std::nullopt;
        if (!w || *w < std::numeric_limits<int32_t>::min() ||
            *w > std::numeric_limits<int32_t>::max())
          Fail(label, "not a 32-bit whole number but " + Found(v));
        SetInt(&s, *f, static_cast<int32_t>(*w));
        break;
      }
      case TKind::Flag: {
        // The record's flag is a byte; every byte value is kept as it is.
        const auto w = v.is_boolean()  ? std::optional<int64_t>(v.get<bool>() ? 1 : 0)
                       : v.is_number() ? WholeFromJson(v)
                                       : std::nullopt;
        // Checked before the cast to a byte, which would turn 256 into 0. A JSON true has already
        // become 1 and false 0.
        if (!w || *w < 0 || *w > 255) Fail(label, "must be a byte 0..255, not " + Found(v));
        SetByte(&s, *f, static_cast<uint8_t>(*w));
        break;
      }
      case TKind::Text: {
        if (!v.is_string()) Fail(label, "not a text but " + Found(v));
        // The record gets the text only after the conversion has succeeded.
        TRecString text{};
        if (const auto r = task::MakeRecString(v.get<std::string>(), text)) Fail(label, r->Text);
        StringAt(&s, *f) = text;
        break;
      }
    }
  }
  return s;
}

// A bare spring record has neither key, so AddJson reads it as a task, while SpringFromJson takes
// it as a spring.
bool IsResultJson(const nlohmann::json& j) {
  return j.is_object() && (j.contains("spring") || j.contains("rows"));
}

void TTaskBuilder::AddResult(const nlohmann::json& result, const std::string& where) {
  const auto command = result.find("command");
  // A result without a "command" text counts as another command's, so its spring is taken and not
  // its task.
  const bool same = command != result.end() && command->is_string() &&
                    command->get<std::string>() == CommandName(draft_.Command());
  const auto carried = result.find("task");
  const bool hasTask = carried != result.end() && carried->is_object();
  // The same command again: the task the result was worked from.
  if (same && hasTask && !rowGiven_) {
    // A result's task is in the record's units, whatever --units says.
    resultTask_ = true;
    // Goes through AddJson again, which sets the draft to the record's units and checks every key
    // as for a file. Messages then name the place as "<where>: task".
    AddJson(*carried, where + ": task");
    resultTask_ = false;
    return;
  }
  // Three states: true or false as the carried task says, or empty when it says nothing, which
  // leaves AddSpring to work it out. A value that is neither a flag nor a number counts as false.
  std::optional<bool> own;
  if (hasTask && carried->contains("UseInpTau")) {
    const nlohmann::json& u = carried->at("UseInpTau");
    own = u.is_boolean() ? u.get<bool>() : (u.is_number() && u.get<double>() != 0);
  }
  AddSpring(SpringFromJson(result, row_, where), own);
}

// Walks the input fields and copies those the spring record holds under the same name and kind.
// Where the spring has no usable value, the draft keeps what it had.
void TTaskBuilder::AddSpring(const TSpringRec& spring, std::optional<bool> ownStrength) {
  TInputRec& in = draft_.Record();
  for (const TField& f : InputFields()) {
    const TField* from = FindSpringField(f.Name);
    if (from == nullptr || from->Kind != f.Kind) continue;
    bool present = false;
    switch (f.Kind) {
      case TKind::Number: {
        const double v = GetDouble(&spring, *from);
        // Zero, negative and non-finite figures count as not there, so they are neither copied nor
        // marked as given.
        present = std::isfinite(v) && v > 0;
        if (present) SetDouble(&in, f, v);
        break;
      }
      case TKind::Whole: {
        const int32_t v = GetInt(&spring, *from);
        // 0 means not set. A choice outside its range is passed over without a message: with Low 1
        // and High 3, a 4 is not copied.
        present = v != 0 && (!f.IsChoice() || (v >= f.Low && v <= f.High));
        if (present) SetInt(&in, f, v);
        break;
      }
      case TKind::Text:
        present = GetString(&spring, *from).Length > 0;
        if (present) StringAt(&in, f) = GetString(&spring, *from);
        break;
      // No flag is copied from the spring; UseInpTau is settled after the loop, from the inputs
      // copied here.
      case TKind::Flag: break;
    }
    if (present) draft_.MarkGiven(f.Name);
  }
  // A record does not say where its strength came from: a spring without a
  // strength rule but with its own strength took that one.
  const bool own = ownStrength.value_or(in.InpTau > 0 &&
                                        LibraryStrengthRule(in.Klass_Spring, in.Typ_Spring).Kind ==
                                            TStrengthRuleInfo::TKind::None);
  in.UseInpTau = own ? 1 : 0;
  if (own) draft_.MarkGiven("UseInpTau");
  // What follows adapts the spring to a verification; the other commands take the copied fields as
  // they are.
  if (draft_.Command() != TCommand::Verify) return;
  // The verification adds N_SpireA and N_SpireX to the coils it is given;
  // the spring's own count already holds them.
  const double extra = in.N_SpireA + in.N_SpireX;
  // With 10 coils and 0.5 each for N_SpireA and N_SpireX, extra is 1 and N_Spire becomes 9. The
  // second test keeps the count above zero.
  if (extra > 0 && spring.N_Spire > extra) {
    in.N_Spire = spring.N_Spire - extra;
    draft_.AddNote("N_Spire " + Figure(in.N_Spire) + " taken: the spring's " +
                   Figure(spring.N_Spire) + " coils less N_SpireA " + Figure(in.N_SpireA) +
                   " and N_SpireX " + Figure(in.N_SpireX) + ", which the verification adds again");
  }
  // Written as a negation so that a NaN M0 counts as missing too. With M0 at 0 and M2 at 250, M0
  // becomes 250; it is marked by hand because the loop passed over it.
  if (!(spring.M0 > 0) && spring.M2 > 0) {
    in.M0 = spring.M2;
    draft_.MarkGiven("M0");
    draft_.AddNote("M0 " + Figure(in.M0) +
                   " taken: the spring's largest working moment M2, as it has no M0");
  }
}

}  // namespace torsvit::cli
