// SPDX-License-Identifier: MIT
#include "standard/standard.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "standard/formulas.h"
#include "text/short_number.h"

namespace torsvit {

namespace {

using namespace en13906;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Maximum bending stress for a cycle from zero, as a share of Rm, for
// helical torsion springs as wound (no surging, room temperature), at 10⁵
// and 10⁶ cycles: patented cold-drawn wire and oil-tempered wire, each as
// wound and shot peened.
struct TFatigueRow {
  TWireKind Kind;
  bool Peened;
  double At1e5, At1e6;
};
constexpr TFatigueRow kFatigue[] = {
    {TWireKind::ColdDrawn, false, 0.53, 0.50},
    {TWireKind::ColdDrawn, true, 0.62, 0.60},
    {TWireKind::OilTempered, false, 0.55, 0.53},
    {TWireKind::OilTempered, true, 0.64, 0.60},
};

bool Finite(double v) { return std::isfinite(v); }
bool Positive(double v) { return std::isfinite(v) && v > 0; }

std::string Number(double v) {
  if (!Finite(v)) return "-";
  return std::fabs(v) >= 1000 ? FixedNumber(v, 0) : GeneralNumber(v, 4);
}

TStandardCheck NotChecked(TCheckId id, std::string name, std::string reason) {
  TStandardCheck c;
  c.Id = id;
  c.Name = std::move(name);
  c.Value = kNaN;
  c.Limit = kNaN;
  c.Status = TCheckStatus::NotChecked;
  c.Reason = std::move(reason);
  return c;
}

// A check the task does not call for: its "not checked" leaves the
// verdict alone.
TStandardCheck NotAsked(TCheckId id, std::string name, std::string reason) {
  TStandardCheck c = NotChecked(id, std::move(name), std::move(reason));
  c.Asked = false;
  return c;
}

TStandardCheck Compare(TCheckId id, std::string name, double value, const char* relation,
                       double limit, std::string unit) {
  TStandardCheck c;
  c.Id = id;
  c.Name = std::move(name);
  c.Value = value;
  c.Limit = limit;
  c.Relation = relation;
  c.Unit = std::move(unit);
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

constexpr const char* kNoWorkingMoment = "the task gives no working moment";

}  // namespace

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

std::optional<double> FatigueFraction(double cycles, TWireKind kind, bool peened) {
  if (!FatigueAsked(cycles) || cycles > kFatigueTo) return std::nullopt;
  for (const TFatigueRow& row : kFatigue) {
    if (row.Kind != kind || row.Peened != peened) continue;
    // Fewer cycles than the table's first life are held to that life: the
    // safe side, since a shorter life allows more.
    if (cycles <= 1e5) return row.At1e5;
    const double t = std::log10(cycles) - 5;  // 0 at 10⁵, 1 at 10⁶
    return row.At1e5 + (row.At1e6 - row.At1e5) * t;
  }
  return std::nullopt;
}

namespace {

// A figure with its unit; degrees stand close to the number.
std::string WithUnit(double v, const std::string& unit) {
  if (unit.empty()) return Number(v);
  return Number(v) + (unit == "°" ? "" : " ") + unit;
}

}  // namespace

std::string CheckSentence(const TStandardCheck& c) {
  if (c.Status == TCheckStatus::NotChecked) return c.Name + ": not checked: " + c.Reason;
  if (c.Status == TCheckStatus::Fail && c.Id == TCheckId::Stress)
    return c.Name + " is " + Number(c.Value / c.Limit) + " × the allowable " +
           GeneralNumber(en13906::kStaticShare) + "·Rm (" + Number(c.Value) + " > " +
           Number(c.Limit) + " " + c.Unit + ")";
  std::string s = c.Name + " " + WithUnit(c.Value, c.Unit);
  const bool ok = c.Status == TCheckStatus::Pass;
  const std::string& r = c.Relation;
  if (r == "inside") {
    s += ok ? " lies inside " : " lies outside ";
    s += Number(kIndexLow) + "…" + Number(kIndexHigh);
  } else {
    const char* word = r == ">="  ? (ok ? " is at least " : " is below ")
                       : r == "<" ? (ok ? " is below " : " is not below ")
                                  : (ok ? " is within " : " is above ");
    s += word + WithUnit(c.Limit, c.Unit);
  }
  if (!c.Reason.empty()) s += " (" + c.Reason + ")";
  return s;
}

void StandardFigures(const TStandardInput& in, TStandardResult& r) {
  r.Winding = in.Winding;
  const double d = in.Wire, D1 = in.OuterDiameter;
  const double D = MeanDiameter(D1, d);
  const bool geometry = Positive(d) && Positive(D1) && D > 0;
  r.MeanDiameter = geometry ? D : kNaN;
  r.Index = geometry ? SpringIndex(D, d) : kNaN;
  r.StressFactor = geometry && r.Index > 0.75 ? StressFactor(r.Index) : kNaN;
  r.StressPerMoment = StressPerMoment(r.StressFactor, d);

  const double legs = LegCoils(in.Leg1 + in.Leg2, D);
  const double stiffness = WireStiffness(in.E, d);
  double n = in.Coils.value_or(kNaN);
  const double M3 = in.M[3].value_or(kNaN);
  if (!Positive(n) && in.M[3] && in.T3 && Positive(*in.T3) && Positive(M3) && geometry &&
      Positive(in.E)) {
    // Limit moment and its angle fix the rate, and the rate the coils.
    n = CoilsOfRate(stiffness, D, M3 / *in.T3, legs);
  }
  r.Coils = geometry && Positive(n) ? n : kNaN;
  r.ActiveCoils = Positive(r.Coils) ? r.Coils + legs : kNaN;
  r.Rate = Positive(in.E) && Positive(r.ActiveCoils) ? Rate(stiffness, D, r.ActiveCoils) : kNaN;
  r.Allowable = in.Rm && Positive(*in.Rm) ? StaticAllowable(*in.Rm) : kNaN;
  r.LimitMoment = LimitMoment(r.Allowable, r.StressPerMoment);

  r.BodyFree = Positive(r.Coils) ? BodyLengthFree(r.Coils, d, in.Gap) : kNaN;
  r.BodyCloseWound = Positive(r.Coils) ? BodyLengthCloseWound(r.Coils, d) : kNaN;
  r.InnerFree = geometry ? InnerDiameterFree(D, d) : kNaN;
  r.WireLength = Positive(r.Coils) ? WireLength(D, r.Coils, in.Leg1, in.Leg2) : kNaN;
  r.Mass = in.Density > 0 ? Mass(in.Density, d, r.WireLength) : kNaN;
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
    p.InnerDiameter = Positive(r.Coils) ? InnerDiameterAt(D, d, r.Coils, p.Angle) : kNaN;
    p.BodyLength = BodyLengthAt(r.BodyFree, pitch, p.Angle);
    r.Points.push_back(p);
  }
}

TCheckBasis::TCheckBasis(const TStandardInput& in, const TStandardResult& r) : In(in), R(r) {
  Geometry = Finite(r.MeanDiameter);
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
  if (Limit == nullptr && Finite(r.LimitMoment) && Finite(r.Rate)) {
    StandardLimit.Name = "Mn";
    StandardLimit.Moment = r.LimitMoment;
    StandardLimit.Angle = AngleAt(r.LimitMoment, r.Rate);
    Limit = &StandardLimit;
  }
  NoRm = in.NoRmReason.empty() ? "no tensile strength given" : in.NoRmReason;
  NoRate = !Geometry            ? "no wire and outer diameter given"
           : !Positive(in.E)    ? "no elastic modulus E given"
           : !Positive(r.Coils) ? "no coil count given"
                                : "";
}

void StressChecks(const TCheckBasis& b, std::vector<TStandardCheck>& out) {
  const TCheckId id = TCheckId::Stress;
  if (b.Working.empty()) out.push_back(NotChecked(id, "stress", kNoWorkingMoment));
  for (const TStandardPoint* p : b.Working) {
    const std::string name = "stress at " + p->Name;
    if (!b.HasRm)
      out.push_back(NotChecked(id, name, b.NoRm));
    else if (!b.Geometry)
      out.push_back(NotChecked(id, name, b.NoRate));
    else
      out.push_back(Compare(id, name, p->Stress, "<=", b.R.Allowable, "N/mm²"));
  }
}

void LimitMomentChecks(const TCheckBasis& b, std::vector<TStandardCheck>& out) {
  const TCheckId id = TCheckId::LimitMoment;
  if (b.Limit == nullptr) {
    out.push_back(NotAsked(id, "moment below M3",
                           "the task gives no limit moment M3, and the standard's limit "
                           "moment needs Rm and the rate"));
    return;
  }
  for (const TStandardPoint* p : b.Working) {
    // A verification's one moment may reach the limit; a working range
    // must stay below it, or the spring has no reserve at its top.
    const bool single = p->Name == "M0";
    out.push_back(Compare(id, p->Name + " against " + b.Limit->Name, p->Moment, single ? "<=" : "<",
                          b.Limit->Moment, "N·mm"));
  }
}

void WorkingAngleCheck(const TCheckBasis& b, std::vector<TStandardCheck>& out) {
  const TCheckId id = TCheckId::WorkingAngle;
  if (b.Limit == nullptr || b.Top == nullptr) {
    out.push_back(
        NotAsked(id, "working angle",
                 b.Top == nullptr ? kNoWorkingMoment : "no limit moment to take its angle"));
  } else if (!Finite(b.Top->Angle) || !Finite(b.Limit->Angle)) {
    out.push_back(NotChecked(id, "working angle", b.NoRate));
  } else {
    const std::string angleName = b.Limit->Name == "M3" ? "T3" : "the angle at Mn";
    out.push_back(Compare(id, "angle at " + b.Top->Name + " against " + angleName, b.Top->Angle,
                          "<=", b.Limit->Angle, "°"));
  }
}

void IndexCheck(const TCheckBasis& b, std::vector<TStandardCheck>& out) {
  if (!b.Geometry) {
    out.push_back(NotChecked(TCheckId::Index, "spring index", b.NoRate));
    return;
  }
  TStandardCheck c;
  c.Id = TCheckId::Index;
  c.Name = "spring index";
  c.Value = b.R.Index;
  c.Limit = kIndexHigh;
  c.Relation = "inside";
  const bool inside = b.R.Index >= kIndexLow && b.R.Index <= kIndexHigh;
  c.Status = inside ? TCheckStatus::Pass : TCheckStatus::Warning;
  if (!inside) c.Reason = "hard to wind or the stress factor unreliable; does not decide";
  out.push_back(c);
}

void ArborCheck(const TCheckBasis& b, std::vector<TStandardCheck>& out) {
  if (!b.In.Arbor) return;
  const TCheckId id = TCheckId::Arbor;
  if (b.Top == nullptr)
    out.push_back(NotChecked(id, "inner diameter over arbor", kNoWorkingMoment));
  else if (!Finite(b.Top->InnerDiameter))
    out.push_back(NotChecked(id, "inner diameter over arbor", b.NoRate));
  else
    out.push_back(Compare(id, "inner diameter at " + b.Top->Name, b.Top->InnerDiameter,
                          ">=", ArborLimit(*b.In.Arbor), "mm"));
}

void BodyLengthCheck(const TCheckBasis& b, std::vector<TStandardCheck>& out) {
  if (!b.In.BodySpace) return;
  const TCheckId id = TCheckId::BodyLength;
  if (b.Top == nullptr)
    out.push_back(NotChecked(id, "body length", kNoWorkingMoment));
  else if (!Finite(b.Top->BodyLength))
    out.push_back(NotChecked(id, "body length", b.NoRate));
  else
    out.push_back(Compare(id, "body length at " + b.Top->Name, b.Top->BodyLength,
                          "<=", *b.In.BodySpace, "mm"));
}

double FatigueCheck(const TCheckBasis& b, std::vector<TStandardCheck>& out) {
  const TStandardInput& in = b.In;
  if (!FatigueAsked(in.ResursN)) return kNaN;
  const TCheckId id = TCheckId::Fatigue;
  const std::optional<double> share = FatigueFraction(in.ResursN, in.Kind, in.ShotPeened);
  if (b.Top == nullptr) {
    out.push_back(NotChecked(id, "fatigue", kNoWorkingMoment));
  } else if (!b.HasRm) {
    out.push_back(NotChecked(id, "fatigue", b.NoRm));
  } else if (in.Kind == TWireKind::Unknown) {
    out.push_back(NotChecked(id, "fatigue",
                             "the wire kind is not known (an own strength names "
                             "no material table)"));
  } else if (!share) {
    out.push_back(NotChecked(id, "fatigue", "the published fatigue table ends at 10⁶ cycles"));
  } else if (!b.Geometry) {
    out.push_back(NotChecked(id, "fatigue", b.NoRate));
  } else {
    // The stroke runs between the lowest and the highest working moment;
    // a single working moment is reached from the free spring.
    const std::size_t working = b.Working.size();
    double low = working > 1 ? b.Top->Stress : 0;
    for (const TStandardPoint* p : b.Working)
      if (working > 1) low = std::min(low, p->Stress);
    const double permissible = PermissibleStroke(*share, *in.Rm, low);
    TStandardCheck c =
        Compare(id, "fatigue stroke", b.Top->Stress - low, "<=", permissible, "N/mm²");
    c.Reason = "for " + Number(in.ResursN) + " cycles" + (in.ShotPeened ? ", shot peened" : "");
    out.push_back(c);
    return permissible;
  }
  return kNaN;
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
  // Failures first, each rank in the order the checks were made. The
  // checks are moved once into their places, not swapped about while the
  // order is found: each carries several texts.
  std::vector<std::size_t> order(checks.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return rank(checks[a].Status) < rank(checks[b].Status);
  });
  std::vector<TStandardCheck> sorted;
  sorted.reserve(checks.size());
  for (const std::size_t i : order) sorted.push_back(std::move(checks[i]));
  checks = std::move(sorted);
}

TVerdict VerdictOf(const std::vector<TStandardCheck>& checks) {
  // No failure is no pass while a check the task asks for could not run.
  const auto is = [&](TCheckStatus st) {
    return std::any_of(checks.begin(), checks.end(), [&](const auto& c) {
      return c.Status == st && (st == TCheckStatus::Fail || c.Asked);
    });
  };
  return is(TCheckStatus::Fail)         ? TVerdict::Fail
         : is(TCheckStatus::NotChecked) ? TVerdict::NotChecked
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
  IndexCheck(b, checks);
  ArborCheck(b, checks);
  BodyLengthCheck(b, checks);
  r.FatiguePermissible = FatigueCheck(b, checks);
  RankChecks(checks);
  r.Verdict = VerdictOf(checks);
  r.Checks = std::move(checks);
  return r;
}

}  // namespace torsvit
