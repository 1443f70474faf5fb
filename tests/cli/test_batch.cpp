// SPDX-License-Identifier: MIT
// torsvit batch: results in input order whatever thread computed them,
// each the library's answer for its own line, and bad lines reported by
// their number while the rest goes on.
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <system_error>

#include "cli_runner.h"
#include "commands/batch.h"
#include "io/files.h"
#include "io/task.h"
#include "render/batchformat.h"
#include "render/output.h"
#include "run/calls.h"
#include "run/verdict.h"
#include "support/dbf_builder.h"
#include "support/worked_example.h"
#include "torsvit/torsvit.h"

extern char** environ;

namespace torsvit::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::vector<json> JsonLines(const std::string& out) {
  ExpectValidJson("batch-line", out);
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
  TorsvitWorkedTask(&in);
  in.M2 = m2, in.UseInpTau = 1, in.InpTau = 1800;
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

  const TRun run =
      RunCli({"batch", (dir.Path() / "tasks.jsonl").string(), "--jobs", "8", "--fields", "all"});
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
    if (code != 0) {
      EXPECT_TRUE(j.at("candidates").empty());
      continue;
    }
    // The export's state keeps earlier rows; a batch line shows only the
    // rows this search wrote, each byte for byte as the export gives it.
    const auto& candidates = j.at("candidates");
    ASSERT_FALSE(candidates.empty());
    ASSERT_LE(candidates.size(), std::size_t{TORSVIT_DESIGN_ROWS});
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      const TSpringRec got = cli::SpringFromJson(candidates[i], 0, "batch");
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
  EXPECT_GT(two[0].at("candidates").size(), two[1].at("candidates").size());
  EXPECT_EQ(two[1].at("candidates"), one[0].at("candidates"));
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
  // gone; the lines before it are answered.
  const TRun endless = RunCli({"batch", "-"}, DesignLine(1000) + "\n" + std::string(3u << 20, ' '));
  EXPECT_EQ(endless.Status, 2);
  EXPECT_EQ(JsonLines(endless.Out).size(), 1u);
  EXPECT_NE(endless.Err.find("line 2 holds more than 1 MiB"), std::string::npos) << endless.Err;
  // Also when the line's end arrives with the bytes that make it too long.
  const TRun whole =
      RunCli({"batch", "-"}, DesignLine(1000) + "\n" + std::string((1u << 20) + 100, ' ') + "{}\n" +
                                 DesignLine(1000) + "\n");
  EXPECT_EQ(whole.Status, 2);
  EXPECT_EQ(JsonLines(whole.Out).size(), 1u);
  EXPECT_NE(whole.Err.find("line 2 holds more than 1 MiB"), std::string::npos) << whole.Err;
  const TRun zeros = RunCli({"batch", "/dev/zero"});
  EXPECT_EQ(zeros.Status, 2);
  EXPECT_NE(zeros.Err.find("line 1 holds more than 1 MiB"), std::string::npos) << zeros.Err;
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

// The program started with its standard input and output on pipes of the
// test's, so that it can be fed and read line by line.
class TLiveCli {
 public:
  explicit TLiveCli(const std::vector<std::string>& args) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0)
      throw std::system_error(errno, std::generic_category());
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, in[0], 0);
    posix_spawn_file_actions_adddup2(&files, out[1], 1);
    for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&files, fd);
    std::vector<std::string> all{TORSVIT_CLI_PROGRAM};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int spawned =
        posix_spawn(&pid_, TORSVIT_CLI_PROGRAM, &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    ::close(in[0]);
    ::close(out[1]);
    toChild_ = in[1];
    fromChild_ = out[0];
    if (spawned != 0) throw std::runtime_error("cannot start the program");
  }
  ~TLiveCli() {
    Close();
    if (fromChild_ >= 0) ::close(fromChild_);
    if (pid_ > 0) Wait();
  }

  void Write(const std::string& text) {
    ASSERT_EQ(::write(toChild_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  void Close() {
    if (toChild_ >= 0) ::close(toChild_);
    toChild_ = -1;
  }
  // The next line of output; empty when none came within the time.
  std::string ReadLine(std::chrono::seconds within = std::chrono::seconds(60)) {
    const auto until = std::chrono::steady_clock::now() + within;
    for (;;) {
      const auto end = got_.find('\n');
      if (end != std::string::npos) {
        std::string line = got_.substr(0, end);
        got_.erase(0, end + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return {};
      pollfd p{fromChild_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buf[4096];
      const ssize_t n = ::read(fromChild_, buf, sizeof buf);
      if (n <= 0) return {};
      got_.append(buf, static_cast<std::size_t>(n));
    }
  }
  int Wait() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int toChild_ = -1, fromChild_ = -1;
  std::string got_;
};

// A line is answered as soon as it has arrived, before the input ends;
// and the tables the batch read at its start serve it to its end, while
// a batch started after the edit reads the edited tables.
TEST(CliBatch, AnswersEachLineAsItComesOnTheTablesOfItsStart) {
  TTempDir tables;
  for (const auto& entry : fs::directory_iterator(ProgramFolder()))
    if (entry.path().extension() == ".DBF")
      fs::copy_file(entry.path(), tables / entry.path().filename().string());
  const std::string line = DesignLine(1000);
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(jobs);
    WriteTable(tables.Path(), "spces000.DBF", CatalogueTable({2.5, 2.8, 3.2}));
    TLiveCli batch({"batch", "-", "--jobs", jobs, "--tables", tables.Path().string()});
    batch.Write(line + "\n");
    const json first = json::parse(batch.ReadLine());
    ASSERT_EQ(first.at("code"), 0);
    EXPECT_EQ(first.at("candidates").at(0).at("Dpr1"), 2.5);

    WriteTable(tables.Path(), "spces000.DBF", CatalogueTable({2.6, 2.8, 3.2}));
    batch.Write(line + "\n" + line + "\n");
    for (int n = 2; n <= 3; ++n) {
      const json next = json::parse(batch.ReadLine());
      EXPECT_EQ(next.at("line"), n);
      EXPECT_EQ(next.at("candidates"), first.at("candidates"));
    }
    batch.Close();
    EXPECT_EQ(batch.ReadLine(), "");
    EXPECT_EQ(batch.Wait(), 0);

    const TRun after = RunCli({"batch", "-", "--tables", tables.Path().string()}, line + "\n");
    EXPECT_EQ(JsonLines(after.Out).at(0).at("candidates").at(0).at("Dpr1"), 2.6);
  }
}

// The program's peak memory, its input a file.
long PeakKb(const std::vector<std::string>& args, const fs::path& input, int& status) {
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> all{TORSVIT_CLI_PROGRAM};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Under the address sanitizer freed memory waits in a quarantine that
  // grows with all that was ever freed; without it the program's own
  // memory shows.
  std::vector<std::string> env{
      "ASAN_OPTIONS=quarantine_size_mb=0:thread_local_quarantine_size_kb=0"};
  for (char** e = environ; *e != nullptr; ++e)
    if (std::string_view(*e).rfind("ASAN_OPTIONS=", 0) != 0) env.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, TORSVIT_CLI_PROGRAM, &files, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&files);
  if (spawned != 0) throw std::runtime_error("cannot start the program");
  int raw = 0;
  rusage use{};
  while (::wait4(pid, &raw, 0, &use) < 0 && errno == EINTR) {
  }
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return use.ru_maxrss;
}

// Ten times the input takes no more memory: the batch holds a bounded
// window of lines, not the input. A line nested a hundred thousand deep
// is refused while it is parsed, and the lines after it go on.
TEST(CliBatch, MemoryStaysFlatInTheInputsSize) {
  TTempDir dir;
  // A design refused before its first trial: the lines cost their reading
  // and writing, not their calculation.
  const std::string quick =
      R"({"command": "design", "M1": 500, "M2": 1000, "AngleN": 90, "D1": 20, )"
      R"("rGhd": 0.00001, "E": 200000, "Ro": 7850, "ScrolBarNs": 3, )"
      R"("UseInpTau": 1, "InpTau": 1800, "Mat_Spring": "65Г"})";
  const auto write = [&](const std::string& name, std::size_t lines) {
    std::string text;
    for (std::size_t i = 0; i < lines; ++i) text += quick + "\n";
    text += "{\"command\":" + std::string(100000, '[') + std::string(100000, ']') + "}\n";
    text += quick + "\n";
    WriteFileBytes(dir / name, text);
  };
  write("small.jsonl", 15000);
  write("large.jsonl", 150000);  // about 30 MB
  int status = 0;
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(jobs);
    const long small = PeakKb({"batch", "-", "--jobs", jobs}, dir / "small.jsonl", status);
    EXPECT_EQ(status, 2);  // the deep line
    const long large = PeakKb({"batch", "-", "--jobs", jobs}, dir / "large.jsonl", status);
    EXPECT_EQ(status, 2);
    EXPECT_LT(large - small, 8 * 1024) << small << " KiB, then " << large << " KiB";
  }
  const TRun deep = RunCli({"batch", "-"}, "{\"command\":" + std::string(100000, '[') +
                                               std::string(100000, ']') + "}\n" + quick + "\n");
  const auto out = JsonLines(deep.Out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].at("error"),
            "line 1: nested deeper than 32 levels; no task, spring or result is");
  EXPECT_EQ(out[1].at("code"), TORSVIT_PROJEKT_NO_STRESS);
}

// Tasks of every command and outcome, through the batch in both formats
// and with several workers, give the very records the single calculation
// gives for the same task: every field, bit for bit.
TEST(CliBatch, RecordsAreTheCalculationsOwn) {
  const std::string material = R"("E": 200000, "Ro": 7850, "ResursN": 1000000, )";
  const std::vector<std::string> tasks = {
      // the worked example on the shipped strength tables, class 2 type 1
      R"({"command": "design", "M1": 500, "M2": 1000, "AngleN": 90, "D1": 20, "rGhd": 1000, )" +
          material + R"("Clearance": 0.5, "ScrolBarNs": 3, "Klass_Spring": 2, "Typ_Spring": 1})",
      // twenty candidates, the most a search keeps
      R"({"command": "design", "M1": 20000, "M2": 50000, "AngleN": 20, "D1": 100, "rGhd": 500, )" +
          material + R"("Clearance": 0.5, "ScrolBarNs": 2, "Klass_Spring": 2, "Typ_Spring": 1})",
      // a named material of type 2, its strength from its own table; the
      // standard-based check with its legs, arbor and tensile strength
      R"({"command": "design", "M1": 300, "M2": 800, "AngleN": 60, "D1": 16, "rGhd": 1100, )" +
          material +
          R"("ScrolBarNs": 4, "Klass_Spring": 1, "Typ_Spring": 2, "Mat_Spring": "Проволока Б-2", )"
          R"("Leg1": 20, "Leg2": 25, "Arbor": 9})",
      // no candidate; no allowable stress
      R"({"command": "design", "M1": 500, "M2": 1e9, "AngleN": 90, "D1": 20, "rGhd": 1000, )" +
          material + R"("ScrolBarNs": 3, "UseInpTau": 1, "InpTau": 1800})",
      R"({"command": "design", "M1": 500, "M2": 1000, "AngleN": 90, "D1": 20, "rGhd": 0, )" +
          material + R"("ScrolBarNs": 3, "UseInpTau": 1, "InpTau": 1800})",
      R"({"command": "verify", "D1": 20, "Dpr1": 2, "Clearance": 0.5, "N_Spire": 8, "M0": 500, )" +
          material + R"("rGhd": 1000, "Klass_Spring": 2, "Typ_Spring": 1, "N_SpireA": 1.5})",
      // a force at its arm for the moment, the tensile strength given
      R"({"command": "verify", "D1": 20, "Dpr1": 2, "N_Spire": 10, "F1": 10, "Arm": 50, )" +
          material + R"("M0": 500, "rGhd": 1000, "UseInpTau": 1, "InpTau": 1600, "Rm": 1600})",
      // spring index 14: refused
      R"({"command": "verify", "D1": 30, "Dpr1": 2, "N_Spire": 8, "M0": 500, )" + material +
          R"("rGhd": 1000, "UseInpTau": 1, "InpTau": 1600})",
      R"({"command": "user", "mode": "wire", "D1": 20, "Dpr1": 2, "N_Spire": 10, "M1": 200, )" +
          material + R"("M2": 400, "rGhd": 1200, "Klass_Spring": 3, "Typ_Spring": 3})",
      R"({"command": "user", "mode": "pitch", "D1": 20, "T": 2.5, "Clearance": 0.5, )" + material +
          R"("N_Spire": 10, "M1": 200, "M2": 400, "rGhd": 1200, "UseInpTau": 1, "InpTau": 1600})",
      R"({"command": "user", "mode": "coils", "D1": 20, "Dpr1": 2, "M3": 600, "T3": 120, )" +
          material + R"("M1": 200, "M2": 400, "rGhd": 1200, "UseInpTau": 1, "InpTau": 1600})",
  };
  // Today's answer: the task read as a task file and run as one command.
  cli::TCliPlatform platform(ProgramFolder().string() + "/");
  std::vector<cli::TOutcome> expected;
  std::string input;
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    TEngine s(platform);
    cli::ResetState(s, platform);
    const auto where = "task " + std::to_string(i);
    expected.push_back(
        cli::RunTask(s, platform, cli::TaskFromJson(cli::ParseJson(tasks[i], where), where)));
    input += tasks[i] + "\n";
  }
  std::set<std::pair<cli::TCommand, int>> outcomes;
  for (const auto& o : expected) outcomes.insert({o.Command, o.Code});
  ASSERT_EQ(outcomes.size(), 6u);  // the cases reach different outcomes

  const auto fields = cli::SpringFields();
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    const TRun asJson = RunCli(
        {"batch", "-", "--jobs", jobs, "--fields", "all,std_verdict,std_mass"}, input + input);
    const auto lines = JsonLines(asJson.Out);
    ASSERT_EQ(lines.size(), 2 * tasks.size()) << asJson.Err;
    const TRun asCsv =
        RunCli({"batch", "-", "--jobs", jobs, "--fields", "all", "--format", "csv"}, input);
    std::istringstream csv(asCsv.Out);
    std::string header, row;
    std::getline(csv, header);
    ASSERT_EQ(header.rfind("line,command,mode,code,row,Tau,RTau,", 0), 0u) << header;

    for (std::size_t k = 0; k < lines.size(); ++k) {
      const cli::TOutcome& o = expected[k % tasks.size()];
      SCOPED_TRACE(tasks[k % tasks.size()]);
      const json& j = lines[k];
      EXPECT_EQ(j.at("line"), k + 1);
      EXPECT_EQ(j.at("code"), o.Code);
      const auto shown = cli::ShownSprings(o);
      std::vector<json> springs;
      if (o.Command == cli::TCommand::Design)
        springs = j.at("candidates").get<std::vector<json>>();
      else if (!j.at("spring").is_null())
        springs.push_back(j.at("spring"));
      ASSERT_EQ(springs.size(), shown.size());
      // The standard-based verdict as the single command works it out.
      const auto standard = cli::StandardOutcome(o);
      EXPECT_EQ(j.at("verdict"),
                cli::VerdictHeadline(o, standard.empty() ? nullptr : &standard.front().Result));
      for (std::size_t i = 0; i < shown.size(); ++i) {
        json record = springs[i];
        EXPECT_EQ(record.at("std_verdict"), VerdictName(standard.at(i).Result.Verdict));
        const double mass = standard.at(i).Result.Mass;
        if (std::isfinite(mass)) {
          EXPECT_EQ(record.at("std_mass").get<double>(), mass);
        }
        record.erase("std_verdict");
        record.erase("std_mass");
        const TSpringRec got = cli::SpringFromJson(record, 0, "batch");
        EXPECT_EQ(0, std::memcmp(&got, shown[i].Spring, sizeof got)) << "spring " << i;
      }
      if (k >= tasks.size()) continue;
      // CSV: a row per spring, or one with none for a task without one.
      for (std::size_t i = 0; i < std::max<std::size_t>(shown.size(), 1); ++i) {
        ASSERT_TRUE(std::getline(csv, row));
        std::vector<std::string> cells;
        std::stringstream cut(row);
        for (std::string cell; std::getline(cut, cell, ',');) cells.push_back(cell);
        if (row.back() == ',') cells.emplace_back();
        ASSERT_EQ(cells.size(), 6 + fields.size()) << row;
        EXPECT_EQ(cells[0], std::to_string(k + 1));
        EXPECT_EQ(cells[3], std::to_string(o.Code));
        if (shown.empty()) {
          EXPECT_EQ(cells[4], "");
          continue;
        }
        EXPECT_EQ(cells[4], std::to_string(shown[i].Row));
        for (std::size_t f = 0; f < fields.size(); ++f) {
          if (fields[f].Kind != cli::TKind::Number) continue;
          double v = 0;
          const std::string& cell = cells[5 + f];
          // Empty exactly where the command's CSV is: what no calculation filled.
          EXPECT_EQ(cell.empty(), cli::NotComputed(o, *shown[i].Spring, fields[f].Name))
              << fields[f].Name;
          if (cell.empty()) continue;
          std::from_chars(cell.data(), cell.data() + cell.size(), v);
          const double want = cli::GetDouble(shown[i].Spring, fields[f]);
          EXPECT_EQ(0, std::memcmp(&v, &want, sizeof v)) << fields[f].Name << " " << cell;
        }
      }
    }
  }
}

