// SPDX-License-Identifier: MIT
// The dBase reader: field positions and names, the number filter, the walk,
// damaged files, and one read of a table file per call.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <filesystem>
#include <limits>
#include <random>
#include <string>

#ifdef __linux__
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include "materials/dbase.h"
#include "support/dbf_builder.h"
#include "support/test_platform.h"

namespace torsvit {
namespace {

using test::DbfBytes;
using test::TDbfField;

std::shared_ptr<const std::vector<unsigned char>> Image(const std::string& bytes) {
  return std::make_shared<const std::vector<unsigned char>>(bytes.begin(), bytes.end());
}

// A one-field character table, one record per text: the number filter sees
// the texts exactly as given.
std::string TextsTable(const std::vector<std::string>& texts, uint8_t width = 10) {
  std::vector<std::vector<std::string>> rows;
  for (const auto& t : texts) rows.push_back({t});
  return DbfBytes({{"V", 'C', width, 0}}, rows);
}

// What a table whose open failed must look like: nothing to read, and
// every operation harmless.
void ExpectInert(TDbfTable& t) {
  EXPECT_FALSE(t.IsOpen);
  EXPECT_EQ(t.RecordCount, 0);
  EXPECT_EQ(t.FieldCount, 0);
  DbfGoTo(t, 1);
  DbfLocate(t, "DPR", 0.5);
  EXPECT_EQ(t.RecNo, 0);
  EXPECT_EQ(DbfFieldText(t, "DPR"), "");
  EXPECT_EQ(DbfFieldNumber(t, "DPR"), 0);
  DbfClose(t);
  EXPECT_EQ(DbfFieldNumber(t, "DPR"), 0);
}

TEST(Dbase, HeaderAndFieldPositionsFollowTheLengths) {
  auto bytes =
      DbfBytes({{"DPR", 'N', 6, 2}, {"RM", 'N', 6, 0}}, {{"0.50", "2300"}, {"0.56", "2250"}});
  // Data addresses that point anywhere must not move the fields.
  test::PutU32(bytes, 32 + 12, 0xDEADBEEF);
  test::PutU32(bytes, 64 + 12, 7);
  // Record 2 from byte 97 + 13 on: the RM text is its bytes 7 to 12.
  bytes.replace(97 + 13 + 7, 6, "123456");
  TDbfTable t;
  ASSERT_TRUE(DbfOpenImage(t, Image(bytes)));
  EXPECT_EQ(t.HeaderLength, 97);
  EXPECT_EQ(t.FieldCount, 2);
  EXPECT_EQ(t.RecordLength, 13);
  EXPECT_EQ(t.RecordCount, 2);
  EXPECT_EQ(t.RecNo, 1);
  EXPECT_EQ(DbfFieldText(t, "DPR"), "  0.50");
  EXPECT_EQ(DbfFieldText(t, "RM"), "  2300");
  DbfGoTo(t, 2);
  EXPECT_EQ(t.RecNo, 2);
  EXPECT_EQ(DbfFieldText(t, "RM"), "123456");
  EXPECT_EQ(DbfFieldNumber(t, "DPR"), 0.56);
}

TEST(Dbase, NamesMatchExactlyAndElevenLettersNeverMatch) {
  auto bytes = DbfBytes({{"dpr", 'N', 3, 0},
                         {"DPRX", 'N', 3, 0},
                         {"ABCDEFGHIJK", 'N', 3, 0},
                         {"ABCDEFGHIJ", 'N', 3, 0},
                         {"RM", 'N', 3, 0},
                         {"RM", 'N', 3, 0},
                         {"B_2", 'N', 3, 0}},
                        {{"1", "2", "3", "4", "5", "6", "7"}});
  // "RM" followed by a byte that is no name character, then letters: the
  // name ends at that byte.
  bytes[32 + 4 * 32 + 2] = '\x01';
  bytes[32 + 4 * 32 + 3] = 'Q';
  TDbfTable t;
  ASSERT_TRUE(DbfOpenImage(t, Image(bytes)));
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"DPR", ""},   {"dpr", "  1"}, {"DPRX", "  2"}, {"ABCDEFGHIJK", ""}, {"ABCDEFGHIJ", "  4"},
      {"RM", "  5"}, {"RMQ", ""},    {"B_2", "  7"},  {"DP", ""},          {"ABCDEFGHIJKL", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DbfFieldText(t, c.name), c.text) << c.name;
  EXPECT_EQ(DbfFieldNumber(t, "DPR"), 0);
}

TEST(Dbase, NameCharacters) {
  for (int c = 0; c < 256; ++c) {
    const bool expected =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    EXPECT_EQ(IsNameChar(static_cast<unsigned char>(c)), expected) << c;
  }
}

TEST(Dbase, NumberFilterAndMalformedNumbers) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"   12.5", 12.5}, {" 1,25", 1.25},   {"1 860", 1860}, {"  1.2E3", 1.23}, {" 0,56", 0.56},
      {"", 0},           {"      ", 0},     {"-0.5", -0.5},  {"+5", 5},         {".5", 0.5},
      {"5.", 5},         {"1.2.3", 1.2},    {"1,2.3", 1.2},  {"12-3", 12},      {"-", 0},
      {"+", 0},          {".", 0},          {"+-5", 0},      {"abc", 0},        {"0x1A", 1},
      {"1e-5", 1},       {"  -.25", -0.25}, {"0.1", 0.1},    {"2300", 2300},
  };
  std::vector<std::string> texts;
  for (const auto& c : cases) texts.push_back(c.text);
  TDbfTable t;
  ASSERT_TRUE(DbfOpenImage(t, Image(TextsTable(texts))));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    DbfGoTo(t, static_cast<int32_t>(i + 1));
    EXPECT_EQ(DbfFieldNumber(t, "V"), cases[i].value) << '"' << cases[i].text << '"';
  }
  // A digit run far beyond a double's precision still reads correctly
  // rounded.
  ASSERT_TRUE(DbfOpenImage(t, Image(TextsTable({"0.1000000000000000055511151231257827"}, 40))));
  EXPECT_EQ(DbfFieldNumber(t, "V"), 0.1);
}

