// The till's M-Pesa prompt: offered only with a verified provider, and run
// through the page's questions so that tests can drive it.
#include "pages/pos/PosPage.h"

#include "data/VaultDatabase.h"
#include "data/sales/PaymentCodes.h"
#include "pages/pos/MpesaPromptDialog.h"
#include "platform/access/Permissions.h"
#include "services/payments/IntegrationGateway.h"
#include "uikit/FlowQuestions.h"
#include "uikit/SharedWidgets.h"
#include "vault/WriteConnection.h"

#include <QLineEdit>

#include <cmath>

namespace solvanta {

void PosPage::setIntegrationGateway(IntegrationGateway *gateway)
{
    m_gateway = gateway;
    refreshPaymentMethodChips();
    // A stored sale paid by a method only the gateway offers (the M-Pesa
    // prompt) was restored before the gateway came: it gets its method back.
    if (m_vault && m_vault->isOpen() && !m_cartLines.empty()) {
        QString method;
        m_vault->loadPosCartDraft(nullptr, nullptr, &method);
        if (!method.isEmpty() && method.compare(m_paymentMethod, Qt::CaseInsensitive) != 0) selectPaymentMethod(method);
    }
}

bool PosPage::stkAvailable() const
{
    return m_gateway && m_gateway->isMpesaStkActivated();
}

bool PosPage::runMpesaPrompt(QWidget *parent, const QString &phone, double amountToCollect,
                             const QString &description, QString *reference, QString *phoneOut, bool *typedCode,
                             bool splitShare)
{
    if (!m_vault || !m_gateway || restoreHoldsTheTill()) return false;
    const QString purpose = splitShare ? QStringLiteral("Split") : QStringLiteral("M-Pesa");
    // A prompt of this cart still open may have been paid since: asked about
    // before another goes, so the customer is never charged twice.
    if (!m_openPrompt.mpesa_phone.isEmpty() || !m_openPrompt.reference.isEmpty()) {
        checkOpenPrompt();
        const ConfirmedPayment &paid = splitShare ? m_splitLeg : m_confirmedPayment;
        if (!paid.isEmpty() && std::abs(paid.amount - amountToCollect) < 0.005) {
            if (reference) *reference = paid.reference;
            if (phoneOut) *phoneOut = paid.mpesa_phone;
            if (typedCode) *typedCode = false;
            return true;
        }
        if (!m_openPrompt.mpesa_phone.isEmpty() || !m_openPrompt.reference.isEmpty()) {
            if (!askAboutHeldMoney(QStringLiteral("Does the customer's phone show a payment or a PIN prompt still "
                                                 "waiting? Then do not send another. Send a new prompt only when it "
                                                 "shows neither. Send a new prompt now?")))
                return false;
            auditDroppedPayment(QStringLiteral("New M-Pesa prompt sent"), true);
            m_openPrompt = ConfirmedPayment();
            saveCartDraft();
        }
    }
    const QString customerEmail = m_customerMatched ? m_matchedCustomer.email.trimmed() : QString();
    const QString email = customerEmail.contains(QLatin1Char('@')) ? customerEmail
                                                                   : m_vault->loadTenantProfile().email.trimmed();
    MpesaPromptDialog dialog(m_vault, m_gateway, baseCurrency(), phone, email, amountToCollect, description, parent);
    dialog.setQuestions(&questions());
    // A typed code passes the same guard as the manual tender: one already
    // recorded needs a manager's approval, which the sale then carries.
    dialog.allowManualCode([this, amountToCollect](QWidget *asker, const QString &code) {
        CheckoutApproval override;
        if (!clearMpesaCode(asker, code, amountToCollect, &override)) return false;
        if (!override.token.isEmpty()) m_pendingOverrides.push_back(override);
        return true;
    });
    const bool accepted = questions().runDialog(&dialog) == QDialog::Accepted;
    const QString confirmed = dialog.confirmedReference().trimmed();
    if (!accepted || confirmed.isEmpty()) {
        // Closed with a prompt that may still be paid: it stays with the cart.
        if (dialog.promptMayBePaid()) {
            m_openPrompt = ConfirmedPayment();
            m_openPrompt.method = purpose;
            m_openPrompt.reference = dialog.reference();
            m_openPrompt.mpesa_phone = dialog.openPromptPhone();
            m_openPrompt.mpesa_mode = QStringLiteral("stk");
            m_openPrompt.amount = amountToCollect;
            m_openPrompt.currency = baseCurrency();
            m_openPrompt = paidForTheCart(m_openPrompt);
            saveCartDraft();
        }
        return false;
    }
    if (reference) *reference = confirmed;
    if (phoneOut) *phoneOut = dialog.customerPhone();
    if (typedCode) *typedCode = dialog.confirmation() == MpesaPromptDialog::Confirmation::TypedCode;
    return true;
}

void PosPage::promptMpesaAndCheckout()
{
    if (m_cartLines.empty()) {
        showToast(this, QStringLiteral("Cart is empty"),
                  QStringLiteral("Add at least one item before prompting customer on M-Pesa."), true);
        return;
    }
    if (!m_gateway || !m_vault) return;
    // The customer pays only for a sale this operator may post.
    if (permissionLevel(m_vault->currentPermissions(), QStringLiteral("pos.checkout")) < FullAccess) {
        showToast(this, QStringLiteral("View-only access"),
                  QStringLiteral("Your current role is not permitted to complete sales."), true);
        return;
    }
    if (restoreHoldsTheTill()) return;
    if (!m_gateway->isMpesaStkActivated()) {
        showToast(this, QStringLiteral("M-Pesa STK Not Verified"),
                  QStringLiteral("Verify your Paystack, Safaricom Daraja, or Managed M-Pesa gateway in "
                                 "Settings -> Payments & SMS first."),
                  true);
        return;
    }
    // Paid already: the sale is stored with that payment, no prompt goes.
    checkOpenPrompt();
    if (!m_confirmedPayment.isEmpty()) {
        completeCheckout(false, m_confirmedPayment.reference);
        return;
    }
    selectPaymentMethod(QStringLiteral("M-Pesa"));
    m_pendingOverrides.clear();
    // The sale is due from the prompt on: the vault's background writers
    // stand back until it is stored.
    const WriteTurn::SaleDue tendering(vaultWriteTurn(*m_vault));
    const double due = amountDue();
    QString reference, phone;
    bool typedCode = false;
    if (!runMpesaPrompt(this, m_customerPhoneEdit->text().trimmed(), due,
                        QStringLiteral("POS Checkout — ") + businessName(), &reference, &phone, &typedCode))
        return;
    if (!phone.isEmpty()) {
        m_customerPhoneEdit->setText(phone);
        refreshCustomerSummary();
    }
    // Paid: the payment stays with the cart until its sale is stored.
    ConfirmedPayment paid;
    paid.method = QStringLiteral("M-Pesa");
    paid.reference = reference;
    paid.typed_code = typedCode;
    // A code the cashier typed is a manual payment, whatever screen it was typed on.
    paid.mpesa_mode = typedCode ? QStringLiteral("manual") : QStringLiteral("stk");
    paid.mpesa_phone = normalizePhoneNumber(m_customerPhoneEdit->text().trimmed(), QStringLiteral("KE"));
    paid.amount = due;
    paid.currency = baseCurrency();
    keepConfirmedPayment(paid, std::move(m_pendingOverrides));
    m_pendingOverrides.clear();
    completeCheckout(false, reference);
}

} // namespace solvanta
