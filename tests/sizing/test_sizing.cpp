// SPDX-License-Identifier: MIT
// The sizing search: the designer's tasks the library's walk cannot
// answer, a plain reference that runs the verdict on every combination,
// a spring worked out by hand, and the limits of arbor and space.
#include "standard/sizing.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace torsvit {
namespace {

std::vector<std::vector<double>> ReadCsv(const std::string& name) {
  std::ifstream f(std::string(TORSVIT_SOURCE_DIR) + "/data/tables/" + name);
  std::vector<std::vector<double>> rows;
  std::string line;
  std::getline(f, line);  // the header
  while (std::getline(f, line)) {
    std::vector<double> row;
    std::stringstream s(line);
    std::string cell;
    while (std::getline(s, cell, ',')) row.push_back(std::stod(cell));
    rows.push_back(row);
  }
  return rows;
}

std::vector<double> Catalogue() {
  std::vector<double> wires;
  for (const auto& r : ReadCsv("catalogue.csv")) wires.push_back(r.at(0));
  return wires;
}

TSizingMaterial General() {
  TSizingMaterial m;
  m.Name = "spces001.DBF";
  m.E = 206000;
  m.Density = 7850;
  m.Kind = TWireKind::ColdDrawn;
  for (const auto& r : ReadCsv("strength_general.csv")) m.Strength.emplace_back(r.at(0), r.at(1));
  return m;
}

TSizingTask BaseTask() {
  TSizingTask t;
  t.Wires = Catalogue();
  t.Materials = {General()};
  return t;
}

bool PassesAll(const TSizingTask& t, const TSizingSpring& s) {
  const TStandardResult v = StandardVerdict(SizingInput(t, s));
  return SizingAdmits(t, v.Verdict) && !SizingOwnCheck(t, s, v);
}

// The two tasks the library's walk leaves without a candidate: a twist of
// almost nine turns, and an allowable stress its index table cannot meet.
TEST(Sizing, FindsSpringsWhereTheLibraryWalkFindsNone) {
  TSizingTask multi = BaseTask();
  multi.M1 = 20000;
  multi.M2 = 100000;
  multi.Angle = 2520;
  multi.D1Min = multi.D1Max = 64;
  TSizingTask high = BaseTask();
  high.M1 = 500;
  high.M2 = 1500;
  high.Angle = 90;
  high.D1Min = high.D1Max = 25;
  for (const TSizingTask* t : {&multi, &high}) {
    ASSERT_EQ(SizingTaskProblem(*t), "");
    const TSizingResult r = SizeSprings(*t);
    ASSERT_FALSE(r.Best.empty());
    for (const TSizingSpring& s : r.Best) {
      EXPECT_TRUE(PassesAll(*t, s)) << s.Wire << " " << s.Coils;
      EXPECT_EQ(s.OuterDiameter, t->D1Min);
    }
    for (std::size_t i = 1; i < r.Best.size(); ++i)
      EXPECT_TRUE(RanksBefore(r.Best[i - 1], r.Best[i]));
  }
  // Many turns: the lightest takes 12 mm wire and hundreds of coils, and
  // turns more than eight times at M2.
  const TSizingResult r = SizeSprings(multi);
  const TStandardResult v = StandardVerdict(SizingInput(multi, r.Best.front()));
  EXPECT_EQ(r.Best.front().Wire, 12);
  EXPECT_GT(v.Points.back().Angle, 8 * 360);
  // The high allowable: the 2.5 mm wire the library never reaches.
  EXPECT_EQ(SizeSprings(high).Best.front().Wire, 2.5);
}

// A plain reference: every combination through the verdict, no screen,
// no early exit, no window of coil counts.
std::vector<TSizingSpring> Reference(const TSizingTask& t, uint64_t& tried) {
  std::vector<TSizingSpring> all;
  tried = 0;
  const auto grid = [](double lo, double hi, double step) {
    std::vector<double> v;
    if (lo == hi) return std::vector<double>{lo};
    for (long k = static_cast<long>(std::ceil(lo / step - 1e-9));
         static_cast<double>(k) * step <= hi + 1e-9 * step; ++k)
      v.push_back(static_cast<double>(k) * step);
    return v;
  };
  const std::vector<double> outer = grid(t.D1Min, t.D1Max, t.D1Step);
  std::vector<double> coils = grid(std::max(t.CoilsMin, t.CoilStep), t.CoilsMax, t.CoilStep);
  if (t.LegAngle) {
    // Whole turns plus the legs' fraction.
    coils.clear();
    const double f = *t.LegAngle / 360 - std::floor(*t.LegAngle / 360);
    for (double k = 0; k + f <= t.CoilsMax + 1e-9; ++k)
      if (k + f >= t.CoilsMin - 1e-9 && k + f > 0) coils.push_back(k + f);
  }
  for (int m = 0; m < static_cast<int>(t.Materials.size()); ++m)
    for (double d : t.Wires)
      for (double D1 : outer)
        for (double n : coils) {
          ++tried;
          TSizingSpring s;
          s.Material = m;
          s.Wire = d;
          s.OuterDiameter = D1;
          s.Coils = n;
          const TStandardResult v = StandardVerdict(SizingInput(t, s));
          const bool scope = t.OutsideScope && v.Verdict == TVerdict::OutsideScope;
          if (v.Verdict != TVerdict::Pass && !scope) continue;
          if (!(v.Index >= t.IndexMin && v.Index <= t.IndexMax)) continue;
          const double stroke = (t.M2 - t.M1.value_or(0)) / v.Rate;
          const double asked = t.Angle ? *t.Angle : (t.M2 - t.M1.value_or(0)) / *t.Rate;
          if (std::fabs(stroke - asked) > t.Tolerance * asked) continue;
          s.Mass = v.Mass;
          s.BodyLength = v.Points.back().BodyLength;
          s.Objective = t.Objective == TSizingObjective::Mass            ? v.Mass
                        : t.Objective == TSizingObjective::OuterDiameter ? D1
                        : t.Objective == TSizingObjective::BodyLength
                            ? s.BodyLength
                            : std::fabs((stroke - asked) / asked);
          all.push_back(s);
        }
  std::sort(all.begin(), all.end(), [](const TSizingSpring& a, const TSizingSpring& b) {
    return std::tie(a.Objective, a.Mass, a.OuterDiameter, a.Wire, a.Coils, a.Material) <
           std::tie(b.Objective, b.Mass, b.OuterDiameter, b.Wire, b.Coils, b.Material);
  });
  return all;
}

std::string Key(const TSizingSpring& s) {
  std::ostringstream o;
  o.precision(17);
  o << s.Material << " " << s.Wire << " " << s.OuterDiameter << " " << s.Coils << " " << s.Mass
    << " " << s.Objective;
  return o.str();
}

TEST(Sizing, SameRankedListAsThePlainReferenceOnRandomTasks) {
  std::mt19937 random(18);
  const auto uniform = [&](double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(random);
  };
  TSizingMaterial own;
  own.Name = "own Rm";
  own.E = 196000;
  own.Density = 7900;
  own.FixedRm = 1700;
  int found = 0;
  const auto chance = [&](double p) { return uniform(0, 1) < p; };
  for (int task = 0; task < 40; ++task) {
    TSizingTask t;
    t.Wires = {0.5, 0.8, 1.0, 1.2, 1.6, 2.0, 2.5, 3.2};
    t.Materials = {General(), own};
    t.D1Min = 4 + std::floor(uniform(0, 6));
    t.D1Max = t.D1Min + 6 + std::floor(uniform(0, 10));
    t.D1Step = chance(0.3) ? 0.5 : 1;
    t.CoilStep = chance(0.5) ? 0.25 : 0.5;
    t.CoilsMax = 25;
    t.Tolerance = uniform(0.02, 0.2);
    if (chance(0.4)) {
      t.Leg1 = uniform(0, 40);
      t.Leg2 = uniform(0, 40);
    }
    if (chance(0.5)) t.Gap = uniform(0, 1);
    if (chance(0.35)) {
      t.ResursN = std::pow(10, uniform(4, 6));
      t.ShotPeened = chance(0.5);
      t.Materials.pop_back();  // an own Rm names no wire kind for the fatigue
    }
    // The loads and limits of a spring of the grid, near its own limits,
    // so that every check binds somewhere.
    TSizingSpring pick;
    pick.Wire = t.Wires[static_cast<std::size_t>(uniform(0, 5.99))];
    pick.OuterDiameter = std::floor(uniform(t.D1Min, t.D1Max));
    pick.Coils = std::round(uniform(2, 24));
    t.M2 = 1;
    const TStandardResult v = StandardVerdict(SizingInput(t, pick));
    t.M2 = v.LimitMoment * uniform(0.3, 1.05);
    if (chance(0.75)) t.M1 = t.M2 * uniform(0, 0.8);
    const double angle = (t.M2 - t.M1.value_or(0)) / v.Rate * uniform(0.9, 1.1);
    if (chance(0.2))
      t.Rate = (t.M2 - t.M1.value_or(0)) / angle;
    else
      t.Angle = angle;
    const TStandardResult at = StandardVerdict(SizingInput(t, pick));
    if (chance(0.5)) t.Arbor = at.Points.back().InnerDiameter / 1.1 * uniform(0.7, 1.05);
    if (chance(0.5)) t.BodySpace = at.Points.back().BodyLength * uniform(0.95, 1.5);
    t.Objective = static_cast<TSizingObjective>(task % 4);
    // Springs outside the standard's scope asked for, bent legs, a free
    // leg angle.
    if (chance(0.3)) {
      t.OutsideScope = true;
      t.IndexMin = 3.5;
      t.IndexMax = 24;
    }
    if (chance(0.3)) t.LegRadius[task % 2] = uniform(0, 3);
    if (chance(0.3)) t.LegAngle = std::floor(uniform(0, 360));
    ASSERT_EQ(SizingTaskProblem(t), "") << task;

    uint64_t tried = 0;
    const std::vector<TSizingSpring> expected = Reference(t, tried);
    found += expected.empty() ? 0 : 1;
    for (const bool skip : {true, false}) {
      TSizingOptions o;
      o.Top = 1000000;
      o.SkipByRate = skip;
      o.Threads = 1 + task % 4;
      std::vector<TSizingSpring> streamed;
      o.Stream = [&](const std::vector<TSizingSpring>& part) {
        streamed.insert(streamed.end(), part.begin(), part.end());
      };
      const TSizingResult r = SizeSprings(t, o);
      EXPECT_EQ(r.Tried, tried) << task;
      uint64_t refused = 0;
      for (uint64_t c : r.Refused) refused += c;
      EXPECT_EQ(r.Admissible + refused + r.NoSpring, r.Tried) << task;
      ASSERT_EQ(r.Best.size(), expected.size()) << task << " skip " << skip;
      for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(Key(r.Best[i]), Key(expected[i])) << task << " rank " << i;
      std::sort(streamed.begin(), streamed.end(), RanksBefore);
      ASSERT_EQ(streamed.size(), expected.size()) << task;
      for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(Key(streamed[i]), Key(expected[i])) << task;
      // The best refused rank ahead of every refused one not kept, and
      // none of them passes.
      for (int c = 0; c < kSizingChecks; ++c)
        for (const TSizingSpring& f : r.BestRefusedBy[static_cast<std::size_t>(c)]) {
          EXPECT_FALSE(PassesAll(t, f));
          const auto fails = SizingFailures(t, f);
          ASSERT_FALSE(fails.empty());
          // The first check to refuse it is the first it fails.
          EXPECT_EQ(static_cast<int>(fails.front()), c) << task << " " << Key(f);
        }
      // Without the diagnosis the search finds and refuses the same
      // springs and leaves the diagnosis's evidence empty.
      o.Diagnose = false;
      o.Stream = nullptr;
      const TSizingResult plain = SizeSprings(t, o);
      EXPECT_EQ(plain.Tried, r.Tried) << task;
      EXPECT_EQ(plain.Admissible, r.Admissible) << task;
      EXPECT_EQ(plain.NoSpring, r.NoSpring) << task;
      EXPECT_EQ(plain.Refused, r.Refused) << task;
      const auto keys = [](const std::vector<TSizingSpring>& list) {
        std::vector<std::string> k;
        for (const TSizingSpring& s : list) k.push_back(Key(s));
        return k;
      };
      EXPECT_EQ(keys(plain.Best), keys(r.Best)) << task;
      for (std::size_t c = 0; c < kSizingChecks; ++c) {
        EXPECT_EQ(keys(plain.BestRefusedBy[c]), keys(r.BestRefusedBy[c])) << task << " " << c;
        EXPECT_EQ(plain.Alone[c], 0u) << task;
        EXPECT_FALSE(plain.BestAlone[c]) << task;
      }
      EXPECT_TRUE(plain.NearMisses.empty()) << task;
    }
  }
  EXPECT_GE(found, 12) << found;  // the tasks are not all hopeless
}

// Streaming passes on the springs in the order of materials and wires,
// whatever the order the workers finish in.
TEST(Sizing, StreamsInTheOrderOfMaterialsAndWires) {
  TSizingTask t = BaseTask();
  t.M1 = 30;
  t.M2 = 90;
  t.Angle = 120;
  t.Tolerance = 0.1;
  t.D1Min = 6;
  t.D1Max = 30;
  TSizingMaterial second = General();
  second.Name = "second";
  t.Materials.push_back(second);
  TSizingOptions o;
  o.Threads = 7;
  std::vector<std::pair<int, double>> order;
  o.Stream = [&](const std::vector<TSizingSpring>& part) {
    for (const auto& s : part) order.emplace_back(s.Material, s.Wire);
  };
  const TSizingResult r = SizeSprings(t, o);
  ASSERT_GT(order.size(), 10u);
  EXPECT_EQ(order.size(), r.Admissible);
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

// A hinge spring around a 10 mm arbor in 40 mm of length, 120° ± 5 %
// between 1 N and 3 N at a 30 mm arm, legs 30 and 20 mm, the lightest.
// The one kept, worked by hand from the standard's formulas: d 0.9 mm
// (Rm 2010 N/mm² of the 0.9 mm row, allowable 0.7·2010 = 1407), D1 14,
// 5 coils. D = 13.1, w = 14.5556, q = (w + 0.07)/(w − 0.75) = 1.05940;
// σ2 = q·32·90/(π·0.729) = 1332.2 N/mm² (below 1407); n_k = 5 +
// 50/(3π·13.1) = 5.40497; R = 206000·0.9⁴/(3667·13.1·5.40497) = 0.52055
// N·mm/°, so 60/R = 115.26° from M1 to M2 (inside 114…126); α2 = 90/R =
// 172.9°, inner diameter 13.1·5/(5 + 172.9/360) − 0.9 = 11.052 ≥ 11;
// mass 7850·π·0.81/4·(π·13.1·5 + 50)·1e-9 = 1.2773 g.
TEST(Sizing, TopSpringOfAHingeTaskByHand) {
  TSizingTask t = BaseTask();
  t.M1 = 1.0 * 30;
  t.M2 = 3.0 * 30;
  t.Angle = 120;
  t.Tolerance = 0.05;
  t.Arbor = 10;
  t.BodySpace = 40;
  t.Leg1 = 30;
  t.Leg2 = 20;
  t.D1Min = 12;
  t.D1Max = 30;
  t.D1Step = 0.5;
  const TSizingResult r = SizeSprings(t);
  ASSERT_FALSE(r.Best.empty());
  const TSizingSpring& s = r.Best.front();
  const TStandardResult v = StandardVerdict(SizingInput(t, s));
  EXPECT_EQ(s.Wire, 0.9);
  EXPECT_EQ(s.OuterDiameter, 14);
  EXPECT_EQ(s.Coils, 5);
  EXPECT_NEAR(v.Rate, 0.52055, 1e-5);
  EXPECT_NEAR(v.Points.back().Stress, 1332.2, 0.05);
  EXPECT_NEAR(v.Allowable, 1407, 1e-9);
  EXPECT_NEAR(v.Mass * 1000, 1.2773, 1e-4);
  EXPECT_NEAR(v.Points.back().InnerDiameter, 11.052, 1e-3);
  EXPECT_NEAR(s.Mass, v.Mass, 1e-15);
}

// The limits themselves: a spring exactly at BodySpace, and one whose
// inner diameter at M2 is exactly 1.1 × Arbor, are kept; the least bit
// tighter refuses them, and the explanation names the check.
TEST(Sizing, KeepsSpringsExactlyAtTheirLimits) {
  TSizingTask t = BaseTask();
  t.M1 = 30;
  t.M2 = 90;
  t.Angle = 120;
  t.Tolerance = 0.05;
  t.Wires = {1.0};
  t.D1Min = t.D1Max = 14;
  t.CoilsMin = t.CoilsMax = 8.5;
  TSizingSpring s;
  s.Wire = 1.0;
  s.OuterDiameter = 14;
  s.Coils = 8.5;
  const TStandardResult free = StandardVerdict(SizingInput(t, s));
  ASSERT_EQ(SizeSprings(t).Admissible, 1u) << "the spring must pass without the limits";
  const double body = free.Points.back().BodyLength;
  const double inner = free.Points.back().InnerDiameter;
  // The largest arbor whose 1.1 × still fits inside.
  double arbor = inner / 1.1;
  while (1.1 * arbor > inner) arbor = std::nextafter(arbor, 0.0);
  while (1.1 * std::nextafter(arbor, 1e9) <= inner) arbor = std::nextafter(arbor, 1e9);

  struct TLimit {
    std::optional<double> Arbor, BodySpace;
    bool Kept;
    TSizingCheck Check;
  };
  const TLimit limits[] = {
      {std::nullopt, body, true, TSizingCheck::BodySpace},
      {std::nullopt, std::nextafter(body, 0.0), false, TSizingCheck::BodySpace},
      {arbor, std::nullopt, true, TSizingCheck::Arbor},
      {std::nextafter(arbor, 1e9), std::nullopt, false, TSizingCheck::Arbor},
      {arbor, body, true, TSizingCheck::Arbor},
  };
  for (const TLimit& l : limits) {
    TSizingTask at = t;
    at.Arbor = l.Arbor;
    at.BodySpace = l.BodySpace;
    const TSizingResult r = SizeSprings(at);
    EXPECT_EQ(r.Admissible, l.Kept ? 1u : 0u);
    if (!l.Kept) {
      EXPECT_EQ(r.Refused[static_cast<int>(l.Check)], 1u);
      ASSERT_EQ(r.BestRefusedBy[static_cast<std::size_t>(l.Check)].size(), 1u);
      const auto binding = BindingCheck(at, r);
      ASSERT_TRUE(binding.has_value());
      EXPECT_EQ(binding->Check, l.Check);
    }
  }
}

// The working angle's tolerance at both its ends. The figures are exact in
// binary: 1 mm wire on D = 8 mm with E = 16 × 3667 N/mm² gives a rate of
// 2/n N·mm per degree, so M2 = 2 N·mm turns n coils by n degrees, and the
// asked 4° ± 50 % keeps 2 to 6 coils with the edges met to the last bit,
// whether the coil counts far out are refused in bulk or one by one.
TEST(Sizing, KeepsCoilCountsExactlyAtTheEndsOfTheTolerance) {
  TSizingMaterial m;
  m.Name = "exact";
  m.E = 16 * 3667;
  m.Density = 8000;
  m.FixedRm = 1000;
  TSizingTask t;
  t.Materials = {m};
  t.Wires = {1.0};
  t.D1Min = t.D1Max = 9;
  t.M2 = 2;
  t.Angle = 4;
  t.Tolerance = 0.5;
  t.CoilStep = 1;
  t.CoilsMin = 1;
  t.CoilsMax = 10;
  ASSERT_EQ(SizingTaskProblem(t), "");
  for (const bool skip : {true, false}) {
    TSizingOptions o;
    o.Top = 100;
    o.SkipByRate = skip;
    const TSizingResult r = SizeSprings(t, o);
    std::vector<double> coils;
    for (const TSizingSpring& s : r.Best) coils.push_back(s.Coils);
    std::sort(coils.begin(), coils.end());
    EXPECT_EQ(coils, (std::vector<double>{2, 3, 4, 5, 6})) << "skip " << skip;
    // 7 to 10 coils miss the angle; 1 coil lies outside the standard's scope.
    EXPECT_EQ(r.Refused[static_cast<int>(TSizingCheck::Stroke)], 4u) << "skip " << skip;
    EXPECT_EQ(r.Refused[static_cast<int>(TSizingCheck::Index)], 1u) << "skip " << skip;
  }
}

// A strength table read past its last row would lend a thick wire the
// strength of a thinner one; below its first row the thinner wire is the
// stronger, so its first row is the safe figure.
TEST(Sizing, StrengthTableIsNotStretchedToThickerWire) {
  TSizingMaterial m;
  m.Name = "short";
  m.Strength = {{1.0, 2060}, {2.0, 1770}, {3.6, 1520}};
  EXPECT_EQ(m.RmFor(0.5), 2060);
  EXPECT_EQ(m.RmFor(1.5), 1770);
  EXPECT_EQ(m.RmFor(3.6), 1520);
  EXPECT_FALSE(m.RmFor(4.0).has_value());

  TSizingTask t = BaseTask();
  m.E = 206000;
  m.Density = 7850;
  m.Kind = TWireKind::ColdDrawn;
  t.Materials = {m};
  t.Wires = {3.6, 4.0};
  t.M2 = 3000;
  t.Angle = 60;
  t.Tolerance = 0.5;
  t.D1Min = t.D1Max = 40;
  const TSizingResult r = SizeSprings(t);
  ASSERT_FALSE(r.Best.empty());
  for (const TSizingSpring& s : r.Best) EXPECT_EQ(s.Wire, 3.6);
  // 4 mm, every count from 2 coils on; below 2 the standard's scope refuses first.
  EXPECT_EQ(r.Refused[static_cast<int>(TSizingCheck::Strength)], 4000u - 7u);
  TSizingSpring thick;
  thick.Wire = 4.0;
  thick.OuterDiameter = 40;
  thick.Coils = 10;
  const TStandardResult v = StandardVerdict(SizingInput(t, thick));
  EXPECT_EQ(v.Verdict, TVerdict::NotChecked);
  EXPECT_EQ(CheckReason(v.Checks.front()), "4 mm is thicker than the table's last row, 3.6 mm");
  EXPECT_EQ(SizingFailures(t, thick), std::vector<TSizingCheck>{TSizingCheck::Strength});
}

// The verdict's checks count as the sizing's by their ids: one spring,
// loaded and constrained so that one kind of check fails at a time.
TEST(Sizing, EachVerdictCheckCountsAsItsOwnSizingCheck) {
  TSizingTask base = BaseTask();
  base.Tolerance = 0.01;
  TSizingSpring s;
  s.Wire = 2;
  s.OuterDiameter = 20;
  s.Coils = 8;
  base.M2 = 1;
  const TStandardResult unit = StandardVerdict(SizingInput(base, s));
  const double rm = unit.Allowable / 0.7;
  const auto moment = [&](double shareOfRm) { return shareOfRm * rm / unit.StressPerMoment; };
  const struct {
    const char* what;
    double m2, cycles;
    std::optional<double> arbor, space;
    std::vector<TSizingCheck> fails;
  } cases[] = {
      {"passes", moment(0.4), 0, std::nullopt, std::nullopt, {}},
      {"fatigue", moment(0.6), 1e6, std::nullopt, std::nullopt, {TSizingCheck::Fatigue}},
      {"stress",
       moment(0.8),
       0,
       std::nullopt,
       std::nullopt,
       {TSizingCheck::Stress, TSizingCheck::LimitMoment}},
      {"arbor", moment(0.4), 0, 15.0, std::nullopt, {TSizingCheck::Arbor}},  // 16.5 > 16 mm inside
      {"body", moment(0.4), 0, std::nullopt, 10.0, {TSizingCheck::BodySpace}},
  };
  for (const auto& c : cases) {
    TSizingTask t = base;
    t.M2 = c.m2;
    t.Angle = c.m2 / unit.Rate;  // the stroke the spring gives: the sizing's own checks pass
    t.ResursN = c.cycles;
    t.Arbor = c.arbor;
    t.BodySpace = c.space;
    EXPECT_EQ(SizingFailures(t, s), c.fails) << c.what;
  }
}

TEST(Sizing, RefusesTasksThatCannotBeSearched) {
  const auto problem = [](auto change) {
    TSizingTask t = BaseTask();
    t.M1 = 30;
    t.M2 = 90;
    t.Angle = 120;
    t.D1Min = 10;
    t.D1Max = 20;
    change(t);
    return SizingTaskProblem(t);
  };
  EXPECT_EQ(problem([](TSizingTask&) {}), "");
  EXPECT_NE(problem([](TSizingTask& t) { t.M1 = 95; }).find("M1"), std::string::npos);
  EXPECT_NE(problem([](TSizingTask& t) { t.Rate = 2; }).find("AngleN, Rate"), std::string::npos);
  EXPECT_NE(problem([](TSizingTask& t) { t.Angle.reset(); }).find("AngleN, Rate"),
            std::string::npos);
  EXPECT_NE(problem([](TSizingTask& t) { t.D1Max = 5; }).find("D1"), std::string::npos);
  EXPECT_NE(problem([](TSizingTask& t) { t.D1Step = 1e-6; }).find("--D1-step"), std::string::npos);
  EXPECT_NE(problem([](TSizingTask& t) {
              t.D1Min = 10.1;
              t.D1Max = 10.4;
            }).find("no outer diameter"),
            std::string::npos);
  EXPECT_NE(problem([](TSizingTask& t) { t.Tolerance = 0.7; }).find("--tolerance"),
            std::string::npos);
  EXPECT_NE(problem([](TSizingTask& t) { t.IndexMin = 0.5; }).find("--index-min"),
            std::string::npos);
  EXPECT_NE(problem([](TSizingTask& t) { t.Arbor = 0; }).find("Arbor"), std::string::npos);
  EXPECT_NE(problem([](TSizingTask& t) { t.ResursN = 1e7; }).find("10⁶"), std::string::npos);
  EXPECT_NE(problem([](TSizingTask& t) {
              t.Materials[0].FixedRm = 1500;
              t.Materials[0].Kind = TWireKind::Unknown;
              t.ResursN = 1e5;
            }).find("kind"),
            std::string::npos);
  EXPECT_NE(problem([](TSizingTask& t) { t.CoilsMin = t.CoilsMax = 0.1; }).find("coil count"),
            std::string::npos);
}

}  // namespace
}  // namespace torsvit
