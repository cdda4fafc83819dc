// The record of numbers already handed out (see IssuedNumbers.cpp): the
// steps the rest of the core and the restore take part in.
#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QString>

struct sqlite3;

namespace solvanta {

class VaultCore;

// After the vault took rows from elsewhere (a backup restored): every number
// the database marks counts as handed out, and the database may no longer
// hold every number handed out, so an unclean end from here on starts above
// the numbers reserved so far, never below.
void holdIssuedNumbers(VaultCore &vault);

// For a writer whose connection lacks the vault connection's number
// triggers (a restore's), in its open transaction; false with SQLite's
// reason. The record of numbers takes the marks once the rows are in
// (holdIssuedNumbers).
// Raises the mark of each series of the business's rows of `table` (one of
// the numbered tables but the documents) to the highest number they hold,
// as the triggers raise it row by row.
bool markNumbersOfRows(sqlite3 *db, const QString &tenantId, const char *table, QString *error);
// Raises the business's marks to `tops` (a series' highest sequence among
// the documents written, documentNumberMark()).
bool raiseNumberMarks(sqlite3 *db, const QString &tenantId, const QHash<QByteArray, qint64> &tops, QString *error);
// A document number's series and sequence as the triggers (and the
// numbering index) read them: the text before its first '-', and its
// trailing digits as a number. False when the number raises no mark: no
// series, no sequence above 0, or one past the numbers' limit.
bool documentNumberMark(QByteArrayView number, QByteArrayView *series, qint64 *sequence);

// The core's own hooks into the record, under the vault's mutex.
struct IssuedNumberHook {
    // From the trigger: a number written inside the open transaction.
    static void note(VaultCore *vault, const QString &tenantId, const QString &series, qint64 sequence);
    // A number for the record at the commit; false when it is none.
    static bool notePending(VaultCore &vault, const QString &tenantId, const QString &series, qint64 sequence);
    // Inside the root scope, before its commit: the marks of the numbers
    // noted in it by hand (a trigger raised the others' with their rows), so
    // the database holds every number it commits.
    static bool recordPendingMarks(VaultCore &vault);
    // At the open, once the schema is in place: numbering goes on from the
    // database's marks after an unclean end, or holds the reserve when the
    // file was recovered or made anew.
    static void followCommittedNumbers(VaultCore &vault);
    static void hold(VaultCore &vault);
    // The database's marks taken into the record: as handed out and reserved.
    static void adoptMarks(VaultCore &vault);
    // At the open: whether the database file was missing and is made anew.
    static void noteDatabaseMissing(VaultCore &vault, bool missing);
};

} // namespace solvanta
