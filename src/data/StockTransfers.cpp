/*
 * Records movements of stock into or out of a business and adjusts the product quantities to
 * match. The transfers of a tenant are one stored list, so recording reads it, puts the new entry
 * in front and writes it back. Stock changes, the list and the change notice go through one
 * WriteScope and count once its commit succeeds.
 */
#include "data/StockTransfers.h"

#include "data/SequenceNumbers.h"

#include <QJsonDocument>
#include <QMutexLocker>

namespace solvanta {

namespace {

constexpr const char *kTransferPrefix = "stock_transfers_";
constexpr const char *kTransferLabel = "stock transfers";

} // namespace

std::vector<StockTransfer> StockTransfers::loadStockTransfers(const QString &tenantId)
{
    const StoredCollection loaded = readCollectionList(kTransferPrefix, tenantId, kTransferLabel);
    std::vector<StockTransfer> transfers = recordsOf<StockTransfer>(loaded);
    // The tenant comes from the resolved collection, replacing whatever the stored record says.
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
    // Work is done on a copy, so a refused or failed transfer leaves the caller's object without
    // an id or number it does not own.
    StockTransfer t = transfer;
    {
        WriteScope scope(*this);
        if (!scope.began(error, QStringLiteral("The vault is busy; the transfer was not recorded.")))
            return false;

        const StoredCollection loaded = readCollectionList(kTransferPrefix, tenantId, kTransferLabel);
        // The write below replaces the whole list; going on from an unreadable one would overwrite
        // the earlier transfers with just this entry.
        if (!loaded.readable) return fail(unreadableMessage(loaded));
        const QString tenant = loaded.tenantId;
        std::vector<StockTransfer> stored = recordsOf<StockTransfer>(loaded);

        if (t.id.isEmpty()) t.id = newUuid();
        t.tenant_id = tenant;
        if (t.transfer_number.isEmpty()) {
            QStringList used;
            for (const StockTransfer &s : stored)
                used.append(s.transfer_number);
            // One above the highest used, so a number is never given twice.
            t.transfer_number =
                QStringLiteral("TRF-") + padSequence(highestSequenceIn(used, QStringLiteral("TRF-")) + 1);
        }
        if (t.created_at.isEmpty()) t.created_at = nowIso();
        // Only "inbound", in any letter case, adds stock. Every other direction, blank included,
        // takes it out.
        const bool inbound = t.direction.compare(QLatin1String("inbound"), Qt::CaseInsensitive) == 0;

        QStringList ids;
        for (const StockTransferLine &line : t.items) {
            if (line.qty > 0.0001) ids.append(line.item_id);
        }
        std::vector<InventoryItem> products = readInventoryItemsById(tenant, ids);
        // Runs parallel to products, so a product on several lines is written once with the
        // combined result: stock 10 with outbound lines of 3 and 4 is saved as 3.
        std::vector<bool> touched(products.size(), false);
        for (const StockTransferLine &line : t.items) {
            if (!(line.qty > 0.0001)) continue; // kept in the record, no stock moves
            const auto it = std::find_if(products.begin(), products.end(),
                                         [&](const InventoryItem &p) { return p.id == line.item_id; });
            if (it == products.end()) continue; // unknown product: kept in the record only
            // A transfer line names no variant; the roll-up would silently
            // undo a product-level change, so it is refused instead.
            if (!it->variants.isEmpty()) return fail(variantStockRefusal(*it));
            if (inbound) {
                it->stock_qty += line.qty;
            } else {
                it->stock_qty -= line.qty;
                // Stock stops at zero: 2 in stock and 5 sent out leaves 0, while the transfer line
                // keeps its 5.
                if (it->stock_qty <= 0) it->stock_qty = 0;
            }
            it->updated_at = t.created_at;
            touched[std::size_t(it - products.begin())] = true;
        }
        // Writing waits until the lines have been checked, so a variant refusal on a later line
        // comes before the first product is written.
        for (std::size_t i = 0; i < products.size(); ++i) {
            if (touched[i] && !writeInventoryItem(scope, products[i], true, error)) return false;
        }

        stored.insert(stored.begin(), t);
        const QString text = QString::fromUtf8(QJsonDocument(arrayOf(stored)).toJson(QJsonDocument::Compact));
        if (!scope.writeSetting(loaded.key, text))
            return fail(QStringLiteral("The stock transfers could not be saved to the vault."));
        scope.dataChanged();
        if (!scope.commit(error, QStringLiteral("The transfer could not be recorded."))) return false;
    }
    // The caller sees the assigned id, number and time only after the commit.
    transfer = t;
    return true;
}

} // namespace solvanta
