/* SPDX-License-Identifier: MIT */
// A design trace that keeps every trial the search reports, and its end.
#pragma once

#include <vector>

#include "types/trace.h"

namespace torsvit::test {

struct TTrialLog final : TDesignTrace {
  std::vector<TDesignTrial> Trials;
  int32_t Made = -1, Repeats = -1;
  void OnTrial(const TDesignTrial& t) override { Trials.push_back(t); }
  void OnEnd(int32_t made, int32_t repeats) override {
    Made = made;
    Repeats = repeats;
  }
};

}  // namespace torsvit::test
