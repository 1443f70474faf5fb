/* SPDX-License-Identifier: MIT */
// `torsvit materials`: the named wire grades a task may name with
// --material (and size with --materials), each with its published
// diameters, moduli, density, maximum service temperature, wire kind and
// sources; then the grades asked for that are not offered, and why.
#pragma once

#include <string>

#include "render/output.h"

namespace torsvit::cli {

std::string MaterialsText();
TJson MaterialsJson();

}  // namespace torsvit::cli
