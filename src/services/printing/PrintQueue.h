// The one worker every print job of the program runs on: receipts, invoices,
// documents, reports and the raw bytes sent to a receipt printer or a drawer
// port. Jobs run one at a time in the order they were handed in, so the
// receipts come out in the order the sales were made, and the window's thread
// never waits on the print system or a device: each job's answer comes back
// to the window's thread by a queued call.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QThread;

namespace solvanta {

class PrintQueue : public QObject {
    Q_OBJECT
public:
    explicit PrintQueue(QObject *parent = nullptr);
    // The jobs already handed in are finished (a sale's receipt is never
    // dropped); their answers go nowhere once this is gone.
    ~PrintQueue() override;

    // Runs `work` on the worker after every job handed in before it, then
    // `done` with its result back on this queue's thread (the window's),
    // unless `context` is gone by then. `work` must take everything it needs by value: nothing of
    // the vault, the pages or the hardware manager is read off their thread.
    // `what` names the job to the operator ("Receipt RCP-…") while it is out.
    template <class Result>
    void submit(QObject *context, std::function<Result()> work, std::function<void(Result)> done,
                const QString &what = QString())
    {
        auto result = std::make_shared<Result>();
        submitJob(
            context, [work = std::move(work), result]() { *result = work(); },
            [done = std::move(done), result]() {
                if (done) done(std::move(*result));
            },
            what);
    }
    void submitJob(QObject *context, std::function<void()> work, std::function<void()> done,
                   const QString &what = QString());

    // The names of the jobs out, in the order they were handed in; a job
    // handed in without a name is "Print job".
    QStringList jobsOut() const;

    // Jobs handed in whose answer has not come back yet.
    int pendingJobs() const { return m_pending; }

    // Drops the jobs the worker has not begun (their work never runs, their
    // answers never come); the one being sent, if any, cannot be taken back
    // from the print service and goes on. How many were dropped.
    int cancelWaitingJobs();

    // For a session that ends with jobs still out on a stalled printer: the
    // queue leaves its owner and lives on by itself until its last job has
    // answered (their answers go nowhere), then goes, so the end of the
    // session never waits for the print service.
    void finishOnItsOwn();

    // The session's queue, for the print actions of pages that have no
    // hardware manager (reports, statements, previews); null outside a
    // session, and they then print on the spot.
    static PrintQueue *sessionQueue();
    static void setSessionQueue(PrintQueue *queue);

signals:
    // After a job's answer was delivered (or dropped), on this queue's thread.
    void jobFinished();

private:
    // A job's state, shared with the worker: waiting, begun or dropped.
    enum JobState { Waiting, Begun, Dropped };
    using JobFlag = std::shared_ptr<std::atomic_int>;

    QThread *m_thread = nullptr;
    QObject *m_worker = nullptr; // lives on m_thread
    int m_pending = 0;
    struct Job {
        JobFlag flag;
        QString what;
    };
    std::vector<Job> m_jobs; // handed in, not yet answered; on this queue's thread
    bool m_onItsOwn = false;
};

} // namespace solvanta
