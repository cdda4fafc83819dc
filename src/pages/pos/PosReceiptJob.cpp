// The till's after-sale work that waits on the world: the drawer pulse and
// the receipt. Both run on the print worker, so the till is ready for the
// next customer while a slow, stalled or full print service (or a receipt
// printer on the network) takes its time; the cashier learns the outcome
// from a toast.
#include "pages/pos/PosPage.h"

#include "data/VaultDatabase.h"
#include "services/hardware/CashDrawer.h"
#include "services/hardware/HardwareManager.h"
#include "services/printing/PrintQueue.h"
#include "services/printing/ReceiptPrint.h"
#include "uikit/SharedWidgets.h"

namespace solvanta {

// Written on the worker (a pulse the receipt carries) or by the drawer's own
// answer, read back on the window's thread after the receipt's answer (the
// queued answers order them).
struct PosPage::SaleDrawer {
    QString docNumber;
    bool answered = false;
    bool opened = false;
    QString status;
    bool receiptFollows = false; // set on the window's thread before any answer
};

std::shared_ptr<PosPage::SaleDrawer> PosPage::openDrawerBeside(const QString &docNumber)
{
    auto drawer = std::make_shared<SaleDrawer>();
    drawer->docNumber = docNumber;
    if (!m_hardware) return drawer;
    QPointer<PosPage> self(this);
    // The drawer's answer comes before the receipt's (the worker takes the
    // jobs in turn), so a receipt that follows finds it here.
    m_hardware->openCashDrawerBeside(this, [self, drawer](bool opened, const QString &status) {
        drawer->opened = opened;
        drawer->status = status;
        drawer->answered = true;
        // A receipt that follows tells the drawer's outcome with its own.
        if (!self || drawer->receiptFollows) return;
        if (drawer->opened)
            showToast(self, QStringLiteral("Cashbox opened"), drawer->docNumber, false);
        else
            showToast(self, QStringLiteral("Cash drawer did not open: ") + drawer->status, drawer->docNumber,
                      true);
    });
    return drawer;
}

void PosPage::printSaleReceipt(const FinancialDocument &doc, bool allowDialog, bool drawerByReceipt,
                               const std::shared_ptr<SaleDrawer> &given)
{
    std::shared_ptr<SaleDrawer> drawer = given;
    if (drawerByReceipt && !drawer) {
        drawer = std::make_shared<SaleDrawer>();
        drawer->docNumber = doc.doc_number;
    }
    if (drawer) drawer->receiptFollows = true;
    std::function<void(bool)> afterOnWorker;
    if (drawerByReceipt && m_hardware) {
        // The receipt carries the pulse; when it did not print, the drawer
        // is opened on its own.
        const PosHardwareConfig config = m_hardware->loadConfig();
        const PosHardwareDeviceList devices = m_hardware->devices();
        const PosHardwareDeviceList listed = m_hardware->loadManualDevices();
        const QString root = m_hardware->deviceRoot();
        afterOnWorker = [drawer, config, devices, listed, root](bool printed) {
            drawer->opened = printed || openCashDrawerWith(config, devices, listed, root, &drawer->status);
            if (drawer->opened) drawer->status.clear();
            drawer->answered = true;
        };
    }
    QPointer<PosPage> self(this);
    const QString number = doc.doc_number;
    printReceiptBeside(
        m_hardware ? m_hardware->printQueue() : nullptr, this, m_vault, m_hardware, doc, true, allowDialog,
        [self, number, drawer](bool printed, const QString &status) {
            if (!self) return;
            // "  ·  Cashbox opened", or the line that says why the drawer stayed shut.
            QString drawerText;
            if (drawer && drawer->answered)
                drawerText = drawer->opened ? QStringLiteral("  ·  Cashbox opened")
                             : drawer->status.isEmpty()
                                 ? QString()
                                 : QStringLiteral("\nCash drawer did not open: ") + drawer->status;
            const bool drawerFailed =
                drawer && drawer->answered && !drawer->opened && !drawer->status.isEmpty();
            if (printed)
                showToast(self, QStringLiteral("Receipt printed"),
                          number + (status.isEmpty() ? QString() : QStringLiteral("  ·  ") + status) +
                              drawerText,
                          drawerFailed);
            else
                showToast(self,
                          QStringLiteral("Receipt not printed: ") +
                              (status.isEmpty() ? QStringLiteral("no printer took it.") : status),
                          number + drawerText, true);
        },
        afterOnWorker);
}

} // namespace solvanta
