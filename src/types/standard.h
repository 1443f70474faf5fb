/* SPDX-License-Identifier: MIT */
// The engineer's verdict by EN 13906-3 as data: a spring and its loads,
// its working points, the checks and the verdict, and what a record needs
// beside it to become the verdict's input. The formulas and the checks
// are the standard module's.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "materials.h"
#include "torsvit/torsvit.h"

namespace torsvit {

enum class TWinding { Unknown, Left, Right };

// Whose formulas and constants speak: EN 13906-3 (the default), or the
// inch practice of Shigley's Mechanical Engineering Design and the SMI.
enum class TMethod { En13906, Shigley };
// Whether the load winds the coils on (closing: the coils' diameter
// shrinks) or unwinds them (opening: it grows).
enum class TLoadDirection { Closing, Opening };
struct TGrade;

// The designer's own tolerances, each ± about the nominal figure (mm, coils,
// degrees); one not given is 0. None given: no band is worked.
struct TTolerances {
  double Wire = 0, OuterDiameter = 0, Coils = 0, Leg = 0, LegAngle = 0;
  bool Any() const { return Wire > 0 || OuterDiameter > 0 || Coils > 0 || Leg > 0 || LegAngle > 0; }
};

// A working point's worst-case band under the tolerances: the moment the
// spring gives at the point's nominal angle, and the angle (leg position
// from the nominal free position) at which it gives the point's moment.
struct TToleranceBand {
  std::string Name;                                 // "M1"
  double Moment = 0, MomentMin = 0, MomentMax = 0;  // N·mm
  double Angle = 0, AngleMin = 0, AngleMax = 0;     // degrees
};

// What a designer says of a spring that no spring record holds: the legs,
// the room around the body, the bends and the load's sense. One set of
// keys with one set of defaults for every door to the verdict: the
// command's task and the host's (TStandardExtras), the sizing's
// (TSizingTask), and the verdict's input, which takes them as they are.
struct TSpringKeys {
  double Leg1 = 0;  // l1, l2: from the body to the load point, mm
  double Leg2 = 0;
  std::optional<double> Arbor;      // arbor diameter, mm
  std::optional<double> BodySpace;  // body length available, mm
  bool ShotPeened = false;
  TWinding Winding = TWinding::Unknown;
  // The load's direction, the housing, the legs' bends and their angle.
  TLoadDirection Load = TLoadDirection::Closing;
  std::optional<double> Bore;          // housing (bore) diameter, mm
  std::optional<double> LegRadius[2];  // inner bend radius of leg 1 and 2, mm
  std::optional<double> LegAngle;      // angle between the legs, free, degrees
};

// One spring and its loads, each figure as the designer gave it. A figure
// left out is nullopt; a check that needs it then says so. The legs, the
// room around the body, the bends and the load's sense are its keys.
struct TStandardInput : TSpringKeys {
  double Wire = 0;              // d, mm
  double OuterDiameter = 0;     // D1 (De), mm
  std::optional<double> Coils;  // body coils n, as wound
  double E = 0;                 // elastic modulus, N/mm²
  double Density = 0;           // kg/m³; 0 gives no mass
  double Gap = 0;               // a: space between neighbouring coils, mm
  std::optional<double> Rm;     // tensile strength of the wire, N/mm²
  std::string NoRmReason;       // why there is none, for the checks that need it
  // Moments M0..M3 in N·mm as given (M3 the designer's limit moment);
  // forces F1, F2 in N at Arm mm stand in for M1, M2.
  std::optional<double> M[4];
  std::optional<double> F1, F2, Arm;
  std::optional<double> T3;  // angle at M3, degrees (with M3 it fixes the rate)
  double ResursN = 0;        // required load cycles; 0 for a static spring
  TWireKind Kind = TWireKind::Unknown;
  // Service: the working temperature (°C) and the grade's highest (from a
  // named grade; none for the shipped tables), the working frequency (Hz),
  // and the method whose formulas speak.
  std::optional<double> Temperature;
  std::optional<double> MaxServiceTemperature;
  std::optional<double> Frequency;
  TMethod Method = TMethod::En13906;
  // A named wire grade: its name and standard for the texts, its own
  // minimum and maximum tensile strength at this wire, the shear modulus.
  std::string Grade, GradeStandard;
  std::optional<double> GradeRm, RmMax;  // the grade's minimum and maximum at this wire
  double G = 0;
  TTolerances Tolerances;
};

// A working point: "M0".."M3", as the task gives them. Figures that cannot
// be formed are NaN.
struct TStandardPoint {
  std::string_view Name;     // a fixed name: "M0".."M3", "Mn"
  double Moment = 0;         // N·mm
  double Angle = 0;          // twist from free, degrees
  double Stress = 0;         // corrected bending stress, N/mm²
  double Ratio = 0;          // stress over the static allowable
  double InnerDiameter = 0;  // mm, at that twist
  double BodyLength = 0;     // mm, at that twist
  double PlainStress = 0;    // the same stress without the correction (q = 1), N/mm²
  double OuterDiameter = 0;  // mm, at that twist
  double LegStress = 0;      // the larger leg's bend stress, N/mm²; NaN without a bend radius
};

enum class TCheckStatus { Pass, Fail, Warning, NotChecked };

// What a check judges, whatever its name says of the working point.
enum class TCheckId {
  Stress,        // stress at a working moment against 0.7·Rm
  LimitMoment,   // a working moment against the limit moment M3 (or Mn)
  WorkingAngle,  // the angle at the largest working moment against the limit's
  Index,         // spring index inside 4…20 (a warning only)
  Arbor,         // inner diameter wound up against 1.1 × the arbor
  BodyLength,    // body length wound up against the space for it
  Fatigue,       // stroke against the permissible for the life
  Temperature,   // working temperature against the grade's highest
  Relaxation,    // loss of moment at temperature
  Frequency,     // working frequency against the natural frequency
  Scope,         // wire and coils inside the standard's scope (the index too, as Index)
  Bore,          // outer diameter under load against the bore
  LegStress,     // stress at a leg's bend against the allowable
  LegAngle,      // the coils' fraction against the free leg angle
};

// What a check's reason says beside its fixed words: the figures it names.
// The words are made only when an output writes them (CheckReason).
enum class TReasonKind : uint8_t {
  Words,          // Reason alone (or Own, the task's own text)
  OpeningWithin,  // within the limit of a closing load, which an opening one is not
  LegAngle,       // Figures: the coils and the free leg angle they give
  FatigueLife,    // Figures[0]: the life; Share, Source, Peened; the safety factor
  Frequency,      // Figures[0]: the working frequency
};

// A check's name as its fixed parts in order, each a constant or a
// working point's name: "stress at " "M1"; "M1" " against " "M3".
struct TCheckName {
  std::string_view Parts[4];
};

// A check as figures and fixed words: its name and reason are put into
// words by CheckName and CheckReason, and only by an output that writes
// them, so that a verdict nobody reads costs no text.
struct TStandardCheck {
  TCheckId Id = TCheckId::Stress;
  // A leg angle check's name ends with the given angle, NameFigure.
  TCheckName Name;
  double NameFigure = std::numeric_limits<double>::quiet_NaN();
  double Value = 0;  // NaN when not checked
  double Limit = 0;
  std::string_view Relation;  // "<=", "<", ">=", "inside"
  std::string_view Unit;
  TCheckStatus Status = TCheckStatus::NotChecked;
  // Why not checked, or what a failure means: fixed words, or the task's
  // own text (Own: why its table gives no strength), or figures by Kind.
  TReasonKind Kind = TReasonKind::Words;
  std::string_view Reason;
  std::string Own;
  double Figures[2] = {};
  bool Peened = false;
  // False for a check the task does not call for (no limit moment given):
  // its "not checked" then leaves the verdict alone.
  bool Asked = true;
  // What the limit is made of, where the sentence names it: the share of
  // Rm ("0.78·Rm"), NaN when none; a fatigue check's table, Source.
  double Share = std::numeric_limits<double>::quiet_NaN();
  std::string_view Source;
};

// Pass: every check that ran passed, and every check the task asks for
// ran. Fail: one failed. NotChecked: none failed, but one the task asks
// for could not run (no tensile strength, no fatigue data): no silent pass.
// OutsideScope: none failed but the spring lies outside the standard's
// scope, where its formulas make no promise.
enum class TVerdict { Pass, Fail, NotChecked, OutsideScope };

struct TStandardResult {
  double MeanDiameter = 0;        // D = D1 - d, mm
  double Index = 0;               // w = D/d
  double Coils = 0;               // body coils used (given, or from M3/T3)
  double ActiveCoils = 0;         // n_k with the legs' share
  double Rate = 0;                // N·mm per degree
  double StressFactor = 0;        // q
  double StressPerMoment = 0;     // corrected bending stress per N·mm, N/mm²
  double Allowable = 0;           // static allowable 0.7·Rm, NaN without Rm
  double LimitMoment = 0;         // moment at the static allowable, N·mm
  double InnerFree = 0;           // inner diameter unloaded, mm
  double BodyFree = 0;            // body length unloaded at the task's gap, mm
  double BodyCloseWound = 0;      // the same body close-wound, (n + 1)·d, mm
  double WireLength = 0;          // developed length, mm
  double Mass = 0;                // kg
  double FatiguePermissible = 0;  // permissible stroke, N/mm², NaN when none
  TWinding Winding = TWinding::Unknown;
  std::vector<TStandardPoint> Points;
  std::vector<TStandardCheck> Checks;  // failures first
  TVerdict Verdict = TVerdict::NotChecked;
  // The fatigue figures beside the permissible stroke: the stroke the task
  // asks for and the safety factor permissible / actual (NaN when the check
  // did not run), and the source of the share ("" when none).
  double FatigueStroke = 0;
  double FatigueSafety = 0;
  std::string_view FatigueSource;
  double ModulusUsed = 0;  // E the rate is worked with, at the temperature when given
  double StaticShare = 0;  // the static allowable's share of Rm, NaN without one
  TMethod Method = TMethod::En13906;
  // The load's direction and what follows from the legs.
  TLoadDirection Load = TLoadDirection::Closing;
  double OuterFree = 0;        // outer diameter unloaded, mm
  double LegFactor[2] = {};    // correction at each leg's bend; NaN without its radius
  double LegAngleOfCoils = 0;  // free leg angle the coils' fraction gives, degrees
  // The named grade the figures were worked with ("" for none), and the
  // figures: the Rm used (the grade's minimum unless the designer gave
  // Rm), the grade's minimum and maximum at this wire, E, G.
  std::string Grade, GradeStandard;
  double Rm = 0, GradeRm = 0, RmMax = 0, E = 0, G = 0;  // NaN where none
  double MaxServiceTemperature = 0;                     // °C; NaN where none
  // Under the designer's tolerances: the rate's worst-case range and each
  // working point's band; empty (and NaN) without tolerances.
  double RateMin = 0, RateMax = 0;
  std::vector<TToleranceBand> Bands;
};

// Which of the record's figures the task gave: a figure not given is left
// out of the verdict, whatever the record holds in its place.
struct TRecordGiven {
  bool M[4] = {};     // M0..M3
  bool Coils = true;  // N_Spire; without it the coils follow from M3 and T3
  bool T3 = false;    // the angle at M3
};

// What the verdict takes beside the record: the spring's keys and the
// material's and service's own figures.
struct TStandardExtras : TSpringKeys {
  std::optional<double> Rm;  // the designer's own tensile strength, N/mm²
  // The designer's own strength InpTau stands for the material (UseInpTau):
  // no table is read and no wire kind named.
  bool OwnStrength = false;
  std::optional<double> Temperature, Frequency;  // °C, Hz
  TMethod Method = TMethod::En13906;
  // A named wire grade: its Rm, E, density and kind stand in for the
  // strength table's, unless the task gives its own E (OwnE) or density
  // (OwnDensity); the designer's Rm still wins over the grade's.
  const TGrade* Grade = nullptr;
  bool OwnE = false, OwnDensity = false;
  TTolerances Tolerances;
};

// The strength tables as the caller reads them.
class TStrengthTableSource {
 public:
  virtual ~TStrengthTableSource() = default;
  // The rows of the table file ("spces002.DBF"), or null when it cannot
  // be read or holds no record.
  virtual const TStrengthRows* Rows(const std::string& file) = 0;
};

}  // namespace torsvit
