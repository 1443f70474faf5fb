// SPDX-License-Identifier: MIT
// Writes the shipped default tables spces000.DBF to spces004.DBF from their
// CSV sources:
//
//   torsvit_make_tables <csv folder> <output folder>
//
// The numbers are carried over as decimal text (padded to the field's
// decimals), never through a double, so each figure in a table is exactly
// the figure in its source. The date in the header is fixed, so the same
// sources always give the same bytes.
#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "dbf_write.h"

namespace {

using torsvit::dbf::TDbfField;

struct TShippedTable {
  const char* File;
  const char* Source;
  std::vector<TDbfField> Fields;
};

// Diameters in millimetres to hundredths, strengths in whole N/mm².
const TDbfField kDpr{"DPR", 'N', 6, 2};
const TDbfField kRm{"RM", 'N', 6, 0};

const TShippedTable kTables[] = {
    {"spces000.DBF", "catalogue.csv", {kDpr}},
    {"spces001.DBF", "strength_general.csv", {kDpr, kRm}},
    {"spces002.DBF", "strength_b2.csv", {kDpr, kRm}},
    {"spces003.DBF", "strength_b2a.csv", {kDpr, kRm}},
    {"spces004.DBF", "strength_51hfa.csv", {kDpr, kRm}},
};

std::vector<std::string> SplitCells(const std::string& line) {
  std::vector<std::string> cells;
  std::stringstream in(line);
  for (std::string cell; std::getline(in, cell, ',');) cells.push_back(cell);
  if (!line.empty() && line.back() == ',') cells.emplace_back();
  return cells;
}

// A plain unsigned decimal ("2370", "0.14") written with exactly the
// field's decimals. More fraction digits than the field keeps would change
// the figure, so they are refused unless they are zeros.
std::string FieldText(const TDbfField& f, const std::string& cell, const std::string& where) {
  const std::size_t point = cell.find('.');
  const std::string whole = cell.substr(0, point);
  std::string fraction = point == std::string::npos ? "" : cell.substr(point + 1);
  const auto digitsOnly = [](const std::string& s) {
    return s.find_first_not_of("0123456789") == std::string::npos;
  };
  if (whole.empty() || !digitsOnly(whole) || !digitsOnly(fraction) ||
      (point != std::string::npos && fraction.empty()))
    throw std::runtime_error(where + ": \"" + cell + "\" is not a plain decimal number");
  while (fraction.size() > f.Decimals && fraction.back() == '0') fraction.pop_back();
  if (fraction.size() > f.Decimals)
    throw std::runtime_error(where + ": \"" + cell + "\" has more decimals than field " + f.Name);
  fraction.resize(f.Decimals, '0');
  std::string text = whole;
  if (f.Decimals > 0) text += "." + fraction;
  if (text.size() > f.Length)
    throw std::runtime_error(where + ": \"" + cell + "\" is too wide for field " + f.Name);
  return text;
}

// The lookups walk the tables in file order and stop at the first diameter
// that reaches the one sought, so diameters must rise strictly.
double Value(const std::string& text) {
  const std::size_t from = text.find_first_not_of(' ');
  double v = 0;
  std::from_chars(text.data() + from, text.data() + text.size(), v);
  return v;
}

void CheckRising(const std::vector<std::vector<std::string>>& rows, const std::string& source) {
  for (std::size_t r = 1; r < rows.size(); ++r)
    if (Value(rows[r][0]) <= Value(rows[r - 1][0]))
      throw std::runtime_error(source + ": DPR does not rise at data row " + std::to_string(r + 1));
}

std::string BuildTable(const TShippedTable& t, const std::filesystem::path& csvDir) {
  const auto path = csvDir / t.Source;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path.string() + ": cannot be read");
  std::string line;
  std::vector<std::vector<std::string>> rows;
  for (int lineNo = 1; std::getline(in, line); ++lineNo) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string where = std::string(t.Source) + " line " + std::to_string(lineNo);
    const auto cells = SplitCells(line);
    if (lineNo == 1) {
      std::vector<std::string> names;
      for (const auto& f : t.Fields) names.push_back(f.Name);
      if (cells != names) throw std::runtime_error(where + ": header does not name the fields");
      continue;
    }
    if (line.empty()) continue;
    if (cells.size() != t.Fields.size())
      throw std::runtime_error(where + ": expected " + std::to_string(t.Fields.size()) + " cells");
    std::vector<std::string> row;
    for (std::size_t i = 0; i < cells.size(); ++i)
      row.push_back(FieldText(t.Fields[i], cells[i], where));
    rows.push_back(row);
  }
  if (rows.empty()) throw std::runtime_error(std::string(t.Source) + ": no data rows");
  CheckRising(rows, t.Source);
  return torsvit::dbf::DbfBytes(t.Fields, rows);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <csv folder> <output folder>\n", argv[0]);
    return 2;
  }
  try {
    const std::filesystem::path csvDir = argv[1], outDir = argv[2];
    std::filesystem::create_directories(outDir);
    for (const auto& t : kTables) {
      const std::string bytes = BuildTable(t, csvDir);
      std::ofstream out(outDir / t.File, std::ios::binary | std::ios::trunc);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      out.close();
      if (!out) throw std::runtime_error((outDir / t.File).string() + ": cannot be written");
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "torsvit_make_tables: %s\n", e.what());
    return 1;
  }
  return 0;
}
