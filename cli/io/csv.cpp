// SPDX-License-Identifier: MIT
#include "io/csv.h"

namespace torsvit::cli {

void AppendCsvCell(std::string& out, std::string_view text) {
  // A carriage return alone ends a line for some readers: quoted too.
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

std::string CsvCell(std::string_view text) {
  std::string cell;
  AppendCsvCell(cell, text);
  return cell;
}

}  // namespace torsvit::cli
