// SPDX-License-Identifier: MIT
// One task line through what the command does with it: read as JSON,
// taken as a batch line (with its "command"), as a task file of each
// command and as a spring file of the save, checked, calculated on the
// shipped tables and written as text, JSON and CSV. Bad input must end in
// a message of bounded length; anything else that escapes (a crash, a
// sanitizer report, an exception that the command would call an internal
// error, JSON output that is no JSON) is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

#include "commands/batch.h"
#include "fuzz_support.h"
#include "io/files.h"
#include "io/task.h"
#include "render/output.h"
#include "run/calls.h"

using namespace torsvit;
using namespace torsvit::cli;

namespace {

// No message of the command grows with its input.
constexpr std::size_t kLongestMessage = 1000;

void CheckMessage(const TInputError& e) {
  FUZZ_CHECK(std::strlen(e.what()) < kLongestMessage);
  FUZZ_CHECK(nlohmann::json::accept(DumpJson(nlohmann::json(std::string(e.what())))));
}

void RunAndFormat(TEngine& engine, TCliPlatform& platform, TTask task) {
  // The fuzzer writes no file where its input says.
  task.Save.reset();
  ResetState(engine, platform);
  const TOutcome o = RunTask(engine, platform, task);
  for (const TFormat f : {TFormat::Table, TFormat::Csv}) FUZZ_CHECK(!FormatOutcome(o, f).empty());
  FUZZ_CHECK(nlohmann::json::accept(FormatOutcome(o, TFormat::Json)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static TCliPlatform platform(TORSVIT_FUZZ_TABLES);
  static TEngine engine(platform);
  const std::string text(reinterpret_cast<const char*>(data), size);
  nlohmann::json j;
  try {
    j = ParseJson(text, "line 1");
  } catch (const TInputError& e) {
    CheckMessage(e);
    return 0;
  }
  // A batch line: as a task file reads it, and through the batch's own
  // reader, calculation and writer, which must refuse what the task file
  // refuses, in the same words, and write one line of JSON.
  std::string refused;
  try {
    RunAndFormat(engine, platform, TaskFromJson(j, "line 1"));
  } catch (const TInputError& e) {
    CheckMessage(e);
    refused = e.what();
  }
  if (!j.is_object() || !j.contains("save")) {
    static const TBatchSetup setup = [] {
      TBatchOptions options;
      options.Tables = TORSVIT_FUZZ_TABLES;
      options.Fields = "all,std_verdict,std_rate,K,warning";
      return BatchSetup(options);
    }();
    static TBatchWorker worker(setup);
    TBatchPiece piece;
    worker.RunLine(text, 1, piece);
    FUZZ_CHECK(!piece.Out.empty() && piece.Out.back() == '\n');
    const nlohmann::json line = nlohmann::json::parse(piece.Out, nullptr, false);
    FUZZ_CHECK(!line.is_discarded());
    FUZZ_CHECK(line.contains("error") == !refused.empty());
    if (!refused.empty()) FUZZ_CHECK(line.at("error") == refused);
  }
  // A task file of each command, the "command" key aside.
  for (const TCommand c : {TCommand::Design, TCommand::Verify, TCommand::User}) {
    try {
      TTaskBuilder b(c);
      b.AddJson(j, "task.json");
      if (c == TCommand::User && !j.contains("mode")) b.SetMode("wire", "");
      RunAndFormat(engine, platform, b.Finish());
    } catch (const TInputError& e) {
      CheckMessage(e);
    }
  }
  // A spring file of the save, its first two rows.
  for (int row = 0; row < 2; ++row) {
    try {
      const TSpringRec spring = SpringFromJson(j, row, "spring.json");
      FUZZ_CHECK(nlohmann::json::accept(DumpJson(SpringJson(spring))));
    } catch (const TInputError& e) {
      CheckMessage(e);
    }
  }
  return 0;
}