// The batch never gives up because the system will not start its
// threads: it runs on those it could start, or on the calling thread
// alone, says so, and answers every line as a batch of one worker does.
TEST(CliBatch, RunsOnTheThreadsItCouldStart) {
  TTempDir dir;
  std::string input;
  for (int n = 0; n < 500; ++n) input += DesignLine(700 + 3.0 * n) + "\n";
  WriteFileBytes(dir / "in.jsonl", input);
  const auto run = [&](int jobs, int startable, std::string& err) {
    cli::TBatchOptions options;
    options.File = (dir / "in.jsonl").string();
    options.Tables = ProgramFolder().string();
    options.Jobs = jobs;
    int started = 0;
    const cli::TThreadStarter start = [&](std::function<void()> work) {
      if (started == startable)
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      ++started;
      return std::thread(std::move(work));
    };
    const int in = ::open(options.File.c_str(), O_RDONLY);
    const fs::path outPath = dir / "out.jsonl";
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::ostringstream captured;
    std::streambuf* old = std::cerr.rdbuf(captured.rdbuf());
    const int status = cli::RunBatchOn(options, in, out, start);
    std::cerr.rdbuf(old);
    ::close(in);
    ::close(out);
    err = captured.str();
    return std::to_string(status) + "\n" + ReadFileBytes(outPath);
  };
  std::string err;
  const std::string alone = run(1, 0, err);
  EXPECT_EQ(err, "");
  EXPECT_EQ(std::count(alone.begin(), alone.end(), '\n'), 501);
  const struct {
    int Startable;
    const char* Says;
  } cases[] = {
      {0,
       "0 of 6 worker threads could be started (Resource temporarily unavailable); the tasks "
       "run on the calling thread alone"},
      {2,
       "2 of 6 worker threads could be started (Resource temporarily unavailable); the tasks "
       "run on those"},
      {6, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Startable);
    EXPECT_EQ(run(6, c.Startable, err), alone);
    if (c.Says != nullptr)
      EXPECT_NE(err.find(std::string("torsvit: batch: ") + c.Says), std::string::npos) << err;
    else
      EXPECT_EQ(err, "");
  }
}

