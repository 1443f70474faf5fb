// SPDX-License-Identifier: MIT
// The figures in the library's sentences (refusals, checks, field texts)
// are written without the C library's locale: a host that set a locale
// with a decimal comma must read "2.5", as the command does.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "text/short_number.h"

namespace torsvit {
namespace {

std::string Printf(const char* format, double v) {
  char buf[400];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

TEST(ShortNumber, GeneralAndFixedAreThoseOfPrintfInTheCLocale) {
  const double values[] = {0,       -0.0,     2.5,    0.1,          1e-5,      123456,
                           1234567, 1e15,     1e-300, -3.25,        1.0 / 3.0, 720.0,
                           1.5e308, 4.9e-324, 999.95, 0.00012345678};
  for (double v : values) {
    SCOPED_TRACE(Printf("%.17g", v));
    EXPECT_EQ(GeneralNumber(v), Printf("%g", v));
    EXPECT_EQ(GeneralNumber(v, 4), Printf("%.4g", v));
    EXPECT_EQ(FixedNumber(v, 0), Printf("%.0f", v));
  }
}

TEST(ShortNumber, AHostsDecimalCommaDoesNotReachTheSentences) {
  // Only where the machine has such a locale (scripts/setup.sh makes it).
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP();
  EXPECT_EQ(Printf("%g", 2.5), "2,5");  // the locale took
  EXPECT_EQ(GeneralNumber(2.5), "2.5");
  EXPECT_EQ(GeneralNumber(0.1234, 4), "0.1234");
  std::setlocale(LC_NUMERIC, "C");
}

TEST(ShortNumber, SameIgnoringCaseTellsOnlyLetterCaseApart) {
  EXPECT_TRUE(SameIgnoringCase("spces001.DBF", "SPCES001.dbf"));
  EXPECT_TRUE(SameIgnoringCase("", ""));
  EXPECT_FALSE(SameIgnoringCase("spces001.DBF", "spces001.DB"));
  EXPECT_FALSE(SameIgnoringCase("D1", "D2"));
}

}  // namespace
}  // namespace torsvit