// Short decimals take a quick way to their double; it must land on exactly
// the double the full conversion gives, also at its limits (15 significant
// digits, 22 decimals) and just beyond them.
TEST(Dbase, ShortDecimalsReadExactlyAsTheFullConversion) {
  std::vector<std::string> texts = {"0.1",
                                    "2.675",
                                    "0.0005",
                                    "16.00",
                                    "-0.0",
                                    "000123.4500",
                                    "123456789012345",
                                    "1234567890123456",
                                    "9007199254740993",
                                    "0.30000000000000004",
                                    "0.0000000000000000000001",
                                    "0.00000000000000000000001",
                                    "999999999999999.9",
                                    "4.35",
                                    "1e5"};
  // Random decimals of 1 to 18 digits with 0 to 24 of them after the point.
  std::mt19937 random(8);
  for (int i = 0; i < 5000; ++i) {
    const int digits = 1 + static_cast<int>(random() % 18);
    const int decimals = static_cast<int>(random() % 25);
    // Zeros in front where the point goes before the first digit.
    std::string all(static_cast<std::size_t>(std::max(0, decimals - digits + 1)), '0');
    for (int k = 0; k < digits; ++k) all += static_cast<char>('0' + random() % 10);
    const std::size_t point = all.size() - static_cast<std::size_t>(decimals);
    texts.push_back(decimals == 0 ? all : all.substr(0, point) + "." + all.substr(point));
  }
  for (const auto& text : texts) {
    // The reference: the standard conversion of the longest number prefix.
    double expected = 0;
    const char* end = text.data() + text.size();
    const bool negative = text[0] == '-';
    std::from_chars(text.data() + (negative ? 1 : 0), end, expected, std::chars_format::fixed);
    if (negative) expected = -expected;
    const double got = DecimalPrefixValue(text);
    EXPECT_EQ(got, expected) << text;
    EXPECT_EQ(std::signbit(got), std::signbit(expected)) << text;
  }
}

