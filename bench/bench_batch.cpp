// SPDX-License-Identifier: MIT
// The batch against the library call it wraps, per task and in one run:
// the exported function on a task at a time, as a host calls it (its
// tables read in every call); the same calls on an engine that keeps its
// tables (the calculation alone); the batch's worker in-process over prepared
// lines (parse, check, calculate, format); and the whole command over a
// file of the same tasks, started as a user starts it, its output thrown
// away. Each benchmark's time is per task, so their ratios are the cost
// of the batch over the call.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands/batch.h"
#include "io/task.h"
#include "tasks.h"
#include "torsvit/torsvit.h"

extern char** environ;

namespace tb = torsvit::bench;
namespace cli = torsvit::cli;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kTasks = 10000;

enum class TKindOfTask { Design, Verify };

// Tasks around the worked examples, the moments spread so that the
// searches keep different candidates.
std::vector<TInputRec> Tasks(TKindOfTask kind) {
  std::mt19937_64 random(17);
  std::uniform_real_distribution<double> spread(0, 1);
  std::vector<TInputRec> tasks;
  for (std::size_t i = 0; i < kTasks; ++i) {
    TInputRec in = kind == TKindOfTask::Design ? tb::DesignExample() : tb::VerifyTask();
    if (kind == TKindOfTask::Design)
      in.M2 = std::round((800 + 800 * spread(random)) * 1000) / 1000;
    else
      in.M0 = std::round((200 + 400 * spread(random)) * 1000) / 1000;
    tasks.push_back(in);
  }
  return tasks;
}

