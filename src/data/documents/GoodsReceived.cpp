/*
 * Turns a delivery into stock, a goods received note, an updated purchase order and an unpaid
 * supplier bill. receiveGoods works out the new stock and the note in memory, then writes
 * products, serials, note, order, supplier and bill in that order inside one write scope. The
 * order of writes matters: the order's status is judged by receivedAgainst, which reads the notes
 * back from the table and so needs the new one stored first. receivedQuantities gives callers the
 * same per-line sums outside a receipt.
 */
#include "data/documents/GoodsReceived.h"
#include "data/accounts/VendorLinks.h"
#include "records/DecimalAmount.h"

#include "data/store/OperationErrors.h"
#include "data/tables/DataTables.h"
#include "vault/StockMoves.h"
#include "records/BookRules.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>

#include <algorithm>

namespace solvanta {

// Keeps references only, so the core, the tables and the five ports must outlive this object.
GoodsReceived::GoodsReceived(const DataContext &ctx, ChartPort &chartPort, DocumentPort &documentPort,
                             ExpensePort &expensePort, JournalPort &journalPort, VendorPort &vendorPort)
    : m_core(ctx.core), m_tables(ctx.tables), m_chartPort(chartPort), m_documentPort(documentPort),
      m_expensePort(expensePort), m_journalPort(journalPort), m_vendorPort(vendorPort)
{
}

namespace {

// Serial numbers of one receipt line, held back until the products are written. The product is an
// index into receiveGoods' products vector, so that vector must not be reordered or resized while
// batches wait.
struct SerialBatch {
    std::size_t product = 0;
    QString variantId;
    QStringList serials;
};

} // namespace

// A false return before the commit leaves the receipt unsaved, whichever step stopped it; only the
// default chart of accounts, seeded ahead of the scope, may remain. Quantities and costs are
// changed on in-memory copies first, so the refusals about variants and empty receipts come before
// the first write of the scope.
bool GoodsReceived::receiveGoods(const QString &tenantId, const FinancialDocument &orderCopy,
                                 const std::vector<GoodsReceiptLine> &lines, const QString &supplierId,
                                 const QString &supplierReference, FinancialDocument *noteOut,
                                 ExpenseBill *billOut, QString *error)
{
    const QString tenant = tenantId.isEmpty() ? m_core.currentTenantId() : tenantId;
    if (tenant.isEmpty()) return fail(error, QStringLiteral("No business is selected."));
    if (lines.empty()) return fail(error, QStringLiteral("There is nothing to receive."));
    // The accounts the bill names; seeding commits on its own and only where
    // a business has no chart yet.
    m_chartPort.ensureDefaultChartOfAccounts(tenant);

    const QString reference = supplierReference.trimmed();
    const QString baseCurrency = m_core.loadTenantProfile().base_currency;

    FinancialDocument note;
    ExpenseBill bill;
    {
        WriteScope scope(m_core);
        if (!scope.began(error, QStringLiteral("The vault is busy; nothing was received."))) return false;

        // The order as stored now, not the caller's copy: what it still
        // awaits is judged from the notes already stored against it.
        FinancialDocument order = orderCopy;
        // An order without an id is a direct delivery: there is no stored row to read, so the
        // caller's copy is used as given and the status checks are skipped.
        if (!orderCopy.id.isEmpty()) {
            if (!m_tables.documents.find(tenant, orderCopy.id, &order))
                return fail(error, QStringLiteral("The purchase order was not found."));
            if (order.status == QLatin1String("paid"))
                return fail(error, QStringLiteral("%1 is already received in full or billed; nothing was "
                                                  "received.")
                                       .arg(order.doc_number));
            if (order.status == QLatin1String("void"))
                return fail(error,
                            QStringLiteral("%1 is void; nothing was received.").arg(order.doc_number));
        }
        const QString orderNumber =
            order.doc_number.isEmpty() ? QStringLiteral("Direct Delivery") : order.doc_number;
        // The order's currency wins, then the business's base currency, then KES. The note, its
        // sums and the bill all use the one chosen here.
        QString currency = order.currency;
        if (currency.isEmpty()) currency = baseCurrency;
        if (currency.isEmpty()) currency = QStringLiteral("KES");

        // Only the products the lines name, read inside the transaction.
        QStringList ids;
        QStringList names;
        for (const GoodsReceiptLine &line : lines) {
            // A line with an id is looked up by it; the name is used only when the id is empty.
            // Ids found by name join the same list, so one read fetches both kinds.
            if (!line.item_id.isEmpty())
                ids.append(line.item_id);
            else
                names.append(line.name);
        }
        const QHash<QString, QString> idsByName = m_tables.inventory.idsByName(tenant, names);
        for (const QString &id : idsByName)
            ids.append(id);
        std::vector<InventoryItem> products = m_tables.inventory.readByIds(tenant, ids);
        // Runs parallel to products: touched[i] is set when a line changed products[i], and only
        // those are written back.
        std::vector<bool> touched(products.size(), false);
        std::vector<SerialBatch> serialBatches;

        const QString now = m_core.nowIso();
        note.id = VaultCore::newUuid();
        note.local_uuid = note.id;
        note.tenant_id = tenant;
        note.doc_type = QStringLiteral("grn");
        // The number is read inside the scope that later stores the note, so both belong to the
        // same transaction.
        note.doc_number = m_documentPort.nextDocumentNumber(tenant, QStringLiteral("grn"), m_core.today());
        note.status = QStringLiteral("paid");
        note.currency = currency;
        note.customer_name = order.customer_name;
        note.customer_phone = order.customer_phone;
        note.customer_email = order.customer_email;
        note.payment_method = QStringLiteral("On Credit");
        note.notes =
            QStringLiteral("Goods Received against %1%2")
                .arg(orderNumber,
                     reference.isEmpty() ? QString() : QStringLiteral(" • Supplier Inv: ") + reference);
        note.created_at = now;
        note.updated_at = now;

        MinorUnitSum subtotal(currency), tax(currency);
        for (const GoodsReceiptLine &line : lines) {
            // Written as a negated test so that a quantity that is not a number is skipped as
            // well, along with zero, negative and tiny ones.
            if (!(line.received_qty > 0.0001)) continue;

            DocumentLineItem docLine;
            docLine.item_id = line.item_id;
            docLine.variant_id = line.variant_id;
            docLine.name = line.name;
            docLine.unit = line.unit.isEmpty() ? QStringLiteral("pcs") : line.unit;
            docLine.qty = line.received_qty;
            docLine.unit_price = line.unit_cost;
            docLine.tax_rate = line.tax_rate;
            docLine.serial_numbers = line.serial_numbers;
            docLine.discount_percent = 0;
            note.line_items.append(docLine);

            // The id found by name is used for stock only. The note's line keeps its empty
            // item_id, and sameLine then compares names if the order's line has no id either.
            const QString productId =
                line.item_id.isEmpty() ? idsByName.value(line.name.toLower()) : line.item_id;
            const auto it = std::find_if(products.begin(), products.end(),
                                         [&](const InventoryItem &p) { return p.id == productId; });
            // A line that matches no catalogue product still goes on the note and into the totals
            // and the bill; it just moves no stock and registers no serials.
            if (!productId.isEmpty() && it != products.end()) {
                InventoryItem &product = *it;
                ProductVariant *variant = nullptr;
                if (!product.variants.isEmpty()) {
                    // Stock of a product with variants lives on its variants;
                    // a line that names none (or an unknown one) would be
                    // undone by the roll-up, so the receipt is refused.
                    if (line.variant_id.isEmpty())
                        return fail(error, InventoryTable::variantStockRefusal(product));
                    for (ProductVariant &v : product.variants) {
                        if (v.id == line.variant_id) {
                            variant = &v;
                            break;
                        }
                    }
                    if (!variant)
                        return fail(error, InventoryTable::missingVariantRefusal(product, line.variant_id));
                }
                // Stock below zero counts as none. A plain product at -3 that receives 10 ends at
                // 10, and the negative quantity has no weight in the average cost.
                const double existing = std::max(product.stock_qty, 0.0);
                if (line.unit_cost > 0.001 && line.received_qty + existing > 0.0001) {
                    // What was on hand keeps the cost it was carried at (0
                    // included): the new price values only what came in.
                    const double current = std::max(product.cost_price, 0.0);
                    // Moving average: 10 on hand at 50 plus 5 received at 80 gives (500 + 400) /
                    // 15 = 60. A line without a unit cost skips this, so free goods raise the
                    // quantity but leave the cost as it was.
                    product.cost_price = (current * existing + line.received_qty * line.unit_cost) /
                                         (line.received_qty + existing);
                }
                // The variant takes the latest unit cost as it is, while the weighted average is
                // kept on the product.
                if (variant) {
                    variant->stock_qty += line.received_qty;
                    if (line.unit_cost > 0.001) variant->cost_price = line.unit_cost;
                } else {
                    // A later line for the same plain product starts from this quantity and the
                    // new average. After the 15 at 60 above, 5 more at 100 give (900 + 500) / 20 =
                    // 70 for 20 units.
                    product.stock_qty = existing + line.received_qty;
                }
                // The product holds one batch number and one expiry date: a blank entry keeps the
                // earlier value, and the last line that fills one in wins.
                if (!line.batch_number.trimmed().isEmpty())
                    product.batch_number = line.batch_number.trimmed();
                if (!line.expiry_date.trimmed().isEmpty()) product.expiry_date = line.expiry_date.trimmed();
                product.updated_at = now;
                const std::size_t index = std::size_t(it - products.begin());
                touched[index] = true;
                if (!line.serial_numbers.isEmpty())
                    serialBatches.push_back({index, line.variant_id, line.serial_numbers});
            }
            const LineDecimals figures = lineDecimals(docLine);
            subtotal.add(figures.net);
            tax.add(figures.tax);
        }
        // Reached with no lines when each quantity was at or below the threshold. Nothing has been
        // written in the scope yet.
        if (note.line_items.isEmpty())
            return fail(error, QStringLiteral("Nothing was received: enter a received quantity above 0."));
        note.subtotal = subtotal.rounded();
        note.tax_total = tax.rounded();
        // Added up from the rounded subtotal and tax, so the total agrees with the two figures
        // shown beside it.
        MinorUnitSum grand(currency);
        grand += note.subtotal;
        grand += note.tax_total;
        note.grand_total = grand.rounded();
        // Ties the note to its order. receivedAgainst later asks for the notes of an order by that
        // order's id.
        note.metadata =
            QString::fromUtf8(QJsonDocument(QJsonObject{
                                                {QStringLiteral("source_lpo_id"), order.id},
                                                {QStringLiteral("source_lpo_number"), order.doc_number},
                                                {QStringLiteral("supplier_invoice_ref"), reference},
                                            })
                                  .toJson(QJsonDocument::Compact));

        // Starts true and is cleared by the first order line found short. It is read only when
        // there is a stored order.
        bool receivedInFull = true;
        std::vector<double> receivedSums;
        // Each changed product is written once, however many lines touched it, with its final
        // quantity and cost.
        for (std::size_t i = 0; i < products.size(); ++i) {
            if (touched[i] && !m_tables.inventory.upsert(scope, products[i], true, error,
                                                         stockmoves::postedByRecord(stockmoves::kind::kReceipt, QString())))
                return false;
        }
        // Serials only register the units; the received quantity is already in stock.
        for (const SerialBatch &batch : serialBatches) {
            const InventoryItem &product = products[batch.product];
            m_tables.serials.insertNew(scope, tenant, product, batch.variantId, batch.serials,
                                       product.warranty_months, now);
        }
        if (!m_tables.documents.write(scope, note, DocumentsTable::Write::Upsert, QStringLiteral("upsert"),
                                      error))
            return false;

        if (!order.id.isEmpty()) {
            // Every line of the order against what all its notes, this one
            // included, brought in. An order stored without lines is judged
            // by the quantities of this receipt.
            std::vector<DocumentLineItem> ordered(order.line_items.cbegin(), order.line_items.cend());
            if (ordered.empty()) {
                for (const GoodsReceiptLine &line : lines) {
                    DocumentLineItem l;
                    l.item_id = line.item_id;
                    l.variant_id = line.variant_id;
                    l.name = line.name;
                    l.qty = line.ordered_qty;
                    ordered.push_back(l);
                }
                FinancialDocument judged = order;
                judged.line_items = QList<DocumentLineItem>(ordered.cbegin(), ordered.cend());
                receivedSums = receivedAgainst(tenant, judged);
            } else {
                // The note is already written in this scope, so it is among them.
                receivedSums = receivedAgainst(tenant, order);
            }
            // The small allowance absorbs floating-point error in the sums. With 10 ordered, notes
            // of 4 and 6 complete the line, while 4 and 5.5 leave it short. Each line must pass by
            // itself: a surplus on one does not make up for another.
            for (std::size_t i = 0; i < ordered.size(); ++i)
                if (!(ordered[i].qty <= receivedSums[i] + 0.000001)) receivedInFull = false;

            // Built from the order as read in this scope, so changes stored since the caller
            // loaded its copy are kept.
            FinancialDocument updated = order;
            if (updated.tenant_id.isEmpty()) updated.tenant_id = tenant;
            // "paid" is the status the check at the top refuses, so a completed order takes no
            // further receipts; "partial" lets the next delivery through.
            updated.status = receivedInFull ? QStringLiteral("paid") : QStringLiteral("partial");
            // Other metadata keys are carried over. Metadata that is empty or does not parse gives
            // an empty object, and the two keys set here become its whole content.
            QJsonObject meta = QJsonDocument::fromJson(order.metadata.toUtf8()).object();
            meta.insert(QStringLiteral("last_grn_number"), note.doc_number);
            meta.insert(QStringLiteral("received_status"),
                        receivedInFull ? QStringLiteral("received") : QStringLiteral("partial_grn"));
            updated.metadata = QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact));
            if (!m_tables.documents.write(scope, updated, DocumentsTable::Write::Upsert,
                                          QStringLiteral("upsert"), error))
                return false;
        }

