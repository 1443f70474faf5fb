/* SPDX-License-Identifier: MIT */
// Floating-point environment of one call into the library. Windows hosts
// often run with floating-point exceptions unmasked; the calculations rely
// on IEEE results (a division by zero gives an infinity that a later
// comparison rejects), so each export masks every exception and rounds to
// nearest for its own duration and gives the host its environment back.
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
  // The x87 environment as fnstenv stores it in 32-bit form: control,
  // status and tag words and the last instruction's pointers.
  alignas(4) unsigned char saved_x87_[28] = {};
};

}  // namespace torsvit