// The task as a batch line: every field it sets, by name.
std::string Line(const TInputRec& in, TKindOfTask kind) {
  std::string line =
      kind == TKindOfTask::Design ? R"({"command":"design")" : R"({"command":"verify")";
  for (const cli::TField& f : cli::InputFields()) {
    char buf[32];
    std::string value;
    switch (f.Kind) {
      case cli::TKind::Number: {
        const double v = cli::GetDouble(&in, f);
        if (v == 0) continue;
        value.assign(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
        break;
      }
      case cli::TKind::Whole: {
        const int32_t v = cli::GetInt(&in, f);
        if (v == 0) continue;
        value = std::to_string(v);
        break;
      }
      case cli::TKind::Flag:
        if (!cli::GetBool(&in, f)) continue;
        value = "1";
        break;
      case cli::TKind::Text: {
        const TRecString& s = cli::GetString(&in, f);
        if (s.Length == 0) continue;
        // The shipped tasks name their materials in ASCII.
        value = "\"" + std::string(reinterpret_cast<const char*>(s.Chars), s.Length) + "\"";
        break;
      }
    }
    line += ",\"" + std::string(f.Name) + "\":" + value;
  }
  return line + "}";
}

struct TSet {
  std::vector<TInputRec> Inputs;
  std::vector<std::string> Lines;
  fs::path File;
};

const TSet& Set(TKindOfTask kind) {
  static TSet sets[2];
  TSet& s = sets[static_cast<int>(kind)];
  if (s.Inputs.empty()) {
    s.Inputs = Tasks(kind);
    std::string text;
    for (const auto& in : s.Inputs) {
      s.Lines.push_back(Line(in, kind));
      text += s.Lines.back() + "\n";
    }
    s.File = fs::temp_directory_path() /
             ("torsvit-bench-" + std::to_string(::getpid()) +
              (kind == TKindOfTask::Design ? "-design.jsonl" : "-verify.jsonl"));
    std::ofstream(s.File, std::ios::binary) << text;
  }
  return s;
}

void LibraryCall(benchmark::State& state, TKindOfTask kind) {
  const TSet& set = Set(kind);
  static TSpringRec rows[TORSVIT_DESIGN_ROWS];
  std::size_t i = 0, kept = 0;
  for (auto _ : state) {
    const TInputRec& in = set.Inputs[i];
    const uint8_t code = kind == TKindOfTask::Design
                             ? ECTQNPROJEKT(TORSVIT_INPUT_REC_SIZE, in, rows, 0)
                             : ECTQNVERIFY(TORSVIT_INPUT_REC_SIZE, in, rows);
    kept += code == 0;
    benchmark::DoNotOptimize(rows);
    if (++i == set.Inputs.size()) i = 0;
  }
  if (kept == 0) state.SkipWithError("no task gave a spring");
}

// The same calls on an engine that keeps its tables, as a batch's worker
// makes them: what is left of the call once no table is read.
void KeptTables(benchmark::State& state, TKindOfTask kind) {
  const TSet& set = Set(kind);
  cli::TCliPlatform platform(cli::DefaultTablesDir());
  torsvit::TEngine engine(platform);
  engine.KeepTables(true);
  static TSpringRec rows[TORSVIT_DESIGN_ROWS];
  std::size_t i = 0, kept = 0;
  for (auto _ : state) {
    const TInputRec& in = set.Inputs[i];
    const uint8_t code =
        kind == TKindOfTask::Design ? engine.Design(in, rows) : engine.Verify(in, rows);
    kept += code == 0;
    benchmark::DoNotOptimize(rows);
    if (++i == set.Inputs.size()) i = 0;
  }
  if (kept == 0) state.SkipWithError("no task gave a spring");
}

// The worker as the batch runs it, its output gathered as a piece is;
// with `fields` (--fields) in place of the default ones.
void BatchInProcess(benchmark::State& state, TKindOfTask kind, const char* fields = "") {
  const TSet& set = Set(kind);
  cli::TBatchOptions options;
  options.Fields = fields;
  const cli::TBatchSetup setup = cli::BatchSetup(options);
  cli::TBatchWorker worker(setup);
  cli::TBatchPiece piece;
  std::size_t i = 0;
  for (auto _ : state) {
    worker.RunLine(set.Lines[i], i + 1, piece);
    if (++i == set.Lines.size()) i = 0;
    if (piece.Tasks == 64) {
      benchmark::DoNotOptimize(piece.Out.data());
      if (piece.Bad) state.SkipWithError(piece.Notes.front().Text.c_str());
      piece.Out.clear();
      piece.Notes.clear();
      piece.Tasks = 0;
    }
  }
}

// The whole command on one core, over the file of all the tasks.
void WholeCommand(benchmark::State& state, TKindOfTask kind) {
  const TSet& set = Set(kind);
  std::vector<std::string> args{TORSVIT_BENCH_CLI, "batch", "--jobs", "1", set.File.string()};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto _ : state) {
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, TORSVIT_BENCH_CLI, &files, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("cannot start the command");
      break;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&files);
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) {
      state.SkipWithError("the command failed");
      break;
    }
    state.SetIterationTime(seconds / static_cast<double>(set.Lines.size()));
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (const auto& [name, kind] :
       {std::pair{"design", TKindOfTask::Design}, std::pair{"verify", TKindOfTask::Verify}}) {
    const TKindOfTask k = kind;
    benchmark::RegisterBenchmark((std::string("library/") + name).c_str(),
                                 [k](benchmark::State& s) { LibraryCall(s, k); });
    benchmark::RegisterBenchmark((std::string("kept/") + name).c_str(),
                                 [k](benchmark::State& s) { KeptTables(s, k); });
    benchmark::RegisterBenchmark((std::string("batch/") + name).c_str(),
                                 [k](benchmark::State& s) { BatchInProcess(s, k); });
    // The wire alone: no figure of the standard block is asked for.
    benchmark::RegisterBenchmark((std::string("batch_fields_Dpr1/") + name).c_str(),
                                 [k](benchmark::State& s) { BatchInProcess(s, k, "Dpr1"); });
    benchmark::RegisterBenchmark((std::string("command/") + name).c_str(),
                                 [k](benchmark::State& s) { WholeCommand(s, k); })
        ->UseManualTime()
        ->Iterations(3);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (auto kind : {TKindOfTask::Design, TKindOfTask::Verify}) {
    std::error_code ignored;
    fs::remove(Set(kind).File, ignored);
  }
  return 0;
}
