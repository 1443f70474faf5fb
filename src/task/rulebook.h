/* SPDX-License-Identifier: MIT */
// The rule book of a spring task, written once for every door (the
// command, its batch and server, the context library, the Python
// package): the fields of TInputRec and the engineering keys with unit,
// meaning, range and the calculations that read or need them; the value
// rules; the strength choice; the inputs a calculation leaves unread; and
// a task draft that applies them all. A refusal is a value with a reason,
// the field and the sentence made from them, never an exception: a door
// takes the field from the refusal, not from the sentence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "torsvit/torsvit.h"

namespace torsvit::task {

// ---- The fields ----------------------------------------------------------

enum class TKind { Number, Whole, Flag, Text };

// The calculations, as bits (the context library's TORSVIT_CALC_*).
enum TCalcBit : uint32_t {
  kDesign = 1,
  kVerify = 2,
  kUserWire = 4,
  kUserPitch = 8,
  kUserCoils = 16,
};
constexpr uint32_t kEveryCalc = 31;

// Which strength a field gives: the class and type that pick a rule
// (needed when UseInpTau is 0) or the designer's own (needed when it is 1).
enum class TStrength { None, Rules, Own };

struct TField {
  const char* Name;
  TKind Kind;
  int32_t Offset;  // in TInputRec; -1 for an engineering key
  const char* Unit;
  const char* Meaning;
  int32_t Low, High;    // a choice among the whole numbers Low to High when Low <= High
  uint32_t RequiredBy;  // TCalcBit of the calculations that cannot do without it
  TStrength Strength;
  // What `torsvit size` takes in its place, as a clause ("size tries every
  // wire of the catalogue"); null when size takes the field by its name.
  const char* SizeTakes;

