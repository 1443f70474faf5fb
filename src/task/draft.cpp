// SPDX-License-Identifier: MIT
// The task draft: each value set by the field's rules, then the task
// finished by the rules between the fields.
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "materials/grades.h"
#include "materials/strength.h"
#include "materials/strength_tables.h"
#include "rulebook.h"
#include "text/short_number.h"

namespace torsvit::task {

namespace {

constexpr double kAbsoluteZero = -273.15;  // °C

using TForm = TValue::TForm;

TRefusal Refuse(TReason r, const TField& f, const std::string& label, const std::string& problem) {
  return {r, f.Name, label + ": " + problem};
}

// A whole number, however large: in range or not, it is no "not whole".
bool IsWholeText(std::string_view t) {
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) t.remove_prefix(1);
  return !t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos;
}

std::optional<int64_t> WholeFromText(std::string_view t) {
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  int64_t v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec != std::errc{} || r.ptr != t.data() + t.size() || t.empty()) return std::nullopt;
  return v;
}

// "20xx", "90 grad": a number with a unit after it that no quantity
// has, or any unit after a count; what the field takes instead.
std::string UnitHint(std::string_view name, std::string_view unit, std::string_view raw) {
  // A number in full ("1e5", or one past a double's range) has no unit to
  // point at.
  if (NumberFromText(raw) || NumberRangeProblem(raw)) return {};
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
  // "0x10": a hexadecimal number, no unit.
  if ((rest.front() == 'x' || rest.front() == 'X') && raw.substr(digits, i - digits) == "0" &&
      rest.size() > 1 &&
      rest.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string_view::npos)
    return ": a hexadecimal number is not read; give it in decimal";
  if (unit.empty()) return ": the value takes no unit; give the number alone (" + number + ")";
  const std::string takes = UnknownUnitText(name, unit);
  if (takes.empty())
    return ": " + std::string(name) + " is a number of " + std::string(unit) +
           " and takes no unit; give the number alone (" + number + ")";
  return ": \"" + std::string(rest) + "\" is no unit torsvit reads; " + takes;
}

// A number from any form, or why there is none.
// A number of a task file is in the task's units. A text is no number
// there, with its unit or without: a file says its units once ("units"),
// and every door that reads files (the Python package among them) keeps
// to JSON's numbers.
TStatusOr<double> NumberOf(const TField& f, const TValue& v, const std::string& label,
                           TUnits units) {
  switch (v.Form) {
    case TForm::Number:
    case TForm::Whole:
    case TForm::HugeWhole: break;
    case TForm::Typed: {
      auto n = ReadNumberText(v.Text, f.Name, f.Unit, label, false, units);
      if (!n.ok()) n.refusal().Field = f.Name;
      return n;
    }
    case TForm::Text:
      if (const auto q = ReadQuantityText(v.Text, f.Name, f.Unit))
        return Refuse(TReason::NotANumber, f, label,
                      "not a number but " + Described(v) +
                          (q->Value ? ": a task file gives the number alone, in the units its "
                                      "\"units\" key names (" +
                                          UnitsOf(f.Unit) + ")"
                                    : ": " + q->Problem));
      [[fallthrough]];
    default:
      return Refuse(TReason::NotANumber, f, label,
                    "not a number but " + Described(v) +
                        (v.Form == TForm::Text ? UnitHint(f.Name, f.Unit, v.Text) : std::string()));
  }
  return RecordValue(v.Number, f.Unit, units);
}

// The rule of every number of a task: finite, and not negative, as the
// library would read a negative value as absent and a sign typed by
// mistake should not pass for "not given".
std::optional<TRefusal> NumberRule(const TField& f, double d, std::string_view label0) {
  const std::string label(label0);
  if (!std::isfinite(d)) return Refuse(TReason::NotFinite, f, label, "not a finite number");
  if (d < 0) return Refuse(TReason::Negative, f, label, "must not be negative");
  return std::nullopt;
}

