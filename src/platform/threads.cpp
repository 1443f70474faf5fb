// SPDX-License-Identifier: MIT
// How many worker threads the process's address-space limit leaves room
// for: asked by every pool of the program (the sizing search, the batch),
// whoever started it.
#include <algorithm>
#include <cstddef>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "platform/threads.h"

namespace torsvit {

std::size_t ThreadsWithinMemory(std::size_t wanted) {
#ifdef _WIN32
  // A 32-bit host has its 2 GiB whatever it sets; a thread that does not
  // start there leaves its share to those that did.
  return std::max<std::size_t>(1, wanted);
#else
  struct rlimit as {};
  if (::getrlimit(RLIMIT_AS, &as) != 0 || as.rlim_cur == RLIM_INFINITY)
    return std::max<std::size_t>(1, wanted);
  // A thread's stack is reserved whole; the state it searches with, the
  // tables it holds and what it has in hand take a few MiB more, and the
  // allocator's arenas as much again. Half the limit is left to the
  // program and its calling thread.
  struct rlimit stack {};
  const rlim_t stackBytes = ::getrlimit(RLIMIT_STACK, &stack) == 0 &&
                                    stack.rlim_cur != RLIM_INFINITY && stack.rlim_cur > 0
                                ? stack.rlim_cur
                                : rlim_t{8} << 20;
  const rlim_t each = stackBytes + (rlim_t{24} << 20);
  const rlim_t room = as.rlim_cur / 2 / each;
  return std::max<std::size_t>(1, std::min<std::size_t>(wanted, static_cast<std::size_t>(room)));
#endif
}

}  // namespace torsvit
