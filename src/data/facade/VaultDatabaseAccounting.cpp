// The facade's forwarders to the accounting page's reads and checked writes.
#include "data/VaultDatabase.h"

#include "data/DataDomains.h"
#include "data/facade/WriteGuards.h"
#include "data/ledger/AccountingBooks.h"
#include "vault/WriteScope.h"

#include <atomic>
#include <memory>

namespace solvanta {

namespace {

AccountingBooks books(DataDomains &d)
{
    return AccountingBooks(d.context, d.businessFigures);
}

} // namespace

AccountingFigures VaultDatabase::accountingFigures(const QString &tenantId)
{
    return books(*m_domains).accountingFigures(tenantId);
}

bool VaultDatabase::readBooksAhead(const QString &tenantId, std::function<void()> whenRead)
{
    // One count for each reading under way and one for the starting here,
    // so `whenRead` comes once, after the last of them.
    auto left = std::make_shared<std::atomic_int>(1);
    const auto ended = [left, whenRead = std::move(whenRead)] {
        if (left->fetch_sub(1) == 1 && whenRead) whenRead();
    };
    bool started = false;
    const auto begin = [&](auto &&start) {
        left->fetch_add(1);
        if (start()) {
            started = true;
            return;
        }
        left->fetch_sub(1);
    };
    begin([&] { return m_domains->expenseBills.readListAhead(tenantId, ended); });
    begin([&] { return m_domains->businessFigures.readJournalAhead(tenantId, ended); });
    if (started) ended();
    return started;
}

std::vector<double> VaultDatabase::supplierPayables(const QString &tenantId, const std::vector<Vendor> &suppliers)
{
    return books(*m_domains).supplierPayables(tenantId, suppliers);
}

bool VaultDatabase::addLedgerAccount(LedgerAccount &account, QString *error)
{
    if (!m_domains->gate.allows(guards::ledger, error)) return false;
    return books(*m_domains).addLedgerAccount(account, error);
}

bool VaultDatabase::saveSupplier(Vendor &supplier, QString *error)
{
    if (!m_domains->gate.allows(guards::vendors, error)) return false;
    return books(*m_domains).saveSupplier(supplier, error);
}

std::vector<JournalEntry> VaultDatabase::listJournalEntriesPage(const QString &tenantId, int limit, int offset)
{
    return books(*m_domains).listJournalEntriesPage(tenantId, limit, offset);
}

int VaultDatabase::countJournalEntries(const QString &tenantId)
{
    return books(*m_domains).countJournalEntries(tenantId);
}

QString VaultDatabase::accountingSourcesStamp(int list)
{
    return books(*m_domains).sourcesStamp(list);
}

bool VaultDatabase::saveMonthlyBudgets(const QString &tenantId, const QString &month,
                                       const QList<QPair<QString, double>> &amounts, QString *error)
{
    if (!m_domains->gate.allows(guards::ledger, tenantId, error)) return false;
    // Each line's save nests in this scope as a savepoint: one commit, one
    // dataChanged, and a refused line leaves every budget as it was.
    WriteScope scope(*this);
    if (!scope.began(error, QStringLiteral("The vault is busy; the budgets were not saved."))) return false;
    for (const auto &line : amounts)
        if (!m_domains->staffPlans.saveMonthlyBudget(tenantId, month, line.first, true, line.second, error))
            return false;
    scope.dataChanged();
    return scope.commit(error, QStringLiteral("The budgets could not be saved to the vault."));
}

} // namespace solvanta
