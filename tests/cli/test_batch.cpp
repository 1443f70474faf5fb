// SPDX-License-Identifier: MIT
// torsvit batch: results in input order whatever thread computed them,
// each the library's answer for its own line, and bad lines reported by
// their number while the rest goes on.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>

#include "cli_runner.h"
#include "task.h"
#include "torsvit/torsvit.h"

namespace torsvit::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::vector<json> JsonLines(const std::string& out) {
  std::vector<json> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
  return lines;
}

std::string DesignLine(double m2) {
  std::ostringstream s;
  s << R"({"command": "design", "M1": 500, "M2": )" << m2
    << R"(, "AngleN": 90, "D1": 20, "rGhd": 1000, "E": 200000, "Ro": 7850, "Clearance": 0.5, )"
    << R"("ScrolBarNs": 3, "UseInpTau": 1, "InpTau": 1800})";
  return s.str();
}

TInputRec DesignInput(double m2) {
  TInputRec in{};
  in.M1 = 500, in.M2 = m2, in.AngleN = 90, in.D1 = 20, in.rGhd = 1000, in.E = 200000;
  in.Ro = 7850, in.Clearance = 0.5, in.ScrolBarNs = 3, in.UseInpTau = 1, in.InpTau = 1800;
  return in;
}

// Many lines over many threads: each answer sits at its own line, is what
// the export gives for that line's task, and the bad lines are named.
TEST(CliBatch, ResultsComeInInputOrderAndBadLinesAreNamed) {
  TTempDir dir;
  std::string file;
  std::vector<std::size_t> good, bad;
  std::vector<double> m2;  // of the good lines, by line number
  const std::size_t lines = 300;
  m2.resize(lines + 1);
  for (std::size_t n = 1; n <= lines; ++n) {
    if (n % 50 == 0) {
      file += "\n";  // a blank line is no task
    } else if (n % 23 == 0) {
      file += R"({"command": "design", "M1": "x"})"
              "\n";
      bad.push_back(n);
    } else if (n % 37 == 0) {
      file += "{not json\n";
      bad.push_back(n);
    } else {
      // Growing moments give a different number of candidates per line, so
      // that rows a state kept from an earlier line would show.
      m2[n] = 700 + 5.0 * static_cast<double>(n);
      file += DesignLine(m2[n]) + "\n";
      good.push_back(n);
    }
  }
  WriteFileBytes(dir.Path() / "tasks.jsonl", file);

  const TRun run = RunCli({"batch", (dir.Path() / "tasks.jsonl").string(), "--jobs", "8"});
  EXPECT_EQ(run.Status, 2);  // a line was bad
  const std::vector<json> out = JsonLines(run.Out);
  ASSERT_EQ(out.size(), good.size() + bad.size());

  std::size_t previous = 0;
  for (const json& j : out) {
    const std::size_t n = j.at("line");
    EXPECT_GT(n, previous);
    previous = n;
    if (std::find(bad.begin(), bad.end(), n) != bad.end()) {
      const std::string error = j.at("error");
      EXPECT_EQ(error.rfind("line " + std::to_string(n) + ": ", 0), 0u) << error;
      EXPECT_NE(run.Err.find("torsvit: " + error + "\n"), std::string::npos);
      continue;
    }
    SCOPED_TRACE(n);
    TSpringRec rows[TORSVIT_DESIGN_ROWS]{};
    const uint8_t code = ECTQNPROJEKT(TORSVIT_INPUT_REC_SIZE, DesignInput(m2[n]), rows, 0);
    ASSERT_EQ(j.at("code"), code);
    if (code != 0) continue;
    ASSERT_EQ(j.at("rows").size(), std::size_t{TORSVIT_DESIGN_ROWS});
    // The export's state keeps earlier rows; the batch starts every line
    // afresh, so only the rows this search wrote are compared.
    const int kept = j.at("candidates");
    for (int i = 0; i < kept; ++i) {
      const TSpringRec got = cli::SpringFromJson(j, i, "batch");
      EXPECT_EQ(0, std::memcmp(&got, &rows[i], sizeof got)) << "row " << i;
    }
  }
  for (std::size_t n : bad)
    EXPECT_NE(run.Err.find("torsvit: line " + std::to_string(n) + ": "), std::string::npos) << n;
}

