/*
 * Lists, saves and deletes suppliers, with a transaction of its own around each change. A save
 * completes a copy of the supplier and hands it to the row writer, which also serves callers that
 * already hold a scope, so both routes fill the same defaults.
 */
#include "data/ledger/Suppliers.h"

#include "data/tables/DataTables.h"
#include "data/tables/ExistingRowDelete.h"

namespace solvanta {

Suppliers::Suppliers(const DataContext &ctx) : m_core(ctx.core), m_tables(ctx.tables) {}

std::vector<Vendor> Suppliers::listVendors(const QString &tenantId)
{
    return m_tables.vendors.list(tenantId);
}

bool Suppliers::writeVendor(WriteScope &scope, Vendor &v, bool enqueue, QString *error)
{
    if (v.tenant_id.isEmpty()) v.tenant_id = m_core.currentTenantId();
    // The tenant has to be filled first, since the name is looked up within it. A new id is made
    // only when that lookup finds nothing.
    if (v.id.isEmpty()) v.id = m_tables.vendors.idByName(v.tenant_id, v.name);
    if (v.id.isEmpty()) v.id = VaultCore::newUuid();
    if (v.updated_at.isEmpty()) v.updated_at = m_core.nowIso();
    return m_tables.vendors.upsert(scope, v, enqueue, error);
}

bool Suppliers::saveVendor(const Vendor &vendor, bool enqueue, QString *error)
{
    Vendor v = vendor;
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The supplier could not be saved."))) return false;
    if (!writeVendor(scope, v, enqueue, error)) return false;
    scope.dataChanged();
    scope.committed(QStringLiteral("Saved supplier ") + v.name);
    return scope.commit(error, QStringLiteral("The supplier could not be saved."));
}

bool Suppliers::deleteVendor(const QString &tenantId, const QString &id)
{
    WriteScope scope(m_core);
    if (!scope.began() || !deleteExistingRow(m_tables.vendors, scope, tenantId, id)) return false;
    scope.dataChanged();
    return scope.commit();
}

} // namespace solvanta
