#include "data/sales/KitSales.h"
#include "data/ports/StockPort.h"
#include "records/DecimalAmount.h"

#include "data/store/MoneyInput.h"
#include "data/tables/DataTables.h"
#include "vault/StockMoves.h"
#include "records/BookRules.h"
#include "records/PurchasingModules.h"

#include <cmath>

namespace solvanta {

KitSales::KitSales(const DataContext &ctx, CataloguePort &cataloguePort, TillRegisters &tillRegisters,
                   DocumentParties &parties)
    : m_core(ctx.core), m_tables(ctx.tables), m_store(ctx.collections), m_cataloguePort(cataloguePort),
      m_tillRegisters(tillRegisters), m_parties(parties)
{
}

namespace {

QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

} // namespace

bool KitSales::sellKitBundle(const QString &tenantId, const QString &kitId, const QString &paymentMethod,
                             const QString &customerName, FinancialDocument *receipt, double quantity, QString *error)
{
    if (std::isfinite(quantity) && !(quantity > 0)) {
        if (error) *error = QStringLiteral("Enter a positive kit bundle quantity.");
        return false;
    }
    if (MoneyInput().quantity(quantity, QStringLiteral("The kit quantity")).refused(error)) return false;
    const QString tenant = m_store.resolveTenantId(tenantId);
    // The kit's price and components are read inside the scope of the sale.
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; nothing was saved."))) return false;
    ProductKitBundle kit;
    bool found = false;
    for (const ProductKitBundle &k : m_tillRegisters.loadProductKitBundles(scope, tenant)) {
        if (k.id == kitId) {
            kit = k;
            found = true;
            break;
        }
    }
    if (!found) {
        if (error) *error = QStringLiteral("Kit bundle not found.");
        return false;
    }

    FinancialDocument doc;
    doc.id = VaultCore::newUuid();
    doc.local_uuid = doc.id;
    doc.tenant_id = tenant;
    doc.doc_type = QStringLiteral("receipt");
    doc.status = QStringLiteral("paid");
    doc.currency = kit.currency;
    doc.customer_name = customerName.trimmed().isEmpty() ? QStringLiteral("Walk-in Client") : customerName.trimmed();
    doc.payment_method = paymentMethod.isEmpty() ? QStringLiteral("Cash") : paymentMethod;
    DocumentLineItem line;
    line.name = kit.kit_name + QStringLiteral(" [") + kit.kit_code + QLatin1Char(']');
    line.unit = QStringLiteral("kit");
    line.qty = quantity;
    line.unit_price = kit.bundle_price;
    line.tax_rate = 0; // the receipt carries no tax, so neither does its line
    doc.line_items = {line};
    doc.subtotal = MinorUnitSum(doc.currency).add(lineDecimals(line).net).rounded();
    doc.grand_total = doc.subtotal;
    doc.tax_total = 0;
    doc.discount_amt = 0;

    {
        QStringList ids;
        for (const ProductKitComponent &c : std::as_const(kit.components)) ids.append(c.item_id);
        QHash<QString, InventoryItem> products;
        for (InventoryItem &p : m_tables.inventory.readByIds(tenant, ids))
            products.insert(p.id, p);

        for (const ProductKitComponent &c : std::as_const(kit.components)) {
            const auto it = products.constFind(c.item_id);
            if (it == products.constEnd() || !it->track_inventory) continue;
            const double need = quantity * c.qty_per_kit;
            if (need > it->stock_qty + 0.000001) {
                if (error)
                    *error = QStringLiteral("Insufficient component stock for %1 (need %2, available %3).")
                                 .arg(it->name, fixed(need, 1), fixed(it->stock_qty, 1));
                return false;
            }
            if (!it->variants.isEmpty()) {
                if (error) *error = InventoryTable::variantStockRefusal(*it);
                return false;
            }
        }
        QStringList parts;
        for (const ProductKitComponent &c : std::as_const(kit.components)) {
            parts.append(QStringLiteral("%1 x%2").arg(c.item_name, fixed(quantity * c.qty_per_kit, 0)));
            const auto it = products.find(c.item_id);
            if (it == products.end() || !it->track_inventory) continue;
            const double before = it->stock_qty;
            const double delta = -quantity * c.qty_per_kit;
            InventoryItem p = *it;
            InventoryTable::StockLevel level;
            if (m_tables.inventory.moveStock(scope, tenant, c.item_id, QString(), delta,
                                             InventoryTable::VariantRule::Required,
                                             stockmoves::postedByRecord(stockmoves::kind::kSale, QString()),
                                             &level) != InventoryTable::Move::Moved) {
                if (error) *error = QStringLiteral("The stock of %1 could not be updated.").arg(it->name);
                return false;
            }
            // The component that left, on the receipt at no price and at its
            // cost: what the books read for the cost of goods.
            DocumentLineItem part;
            part.item_id = c.item_id;
            part.name = QStringLiteral("%1 (in %2)").arg(it->name, kit.kit_code);
            part.unit = it->unit;
            part.qty = -delta;
            part.unit_price = 0;
            part.tax_rate = 0;
            part.unit_cost = soldUnitCost(*it, QString());
            doc.line_items.append(part);
            p.stock_qty = level.stock_qty;
            p.updated_at = level.updated_at;
            if (!m_tables.inventory.queueOutbox(scope, p, QStringLiteral("upsert"),
                                                InventoryTable::outboxPayload(p))) {
                if (error) *error = QStringLiteral("%1 could not be queued for sync.").arg(p.name);
                return false;
            }
            const QString summary = stockAdjustmentSummary(p.name, delta, before, p.stock_qty, p.unit);
            if (!scope.appendAudit(tenant, QStringLiteral("stock_adjust"), QStringLiteral("warning"), summary,
                                   QString())) {
                if (error) *error = QStringLiteral("The stock change could not be added to the audit log.");
                return false;
            }
        }
        doc.notes = QStringLiteral("Bundle %1 (%2) — Includes: %3").arg(kit.kit_code, kit.kit_name, parts.join(QStringLiteral(", ")));
        doc.doc_number = m_tables.documents.nextNumber(tenant, doc.doc_type, m_core.today());
        doc.created_at = m_core.nowIso();
        if (!m_parties.linkCustomer(scope, doc, error)) return false;
        if (!m_tables.documents.write(scope, doc, DocumentsTable::Write::Upsert, QStringLiteral("upsert"),
                                      error)) {
            if (error) *error = QStringLiteral("Could not persist kit sale receipt.");
            return false;
        }
    }
    scope.dataChanged();
    scope.committed(QStringLiteral("Saved ") + doc.doc_number);
    if (!scope.commit(error, QStringLiteral("The changes could not be saved to the vault."))) return false;
    if (receipt) *receipt = doc;
    return true;
}

bool KitSales::resolveScaleBarcode(const QString &tenantId, const QString &code, CartLine *line)
{
    const ScaleBarcode label = CataloguePort::parseScaleBarcode(code);
    if (!label.valid) return false;
    const QString tenant = m_store.resolveTenantId(tenantId);
    QString shortPlu = label.item_code;
    while (shortPlu.size() > 1 && shortPlu.startsWith(QLatin1Char('0'))) shortPlu.remove(0, 1);
    const QString dashPlu = QLatin1Char('-') + label.item_code;
    const QString dashShort = QLatin1Char('-') + shortPlu;
    for (const InventoryItem &p : m_cataloguePort.listInventoryItems(tenant, true)) {
        const QString sku = p.sku.trimmed();
        const QString barcode = p.barcode.trimmed();
        if (!(sku == label.item_code || sku == shortPlu || sku.endsWith(dashPlu) || sku.endsWith(dashShort)
              || barcode == label.item_code || barcode == shortPlu))
            continue;
        double qty = label.weight_kg;
        if (label.price_embedded) {
            double unit = p.unit_price;
            if (!(label.price > 0) || !(unit > 0.0001)) return false;
            // Printed prices include tax; product prices do not.
            if (p.is_taxable && p.tax_rate > 0) unit = lineFigures(1, unit, 0, p.tax_rate).total;
            qty = std::round(label.price / unit * 1000.0) / 1000.0;
        }
        if (!(qty > 0.0005)) return false;
        if (line) {
            *line = CartLine();
            line->item = p;
            line->qty = qty;
            line->discount_percent = 0;
        }
        return true;
    }
    return false;
}

} // namespace solvanta
