/*
 * Takes a customer's item into stock as a one-unit product and settles its agreed credit against a
 * purchase, a payout or both. Completing a trade-in checks the input first, then hands the module
 * store a callback that does the rest under one write scope: stock in, pricing, receipt, payout
 * voucher with its journal, and audit line. The order matters, because the new product becomes
 * part of the trade-in record and the credit left over after pricing decides whether a payout
 * follows. A false return from the callback refuses the whole trade-in, and the caller's receipt
 * is then left alone.
 */
#include "data/modules/CustomerTradeIns.h"
#include "vault/StockMoves.h"

#include "data/desks/DeskStoredLists.h"
#include "records/BookRules.h"
#include "records/CashModules.h"
#include "records/DocumentArchive.h"
#include "records/LedgerAccounts.h"
#include "records/ProductSale.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace solvanta {

// The members are references, so the core, tables, stores and drawer port must outlive this
// object; the context itself is only read here.
CustomerTradeIns::CustomerTradeIns(const DataContext &ctx, ModuleStore &moduleStore, DrawerPort &drawerPort)
    : m_core(ctx.core), m_tables(ctx.tables), m_store(ctx.collections), m_moduleStore(moduleStore),
      m_drawerPort(drawerPort)
{
}

namespace {

// Loading and adding both pass this one rule set, so they work on the same stored list and the
// same numbering.
constexpr CollectionRules<CustomerTradeIn> kTradeIns{.prefix = kCustomerTradeInsPrefix,
                                                     .label = "trade-ins",
                                                     .reference = &CustomerTradeIn::trade_in_number,
                                                     .referenceFormat = "TRD-%1",
                                                     .currency = &CustomerTradeIn::currency,
                                                     .createdAt = &CustomerTradeIn::created_at,
                                                     .createOnly = true};

// For text only: notes and the audit line show 200 as 200.00, while the amounts on the documents
// are not rounded by this.
QString money(double v)
{
    return QString::number(v, 'f', 2);
}

} // namespace

// The desks read this list as this loader does (data/desks/DeskStoredLists.h).
static_assert(storedListIs<CustomerTradeIn>(kTradeIns.prefix, kTradeIns.label));

std::vector<CustomerTradeIn> CustomerTradeIns::loadCustomerTradeIns(const QString &tenantId)
{
    return m_store.loadCollection(kTradeIns, tenantId);
}