// A field's text is read at once when it has the shape of a number; any
// text must still read as the filter and DecimalPrefixValue read it.
TEST(Dbase, FieldTextsOfEveryShapeReadAsTheFilterReadsThem) {
  std::mt19937 random(1251);
  const char pieces[] = " +-.,0123456789x";
  std::vector<std::string> texts = {"  12.50",
                                    "-0.5 ",
                                    " +3",
                                    "1 860",
                                    "  ,5",
                                    "- 5",
                                    "5-",
                                    "0000000000000012.5",
                                    "1234567890123456",
                                    " 99999999999999.9"};
  for (int i = 0; i < 20000; ++i) {
    // Mostly blanks and digits around one point, now and then anything.
    std::string t;
    const auto length = random() % 12;
    for (std::size_t k = 0; k < length; ++k)
      t += random() % 4 == 0 ? pieces[random() % (sizeof pieces - 1)]
                             : "  0123456789"[random() % 12];
    texts.push_back(t);
  }
  TDbfTable t;
  ASSERT_TRUE(DbfOpenImage(t, Image(TextsTable(texts, 20))));
  for (std::size_t i = 0; i < texts.size(); ++i) {
    std::string kept;
    for (char c : texts[i]) {
      if (c == ',') c = '.';
      if (c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9')) kept += c;
    }
    DbfGoTo(t, static_cast<int32_t>(i + 1));
    const double got = DbfFieldNumber(t, "V");
    EXPECT_EQ(got, DecimalPrefixValue(kept)) << '"' << texts[i] << '"';
    EXPECT_EQ(std::signbit(got), std::signbit(DecimalPrefixValue(kept))) << '"' << texts[i] << '"';
  }
}

// The decimals a column notes for a field: those of a plain decimal of up
// to 15 digits between blanks, -1 for any other text.
int ExpectedPlaces(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  int digits = 0, decimals = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) ++digits;
  if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) ++decimals;
  }
  while (i < text.size() && text[i] == ' ') ++i;
  return i == text.size() && digits + decimals <= 15 ? decimals : -1;
}

// A column reads its short fields several bytes at a time: every text, of
// every width up to past that word and next to the end of the file, must
// read as the record walk reads it, to the sign of a zero, with the
// decimals it was written with.
TEST(Dbase, ColumnReadsEveryFieldTextAsTheRecordWalk) {
  test::TTempDir dir;
  test::TTestLib lib(dir.DirString());
  lib.State.LibDir = dir.DirString();
  std::mt19937 random(1104);
  const char pieces[] = " +-.,0123456789x\xA0\xB0";
  for (uint8_t width = 1; width <= 10; ++width) {
    SCOPED_TRACE(static_cast<int>(width));
    std::vector<std::string> texts = {"", std::string(width, ' '), std::string(width, '9')};
    for (int i = 0; i < 3000; ++i) {
      std::string t;
      const auto length = random() % (width + 1u);
      for (std::size_t k = 0; k < length; ++k)
        t += random() % 5 == 0 ? pieces[random() % (sizeof pieces - 1)]
                               : "  .0123456789"[random() % 13];
      texts.push_back(t);
    }
    // Appended piece by piece: g++ 12 at -O3 warns falsely (-Wrestrict) on
    // a literal plus a temporary string.
    std::string file = "w";
    file.append(std::to_string(width)).append(".DBF");
    const std::string bytes = TextsTable(texts, width);
    test::WriteTable(dir.Path(), file, bytes);
    BeginCall(lib.State);
    TDbfColumn& column = DbfCallColumn(lib.State, file, "V");
    TDbfTable t;
    ASSERT_TRUE(DbfOpenImage(t, Image(bytes)));
    ASSERT_EQ(column.Held, static_cast<int32_t>(texts.size()));
    for (int32_t n = 1; n <= column.Held; ++n) {
      const std::string& text = texts[static_cast<std::size_t>(n - 1)];
      DbfGoTo(t, n);
      const double want = DbfFieldNumber(t, "V");
      const double got = DbfColumnNumber(column, n);
      EXPECT_EQ(got, want) << '"' << text << '"';
      EXPECT_EQ(std::signbit(got), std::signbit(want)) << '"' << text << '"';
      EXPECT_EQ(column.Places[static_cast<std::size_t>(n - 1)], ExpectedPlaces(text))
          << '"' << text << '"';
    }
  }
}

