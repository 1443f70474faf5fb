// SPDX-License-Identifier: MIT
#include "core/state.h"

namespace torsvit {

void BeginCall(TLibState& s) {
  for (TCallCache* cache : {&s.DbfCache, &s.CatalogueCache, &s.StrengthCache, &s.MessageCache})
    cache->Forget();
}

}  // namespace torsvit
