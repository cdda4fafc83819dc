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

void PrintQueue::submitJob(QObject *context, std::function<void()> work, std::function<void()> done)
{
    ++m_pending;
    const QPointer<QObject> answerTo(context);
    PrintQueue *queue = this; // outlives the job: the destructor waits for it
    // Posted events to one object are delivered in the order they were
    // posted: the worker takes the jobs first come, first served.
    QMetaObject::invokeMethod(
        m_worker,
        [work = std::move(work), done = std::move(done), answerTo, queue]() mutable {
            if (work) work();
            // Back on the queue's own thread: the answer, then the count.
            QMetaObject::invokeMethod(
                queue,
                [done = std::move(done), answerTo, queue]() {
                    if (answerTo && done) done();
                    --queue->m_pending;
                    emit queue->jobFinished();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

} // namespace solvanta
