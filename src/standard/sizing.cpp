// SPDX-License-Identifier: MIT
#include "standard/sizing.h"

#include "materials/grades.h"
#include "platform/threads.h"
#include "standard/record_input.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <new>
#include <queue>
#include <thread>

#include "standard/formulas.h"
#include "text/short_number.h"

namespace torsvit {

namespace {

// The screen applies the verdict's own formulas and limits.
using namespace en13906;

// A figure this close to its limit, relatively, is left to the verdict:
// the screen's arithmetic may round a last bit otherwise than the
// verdict's, and the verdict has the last word.
constexpr double kNear = 1e-9;
// The largest grids a search takes, to keep a typing slip from running
// for hours.
constexpr double kMaxDiameters = 100000;
constexpr double kMaxCoilCounts = 1e6;
constexpr double kDistinctSteps = 4503599627370496.0;  // 2^52

bool Positive(double v) { return std::isfinite(v) && v > 0; }

enum class TJudge { Pass, Near, Fail };

// value <= limit (or value < limit: at a hair's breadth both are Near).
TJudge AtMost(double value, double limit) {
  const double slack = kNear * std::max(std::fabs(value), std::fabs(limit));
  if (value < limit - slack) return TJudge::Pass;
  if (value > limit + slack) return TJudge::Fail;
  return TJudge::Near;
}

// The grid k·step inside [lo, hi]; one figure alone when lo == hi.
struct TGrid {
  int64_t First = 0, Last = -1;
  double Step = 0, Only = 0;
  bool Single = false;
  double Offset = 0;  // added to every multiple: a leg angle's fraction of a turn
  int64_t Count() const { return Single ? 1 : std::max<int64_t>(0, Last - First + 1); }
  double At(int64_t k) const { return Single ? Only : static_cast<double>(k) * Step + Offset; }
};

TGrid MakeGrid(double lo, double hi, double step) {
  TGrid g;
  g.Step = step;
  if (lo == hi) {
    g.Single = true;
    g.Only = lo;
    g.First = g.Last = 0;
    return g;
  }
  // A bound that is a multiple of the step up to rounding belongs to the
  // grid; rounding is relative to the bound, so that a step far wider than
  // the bounds takes no 0 for a multiple.
  g.First = static_cast<int64_t>(std::ceil(lo / step - 1e-9));
  g.Last = static_cast<int64_t>(std::floor(hi / step + 1e-9));
  const double slack = 1e-9 * std::max(std::fabs(lo), std::fabs(hi));
  if (g.At(g.First) < lo - slack) ++g.First;
  if (g.At(g.Last) > hi + slack) --g.Last;
  return g;
}

TGrid CoilGrid(const TSizingTask& t) {
  if (t.LegAngle) {
    // The legs' free angle fixes the fraction: whole turns k + f from the
    // least to the most coils.
    const double turns = *t.LegAngle / 360;
    TGrid g;
    g.Step = 1;
    g.Offset = turns - std::floor(turns);
    g.First = std::max<int64_t>(0, static_cast<int64_t>(std::ceil(t.CoilsMin - g.Offset - 1e-9)));
    g.Last = static_cast<int64_t>(std::floor(t.CoilsMax - g.Offset + 1e-9));
    if (g.At(g.First) <= 0) ++g.First;
    return g;
  }
  TGrid g = MakeGrid(std::max(t.CoilsMin, t.CoilStep), t.CoilsMax, t.CoilStep);
  if (g.Single) {
    g.Single = false;  // a single count is still a multiple of the step
    g.First = g.Last = static_cast<int64_t>(std::llround(t.CoilsMin / t.CoilStep));
  }
  g.First = std::max<int64_t>(g.First, 1);
  return g;
}

bool Finite(double v) { return std::isfinite(v); }

// The index range searched: the designer's, inside the standard's scope
// unless the designer asks for springs outside it.
double IndexLowOf(const TSizingTask& t) {
  return t.OutsideScope ? t.IndexMin : std::max(t.IndexMin, kIndexLow);
}
double IndexHighOf(const TSizingTask& t) {
  return t.OutsideScope ? t.IndexMax : std::min(t.IndexMax, kIndexHigh);
}

// The larger of the legs' bend corrections, as the verdict takes it for
// its leg stress, for a wire d; NaN without a radius.
double LegFactorAt(const TSizingTask& t, double d) {
  double f = NAN;
  for (const auto& r : t.LegRadius)
    if (r && *r >= 0) {
      const double k = LegStressFactor(*r, d);
      if (!(f >= k)) f = k;
    }
  return f;
}

TSizingCheck CheckOfVerdict(const TStandardCheck& c) {
  if (c.Id == TCheckId::Fatigue) return TSizingCheck::Fatigue;
  if (IsScopeCheck(c.Id)) return TSizingCheck::Index;
  // What could not be checked lacks its tensile strength.
  if (c.Status == TCheckStatus::NotChecked) return TSizingCheck::Strength;
  switch (c.Id) {
    case TCheckId::Stress:
    case TCheckId::LegStress: return TSizingCheck::Stress;
    case TCheckId::Arbor: return TSizingCheck::Arbor;
    case TCheckId::BodyLength: return TSizingCheck::BodySpace;
    case TCheckId::LimitMoment:
    case TCheckId::WorkingAngle: return TSizingCheck::LimitMoment;
    default: return TSizingCheck::Strength;
  }
}

// Keeps the `cap` best springs by the ranking.
template <class T, class Less>
class TBest {
 public:
  TBest(std::size_t cap, Less less) : cap_(cap), heap_(less), less_(less) {}
  bool Full() const { return heap_.size() >= cap_; }
  const T& Top() const { return heap_.top(); }
  void Offer(const T& v) {
    if (cap_ == 0) return;
    if (heap_.size() < cap_) {
      heap_.push(v);
    } else if (less_(v, heap_.top())) {
      heap_.pop();
      heap_.push(v);
    }
  }
  std::vector<T> Sorted() {
    std::vector<T> out;
    while (!heap_.empty()) {
      out.push_back(heap_.top());
      heap_.pop();
    }
    std::reverse(out.begin(), out.end());
    return out;
  }

