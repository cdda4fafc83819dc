#include "data/store/TenantReset.h"
#include "vault/StockMoves.h"

#include "data/tables/DataTables.h"
#include "vault/BusinessScope.h"

#include <QStringList>

#include <cstring>

namespace solvanta {

TenantReset::TenantReset(const DataContext &ctx) : m_core(ctx.core), m_tables(ctx.tables) {}

namespace {

const char *const kTransactionTables[] = {"documents",      "sync_outbox",     "attendances",
                                          "tasks",          "leave_requests",  "payroll_payments",
                                          "z_reports",      "campaigns",       "customer_feedback",
                                          "expenses_bills", "journal_entries", "document_payment_refs"};
const char *const kMasterDataTables[] = {
    "inventory_items", "inventory_categories", "product_serials", "customers",
    "vendors",         "staff_members",        "departments",     "positions"};
// Collections of master data that a transactions-only reset keeps.
const char *const kMasterDataPrefixes[] = {"customer_price_tiers_", "item_bin_locations_",
                                           "customer_memberships_", "warehouse_locations_",
                                           "warehouse_stock_",      "product_kit_bundles_"};
// Session-wide keys that hold the business's state: the signed-in sync time, the
// till cart and the document editor's draft.
const char *const kSharedDraftKeys[] = {"last_sync_at", "pos_cart_draft", "doc_editor_draft"};
// The sync engine's pull cursor is kept per business under this prefix (a colon,
// so the "_" + id sweep below does not reach it). Removing it makes the next
// pull after a reset a full one.
const char kSyncCursorPrefix[] = "last_sync_at:";

// Tables of one business that the sync handshake may flush, in order.
const char *const kWipedTables[] = {
    "inventory_categories",
    "inventory_items",
    "documents",
    "customers",
    "staff_members",
    "departments",
    "positions",
    "roles",
    "attendances",
    "tasks",
    "leave_requests",
    "payroll_payments",
    "ledger_accounts",
    "vendors",
    "expenses_bills",
    "journal_entries",
    "sync_outbox",
    "document_payment_refs",
};

// The outbox is the core's own table; every other one is cleared by its owner.
bool clearTable(DataTables &tables, WriteScope &scope, const QString &tenantId, const char *table)
{
    if (std::strcmp(table, "sync_outbox") == 0) return scope.clearOutbox(tenantId);
    return tables.clearTenant(scope, tenantId, table);
}

} // namespace

bool TenantReset::resetTenantData(const QString &tenantId, const QString &scope, QString *error)
{
    auto fail = [error](const QString &message) {
        if (error) *error = message;
        return false;
    };
    const QString tenant = (tenantId.isEmpty() ? m_core.currentTenantId() : tenantId).trimmed();
    if (tenant.isEmpty()) return fail(QStringLiteral("No business is selected to reset."));
    if (const QString refusal = businessscope::businessRefusal(m_core, tenant); !refusal.isEmpty())
        return fail(refusal);
    const bool full = scope == QLatin1String("full");
    {
        WriteScope write(m_core);
        if (!write.began())
            return fail(write.connection() ? QStringLiteral("The workspace is busy; the reset did not start.")
                                           : QStringLiteral("The workspace is not open."));

        for (const char *table : kTransactionTables) {
            if (!clearTable(m_tables, write, tenant, table))
                return fail(
                    QStringLiteral("Could not clear %1; nothing was reset.").arg(QLatin1String(table)));
        }
        if (full) {
            for (const char *table : kMasterDataTables) {
                if (!clearTable(m_tables, write, tenant, table))
                    return fail(
                        QStringLiteral("Could not clear %1; nothing was reset.").arg(QLatin1String(table)));
            }
        }

        // A business's own settings end in "_" + its id. The comparison is exact, so another
        // business whose id merely contains this one, or a wildcard-looking id, is left alone.
        const QString suffix = QLatin1Char('_') + tenant;
        const QStringList keys = m_core.secureKeysEndingWith(suffix);
        for (const QString &key : std::as_const(keys)) {
            if (!key.endsWith(suffix)) continue;
            bool keep = false;
            if (!full) {
                for (const char *prefix : kMasterDataPrefixes)
                    keep = keep || key.startsWith(QLatin1String(prefix));
            }
            if (keep) continue;
            if (!write.deleteSetting(key))
                return fail(QStringLiteral("Could not clear the setting %1; nothing was reset.").arg(key));
        }
        // The books start again from what is left on the shelves: a reset
        // that keeps the catalogue carries its stock over as opening stock.
        if (!stockmoves::restartFromShelves(write.connection(), tenant, m_core.nowIso()))
            return fail(QStringLiteral("Could not clear stock_moves; nothing was reset."));
        QStringList exactKeys;
        for (const char *key : kSharedDraftKeys)
            exactKeys << QString::fromLatin1(key);
        exactKeys << QLatin1String(kSyncCursorPrefix) + tenant;
        for (const QString &key : std::as_const(exactKeys)) {
            if (!write.deleteSetting(key))
                return fail(QStringLiteral("Could not clear the setting %1; nothing was reset.").arg(key));
        }
        write.dataChanged();
        if (!write.commit()) return fail(QStringLiteral("The reset could not be saved; nothing was reset."));
    }
    return true;
}

bool TenantReset::wipeTenantTables(const QString &tenantId)
{
    if (!businessscope::businessRefusal(m_core, tenantId).isEmpty()) return false;
    WriteScope scope(m_core);
    if (!scope.began()) return false;
    for (const char *table : kWipedTables) {
        // A flush that leaves rows behind is not a flush: the whole wipe rolls back.
        if (!clearTable(m_tables, scope, tenantId, table)) return false;
    }
    // The products went with their stock moves; the pull that follows
    // brings them back as opening stock.
    if (!stockmoves::restartFromShelves(scope.connection(), tenantId, m_core.nowIso())) return false;
    scope.dataChanged();
    return scope.commit();
}

} // namespace solvanta