// The numbers a call keeps of a table are those that DbfGoTo and
// DbfFieldNumber read record by record, and the record the column walk
// stops on holds what DbfLocate leaves current, in every kind of table.
TEST(Dbase, ColumnReadsWhatTheRecordWalkReads) {
  test::TTempDir dir;
  test::TTestLib lib(dir.DirString());
  lib.State.LibDir = dir.DirString();
  const std::vector<std::pair<double, double>> rows = {
      {0.5, 2300}, {0.56, 2250}, {0.6, 2200}, {0.6, 2190}, {0.63, 2150}};
  auto overCounted = test::DprRmTable(rows).substr(0, 97 + 3 * 13 + 4);
  test::PutU32(overCounted, test::kDbfRecordCountAt, 9);
  const struct {
    const char* file;
    std::string bytes;  // empty: no file
  } tables[] = {{"rising.DBF", test::DprRmTable(rows)},
                {"falling.DBF", test::DprRmTable({{0.7, 1}, {0.5, 2}, {0.9, 3}})},
                {"overcounted.DBF", overCounted},
                {"empty.DBF", test::DprRmTable({})},
                {"missing.DBF", ""}};
  const double values[] = {-1,
                           0,
                           0.1,
                           0.5,
                           0.55,
                           0.56,
                           0.6,
                           0.62,
                           0.63,
                           0.7,
                           0.8,
                           5,
                           std::numeric_limits<double>::quiet_NaN()};
  for (const auto& table : tables) {
    SCOPED_TRACE(table.file);
    if (!table.bytes.empty()) test::WriteTable(dir.Path(), table.file, table.bytes);
    BeginCall(lib.State);
    TDbfTable t;
    const bool opened = DbfOpen(lib.State, t, lib.State.LibDir + table.file);
    TDbfColumn& dpr = DbfCallColumn(lib.State, table.file, "DPR");
    TDbfColumn& rm = DbfCallColumn(lib.State, table.file, "RM");
    EXPECT_EQ(dpr.Opened, opened);
    EXPECT_EQ(&DbfCallColumn(lib.State, table.file, "DPR"), &dpr);  // made once per call
    for (int32_t n = 1; n <= t.RecordCount; ++n) {
      DbfGoTo(t, n);
      EXPECT_EQ(DbfColumnNumber(dpr, n), DbfFieldNumber(t, "DPR")) << n;
      EXPECT_EQ(DbfColumnNumber(rm, n), DbfFieldNumber(t, "RM")) << n;
    }
    for (const double v : values) {
      DbfLocate(t, "DPR", v);
      const int32_t at = DbfColumnLocate(dpr, v);
      if (t.RecordCount > 0) {
        EXPECT_EQ(at, t.RecNo) << v;
      }
      EXPECT_EQ(DbfColumnNumber(rm, at), DbfFieldNumber(t, "RM")) << v;
    }
    DbfClose(t);
  }
  // Both tables were read once in each call, the missing one tried once.
  EXPECT_EQ(lib.Platform.Reads, 5);
}

// A search locates one diameter after another in the same call, and the
// column halves what it has seen rising: every answer must still be where
// DbfLocate stops, on rising tables and on tables that fall somewhere.
TEST(Dbase, ColumnLocatesInTurnWhereTheRecordWalkStops) {
  test::TTempDir dir;
  test::TTestLib lib(dir.DirString());
  lib.State.LibDir = dir.DirString();
  std::mt19937 random(8);
  const auto uniform = [&](double from, double to) {
    return std::uniform_real_distribution<double>(from, to)(random);
  };
  for (int table = 0; table < 200; ++table) {
    std::vector<std::pair<double, double>> rows;
    double d = uniform(0, 1);
    const auto count = static_cast<std::size_t>(random() % 30);
    for (std::size_t i = 0; i < count; ++i) {
      d += random() % 8 == 0 ? uniform(-1, 0) : uniform(0, 0.5);  // now and then a fall
      rows.push_back({std::round(d * 1000) / 1000, static_cast<double>(i + 1)});
    }
    auto bytes = test::DprRmTable(rows);
    if (random() % 5 == 0) test::PutU32(bytes, test::kDbfRecordCountAt, 100);
    test::WriteTable(dir.Path(), "t.DBF", bytes);
    BeginCall(lib.State);
    TDbfTable t;
    // No records and a header that counts some: refused, read as none.
    const bool opened = DbfOpen(lib.State, t, lib.State.LibDir + "t.DBF");
    EXPECT_TRUE(opened || rows.empty());
    TDbfColumn& dpr = DbfCallColumn(lib.State, "t.DBF", "DPR");
    TDbfColumn& rm = DbfCallColumn(lib.State, "t.DBF", "RM");
    for (int query = 0; query < 30; ++query) {
      // Often a diameter of the table itself, where "not below" decides.
      const double v = !rows.empty() && random() % 2 == 0 ? rows[random() % rows.size()].first
                                                          : uniform(-0.5, d + 0.5);
      DbfLocate(t, "DPR", v);
      const int32_t at = DbfColumnLocate(dpr, v);
      if (t.RecordCount > 0) {
        EXPECT_EQ(at, t.RecNo) << table << " " << v;
      }
      EXPECT_EQ(DbfColumnNumber(rm, at), DbfFieldNumber(t, "RM")) << table << " " << v;
    }
  }
}

