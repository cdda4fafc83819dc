// One month's budgets against what was earned and spent. Records belong to the
// month by the prefix of their stored date text (documents by their UTC
// created_at, bills by expense_date, journals by entry_date); each source is
// read through its dated index, only for the month. A void bill is not
// spending.
#include "data/analytics/BusinessFigures.h"

#include <QHash>
#include <QMutexLocker>

namespace solvanta {

namespace {

// The upper end of the range of texts that start with `prefix`.
QString prefixEnd(const QString &prefix)
{
    return prefix + QString::fromUcs4(U"\U0010FFFF");
}

} // namespace

std::vector<BudgetVarianceLine> BusinessFigures::computeBudgetVariance(const QString &tenantId,
                                                                       const QString &month)
{
    const QString tenant = m_store.resolveTenantId(tenantId);
    QString key = month.trimmed();
    if (key.size() > 7) key.truncate(7);
    if (key.isEmpty()) key = m_core.clock().today().toString(QStringLiteral("yyyy-MM"));

    const QMap<QString, double> budgets = m_tillRegisters.loadMonthlyBudgets(tenant, key);
    QHash<QString, double> actual;
    {
        QMutexLocker lock(&m_core.mutex());
        if (m_core.isOpen()) {
            ReadQuery docs(m_tables.reads, "SELECT TOTAL(MAX(CASE WHEN subtotal > 0 THEN subtotal ELSE grand_total - tax_total END, "
                "0)) FROM documents WHERE tenant_id = ?1 AND created_at >= ?2 AND created_at < ?3 "
                "AND substr(created_at, 1, length(?2)) = ?2 AND doc_type IN ('receipt', 'invoice') "
                "AND status <> 'void';");
            docs.bind(1, tenant).bind(2, key).bind(3, prefixEnd(key));
            if (docs.next()) actual[QStringLiteral("4000")] += docs.real(0);

            ReadQuery bills(m_tables.reads, "SELECT expense_account_code, subtotal, total_amount, tax_amount FROM expenses_bills "
                "WHERE tenant_id = ?1 AND expense_date >= ?2 AND expense_date < ?3 "
                "AND substr(expense_date, 1, length(?2)) = ?2 AND status <> 'void';");
            bills.bind(1, tenant).bind(2, key).bind(3, prefixEnd(key));
            while (bills.next()) {
                QString code = bills.text(0).trimmed();
                if (code.isEmpty()) code = QStringLiteral("6600");
                const double subtotal = bills.real(1);
                const double amount = subtotal > 0 ? subtotal : bills.real(2) - bills.real(3);
                actual[code] += std::max(amount, 0.0);
            }
        }
    }
    for (const JournalLine &line : readJournalLines(tenant, key))
        if (line.debit > 0) actual[line.account_code] += line.debit;

    std::vector<BudgetVarianceLine> lines;
    for (const LedgerAccount &a : m_chartOfAccounts.listLedgerAccounts(tenant, true)) {
        if (a.account_type != QLatin1String("Income") && a.account_type != QLatin1String("COGS") &&
            a.account_type != QLatin1String("Expense"))
            continue;
        lines.push_back(
            {a.code, a.name, a.account_type, key, budgets.value(a.code, 0.0), actual.value(a.code, 0.0)});
    }
    return lines;
}

} // namespace solvanta
