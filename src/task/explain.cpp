// SPDX-License-Identifier: MIT
// What each input means to a designer beyond its one-line meaning: the
// strength each class and type takes, the coils that are added, the coil
// fraction. Worked from the library's own rules, so help, README, report
// and the bindings say what the calculations do.
#include <string>
#include <vector>

#include "calc/spring_math.h"
#include "materials/strength.h"
#include "materials/strength_tables.h"
#include "rulebook.h"
#include "text/cp1251.h"
#include "text/short_number.h"

namespace torsvit::task {

namespace {

// What the pair takes, in a few words: "0.5 × RM of spces001.DBF".
std::string RuleText(int32_t klass, int32_t type) {
  const TStrengthRule r = StrengthRuleOf(klass, type);
  switch (r.Kind) {
    case TStrengthRule::TKind::None: return "no strength (no spring can result)";
    case TStrengthRule::TKind::Fixed: return GeneralNumber(r.Figure) + " N/mm² fixed";
    case TStrengthRule::TKind::Table:
      return GeneralNumber(r.Figure) + " × RM of " + StrengthTables().front().File;
    case TStrengthRule::TKind::Material: {
      std::string shares;
      for (const TType2Material& m : Type2Materials())
        shares += (shares.empty() ? "" : ", ") + GeneralNumber(klass == 1 ? m.Class1 : m.Class2) +
                  " × RM for " + Cp1251ToUtf8(m.Name1251);
      return shares;
    }
  }
  return {};
}

std::string ClassText() {
  std::string out =
      "The class sets the share of the wire's table strength RM (N/mm², by wire diameter) or the "
      "fixed strength the library takes: ";
  for (int32_t klass = 1; klass <= 3; ++klass) {
    out += "class " + std::to_string(klass) + ":";
    for (int32_t type = 1; type <= 4; ++type)
      out += std::string(type == 1 ? " " : "; ") + "type " + std::to_string(type) + " " +
             RuleText(klass, type);
    out += klass < 3 ? ". " : ". ";
  }
  return out + "The allowable stress is then " + GeneralNumber(StressLimit(1.0)) +
         " × strength (0.75 × 0.95), capped at rGhd.";
}

std::string TypeText() {
  std::string materials;
  for (const TType2Material& m : Type2Materials())
    materials += (materials.empty() ? "" : ", ") + std::string("\"") + Cp1251ToUtf8(m.Name1251) +
                 "\" (" + m.File + ")";
  return "Type 1 reads RM from " + std::string(StrengthTables().front().File) +
         " whatever the material; type 2 reads the material's own table, chosen by Mat_Spring, "
         "which must be exactly one of " +
         materials +
         "; types 3 and 4 take fixed figures (see Klass_Spring). Types 1 and 3 also give the "
         "service figure SpringN from ResursN.";
}

// One line for the report's task table: what the input does in this task.
std::string TaskExplanation(const std::string& name, const TInputRec& in) {
  const std::string share = GeneralNumber(StressLimit(1.0));
  if (name == "Mat_Spring")
    return in.Typ_Spring == 2 && !in.UseInpTau ? "type 2 reads the table of this material"
                                               : "read for type 2 only; carried here";
  if (name == "InpTau")
    return in.UseInpTau ? "taken before the library's factors: allowable " + share +
                              " × InpTau, capped at rGhd; not a tensile strength Rm"
                        : "not used: UseInpTau is 0";
  if (name == "rGhd") return "the allowable stress is min(rGhd, " + share + " × strength)";
  if (name == "N_SpireX") return "design adds them to the coils it works out, verify to N_Spire";
  if (name == "N_SpireA") return "verify adds them to N_Spire; the result shows the total";
  if (name == "ScrolBarNs") {
    static const char* const kFraction[] = {"0", "1/4", "1/2", "3/4"};
    const int32_t f = in.ScrolBarNs;
    return f >= 1 && f <= 4 ? std::string("the design's coil count ends on n + ") + kFraction[f - 1]
                            : std::string();
  }
  if (name == "ResursN")
    return in.Typ_Spring == 1 || in.Typ_Spring == 3
               ? "gives the service figure SpringN = round(ResursN/100000 - 1)"
               : "type " + std::to_string(in.Typ_Spring) + " gives no service figure";
  return {};
}

}  // namespace

std::string InputExplanation(const std::string& name, const TInputRec* task) {
  const bool own = task != nullptr && task->UseInpTau != 0;
  if (name == "Klass_Spring" || name == "Typ_Spring") {
    if (task != nullptr)
      return own ? "not used: UseInpTau 1 takes InpTau as the strength"
                 : "class " + std::to_string(task->Klass_Spring) + ", type " +
                       std::to_string(task->Typ_Spring) + ": " +
                       RuleText(task->Klass_Spring, task->Typ_Spring) + "; allowable stress " +
                       GeneralNumber(StressLimit(1.0)) + " × strength, capped at rGhd";
    return name == "Klass_Spring" ? ClassText() : TypeText();
  }
  if (task != nullptr) return TaskExplanation(name, *task);
  if (name == "Mat_Spring")
    return "Read for spring type 2 only, byte for byte (Cyrillic letters; a task typed with "
           "Latin look-alikes or transliterated, \"51HFA-Sh\", is given the exact name, with a "
           "note); other types carry it into the record.";
  if (name == "InpTau")
    return "The strength the library takes before its own factors, used when UseInpTau is 1: "
           "the allowable stress is " +
           GeneralNumber(StressLimit(1.0)) +
           " × InpTau, capped at rGhd. It is not the tensile strength Rm (give Rm for the "
           "EN 13906-3 check).";
  if (name == "rGhd")
    return "The designer's cap on the allowable stress: the library allows min(rGhd, " +
           GeneralNumber(StressLimit(1.0)) + " × strength).";
  if (name == "N_SpireX")
    return "Coils added on top of what the calculation needs: design adds them to the coils it "
           "works out, verify adds them (with N_SpireA) to N_Spire; the spring's N_Spire is the "
           "total.";
  if (name == "N_SpireA")
    return "Coils only verify adds: its N_Spire is N_Spire + N_SpireA + N_SpireX, so the "
           "result shows the total, not the count entered.";
  if (name == "ScrolBarNs")
    return "The design rounds the coil count up to whole coils plus this fraction: 1 → n + 0, "
           "2 → n + 1/4, 3 → n + 1/2, 4 → n + 3/4, which sets where the second leg stands.";
  if (name == "ResursN")
    return "Types 1 and 3 turn it into the service figure SpringN = round(ResursN/100000 - 1); "
           "other types give SpringN 0.";
  return {};
}

const char* Explanation(const TField& f) {
  // Worked once: the rules behind them do not change while a library is
  // loaded, and a host keeps the pointer.
  static const std::vector<std::string> kAll = [] {
    std::vector<std::string> all;
    for (const TField& g : Fields()) all.push_back(InputExplanation(g.Name));
    return all;
  }();
  return kAll[static_cast<std::size_t>(IndexOf(f))].c_str();
}

const char* TextChoice(const TField& f, int index) {
  static const std::vector<std::vector<std::string>> kAll = [] {
    std::vector<std::vector<std::string>> all;
    for (const TField& g : Fields()) all.push_back(TextChoices(g));
    return all;
  }();
  const auto& mine = kAll[static_cast<std::size_t>(IndexOf(f))];
  return index >= 0 && static_cast<std::size_t>(index) < mine.size()
             ? mine[static_cast<std::size_t>(index)].c_str()
             : nullptr;
}

}  // namespace torsvit::task
