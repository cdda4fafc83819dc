/*
 * Reads what a print needs on the calling thread, then sends it by the route the printer address
 * names: raw bytes to a direct device, or a rendered page to a print queue. printReceipt does both
 * steps and the dialog in one call, while printReceiptBeside hands the sending to a PrintQueue and
 * returns. The two share sendReceiptToPrinter, which works from the copied inputs alone and asks
 * for a dialog through its result instead of opening one. A page that needs the dialog becomes a
 * second job once the operator has chosen.
 */
#include "services/printing/ReceiptPrint.h"

#include "data/VaultDatabase.h"
#include "services/fiscal/FiscalRegimes.h"
#include "services/hardware/DeviceUris.h"
#include "services/hardware/HardwareManager.h"
#include "services/hardware/PrintQueues.h"
#include "services/hardware/PrinterResolution.h"
#include "services/printing/DocumentHtml.h"
#include "services/printing/DocumentImages.h"
#include "services/printing/DocumentMetadata.h"
#include "services/printing/DocumentPdf.h"
#include "services/printing/EscPosReceipt.h"
#include "services/printing/PrintQueue.h"

#include <QFont>
#include <QPointer>
#include <QPrinter>
#include <QTextDocument>
#include <QWidget>

namespace solvanta {

namespace {

// Prints the HTML page on a queue of the print system, on the page of the
// paper: the thermal pages with their own margins, A4 with the printer's.
bool printOnQueue(const QString &queue, const QString &title, const QString &html, const QString &paper,
                  QString *error)
{
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setPrinterName(queue);
    printer.setDocName(title); // the job's name in the queue
    const bool thermal = paper == QLatin1String("58mm") || paper == QLatin1String("80mm");
    const DocumentPage page = documentPage(thermal, paper);
    printer.setPageSize(page.size);
    if (thermal) printer.setPageMargins(page.margins, QPageLayout::Millimeter);
    QTextDocument text;
    text.setDefaultFont(documentDefaultFont(thermal ? 8 : 10));
    text.setHtml(html);
    printDocumentText(text, &printer);
    // QPrinter reports trouble through its state, so this is read after the page has been painted.
    // `error` is written without a null check: callers must pass a string.
    if (printer.printerState() == QPrinter::Error) {
        *error = QStringLiteral("Printer %1 did not take the document.").arg(queue);
        return false;
    }
    return true;
}

} // namespace

bool isPaidInCash(const FinancialDocument &doc)
{
    // The method's name settles it first, whatever its case: "cash" and "CASH" match too. Any
    // other method is decided by the amounts in the metadata.
    if (doc.payment_method.compare(QLatin1String("Cash"), Qt::CaseInsensitive) == 0) return true;
    if (doc.metadata.isEmpty()) return false;
    const PrintedDocumentMetadata meta = readPrintedMetadata(doc.metadata);
    // Amounts are floating point, so half a hundredth is the line between nothing and something: a
    // leftover of 0.004 does not count as cash, 0.01 does. Change due counts as well, even when no
    // tendered amount was recorded.
    return meta.cash_tendered > 0.005 || meta.change_due > 0.005;
}

FinancialDocument withTaxPins(VaultDatabase *vault, const FinancialDocument &doc)
{
    if (!vault) return doc;
    // The seller's PIN is put in first and the buyer's into that copy; the buyer is looked up from
    // the document as it was passed in.
    return withBuyerTaxPin(withSellerTaxPin(doc, businessSellerTaxPin(vault)),
                           documentBuyerTaxPin(vault, doc));
}

ReceiptPrintInputs readReceiptPrintInputs(VaultDatabase *vault, HardwareManager *hardware,
                                          const FinancialDocument &stored, bool receiptMode)
{
    ReceiptPrintInputs in;
    in.receiptMode = receiptMode;
    // Without a vault `valid` stays false, and sendReceiptToPrinter then returns an empty result:
    // not printed, no status, no dialog.
    if (!vault) return in;
    in.valid = true;
    // The seller's PIN heads every receipt and invoice, signed or not; the
    // buyer's stands beside it when the customer has one.
    in.doc = withTaxPins(vault, stored);
    in.profile = vault->loadTenantProfile();
    in.footer = vault->readSecureValue(QStringLiteral("receipt_footer"),
                                       QStringLiteral("Thank you for your business!"));
    // The address the business gave in the setup wizard, under its contacts.
    in.address = vault->readSecureValue(QStringLiteral("business_address")).trimmed();
    in.poweredBy = showPoweredByFooter(vault);
    // The worker gets no pointer to the manager, so this flag tells it whether the config and
    // devices were really read or are just defaults.
    in.hasHardware = hardware != nullptr;
    if (hardware) {
        in.config = hardware->loadConfig();
        in.devices = hardware->devices();
        in.deviceRoot = hardware->deviceRoot();
    }
    return in;
}

namespace {

QString paperOf(const ReceiptPrintInputs &in)
{
    // Only receipts follow the configured paper width; a document printed outside receipt mode is
    // laid out as A4 whatever the receipt setting says.
    return in.receiptMode ? in.config.receipt_paper_width : QStringLiteral("a4");
}

bool thermalPaper(const QString &paper)
{
    // The match is exact, so just these two spellings count as a roll: "80mm" is thermal, while
    // "80 MM" would be laid out as a full page.
    return paper == QLatin1String("58mm") || paper == QLatin1String("80mm");
}

// The status after the dialog: where the page went, after why the printer of
// the settings did not take it.
QString dialogStatus(const QString &failure, bool printed, const QString &chosen)
{
    // `chosen` matters only when the page was printed; after a cancelled dialog it may be empty.
    const QString outcome =
        printed ? QStringLiteral("Printed to ") + chosen : QStringLiteral("Printing cancelled");
    return failure.isEmpty() ? outcome : failure + QStringLiteral(". ") + outcome;
}

// What the job is called while it is out: "Receipt RCP-…", "Document INV-…".
QString jobName(const ReceiptPrintInputs &in)
{
    return (in.receiptMode ? QStringLiteral("Receipt ") : QStringLiteral("Document ")) + in.doc.doc_number;
}

} // namespace

// Picks one route from the start of the target address. A route that fails ends the call when no
// dialog is allowed; otherwise control falls through to the dialog request, with the reason kept
// in `failure`. It reads nothing but `in`, so it can run on the worker or on the caller's thread.
ReceiptPrintResult sendReceiptToPrinter(const ReceiptPrintInputs &in, bool allowDialog)
{
    ReceiptPrintResult r;
    if (!in.valid) return r;
    const FinancialDocument &doc = in.doc;
    const PosHardwareConfig &config = in.config;
    const QString configured = in.receiptMode ? config.receipt_printer_uri : config.invoice_printer_uri;
    QString target = configured;
    // An address set by hand is used as it stands. Only an empty one or "auto" is resolved, and
    // only with a hardware manager, because the device list is empty without one.
    if (in.hasHardware && (configured.isEmpty() || configured == QLatin1String("auto")))
        target = resolvePrinterUri(config, in.devices, in.deviceRoot, in.receiptMode);

    const QString paper = paperOf(in);
    const bool thermal = thermalPaper(paper);

    if (isDirectDeviceUri(target)) {
        // All four conditions must hold, so an invoice never opens the drawer, nor does a receipt
        // whose drawer is not wired through the printer. The cash test comes last, so metadata is
        // parsed only when the settings ask for the drawer.
        const bool kickDrawer = in.receiptMode && config.auto_open_on_cash &&
                                config.cash_drawer_mode == QLatin1String("printer_rj11") && isPaidInCash(doc);
        const QByteArray bytes =
            buildEscPosReceipt(doc, in.profile, in.footer, paper == QLatin1String("58mm"), in.poweredBy,
                               config.auto_cut_receipt, kickDrawer, in.address);
        if (sendRawToDevice(target, bytes, &r.failure)) {
            r.printed = true;
            r.status = QStringLiteral("Printed directly to ") + target;
            return r;
        }
        r.status = r.failure;
        if (!allowDialog) return r;
    } else if (target.startsWith(QLatin1String("spool://"))) {
        const QString queue = target.mid(8);
        // A queue the print system does not know is skipped without setting `failure`, so the
        // outcome is the same as with no printer set.
        if (printQueueInfo(queue).known) {
            const QString html =
                renderDocumentHtml(doc, in.profile, in.footer, thermal, in.poweredBy, paper, in.address);
            if (printOnQueue(queue, doc.doc_number, html, paper, &r.failure)) {
                r.printed = true;
                r.status = QStringLiteral("Printed to ") + queue;
                return r;
            }
            r.status = r.failure;
            if (!allowDialog) return r;
        }
    }
    if (allowDialog) {
        // Only a request: this may be running on the worker, and widgets belong to the window's
        // thread, so the caller opens the dialog.
        r.dialogWanted = true;
        return r;
    }
    // Reached only without a usable target, since a send that failed with no dialog allowed has
    // already returned with its own reason.
    r.status = QStringLiteral("No physical printer connected");
    return r;
}

bool printReceipt(QWidget *parent, VaultDatabase *vault, HardwareManager *hardware,
                  const FinancialDocument &stored, bool receiptMode, bool allowDialog, QString *status)
{
    // Leaves *status untouched, so a caller must not count on it being set when there is no vault.
    if (!vault) return false;
    const ReceiptPrintInputs in = readReceiptPrintInputs(vault, hardware, stored, receiptMode);
    ReceiptPrintResult r = sendReceiptToPrinter(in, allowDialog);
    if (r.dialogWanted) {
        const QString paper = paperOf(in);
        QString chosen;
        r.printed = printDocumentWithDialog(parent, in.doc, in.profile, in.footer, thermalPaper(paper),
                                            in.poweredBy, paper, &chosen, in.address);
        r.status = dialogStatus(r.failure, r.printed, chosen);
    }
    if (status) *status = r.status;
    return r.printed;
}

void printReceiptBeside(PrintQueue *queue, QWidget *parent, VaultDatabase *vault, HardwareManager *hardware,
                        const FinancialDocument &stored, bool receiptMode, bool allowDialog,
                        std::function<void(bool printed, const QString &status)> done,
                        std::function<void(bool printed)> afterOnWorker)
{
    // Without a queue the same order is kept on the calling thread: print, then afterOnWorker,
    // then the queued answer. A null parent gets no answer here, just as PrintQueue drops the
    // answer of a job whose context is gone.
    if (!queue) {
        QString status;
        const bool printed = printReceipt(parent, vault, hardware, stored, receiptMode, allowDialog, &status);
        if (afterOnWorker) afterOnWorker(printed);
        // The answer after the caller's own turn, as from the queue.
        if (done && parent)
            QMetaObject::invokeMethod(
                parent, [done, printed, status]() { done(printed, status); }, Qt::QueuedConnection);
        return;
    }
    // Read before the job is handed in, so later changes to the settings or the document do not
    // reach a job still waiting.
    const ReceiptPrintInputs in = readReceiptPrintInputs(vault, hardware, stored, receiptMode);
    const QPointer<QWidget> owner(parent);
    const QPointer<PrintQueue> onQueue(queue);
    // A job dropped by cancelWaitingJobs() before it begins runs neither lambda, so neither
    // afterOnWorker nor `done` is called for it.
    queue->submit<ReceiptPrintResult>(
        parent,
        [in, allowDialog, afterOnWorker]() {
            ReceiptPrintResult r = sendReceiptToPrinter(in, allowDialog);
            // With a dialog still to come the outcome is open, so the call is left to the second
            // job; otherwise it would run twice for one document.
            if (!r.dialogWanted && afterOnWorker) afterOnWorker(r.printed);
            return r;
        },
        [in, owner, onQueue, done, afterOnWorker](ReceiptPrintResult r) {
            if (!r.dialogWanted) {
                if (done) done(r.printed, r.status);
                return;
            }
            // No printer took it: the operator chooses one, here, and the
            // page goes to it on the worker.
            const QString paper = paperOf(in);
            const bool thermal = thermalPaper(paper);
            const std::shared_ptr<QPrinter> printer = askDocumentPrinter(owner, in.doc, thermal, paper);
            // The queue can be destroyed while the operator is choosing; the QPointer is null
            // then, and the print ends here without calling either callback.
            if (!onQueue) return;
            const QString failure = r.failure;
            // Submitted even when no printer was chosen, so that afterOnWorker and `done` still
            // hear of the cancelled print. The job joins the end of the queue: a receipt handed in
            // while the dialog was open prints before this one.
            onQueue->submit<ReceiptPrintResult>(
                owner,
                [in, printer, paper, thermal, failure, afterOnWorker]() {
                    ReceiptPrintResult chosen;
                    QString where;
                    if (printer)
                        chosen.printed =
                            printDocumentOnChosenPrinter(*printer, in.doc, in.profile, in.footer, thermal,
                                                         in.poweredBy, paper, &where, in.address);
                    chosen.status = dialogStatus(failure, chosen.printed, where);
                    if (afterOnWorker) afterOnWorker(chosen.printed);
                    return chosen;
                },
                [done](ReceiptPrintResult chosen) {
                    if (done) done(chosen.printed, chosen.status);
                },
                jobName(in));
        },
        jobName(in));
}

} // namespace solvanta
