// The grouped reads behind every customer's balance, counted by the thread
// they run on. Set setStatementObserverForTests(countAccountSumsReads) before
// the vault opens (only connections opened after it are observed).
#pragma once

#include "ReadsByThread.h"

namespace solvanta::test {

inline std::atomic_int g_sumsReadHere{0};      // on the GUI thread
inline std::atomic_int g_sumsReadElsewhere{0}; // on any other

inline void countAccountSumsReads(const char *sql)
{
    countByThread(sql, "GROUP BY customer_id, account_phone_key, account_name_key", g_sumsReadHere,
                  g_sumsReadElsewhere);
}

} // namespace solvanta::test
