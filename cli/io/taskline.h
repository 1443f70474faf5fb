/* SPDX-License-Identifier: MIT */
// A batch line as a task: one JSON object that names its own "command",
// read with a validating parser that builds no tree of its own, under the
// same rules as a task file (fields, choices, required inputs).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "io/task.h"

namespace torsvit::cli {

// The most a batch line may hold. A task is a few hundred bytes; the bound
// keeps what a worker's parser holds small however long a line is.
constexpr std::size_t kMaxLineBytes = 1u << 20;

// One worker's reader of lines; it keeps its parser's room from line to
// line (and lets go of it after a line that needed much).
class TTaskLineReader {
 public:
  TTaskLineReader();
  ~TTaskLineReader();
  TTaskLineReader(const TTaskLineReader&) = delete;
  TTaskLineReader& operator=(const TTaskLineReader&) = delete;

  // The task of one line; `where` names it in messages ("line 3"). Throws
  // TInputError for a line that is not JSON, not a task object, or a task
  // that breaks a rule.
  void Read(std::string_view line, std::string_view where, TTask& task);

 private:
  // The plain way of a task line; false, or TInputError, leaves the line
  // to the task file's reader.
  bool ReadQuickly(std::string_view line, std::string_view where, TTask& task);
  const TField* Find(std::string_view key, std::size_t order, std::size_t& at);

  struct TParser;
  std::unique_ptr<TParser> parser_;
  // The field found for each key of the line before, by the key's place:
  // the lines of one batch mostly give their keys in the same order.
  std::vector<std::size_t> lastOrder_;
};

}  // namespace torsvit::cli
