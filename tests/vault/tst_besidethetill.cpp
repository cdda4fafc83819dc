// Work that gives way to the till: from a worker it runs on a thread of its
// own in the scheduler's idle class, and so do the threads it starts, while
// the worker keeps its class and waits for it; on the window's thread it runs
// right there, as it is; what it throws reaches the caller either way.
#include "vault/BesideTheTill.h"

#include <QTest>

#include <sched.h>

#include <stdexcept>
#include <thread>

using namespace solvanta;

namespace {

// What one run of the work saw.
struct Seen {
    int callersBefore = -1, callersAfter = -1;
    int worksClass = -1, startedClass = -1;
    bool onTheCaller = false;
    bool done = false;
};

Seen runFrom(bool fromAWorker)
{
    Seen seen;
    const auto run = [&seen] {
        const std::thread::id caller = std::this_thread::get_id();
        seen.callersBefore = sched_getscheduler(0);
        runGivingWayToTheTill([&] {
            seen.worksClass = sched_getscheduler(0);
            seen.onTheCaller = std::this_thread::get_id() == caller;
            std::thread started([&] { seen.startedClass = sched_getscheduler(0); });
            started.join();
            seen.done = true;
        });
        seen.callersAfter = sched_getscheduler(0);
    };
    if (fromAWorker) {
        std::thread worker(run);
        worker.join();
    } else {
        run();
    }
    return seen;
}

} // namespace

class TestBesideTheTill : public QObject {
    Q_OBJECT

private slots:
    void runsInTheIdleClassOnlyBesideTheWindow_data()
    {
        QTest::addColumn<bool>("fromAWorker");
        QTest::addColumn<int>("worksClass");
        QTest::addColumn<bool>("onTheCaller");
        QTest::newRow("from a worker") << true << int(SCHED_IDLE) << false;
        QTest::newRow("on the window's thread") << false << int(SCHED_OTHER) << true;
    }

    void runsInTheIdleClassOnlyBesideTheWindow()
    {
        QFETCH(bool, fromAWorker);
        QFETCH(int, worksClass);
        QFETCH(bool, onTheCaller);
        const Seen seen = runFrom(fromAWorker);
        QVERIFY(seen.done);
        QCOMPARE(seen.worksClass, worksClass);
        QCOMPARE(seen.startedClass, worksClass);
        QCOMPARE(seen.onTheCaller, onTheCaller);
        QCOMPARE(seen.callersBefore, int(SCHED_OTHER));
        QCOMPARE(seen.callersAfter, seen.callersBefore);
    }

    void whatTheWorkThrowsReachesTheCaller_data()
    {
        QTest::addColumn<bool>("fromAWorker");
        QTest::newRow("from a worker") << true;
        QTest::newRow("on the window's thread") << false;
    }

    void whatTheWorkThrowsReachesTheCaller()
    {
        QFETCH(bool, fromAWorker);
        QString caught;
        const auto run = [&caught] {
            try {
                runGivingWayToTheTill([] { throw std::runtime_error("disk full"); });
            } catch (const std::runtime_error &e) {
                caught = QString::fromLatin1(e.what());
            }
        };
        if (fromAWorker) {
            std::thread worker(run);
            worker.join();
        } else {
            run();
        }
        QCOMPARE(caught, QStringLiteral("disk full"));
    }
};

QTEST_GUILESS_MAIN(TestBesideTheTill)
#include "tst_besidethetill.moc"