// A host may run with any C locale, also one whose decimal separator is a
// comma; the tables still read the same.
TEST(Dbase, NumbersDoNotDependOnTheCLocale) {
  const std::string before = std::setlocale(LC_ALL, nullptr);
  const char* comma = nullptr;
  for (const char* name : {"de_DE.UTF-8", "de_DE", "ru_RU.UTF-8", "German_Germany.1252", "Russian"})
    if (std::setlocale(LC_ALL, name) && *std::localeconv()->decimal_point == ',') {
      comma = name;
      break;
    }
  if (comma == nullptr) GTEST_SKIP() << "no locale with a decimal comma on this machine";
  TDbfTable t;
  const bool opened = DbfOpenImage(t, Image(TextsTable({" 0.56", " 1,25", "2300"})));
  double values[3] = {};
  for (int32_t n = 1; n <= 3; ++n) {
    DbfGoTo(t, n);
    values[n - 1] = DbfFieldNumber(t, "V");
  }
  std::setlocale(LC_ALL, before.c_str());
  ASSERT_TRUE(opened);
  EXPECT_EQ(values[0], 0.56) << comma;
  EXPECT_EQ(values[1], 1.25) << comma;
  EXPECT_EQ(values[2], 2300) << comma;
}

TEST(Dbase, LocateOnRisingValuesAndDeletedRecords) {
  test::TDbfOptions deleted;
  deleted.DeletedRecords = {3};
  TDbfTable t;
  ASSERT_TRUE(DbfOpenImage(t, Image(test::CatalogueTable({0.5, 0.56, 0.6, 0.63}, deleted))));
  const struct {
    double value;
    int32_t recNo;
  } cases[] = {{0.58, 3}, {0.56, 2}, {0.1, 1}, {0.7, 4}, {0.6, 3}, {0.63, 4}, {-1, 1}};
  for (const auto& c : cases) {
    DbfGoTo(t, 2);
    DbfLocate(t, "DPR", c.value);
    EXPECT_EQ(t.RecNo, c.recNo) << c.value;
  }
  DbfLocate(t, "DPR", 0.58);
  EXPECT_EQ(t.RecordBuffer[0], '*');
  EXPECT_EQ(DbfFieldNumber(t, "DPR"), 0.6);
  // A missing field reads 0 everywhere: the walk stops at once for any
  // value up to 0 and otherwise ends on the last record.
  DbfLocate(t, "RM", 0.5);
  EXPECT_EQ(t.RecNo, 4);
  DbfLocate(t, "RM", 0);
  EXPECT_EQ(t.RecNo, 1);
}

TEST(Dbase, GoToOutOfRangeKeepsTheCurrentRecord) {
  TDbfTable t;
  ASSERT_TRUE(DbfOpenImage(t, Image(test::CatalogueTable({0.5, 0.56, 0.6}))));
  DbfGoTo(t, 2);
  for (int32_t n : {0, -1, 4, INT32_MIN, INT32_MAX}) {
    DbfGoTo(t, n);
    EXPECT_EQ(t.RecNo, 2) << n;
    EXPECT_EQ(DbfFieldNumber(t, "DPR"), 0.56) << n;
  }
}

TEST(Dbase, TableWithoutRecordsReadsBlanks) {
  TDbfTable t;
  ASSERT_TRUE(DbfOpenImage(t, Image(test::DprRmTable({}))));
  EXPECT_TRUE(t.IsOpen);
  EXPECT_EQ(t.RecordCount, 0);
  EXPECT_EQ(t.RecNo, 1);
  EXPECT_EQ(DbfFieldText(t, "RM"), "      ");
  DbfLocate(t, "DPR", 1);
  EXPECT_EQ(t.RecNo, 1);
  EXPECT_EQ(DbfFieldNumber(t, "RM"), 0);
}

