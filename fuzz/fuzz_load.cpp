// SPDX-License-Identifier: MIT
// Arbitrary bytes as a parameter file: the reader either names a line
// (1 to 44) and what is wrong with it, or gives a record whose file,
// read again, is the same record written the same way.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "fuzz_support.h"
#include "paramfile/paramfile.h"

using namespace torsvit;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  TParamFileFault fault;
  const std::optional<TSpringRec> r = ReadParamFile(bytes, fault);
  if (!r) {
    FUZZ_CHECK(fault.Line >= 1 && fault.Line <= 44);
    FUZZ_CHECK(!fault.Problem.empty());
    return 0;
  }
  for (const char separator : {'.', ','}) {
    const std::string text = ParamFileText(*r, separator);
    TParamFileFault again;
    const std::optional<TSpringRec> back = ReadParamFile(text, again);
    FUZZ_CHECK(back.has_value());
    FUZZ_CHECK(ParamFileText(*back, separator) == text);
  }
  return 0;
}
