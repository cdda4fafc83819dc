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
#include <QByteArrayView>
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

// The columns of a document the running totals read, as its writer bound
// them to the insert that wrote the row: each value as it was bound (a
// text in UTF-8, a real or an integer), the bytes the writer's for as long
// as the call that takes them runs.
struct BoundDocumentFigures {
    struct Value {
        enum Kind : quint8 { Text, Real, Integer } kind = Text;
        QByteArrayView text;
        double real = 0;
        qint64 integer = 0;
    };
    Value tenantId, docType, status, paymentMethod, deferredScheduleId, createdAt;
    Value subtotal, taxTotal, grandTotal, amountPaid, costTotal, depositPart, othersPart;
    Value walletDeposit, debtRepayment;
};

// The running totals of one business kept by its writer, not by the
// triggers, while it writes a great many documents in one transaction (a
// restore): each document's part in every total is worked out from the
// values its insert bound, or read from the row as it was stored (the same
// expressions the triggers add), summed in memory, and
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
    // The same with the values the write bound: when it inserted the row,
    // its part is summed from them, with the triggers' own arithmetic,
    // rather than read back; a value the column may hold otherwise than it
    // was bound (a text SQLite reads as a number in a form not followed
    // here, a number beyond the range summed exactly) reads the row back as
    // above. A write that updated a row held already reads it back too.
    bool puttingIn(const QString &id, qint64 insertedRowid, const BoundDocumentFigures &bound, QString *error);
    bool finish(QString *error);
    // How many rows were put in from the values their write bound rather
    // than read back.
    int summedFromBound() const { return m_summedFromBound; }
    // Whether the last write put in inserted its row: no document of its id
    // was held before it, in the vault or written since begin(). False when
    // that is not known.
    bool lastWriteInserted() const { return m_lastInserted; }

private:
    struct Sums;
    bool addHeld(const QString &id, qint64 sign, QString *error);
    bool putIn(const QString &id, qint64 insertedRowid, const BoundDocumentFigures *bound, QString *error);
    // Adds the part of the row `q` (bound) reads, if it reads one (*found).
    bool addRead(SqlStatement &q, qint64 sign, QString *error, bool *found = nullptr);
    void addRow(sqlite3_stmt *q, qint64 sign);
    // Adds a document's part in one total: its key (as addRow() makes it)
    // and its sums.
    void addPart(Sums &sums, const QByteArray &key, const qint64 *values, qint64 sign);
    // Adds the part of a document just inserted from the values it bound;
    // false, adding nothing, when one of them is not summed exactly.
    bool addBound(const BoundDocumentFigures &bound);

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
    // Whether the columns the totals read are declared as the sums from the
    // bound values take them, and this SQLite reads a number's text as they
    // do: otherwise every row is read back.
    bool m_boundSummed = false;
    // The last id takingOut() found nothing held under (a write that
    // inserts it, when the business held documents already).
    QString m_nothingHeld;
    int m_summedFromBound = 0;
    bool m_lastInserted = false;
};

} // namespace solvanta
