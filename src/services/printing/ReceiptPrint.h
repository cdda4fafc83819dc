// The one entry point that prints a document on the business's own hardware:
// raw ESC/POS to a direct device, HTML through the print system to a named
// queue, or the print dialog.
#pragma once

#include "records/Documents.h"
#include "services/hardware/HardwareConfig.h"
#include "vault/SessionProfiles.h"

#include <QString>

#include <functional>

class QWidget;

namespace solvanta {

class HardwareManager;
class PrintQueue;
class VaultDatabase;

// receiptMode: the receipt printer and paper (else the invoice printer on A4);
// allowDialog: fall back to the print dialog when no printer took the page.
// True when the document went to a printer. The status, when given, tells what
// happened. Prints on the spot: the caller waits for the print system.
bool printReceipt(QWidget *parent, VaultDatabase *vault, HardwareManager *hardware,
                  const FinancialDocument &doc, bool receiptMode, bool allowDialog,
                  QString *status = nullptr);

// What printing a document takes, read from the vault and the hardware
// manager on the window's thread, so the rest can run on the print worker.
struct ReceiptPrintInputs {
    bool valid = false; // a vault was given
    FinancialDocument doc; // with the tax pins
    TenantProfile profile;
    QString footer;
    QString address;
    bool poweredBy = false;
    bool hasHardware = false;
    PosHardwareConfig config;
    PosHardwareDeviceList devices;
    QString deviceRoot;
    bool receiptMode = true;
};
ReceiptPrintInputs readReceiptPrintInputs(VaultDatabase *vault, HardwareManager *hardware,
                                          const FinancialDocument &doc, bool receiptMode);

struct ReceiptPrintResult {
    bool printed = false;
    QString status;
    // No printer took the page and the dialog may be offered; failure says
    // why the printer the settings name did not take it (or nothing).
    bool dialogWanted = false;
    QString failure;
};
// The direct and the spooled routes, never a dialog: what the worker runs.
ReceiptPrintResult sendReceiptToPrinter(const ReceiptPrintInputs &inputs, bool allowDialog);

// printReceipt beside the caller: the inputs are read now, the page is built
// and handed to the printer on the queue's worker after the jobs before it,
// the print dialog (when allowed and no printer took the page) opens over
// `parent` once the worker has answered, and the page chosen there is printed
// on the worker again. `afterOnWorker` runs on the worker with the outcome,
// last (the till's drawer when its receipt did not print); `done` gets the
// outcome on the window's thread, unless `parent` is gone. Without a queue
// all of it runs on the spot.
void printReceiptBeside(PrintQueue *queue, QWidget *parent, VaultDatabase *vault, HardwareManager *hardware,
                        const FinancialDocument &doc, bool receiptMode, bool allowDialog,
                        std::function<void(bool printed, const QString &status)> done,
                        std::function<void(bool printed)> afterOnWorker = {});

// The document as every printed copy shows it (receipt, A4, ESC/POS, PDF,
// e-mail): the seller's tax PIN, and the buyer's when the customer it was
// issued to has one. The stored document is not changed.
FinancialDocument withTaxPins(VaultDatabase *vault, const FinancialDocument &doc);

// A cash sale, or a split tender with a cash part: opens the drawer with the
// receipt when the settings ask for it.
bool isPaidInCash(const FinancialDocument &doc);

} // namespace solvanta
