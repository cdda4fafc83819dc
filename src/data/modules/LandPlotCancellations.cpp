/*
 * Calls off a plot sale and works out which payments have to be released, and by which tender. The
 * refund-or-forfeit answer is read first; then, inside one record action, the sale's state is
 * checked, its receipts are matched to the amount paid, and the resulting list goes to HeldMoney
 * together with the write scope. The amount paid on the sale is the ceiling throughout, and
 * receipts only decide how it is split.
 */
#include "data/modules/LandPlotCancellations.h"

#include "data/industry/IndustryCollections.h"
#include "data/store/OperationErrors.h"
#include "data/tables/DataTables.h"
#include "records/BookRules.h"
#include "records/industry/LandSubdivisionPlotSale.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace solvanta {

LandPlotCancellations::LandPlotCancellations(const DataContext &ctx, ModuleStore &modules, HeldMoney &heldMoney)
    : m_tables(ctx.tables), m_store(ctx.collections), m_modules(modules), m_heldMoney(heldMoney)
{
}

bool LandPlotCancellations::cancelLandPlotSale(const QString &tenantId, const QString &saleId,
                                               const QString &heldMoney, FinancialDocument *refund, QString *error)
{
    bool forfeit = false;
    // An answer that cannot be read ends the call before the sale or the books are touched.
    if (!HeldMoney::readAnswer(heldMoney, &forfeit, error)) return false;
    m_heldMoney.prepare(m_store.resolveTenantId(tenantId));
    FinancialDocument note;
    const bool ok = m_modules.actOnRecord(
        industryCollectionRules<LandSubdivisionPlotSale>(), tenantId, saleId,
        QStringLiteral("Land plot sale record not found."),
        [&](WriteScope &scope, const QString &tenant, LandSubdivisionPlotSale &sale,
            std::vector<LandSubdivisionPlotSale> &, QString *why) {
            if (sale.status == QLatin1String(kPlotSaleCancelled))
                return fail(why, QStringLiteral("Plot sale %1 is already cancelled.").arg(sale.plot_sale_number));
            if (sale.status == QLatin1String("title_transferred_cleared"))
                return fail(why, QStringLiteral("Plot sale %1 title deed has already been transferred; it can no "
                                                "longer be cancelled.")
                                     .arg(sale.plot_sale_number));
            // Bounded by 0 and the agreed price: 12000 recorded against a price of 10000 releases
            // 10000. The inner max keeps the upper bound from falling below the lower one, which
            // std::clamp requires.
            const double paid = centsOf(std::clamp(sale.amount_paid_to_date, 0.0, std::max(sale.agreed_plot_price, 0.0)));
            HeldMoneyRelease held;
            held.reference = sale.plot_sale_number;
            held.what = QStringLiteral("Land Plot Sale");
            held.customerName = sale.buyer_full_name_and_id;
            held.currency = sale.currency;
            held.held = sale.payments_held;
            // The plot's receipts (the deposit and each instalment) name the
            // buyer's account and start their line with the plot's number:
            // each is handed back by its own tender. What no receipt shows
            // (a sale from before its receipts named the buyer) goes back by
            // the tender of the latest one.
            FinancialDocument last;
            const bool hasLast = !sale.last_receipt_doc.isEmpty() &&
                                 m_tables.documents.findByNumber(tenant, sale.last_receipt_doc, &last);
            QString fallback = hasLast ? last.payment_method.trimmed() : QString();
            if (fallback.isEmpty()) fallback = QStringLiteral("Bank Transfer");
            double found = 0;
            // The buyer's account id is taken from the latest receipt's metadata. Missing or
            // unreadable metadata gives an empty id, so the search is skipped and the full amount
            // goes back by the fallback tender.
            const QString customerId =
                hasLast ? QJsonDocument::fromJson(last.metadata.toUtf8()).object().value(QLatin1String("customer_id")).toString()
                        : QString();
            if (!customerId.isEmpty()) {
                DocumentQuery query;
                query.docType = QStringLiteral("receipt");
                query.customerId = customerId;
                // The separator belongs to the prefix: without it, a sale number ending in 1 would
                // also match the receipts of one ending in 10.
                const QString prefix = sale.plot_sale_number + QStringLiteral(" — ");
                m_tables.documents.forEach(tenant, query, [&](FinancialDocument &&doc) {
                    // Returning true moves on to the next document, so void receipts and those for
                    // other sales are passed over without ending the scan.
                    if (doc.status == QLatin1String("void") || doc.line_items.isEmpty() ||
                        !doc.line_items.front().name.startsWith(prefix))
                        return true;
                    const QJsonObject meta = QJsonDocument::fromJson(doc.metadata.toUtf8()).object();
                    // While the payments are held as deposits, a receipt without a deposit part
                    // does not count towards them.
                    if (sale.payments_held && !(depositPart(meta) > 0.005)) return true;
                    // Capped at what is still unexplained. With 5000 paid and receipts of 2000
                    // cash and 3500 card, the list becomes 2000 cash and 3000 card.
                    const double amount = std::min(doc.grand_total, paid - found);
                    if (amount > 0.005) {
                        held.payments.push_back({doc.payment_method, amount});
                        found += amount;
                    }
                    return true;
                });
            }
            // Covers the gap so that the list adds up to the amount paid: 5000 paid with 3000 in
            // receipts leaves 2000 for the fallback tender. Up to half a cent is ignored as
            // rounding.
            if (paid - found > 0.005) held.payments.push_back({fallback, paid - found});
            // Set on the record before the release, whose result decides the callback: if it
            // fails, the action is reported as failed and no refund note is handed out.
            sale.status = QString::fromLatin1(kPlotSaleCancelled);
            return m_heldMoney.releaseOnCancel(scope, tenant, held, forfeit, QStringLiteral("land_plot_sale_cancelled"),
                                               QStringLiteral("Cancelled %1 (%2 · %3)")
                                                   .arg(sale.plot_sale_number, sale.buyer_full_name_and_id,
                                                        sale.project_and_plot_beacon_ref),
                                               &note, why);
        },
        error);
    if (ok && refund) *refund = note;
    return ok;
}

} // namespace solvanta
