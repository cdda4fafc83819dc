/*
 * Takes the record ids chosen for one account, drops those its statement could not show, and
 * writes the statement balance and the cleared marks together. The date is checked first; the
 * chart lookup, the reads of bills and journal entries and the three writes then run inside one
 * write scope. A refusal or failed write returns before the commit, so the account does not get a
 * statement balance without its marks.
 */
#include "data/ledger/BankReconciliation.h"

#include "data/store/OperationErrors.h"
#include "data/tables/BillPaymentsTable.h"
#include "data/tables/DataTables.h"

#include <QSet>

namespace solvanta {

BankReconciliation::BankReconciliation(const DataContext &ctx) : m_core(ctx.core), m_tables(ctx.tables) {}

bool BankReconciliation::reconcileLedgerAccount(const QString &tenantId, const QString &accountCode,
                                                const QString &statementDate,
                                                const QStringList &expenseBillIds,
                                                const QStringList &journalEntryIds,
                                                double statementEndingBalance, QString *error)
{
    const QString tenant = tenantId.isEmpty() ? m_core.currentTenantId() : tenantId;
    const QString code = accountCode.trimmed();
    const QString asOf = statementDate.trimmed();
    // The form matters beyond this check: dates are compared below as text, and zero-padded,
    // year-first text sorts in date order, so 2024-03-09 falls before 2024-03-10. An empty date is
    // refused here too.
    if (!QDate::fromString(asOf, QStringLiteral("yyyy-MM-dd")).isValid())
        return fail(error, QStringLiteral("Choose the statement date."));
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The reconciliation could not be saved."))) return false;
    bool known = false;
    // Inactive accounts are listed as well, so an account no longer in use can still be
    // reconciled.
    for (const LedgerAccount &a : m_tables.ledgerAccounts.list(tenant, false))
        if (a.code == code) known = true;
    if (!known)
        return fail(error, QStringLiteral("Account %1 is not in the chart of accounts; nothing was reconciled.")
                               .arg(code));

    // Only what the statement can show: money that left this account, on
    // records that are not void, dated up to the statement date. Ids of
    // anything else are passed over, so a list built from a stale screen
    // marks nothing it should not.
    const QSet<QString> asked(expenseBillIds.cbegin(), expenseBillIds.cend());
    const QHash<QString, std::vector<BillPayment>> payments = BillPaymentsTable(m_core).byBill(tenant);
    QStringList bills;
    for (const ExpenseBill &b : m_tables.expenseBills.list(tenant, QString())) {
        if (!asked.contains(b.id) || b.status == QLatin1String("void") || b.expense_date > asOf) continue;
        // A bill paid in part counts too: 250 paid of 1,000 is money that moved, while an amount
        // of 0.004 is taken as rounding.
        const bool paid = b.status == QLatin1String("paid") || b.amount_paid > 0.005;
        bool fromHere = b.paid_from_account_code == code;
        // Instalments may come from different accounts: a bill that names 1000 still qualifies for
        // 1010 when one of its payments was made from 1010 by the statement date.
        const auto rows = payments.constFind(b.id);
        if (rows != payments.constEnd())
            for (const BillPayment &p : *rows)
                if (p.account_code == code && p.payment_date <= asOf) fromHere = true;
        if (paid && fromHere) bills.push_back(b.id);
    }
    const QSet<QString> askedJournals(journalEntryIds.cbegin(), journalEntryIds.cend());
    QStringList journals;
    if (!askedJournals.isEmpty()) {
        for (const JournalEntry &j : m_tables.journals.list(tenant)) {
            if (!askedJournals.contains(j.id) || j.entry_date > asOf) continue;
            for (const JournalLine &l : j.lines)
                if (l.account_code == code) {
                    // One line on the account is enough; stopping here keeps an entry with two
                    // such lines from being listed twice.
                    journals.push_back(j.id);
                    break;
                }
        }
    }
    const QString now = m_core.nowIso();
    if (!m_tables.ledgerAccounts.recordReconciliation(scope, tenant, code, statementEndingBalance, asOf, now) ||
        !m_tables.expenseBills.markReconciled(scope, tenant, bills, now) ||
        !m_tables.journals.markReconciled(scope, tenant, journals))
        return fail(error, QStringLiteral("The reconciliation could not be saved."));
    scope.dataChanged();
    scope.committed(QStringLiteral("Account ") + code + QStringLiteral(" reconciled"));
    return scope.commit(error, QStringLiteral("The reconciliation could not be saved."));
}

} // namespace solvanta
