/* SPDX-License-Identifier: MIT */
// Writes dBase III table files: the one writer behind the shipped tables'
// generator and the fixtures the tests build. Header-only, so the generator
// and the test program each compile it without a library of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace torsvit::dbf {

struct TDbfField {
  std::string Name;  // up to 11 bytes; an 11-byte name fills the whole name area
  char Type = 'N';
  uint8_t Length = 0;
  uint8_t Decimals = 0;
};

struct TDbfOptions {
  // Date of last update as dBase keeps it: years since 1900, month, day.
  // Fixed by default so that writing the same rows gives the same bytes.
  uint8_t Year = 125, Month = 1, Day = 1;
  std::set<std::size_t> DeletedRecords;  // record numbers (from 1) flagged "*"
};

inline void PutU16(std::string& bytes, std::size_t at, uint16_t v) {
  bytes.at(at) = static_cast<char>(v & 0xFF);
  bytes.at(at + 1) = static_cast<char>(v >> 8);
}

inline void PutU32(std::string& bytes, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// One cell in its field's width: numbers right-aligned, other types
// left-aligned, both padded with blanks. A text wider than its field is
// refused rather than cut, since a cut number reads as a different number.
inline std::string DbfCell(const TDbfField& f, const std::string& text) {
  if (text.size() > f.Length)
    throw std::invalid_argument("text \"" + text + "\" is wider than field " + f.Name);
  const std::string pad(f.Length - text.size(), ' ');
  return f.Type == 'N' || f.Type == 'F' ? pad + text : text + pad;
}

// The whole file: header, descriptors, 0x0D, records, 0x1A. Each row holds
// one text per field, in field order.
inline std::string DbfBytes(const std::vector<TDbfField>& fields,
                            const std::vector<std::vector<std::string>>& rows,
                            const TDbfOptions& options = {}) {
  if (fields.size() > 0x7FF) throw std::invalid_argument("too many fields for a dBase header");
  std::size_t recordLength = 1;
  for (const auto& f : fields) {
    if (f.Name.size() > 11) throw std::invalid_argument("field name longer than 11: " + f.Name);
    recordLength += f.Length;
  }
  if (recordLength > 0xFFFF) throw std::invalid_argument("record longer than 65535 bytes");
  const std::size_t headerLength = 32 + 32 * fields.size() + 1;

  std::string out(32, '\0');
  out[0] = 0x03;
  out[1] = static_cast<char>(options.Year);
  out[2] = static_cast<char>(options.Month);
  out[3] = static_cast<char>(options.Day);
  PutU32(out, 4, static_cast<uint32_t>(rows.size()));
  PutU16(out, 8, static_cast<uint16_t>(headerLength));
  PutU16(out, 10, static_cast<uint16_t>(recordLength));
  for (const auto& f : fields) {
    std::string d(32, '\0');
    d.replace(0, f.Name.size(), f.Name);
    d[11] = f.Type;
    d[16] = static_cast<char>(f.Length);
    d[17] = static_cast<char>(f.Decimals);
    out += d;
  }
  out += '\x0D';
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].size() != fields.size())
      throw std::invalid_argument("row " + std::to_string(r + 1) +
                                  " does not hold one text per field");
    out += options.DeletedRecords.count(r + 1) ? '*' : ' ';
    for (std::size_t i = 0; i < fields.size(); ++i) out += DbfCell(fields[i], rows[r][i]);
  }
  out += '\x1A';
  return out;
}

}  // namespace torsvit::dbf
