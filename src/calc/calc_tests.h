/* SPDX-License-Identifier: MIT */
// The tests of the verification and the user calculations as their
// observer sees them (types/trace.h), and each in words: the one place that
// says what a test looked at and why it refused a spring.
#pragma once

#include <string>
#include <string_view>

#include "core/state.h"
#include "types/trace.h"

namespace torsvit {

// Hands a test to an observer; out of line, so that the calculations'
// own code stays as compact as it was without one.
void ReportTest(TCalcTrace& tests, TCalcTest id, bool passed, double value, double limit);

// A test of a calculation built twice: for nobody watching, where a test
// is its comparison alone and the code is what it was before tests were
// watched, and for an observer (Watched), who is handed each test. The
// calculation picks one of the two once, at its start. Gives back passed.
template <bool Watched>
inline bool Tested(TLibState& s, TCalcTest id, bool passed, double value, double limit) {
  if constexpr (Watched) ReportTest(*s.Tests, id, passed, value, limit);
  (void)s, (void)id, (void)value, (void)limit;
  return passed;
}

// The test's short name: "index", "K", "T3", "M3 > M2", ...
const char* CalcTestName(TCalcTest id);

// The test in one sentence with its value and limit, from the working
// record the calculation left ("index D1/Dpr1 - 1 = 19 is above the
// library's 10 (a thicker wire or a smaller D1 helps)"). noStrength says
// why the strength was 0 (NoStrengthReason), for a test whose limit came
// out 0 for want of one. Its lengths, moments, stresses and stiffnesses
// are lettered by words (the record's units when none is given).
std::string CalcTestText(const TCalcTestResult& test, const TSpringRec& work,
                         std::string_view noStrength, const TFigureWords* words = nullptr);

// Why a task's strength came out 0: its own InpTau, a strength table that
// could not be opened (tableWarned: the call warned of a table), one that
// has no figure for the wire, or no rule for the class and type.
std::string NoStrengthReason(const TInputRec& task, bool tableWarned);

}  // namespace torsvit