 private:
  std::size_t cap_;
  std::priority_queue<T, std::vector<T>, Less> heap_;
  Less less_;
};

struct TSpringLess {
  bool operator()(const TSizingSpring& a, const TSizingSpring& b) const {
    return RanksBefore(a, b);
  }
};

// Closest to passing first, then by rank.
struct TMissLess {
  bool operator()(const TSizingSpring& a, const TSizingSpring& b) const {
    if (a.Miss != b.Miss) return a.Miss < b.Miss;
    return RanksBefore(a, b);
  }
};

// How far a figure lies beyond its upper limit, as a share of the limit:
// above 0 when the check fails.
double Over(double value, double limit) {
  if (!(limit > 0)) return INFINITY;
  return value / limit - 1;
}

// The stress and the limit moment are one limit, the stress's: a spring
// that fails both fails the stress alone.
std::vector<TSizingCheck> Folded(std::vector<TSizingCheck> f) {
  if (std::find(f.begin(), f.end(), TSizingCheck::Stress) != f.end())
    std::erase(f, TSizingCheck::LimitMoment);
  return f;
}

// One worker's share of the search.
struct TTally {
  explicit TTally(const TSizingOptions& o)
      : Best(static_cast<std::size_t>(std::max(0, o.Top)), TSpringLess{}),
        Near(static_cast<std::size_t>(std::max(0, o.NearMisses)), TMissLess{}),
        NearBound(o.NearMisses > 0 ? INFINITY : -INFINITY) {
    for (int i = 0; i < kSizingChecks; ++i)
      Refused.emplace_back(static_cast<std::size_t>(std::max(0, o.BestRefused)), TSpringLess{});
  }
  uint64_t Tried = 0, Admissible = 0, NoSpring = 0;
  std::array<uint64_t, kSizingChecks> Counts{};
  TBest<TSizingSpring, TSpringLess> Best;
  std::vector<TBest<TSizingSpring, TSpringLess>> Refused;  // by check
  TBest<TSizingSpring, TMissLess> Near;
  // The largest miss a spring may have and still be offered to the near
  // ones (an equal one may rank ahead): asked inline, so that most
  // refused counts of a row never call Missed.
  double NearBound;
  std::array<uint64_t, kSizingChecks> Alone{};
  std::array<std::optional<TSizingSpring>, kSizingChecks> BestAlone;

  void Refuse(const TSizingSpring& s, TSizingCheck c, uint64_t count = 1) {
    if (count == 0) return;
    const auto i = static_cast<std::size_t>(c);
    Counts[i] += count;
    Refused[i].Offer(s);
  }
  // A refused spring with how far it misses passing.
  void Missed(const TSizingSpring& s) {
    if (!std::isfinite(s.Miss) || !(s.Miss <= NearBound)) return;
    Near.Offer(s);
    if (Near.Full()) NearBound = Near.Top().Miss;
  }
  // Springs that fail check c and no other; s the best ranked of them.
  void FailsAlone(const TSizingSpring& s, TSizingCheck c, uint64_t count = 1) {
    if (count == 0) return;
    const auto i = static_cast<std::size_t>(c);
    Alone[i] += count;
    if (!BestAlone[i] || RanksBefore(s, *BestAlone[i])) BestAlone[i] = s;
  }
};

// The search over one material and one wire: every outer diameter and
// coil count of the grids.
class TWireSearch {
 public:
  TWireSearch(const TSizingTask& t, const TSizingOptions& o, const TGrid& outer, const TGrid& coils)
      : t_(t),
        o_(o),
        outer_(outer),
        coils_(coils),
        asked_(AskedAngle(t)),
        indexLow_(IndexLowOf(t)),
        indexHigh_(IndexHighOf(t)),
        scopeFirst_(coils.First) {
    // The first coil count inside the scope; below it every count is refused.
    if (!t.OutsideScope)
      while (scopeFirst_ <= coils.Last && coils.At(scopeFirst_) < kScopeCoilsMin) ++scopeFirst_;
  }

  // The outer diameters of rows first to last of the grid.
  void Run(int material, double d, int64_t rowFirst, int64_t rowLast, TTally& tally,
           std::vector<TSizingSpring>* kept) {
    if (o_.Diagnose)
      Rows<true>(material, d, rowFirst, rowLast, tally, kept);
    else
      Rows<false>(material, d, rowFirst, rowLast, tally, kept);
  }

 private:
  // The grid steps k of a run of coil counts, inclusive.
  struct TKs {
    double Lo, Hi;
  };