        // The supplier picked, else the one the order names (found or added).
        Vendor supplier;
        bool haveSupplier = false;
        // With no supplierId the list is empty and the loop does nothing. An id that matches no
        // vendor is not an error: the order's supplier name is tried next.
        for (const Vendor &v : supplierId.isEmpty() ? std::vector<Vendor>() : m_vendorPort.listVendors(tenant)) {
            if (v.id != supplierId) continue;
            supplier = v;
            haveSupplier = true;
            break;
        }
        if (!haveSupplier && !order.customer_name.trimmed().isEmpty()) {
            Vendor proposed;
            proposed.tenant_id = tenant;
            proposed.name = order.customer_name;
            proposed.phone = order.customer_phone;
            proposed.email = order.customer_email;
            proposed.default_expense_code = QLatin1String(kInventoryAccountCode);
            // Takes the same scope as the rest, so a supplier added here is committed together
            // with the receipt. The row is then read back because the bill needs its id and name.
            const QString id = findOrAddVendor(m_core, m_tables, scope, proposed, true, error);
            if (id.isEmpty() || !m_tables.vendors.findRow(tenant, id, &supplier)) return false;
            haveSupplier = true;
        }

        bill.id = VaultCore::newUuid();
        bill.tenant_id = tenant;
        bill.record_type = QStringLiteral("bill");
        bill.ref_number = m_journalPort.nextLedgerReference(tenant, QStringLiteral("BILL"));
        // Without a supplier the bill gets no vendor id, and the name taken from the order is
        // blank too, since a name that is not blank would have led to a vendor above.
        bill.vendor_id = haveSupplier ? supplier.id : QString();
        bill.vendor_name = haveSupplier ? supplier.name : order.customer_name;
        bill.expense_account_code = QStringLiteral("1200");
        bill.expense_account_name = QStringLiteral("Merchandise Inventory Asset");
        bill.paid_from_account_code = QStringLiteral("2000");
        bill.payment_method = QStringLiteral("Credit");
        bill.status = QStringLiteral("unpaid");
        // Currency and amounts are copied from the note rather than worked out again, so bill and
        // note cannot differ by a rounding. Nothing is paid yet, so the whole total is owed.
        bill.currency = note.currency;
        bill.subtotal = note.subtotal;
        bill.tax_amount = note.tax_total;
        bill.total_amount = note.grand_total;
        bill.amount_paid = 0;
        bill.expense_date = m_core.todayIso();
        // Thirty calendar days from the clock's today, the same day the bill is dated.
        bill.due_date = m_core.today().addDays(30).toString(QStringLiteral("yyyy-MM-dd"));
        bill.notes = QStringLiteral("GRN %1 from %2%3")
                         .arg(note.doc_number, orderNumber,
                              reference.isEmpty() ? QString()
                                                  : QStringLiteral(" (Inv ") + reference + QLatin1Char(')'));
        m_expensePort.prepareExpenseBill(bill);
        if (!m_expensePort.writeExpenseBillRow(scope, bill, true, error)) return false;

