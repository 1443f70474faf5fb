/* SPDX-License-Identifier: MIT */
// The frames of the five functions, over a given state. The exports run
// them on the library's one module-level state; the command line and the
// tests on their own.
#pragma once

#include <cstdint>

#include "core/state.h"

namespace torsvit {

uint8_t EntryProjekt(TLibState& s, int32_t size, const TInputRec& input, TSpringRec* rows);
uint8_t EntryVerify(TLibState& s, int32_t size, const TInputRec& input, TSpringRec* row);
uint8_t EntryUser(TLibState& s, int32_t size, const TInputRec& input, int32_t mode,
                  TSpringRec* row);
uint8_t EntrySaveTmp(TLibState& s, int32_t size, const TSpringRec& spring, int32_t extra);
uint8_t EntrySaveUse(TLibState& s, int32_t size, const TSpringRec& spring, int32_t extra,
                     const TRecString* fileName);

}  // namespace torsvit
