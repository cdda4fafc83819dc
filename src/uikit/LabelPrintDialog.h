#pragma once

#include "uikit/codes/PriceLabels.h"

#include <QList>
#include <QString>
#include <functional>

class QPrinter;
class QWidget;

namespace solvanta {

// The error text of a print dialog the user cancelled (nothing failed).
inline constexpr char kPrintCancelledMessage[] = "Printing was cancelled.";

// Shows the platform print dialog for a batch of price labels and prints them
// on the chosen printer. False at once for an empty batch (no dialog), false
// when the dialog is cancelled, otherwise the result of printing the sheet.
bool printLabelSheetWithDialog(QWidget *parent, const QList<LabelPrintJob> &jobs, const QString &headerText,
                               int layout, QString *error = nullptr);

// Runs the platform print dialog for a printer, titled windowTitle when one is
// given; true when the user accepted it. Every print dialog of the program
// goes through here, so tests can answer it with a runner of their own.
bool execPrintDialog(QPrinter *printer, QWidget *parent, const QString &windowTitle = QString());

// Tests put a runner of their own in place of the platform dialog.
using PrintDialogRunner = std::function<bool(QPrinter *printer, QWidget *parent)>;
void setPrintDialogRunnerForTests(PrintDialogRunner runner);

} // namespace solvanta