// Headers the handle cannot hold and files cut short are refused as a
// failed open, never read past their end.
TEST(Dbase, CorruptHeadersAndTruncatedFilesFailToOpen) {
  const std::string good = test::DprRmTable({{0.5, 2300}, {0.56, 2250}});
  const auto patched16 = [&](std::size_t at, uint16_t v) {
    auto b = good;
    test::PutU16(b, at, v);
    return b;
  };
  const auto patched32 = [&](std::size_t at, uint32_t v) {
    auto b = good;
    test::PutU32(b, at, v);
    return b;
  };
  auto fieldsTooLong = good;
  fieldsTooLong[32 + 32 + 16] = 7;  // 6 + 7 > 13 − 1
  std::vector<TDbfField> fifty(50, TDbfField{"F", 'N', 1, 0});
  std::vector<TDbfField> fiftyOne(51, TDbfField{"F", 'N', 1, 0});
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty file", ""},
      {"shorter than the header", good.substr(0, 31)},
      {"HeaderLength below 32", patched16(test::kDbfHeaderLengthAt, 31)},
      {"HeaderLength 0", patched16(test::kDbfHeaderLengthAt, 0)},
      {"RecordLength 0", patched16(test::kDbfRecordLengthAt, 0)},
      {"negative RecordCount", patched32(test::kDbfRecordCountAt, 0xFFFFFFFF)},
      {"field lengths beyond the record", fieldsTooLong},
      {"fields filling the deletion flag too", patched16(test::kDbfRecordLengthAt, 12)},
      {"51 descriptors", DbfBytes(fiftyOne, {})},
      {"HeaderLength implying 51 descriptors", patched16(test::kDbfHeaderLengthAt, 32 + 51 * 32)},
      {"ends inside the descriptors", good.substr(0, 32 + 40)},
      {"header counts descriptors the file lacks", patched16(test::kDbfHeaderLengthAt, 1000)},
      {"ends inside record 1", good.substr(0, 97 + 12)},
      {"ends before record 1", good.substr(0, 97)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TDbfTable t;
    EXPECT_FALSE(DbfOpenImage(t, Image(c.bytes)));
    ExpectInert(t);
  }
  TDbfTable t;
  EXPECT_FALSE(DbfOpenImage(t, nullptr));
  ExpectInert(t);
  // The limits themselves are accepted.
  EXPECT_TRUE(DbfOpenImage(t, Image(DbfBytes(fifty, {}))));
  EXPECT_EQ(t.FieldCount, 50);
  EXPECT_TRUE(DbfOpenImage(t, Image(good.substr(0, 97 + 13))));  // record 1 whole, no more
  EXPECT_TRUE(DbfOpenImage(t, Image(patched16(test::kDbfRecordLengthAt, 14))));
}

// A record the header counts but the file does not hold in full reads as
// blanks, not as the cut text (which would be a different number).
TEST(Dbase, RecordsBeyondTheFileReadAsBlanks) {
  const std::string full = test::DprRmTable({{0.5, 2300}, {0.56, 2250}, {0.6, 2200}});
  auto bytes = full.substr(0, 97 + 2 * 13 + 5);  // record 3 cut after "  0.6"
  test::PutU32(bytes, test::kDbfRecordCountAt, 5);
  TDbfTable t;
  ASSERT_TRUE(DbfOpenImage(t, Image(bytes)));
  EXPECT_EQ(t.RecordCount, 5);
  const struct {
    int32_t n;
    std::string dpr;
  } cases[] = {{2, " 0.560"}, {3, "      "}, {1, " 0.500"}, {5, "      "}, {2, " 0.560"}};
  for (const auto& c : cases) {
    DbfGoTo(t, c.n);
    EXPECT_EQ(t.RecNo, c.n);
    EXPECT_EQ(DbfFieldText(t, "DPR"), c.dpr) << c.n;
  }
  DbfLocate(t, "DPR", 0.58);
  EXPECT_EQ(t.RecNo, 5);
  EXPECT_EQ(DbfFieldNumber(t, "RM"), 0);
  EXPECT_EQ(DbfHeldCount(t), 2);
}

