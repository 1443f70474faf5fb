// SPDX-License-Identifier: MIT
#include "platform/fpu.h"

#if defined(__i386__) || defined(__x86_64__)
#include <xmmintrin.h>
#define TORSVIT_X86 1
#endif

namespace torsvit {

#if TORSVIT_X86
namespace {
// All six exceptions masked, round to nearest, no flush to zero; x87 also
// at 53-bit precision so that any value passing through it rounds like an
// SSE double.
constexpr unsigned kMxcsrDefault = 0x1F80;
constexpr unsigned short kX87Default = 0x027F;
}  // namespace

TFpuGuard::TFpuGuard() {
  // The no-wait forms throughout: a flag the host left pending must not
  // trap here, in the library.
  __asm__ volatile("fnstenv %0" : "=m"(saved_x87_));
  __asm__ volatile("fnclex");
  const unsigned short cw = kX87Default;
  __asm__ volatile("fldcw %0" : : "m"(cw));
  saved_mxcsr_ = _mm_getcsr();
  _mm_setcsr(kMxcsrDefault);
}

TFpuGuard::~TFpuGuard() {
  // The host gets back exactly what it had, its own sticky flags included;
  // the flags our arithmetic raised are dropped with our environment, so
  // none of them traps at the host's next instruction once its exceptions
  // are unmasked again.
  _mm_setcsr(saved_mxcsr_);
  __asm__ volatile("fnclex");
  __asm__ volatile("fldenv %0" : : "m"(saved_x87_));
}
#else
TFpuGuard::TFpuGuard() = default;
TFpuGuard::~TFpuGuard() = default;
#endif

}  // namespace torsvit
