// SPDX-License-Identifier: MIT
// The design search: estimate the wire that the allowable stress calls
// for, raise it to a catalogue diameter, and walk up the catalogue one
// diameter per trial, keeping each admissible spring as a row of
// SpringVariants.
#include "calc/design.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "calc/index_tables.h"
#include "calc/spring_math.h"
#include "materials/catalogue.h"
#include "materials/strength.h"
#include "types/trace.h"

namespace torsvit {

namespace {

constexpr int32_t kMaxTrials = 50;
constexpr int32_t kMaxKept = TORSVIT_DESIGN_ROWS;

TDesignReject Rejected(TDesignTrial& t, TDesignReject why, double value, double limit) {
  t.Reject = why;
  t.Value = value;
  t.Limit = limit;
  return why;
}

// The estimate of a trial (the moment range, the wire the allowable stress
// calls for, its index from the ratio table and the wire corrected by that
// index's factor) reads only M1, M2, rGhd and D1, which no trial changes:
// it is the same in every trial of a search, and is worked out once for it.
TDesignReject EstimateWire(const TSpringRec& w, TDesignTrial& t) {
  using R = TDesignReject;
  if (w.M2 - w.M1 <= kAbsent) return Rejected(t, R::NoMomentRange, w.M2 - w.M1, kAbsent);
  const double m3 = kLimitOverWorking * w.M2;

  // The wire the allowable stress would need without correction gives a
  // first index; its factor then gives the corrected wire.
  t.BasicWire = CubeRoot(kThirtyTwoOverPi * m3 / w.rGhd);
  t.Ratio = w.D1 / t.BasicWire;
  t.EstimatedIndex = IndexByRatio(t.Ratio);
  if (t.EstimatedIndex <= 0) return Rejected(t, R::RatioOffTable, t.Ratio, LargestDiameterRatio());
  t.EstimatedK = FactorByIndex(t.EstimatedIndex);
  if (t.EstimatedK <= 0) return Rejected(t, R::NoEstimatedK, t.EstimatedK, 0);
  t.CorrectedWire = CubeRoot(kThirtyTwoOverPi * m3 * t.EstimatedK / w.rGhd);
  return R::None;
}

// One trial, its steps in their fixed order, t holding the search's
// estimate of the wire (and `estimated` what the estimate decided). Every trial
// starts again from M3 = 1.25 M2, so it differs from the one before only
// by LastDiameter, through the catalogue.
TDesignReject DesignTrial(TLibState& s, double fraction, TDesignReject estimated, TDesignTrial& t,
                          uint8_t& code) {
  TSpringRec& w = s.WorkSpring;
  using R = TDesignReject;

  if (estimated == R::NoMomentRange) return estimated;
  w.M3 = kLimitOverWorking * w.M2;
  if (estimated != R::None) return estimated;

  w.Dpr1 = StandardWireDiameter(s, t.CorrectedWire);
  t.Wire = w.Dpr1;

  t.Strength = MaterialStrength(s, w.Dpr1);
  const double allowable = AllowableStress(t.Strength, w.rGhd);
  t.Allowable = allowable;
  if (allowable <= kAbsent) return Rejected(t, R::NoAllowable, allowable, kAbsent);
  if (w.Dpr1 <= kAbsent) return Rejected(t, R::NoWire, w.Dpr1, kAbsent);

  const double c = SpringIndex(w.D1, w.Dpr1);
  t.Index = c;
  if (IndexAboveWindow(c)) return Rejected(t, R::IndexHigh, c, 10);
  if (IndexBelowWindow(c)) return Rejected(t, R::IndexLow, c, 3);
  const double k = FactorByIndex(c);
  t.K = k;
  if (k <= 0) return Rejected(t, R::NoFactor, k, 0);

  w.M3 = LimitMoment(w.Dpr1, allowable, k);
  t.M3 = w.M3;
  t.M2 = w.M2;
  w.C_Spring = SingleCoilStiffness(w, c);
  w.T = w.Dpr1 + w.Clearance;

  // As many coils as it takes to turn through T2p between M1 and M2.
  w.N_Spire = w.C_Spring * w.T2p / (w.M2 - w.M1);
  w.N_Spire = w.N_Spire + w.N_SpireX;
  t.RequiredCoils = w.N_Spire;
  w.N_Spire = RoundCoils(w.N_Spire, fraction);
  t.Coils = w.N_Spire;
  // No coils is no spring: its stiffness would be a division by zero.
  if (!(w.N_Spire > 0)) return Rejected(t, R::NoCoils, w.N_Spire, 0);
  w.Coef_Z = w.C_Spring / w.N_Spire;
  if (w.Coef_Z <= kAbsent) return Rejected(t, R::NoStiffness, w.Coef_Z, kAbsent);

  w.T1 = w.M1 / w.Coef_Z;
  w.T2 = w.M2 / w.Coef_Z;
  w.T3 = w.M3 / w.Coef_Z;
  t.T3 = w.T3;
  SetLengthsAndMass(w);
  w.SpringN = ServiceFigure(w);
  if (w.T3 > kMaxTwist) return Rejected(t, R::Twist, w.T3, kMaxTwist);

  s.LastDiameter = w.Dpr1;
  w.Ghd = allowable;
  std::memcpy(&s.SpringVariants[s.VariantCount], &w, sizeof w);
  t.Stored = true;
  t.Row = s.VariantCount;
  // A wire that cannot carry the working moment is passed over: the row is
  // left to the next stored candidate, and LastDiameter has moved on.
  if (w.M3 > w.M2) {
    ++s.VariantCount;
    code = TORSVIT_PROJEKT_OK;
    t.Counted = true;
  }
  return R::None;
}

// Rows [0, count) become copies of spring: the first copied from it, the
// rest in runs that double, from the rows already made, which takes a few
// long copies instead of one short copy per row.
void FillRows(TSpringRec* rows, int32_t count, const TSpringRec& spring) {
  if (count <= 0) return;
  std::memcpy(&rows[0], &spring, sizeof spring);
  for (int32_t made = 1; made < count;) {
    const int32_t run = std::min(made, count - made);
    std::memcpy(&rows[made], &rows[0], static_cast<std::size_t>(run) * sizeof spring);
    made += run;
  }
}

}  // namespace

double CoilFraction(int32_t scrolBarNs) {
  switch (scrolBarNs) {
    case 2: return 0.25;
    case 3: return 0.5;
    case 4: return 0.75;
    default: return 0;
  }
}

double RoundCoils(double n, double fraction) {
  const double q = StepUpCoils(n, 0.25);
  const double whole = std::trunc(q);
  return whole == n ? q : whole + fraction;
}

uint8_t DesignSearch(TLibState& s) {
  s.VariantCount = 0;
  s.TrialCount = 0;
  s.LastDiameter = 0;
  uint8_t code = TORSVIT_PROJEKT_NONE;
  const double fraction = CoilFraction(s.WorkSpring.ScrolBarNs);
  if (s.WorkSpring.rGhd <= kAbsent) return TORSVIT_PROJEKT_NO_STRESS;

  TDesignTrial estimate;
  const TDesignReject estimated = EstimateWire(s.WorkSpring, estimate);
  int32_t repeats = 0;
  for (;;) {
    TDesignTrial trial = estimate;
    trial.Number = s.TrialCount + 1;
    const double lastBefore = s.LastDiameter;
    const TDesignReject why = DesignTrial(s, fraction, estimated, trial, code);
    if (s.Trace != nullptr) s.Trace->OnTrial(trial);
    ++s.TrialCount;
    if (s.TrialCount >= kMaxTrials || s.VariantCount >= kMaxKept) break;
    if (s.DesignFullWalk) continue;
    if (why != TDesignReject::None) {
      // A rejected trial leaves LastDiameter where it was, and the tables
      // do not change within a call, so every trial still to come would
      // compute the same values into WorkSpring and be rejected the same
      // way. Only their count remains to be made up.
      repeats = kMaxTrials - s.TrialCount;
      s.TrialCount = kMaxTrials;
      break;
    }
    if (trial.Stored && s.LastDiameter == lastBefore && s.Trace == nullptr) {
      // The catalogue offered the stored wire again (it has no thicker
      // one): with LastDiameter where it was, every trial to come stores
      // this same spring again, into the next row when it is kept and into
      // the same row when it is not. Those rows are what remains to make.
      // (A trace sees every trial made, so it walks them all.)
      if (trial.Counted) {
        const int32_t rows = std::min(kMaxTrials - s.TrialCount, kMaxKept - s.VariantCount);
        FillRows(&s.SpringVariants[s.VariantCount], rows, s.WorkSpring);
        s.VariantCount += rows;
        s.TrialCount += rows;
      } else {
        s.TrialCount = kMaxTrials;
      }
      break;
    }
  }
  if (s.Trace != nullptr) s.Trace->OnEnd(s.TrialCount - repeats, repeats);
  return code;
}

}  // namespace torsvit
