// A writing connection on which no trigger runs, and whose writer does the
// triggers' work itself, a statement's rows at a time with multi-row
// statements: a pulled page's products, where starting each trigger's
// sub-program for each row cost more than the work itself. The triggers stay
// in the file and on every other connection, for every other writer, the
// program's own and those outside it.
//
// The connection's pre-update hook notes each row written; settle() then
// does, for the rows noted since it last ran, what every trigger of their
// table would have done: the change stamps and the vault's clock row, the
// stock moves of the products, and the business checks (each business met
// once, not each row) of the products, the settings and the outbox. A table with a trigger this writer does not do the
// work of is never written here: such a write fails the transaction.
#pragma once

#include <QByteArray>
#include <QString>

#include <QList>

#include <optional>
#include <vector>

struct sqlite3;

namespace solvanta {

class VaultCore;

namespace triggerless {

// Every trigger whose work the writer does, by the table it is on; any
// other trigger on these tables, and any write of another table, is not
// accounted for.
struct AccountedTable {
    const char *table;
    std::vector<QByteArray> triggers;
};
const std::vector<AccountedTable> &accountedTables();

// The triggers (the file's and the connection's own) on the tables the
// writer writes that it does not do the work of: empty when it may write.
QStringList unaccountedTriggers(sqlite3 *db, QString *error = nullptr);

// Turns the triggers off on a connection just opened (before any statement
// is prepared on it: turning them off expires what is prepared) and begins
// noting its writes. False, with the reason, when it could not.
bool turnOff(VaultCore &core, sqlite3 *db, QString *error);
// The connection closes: what was noted for it goes.
void forget(sqlite3 *db);

// The connection's pre-update hook is this writer's: another that counts
// the connection's row changes is called from it. True when `hook` with
// `arg` was called from it already, false when it is from now on.
using PreUpdateHook = void (*)(void *, sqlite3 *, int, const char *, const char *, long long, long long);
bool alsoCall(sqlite3 *db, PreUpdateHook hook, void *arg);

// For as long as it lives, the file's triggers of `table` run on the
// connection for its rows (a table this writer does not do the work of,
// written seldom: an import's new categories); its rows' businesses are
// checked at the next settle(), as no business trigger runs here. Any other
// table written meanwhile is not accounted for. Nothing on a connection
// with its triggers on. Turning the triggers on and off again expires the
// statements prepared on the connection: SQLite prepares them again.
class TriggersRun {
public:
    TriggersRun(sqlite3 *db, const char *table);
    ~TriggersRun();
    TriggersRun(const TriggersRun &) = delete;
    TriggersRun &operator=(const TriggersRun &) = delete;

private:
    sqlite3 *m_db;
};

// Whether the connection runs without triggers.
bool runsWithout(sqlite3 *db);
// Does the triggers' work for the rows written since the last call, in the
// connection's transaction. Nothing to do (true) on a connection with its
// triggers on. False, with the reason, when the work could not be done; the
// transaction is then to be rolled back.
bool settle(sqlite3 *db, QString *error = nullptr);
// Every business a row written on the connection was of, since it opened
// (rows of no business left out): each one checked by settle(), or to be
// checked by the next. None known (std::nullopt) on a connection with its
// triggers on, or once a write was not accounted for.
std::optional<QList<QByteArray>> businessesWritten(sqlite3 *db);
// The statement that wrote the rows noted since the last settle() failed,
// and SQLite took its rows back: they are forgotten.
void statementUndone(sqlite3 *db);
// The transaction was rolled back: everything noted is forgotten.
void rolledBack(sqlite3 *db);
// Part of the transaction was rolled back (to a savepoint): what was noted
// can no longer be told apart, and the transaction can only fail.
void partlyRolledBack(sqlite3 *db);

} // namespace triggerless

} // namespace solvanta