std::optional<TRefusal> WholeRule(const TField& f, int64_t v, std::string_view label0) {
  const std::string label(label0);
  if (f.IsChoice() && (v < f.Low || v > f.High))
    return Refuse(TReason::NotAChoice, f, label,
                  "must be a whole number from " + std::to_string(f.Low) + " to " +
                      std::to_string(f.High) + ", not " + std::to_string(v));
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    return Refuse(TReason::OutOf32Bits, f, label, "out of range for a 32-bit whole number");
  return std::nullopt;
}

TStatusOr<int64_t> WholeOf(const TField& f, const TValue& v, const std::string& label) {
  const auto outOfRange = [&] {
    return Refuse(TReason::OutOf32Bits, f, label,
                  v.Shown + " is out of range for a 32-bit whole number");
  };
  switch (v.Form) {
    case TForm::Whole: return v.Whole;
    case TForm::HugeWhole: return outOfRange();
    case TForm::Number: {
      if (const auto w = WholeOfDouble(v.Number)) return *w;
      if (std::isfinite(v.Number) && std::trunc(v.Number) == v.Number) return outOfRange();
      return Refuse(TReason::NotWhole, f, label, "not a whole number but " + Described(v));
    }
    case TForm::Typed: {
      // A whole number may be written as a task file may write it, "1e3"
      // as well as "1000".
      auto w = WholeFromText(v.Text);
      const double d = NumberFromText(v.Text).value_or(0.5);
      // A number too large for a double is whole, as every double past 2^53.
      const auto range = NumberRangeProblem(v.Text);
      const bool tooLarge = range && range->Reason == TReason::TooLarge;
      const bool whole = IsWholeText(v.Text) || std::trunc(d) == d || tooLarge;
      if (!w) w = WholeOfDouble(d);
      if (!w && whole) return outOfRange();
      if (!w) return Refuse(TReason::NotWhole, f, label, v.Shown + " is not a whole number");
      return *w;
    }
    default: return Refuse(TReason::NotWhole, f, label, "not a whole number but " + Described(v));
  }
}

TStatusOr<bool> FlagOf(const TField& f, const TValue& v, const std::string& label) {
  if (v.Form == TForm::Typed) {
    const std::string& t = v.Text;
    if (t == "1" || t == "true" || t == "yes") return true;
    if (t == "0" || t == "false" || t == "no") return false;
    return Refuse(TReason::NotZeroOrOne, f, label, "must be 0 or 1, not " + v.Shown);
  }
  if (v.Form == TForm::Flag) return v.Flag;
  std::optional<int64_t> w;
  if (v.Form == TForm::Whole) w = v.Whole;
  if (v.Form == TForm::Number) w = WholeOfDouble(v.Number);
  if (w && (*w == 0 || *w == 1)) return *w == 1;
  return Refuse(TReason::NotZeroOrOne, f, label,
                "must be 0 or 1 (or false or true), not " + Described(v));
}

TStatusOr<std::string> TextOf(const TField& f, const TValue& v, const std::string& label) {
  if (v.Form == TForm::Typed || v.Form == TForm::Text) return v.Text;
  return Refuse(TReason::NotAText, f, label, "not a text but " + Described(v));
}

std::optional<double>* NumberSlot(TKeys& k, std::string_view name) {
  if (name == "Leg1") return &k.Leg1;
  if (name == "Leg2") return &k.Leg2;
  if (name == "F1") return &k.F1;
  if (name == "F2") return &k.F2;
  if (name == "Arm") return &k.Arm;
  if (name == "Arbor") return &k.Arbor;
  if (name == "BodySpace") return &k.BodySpace;
  if (name == "Rm") return &k.Rm;
  if (name == "Temperature") return &k.Temperature;
  if (name == "Frequency") return &k.Frequency;
  if (name == "Bore") return &k.Bore;
  if (name == "LegRadius1") return &k.LegRadius1;
  if (name == "LegRadius2") return &k.LegRadius2;
  if (name == "LegAngle") return &k.LegAngle;
  if (name == "TolWire") return &k.TolWire;
  if (name == "TolDe") return &k.TolDe;
  if (name == "TolCoils") return &k.TolCoils;
  if (name == "TolLeg") return &k.TolLeg;
  if (name == "TolLegAngle") return &k.TolLegAngle;
  return nullptr;
}