// A header may count far more records than the file holds; walking them
// must cost what the file holds. Counted this way, a walk that visited
// every record would run for many minutes.
TEST(Dbase, HugeRecordCountOnAShortFileWalksOnlyWhatIsThere) {
  auto bytes = test::DprRmTable({{0.5, 2300}, {0.56, 2250}});
  test::PutU32(bytes, test::kDbfRecordCountAt, INT32_MAX);
  TDbfTable t;
  ASSERT_TRUE(DbfOpenImage(t, Image(bytes)));
  EXPECT_EQ(t.RecordCount, INT32_MAX);
  EXPECT_EQ(DbfHeldCount(t), 2);
  const struct {
    double value;
    int32_t recNo;
    double rm;
  } cases[] = {{0.56, 2, 2250}, {0.1, 1, 2300}, {0.58, INT32_MAX, 0}, {0, 1, 2300}};
  for (const auto& c : cases) {
    DbfLocate(t, "DPR", c.value);
    EXPECT_EQ(t.RecNo, c.recNo) << c.value;
    EXPECT_EQ(DbfFieldNumber(t, "RM"), c.rm) << c.value;
  }
  // Records past the end stop a walk for a value up to 0: the first of
  // them, as any later one would.
  DbfLocate(t, "RM", 0);
  EXPECT_EQ(t.RecNo, 1);
  DbfLocate(t, "NONE", 0);
  EXPECT_EQ(t.RecNo, 1);
  DbfLocate(t, "NONE", 1);
  EXPECT_EQ(t.RecNo, INT32_MAX);
  DbfClose(t);
  EXPECT_EQ(DbfHeldCount(t), 0);
}

TEST(Dbase, FileIsReadOncePerCall) {
  test::TTempDir dir;
  test::TTestLib lib(dir.DirString());
  const auto path = test::WriteTable(dir.Path(), "spces001.DBF", test::CatalogueTable({0.5, 0.6}));
  const auto missing = test::Utf8Path(dir / "spces009.DBF");
  for (int i = 0; i < 3; ++i) {
    TDbfTable t;
    ASSERT_TRUE(DbfOpen(lib.State, t, test::Utf8Path(path)));
    EXPECT_EQ(t.TablePath, test::Utf8Path(path));
    DbfLocate(t, "DPR", 0.6);
    EXPECT_EQ(t.RecNo, 2);
    DbfClose(t);
    TDbfTable m;
    EXPECT_FALSE(DbfOpen(lib.State, m, missing));
    ExpectInert(m);
  }
  EXPECT_EQ(lib.Platform.Reads, 2);

  // The next call sees the table as it is then.
  test::WriteTable(dir.Path(), "spces001.DBF", test::CatalogueTable({0.7}));
  test::WriteTable(dir.Path(), "spces009.DBF", test::CatalogueTable({0.8}));
  BeginCall(lib.State);
  TDbfTable t, m;
  ASSERT_TRUE(DbfOpen(lib.State, t, test::Utf8Path(path)));
  ASSERT_TRUE(DbfOpen(lib.State, m, missing));
  EXPECT_EQ(DbfFieldNumber(t, "DPR"), 0.7);
  EXPECT_EQ(DbfFieldNumber(m, "DPR"), 0.8);
  EXPECT_EQ(lib.Platform.Reads, 4);
}

#ifdef __linux__
// Root may write a file whatever its mode bits say, but not one marked
// immutable (where the file system and the container allow the mark).
bool SetImmutable(const std::filesystem::path& p, bool on) {
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return ok;
}

bool OpensForWriting(const std::filesystem::path& p) {
  const int fd = ::open(p.c_str(), O_RDWR | O_CLOEXEC);
  if (fd >= 0) ::close(fd);
  return fd >= 0;
}
#endif

// Installed tables may be read-only (a read-only folder or medium); they
// must still open.
TEST(Dbase, ReadOnlyTableOpens) {
  test::TTempDir dir;
  test::TTestLib lib(dir.DirString());
  const auto path = test::WriteTable(dir.Path(), "spces000.DBF", test::CatalogueTable({0.5}));
  namespace fs = std::filesystem;
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
#ifdef __linux__
  const bool immutable = SetImmutable(path, true);
  const bool writable = OpensForWriting(path);
#else
  const bool immutable = false, writable = false;
#endif
  fs::permissions(dir.Path(), fs::perms::owner_read | fs::perms::owner_exec);
  TDbfTable t;
  const bool opened = DbfOpen(lib.State, t, test::Utf8Path(path));
  const double dpr = DbfFieldNumber(t, "DPR");
  fs::permissions(dir.Path(), fs::perms::owner_all);
#ifdef __linux__
  if (immutable) SetImmutable(path, false);
#endif
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  if (writable) GTEST_SKIP() << "no way to make a file unwritable for this user here";
  EXPECT_TRUE(opened);
  EXPECT_EQ(dpr, 0.5);
  (void)immutable;
}

}  // namespace
}  // namespace torsvit
