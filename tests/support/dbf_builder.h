/* SPDX-License-Identifier: MIT */
// Small dBase III tables for tests, written by the same code that writes
// the shipped tables. Everything comes out as raw bytes first, so a test can
// patch a header field or cut the file short before writing it.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../../tools/dbf_write.h"

namespace torsvit::test {

using dbf::DbfBytes;
using dbf::PutU16;
using dbf::PutU32;
using dbf::TDbfField;
using dbf::TDbfOptions;

// Byte offsets of the header items a corrupt fixture patches.
constexpr std::size_t kDbfRecordCountAt = 4;    // 32-bit
constexpr std::size_t kDbfHeaderLengthAt = 8;   // 16-bit
constexpr std::size_t kDbfRecordLengthAt = 10;  // 16-bit

// x in fixed notation with that many decimals (exact digits, no locale).
std::string FixedText(double x, int decimals);

// A strength table: "DPR" N(6,3) and "RM" N(6,1), one record per pair.
std::string DprRmTable(const std::vector<std::pair<double, double>>& rows,
                       const TDbfOptions& options = {});

// A wire catalogue: "DPR" N(6,3) only.
std::string CatalogueTable(const std::vector<double>& diameters, const TDbfOptions& options = {});

// Writes bytes as dir/name and returns the path.
std::filesystem::path WriteTable(const std::filesystem::path& dir, const std::string& name,
                                 const std::string& bytes);

}  // namespace torsvit::test
