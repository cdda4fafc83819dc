#include "data/sales/TillCheckout.h"

#include "data/tables/DataTables.h"
#include "records/SalesModules.h"

#include <algorithm>

namespace solvanta {

TillCheckout::TillCheckout(const DataContext &ctx, SalePort &salePort, VoucherPort &voucherPort,
                           WalletPort &walletPort)
    : m_core(ctx.core), m_tables(ctx.tables), m_salePort(salePort), m_voucherPort(voucherPort),
      m_walletPort(walletPort)
{
}

namespace {

constexpr double kCounts = 0.005;
constexpr double kMargin = 0.01;

} // namespace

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
    FinancialDocument posted = doc;
    if (!m_salePort.postTillSale(posted, cart, error)) return false;
    const QString tenant = posted.tenant_id;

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
        if (!applied || given + kMargin < draws.voucherDiscount)
            return fail(why.isEmpty()
                            ? QStringLiteral("Voucher %1 can no longer give %2; apply it again. The "
                                             "sale was not saved.")
                                  .arg(VoucherPort::normalizedPromoCode(draws.voucherCode),
                                       QString::number(draws.voucherDiscount, 'f', 2))
                            : why);
    }
    for (const CheckoutApproval &a : draws.approvals) {
        if (!scope.appendAudit(tenant, a.eventType, QStringLiteral("warning"),
                               a.summary.arg(posted.doc_number), a.actorName))
            return fail(QStringLiteral("The approval could not be recorded; the sale was not saved."));
    }
    scope.dataChanged();
    scope.committed(QStringLiteral("Sale ") + posted.doc_number + QStringLiteral(" saved"));
    if (!scope.commit(error, QStringLiteral("The sale could not be saved to the vault."))) return false;
    doc = posted;
    return true;
}

bool TillCheckout::findDocumentByNumber(const QString &tenantId, const QString &number,
                                        FinancialDocument *out)
{
    return m_tables.documents.findByNumber(tenantId, number, out);
}

} // namespace solvanta