// Fields without a standard column leave out the standard's figures of
// the candidates, which then go unworked, but not the headline's verdict
// nor a verification's standard object: the line is the one with the
// standard column, less that column.
TEST(CliBatch, FieldsWithoutTheStandardKeepItsHeadlineAndObject) {
  const std::string input =
      DesignLine(1000) + "\n" + DesignLine(1500) + "\n" +
      R"({"command": "verify", "D1": 20, "Dpr1": 2, "N_Spire": 8, "M0": 500, "rGhd": 1000, "E": 200000, "Ro": 7850, )"
      R"("UseInpTau": 1, "InpTau": 1600, "Rm": 1600, "ResursN": 200000})"
      "\n";
  const TRun with = RunCli({"batch", "-", "--fields", "Dpr1,std_verdict"}, input);
  const TRun without = RunCli({"batch", "-", "--fields", "Dpr1"}, input);
  ASSERT_EQ(with.Status, 0) << with.Err;
  ASSERT_EQ(without.Status, 0) << without.Err;
  std::vector<json> want = JsonLines(with.Out);
  const std::vector<json> got = JsonLines(without.Out);
  ASSERT_EQ(got.size(), 3u);
  ASSERT_GT(want.at(0).at("candidates").size(), 1u);  // more than the headline's spring
  ASSERT_TRUE(want.at(2).contains("standard"));
  for (json& line : want) {
    if (line.contains("candidates"))
      for (json& c : line.at("candidates")) c.erase("std_verdict");
    if (line.contains("spring") && line.at("spring").is_object())
      line.at("spring").erase("std_verdict");
  }
  EXPECT_EQ(got, want);
  // CSV writes nothing of the standard without its column.
  const TRun csv = RunCli({"batch", "-", "--fields", "Dpr1", "--format", "csv"}, input);
  ASSERT_EQ(csv.Status, 0) << csv.Err;
  EXPECT_EQ(csv.Out.rfind("line,command,mode,code,row,Dpr1,", 0), 0u) << csv.Out;
}

