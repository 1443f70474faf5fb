// SPDX-License-Identifier: MIT
// The tests of the last verification or user calculation, as the host
// reads them: the calculation's own report (its observer), worded by the
// calculation's own sentences.
#include <cstring>
#include <string>
#include <vector>

#include "api/context_state.h"
#include "api/sized.h"
#include "calc/calc_tests.h"
#include "platform/fpu.h"

namespace {

using torsvit::TCalcTest;

// The header's numbers are the calculation's identifiers.
static_assert(static_cast<int>(TCalcTest::AllowableGiven) == TORSVIT_TEST_ALLOWABLE_GIVEN);
static_assert(static_cast<int>(TCalcTest::LimitMomentGiven) == TORSVIT_TEST_LIMIT_MOMENT);
static_assert(static_cast<int>(TCalcTest::LimitTwistGiven) == TORSVIT_TEST_LIMIT_TWIST);
static_assert(static_cast<int>(TCalcTest::Wire) == TORSVIT_TEST_WIRE);
static_assert(static_cast<int>(TCalcTest::PitchWire) == TORSVIT_TEST_PITCH_WIRE);
static_assert(static_cast<int>(TCalcTest::IndexClosed) == TORSVIT_TEST_INDEX_CLOSED);
static_assert(static_cast<int>(TCalcTest::IndexOpen) == TORSVIT_TEST_INDEX_OPEN);
static_assert(static_cast<int>(TCalcTest::Factor) == TORSVIT_TEST_FACTOR);
static_assert(static_cast<int>(TCalcTest::Twist) == TORSVIT_TEST_TWIST);
static_assert(static_cast<int>(TCalcTest::CarriesM2) == TORSVIT_TEST_CARRIES_M2);
static_assert(static_cast<int>(TCalcTest::CoilStiffness) == TORSVIT_TEST_COIL_STIFFNESS);
static_assert(static_cast<int>(TCalcTest::Coils) == TORSVIT_TEST_COILS);
static_assert(static_cast<int>(TCalcTest::Stiffness) == TORSVIT_TEST_STIFFNESS);
static_assert(static_cast<int>(TCalcTest::FullTurn) == TORSVIT_TEST_FULL_TURN);
static_assert(static_cast<int>(TCalcTest::OwnStrength) == TORSVIT_TEST_OWN_STRENGTH);
static_assert(static_cast<int>(TCalcTest::StressAtM3) == TORSVIT_TEST_STRESS_AT_M3);
static_assert(torsvit::kCalcTestCount == TORSVIT_TEST_STRESS_AT_M3);

// The sentences of the last call's tests, made once, from the working
// record and the warnings the call left; all or none, so the host never
// sees a part of them. False when there is no memory for them.
bool Worded(const torsvit_context& ctx) {
  auto& log = ctx.Tests;
  if (log.Worded) return true;
  try {
    const std::string noStrength =
        torsvit::NoStrengthReason(ctx.State.WorkInput, !ctx.Platform.Warnings().empty());
    std::vector<std::string> texts;
    texts.reserve(log.Results.size());
    for (const torsvit::TCalcTestResult& t : log.Results)
      texts.push_back(torsvit::CalcTestText(t, ctx.State.WorkSpring, noStrength));
    log.Texts.swap(texts);
    log.Worded = true;
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

TORSVIT_CTX_API int torsvit_test_count(const torsvit_context* ctx) {
  return ctx == nullptr ? -1 : static_cast<int>(ctx->Tests.Results.size());
}

TORSVIT_CTX_API int torsvit_test_at(const torsvit_context* ctx, int index, torsvit_test* out) {
  if (ctx == nullptr || out == nullptr || index < 0) return TORSVIT_E_ARGUMENT;
  const auto& log = ctx->Tests;
  const auto at = static_cast<std::size_t>(index);
  if (at >= log.Results.size()) return TORSVIT_E_ARGUMENT;
  if (!torsvit::api::SizeKnown(*out)) return TORSVIT_E_SIZE;
  // The sentences divide and take logarithms: under the library's own
  // floating-point settings, not the host's.
  torsvit::TFpuGuard fpu;
  if (!Worded(*ctx)) return TORSVIT_E_NO_MEMORY;
  const torsvit::TCalcTestResult& t = log.Results[at];
  torsvit_test r{};
  r.Id = static_cast<int32_t>(t.Id);
  r.Passed = t.Passed ? 1 : 0;
  r.Value = t.Value;
  r.Limit = t.Limit;
  r.Name = torsvit::CalcTestName(t.Id);
  r.Text = log.Texts[at].c_str();
  return torsvit::api::WriteSized(r, out);
}
