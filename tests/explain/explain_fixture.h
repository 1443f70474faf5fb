/* SPDX-License-Identifier: MIT */
// A design call with its trial log, for the explanation and report tests.
#pragma once

#include <cstring>
#include <vector>

#include "boundary/entry.h"
#include "run/calls.h"
#include "support/calc_fixture.h"
#include "support/trial_log.h"
#include "types/trace.h"

namespace torsvit::test {

// One design call on s with a trace, as the command makes it.
inline cli::TOutcome TracedDesign(TLibState& s, const TInputRec& in) {
  cli::TOutcome o;
  o.Command = cli::TCommand::Design;
  o.Input = in;
  TTrialLog log;
  s.Trace = &log;
  o.Rows.resize(TORSVIT_DESIGN_ROWS);
  o.Code = EntryProjekt(s, TORSVIT_INPUT_REC_SIZE, in, o.Rows.data());
  s.Trace = nullptr;
  o.VariantCount = s.VariantCount;
  o.TrialCount = s.TrialCount;
  o.Trials = log.Trials;
  o.Repeats = log.Repeats;
  o.TablesDir = s.LibDir;
  return o;
}

}  // namespace torsvit::test
