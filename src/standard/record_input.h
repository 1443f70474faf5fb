/* SPDX-License-Identifier: MIT */
// A spring record made into the standard module's input, one way for
// every door: the command (which makes a record of its task), the context
// library (which gets one from its host). The record gives the spring and
// its loads; the caller says which of its figures the task gave, adds
// what no record field holds (legs, arbor, body space, the designer's own
// Rm, shot peening, winding), and reads the strength tables its own way.
// The tensile strength and the wire's kind follow the material rule of
// the record's class, type and material, through the strength tables'
// one rule (materials/strength_tables.h).
#pragma once

#include <optional>
#include <string>

#include "../materials/strength_tables.h"
#include "standard.h"
#include "torsvit/torsvit.h"

namespace torsvit {

// Which of the record's figures the task gave: a figure not given is left
// out of the verdict, whatever the record holds in its place.
struct TRecordGiven {
  bool M[4] = {};     // M0..M3
  bool Coils = true;  // N_Spire; without it the coils follow from M3 and T3
  bool T3 = false;    // the angle at M3
};

// What the verdict takes beside the record.
struct TStandardExtras {
  double Leg1 = 0, Leg2 = 0;  // mm
  std::optional<double> Arbor, BodySpace;
  std::optional<double> Rm;  // the designer's own tensile strength, N/mm²
  bool ShotPeened = false;
  TWinding Winding = TWinding::Unknown;
  // The designer's own strength InpTau stands for the material (UseInpTau):
  // no table is read and no wire kind named.
  bool OwnStrength = false;
};

// The strength tables as the caller reads them.
class TStrengthTableSource {
 public:
  virtual ~TStrengthTableSource() = default;
  // The rows of the table file ("spces002.DBF"), or null when it cannot
  // be read or holds no record.
  virtual const TStrengthRows* Rows(const std::string& file) = 0;
};

// The tensile strength and wire kind of a wire d of the record's material:
// the designer's Rm when given, else the rule's table by RmOfWire; the
// kind is the table's either way. Sets Rm, NoRmReason and Kind of in.
void TakeStrength(TStandardInput& in, const TSpringRec& r, const TStandardExtras& x,
                  TStrengthTableSource& tables);

// The input of the standard module for the record.
TStandardInput StandardInputOfRecord(const TSpringRec& r, const TRecordGiven& given,
                                     const TStandardExtras& x, TStrengthTableSource& tables);

}  // namespace torsvit