  // The search itself; without the diagnosis its inner loop does no more
  // than the checks need, for the diagnosis nearly doubles its cost.
  template <bool kDiagnose>
  void Rows(int material, double d, int64_t rowFirst, int64_t rowLast, TTally& tally,
            std::vector<TSizingSpring>* kept) {
    const TSizingMaterial& mat = t_.Materials[static_cast<std::size_t>(material)];
    const std::optional<double> rm = mat.RmFor(d);
    const bool fatigue = FatigueAsked(t_.ResursN);
    const double fatigueShare =
        fatigue ? FatigueFraction(t_.ResursN, mat.Kind, t_.ShotPeened).value_or(NAN) : NAN;
    const double M1 = t_.M1.value_or(0), M2 = t_.M2;
    const double pitch = d + std::max(0.0, t_.Gap);
    const double legLength = t_.Leg1 + t_.Leg2;
    const double legFactor = LegFactorAt(t_, d);
    const int64_t nCount = coils_.Count();
    for (int64_t row = rowFirst; row <= rowLast; ++row) {
      const double D1 = outer_.At(row);
      const double D = D1 - d;
      TSizingSpring s;
      s.Material = material;
      s.Wire = d;
      s.OuterDiameter = D1;
      tally.Tried += static_cast<uint64_t>(nCount);
      // The best ranked spring of a row refused as a whole has the fewest coils.
      const auto figures = [&](TSizingSpring& sp, double n, double bodyLength, double stroke) {
        sp.Coils = n;
        sp.Mass = Mass(mat.Density, d, WireLength(D, n, t_.Leg1, t_.Leg2));
        sp.BodyLength = bodyLength;
        sp.Objective =
            ObjectiveOf(t_.Objective, sp.Mass, D1, bodyLength, (stroke - asked_) / asked_);
      };
      const double Ed4 = WireStiffness(mat.EOf(d), d);
      const double legs = LegCoils(legLength, D);
      const auto bodyAt = [&](double n, double R) {
        return BodyLengthAt(BodyLengthFree(n, d, t_.Gap), pitch, AngleAt(M2, R));
      };
      const auto refuseRow = [&](TSizingCheck c, int64_t from, int64_t to) {
        if (to < from) return;
        const double n = coils_.At(from);
        // No body without a mean diameter: such a spring ranks last.
        double body = INFINITY, stroke = INFINITY;
        if (D > 0) {
          const double R = Rate(Ed4, D, n + legs);
          body = bodyAt(n, R);
          stroke = AngleAt(M2 - M1, R);
        }
        figures(s, n, body, stroke);
        tally.Refuse(s, c, static_cast<uint64_t>(to - from + 1));
      };

      // A wire as thick as half the outer diameter leaves no inner
      // diameter: no spring to refuse, and none to show as the best
      // refused.
      if (!(D1 - 2 * d > 0)) {
        tally.NoSpring += static_cast<uint64_t>(nCount);
        continue;
      }
      const double w = SpringIndex(D, d);
      const bool indexOk =
          w >= indexLow_ && w <= indexHigh_ && (t_.OutsideScope || d <= kScopeWireMax);
      if (!rm) {
        if (!indexOk) {
          refuseRow(TSizingCheck::Index, coils_.First, coils_.Last);
        } else {
          // Coil counts below the scope's least are refused by it first.
          refuseRow(TSizingCheck::Index, coils_.First, scopeFirst_ - 1);
          refuseRow(TSizingCheck::Strength, scopeFirst_, coils_.Last);
        }
        continue;
      }
      // The checks of the row, alike for every coil count.
      const double perMoment = StressPerMoment(StressFactor(w), d);
      const double allowable = StaticAllowable(*rm);
      const double limitMoment = LimitMoment(allowable, perMoment);
      const double s2 = M2 * perMoment, s1 = M1 * perMoment;
      const double perCoil = TwistPerActiveCoil(M2 - M1, Ed4, D);
      const double arborLimit = t_.Arbor ? ArborLimit(*t_.Arbor) : 0;
      const double angleLow = asked_ * (1 - t_.Tolerance), angleHigh = asked_ * (1 + t_.Tolerance);
      int rowFails = 0;
      // The checks of coil count k: the working angle, the arbor, the body.
      struct TCoilOver {
        double Stroke, Arbor, Body;
      };
      const auto coilOver = [&](int64_t k, TSizingSpring& sp) {
        const double n = coils_.At(k);
        const double R = Rate(Ed4, D, n + legs);
        const double stroke = AngleAt(M2 - M1, R), body = bodyAt(n, R);
        figures(sp, n, body, stroke);
        TCoilOver v;
        v.Stroke = stroke > angleHigh ? Over(stroke, angleHigh) : Over(angleLow, stroke);
        v.Arbor = t_.Arbor ? Over(arborLimit, InnerDiameterAt(D, d, n, AngleAt(M2, R))) : -1.0;
        v.Body = t_.BodySpace ? Over(body, *t_.BodySpace) : -1.0;
        return v;
      };
      // The counts counted as refused by a coil-level check alone, by check.
      std::array<std::pair<TKs, TSizingCheck>, 4> aloneAt;
      const auto inside = [&](TSizingCheck check, int64_t k) {
        const auto x = static_cast<double>(k);
        return std::any_of(aloneAt.begin(), aloneAt.end(), [&](const auto& r) {
          return r.second == check && x >= r.first.Lo && x <= r.first.Hi;
        });
      };
      if constexpr (kDiagnose) {
        aloneAt.fill({TKs{1, 0}, TSizingCheck::Index});
        // How far the row's checks and a coil count's miss their limits,
        // for the springs closest to passing and the checks that refuse
        // alone: the stress and the limit moment are one limit.
        const double rowOver[3] = {
            std::max({Over(w, indexHigh_), Over(indexLow_, w),
                      t_.OutsideScope ? -1.0 : Over(d, kScopeWireMax)}),
            Over(std::max(
                     {s1, s2, Finite(legFactor) ? M2 * legFactor * PlainStressPerMoment(d) : 0.0}),
                 allowable),
            fatigue
                ? Over(s2 - (t_.M1 ? s1 : 0), PermissibleStroke(fatigueShare, *rm, t_.M1 ? s1 : 0))
                : -1.0};
        const TSizingCheck rowCheck[3] = {TSizingCheck::Index, TSizingCheck::Stress,
                                          TSizingCheck::Fatigue};
        double rowMiss = 0;
        TSizingCheck rowFailed = TSizingCheck::Index;
        for (int i = 0; i < 3; ++i)
          if (!(rowOver[i] <= 0)) {
            ++rowFails;
            rowMiss = std::max(rowMiss, std::isnan(rowOver[i]) ? INFINITY : rowOver[i]);
            rowFailed = rowCheck[i];
          }
        // The coil counts (grid steps k) where each coil-level check passes:
        // the working angle grows with the coils, c·(n + legs); the inner
        // diameter at M2 grows with them, D·n/(n + α/360), α = c2·(n + legs);
        // the body at M2 is linear in them (its free length is). Closed forms, for the
        // diagnosis only: the checks themselves decide each spring.
        const double step = coils_.Step;
        const double c2 = TwistPerActiveCoil(M2, Ed4, D);
        const auto ks = [&](double nLo, double nHi) {
          return TKs{std::max(static_cast<double>(scopeFirst_), std::ceil(nLo / step - 1e-9)),
                     std::min(static_cast<double>(coils_.Last), std::floor(nHi / step + 1e-9))};
        };
        const auto count = [](TKs r) {
          return r.Hi >= r.Lo ? static_cast<uint64_t>(r.Hi - r.Lo + 1) : 0;
        };
        const auto both = [](TKs a, TKs b) {
          return TKs{std::max(a.Lo, b.Lo), std::min(a.Hi, b.Hi)};
        };
        const TKs strokeOk = ks(angleLow / perCoil - legs, angleHigh / perCoil - legs);
        TKs arborOk = ks(-INFINITY, INFINITY), bodyOk = arborOk;
        if (t_.Arbor) {
          const double L = arborLimit + d;
          const double a = D - L * (1 + c2 / 360), b = L * c2 * legs / 360;
          arborOk = a > 0 ? ks(b / a, INFINITY) : TKs{INFINITY, -INFINITY};
        }
        if (t_.BodySpace) {
          const double bodyPerCoil =
              BodyLengthFree(1, d, t_.Gap) - BodyLengthFree(0, d, t_.Gap) + c2 * pitch / 360;
          const double fixed = BodyLengthFree(0, d, t_.Gap) + c2 * legs * pitch / 360;
          bodyOk = ks(-INFINITY, (*t_.BodySpace - fixed) / bodyPerCoil);
        }
        // The best ranked of a run of counts: the fewest coils, or the
        // nearest the asked angle when that ranks.
        const double kAsked = std::round((asked_ / perCoil - legs) / step);
        const auto bestOf = [&](TKs r) {
          const double k =
              t_.Objective == TSizingObjective::Closest ? std::clamp(kAsked, r.Lo, r.Hi) : r.Lo;
          return static_cast<int64_t>(k);
        };
        const auto alone = [&](TKs r, TSizingCheck check) {
          if (count(r) == 0) return;
          coilOver(bestOf(r), s);
          tally.FailsAlone(s, check, count(r));
        };
        if (rowFails > 0 && std::isfinite(rowMiss)) {
          // Refused as a row: its near miss is the count nearest the asked
          // angle; failing one check of the row, the counts that pass the
          // rest are refused by it alone.
          const double k = std::clamp(kAsked, static_cast<double>(scopeFirst_),
                                      static_cast<double>(coils_.Last));
          const TCoilOver v = coilOver(std::isfinite(k) ? static_cast<int64_t>(k) : scopeFirst_, s);
          s.Miss = std::max({rowMiss, v.Stroke, v.Arbor, v.Body});
          tally.Missed(s);
          s.Miss = 0;
          if (rowFails == 1) alone(both(strokeOk, both(arborOk, bodyOk)), rowFailed);
        }
        if (rowFails == 0) {
          // Each coil-level check alone: the counts that pass the other two
          // and not it.
          const TKs rest = both(arborOk, bodyOk);
          const TKs notArbor = both(strokeOk, bodyOk), notBody = both(strokeOk, arborOk);
          const std::pair<TKs, TSizingCheck> runs[] = {
              {TKs{rest.Lo, std::min(rest.Hi, strokeOk.Lo - 1)}, TSizingCheck::Stroke},
              {TKs{std::max(rest.Lo, strokeOk.Hi + 1), rest.Hi}, TSizingCheck::Stroke},
              {TKs{notArbor.Lo, std::min(notArbor.Hi, arborOk.Lo - 1)}, TSizingCheck::Arbor},
              {TKs{std::max(notBody.Lo, bodyOk.Hi + 1), notBody.Hi}, TSizingCheck::BodySpace}};
          for (std::size_t i = 0; i < aloneAt.size(); ++i) {
            alone(runs[i].first, runs[i].second);
            aloneAt[i] = runs[i];
          }
        }
      }
      if (!indexOk) {
        refuseRow(TSizingCheck::Index, coils_.First, coils_.Last);
        continue;
      }
      // Coil counts below the scope's least are refused by it first.
      refuseRow(TSizingCheck::Index, coils_.First, scopeFirst_ - 1);
      bool near = false;
      std::optional<TSizingCheck> failed;
      const auto judge = [&](TJudge j, TSizingCheck c) {
        if (failed || near) return;
        if (j == TJudge::Fail) failed = c;
        if (j == TJudge::Near) near = true;
      };
      judge(AtMost(s2, allowable), TSizingCheck::Stress);
      if (t_.M1) judge(AtMost(s1, allowable), TSizingCheck::Stress);
      if (Finite(legFactor)) {
        // The verdict checks the bend at the largest working moment.
        judge(AtMost(M2 * legFactor * PlainStressPerMoment(d), allowable), TSizingCheck::Stress);
      }
      judge(AtMost(M2, limitMoment), TSizingCheck::LimitMoment);
      if (t_.M1) judge(AtMost(M1, limitMoment), TSizingCheck::LimitMoment);
      if (FatigueAsked(t_.ResursN)) {
        const double share = fatigueShare;
        const double low = t_.M1 ? s1 : 0;
        judge(AtMost(s2 - low, PermissibleStroke(share, *rm, low)), TSizingCheck::Fatigue);
      }
      if (failed) {
        refuseRow(*failed, scopeFirst_, coils_.Last);
        continue;
      }

      // The working angle grows with the active coils, (M2 − M1)/R =
      // c·n_k: outside a window a step wider than the tolerance on either
      // side no coil count can meet it.
      int64_t from = scopeFirst_, to = coils_.Last;
      if (o_.SkipByRate) {
        const double c = TwistPerActiveCoil(M2 - M1, Ed4, D);
        const double nLow = asked_ * (1 - t_.Tolerance) / c - legs;
        const double nHigh = asked_ * (1 + t_.Tolerance) / c - legs;
        const double first = static_cast<double>(scopeFirst_);
        const double last = static_cast<double>(coils_.Last);
        // A leg angle's offset moves the counts by less than a step: the
        // window a step wider on either side still holds every one.
        const double kLow = std::floor(nLow / coils_.Step) - 1;
        const double kHigh = std::ceil(nHigh / coils_.Step) + 1;
        if (std::isfinite(kLow)) from = static_cast<int64_t>(std::clamp(kLow, first, last + 1));
        if (std::isfinite(kHigh))
          to = static_cast<int64_t>(std::clamp(kHigh, static_cast<double>(from) - 1, last));
        refuseRow(TSizingCheck::Stroke, scopeFirst_, from - 1);
        refuseRow(TSizingCheck::Stroke, to + 1, coils_.Last);
        // The nearest counts outside the window are its near misses.
        for (const int64_t k : {from - 1, to + 1})
          if (kDiagnose && k >= scopeFirst_ && k <= coils_.Last && rowFails == 0) {
            const TCoilOver v = coilOver(k, s);
            s.Miss = std::max({v.Stroke, v.Arbor, v.Body});
            tally.Missed(s);
          }
        s.Miss = 0;
      }
      for (int64_t k = from; k <= to; ++k) {
        const double n = coils_.At(k);
        const double R = Rate(Ed4, D, n + legs);
        const double stroke = AngleAt(M2 - M1, R);
        const double body = bodyAt(n, R);
        figures(s, n, body, stroke);
        // The inner diameter at M2 only where it is read: the diagnosis
        // reads it before the working angle refuses, the arbor after.
        double inner = 0;
        if (kDiagnose && !near) {
          if (t_.Arbor) inner = InnerDiameterAt(D, d, n, AngleAt(M2, R));
          // A count the coil-level checks refuse: how near it comes.
          const double miss =
              std::max({stroke > angleHigh ? Over(stroke, angleHigh) : Over(angleLow, stroke),
                        t_.Arbor ? Over(arborLimit, inner) : -1.0,
                        t_.BodySpace ? Over(body, *t_.BodySpace) : -1.0});
          if (miss > 0 && miss <= tally.NearBound) {
            s.Miss = miss;
            tally.Missed(s);
            s.Miss = 0;
          }
        }
        if (!(std::fabs(stroke - asked_) <= t_.Tolerance * asked_)) {
          tally.Refuse(s, TSizingCheck::Stroke);
          continue;
        }
        bool nearHere = near;
        if (t_.Arbor && !nearHere) {
          if constexpr (!kDiagnose) inner = InnerDiameterAt(D, d, n, AngleAt(M2, R));
          const TJudge j = AtMost(arborLimit, inner);
          if (j == TJudge::Fail) {
            tally.Refuse(s, TSizingCheck::Arbor);
            continue;
          }
          nearHere = j == TJudge::Near;
        }
        if (t_.BodySpace && !nearHere) {
          const TJudge j = AtMost(body, *t_.BodySpace);
          if (j == TJudge::Fail) {
            tally.Refuse(s, TSizingCheck::BodySpace);
            continue;
          }
          nearHere = j == TJudge::Near;
        }
        if (nearHere) {
          // A hair from a limit: the verdict decides, and names the check.
          const TStandardResult v = StandardVerdict(SizingInput(t_, s));
          std::optional<TSizingCheck> first = SizingOwnCheck(t_, s, v);
          for (const TStandardCheck& c : v.Checks) {
            const bool blocks =
                c.Status == TCheckStatus::Fail || (c.Status == TCheckStatus::NotChecked && c.Asked);
            if (!blocks || (t_.OutsideScope && IsScopeCheck(c.Id))) continue;
            const TSizingCheck sc = CheckOfVerdict(c);
            if (!first || sc < *first) first = sc;
          }
          if (first || !SizingAdmits(t_, v.Verdict)) {
            tally.Refuse(s, first.value_or(TSizingCheck::Strength));
            // Refused by one check alone at a hair's breadth, where the
            // closed forms above could not tell: counted here.
            if constexpr (kDiagnose) {
              const std::vector<TSizingCheck> f = Folded(SizingFailures(t_, s));
              if (f.size() == 1 && !inside(f.front(), k)) tally.FailsAlone(s, f.front());
            }
            continue;
          }
        }
        ++tally.Admissible;
        tally.Best.Offer(s);
        if (kept != nullptr) kept->push_back(s);
      }
    }
  }

