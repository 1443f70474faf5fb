// SPDX-License-Identifier: MIT
#include "support/dbf_builder.h"

#include <charconv>
#include <stdexcept>

#include "support/test_platform.h"

namespace torsvit::test {

std::string FixedText(double x, int decimals) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
  if (r.ec != std::errc{}) throw std::invalid_argument("number too long for a fixture");
  return std::string(buf, r.ptr);
}

std::string DprRmTable(const std::vector<std::pair<double, double>>& rows,
                       const TDbfOptions& options) {
  std::vector<std::vector<std::string>> texts;
  for (const auto& [dpr, rm] : rows) texts.push_back({FixedText(dpr, 3), FixedText(rm, 1)});
  return DbfBytes({{"DPR", 'N', 6, 3}, {"RM", 'N', 6, 1}}, texts, options);
}

std::string CatalogueTable(const std::vector<double>& diameters, const TDbfOptions& options) {
  std::vector<std::vector<std::string>> texts;
  for (double d : diameters) texts.push_back({FixedText(d, 3)});
  return DbfBytes({{"DPR", 'N', 6, 3}}, texts, options);
}

std::filesystem::path WriteTable(const std::filesystem::path& dir, const std::string& name,
                                 const std::string& bytes) {
  const auto path = dir / name;
  WriteFileBytes(path, bytes);
  return path;
}

}  // namespace torsvit::test
