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
#include "services/payments/IntegrationGateway.h"
#include "uikit/FlowQuestions.h"
#include "uikit/SharedWidgets.h"

#include <QEventLoop>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QTimer>

#include <cmath>
#include <memory>

namespace solvanta {

namespace {

constexpr char kPaymentKey[] = "confirmed_payment";
constexpr char kSplitLegKey[] = "confirmed_split_leg";
constexpr char kOpenPromptKey[] = "open_prompt";
constexpr char kApprovalsKey[] = "confirmed_approvals";
constexpr char kOperatorKey[] = "operator_key";
constexpr char kOperatorNameKey[] = "operator_name";
// The longest the till waits for a prompt's status before the cart lets go.
constexpr int kPromptCheckWaitMs = 20000;

QString moneyText(const ConfirmedPayment &p, const QString &fallbackCurrency)
{
    return QStringLiteral("%1 %2").arg(p.currency.isEmpty() ? fallbackCurrency : p.currency,
                                       QLocale(QLocale::English).toString(p.amount, 'f', 2));
}

bool promptOpen(const ConfirmedPayment &prompt)
{
    return !prompt.mpesa_phone.isEmpty() || !prompt.reference.isEmpty();
}

// The approvals as the cart carries them: what each approves, and the token
// that only the vault that issued it honours.
QJsonArray approvalsJson(const std::vector<CheckoutApproval> &approvals)
{
    QJsonArray list;
    for (const CheckoutApproval &a : approvals)
        list.append(QJsonObject{{QStringLiteral("event_type"), a.eventType},
                                {QStringLiteral("summary"), a.summary},
                                {QStringLiteral("actor_name"), a.actorName},
                                {QStringLiteral("subject"), a.subject},
                                {QStringLiteral("amount"), a.amount},
                                {QStringLiteral("token"), a.token}});
    return list;
}

// What makes a line the same goods: the product, its variant, its serials
// and the work it settles, whatever its price or place in the cart.
QString paidLineKey(const CartLine &line)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{line.item.id, line.variant_id,
                                                      QJsonArray::fromStringList(line.serial_numbers),
                                                      line.handoff_kind, line.handoff_id, line.handoff_line})
                                 .toJson(QJsonDocument::Compact));
}

// How much of each goods `lines` hold.
QHash<QString, double> goodsOf(const std::vector<CartLine> &lines)
{
    QHash<QString, double> goods;
    for (const CartLine &line : lines)
        goods[paidLineKey(line)] += line.qty;
    return goods;
}

QHash<QString, double> goodsOf(const QJsonArray &paidLines)
{
    QHash<QString, double> goods;
    for (const QJsonValue &v : paidLines) {
        const QJsonObject o = v.toObject();
        goods[o.value(QLatin1String("key")).toString()] += o.value(QLatin1String("qty")).toDouble();
    }
    return goods;
}

QJsonArray paidLinesOf(const std::vector<CartLine> &lines)
{
    QJsonArray list;
    const QHash<QString, double> goods = goodsOf(lines);
    for (auto it = goods.begin(); it != goods.end(); ++it)
        list.append(QJsonObject{{QStringLiteral("key"), it.key()}, {QStringLiteral("qty"), it.value()}});
    return list;
}

bool sameGoods(const QHash<QString, double> &a, const QHash<QString, double> &b)
{
    if (a.size() != b.size()) return false;
    for (auto it = a.begin(); it != a.end(); ++it)
        if (std::abs(b.value(it.key(), -1.0) - it.value()) > 1e-9) return false;
    return true;
}

std::vector<CheckoutApproval> approvalsOf(const QJsonArray &list)
{
    std::vector<CheckoutApproval> approvals;
    for (const QJsonValue &v : list) {
        const QJsonObject o = v.toObject();
        CheckoutApproval a;
        a.eventType = o.value(QLatin1String("event_type")).toString();
        a.summary = o.value(QLatin1String("summary")).toString();
        a.actorName = o.value(QLatin1String("actor_name")).toString();
        a.subject = o.value(QLatin1String("subject")).toString();
        a.amount = o.value(QLatin1String("amount")).toDouble();
        a.token = o.value(QLatin1String("token")).toString();
        if (!a.token.isEmpty()) approvals.push_back(a);
    }
    return approvals;
}

} // namespace

