/* SPDX-License-Identifier: MIT */
// What one context holds, and the frame every call on it runs in; shared
// by the calculation calls (context.cpp) and the engineer's verdict
// (standard.cpp).
#pragma once

#include <new>
#include <string>
#include <vector>

#include "api/context_platform.h"
#include "core/state.h"
#include "platform/fpu.h"
#include "standard/standard.h"
#include "torsvit/context.h"

struct torsvit_context {
  explicit torsvit_context(std::string tablesDir) : Platform(std::move(tablesDir)) {
    State.Platform = &Platform;
  }
  torsvit::TContextPlatform Platform;
  torsvit::TLibState State;
  // The rows a frame copies out; the caller gets only those of its search.
  TSpringRec Rows[TORSVIT_DESIGN_ROWS]{};
  // The last verdict, and its points and checks as the host reads them,
  // pointing into it.
  torsvit::TStandardResult Standard;
  std::vector<std::string> Sentences;
  std::vector<torsvit_standard_point> Points;
  std::vector<torsvit_standard_check> Checks;
};

namespace torsvit {

// One frame for every call: the host's floating-point environment kept
// apart, what the call before left to read forgotten, and no exception
// leaving the library.
template <class Call>
int Guarded(torsvit_context* ctx, Call&& call) {
  TFpuGuard fpu;
  try {
    ctx->Platform.ForgetWarnings();
    ctx->Points.clear();
    ctx->Checks.clear();
    return call();
  } catch (const std::bad_alloc&) {
    return TORSVIT_E_NO_MEMORY;
  } catch (...) {
    return TORSVIT_E_INTERNAL;
  }
}

}  // namespace torsvit
