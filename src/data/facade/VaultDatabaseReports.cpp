// The facade's forwarders to the report figures.
#include "data/VaultDatabase.h"

#include "data/DataDomains.h"

namespace solvanta {

// Hands back the whole ZFigures value that the report domain builds from the closer's name, the
// notes and the counted cash. computeZReport makes the same domain call, so a change to these
// arguments has to be made in both places.
ZFigures VaultDatabase::computeZFigures(const QString &closedBy, const QString &notes, double countedCash)
{
    return m_domains->reportFigures.computeZFigures(closedBy, notes, countedCash);
}

// Runs the full computeZFigures and keeps only the report member; the remaining figures go with
// the temporary. A caller that needs both should call computeZFigures once, since two calls mean
// two separate computations.
ZReport VaultDatabase::computeZReport(const QString &closedBy, const QString &notes, double countedCash)
{
    return m_domains->reportFigures.computeZFigures(closedBy, notes, countedCash).report;
}

ZFigures VaultDatabase::computeSealedZFigures(const ZReport &sealed)
{
    return m_domains->reportFigures.computeSealedZFigures(sealed);
}

std::vector<RegisterStaffSales> VaultDatabase::computeSealedZStaffSales(const ZReport &sealed)
{
    return m_domains->reportFigures.computeSealedZStaffSales(sealed);
}

// The reference day comes from the caller and the facade reads no clock, so an aging can be asked
// for a day other than the current one.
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

SalesJournal VaultDatabase::computeSalesJournal(const QString &tenantId, const QDate &start, const QDate &end)
{
    return m_domains->reportFigures.computeSalesJournal(tenantId, start, end);
}

ProfitAndLoss VaultDatabase::computeProfitAndLoss(const QString &tenantId, const QDate &start, const QDate &end)
{
    return m_domains->reportFigures.computeProfitAndLoss(tenantId, start, end);
}

ShiftSales VaultDatabase::computeShiftSales(const QString &tenantId, const QDateTime &from, const QDateTime &to)
{
    return m_domains->reportFigures.computeShiftSales(tenantId, from, to);
}

// Takes the present moment as an argument besides the date range, so the caller decides what
// counts as now.
StaffRegister VaultDatabase::computeStaffRegister(const QString &tenantId, const QDate &start, const QDate &end,
                                                  const QDateTime &now)
{
    return m_domains->reportFigures.computeStaffRegister(tenantId, start, end, now);
}

StockValuation VaultDatabase::computeStockValuation(const QString &tenantId)
{
    return m_domains->reportFigures.computeStockValuation(tenantId);
}

// The kind is a plain int and is passed on without a range check here.
QString VaultDatabase::reportSourcesFingerprint(int kind)
{
    return m_domains->reportFigures.reportSourcesFingerprint(kind);
}

} // namespace solvanta