// What a line shows is what --fields names, in its order; a field the
// record does not have is refused before any line is read.
TEST(CliBatch, FieldsAndFormatAreChosen) {
  const std::string line = DesignLine(1000) + "\n";
  const TRun some = RunCli({"batch", "-", "--fields", "M3,Dpr1,sigma_M3"}, line);
  ASSERT_EQ(some.Status, 0) << some.Err;
  const json j = json::parse(some.Out);
  ASSERT_FALSE(j.at("candidates").empty());
  for (const auto& c : j.at("candidates")) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : c.items()) keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"Dpr1", "M3", "sigma_M3"}));
  }
  EXPECT_EQ(j.at("meaning"), "at least one candidate kept");
  EXPECT_TRUE(j.at("warnings").empty());

  const struct {
    std::vector<std::string> Args;
    const char* Says;
  } refused[] = {
      {{"--fields", "M3,m1"}, "--fields: \"m1\" is no field; did you mean \"M1\"?"},
      {{"--fields", "M3,,Dpr1"}, "--fields: \"\" is no field"},
      {{"--format", "table"}, "--format: a batch writes json or csv, not \"table\""},
      {{"--jobs", "-1"}, "--jobs: must be 1 or more"},
  };
  for (const auto& c : refused) {
    std::vector<std::string> args{"batch", "-"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    const TRun r = RunCli(args, line);
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Out, "");
    EXPECT_NE(r.Err.find(c.Says), std::string::npos) << r.Err;
  }
}

