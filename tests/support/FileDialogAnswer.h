// Answers the program's real file dialogs as a person does: reads where the
// next one stands and what it proposes, then writes a file or folder into
// its name field and accepts it, or cancels it.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

namespace solvanta::test {

// What the dialog showed.
struct SeenFileDialog {
    QString folder;   // the folder it stood in
    QString selected; // the file it proposed
    QString title;
    bool shown = false;
};

// Answers the next file dialog of this process (within eight seconds) with
// `answer`, or cancels it when `answer` is empty.
inline void answerNextFileDialog(SeenFileDialog *seen, const QString &answer)
{
    auto *tries = new int(0);
    auto *poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [=] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog && ++*tries < 400) return;
        poll->stop();
        poll->deleteLater();
        delete tries;
        if (!dialog) return;
        seen->shown = true;
        seen->folder = QDir::cleanPath(dialog->directory().absolutePath());
        seen->selected = dialog->selectedFiles().value(0);
        seen->title = dialog->windowTitle();
        if (answer.isEmpty()) {
            dialog->reject();
            return;
        }
        // Written into the dialog's name field, then its accept button.
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!name) return;
        name->setText(answer);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    poll->start();
}

} // namespace solvanta::test
