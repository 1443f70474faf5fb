// SPDX-License-Identifier: MIT
// torsvit_run_many: a list of records on the library's threads. Each worker
// but the caller's thread has a context of its own on the caller's tables
// folder, kept on the caller's context from run to run with its tables, so
// that no two threads share a context; records are handed out a few at a
// time from one counter. Each context looks at its tables' stamps once,
// when its thread begins, and calculates the run on what it holds then: a
// table changed during a run shows in the next one.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "context_state.h"
#include "sized.h"
#include "torsvit/context.h"

namespace {

int One(torsvit_context* ctx, const torsvit_many& m, std::size_t i) {
  const TInputRec* input = m.Inputs + i;
  TSpringRec* rows = m.Rows + i * static_cast<std::size_t>(m.RowCapacity);
  switch (m.Command) {
    case TORSVIT_MANY_DESIGN: return torsvit_design(ctx, input, rows, m.RowCapacity);
    case TORSVIT_MANY_VERIFY: return torsvit_verify(ctx, input, rows);
    default: return torsvit_user(ctx, input, m.Mode, rows);
  }
}

// The context's tables as they stand now, for the rest of the run; a
// look that fails (no memory) leaves each call to look for itself.
struct TSnapshot {
  torsvit_context& Ctx;
  explicit TSnapshot(torsvit_context& ctx) : Ctx(ctx) {
    Ctx.Snapshot = torsvit::Guarded(&ctx, [] { return TORSVIT_OK; }) == TORSVIT_OK;
  }
  ~TSnapshot() { Ctx.Snapshot = false; }
  TSnapshot(const TSnapshot&) = delete;
  TSnapshot& operator=(const TSnapshot&) = delete;
};

bool Valid(const torsvit_many& m) {
  if (m.Count < 0 || m.Jobs < 0) return false;
  if (m.Command < TORSVIT_MANY_DESIGN || m.Command > TORSVIT_MANY_USER) return false;
  if (m.RowCapacity < 1) return false;
  return m.Count == 0 || (m.Inputs != nullptr && m.Rows != nullptr && m.Codes != nullptr);
}

}  // namespace

TORSVIT_CTX_API int torsvit_run_many(torsvit_context* ctx, const torsvit_many* many) {
  if (ctx == nullptr || many == nullptr) return TORSVIT_E_ARGUMENT;
  torsvit_many m{};
  if (!torsvit::api::ReadSized(*many, m)) return TORSVIT_E_SIZE;
  if (!Valid(m)) return TORSVIT_E_ARGUMENT;
  if (m.Command == TORSVIT_MANY_USER && m.Mode != TORSVIT_USER_MODE_WIRE &&
      m.Mode != TORSVIT_USER_MODE_PITCH && m.Mode != TORSVIT_USER_MODE_COILS)
    return TORSVIT_E_MODE;
  const std::size_t count = static_cast<std::size_t>(m.Count);
  if (count == 0) return TORSVIT_OK;
  std::vector<std::thread> pool;
  int code = TORSVIT_OK;
  std::atomic<std::size_t> next{0};
  std::size_t chunk = 1;
  auto work = [&m, &next, &chunk, count](torsvit_context* c) {
    const TSnapshot snapshot(*c);
    for (std::size_t from = next.fetch_add(chunk); from < count; from = next.fetch_add(chunk)) {
      const std::size_t to = std::min(count, from + chunk);
      for (std::size_t i = from; i < to; ++i) {
        m.Codes[i] = One(c, m, i);
        if (m.Warnings != nullptr) m.Warnings[i] = torsvit_warning_count(c);
      }
    }
  };
  try {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t jobs =
        std::min<std::size_t>(m.Jobs > 0 ? static_cast<std::size_t>(m.Jobs) : cores, count);
    // Records a few at a time: one taken a time, the threads' turns at the
    // counter, and their codes written side by side into one cache line,
    // cost about as much as a calculation. Small enough that each thread
    // still gets a share of a short list, and no thread waits long on
    // another's last piece.
    chunk = std::clamp<std::size_t>(count / (jobs * 8), 1, 16);
    ctx->Workers.reserve(jobs - 1);
    while (ctx->Workers.size() < jobs - 1) {
      torsvit_context* c = nullptr;
      code = torsvit_context_new(ctx->Platform.Folder().c_str(), &c);
      if (code != TORSVIT_OK) break;
      ctx->Workers.emplace_back(c);
    }
    pool.reserve(jobs - 1);
    for (std::size_t j = 0; j + 1 < jobs && code == TORSVIT_OK; ++j) {
      // A thread the system will not start leaves its share to the others.
      try {
        pool.emplace_back(work, ctx->Workers[j].get());
      } catch (const std::system_error&) {
        break;
      }
    }
  } catch (const std::bad_alloc&) {
    code = TORSVIT_E_NO_MEMORY;
  }
  if (code == TORSVIT_OK) work(ctx);
  // The workers end once the counter passes the last record; a failure
  // above stops them from taking more.
  if (code != TORSVIT_OK) next.store(count);
  for (std::thread& t : pool) t.join();
  return code;
}
