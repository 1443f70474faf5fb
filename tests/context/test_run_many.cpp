// SPDX-License-Identifier: MIT
// torsvit_run_many: each record's code and rows are those of its own call,
// whatever the number of threads; what it refuses it refuses before any
// record is touched.
#include <gtest/gtest.h>
#include <algorithm>

#include <cstring>
#include <string>
#include <vector>

#include "support/calc_fixture.h"
#include "torsvit/context.h"

namespace torsvit::test {
namespace {

struct TOwnContext {
  torsvit_context* Ctx = nullptr;
  TOwnContext() { EXPECT_EQ(torsvit_context_new(nullptr, &Ctx), TORSVIT_OK); }
  ~TOwnContext() { torsvit_context_free(Ctx); }
  TOwnContext(const TOwnContext&) = delete;
  TOwnContext& operator=(const TOwnContext&) = delete;
};

std::string RowBytes(const TSpringRec* rows, int count) {
  return {reinterpret_cast<const char*>(rows),
          static_cast<std::size_t>(count) * sizeof(TSpringRec)};
}

// A mix that gives every kind of answer: rows, none kept, no allowable
// stress, a record the rules refuse.
std::vector<TInputRec> Designs() {
  std::vector<TInputRec> all;
  for (int i = 0; i < 97; ++i) {
    TInputRec in = DesignTask();
    in.D1 = 14 + i % 13;
    if (i % 7 == 3) in.AngleN = 2000;
    if (i % 11 == 5) in.rGhd = 0;
    if (i % 13 == 6) in.D1 = -1;
    all.push_back(in);
  }
  return all;
}

torsvit_many Many(int command, int mode, int jobs, std::vector<TInputRec>& in,
                  std::vector<TSpringRec>& rows, std::vector<int32_t>& codes,
                  std::vector<int32_t>& warnings, int capacity) {
  rows.assign(in.size() * static_cast<std::size_t>(capacity), TSpringRec{});
  codes.assign(in.size(), 99);
  warnings.assign(in.size(), 99);
  torsvit_many m{};
  m.Size = sizeof m;
  m.Command = command;
  m.Mode = mode;
  m.Jobs = jobs;
  m.Count = static_cast<int32_t>(in.size());
  m.RowCapacity = capacity;
  m.Inputs = in.data();
  m.Rows = rows.data();
  m.Codes = codes.data();
  m.Warnings = warnings.data();
  return m;
}

TEST(RunMany, EachDesignIsItsOwnCallWhateverTheThreads) {
  TOwnContext single, batch;
  std::vector<TInputRec> in = Designs();
  // A capacity of 1 keeps each search's best row: the code still counts all.
  const std::pair<int, int> runs[] = {
      {1, TORSVIT_DESIGN_ROWS}, {4, TORSVIT_DESIGN_ROWS}, {0, TORSVIT_DESIGN_ROWS}, {4, 1}};
  for (const auto& [jobs, capacity] : runs) {
    std::vector<TSpringRec> rows;
    std::vector<int32_t> codes, warnings;
    const torsvit_many m = Many(TORSVIT_MANY_DESIGN, 0, jobs, in, rows, codes, warnings, capacity);
    ASSERT_EQ(torsvit_run_many(batch.Ctx, &m), TORSVIT_OK) << jobs;
    bool refused = false, none = false, rowsFound = false;
    for (std::size_t i = 0; i < in.size(); ++i) {
      TSpringRec own[TORSVIT_DESIGN_ROWS];
      const int code = torsvit_design(single.Ctx, &in[i], own, TORSVIT_DESIGN_ROWS);
      ASSERT_EQ(codes[i], code) << "record " << i << " on " << jobs << " threads";
      EXPECT_EQ(warnings[i], 0);
      if (code > 0) {
        const int kept = std::min(code, capacity);
        EXPECT_EQ(RowBytes(&rows[i * static_cast<std::size_t>(capacity)], kept),
                  RowBytes(own, kept))
            << i;
      }
      refused |= code == TORSVIT_E_TASK;
      none |= code == 0;
      rowsFound |= code > 0;
    }
    EXPECT_TRUE(refused && none && rowsFound);
  }
}

TEST(RunMany, VerificationsAndUserCalculationsTooOneRowEach) {
  TOwnContext single, batch;
  struct TCase {
    int Command, Mode;
    TInputRec In;
  };
  for (const TCase& c : {TCase{TORSVIT_MANY_VERIFY, 0, VerifyTask()},
                         TCase{TORSVIT_MANY_USER, TORSVIT_USER_MODE_WIRE, UserWireTask()},
                         TCase{TORSVIT_MANY_USER, TORSVIT_USER_MODE_COILS, UserCoilsTask()}}) {
    std::vector<TInputRec> in(9, c.In);
    for (std::size_t i = 0; i < in.size(); ++i) in[i].D1 += static_cast<double>(i);
    std::vector<TSpringRec> rows;
    std::vector<int32_t> codes, warnings;
    const torsvit_many m = Many(c.Command, c.Mode, 3, in, rows, codes, warnings, 1);
    ASSERT_EQ(torsvit_run_many(batch.Ctx, &m), TORSVIT_OK);
    for (std::size_t i = 0; i < in.size(); ++i) {
      TSpringRec own{};
      const int code = c.Command == TORSVIT_MANY_VERIFY
                           ? torsvit_verify(single.Ctx, &in[i], &own)
                           : torsvit_user(single.Ctx, &in[i], c.Mode, &own);
      ASSERT_EQ(codes[i], code) << c.Command << " " << i;
      if (code == TORSVIT_OK) {
        EXPECT_EQ(RowBytes(&rows[i], 1), RowBytes(&own, 1));
      }
    }
  }
}

TEST(RunMany, RefusesWhatItCannotRunAndTouchesNothing) {
  TOwnContext ctx;
  std::vector<TInputRec> in(3, DesignTask());
  std::vector<TSpringRec> rows;
  std::vector<int32_t> codes, warnings;
  const torsvit_many good =
      Many(TORSVIT_MANY_DESIGN, 0, 2, in, rows, codes, warnings, TORSVIT_DESIGN_ROWS);
  struct TCase {
    const char* Name;
    void (*Spoil)(torsvit_many&);
    int Code;
  };
  const TCase cases[] = {
      {"size too small", [](torsvit_many& m) { m.Size = 8; }, TORSVIT_E_SIZE},
      {"no inputs", [](torsvit_many& m) { m.Inputs = nullptr; }, TORSVIT_E_ARGUMENT},
      {"no codes", [](torsvit_many& m) { m.Codes = nullptr; }, TORSVIT_E_ARGUMENT},
      {"negative count", [](torsvit_many& m) { m.Count = -1; }, TORSVIT_E_ARGUMENT},
      {"negative jobs", [](torsvit_many& m) { m.Jobs = -2; }, TORSVIT_E_ARGUMENT},
      {"unknown command", [](torsvit_many& m) { m.Command = 3; }, TORSVIT_E_ARGUMENT},
      {"no rows", [](torsvit_many& m) { m.RowCapacity = 0; }, TORSVIT_E_ARGUMENT},
      {"unknown mode",
       [](torsvit_many& m) {
         m.Command = TORSVIT_MANY_USER;
         m.RowCapacity = 1;
         m.Mode = 7;
       },
       TORSVIT_E_MODE},
  };
  for (const TCase& c : cases) {
    torsvit_many m = good;
    c.Spoil(m);
    EXPECT_EQ(torsvit_run_many(ctx.Ctx, &m), c.Code) << c.Name;
    EXPECT_EQ(codes, std::vector<int32_t>(3, 99)) << c.Name;
  }
  EXPECT_EQ(torsvit_run_many(nullptr, &good), TORSVIT_E_ARGUMENT);
  EXPECT_EQ(torsvit_run_many(ctx.Ctx, nullptr), TORSVIT_E_ARGUMENT);
  torsvit_many empty = good;
  empty.Count = 0;
  empty.Inputs = nullptr;
  EXPECT_EQ(torsvit_run_many(ctx.Ctx, &empty), TORSVIT_OK);
}

}  // namespace
}  // namespace torsvit::test