// The meaning of a field up to its first explanation, for a list.
std::string ShortMeaning(const TField& f) {
  const std::string_view m = f.Meaning;
  return std::string(m.substr(0, std::min(m.find(';'), m.size())));
}

std::string UnitPart(const TField& f) {
  return *f.Unit != '\0' ? std::string(", ") + f.Unit : std::string();
}

}  // namespace

TStatusOr<double> ReadNumberText(std::string_view text, std::string_view name,
                                 std::string_view unit, std::string_view label, bool notNegative,
                                 TUnits units) {
  const std::string shown = "\"" + std::string(text) + "\"";
  const auto refuse = [&](TReason r, const std::string& problem) {
    return TRefusal{r, std::string(name), std::string(label) + ": " + problem};
  };
  if (const auto range = NumberRangeProblem(text))
    return refuse(range->Reason, shown + " " + range->Text);
  auto n = NumberFromText(text);
  if (n) {
    n = RecordValue(*n, unit, units);
  } else if (const auto q = ReadQuantityText(text, name, unit)) {
    // A unit typed with the number decides, whatever the task's units.
    if (!q->Value) return refuse(TReason::NotANumber, shown + ": " + q->Problem);
    n = q->Value;
  } else {
    std::string hint = UnitHint(name, unit, text);
    if (hint.empty() && text.find(',') != std::string_view::npos)
      hint = " (the decimal separator is a point)";
    return refuse(TReason::NotANumber, shown + " is not a number" + hint);
  }
  if (notNegative && *n < 0) return refuse(TReason::Negative, "must not be negative");
  return *n;
}

std::optional<TRefusal> CheckNumber(const TField& f, double v, std::string_view label) {
  return NumberRule(f, v, label);
}

std::optional<TRefusal> CheckWhole(const TField& f, int64_t v, std::string_view label) {
  return WholeRule(f, v, label);
}

std::string Described(const TValue& v) {
  switch (v.Form) {
    case TForm::Text: return "a text (" + v.Shown + ")";
    case TForm::Flag: return v.Flag ? "true" : "false";
    case TForm::Null: return "null";
    case TForm::Object: return "an object";
    case TForm::List: return "a list";
    default: return v.Shown;
  }
}

TDraft::TDraft(TCommand c, int32_t mode) {
  task_.Command = c;
  task_.Mode = c == TCommand::User ? mode : -1;
}

std::optional<TRefusal> TDraft::Set(std::string_view name, const TValue& v,
                                    std::string_view label) {
  const std::string shown = label.empty() ? Label("", name) : std::string(label);
  const TField* f = FindField(name);
  if (f == nullptr) {
    std::string hint;
    if (const TField* near = FindFieldIgnoringCase(name)) {
      hint = std::string("; did you mean \"") + near->Name + "\"?";
    } else {
      std::vector<std::string> names;
      for (const TField& g : Fields()) names.emplace_back(g.Name);
      if (const auto close = NearestName(name, names)) hint = "; did you mean \"" + *close + "\"?";
    }
    return TRefusal{TReason::UnknownField, std::string(name),
                    shown + ": unknown key" +
                        (hint.empty() ? " (not a field of the task this command reads)" : hint)};
  }
  auto refused = f->IsKey() ? SetKey(task_.Keys, *f, v, shown, units_) : SetField(*f, v, shown);
  if (refused) return refused;
  if (f->IsKey()) {
    task_.KeysGiven.insert(f->Name);
  } else {
    task_.Given.insert(f->Name);
    task_.Typed.insert(f->Name);
  }
  return std::nullopt;
}

