/*
 * Lists, finds and registers serial-numbered units of a product. Registration does its work in one
 * WriteScope: it inserts the new numbers and, when asked, raises the stock by as many as were
 * inserted, then saves the product. Units and stock are therefore committed together or not at
 * all. An empty tenant id stands for the current business in every call.
 */
#include "data/stock/ProductSerials.h"

#include "data/tables/DataTables.h"
#include "vault/StockMoves.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QSet>

#include <sqlite3.h>

#include <functional>

namespace solvanta {

ProductSerials::ProductSerials(const DataContext &ctx) : m_core(ctx.core), m_tables(ctx.tables) {}

std::vector<ProductSerial> ProductSerials::listProductSerials(const QString &tenantId, const QString &itemId,
                                                              const QString &status)
{
    return m_tables.serials.list(tenantId.isEmpty() ? m_core.currentTenantId() : tenantId, itemId, status);
}

bool ProductSerials::findProductSerial(const QString &tenantId, const QString &serialNumber,
                                       ProductSerial *found)
{
    return m_tables.serials.findByNumber(tenantId.isEmpty() ? m_core.currentTenantId() : tenantId,
                                         serialNumber, found);
}

// Returns how many units were registered, which can be fewer than the numbers given, and 0 for any
// refusal or failure. Callers can take 0 as "nothing was committed".
int ProductSerials::registerProductSerial(const QString &tenantId, const QString &itemId,
                                          const QString &variantId, const QStringList &serialNumbers,
                                          int warrantyMonths, bool addToStock, QString *error)
{
    const auto fail = [error](const QString &message) {
        if (error) *error = message;
        return 0;
    };
    const QString tenant = tenantId.isEmpty() ? m_core.currentTenantId() : tenantId;
    if (tenant.isEmpty()) return fail(QStringLiteral("No business is selected."));
    if (itemId.trimmed().isEmpty()) return fail(QStringLiteral("Choose the product the serials belong to."));
    if (serialNumbers.isEmpty()) return fail(QStringLiteral("Enter at least one serial number."));
    const QString variant = variantId.trimmed();
    // Taken once, so the units' time of receipt and the product's update time are the same.
    const QString receivedAt = m_core.nowIso();
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; no serials were registered."))) return 0;
    InventoryItem item;
    if (!m_tables.inventory.readById(tenant, itemId, &item))
        return fail(QStringLiteral("The product was not found."));
    if (addToStock && !item.variants.isEmpty()) {
        // Stock of a product with variants lives on the variants: the units
        // must go to one of them.
        if (variant.isEmpty()) return fail(InventoryTable::variantStockRefusal(item));
        if (std::none_of(item.variants.begin(), item.variants.end(),
                         [&](const ProductVariant &v) { return v.id == variantId; }))
            return fail(InventoryTable::missingVariantRefusal(item, variantId));
    }
    // A warranty given for these units wins over the product's: 24 given and 12 on the product
    // makes 24, while 0 given makes 12.
    const int months = warrantyMonths >= 1 ? warrantyMonths : item.warranty_months;
    const int inserted =
        m_tables.serials.insertNew(scope, tenant, item, variantId, serialNumbers, months, receivedAt);
    if (inserted == 0)
        return fail(QStringLiteral("No new serial numbers: they are blank or already registered."));
    if (addToStock) {
        // Stock moves by `inserted`, not by the length of the list: five numbers of which two are
        // already registered add three. `level` brings back the quantities after the move.
        InventoryTable::StockLevel level;
        // Units typed in by their serials are counted into stock.
        if (m_tables.inventory.moveStock(scope, tenant, itemId, variantId, inserted,
                                         InventoryTable::VariantRule::Required, stockmoves::typedCount(),
                                         &level) != InventoryTable::Move::Moved)
            return fail(QStringLiteral("The stock of %1 could not be updated.").arg(item.name));
        // `item` was read before the move, so its quantities are out of date. Without taking over
        // those in `level`, the upsert below would be handed the old stock.
        item.stock_qty = level.stock_qty;
        item.variants = level.variants;
        item.variants.removeIf([](const ProductVariant &v) { return v.name.trimmed().isEmpty(); });
        // Adding stock by serial turns serial tracking on for the product. The warranty is passed
        // on only to a product that has none: 24 months fill a 0 but leave a 12 as it is.
        item.track_serials = true;
        if (months > 0 && item.warranty_months < 1) item.warranty_months = months;
        item.updated_at = receivedAt;
        // The upsert is given `error` itself, so its failure returns without a message of its own
        // here.
        if (!m_tables.inventory.upsert(scope, item, true, error, stockmoves::typedCount())) return 0;
        scope.committed(QStringLiteral("Inventory item saved"));
    }
    // Reached with or without a stock change, since new units alone are also a change to the data;
    // the "Inventory item saved" notice belongs to the stock branch only.
    scope.dataChanged();
    if (!scope.commit(error, QStringLiteral("The serial numbers could not be saved."))) return 0;
    return inserted;
}

} // namespace solvanta