        scope.dataChanged();
        scope.committed(QStringLiteral("Saved ") + note.doc_number);
        if (!scope.commit(error, QStringLiteral("The goods received note could not be saved."))) return false;
    }
    // Filled only after the commit succeeded, so on failure the caller's note and bill stay
    // untouched.
    if (noteOut) *noteOut = note;
    if (billOut) *billOut = bill;
    return true;
}

// An order that is not found gives an empty list, as does one stored without lines; an order with
// lines but no deliveries gives a zero for each line.
std::vector<double> GoodsReceived::receivedQuantities(const QString &tenantId, const QString &orderKey)
{
    const QString tenant = tenantId.isEmpty() ? m_core.currentTenantId() : tenantId;
    FinancialDocument order;
    if (!m_tables.documents.find(tenant, orderKey, &order)) return {};
    return receivedAgainst(tenant, order);
}

// Replays the notes against the order's lines and returns one sum per line. With two lines of 5
// for the same product, a note of 7 gives 5 and 2; a further note of 6 fills the second line with
// 3 and leaves the other 3 there as surplus, giving 5 and 8.
std::vector<double> GoodsReceived::receivedAgainst(const QString &tenantId, const FinancialDocument &order)
{
    std::vector<double> sums(std::size_t(order.line_items.size()), 0.0);
    // Notes are found by the order's id, so an order without one gets zeros and no query is made.
    if (order.id.isEmpty() || sums.empty()) return sums;
    DocumentQuery query;
    query.docType = QStringLiteral("grn");
    query.sourceDocId = order.id;
    // If either side has an item id, both id and variant must be equal, so a line with an id never
    // matches one known only by name. Names are compared without regard to case or outer spaces.
    const auto sameLine = [](const DocumentLineItem &ordered, const DocumentLineItem &received) {
        if (!ordered.item_id.isEmpty() || !received.item_id.isEmpty())
            return ordered.item_id == received.item_id && ordered.variant_id == received.variant_id;
        return ordered.name.trimmed().compare(received.name.trimmed(), Qt::CaseInsensitive) == 0;
    };
    for (const FinancialDocument &note : m_tables.documents.list(tenantId, query)) {
        for (const DocumentLineItem &got : note.line_items) {
            double left = got.qty;
            // Stays -1 when no order line matches; that quantity is then left out of the sums.
            int last = -1;
            for (int i = 0; i < order.line_items.size() && left > 0; ++i) {
                const DocumentLineItem &want = order.line_items.at(i);
                if (!sameLine(want, got)) continue;
                last = i;
                // A surplus from an earlier note can push a sum above the ordered quantity, so the
                // room is held at zero to avoid taking a negative amount.
                const double room = std::max(0.0, want.qty - sums[std::size_t(i)]);
                const double taken = std::min(room, left);
                sums[std::size_t(i)] += taken;
                left -= taken;
            }
            // More than ordered: the surplus stays on the last matching line.
            if (left > 0 && last >= 0) sums[std::size_t(last)] += left;
        }
    }
    return sums;
}

} // namespace solvanta
