/*
 * Reads and records branch transfers. Recording works on a copy inside one write scope: the stored
 * list is read, the copy gets its missing fields, the lines are summed into one signed move per
 * product and variant, and each move is applied and queued for sync. The new record then goes to
 * the front of the list, and a single commit closes the work. Any earlier return leaves the scope
 * uncommitted, so the order of steps matters mainly where a later one uses an earlier result, as
 * the moves do with the transfer number.
 */
#include "data/stock/StockTransfers.h"

#include "data/stock/VariantStock.h"
#include "data/store/SequenceNumbers.h"
#include "data/tables/DataTables.h"
#include "vault/StockMoves.h"

#include <QHash>
#include <QJsonDocument>
#include <QPair>

namespace solvanta {

StockTransfers::StockTransfers(const DataContext &ctx, ChartOfAccounts &chart)
    : m_core(ctx.core), m_tables(ctx.tables), m_store(ctx.collections), m_chart(chart)
{
}

namespace {

constexpr const char *kTransferPrefix = "stock_transfers_";
constexpr const char *kTransferLabel = "stock transfers";

} // namespace

std::vector<StockTransfer> StockTransfers::loadStockTransfers(const QString &tenantId)
{
    const StoredCollection loaded = m_store.readCollectionList(kTransferPrefix, tenantId, kTransferLabel);
    std::vector<StockTransfer> transfers = CollectionStore::recordsOf<StockTransfer>(loaded);
    // The tenant id the list was read under replaces whatever each record carries.
    for (StockTransfer &t : transfers)
        t.tenant_id = loaded.tenantId;
    return transfers;
}

bool StockTransfers::recordStockTransfer(const QString &tenantId, StockTransfer &transfer, QString *error)
{
    const auto fail = [error](const QString &message) {
        if (error) *error = message;
        return false;
    };
    if (transfer.items.isEmpty()) return fail(QStringLiteral("A transfer needs at least one line."));
    // Fields are filled in on a copy, so a refused transfer leaves the caller's object untouched;
    // it is assigned back only after the commit.
    StockTransfer t = transfer;
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the transfer was not recorded.")))
        return false;

    // Read inside the scope, because the next number is worked out from this list and the whole
    // list is written back below.
    const ScopedCollection loaded =
        m_store.readCollectionList(scope, kTransferPrefix, tenantId, kTransferLabel);
    if (!loaded.readable) return fail(CollectionStore::unreadableMessage(loaded));
    const QString tenant = loaded.tenantId;
    std::vector<StockTransfer> stored = CollectionStore::recordsOf<StockTransfer>(loaded);

    if (t.id.isEmpty()) t.id = VaultCore::newUuid();
    t.tenant_id = tenant;
    // One above the highest used, so a number is never given twice.
    if (t.transfer_number.isEmpty())
        t.transfer_number = m_store.nextReference(loaded, "transfer_number", QStringLiteral("TRF-"),
                                                           QStringLiteral("TRF-"));
    if (t.created_at.isEmpty()) t.created_at = m_core.nowIso();
    // Letter case is ignored, and any other direction, an empty one included, counts as outbound.
    const bool inbound = t.direction.compare(QLatin1String("inbound"), Qt::CaseInsensitive) == 0;
    // Must come before the moves, which name this account's code as their other side.
    if (!m_chart.ensureLedgerAccountIn(scope, tenant, QLatin1String(stockmoves::kStockInTransitAccountCode),
                                       QLatin1String(stockmoves::kStockInTransitAccountName), QStringLiteral("Asset"),
                                       QStringLiteral("Inventory")))
        return fail(QStringLiteral("The stock-in-transit account could not be made; the transfer was not recorded."));

    // One move per product, or per variant of a product that keeps its stock
    // per variant, in the order the lines first name them.
    using Target = QPair<QString, QString>; // product id, variant id
    QList<Target> order;
    QHash<Target, double> moves;
    for (const StockTransferLine &line : t.items) {
        // Written as a negated test so that NaN is skipped along with zero and negative
        // quantities.
        if (!(line.qty > 0.0001)) continue; // kept in the record, no stock moves
        const Target target{line.item_id, line.variant_id.trimmed()};
        // Checked before the sum below, since operator[] inserts the missing key.
        if (!moves.contains(target)) order.append(target);
        // Outbound lines of 2 and 3 for the same target add up to one move of -5.
        moves[target] += inbound ? line.qty : -line.qty;
    }
    for (const Target &target : std::as_const(order)) {
        InventoryItem item;
        if (!m_tables.inventory.readById(tenant, target.first, &item))
            continue; // unknown product: kept in the record only
        // A line that names no variant (or another product's) of a product
        // whose stock is kept per variant refuses the whole transfer.
        if (const QString refused = variant_stock::refusal(item, target.second); !refused.isEmpty())
            return fail(refused);
        InventoryTable::StockLevel level;
        switch (m_tables.inventory.moveStock(
            scope, tenant, target.first, target.second, moves.value(target), InventoryTable::VariantRule::Required,
            stockmoves::against(inbound ? stockmoves::kind::kTransferIn : stockmoves::kind::kTransferOut,
                                QLatin1String(stockmoves::kStockInTransitAccountCode), t.transfer_number),
            &level)) {
        case InventoryTable::Move::Moved:
            break;
        case InventoryTable::Move::NeedsVariant:
        case InventoryTable::Move::UnknownVariant:
            return fail(InventoryTable::variantStockRefusal(item));
        default:
            return fail(QStringLiteral("The stock of %1 could not be updated.").arg(item.name));
        }
        // The product was read before the move, so the new level is copied in; otherwise the sync
        // row would carry the old stock.
        item.stock_qty = level.stock_qty;
        item.variants = level.variants;
        item.updated_at = level.updated_at;
        if (!m_tables.inventory.queueOutbox(scope, item, QStringLiteral("upsert"),
                                            InventoryTable::outboxPayload(item)))
            return fail(QStringLiteral("%1 could not be queued for sync.").arg(item.name));
    }

    // The front position keeps the list newest first.
    stored.insert(stored.begin(), t);
    if (!m_store.writeCollectionList(scope, loaded, CollectionStore::arrayOf(stored), error)) return false;
    scope.dataChanged();
    if (!scope.commit(error, QStringLiteral("The transfer could not be recorded."))) return false;
    transfer = t;
    return true;
}

} // namespace solvanta
