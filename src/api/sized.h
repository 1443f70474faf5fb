/* SPDX-License-Identifier: MIT */
// The one rule of the structs that grow (every struct of context.h that
// begins with Size): how much of a caller's struct the library reads or
// writes. A struct only ever grows at its end, so the first Size bytes of
// a caller's struct are the fields both sides know.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "torsvit/context.h"

namespace torsvit::api {

// The size of a struct's first version: the end of its last field then.
// A caller's Size below it cannot be told from a Size never set. Fields
// appended later leave these as they are.
template <class T>
inline constexpr int32_t kFirstSize = 0;
#define TORSVIT_FIRST_SIZE(T, last)        \
  template <>                              \
  inline constexpr int32_t kFirstSize<T> = \
      static_cast<int32_t>(offsetof(T, last) + sizeof(T::last))
TORSVIT_FIRST_SIZE(torsvit_standard_task, LimitGiven);
TORSVIT_FIRST_SIZE(torsvit_standard_result, CheckCount);
TORSVIT_FIRST_SIZE(torsvit_standard_point, BodyLength);
TORSVIT_FIRST_SIZE(torsvit_standard_check, Asked);
TORSVIT_FIRST_SIZE(torsvit_test, Text);
TORSVIT_FIRST_SIZE(torsvit_task_message, Text);
TORSVIT_FIRST_SIZE(torsvit_field_info, Reserved);
TORSVIT_FIRST_SIZE(torsvit_many, Warnings);
TORSVIT_FIRST_SIZE(torsvit_quantity_info, UsInSi);
TORSVIT_FIRST_SIZE(torsvit_size_row, Mass);
TORSVIT_FIRST_SIZE(torsvit_size_result, LeftOut);
TORSVIT_FIRST_SIZE(torsvit_size_option_info, Unit);
#undef TORSVIT_FIRST_SIZE

template <class T>
bool SizeKnown(const T& s) {
  static_assert(kFirstSize<T> > 0, "a struct that grows names its first version's last field");
  return s.Size >= kFirstSize<T>;
}

// *in as this library knows it: the caller's first Size bytes, the fields
// past them 0, and Size this library's. False (nothing read) for a Size
// below the first version's.
template <class T>
bool ReadSized(const T& in, T& out) {
  if (!SizeKnown(in)) return false;
  out = T{};
  std::memcpy(&out, &in, std::min(static_cast<std::size_t>(in.Size), sizeof(T)));
  out.Size = static_cast<int32_t>(sizeof(T));
  return true;
}

// Writes full into the caller's *out, no byte past out->Size, and sets
// out->Size to the bytes written. TORSVIT_E_SIZE (nothing written) for a
// Size below the first version's.
template <class T>
int WriteSized(T full, T* out) {
  if (!SizeKnown(*out)) return TORSVIT_E_SIZE;
  const std::size_t size = std::min(static_cast<std::size_t>(out->Size), sizeof(T));
  full.Size = static_cast<int32_t>(size);
  std::memcpy(out, &full, size);
  return TORSVIT_OK;
}

}  // namespace torsvit::api
