// Placeholder until the parameter file writer is built: writes nothing.
#include "paramfile/paramfile.h"

namespace torsvit {
bool WriteParamFile(TLibState& s, int32_t, const TSpringRec& spring, int32_t, const TRecString&) {
  s.WorkSpring = spring;
  return false;
}
}  // namespace torsvit
