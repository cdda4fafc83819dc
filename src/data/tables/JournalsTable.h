// The owner of `journal_entries`: the only code that writes a journal entry.
// An entry's memo and its lines (a JSON array of debit and credit lines) are
// sealed under "jrn:" + its id; the totals, the number and the date stay
// plain so that reads can use an index.
#pragma once

#include "data/tables/RecordTable.h"
#include "records/Accounting.h"

#include <QDate>
#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QStringList>

#include <utility>
#include <vector>

namespace solvanta {

// clang-format off
SOLVANTA_TABLE_COLUMNS(JournalEntry, "journal_entries", "jrn:",
    plain(&JournalEntry::id),
    plain(&JournalEntry::tenant_id).keptOnUpdate(),
    plain(&JournalEntry::entry_number),
    plain(&JournalEntry::entry_date),
    sealed(&JournalEntry::memo),
    plain(&JournalEntry::source),
    sealed(&JournalEntry::lines),
    plain(&JournalEntry::total_debit).nonNegative(),
    plain(&JournalEntry::total_credit).nonNegative(),
    plain(&JournalEntry::is_reconciled),
    plain(&JournalEntry::created_at).keptOnUpdate())
// clang-format on

class JournalsTable : public RecordTable<JournalEntry> {
public:
    using RecordTable::RecordTable;

    // --- reads (take the vault lock themselves) ---
    // The tenant's entries, newest entry_date first, then newest created_at.
    std::vector<JournalEntry> list(const QString &tenantId);
    // One page of that order: at most `limit` entries after the first
    // `offset`, so a long journal opens without reading all of it.
    std::vector<JournalEntry> listPage(const QString &tenantId, int limit, int offset);
    int countForTenant(const QString &tenantId);
    // The lines of the tenant's entries whose entry_date starts with
    // `datePrefix` ("2026-05"; every entry when empty), read by the dated
    // index; the numbers of those entries go to *entryNumbers when given.
    std::vector<JournalLine> linesDated(const QString &tenantId, const QString &datePrefix,
                                        QSet<QString> *entryNumbers = nullptr);
    // The lines of the tenant's entries dated from `first` to `last` (both
    // included), by the dated index, each with its entry's number.
    std::vector<std::pair<QString, JournalLine>> linesBetween(const QString &tenantId, const QDate &first,
                                                              const QDate &last);
    // An entry's lines as opened, with the sealed text they were opened from.
    struct OpenedLines {
        QString sealed;
        std::vector<JournalLine> lines;
        QString number; // the entry's number
    };
    // The lines of every entry of the tenant, opening only the entries whose
    // sealed text differs from the one `opened` holds for their id (any write
    // seals afresh, so an unchanged text is an unchanged entry); `opened` is
    // left holding exactly the entries read.
    std::vector<JournalLine> allLinesReusing(const QString &tenantId, QHash<QString, OpenedLines> &opened,
                                             QSet<QString> *entryNumbers);
    // The opened lines of each of these entries of the tenant, by id; an id
    // that is no entry of the tenant is not in the result.
    QHash<QString, OpenedLines> openEntries(const QString &tenantId, const QStringList &ids);
    // Highest sequence among the tenant's entry numbers of the series
    // `prefix` ("JRN"); 0 when there is none or it could not be read.
    qint64 highestNumber(const QString &tenantId, const QString &prefix);

    // --- writes, in the caller's scope ---
    // Insert, or update by id (number, date, memo, source, lines, totals and
    // the cleared mark; the business and created_at stay), and with `enqueue`
    // its outbox row. A number the tenant already used and an id of another
    // business are refused, with the reason in *error.
    bool upsert(WriteScope &scope, const JournalEntry &entry, bool enqueue, QString *error);
    // Marks the tenant's entries with these ids as cleared on a statement.
    bool markReconciled(WriteScope &scope, const QString &tenantId, const QStringList &ids);

    // The outbox payload of an entry: id, number, date, totals and lines.
    static QJsonObject outboxPayload(const JournalEntry &entry);
};

} // namespace solvanta
