// The one entry point that prints a document on the business's own hardware:
// raw ESC/POS to a direct device, HTML through the print system to a named
// queue, or the print dialog.
#pragma once

#include "records/Documents.h"

#include <QString>

class QWidget;

namespace solvanta {

class HardwareManager;
class VaultDatabase;

// receiptMode: the receipt printer and paper (else the invoice printer on A4);
// allowDialog: fall back to the print dialog when no printer took the page.
// True when the document went to a printer. The status, when given, tells what
// happened.
bool printReceipt(QWidget *parent, VaultDatabase *vault, HardwareManager *hardware,
                  const FinancialDocument &doc, bool receiptMode, bool allowDialog,
                  QString *status = nullptr);

// The document as every printed copy shows it (receipt, A4, ESC/POS, PDF,
// e-mail): the seller's tax PIN, and the buyer's when the customer it was
// issued to has one. The stored document is not changed.
FinancialDocument withTaxPins(VaultDatabase *vault, const FinancialDocument &doc);

// A cash sale, or a split tender with a cash part: opens the drawer with the
// receipt when the settings ask for it.
bool isPaidInCash(const FinancialDocument &doc);

} // namespace solvanta
