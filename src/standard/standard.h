/* SPDX-License-Identifier: MIT */
// The engineer's answer beside the library's own: the figures of a helical
// torsion spring of round wire by EN 13906-3, and the checks a designer
// makes before ordering one (stress at each working moment, the limit
// moment and its angle, the index, the arbor, the space for the body, the
// fatigue life). It works from the task alone, with the standard's
// formulas (formulas.h), so a spring the library refuses still gets its
// figures, and nothing the library's own method does (its index window,
// its stress table, its length and mass figures) enters here.
//
// Every formula and every published figure used is listed with its source
// in data/derived/SOURCES.md.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "../materials/strength_tables.h"

namespace torsvit {

enum class TWinding { Unknown, Left, Right };

// One spring and its loads, each figure as the designer gave it. A figure
// left out is nullopt; a check that needs it then says so.
struct TStandardInput {
  double Wire = 0;              // d, mm
  double OuterDiameter = 0;     // D1 (De), mm
  std::optional<double> Coils;  // body coils n, as wound
  double Leg1 = 0;              // l1, l2: from the body to the load point, mm
  double Leg2 = 0;
  double E = 0;              // elastic modulus, N/mm²
  double Density = 0;        // kg/m³; 0 gives no mass
  double Gap = 0;            // a: space between neighbouring coils, mm
  std::optional<double> Rm;  // tensile strength of the wire, N/mm²
  std::string NoRmReason;    // why there is none, for the checks that need it
  // Moments M0..M3 in N·mm as given (M3 the designer's limit moment);
  // forces F1, F2 in N at Arm mm stand in for M1, M2.
  std::optional<double> M[4];
  std::optional<double> F1, F2, Arm;
  std::optional<double> T3;         // angle at M3, degrees (with M3 it fixes the rate)
  std::optional<double> Arbor;      // arbor diameter, mm
  std::optional<double> BodySpace;  // body length available, mm
  double ResursN = 0;               // required load cycles; 0 for a static spring
  bool ShotPeened = false;
  TWireKind Kind = TWireKind::Unknown;
  TWinding Winding = TWinding::Unknown;
};

// A working point: "M0".."M3", as the task gives them. Figures that cannot
// be formed are NaN.
struct TStandardPoint {
  std::string Name;
  double Moment = 0;         // N·mm
  double Angle = 0;          // twist from free, degrees
  double Stress = 0;         // corrected bending stress, N/mm²
  double Ratio = 0;          // stress over the static allowable
  double InnerDiameter = 0;  // mm, at that twist
  double BodyLength = 0;     // mm, at that twist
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
};

struct TStandardCheck {
  TCheckId Id = TCheckId::Stress;
  std::string Name;  // "stress at M1"
  double Value = 0;  // NaN when not checked
  double Limit = 0;
  std::string Relation;  // "<=", "<", ">=", "inside"
  std::string Unit;
  TCheckStatus Status = TCheckStatus::NotChecked;
  std::string Reason;  // why not checked, or what a failure means
  // False for a check the task does not call for (no limit moment given):
  // its "not checked" then leaves the verdict alone.
  bool Asked = true;
};

// Pass: every check that ran passed, and every check the task asks for
// ran. Fail: one failed. NotChecked: none failed, but one the task asks
// for could not run (no tensile strength, no fatigue data): no silent pass.
enum class TVerdict { Pass, Fail, NotChecked };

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
  double BodyCloseWound = 0;      // the same body close-wound, (n + 1.5)·d, mm
  double WireLength = 0;          // developed length, mm
  double Mass = 0;                // kg
  double FatiguePermissible = 0;  // permissible stroke, N/mm², NaN when none
  TWinding Winding = TWinding::Unknown;
  std::vector<TStandardPoint> Points;
  std::vector<TStandardCheck> Checks;  // failures first
  TVerdict Verdict = TVerdict::NotChecked;
};

// The figures, the working points, the checks ranked failures first,
// and the verdict: the steps below in their order.
TStandardResult StandardVerdict(const TStandardInput& in);

// The spring's own figures, from mean diameter to mass (no points, no
// checks, no fatigue figure).
void StandardFigures(const TStandardInput& in, TStandardResult& r);

// The working points M0..M3 the task gives (a force at the arm standing
// in for M1, M2), on the figures already made.
void StandardPoints(const TStandardInput& in, TStandardResult& r);

// What every check works from: the task, its figures and points, the
// working points (all but M3), the most loaded of them, the limit (M3,
// else the standard's Mn at the static allowable), and why a figure is
// missing. It points into r, which must outlive it.
struct TCheckBasis {
  TCheckBasis(const TStandardInput& in, const TStandardResult& r);
  TCheckBasis(const TCheckBasis&) = delete;
  TCheckBasis& operator=(const TCheckBasis&) = delete;

  const TStandardInput& In;
  const TStandardResult& R;
  bool Geometry = false;  // wire and outer diameter give a mean diameter
  bool HasRm = false;
  std::vector<const TStandardPoint*> Working;
  const TStandardPoint* Top = nullptr;    // the largest working moment
  const TStandardPoint* Limit = nullptr;  // M3 or StandardLimit; null when neither
  TStandardPoint StandardLimit;           // "Mn", when the task gives no M3
  std::string NoRm, NoRate;               // why there is no Rm, no rate
};

// One function per check, each appending its checks in the verdict's order.
void StressChecks(const TCheckBasis& b, std::vector<TStandardCheck>& out);
void LimitMomentChecks(const TCheckBasis& b, std::vector<TStandardCheck>& out);
void WorkingAngleCheck(const TCheckBasis& b, std::vector<TStandardCheck>& out);
void IndexCheck(const TCheckBasis& b, std::vector<TStandardCheck>& out);
void ArborCheck(const TCheckBasis& b, std::vector<TStandardCheck>& out);
void BodyLengthCheck(const TCheckBasis& b, std::vector<TStandardCheck>& out);
// Also gives the permissible stroke, NaN when the check did not run.
double FatigueCheck(const TCheckBasis& b, std::vector<TStandardCheck>& out);

// Failures first, then warnings, not checked and passes, each in the
// order made.
void RankChecks(std::vector<TStandardCheck>& checks);

// Fail when a check failed; not checked when one the task asks for could
// not run; else pass.
TVerdict VerdictOf(const std::vector<TStandardCheck>& checks);

// "stress at M1 is 6.96 × the allowable (1043 > 1120 N/mm²)": one line for
// the headline and the failure reasons.
std::string CheckSentence(const TStandardCheck& c);

// "pass", "fail", "warning", "not checked".
const char* StatusName(TCheckStatus s);
const char* WindingName(TWinding w);
const char* VerdictName(TVerdict v);

// The permissible fraction of Rm for a stress cycle from zero, for the
// life and wire; nullopt where the published table does not reach.
std::optional<double> FatigueFraction(double cycles, TWireKind kind, bool peened);

}  // namespace torsvit
