#include "services/printing/PrintQueue.h"

#include <QThread>

namespace solvanta {

namespace {

QPointer<PrintQueue> &sessionQueueSlot()
{
    static QPointer<PrintQueue> queue;
    return queue;
}

} // namespace

PrintQueue *PrintQueue::sessionQueue()
{
    return sessionQueueSlot();
}

void PrintQueue::setSessionQueue(PrintQueue *queue)
{
    sessionQueueSlot() = queue;
}

PrintQueue::PrintQueue(QObject *parent) : QObject(parent)
{
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("PrintQueue"));
    m_worker = new QObject;
    m_worker->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start();
}

PrintQueue::~PrintQueue()
{
    // Queued after every job handed in: the worker ends once they are done.
    QThread *thread = m_thread;
    QMetaObject::invokeMethod(
        m_worker, [thread]() { thread->quit(); }, Qt::QueuedConnection);
    m_thread->wait();
    delete m_thread;
}

void PrintQueue::submitJob(QObject *context, std::function<void()> work, std::function<void()> done,
                           const QString &what)
{
    ++m_pending;
    const QPointer<QObject> answerTo(context);
    PrintQueue *queue = this; // outlives the job: the destructor waits for it
    JobFlag flag = std::make_shared<std::atomic_int>(Waiting);
    m_jobs.push_back({flag, what});
    // Posted events to one object are delivered in the order they were
    // posted: the worker takes the jobs first come, first served.
    QMetaObject::invokeMethod(
        m_worker,
        [work = std::move(work), done = std::move(done), answerTo, queue, flag]() mutable {
            int waiting = Waiting;
            const bool runs = flag->compare_exchange_strong(waiting, Begun);
            if (runs && work) work();
            // Back on the queue's own thread: the answer, then the count.
            QMetaObject::invokeMethod(
                queue,
                [done = std::move(done), answerTo, queue, flag, runs]() {
                    if (runs && answerTo && done) done();
                    std::erase_if(queue->m_jobs, [&flag](const Job &job) { return job.flag == flag; });
                    --queue->m_pending;
                    emit queue->jobFinished();
                    if (queue->m_onItsOwn && queue->m_pending == 0) queue->deleteLater();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

int PrintQueue::cancelWaitingJobs()
{
    int dropped = 0;
    for (const Job &job : m_jobs) {
        int waiting = Waiting;
        if (job.flag->compare_exchange_strong(waiting, Dropped)) ++dropped;
    }
    return dropped;
}

QStringList PrintQueue::jobsOut() const
{
    QStringList names;
    for (const Job &job : m_jobs)
        if (job.flag->load() != Dropped) names << (job.what.isEmpty() ? QStringLiteral("Print job") : job.what);
    return names;
}

void PrintQueue::finishOnItsOwn()
{
    if (sessionQueue() == this) setSessionQueue(nullptr);
    setParent(nullptr);
    m_onItsOwn = true;
    if (m_pending == 0) deleteLater();
}

} // namespace solvanta