  const TSizingTask& t_;
  const TSizingOptions& o_;
  const TGrid& outer_;
  const TGrid& coils_;
  double asked_;
  double indexLow_, indexHigh_;  // the designer's index range, inside the scope unless told
  int64_t scopeFirst_;
};

}  // namespace

TWireRm TSizingMaterial::StrengthOf(double d) const {
  if (Grade != nullptr && !FixedRm) {
    TGradeRm rm = GradeStrength(*Grade, d);
    return {rm.Min, std::move(rm.Why)};
  }
  if (!FixedRm) return RmOfWire(Strength, d, Name);
  if (Positive(*FixedRm)) return {FixedRm, ""};
  return {std::nullopt, Name + " gives no tensile strength for this wire"};
}

std::optional<double> TSizingMaterial::RmFor(double d) const {
  if (FixedRm) return Positive(*FixedRm) ? FixedRm : std::nullopt;
  if (Grade != nullptr) return GradeStrength(*Grade, d).Min;
  return RmOfWire(Strength, d);
}

double TSizingMaterial::EOf(double d) const {
  if (Grade != nullptr && !OwnE) return GradeE(*Grade, d);
  return E;
}

const char* SizingCheckName(TSizingCheck c) {
  switch (c) {
    case TSizingCheck::Index: return "scope or spring index";
    case TSizingCheck::Strength: return "tensile strength";
    case TSizingCheck::Stress: return "stress";
    case TSizingCheck::LimitMoment: return "limit moment";
    case TSizingCheck::Fatigue: return "fatigue";
    case TSizingCheck::Stroke: return "working angle";
    case TSizingCheck::Arbor: return "arbor";
    case TSizingCheck::BodySpace: return "body space";
  }
  return "";
}

double ObjectiveOf(TSizingObjective o, double mass, double outer, double body, double deviation) {
  switch (o) {
    case TSizingObjective::Mass: return mass;
    case TSizingObjective::OuterDiameter: return outer;
    case TSizingObjective::BodyLength: return body;
    case TSizingObjective::Closest: return std::fabs(deviation);
  }
  return mass;
}

double AngleDeviation(const TSizingTask& t, double stroke) {
  const double asked = AskedAngle(t);
  return (stroke - asked) / asked;
}

bool RanksBefore(const TSizingSpring& a, const TSizingSpring& b) {
  if (a.Objective != b.Objective) return a.Objective < b.Objective;
  if (a.Mass != b.Mass) return a.Mass < b.Mass;
  if (a.OuterDiameter != b.OuterDiameter) return a.OuterDiameter < b.OuterDiameter;
  if (a.Wire != b.Wire) return a.Wire < b.Wire;
  if (a.Coils != b.Coils) return a.Coils < b.Coils;
  return a.Material < b.Material;
}

double WorkingAngleOf(const TSizingTask& t, double rate) {
  return AngleAt(t.M2 - t.M1.value_or(0), rate);
}

double AskedAngle(const TSizingTask& t) {
  if (t.Angle) return *t.Angle;
  return (t.M2 - t.M1.value_or(0)) / t.Rate.value_or(NAN);
}

std::string SizingTaskProblem(const TSizingTask& t) {
  if (!Positive(t.M2)) return "M2: the upper working moment must be above 0";
  if (t.M1 && !(std::isfinite(*t.M1) && *t.M1 >= 0 && *t.M1 < t.M2))
    return "M1: the lower working moment must lie from 0 to below M2";
  if (t.Angle.has_value() == t.Rate.has_value())
    return "AngleN, Rate: give one of them (the working angle from M1 to M2, or the rate)";
  if (t.Angle && !Positive(*t.Angle)) return "AngleN: the working angle must be above 0";
  if (t.Rate && !Positive(*t.Rate)) return "Rate: the rate must be above 0";
  if (!(t.Tolerance >= 0 && t.Tolerance <= 0.5))
    return "--tolerance: the working angle's tolerance must lie from 0 to 50 %";
  if (t.Wires.empty()) return "the wire catalogue holds no diameter";
  for (double d : t.Wires)
    if (!Positive(d)) return "the wire catalogue holds a diameter that is not above 0";
  if (!Positive(t.D1Min) || !(t.D1Max >= t.D1Min) || !std::isfinite(t.D1Max))
    return "D1: the outer diameters must be above 0, the largest not below the smallest";
  if (!Positive(t.D1Step)) return "--D1-step: must be above 0";
  if (t.D1Max != t.D1Min && (t.D1Max - t.D1Min) / t.D1Step > kMaxDiameters)
    return "--D1-step: more than 100000 outer diameters; take a larger step";
  // Multiples of the step beyond 2^52 of it are no longer told apart.
  if (t.D1Max != t.D1Min && t.D1Max / t.D1Step > kDistinctSteps) {
    return "--D1-step: at " + GeneralNumber(t.D1Max) +
           " mm the steps are too fine to tell the outer diameters apart; take a larger step";
  }
  if (MakeGrid(t.D1Min, t.D1Max, t.D1Step).Count() <= 0)
    return "--D1-min, --D1-max: no outer diameter in steps of --D1-step lies between them";
  if (!Positive(t.CoilStep)) return "--coil-step: must be above 0";
  if (!(t.CoilsMin >= 0) || !(t.CoilsMax >= t.CoilsMin) || !std::isfinite(t.CoilsMax))
    return "--coils-min, --coils-max: the largest coil count must not be below the smallest";
  if (t.CoilsMax / t.CoilStep > kMaxCoilCounts)
    return "--coils-max: more than a million coil counts; take a larger --coil-step";
  if (CoilGrid(t).Count() <= 0)
    return "--coils-min, --coils-max: no coil count in steps of --coil-step lies between them";
  if (!(t.IndexMin >= 1) || !(t.IndexMax >= t.IndexMin) || !std::isfinite(t.IndexMax))
    return "--index-min, --index-max: the spring index range must start at 1 or more and not "
           "end below its start";
  if (!(t.Leg1 >= 0 && t.Leg2 >= 0 && std::isfinite(t.Leg1 + t.Leg2)))
    return "Leg1, Leg2: must not be negative";
  if (!(t.Gap >= 0) || !std::isfinite(t.Gap)) return "Clearance: must not be negative";
  if (t.Arbor && !Positive(*t.Arbor)) return "Arbor: must be above 0";
  if (t.BodySpace && !Positive(*t.BodySpace)) return "BodySpace: must be above 0";
  if (t.Bore && !Positive(*t.Bore)) return "Bore: must be above 0";
  if (t.Bore && t.D1Max > *t.Bore)
    return "Bore: the outer diameters searched must end at the bore, " + GeneralNumber(*t.Bore) +
           " mm";
  if (t.Load == TLoadDirection::Opening)
    return "Load: a load that opens the coils has no published allowable, so no spring could "
           "pass the stress check; size searches closing loads";
  if (t.Materials.empty()) return "--materials: no material to search";
  for (const TSizingMaterial& m : t.Materials) {
    if (!Positive(m.E)) return "E: the elastic modulus of " + m.Name + " must be above 0";
    if (!Positive(m.Density)) return "Ro: the density of " + m.Name + " must be above 0";
  }
  if (!(t.ResursN >= 0) || !std::isfinite(t.ResursN)) return "ResursN: must not be negative";
  if (FatigueAsked(t.ResursN)) {
    for (const TSizingMaterial& m : t.Materials) {
      if (m.Kind == TWireKind::Unknown)
        return "ResursN: the fatigue check needs the wire's kind, and " + m.Name +
               " names none (an own Rm is no material table); no spring could pass";
      if (!FatigueFraction(t.ResursN, m.Kind, t.ShotPeened))
        return "ResursN: " + NoFatigueFigure(t.ResursN, m.Kind, t.ShotPeened) + " (" + m.Name +
               "); no spring could pass";
    }
  }
  return "";
}

TStandardInput SizingInput(const TSizingTask& t, const TSizingSpring& s) {
  const TSizingMaterial& m = t.Materials.at(static_cast<std::size_t>(s.Material));
  TStandardInput in;
  TakeSpringKeys(in, t);
  in.Wire = s.Wire;
  in.OuterDiameter = s.OuterDiameter;
  in.Coils = s.Coils;
  in.E = m.EOf(s.Wire);
  in.Density = m.Density;
  in.Gap = t.Gap;
  TWireRm rm = m.StrengthOf(s.Wire);
  in.Rm = rm.Rm;
  in.NoRmReason = std::move(rm.Why);
  if (t.M1) in.M[1] = *t.M1;
  in.M[2] = t.M2;
  in.ResursN = t.ResursN;
  in.Kind = m.Kind;
  if (m.Grade != nullptr && !m.FixedRm) {
    // The grade's names and figures for the texts; E and density stay the
    // search's own, which are the grade's unless the designer gave them.
    TStandardExtras x;
    x.OwnE = x.OwnDensity = true;
    TakeGrade(in, *m.Grade, x);
  }
  return in;
}

bool SizingAdmits(const TSizingTask& t, TVerdict v) {
  return v == TVerdict::Pass || (t.OutsideScope && v == TVerdict::OutsideScope);
}

namespace {

// Outside the index range searched, or (unless asked for) outside the
// standard's scope.
bool OutsideSearch(const TSizingTask& t, const TSizingSpring& s, double w) {
  if (!(s.OuterDiameter - s.Wire > 0) || !(w >= IndexLowOf(t) && w <= IndexHighOf(t))) return true;
  return !t.OutsideScope && !(s.Wire <= kScopeWireMax && s.Coils >= kScopeCoilsMin);
}

}  // namespace

std::optional<TSizingCheck> SizingOwnCheck(const TSizingTask& t, const TSizingSpring& s,
                                           const TStandardResult& v) {
  if (OutsideSearch(t, s, v.Index)) return TSizingCheck::Index;
  const double asked = AskedAngle(t);
  const double stroke = WorkingAngleOf(t, v.Rate);
  if (!(std::fabs(stroke - asked) <= t.Tolerance * asked)) return TSizingCheck::Stroke;
  return std::nullopt;
}

std::vector<TSizingCheck> SizingFailures(const TSizingTask& t, const TSizingSpring& s) {
  const TStandardResult v = StandardVerdict(SizingInput(t, s));
  bool fails[kSizingChecks] = {};
  if (OutsideSearch(t, s, v.Index))
    fails[static_cast<int>(TSizingCheck::Index)] = true;
  else if (SizingOwnCheck(t, s, v) == TSizingCheck::Stroke)
    fails[static_cast<int>(TSizingCheck::Stroke)] = true;
  for (const TStandardCheck& c : v.Checks)
    if (c.Status == TCheckStatus::Fail || (c.Status == TCheckStatus::NotChecked && c.Asked))
      if (!(t.OutsideScope && IsScopeCheck(c.Id)))
        fails[static_cast<int>(CheckOfVerdict(c))] = true;
  std::vector<TSizingCheck> out;
  for (int i = 0; i < kSizingChecks; ++i)
    if (fails[i]) out.push_back(static_cast<TSizingCheck>(i));
  return out;
}

std::optional<TSizingRefusal> BindingCheck(const TSizingTask&, const TSizingResult& r) {
  // The check whose removal admits springs: with none admissible, the one
  // that refuses the most springs alone; else the one whose removal
  // admits the best ranked spring, if it ranks ahead of the best passed
  // (the working angle last: it is what the task asks).
  std::optional<TSizingRefusal> best;
  for (int i = 0; i < kSizingChecks; ++i) {
    if (r.Alone[i] == 0 || !r.BestAlone[i]) continue;
    const TSizingRefusal here{*r.BestAlone[i], static_cast<TSizingCheck>(i), r.Alone[i]};
    if (!r.Best.empty()) {
      // Springs pass: the asked angle is the task itself, named only when
      // no limit of the design binds.
      if (!RanksBefore(here.Spring, r.Best.front())) continue;
      const bool angle = here.Check == TSizingCheck::Stroke;
      const bool bestAngle = best && best->Check == TSizingCheck::Stroke;
      if (!best || (bestAngle && !angle) ||
          (angle == bestAngle && RanksBefore(here.Spring, best->Spring)))
        best = here;
    } else if (!best || here.Admits > best->Admits) {
      best = here;
    }
  }
  return best;
}

double SizingCombinations(const TSizingTask& t) {
  return static_cast<double>(t.Materials.size()) * static_cast<double>(t.Wires.size()) *
         static_cast<double>(MakeGrid(t.D1Min, t.D1Max, t.D1Step).Count()) *
         static_cast<double>(CoilGrid(t).Count());
}

std::array<int64_t, 2> SizingGrids(const TSizingTask& t) {
  return {MakeGrid(t.D1Min, t.D1Max, t.D1Step).Count(), CoilGrid(t).Count()};
}

TSizingResult SizeSprings(const TSizingTask& t, const TSizingOptions& o) {
  const TGrid outer = MakeGrid(t.D1Min, t.D1Max, t.D1Step);
  const TGrid coils = CoilGrid(t);
  // A unit of work is one material, one wire and a run of outer
  // diameters: small enough that a stream holds few springs at a time,
  // large enough that taking one costs nothing beside its work.
  const std::size_t wires = t.Wires.size();
  const auto rows = static_cast<std::size_t>(outer.Count());
  const std::size_t perUnit = 16;
  const std::size_t runs = (rows + perUnit - 1) / perUnit;
  const std::size_t units = t.Materials.size() * wires * runs;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t threads = std::min<std::size_t>(
      units, ThreadsWithinMemory(o.Threads > 0 ? static_cast<std::size_t>(o.Threads) : cores));

  std::atomic<std::size_t> next{0};
  std::mutex lock;
  std::condition_variable changed;
  std::map<std::size_t, std::vector<TSizingSpring>> ready;  // streamed units not yet passed on
  std::size_t emitted = 0, done = 0;
  // Workers that made their state, and those that could not (and took no unit).
  std::size_t started = 0, idle = 0;
  std::exception_ptr fault;
  std::atomic<bool> stopped{false};
  const auto stop = [&] {
    if (!stopped && o.Stop && o.Stop()) stopped = true;
    return stopped.load();
  };
  // Streaming keeps at most a few units ahead of the one passed on next.
  const std::size_t ahead = 2 * std::max<std::size_t>(threads, 1);

  std::vector<TTally> tallies(std::max<std::size_t>(threads, 1), TTally(o));
  // One unit, by worker: its springs kept for the stream.
  const auto runUnit = [&](TWireSearch& search, std::size_t worker, std::size_t u,
                           std::vector<TSizingSpring>& kept) {
    const std::size_t run = u % runs, wire = u / runs % wires;
    const auto first = outer.First + static_cast<int64_t>(run * perUnit);
    const auto last = std::min(outer.Last, first + static_cast<int64_t>(perUnit) - 1);
    search.Run(static_cast<int>(u / runs / wires), t.Wires[wire], first, last, tallies[worker],
               o.Stream ? &kept : nullptr);
  };
  const auto work = [&](std::size_t worker) {
    std::optional<TWireSearch> state;
    try {
      state.emplace(t, o, outer, coils);
    } catch (const std::bad_alloc&) {
      // Short of memory before any unit was taken: the others, or the
      // calling thread, do its share.
      std::lock_guard<std::mutex> g(lock);
      ++idle;
      changed.notify_all();
      return;
    } catch (...) {
      std::lock_guard<std::mutex> g(lock);
      if (!fault) fault = std::current_exception();
      ++idle;
      changed.notify_all();
      return;
    }
    TWireSearch& search = *state;
    {
      std::lock_guard<std::mutex> g(lock);
      ++started;
      changed.notify_all();
    }
    try {
      for (;;) {
        if (stop()) {
          std::lock_guard<std::mutex> g(lock);
          changed.notify_all();
          break;
        }
        const std::size_t u = next.fetch_add(1);
        if (u >= units) break;
        if (o.Stream) {
          std::unique_lock<std::mutex> g(lock);
          changed.wait(g, [&] { return u < emitted + ahead || fault || stopped; });
          if (fault || stopped) break;
        }
        std::vector<TSizingSpring> kept;
        runUnit(search, worker, u, kept);
        std::lock_guard<std::mutex> g(lock);
        if (o.Stream) ready.emplace(u, std::move(kept));
        ++done;
        changed.notify_all();
      }
    } catch (...) {
      std::lock_guard<std::mutex> g(lock);
      if (!fault) fault = std::current_exception();
      changed.notify_all();
    }
  };

  // Room for every thread before the first starts: a vector that grew
  // while a thread ran could fail, and a running thread without its
  // std::thread to join ends the program. A thread the system will not
  // start leaves the work to those that did.
  std::vector<std::thread> pool;
  try {
    pool.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) pool.emplace_back(work, i);
  } catch (const std::exception&) {
  }
  // Every worker that started gone without its state: the calling thread
  // searches alone, as when none started.
  const auto allIdle = [&] { return !pool.empty() && idle == pool.size(); };
  {
    std::unique_lock<std::mutex> g(lock);
    changed.wait(g, [&] { return allIdle() || idle + started >= pool.size(); });
  }
  if (allIdle()) {
    for (std::thread& th : pool) th.join();
    pool.clear();
  }
  if (pool.empty() && !fault) {
    // No thread at all: the calling thread searches unit by unit, and
    // passes each on as it is done.
    TWireSearch search(t, o, outer, coils);
    std::vector<TSizingSpring> kept;
    for (std::size_t u = 0; u < units && !stop(); ++u) {
      kept.clear();
      runUnit(search, 0, u, kept);
      if (o.Stream && !kept.empty()) o.Stream(kept);
      if (o.Progress) o.Progress(static_cast<double>(u + 1) / static_cast<double>(units));
    }
    emitted = done = units;
  }
  {
    std::unique_lock<std::mutex> g(lock);
    while (!fault && (o.Stream ? emitted < units : done < units)) {
      changed.wait_for(g, std::chrono::milliseconds(100));
      g.unlock();
      const bool halt = stop();
      g.lock();
      if (halt) break;
      while (o.Stream && !fault && ready.count(emitted) != 0) {
        std::vector<TSizingSpring> part = std::move(ready[emitted]);
        ready.erase(emitted);
        ++emitted;
        changed.notify_all();
        g.unlock();
        try {
          if (!part.empty()) o.Stream(part);
        } catch (...) {
          g.lock();
          fault = std::current_exception();
          changed.notify_all();
          break;
        }
        g.lock();
      }
      if (o.Progress && units > 0) {
        const double share = static_cast<double>(done) / static_cast<double>(units);
        g.unlock();
        o.Progress(share);
        g.lock();
      }
    }
    changed.notify_all();
  }
  for (std::thread& th : pool) th.join();
  if (fault) std::rethrow_exception(fault);

