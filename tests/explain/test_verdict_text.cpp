// SPDX-License-Identifier: MIT
// The Verdict block as a terminal shows it: red for a failure, green for a
// pass, and nothing of the kind when colour is off (a pipe, NO_COLOR).
#include <gtest/gtest.h>

#include "explain_fixture.h"
#include "run/verdict.h"

namespace torsvit {
namespace {

using namespace test;

TEST(VerdictText, ColourMarksFailuresRedAndPassesGreenOnlyWhenAsked) {
  TCalcLib lib;
  cli::TOutcome o = TracedDesign(lib.State(), DesignTask());
  o.Standard.Rm = 1700;
  o.Standard.BodySpace = 80;  // row 1's body (about 120 mm) does not fit
  o.Input.ResursN = 0;
  const auto all = cli::StandardOutcome(o);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].Result.Verdict, TVerdict::Pass);
  EXPECT_EQ(all[1].Result.Verdict, TVerdict::Fail);
  const std::string plain = cli::StandardText(o, all, false);
  const std::string colour = cli::StandardText(o, all, true);
  EXPECT_EQ(plain.find("\033["), std::string::npos);
  EXPECT_NE(colour.find("\033[31mfail       \033[0m  body length at M2"), std::string::npos)
      << colour;
  EXPECT_NE(colour.find("\033[32mEN 13906-3: passes\033[0m"), std::string::npos) << colour;
  EXPECT_NE(plain.find("row 1: EN 13906-3: fails: body length at M2"), std::string::npos);
}

}  // namespace
}  // namespace torsvit
