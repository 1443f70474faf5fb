#pragma once

#include <cstdint>
#include <string>

#include "boundary/state.h"

namespace torsvit {

constexpr int32_t kParamFileTas = 101;   // "torsvit.tas" beside the library
constexpr int32_t kParamFileTmp = 102;   // "torsvit.tmp" beside the library
constexpr int32_t kParamFileDat = 103;   // "torsvit.dat_tqn" beside the library
constexpr int32_t kParamFileUser = 104;  // the caller's file name

// Writes spring as the 43-line parameter file chosen by selector. True
// only when the whole file has been written and closed.
bool WriteParamFile(TLibState& s, int32_t selector, const TSpringRec& spring, int32_t extra,
                    const TRecString& fileName);

}  // namespace torsvit
