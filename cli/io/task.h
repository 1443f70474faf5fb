/* SPDX-License-Identifier: MIT */
// The designer's task as the command reads it: a JSON task file and the
// options on the command line, by the record's own field names, checked
// and turned into the TInputRec the library takes.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "io/fields.h"
#include "io/standard_task.h"

namespace torsvit::cli {

// Bad input: the message names the key and says what is wrong, in one line.
struct TInputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class TCommand { Design, Verify, User };

const char* CommandName(TCommand c);
std::optional<TCommand> CommandByName(std::string_view name);

// User calculation modes by name: wire 0, pitch 1, coils 2.
std::optional<int32_t> ModeByName(std::string_view name);
const char* ModeName(int32_t mode);

struct TTask {
  TCommand Command = TCommand::Design;
  int32_t Mode = -1;  // user calculation only
  TInputRec Input{};
  std::set<std::string> Given;      // the input fields the task gave
  std::set<std::string> Typed;      // of those, the ones typed as options or task keys
  std::vector<std::string> Notes;   // what the command took on the designer's behalf
  std::optional<std::string> Save;  // verify and user: parameter file to write, UTF-8
  bool Explain = false;             // report every trial (design) or test (verify, user)
  TStandardTask Standard;           // what the standard-based check reads besides the record
};

// The inputs a command cannot do without, in the order they are checked.
// The strength inputs come on top: Klass_Spring and Typ_Spring, or
// InpTau when UseInpTau is 1.
std::vector<const char*> RequiredInputs(TCommand c, int32_t mode);

// The inputs a command does not read: those its calculation works out
// itself (design: the wire, the coils, ...) and those it only carries
// into the record unread. Each with the reason, for a warning.
struct TIgnoredInput {
  const char* Name;
  const char* Why;
};
std::vector<TIgnoredInput> IgnoredInputs(TCommand c, int32_t mode);

// Refuses a task whose strength can never be found: a class and type
// without a rule (class 3 with type 1 or 4), or type 2 with a material
// the library has no table for. The message names the valid choices.
void CheckStrengthChoice(const TInputRec& in);

// A UTF-8 text as a record string in Windows-1251. False with the reason
// when the text is not UTF-8, holds a character the code page lacks, or
// needs more than 255 bytes.
bool MakeRecString(std::string_view utf8, TRecString& out, std::string& problem);

// A record string as UTF-8.
std::string RecStringUtf8(const TRecString& s);

// A finite number from the whole of a text ("1e3", "-2.5"; a point is the
// decimal separator); nullopt otherwise.
std::optional<double> NumberFromText(std::string_view text);

// Why a text that has the form of a number is none a double can hold
// ("is too small for a double (it would read as 0)", "is too large...");
// empty for any other text. The same rule for options and task files.
std::string NumberRangeProblem(std::string_view text);

// The rules a value of an input field keeps, whichever reader found it: a
// finite number that is not negative, a whole number within its choices
// and 32 bits, a text with a Windows-1251 form. Each stores the value or
// throws TInputError naming "where: key" (key alone when where is empty).
void PutDouble(TInputRec& in, const TField& f, double v, std::string_view where,
               std::string_view key);
void PutInt(TInputRec& in, const TField& f, int64_t v, std::string_view where,
            std::string_view key);
void PutString(void* rec, const TField& f, std::string_view utf8, std::string_view where,
               std::string_view key);

// A JSON number written with a fraction or an exponent that is still a
// whole number within 64 bits; nullopt otherwise.
std::optional<int64_t> WholeOfDouble(double d);

// The message for a required input the task left out.
std::string MissingInputText(const char* name);

class TTaskBuilder {
 public:
  explicit TTaskBuilder(TCommand c);

  // The keys of a task object; `where` names its source in messages (a file
  // name, "line 3"). Besides the input fields a task may hold "command"
  // (which must name this command), "mode" (user), "save" (verify, user)
  // and "explain" (design).
  void AddJson(const nlohmann::json& task, const std::string& where);
  // One input field from the command line; overrides the task file.
  void AddOption(const TField& f, const std::string& raw);
  void SetMode(std::string_view name, const std::string& where);
  void SetSave(const std::string& path, const std::string& where);
  void SetExplain(bool on) { task_.Explain = on; }
  // The kept candidate taken from a design result (AddJson of a result).
  void SetRow(int row) {
    row_ = row;
    rowGiven_ = true;
  }
  // One of the standard-based check's keys from the command line.
  void AddStandardOption(const TStandardKey& k, const std::string& raw);

  // The task, once every required input is there.
  TTask Finish() const;

 private:
  void SetField(const TField& f, const nlohmann::json& value, const std::string& where,
                const std::string& key);
  void SetFieldText(const TField& f, const std::string& raw, const std::string& key);

  // A result of design, verify or user (or of load) given as the task: the
  // same command reruns the task it carries; another takes its spring.
  void AddResult(const nlohmann::json& result, const std::string& where);
  // The fields of a spring that the task's command reads as inputs.
  void AddSpring(const TSpringRec& spring, std::optional<bool> ownStrength);

  TTask task_;
  int row_ = 0;
  bool rowGiven_ = false;
};

// The candidate nearest to name (letter case aside) when it is close
// enough to be a misspelling of it, for "did you mean".
std::optional<std::string> NearestName(std::string_view name,
                                       const std::vector<std::string>& candidates);

// Whether a JSON object is a result the command printed (it holds a
// "spring" or design "rows") rather than a task.
bool IsResultJson(const nlohmann::json& j);

// The spring record of a JSON object as --format json prints it: the
// record itself (its fields by name; a field left out is 0), a verify or
// user result (its "spring"), or a design result (the spring of row `row`).
TSpringRec SpringFromJson(const nlohmann::json& j, int row, const std::string& where);

}  // namespace torsvit::cli
