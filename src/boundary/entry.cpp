// SPDX-License-Identifier: MIT
#include "boundary/entry.h"

#include <cstring>

#include "boundary/transfer.h"
#include "calc/design.h"
#include "calc/user.h"
#include "calc/verify.h"
#include "paramfile/paramfile.h"

namespace torsvit {

namespace {

void Clear(TSpringRec& r) { std::memset(&r, 0, sizeof r); }

// Every calculation call starts the same way: where the tables are, and
// the caller's task as it came (also when its size is then refused).
void StartCalculation(TLibState& s, const TInputRec& input) {
  BeginCall(s);
  s.Platform->TablesDirInto(s.LibDir);
  std::memcpy(&s.WorkInput, &input, sizeof s.WorkInput);
}

}  // namespace

uint8_t EntryProjekt(TLibState& s, int32_t size, const TInputRec& input, TSpringRec* rows) {
  try {
    StartCalculation(s, input);
    if (size != TORSVIT_INPUT_REC_SIZE) return TORSVIT_PROJEKT_SIZE;
    if (rows == nullptr) return TORSVIT_PROJEKT_TRANSFER;
    Clear(s.WorkSpring);
    Clear(rows[0]);
    if (!TransferInput(s)) return TORSVIT_PROJEKT_TRANSFER;
    const uint8_t code = DesignSearch(s);
    if (code == TORSVIT_PROJEKT_OK) std::memcpy(rows, s.SpringVariants, sizeof s.SpringVariants);
    return code;
  } catch (...) {
    return TORSVIT_PROJEKT_TRANSFER;
  }
}

uint8_t EntryVerify(TLibState& s, int32_t size, const TInputRec& input, TSpringRec* row) {
  try {
    StartCalculation(s, input);
    if (size != TORSVIT_INPUT_REC_SIZE) return TORSVIT_VERIFY_SIZE;
    if (row == nullptr) return TORSVIT_VERIFY_TRANSFER;
    Clear(s.WorkSpring);
    if (!TransferInput(s)) return TORSVIT_VERIFY_TRANSFER;
    Clear(*row);
    const uint8_t code = VerifySpring(s);
    if (code == TORSVIT_VERIFY_OK) *row = s.WorkSpring;
    return code;
  } catch (...) {
    return TORSVIT_VERIFY_TRANSFER;
  }
}

uint8_t EntryUser(TLibState& s, int32_t size, const TInputRec& input, int32_t mode,
                  TSpringRec* row) {
  try {
    StartCalculation(s, input);
    if (size != TORSVIT_INPUT_REC_SIZE) return TORSVIT_USER_SIZE;
    if (row == nullptr) return TORSVIT_USER_FAILED;
    s.UserMode = mode;
    Clear(s.WorkSpring);
    Clear(*row);
    if (!TransferInput(s)) return TORSVIT_USER_FAILED;
    uint8_t code = TORSVIT_USER_FAILED;
    switch (s.UserMode) {
      case TORSVIT_USER_MODE_WIRE: code = UserCalcWire(s); break;
      case TORSVIT_USER_MODE_PITCH: code = UserCalcPitch(s); break;
      case TORSVIT_USER_MODE_COILS: code = UserCalcCoils(s); break;
      default: break;
    }
    if (code == TORSVIT_USER_OK) *row = s.WorkSpring;
    return code;
  } catch (...) {
    return TORSVIT_USER_FAILED;
  }
}

uint8_t EntrySaveTmp(TLibState& s, int32_t size, const TSpringRec& spring, int32_t extra) {
  try {
    if (size != TORSVIT_SPRING_REC_SIZE) return 0;
    const TRecString noName{};
    return WriteParamFile(s, kParamFileTmp, spring, extra, noName) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

uint8_t EntrySaveUse(TLibState& s, int32_t size, const TSpringRec& spring, int32_t extra,
                     const TRecString* fileName) {
  try {
    if (size != TORSVIT_SPRING_REC_SIZE || fileName == nullptr) return 0;
    TRecString name{};
    CopyRecString(name, *fileName);
    return WriteParamFile(s, kParamFileUser, spring, extra, name) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

}  // namespace torsvit
