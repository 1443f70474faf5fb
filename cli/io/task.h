/* SPDX-License-Identifier: MIT */
// The designer's task as the command reads it: a JSON task file and the
// options on the command line, by the record's own field names, read onto
// a draft of the library's rule book (src/task), which checks them and
// gives the TInputRec the library takes. Only what is JSON's or the
// command's own is decided here.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "rulebook.h"

namespace torsvit::cli {

// Bad input: the message names the key and says what is wrong, in one
// line; Field is the field or key it is about ("" for none), so that a
// door that points at the field takes it from here, not from the text.
struct TInputError : std::runtime_error {
  explicit TInputError(const std::string& text, std::string field = {})
      : std::runtime_error(text), Field(std::move(field)) {}
  explicit TInputError(const task::TRefusal& r) : std::runtime_error(r.Text), Field(r.Field) {}
  std::string Field;
};

// The rule book's names as the command uses them.
using task::CommandByName;
using task::CommandName;
using task::FindField;
using task::FindFieldIgnoringCase;
using task::FindSpringField;
using task::FindSpringFieldIgnoringCase;
using task::GetBool;
using task::GetByte;
using task::GetDouble;
using task::GetInt;
using task::GetString;
using task::InputFields;
using task::KeyFields;
using task::ModeByName;
using task::ModeName;
using task::NearestName;
using task::NumberFromText;
using task::RecStringUtf8;
using task::SetByte;
using task::SetDouble;
using task::SetInt;
using task::SpringFields;
using task::StringAt;
using task::TCommand;
using task::TField;
using task::TKind;
using TStandardTask = task::TKeys;

// The record's fields a task gave, a bit for each in the order of
// InputFields(): a batch asks for them on every line and for every
// candidate, where a set of names cost more than the calculation.
class TGivenFields {
 public:
  TGivenFields() = default;
  explicit TGivenFields(uint64_t bits) : bits_(bits) {}
  // From the rule book's names; a name that is no field of the record
  // (there is none) is left out.
  static TGivenFields Of(const std::set<std::string>& names);
  // The field's place in InputFields(), or kNone for a name that is none.
  static std::size_t IndexOf(std::string_view name);
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  void Add(std::string_view name) { AddAt(IndexOf(name)); }
  void AddAt(std::size_t at) {
    if (at < 64) bits_ |= uint64_t{1} << at;
  }
  bool Has(std::string_view name) const { return HasAt(IndexOf(name)); }
  bool HasAt(std::size_t at) const { return at < 64 && (bits_ >> at & 1) != 0; }
  uint64_t Bits() const { return bits_; }
  bool operator==(const TGivenFields&) const = default;

 private:
  uint64_t bits_ = 0;
};

struct TTask {
  TCommand Command = TCommand::Design;
  int32_t Mode = -1;  // user calculation only
  TInputRec Input{};
  TGivenFields Given;                     // the input fields the task gave
  std::vector<std::string> Notes;         // what the command took on the designer's behalf
  std::vector<task::TRefusal> Warnings;   // inputs typed that the calculation leaves unread
  std::optional<std::string> Save;        // verify and user: parameter file to write, UTF-8
  bool Explain = false;                   // report every trial (design) or test (verify, user)
  TStandardTask Standard;                 // what the standard-based check reads besides the record
  task::TUnits Units = task::TUnits::Si;  // of the numbers typed and of the table shown
};

// The value of a JSON task key as the rule book takes it; `shown` is how
// a message shows it.
task::TValue ValueOfJson(const nlohmann::json& v);

// Throws the refusal, when there is one.
inline void Refused(const std::optional<task::TRefusal>& r) {
  if (r) throw TInputError(*r);
}

class TTaskBuilder {
 public:
  explicit TTaskBuilder(TCommand c);

  // The keys of a task object; `where` names its source in messages (a file
  // name, "line 3"). Besides the input fields and the engineering keys a
  // task may hold "command" (which must name this command), "mode" (user),
  // "save" (verify, user) and "explain".
  void AddJson(const nlohmann::json& task, const std::string& where);
  // One input field or engineering key from the command line; overrides
  // the task file.
  void AddOption(const TField& f, const std::string& raw);
  // The mode and the parameter file to save; label names them in a
  // message ("--mode" when empty).
  void SetMode(std::string_view name, const std::string& label);
  void SetSave(const std::string& path, const std::string& label);
  void SetExplain(bool on) { explain_ = on; }
  // The units of the command line and of the output (--units), before the
  // task file and the options. A task file's numbers are in its own
  // "units", else in the record's (mm, N·mm, N/mm²), never in these;
  // without --units the file's "units" holds for the options and the
  // output too, else the record's units.
  void SetUnits(task::TUnits u) { units_ = u; }
  // The kept candidate taken from a design result (AddJson of a result).
  void SetRow(int row) {
    row_ = row;
    rowGiven_ = true;
  }

  // The task, once every required input is there.
  TTask Finish() const;

 private:
  // A result of design, verify or user (or of load) given as the task: the
  // same command reruns the task it carries; another takes its spring.
  void AddResult(const nlohmann::json& result, const std::string& where);
  // The fields of a spring that the task's command reads as inputs.
  void AddSpring(const TSpringRec& spring, std::optional<bool> ownStrength);
  task::TUnits OptionUnits() const;

  task::TDraft draft_;
  std::optional<std::string> save_;
  bool explain_ = false;
  int row_ = 0;
  bool rowGiven_ = false;
  bool resultTask_ = false;                // reading the task a result carries
  std::optional<task::TUnits> units_;      // --units
  std::optional<task::TUnits> fileUnits_;  // the task file's "units"
};

// Whether a JSON object is a result the command printed (it holds a
// "spring" or design "rows") rather than a task.
bool IsResultJson(const nlohmann::json& j);

// The spring record of a JSON object as --format json prints it: the
// record itself (its fields by name; a field left out is 0), a verify or
// user result (its "spring"), or a design result (the spring of row `row`).
TSpringRec SpringFromJson(const nlohmann::json& j, int row, const std::string& where);

}  // namespace torsvit::cli
