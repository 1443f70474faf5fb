#include "boundary/state.h"

#include "materials/dbase.h"

namespace torsvit {

void BeginCall(TLibState& s) {
  ForgetCallTables(s.Scratch);
  s.Scratch.Shown.clear();
}

}  // namespace torsvit