// Fields without the standard block spare the verdicts of the springs no
// column shows, not what the line says besides: the headline (the first
// candidate's verdict) and a checked spring's standard object.
TEST(CliBatch, FieldsWithoutTheStandardKeepTheHeadline) {
  const std::string lines =
      DesignLine(1000) + "\n" + DesignLine(300) + "\n" +
      R"({"command": "verify", "D1": 20, "Dpr1": 2, "Clearance": 0.5, "N_Spire": 8, )"
      R"("E": 200000, "M0": 500, "rGhd": 1000, "Ro": 7850, "UseInpTau": 1, "InpTau": 1600})" +
      "\n";
  const TRun all = RunCli({"batch", "-"}, lines);
  const TRun few = RunCli({"batch", "-", "--fields", "Dpr1,M3"}, lines);
  ASSERT_LE(all.Status, 1) << all.Err;  // 1: a line the library refused
  ASSERT_EQ(few.Status, all.Status) << few.Err;
  const std::vector<json> a = JsonLines(all.Out), f = JsonLines(few.Out);
  ASSERT_EQ(a.size(), 3u);
  ASSERT_EQ(f.size(), 3u);
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(f[i].at("verdict"), a[i].at("verdict")) << "line " << i + 1;
    EXPECT_EQ(f[i].value("standard", json()), a[i].value("standard", json())) << "line " << i + 1;
  }
  EXPECT_TRUE(a[2].contains("standard"));
  EXPECT_EQ(f[0].at("candidates").size(), a[0].at("candidates").size());
}

// A batch line is read under the very rules of a task file: the same
// record from a good task, the same message for each kind of fault.
TEST(CliBatch, LinesKeepTheRulesOfATaskFile) {
  const std::string design =
      R"("command": "design", "M1": 500, "M2": 1000, "AngleN": 90, "D1": 20, "rGhd": 1000, )"
      R"("E": 200000, "Ro": 7850, "ScrolBarNs": 3)";
  const std::string strength = R"(, "Klass_Spring": 2, "Typ_Spring": 1)";
  const std::string verify =
      R"("command": "verify", "D1": 20, "Dpr1": 2, "N_Spire": 8, "M0": 500, "rGhd": 1000, )"
      R"("E": 200000, "Ro": 7850, "UseInpTau": 1, "InpTau": 1600)";
  // A flag as true, in place of 1 (each key is given once).
  std::string verifyFlag = verify;
  verifyFlag.replace(verifyFlag.find(R"("UseInpTau": 1)"), 14, R"("UseInpTau": true)");
  const std::string user =
      R"("command": "user", "D1": 20, "Dpr1": 2, "M3": 600, "T3": 120, "M1": 200, "M2": 400, )"
      R"("rGhd": 1200, "E": 200000, "Ro": 7850, "UseInpTau": 1, "InpTau": 1600)";
  const std::vector<std::string> lines = {
      // good ones
      "{" + design + strength + R"(, "Mat_Spring": "65Г", "Clearance": 0.5, "explain": true})",
      "{" + verifyFlag + R"(, "save": "a.txt", "N_SpireA": 1.0})",
      "{" + user + R"(, "mode": "coils", "Typ_Spring": 2.0})",
      "{" + verify + R"(, "F1": 10, "Arm": 50, "Leg1": 20, "Rm": 1600, "explain": true})",
      "{" + verify + R"(, "N_SpireA": 0.0, "N_SpireX": 0e5})",
      // a line in inches: every number before and after the key is in them
      "{" + verify + R"(, "units": "us", "Leg1": 1})",
      // one fault each
      "{" + design + strength + R"(, "M1": "x"})",
      "{" + design + strength + R"(, "D1": -1})",
      "{" + design + strength + R"(, "D1": null})",
      "{" + design + strength + R"(, "Klass_Spring": 5})",
      "{" + design + strength + R"(, "Klass_Spring": 1.5})",
      "{" + design + strength + R"(, "ScrolBarNs": 12345678901})",
      "{" + design + strength + R"(, "ScrolBarNs": 9.2e18})",
      "{" + design + strength + R"(, "UseInpTau": 2})",
      "{" + design + strength + R"(, "Mat_Spring": 5})",
      "{" + design + strength + R"(, "Mat_Spring": "漢字"})",
      "{" + design + strength + R"(, "m1": 5})",
      "{" + design + strength + R"(, "bogus": [1]})",
      "{" + design + strength + R"(, "explain": 1})",
      "{" + design + strength + R"(, "mode": "wire"})",
      "{" + design + "}",
      "{" + design + R"(, "UseInpTau": 1})",
      "{" + verify + R"(, "save": ""})",
      "{" + verify + R"(, "save": 7})",
      "{" + user + "}",
      "{" + user + R"(, "mode": "spiral"})",
      "{" + user + R"(, "mode": 1})",
      // a key given twice: a field, a key of the line, a key of the check
      "{" + verify + R"(, "D1": 30})",
      "{" + verify + R"(, "command": "verify"})",
      "{" + verify + R"(, "Leg1": 20, "Leg1": 20})",
      R"({"command": "save"})",
      R"({"command": 3})",
      R"({"M1": 1})",
      // what this reader leaves to the task file's: a number too small or
      // too large for a double, a NUL byte, a zero written as a fraction,
      // deep nesting, text that is no JSON
      "{" + verify + R"(, "N_SpireA": 1e-400})",
      "{" + verify + R"(, "N_SpireA": 1e400})",
      "{" + verify + "}" + std::string(1, '\0') + "x",
      "{" + verify +
          R"(, "N_SpireA": [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]})",
      "{" + verify + R"(, "N_SpireA": [[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]})",
      "{" + verify + R"(, "M1": )",
      // the standard-based check's keys
      "{" + verify + R"(, "Leg1": "long"})",
      "{" + verify + R"(, "F1": 10})",
      "{" + verify + R"(, "M1": 100, "F1": 10, "Arm": 50})",
      "{" + verify + R"(, "Arm": 50})",
      "[1, 2]",
  };
  cli::TTaskLineReader reader;
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    std::string want, got;
    cli::TTask a, b;
    try {
      a = cli::TaskFromJson(cli::ParseJson(line, "line 1"), "line 1");
    } catch (const cli::TInputError& e) {
      want = e.what();
    }
    try {
      reader.Read(line, "line 1", b);
    } catch (const cli::TInputError& e) {
      got = e.what();
    }
    EXPECT_EQ(got, want);
    const bool good = &line - lines.data() < 6;
    EXPECT_EQ(want.empty(), good) << want;
    if (!good) continue;
    EXPECT_EQ(0, std::memcmp(&a.Input, &b.Input, sizeof a.Input));
    EXPECT_EQ(a.Command, b.Command);
    EXPECT_EQ(a.Mode, b.Mode);
    EXPECT_EQ(a.Save, b.Save);
    EXPECT_EQ(a.Explain, b.Explain);
    EXPECT_EQ(a.Given, b.Given);
    EXPECT_EQ(a.Standard.F1, b.Standard.F1);
    EXPECT_EQ(a.Standard.Arm, b.Standard.Arm);
    EXPECT_EQ(a.Standard.Leg1, b.Standard.Leg1);
    EXPECT_EQ(a.Standard.Rm, b.Standard.Rm);
    if (line.find("\"units\"") != std::string::npos) {
      EXPECT_DOUBLE_EQ(b.Input.D1, 20 * 25.4);
      EXPECT_DOUBLE_EQ(*b.Standard.Leg1, 25.4);
    }
  }
}

