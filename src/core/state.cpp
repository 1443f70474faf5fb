// SPDX-License-Identifier: MIT
#include "core/state.h"

namespace torsvit {

void BeginCall(TLibState& s) {
  if (!s.KeepTables) ForgetTables(s);
  s.MessageCache.Forget();
}

void ForgetTables(TLibState& s) {
  for (TCallCache* cache : {&s.DbfCache, &s.CatalogueCache, &s.StrengthCache}) cache->Forget();
}

}  // namespace torsvit
