// SPDX-License-Identifier: MIT
#include "core/state.h"

namespace torsvit {

void BeginCall(TLibState& s) {
  if (!s.KeepTables)
    for (TCallCache* cache : {&s.DbfCache, &s.CatalogueCache, &s.StrengthCache}) cache->Forget();
  s.MessageCache.Forget();
}

}  // namespace torsvit
