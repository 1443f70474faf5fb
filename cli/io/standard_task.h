/* SPDX-License-Identifier: MIT */
// The task keys the standard-based check reads besides the library's
// record: legs, forces at an arm, arbor, space for the body, tensile
// strength, shot peening, winding sense. The library never sees them.
#pragma once

#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine.h"
#include "torsvit/torsvit.h"

namespace torsvit::cli {

struct TStandardTask {
  std::optional<double> Leg1, Leg2;  // mm, from the body to the load point
  std::optional<double> F1, F2;      // N, at Arm
  std::optional<double> Arm;         // mm
  std::optional<double> Arbor;       // mm
  std::optional<double> BodySpace;   // mm
  std::optional<double> Rm;          // N/mm²
  bool ShotPeened = false;
  TWinding Winding = TWinding::Unknown;
};

struct TStandardKey {
  const char* Name;
  const char* Unit;  // "" for none
  const char* Meaning;
};

// The keys, in the order --help lists them.
std::span<const TStandardKey> StandardKeys();
const TStandardKey* FindStandardKey(std::string_view name);

// One key from a task file or from the command line (`label` names it in
// messages); throws TInputError with the reason.
void SetStandardKey(TStandardTask& t, const TStandardKey& k, const nlohmann::json& value,
                    const std::string& label);
void SetStandardKeyText(TStandardTask& t, const TStandardKey& k, const std::string& raw,
                        const std::string& label);

// The rules between the keys, once the whole task is read: a force needs
// its arm, and a moment and its force are not both given; a force at its
// arm becomes the moment the library reads (M1 = F1·Arm), marked given.
void FinishStandardTask(const TStandardTask& t, TInputRec& in, std::set<std::string>& given);

}  // namespace torsvit::cli