// A number is written as the general shortest form writes it, also where
// a short decimal takes the quick way: the same text, which reads back as
// the same double.
TEST(CliBatch, NumbersAreTheShortestThatReadBack) {
  std::vector<double> values = {
      0,      -0.0,      0.001, 0.0015, 0.0001, 1,    0.5, 2.5,   1000,  10000,
      20000,  99999.999, 1e5,   200000, 1e-7,   1e21, 0.1, 1.005, -3.25, 117.14999999999999,
      5e-324, 1e308};
  std::mt19937_64 random(3);
  for (int i = 0; i < 200000; ++i) {
    const auto k = static_cast<long long>(random() % 200000000) - 100000000;
    values.push_back(static_cast<double>(k) / std::pow(10.0, static_cast<double>(i % 5)));
    values.push_back(
        std::ldexp(static_cast<double>(random() >> 11), -static_cast<int>(random() % 80)));
  }
  for (const double v : values) {
    std::string got;
    cli::AppendNumber(got, v, cli::TBatchFormat::Json);
    char want[40];
    const auto end = std::to_chars(want, want + sizeof want, v).ptr;
    ASSERT_EQ(got, std::string(want, end)) << v;
    double back = 0;
    std::from_chars(got.data(), got.data() + got.size(), back);
    ASSERT_EQ(0, std::memcmp(&back, &v, sizeof v)) << got;
  }
  std::string special;
  for (const double v : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    cli::AppendNumber(special, v, cli::TBatchFormat::Json);
    special += ' ';
    cli::AppendNumber(special, v, cli::TBatchFormat::Csv);
    special += ' ';
  }
  EXPECT_EQ(special, "null nan null inf null -inf ");
}

