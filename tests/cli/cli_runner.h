/* SPDX-License-Identifier: MIT */
// Runs the torsvit program as a user would, with standard input from a
// text and both output streams captured.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/test_platform.h"

namespace torsvit::test {

struct TRun {
  int Status = -1;  // exit status; -1 when the program did not exit normally
  std::string Out, Err;
  nlohmann::json Json() const { return nlohmann::json::parse(Out); }
};

TRun RunCli(const std::vector<std::string>& args, const std::string& input = "",
            const std::string& program = TORSVIT_CLI_PROGRAM);

// A file of the repository's examples folder.
inline std::string Example(const std::string& name) {
  return std::string(TORSVIT_SOURCE_DIR) + "/examples/" + name;
}

// The folder of the built program, where the shipped tables lie.
std::filesystem::path ProgramFolder();

}  // namespace torsvit::test
