// The documents page's side of fiscal signing: the Sign button of the
// archive and the automatic signing of a document the editor saved. The
// submission and the stamp belong to the fiscal manager; the page picks the
// buyer's tax PIN and reports.
#include "pages/documents/DocumentsModel.h"
#include "pages/documents/DocumentsPage.h"

#include "data/VaultDatabase.h"
#include "services/fiscal/FiscalDeviceManager.h"
#include "uikit/SharedWidgets.h"


namespace solvanta {

void DocumentsPage::setFiscalManager(FiscalDeviceManager *fiscal)
{
    m_fiscal = fiscal;
    m_model->setFiscalSigning(fiscal != nullptr);
}

FiscalDeviceManager *DocumentsPage::fiscalManager() const
{
    return m_fiscal;
}

void DocumentsPage::signDocWithFiscal(const FinancialDocument &doc)
{
    if (!m_fiscal || !m_vault) return;
    // The buyer is the customer the document is linked to, by id: two
    // customers may share a name, and a name is no proof of a tax PIN.
    QPointer<DocumentsPage> self(this);
    const QString number = doc.doc_number;
    m_fiscal->signDocument(doc, m_fiscal->buyerTaxPin(doc), true, [self, number](const FiscalSignResult &result) {
        if (!self) return;
        if (result.success) {
            self->refresh();
            showToast(self, result.authority + QStringLiteral(" Signed — ") + number,
                      QStringLiteral("Control Code: ") + result.controlCode, false);
        } else {
            showToast(self, QStringLiteral("Fiscal Signing Notice"), result.message, true);
        }
    });
}

void DocumentsPage::signAfterSave(const FinancialDocument &doc)
{
    if (!m_fiscal) return;
    if (!FiscalDeviceManager::shouldAutoSign(doc, m_fiscal->loadConfig())) return;
    m_fiscal->signDocument(doc, m_fiscal->buyerTaxPin(doc), false, {});
}

} // namespace solvanta
