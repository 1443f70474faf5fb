// SPDX-License-Identifier: MIT
// A context keeps the tables it read from call to call, and still sees
// every change of them at the next call: after each change a long-lived
// context answers as a fresh one, which reads everything anew. The
// changes are made both at once after a call (within the same clock tick
// and second as the read) and after the kept tables have settled, when
// only the files' stamps can tell.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/calc_fixture.h"
#include "support/dbf_builder.h"
#include "torsvit/context.h"

#if !defined(_WIN32)
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#if defined(__linux__)
#include <sys/inotify.h>
#endif

namespace torsvit::test {
namespace {

namespace fs = std::filesystem;

// Longer than a kept table's stamp needs to settle on a file system of
// fine times.
void LetSettle() { std::this_thread::sleep_for(std::chrono::milliseconds(150)); }

// What a context gives for a design and a verification that both read
// the catalogue and the general strength table.
struct TAnswer {
  int Design = 0, Verify = 0;
  std::string Rows;
  std::vector<std::string> Warnings;
  bool operator==(const TAnswer&) const = default;
};

TAnswer AnswerOf(torsvit_context* ctx) {
  TAnswer a;
  TSpringRec rows[TORSVIT_DESIGN_ROWS]{};
  const TInputRec design = DesignTask(), verify = VerifyTask();
  a.Design = torsvit_design(ctx, &design, rows, TORSVIT_DESIGN_ROWS);
  for (int i = 0; i < a.Design; ++i) a.Rows += Bytes(rows[i]);
  for (int i = 0; i < torsvit_warning_count(ctx); ++i)
    a.Warnings.push_back(torsvit_warning_english(ctx, i));
  a.Verify = torsvit_verify(ctx, &verify, rows);
  if (a.Verify == TORSVIT_OK) a.Rows += Bytes(rows[0]);
  for (int i = 0; i < torsvit_warning_count(ctx); ++i)
    a.Warnings.push_back(torsvit_warning_english(ctx, i));
  return a;
}

// As the classic functions would answer: a context made for this call.
std::optional<TAnswer> Fresh(const std::string& dir) {
  torsvit_context* ctx = nullptr;
  if (torsvit_context_new(dir.c_str(), &ctx) != TORSVIT_OK) return std::nullopt;
  TAnswer a = AnswerOf(ctx);
  torsvit_context_free(ctx);
  return a;
}

std::vector<std::pair<double, double>> StrengthTimes(double factor) {
  std::vector<std::pair<double, double>> rows = kFixtureStrength;
  for (auto& [dpr, rm] : rows) rm *= factor;
  return rows;
}

// Overwrites a file's bytes where it stands (same file, same size) and
// puts its modification time back as it was, so that only the change
// time and the content tell.
void EditInPlace(const fs::path& p, const std::string& bytes) {
  const auto was = fs::last_write_time(p);
  ASSERT_EQ(fs::file_size(p), bytes.size());
  {
    std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  fs::last_write_time(p, was);
}

void ReplaceByRename(const fs::path& p, const std::string& bytes) {
  const fs::path next = p.parent_path() / "next.tmp";
  WriteFileBytes(next, bytes);
  fs::rename(next, p);
}

struct TChange {
  const char* Name;
  std::function<void(const TTempDir&)> Make;
  bool Differs;  // from the answer before it
};

std::vector<TChange> Changes() {
  const std::string weaker = DprRmTable(StrengthTimes(0.5));
  return {
      {"strength table edited in place, same size and time",
       [=](const TTempDir& d) { EditInPlace(d / "spces001.DBF", weaker); }, true},
      {"strength table replaced by a rename",
       [](const TTempDir& d) {
         ReplaceByRename(d / "spces001.DBF", DprRmTable(StrengthTimes(0.4)));
       },
       true},
      {"catalogue edited in place, same size and time",
       [](const TTempDir& d) {
         std::vector<double> wires = kFixtureCatalogue;
         for (double& w : wires) w += 0.05;
         EditInPlace(d / "spces000.DBF", CatalogueTable(wires));
       },
       true},
      {"catalogue deleted", [](const TTempDir& d) { fs::remove(d / "spces000.DBF"); }, true},
      {"catalogue brought back", [](const TTempDir& d) { WriteCatalogue(d, kFixtureCatalogue); },
       true},
      {"strength table deleted", [](const TTempDir& d) { fs::remove(d / "spces001.DBF"); }, true},
      {"strength table brought back",
       [](const TTempDir& d) { WriteGeneralStrength(d, kFixtureStrength); }, true},
      {"another file of the folder written",
       [](const TTempDir& d) { WriteFileBytes(d / "notes.txt", "x"); }, false},
  };
}

void RunChanges(bool settled) {
  TTempDir dir;
  WriteCatalogue(dir, kFixtureCatalogue);
  WriteGeneralStrength(dir, kFixtureStrength);
  torsvit_context* ctx = nullptr;
  ASSERT_EQ(torsvit_context_new(dir.DirString().c_str(), &ctx), TORSVIT_OK);
  for (const TChange& c : Changes()) {
    SCOPED_TRACE(c.Name);
    if (settled) LetSettle();
    const TAnswer before = AnswerOf(ctx);
    ASSERT_EQ(AnswerOf(ctx), before);
    c.Make(dir);
    const TAnswer after = AnswerOf(ctx);
    EXPECT_EQ(after, Fresh(dir.DirString()));
    EXPECT_EQ(after != before, c.Differs);
  }
  torsvit_context_free(ctx);
}

TEST(ContextTables, EveryChangeShowsAtTheNextCallMadeAtOnce) { RunChanges(false); }

TEST(ContextTables, EveryChangeShowsAtTheNextCallOnceTheTablesHaveSettled) { RunChanges(true); }

// What torsvit_run_many gives for a few designs on four threads: codes,
// table warnings and the rows, as one text.
std::string ManyOf(torsvit_context* ctx) {
  std::vector<TInputRec> in(16, DesignTask());
  for (std::size_t i = 0; i < in.size(); ++i) in[i].D1 += static_cast<double>(i % 4);
  std::vector<TSpringRec> rows(in.size() * TORSVIT_DESIGN_ROWS);
  std::vector<int32_t> codes(in.size()), warnings(in.size());
  torsvit_many m{};
  m.Size = sizeof m;
  m.Command = TORSVIT_MANY_DESIGN;
  m.Jobs = 4;
  m.Count = static_cast<int32_t>(in.size());
  m.RowCapacity = TORSVIT_DESIGN_ROWS;
  m.Inputs = in.data();
  m.Rows = rows.data();
  m.Codes = codes.data();
  m.Warnings = warnings.data();
  if (torsvit_run_many(ctx, &m) != TORSVIT_OK) return "run refused";
  std::string all;
  for (std::size_t i = 0; i < in.size(); ++i) {
    all += std::to_string(codes[i]) + "/" + std::to_string(warnings[i]) + ":";
    for (int r = 0; r < codes[i]; ++r) all += Bytes(rows[i * TORSVIT_DESIGN_ROWS + r]);
  }
  return all;
}

// A run of many records looks at the tables once, as it begins, on each of
// its threads' contexts, which it keeps from run to run: every change
// made between two runs shows in the second, on every thread.
TEST(ContextTables, EveryChangeBetweenTwoRunsOfManyShowsInTheSecond) {
  for (const bool settled : {false, true}) {
    SCOPED_TRACE(settled ? "settled" : "at once");
    TTempDir dir;
    WriteCatalogue(dir, kFixtureCatalogue);
    WriteGeneralStrength(dir, kFixtureStrength);
    torsvit_context* ctx = nullptr;
    ASSERT_EQ(torsvit_context_new(dir.DirString().c_str(), &ctx), TORSVIT_OK);
    for (const TChange& c : Changes()) {
      SCOPED_TRACE(c.Name);
      if (settled) LetSettle();
      const std::string before = ManyOf(ctx);
      ASSERT_EQ(ManyOf(ctx), before);
      c.Make(dir);
      const std::string after = ManyOf(ctx);
      torsvit_context* fresh = nullptr;
      ASSERT_EQ(torsvit_context_new(dir.DirString().c_str(), &fresh), TORSVIT_OK);
      EXPECT_EQ(after, ManyOf(fresh));
      torsvit_context_free(fresh);
      EXPECT_EQ(after != before, c.Differs);
    }
    torsvit_context_free(ctx);
  }
}

#if !defined(_WIN32)
// Runs body as the user nobody where the test runs as root (who reads any
// folder); the child's answer, or nullopt with why where none can be had.
std::optional<bool> AsUnprivileged(const std::function<bool()>& body, std::string& why) {
  if (::geteuid() != 0) return body();
  const passwd* nobody = ::getpwnam("nobody");
  const uid_t uid = nobody ? nobody->pw_uid : 65534;
  const gid_t gid = nobody ? nobody->pw_gid : 65534;
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return why = "fork failed", std::nullopt;
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(77);
    ::_exit(body() ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return false;
  if (WEXITSTATUS(status) == 77) return why = "cannot change to the user nobody", std::nullopt;
  return WEXITSTATUS(status) == 0;
}

// A folder made unreadable shows as missing tables at the next call, and
// its tables come back when it is readable again.
TEST(ContextTables, AFolderMadeUnreadableAndReadableAgainShowsAtTheNextCall) {
  std::string why;
  const auto ok = AsUnprivileged(
      [] {
        TTempDir dir;
        WriteCatalogue(dir, kFixtureCatalogue);
        WriteGeneralStrength(dir, kFixtureStrength);
        torsvit_context* ctx = nullptr;
        if (torsvit_context_new(dir.DirString().c_str(), &ctx) != TORSVIT_OK) return false;
        bool same = true;
        for (const bool settled : {false, true}) {
          if (settled) LetSettle();
          const TAnswer readable = AnswerOf(ctx);
          fs::permissions(dir.Path(), fs::perms::none);
          const TAnswer hidden = AnswerOf(ctx);
          const auto fresh = Fresh(dir.DirString());
          fs::permissions(dir.Path(), fs::perms::owner_all);
          same = same && fresh && hidden == *fresh && hidden != readable &&
                 hidden.Warnings.size() == 3 && AnswerOf(ctx) == readable;
        }
        torsvit_context_free(ctx);
        return same;
      },
      why);
  if (!ok) GTEST_SKIP() << why;
  EXPECT_TRUE(*ok);
}
#endif

#if defined(__linux__)
// The files a context opens in its folder while it makes calls.
class TOpens {
 public:
  explicit TOpens(const fs::path& dir) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) ::inotify_add_watch(fd_, dir.c_str(), IN_OPEN);
  }
  ~TOpens() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Ok() const { return fd_ >= 0; }
  // The names opened since the last look.
  std::vector<std::string> Take() {
    std::vector<std::string> names;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) return names;
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        if (e->len > 0) names.emplace_back(e->name);
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
  }

