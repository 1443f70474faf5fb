// SPDX-License-Identifier: MIT
// Message texts: the "||" line breaks, the Windows-1251 texts and their
// conversion for display, and one box per call for one missing table.
#include <gtest/gtest.h>

#include "messages/messages.h"
#include "support/test_platform.h"
#include "text/cp1251.h"

namespace torsvit {
namespace {

TEST(Messages, ConvertMessageText) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"a||b", "a\r\nb"},
      {"a\r\nb", "a\r\nb"},
      {"|||", "\r\n|"},
      {"||||", "\r\n\r\n"},
      {"", ""},
      {"a\rb\nc", "a\rb\nc"},
      {"x||y\r\nz", "x\r\ny\r\nz"},
  };
  for (const auto& c : cases) EXPECT_EQ(ConvertMessageText(c.in), c.out) << c.in;
}

TEST(Messages, ReplaceAllLeftToRightWithoutRescanning) {
  EXPECT_EQ(ReplaceAll("aaa", "aa", "b"), "ba");
  EXPECT_EQ(ReplaceAll("abab", "ab", "abab"), "abababab");
  EXPECT_EQ(ReplaceAll("Aa", "a", "x"), "Ax");
  EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
}

TEST(Messages, TextsReadRightInUtf8) {
  EXPECT_EQ(MessageText(kMsgCaption), "TORSIVA");
  EXPECT_EQ(Cp1251ToUtf8(MessageText(kMsgNoCatalogue)), "База SPCES000.DBF не доступна");
  EXPECT_EQ(Cp1251ToUtf8(MessageText(kMsgNoTable)), "База %s не доступна");
  EXPECT_EQ(Cp1251ToUtf8(TableMissingText("SPCES001.DBF")), "База SPCES001.DBF не доступна");
  EXPECT_EQ(Cp1251ToUtf8(TableMissingText("")), "База  не доступна");
  EXPECT_EQ(MessageText(1), "");
}

TEST(Messages, Cp1251BothWays) {
  const std::string names[] = {"Проволока Б-2А-П", "51ХФА-Ш", "65Г", "ёЁ№€‚ї", "plain"};
  for (const auto& utf8 : names) {
    const auto bytes = Utf8ToCp1251(utf8);
    ASSERT_TRUE(bytes) << utf8;
    EXPECT_EQ(Cp1251ToUtf8(*bytes), utf8);
  }
  EXPECT_EQ(*Utf8ToCp1251("51ХФА-Ш"), "51\xD5\xD4\xC0-\xD8");
  EXPECT_FALSE(Utf8ToCp1251("日本"));          // no Windows-1251 form
  EXPECT_FALSE(Utf8ToCp1251("\xC3"));          // cut sequence
  EXPECT_FALSE(Utf8ToCp1251("\xC0\xAF"));      // overlong
  EXPECT_FALSE(Utf8ToCp1251("\xEF\xBF\xBD"));  // U+FFFD stands for no byte
  for (int b = 0; b < 256; ++b) {
    if (b == 0x98) continue;
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(*Utf8ToCp1251(Cp1251ToUtf8(one)), one) << b;
  }
}

TEST(Messages, SameWarningShownOncePerCall) {
  test::TTestLib lib;
  WarningBox(lib.State, "TORSIVA", "x", kWarningBoxFlags);
  WarningBox(lib.State, "TORSIVA", "x", kWarningBoxFlags);
  PlainMessage(lib.State, "y");
  PlainMessage(lib.State, "y");
  PlainMessage(lib.State, "x");
  ASSERT_EQ(lib.Platform.Shown.size(), 3u);
  EXPECT_EQ(lib.Platform.Shown[0], (test::TShown{"TORSIVA", "x", 48}));
  EXPECT_EQ(lib.Platform.Shown[1], (test::TShown{"", "y", -1}));
  EXPECT_EQ(lib.Platform.Shown[2], (test::TShown{"", "x", -1}));
  BeginCall(lib.State);  // the next call shows it again
  PlainMessage(lib.State, "y");
  EXPECT_EQ(lib.Platform.Shown.size(), 4u);
}

}  // namespace
}  // namespace torsvit
