#pragma once

#include <cstdint>
#include <string>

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

}  // namespace torsvit
