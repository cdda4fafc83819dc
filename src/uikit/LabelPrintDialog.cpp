/*
 * Puts the print dialog between a batch of labels and the printing of its sheet. One replaceable
 * runner, held for the whole process, can answer in place of the dialog.
 */
#include "uikit/LabelPrintDialog.h"

#include <QPrintDialog>
#include <QPrinter>

namespace solvanta {

namespace {

PrintDialogRunner &overrideRunner()
{
    static PrintDialogRunner runner;
    return runner;
}

} // namespace

bool execPrintDialog(QPrinter *printer, QWidget *parent, const QString &windowTitle)
{
    // A runner replaces the dialog entirely and is not given the title.
    if (overrideRunner()) return overrideRunner()(printer, parent);
    QPrintDialog dialog(printer, parent);
    if (!windowTitle.isEmpty()) dialog.setWindowTitle(windowTitle);
    return dialog.exec() == QDialog::Accepted;
}

bool printLabelSheetWithDialog(QWidget *parent, const QList<LabelPrintJob> &jobs, const QString &headerText,
                               int layout, QString *error)
{
    if (jobs.isEmpty()) {
        if (error) *error = QStringLiteral("There are no labels to print.");
        return false;
    }
    // The dialog stores the user's choices in this printer, so the same object must go on to
    // printLabelSheet.
    QPrinter printer(QPrinter::HighResolution);
    if (!execPrintDialog(&printer, parent)) {
        if (error) *error = QString::fromLatin1(kPrintCancelledMessage);
        return false;
    }
    return printLabelSheet(&printer, jobs, headerText, layout, error);
}

void setPrintDialogRunnerForTests(PrintDialogRunner runner)
{
    // An empty runner brings the platform dialog back.
    overrideRunner() = std::move(runner);
}

} // namespace solvanta