namespace torsvit::test {
namespace {

// The answers written as text (the server's, --format json) are the very
// bytes the JSON library dumps for the same values: each kind of value,
// the layout, and whole outcomes, whose text must read back and dump as
// itself.
TEST(CliJsonText, WrittenAsTheTreeDumpsIt) {
  using TJson = nlohmann::ordered_json;
  for (const double v :
       {0.0, -0.0, 20.0, -3.5, 0.1, 1e-5, 1.25e-4, 123456789012345.0, 1e15, 1e16, 5e-324,
        1.7976931348623157e308, 2.0 / 3.0, std::numeric_limits<double>::quiet_NaN(),
        -std::numeric_limits<double>::infinity()}) {
    std::string mine;
    cli::AppendJsonDouble(mine, v);
    EXPECT_EQ(mine, cli::DumpJson(TJson(v))) << v;
  }
  for (const std::string& text :
       {std::string("65Г"), std::string("a\"b\\c/d"), std::string("\b\f\n\r\t\x01\x1f\x7f"),
        std::string("\xff\xfe x"), std::string("\\x41 \xc3"), std::string()}) {
    std::string mine;
    cli::AppendJsonString(mine, text);
    EXPECT_EQ(mine, cli::DumpJson(TJson(text))) << text;
  }
  const std::string nested =
      R"({"a":[],"b":{},"c":[{"d":"{[,:]}\"","e":[1,[2.5,{}]]},null,true],"f":{"g":{"h":[]}}})";
  EXPECT_EQ(cli::IndentJson(nested, 2), cli::DumpJson(TJson::parse(nested), 2));
  EXPECT_EQ(cli::IndentJson(nested, 4), cli::DumpJson(TJson::parse(nested), 4));

  // The examples, each also with its explanation (the trials, the library's tests).
  std::vector<std::string> tasks;
  for (const auto& [file, command] :
       {std::pair{"worked.json", "design"}, std::pair{"verify.json", "verify"},
        std::pair{"user-wire.json", "user"}, std::pair{"user-coils.json", "user"}}) {
    std::ifstream in(std::string(TORSVIT_SOURCE_DIR) + "/examples/" + file);
    json task = json::parse(in);
    task["command"] = command;
    tasks.push_back(task.dump());
    task["explain"] = true;
    tasks.push_back(task.dump());
  }
  cli::TCliPlatform platform(ProgramFolder().string() + "/");
  for (const std::string& line : tasks) {
    TEngine s(platform);
    cli::ResetState(s, platform);
    const cli::TOutcome o =
        cli::RunTask(s, platform, cli::TaskFromJson(cli::ParseJson(line, "task"), "task"));
    std::string text;
    cli::AppendOutcomeJson(o, text);
    EXPECT_EQ(text, cli::DumpJson(TJson::parse(text))) << line;
    EXPECT_EQ(cli::FormatOutcome(o, cli::TFormat::Json),
              cli::DumpJson(TJson::parse(text), 2) + "\n")
        << line;
  }
}

}  // namespace
}  // namespace torsvit::test

