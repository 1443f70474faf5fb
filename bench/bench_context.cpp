// SPDX-License-Identifier: MIT
// The context library's calls, each pair in one run and in turns: a
// verification on a long-lived context, which keeps its tables and only
// looks at their files' stamps, beside the classic verification, which
// reads them in every call; a save into a folder of 10,000 files beside
// one into an empty folder, which should cost the same; and a sweep of
// 10,000 designs through torsvit_run_many on one thread beside four, whose
// ratio is the speed-up the library's threads give.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "floor.h"
#include "tasks.h"
#include "torsvit/context.h"

namespace tb = torsvit::bench;
namespace fs = std::filesystem;

namespace {

using TStep = std::function<bool()>;

// Two steps in turns within every iteration, first the one and then the
// other, so that whatever else the machine does weighs on both alike. The
// benchmark's time is the first step's; its counters give the second's
// mean (other_us) and the ratio of the first's total to it.
void Paired(benchmark::State& state, const TStep& one, const TStep& other) {
  if (!one() || !other()) {
    state.SkipWithError("a step does not do what it should here");
    return;
  }
  using clock = std::chrono::steady_clock;
  double oneSeconds = 0, otherSeconds = 0;
  bool oneFirst = true;
  for (auto _ : state) {
    const auto t0 = clock::now();
    bool ok = oneFirst ? one() : other();
    const auto t1 = clock::now();
    ok = (oneFirst ? other() : one()) && ok;
    const auto t2 = clock::now();
    const double first = std::chrono::duration<double>(t1 - t0).count();
    const double second = std::chrono::duration<double>(t2 - t1).count();
    const double o = oneFirst ? first : second;
    oneSeconds += o;
    otherSeconds += oneFirst ? second : first;
    state.SetIterationTime(o);
    oneFirst = !oneFirst;
    if (!ok) {
      state.SkipWithError("a step failed on the way");
      break;
    }
  }
  state.counters["other_us"] =
      benchmark::Counter(otherSeconds * 1e6, benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = otherSeconds > 0 ? oneSeconds / otherSeconds : 0;
}

// A folder of its own for the saves, with files of no interest in it.
class TFolder {
 public:
  TFolder(const std::string& name, int files) {
    dir_ = fs::temp_directory_path() / ("torsvit-bench-" + std::to_string(::getpid()) + "-" + name);
    fs::create_directories(dir_);
    for (int i = 0; i < files; ++i) {
      char leaf[32];
      std::snprintf(leaf, sizeof leaf, "spring-%05d.txt", i);
      if (std::FILE* f = std::fopen((dir_ / leaf).c_str(), "wb")) std::fclose(f);
    }
  }
  ~TFolder() {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  TFolder(const TFolder&) = delete;
  TFolder& operator=(const TFolder&) = delete;
  std::string File(const char* leaf) const { return (dir_ / leaf).string(); }

 private:
  fs::path dir_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  torsvit_context* ctx = nullptr;
  if (torsvit_context_new(tb::LibraryFolder().c_str(), &ctx) != TORSVIT_OK) return 1;
  static const TInputRec verify = tb::VerifyTask();
  TSpringRec spring{};
  if (torsvit_verify(ctx, &verify, &spring) != TORSVIT_OK) return 1;

  const TStep kept = [ctx, row = TSpringRec{}]() mutable {
    return torsvit_verify(ctx, &verify, &row) == TORSVIT_OK;
  };
  const TStep classic = [row = TSpringRec{}]() mutable {
    return ECTQNVERIFY(sizeof verify, verify, &row) == TORSVIT_VERIFY_OK;
  };
  benchmark::RegisterBenchmark("context/verify_kept_vs_classic", Paired, kept, classic)
      ->UseManualTime();

  const TFolder crowded("crowded", 10000), empty("empty", 0);
  const auto save = [ctx, spring](std::string path) -> TStep {
    return [ctx, spring, path] { return torsvit_save(ctx, &spring, path.c_str()) == TORSVIT_OK; };
  };
  benchmark::RegisterBenchmark("context/save_10000_files_vs_empty", Paired,
                               save(crowded.File("spring.txt")), save(empty.File("spring.txt")))
      ->UseManualTime();

  // The sweep: outer diameter and the second moment varied, as a user
  // maps a design space.
  std::vector<TInputRec> sweep;
  for (int i = 0; i < 10000; ++i) {
    TInputRec in = tb::DesignExample();
    in.D1 = 14 + (i % 97) * 0.25;
    in.M2 = 900 + (i % 13) * 25;
    sweep.push_back(in);
  }
  std::vector<TSpringRec> sweepRows(sweep.size() * TORSVIT_DESIGN_ROWS);
  std::vector<int32_t> sweepCodes(sweep.size());
  const auto many = [&](int jobs) -> TStep {
    return [&, jobs] {
      torsvit_many m{};
      m.Size = sizeof m;
      m.Command = TORSVIT_MANY_DESIGN;
      m.Jobs = jobs;
      m.Count = static_cast<int32_t>(sweep.size());
      m.RowCapacity = TORSVIT_DESIGN_ROWS;
      m.Inputs = sweep.data();
      m.Rows = sweepRows.data();
      m.Codes = sweepCodes.data();
      return torsvit_run_many(ctx, &m) == TORSVIT_OK;
    };
  };
  benchmark::RegisterBenchmark("context/run_many_10000_1_vs_4_threads", Paired, many(1), many(4))
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  torsvit_context_free(ctx);
  return 0;
}
