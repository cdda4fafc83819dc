#include "uikit/BackgroundTask.h"

#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <QThread>

#include <memory>

namespace solvanta {

namespace {

std::function<void(const QString &)> &stageHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

// Starts `work` on a thread of its own and turns the GUI thread's event loop
// until it has finished, so the window paints and sales go on meanwhile.
void runOnWorker(const std::function<void()> &work)
{
    QEventLoop loop;
    std::unique_ptr<QThread> thread(QThread::create(work));
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    thread->start();
    // Input stays with the modal dialog (if any); everything else is served.
    loop.exec();
    thread->wait();
}

} // namespace

bool TaskProgress::step(const QString &stage, qint64 done, qint64 total)
{
    if (cancelled()) return false;
    if (m_show) m_show(stage, done, total);
    if (stageHook()) stageHook()(stage);
    return !cancelled();
}

std::function<bool(const QString &)> TaskProgress::checkpoints()
{
    return [this](const QString &stage) { return step(stage); };
}

bool runWithProgress(QWidget *parent, const QString &objectName, const QString &label,
                     const std::function<void(TaskProgress &)> &work)
{
    TaskProgress progress;
    auto *dialog = new QProgressDialog(label, QStringLiteral("Cancel"), 0, 0, parent);
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(label);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMinimumDuration(0);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setMinimumWidth(380);
    QPointer<QProgressDialog> guard(dialog);
    QObject::connect(dialog, &QProgressDialog::canceled, dialog, [&progress] { progress.cancel(); });
    // The worker's stages reach the dialog as queued calls through an object
    // that outlives the worker; one arriving after the dialog is gone is dropped.
    QObject relay;
    progress.m_show = [&relay, guard](const QString &stage, qint64 done, qint64 total) {
        QMetaObject::invokeMethod(
            &relay,
            [guard, stage, done, total] {
                if (!guard || guard->wasCanceled()) return;
                guard->setLabelText(total > 0 ? QStringLiteral("%1 (%2 of %3)").arg(stage).arg(done).arg(total)
                                              : stage);
                guard->setMaximum(total > 0 ? int(std::min<qint64>(total, 1 << 30)) : 0);
                if (total > 0) guard->setValue(int(std::min<qint64>(done, 1 << 30)));
            },
            Qt::QueuedConnection);
    };
    dialog->show();
    runOnWorker([&progress, &work] { work(progress); });
    progress.m_show = nullptr;
    const bool cancelled = progress.cancelled();
    if (guard) {
        // Closing a progress dialog reports a cancel of its own: not wanted now.
        QObject::disconnect(guard.data(), &QProgressDialog::canceled, nullptr, nullptr);
        guard->close();
        guard->deleteLater();
    }
    return !cancelled;
}

void runQuietly(const std::function<void()> &work)
{
    runOnWorker([&work] {
        if (stageHook()) stageHook()(QStringLiteral("quiet"));
        work();
    });
}

void setTaskStageHookForTests(std::function<void(const QString &stage)> hook)
{
    stageHook() = std::move(hook);
}

} // namespace solvanta
