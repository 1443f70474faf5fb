// SPDX-License-Identifier: MIT
#include "types/platform.h"

namespace torsvit {

// A read whose outcome the stamp does not explain (a file read that was
// not there, one there that could not be read, as when another program
// holds it) vouches for nothing.
void TTableWatch::Watch(const std::string& path, const TFileStamp& before, bool held) {
  TFileStamp stamp = before;
  if (held != (stamp.Error == 0)) stamp.Settled = false;
  for (TWatched& w : watched_)
    if (w.Path == path) {
      if (!w.Stamp.Same(stamp)) w.Stamp.Settled = false;
      return;
    }
  watched_.push_back({path, stamp});
}

bool TTableWatch::Changed(TPlatform& system) const {
  if (unsure_) return true;
  for (const TWatched& w : watched_)
    if (!w.Stamp.Settled || !system.StampOf(w.Path).Same(w.Stamp)) return true;
  return false;
}

}  // namespace torsvit
