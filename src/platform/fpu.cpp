#include "platform/fpu.h"

#if defined(__i386__) || defined(__x86_64__)
#include <xmmintrin.h>
#define TORSVIT_X86 1
#endif

namespace torsvit {

#if TORSVIT_X86
namespace {
// All six exceptions masked, round to nearest; x87 also at 53-bit precision
// so that any value passing through it rounds like an SSE double.
constexpr unsigned kMxcsrDefault = 0x1F80;
constexpr unsigned short kX87Default = 0x027F;
}  // namespace

TFpuGuard::TFpuGuard() {
  saved_mxcsr_ = _mm_getcsr();
  __asm__ volatile("fnstcw %0" : "=m"(saved_x87_));
  __asm__ volatile("fnclex");
  unsigned short cw = kX87Default;
  __asm__ volatile("fldcw %0" : : "m"(cw));
  _mm_setcsr(kMxcsrDefault);
}

TFpuGuard::~TFpuGuard() {
  // Drop the x87 flags our own arithmetic raised: with the host's exceptions
  // unmasked again, a pending flag would trap at the host's next x87
  // instruction. SSE flags never trap later, so the host's word goes back
  // as it was.
  __asm__ volatile("fnclex");
  _mm_setcsr(saved_mxcsr_);
  __asm__ volatile("fldcw %0" : : "m"(saved_x87_));
}
#else
TFpuGuard::TFpuGuard() = default;
TFpuGuard::~TFpuGuard() = default;
#endif

}  // namespace torsvit
