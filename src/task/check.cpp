// SPDX-License-Identifier: MIT
// The rules between the record's fields: the strength choice, and the
// check of a record a host filled itself.
#include <cmath>
#include <string>

#include "materials/strength.h"
#include "materials/strength_tables.h"
#include "rulebook.h"
#include "text/cp1251.h"
#include "text/short_number.h"

namespace torsvit::task {

namespace {

// The class and type pairs that have a rule, for a message.
std::string ValidPairs() {
  std::string out;
  for (int32_t klass = 1; klass <= 3; ++klass) {
    std::string types;
    for (int32_t type = 1; type <= 4; ++type)
      if (StrengthRuleOf(klass, type).Kind != TStrengthRule::TKind::None)
        types += (types.empty() ? "" : ", ") + std::to_string(type);
    out += (out.empty() ? "" : "; ") + std::string("class ") + std::to_string(klass) +
           " with type " + types;
  }
  return out;
}

}  // namespace

std::optional<TRefusal> CheckStrengthChoice(const TInputRec& in) {
  if (in.UseInpTau) return std::nullopt;
  const TStrengthRule rule = StrengthRuleOf(in.Klass_Spring, in.Typ_Spring);
  if (rule.Kind == TStrengthRule::TKind::None)
    return TRefusal{TReason::NoStrengthRule, "Klass_Spring",
                    "Klass_Spring " + std::to_string(in.Klass_Spring) + " with Typ_Spring " +
                        std::to_string(in.Typ_Spring) +
                        ": the library has no strength for this pair, so no calculation can "
                        "give a spring; choose " +
                        ValidPairs() + ", or give your own strength with --UseInpTau 1 --InpTau N"};
  if (rule.Kind != TStrengthRule::TKind::Material) return std::nullopt;
  const std::string_view name(reinterpret_cast<const char*>(in.Mat_Spring.Chars),
                              in.Mat_Spring.Length);
  std::string known;
  for (const TType2Material& m : Type2Materials()) {
    if (m.Name1251 == name) return std::nullopt;
    known += (known.empty() ? "\"" : ", \"") + Cp1251ToUtf8(m.Name1251) + "\"";
  }
  const TStrengthTable* near = Type2TableNear(name);
  return TRefusal{TReason::NoMaterial, "Mat_Spring",
                  "Mat_Spring \"" + RecStringUtf8(in.Mat_Spring) +
                      "\": spring type 2 takes its strength from the material's own table, and "
                      "the library has one for " +
                      known + " only (written exactly so, in Cyrillic letters)" +
                      (near != nullptr ? std::string("; did you mean \"") + near->Material + "\"?"
                                       : std::string())};
}

std::optional<TRefusal> CheckRecord(const TInputRec& in, uint32_t calc) {
  for (const TField& f : InputFields()) {
    // The name becomes a text only for a refusal, not for every field of
    // every record a batch checks.
    const char* const name = f.Name;
    switch (f.Kind) {
      case TKind::Number: {
        const double v = GetDouble(&in, f);
        if (!std::isfinite(v))
          return TRefusal{TReason::NotFinite, name, std::string(name) + ": not a finite number"};
        if (v < 0)
          return TRefusal{TReason::Negative, name, std::string(name) + ": must not be negative"};
        break;
      }
      case TKind::Whole: {
        // 0 is a choice not made; the required ones are looked for below.
        const int32_t v = GetInt(&in, f);
        if (f.IsChoice() && v != 0 && (v < f.Low || v > f.High))
          return TRefusal{TReason::NotAChoice, name,
                          std::string(name) + ": must be a whole number from " +
                              std::to_string(f.Low) + " to " + std::to_string(f.High) + ", not " +
                              std::to_string(v)};
        break;
      }
      case TKind::Flag: {
        const uint8_t v = GetByte(&in, f);
        if (v > 1)
          return TRefusal{TReason::NotZeroOrOne, name,
                          std::string(name) + ": must be 0 or 1, not " + std::to_string(v)};
        break;
      }
      case TKind::Text: break;  // every length byte and every byte fits the record
    }
  }
  // The calculations take a figure of 0.0001 or less for one not given.
  for (const TField* f : RequiredInputs(calc, in.UseInpTau != 0)) {
    // An allowable stress of 0.0001 or less is the calculations' own
    // answer, "no allowable stress", with a code of its own at every door.
    if (f->Offset == static_cast<int32_t>(offsetof(TInputRec, rGhd))) continue;
    const bool absent =
        f->Kind == TKind::Number ? !(GetDouble(&in, *f) > 0.0001) : GetInt(&in, *f) == 0;
    if (absent)
      return TRefusal{TReason::Missing, f->Name,
                      std::string(f->Name) + ": missing required input (" + f->Meaning +
                          (*f->Unit != '\0' ? std::string(", ") + f->Unit : std::string()) +
                          (f->Kind == TKind::Number
                               ? "); the record holds " + GeneralNumber(GetDouble(&in, *f)) +
                                     ", and a required input must be above 0.0001"
                               : std::string("); the record holds 0, which is no choice"))};
  }
  return CheckStrengthChoice(in);
}

}  // namespace torsvit::task
