// SPDX-License-Identifier: MIT
// The sizing search over the whole catalogue: 62 wires, 100 outer
// diameters, 300 coil counts and 5 materials (the four shipped strength
// tables and an own Rm), about 9.3 million combinations a search. Items
// per second are combinations judged per second. "every" works each coil
// count through; "window" lets the working angle refuse the coil counts
// far outside its tolerance in one step, as the command does. "dense" is a
// task whose every combination passes the checks of wire and diameter
// (tiny moments, any index), so that each one is worked through to its
// coil count's own checks: the figure per combination without any
// refusal in bulk. Each runs as the command runs by default, without the
// diagnosis (near misses, the checks that refuse alone); the "Diagnosed"
// ones run with it, as the explanation and the report ask, and show its
// cost beside the same search without.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "standard/sizing.h"

namespace {

using namespace torsvit;

std::vector<std::pair<double, double>> Rows(const std::string& file) {
  std::ifstream f(std::string(TORSVIT_SOURCE_DIR) + "/data/tables/" + file);
  std::vector<std::pair<double, double>> rows;
  std::string line;
  std::getline(f, line);
  while (std::getline(f, line)) {
    std::stringstream s(line);
    std::string a, b;
    std::getline(s, a, ',');
    std::getline(s, b, ',');
    rows.emplace_back(std::stod(a), b.empty() ? 0 : std::stod(b));
  }
  return rows;
}

TSizingTask WholeCatalogue() {
  TSizingTask t;
  for (const auto& r : Rows("catalogue.csv")) t.Wires.push_back(r.first);
  const char* files[] = {"strength_general.csv", "strength_b2.csv", "strength_b2a.csv",
                         "strength_51hfa.csv"};
  for (const char* f : files) {
    TSizingMaterial m;
    m.Name = f;
    m.E = 206000;
    m.Density = 7850;
    m.Kind = TWireKind::ColdDrawn;
    m.Strength = Rows(f);
    t.Materials.push_back(m);
  }
  TSizingMaterial own;
  own.Name = "own Rm";
  own.E = 206000;
  own.Density = 7850;
  own.FixedRm = 1800;
  t.Materials.push_back(own);
  // A hinge: 120° between 30 and 90 N·mm, around a 10 mm arbor in 40 mm.
  t.M1 = 30;
  t.M2 = 90;
  t.Angle = 120;
  t.Arbor = 10;
  t.BodySpace = 40;
  t.D1Min = 10;
  t.D1Max = 59.5;
  t.D1Step = 0.5;
  t.CoilStep = 0.25;
  t.CoilsMax = 75;
  return t;
}

TSizingTask Dense() {
  TSizingTask t = WholeCatalogue();
  t.M1 = 0.001;
  t.M2 = 0.003;
  t.IndexMin = 1;
  t.IndexMax = 1e9;
  t.OutsideScope = true;  // any index, every wire and coil count worked through
  t.D1Min = 20;
  t.D1Max = 69.5;
  return t;
}

void Search(benchmark::State& state, bool window, bool dense = false, bool diagnose = false) {
  const TSizingTask t = dense ? Dense() : WholeCatalogue();
  TSizingOptions o;
  o.SkipByRate = window;
  o.Diagnose = diagnose;
  o.Threads = static_cast<int>(state.range(0));
  uint64_t tried = 0;
  for (auto _ : state) {
    const TSizingResult r = SizeSprings(t, o);
    benchmark::DoNotOptimize(r.Admissible);
    tried += r.Tried;
  }
  state.SetItemsProcessed(static_cast<int64_t>(tried));
}

void BM_SizingEvery(benchmark::State& state) { Search(state, false); }
void BM_SizingWindow(benchmark::State& state) { Search(state, true); }
void BM_SizingDense(benchmark::State& state) { Search(state, false, true); }
void BM_SizingEveryDiagnosed(benchmark::State& state) { Search(state, false, false, true); }
void BM_SizingWindowDiagnosed(benchmark::State& state) { Search(state, true, false, true); }
void BM_SizingDenseDiagnosed(benchmark::State& state) { Search(state, false, true, true); }

// 0: one thread per core.
BENCHMARK(BM_SizingEvery)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SizingWindow)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SizingDense)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SizingEveryDiagnosed)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SizingWindowDiagnosed)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SizingDenseDiagnosed)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
