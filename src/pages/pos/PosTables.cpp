// The till's side of the hospitality floor: the Tables button's count, a
// tab's bill (or part of it) taking the cart's place, the sale started afresh
// after its goods went onto a tab, and the kitchen and bar ticket.
#include "data/VaultDatabase.h"
#include "data/desks/RegisterDeskCounts.h"
#include "pages/pos/DeskPieces.h"
#include "pages/pos/PosPage.h"
#include "uikit/SaveFileChooser.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTime>

namespace solvanta {

namespace {
const QString kFloorDesk = QStringLiteral("hospitality_floor");
} // namespace

void PosPage::refreshTablesBadge()
{
    QPushButton *button = m_deskButtons.value(kFloorDesk);
    if (!m_vault || !m_vault->isOpen() || !button) return;
    const QString caption = QStringLiteral(" Tables / KOT (%1)")
                                .arg(occupiedHospitalitySpaces(m_vault->collectionStore(), tenantId()));
    button->setText(caption);
    button->setProperty("sd_orig_text", caption);
}

void PosPage::openHospitalityTabsDialog()
{
    if (!m_vault || !m_deskLauncher.open) return;
    m_deskLauncher.open(this, m_vault, kFloorDesk);
    refreshTablesBadge();
}

bool PosPage::replaceTillCart(const std::vector<CartLine> &lines, const TillCustomer &customer, QString *why)
{
    if (!canChangeCart(false)) {
        if (why) *why = QStringLiteral("Your current role cannot ring up sales.");
        return false;
    }
    if (cartMoneyHeld()) {
        if (why)
            *why = QStringLiteral("This customer has already paid %1 for the cart in the till: complete or hold it "
                                  "first.")
                       .arg(tillPaymentHeld());
        return false;
    }
    m_restoringDraft = true;
    m_cartLines = lines;
    m_customerNameEdit->setText(customer.name);
    m_customerPhoneEdit->setText(customer.phone);
    m_restoringDraft = false;
    refreshCustomerSummary();
    renderCart();
    saveCartDraft();
    return true;
}

void PosPage::clearTillSale()
{
    // The goods are on the tab; the floor asked about a payment before it
    // wrote the tab, so what is let go here was the cashier's choice.
    if (!canChangeCart(true)) return;
    auditDroppedPayment(QStringLiteral("Cart sent to a tab"));
    resetCart(true);
}

QString PosPage::printTillOrderTicket(const HospitalityTab &tab, QWidget *parent)
{
    const QString proposed = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
                             QStringLiteral("/KOT_") + orderTicketSafeName(tab.space_name) +
                             QLatin1Char('_') + QTime::currentTime().toString(QStringLiteral("HHmmss")) +
                             QStringLiteral(".pdf");
    const QString path = chooseSaveFile(parent ? parent : this,
                                        QStringLiteral("Save / Print Kitchen & Bar Ticket (KOT / BOT)"),
                                        proposed, QStringLiteral("PDF Files (*.pdf)"));
    if (path.isEmpty() || !renderOrderTicketPdf(tab, QString(), path)) return {};
    return path;
}

} // namespace solvanta
