// A vault that can tell how many rows all its statements have changed so
// far, so a test can prove a refused write touched nothing.
#pragma once

#include "data/VaultDatabase.h"

#include <QMutexLocker>

#include <sqlite3.h>

namespace solvanta::test {

class CountingVault : public VaultDatabase {
public:
    int totalChanges()
    {
        QMutexLocker lock(&mutex());
        return sqlite3_total_changes(connection());
    }
};

} // namespace solvanta::test
