// The facade's forwarders to the report figures.
#include "data/VaultDatabase.h"

#include "data/DataDomains.h"

namespace solvanta {

ZFigures VaultDatabase::computeZFigures(const QString &closedBy, const QString &notes, double countedCash)
{
    return m_domains->reportFigures.computeZFigures(closedBy, notes, countedCash);
}

ZReport VaultDatabase::computeZReport(const QString &closedBy, const QString &notes, double countedCash)
{
    return m_domains->reportFigures.computeZFigures(closedBy, notes, countedCash).report;
}

PayablesAging VaultDatabase::computePayablesAging(const QString &tenantId, const QDate &today)
{
    return m_domains->reportFigures.computePayablesAging(tenantId, today);
}

ReceivablesAging VaultDatabase::computeReceivablesAging(const QString &tenantId, const QDate &today)
{
    return m_domains->reportFigures.computeReceivablesAging(tenantId, today);
}

LedgerPosition VaultDatabase::computeLedgerPosition(const QString &tenantId)
{
    return m_domains->reportFigures.computeLedgerPosition(tenantId);
}

} // namespace solvanta
