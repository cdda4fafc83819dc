#include "data/analytics/KpiBreakdowns.h"

#include "data/analytics/TakingsReads.h"
#include "data/stock/Catalogue.h"
#include "data/tables/CatalogueSnapshot.h"
#include "data/tables/DataTables.h"
#include "records/BookRules.h"
#include "vault/BookSalesSql.h"
#include "vault/IndexedConditions.h"
#include "vault/SqlHelpers.h"
#include "vault/TableAccess.h"
#include "vault/VaultCore.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>

namespace solvanta {

namespace {

// What an invoice still owes, over the plain columns, as the documents'
// running totals count it.
constexpr char kOwedSql[] = "(grand_total - MIN(amount_paid, grand_total))";

// The condition of the documents' partial covering index (idx_docs_account_owed).
constexpr char kCanOweSql[] = "(doc_type = 'credit_note' OR (doc_type = 'receipt' AND debt_repayment <> 0) OR "
                              "(doc_type <> 'receipt' AND status <> 'paid'))";

QString utcStartOf(const QDate &localDay)
{
    return QDateTime(localDay, QTime(0, 0)).toUTC().toString(Qt::ISODateWithMs);
}

template <class T> std::vector<T> page(std::vector<T> rows, int offset, int limit)
{
    offset = std::max(0, offset);
    if (offset >= int(rows.size())) return {};
    rows.erase(rows.begin(), rows.begin() + offset);
    if (limit > 0 && int(rows.size()) > limit) rows.resize(std::size_t(limit));
    return rows;
}

template <class Product> bool itemMatches(const Product &item, const QString &needle)
{
    return needle.isEmpty() || item.name.toLower().contains(needle) || item.sku.toLower().contains(needle) ||
           item.barcode.toLower().contains(needle);
}

// Whole documents matching a condition over the plain columns, newest first,
// read with the documents' owner's own row reader: only the rows of the page
// asked for are opened.
class DocumentRowReads : public TableAccess {
public:
    // `unread`: sealed columns the rows do not show, left sealed and unread
    // (each opened field costs a decryption; the preview reads its document
    // whole, by id).
    DocumentRowReads(VaultCore &core, const DocumentsTable &owner, QStringList unread)
        : TableAccess(core), m_owner(owner), m_select(DocumentsTable::selectSql())
    {
        for (const QString &column : unread)
            m_select.replace(column, QStringLiteral("'' AS ") + column);
    }

