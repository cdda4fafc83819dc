// Statements counted by the thread they run on: for tests that tell a reading
// on a worker from one on the GUI thread, through a statement observer.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QThread>

#include <atomic>

namespace solvanta::test {

// Counts `sql` in `here` (the GUI thread) or `elsewhere` (any other) when it
// contains `fragment`.
inline void countByThread(const char *sql, const char *fragment, std::atomic_int &here, std::atomic_int &elsewhere)
{
    if (!QByteArray(sql).contains(fragment)) return;
    if (QThread::currentThread() == QCoreApplication::instance()->thread())
        ++here;
    else
        ++elsewhere;
}

} // namespace solvanta::test
