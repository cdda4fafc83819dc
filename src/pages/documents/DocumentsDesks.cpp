// The toolbar's desks. They are declared desks of the desk engine, which the
// shell hands the page as a launcher, so the toolbar, the hub and the
// business shortcuts open the same desk through the same rights check.
#include "pages/documents/DocumentsPage.h"

#include "data/VaultDatabase.h"
#include "uikit/SharedWidgets.h"

namespace solvanta {

namespace {

void launch(DocumentsPage *page, VaultDatabase *vault, const DeskLauncher &launcher, const QString &desk)
{
    if (!vault || !vault->isOpen()) return;
    if (!launcher.open || (launcher.has && !launcher.has(desk))) {
        showToast(page, QStringLiteral("Desk unavailable"),
                  QStringLiteral("This desk is not part of this installation."), true);
        return;
    }
    launcher.open(page, vault, desk);
}

} // namespace

void DocumentsPage::setDeskLauncher(const DeskLauncher &launcher) { m_deskLauncher = launcher; }

void DocumentsPage::openRecurringInvoicesDialog()
{
    launch(this, m_vault, m_deskLauncher, QStringLiteral("recurring_invoices"));
}

void DocumentsPage::openSupplierRfqMatrixDialog()
{
    launch(this, m_vault, m_deskLauncher, QStringLiteral("supplier_rfq_matrix"));
}

void DocumentsPage::openProjectContractsDialog()
{
    launch(this, m_vault, m_deskLauncher, QStringLiteral("project_contracts"));
}

} // namespace solvanta
