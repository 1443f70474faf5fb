/* SPDX-License-Identifier: MIT */
// The command's pieces that the batch shares with the single commands:
// reading a task from JSON, printing warnings, the exit status.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <istream>
#include <string>

#include <nlohmann/json.hpp>

#include "io/jsontext.h"
#include "io/task.h"

namespace torsvit::cli {

// Exit statuses: every answer passed; the library refused or a check of
// the engineer's verdict failed; bad input or a file that could not be
// written; a check the task asks for could not be made.
constexpr int kExitOk = 0;
constexpr int kExitCode = 1;
constexpr int kExitBadInput = 2;
constexpr int kExitNotChecked = 3;

// Bounds what a task or spring file may hold: one is a few hundred bytes,
// and a device that never ends must not fill the memory.
constexpr std::size_t kMaxTaskBytes = 16u << 20;

// The stream of a file (opened into `file`), or standard input for "-";
// throws TInputError naming `option` when the file cannot be opened.
std::istream& OpenInput(const std::string& path, const std::string& option, std::ifstream& file);

// How standard input or a file is named in messages.
std::string InputName(const std::string& path);

// The text of a file, or of standard input for "-"; throws TInputError
// naming `option` when it cannot be read or holds more than `limit` bytes
// (the message says that is no `what`: "task", "parameter file").
std::string ReadInputText(const std::string& path, const std::string& option,
                          std::size_t limit = SIZE_MAX, const std::string& what = "task");

// A whole task from one JSON object that names its own "command" (a line
// of a batch); `where` names it in messages.
TTask TaskFromJson(const nlohmann::json& j, const std::string& where);

}  // namespace torsvit::cli
