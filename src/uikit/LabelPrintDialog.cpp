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

bool runPrintDialog(QPrinter *printer, QWidget *parent)
{
    if (overrideRunner()) return overrideRunner()(printer, parent);
    QPrintDialog dialog(printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

bool printLabelSheetWithDialog(QWidget *parent, const QList<LabelPrintJob> &jobs, const QString &headerText,
                               int layout, QString *error)
{
    if (jobs.isEmpty()) {
        if (error) *error = QStringLiteral("There are no labels to print.");
        return false;
    }
    QPrinter printer(QPrinter::HighResolution);
    if (!runPrintDialog(&printer, parent)) {
        if (error) *error = QStringLiteral("Printing was cancelled.");
        return false;
    }
    return printLabelSheet(&printer, jobs, headerText, layout, error);
}

void setPrintDialogRunnerForTests(PrintDialogRunner runner)
{
    overrideRunner() = std::move(runner);
}

} // namespace solvanta
