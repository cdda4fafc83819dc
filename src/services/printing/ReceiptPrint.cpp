#include "services/printing/ReceiptPrint.h"

#include "data/VaultDatabase.h"
#include "services/hardware/DeviceUris.h"
#include "services/hardware/HardwareManager.h"
#include "services/hardware/PrintQueues.h"
#include "services/hardware/PrinterResolution.h"
#include "services/printing/DocumentHtml.h"
#include "services/printing/DocumentImages.h"
#include "services/printing/DocumentMetadata.h"
#include "services/fiscal/FiscalRegimes.h"
#include "services/printing/DocumentPdf.h"
#include "services/printing/EscPosReceipt.h"

#include <QFont>
#include <QPrinter>
#include <QTextDocument>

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
    if (printer.printerState() == QPrinter::Error) {
        *error = QStringLiteral("Printer %1 did not take the document.").arg(queue);
        return false;
    }
    return true;
}

} // namespace

bool isPaidInCash(const FinancialDocument &doc)
{
    if (doc.payment_method.compare(QLatin1String("Cash"), Qt::CaseInsensitive) == 0) return true;
    if (doc.metadata.isEmpty()) return false;
    const PrintedDocumentMetadata meta = readPrintedMetadata(doc.metadata);
    return meta.cash_tendered > 0.005 || meta.change_due > 0.005;
}

FinancialDocument withTaxPins(VaultDatabase *vault, const FinancialDocument &doc)
{
    if (!vault) return doc;
    return withBuyerTaxPin(withSellerTaxPin(doc, businessSellerTaxPin(vault)), documentBuyerTaxPin(vault, doc));
}

bool printReceipt(QWidget *parent, VaultDatabase *vault, HardwareManager *hardware,
                  const FinancialDocument &stored, bool receiptMode, bool allowDialog, QString *status)
{
    if (!vault) return false;
    // The seller's PIN heads every receipt and invoice, signed or not; the
    // buyer's stands beside it when the customer has one.
    const FinancialDocument doc = withTaxPins(vault, stored);
    const TenantProfile profile = vault->loadTenantProfile();
    const QString footer = vault->readSecureValue(QStringLiteral("receipt_footer"),
                                                  QStringLiteral("Thank you for your business!"));
    // The address the business gave in the setup wizard, under its contacts.
    const QString address = vault->readSecureValue(QStringLiteral("business_address")).trimmed();
    const bool poweredBy = showPoweredByFooter(vault);
    const PosHardwareConfig config = hardware ? hardware->loadConfig() : PosHardwareConfig();

    const QString configured = receiptMode ? config.receipt_printer_uri : config.invoice_printer_uri;
    QString target = configured;
    if (hardware && (configured.isEmpty() || configured == QLatin1String("auto")))
        target = resolvePrinterUri(hardware, receiptMode);

    const QString paper = receiptMode ? config.receipt_paper_width : QStringLiteral("a4");
    const bool thermal = paper == QLatin1String("58mm") || paper == QLatin1String("80mm");

    QString failure; // why the printer the settings name did not take it
    if (isDirectDeviceUri(target)) {
        const bool kickDrawer = receiptMode && config.auto_open_on_cash &&
                                config.cash_drawer_mode == QLatin1String("printer_rj11") && isPaidInCash(doc);
        const QByteArray bytes = buildEscPosReceipt(doc, profile, footer, paper == QLatin1String("58mm"),
                                                    poweredBy, config.auto_cut_receipt, kickDrawer, address);
        if (sendRawToDevice(target, bytes, &failure)) {
            if (status) *status = QStringLiteral("Printed directly to ") + target;
            return true;
        }
        if (status) *status = failure;
        if (!allowDialog) return false;
    } else if (target.startsWith(QLatin1String("spool://"))) {
        const QString queue = target.mid(8);
        if (printQueueInfo(queue).known) {
            const QString html = renderDocumentHtml(doc, profile, footer, thermal, poweredBy, paper, address);
            if (printOnQueue(queue, doc.doc_number, html, paper, &failure)) {
                if (status) *status = QStringLiteral("Printed to ") + queue;
                return true;
            }
            if (status) *status = failure;
            if (!allowDialog) return false;
        }
    }

    if (allowDialog) {
        QString chosen;
        const bool printed =
            printDocumentWithDialog(parent, doc, profile, footer, thermal, poweredBy, paper, &chosen, address);
        if (status) {
            const QString outcome =
                printed ? QStringLiteral("Printed to ") + chosen : QStringLiteral("Printing cancelled");
            *status = failure.isEmpty() ? outcome : failure + QStringLiteral(". ") + outcome;
        }
        return printed;
    }
    if (status) *status = QStringLiteral("No physical printer connected");
    return false;
}

} // namespace solvanta