    std::vector<FinancialDocument> listWhere(const QString &tenantId, const QString &where, const QStringList &values,
                                             int offset, int limit, bool newestFirst = true, bool byKey = false) const
    {
        std::vector<FinancialDocument> docs;
        QMutexLocker lock(&mutex());
        if (!connection()) return docs;
        // Rows asked for by key take the key's index: with the tenant term
        // left indexable, SQLite (which has no statistics here) would walk
        // the tenant's whole date index instead, one row per document.
        QString sql = m_select + (byKey ? QStringLiteral("WHERE +tenant_id = ?1 AND (") : QStringLiteral("WHERE tenant_id = ?1 AND (")) +
                      where + QLatin1Char(')');
        if (newestFirst) sql += QStringLiteral(" ORDER BY created_at DESC");
        if (limit > 0) sql += QStringLiteral(" LIMIT %1 OFFSET %2").arg(limit).arg(std::max(0, offset));
        SqlStatement q(connection(), sql);
        q.bind(1, tenantId);
        for (int i = 0; i < values.size(); ++i)
            q.bind(i + 2, values.at(i));
        if (limit > 0) docs.reserve(std::size_t(limit));
        while (q.next())
            docs.push_back(m_owner.readRow(q));
        return docs;
    }

private:
    const DocumentsTable &m_owner;
    QString m_select;
};

// The tenant's documents with these ids, newest first.
std::vector<FinancialDocument> byIds(const DocumentRowReads &rows, const QString &tenantId, const QStringList &ids)
{
    if (ids.isEmpty()) return {};
    QStringList marks;
    for (int i = 0; i < ids.size(); ++i)
        marks << QStringLiteral("?%1").arg(i + 2);
    // Looked up by key, unordered (an ORDER BY here would walk the whole
    // date index), then put back in the order of the ids.
    std::vector<FinancialDocument> found =
        rows.listWhere(tenantId, QStringLiteral("id IN (%1)").arg(marks.join(QLatin1Char(','))), ids, 0, 0, false, true);
    QHash<QString, int> rank;
    for (int i = 0; i < ids.size(); ++i)
        rank.insert(ids.at(i), i);
    std::sort(found.begin(), found.end(), [&rank](const FinancialDocument &a, const FinancialDocument &b) {
        return rank.value(a.id) < rank.value(b.id);
    });
    return found;
}

} // namespace

KpiBreakdowns::KpiBreakdowns(const DataContext &ctx, Catalogue &catalogue)
    : m_core(ctx.core), m_tables(ctx.tables), m_catalogue(catalogue)
{
}

QString KpiBreakdowns::takingsCondition()
{
    // The kinds lead, so the (tenant, kind, date) index answers a period.
    return QStringLiteral("doc_type IN ('receipt', 'invoice', 'debit_note') AND status <> 'void' AND "
                          "COALESCE(deferred_schedule_id, '') = '' AND (doc_type = 'receipt' OR status = 'paid')");
}

QString KpiBreakdowns::bookSalesCondition()
{
    return QStringLiteral(SOLVANTA_BOOK_SALES_ROLE("documents") " <> 0");
}

QString KpiBreakdowns::documentCondition(int kind, QStringList *values) const
{
    const QDate today = m_core.clock().today();
    switch (kind) {
    case kpi_kind::kTodaySales:
        *values << utcStartOf(today) << utcStartOf(today.addDays(1));
        return bookSalesCondition() + QStringLiteral(" AND created_at >= ?2 AND created_at < ?3");
    case kpi_kind::kMonthSales:
        *values << utcStartOf(QDate(today.year(), today.month(), 1));
        return bookSalesCondition() + QStringLiteral(" AND created_at >= ?2");
    case kpi_kind::kUnpaidInvoices:
        // The last term adds nothing for an unpaid invoice; it is the
        // condition of the covering index of documents that can leave
        // something owed, word for word, so that SQLite reads the few open
        // invoices from that index rather than every invoice's whole row.
        return QStringLiteral("doc_type = 'invoice' AND status NOT IN ('void', 'paid') AND %1 > 0.005 AND %2")
            .arg(QLatin1String(kOwedSql), QLatin1String(kCanOweSql));
    case kpi_kind::kPaidSales:
        // Money paid into a wallet is held for the customer: the sale the
        // wallet pays for is the taking. A payment on account collects what
        // an earlier sale left owed.
        return takingsCondition() + QStringLiteral(" AND NOT " SOLVANTA_SELLS_NOTHING("documents"));
    case kpi_kind::kTaxCollected:
        return takingsCondition() + QStringLiteral(" AND tax_total > 0.0001 AND NOT " SOLVANTA_SELLS_NOTHING("documents"));
    default:
        return QString();
    }
}

KpiBreakdownFigures KpiBreakdowns::lowStockFigures(const std::vector<InventoryItem> &items) const
{
    KpiBreakdownFigures f;
    f.matching = int(items.size());
    for (const InventoryItem &item : items) {
        if (item.stock_qty <= 0) ++f.outOfStock;
        const double buying = item.cost_price > 0 ? item.cost_price : 0.65 * item.unit_price;
        const double threshold = item.low_stock_threshold;
        const double reorder = std::max(std::max(threshold + 10, 2 * threshold) - item.stock_qty, 0.0);
        f.suggestedReorder += reorder;
        f.restockCost += reorder * buying;
    }
    return f;
}

KpiBreakdownFigures KpiBreakdowns::kpiBreakdownFigures(const QString &tenantId, int kind)
{
    KpiBreakdownFigures f;
    if (tenantId.isEmpty()) return f;

    if (kind == kpi_kind::kLowStock) return lowStockFigures(m_catalogue.listLowStockItems(tenantId));

    if (kind == kpi_kind::kStockValuation) {
        ReadQuery q(m_tables.reads,
                    "SELECT COUNT(*), TOTAL(cost_price * MAX(stock_qty, 0)), TOTAL(unit_price * MAX(stock_qty, 0)) "
                    "FROM inventory_items WHERE tenant_id = ? AND is_active = 1;");
        q.bind(1, tenantId);
        if (q.next()) {
            f.matching = q.integer(0);
            f.costValue = q.real(1);
            f.retailValue = q.real(2);
        }
        f.profit = f.retailValue - f.costValue;
        f.marginPercent = f.retailValue > 0 ? f.profit / f.retailValue * 100.0 : 0.0;
        return f;
    }

    QStringList values;
    const QString where = documentCondition(kind, &values);
    if (where.isEmpty()) return f;

    if (kind == kpi_kind::kUnpaidInvoices) {
        // Customers are told apart by the digest of their trimmed, lower-cased
        // name kept beside each document (empty for a walk-in), so nothing
        // sealed is opened to count them.
        ReadQuery q(m_tables.reads, QStringLiteral("SELECT COUNT(*), TOTAL(%1), TOTAL(status = 'sent'), "
                                                   "COUNT(DISTINCT account_name_key) FROM documents "
                                                   "WHERE tenant_id = ?1 AND %2;")
                                        .arg(QLatin1String(kOwedSql), where));
        q.bind(1, tenantId);
        if (q.next()) {
            f.matching = q.integer(0);
            f.balanceDue = q.real(1);
            f.sent = int(q.real(2));
            f.draft = f.matching - f.sent;
            f.customers = q.integer(3);
        }
        return f;
    }

    TenderSplit tenders;
    if (kind == kpi_kind::kPaidSales || kind == kpi_kind::kTaxCollected) {
        // Every taking of all time, or every taxed one: running totals grouped
        // by kind, status, method and deferral (the documents' own, or those
        // of the taxed documents, which keep their subtotals too) answer
        // without reading a document, but for the few whose money came in by
        // more than one tender, taken back from their method and split by
        // their legs. What no sales figure counts (SOLVANTA_UNSOLD_PART: a
        // wallet top-up whole, a refundable deposit taken, another party's
        // money) is taken off each: the sale that keeps a deposit or spends
        // a wallet counts it, under the tender it was drawn by.
        const bool taxed = kind == kpi_kind::kTaxCollected;
        ReadQuery q(
            m_tables.reads,
            QStringLiteral(
                "SELECT TOTAL(doc_count), TOTAL(grand_total), TOTAL(tax_total), %1, payment_method, "
                "TOTAL(unsold_part) FROM %2 WHERE tenant_id = ?1 AND deferred = 0 AND doc_type IN ('receipt', "
                "'invoice', 'debit_note') AND status <> 'void' AND (doc_type = 'receipt' OR "
                "status = 'paid') GROUP BY payment_method;")
                .arg(taxed ? QStringLiteral("TOTAL(subtotal)") : QStringLiteral("0"),
                     taxed ? QStringLiteral("taxed_document_totals") : QStringLiteral("document_totals")));
        q.bind(1, tenantId);
        while (q.next()) {
            const double grand = (q.real(1) - q.real(5)) / 1000.0;
            f.matching += int(q.real(0));
            f.total += grand;
            f.tax += q.real(2) / 1000.0;
            // A deposit or another party's money carries no tax.
            f.subtotal += (q.real(3) - (taxed ? q.real(5) : 0.0)) / 1000.0;
            splitByTender(tenders, grand, grand, q.text(4), {});
        }
        {
            // The wallet top-ups and payments on account among them, which
            // the rows do not list.
            ReadQuery w(m_tables.reads,
                        QStringLiteral("SELECT COUNT(*) FROM documents WHERE tenant_id = ?1 AND "
                                       SOLVANTA_SELLS_NOTHING("documents") " AND %1%2;")
                            .arg(takingsCondition(), taxed ? QStringLiteral(" AND tax_total > 0.0001") : QString()));
            w.bind(1, tenantId);
            if (w.next()) f.matching -= w.integer(0);
        }
        ReadQuery legs(
            m_tables.reads,
            QStringLiteral("SELECT grand_total, payment_method, split_legs, " SOLVANTA_UNSOLD_PART("documents")
                           " FROM documents WHERE tenant_id = ?1 AND split_legs <> '' AND %1%2;")
                .arg(takingsCondition(), taxed ? QStringLiteral(" AND tax_total > 0.0001") : QString()));
        legs.bind(1, tenantId);
        while (legs.next()) {
            const double grand = legs.real(0) - legs.real(3);
            TenderSplit counted, byLegs;
            splitByTender(counted, grand, grand, legs.text(1), {});
            splitByTender(byLegs, grand, grand, legs.text(1), DocumentsTable::tenderLegsOf(legs.text(2)));
            tenders.cash += byLegs.cash - counted.cash;
            tenders.otherMoney += byLegs.otherMoney - counted.otherMoney;
            tenders.noMoney += byLegs.noMoney - counted.noMoney;
        }
    } else {
        // The sales of a period are the books': credit notes count against
        // them, and a deposit held is no sale. Each is split by what its
        // money came in by, from the plain columns.
        const bool bookSales = kind == kpi_kind::kTodaySales || kind == kpi_kind::kMonthSales;
        const QString sales =
            bookSales ? QStringLiteral(SOLVANTA_BOOK_SALES_PART("documents")) : QStringLiteral("grand_total");
        const QString tax =
            bookSales ? QStringLiteral(SOLVANTA_BOOK_SALES_TAX("documents")) : QStringLiteral("tax_total");
        const QString subtotal =
            bookSales ? QStringLiteral("(%1 - %2)").arg(sales, tax) : QStringLiteral("subtotal");
        ReadQuery q(
            m_tables.reads,
            QStringLiteral("SELECT %2, %3, %4, doc_type, status, payment_method, grand_total, amount_paid, "
                           "split_legs, refund_method FROM documents WHERE tenant_id = ?1 AND %1;")
                .arg(where, sales, tax, subtotal));
        q.bind(1, tenantId);
        for (int i = 0; i < values.size(); ++i)
            q.bind(i + 2, values.at(i));
        while (q.next()) {
            const double part = q.real(0);
            ++f.matching;
            f.total += part;
            f.tax += q.real(1);
            f.subtotal += q.real(2);
            const QString type = q.text(3);
            const double grand = q.real(6);
            const double paid = isSettledSale(type, q.text(4)) ? grand : std::clamp(q.real(7), 0.0, grand);
            splitByTender(tenders, part, paid, part < 0 ? q.text(9) : q.text(5),
                          DocumentsTable::tenderLegsOf(q.text(8)));
        }
    }
    f.cash = tenders.cash;
    f.other = tenders.otherMoney;
    f.unsettled = tenders.noMoney;
    return f;
}

KpiCardTotals KpiBreakdowns::kpiCardTotals(const QString &tenantId)
{
    KpiCardTotals t;
    if (tenantId.isEmpty()) return t;
    {
        // This month's sales and today's, by the conditions of the two
        // breakdowns, from the sales kept per quarter of an hour.
        const QDate today = m_core.clock().today();
        t.monthSales = takingsBetween(m_tables.reads, tenantId, utcStartOf(QDate(today.year(), today.month(), 1)),
                                      QString())
                           .total;
        t.todaySales = takingsBetween(m_tables.reads, tenantId, utcStartOf(today), utcStartOf(today.addDays(1))).total;
    }
    {
        // What open invoices still owe, from the documents' running totals
        // (each invoice's part owed, in thousandths, once above a tenth of a
        // cent); less the few left owing no more than half a cent, which the
        // breakdown does not list, read through their own index.
        qint64 owed = 0;
        {
            ReadQuery q(m_tables.reads, "SELECT TOTAL(owed_part) FROM document_totals WHERE tenant_id = ?1 AND "
                                        "doc_type = 'invoice' AND status NOT IN ('void', 'paid');");
            q.bind(1, tenantId);
            if (q.next()) owed = qint64(q.real(0));
        }
        {
            ReadQuery q(m_tables.reads,
                        "SELECT TOTAL(CAST(ROUND((grand_total - MIN(amount_paid, grand_total)) * 1000) AS INTEGER)) "
                        "FROM documents INDEXED BY idx_docs_owed_residue WHERE tenant_id = ?1 AND " SOLVANTA_OWED_RESIDUE_SQL ";");
            q.bind(1, tenantId);
            if (q.next()) owed -= qint64(q.real(0));
        }
        t.unpaidBalance = double(owed) / 1000.0;
    }
    return t;
}

std::vector<FinancialDocument> KpiBreakdowns::kpiBreakdownDocuments(const QString &tenantId, int kind,
                                                                    const QString &filter, int offset, int limit)
{
    QStringList values;
    const QString where = documentCondition(kind, &values);
    if (tenantId.isEmpty() || where.isEmpty() || listsProducts(kind)) return {};
    const QString needle = filter.trimmed().toLower();
    // Rows show the customer's name and what was paid (kept in the
    // metadata: an invoice part-paid names the tender it came by); unpaid
    // rows the phone too.
    QStringList unread{QStringLiteral("customer_email_enc"), QStringLiteral("notes_enc"), QStringLiteral("line_items_enc")};
    if (kind != kpi_kind::kUnpaidInvoices) unread << QStringLiteral("customer_phone_enc");
    const DocumentRowReads rows(m_core, m_tables.documents, unread);
    if (needle.isEmpty() && limit > 0) {
        // The page's ids first, sorted on the date alone, then only those
        // rows read whole: the sort never carries the sealed columns.
        QStringList ids;
        {
            ReadQuery q(m_tables.reads, QStringLiteral("SELECT id FROM documents WHERE tenant_id = ?1 AND %1 "
                                                       "ORDER BY created_at DESC LIMIT %2 OFFSET %3;")
                                            .arg(where)
                                            .arg(limit)
                                            .arg(std::max(0, offset)));
            q.bind(1, tenantId);
            for (int i = 0; i < values.size(); ++i)
                q.bind(i + 2, values.at(i));
            while (q.next())
                ids << q.text(0);
        }
        return byIds(rows, tenantId, ids);
    }
    if (needle.isEmpty()) return rows.listWhere(tenantId, where, values, 0, 0);

    // The plain fields are tried first; a customer name is opened only for a
    // row they do not match. Only the matching rows of the page are read whole.
    QStringList ids;
    {
        ReadQuery q(m_tables.reads, QStringLiteral("SELECT id, doc_number, payment_method, doc_type, "
                                                   "customer_name_enc FROM documents WHERE tenant_id = ?1 AND %1 "
                                                   "ORDER BY created_at DESC;")
                                        .arg(where));
        q.bind(1, tenantId);
        for (int i = 0; i < values.size(); ++i)
            q.bind(i + 2, values.at(i));
        int skipped = 0;
        while (q.next()) {
            const QString id = q.text(0);
            bool match = q.text(1).toLower().contains(needle) || q.text(2).toLower().contains(needle) ||
                         q.text(3).toLower().contains(needle);
            if (!match)
                match = m_tables.reads.openSealed(q.text(4), DocumentsTable::sealContext(id))
                            .toLower()
                            .contains(needle);
            if (!match) continue;
            if (skipped < offset) {
                ++skipped;
                continue;
            }
            ids << id;
            if (limit > 0 && ids.size() >= limit) break;
        }
    }
    return byIds(rows, tenantId, ids);
}

std::vector<InventoryItem> KpiBreakdowns::kpiBreakdownItems(const QString &tenantId, int kind,
                                                            const QString &filter, int offset, int limit)
{
    if (tenantId.isEmpty() || !listsProducts(kind)) return {};
    const QString needle = filter.trimmed().toLower();
    std::vector<InventoryItem> rows;
    if (kind == kpi_kind::kLowStock) {
        for (InventoryItem &item : m_catalogue.listLowStockItems(tenantId))
            if (itemMatches(item, needle)) rows.push_back(std::move(item));
        return page(std::move(rows), offset, limit);
    }
    // The shared catalogue snapshot is already in name order and carries
    // each row's lower-cased search text.
    const std::shared_ptr<const CatalogueSnapshot> snapshot = m_catalogue.catalogueSnapshot(tenantId);
    if (!snapshot) return rows;
    int skipped = 0;
    QStringList ids;
    for (std::size_t i = 0; i < snapshot->rows.size(); ++i) {
        const CatalogueItem &item = snapshot->rows[i];
        if (!item.is_active) continue;
        if (!needle.isEmpty() && !(i < snapshot->searchText.size() ? snapshot->searchText[i].contains(needle)
                                                                    : itemMatches(item, needle)))
            continue;
        if (skipped < offset) {
            ++skipped;
            continue;
        }
        ids << item.id;
        if (limit > 0 && int(ids.size()) >= limit) break;
    }
    // Only the page's products are read whole.
    return m_catalogue.inventoryItemsByIds(tenantId, ids);
}

SalesAndStockTotals KpiBreakdowns::salesAndStockTotals(const QString &tenantId)
{
    SalesAndStockTotals t;
    if (tenantId.isEmpty()) return t;
    {
        // The documents' running totals, grouped by kind, status and deferral,
        // answer the all-time takings without reading a document.
        // What no sales figure counts is taken off: a wallet top-up, a
        // refundable deposit taken (the sale that keeps either counts it),
        // another party's money.
        ReadQuery q(m_tables.reads, "SELECT TOTAL(grand_total) - TOTAL(unsold_part), TOTAL(tax_total) FROM document_totals "
                                    "WHERE tenant_id = ? AND deferred = 0 AND status <> 'void' AND "
                                    "(doc_type = 'receipt' OR (status = 'paid' AND doc_type IN ('invoice', "
                                    "'debit_note')));");
        q.bind(1, tenantId);
        if (q.next()) {
            t.paidSales = q.real(0) / 1000.0;
            t.taxCollected = q.real(1) / 1000.0;
        }
    }
    {
        ReadQuery q(m_tables.reads, "SELECT TOTAL(stock_qty * unit_price), TOTAL(stock_qty * cost_price) "
                                    "FROM inventory_items WHERE tenant_id = ? AND is_active = 1;");
        q.bind(1, tenantId);
        if (q.next()) {
            t.stockValue = q.real(0);
            t.stockCost = q.real(1);
        }
    }
    // Stock priced below its cost is a loss waiting, and reads as one.
    t.potentialProfit = t.stockValue - t.stockCost;
    return t;
}

} // namespace solvanta
