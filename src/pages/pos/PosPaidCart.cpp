// Whose the cart is, and what the customer has already paid for it.
//
// A payment taken before its sale is stored (the storing failed, or the cart
// was held or handed over first) stays with the cart: the tender shows it as
// paid, completing the sale stores it with that payment and asks the
// customer for nothing again, and the cart is cleared, held or signed out of
// only on the cashier's word. The draft and a held cart keep it, so a
// restart or a recall brings it back.
//
// A cart belongs to the operator who rang it: when another operator takes the
// till (a sign-out, a switch of user, a start where someone else signs in),
// the cart is held under its operator's name, never shown or posted as the
// next operator's.
#include "pages/pos/PosPage.h"

#include "data/VaultDatabase.h"
#include "uikit/FlowQuestions.h"
#include "uikit/SharedWidgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>

namespace solvanta {

namespace {

constexpr char kPaymentKey[] = "confirmed_payment";
constexpr char kOperatorKey[] = "operator_key";
constexpr char kOperatorNameKey[] = "operator_name";

} // namespace

QString PosPage::paidSummary() const
{
    const ConfirmedPayment &p = m_confirmedPayment;
    return QStringLiteral("%1 %2 by %3 (%4)")
        .arg(p.currency.isEmpty() ? baseCurrency() : p.currency,
             QLocale(QLocale::English).toString(p.amount, 'f', 2), p.method, p.reference);
}

void PosPage::keepConfirmedPayment(const ConfirmedPayment &payment, std::vector<CheckoutApproval> approvals)
{
    m_confirmedPayment = payment;
    m_confirmedApprovals = std::move(approvals);
    if (!payment.isEmpty() && payment.method.compare(m_paymentMethod, Qt::CaseInsensitive) != 0)
        selectPaymentMethod(payment.method);
    refreshPaidNote();
}

void PosPage::dropConfirmedPayment()
{
    m_confirmedPayment = ConfirmedPayment();
    m_confirmedApprovals.clear();
    refreshPaidNote();
}

void PosPage::refreshPaidNote()
{
    if (!m_paidNote) return;
    const bool paid = !m_confirmedPayment.isEmpty();
    m_paidNote->setVisible(paid);
    if (paid)
        m_paidNote->setText(QStringLiteral("✓ Paid: %1. Complete Sale stores the sale with this payment; the "
                                           "customer is not asked to pay again.")
                                .arg(paidSummary()));
}

bool PosPage::askToLeavePaidCart(const QString &consequence)
{
    return questions().askYesNo(this, QStringLiteral("Customer Has Already Paid"),
                                QStringLiteral("This customer has already paid %1. ").arg(paidSummary()) +
                                    consequence);
}

QJsonObject PosPage::tillKeys() const
{
    QJsonObject keys{{QLatin1String(kOperatorKey), m_cartOperatorKey},
                     {QLatin1String(kOperatorNameKey), m_cartOperatorName}};
    if (!m_confirmedPayment.isEmpty()) keys.insert(QLatin1String(kPaymentKey), m_confirmedPayment.toJson());
    return keys;
}

void PosPage::takeTillKeys(const QJsonObject &stored, bool keepOperator)
{
    const ConfirmedPayment payment = ConfirmedPayment::fromJson(stored.value(QLatin1String(kPaymentKey)).toObject());
    // The approvals a reused code needed were the vault's for that sale
    // attempt; a payment taken back asks the vault again when it is stored.
    keepConfirmedPayment(payment, {});
    m_cartOperatorKey.clear();
    m_cartOperatorName.clear();
    if (keepOperator) {
        m_cartOperatorKey = stored.value(QLatin1String(kOperatorKey)).toString();
        m_cartOperatorName = stored.value(QLatin1String(kOperatorNameKey)).toString();
    }
    noteCartOperator();
}

QString PosPage::operatorKey() const
{
    if (!m_vault || !m_vault->isOpen()) return QString();
    const QString staff = m_vault->activeOperatorStaffId();
    if (!staff.isEmpty()) return QStringLiteral("staff:") + staff;
    const UserProfile user = m_vault->loadUserProfile();
    return QStringLiteral("user:") + (user.id.trimmed().isEmpty() ? user.email.trimmed().toLower() : user.id.trimmed());
}

void PosPage::noteCartOperator()
{
    if (m_cartLines.empty()) {
        m_cartOperatorKey.clear();
        m_cartOperatorName.clear();
        return;
    }
    if (!m_cartOperatorKey.isEmpty() || !m_vault || !m_vault->isOpen()) return;
    m_cartOperatorKey = operatorKey();
    m_cartOperatorName = m_vault->currentOperatorName();
}

bool PosPage::holdForOperator(const QString &operatorName, QString *error)
{
    const QString customer = m_customerNameEdit->text().trimmed();
    const QString label =
        operatorName + QStringLiteral(" · ") +
        (!customer.isEmpty()
             ? customer
             : QStringLiteral("Counter Hold · %1")
                   .arg(m_vault->clock().currentUtc().toLocalTime().toString(QStringLiteral("HH:mm"))));
    if (!m_vault->saveParkedCart(tenantId(), parkedCartNow(label), error)) return false;
    resetCart(false);
    refreshRecallBadge();
    return true;
}

bool PosPage::handOverTill()
{
    if (!m_vault || !m_vault->isOpen()) return true;
    flushCartDraft();
    if (m_cartLines.empty()) return true;
    noteCartOperator();
    const QString name = m_cartOperatorName;
    if (!m_confirmedPayment.isEmpty() &&
        !askToLeavePaidCart(QStringLiteral("Signing out holds the cart with its payment under %1's name; the sale is "
                                           "stored only once the cart is recalled and completed. Sign out anyway?")
                                .arg(name)))
        return false;
    QString error;
    if (!holdForOperator(name, &error)) {
        showToast(this, QStringLiteral("Cart Not Held"),
                  (error.isEmpty() ? QString() : error + QLatin1Char(' ')) +
                      QStringLiteral("The cart stays in the till; sign out again once it can be held."),
                  true);
        return false;
    }
    return true;
}

void PosPage::onOperatorChanged()
{
    if (m_cartLines.empty() || m_cartOperatorKey.isEmpty() || m_cartOperatorKey == operatorKey()) return;
    const QString name = m_cartOperatorName;
    QString error;
    if (!holdForOperator(name, &error)) {
        showToast(this, QStringLiteral("Cart Not Held"),
                  QStringLiteral("%1's cart could not be held: %2").arg(name, error), true);
        return;
    }
    showToast(this, QStringLiteral("Cart Held for %1").arg(name),
              QStringLiteral("%1's unfinished cart is held under their name — Recall resumes it.").arg(name), false);
}

} // namespace solvanta
