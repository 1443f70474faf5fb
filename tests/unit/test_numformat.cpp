// SPDX-License-Identifier: MIT
// The number formats of the parameter file: exact digits, the rounding
// edges, and the switch between fixed and scientific notation.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "paramfile/numformat.h"

namespace torsvit {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(NumFormat, IntegerIsPlainDecimal) {
  EXPECT_EQ(FormatInteger(0), "0");
  EXPECT_EQ(FormatInteger(2), "2");
  EXPECT_EQ(FormatInteger(-17), "-17");
  EXPECT_EQ(FormatInteger(std::numeric_limits<int32_t>::max()), "2147483647");
  EXPECT_EQ(FormatInteger(std::numeric_limits<int32_t>::min()), "-2147483648");
}

TEST(NumFormat, GeneralCases) {
  struct {
    double value;
    const char* point;  // written with '.' as the regional separator
  } cases[] = {
      {0, "0"},
      {-0.0, "0"},  // no sign on zero
      {7850, "7850"},
      {0.5, "0.5"},
      {-0.5, "-0.5"},
      {200000, "200000"},
      {0.1, "0.1"},  // 0.100000000000000006 in binary: the 15 digits hide it
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {123456789012345, "123456789012345"},
      {-123456789012345, "-123456789012345"},
      // the switch to scientific notation, decided after the rounding
      {1e15, "1E15"},
      {999999999999999.4, "999999999999999"},
      {999999999999999.5, "1E15"},
      {999999999999999.9, "1E15"},
      {1000000000000004, "1E15"},
      {1000000000000005, "1,00000000000001E15"},
      {0.0001, "0.0001"},
      {0.00009999999, "9,999999E-5"},
      {0.0000999999999999999, "9,99999999999999E-5"},  // 15 nines stay
      {0.00009999999999999999, "0.0001"},              // 16 nines round up to 0.0001: fixed
      {0.00015, "0.00015"},
      {0.00005, "5E-5"},
      {-0.00005, "-5E-5"},
      {1.5e-7, "1,5E-7"},
      {1.25e20, "1,25E20"},
      {std::numeric_limits<double>::denorm_min(), "4,94065645841247E-324"},
      {std::numeric_limits<double>::max(), "1,79769313486232E308"},
      // halves at the 16th digit go away from zero
      {12345678901234.25, "12345678901234.3"},
      {-12345678901234.25, "-12345678901234.3"},
      {12345678901234.249, "12345678901234.2"},
      // 9.48127120544641499577...: below the half, but its 18-digit
      // expansion 9.48127120544641500 is a half, which rounds up
      {9.481271205446415, "9.48127120544642"},
      {kNaN, "NAN"},
      {kInf, "INF"},
      {-kInf, "-INF"},
  };
  for (const auto& c : cases) {
    // The expected texts spell the scientific forms with a comma and the
    // fixed ones with a point; each is checked with its own separator.
    const std::string want = c.point;
    const char sep = want.find(',') != std::string::npos ? ',' : '.';
    EXPECT_EQ(FormatGeneral(c.value, sep), want) << "value " << c.value;
  }
}

TEST(NumFormat, GeneralFollowsTheRegionalSeparator) {
  EXPECT_EQ(FormatGeneral(0.5, ','), "0,5");
  EXPECT_EQ(FormatGeneral(0.5, '.'), "0.5");
  EXPECT_EQ(FormatGeneral(1.5e-7, '.'), "1.5E-7");
  EXPECT_EQ(FormatGeneral(7850, ','), "7850");  // no separator without a fraction
}

TEST(NumFormat, FixedCommaCases) {
  struct {
    int32_t width, decimals;
    double value;
    const char* want;
  } cases[] = {
      {10, 3, 0, "0,000"},
      {10, 3, -0.0, "0,000"},
      {10, 5, 0, "0,00000"},
      {10, 3, 0.3, "0,300"},
      {10, 5, 0.0247275, "0,02473"},
      {10, 3, 0.0625, "0,063"},  // an exact half: away from zero
      {10, 3, -0.0625, "-0,063"},
      {10, 3, 1.0005, "1,000"},  // stored as 1.000499999...
      {8, 3, -12.3456, "-12,346"},
      {8, 3, 1234567.8, "1234567,800"},                      // wider than the field: no blank
      {10, 3, 123456789012345.0625, "123456789012345,062"},  // zeros past the 18th digit
      {10, 3, 1e20, "100000000000000000000,000"},
      // 145046.91849999999976...: its 18-digit expansion ends in a half
      {10, 3, 145046.9185, "145046,919"},
      {10, 3, 0.9995, "1,000"},  // carry into a new integer digit
      {10, 3, 9.9996, "10,000"},
      {10, 3, -999.9999, "-1000,000"},
      // a negative value keeps its sign when it rounds to zero; -0 has none
      {8, 3, -0.0001, "-0,000"},
      {8, 3, -0.0004999, "-0,000"},
      {8, 3, 1e-20, "0,000"},
      {8, 3, -1e-300, "-0,000"},
      {10, 5, -0.000001, "-0,00000"},
      // the first digit alone decides just below the last decimal
      {8, 3, 0.0005, "0,001"},
      {8, 3, -0.0005, "-0,001"},
      {8, 3, 0.0004, "0,000"},
      {10, 5, 0.000005, "0,00001"},
      {10, 0, 2.5, "3"},
      {10, 3, kNaN, "NAN"},
      {10, 3, kInf, "INF"},
      {10, 5, -kInf, "-INF"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatFixedComma(c.width, c.decimals, c.value), c.want)
        << c.width << ":" << c.decimals << " of " << c.value;
}

TEST(NumFormat, FixedWidthNeverShows) {
  for (int32_t width : {0, 1, 8, 10, 30})
    EXPECT_EQ(FormatFixedComma(width, 3, 1.5), "1,500") << "width " << width;
}

}  // namespace
}  // namespace torsvit
