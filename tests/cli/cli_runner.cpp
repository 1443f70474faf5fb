// SPDX-License-Identifier: MIT
#include "cli_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <gtest/gtest.h>

extern char** environ;

namespace torsvit::test {

namespace {

std::string OutputKind(const std::vector<std::string>& args) {
  const std::string& command = args.front();
  if (command == "batch") return "batch-line";
  if (command == "size" && std::find(args.begin(), args.end(), "--all") != args.end())
    return "size-line";
  for (const char* kind : {"design", "verify", "user", "size", "load", "tables"})
    if (command == kind) return kind;
  return {};
}

}  // namespace

nlohmann::json TRun::Json() const {
  if (!Kind.empty()) ExpectValidJson(Kind, Out);
  return nlohmann::json::parse(Out);
}

void ExpectValidJson(const std::string& kind, const std::string& text) {
#ifdef TORSVIT_JSON_VALIDATOR
  const TRun check =
      RunCli({TORSVIT_JSON_VALIDATOR, std::string(TORSVIT_SOURCE_DIR) + "/schema", kind, "-"}, text,
             TORSVIT_SCHEMA_PYTHON);
  EXPECT_EQ(check.Status, 0) << "the output is no valid " << kind << " document:\n"
                             << check.Err << text.substr(0, 2000);
#else
  (void)kind;
  (void)text;
#endif
}

std::filesystem::path ProgramFolder() {
  return std::filesystem::path(TORSVIT_CLI_PROGRAM).parent_path();
}

TRun RunCli(const std::vector<std::string>& args, const std::string& input,
            const std::string& program) {
  TTempDir io;
  const auto in = io.Path() / "in", out = io.Path() / "out", err = io.Path() / "err";
  WriteFileBytes(in, input);

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (spawned != 0) throw std::runtime_error("cannot start " + program);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  TRun r;
  if (!args.empty() && program == TORSVIT_CLI_PROGRAM) r.Kind = OutputKind(args);
  r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.Out = ReadFileBytes(out);
  r.Err = ReadFileBytes(err);
  return r;
}

}  // namespace torsvit::test
