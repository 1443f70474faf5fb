// SPDX-License-Identifier: MIT
#include "standard/standard.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace torsvit {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The moment a round wire carries at the static allowable is set by its
// tensile strength: 0.7·Rm for cold-formed torsion springs.
constexpr double kStaticShare = 0.7;
// The window of spring indices the standard's formulas are meant for;
// outside it a spring is hard to wind or its stress factor unreliable.
constexpr double kIndexLow = 4;
constexpr double kIndexHigh = 20;
// The arbor must leave a tenth of its diameter free inside the wound-up
// coils, or friction and the closing coils grip it.
constexpr double kArborMargin = 1.1;
// Below this life a spring is judged by its static stress alone.
constexpr double kFatigueFrom = 1e4;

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
  char buf[64];
  const double a = std::fabs(v);
  std::snprintf(buf, sizeof buf, a >= 1000 ? "%.0f" : "%.4g", v);
  return buf;
}

TStandardCheck NotChecked(std::string name, std::string reason) {
  TStandardCheck c;
  c.Name = std::move(name);
  c.Value = kNaN;
  c.Limit = kNaN;
  c.Status = TCheckStatus::NotChecked;
  c.Reason = std::move(reason);
  return c;
}

TStandardCheck Compare(std::string name, double value, const char* relation, double limit,
                       std::string unit) {
  TStandardCheck c;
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

// The inner diameter after a twist of alpha degrees in the winding sense:
// the coils gain alpha/360 turns of the same wire, so D·n = D(α)·(n + α/360).
double InnerAt(double D, double d, double n, double alpha) { return D * n / (n + alpha / 360) - d; }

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
  if (!(cycles >= kFatigueFrom) || cycles > 1e6) return std::nullopt;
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

// A figure with its unit; degrees stand close to the number.
std::string WithUnit(double v, const std::string& unit) {
  if (unit.empty()) return Number(v);
  return Number(v) + (unit == "°" ? "" : " ") + unit;
}

std::string CheckSentence(const TStandardCheck& c) {
  if (c.Status == TCheckStatus::NotChecked) return c.Name + ": not checked: " + c.Reason;
  if (c.Status == TCheckStatus::Fail && c.Name.rfind("stress at ", 0) == 0)
    return c.Name + " is " + Number(c.Value / c.Limit) + " × the allowable 0.7·Rm (" +
           Number(c.Value) + " > " + Number(c.Limit) + " " + c.Unit + ")";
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

TStandardResult StandardVerdict(const TStandardInput& in) {
  TStandardResult r;
  r.Winding = in.Winding;
  const double d = in.Wire, D1 = in.OuterDiameter;
  const double D = D1 - d;
  const bool geometry = Positive(d) && Positive(D1) && D > 0;
  r.MeanDiameter = geometry ? D : kNaN;
  r.Index = geometry ? D / d : kNaN;
  // Stress correction factor for the bending stress of a curved wire.
  r.StressFactor = geometry && r.Index > 0.75 ? (r.Index + 0.07) / (r.Index - 0.75) : kNaN;
  const double perMoment = r.StressFactor * 32 / (kPi * d * d * d);  // N/mm² per N·mm

  // The moments as given; a force at an arm stands in for its moment.
  double moment[4];
  bool given[4];
  for (int i = 0; i < 4; ++i) {
    given[i] = in.M[i].has_value();
    moment[i] = in.M[i].value_or(kNaN);
  }
  const std::optional<double>* forces[2] = {&in.F1, &in.F2};
  for (int i = 0; i < 2; ++i)
    if (!given[i + 1] && forces[i]->has_value() && in.Arm) {
      given[i + 1] = true;
      moment[i + 1] = **forces[i] * *in.Arm;
    }

  const double legs = (in.Leg1 + in.Leg2) / (3 * kPi * D);
  // The rate by wire, modulus, diameter and active coils; the legs bend
  // too and count as (l1 + l2)/(3πD) coils more.
  const auto rateOf = [&](double activeCoils) {
    return in.E * d * d * d * d / (3667 * D * activeCoils);
  };
  double n = in.Coils.value_or(kNaN);
  if (!Positive(n) && given[3] && in.T3 && Positive(*in.T3) && Positive(moment[3]) && geometry &&
      Positive(in.E)) {
    // Limit moment and its angle fix the rate, and the rate the coils.
    const double rate = moment[3] / *in.T3;
    n = in.E * d * d * d * d / (3667 * D * rate) - legs;
  }
  r.Coils = geometry && Positive(n) ? n : kNaN;
  r.ActiveCoils = Positive(r.Coils) ? r.Coils + legs : kNaN;
  r.Rate = Positive(in.E) && Positive(r.ActiveCoils) ? rateOf(r.ActiveCoils) : kNaN;
  const bool rm = in.Rm && Positive(*in.Rm);
  r.Allowable = rm ? kStaticShare * *in.Rm : kNaN;
  r.LimitMoment = r.Allowable / perMoment;

  const double pitch = d + std::max(0.0, in.Gap);
  // Body length: close-wound coils lie on one another with half a wire
  // more for the ends; spaced coils take their pitch each. Wound up by α
  // the body gains α/360 coils of the same pitch.
  r.BodyFree = !Positive(r.Coils) ? kNaN : in.Gap > 0 ? r.Coils * pitch + d : (r.Coils + 1.5) * d;
  r.BodyCloseWound = Positive(r.Coils) ? (r.Coils + 1.5) * d : kNaN;
  r.InnerFree = geometry ? D - d : kNaN;
  r.WireLength = Positive(r.Coils) ? kPi * D * r.Coils + in.Leg1 + in.Leg2 : kNaN;
  r.Mass = in.Density > 0 ? in.Density * kPi * d * d / 4 * r.WireLength * 1e-9 : kNaN;

  const char* names[4] = {"M0", "M1", "M2", "M3"};
  for (int i = 0; i < 4; ++i) {
    if (!given[i]) continue;
    TStandardPoint p;
    p.Name = names[i];
    p.Moment = moment[i];
    p.Angle = p.Moment / r.Rate;
    if (i == 3 && in.T3 && Positive(*in.T3)) p.Angle = *in.T3;
    p.Stress = p.Moment * perMoment;
    p.Ratio = p.Stress / r.Allowable;
    p.InnerDiameter = Positive(r.Coils) ? InnerAt(D, d, r.Coils, p.Angle) : kNaN;
    p.BodyLength = r.BodyFree + p.Angle / 360 * pitch;
    r.Points.push_back(p);
  }

  // The working points are those below the limit moment M3.
  std::vector<const TStandardPoint*> working;
  const TStandardPoint* limit = nullptr;
  for (const TStandardPoint& p : r.Points) {
    if (p.Name == "M3")
      limit = &p;
    else
      working.push_back(&p);
  }
  std::vector<TStandardCheck> checks;
  checks.reserve(16);

  const std::string noRm = in.NoRmReason.empty() ? "no tensile strength given" : in.NoRmReason;
  const std::string noRate = !geometry            ? "no wire and outer diameter given"
                             : !Positive(in.E)    ? "no elastic modulus E given"
                             : !Positive(r.Coils) ? "no coil count given"
                                                  : "";
  if (working.empty()) checks.push_back(NotChecked("stress", "the task gives no working moment"));
  for (const TStandardPoint* p : working) {
    if (!rm)
      checks.push_back(NotChecked("stress at " + p->Name, noRm));
    else if (!geometry)
      checks.push_back(NotChecked("stress at " + p->Name, noRate));
    else {
      checks.push_back(Compare("stress at " + p->Name, p->Stress, "<=", r.Allowable, "N/mm²"));
    }
  }

  // Without the designer's limit moment M3 the standard's own limit, the
  // moment at the static allowable, stands in for it, at its angle.
  TStandardPoint standardLimit;
  if (limit == nullptr && Finite(r.LimitMoment) && Finite(r.Rate)) {
    standardLimit.Name = "Mn";
    standardLimit.Moment = r.LimitMoment;
    standardLimit.Angle = r.LimitMoment / r.Rate;
    limit = &standardLimit;
  }
  const std::string limitName = limit == nullptr ? "M3" : limit->Name;
  const std::string angleName = limitName == "M3" ? "T3" : "the angle at Mn";
  if (limit == nullptr) {
    checks.push_back(NotChecked("moment below M3",
                                "the task gives no limit moment M3, and the standard's limit "
                                "moment needs Rm and the rate"));
    checks.back().Asked = false;
  } else {
    for (const TStandardPoint* p : working) {
      // A verification's one moment may reach the limit; a working range
      // must stay below it, or the spring has no reserve at its top.
      const bool single = p->Name == "M0";
      checks.push_back(Compare(p->Name + " against " + limitName, p->Moment, single ? "<=" : "<",
                               limit->Moment, "N·mm"));
    }
  }

  const TStandardPoint* top = nullptr;
  for (const TStandardPoint* p : working)
    if (top == nullptr || p->Moment > top->Moment) top = p;
  if (limit == nullptr || top == nullptr) {
    checks.push_back(NotChecked("working angle", top == nullptr
                                                     ? "the task gives no working moment"
                                                     : "no limit moment to take its angle"));
    checks.back().Asked = false;
  } else if (!Finite(top->Angle) || !Finite(limit->Angle)) {
    checks.push_back(NotChecked("working angle", noRate));
  } else {
    checks.push_back(Compare("angle at " + top->Name + " against " + angleName, top->Angle,
                             "<=", limit->Angle, "°"));
  }

  if (!geometry) {
    checks.push_back(NotChecked("spring index", noRate));
  } else {
    TStandardCheck c;
    c.Name = "spring index";
    c.Value = r.Index;
    c.Limit = kIndexHigh;
    c.Relation = "inside";
    const bool inside = r.Index >= kIndexLow && r.Index <= kIndexHigh;
    c.Status = inside ? TCheckStatus::Pass : TCheckStatus::Warning;
    if (!inside) c.Reason = "hard to wind or the stress factor unreliable; does not decide";
    checks.push_back(c);
  }

  if (in.Arbor) {
    if (top == nullptr)
      checks.push_back(NotChecked("inner diameter over arbor", "the task gives no working moment"));
    else if (!Finite(top->InnerDiameter))
      checks.push_back(NotChecked("inner diameter over arbor", noRate));
    else
      checks.push_back(Compare("inner diameter at " + top->Name, top->InnerDiameter,
                               ">=", kArborMargin * *in.Arbor, "mm"));
  }
  if (in.BodySpace) {
    if (top == nullptr)
      checks.push_back(NotChecked("body length", "the task gives no working moment"));
    else if (!Finite(top->BodyLength))
      checks.push_back(NotChecked("body length", noRate));
    else
      checks.push_back(
          Compare("body length at " + top->Name, top->BodyLength, "<=", *in.BodySpace, "mm"));
  }

  r.FatiguePermissible = kNaN;
  if (in.ResursN >= kFatigueFrom) {
    const std::optional<double> share = FatigueFraction(in.ResursN, in.Kind, in.ShotPeened);
    if (top == nullptr)
      checks.push_back(NotChecked("fatigue", "the task gives no working moment"));
    else if (!rm)
      checks.push_back(NotChecked("fatigue", noRm));
    else if (in.Kind == TWireKind::Unknown)
      checks.push_back(NotChecked("fatigue",
                                  "the wire kind is not known (an own strength names "
                                  "no material table)"));
    else if (!share)
      checks.push_back(NotChecked("fatigue", "the published fatigue table ends at 10⁶ cycles"));
    else if (!geometry)
      checks.push_back(NotChecked("fatigue", noRate));
    else {
      // The stroke runs between the lowest and the highest working moment;
      // a single working moment is reached from the free spring.
      double low = working.size() > 1 ? top->Stress : 0;
      for (const TStandardPoint* p : working)
        if (working.size() > 1) low = std::min(low, p->Stress);
      // The table's cycle from zero joined to Rm by a straight (Goodman)
      // line: a stroke starting at σ1 may be share·(Rm − σ1).
      r.FatiguePermissible = *share * (*in.Rm - low);
      TStandardCheck c =
          Compare("fatigue stroke", top->Stress - low, "<=", r.FatiguePermissible, "N/mm²");
      c.Reason = "for " + Number(in.ResursN) + " cycles" + (in.ShotPeened ? ", shot peened" : "");
      checks.push_back(c);
    }
  }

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
  // No failure is no pass while a check the task asks for could not run.
  const auto is = [&](TCheckStatus st) {
    return std::any_of(checks.begin(), checks.end(), [&](const auto& c) {
      return c.Status == st && (st == TCheckStatus::Fail || c.Asked);
    });
  };
  r.Verdict = is(TCheckStatus::Fail)         ? TVerdict::Fail
              : is(TCheckStatus::NotChecked) ? TVerdict::NotChecked
                                             : TVerdict::Pass;
  r.Checks = std::move(checks);
  return r;
}

}  // namespace torsvit
