// The one worker every print job of the program runs on: receipts, invoices,
// documents, reports and the raw bytes sent to a receipt printer or a drawer
// port. Jobs run one at a time in the order they were handed in, so the
// receipts come out in the order the sales were made, and the window's thread
// never waits on the print system or a device: each job's answer comes back
// to the window's thread by a queued call.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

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
    template <class Result>
    void submit(QObject *context, std::function<Result()> work, std::function<void(Result)> done)
    {
        auto result = std::make_shared<Result>();
        submitJob(
            context, [work = std::move(work), result]() { *result = work(); },
            [done = std::move(done), result]() {
                if (done) done(std::move(*result));
            });
    }
    void submitJob(QObject *context, std::function<void()> work, std::function<void()> done);

    // Jobs handed in whose answer has not come back yet.
    int pendingJobs() const { return m_pending; }

    // The session's queue, for the print actions of pages that have no
    // hardware manager (reports, statements, previews); null outside a
    // session, and they then print on the spot.
    static PrintQueue *sessionQueue();
    static void setSessionQueue(PrintQueue *queue);

signals:
    // After a job's answer was delivered (or dropped), on this queue's thread.
    void jobFinished();

private:
    QThread *m_thread = nullptr;
    QObject *m_worker = nullptr; // lives on m_thread
    int m_pending = 0;
};

} // namespace solvanta
