// The till's after-sale fiscal step: a sale the fiscal profile signs without
// being asked goes to the fiscal device once it is posted; the cashier sees
// the control code, and the receipt waits for it so the customer's copy
// carries the stamp. A refusal or an unreachable device never undoes the sale.
#include "pages/pos/PosPage.h"

#include "data/VaultDatabase.h"
#include "services/fiscal/FiscalDeviceManager.h"
#include "services/hardware/HardwareManager.h"
#include "services/printing/ReceiptPrint.h"
#include "uikit/SharedWidgets.h"

#include <QTimer>

namespace solvanta {

void PosPage::setFiscalManager(FiscalDeviceManager *fiscal)
{
    m_fiscal = fiscal;
}

bool PosPage::signAfterSale(const FinancialDocument &doc, bool printAfter, bool allowDialog)
{
    if (!m_fiscal || !m_vault) return false;
    if (!FiscalDeviceManager::shouldAutoSign(doc, m_fiscal->loadConfig())) return false;
    QPointer<PosPage> self(this);
    const QString key = doc.local_uuid.isEmpty() ? doc.id : doc.local_uuid;
    m_fiscal->signDocument(doc, m_fiscal->buyerTaxPin(doc), false, [self, key, doc, printAfter, allowDialog](const FiscalSignResult &result) {
        // After the sale's own toast, also when the answer came at once.
        if (!self) return;
        QTimer::singleShot(0, self.data(), [self, key, doc, printAfter, allowDialog, result]() {
            if (!self) return;
            if (result.success)
                showToast(self, result.authority + QStringLiteral(" Signed"),
                          QStringLiteral("Control Code: ") + result.controlCode, false);
            if (printAfter) {
                // The stored sale, with whatever stamp it now carries, to the
                // print worker; its outcome comes as a toast of its own.
                FinancialDocument stored = doc;
                if (self->m_vault) self->m_vault->findDocument(self->tenantId(), key, &stored);
                self->printSaleReceipt(stored, allowDialog, false, nullptr);
            }
        });
    });
    return printAfter;
}

} // namespace solvanta
