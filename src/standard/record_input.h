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
#include "types/standard.h"

namespace torsvit {

// The spring's keys as the task gives them, the same for every builder
// of the verdict's input (the record's here, the sizing's).
void TakeSpringKeys(TStandardInput& in, const TSpringKeys& keys);

// The tensile strength and wire kind of a wire d of the record's material:
// the designer's Rm when given, else the rule's table by RmOfWire; the
// kind is the table's either way. Sets Rm, NoRmReason and Kind of in.
void TakeStrength(TStandardInput& in, const TSpringRec& r, const TStandardExtras& x,
                  TStrengthTableSource& tables);

// The figures of a named grade for wire in.Wire: Rm (its minimum, unless
// the designer gives Rm), the maximum, E and density unless the task gives
// its own, G, the kind and the maximum service temperature.
void TakeGrade(TStandardInput& in, const TGrade& g, const TStandardExtras& x);

// The input of the standard module for the record.
TStandardInput StandardInputOfRecord(const TSpringRec& r, const TRecordGiven& given,
                                     const TStandardExtras& x, TStrengthTableSource& tables);

}  // namespace torsvit
