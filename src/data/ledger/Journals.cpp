/*
 * Checks, numbers, stores, lists and deletes journal entries. An entry is first prepared, which
 * totals its lines, refuses it or fills its blanks, and only then written. Posting does both in a
 * write scope of its own, while other code can call the two steps itself and put the row in a
 * scope it already holds.
 */
#include "data/ledger/Journals.h"

#include "data/store/SequenceNumbers.h"
#include "data/tables/DataTables.h"
#include "data/tables/ExistingRowDelete.h"

#include <cmath>

namespace solvanta {

Journals::Journals(const DataContext &ctx) : m_core(ctx.core), m_tables(ctx.tables) {}

namespace {

QString money(double value)
{
    return QString::number(value, 'f', 2);
}

} // namespace

QString Journals::nextLedgerReference(const QString &tenantId, const QString &prefix)
{
    const QString month = m_core.today().toString(QStringLiteral("yyyyMM"));
    const QString upper = prefix.toUpper();
    // With the vault closed no table is consulted, so each prefix gets the fixed number 0001 of
    // the month.
    if (!m_core.isOpen()) return upper + QLatin1Char('-') + month + QStringLiteral("-0001");
    // Journal numbers carry no month and run on per tenant; the other prefixes count within a stem
    // such as EXP-202405, so a highest number of 7 there gives 8, padded.
    if (prefix == QLatin1String("JRN"))
        return QStringLiteral("JRN-") + padSequence(m_tables.journals.highestNumber(tenantId, prefix) + 1);
    const QString stem = upper + QLatin1Char('-') + month;
    return stem + QLatin1Char('-') + padSequence(m_tables.expenseBills.highestReference(tenantId, stem) + 1);
}

bool Journals::prepareJournalEntry(JournalEntry &e, QString *error)
{
    double debit = 0.0;
    double credit = 0.0;
    for (const JournalLine &l : e.lines) {
        debit += l.debit;
        credit += l.credit;
    }
    // Totals given by the caller are replaced by the sums of the lines, even when the entry is
    // then refused.
    e.total_debit = debit;
    e.total_credit = credit;
    // Checked before anything is looked up or written; the small epsilon keeps
    // a gap of exactly the tolerance (100 against 99.98) on the accepted side.
    if (e.lines.size() < 2) {
        if (error) *error = QStringLiteral("A journal entry needs at least two lines.");
        return false;
    }
    if (std::abs(debit - credit) > kJournalBalanceTolerance + 1e-9) {
        if (error)
            *error =
                QStringLiteral("Debits and credits do not balance: debits %1, credits %2 (difference %3).")
                    .arg(money(debit), money(credit), money(std::abs(debit - credit)));
        return false;
    }
    // An entry whose lines are all zero balances, so it passes the check above and is stopped
    // here.
    if (debit <= 0.0) {
        if (error) *error = QStringLiteral("A journal entry needs a debit total above 0.");
        return false;
    }
    // The tenant is settled first because the entry number is looked up under it. Only blanks are
    // filled, so an entry that already has an id and number keeps them.
    if (e.tenant_id.isEmpty()) e.tenant_id = m_core.currentTenantId();
    if (e.id.isEmpty()) e.id = VaultCore::newUuid();
    if (e.entry_number.isEmpty()) e.entry_number = nextLedgerReference(e.tenant_id, QStringLiteral("JRN"));
    if (e.entry_date.isEmpty()) e.entry_date = m_core.todayIso();
    if (e.created_at.isEmpty()) e.created_at = m_core.nowIso();
    return true;
}

bool Journals::writeJournalRow(WriteScope &scope, const JournalEntry &e, bool enqueue, QString *error)
{
    return m_tables.journals.upsert(scope, e, enqueue, error);
}

bool Journals::postJournalEntry(const JournalEntry &entry, bool enqueue, QString *error)
{
    JournalEntry e = entry;
    // Runs before the scope opens, so a refused entry starts no write.
    if (!prepareJournalEntry(e, error)) return false;
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The journal entry could not be saved."))) return false;
    if (!writeJournalRow(scope, e, enqueue, error)) return false;
    scope.dataChanged();
    scope.committed(QStringLiteral("Posted journal ") + e.entry_number);
    return scope.commit(error, QStringLiteral("The journal entry could not be saved."));
}

std::vector<JournalEntry> Journals::listJournalEntries(const QString &tenantId)
{
    return m_tables.journals.list(tenantId);
}

bool Journals::deleteJournalEntry(const QString &tenantId, const QString &id)
{
    WriteScope scope(m_core);
    // Stops before the change is announced or committed if the scope did not begin or the delete
    // failed.
    if (!scope.began() || !deleteExistingRow(m_tables.journals, scope, tenantId, id)) return false;
    scope.dataChanged();
    return scope.commit();
}

} // namespace solvanta
