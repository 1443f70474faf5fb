// SPDX-License-Identifier: MIT
#include "standard/record_input.h"

#include "materials/grades.h"

namespace torsvit {

void TakeGrade(TStandardInput& in, const TGrade& g, const TStandardExtras& x) {
  in.Grade = g.Name;
  in.GradeStandard = g.Standard;
  // The designer's own Rm keeps the grade's kind: the wire stays what it is.
  in.Kind = g.Kind;
  if (!x.OwnE) in.E = GradeE(g, in.Wire);
  if (!x.OwnDensity && g.Density > 0) in.Density = g.Density;
  in.G = GradeG(g, in.Wire);
  if (g.MaxTemperature > 0) in.MaxServiceTemperature = g.MaxTemperature;
  const TGradeRm rm = GradeStrength(g, in.Wire);
  in.GradeRm = rm.Min;
  in.RmMax = rm.Max;
  if (x.Rm) {
    in.Rm = x.Rm;
    return;
  }
  in.Rm = rm.Min;
  in.NoRmReason = rm.Why;
}

void TakeSpringKeys(TStandardInput& in, const TSpringKeys& keys) {
  static_cast<TSpringKeys&>(in) = keys;
}

void TakeStrength(TStandardInput& in, const TSpringRec& r, const TStandardExtras& x,
                  TStrengthTableSource& tables) {
  if (x.Grade != nullptr) {
    TakeGrade(in, *x.Grade, x);
    return;
  }
  const TStrengthTable* table =
      x.OwnStrength ? nullptr : StrengthTableOfRule(r.Klass_Spring, r.Typ_Spring, r.Mat_Spring);
  // The fatigue figures tell the wire's kind by its table, which the
  // designer's own Rm does not change: the material stays what it is.
  in.Kind = table == nullptr ? TWireKind::Unknown : table->Kind;
  if (x.Rm) {
    in.Rm = x.Rm;
    return;
  }
  if (table == nullptr) {
    in.NoRmReason =
        x.OwnStrength
            ? "no tensile strength given (the task's own strength InpTau is no Rm; give Rm)"
            : "no tensile strength given (this class and spring type read no strength table; "
              "give Rm)";
    return;
  }
  const TStrengthRows* rows = tables.Rows(table->File);
  if (rows == nullptr) {
    in.NoRmReason =
        std::string("no tensile strength: the strength table ") + table->File + " cannot be read";
    return;
  }
  TWireRm rm = RmOfWire(*rows, in.Wire, table->File);
  in.Rm = rm.Rm;
  in.NoRmReason = std::move(rm.Why);
}

TStandardInput StandardInputOfRecord(const TSpringRec& r, const TRecordGiven& given,
                                     const TStandardExtras& x, TStrengthTableSource& tables) {
  TStandardInput in;
  TakeSpringKeys(in, x);
  in.Wire = r.Dpr1;
  in.OuterDiameter = r.D1;
  if (given.Coils) in.Coils = r.N_Spire;
  if (given.T3) in.T3 = r.T3;
  in.E = r.E;
  in.Density = r.Ro;
  in.Gap = r.Clearance;
  const double moments[4] = {r.M0, r.M1, r.M2, r.M3};
  for (int i = 0; i < 4; ++i)
    if (given.M[i]) in.M[i] = moments[i];
  in.ResursN = r.ResursN;
  in.Temperature = x.Temperature;
  in.Frequency = x.Frequency;
  in.Method = x.Method;
  in.Tolerances = x.Tolerances;
  TakeStrength(in, r, x, tables);
  return in;
}

}  // namespace torsvit
