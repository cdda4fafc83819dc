// The vault file's full integrity check on a connection of its own, for a
// worker thread: the vault's own connection and lock stay free meanwhile, so
// the till goes on during the seconds a large file takes.
#pragma once

#include <QString>

namespace solvanta {

// True when SQLite's integrity check finds the file sound; the problems
// (joined by "; ") in *detail otherwise.
bool checkVaultFileIntegrity(const QString &databasePath, QString *detail = nullptr);

} // namespace solvanta
