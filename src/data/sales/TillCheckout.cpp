/*
 * Saves a till sale together with what it draws on, inside one write scope. completeTillSale looks
 * up reused payment references, posts the sale, spends the approvals that the references and the
 * credit limit call for, then draws the wallet, redeems the voucher and commits last. A step that
 * fails ends the sale, and leaving before the commit undoes the steps already taken. The order
 * matters: references are read before the posting adds the sale's own, while the credit check
 * needs the posted sale in the customer's balance.
 */
#include "data/sales/TillCheckout.h"

#include "data/tables/DataTables.h"
#include "data/store/OperationErrors.h"
#include "records/Parties.h"
#include "records/SalesModules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace solvanta {

TillCheckout::TillCheckout(const DataContext &ctx, SalePort &salePort, VoucherPort &voucherPort,
                           WalletPort &walletPort, CustomerAccounts &accounts, ManagerApprovals &approvals)
    : m_core(ctx.core), m_tables(ctx.tables), m_salePort(salePort), m_voucherPort(voucherPort),
      m_walletPort(walletPort), m_accounts(accounts), m_approvals(approvals)
{
}

namespace {

// Smallest voucher discount worth redeeming. applyPromoVoucherCode reports false at 0.005 or less,
// so asking it for such an amount would refuse the sale.
constexpr double kCounts = 0.005;
// Slack for rounding when sums of money are compared: a credit limit may be passed, or a voucher
// fall short, by about this much without stopping the sale.
constexpr double kMargin = 0.01;

constexpr char kReuseEvent[] = "mpesa_duplicate_override";
constexpr char kCreditEvent[] = "credit_limit_override";

// Metadata that is not a JSON object gives an empty object, which reads as a sale without
// references, legs or customer.
QJsonObject metaOf(const QString &metadata)
{
    return QJsonDocument::fromJson(metadata.toUtf8()).object();
}

} // namespace

std::vector<TillCheckout::Reuse> TillCheckout::reusedReferences(const QString &tenantId, const QJsonObject &meta)
{
    // Every reference the sale pays with: the single tender's and each split
    // leg's, checked against the reference index and against each other.
    std::vector<std::pair<QString, int>> refs;
    const QString single = meta.value(QLatin1String("payment_reference")).toString().trimmed();
    if (!single.isEmpty()) refs.emplace_back(single, -1);
    const QJsonArray legs = meta.value(QLatin1String("split_tenders")).toArray();
    // A leg keeps its index in the whole array, counting legs without a reference, because
    // approveReuses uses that index to look up the amount.
    for (int i = 0; i < legs.size(); ++i) {
        const QString r = legs.at(i).toObject().value(QLatin1String("reference")).toString().trimmed();
        if (!r.isEmpty()) refs.emplace_back(r, i);
    }
    std::vector<Reuse> reuses;
    QStringList seen;
    for (const auto &[ref, leg] : refs) {
        const QString key = ManagerApprovals::subjectKey(ref);
        FinancialDocument earlier;
        // An earlier document takes precedence over a repeat within the sale. Legs with codes A,
        // B, A and none on record give one entry, for leg 2; if A is on an earlier document, both
        // its legs are listed and approved separately.
        if (m_tables.documents.findByPaymentReference(tenantId, key, &earlier))
            reuses.push_back({key, earlier.doc_number, leg});
        else if (seen.contains(key))
            reuses.push_back({key, QString(), leg});
        seen.append(key);
    }
    return reuses;
}

bool TillCheckout::approveReuses(SpentApprovals &spent, WriteScope &scope, const FinancialDocument &posted,
                                 const std::vector<Reuse> &reuses, const CheckoutDraws &draws, QString *error)
{
    const QJsonObject meta = metaOf(posted.metadata);
    const QJsonArray legs = meta.value(QLatin1String("split_tenders")).toArray();
    for (const Reuse &r : reuses) {
        // What the code pays on this sale: its leg, or the whole sale.
        const double amount =
            r.leg >= 0 ? legs.at(r.leg).toObject().value(QLatin1String("amount")).toDouble() : posted.grand_total;
        ManagerApprovals::Grant grant;
        if (!spent.spend(draws.approvals, posted.tenant_id, QString::fromLatin1(kReuseEvent), r.reference, amount,
                         &grant, scope))
            return fail(error, r.earlier.isEmpty()
                                   ? QStringLiteral("M-Pesa code %1 is used twice on this sale; a manager's "
                                                    "approval is needed. The sale was not saved.")
                                         .arg(r.reference)
                                   : QStringLiteral("M-Pesa code %1 was already recorded on %2; a manager's "
                                                    "approval is needed to use it again. The sale was not "
                                                    "saved.")
                                         .arg(r.reference, r.earlier));
        // The audit line is written in the sale's own scope and is a condition of it, so no sale
        // commits on a reuse approval without this record.
        if (!scope.appendAudit(posted.tenant_id, QString::fromLatin1(kReuseEvent), QStringLiteral("warning"),
                               grant.what + QStringLiteral(" on sale ") + posted.doc_number +
                                   QStringLiteral(", approved by ") + grant.approver,
                               grant.approver))
            return fail(error, QStringLiteral("The approval could not be recorded; the sale was not saved."));
    }
    return true;
}

