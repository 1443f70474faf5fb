/* SPDX-License-Identifier: MIT */
// What counts as no value at all: the threshold is one the command tests
// against too, so it lives with the shared types.
#pragma once

#include "../types/absent.h"