  TSizingResult r;
  r.Stopped = stopped;
  const auto merge = [](std::vector<TSizingSpring>& into, std::vector<TSizingSpring> part,
                        int cap) {
    into.insert(into.end(), part.begin(), part.end());
    std::sort(into.begin(), into.end(), RanksBefore);
    if (into.size() > static_cast<std::size_t>(std::max(0, cap)))
      into.resize(static_cast<std::size_t>(std::max(0, cap)));
  };
  for (TTally& tally : tallies) {
    r.Tried += tally.Tried;
    r.Admissible += tally.Admissible;
    r.NoSpring += tally.NoSpring;
    merge(r.Best, tally.Best.Sorted(), o.Top);
    for (std::size_t i = 0; i < kSizingChecks; ++i) {
      r.Refused[i] += tally.Counts[i];
      merge(r.BestRefusedBy[i], tally.Refused[i].Sorted(), o.BestRefused);
      r.Alone[i] += tally.Alone[i];
      if (tally.BestAlone[i] &&
          (!r.BestAlone[i] || RanksBefore(*tally.BestAlone[i], *r.BestAlone[i])))
        r.BestAlone[i] = tally.BestAlone[i];
    }
    std::vector<TSizingSpring> near = tally.Near.Sorted();
    r.NearMisses.insert(r.NearMisses.end(), near.begin(), near.end());
  }
  std::sort(r.NearMisses.begin(), r.NearMisses.end(), TMissLess{});
  if (r.NearMisses.size() > static_cast<std::size_t>(std::max(0, o.NearMisses)))
    r.NearMisses.resize(static_cast<std::size_t>(std::max(0, o.NearMisses)));
  return r;
}

}  // namespace torsvit