bool TillCheckout::approveCredit(SpentApprovals &spent, WriteScope &scope, const FinancialDocument &posted,
                                 const CheckoutDraws &draws, QString *error)
{
    if (!FinancialDocument::isCreditMethod(posted.payment_method)) return true;
    const QJsonObject meta = metaOf(posted.metadata);
    const QString customerId = meta.value(QLatin1String("customer_id")).toString().trimmed();
    Customer customer;
    // A limit of 0.005 or less stands for no limit, so the sale goes on without an approval.
    if (customerId.isEmpty() || !m_tables.customers.readById(posted.tenant_id, customerId, &customer) ||
        !(customer.credit_limit > 0.005))
        return true;
    // The balance due read inside the scope, with this sale on it: what was
    // owed before it is that less what the sale left unpaid.
    const double paid = std::min(std::max(meta.value(QLatin1String("amount_paid")).toDouble(), 0.0),
                                 posted.grand_total);
    // With 1100 due after a sale of 500 on which 100 was paid, 400 was left unpaid and 700 was
    // owed before. The paid amount is held between zero and the total, so paying too much cannot
    // make the unpaid part negative.
    const double owedBefore = m_accounts.customerBalanceDue(posted.tenant_id, customer) -
                              (posted.grand_total - paid);
    // With a limit of 1000 and 700 owed before, a sale of 300 passes and one of 310 needs an
    // approval, asked for this customer and the full sale total.
    if (!(posted.grand_total + owedBefore > customer.credit_limit + kMargin)) return true;
    ManagerApprovals::Grant grant;
    if (!spent.spend(draws.approvals, posted.tenant_id, QString::fromLatin1(kCreditEvent), customer.id,
                     posted.grand_total, &grant, scope))
        return fail(error, QStringLiteral("%1 owes %2 %3 and this sale of %2 %4 goes past the credit limit of %2 "
                                          "%5; a manager's approval is needed. The sale was not saved.")
                               .arg(customer.name, posted.currency, fixed(std::max(owedBefore, 0.0)),
                                    fixed(posted.grand_total), fixed(customer.credit_limit)));
    if (!scope.appendAudit(posted.tenant_id, QString::fromLatin1(kCreditEvent), QStringLiteral("warning"),
                           grant.what + QStringLiteral(" on sale ") + posted.doc_number +
                               QStringLiteral(", approved by ") + grant.approver,
                           grant.approver))
        return fail(error, QStringLiteral("The approval could not be recorded; the sale was not saved."));
    return true;
}

bool TillCheckout::completeTillSale(FinancialDocument &doc, const std::vector<CartLine> &cart,
                                    const CheckoutDraws &draws, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error) *error = why;
        return false;
    };
    // The posting, the draws and the approvals nest in one scope: leaving it
    // without commit rolls back the sale with everything it drew.
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the sale was not saved."))) return false;
    // Read before the sale adds its own references, inside its scope: no
    // other till can record the same code in between.
    const std::vector<Reuse> reuses =
        reusedReferences(doc.tenant_id, metaOf(doc.metadata));
    // Work goes on in a copy, and doc is replaced only after the commit, so a refused sale leaves
    // the caller's document as it was.
    FinancialDocument posted = doc;
    if (!m_salePort.postTillSale(posted, cart, error)) return false;
    const QString tenant = posted.tenant_id;
    SpentApprovals spent(m_approvals);
    if (!approveReuses(spent, scope, posted, reuses, draws, error)) return false;
    if (!approveCredit(spent, scope, posted, draws, error)) return false;

    // The wallet pays the whole total. A blank customer id means no wallet draw, and a total of
    // 0.001 or less leaves nothing to draw.
    if (!draws.walletCustomerId.trimmed().isEmpty() && posted.grand_total > 0.001) {
        QString why;
        if (!m_walletPort.drawDownCustomerWallet(tenant, draws.walletCustomerId, posted.doc_number, &why,
                                                 posted.grand_total))
            return fail(why.isEmpty()
                            ? QStringLiteral("The wallet could not be drawn; the sale was not saved.")
                            : why);
    }
    if (!draws.voucherCode.trimmed().isEmpty() && draws.voucherDiscount > kCounts) {
        // The voucher gives up what it took off this sale, never the whole
        // cart; read and written inside this scope.
        double given = 0;
        PromoVoucherRule rule;
        QString why;
        const bool applied = m_voucherPort.applyPromoVoucherCode(tenant, draws.voucherCode, &given, &rule,
                                                                 true, draws.voucherDiscount, &why);
        // If the cart was priced with 50 off and the voucher has only 30 left, given is 30 and the
        // sale is refused; the 30 already taken from the balance returns with the rollback.
        if (!applied || given + kMargin < draws.voucherDiscount)
            return fail(why.isEmpty()
                            ? QStringLiteral("Voucher %1 can no longer give %2; apply it again. The "
                                             "sale was not saved.")
                                  .arg(VoucherPort::normalizedPromoCode(draws.voucherCode),
                                       QString::number(draws.voucherDiscount, 'f', 2))
                            : why);
    }
    // Approvals the sale did not need are neither spent nor recorded.
    scope.dataChanged();
    scope.committed(QStringLiteral("Sale ") + posted.doc_number + QStringLiteral(" saved"));
    // spent is told of the commit only once it has succeeded; a failure here returns before either
    // spent or doc is updated.
    if (!scope.commit(error, QStringLiteral("The sale could not be saved to the vault."))) return false;
    spent.committed();
    doc = posted;
    return true;
}

bool TillCheckout::findDocumentByNumber(const QString &tenantId, const QString &number,
                                        FinancialDocument *out)
{
    // The number is passed on as typed; matching it in any letter case is up to the documents
    // table.
    return m_tables.documents.findByNumber(tenantId, number, out);
}

} // namespace solvanta
