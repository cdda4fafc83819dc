#include "data/VaultDatabase.h"

#include "data/DataDomains.h"

namespace solvanta {

VaultDatabase::VaultDatabase(QObject *parent)
    : VaultCore(parent), m_domains(std::make_unique<DataDomains>(*this))
{
}

VaultDatabase::~VaultDatabase()
{
    close();
}

QString VaultDatabase::currentOperatorName()
{
    return m_domains->staffDirectory.currentOperatorName();
}

void VaultDatabase::actAs(const PermissionMap &permissions)
{
    m_domains->gate.actAs(permissions);
}

void VaultDatabase::actAsSignedInOperator()
{
    m_domains->gate.actAsSignedInOperator();
}

CollectionStore &VaultDatabase::collectionStore()
{
    return m_domains->collections;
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
    m_domains->accessRoles.ensureBuiltInRoles(tenantId);
    m_domains->chartOfAccounts.ensureDefaultChartOfAccounts(tenantId);
    // Opening debts kept before they were booked reach the books once.
    m_domains->customers.bookStoredOpeningDebts(tenantId);
    // Documents written before the payment-reference index and the customer
    // and credit-note links were kept get them once.
    m_domains->tables.documents.ensureIndexes();
}

} // namespace solvanta
