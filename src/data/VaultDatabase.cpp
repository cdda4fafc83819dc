#include "data/VaultDatabase.h"

#include "data/DataDomains.h"
#include "vault/BusinessScope.h"
#include "vault/SqlHelpers.h"
#include "vault/StockMoves.h"
#include "vault/WriteScope.h"

#include <QMutexLocker>

#include <sqlite3.h>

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
    // Books kept before the journal of stock moves begin it with the stock
    // as it stands, their trial balance unchanged: the open business's
    // first, then every other business the vault keeps books for, each once
    // (a business opened later must not find its shelves moved by the pulls
    // and edits made meanwhile with no journal behind them).
    carryStockJournalOver(tenantId);
    for (const QString &other : businessesWithBooks()) {
        if (other == tenantId.trimmed()) continue;
        const AnotherBusiness held(*this, other);
        carryStockJournalOver(other);
    }
    // Opening debts kept before they were booked reach the books once.
    m_domains->customers.bookStoredOpeningDebts(tenantId);
    // Documents written before the payment-reference index and the customer
    // and credit-note links were kept get them once.
    m_domains->tables.documents.ensureIndexes();
}

QStringList VaultDatabase::businessesWithBooks()
{
    QStringList tenants;
    QMutexLocker lock(&mutex());
    if (!isOpen()) return tenants;
    SqlStatement q(connection(), "SELECT DISTINCT tenant_id FROM ledger_accounts WHERE tenant_id <> '';");
    while (q.step() == SQLITE_ROW) tenants << q.text(0);
    return tenants;
}

void VaultDatabase::carryStockJournalOver(const QString &tenantId)
{
    const QString tenant = tenantId.trimmed();
    if (tenant.isEmpty() || !isOpen()) return;
    {
        QMutexLocker lock(&mutex());
        if (stockmoves::journalKept(connection(), tenant)) return;
    }
    // A business with no chart has no books to carry; its chart, once
    // seeded, starts the journal.
    if (m_domains->chartOfAccounts.listLedgerAccounts(tenant, true).empty()) return;
    m_domains->chartOfAccounts.ensureLedgerAccount(tenant, QLatin1String(stockmoves::kStockDifferencesAccountCode),
                                                   QLatin1String(stockmoves::kStockDifferencesAccountName),
                                                   QStringLiteral("Asset"), QStringLiteral("Inventory"), QString());
    // What the books took into opening equity for the stock before the
    // journal: the stock on hand that the records do not explain.
    double unexplained = 0;
    m_domains->businessFigures.computeAccountBalances(tenant, nullptr, nullptr, &unexplained);
    WriteScope scope(*this);
    if (!scope.began()) return;
    if (stockmoves::journalKept(scope.connection(), tenant)) return;
    SqlStatement any(scope.connection(), "SELECT EXISTS (SELECT 1 FROM stock_moves WHERE tenant_id = ?);");
    any.bind(1, tenant);
    if (any.step() != SQLITE_ROW) return;
    const bool moved = any.int64(0) != 0;
    const QString now = nowIso();
    if (!(moved ? stockmoves::markJournalKept(scope.connection(), tenant, now)
                : stockmoves::carryOver(scope.connection(), tenant, unexplained, now)))
        return;
    scope.dataChanged();
    scope.commit();
}

} // namespace solvanta
