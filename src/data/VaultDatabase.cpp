#include "data/VaultDatabase.h"

#include "data/tables/DataTables.h"

namespace solvanta {

VaultDatabase::VaultDatabase(QObject *parent) : QObject(parent) {}

VaultDatabase::~VaultDatabase()
{
    close();
}

void VaultDatabase::notifyDataChanged()
{
    emit dataChanged();
}

void VaultDatabase::notifyPermissionsChanged()
{
    emit permissionsChanged();
}

void VaultDatabase::notifyVaultCommitted(const QString &summary)
{
    emit vaultCommitted(summary);
}

void VaultDatabase::seedTenantAfterOpen(const QString &tenantId)
{
    // Built-in roles and default departments come first.
    ensureBuiltInRoles(tenantId);
    ensureDefaultChartOfAccounts(tenantId);
    // Documents written before the payment-reference index and the customer
    // and credit-note links were kept get them once.
    tables().documents.ensureIndexes();
}

} // namespace solvanta
