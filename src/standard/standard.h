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
#include "types/standard.h"

namespace torsvit {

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
  bool Opening = false;   // the load opens the coils
  bool HasRm = false;
  bool HasAllowable = false;  // Rm and the method's share of it
  std::vector<const TStandardPoint*> Working;
  const TStandardPoint* Top = nullptr;    // the largest working moment
  const TStandardPoint* Limit = nullptr;  // M3 or StandardLimit; null when neither
  TStandardPoint StandardLimit;           // "Mn", when the task gives no M3
  // Why there is no Rm, no rate, no static allowable: fixed words, or
  // NoRm the task's own text (In.NoRmReason), which a check copies.
  std::string_view NoRm, NoRate;
  std::string_view NoAllowable;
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
// The fatigue check's figures into r: the stroke asked for, the safety
// factor permissible / actual, and the source of the share.
void FatigueFigures(const std::vector<TStandardCheck>& checks, TStandardResult& r);
// With a working temperature: the grade's highest service temperature and
// the relaxation; with a working frequency: the natural frequency.
void ServiceChecks(const TCheckBasis& b, std::vector<TStandardCheck>& out);
// The checks of the spring's geometry beside its stress (geometry_checks.cpp):
// wire and coils inside the standard's scope, the outer diameter under
// load against the bore, the stress at the legs' bends, the coils'
// fraction against the free leg angle.
void ScopeChecks(const TCheckBasis& b, std::vector<TStandardCheck>& out);
void BoreCheck(const TCheckBasis& b, std::vector<TStandardCheck>& out);
void LegStressCheck(const TCheckBasis& b, std::vector<TStandardCheck>& out);
void LegAngleCheck(const TCheckBasis& b, std::vector<TStandardCheck>& out);

// What a scope check's failure says.
inline constexpr const char* kOutsideScope = "outside the standard's scope";
// A check of a stress against the static allowable 0.7·Rm, judged for
// the load's direction: a load that opens the coils works against the
// coiling's residual stresses, so its allowable is lower by a figure not
// published; above 0.7·Rm it fails all the more, within it nothing is
// known.
TStandardCheck OpeningJudged(const TCheckBasis& b, TStandardCheck c);
// Whether a check judges the standard's scope (its failure makes the
// verdict "outside the standard's scope", not "fail").
bool IsScopeCheck(TCheckId id);

// Failures first, then warnings, not checked and passes, each in the
// order made.
void RankChecks(std::vector<TStandardCheck>& checks);

// Fail when a check failed; not checked when one the task asks for could
// not run; else pass.
TVerdict VerdictOf(const std::vector<TStandardCheck>& checks);

// "stress at M1 is 6.96 × the allowable (1043 > 1120 N/mm²)": one line for
// the headline and the failure reasons.
std::string CheckSentence(const TStandardCheck& c);
// The check's name ("stress at M1") and reason ("" when none) in words:
// what every output writes of a check.
std::string CheckName(const TStandardCheck& c);
void AppendCheckName(const TStandardCheck& c, std::string& out);
std::string CheckReason(const TStandardCheck& c);

// "pass", "fail", "warning", "not checked"; "outside the standard's scope".
const char* StatusName(TCheckStatus s);
const char* WindingName(TWinding w);
const char* VerdictName(TVerdict v);

// The permissible fraction of Rm for a stress cycle from zero, for the
// life and wire; nullopt where the published table does not reach.
std::optional<double> FatigueFraction(double cycles, TWireKind kind, bool peened);

// The same with where it comes from, or why there is none.
struct TFatigueShare {
  std::optional<double> Share;
  std::string_view Source;  // the table that speaks, for the check's text
  std::string_view Why;     // when there is no share
};
TFatigueShare FatigueShareOf(double cycles, TWireKind kind, bool peened);
// Why the fatigue table has no share for the life and wire (its Why).
std::string NoFatigueFigure(double cycles, TWireKind kind, bool peened);

// Under the task's tolerances: the rate at every corner of the toleranced
// figures and each working point's band, into r (RateMin, RateMax, Bands);
// NaN and no band without tolerances or without a rate.
void ToleranceBands(const TStandardInput& in, TStandardResult& r);
// Whether every tolerance is a figure of 0 or more (0: not toleranced).
bool TolerancesValid(const TTolerances& t);

// "EN 13906-3", "Shigley/SMI": the method that speaks, for every output.
const char* MethodName(TMethod m);
// "en13906", "shigley": the method as the task names it.
const char* MethodKey(TMethod m);

}  // namespace torsvit
