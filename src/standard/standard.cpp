// SPDX-License-Identifier: MIT
#include "standard/standard.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "standard/check_parts.h"
#include "standard/formulas.h"
#include "standard/method.h"
#include "text/short_number.h"

namespace torsvit {

namespace {

using namespace en13906;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool Finite(double v) { return checks::Finite(v); }
bool Positive(double v) { return checks::Positive(v); }
std::string Number(double v) { return checks::Number(v); }
using checks::Compare;
using checks::Named;
using checks::NotAsked;
using checks::NotChecked;

constexpr const char* kNoWorkingMoment = "the task gives no working moment";

}  // namespace

namespace checks {

bool Finite(double v) { return std::isfinite(v); }
bool Positive(double v) { return std::isfinite(v) && v > 0; }

std::string Number(double v) {
  if (!Finite(v)) return "-";
  return std::fabs(v) >= 1000 ? FixedNumber(v, 0) : GeneralNumber(v, 4);
}

TStandardCheck NotChecked(TCheckId id, TCheckName name, std::string_view reason) {
  TStandardCheck c;
  c.Id = id;
  c.Name = name;
  c.Value = kNaN;
  c.Limit = kNaN;
  c.Status = TCheckStatus::NotChecked;
  c.Reason = reason;
  return c;
}

TStandardCheck NotAsked(TCheckId id, TCheckName name, std::string_view reason) {
  TStandardCheck c = NotChecked(id, name, reason);
  c.Asked = false;
  return c;
}

TStandardCheck Compare(TCheckId id, TCheckName name, double value, std::string_view relation,
                       double limit, std::string_view unit) {
  TStandardCheck c;
  c.Id = id;
  c.Name = name;
  c.Value = value;
  c.Limit = limit;
  c.Relation = relation;
  c.Unit = unit;
  // A figure that is not a number is no evidence either way.
  if (!Finite(value) || !Finite(limit)) {
    c.Status = TCheckStatus::NotChecked;
    c.Reason = "a figure of the task is not a finite number";
    return c;
  }
  const std::string_view r = relation;
  bool ok = false;
  if (r == "<=") ok = value <= limit;
  if (r == "<") ok = value < limit;
  if (r == ">=") ok = value >= limit;
  c.Status = ok ? TCheckStatus::Pass : TCheckStatus::Fail;
  return c;
}

}  // namespace checks

const char* StatusName(TCheckStatus s) {
  switch (s) {
    case TCheckStatus::Pass: return "pass";
    case TCheckStatus::Fail: return "fail";
    case TCheckStatus::Warning: return "warning";
    case TCheckStatus::NotChecked: return "not checked";
  }
  return "";
}

const char* VerdictName(TVerdict v) {
  switch (v) {
    case TVerdict::Pass: return "pass";
    case TVerdict::Fail: return "fail";
    case TVerdict::NotChecked: return "not checked";
    case TVerdict::OutsideScope: return "outside the standard's scope";
  }
  return "";
}

const char* WindingName(TWinding w) {
  switch (w) {
    case TWinding::Left: return "left";
    case TWinding::Right: return "right";
    case TWinding::Unknown: return "";
  }
  return "";
}

namespace {

// A figure with its unit; degrees stand close to the number.
std::string WithUnit(double v, std::string_view unit) {
  std::string s = Number(v);
  if (unit.empty()) return s;
  if (unit != "°") s += ' ';
  s += unit;
  return s;
}

std::string Percent(double share) { return GeneralNumber(share * 100, 4) + " %"; }

}  // namespace

void AppendCheckName(const TStandardCheck& c, std::string& out) {
  for (const std::string_view part : c.Name.Parts) out += part;
  if (c.Id == TCheckId::LegAngle) {
    out += Number(c.NameFigure);
    out += "°";
  }
}

std::string CheckName(const TStandardCheck& c) {
  std::string s;
  AppendCheckName(c, s);
  return s;
}

std::string CheckReason(const TStandardCheck& c) {
  switch (c.Kind) {
    case TReasonKind::Words: return c.Own.empty() ? std::string(c.Reason) : c.Own;
    case TReasonKind::OpeningWithin:
      return "within " + Number(c.Limit) +
             " N/mm², the allowable of a load that closes the coils; one that opens them works "
             "against the coiling's residual stresses, and its lower allowable has no published "
             "figure";
    case TReasonKind::LegAngle:
      return Number(c.Figures[0]) + " coils give " + Number(c.Figures[1]) +
             "°; the tolerance is stated, not published";
    case TReasonKind::FatigueLife: {
      std::string s = "for " + Number(c.Figures[0]) + " cycles" +
                      (c.Peened ? ", shot peened" : "") + ": " + Percent(c.Share) + " of Rm by ";
      s += c.Source;
      if (c.Value > 0) s += "; safety factor " + Number(c.Limit / c.Value);
      return s;
    }
    case TReasonKind::Frequency:
      return "no published formula for a torsion spring's natural frequency was found, so the "
             "working frequency of " +
             Number(c.Figures[0]) + " Hz is not checked";
  }
  return "";
}

std::string CheckSentence(const TStandardCheck& c) {
  const std::string name = CheckName(c);
  if (c.Status == TCheckStatus::NotChecked) return name + ": not checked: " + CheckReason(c);
  // A failure without a limit to compare with says why there is none.
  if (c.Status == TCheckStatus::Fail && !Finite(c.Limit)) return name + ": " + CheckReason(c);
  if (c.Status == TCheckStatus::Fail && c.Id == TCheckId::Stress)
    return name + " is " + Number(c.Value / c.Limit) + " × the allowable " +
           GeneralNumber(Finite(c.Share) ? c.Share : en13906::kStaticShare) + "·Rm (" +
           Number(c.Value) + " > " + Number(c.Limit) + " " + std::string(c.Unit) + ")";
  std::string s = name + " " + WithUnit(c.Value, c.Unit);
  const bool ok = c.Status == TCheckStatus::Pass;
  const std::string_view r = c.Relation;
  if (r == "inside") {
    s += ok ? " lies inside " : " lies outside ";
    s += Number(kIndexLow) + "…" + Number(kIndexHigh);
  } else {
    const char* word = r == ">="  ? (ok ? " is at least " : " is below ")
                       : r == "<" ? (ok ? " is below " : " is not below ")
                                  : (ok ? " is within " : " is above ");
    s += word + WithUnit(c.Limit, c.Unit);
  }
  if (const std::string reason = CheckReason(c); !reason.empty()) s += " (" + reason + ")";
  return s;
}

void StandardFigures(const TStandardInput& in, TStandardResult& r) {
  r.Winding = in.Winding;
  r.Method = in.Method;
  const bool shigley = in.Method == TMethod::Shigley;
  const double d = in.Wire, D1 = in.OuterDiameter;
  const double D = MeanDiameter(D1, d);
  const bool geometry = Positive(d) && Positive(D1) && D > 0;
  r.MeanDiameter = geometry ? D : kNaN;
  r.Index = geometry ? SpringIndex(D, d) : kNaN;
  // Each factor is meant for indices above its pole.
  if (shigley)
    r.StressFactor = geometry && r.Index > 1 ? shigley::CurvatureFactor(r.Index) : kNaN;
  else
    r.StressFactor = geometry && r.Index > 0.75 ? StressFactor(r.Index) : kNaN;
  r.StressPerMoment = StressPerMoment(r.StressFactor, d);

  // The modulus falls as the spring runs warmer; the rate and every angle
  // are worked at the working temperature when the task gives one.
  const double E = in.Temperature ? service::ModulusAt(in.E, *in.Temperature) : in.E;
  r.ModulusUsed = Positive(E) ? E : kNaN;
  const double legs = LegCoils(in.Leg1 + in.Leg2, D);
  const double stiffness = WireStiffness(E, d);
  double n = in.Coils.value_or(kNaN);
  const double M3 = in.M[3].value_or(kNaN);
  if (!Positive(n) && in.M[3] && in.T3 && Positive(*in.T3) && Positive(M3) && geometry &&
      Positive(E)) {
    // Limit moment and its angle fix the rate, and the rate the coils.
    n = shigley ? shigley::CoilsOfRate(stiffness, D, M3 / *in.T3, legs)
                : CoilsOfRate(stiffness, D, M3 / *in.T3, legs);
  }
  r.Coils = geometry && Positive(n) ? n : kNaN;
  r.ActiveCoils = Positive(r.Coils) ? r.Coils + legs : kNaN;
  if (!Positive(E) || !Positive(r.ActiveCoils))
    r.Rate = kNaN;
  else
    r.Rate =
        shigley ? shigley::Rate(stiffness, D, r.ActiveCoils) : Rate(stiffness, D, r.ActiveCoils);
  // EN 13906-3 allows every cold-formed wire the same share of Rm; the
  // inch practice a share by the wire's kind.
  r.StaticShare = shigley ? shigley::StaticShare(in.Kind).value_or(kNaN) : kStaticShare;
  const bool rm = in.Rm && Positive(*in.Rm) && Finite(r.StaticShare);
  r.Allowable = !rm ? kNaN : shigley ? r.StaticShare * *in.Rm : StaticAllowable(*in.Rm);
  r.LimitMoment = LimitMoment(r.Allowable, r.StressPerMoment);

  r.BodyFree = Positive(r.Coils) ? BodyLengthFree(r.Coils, d, in.Gap) : kNaN;
  r.BodyCloseWound = Positive(r.Coils) ? BodyLengthCloseWound(r.Coils, d) : kNaN;
  r.InnerFree = geometry ? InnerDiameterFree(D, d) : kNaN;
  r.WireLength = Positive(r.Coils) ? WireLength(D, r.Coils, in.Leg1, in.Leg2) : kNaN;
  r.Mass = in.Density > 0 ? Mass(in.Density, d, r.WireLength) : kNaN;

  r.Load = in.Load;
  r.OuterFree = geometry ? D1 : kNaN;
  for (int i = 0; i < 2; ++i)
    r.LegFactor[i] = geometry && in.LegRadius[i] && *in.LegRadius[i] >= 0
                         ? LegStressFactor(*in.LegRadius[i], d)
                         : kNaN;
  r.LegAngleOfCoils = Positive(r.Coils) ? LegAngleOfCoils(r.Coils) : kNaN;
  r.Grade = in.Grade;
  r.GradeStandard = in.GradeStandard;
  r.Rm = in.Rm && Positive(*in.Rm) ? *in.Rm : kNaN;
  r.GradeRm = in.GradeRm.value_or(kNaN);
  r.RmMax = in.RmMax.value_or(kNaN);
  r.E = Positive(in.E) ? in.E : kNaN;
  r.G = Positive(in.G) ? in.G : kNaN;
  r.MaxServiceTemperature = in.MaxServiceTemperature.value_or(kNaN);
}

void StandardPoints(const TStandardInput& in, TStandardResult& r) {
  const double d = in.Wire;
  const double D = MeanDiameter(in.OuterDiameter, d);
  const double pitch = d + std::max(0.0, in.Gap);
  // The moments as given; a force at an arm stands in for its moment.
  std::optional<double> moment[4] = {in.M[0], in.M[1], in.M[2], in.M[3]};
  const std::optional<double>* forces[2] = {&in.F1, &in.F2};
  for (int i = 0; i < 2; ++i)
    if (!moment[i + 1] && forces[i]->has_value() && in.Arm) moment[i + 1] = **forces[i] * *in.Arm;

  const bool opening = in.Load == TLoadDirection::Opening;
  // The larger of the legs' corrections: the bend that carries the most.
  double legFactor = kNaN;
  for (const double f : r.LegFactor)
    if (Finite(f) && !(legFactor >= f)) legFactor = f;
  const char* names[4] = {"M0", "M1", "M2", "M3"};
  r.Points.clear();
  for (int i = 0; i < 4; ++i) {
    if (!moment[i]) continue;
    TStandardPoint p;
    p.Name = names[i];
    p.Moment = *moment[i];
    p.Angle = AngleAt(p.Moment, r.Rate);
    if (i == 3 && in.T3 && Positive(*in.T3)) p.Angle = *in.T3;
    p.Stress = p.Moment * r.StressPerMoment;
    p.Ratio = p.Stress / r.Allowable;
    // An opening load unwinds turns: past the body's own turns there is
    // no spring left to have a diameter.
    const double turns = TurnsAt(r.Coils, p.Angle, opening);
    const bool wound = Positive(r.Coils) && turns > 0;
    if (!opening)
      p.InnerDiameter = Positive(r.Coils) ? InnerDiameterAt(D, d, r.Coils, p.Angle) : kNaN;
    else
      p.InnerDiameter = wound ? InnerDiameterOfTurns(D, d, r.Coils, turns) : kNaN;
    p.OuterDiameter = wound ? OuterDiameterAt(D, d, r.Coils, turns) : kNaN;
    p.BodyLength = opening ? (wound ? BodyLengthOpened(r.BodyFree, pitch, p.Angle) : kNaN)
                           : BodyLengthAt(r.BodyFree, pitch, p.Angle);
    p.PlainStress = Finite(r.MeanDiameter) ? p.Moment * PlainStressPerMoment(d) : kNaN;
    p.LegStress = p.Moment * legFactor * PlainStressPerMoment(d);
    r.Points.push_back(p);
  }
}

TCheckBasis::TCheckBasis(const TStandardInput& in, const TStandardResult& r) : In(in), R(r) {
  Geometry = Finite(r.MeanDiameter);
  Opening = in.Load == TLoadDirection::Opening;
  HasRm = in.Rm && Positive(*in.Rm);
  // The working points are those below the limit moment M3.
  for (const TStandardPoint& p : r.Points) {
    if (p.Name == "M3")
      Limit = &p;
    else
      Working.push_back(&p);
  }
  for (const TStandardPoint* p : Working)
    if (Top == nullptr || p->Moment > Top->Moment) Top = p;
  // Without the designer's limit moment M3 the standard's own limit, the
  // moment at the static allowable, stands in for it, at its angle.
  // A load that opens the coils has no published allowable, so no limit
  // moment of the standard's either.
  if (Limit == nullptr && !Opening && Finite(r.LimitMoment) && Finite(r.Rate)) {
    StandardLimit.Name = "Mn";
    StandardLimit.Moment = r.LimitMoment;
    StandardLimit.Angle = AngleAt(r.LimitMoment, r.Rate);
    Limit = &StandardLimit;
  }
  NoRm = in.NoRmReason.empty() ? std::string_view("no tensile strength given")
                               : std::string_view(in.NoRmReason);
  HasAllowable = HasRm && Finite(r.Allowable);
  NoAllowable = !HasRm ? NoRm
                       : "the wire kind is not known, and Shigley's static share of Sut "
                         "depends on it (an own strength names no material)";
  NoRate = !Geometry                  ? "no wire and outer diameter given"
           : !Positive(in.E)          ? "no elastic modulus E given"
           : !Positive(r.ModulusUsed) ? "the elastic modulus falls to nothing at that temperature"
           : !Positive(r.Coils)       ? "no coil count given"
                                      : "";
}

void StressChecks(const TCheckBasis& b, std::vector<TStandardCheck>& out) {
  const TCheckId id = TCheckId::Stress;
  if (b.Working.empty()) out.push_back(NotChecked(id, Named("stress"), kNoWorkingMoment));
  for (const TStandardPoint* p : b.Working) {
    const TCheckName name = Named("stress at ", p->Name);
    if (!b.HasAllowable) {
      out.push_back(NotChecked(id, name, b.NoAllowable));
    } else if (!b.Geometry) {
      out.push_back(NotChecked(id, name, b.NoRate));
    } else {
      TStandardCheck c = Compare(id, name, p->Stress, "<=", b.R.Allowable, "N/mm²");
      c.Share = b.R.StaticShare;
      out.push_back(OpeningJudged(b, std::move(c)));
    }
  }
}

void LimitMomentChecks(const TCheckBasis& b, std::vector<TStandardCheck>& out) {
  const TCheckId id = TCheckId::LimitMoment;
  if (b.Limit == nullptr) {
    out.push_back(NotAsked(id, Named("moment below M3"),
                           b.Opening ? "the task gives no limit moment M3, and a load that opens "
                                       "the coils has no limit moment of the standard's"
                           : b.In.Method == TMethod::Shigley
                               ? "the task gives no limit moment M3, and the method's limit "
                                 "moment needs the static allowable and the rate"
                               : "the task gives no limit moment M3, and the standard's limit "
                                 "moment needs Rm and the rate"));
    return;
  }
  for (const TStandardPoint* p : b.Working) {
    // A verification's one moment may reach the limit; a working range
    // must stay below it, or the spring has no reserve at its top.
    const bool single = p->Name == "M0";
    out.push_back(Compare(id, Named(p->Name, " against ", b.Limit->Name), p->Moment,
                          single ? "<=" : "<", b.Limit->Moment, "N·mm"));
  }
}

void WorkingAngleCheck(const TCheckBasis& b, std::vector<TStandardCheck>& out) {
  const TCheckId id = TCheckId::WorkingAngle;
  if (b.Limit == nullptr || b.Top == nullptr) {
    out.push_back(
        NotAsked(id, Named("working angle"),
                 b.Top == nullptr ? kNoWorkingMoment : "no limit moment to take its angle"));
  } else if (!Finite(b.Top->Angle) || !Finite(b.Limit->Angle)) {
    out.push_back(NotChecked(id, Named("working angle"), b.NoRate));
  } else {
    const std::string_view angleName = b.Limit->Name == "M3" ? "T3" : "the angle at Mn";
    out.push_back(Compare(id, Named("angle at ", b.Top->Name, " against ", angleName), b.Top->Angle,
                          "<=", b.Limit->Angle, "°"));
  }
}

void IndexCheck(const TCheckBasis& b, std::vector<TStandardCheck>& out) {
  if (!b.Geometry) {
    out.push_back(NotChecked(TCheckId::Index, Named("spring index"), b.NoRate));
    return;
  }
  TStandardCheck c;
  c.Id = TCheckId::Index;
  c.Name = Named("spring index");
  c.Value = b.R.Index;
  c.Limit = kIndexHigh;
  c.Relation = "inside";
  // The index window is part of the standard's scope: outside it the
  // spring is hard to wind and the stress factor unreliable.
  const bool inside = b.R.Index >= kIndexLow && b.R.Index <= kIndexHigh;
  // The second method has no scope of the standard's: there the window
  // only warns, as it did before the scope was checked.
  const bool shigley = b.In.Method == TMethod::Shigley;
  c.Status = inside ? TCheckStatus::Pass : shigley ? TCheckStatus::Warning : TCheckStatus::Fail;
  if (!inside)
    c.Reason =
        shigley ? "hard to wind or the stress factor unreliable; does not decide" : kOutsideScope;
  out.push_back(c);
}

void ArborCheck(const TCheckBasis& b, std::vector<TStandardCheck>& out) {
  if (!b.In.Arbor) return;
  const TCheckId id = TCheckId::Arbor;
  if (b.Opening) {
    // An opening load widens the coils: the free spring is the tightest
    // on its arbor, and it need only fit.
    TStandardCheck c =
        Compare(id, Named("inner diameter free"), b.R.InnerFree, ">=", *b.In.Arbor, "mm");
    c.Reason = "a load that opens the coils widens them";
    out.push_back(c);
  } else if (b.Top == nullptr)
    out.push_back(NotChecked(id, Named("inner diameter over arbor"), kNoWorkingMoment));
  else if (!Finite(b.Top->InnerDiameter))
    out.push_back(NotChecked(id, Named("inner diameter over arbor"), b.NoRate));
  else
    out.push_back(Compare(id, Named("inner diameter at ", b.Top->Name), b.Top->InnerDiameter,
                          ">=", ArborLimit(*b.In.Arbor), "mm"));
}

void BodyLengthCheck(const TCheckBasis& b, std::vector<TStandardCheck>& out) {
  if (!b.In.BodySpace) return;
  const TCheckId id = TCheckId::BodyLength;
  if (b.Top == nullptr)
    out.push_back(NotChecked(id, Named("body length"), kNoWorkingMoment));
  else if (!Finite(b.Top->BodyLength))
    out.push_back(NotChecked(id, Named("body length"), b.NoRate));
  else
    out.push_back(Compare(id, Named("body length at ", b.Top->Name), b.Top->BodyLength,
                          "<=", *b.In.BodySpace, "mm"));
}

std::string NoFatigueFigure(double cycles, TWireKind kind, bool peened) {
  return std::string(FatigueShareOf(cycles, kind, peened).Why);
}

void RankChecks(std::vector<TStandardCheck>& checks) {
  const auto rank = [](TCheckStatus s) {
    switch (s) {
      case TCheckStatus::Fail: return 0;
      case TCheckStatus::Warning: return 1;
      case TCheckStatus::NotChecked: return 2;
      case TCheckStatus::Pass: return 3;
    }
    return 4;
  };
  // Failures first, each rank in the order the checks were made: an
  // insertion in place, since a verdict has a dozen checks at most and a
  // sort's buffers would cost more than the moves.
  for (std::size_t i = 1; i < checks.size(); ++i) {
    const int r = rank(checks[i].Status);
    std::size_t at = i;
    while (at > 0 && rank(checks[at - 1].Status) > r) --at;
    if (at != i)
      std::rotate(checks.begin() + static_cast<std::ptrdiff_t>(at),
                  checks.begin() + static_cast<std::ptrdiff_t>(i),
                  checks.begin() + static_cast<std::ptrdiff_t>(i) + 1);
  }
}

bool IsScopeCheck(TCheckId id) { return id == TCheckId::Scope || id == TCheckId::Index; }

TVerdict VerdictOf(const std::vector<TStandardCheck>& checks) {
  // No failure is no pass while a check the task asks for could not run;
  // a spring outside the scope fails no check of its own, but the
  // standard makes it no promise.
  const auto any = [&](auto pred) { return std::any_of(checks.begin(), checks.end(), pred); };
  const bool failed = any([](const TStandardCheck& c) {
    return c.Status == TCheckStatus::Fail && !IsScopeCheck(c.Id);
  });
  const bool outside = any(
      [](const TStandardCheck& c) { return c.Status == TCheckStatus::Fail && IsScopeCheck(c.Id); });
  const bool open =
      any([](const TStandardCheck& c) { return c.Status == TCheckStatus::NotChecked && c.Asked; });
  return failed    ? TVerdict::Fail
         : outside ? TVerdict::OutsideScope
         : open    ? TVerdict::NotChecked
                   : TVerdict::Pass;
}

TStandardResult StandardVerdict(const TStandardInput& in) {
  TStandardResult r;
  StandardFigures(in, r);
  StandardPoints(in, r);
  const TCheckBasis b(in, r);
  std::vector<TStandardCheck> checks;
  checks.reserve(16);
  StressChecks(b, checks);
  LimitMomentChecks(b, checks);
  WorkingAngleCheck(b, checks);
  ScopeChecks(b, checks);
  IndexCheck(b, checks);
  ArborCheck(b, checks);
  BoreCheck(b, checks);
  BodyLengthCheck(b, checks);
  LegStressCheck(b, checks);
  LegAngleCheck(b, checks);
  r.FatiguePermissible = FatigueCheck(b, checks);
  FatigueFigures(checks, r);
  ServiceChecks(b, checks);
  // A reason that is the task's own text is copied: the check outlives
  // the input it was made from.
  if (!in.NoRmReason.empty())
    for (TStandardCheck& c : checks)
      if (c.Kind == TReasonKind::Words && c.Reason.data() == in.NoRmReason.data()) {
        c.Own = in.NoRmReason;
        c.Reason = {};
      }
  RankChecks(checks);
  r.Verdict = VerdictOf(checks);
  r.Checks = std::move(checks);
  ToleranceBands(in, r);
  return r;
}

}  // namespace torsvit
