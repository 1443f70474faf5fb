/* SPDX-License-Identifier: MIT */
// The worker threads a pool may start: one rule for the sizing search and
// the batch, whichever door (the command, its server, the context
// library) runs them.
#pragma once

#include <cstddef>

namespace torsvit {

// How many of `wanted` worker threads the process's address-space limit
// (ulimit -v, RLIMIT_AS) leaves room for, each with its stack and room to
// work: all of them without a limit, and always at least one.
std::size_t ThreadsWithinMemory(std::size_t wanted);

}  // namespace torsvit