  bool IsChoice() const { return Low <= High; }
  bool IsKey() const { return Offset < 0; }
};

// The fields of TInputRec in record order, then the engineering keys the
// EN 13906-3 check reads besides the record.
std::span<const TField> Fields();
std::span<const TField> InputFields();  // the record's part
std::span<const TField> KeyFields();    // the engineering keys

const TField* FindField(std::string_view name);
// A field whose name differs only in letter case (for "did you mean").
const TField* FindFieldIgnoringCase(std::string_view name);
// The field's place in Fields(), for the context library's index.
int IndexOf(const TField& f);

// Why calculation `calc` (one TCalcBit) leaves field f unread, or null
// when it reads it (the library's calculation or the EN 13906-3 check of
// its result). The reason of the warning for an input given anyway.
const char* UnreadReason(const TField& f, uint32_t calc);
// The calculations that read f, as TCalcBit.
uint32_t ReadBy(const TField& f);
// The fields calculation `calc` (one TCalcBit) leaves unread, in the
// table's order, with their reason; none for no calculation.
struct TUnreadField {
  const TField* Field;
  std::size_t Index;  // its place in Fields()
  std::string Name;
  const char* Why;
};
std::span<const TUnreadField> UnreadFields(uint32_t calc);

// Why `command` (a command of the torsvit program other than the three
// calculations: "size", "load", ...) has no option for field f: "an input
// of design, verify and user, not of size; size takes its strength from
// ...". The first part from the calculations that read f, the second from
// f.SizeTakes for size.
std::string NotAnOptionOf(const TField& f, std::string_view command);

// The texts a text field takes (Mat_Spring for type 2, Winding); empty
// for any text.
std::vector<std::string> TextChoices(const TField& f);

// Text choice `index` of a field (TextChoices), held for the life of the
// library; null out of range.
const char* TextChoice(const TField& f, int index);

// What input `name` means to a designer beyond its one-line meaning (the
// strength each class and type takes, the coils that are added, ...), ""
// when the meaning says it all. With a task, what it does in that task.
std::string InputExplanation(const std::string& name, const TInputRec* task = nullptr);
// The same without a task, held for the life of the library.
const char* Explanation(const TField& f);

// The fields of TSpringRec by name, for the readers and writers of a
// spring: the same kinds, offsets in TSpringRec (and no choices, no
// calculations: a spring is an answer, not a task).
std::span<const TField> SpringFields();
const TField* FindSpringField(std::string_view name);
const TField* FindSpringFieldIgnoringCase(std::string_view name);

// Typed access to a field of the record its table belongs to, held as
// bytes: the numbers of a packed record are copied, not referenced.
double GetDouble(const void* rec, const TField& f);
int32_t GetInt(const void* rec, const TField& f);
bool GetBool(const void* rec, const TField& f);
uint8_t GetByte(const void* rec, const TField& f);
const TRecString& GetString(const void* rec, const TField& f);
void SetDouble(void* rec, const TField& f, double v);
void SetInt(void* rec, const TField& f, int32_t v);
void SetByte(void* rec, const TField& f, uint8_t v);
TRecString& StringAt(void* rec, const TField& f);

// ---- Units -------------------------------------------------------------------

// The units a task is typed in and a table is shown in: the record's own
// (mm, N, N·mm, N/mm², kg/m³) or inch-pound (in, lbf, lbf·in, psi, lb/in³).
// The record and every JSON output keep the record's units.
enum class TUnits { Si, Us };
std::optional<TUnits> UnitsByName(std::string_view name);  // "si", "us"
const char* UnitsName(TUnits u);

// A kind of quantity by the record's unit for it, with its inch-pound
// unit and how many record units one of that is.
struct TQuantity {
  const char* Kind;  // "length"
  const char* Si;    // "mm"
  const char* Us;    // "in"
  double UsInSi;     // 25.4
};
// A unit that may follow a number ("0.75in", "1500MPa"): its symbol, the
// record unit of its kind, how many record units one of it is.
struct TUnitSymbol {
  const char* Symbol;
  const char* Record;
  double InSi;
};
std::span<const TQuantity> Quantities();
std::span<const TUnitSymbol> UnitSymbols();
// The quantity whose record unit is recordUnit; null for none ("coils",
// "cycles", "").
const TQuantity* QuantityOf(std::string_view recordUnit);
// A symbol as typed; letter case aside when that names one unit only.
const TUnitSymbol* FindUnitSymbol(std::string_view symbol);

// A figure of a field whose record unit is recordUnit, in units u, and
// back; a field of no quantity is the same in both.
double ShownValue(double recordValue, std::string_view recordUnit, TUnits u);
double RecordValue(double shownValue, std::string_view recordUnit, TUnits u);
// The unit units u shows for recordUnit; null for no quantity.
const char* ShownUnit(std::string_view recordUnit, TUnits u);
// "mm or in", "°"; the record unit itself for no quantity.
std::string UnitsOf(std::string_view recordUnit);

// A number with a known unit after it ("0.75in", "3 lbf") for a field of
// record unit recordUnit: the value in the record unit, or the problem
// ("D1 takes a length (mm or in), not a force (lbf)"). Nullopt for a
// text with no unit it knows after a number.
struct TQuantityText {
  std::optional<double> Value;
  std::string Problem;
};
std::optional<TQuantityText> ReadQuantityText(std::string_view text, std::string_view name,
                                              std::string_view recordUnit);
// "D1 takes a length: mm, cm, m or in", for a unit it does not know; ""
// for a field of no quantity.
std::string UnknownUnitText(std::string_view name, std::string_view recordUnit);

// ---- Calculations ----------------------------------------------------------

enum class TCommand { Design, Verify, User };

const char* CommandName(TCommand c);
std::optional<TCommand> CommandByName(std::string_view name);
// User calculation modes by name: wire 0, pitch 1, coils 2.
std::optional<int32_t> ModeByName(std::string_view name);
const char* ModeName(int32_t mode);
// The TCalcBit of a command and mode; 0 for a user task without a mode.
uint32_t CalcOf(TCommand c, int32_t mode);

// The inputs a calculation cannot do without, in the order they are
// checked, and then its strength inputs: InpTau with ownStrength, else
// Klass_Spring and Typ_Spring.
const std::vector<const TField*>& RequiredInputs(uint32_t calc, bool ownStrength);
// The two parts alone: the calculation's own inputs, and the strength
// inputs of either rule.
std::vector<const TField*> CalcInputs(uint32_t calc);
std::vector<const TField*> StrengthInputs(bool ownStrength);

// ---- Refusals --------------------------------------------------------------

// The same numbers as the context library's TORSVIT_TASK_*.
enum class TReason {
  None = 0,
  UnknownField = 1,
  NotANumber = 2,
  TooSmall = 3,
  TooLarge = 4,
  NotFinite = 5,
  Negative = 6,
  NotWhole = 7,
  NotAChoice = 8,
  OutOf32Bits = 9,
  NotZeroOrOne = 10,
  NotAText = 11,
  TextForm = 12,
  TextTooLong = 13,
  Missing = 14,
  NoStrengthRule = 15,
  NoMaterial = 16,
  Conflict = 17,
  Command = 18,
  NotRead = 19,
};

// What was refused (or warned of): the reason, the field or key by its
// name ("" for none), and the sentence, "label: problem", where the label
// names the field as the door showed it ("--D1", "task.json: D1").
struct TRefusal {
  TReason Reason = TReason::None;
  std::string Field;
  std::string Text;
};

// A value or the refusal that stands in its place.
template <class T>
class TStatusOr {
 public:
  TStatusOr(T value) : value_(std::move(value)) {}
  TStatusOr(TRefusal r) : refusal_(std::move(r)) {}
  bool ok() const { return value_.has_value(); }
  const T& value() const { return *value_; }
  T& value() { return *value_; }
  const TRefusal& refusal() const { return refusal_; }
  TRefusal& refusal() { return refusal_; }

