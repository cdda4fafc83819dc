// The grouped reads behind every customer's balance, counted by the thread
// they run on: for tests that tell a reading on a worker from one on the GUI
// thread. Set setStatementObserverForTests(countAccountSumsReads) before the
// vault opens (only connections opened after it are observed).
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QThread>

#include <atomic>

namespace solvanta::test {

inline std::atomic_int g_sumsReadHere{0};      // on the GUI thread
inline std::atomic_int g_sumsReadElsewhere{0}; // on any other

inline void countAccountSumsReads(const char *sql)
{
    if (!QByteArray(sql).contains("GROUP BY customer_id, account_phone_key, account_name_key")) return;
    if (QThread::currentThread() == QCoreApplication::instance()->thread())
        ++g_sumsReadHere;
    else
        ++g_sumsReadElsewhere;
}

} // namespace solvanta::test
