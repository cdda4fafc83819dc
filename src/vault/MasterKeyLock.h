// The lock of the vaults' master keys, apart from the vault lock: sealing and
// opening fields hold it shared (any number of threads at once, none waiting
// for a write, a sale or a backup that holds the vault lock); a vault holds it
// exclusively only for the moment it puts a loaded key in place or wipes it.
// It is never held while waiting for the vault lock, so the two cannot
// deadlock, and never across a key derivation.
#pragma once

#include <shared_mutex>

namespace solvanta {

std::shared_mutex &masterKeyLock();

} // namespace solvanta
