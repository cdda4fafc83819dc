#include "vault/BesideTheTill.h"

#include <QCoreApplication>
#include <QThread>

#include <exception>
#include <thread>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

namespace solvanta {

namespace {

bool onTheWindowsThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

} // namespace

void runGivingWayToTheTill(const std::function<void()> &work)
{
#if defined(__linux__) && defined(SCHED_IDLE)
    if (!onTheWindowsThread()) {
        // A thread of its own: an ordinary thread cannot take its class back
        // from the idle one without a privilege, so the caller's stays as it is.
        std::exception_ptr thrown;
        std::thread idle([&work, &thrown] {
            sched_param param{};
            param.sched_priority = 0;
            pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
            try {
                work();
            } catch (...) {
                thrown = std::current_exception();
            }
        });
        idle.join();
        if (thrown) std::rethrow_exception(thrown);
        return;
    }
#endif
    work();
}

} // namespace solvanta
