// The facade's forwarders to the accounting page's reads and checked writes.
#include "data/VaultDatabase.h"

#include "data/DataDomains.h"
#include "data/facade/WriteGuards.h"
#include "data/ledger/AccountingBooks.h"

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

} // namespace solvanta
