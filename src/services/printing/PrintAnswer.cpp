/*
 * Runs a print job and reports its result as a toast. The failure text is the only signal between
 * the two: empty means printed, and the toast then says where the page went; anything else is
 * shown as the reason. Without a session queue the job runs inside the call.
 */
#include "services/printing/PrintAnswer.h"

#include "services/printing/PrintQueue.h"
#include "uikit/SharedWidgets.h"

#include <QFileInfo>
#include <QPointer>
#include <QPrinter>
#include <QWidget>

namespace solvanta {

void sayPrintOutcome(QWidget *anchor, const QString &what, bool printed, const QString &status,
                     const QString &number)
{
    if (!anchor) return;
    const QString why = status.isEmpty() ? (printed ? QString() : QStringLiteral("no printer took it."))
                                         : status;
    // The separator appears only when both the number and the text exist.
    const QString message = number.isEmpty() ? why : why.isEmpty() ? number : number + QStringLiteral("  ·  ") + why;
    showToast(anchor, what + (printed ? QStringLiteral(" printed") : QStringLiteral(" not printed")), message,
              !printed);
}

QString printedToText(const QPrinter &printer)
{
    // A file name wins over the printer name.
    if (!printer.outputFileName().isEmpty())
        return QStringLiteral("Saved to ") + QFileInfo(printer.outputFileName()).absoluteFilePath();
    const QString name = printer.printerName();
    return name.isEmpty() ? QStringLiteral("Printed to the default printer") : QStringLiteral("Printed to ") + name;
}

void printOnChosenPrinter(QWidget *anchor, const QString &what, std::shared_ptr<QPrinter> printer,
                          std::function<QString()> paint)
{
    if (!printer || !paint) return;
    // Read before the job starts, so the printer is not queried while the worker paints. The job
    // must hold its own pointer to the printer, as this one ends with the call.
    const QString where = printedToText(*printer);
    auto say = [what, where](QWidget *on, const QString &failure) {
        sayPrintOutcome(on, what, failure.isEmpty(), failure.isEmpty() ? where : failure);
    };
    if (PrintQueue *queue = PrintQueue::sessionQueue()) {
        // Becomes null if the widget is destroyed while the job waits or runs.
        const QPointer<QWidget> on(anchor);
        queue->submit<QString>(
            anchor, [paint]() { return paint(); },
            [on, say](QString failure) {
                if (on) say(on, failure);
            });
        return;
    }
    say(anchor, paint());
}

} // namespace solvanta
