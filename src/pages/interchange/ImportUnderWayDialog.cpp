#include "pages/interchange/ImportUnderWayDialog.h"

#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>

#include <algorithm>

namespace solvanta {

bool waitForImportUnderWay(QWidget *parent, QObject *vault, const std::shared_ptr<ImportUnderWay> &job,
                           const ImportUnderWayLook &look, const std::function<bool(std::function<void()> ended)> &start)
{
    auto *dialog = new QProgressDialog(QStringLiteral("Importing %1...").arg(look.what), QStringLiteral("Cancel"), 0, 0,
                                       parent);
    dialog->setObjectName(look.objectName);
    dialog->setWindowTitle(look.title);
    // The window answers while the rows are written; a modal one keeps its
    // own window (whose records are being written) still meanwhile.
    dialog->setWindowModality(look.modal ? Qt::WindowModal : Qt::NonModal);
    dialog->setMinimumDuration(0);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setMinimumWidth(420);
    QObject::connect(dialog, &QProgressDialog::canceled, dialog, [job, dialog] {
        job->stop = true;
        dialog->setLabelText(QStringLiteral("Cancelling: nothing of the file is kept..."));
    });
    const auto showProgress = [dialog, job, what = look.what] {
        if (job->stop.load()) return;
        const qint64 total = job->total.load();
        const qint64 done = std::min(job->done.load(), total);
        dialog->setLabelText(QStringLiteral("Importing %1...\n%2 of %3 rows").arg(what).arg(done).arg(total));
        dialog->setMaximum(int(std::min<qint64>(total, 1 << 30)));
        dialog->setValue(int(std::min<qint64>(done, 1 << 30)));
    };
    showProgress();
    auto *ticker = new QTimer(dialog);
    QObject::connect(ticker, &QTimer::timeout, dialog, showProgress);
    ticker->start(100);
    dialog->show();
    QPointer<QProgressDialog> shown(dialog);
    // The window goes on answering meanwhile (the till says why it sells
    // nothing until the import ends); this returns once it has ended.
    QEventLoop waiting;
    bool ended = false;
    QObject::connect(vault, &QObject::destroyed, &waiting, [&] {
        ended = true;
        waiting.quit();
    });
    const bool started = start([&] {
        ended = true;
        waiting.quit();
    });
    if (started && !ended) waiting.exec();
    if (shown) {
        QObject::disconnect(shown.data(), &QProgressDialog::canceled, nullptr, nullptr);
        shown->close();
        shown->deleteLater();
    }
    return started;
}

} // namespace solvanta
