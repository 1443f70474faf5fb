/* SPDX-License-Identifier: MIT */
// Sizing by the standard as data: a material, a task, the options of a
// search, the springs it keeps and refuses and why. The search is the
// standard module's.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "materials.h"
#include "standard.h"

namespace torsvit {

// Least mass, outer diameter or body length at M2; or the working angle
// closest to the asked one (its relative deviation).
enum class TSizingObjective { Mass, OuterDiameter, BodyLength, Closest };

struct TGrade;

// A wire material: its tensile strength by diameter (a strength table's
// rows, or one figure for every diameter), modulus, density and kind.
struct TSizingMaterial {
  std::string Name;
  double E = 0;        // N/mm²
  double Density = 0;  // kg/m³
  TWireKind Kind = TWireKind::Unknown;
  std::vector<std::pair<double, double>> Strength;  // (diameter mm, Rm N/mm²), rising
  std::optional<double> FixedRm;                    // instead of the rows
  // A named grade instead of the rows: its strength by diameter, and its
  // E by diameter unless OwnE (the designer's E for every material).
  const TGrade* Grade = nullptr;
  bool OwnE = false;

  // Rm of wire d by the strength tables' rule (RmOfWire), or the fixed
  // figure when it is above 0; without one, why.
  TWireRm StrengthOf(double d) const;
  // The same figure without the reason, as the search asks for it.
  std::optional<double> RmFor(double d) const;
  // E of wire d: the grade's where it names one, else E.
  double EOf(double d) const;
};

// The spring's keys (legs, arbor, body space, bends, load sense) are the
// verdict's own. Of them the search itself reads two: the free angle
// between the legs makes the coil counts k + LegAngle/360 (whole turns
// apart), and a closing load leaves the free spring the widest, so the
// outer diameters searched end at the bore.
struct TSizingTask : TSpringKeys {
  // Working points: M1 (absent: from the free spring) and M2, N·mm, and
  // the twist between them, asked as an angle or as a rate.
  std::optional<double> M1;
  double M2 = 0;
  std::optional<double> Angle;  // degrees from M1 to M2
  std::optional<double> Rate;   // N·mm per degree
  double Tolerance = 0.05;      // share the working angle may miss the asked one by

  std::vector<double> Wires;                  // catalogue diameters, mm
  double D1Min = 0, D1Max = 0, D1Step = 0.5;  // outer diameters k·D1Step inside [min, max]
  double CoilStep = 0.25;                     // coil counts k·CoilStep
  double CoilsMin = 0, CoilsMax = 1000;       // inside these (0: from one step)
  double IndexMin = 4, IndexMax = 20;         // spring index D/d allowed

  double Gap = 0;  // mm
  double ResursN = 0;

  std::vector<TSizingMaterial> Materials;
  TSizingObjective Objective = TSizingObjective::Mass;

  // The standard's scope (wire up to 20 mm, 2 coils or more, index 4…20)
  // bounds the search unless the designer asks for springs outside it.
  bool OutsideScope = false;
};

// What refused a combination, in the order the search tries the checks.
enum class TSizingCheck {
  Index,        // outside the standard's scope or the designer's index range
  Strength,     // no tensile strength for this wire in the material
  Stress,       // stress at a working moment above 0.7·Rm
  LimitMoment,  // a working moment not below the limit moment (or its angle past it)
  Fatigue,      // stroke above the permissible for the life
  Stroke,       // working angle off the asked one by more than the tolerance
  Arbor,        // inner diameter at M2 below 1.1 × Arbor
  BodySpace,    // body length at M2 above BodySpace
};
constexpr int kSizingChecks = 8;

struct TSizingSpring {
  int Material = 0;  // index into the task's materials
  double Wire = 0, OuterDiameter = 0, Coils = 0;
  double Mass = 0;        // kg
  double BodyLength = 0;  // at M2, mm
  double Objective = 0;
  // A refused spring: how far it misses passing, the share by which its
  // worst failed check lies beyond its limit (0.05: 5 % over); infinite
  // when a check cannot be met at all (no strength, no stroke left).
  double Miss = 0;
};

struct TSizingRefusal {
  TSizingSpring Spring;
  TSizingCheck Check = TSizingCheck::Index;
  uint64_t Admits = 0;  // the refused springs that fail this check and no other
};

struct TSizingOptions {
  int Top = 10;
  int BestRefused = 5;  // the best ranked refused springs kept for the explanation
  int NearMisses = 5;   // the refused springs closest to passing kept for it
  // Keep the near misses and count what each check refuses alone (the
  // binding check's evidence); false leaves both empty and the search
  // about twice as fast.
  bool Diagnose = true;
  int Threads = 0;  // 0: one per core
  // Coil counts whose working angle is out of the tolerance by far more
  // than rounding are refused by the stroke without being worked through
  // one by one (false: each is, for measuring and checking).
  bool SkipByRate = true;
  // Every admissible spring, in the order of materials and wires, called
  // on the calling thread; memory stays bounded by a few wires' springs.
  std::function<void(const std::vector<TSizingSpring>&)> Stream;
  // The share of the search done, 0 to 1, on the calling thread.
  std::function<void(double)> Progress;
  // Asked between units of work on every search thread, several at once:
  // true ends the search early (a client gone, a time budget spent) and
  // the result, marked Stopped, holds what was searched until then.
  std::function<bool()> Stop;
};

struct TSizingResult {
  uint64_t Tried = 0;       // combinations of material, wire, diameter and coils
  uint64_t Admissible = 0;  // those that passed every check
  // Those that are no spring: the wire does not fit the outer diameter
  // (D1 ≤ 2d leaves no inner diameter), counted apart from the refused.
  uint64_t NoSpring = 0;
  std::array<uint64_t, kSizingChecks> Refused{};  // by the first check that refused them
  std::vector<TSizingSpring> Best;                // ranked, at most Top
  // For each check, the best ranked springs it was the first to refuse
  // (at most BestRefused each), ranked.
  std::array<std::vector<TSizingSpring>, kSizingChecks> BestRefusedBy;
  // The refused springs closest to passing (least Miss first, then by
  // rank), none that misses infinitely.
  std::vector<TSizingSpring> NearMisses;
  // For each check, the refused springs that fail it and no other (the
  // stress and the limit moment count as one limit, the stress's): those
  // its removal would admit, and the best ranked of them.
  std::array<uint64_t, kSizingChecks> Alone{};
  std::array<std::optional<TSizingSpring>, kSizingChecks> BestAlone;
  bool Stopped = false;  // Stop ended the search before every combination was tried
};

}  // namespace torsvit
