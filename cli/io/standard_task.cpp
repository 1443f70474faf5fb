// SPDX-License-Identifier: MIT
#include "io/standard_task.h"

#include <cmath>

#include "io/jsontext.h"
#include "io/task.h"

namespace torsvit::cli {

namespace {

constexpr TStandardKey kKeys[] = {
    {"Leg1", "mm", "first leg, from the body to its load point (EN 13906-3 check)"},
    {"Leg2", "mm", "second leg, from the body to its load point (EN 13906-3 check)"},
    {"F1", "N", "force at the arm instead of M1 (M1 = F1·Arm)"},
    {"F2", "N", "force at the arm instead of M2 (M2 = F2·Arm)"},
    {"Arm", "mm", "lever arm of F1 and F2"},
    {"Arbor", "mm", "arbor (mandrel) diameter; the wound-up spring must leave 1.1 × of it"},
    {"BodySpace", "mm", "body length available at the largest working angle"},
    {"Rm", "N/mm²",
     "tensile strength of the wire (default: \"RM\" of the strength table the library reads)"},
    {"ShotPeened", "", "1: the spring is shot peened (fatigue check)"},
    {"Winding", "", "winding sense, left or right (shown; no figure depends on it)"},
};

std::optional<double>* NumberSlot(TStandardTask& t, std::string_view name) {
  if (name == "Leg1") return &t.Leg1;
  if (name == "Leg2") return &t.Leg2;
  if (name == "F1") return &t.F1;
  if (name == "F2") return &t.F2;
  if (name == "Arm") return &t.Arm;
  if (name == "Arbor") return &t.Arbor;
  if (name == "BodySpace") return &t.BodySpace;
  if (name == "Rm") return &t.Rm;
  return nullptr;
}

void PutNumber(std::optional<double>& slot, double v, const std::string& label) {
  if (!std::isfinite(v)) throw TInputError(label + ": not a finite number");
  if (v < 0) throw TInputError(label + ": must not be negative");
  slot = v;
}

void PutWinding(TStandardTask& t, const std::string& text, const std::string& label) {
  if (text == "left")
    t.Winding = TWinding::Left;
  else if (text == "right")
    t.Winding = TWinding::Right;
  else
    throw TInputError(label + ": must be \"left\" or \"right\", not \"" + text + "\"");
}

}  // namespace

std::span<const TStandardKey> StandardKeys() { return kKeys; }

const TStandardKey* FindStandardKey(std::string_view name) {
  for (const TStandardKey& k : kKeys)
    if (name == k.Name) return &k;
  return nullptr;
}

void SetStandardKey(TStandardTask& t, const TStandardKey& k, const nlohmann::json& v,
                    const std::string& label) {
  const std::string_view name = k.Name;
  if (auto* slot = NumberSlot(t, name)) {
    if (!v.is_number()) throw TInputError(label + ": not a number but " + Quoted(v));
    PutNumber(*slot, v.get<double>(), label);
  } else if (name == "ShotPeened") {
    if (v.is_boolean())
      t.ShotPeened = v.get<bool>();
    else if (v.is_number() && (v == 0 || v == 1))
      t.ShotPeened = v == 1;
    else
      throw TInputError(label + ": must be 0 or 1 (or false or true), not " + Quoted(v));
  } else if (name == "Winding") {
    if (!v.is_string())
      throw TInputError(label + ": must be \"left\" or \"right\", not " + Quoted(v));
    PutWinding(t, v.get<std::string>(), label);
  }
}

void SetStandardKeyText(TStandardTask& t, const TStandardKey& k, const std::string& raw,
                        const std::string& label) {
  const std::string_view name = k.Name;
  if (auto* slot = NumberSlot(t, name)) {
    const auto v = NumberFromText(raw);
    if (!v) throw TInputError(label + ": \"" + raw + "\" is not a number");
    PutNumber(*slot, *v, label);
  } else if (name == "ShotPeened") {
    if (raw == "1" || raw == "true" || raw == "yes")
      t.ShotPeened = true;
    else if (raw == "0" || raw == "false" || raw == "no")
      t.ShotPeened = false;
    else
      throw TInputError(label + ": must be 0 or 1, not \"" + raw + "\"");
  } else if (name == "Winding") {
    PutWinding(t, raw, label);
  }
}

void FinishStandardTask(const TStandardTask& t, TInputRec& in, std::set<std::string>& given) {
  const struct {
    const char* Force;
    const char* Moment;
    const std::optional<double>& F;
    double& M;
  } pairs[] = {{"F1", "M1", t.F1, in.M1}, {"F2", "M2", t.F2, in.M2}};
  for (const auto& p : pairs) {
    if (!p.F) continue;
    if (given.count(p.Moment) != 0)
      throw TInputError(std::string(p.Force) + ": the task gives both the moment " + p.Moment +
                        " and its force " + p.Force + "; give one of them");
    if (!t.Arm)
      throw TInputError(std::string(p.Force) + ": a force needs its lever arm; give Arm (mm)");
    p.M = *p.F * *t.Arm;
    given.insert(p.Moment);
  }
  if (t.Arm && !t.F1 && !t.F2)
    throw TInputError("Arm: a lever arm without a force; give F1 or F2 with it");
}

}  // namespace torsvit::cli
