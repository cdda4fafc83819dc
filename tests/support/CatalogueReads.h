// Whole reads of a business's catalogue, counted by the thread they run on:
// for tests that tell a reading on a worker from one on the GUI thread. Set
// setStatementObserverForTests(countCatalogueReads) before the vault opens
// (only connections opened after it are observed).
#pragma once

#include "ReadsByThread.h"

namespace solvanta::test {

inline std::atomic_int g_catalogueReadsHere{0};      // on the GUI thread
inline std::atomic_int g_catalogueReadsElsewhere{0}; // on any other

inline void countCatalogueReads(const char *sql)
{
    countByThread(sql, "FROM inventory_items WHERE tenant_id = ? ORDER BY name", g_catalogueReadsHere,
                  g_catalogueReadsElsewhere);
}

} // namespace solvanta::test
