// SPDX-License-Identifier: MIT
// The README's table of result codes is the library's: the same functions,
// codes and texts in the same order, so a text changed on one side only
// fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "messages/codes.h"

namespace torsvit {
namespace {

struct TRow {
  std::string Function;
  int32_t Code = 0;
  std::string Text;
  bool operator==(const TRow&) const = default;
};

std::ostream& operator<<(std::ostream& os, const TRow& r) {
  return os << r.Function << " | " << r.Code << " | " << r.Text;
}

std::string Unquoted(std::string cell) {
  std::string out;
  for (char c : cell)
    if (c != '`') out += c;
  const auto from = out.find_first_not_of(' ');
  const auto to = out.find_last_not_of(' ');
  return from == std::string::npos ? "" : out.substr(from, to - from + 1);
}

// The rows of the table under "## Result codes", a blank function cell
// carrying the one above.
std::vector<TRow> ReadmeRows() {
  std::ifstream in(std::string(TORSVIT_SOURCE_DIR) + "/README.md");
  EXPECT_TRUE(in) << "README.md";
  std::vector<TRow> rows;
  std::string line, function;
  bool inSection = false;
  const std::regex row(R"(^\|([^|]*)\|([^|]*)\|(.*)\|$)");
  const std::regex number(R"((-?[0-9]+)\)?\s*$)");
  while (std::getline(in, line)) {
    if (line.rfind("## ", 0) == 0) inSection = line == "## Result codes";
    std::smatch m;
    if (!inSection || !std::regex_match(line, m, row)) continue;
    const std::string first = Unquoted(m[1]), code = Unquoted(m[2]);
    if (first == "Function" || code.find("---") != std::string::npos) continue;
    if (!first.empty()) function = first;
    std::smatch n;
    EXPECT_TRUE(std::regex_search(code, n, number)) << line;
    rows.push_back({function, n.empty() ? 0 : std::stoi(n[1]), Unquoted(m[3])});
  }
  return rows;
}

TEST(CodeTexts, TheReadmesTableIsTheLibrarys) {
  std::vector<TRow> library;
  for (const TCodeText& t : CodeTexts())
    library.push_back({CodeFunctionName(t.Function), t.Code, t.Text});
  EXPECT_EQ(ReadmeRows(), library);
}

TEST(CodeTexts, EachFunctionGivesEachCodeOneText) {
  for (const TCodeText& t : CodeTexts()) {
    int seen = 0;
    for (const TCodeText& u : CodeTexts()) seen += u.Function == t.Function && u.Code == t.Code;
    EXPECT_EQ(seen, 1) << CodeFunctionName(t.Function) << " " << t.Code;
    EXPECT_STREQ(CodeText(t.Function, t.Code), t.Text);
  }
  EXPECT_EQ(CodeText(TCodeFunction::Verify, 1), nullptr);  // ECTQNVERIFY never answers 1
}

}  // namespace
}  // namespace torsvit
