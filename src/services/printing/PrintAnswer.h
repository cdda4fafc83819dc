// Every print of the program answers on screen: once the print worker has
// answered, a toast says where the page went ("Printed to Receipts"), or why
// it did not print. A print that went to a printer nobody named (no dialog,
// the settings' printer) is otherwise silent, and the operator walks to the
// printer to find out.
#pragma once

#include <QString>

#include <functional>
#include <memory>

class QPrinter;
class QWidget;

namespace solvanta {

// "<what> printed" with where, or "<what> not printed" with why, on `anchor`.
// `status` is what the printing said; `number` (a document number), when
// given, leads the message.
void sayPrintOutcome(QWidget *anchor, const QString &what, bool printed, const QString &status,
                     const QString &number = QString());

// Where a printer the operator chose sends its pages: "Printed to <queue>",
// or "Saved to <file>" for the dialog's print to a file.
QString printedToText(const QPrinter &printer);

// Runs `paint` on `printer` on the session's print worker (on the spot
// without one), then says the outcome on `anchor`, unless it is gone by
// then. `paint` returns why the page did not print, empty when the print
// system took it; it takes everything it needs by value.
void printOnChosenPrinter(QWidget *anchor, const QString &what, std::shared_ptr<QPrinter> printer,
                          std::function<QString()> paint);

} // namespace solvanta