 private:
  std::optional<T> value_;
  TRefusal refusal_;
};

// The key of a request to the designer's server that names the units its
// report and drawing show, the page's own ("si" or "us"): apart from the
// task's "units", which its numbers are typed in, as --units is apart
// from a task file's "units". Its JSON answers keep the record's units.
inline constexpr const char* kDisplayUnitsKey = "display_units";
// The display units by name, or the refusal that names the key; `found`
// is the value as the message shows it.
TStatusOr<TUnits> DisplayUnitsByName(std::string_view name, std::string_view found);

// ---- Value rules -----------------------------------------------------------

// A value as a door found it. Number: a number (a JSON float, a C double);
// Whole: a whole number within 64 bits (Number holds it as a double too);
// HugeWhole: a whole number past 64 bits (Number holds it); Flag: true or
// false; Typed: text as a designer types it on the command line, read by
// the number rule for a number field; Text: a text of a task file, taken
// as it is; Null, Object, List: what a task file may hold instead.
// Shown is how a message shows it: the file's own form ("2.5",
// "\"20mm\""); for Typed the draft quotes the text itself.
struct TValue {
  enum class TForm { Number, Whole, HugeWhole, Flag, Typed, Text, Null, Object, List };
  TForm Form = TForm::Number;
  double Number = 0;
  int64_t Whole = 0;
  bool Flag = false;
  std::string Text;
  std::string Shown;

