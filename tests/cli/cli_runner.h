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

// The exit status of a result the engineer's verdict could not check
// through: the shipped examples give the library its own strength InpTau
// and no Rm, so the standard's stress checks cannot run.
constexpr int kNotChecked = 3;

struct TRun {
  int Status = -1;  // exit status; -1 when the program did not exit normally
  std::string Out, Err;
  // The schema the output is a document of, from the command run
  // ("verify", "size-line" for size --all, "batch-line"); "" for another.
  std::string Kind;
  // The output as JSON, checked against its schema first (a fault of the
  // schema check fails the test that asked).
  nlohmann::json Json() const;
};

TRun RunCli(const std::vector<std::string>& args, const std::string& input = "",
            const std::string& program = TORSVIT_CLI_PROGRAM);

// Fails the running test with each fault of text against the schema
// schema/KIND.schema.json (JSON lines for batch-line and size-line). Where
// the build found no python3-jsonschema, it checks nothing.
void ExpectValidJson(const std::string& kind, const std::string& text);

// A file of the repository's examples folder.
inline std::string Example(const std::string& name) {
  return std::string(TORSVIT_SOURCE_DIR) + "/examples/" + name;
}

// The folder of the built program, where the shipped tables lie.
std::filesystem::path ProgramFolder();

}  // namespace torsvit::test
