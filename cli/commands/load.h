/* SPDX-License-Identifier: MIT */
// torsvit load: a parameter file read back into its spring record, shown
// or written again.
#pragma once

#include <string>

#include "render/output.h"

namespace torsvit::cli {

struct TLoadOptions {
  std::string File;    // the parameter file; - reads standard input
  std::string Out;     // write the record again as a parameter file here; empty: do not
  std::string Format;  // table or json; empty: table, or nothing but "saved" with Out
};

// Reads, shows and (with Out) saves; the exit status. Throws TInputError
// for a file that cannot be read or is no parameter file.
int RunLoad(const TLoadOptions& options);

// The result of a load as JSON: "command", "file" and the "spring", which
// save --spring and verify --task take as they are.
TJson LoadJson(const std::string& file, const TSpringRec& spring);

}  // namespace torsvit::cli