  static TValue OfNumber(double v);
  static TValue OfWhole(int64_t v);
  static TValue OfTyped(std::string_view text);
};

// What a value is, for a message that says what was found instead: "a
// text (\"20mm\")", "true", "null", "an object", "a list", or the number.
std::string Described(const TValue& v);

// A finite number from the whole of a text ("1e3", "-2.5", "+4"; a point
// is the decimal separator); nullopt otherwise.
std::optional<double> NumberFromText(std::string_view text);
// Why a text that has the form of a number is none a double can hold
// ("is too small for a double (it would read as 0)", "is too large for a
// double"), with the reason; nullopt for any other text.
std::optional<TRefusal> NumberRangeProblem(std::string_view text);
// A double that is a whole number within 64 bits; nullopt otherwise.
std::optional<int64_t> WholeOfDouble(double d);

// A UTF-8 text as a record string in Windows-1251, or why it has none
// (Reason TextForm or TextTooLong; Text the problem alone).
std::optional<TRefusal> MakeRecString(std::string_view utf8, TRecString& out);
std::string RecStringUtf8(const TRecString& s);

// A key as a message shows it, "where: key" (key alone when where is
// empty), cut to 60 characters: a key of a task file may be as long as
// the file, and no message grows with its input.
std::string Label(std::string_view where, std::string_view key);

// The candidate nearest to name (letter case aside) when it is close
// enough to be a misspelling of it, for "did you mean".
std::optional<std::string> NearestName(std::string_view name,
                                       const std::vector<std::string>& candidates);

// The one number rule for text as a designer types it, for a field or an
// option of its own (name and unit for the message): a finite number
// ("1e3", "2.5", a point the decimal separator), none too small or too
// large for a double, no unit after it; with notNegative not below 0.
// A number alone is in `units` (converted to the record's unit); a
// number with a unit of the field's kind after it ("0.75in", "3 lbf") is
// in that unit, and one of another kind is refused with the kind the
// field takes.
TStatusOr<double> ReadNumberText(std::string_view text, std::string_view name,
                                 std::string_view unit, std::string_view label,
                                 bool notNegative = true, TUnits units = TUnits::Si);

// The rules of one value alone, for a reader that holds the value itself
// (the batch's quick reader): a number finite and not negative, a whole
// number within the field's choices and 32 bits. Nullopt when it may be
// stored; the refusal names the value by label.
std::optional<TRefusal> CheckNumber(const TField& f, double v, std::string_view label);
std::optional<TRefusal> CheckWhole(const TField& f, int64_t v, std::string_view label);

// ---- The strength choice ---------------------------------------------------

// Nullopt when the record's strength can be found: its own (UseInpTau),
// or a class and type with a rule, and for type 2 a material with a
// table; otherwise the refusal naming the valid choices.
std::optional<TRefusal> CheckStrengthChoice(const TInputRec& in);

// ---- The draft of a task -----------------------------------------------------

// The engineering keys of a task as the EN 13906-3 check takes them.
struct TKeys {
  std::optional<double> Leg1, Leg2;  // mm, from the body to the load point
  std::optional<double> F1, F2;      // N, at Arm
  std::optional<double> Arm;         // mm
  std::optional<double> Arbor;       // mm
  std::optional<double> BodySpace;   // mm
  std::optional<double> Rm;          // N/mm²
  bool ShotPeened = false;
  int32_t Winding = 0;  // 0 not given, 1 left, 2 right
  // Service and method.
  std::optional<double> Temperature;  // °C, may be below 0
  std::optional<double> Frequency;    // Hz
  int32_t Method = 0;                 // 0 en13906, 1 shigley
  // The load's direction, the housing, the legs' bends and their free angle.
  bool Opening = false;                          // the load opens the coils (Load opening)
  std::optional<double> Bore;                    // mm
  std::optional<double> LegRadius1, LegRadius2;  // inner bend radius of each leg, mm
  std::optional<double> LegAngle;                // degrees between the legs, free
  // A named wire grade, by its own name ("EN 10270-1 SH"; "" for none),
  // and which of the library's inputs the draft took from it.
  std::string Material;
  bool EFromGrade = false, RoFromGrade = false;
  // The designer's own tolerances, each ± (mm, coils, degrees).
  std::optional<double> TolWire, TolDe, TolCoils, TolLeg, TolLegAngle;
};

// An engineering key (a field of KeyFields) from a value, into k.
std::optional<TRefusal> SetKey(TKeys& k, const TField& f, const TValue& v, std::string_view label,
                               TUnits units = TUnits::Si);

// The rules between the keys: a force needs its arm, and a moment and its
// force are not both given; a force at its arm becomes the moment the
// library reads (M1 = F1·Arm), marked given.
std::optional<TRefusal> ForcesToMoments(const TKeys& k, TInputRec& in,
                                        std::set<std::string>& given);

// A task finished: the record the calculation takes, the engineering
// keys, the inputs given (and of those, the ones the designer typed, not
// taken from a spring), what the draft took on the designer's behalf,
// and the warnings of inputs typed that the calculation does not read.
struct TTask {
  TCommand Command = TCommand::Design;
  int32_t Mode = -1;
  TInputRec Input{};
  TKeys Keys;
  std::set<std::string> Given;  // fields of the record
  std::set<std::string> Typed;
  std::set<std::string> KeysGiven;  // engineering keys
  std::vector<std::string> Notes;
  std::vector<TRefusal> Warnings;  // Reason NotRead
};

class TDraft {
 public:
  explicit TDraft(TCommand c, int32_t mode = -1);

