// The stored collections a backup file carries, one per business module, in
// the order the file lists them. Each is kept in the settings store under
// its prefix followed by the business id and travels as the stored text.
#pragma once

#include "vault/BusinessKeys.h"

namespace solvanta::backup {

inline constexpr const auto &kCollectionPrefixes = kBusinessListPrefixes;

} // namespace solvanta::backup
