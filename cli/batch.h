/* SPDX-License-Identifier: MIT */
// `torsvit batch`: many tasks, one JSON object a line, spread over worker
// threads that each own a library state, answered in input order.
#pragma once

#include <string>

namespace torsvit::cli {

struct TBatchOptions {
  std::string File;    // the JSON Lines file, "-" for standard input
  std::string Tables;  // empty: the shipped tables
  int Jobs = 0;        // 0: one per core
};

// Runs the batch, writing one result line per task to standard output;
// returns the exit status (2 if a line was bad, else 1 if a result code
// was not 0, else 0).
int RunBatch(const TBatchOptions& options);

}  // namespace torsvit::cli