// The record is changed as the steps run: resale price, product id, tax, tender, document numbers
// and payout are filled in on it before it is stored. The purchase label only matters when no
// stock product is sold, because a product's own name takes its place.
bool CustomerTradeIns::completeCustomerTradeIn(const QString &tenantId, CustomerTradeIn &tradeIn,
                                               const QString &purchaseLabel, FinancialDocument *receiptOut,
                                               QString *error)
{
    // Written as "not greater than zero" so that a NaN credit is refused along with zero and
    // negative ones. This runs before any write is started.
    if (tradeIn.traded_item_name.trimmed().isEmpty() || !(tradeIn.agreed_trade_in_credit > 0)) {
        if (error)
            *error = QStringLiteral("Enter traded-in item description and agreed trade-in credit valuation.");
        return false;
    }
    FinancialDocument receipt;
    bool issued = false;
    const bool ok = m_moduleStore.addRecord(
        kTradeIns, tenantId, tradeIn,
        [&](WriteScope &scope, const QString &tenant, CustomerTradeIn &t,
            std::vector<CustomerTradeIn> &stored, QString *err) {
            // The record's id guards against completing the same trade-in twice, which would take
            // the item in and pay the customer a second time.
            for (const CustomerTradeIn &o : stored) {
                if (o.id != t.id) continue;
                if (err) *err = QStringLiteral("Trade-in %1 is already completed.").arg(o.trade_in_number);
                return false;
            }
            // Without an estimate the resale price is the credit plus a quarter: a credit of 200
            // gives 250. It becomes the new product's selling price below.
            if (t.estimated_resale_price <= 0) t.estimated_resale_price = 1.25 * t.agreed_trade_in_credit;
            const QString serial = t.serial_or_imei.trimmed();
            // The product sold, when the purchase names one: it leaves stock
            // at its cost, read before the traded item joins the catalogue.
            InventoryItem sold;
            // Both a product id and a price are needed to sell from stock. A price alone still
            // gives a receipt, with an untaxed line and no stock movement; an id with no price
            // sells nothing.
            const bool sells = !t.sold_item_id.trimmed().isEmpty() && t.new_purchase_gross_amount > 0.005;
            if (sells) {
                if (!m_moduleStore.readStockProduct(tenant, t.sold_item_id.trimmed(), &sold, err)) return false;
                // The small tolerance lets a count that is one except for floating-point error
                // pass. Products that don't track inventory skip the check, and a negative count
                // is shown as zero in the message.
                if (sold.track_inventory && sold.stock_qty < 1 - 1e-9) {
                    if (err)
                        *err = QStringLiteral("%1 has %2 in stock; nothing was taken in.")
                                   .arg(sold.name, QString::number(std::max(sold.stock_qty, 0.0), 'f', 0));
                    return false;
                }
            }

            // The item gets a new id, so it enters as a product of its own and never merges with
            // an existing one. The trade-in number doubles as its SKU, which links the shelf item
            // back to this record.
            InventoryItem item;
            item.id = VaultCore::newUuid();
            item.tenant_id = tenant;
            item.sku = t.trade_in_number;
            item.name = t.traded_item_name.trimmed() + QStringLiteral(" [") + t.condition_grade +
                        QStringLiteral(" Trade-In]");
            item.unit = QStringLiteral("pcs");
            item.stock_qty = 1;
            item.cost_price = t.agreed_trade_in_credit;
            item.unit_price = t.estimated_resale_price;
            item.track_inventory = true;
            // Serial tracking is switched on only when a serial was given; a blank one would
            // otherwise leave a tracked product with no serial to its name.
            item.track_serials = !serial.isEmpty();
            item.updated_at = m_core.nowIso();
            // Taken in at the credit the customer was given (the sale's tender).
            if (!m_tables.inventory.upsert(scope, item, true, err,
                                           stockmoves::postedByRecord(stockmoves::kind::kReceipt, t.trade_in_number)))
                return false;
            t.created_inventory_item_id = item.id;
            // The unit is already counted: the serial only names it.
            if (!serial.isEmpty() && m_tables.serials.insertNew(scope, tenant, item, QString(), {serial}, 3,
                                                                item.updated_at) != 1) {
                if (err)
                    *err = QStringLiteral(
                               "Serial %1 is already registered; check the traded item before taking it in.")
                               .arg(serial);
                return false;
            }
            scope.committed(QStringLiteral("Inventory item saved"));

            // An upgrade is sold whole: the traded item pays for part of it (it
            // went into stock at its trade-in value), the customer's money for
            // the rest. What the item is worth beyond the purchase (all of it
            // on a straight buy-back) is paid out to the customer. Either
            // way the stock taken in is set against what it paid for. The
            // gross is the product's price before tax, as the till's prices
            // are: the product's VAT goes on top, so the customer pays what
            // the till would charge for it.
            const double gross = std::max(t.new_purchase_gross_amount, 0.0);
            const QString label = sells ? sold.name.trimmed() : purchaseLabel.trimmed();
            const QString lineName = (label.isEmpty() ? QStringLiteral("Upgrade Purchase") : label) +
                                     QStringLiteral(" (Part-Exchange ") + t.trade_in_number + u')';
            const DocumentLineItem line = sells ? productSaleLine(sold, lineName, QStringLiteral("exch"), 1, gross)
                                                : untaxedLine(lineName, QStringLiteral("exch"), 1, gross);
            // A scratch document that is never stored: it lets the shared totals code work out tax
            // and grand total before the credit is split, since the credit is set against the
            // taxed price.
            FinancialDocument priced;
            priced.currency = t.currency;
            priced.line_items = {line};
            fillDocumentTotals(priced);
            t.vat_amount = gross > 0.005 ? priced.tax_total : 0.0;
            const double payable = gross > 0.005 ? priced.grand_total : 0.0;
            // The credit covers the purchase up to its full price. With a credit of 500 and 1160
            // payable, 500 is used, the top-up is 660 and nothing is paid out. With 400 payable,
            // 400 is used, the top-up is 0 and 100 is paid out. With no purchase the whole 500 is
            // paid out.
            const double credit = std::min(t.agreed_trade_in_credit, payable);
            const double topUp = payable - credit;
            const double paidOut = t.agreed_trade_in_credit - credit;
            // One tender serves both directions: it takes the customer's top-up or pays out the
            // surplus. At most one of the two is above zero, so they can't clash. The default is
            // written back so the stored record names the tender used.
            const QString method = t.payment_method.isEmpty() ? QStringLiteral("M-Pesa") : t.payment_method;
            t.payment_method = method;
            // Amounts up to half a cent are treated as nothing, here and in the tests on the
            // top-up and the payout, so rounding residue produces no document.
            if (gross > 0.005) {
                receipt = m_moduleStore.moduleDocument(tenant, QStringLiteral("receipt"),
                                                       QStringLiteral("paid"), t.currency);
                const QString customer = t.customer_name.trimmed();
                receipt.customer_name =
                    customer.isEmpty() ? QStringLiteral("Walk-in Trade-In Client") : customer;
                receipt.notes =
                    QStringLiteral("Part-Exchange %1: Gross %2 %3 less Trade-In Credit %2 %4 (%5)")
                        .arg(t.trade_in_number, t.currency, money(t.new_purchase_gross_amount),
                             money(t.agreed_trade_in_credit), t.traded_item_name);
                receipt.line_items = {line};
                if (sells) {
                    if (!m_moduleStore.moveModuleStock(
                            scope, tenant, sold, -1, stockmoves::postedByRecord(stockmoves::kind::kSale, t.trade_in_number),
                            err))
                        return false;
                    // The cost goes on the receipt's own copy of the line; the scratch document
                    // was totalled without it.
                    receipt.line_items.front().unit_cost = soldUnitCost(sold, QString());
                }
                receipt.subtotal = priced.subtotal;
                receipt.tax_total = priced.tax_total;
                receipt.grand_total = priced.grand_total;
                // The receipt counts as paid in full, because the trade-in credit and the top-up
                // together make up the grand total.
                QJsonObject meta{{QStringLiteral("amount_paid"), priced.grand_total}};
                // With a top-up the two tenders are listed with their amounts, for example 500 by
                // trade-in and 660 by the chosen method. Without one the trade-in is the only
                // tender and no split is stored.
                if (topUp > 0.005) {
                    receipt.payment_method = QStringLiteral("Split");
                    meta.insert(QStringLiteral("split_tenders"),
                                QJsonArray{QJsonObject{{QStringLiteral("method"), QLatin1String(kTradeInTender)},
                                                       {QStringLiteral("amount"), credit}},
                                           QJsonObject{{QStringLiteral("method"), method},
                                                       {QStringLiteral("amount"), topUp}}});
                } else {
                    receipt.payment_method = QLatin1String(kTradeInTender);
                }
                receipt.metadata = QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact));
                if (!m_moduleStore.writeModuleDocument(scope, receipt, err)) return false;
                t.receipt_doc_number = receipt.doc_number;
                issued = true;
            }
            // Reset first, so values the caller left in the record can't pass for a payout when
            // none is made.
            t.paid_out_amount = 0;
            t.payout_doc_number.clear();
            if (paidOut > 0.005) {
                // Money handed to the customer is a document of its own (the
                // voucher they sign for), in the tender chosen; cash leaves
                // the drawer, so the expected drawer cash reads it.
                FinancialDocument voucher = m_moduleStore.moduleDocument(
                    tenant, QStringLiteral("payment_voucher"), QStringLiteral("paid"), t.currency);
                const QString customer = t.customer_name.trimmed();
                voucher.customer_name = customer.isEmpty() ? QStringLiteral("Walk-in Trade-In Client") : customer;
                voucher.payment_method = method;
                voucher.notes = QStringLiteral("Trade-In %1 Payout: Credit %2 %3 less Purchase %2 %4 (%5)")
                                    .arg(t.trade_in_number, t.currency, money(t.agreed_trade_in_credit),
                                         money(payable), t.traded_item_name.trimmed());
                voucher.line_items = {untaxedLine(QStringLiteral("Trade-In Payout — %1 (%2)")
                                                      .arg(t.traded_item_name.trimmed(), t.trade_in_number),
                                                  QStringLiteral("pmt"), 1, paidOut)};
                voucher.subtotal = paidOut;
                voucher.grand_total = paidOut;
                if (!m_moduleStore.writeModuleDocument(scope, voucher, err)) return false;
                t.payout_doc_number = voucher.doc_number;
                t.paid_out_amount = paidOut;
                // Only cash touches the drawer, and the comparison ignores case so that "cash"
                // counts too. Other tenders are covered by the voucher and the journal entry
                // alone.
                if (method.compare(QLatin1String("Cash"), Qt::CaseInsensitive) == 0) {
                    CashDrawerMovement out = DrawerPort::drawerMovement(
                        QStringLiteral("petty_payout"), paidOut, t.currency,
                        QStringLiteral("Trade-In Payout %1 (%2)").arg(t.trade_in_number, voucher.doc_number));
                    if (!m_drawerPort.writeDrawerMovement(scope, tenant, out, err)) return false;
                }
                // Books only the part paid out: a payout of 100 debits inventory with 100 and
                // credits the tender's account with 100. The part used on the purchase is left
                // out, since the receipt carries it as the trade-in tender.
                JournalEntry entry;
                entry.tenant_id = tenant;
                entry.entry_date = m_core.todayIso();
                entry.memo = QStringLiteral("Trade-In %1 paid out by %2 on %3 (%4)")
                                 .arg(t.trade_in_number, method, voucher.doc_number, t.traded_item_name.trimmed());
                entry.created_at = m_core.nowIso();
                entry.lines = {journalLine(QLatin1String(kInventoryAccountCode),
                                           QStringLiteral("Merchandise Inventory Asset"), paidOut, 0, entry.memo),
                               journalLine(ledgerCodeForPaymentMethod(method), method, 0, paidOut, entry.memo)};
                if (!m_moduleStore.writeModuleJournal(scope, entry, err)) return false;
            }
            const QString summary =
                QStringLiteral("Intook Trade-In %1 (%2 · Credit %3 %4 · SN: %5)")
                    .arg(t.trade_in_number, t.traded_item_name, t.currency, money(t.agreed_trade_in_credit),
                         t.serial_or_imei.isEmpty() ? QStringLiteral("N/A") : t.serial_or_imei);
            // The audit line is part of the same write, so a trade-in that can't be logged is
            // refused even though its stock and documents were already written under the scope.
            if (!scope.appendAudit(tenant, QStringLiteral("customer_trade_in"), QStringLiteral("info"),
                                   summary)) {
                if (err) *err = QStringLiteral("The trade-in could not be written to the audit log.");
                return false;
            }
            return true;
        },
        error);
    // A straight buy-back issues no receipt, so the caller's object then stays as it was even
    // though the call succeeded.
    if (ok && issued && receiptOut) *receiptOut = receipt;
    return ok;
}

} // namespace solvanta
