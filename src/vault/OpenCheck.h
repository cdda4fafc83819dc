// The open at program start does not wait for the file's quick integrity
// check: the check runs on a worker thread on a read-only connection of its
// own while the window is built. Until its verdict nothing is committed to
// the file (a commit that comes first waits for it), so a damaged file is
// kept exactly as it was found. Damage found then is recovered as at the
// open (the damaged files kept aside, the newest verified snapshot put in
// place, the file opened again), on the vault's thread once the event loop
// gets to it; every page then reads the recovered vault (dataChanged and
// permissionsChanged) and the user is told. A file the check could not read
// takes no more writes, and the user is told why. A file an earlier check
// found damaged, or a new one, is checked at the open as before.
#pragma once

#include <QString>

#include <functional>

namespace solvanta {

class VaultCore;

// From the next open of `vault` on, an existing file's quick check runs on
// the worker.
void checkVaultAfterOpen(VaultCore &vault, bool onWorker = true);
// What tells the user after that check: an empty text once a damaged file
// was recovered (the report waits in VaultCore::takeRecoveryReport()),
// otherwise why the vault takes no more writes.
void whenVaultCheckedAfterOpen(VaultCore &vault, std::function<void(const QString &failure)> tell);

} // namespace solvanta