std::optional<TRefusal> TDraft::SetField(const TField& f, const TValue& v,
                                         const std::string& label) {
  TInputRec& in = task_.Input;
  switch (f.Kind) {
    case TKind::Number: {
      const auto d = NumberOf(f, v, label, units_);
      if (!d.ok()) return d.refusal();
      if (auto r = NumberRule(f, d.value(), label)) return r;
      SetDouble(&in, f, d.value());
      return std::nullopt;
    }
    case TKind::Whole: {
      const auto w = WholeOf(f, v, label);
      if (!w.ok()) return w.refusal();
      if (auto r = WholeRule(f, w.value(), label)) return r;
      SetInt(&in, f, static_cast<int32_t>(w.value()));
      return std::nullopt;
    }
    case TKind::Flag: {
      const auto b = FlagOf(f, v, label);
      if (!b.ok()) return b.refusal();
      SetByte(&in, f, b.value() ? 1 : 0);
      return std::nullopt;
    }
    case TKind::Text: {
      const auto t = TextOf(f, v, label);
      if (!t.ok()) return t.refusal();
      TRecString s{};
      if (auto r = MakeRecString(t.value(), s)) return Refuse(r->Reason, f, label, r->Text);
      StringAt(&in, f) = s;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<TRefusal> SetKey(TKeys& k, const TField& f, const TValue& v, std::string_view label0,
                               TUnits units) {
  const std::string label(label0);
  // No table of the grades' figures has been found published, and a grade
  // without its figures would be a band made up.
  if (std::string_view(f.Name) == "Grade")
    return Refuse(TReason::NotAChoice, f, label,
                  "no tolerance grade is offered: the grades' published tables of torsion "
                  "spring tolerances were not found (data/tolerances/SOURCES.md); give the "
                  "tolerances themselves with TolWire, TolDe, TolCoils, TolLeg and TolLegAngle");
  if (auto* slot = NumberSlot(k, f.Name)) {
    const auto d = NumberOf(f, v, label, units);
    if (!d.ok()) return d.refusal();
    // A temperature may lie below 0 °C, though not below absolute zero.
    if (std::string_view(f.Name) == "Temperature") {
      if (!std::isfinite(d.value()))
        return Refuse(TReason::NotFinite, f, label, "not a finite number");
      if (d.value() < kAbsoluteZero)
        return Refuse(TReason::TooSmall, f, label, "lies below absolute zero (-273.15 °C)");
    } else if (auto r = NumberRule(f, d.value(), label)) {
      return r;
    }
    *slot = d.value();
    return std::nullopt;
  }
  if (f.Kind == TKind::Flag) {
    const auto b = FlagOf(f, v, label);
    if (!b.ok()) return b.refusal();
    k.ShotPeened = b.value();
    return std::nullopt;
  }
  if (std::string_view(f.Name) == "Method") {
    if (v.Form != TForm::Typed && v.Form != TForm::Text)
      return Refuse(TReason::NotAText, f, label,
                    "must be \"en13906\" or \"shigley\", not " + v.Shown);
    if (v.Text == "en13906" || v.Text == "shigley") {
      k.Method = v.Text == "shigley" ? 1 : 0;
      return std::nullopt;
    }
    return Refuse(TReason::NotAChoice, f, label,
                  "must be \"en13906\" or \"shigley\", not \"" + v.Text + "\"");
  }
  if (std::string_view(f.Name) == "Load") {
    if (v.Form != TForm::Typed && v.Form != TForm::Text)
      return Refuse(TReason::NotAText, f, label,
                    "must be \"closing\" or \"opening\", not " + v.Shown);
    if (v.Text != "closing" && v.Text != "opening")
      return Refuse(TReason::NotAChoice, f, label,
                    "must be \"closing\" or \"opening\", not \"" + v.Text + "\"");
    k.Opening = v.Text == "opening";
    return std::nullopt;
  }
  if (std::strcmp(f.Name, "Material") == 0) {
    if (v.Form != TForm::Typed && v.Form != TForm::Text)
      return Refuse(TReason::NotAText, f, label, "not a grade's name but " + Described(v));
    const TGradeFound g = FindGrade(v.Text);
    if (g.Grade == nullptr) return Refuse(TReason::NoMaterial, f, label, g.Problem);
    k.Material = g.Grade->Name;
    return std::nullopt;
  }
  // Winding: one of its two words.
  if (v.Form != TForm::Typed && v.Form != TForm::Text)
    return Refuse(TReason::NotAText, f, label, "must be \"left\" or \"right\", not " + v.Shown);
  if (v.Text == "left")
    k.Winding = 1;
  else if (v.Text == "right")
    k.Winding = 2;
  else
    return Refuse(TReason::NotAChoice, f, label,
                  "must be \"left\" or \"right\", not \"" + v.Text + "\"");
  return std::nullopt;
}

std::vector<TRefusal> UnreadWarnings(const std::set<std::string>& typed, TCommand c, int32_t mode) {
  std::vector<TRefusal> out;
  const uint32_t calc = CalcOf(c, mode);
  for (const TUnreadField& u : UnreadFields(calc))
    if (typed.count(u.Name) != 0)
      out.push_back({TReason::NotRead, u.Name, UnreadText(*u.Field, c, mode, u.Why)});
  return out;
}

std::vector<TRefusal> UnreadWarnings(uint64_t typed, TCommand c, int32_t mode) {
  std::vector<TRefusal> out;
  for (const TUnreadField& u : UnreadFields(CalcOf(c, mode)))
    if (u.Index < 64 && (typed & (uint64_t{1} << u.Index)) != 0)
      out.push_back({TReason::NotRead, u.Name, UnreadText(*u.Field, c, mode, u.Why)});
  return out;
}

std::string MissingInputText(const TField& f) {
  return std::string(f.Name) + ": missing required input (" + f.Meaning + UnitPart(f) +
         "); give --" + f.Name + " or \"" + f.Name + "\" in the task";
}

std::string UnreadText(const TField& f, TCommand c, int32_t mode, const char* why) {
  return std::string(f.Name) + " is ignored by " + CommandName(c) +
         (c == TCommand::User ? std::string(" --mode ") + ModeName(mode) : std::string()) + ": " +
         why;
}

std::optional<TRefusal> ForcesToMoments(const TKeys& k, TInputRec& in,
                                        std::set<std::string>& given) {
  const struct {
    const char* Force;
    const char* Moment;
    const std::optional<double>& F;
    double& M;
  } pairs[] = {{"F1", "M1", k.F1, in.M1}, {"F2", "M2", k.F2, in.M2}};
  for (const auto& p : pairs) {
    if (!p.F) continue;
    if (given.count(p.Moment) != 0)
      return TRefusal{TReason::Conflict, p.Force,
                      std::string(p.Force) + ": the task gives both the moment " + p.Moment +
                          " and its force " + p.Force + "; give one of them"};
    if (!k.Arm)
      return TRefusal{TReason::Missing, "Arm",
                      std::string(p.Force) + ": a force needs its lever arm; give Arm (mm)"};
    p.M = *p.F * *k.Arm;
    given.insert(p.Moment);
  }
  if (k.Arm && !k.F1 && !k.F2)
    return TRefusal{TReason::Conflict, "Arm",
                    "Arm: a lever arm without a force; give F1 or F2 with it"};
  return std::nullopt;
}

namespace {

// The library's E and Ro from the named grade where the task gives none:
// E at the task's wire, or the grade's one E when no wire is known yet
// (a design) and the grade has one for every diameter.
void TakeGradeInputs(TTask& task) {
  if (task.Keys.Material.empty()) return;
  const TGrade* g = FindGrade(task.Keys.Material).Grade;
  if (g == nullptr) return;
  TInputRec& in = task.Input;
  const bool pitch = task.Command == TCommand::User && task.Mode == TORSVIT_USER_MODE_PITCH;
  const double wire = pitch ? in.T - in.Clearance : in.Dpr1;
  const bool wireKnown = task.Command != TCommand::Design && wire > 0;
  if (task.Given.count("E") == 0 && (wireKnown || !GradeModulusVaries(*g))) {
    in.E = GradeE(*g, wireKnown ? wire : 1.0);
    task.Given.insert("E");
    task.Keys.EFromGrade = true;
    task.Notes.push_back("E " + GeneralNumber(in.E) + " N/mm² of " + g->Name);
  }
  if (task.Given.count("Ro") == 0 && g->Density > 0) {
    in.Ro = g->Density;
    task.Given.insert("Ro");
    task.Keys.RoFromGrade = true;
    task.Notes.push_back("Ro " + GeneralNumber(in.Ro) + " kg/m³ of " + g->Name);
  }
}

// A type-2 material name typed with Latin look-alike letters or in a
// transliteration ("51HFA-Sh", "51XFA-Ш") is the one material it spells:
// the record takes the exact name, and a note says so.
void TakeType2Name(TTask& task) {
  TInputRec& in = task.Input;
  if (in.UseInpTau ||
      StrengthRuleOf(in.Klass_Spring, in.Typ_Spring).Kind != TStrengthRule::TKind::Material)
    return;
  const std::string_view typed(reinterpret_cast<const char*>(in.Mat_Spring.Chars),
                               in.Mat_Spring.Length);
  if (Type2TableOf(typed) != nullptr) return;
  const TStrengthTable* t = Type2TableSpelt(typed);
  if (t == nullptr) return;
  TRecString exact{};
  exact.Length = static_cast<uint8_t>(t->Material1251.size());
  std::memcpy(exact.Chars, t->Material1251.data(), t->Material1251.size());
  task.Notes.push_back("Mat_Spring \"" + RecStringUtf8(in.Mat_Spring) + "\" taken as \"" +
                       t->Material + "\"");
  in.Mat_Spring = exact;
}

}  // namespace

TStatusOr<TTask> TDraft::Finish() const {
  if (task_.Command == TCommand::User && CalcOf(task_.Command, task_.Mode) == 0)
    return TRefusal{TReason::Command, "mode",
                    "mode: missing; give --mode wire, pitch or coils (or \"mode\" in the task)"};
  const uint32_t calc = CalcOf(task_.Command, task_.Mode);
  TTask task = task_;
  if (auto r = ForcesToMoments(task.Keys, task.Input, task.Given)) return *r;
  TakeGradeInputs(task);
  TakeType2Name(task);
  // Every input that is missing at once, so that one run shows them all.
  std::vector<const TField*> absent;
  for (const TField* f : RequiredInputs(calc, task.Input.UseInpTau != 0))
    if (task.Given.count(f->Name) == 0) absent.push_back(f);
  // One missing input keeps the words scripts and hosts already match.
  if (absent.size() == 1 && !task.Keys.Material.empty() &&
      std::strcmp(absent.front()->Name, "E") == 0)
    return TRefusal{TReason::Missing, "E",
                    MissingInputText(*absent.front()) + " (the E of " + task.Keys.Material +
                        " depends on the wire, which design picks)"};
  if (absent.size() == 1)
    return TRefusal{TReason::Missing, absent.front()->Name, MissingInputText(*absent.front())};
  if (!absent.empty()) {
    std::string missing;
    for (const TField* f : absent)
      missing += std::string(missing.empty() ? "" : "; ") + f->Name + " (" + ShortMeaning(*f) +
                 UnitPart(*f) + ")";
    const std::string command = CommandName(task.Command);
    return TRefusal{TReason::Missing, absent.front()->Name,
                    command + ": missing required inputs: " + missing +
                        "; give each as --NAME VALUE or as a key of the task (torsvit " + command +
                        " --help)"};
  }
  // A required figure given as 0 is no more given than one left out, and
  // the class, type and material must give a strength.
  if (auto r = CheckRecord(task.Input, calc)) return *r;
  task.Warnings = UnreadWarnings(task.Typed, task.Command, task.Mode);
  return task;
}

}  // namespace torsvit::task
