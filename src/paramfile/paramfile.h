/* SPDX-License-Identifier: MIT */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/state.h"

namespace torsvit {

constexpr int32_t kParamFileTas = 101;   // "torsvit.tas" beside the library
constexpr int32_t kParamFileTmp = 102;   // "torsvit.tmp" beside the library
constexpr int32_t kParamFileDat = 103;   // "torsvit.dat_tqn" beside the library
constexpr int32_t kParamFileUser = 104;  // the caller's file name

// Copies spring into WorkSpring, then writes it as the 43-line parameter
// file chosen by selector: beside the library (LibraryDir of the platform,
// not LibDir) for 101 to 103, the caller's fileName (Windows-1251, relative
// to the current directory) for 104. extra is the host's and is not used.
// The file is replaced whole or not at all. True only when the whole file
// has been written and closed; false for an unknown selector, an empty
// name, or any failure of the file system.
bool WriteParamFile(TLibState& s, int32_t selector, const TSpringRec& spring, int32_t extra,
                    const TRecString& fileName);

// The bytes of the parameter file for spring: 43 lines in Windows-1251,
// each ended by CR LF. separator is the regional decimal separator of the
// general-format values.
std::string ParamFileText(const TSpringRec& spring, char separator);

// Why a parameter file could not be read: the line (1 to 43, 44 for text
// after the end mark) and what is wrong with it.
struct TParamFileFault {
  int Line = 0;
  std::string Problem;
};

// The spring record a parameter file holds, read back from its bytes: the
// 43 lines in their order, each ended by CR LF or LF alone (the last one
// may lack its ending). The general-format values take a point or a comma
// as the decimal separator, whichever the saving machine used; the
// fixed-format ones take the comma they are always written with. The
// names are Windows-1251 bytes, kept as they stand. Fields the file does
// not hold (the unused areas, the padding) are zero. A line that is not
// what its place holds, or a file that ends early, gives nullopt and the
// fault. Written again with the same separator, the record gives the same
// bytes as the file, whenever the file came from the writer.
std::optional<TSpringRec> ReadParamFile(std::string_view bytes, TParamFileFault& fault);

}  // namespace torsvit