 private:
  int fd_;
};

// Kept tables are not read again while they stay as they are; a table
// read since it changed, and not yet settled, is read in every call.
TEST(ContextTables, SettledTablesAreReadOnceAndAChangedOneAgain) {
  TTempDir dir;
  WriteCatalogue(dir, kFixtureCatalogue);
  WriteGeneralStrength(dir, kFixtureStrength);
  LetSettle();
  torsvit_context* ctx = nullptr;
  ASSERT_EQ(torsvit_context_new(dir.DirString().c_str(), &ctx), TORSVIT_OK);
  TOpens opens(dir.Path());
  ASSERT_TRUE(opens.Ok());
  const TAnswer first = AnswerOf(ctx);
  const std::vector<std::string> both = {"spces000.DBF", "spces001.DBF"}, none;
  EXPECT_EQ(opens.Take(), both);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(AnswerOf(ctx), first);
  EXPECT_EQ(opens.Take(), none);

  // One verification at a time, as the system merges an open that
  // repeats the one before it.
  const auto verify = [&] {
    TSpringRec row{};
    const TInputRec task = VerifyTask();
    torsvit_verify(ctx, &task, &row);
    return opens.Take();
  };
  WriteGeneralStrength(dir, StrengthTimes(0.5));
  opens.Take();
  EXPECT_NE(AnswerOf(ctx), first);
  opens.Take();
  // Not settled yet: read again by every call (a verification reads the
  // strength table alone).
  const std::vector<std::string> strength = {"spces001.DBF"};
  EXPECT_EQ(verify(), strength);
  EXPECT_EQ(verify(), strength);
  LetSettle();
  EXPECT_EQ(verify(), strength);  // read once more, now settled
  EXPECT_EQ(verify(), none);
  torsvit_context_free(ctx);
}
#endif

}  // namespace
}  // namespace torsvit::test
