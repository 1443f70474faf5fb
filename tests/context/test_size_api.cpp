// SPDX-License-Identifier: MIT
// The sizing search through the context library: the options as the
// command takes them, the ranked rows written within the host's capacity
// at the host's stride, a refused option named in the command's words, and
// what the result says when no spring passes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "platform/threads.h"
#include "torsvit/context.h"

namespace {

constexpr unsigned char kUntouched = 0xA5;

struct TContext {
  torsvit_context* Ctx = nullptr;
  TContext() { EXPECT_EQ(torsvit_context_new(nullptr, &Ctx), TORSVIT_OK); }
  ~TContext() { torsvit_context_free(Ctx); }
  TContext(const TContext&) = delete;
  TContext& operator=(const TContext&) = delete;
  operator torsvit_context*() const { return Ctx; }
};

// A small search: one outer diameter range of the general table.
std::vector<const char*> Options(std::vector<const char*> more = {}) {
  std::vector<const char*> o = {"M2", "1000", "AngleN", "90", "D1-min", "15", "D1-max", "30"};
  o.insert(o.end(), more.begin(), more.end());
  o.push_back(nullptr);
  return o;
}

torsvit_size_result Result() {
  torsvit_size_result r;
  std::memset(&r, 0, sizeof r);
  r.Size = sizeof r;
  return r;
}

torsvit_task_message Refusal(torsvit_context* ctx) {
  torsvit_task_message m{};
  m.Size = sizeof m;
  EXPECT_EQ(torsvit_context_refusal(ctx, &m), TORSVIT_E_TASK);
  return m;
}

TEST(SizeApi, WritesTheRankedSpringsWithinTheCapacity) {
  TContext ctx;
  const auto options = Options({"top", "5"});
  std::vector<torsvit_size_row> rows(4);
  std::memset(rows.data(), kUntouched, rows.size() * sizeof rows[0]);
  rows[0].Size = sizeof(torsvit_size_row);
  torsvit_size_result r = Result();
  // Five listed, three asked for: the fourth row stays as it was.
  ASSERT_EQ(torsvit_size(ctx, options.data(), rows.data(), 3, &r), 5);
  EXPECT_EQ(r.Count, 5);
  EXPECT_GT(r.Tried, r.Admissible);
  EXPECT_GE(r.Admissible, 5);
  EXPECT_STREQ(r.Binding, "");
  EXPECT_STREQ(r.LeftOut, "");
  for (int i = 0; i < 3; ++i) {
    const torsvit_size_row& s = rows[static_cast<std::size_t>(i)];
    EXPECT_EQ(s.Size, static_cast<int32_t>(sizeof s));
    EXPECT_STREQ(s.Material, "spces001.DBF");
    EXPECT_EQ(s.Verdict, TORSVIT_VERDICT_PASS);
    EXPECT_GE(s.OuterDiameter, 15);
    EXPECT_LE(s.OuterDiameter, 30);
    EXPECT_LE(std::fabs(s.AngleDeviation), 5.0);
    EXPECT_LE(s.StressM2, s.Allowable);
    EXPECT_NEAR(s.Index, (s.OuterDiameter - s.Wire) / s.Wire, 1e-12);
    // Ranked by least mass.
    if (i > 0) {
      EXPECT_LE(rows[static_cast<std::size_t>(i) - 1].Mass, s.Mass);
    }
  }
  std::vector<unsigned char> untouched(sizeof rows[3], kUntouched);
  EXPECT_EQ(std::memcmp(&rows[3], untouched.data(), sizeof rows[3]), 0);

  // No room for rows: the same count, nothing written.
  EXPECT_EQ(torsvit_size(ctx, options.data(), nullptr, 0, nullptr), 5);
}

TEST(SizeApi, AHostOfALaterHeaderGetsItsRowsAtItsOwnStride) {
  TContext ctx;
  const auto options = Options({"top", "2"});
  // Rows of a header that appended 16 bytes to each.
  const std::size_t stride = sizeof(torsvit_size_row) + 16;
  std::vector<unsigned char> bytes(2 * stride, kUntouched);
  reinterpret_cast<torsvit_size_row*>(bytes.data())->Size = static_cast<int32_t>(stride);
  ASSERT_EQ(torsvit_size(ctx, options.data(), reinterpret_cast<torsvit_size_row*>(bytes.data()), 2,
                         nullptr),
            2);
  std::vector<torsvit_size_row> plain(2);
  plain[0].Size = sizeof(torsvit_size_row);
  ASSERT_EQ(torsvit_size(ctx, options.data(), plain.data(), 2, nullptr), 2);
  for (std::size_t i = 0; i < 2; ++i) {
    torsvit_size_row got;
    std::memcpy(&got, bytes.data() + i * stride, sizeof got);
    // Each row says what this library wrote of it; the bytes past are the host's.
    EXPECT_EQ(got.Size, static_cast<int32_t>(sizeof got));
    EXPECT_EQ(got.Wire, plain[i].Wire);
    EXPECT_EQ(got.Coils, plain[i].Coils);
    EXPECT_EQ(got.Mass, plain[i].Mass);
    EXPECT_EQ(bytes[i * stride + sizeof got], kUntouched);
  }
}

TEST(SizeApi, RefusesAnOptionInTheCommandsWords) {
  TContext ctx;
  struct TCase {
    std::vector<const char*> More;
    int32_t Reason;
    const char* Field;
    const char* Text;
  };
  const TCase cases[] = {
      {{"Load", "up"},
       TORSVIT_TASK_NOT_A_CHOICE,
       "Load",
       "--Load: must be \"closing\" or \"opening\", not \"up\""},
      {{"F2", "10"},
       TORSVIT_TASK_CONFLICT,
       "F2",
       "--F2: both the moment M2 and its force F2 are given; give one of them"},
      {{"D1-step", "20N"}, TORSVIT_TASK_NOT_A_NUMBER, "D1-step", nullptr},
      {{"materials", "nosuchsteel"}, TORSVIT_TASK_NO_MATERIAL, "materials", nullptr},
      {{"format", "json"}, TORSVIT_TASK_UNKNOWN_FIELD, "format", nullptr},
      {{"Nope", "1"}, TORSVIT_TASK_UNKNOWN_FIELD, "Nope", nullptr},
      {{"D1-step", "0.001", "max-combinations", "1000"}, TORSVIT_TASK_TOO_LARGE, "", nullptr},
      // The command's limits hold at this door too.
      {{"max-combinations", "0"},
       TORSVIT_TASK_TOO_SMALL,
       "max-combinations",
       "--max-combinations: must be 1 or more, not \"0\""},
      {{"top", "100001"},
       TORSVIT_TASK_NOT_WHOLE,
       "top",
       "--top: must be a whole number from 1 to 100000, not \"100001\""},
      {{"jobs", "1025"}, TORSVIT_TASK_NOT_WHOLE, "jobs", nullptr},
  };
  for (const TCase& c : cases) {
    const auto options = Options(c.More);
    EXPECT_EQ(torsvit_size(ctx, options.data(), nullptr, 0, nullptr), TORSVIT_E_TASK) << c.Field;
    const torsvit_task_message m = Refusal(ctx);
    EXPECT_EQ(m.Reason, c.Reason) << m.Text;
    EXPECT_STREQ(m.Field, c.Field) << m.Text;
    if (c.Text != nullptr) {
      EXPECT_STREQ(m.Text, c.Text);
    }
  }
  // A required input left out.
  const char* missing[] = {"AngleN", "90", "D1", "20", nullptr};
  EXPECT_EQ(torsvit_size(ctx, missing, nullptr, 0, nullptr), TORSVIT_E_TASK);
  EXPECT_STREQ(Refusal(ctx).Text, "M2: missing required input; give --M2 (N·mm) or --F2 (N)");
}

TEST(SizeApi, RefusesASearchBeyondTheDefaultBudget) {
  TContext ctx;
  // Every table and grade, a fine grid and a wide index range: far more
  // than 10¹⁰ combinations, refused before the search, as the command does.
  const auto options = Options({"D1-step", "0.005", "tolerance", "50", "index-min", "1",
                                "index-max", "1e9", "materials", "all", "coil-step", "0.001"});
  EXPECT_EQ(torsvit_size(ctx, options.data(), nullptr, 0, nullptr), TORSVIT_E_TASK);
  const torsvit_task_message m = Refusal(ctx);
  EXPECT_EQ(m.Reason, TORSVIT_TASK_TOO_LARGE) << m.Text;
  EXPECT_NE(std::string(m.Text).find("more than the 10000000000 allowed"), std::string::npos)
      << m.Text;
}

#ifndef _WIN32
// The address space the process holds now, bytes.
long long AddressSpaceInUse() {
  std::ifstream statm("/proc/self/statm");
  long long pages = 0;
  statm >> pages;
  return pages * ::sysconf(_SC_PAGESIZE);
}

// Under a limit of the address space (ulimit -v) a search asked for 64
// threads answered TORSVIT_E_INTERNAL when the threads could not start
// or make their state: it runs on the threads the limit leaves room for,
// or says there is no memory, from a child process that sets the limit.
TEST(SizeApi, AnAddressSpaceLimitAnswersRowsOrNoMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer reserves more address space than any limit leaves";
#endif
  TContext ctx;
  const auto options = Options({"jobs", "64", "D1-max", "60"});
  const int unlimited = torsvit_size(ctx, options.data(), nullptr, 0, nullptr);
  ASSERT_EQ(unlimited, 10);
  for (const long long room : {4LL << 20, 16LL << 20, 64LL << 20, 200LL << 20}) {
    SCOPED_TRACE(room >> 20);
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipe[0]);
      struct rlimit as {};
      as.rlim_cur = as.rlim_max = static_cast<rlim_t>(AddressSpaceInUse() + room);
      int answer[2] = {-100, 0};
      if (::setrlimit(RLIMIT_AS, &as) == 0) {
        answer[0] = torsvit_size(ctx, options.data(), nullptr, 0, nullptr);
        answer[1] = static_cast<int>(torsvit::ThreadsWithinMemory(64));
      }
      const bool written = ::write(pipe[1], answer, sizeof answer) == sizeof answer;
      ::_exit(written ? 0 : 1);
    }
    ::close(pipe[1]);
    int answer[2] = {-100, 0};
    const bool read = ::read(pipe[0], answer, sizeof answer) == sizeof answer;
    ::close(pipe[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    ASSERT_TRUE(read);
    // Rows, or a clear refusal when not even the calling thread can search.
    EXPECT_TRUE(answer[0] == unlimited || answer[0] == TORSVIT_E_NO_MEMORY) << answer[0];
    // Far fewer than 64 threads of 8 MiB stacks fit, but always one.
    EXPECT_GE(answer[1], 1);
    EXPECT_LT(answer[1], 64);
    if (room >= (64LL << 20)) {
      EXPECT_EQ(answer[0], unlimited);
    }
  }
}
#endif

TEST(SizeApi, SaysWhatBindsWhenNoSpringPasses) {
  TContext ctx;
  // Far too little room for the body: every spring is refused by it.
  const auto options = Options({"BodySpace", "0.01"});
  torsvit_size_result r = Result();
  EXPECT_EQ(torsvit_size(ctx, options.data(), nullptr, 0, &r), 0);
  EXPECT_EQ(r.Count, 0);
  EXPECT_EQ(r.Admissible, 0);
  EXPECT_GT(r.Tried, 0);
  EXPECT_STREQ(r.Binding, "body space");
}

TEST(SizeApi, AGroupSaysWhichGradesItLeftOut) {
  TContext ctx;
  // No fatigue figure for hard-drawn wire at this life: the group goes on
  // without that grade and says so.
  const auto options = Options({"materials", "ASTM", "ResursN", "100000", "top", "1"});
  torsvit_size_result r = Result();
  std::vector<torsvit_size_row> rows(1);
  rows[0].Size = sizeof rows[0];
  EXPECT_EQ(torsvit_size(ctx, options.data(), rows.data(), 1, &r), 1);
  EXPECT_EQ(std::string(r.LeftOut).rfind("ASTM A227: ", 0), 0u) << r.LeftOut;
  EXPECT_STRNE(rows[0].Material, "ASTM A227");
}

TEST(SizeApi, RefusesBadArgumentsAndSizes) {
  TContext ctx;
  const auto options = Options();
  const char* noValue[] = {"M2", nullptr};
  torsvit_size_row row{};
  torsvit_size_result r{};
  EXPECT_EQ(torsvit_size(nullptr, options.data(), nullptr, 0, nullptr), TORSVIT_E_ARGUMENT);
  EXPECT_EQ(torsvit_size(ctx, nullptr, nullptr, 0, nullptr), TORSVIT_E_ARGUMENT);
  EXPECT_EQ(torsvit_size(ctx, noValue, nullptr, 0, nullptr), TORSVIT_E_ARGUMENT);
  EXPECT_EQ(torsvit_size(ctx, options.data(), nullptr, 1, nullptr), TORSVIT_E_ARGUMENT);
  EXPECT_EQ(torsvit_size(ctx, options.data(), &row, -1, nullptr), TORSVIT_E_ARGUMENT);
  // Sizes never set.
  EXPECT_EQ(torsvit_size(ctx, options.data(), &row, 1, nullptr), TORSVIT_E_SIZE);
  EXPECT_EQ(torsvit_size(ctx, options.data(), nullptr, 0, &r), TORSVIT_E_SIZE);
}

TEST(SizeApi, ListsTheOptionsWithTheirUnits) {
  std::vector<torsvit_size_option_info> all;
  for (int i = 0;; ++i) {
    torsvit_size_option_info o{};
    o.Size = sizeof o;
    if (torsvit_size_option_at(i, &o) != TORSVIT_OK) break;
    all.push_back(o);
  }
  ASSERT_GT(all.size(), 40u);
  const auto find = [&](const char* name) -> const torsvit_size_option_info* {
    for (const auto& o : all)
      if (std::strcmp(o.Name, name) == 0) return &o;
    return nullptr;
  };
  struct {
    const char *Name, *Value, *Unit;
    int32_t Searched, Least, Most;
  } const want[] = {{"M2", "NUMBER", "N·mm", 1, 0, 0},     {"D1-min", "NUMBER", "mm", 1, 0, 0},
                    {"outside-scope", "", "", 1, 0, 0},    {"Load", "closing|opening", "", 1, 0, 0},
                    {"tolerance", "PERCENT", "", 1, 0, 0}, {"format", "FORMAT", "", 0, 0, 0},
                    {"tables", "DIR", "", 0, 0, 0},        {"top", "N", "", 1, 1, 100000},
                    {"jobs", "N", "", 1, 1, 1024}};
  for (const auto& w : want) {
    const torsvit_size_option_info* o = find(w.Name);
    ASSERT_NE(o, nullptr) << w.Name;
    EXPECT_STREQ(o->Value, w.Value) << w.Name;
    EXPECT_STREQ(o->Unit, w.Unit) << w.Name;
    EXPECT_EQ(o->Searched, w.Searched) << w.Name;
    EXPECT_EQ(o->Least, w.Least) << w.Name;
    EXPECT_EQ(o->Most, w.Most) << w.Name;
  }
  // The working points come first, as --help shows them.
  EXPECT_STREQ(all.front().Group, "Working points");
  torsvit_size_option_info o{};
  EXPECT_EQ(torsvit_size_option_at(0, &o), TORSVIT_E_SIZE);
  o.Size = sizeof o;
  EXPECT_EQ(torsvit_size_option_at(-1, &o), TORSVIT_E_ARGUMENT);
  EXPECT_EQ(torsvit_size_option_at(0, nullptr), TORSVIT_E_ARGUMENT);
}

}  // namespace
