#include "data/store/TenantReset.h"

#include <QStringList>

namespace solvanta {

TenantReset::TenantReset(const DataContext &ctx) : m_core(ctx.core) {}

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

} // namespace

bool TenantReset::resetTenantData(const QString &tenantId, const QString &scope, QString *error)
{
    auto fail = [error](const QString &message) {
        if (error) *error = message;
        return false;
    };
    const QString tenant = (tenantId.isEmpty() ? m_core.currentTenantId() : tenantId).trimmed();
    if (tenant.isEmpty()) return fail(QStringLiteral("No business is selected to reset."));
    const bool full = scope == QLatin1String("full");
    {
        WriteScope write(m_core);
        if (!write.began())
            return fail(write.connection() ? QStringLiteral("The workspace is busy; the reset did not start.")
                                           : QStringLiteral("The workspace is not open."));

        auto deleteRows = [&](const char *table) {
            SqlStatement stmt(
                write.connection(),
                QStringLiteral("DELETE FROM %1 WHERE tenant_id = ?;").arg(QLatin1String(table)));
            stmt.bind(1, tenant);
            return stmt.exec();
        };
        for (const char *table : kTransactionTables) {
            if (!deleteRows(table))
                return fail(
                    QStringLiteral("Could not clear %1; nothing was reset.").arg(QLatin1String(table)));
        }
        if (full) {
            for (const char *table : kMasterDataTables) {
                if (!deleteRows(table))
                    return fail(
                        QStringLiteral("Could not clear %1; nothing was reset.").arg(QLatin1String(table)));
            }
        }

        // A business's own settings end in "_" + its id. The comparison is exact, so another
        // business whose id merely contains this one, or a wildcard-looking id, is left alone.
        const QString suffix = QLatin1Char('_') + tenant;
        QStringList keys;
        {
            SqlStatement stmt(write.connection(), "SELECT k FROM secure_kv WHERE length(k) >= length(?1) "
                                                  "AND substr(k, -length(?1)) = ?1;");
            stmt.bind(1, suffix);
            while (stmt.next())
                keys << stmt.text(0);
        }
        for (const QString &key : std::as_const(keys)) {
            if (!key.endsWith(suffix)) continue;
            bool keep = false;
            if (!full) {
                for (const char *prefix : kMasterDataPrefixes)
                    keep = keep || key.startsWith(QLatin1String(prefix));
            }
            if (keep) continue;
            SqlStatement stmt(write.connection(), "DELETE FROM secure_kv WHERE k = ?;");
            stmt.bind(1, key);
            if (!stmt.exec())
                return fail(QStringLiteral("Could not clear the setting %1; nothing was reset.").arg(key));
        }
        QStringList exactKeys;
        for (const char *key : kSharedDraftKeys)
            exactKeys << QString::fromLatin1(key);
        exactKeys << QLatin1String(kSyncCursorPrefix) + tenant;
        for (const QString &key : std::as_const(exactKeys)) {
            SqlStatement stmt(write.connection(), "DELETE FROM secure_kv WHERE k = ?;");
            stmt.bind(1, key);
            if (!stmt.exec())
                return fail(QStringLiteral("Could not clear the setting %1; nothing was reset.").arg(key));
        }
        write.dataChanged();
        if (!write.commit()) return fail(QStringLiteral("The reset could not be saved; nothing was reset."));
    }
    return true;
}

} // namespace solvanta
