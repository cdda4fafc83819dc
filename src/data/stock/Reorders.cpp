/*
 * Turns sales history and stock levels into restocking proposals, and turns chosen proposals into
 * purchase orders. The forecast only reads: it adds up units sold per product, finds who last
 * supplied each one, and keeps the products that are low, empty or soon to run out. The order step
 * takes such rows back from its caller, groups them by supplier and saves one order per group,
 * each in its own write scope. A hash of each group's rows is stored in the order's metadata,
 * which is how a repeated run recognises an order that is still open.
 */
#include "data/stock/Reorders.h"
#include "data/accounts/VendorLinks.h"
#include "records/DecimalAmount.h"

#include "data/tables/DataTables.h"
#include "vault/WriteScope.h"

#include <QCryptographicHash>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <map>

namespace solvanta {

Reorders::Reorders(const DataContext &ctx, CataloguePort &cataloguePort, DocumentPort &documentPort,
                   VendorPort &vendorPort)
    : m_core(ctx.core), m_tables(ctx.tables), m_store(ctx.collections), m_cataloguePort(cataloguePort),
      m_documentPort(documentPort), m_vendorPort(vendorPort)
{
}

namespace {

// The documents of one kind, newest first.
DocumentQuery ofKind(const QString &docType)
{
    DocumentQuery query;
    query.docType = docType;
    return query;
}

// The metadata field that holds the run key. It is both written and looked up under this name, so
// changing it would make orders already saved unrecognisable to a repeated run.
const QString kRunKey = QStringLiteral("reorder_run_key");

// Gives an invalid date when the first ten characters do not read as a date; callers must test
// isValid() before comparing.
QDate documentDate(const FinancialDocument &doc)
{
    return QDate::fromString(doc.created_at.left(10), QStringLiteral("yyyy-MM-dd"));
}

// Identifies one supplier's share of a run of rows: the same rows give the
// same key, so a second press of the button finds the order the first raised.
QString runKey(const QString &supplier, const std::vector<const ReorderForecastRow *> &rows)
{
    // Hashes text such as "S|p1:12.0000:3.5000". The order of the rows counts, and quantities or
    // costs that agree to four decimals give the same key.
    QStringList parts{supplier};
    for (const ReorderForecastRow *r : rows)
        parts << r->item_id + QLatin1Char(':') + QString::number(r->suggested_qty, 'f', 4) +
                     QLatin1Char(':') + QString::number(r->unit_cost, 'f', 4);
    return QString::fromLatin1(
        QCryptographicHash::hash(parts.join(QLatin1Char('|')).toUtf8(), QCryptographicHash::Sha256).toHex());
}

// An order in any other status no longer blocks the same rows from being ordered again.
bool isOpenOrder(const FinancialDocument &doc)
{
    return doc.status == QLatin1String("sent") || doc.status == QLatin1String("draft");
}

} // namespace

// Works in three passes: units sold per product, latest supplier per product, then one look at
// each product with both results at hand. Products without sales still qualify through their stock
// level alone.
std::vector<ReorderForecastRow> Reorders::buildStockOutForecast(const QString &tenantId, int lookbackDays,
                                                                int coverDays)
{
    const QString tenant = m_store.resolveTenantId(tenantId);
    const int lookback = std::max(lookbackDays, 1);
    const int cover = std::max(coverDays, 7);
    const QDate start = m_core.today().addDays(-lookback);

    // Only the kinds the forecast reads, and only the sales of the lookback
    // days (a document's day is the date part of its created_at text, read as
    // a date). A sale whose date cannot be read counts, wherever its text
    // sorts: the window's sales are read by their text, and those before it
    // only when their date is unreadable.
    QHash<QString, double> sold;
    for (const char *kind : {"receipt", "invoice"}) {
        for (const bool inWindow : {true, false}) {
            DocumentQuery sales;
            sales.docType = QString::fromLatin1(kind);
            if (inWindow) {
                sales.from = start.toString(Qt::ISODate);
            } else {
                sales.until = start.toString(Qt::ISODate);
                sales.undated = true;
            }
            for (const FinancialDocument &doc : m_tables.documents.list(tenant, sales)) {
                if (doc.status == QLatin1String("void")) continue;
                const QDate d = documentDate(doc);
                // The second query can also return sales with a readable date before the window;
                // they are dropped here, while unreadable dates pass.
                if (d.isValid() && d < start) continue;
                // Negative quantities count as 0, so they never lower the sales of a product.
                for (const DocumentLineItem &l : doc.line_items)
                    if (!l.item_id.isEmpty()) sold[l.item_id] += std::max(l.qty, 0.0);
            }
        }
    }
    std::vector<FinancialDocument> purchases =
        m_tables.documents.list(tenant, ofKind(QStringLiteral("purchase_order")));
    for (FinancialDocument &doc : m_tables.documents.list(tenant, ofKind(QStringLiteral("grn"))))
        purchases.push_back(std::move(doc));
    // Newest first, so the first supplier met for a product below is the latest one. The sort is
    // stable: on equal times purchase orders stay ahead of the "grn" documents appended after
    // them.
    std::stable_sort(
        purchases.begin(), purchases.end(),
        [](const FinancialDocument &a, const FinancialDocument &b) { return a.created_at > b.created_at; });
    QHash<QString, QString> preferred;
    for (const FinancialDocument &doc : purchases) {
        // Purchase documents carry the supplier in customer_name, as the orders created below do.
        const QString supplier = doc.customer_name.trimmed();
        if (doc.status == QLatin1String("void") || supplier.isEmpty()) continue;
        for (const DocumentLineItem &l : doc.line_items)
            if (!l.item_id.isEmpty() && !preferred.contains(l.item_id)) preferred.insert(l.item_id, supplier);
    }
    const std::vector<Vendor> vendors = m_vendorPort.listVendors(tenant);
    const QString fallback =
        vendors.empty() ? QStringLiteral("Primary Wholesale Supplier") : vendors.front().name;

    std::vector<ReorderForecastRow> rows;
    for (const InventoryItem &p : m_cataloguePort.listInventoryItems(tenant, true)) {
        const double stock = p.stock_qty;
        const double point = p.low_stock_threshold;
        const double units = sold.value(p.id, 0.0);
        const double velocity = units / lookback;
        // For example, 60 units sold in 30 days is 2 a day, so a stock of 20 lasts 10 days. With
        // practically no sales the cover is set to 999, which also avoids dividing by zero.
        const double days = velocity > 0.001 ? std::max(stock, 0.0) / velocity : 999.0;
        // A product without a reorder point qualifies only when its stock is 0 or less, or when
        // its sales would use it up within 14 days.
        const bool candidate =
            (point > 0 && stock <= point) || (point <= 0 && stock <= 0) || (velocity > 0.001 && days <= 14);
        if (!candidate) continue;
        // With a reorder point of 10, 30 days to cover and 2 sold a day, the target is the largest
        // of 20, 5 and 60; a stock of 20 then gives a suggestion of 40.
        const double target = std::max({2 * point, 5.0, cover * velocity});
        ReorderForecastRow r;
        r.item_id = p.id;
        r.sku = p.sku;
        r.name = p.name;
        r.unit = p.unit.isEmpty() ? QStringLiteral("pcs") : p.unit;
        r.supplier_name = preferred.value(p.id, fallback);
        r.stock_qty = stock;
        r.low_stock_threshold = point;
        r.unit_cost = p.cost_price > 0 ? p.cost_price : 0.7 * p.unit_price;
        r.sold_qty = units;
        r.daily_velocity = velocity;
        r.days_of_cover = days;
        // The tiny deduction keeps floating-point noise from rounding an exact 40 up to 41.
        // Negative stock counts as 0, and at least 1 is suggested.
        r.suggested_qty = std::max(1.0, std::ceil(target - std::max(stock, 0.0) - 1e-9));
        rows.push_back(std::move(r));
    }
    std::stable_sort(rows.begin(), rows.end(), [](const ReorderForecastRow &a, const ReorderForecastRow &b) {
        return a.days_of_cover < b.days_of_cover;
    });
    return rows;
}

// There is no error output: a supplier whose order fails is simply missing from the returned count
// and from *numbers.
int Reorders::createSmartReorderPurchaseOrders(const QString &tenantId,
                                               const std::vector<ReorderForecastRow> &rows,
                                               const QString &defaultSupplierName, QStringList *numbers,
                                               bool raiseAgain, QStringList *alreadyRaised)
{
    const QString tenant = m_store.resolveTenantId(tenantId);
    const QString currency = m_store.collectionCurrency();
    // The groups hold pointers into the caller's rows, which must stay unchanged until the orders
    // are written.
    std::map<QString, std::vector<const ReorderForecastRow *>> groups; // ordered by key, case significant
    for (const ReorderForecastRow &r : rows) {
        if (!(r.suggested_qty > 0.005)) continue;
        const QString supplier =
            r.supplier_name.trimmed().isEmpty() ? defaultSupplierName.trimmed() : r.supplier_name.trimmed();
        groups[supplier].push_back(&r);
    }
    if (groups.empty()) return 0;

    // The run keys of the open orders raised before.
    QHash<QString, QString> raised;
    if (!raiseAgain) {
        for (const FinancialDocument &doc :
             m_tables.documents.list(tenant, ofKind(QStringLiteral("purchase_order")))) {
            if (!isOpenOrder(doc)) continue;
            const QString key =
                QJsonDocument::fromJson(doc.metadata.toUtf8()).object().value(kRunKey).toString();
            // Where several open orders share a key, the first one listed is the one reported.
            if (!key.isEmpty() && !raised.contains(key)) raised.insert(key, doc.doc_number);
        }
    }

    int saved = 0;
    for (const auto &[supplier, lines] : groups) {
        const QString name = supplier.isEmpty() ? QStringLiteral("Primary Wholesale Supplier") : supplier;
        // The key is built from the final supplier name, after the fallback, so it matches what
        // the order is saved with.
        const QString key = runKey(name, lines);
        if (!raiseAgain && raised.contains(key)) {
            if (alreadyRaised) alreadyRaised->append(raised.value(key));
            continue;
        }
        FinancialDocument po;
        po.id = VaultCore::newUuid();
        po.local_uuid = po.id;
        po.tenant_id = tenant;
        po.doc_type = QStringLiteral("purchase_order");
        po.status = QStringLiteral("sent");
        po.currency = currency;
        po.customer_name = name;
        po.notes = QStringLiteral("Auto-Generated Smart Reorder LPO (30-Day Sales Velocity Replenishment)");
        MinorUnitSum total(currency);
        for (const ReorderForecastRow *r : lines) {
            DocumentLineItem l;
            l.item_id = r->item_id;
            l.name = r->name;
            l.unit = r->unit;
            l.qty = r->suggested_qty;
            l.unit_price = r->unit_cost;
            l.discount_percent = 0;
            l.tax_rate = 0;
            total.add(lineDecimals(l).net);
            po.line_items.append(l);
        }
        po.subtotal = total.rounded();
        po.grand_total = po.subtotal;
        po.tax_total = 0;
        po.discount_amt = 0;
        po.metadata =
            QString::fromUtf8(QJsonDocument(QJsonObject{{kRunKey, key}}).toJson(QJsonDocument::Compact));
        po.doc_number = m_documentPort.nextDocumentNumber(tenant, po.doc_type);
        // Each order commits on its own: one that fails leaves the others
        // standing, and the next supplier still gets its order.
        WriteScope scope(m_core);
        if (!scope.began()) continue;
        // The supplier link and the order row share one scope, so a failure in either leaves this
        // order unsaved.
        if (!linkOrderSupplier(m_core, m_tables, scope, po, true, nullptr) ||
            !m_tables.documents.write(scope, po, DocumentsTable::Write::Upsert, QStringLiteral("upsert"),
                                      nullptr))
            continue;
        scope.dataChanged();
        scope.committed(QStringLiteral("Saved ") + po.doc_number);
        if (!scope.commit()) continue;
        ++saved;
        if (numbers) numbers->append(po.doc_number);
    }
    return saved;
}

} // namespace solvanta
