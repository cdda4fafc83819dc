// The running totals the documents' own triggers keep beside them
// (document_totals, taxed_document_totals, sales_quarters), each as its
// schema file declares it: the statements that make its table, triggers and
// indexes when missing, and the one that fills it from the documents.
//
// A write of a great many documents in one transaction (a restore) sets
// the triggers aside and keeps the totals itself as it writes
// (RunningTotalsAsWritten), or makes them again from the documents after
// (rebuildRunningTotals); either way the triggers are back in place at the
// end. All of it is DDL and writes inside the caller's transaction: a
// rollback puts the triggers and the totals back as they were.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <span>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace solvanta {

class SqlStatement;

struct RunningTotalsTable {
    const char *table;
    // Its table (when made with IF NOT EXISTS), triggers and indexes, each
    // made only when missing.
    std::span<const char *const> schema;
    // Fills the table with the totals of one business's documents
    // (?1, and those of no business), over the rows it holds none of.
    const char *refill;
    // The columns a document's part is added to, its `keys` key columns
    // first (the count and the sums after), as the triggers add them.
    const char *columns;
    int keys;
    // Over a documents row named "documents": whether the document counts
    // here, then its part in the order of `columns`. The triggers add the
    // same expressions over NEW.
    const char *part;
};

RunningTotalsTable documentTotalsTable();      // VaultSchema.cpp
RunningTotalsTable taxedTakingsTotalsTable();  // TaxedTakingsTotals.cpp
RunningTotalsTable takingsQuartersTable();     // TakingsQuarters.cpp

// Drops every running total an older build kept by an older rule of what a
// sale is (its stored trigger reads none of the columns the rule reads now):
// its table and triggers go, and the schema makes them again from the
// documents, once, on the first open by this build.
bool dropTotalsOfAnOlderRule(sqlite3 *db, QString *error);

// Makes again each running total's trigger the file holds in another form
// than this build's (the same totals, written another way), each in one
// step; writes nothing when every one is this build's.
bool replaceTotalsTriggersOfAnOlderForm(sqlite3 *db, QString *error);

// Drops the documents' triggers of every running total. The caller then
// writes the documents of one business (and of none) only, and calls
// rebuildRunningTotals for it in the same transaction.
bool suspendRunningTotals(sqlite3 *db, QString *error);

// Empties the totals of `tenantId` (and of no business), fills them from the
// documents and makes the triggers again.
bool rebuildRunningTotals(sqlite3 *db, const QString &tenantId, QString *error);

// The running totals of one business kept by its writer, not by the
// triggers, while it writes a great many documents in one transaction (a
// restore): each document's part in every total is read from the row as it
// was stored (the same expressions the triggers add), summed in memory, and
// the totals are written once at the end. begin() sets the triggers aside,
// finish() writes the sums and makes the triggers again; both are DDL in the
// caller's transaction, so a rollback puts everything back as it was. The
// totals held before stay and are moved by what was written, as the
// triggers would have moved them.
class RunningTotalsAsWritten {
public:
    RunningTotalsAsWritten(sqlite3 *db, QString tenantId);
    ~RunningTotalsAsWritten();
    RunningTotalsAsWritten(const RunningTotalsAsWritten &) = delete;
    RunningTotalsAsWritten &operator=(const RunningTotalsAsWritten &) = delete;

    bool begin(QString *error);
    // Before the business's document `id` is written: takes the part of the
    // row held now, if there is one, out of the totals.
    bool takingOut(const QString &id, QString *error);
    // After: puts the part of the row as stored in (an update keeps some of
    // a row's columns, so it is read back, not taken from what was bound).
    // `insertedRowid` is the connection's last inserted rowid after the
    // write (sqlite3_last_insert_rowid): when nothing was held under the id,
    // the write inserted the row there, and it is read back by it rather
    // than looked up by its id.
    bool puttingIn(const QString &id, qint64 insertedRowid, QString *error);
    bool finish(QString *error);

private:
    struct Sums;
    bool addHeld(const QString &id, qint64 sign, QString *error);
    // Adds the part of the row `q` (bound) reads, if it reads one (*found).
    bool addRead(SqlStatement &q, qint64 sign, QString *error, bool *found = nullptr);
    void addRow(sqlite3_stmt *q, qint64 sign);

    sqlite3 *m_db;
    QString m_tenant;
    std::vector<std::unique_ptr<Sums>> m_sums; // one for each total
    std::unique_ptr<SqlStatement> m_held;     // the part of a row held now
    std::unique_ptr<SqlStatement> m_inserted; // the same of a row just inserted, by its rowid
    QByteArray m_key;                         // the key being looked up, kept for its room
    // Whether the business held documents when the write began; when it
    // held none, only a row written since can be written over.
    bool m_anyHeld = true;
    QSet<QString> m_written;
};

} // namespace solvanta
