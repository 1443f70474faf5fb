// SPDX-License-Identifier: MIT
// The five exported functions: the library's one state, the host's
// floating-point environment kept apart from ours, and no exception
// leaving the module.
#include "boundary/entry.h"
#include "platform/fpu.h"

namespace {
torsvit::TLibState& Module() {
  static torsvit::TLibState state;
  return state;
}
}  // namespace

TORSVIT_API uint8_t TORSVIT_CALL ECTQNPROJEKT(int32_t Size, TInputRec Input, TSpringRec* Rows,
                                              int32_t /*Unused*/) {
  torsvit::TFpuGuard fpu;
  return torsvit::EntryProjekt(Module(), Size, Input, Rows);
}

TORSVIT_API uint8_t TORSVIT_CALL ECTQNVERIFY(int32_t Size, TInputRec Input, TSpringRec* Row) {
  torsvit::TFpuGuard fpu;
  return torsvit::EntryVerify(Module(), Size, Input, Row);
}

TORSVIT_API uint8_t TORSVIT_CALL ECTQNUSER(int32_t Size, TInputRec Input, int32_t Mode,
                                           TSpringRec* Row) {
  torsvit::TFpuGuard fpu;
  return torsvit::EntryUser(Module(), Size, Input, Mode, Row);
}

TORSVIT_API uint8_t TORSVIT_CALL ECTQNPSAVETMP(int32_t Size, TSpringRec Spring, int32_t Extra) {
  torsvit::TFpuGuard fpu;
  return torsvit::EntrySaveTmp(Module(), Size, Spring, Extra);
}

TORSVIT_API uint8_t TORSVIT_CALL ECTQNPSAVEUSE(int32_t Size, TSpringRec Spring, int32_t Extra,
                                               const TRecString* FileName) {
  torsvit::TFpuGuard fpu;
  return torsvit::EntrySaveUse(Module(), Size, Spring, Extra, FileName);
}
