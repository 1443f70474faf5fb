/* SPDX-License-Identifier: MIT */
// An observer of the design search, for whoever wants to see why the walk
// up the catalogue ended where it did (the command line's --explain). The
// search tests one pointer per trial when nobody is listening.
#pragma once

#include <cstdint>

namespace torsvit {

// The test that ended a trial, in the order the trial makes them.
enum class TDesignReject : uint8_t {
  None,           // the trial reached the end and its spring was stored
  NoMomentRange,  // M2 - M1 <= 0.0001
  RatioOffTable,  // the diameter ratio lies above the table: no index
  NoEstimatedK,   // no correction factor for the estimated index
  NoAllowable,    // allowable stress <= 0.0001 (as a rule: no strength)
  NoWire,         // the catalogue gave no diameter
  IndexHigh,      // index of the catalogue wire above 10
  IndexLow,       // index of the catalogue wire 3 or less
  NoFactor,       // no correction factor for that index
  NoCoils,        // the number of coils rounded to 0
  NoStiffness,    // stiffness of the whole spring <= 0.0001
  Twist,          // T3 above one full turn
};

// What one trial computed, as far as it got; quantities the trial did not
// reach are 0.
struct TDesignTrial {
  int32_t Number = 0;         // 1 for the first trial
  double BasicWire = 0;       // d0
  double Ratio = 0;           // D1 / d0
  double EstimatedIndex = 0;  // from the ratio table
  double EstimatedK = 0;
  double CorrectedWire = 0;  // d1, the diameter asked of the catalogue
  double Wire = 0;           // Dpr1, the catalogue diameter
  double Strength = 0;       // of the material at that diameter
  double Allowable = 0;      // A, the stress used
  double Index = 0;          // c of the catalogue wire
  double K = 0;
  double M3 = 0;             // limit moment
  double M2 = 0;             // the working moment M3 must exceed to be kept
  double RequiredCoils = 0;  // n before rounding, extra coils included
  double Coils = 0;          // N_Spire after rounding
  double T3 = 0;             // twist at the limit moment
  bool Stored = false;       // written into a row of SpringVariants
  bool Counted = false;      // and kept (M3 > M2)
  int32_t Row = -1;          // the row it was written into
  TDesignReject Reject = TDesignReject::None;
  double Value = 0;  // what the failed test looked at
  double Limit = 0;  // and the limit it broke
};

struct TDesignTrace {
  virtual ~TDesignTrace() = default;
  virtual void OnTrial(const TDesignTrial& trial) = 0;
  // The walk ended after `made` trials; `repeats` further trials would
  // only have repeated the last, rejected one and were not made.
  virtual void OnEnd(int32_t made, int32_t repeats) {
    (void)made;
    (void)repeats;
  }
};

}  // namespace torsvit
