/*
 * Reads and writes journal entries for one tenant at a time. Reads take the mutex before they look
 * at the connection and, apart from the number lookup, return an empty result or zero without one;
 * writes run in the caller's WriteScope and take no lock here. Whole entries come through the base
 * table's selectSql() and readRow(). The reads that need only lines share another path: select the
 * sealed text, open it under a context made from the entry id, parse the JSON array and build a
 * JournalLine from each object.
 */
#include "data/tables/JournalsTable.h"

#include "data/store/SequenceNumbers.h"
#include "data/tables/TableReads.h"
#include "vault/ChangeStamps.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>

#include <algorithm>

namespace solvanta {

std::vector<JournalEntry> JournalsTable::list(const QString &tenantId)
{
    std::vector<JournalEntry> out;
    QMutexLocker lock(&mutex());
    if (!connection()) return out;
    SqlStatement q(connection(), selectSql() + QStringLiteral("WHERE tenant_id = ? "
                                                              "ORDER BY entry_date DESC, created_at DESC;"));
    q.bind(1, tenantId);
    while (q.next())
        out.push_back(readRow(q));
    return out;
}

std::vector<JournalEntry> JournalsTable::listPage(const QString &tenantId, int limit, int offset)
{
    std::vector<JournalEntry> out;
    QMutexLocker lock(&mutex());
    // A limit of zero or less ends here, because SQLite takes a negative LIMIT as no limit: -1
    // would otherwise read the whole journal.
    if (!connection() || limit <= 0) return out;
    SqlStatement q(connection(), selectSql() + QStringLiteral("WHERE tenant_id = ? ORDER BY entry_date DESC, "
                                                              "created_at DESC LIMIT ? OFFSET ?;"));
    // A negative offset counts as 0, so limit 50 with offset -10 binds 50 and 0 and gives the
    // first page.
    q.bind(1, tenantId).bind(2, limit).bind(3, std::max(offset, 0));
    while (q.next())
        out.push_back(readRow(q));
    return out;
}

int JournalsTable::countForTenant(const QString &tenantId)
{
    QMutexLocker lock(&mutex());
    if (!connection()) return 0;
    SqlStatement q(connection(), "SELECT COUNT(*) FROM journal_entries WHERE tenant_id = ?;");
    q.bind(1, tenantId);
    // Zero stands both for a tenant without entries and for a count that could not be read.
    return q.next() ? q.integer(0) : 0;
}

// Works in three steps: collect the rows and reuse what `opened` already holds, open the rest in
// parallel, then join the lines in row order while building the next cache. The query has no ORDER
// BY, so callers get no promised order of entries.
std::vector<JournalLine> JournalsTable::allLinesReusing(const QString &tenantId,
                                                        QHash<QString, OpenedLines> &opened,
                                                        QSet<QString> *entryNumbers)
{
    std::vector<JournalLine> lines;
    QHash<QString, OpenedLines> kept;
    QMutexLocker lock(&mutex());
    if (!connection()) {
        // The cache is emptied along with the result, so it does not go on holding entries that
        // this read did not see.
        opened.clear();
        return lines;
    }
    SqlStatement q(connection(), "SELECT id, entry_number, lines_enc FROM journal_entries WHERE tenant_id = ?1;");
    q.bind(1, tenantId);
    // The rows first; the entries not kept are then opened and parsed on a
    // few threads at once (a busy year's journal holds tens of thousands).
    std::vector<QString> ids;
    std::vector<OpenedLines> entries;
    std::vector<int> toOpen;
    while (q.next()) {
        const QString id = q.text(0);
        if (entryNumbers) entryNumbers->insert(q.text(1));
        const QString sealed = q.text(2);
        auto known = opened.find(id);
        OpenedLines entry;
        // Both the id and the sealed text must match. With rows A, B and C, where only B was
        // rewritten since the last call, A and C are reused and toOpen becomes {1}.
        if (known != opened.end() && known->sealed == sealed) {
            // Moving leaves a hollow entry behind in `opened`; that is harmless only because the
            // whole hash is replaced before the return.
            entry = std::move(*known);
        } else {
            entry.sealed = sealed;
            entry.number = q.text(1);
            // An index is kept rather than a pointer, since `entries` may reallocate as it grows.
            toOpen.push_back(int(entries.size()));
        }
        // `ids` and `entries` grow in step, so one index finds an entry and the id its sealing
        // context needs.
        ids.push_back(id);
        entries.push_back(std::move(entry));
    }
    // Each index occurs once in toOpen, so separate ranges write to separate entries and the
    // vector itself is not resized meanwhile. The loop after this call reads the results, so the
    // call must not return before the ranges are done.
    TableReads(core()).inParallel(int(toOpen.size()), [&](const TableReads::ParallelOpener &opener, int begin,
                                                          int end) {
        for (int k = begin; k < end; ++k) {
            // `k` counts within toOpen, not within the rows: with toOpen {1, 4}, k = 1 leads to
            // entry 4.
            const std::size_t at = std::size_t(toOpen[std::size_t(k)]);
            OpenedLines &entry = entries[at];
            const QJsonDocument doc =
                QJsonDocument::fromJson(opener.openSealed(entry.sealed, sealContext(ids[at])).toUtf8());
            for (const QJsonValue &v : doc.array())
                entry.lines.push_back(JournalLine::fromJson(v.toObject()));
        }
    });
    kept.reserve(int(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The lines are copied here because the entry itself moves into the cache next; swapping
        // the two steps would append nothing.
        lines.insert(lines.end(), entries[i].lines.begin(), entries[i].lines.end());
        kept.insert(ids[i], std::move(entries[i]));
    }
    // Replacing the hash, rather than adding to it, drops entries that are gone from the table.
    opened = std::move(kept);
    return lines;
}

QHash<QString, JournalsTable::OpenedLines> JournalsTable::openEntries(const QString &tenantId, const QStringList &ids)
{
    QHash<QString, OpenedLines> out;
    QMutexLocker lock(&mutex());
    if (!connection()) return out;
    CachedStatement q = prepared(
        QStringLiteral("SELECT entry_number, lines_enc FROM journal_entries WHERE tenant_id = ? AND id = ?;"));
    for (const QString &id : ids) {
        // One prepared statement serves all the ids, so it is reset before each new pair of values
        // is bound.
        q->reset();
        q->bind(1, tenantId).bind(2, id);
        if (!q->next()) continue;
        OpenedLines entry;
        entry.number = q->text(0);
        entry.sealed = q->text(1);
        const QJsonDocument doc = QJsonDocument::fromJson(open(entry.sealed, sealContext(id)).toUtf8());
        for (const QJsonValue &v : doc.array())
            entry.lines.push_back(JournalLine::fromJson(v.toObject()));
        out.insert(id, std::move(entry));
    }
    return out;
}

std::vector<JournalLine> JournalsTable::linesDated(const QString &tenantId, const QString &datePrefix,
                                                   QSet<QString> *entryNumbers)
{
    std::vector<JournalLine> lines;
    QMutexLocker lock(&mutex());
    if (!connection()) return lines;
    // A prefix is matched as a range of the dated index (every text that
    // starts with it sorts between the prefix and the prefix followed by the
    // last code point), then exactly. Only the lines are opened.
    SqlStatement q(connection(),
                   datePrefix.isEmpty()
                       ? QStringLiteral("SELECT id, entry_number, lines_enc FROM journal_entries "
                                        "WHERE tenant_id = ?1;")
                       : QStringLiteral("SELECT id, entry_number, lines_enc FROM journal_entries "
                                        "WHERE tenant_id = ?1 AND entry_date >= ?2 AND entry_date < ?3 "
                                        "AND substr(entry_date, 1, length(?2)) = ?2;"));
    q.bind(1, tenantId);
    // The query for an empty prefix has no ?2 or ?3, so they are bound only here. For "2026-05"
    // the range takes in "2026-05-01" and "2026-05-31T09:00" but not "2026-06-01".
    if (!datePrefix.isEmpty()) q.bind(2, datePrefix).bind(3, datePrefix + QString::fromUcs4(U"\U0010FFFF"));
    while (q.next()) {
        // The number is recorded before the lines are opened, so an entry without lines is still
        // reported.
        if (entryNumbers) entryNumbers->insert(q.text(1));
        const QJsonDocument doc = QJsonDocument::fromJson(open(q.text(2), sealContext(q.text(0))).toUtf8());
        for (const QJsonValue &v : doc.array())
            lines.push_back(JournalLine::fromJson(v.toObject()));
    }
    return lines;
}

std::vector<std::pair<QString, JournalLine>>
JournalsTable::linesBetween(const QString &tenantId, const QDate &first, const QDate &last)
{
    std::vector<std::pair<QString, JournalLine>> lines;
    QMutexLocker lock(&mutex());
    if (!connection()) return lines;
    // An entry date is "yyyy-MM-dd", perhaps followed by a time: every text
    // of the last day sorts before the day after it.
    SqlStatement q(connection(),
                   QStringLiteral("SELECT id, entry_number, lines_enc FROM journal_entries "
                                  "WHERE tenant_id = ?1 AND entry_date >= ?2 AND entry_date < ?3;"));
    // With a last day of 2026-05-31 the upper bound is "2026-06-01", which lets "2026-05-31T18:00"
    // in; comparing with the last day itself would lose it.
    q.bind(1, tenantId).bind(2, first.toString(Qt::ISODate)).bind(3, last.addDays(1).toString(Qt::ISODate));
    while (q.next()) {
        const QString number = q.text(1);
        const QJsonDocument doc = QJsonDocument::fromJson(open(q.text(2), sealContext(q.text(0))).toUtf8());
        for (const QJsonValue &v : doc.array())
            lines.emplace_back(number, JournalLine::fromJson(v.toObject()));
    }
    return lines;
}

// Takes the larger of two marks: if the stored entries reach 41 but 42 was issued and its entry
// deleted, the result is 42, and 42 is not handed out again.
qint64 JournalsTable::highestNumber(const QString &tenantId, const QString &prefix)
{
    QMutexLocker lock(&mutex());
    // A failed lookup counts as no number used yet; the unique index still
    // refuses a number that would repeat.
    // The record of issued numbers keeps a deleted newest entry's number.
    return std::max(highestSequence(connection(), "journal_entries", "entry_number", tenantId, prefix),
                    issuedNumberMark(tenantId, VaultCore::numberSeriesKey("journal_entries", prefix)));
}

// The totals are copied from the record, not summed from the lines. The memo and the reconciled
// mark are not part of the payload.
QJsonObject JournalsTable::outboxPayload(const JournalEntry &e)
{
    QJsonObject payload;
    payload.insert(QStringLiteral("id"), e.id);
    payload.insert(QStringLiteral("entry_number"), e.entry_number);
    payload.insert(QStringLiteral("entry_date"), e.entry_date);
    // What booked it goes up with it: a desk that pulls the entry reads it as
    // the desk that wrote it does (an opening debt already booked is not
    // booked again there).
    payload.insert(QStringLiteral("source"), e.source);
    payload.insert(QStringLiteral("total_debit"), e.total_debit);
    payload.insert(QStringLiteral("total_credit"), e.total_credit);
    payload.insert(QStringLiteral("lines"), listToJson(e.lines));
    return payload;
}

// The row is written first and the outbox row second, both in the caller's scope. If queueing
// fails, the entry is already written there, so undoing it rests with the scope's owner.
bool JournalsTable::upsert(WriteScope &scope, const JournalEntry &e, bool enqueue, QString *error)
{
    const auto fail = [error](const QString &message) {
        if (error) *error = message;
        return false;
    };
    QString message;
    switch (upsertRow(scope, e, &message)) {
    case UpsertResult::Written:
        break;
    case UpsertResult::NotSealed:
        return fail(QStringLiteral("The journal entry could not be encrypted."));
    case UpsertResult::Constraint:
        return fail(QStringLiteral("Journal number %1 is already used.").arg(e.entry_number));
    case UpsertResult::OtherBusiness:
        return fail(QStringLiteral("This journal entry belongs to another business and was not changed."));
    default:
        return fail(QStringLiteral("The journal entry could not be saved: %1").arg(message));
    }
    if (enqueue && !scope.enqueueOutbox(e.tenant_id, QStringLiteral("journal_entry"), e.id, e.id,
                                        QStringLiteral("upsert"), outboxPayload(e)))
        return fail(QStringLiteral("The journal entry could not be queued for sync."));
    return true;
}

// Only the mark and the change stamp are updated. The sealed lines stay as they were, so
// allLinesReusing() can keep its opened copy.
bool JournalsTable::markReconciled(WriteScope &scope, const QString &tenantId, const QStringList &ids)
{
    Q_UNUSED(scope);
    if (ids.isEmpty()) return true;
    CachedStatement q = prepared(
        QStringLiteral("UPDATE journal_entries SET is_reconciled = 1, change_stamp = " SOLVANTA_NEW_STAMP_SQL
                       " WHERE tenant_id = ? AND id = ?;"));
    for (const QString &id : ids) {
        q->reset();
        q->bind(1, tenantId).bind(2, id);
        // An id that matches no row updates nothing and is no failure. A failed statement stops
        // the loop with the earlier ids already marked in the scope.
        if (!q->exec()) return false;
    }
    return true;
}

} // namespace solvanta
