// Presses Cancel on a progress dialog of runWithProgress the moment its work
// reaches a chosen stage: the hook runs on the work's thread and waits there
// while the GUI thread finds the dialog and clicks its button, so the press
// lands at that stage every run.
#pragma once

#include "uikit/BackgroundTask.h"

#include <QApplication>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QtTest>

namespace solvanta::test {

inline void cancelAtStage(QWidget *host, const QString &dialogName, const QString &stage)
{
    QPointer<QWidget> guard(host);
    setTaskStageHookForTests([guard, dialogName, stage](const QString &now) {
        if (now != stage) return;
        QMetaObject::invokeMethod(
            qApp,
            [guard, dialogName] {
                QProgressDialog *dialog = nullptr;
                if (guard) // an earlier run's dialog may wait, hidden, for its deletion
                    for (QProgressDialog *d : guard->findChildren<QProgressDialog *>(dialogName))
                        if (d->isVisible()) dialog = d;
                QVERIFY2(dialog, "the progress dialog is not up while the work runs");
                auto *cancel = dialog->findChild<QPushButton *>();
                QVERIFY(cancel);
                QTest::mouseClick(cancel, Qt::LeftButton);
            },
            Qt::BlockingQueuedConnection);
    });
}

} // namespace solvanta::test
