/* SPDX-License-Identifier: MIT */
// `torsvit batch`: many tasks, one JSON object a line, spread over worker
// threads that each own a library state, answered in input order. The
// input is read as it comes: a bounded window of lines is in flight, so
// the first results appear at once and memory does not grow with the
// input.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "io/taskline.h"
#include "render/batchformat.h"
#include "run/calls.h"

namespace torsvit::cli {

struct TBatchOptions {
  std::string File;    // the JSON Lines file, "-" for standard input
  std::string Tables;  // empty: the shipped tables
  int Jobs = 0;        // 0: one per core
  std::string Format = "json";
  std::string Fields;  // empty: the default figures
};

// Starts a worker thread running `work`; throws std::system_error when the
// system cannot start one (as std::thread does), which the batch answers by
// running on the threads it has.
using TThreadStarter = std::function<std::thread(std::function<void()> work)>;

// What every worker of one batch is given.
struct TBatchSetup {
  std::string TablesDir;                       // with its trailing separator
  std::shared_ptr<const TTableImages> Tables;  // its tables, read at the batch's start
  TBatchFormat Format = TBatchFormat::Json;
  std::vector<TBatchColumn> Columns;
};

// The options checked and made into a setup; throws TInputError.
TBatchSetup BatchSetup(const TBatchOptions& options);

// What a run of lines gave: the text for standard output, and for
// standard error the warnings (each once per batch) and the bad lines.
struct TBatchPiece {
  std::string Out;
  struct TNote {
    bool Warning = false;
    std::string Text;
  };
  std::vector<TNote> Notes;
  bool Bad = false;   // a line was bad or its file could not be saved
  bool Code = false;  // a result code was not 0
  std::size_t Tasks = 0;
};

// One worker: it reads the batch's tables from the images made at the
// batch's start, its library state keeps what it read of them for the
// whole batch, its reader and writer keep their room from line to line.
class TBatchWorker {
 public:
  explicit TBatchWorker(const TBatchSetup& setup);

  // Runs the task of one line and appends its result to piece.
  void RunLine(std::string_view text, std::size_t number, TBatchPiece& piece);

 private:
  TCliPlatform platform_;
  TEngine engine_;
  TTaskLineReader reader_;
  TBatchWriter writer_;
  TTask task_;
  TOutcome outcome_;
  std::string where_;
};

// Runs the batch from inFd to outFd (results) and standard error; returns
// the exit status (2 if a line was bad, else 1 if a result code was not
// 0, else 0). start makes the worker threads.
int RunBatchOn(const TBatchOptions& options, int inFd, int outFd, const TThreadStarter& start);

// The same on the file of the options (or standard input) and standard
// output, with the system's threads.
int RunBatch(const TBatchOptions& options);

}  // namespace torsvit::cli
