// Floating-point environment of one call into the library. Windows hosts
// often run with floating-point exceptions unmasked; the calculations rely
// on IEEE results (a division by zero gives an infinity that a later
// comparison rejects), so each export masks every exception and rounds to
// nearest for its own duration and gives the host its control words back.
#pragma once

namespace torsvit {

class TFpuGuard {
 public:
  TFpuGuard();
  ~TFpuGuard();
  TFpuGuard(const TFpuGuard&) = delete;
  TFpuGuard& operator=(const TFpuGuard&) = delete;

 private:
  unsigned saved_mxcsr_ = 0;
  unsigned short saved_x87_ = 0;
};

}  // namespace torsvit