  TCommand Command() const { return task_.Command; }
  int32_t Mode() const { return task_.Mode; }
  void SetMode(int32_t mode) { task_.Mode = mode; }
  // The units of the numbers set after it (the record's units until then).
  void SetUnits(TUnits u) { units_ = u; }
  TUnits Units() const { return units_; }

  // Field or key `name` from a value; `label` names it in the message
  // (name alone when empty). Nullopt when taken; the refusal otherwise,
  // and the field keeps what it held. A field of the record counts as
  // given and typed.
  std::optional<TRefusal> Set(std::string_view name, const TValue& v, std::string_view label = {});
  // A field of the record taken from a spring (given, not typed): no
  // value rules, the spring's own figures.
  TInputRec& Record() { return task_.Input; }
  const TInputRec& Record() const { return task_.Input; }
  void MarkGiven(std::string_view name) { task_.Given.emplace(name); }
  bool Given(std::string_view name) const {
    return task_.Given.count(std::string(name)) != 0 ||
           task_.KeysGiven.count(std::string(name)) != 0;
  }
  void AddNote(std::string note) { task_.Notes.push_back(std::move(note)); }
  const TKeys& Keys() const { return task_.Keys; }

  // The task once every required input is there, the keys agree and the
  // strength can be found; the refusal otherwise. Every missing input is
  // named at once, so that one run shows them all.
  TStatusOr<TTask> Finish() const;

 private:
  std::optional<TRefusal> SetField(const TField& f, const TValue& v, const std::string& label);

  TTask task_;
  TUnits units_ = TUnits::Si;
};

// The sentence for a required input left out, by the draft's wording.
std::string MissingInputText(const TField& f);

// The warning of an input typed that the calculation leaves unread.
std::string UnreadText(const TField& f, TCommand c, int32_t mode, const char* why);

// ---- A record a host filled itself ------------------------------------------

// The rules a bare record can show for calculation calc (one TCalcBit):
// every number finite and not negative; the choices 0 (not given) or
// within them; flags 0 or 1; each required input above 0.0001 (a whole
// number not 0); the strength choice. Nullopt when it keeps them all.
// An rGhd of 0.0001 or less passes: the calculations answer it with a
// code of their own, "no allowable stress", and every door shows that.
// A draft's Finish applies the same to the record it makes.
std::optional<TRefusal> CheckRecord(const TInputRec& in, uint32_t calc);

// The warnings of inputs typed that calculation (command, mode) leaves
// unread, in the order of the field table.
std::vector<TRefusal> UnreadWarnings(const std::set<std::string>& typed, TCommand c, int32_t mode);
// The same for the fields typed as bits of their places in Fields().
std::vector<TRefusal> UnreadWarnings(uint64_t typed, TCommand c, int32_t mode);

}  // namespace torsvit::task
