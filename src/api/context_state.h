/* SPDX-License-Identifier: MIT */
// What one context holds, and the frame every call on it runs in; shared
// by the calculation calls (context.cpp) and the engineer's verdict
// (standard.cpp).
#pragma once

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "api/context_platform.h"
#include "core/state.h"
#include "platform/fpu.h"
#include "standard/standard.h"
#include "task/rulebook.h"
#include "torsvit/context.h"
#include "types/trace.h"

struct torsvit_context {
  explicit torsvit_context(std::string tablesDir) : Platform(std::move(tablesDir)) {
    State.Platform = &Platform;
    // What the calls read of the tables serves the later calls until a
    // table's file changes (SeeTableChanges).
    State.KeepTables = true;
  }
  torsvit::TContextPlatform Platform;
  torsvit::TLibState State;
  // The rows a frame copies out; the caller gets only those of its search.
  TSpringRec Rows[TORSVIT_DESIGN_ROWS]{};
  // The last verdict, and its points and checks as the host reads them,
  // pointing into it.
  torsvit::TStandardResult Standard;
  // Each check's name, reason and sentence in words, three to a check.
  std::vector<std::string> Sentences;
  std::vector<torsvit_standard_point> Points;
  std::vector<torsvit_standard_check> Checks;
  // The texts the last sizing's rows and result point to: the name of
  // each material of its task, then the grades its groups left out.
  std::vector<std::string> SizeTexts;
  // Why the last call refused its task (TORSVIT_E_TASK); Reason None else.
  torsvit::task::TRefusal Refusal;
  // The system's reason of the last call's failed save, 0 else, and its
  // sentence.
  int OsError = 0;
  std::string OsErrorText;
  // The tests of the last verify or user call as the calculation reported
  // them (api/tests.cpp). Their sentences are made when the host first
  // asks for one, from what the call left: a host that never asks pays
  // nothing for them. Worded is false until then, and after a call.
  struct TTestLog final : torsvit::TCalcTrace {
    std::vector<torsvit::TCalcTestResult> Results;
    mutable std::vector<std::string> Texts;
    mutable bool Worded = false;
    void OnTest(const torsvit::TCalcTestResult& test) override { Results.push_back(test); }
  } Tests;
  // The contexts torsvit_run_many calculates on beside this one, on the
  // same folder: kept from run to run with what they read of the tables,
  // as this one keeps it.
  std::vector<std::unique_ptr<torsvit_context>> Workers;
  // Set while a run of many records calculates on this context: the
  // tables' stamps were looked at when the run began, and the run's calls
  // calculate on what was kept then without looking again (a look is a
  // stat a table, which from several threads at once all wait on the
  // same lock of the system's).
  bool Snapshot = false;
};

namespace torsvit {

// The tables the earlier calls read are kept while their files stay as
// they were; once any may have changed (edited, replaced, removed, made
// unreadable or brought back), all are forgotten and the call reads them
// again, so that a change shows in the next call as it does for the
// classic functions, which read them in every call.
inline void SeeTableChanges(torsvit_context& ctx) {
  if (!ctx.Platform.TablesChanged()) return;
  ForgetTables(ctx.State);
  ctx.Platform.ForgetReads();
}

// One frame for every call: the host's floating-point environment kept
// apart, what the call before left to read forgotten, the tables' changes
// seen, and no exception leaving the library.
template <class Call>
int Guarded(torsvit_context* ctx, Call&& call) {
  TFpuGuard fpu;
  try {
    if (!ctx->Snapshot) SeeTableChanges(*ctx);
    ctx->Platform.ForgetWarnings();
    ctx->Points.clear();
    ctx->Checks.clear();
    ctx->Refusal = {};
    ctx->OsError = 0;
    ctx->OsErrorText.clear();
    ctx->Tests.Results.clear();
    ctx->Tests.Texts.clear();
    ctx->Tests.Worded = false;
    return call();
  } catch (const std::bad_alloc&) {
    return TORSVIT_E_NO_MEMORY;
  } catch (...) {
    return TORSVIT_E_INTERNAL;
  }
}

// The task module's check of a record for calculation calc (a
// task::TCalcBit): TORSVIT_OK, or TORSVIT_E_TASK with the refusal kept on
// the context. Runs inside a frame.
inline int CheckTask(torsvit_context* ctx, const TInputRec& input, uint32_t calc) {
  auto refused = task::CheckRecord(input, calc);
  if (!refused) return TORSVIT_OK;
  ctx->Refusal = std::move(*refused);
  return TORSVIT_E_TASK;
}

// Runs a verify or user frame with the context's observer on it.
template <class Frame>
uint8_t WithTests(torsvit_context* ctx, Frame&& frame) {
  // Taken off again also when the frame throws (no memory for a test).
  struct TWatch {
    TLibState& State;
    ~TWatch() { State.Tests = nullptr; }
  } watch{ctx->State};
  ctx->State.Tests = &ctx->Tests;
  return frame();
}

}  // namespace torsvit