// The standard object written as text, byte for byte against the text the
// command gave for it when it was a tree: every key in its place, a
// figure that is no number as null, a whole number as 20.0, a name that
// is not UTF-8 escaped. One result with every optional part, one without.
TEST(CliJsonText, TheStandardObjectKeepsItsBytes) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  TStandardResult full;
  full.MeanDiameter = 18;
  full.Index = 9;
  full.Coils = 10.25;
  full.ActiveCoils = 10.5;
  full.Rate = 1.2345678901234567;
  full.StressFactor = 1.09;
  full.StressPerMoment = 0.5;
  full.Allowable = 1120;
  full.LimitMoment = 1e-05;
  full.InnerFree = 16;
  full.BodyFree = -0.0;
  full.BodyCloseWound = 22.5;
  full.WireLength = 1e300;
  full.Mass = 0.0123;
  full.FatiguePermissible = nan;
  full.Winding = TWinding::Left;
  full.Points = {{"M1", 500, 41.5, 800, 0.71, 15.2, 25, 734, 19.9, nan},
                 {"M3", 1000, nan, nan, nan, nan, nan, nan, nan, 3.5}};
  TStandardCheck pass;
  pass.Name = {{"stress at ", "M1"}};
  pass.Value = 800;
  pass.Limit = 1120;
  pass.Relation = "<=";
  pass.Unit = "N/mm²";
  pass.Status = TCheckStatus::Pass;
  TStandardCheck unchecked = pass;
  unchecked.Id = TCheckId::Index;
  unchecked.Name = {{"spring index"}};
  unchecked.Value = nan;
  unchecked.Limit = nan;
  unchecked.Relation = "inside";
  unchecked.Unit = "";
  unchecked.Status = TCheckStatus::NotChecked;
  unchecked.Reason = "no \"wire\"\tgiven";
  TStandardCheck fail = pass;
  fail.Value = 1500;
  fail.Status = TCheckStatus::Fail;
  fail.Share = 0.7;
  TStandardCheck warn = pass;
  warn.Id = TCheckId::Scope;
  warn.Relation = ">=";
  warn.Status = TCheckStatus::Warning;
  full.Checks = {fail, pass, unchecked, warn};
  full.Verdict = TVerdict::Fail;
  full.FatigueStroke = 300;
  full.FatigueSafety = nan;
  full.FatigueSource = "table\\x41";
  full.ModulusUsed = 206000;
  full.StaticShare = 0.7;
  full.Method = TMethod::Shigley;
  full.Load = TLoadDirection::Opening;
  full.OuterFree = 20;
  full.LegFactor[0] = 1.25;
  full.LegFactor[1] = nan;
  full.LegAngleOfCoils = 90;
  full.Grade = "65\xff";
  full.GradeStandard = "grade \"std\"";
  full.Rm = 1600;
  full.GradeRm = nan;
  full.RmMax = 1800;
  full.E = 206000;
  full.G = 81500;
  full.MaxServiceTemperature = 120;
  full.RateMin = 1.1;
  full.RateMax = 1.4;
  full.Bands = {{"M1", 500, 450, 550, 41.5, 38, 45}};

  const std::string fullText =
      R"j({"basis":"Shigley/SMI, worked from the task alone; not the library's answer",)j"
      R"j("mean_diameter":18.0,"index":9.0,"coils":10.25,"active_coils":10.5,"rate":1.2345678901234567,)j"
      R"j("stress_factor":1.09,"allowable":1120.0,"limit_moment":1e-05,"points":{"M1":{"moment":500.0,)j"
      R"j("angle":41.5,"stress":800.0,"ratio":0.71,"inner_diameter":15.2,"body_length":25.0,)j"
      R"j("stress_uncorrected":734.0,"outer_diameter":19.9,"leg_stress":null},"M3":{"moment":1000.0,)j"
      R"j("angle":null,"stress":null,"ratio":null,"inner_diameter":null,"body_length":null,)j"
      R"j("stress_uncorrected":null,"outer_diameter":null,"leg_stress":3.5}},"inner_diameter_free":16.0,)j"
      R"j("body_length_free":-0.0,"body_length_close_wound":22.5,"wire_length":1e+300,)j"
      R"j("mass":0.0123,"fatigue_permissible_stroke":null,"checks":[{"name":"stress at M1",)j"
      R"j("value":1500.0,"limit":1120.0,"pass":false,"status":"fail","unit":"N/mm²",)j"
      R"j("text":"stress at M1 is 1.339 × the allowable 0.7·Rm (1500 > 1120 N/mm²)",)j"
      R"j("scope":false},{"name":"stress at M1","value":800.0,"limit":1120.0,"pass":true,)j"
      R"j("status":"pass","unit":"N/mm²","text":"stress at M1 800 N/mm² is within 1120 N/mm²",)j"
      R"j("scope":false},{"name":"spring index","value":null,"limit":null,"pass":null,)j"
      R"j("status":"not checked","unit":"","text":"spring index: not checked: no \"wire\"\tgiven",)j"
      R"j("scope":true},{"name":"stress at M1","value":800.0,"limit":1120.0,"pass":false,)j"
      R"j("status":"warning","unit":"N/mm²","text":"stress at M1 800 N/mm² is below 1120 N/mm²",)j"
      R"j("scope":true}],"verdict":"fail","method":"shigley","fatigue_stroke":300.0,)j"
      R"j("fatigue_safety_factor":null,"fatigue_source":"table\\x41","modulus":206000.0,)j"
      R"j("static_share":0.7,"winding":"left","load":"opening","outer_diameter_free":20.0,)j"
      R"j("leg_stress_factor":[1.25,null],"leg_angle_of_coils":90.0,"material":{"grade":"65\\xFF",)j"
      R"j("standard":"grade \"std\"","rm":1600.0,"rm_min":null,"rm_max":1800.0,"E":206000.0,)j"
      R"j("G":81500.0,"max_service_temperature":120.0,"sources":"data/grades/SOURCES.md"},)j"
      R"j("tolerances":{"rate_min":1.1,"rate_max":1.4,"bands":{"M1":{"moment":500.0,)j"
      R"j("moment_min":450.0,"moment_max":550.0,"angle":41.5,"angle_min":38.0,"angle_max":45.0}}}})j";
  std::string text;
  cli::AppendStandardJson(full, text);
  EXPECT_EQ(text, fullText);

  const std::string emptyText =
      R"j({"basis":"EN 13906-3, worked from the task alone; not the library's answer",)j"
      R"j("mean_diameter":0.0,"index":0.0,"coils":0.0,"active_coils":0.0,"rate":0.0,)j"
      R"j("stress_factor":0.0,"allowable":0.0,"limit_moment":0.0,"points":{},"inner_diameter_free":0.0,)j"
      R"j("body_length_free":0.0,"body_length_close_wound":0.0,"wire_length":0.0,)j"
      R"j("mass":0.0,"fatigue_permissible_stroke":0.0,"checks":[],"verdict":"not checked",)j"
      R"j("method":"en13906","fatigue_stroke":0.0,"fatigue_safety_factor":0.0,"fatigue_source":"",)j"
      R"j("modulus":0.0,"static_share":0.0,"load":"closing","outer_diameter_free":0.0,)j"
      R"j("leg_stress_factor":[0.0,0.0],"leg_angle_of_coils":0.0})j";
  text.clear();
  cli::AppendStandardJson(TStandardResult{}, text);
  EXPECT_EQ(text, emptyText);
}

// A worker's state made fresh between its lines: a design after one that
// kept more candidates answers every one of its rows, those past its own
// candidates too, as a design on a new engine does.
TEST(CliBatch, AResetStateDesignsAsANewOne) {
  std::ifstream in(std::string(TORSVIT_SOURCE_DIR) + "/examples/worked.json");
  json task = json::parse(in);
  task["command"] = "design";
  const auto input = [&](double m2) {
    task["M2"] = m2;
    return cli::TaskFromJson(cli::ParseJson(task.dump(), "task"), "task").Input;
  };
  const TInputRec many = input(2500), few = input(1000);
  cli::TCliPlatform platform(ProgramFolder().string() + "/");
  std::vector<TSpringRec> expected(TORSVIT_DESIGN_ROWS), rows(TORSVIT_DESIGN_ROWS);
  TEngine fresh(platform);
  fresh.KeepTables(true);
  ASSERT_EQ(fresh.Design(few, expected.data()), 0);
  const int32_t kept = fresh.VariantCount();

  TEngine reused(platform);
  reused.KeepTables(true);
  ASSERT_EQ(reused.Design(many, rows.data()), 0);
  ASSERT_GT(reused.VariantCount(), kept + 1);  // the rows past the next design's are written
  for (const TInputRec* next : {&few, &many, &few}) {
    cli::ResetState(reused, platform);
    ASSERT_EQ(reused.Design(*next, rows.data()), 0);
  }
  EXPECT_EQ(reused.VariantCount(), kept);
  EXPECT_EQ(std::memcmp(rows.data(), expected.data(), rows.size() * sizeof(TSpringRec)), 0);
}

}  // namespace
}  // namespace torsvit::test
