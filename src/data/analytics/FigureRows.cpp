/*
 * Supplies the raw rows that business figures are summed from: documents straight from the table,
 * and journal lines from a copy held in memory. The copy belongs to one tenant and carries the
 * stamp of the table state it was read at; a full read of the journal first brings it up to date.
 * A background reading can be started beforehand, and its result is used only if the table has not
 * changed meanwhile. The core's mutex guards the shared copy.
 */
#include "data/analytics/FigureRows.h"

#include "data/analytics/BusinessFigures.h"
#include "data/tables/DataTables.h"
#include "records/BookRules.h"

#include <QMutexLocker>

namespace solvanta {

// The exclusions come first and hold for all types. After them a receipt counts whatever its
// status, while an invoice or debit note must be paid: a sent invoice gives false.
bool countsAsTakings(const DocumentFigureRow &row)
{
    if (row.deferred || row.walletDeposit || row.accountPayment || row.status == QLatin1String("void")) return false;
    if (row.doc_type == QLatin1String("receipt")) return true;
    return row.status == QLatin1String("paid") &&
           (row.doc_type == QLatin1String("invoice") || row.doc_type == QLatin1String("debit_note"));
}

// The condition is placed in the SQL as written, so it must use ?2, ?3 and so on in the order of
// the values, and bracket a top-level OR to stay within the tenant. A closed vault gives an empty
// list, just like no matches.
std::vector<DocumentFigureRow> BusinessFigures::readFigureRows(const QString &tenantId, const QString &where,
                                                               const QStringList &values)
{
    std::vector<DocumentFigureRow> rows;
    QMutexLocker lock(&m_core.mutex());
    if (!m_core.isOpen()) return rows;
    // Plain columns only: nothing is opened.
    ReadQuery q(m_tables.reads, QStringLiteral(
            "SELECT id, doc_type, status, created_at, tax_total, grand_total, deferred_schedule_id, "
            "wallet_deposit, debt_repayment FROM documents WHERE tenant_id = ?1%1;")
            .arg(where.isEmpty() ? QString() : QStringLiteral(" AND ") + where));
    q.bind(1, tenantId);
    for (int i = 0; i < values.size(); ++i)
        q.bind(i + 2, values.at(i));
    while (q.next()) {
        DocumentFigureRow r;
        r.id = q.text(0);
        r.doc_type = q.text(1);
        r.status = q.text(2);
        r.created_at = q.text(3);
        r.tax_total = q.real(4);
        r.grand_total = q.real(5);
        r.deferred = !q.text(6).isEmpty();
        r.walletDeposit = q.int64(7) != 0;
        r.accountPayment = isAccountPayment(r.doc_type, q.int64(8) != 0);
        rows.push_back(std::move(r));
    }
    return rows;
}

// A date prefix goes straight to the table and leaves the memory alone. Without one, the caller
// gets its own copy of the lines held in memory.
std::vector<JournalLine> BusinessFigures::readJournalLines(const QString &tenantId, const QString &datePrefix,
                                                           QSet<QString> *entryNumbers)
{
    if (!datePrefix.isEmpty()) return m_tables.journals.linesDated(tenantId, datePrefix, entryNumbers);
    QMutexLocker lock(&m_core.mutex());
    // Read inside an open transaction, the lines may yet roll back.
    if (!keepJournalCurrent(tenantId)) return m_tables.journals.linesDated(tenantId, QString(), entryNumbers);
    if (entryNumbers) *entryNumbers = m_memory.journal.numbers;
    return m_memory.journal.lines;
}

// Returns false when there is nothing to start: no tenant, a reading under way, or a journal of
// this tenant already held. A held copy that is out of date also counts, since refreshing it is
// left to the next read.
bool BusinessFigures::readJournalAhead(const QString &tenantId, std::function<void()> whenRead)
{
    QMutexLocker lock(&m_core.mutex());
    if (tenantId.isEmpty() || m_memory.journalAhead.underWay()) return false;
    if (m_memory.journal.tenantId == tenantId && m_memory.journal.stamp.valid) return false;
    const TableStamp stamp = m_tables.versions.tableStamp("journal_entries");
    return m_memory.journalAhead.start(
        tenantId, stamp,
        // The tables outlive the memory that holds the reading: nothing of
        // this reader is used on the worker.
        [&journals = m_tables.journals](const QString &tenant, const std::atomic_bool &) {
            auto read = std::make_shared<Memory::JournalAhead>();
            read->lines = journals.allLinesReusing(tenant, read->opened, &read->numbers);
            return read;
        },
        std::move(whenRead));
}

bool BusinessFigures::keepJournalCurrent(const QString &tenantId)
{
    QMutexLocker lock(&m_core.mutex());
    const TableStamp stamp = m_tables.versions.tableStamp("journal_entries");
    // Without a valid stamp the copy could not be checked later, so it is left as it was and the
    // caller must read the table itself.
    if (!stamp.valid) return false;
    if (stamp == m_memory.journal.stamp && m_memory.journal.tenantId == tenantId) return true;
    // On the same connection, with no other writer since, only the
    // entries written since are opened again; otherwise every entry is
    // read (opening only those whose sealed text changed).
    const bool sameWriter = m_memory.journal.tenantId == tenantId && m_memory.journal.stamp.valid &&
                            m_memory.journal.stamp.generation == stamp.generation &&
                            m_memory.journal.stamp.dataVersion == stamp.dataVersion;
    const std::optional<QStringList> written =
        sameWriter ? m_memory.journalWritten.take() : std::optional<QStringList>();
    // Up to 64 entries are always patched in; beyond that, at most a quarter of those held. With
    // 1000 held, 250 are patched and 251 cause a full read.
    if (written && (written->size() <= 64 || written->size() * 4 <= m_memory.journal.opened.size())) {
        // Removed before the fresh ones go in, so an entry that has since been deleted does not
        // linger.
        for (const QString &id : *written)
            m_memory.journal.opened.remove(id);
        const QHash<QString, JournalsTable::OpenedLines> fresh = m_tables.journals.openEntries(tenantId, *written);
        for (auto it = fresh.cbegin(); it != fresh.cend(); ++it)
            m_memory.journal.opened.insert(it.key(), it.value());
        m_memory.journal.lines.clear();
        m_memory.journal.numbers.clear();
        for (const JournalsTable::OpenedLines &entry : std::as_const(m_memory.journal.opened)) {
            m_memory.journal.numbers.insert(entry.number);
            m_memory.journal.lines.insert(m_memory.journal.lines.end(), entry.lines.begin(), entry.lines.end());
        }
    } else {
        // Opened entries are reused for the same tenant, but another tenant's must not be mixed
        // in.
        if (m_memory.journal.tenantId != tenantId) m_memory.journal.opened.clear();
        // The log starts with the read, under the same lock. A journal read
        // ahead is taken only while the table's stamp is the one its reading
        // began at: no entry was written between that reading and the log.
        m_memory.journalWritten.restart();
        m_memory.journal.tenantId = tenantId;
        m_memory.journal.numbers.clear();
        if (const std::shared_ptr<Memory::JournalAhead> ahead = m_memory.journalAhead.take(tenantId, stamp)) {
            m_memory.journal.lines = std::move(ahead->lines);
            m_memory.journal.numbers = std::move(ahead->numbers);
            m_memory.journal.opened = std::move(ahead->opened);
        } else {
            m_memory.journal.lines =
                m_tables.journals.allLinesReusing(tenantId, m_memory.journal.opened, &m_memory.journal.numbers);
        }
    }
    m_memory.journal.tenantId = tenantId;
    // The stamp taken before reading, set once the lines are complete.
    m_memory.journal.stamp = stamp;
    return true;
}

} // namespace solvanta