// A line's answer does not depend on what ran before it on the same
// thread: one worker, and a search that keeps fewer rows after one that
// kept more, gives the same rows as that line alone.
TEST(CliBatch, EveryLineStartsAfresh) {
  TTempDir dir;
  WriteFileBytes(dir.Path() / "two.jsonl", DesignLine(1500) + "\n" + DesignLine(1000) + "\n");
  WriteFileBytes(dir.Path() / "one.jsonl", DesignLine(1000) + "\n");
  const auto two =
      JsonLines(RunCli({"batch", (dir.Path() / "two.jsonl").string(), "--jobs", "1"}).Out);
  const auto one = JsonLines(RunCli({"batch", (dir.Path() / "one.jsonl").string()}).Out);
  ASSERT_EQ(two.size(), 2u);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_GT(two[0].at("candidates"), two[1].at("candidates"));
  EXPECT_EQ(two[1].at("rows"), one[0].at("rows"));
}

TEST(CliBatch, ExitStatusAndTheShippedExample) {
  TTempDir dir;
  const auto run = [&](const std::string& text) {
    WriteFileBytes(dir.Path() / "t.jsonl", text);
    return RunCli({"batch", (dir.Path() / "t.jsonl").string()});
  };
  EXPECT_EQ(run(DesignLine(1000) + "\n").Status, 0);
  EXPECT_EQ(run(DesignLine(1000) + "\n" + DesignLine(1e9) + "\n").Status, 1);
  const TRun noCommand = run(R"({"M1": 1})"
                             "\n"
                             R"({"command": "save"})"
                             "\n");
  EXPECT_EQ(noCommand.Status, 2);
  const auto errors = JsonLines(noCommand.Out);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].at("error"),
            "line 1: command: missing; give \"design\", \"verify\" or \"user\"");
  EXPECT_EQ(errors[1].at("error"),
            "line 2: command: must be \"design\", \"verify\" or \"user\", not \"save\"");

  // examples/batch.jsonl: a design, a verification, a user calculation and
  // a bad line, from standard input.
  const TRun example = RunCli({"batch", "-"}, ReadFileBytes(Example("batch.jsonl")));
  EXPECT_EQ(example.Status, 2);
  const auto out = JsonLines(example.Out);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].at("command"), "design");
  EXPECT_EQ(out[1].at("command"), "verify");
  EXPECT_EQ(out[2].at("mode"), "coils");
  EXPECT_EQ(out[2].at("spring").at("N_Spire"), 10);
  EXPECT_EQ(out[3].at("error"), "line 4: M1: not a number but a text (\"200\")");

  EXPECT_EQ(RunCli({"batch", "/nonexistent.jsonl"}).Status, 2);
  // A stream without line ends is refused, not read until the memory is
  // gone.
  const TRun endless = RunCli({"batch", "/dev/zero"});
  EXPECT_EQ(endless.Status, 2);
  EXPECT_NE(endless.Err.find("line 1 holds more than 16 MiB"), std::string::npos) << endless.Err;
}

TEST(CliBatch, SavesWhatALineAsksFor) {
  TTempDir dir;
  const fs::path saved = dir.Path() / "spring.txt";
  json line = json::parse(ReadFileBytes(Example("user-coils.json")));
  line["command"] = "user";
  line["save"] = saved.string();
  const TRun run = RunCli({"batch", "-"}, line.dump() + "\n");
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(JsonLines(run.Out).at(0).at("saved"), saved.string());
  EXPECT_TRUE(ReadFileBytes(saved).ends_with("\r\n#\r\n"));

  line["save"] = dir.Path().string();  // a folder
  const TRun failed = RunCli({"batch", "-"}, line.dump() + "\n");
  EXPECT_EQ(failed.Status, 2);
  EXPECT_NE(failed.Err.find("line 1: save: cannot write"), std::string::npos) << failed.Err;
}

}  // namespace
}  // namespace torsvit::test
