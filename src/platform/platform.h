/* SPDX-License-Identifier: MIT */
// The only seam between the calculation code and the operating system:
// the TPlatform every file, dialog and regional setting goes through
// (types/platform.h), and the system's own one.
#pragma once

#include "../types/platform.h"

namespace torsvit {

// The decimal separator a parameter file can carry for the regional one:
// that character when it is a single ASCII character, else a point. A
// separator of several bytes (U+066B is two in UTF-8) would otherwise be
// cut to its first byte, which is no character at all.
constexpr char SeparatorOf(const char* regional) {
  if (regional == nullptr || regional[0] == '\0' || regional[1] != '\0') return '.';
  const auto c = static_cast<unsigned char>(regional[0]);
  return c < 0x80 ? static_cast<char>(c) : '.';
}

// The operating system's implementation (posix.cpp or win32.cpp). One
// instance for the process, made when the library loads.
TPlatform& SystemPlatform();

}  // namespace torsvit