QString PosPage::paidSummary() const
{
    if (m_confirmedPayment.isEmpty() && !m_splitLeg.isEmpty())
        return QStringLiteral("%1 by M-Pesa (%2) as the M-Pesa share of a split")
            .arg(moneyText(m_splitLeg, baseCurrency()), m_splitLeg.reference);
    const ConfirmedPayment &p = m_confirmedPayment;
    return QStringLiteral("%1 by %2 (%3)").arg(moneyText(p, baseCurrency()), p.method, p.reference);
}

bool PosPage::cartMoneyHeld() const
{
    return !m_confirmedPayment.isEmpty() || !m_splitLeg.isEmpty() || promptOpen(m_openPrompt);
}

void PosPage::checkOpenPrompt()
{
    if (!promptOpen(m_openPrompt) || m_openPrompt.reference.trimmed().isEmpty() || !m_gateway) return;
    const ConfirmedPayment prompt = m_openPrompt;
    // The answer may come after the wait is over: it then lands in the
    // shared state only.
    struct Answer {
        bool came = false;
        MpesaVerifyResult result;
    };
    auto answer = std::make_shared<Answer>();
    QPointer<PosPage> self(this);
    QEventLoop loop;
    QPointer<QEventLoop> waiting(&loop);
    m_gateway->verifyPaystackTransaction(prompt.reference, prompt.amount, prompt.currency,
                                         [answer, waiting](const MpesaVerifyResult &result) {
                                             answer->came = true;
                                             answer->result = result;
                                             if (waiting) waiting->quit();
                                         });
    if (!answer->came) {
        QTimer::singleShot(kPromptCheckWaitMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // The prompt may have gone while the till waited (a sale, a reset).
    if (!self || !answer->came || m_openPrompt.reference != prompt.reference) return;
    if (answer->result.failed) {
        m_openPrompt = ConfirmedPayment();
        saveCartDraft();
        return;
    }
    if (!answer->result.paid) return;
    ConfirmedPayment paid = prompt;
    paid.reference = answer->result.receiptNumber.trimmed().isEmpty() ? prompt.reference
                                                                      : answer->result.receiptNumber.trimmed();
    paid.method = QStringLiteral("M-Pesa");
    paid.mpesa_mode = QStringLiteral("stk");
    m_openPrompt = ConfirmedPayment();
    if (prompt.method == QLatin1String("Split")) {
        m_splitLeg = paidForTheCart(paid);
        refreshPaidNote();
    } else {
        keepConfirmedPayment(paid, {});
    }
    saveCartDraft();
}

ConfirmedPayment PosPage::paidForTheCart(ConfirmedPayment payment) const
{
    if (payment.paid_lines.isEmpty() && (!payment.isEmpty() || promptOpen(payment)))
        payment.paid_lines = paidLinesOf(m_cartLines);
    return payment;
}

bool PosPage::mayTakeOffPaidGoods(int row, double quantity)
{
    const ConfirmedPayment &paid = m_confirmedPayment.isEmpty() ? m_splitLeg : m_confirmedPayment;
    if (paid.isEmpty() || row < 0 || row >= int(m_cartLines.size())) return true;
    const CartLine &line = m_cartLines[std::size_t(row)];
    const QString key = paidLineKey(line);
    const double paidFor = goodsOf(paid.paid_lines).value(key, 0.0);
    const double left = goodsOf(m_cartLines).value(key, 0.0) - line.qty + quantity;
    if (left + 1e-9 >= paidFor) return true;
    return askToLeavePaidCart(
        QStringLiteral("%1 is among the goods it paid for: taken off, the payment is left with goods it did not pay "
                       "for, and the sale is stored with it only if you apply it to the cart. Take it off anyway?")
            .arg(line.displayName()));
}

bool PosPage::mayApplyPaymentToCart()
{
    ConfirmedPayment &paid = m_confirmedPayment.isEmpty() ? m_splitLeg : m_confirmedPayment;
    if (paid.isEmpty() || sameGoods(goodsOf(paid.paid_lines), goodsOf(m_cartLines))) return true;
    if (!questions().askYesNo(this, QStringLiteral("Customer Has Already Paid"),
                              QStringLiteral("This customer has already paid %1 for other goods than the cart now "
                                             "holds. Apply the customer's payment to this cart?")
                                  .arg(paidSummary())))
        return false;
    // The cashier's word: the payment is this cart's from here, on the record.
    paid.paid_lines = paidLinesOf(m_cartLines);
    if (m_vault)
        m_vault->appendSecurityAuditEvent(tenantId(), QStringLiteral("paid_cart_applied"), QStringLiteral("warning"),
                                          QStringLiteral("The customer's payment applied to other goods — paid %1")
                                              .arg(paidSummary()),
                                          m_vault->currentOperatorName());
    saveCartDraft();
    return true;
}

bool PosPage::askToLetGoOfCart(const QString &consequence)
{
    checkOpenPrompt();
    return askAboutHeldMoney(consequence);
}

bool PosPage::askAboutHeldMoney(const QString &consequence)
{
    if (!m_confirmedPayment.isEmpty() || !m_splitLeg.isEmpty()) return askToLeavePaidCart(consequence);
    if (!promptOpen(m_openPrompt)) return true;
    const QString ref =
        m_openPrompt.reference.isEmpty() ? QString() : QStringLiteral(" (Ref: %1)").arg(m_openPrompt.reference);
    return questions().askYesNo(
        this, QStringLiteral("Customer Has Already Paid"),
        QStringLiteral("The M-Pesa prompt for %1 sent to %2%3 has no final answer yet: the customer may already have "
                       "paid it. ")
                .arg(moneyText(m_openPrompt, baseCurrency()), m_openPrompt.mpesa_phone, ref) +
            consequence);
}

void PosPage::auditDroppedPayment(const QString &how, bool promptOnly)
{
    if (promptOnly ? !promptOpen(m_openPrompt) : !cartMoneyHeld()) return;
    QStringList held;
    if (!promptOnly && (!m_confirmedPayment.isEmpty() || !m_splitLeg.isEmpty()))
        held << QStringLiteral("paid ") + paidSummary();
    if (!promptOnly && !m_confirmedPayment.isEmpty() && !m_splitLeg.isEmpty())
        held << QStringLiteral("split share %1 (%2)").arg(moneyText(m_splitLeg, baseCurrency()), m_splitLeg.reference);
    if (promptOpen(m_openPrompt))
        held << QStringLiteral("M-Pesa prompt with no final answer for %1 to %2%3")
                    .arg(moneyText(m_openPrompt, baseCurrency()), m_openPrompt.mpesa_phone,
                         m_openPrompt.reference.isEmpty() ? QString()
                                                          : QStringLiteral(" (Ref: %1)").arg(m_openPrompt.reference));
    // What the payment needed approved goes with it: no later sale spends it.
    if (!promptOnly && m_vault && !m_confirmedApprovals.empty())
        m_vault->withdrawCheckoutApprovals(m_confirmedApprovals);
    if (m_vault)
        m_vault->appendSecurityAuditEvent(tenantId(), QStringLiteral("paid_cart_drop"), QStringLiteral("warning"),
                                          QStringLiteral("%1: the customer's payment left on no sale — %2")
                                              .arg(how, held.join(QStringLiteral("; "))),
                                          m_vault->currentOperatorName());
}

QString PosPage::tillPaymentHeld()
{
    checkOpenPrompt();
    if (!m_confirmedPayment.isEmpty() || !m_splitLeg.isEmpty()) return paidSummary();
    if (promptOpen(m_openPrompt))
        return QStringLiteral("%1 by an M-Pesa prompt to %2 with no final answer yet")
            .arg(moneyText(m_openPrompt, baseCurrency()), m_openPrompt.mpesa_phone);
    return QString();
}

bool PosPage::mayTillCartLeave(const QString &consequence)
{
    return askToLetGoOfCart(consequence);
}

void PosPage::keepConfirmedPayment(const ConfirmedPayment &payment, std::vector<CheckoutApproval> approvals)
{
    m_confirmedPayment = paidForTheCart(payment);
    m_confirmedApprovals = payment.isEmpty() ? std::vector<CheckoutApproval>() : std::move(approvals);
    // The approvals the payment relies on are kept in the vault with it, so
    // they come back with the cart from a hold, the draft or a restart.
    if (!m_confirmedApprovals.empty() && m_vault) m_vault->keepCheckoutApprovals(m_confirmedApprovals);
    if (!payment.isEmpty() && payment.method.compare(m_paymentMethod, Qt::CaseInsensitive) != 0)
        selectPaymentMethod(payment.method);
    refreshPaidNote();
}

void PosPage::dropConfirmedPayment()
{
    m_confirmedPayment = ConfirmedPayment();
    m_confirmedApprovals.clear();
    m_splitLeg = ConfirmedPayment();
    m_openPrompt = ConfirmedPayment();
    refreshPaidNote();
}

void PosPage::refreshPaidNote()
{
    if (!m_paidNote) return;
    const bool paid = !m_confirmedPayment.isEmpty();
    const bool share = !paid && !m_splitLeg.isEmpty();
    m_paidNote->setVisible(paid || share);
    if (paid)
        m_paidNote->setText(QStringLiteral("✓ Paid: %1. Complete Sale stores the sale with this payment; the "
                                           "customer is not asked to pay again.")
                                .arg(paidSummary()));
    else if (share)
        m_paidNote->setText(QStringLiteral("✓ Paid: %1. Split Tender takes it as the M-Pesa share; the customer is "
                                           "not asked for it again.")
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
    if (!m_confirmedPayment.isEmpty() && !m_confirmedApprovals.empty()) {
        keys.insert(QLatin1String(kApprovalsKey), approvalsJson(m_confirmedApprovals));
        // Kept before the cart is written anywhere (the vault may have been
        // too busy when the payment was taken): the cart's tokens are worth
        // something only with the approvals the vault keeps.
        if (m_vault) m_vault->keepCheckoutApprovals(m_confirmedApprovals);
    }
    if (!m_splitLeg.isEmpty()) keys.insert(QLatin1String(kSplitLegKey), m_splitLeg.toJson());
    if (promptOpen(m_openPrompt)) keys.insert(QLatin1String(kOpenPromptKey), m_openPrompt.toJson());
    return keys;
}

void PosPage::takeTillKeys(const QJsonObject &stored, bool keepOperator)
{
    const ConfirmedPayment payment = ConfirmedPayment::fromJson(stored.value(QLatin1String(kPaymentKey)).toObject());
    // With the approvals it relies on (a reused code's): the vault that
    // issued them honours them once, for this payment only.
    keepConfirmedPayment(payment, approvalsOf(stored.value(QLatin1String(kApprovalsKey)).toArray()));
    // One kept before its goods were (an older draft or held cart) is taken
    // as paying for the goods it came back with.
    m_splitLeg = paidForTheCart(ConfirmedPayment::fromJson(stored.value(QLatin1String(kSplitLegKey)).toObject()));
    m_openPrompt = paidForTheCart(ConfirmedPayment::fromJson(stored.value(QLatin1String(kOpenPromptKey)).toObject()));
    refreshPaidNote();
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
    if (m_cartLines.empty()) {
        // Nothing to hold a payment with: it goes only on the cashier's word.
        if (!cartMoneyHeld()) return true;
        if (!askToLetGoOfCart(QStringLiteral("The cart is empty, so signing out leaves that payment on no sale: it "
                                             "must then be refunded or rung up again by hand. Sign out anyway?")))
            return false;
        auditDroppedPayment(QStringLiteral("Signed out of an empty till"));
        dropConfirmedPayment();
        saveCartDraft();
        flushCartDraft();
        return true;
    }
    noteCartOperator();
    const QString name = m_cartOperatorName;
    if (cartMoneyHeld() &&
        !askToLetGoOfCart(QStringLiteral("Signing out holds the cart with its payment under %1's name; the sale is "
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
