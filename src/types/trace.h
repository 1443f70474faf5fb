/* SPDX-License-Identifier: MIT */
// Observers of the calculations, for whoever wants to see why they ended
// where they did (the command line's --explain and refusal lines, the
// context library's tests): one of the design search's walk up the
// catalogue, which tests one pointer per trial when nobody is listening,
// and one of the tests of the verification and the user calculations.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

// The tests of the verification and of the user calculations, each as the
// calculation makes it. A test that two calculations make alike has one
// identifier; the numbers are the context library's TORSVIT_TEST_* and
// never change.
enum class TCalcTest : uint8_t {
  AllowableGiven = 1,  // verify: rGhd not below 0.0001
  LimitMomentGiven,    // user coils: the given M3 above 0.0001
  LimitTwistGiven,     // user coils: the given T3 above 0.0001
  Wire,                // user wire and coils: a wire Dpr1 (wire: above 0.0001,
                       // coils: 0.0001 or more, as each mode compares)
  PitchWire,           // user pitch: the wire T - Clearance not below 0.0001
  IndexClosed,         // verify: the index in 3 <= c <= 10
  IndexOpen,           // user: the index in 3 < c <= 10
  Factor,              // a correction factor for the index (above 0.0001)
  Twist,               // verify: T3 within 123.1·n^(1/4) for n coils
  CarriesM2,           // user wire and pitch: the limit moment M3 above M2
  CoilStiffness,       // user pitch and coils: one coil's stiffness above 0.0001
  Coils,               // user: the coils above 0.0001
  Stiffness,           // user: the spring's stiffness above 0.0001
  FullTurn,            // user wire and pitch: T3 within one full turn, 360°
  OwnStrength,         // user coils: rGhd not below the material's limit
  StressAtM3,          // user coils: the stress at M3 below the material's limit
};
constexpr int kCalcTestCount = static_cast<int>(TCalcTest::StressAtM3);

// One test as it came out: what it looked at, the limit it held that
// against and whether it passed. Index: the limit is the bound of the
// window on the index's side (10 above it, else 3).
struct TCalcTestResult {
  TCalcTest Id = TCalcTest::AllowableGiven;
  bool Passed = false;
  double Value = 0;
  double Limit = 0;
};

// How a test's sentence letters a figure of the record with its unit:
// "718.11 N·mm" (five significant digits, the record's unit) unless a
// caller that shows other units says otherwise. The library converts no
// units; its caller may.
class TFigureWords {
 public:
  virtual ~TFigureWords() = default;
  virtual std::string Figure(double value, std::string_view unit) const;
};

// An observer of the verification and the user calculations: sees each
// test in the order it is made, up to the one that refused the spring.
// The calculations test the pointer once per call: when nobody listens
// they run as built without any report.
struct TCalcTrace {
  virtual ~TCalcTrace() = default;
  virtual void OnTest(const TCalcTestResult& test) = 0;
};

}  // namespace torsvit
