// Stops the work of runWithProgress at a chosen stage: the hook runs on the
// work's thread and waits there while the GUI thread acts (grabs the screen,
// or finds the dialog and presses its Cancel), so it lands at that stage
// every run.
#pragma once

#include "uikit/BackgroundTask.h"

#include <QApplication>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QtTest>

#include <functional>

namespace solvanta::test {

// Runs `onGuiThread` on the GUI thread when the work reaches `stage`, the
// work waiting on its own thread until it has run.
inline void atStage(const QString &stage, std::function<void()> onGuiThread)
{
    setTaskStageHookForTests([stage, onGuiThread](const QString &now) {
        if (now != stage) return;
        QMetaObject::invokeMethod(
            qApp,
            [onGuiThread] {
                QCoreApplication::processEvents(); // the stage's label reaches the dialog
                onGuiThread();
            },
            Qt::BlockingQueuedConnection);
    });
}

inline void cancelAtStage(QWidget *host, const QString &dialogName, const QString &stage)
{
    QPointer<QWidget> guard(host);
    atStage(stage, [guard, dialogName] {
        QProgressDialog *dialog = nullptr;
        if (guard) // an earlier run's dialog may wait, hidden, for its deletion
            for (QProgressDialog *d : guard->findChildren<QProgressDialog *>(dialogName))
                if (d->isVisible()) dialog = d;
        QVERIFY2(dialog, "the progress dialog is not up while the work runs");
        auto *cancel = dialog->findChild<QPushButton *>();
        QVERIFY(cancel);
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
}

} // namespace solvanta::test
