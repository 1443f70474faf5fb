// SPDX-License-Identifier: MIT
#include "batch.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "commands.h"
#include "output.h"

namespace torsvit::cli {

namespace {

using TClock = std::chrono::steady_clock;

struct TLine {
  std::size_t Number = 0;  // 1 for the first line of the file
  std::string Text;
};

// The tasks of the file: every line that holds more than blanks. A line
// is bounded as a task file is, so that a stream without line ends (a
// device) is refused instead of filling the memory.
std::vector<TLine> TaskLines(const std::string& path) {
  std::ifstream file;
  std::istream& in = OpenInput(path, "batch", file);
  std::vector<TLine> lines;
  std::size_t number = 1;
  std::string line;
  const auto take = [&] {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") != std::string::npos) lines.push_back({number, line});
    line.clear();
    ++number;
  };
  char chunk[64 * 1024];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    const std::string_view part(chunk, static_cast<std::size_t>(in.gcount()));
    for (std::size_t from = 0; from < part.size();) {
      const std::size_t end = part.find('\n', from);
      line.append(part.substr(from, end == std::string_view::npos ? part.npos : end - from));
      if (line.size() > kMaxTaskBytes)
        throw TInputError("batch: " + InputName(path) + ": line " + std::to_string(number) +
                          " holds more than " + std::to_string(kMaxTaskBytes >> 20) +
                          " MiB; that is no task");
      if (end == std::string_view::npos) break;
      take();
      from = end + 1;
    }
  }
  if (in.bad()) throw TInputError("batch: cannot read " + InputName(path));
  if (!line.empty()) take();
  return lines;
}

enum class TStatus { Ok, Code, Bad };

struct TResult {
  std::string Json;  // the line to print, without its line end
  TStatus Status = TStatus::Ok;
  std::string Error;  // for standard error, when the line was bad
  std::vector<std::string> Warnings;
};

// Names that are not UTF-8 (a folder from an archive) are escaped, not lost.
std::string Dump(const TJson& j) { return DumpJson(j); }

TResult RunLine(TEngine& s, TCliPlatform& p, const TLine& line) {
  const std::string where = "line " + std::to_string(line.Number);
  TResult r;
  try {
    const TTask task = TaskFromJson(ParseJson(line.Text, where), where);
    // Every task starts as on a freshly loaded library, so that a line
    // answers the same whichever worker takes it and whatever ran before.
    ResetState(s, p);
    const TOutcome o = RunTask(s, p, task);
    TJson j = TJson::object();
    j["line"] = line.Number;
    j.update(OutcomeJson(o));
    r.Json = Dump(j);
    r.Warnings = o.Warnings;
    if (!o.SaveError.empty()) {
      r.Status = TStatus::Bad;
      r.Error = where + ": save: cannot write \"" + *task.Save + "\": " + o.SaveError;
    } else {
      r.Status = o.Code == 0 ? TStatus::Ok : TStatus::Code;
    }
  } catch (const std::exception& e) {
    TJson j = TJson::object();
    j["line"] = line.Number;
    j["error"] = e.what();
    r.Json = Dump(j);
    r.Status = TStatus::Bad;
    r.Error = e.what();
  }
  return r;
}

// The bar on standard error, when it is a terminal and the work has taken
// more than a second.
class TProgress {
 public:
  explicit TProgress(std::size_t total)
      : total_(total), start_(TClock::now()), terminal_(::isatty(STDERR_FILENO) == 1) {}

  void Show(std::size_t done) {
    if (!terminal_ || done >= total_) return;
    const auto now = TClock::now();
    if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(100))
      return;
    last_ = now;
    const std::size_t width = 30;
    const std::size_t filled = done * width / std::max<std::size_t>(total_, 1);
    std::string bar = "\r[" + std::string(filled, '#') + std::string(width - filled, '.') + "] " +
                      std::to_string(done) + "/" + std::to_string(total_) + " tasks";
    std::cerr << bar << std::flush;
    shown_ = true;
  }

  void Clear() {
    if (shown_) std::cerr << "\r" << std::string(60, ' ') << "\r" << std::flush;
    shown_ = false;
  }

 private:
  std::size_t total_;
  TClock::time_point start_, last_{};
  bool terminal_;
  bool shown_ = false;
};

}  // namespace

int RunBatch(const TBatchOptions& options) {
  if (options.Jobs < 0) throw TInputError("--jobs: must be 1 or more");
  const std::string tables =
      options.Tables.empty() ? DefaultTablesDir() : TablesDirFromOption(options.Tables);
  const std::vector<TLine> lines = TaskLines(options.File);
  const std::size_t total = lines.size();

  std::size_t jobs = options.Jobs > 0 ? static_cast<std::size_t>(options.Jobs)
                                      : std::max(1u, std::thread::hardware_concurrency());
  jobs = std::max<std::size_t>(1, std::min(jobs, total));
  // Results wait for their turn in memory; a worker that runs this far
  // ahead of the oldest unprinted line waits, so a long file needs no more
  // memory than a short one.
  const std::size_t window = 256 * jobs;

  std::vector<std::optional<TResult>> results(total);
  std::mutex mutex;
  std::condition_variable ready, room;
  std::size_t printed = 0;
  std::atomic<std::size_t> nextTask{0};

  const auto work = [&] {
    TCliPlatform platform(tables);
    auto state = std::make_unique<TEngine>(platform);
    ResetState(*state, platform);
    for (;;) {
      const std::size_t i = nextTask.fetch_add(1);
      if (i >= total) return;
      {
        std::unique_lock lock(mutex);
        room.wait(lock, [&] { return i < printed + window; });
      }
      TResult r = RunLine(*state, platform, lines[i]);
      {
        std::lock_guard lock(mutex);
        results[i] = std::move(r);
      }
      ready.notify_all();
    }
  };

  std::vector<std::thread> workers;
  for (std::size_t k = 0; k < jobs; ++k) workers.emplace_back(work);

  TProgress progress(total);
  const bool stdoutTerminal = ::isatty(STDOUT_FILENO) == 1;
  std::set<std::string> warned;
  bool bad = false, code = false;
  for (std::size_t i = 0; i < total; ++i) {
    TResult r;
    {
      std::unique_lock lock(mutex);
      while (!results[i]) {
        ready.wait_for(lock, std::chrono::milliseconds(100));
        if (!results[i]) {
          lock.unlock();
          progress.Show(i);
          lock.lock();
        }
      }
      r = std::move(*results[i]);
      results[i].reset();
      printed = i + 1;
    }
    room.notify_all();
    std::vector<std::string> fresh;
    for (const auto& w : r.Warnings)
      if (warned.insert(w).second) fresh.push_back(w);
    // The bar gives way to anything else written on the terminal.
    if (!fresh.empty() || !r.Error.empty() || stdoutTerminal) progress.Clear();
    for (const auto& w : fresh) std::cerr << "torsvit: warning: " << w << "\n";
    if (!r.Error.empty()) std::cerr << "torsvit: " << r.Error << "\n";
    std::cout << r.Json << "\n";
    if (stdoutTerminal) std::cout << std::flush;
    progress.Show(i + 1);
    bad = bad || r.Status == TStatus::Bad;
    code = code || r.Status == TStatus::Code;
  }
  progress.Clear();
  for (auto& t : workers) t.join();
  std::cout << std::flush;
  return bad ? kExitBadInput : code ? kExitCode : kExitOk;
}

}  // namespace torsvit::cli
