#include "vault/ChangeStamps.h"

#include "vault/SqlHelpers.h"
#include "vault/VaultCore.h"

#include <QByteArray>
#include <QByteArrayList>

#include <sqlite3.h>

#include <algorithm>

namespace solvanta::changestamps {

namespace {

constexpr char kNowFunction[] = "solvanta_now_us";

qint64 clockMicroseconds(const VaultCore &core)
{
    return core.clock().currentUtc().toMSecsSinceEpoch() * 1000;
}

void nowMicroseconds(sqlite3_context *ctx, int, sqlite3_value **)
{
    const auto *core = static_cast<const VaultCore *>(sqlite3_user_data(ctx));
    sqlite3_result_int64(ctx, clockMicroseconds(*core));
}

// The stamp of a write that gave none: the next after the vault's largest,
// written into the row; a stamp the writer gave moves the clock up to it.
// `unstamped` says, of NEW (and OLD), that the writer gave none and the row
// changed: a write that leaves the row as it was (a derived column filled
// with the value it holds) is no change to stamp.
QByteArray stampTrigger(const QByteArray &table, const char *event, const QByteArray &unstamped)
{
    const QByteArray name = QByteArray("change_stamp_") + table + '_' + event;
    return "CREATE TRIGGER " + name + " AFTER " + event + " ON " + table +
           " BEGIN UPDATE change_clock SET last = CASE WHEN " + unstamped +
           " THEN last + 1 ELSE NEW.change_stamp END WHERE id = 1 AND (" + unstamped +
           " OR NEW.change_stamp > last); UPDATE " + table +
           " SET change_stamp = (SELECT last FROM change_clock WHERE id = 1) WHERE " + unstamped +
           " AND rowid = NEW.rowid; END";
}

// The table's columns but the stamp, and whether it has the stamp; false
// when they could not be read.
bool readColumns(sqlite3 *db, const char *table, QByteArrayList *columns, bool *stamped)
{
    SqlStatement q(db, "SELECT name FROM pragma_table_info(?) ORDER BY cid;");
    q.bind(1, QString::fromLatin1(table));
    int rc = SQLITE_ROW;
    while ((rc = q.step()) == SQLITE_ROW) {
        const QByteArray column = q.utf8(0);
        if (column == kStampColumn)
            *stamped = true;
        else
            columns->append(column);
    }
    return rc == SQLITE_DONE;
}

// Makes the trigger anew when the file holds another (an older column
// list), and writes nothing when it holds this one.
bool ensureTrigger(sqlite3 *db, const QByteArray &name, const QByteArray &sql, QString *error)
{
    SqlStatement held(db, "SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?;");
    held.bind(1, QString::fromLatin1(name));
    const int rc = held.step();
    if (rc == SQLITE_ROW && held.utf8(0) == sql) return true;
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        if (error) *error = held.errorText();
        return false;
    }
    return execSql(db, ("DROP TRIGGER IF EXISTS " + name + ";").constData(), error) &&
           execSql(db, (sql + ';').constData(), error);
}

} // namespace

bool isStamped(QStringView table)
{
    for (const char *t : kStampedTables)
        if (table == QLatin1String(t)) return true;
    return false;
}

bool ensureSchema(sqlite3 *db, QString *error)
{
    if (!execSql(db,
                 "CREATE TABLE IF NOT EXISTS change_clock (id INTEGER PRIMARY KEY CHECK (id = 1), "
                 "last INTEGER NOT NULL DEFAULT 0);",
                 error))
        return false;
    {
        // Looked for first: an open with everything in place writes nothing.
        SqlStatement held(db, "SELECT EXISTS (SELECT 1 FROM change_clock WHERE id = 1);");
        if (held.step() != SQLITE_ROW) {
            if (error) *error = held.errorText();
            return false;
        }
        if (held.int64(0) == 0 && !execSql(db, "INSERT INTO change_clock(id, last) VALUES(1, 0);", error))
            return false;
    }
    if (!execSql(db,
                 "CREATE TABLE IF NOT EXISTS vault_identity (id INTEGER PRIMARY KEY CHECK (id = 1), "
                 "vault_id TEXT NOT NULL);",
                 error) ||
        !execSql(db,
                 "CREATE TABLE IF NOT EXISTS merge_agreements (table_name TEXT NOT NULL, row_id TEXT NOT NULL, "
                 "peer TEXT NOT NULL, peer_stamp INTEGER NOT NULL, own_stamp INTEGER NOT NULL, "
                 "PRIMARY KEY (table_name, row_id, peer));",
                 error))
        return false;
    {
        SqlStatement held(db, "SELECT EXISTS (SELECT 1 FROM vault_identity WHERE id = 1);");
        if (held.step() != SQLITE_ROW) {
            if (error) *error = held.errorText();
            return false;
        }
        if (held.int64(0) == 0 &&
            !execSql(db, "INSERT INTO vault_identity(id, vault_id) VALUES(1, lower(hex(randomblob(16))));", error))
            return false;
    }
    for (const char *table : kStampedTables) {
        QByteArrayList columns;
        bool stamped = false;
        if (!readColumns(db, table, &columns, &stamped)) {
            if (error) *error = QString::fromUtf8(sqlite3_errmsg(db));
            return false;
        }
        // A row an older build wrote has 0: not known to be later than any backup.
        const QByteArray t(table);
        if (!stamped && !execSql(db, ("ALTER TABLE " + t + " ADD COLUMN change_stamp INTEGER NOT NULL DEFAULT 0;")
                                         .constData(),
                                 error))
            return false;
        QByteArrayList newer, older;
        for (const QByteArray &c : std::as_const(columns)) {
            newer << "NEW.\"" + c + '"';
            older << "OLD.\"" + c + '"';
        }
        const QByteArray changed = "(" + newer.join(", ") + ") IS NOT (" + older.join(", ") + ")";
        const std::array<QByteArray, 2> names = stampTriggers(table);
        if (!ensureTrigger(db, names[0],
                           stampTrigger(t, "INSERT", "NEW.change_stamp = 0"), error) ||
            !ensureTrigger(db, names[1],
                           stampTrigger(t, "UPDATE",
                                        "((NEW.change_stamp = 0 OR NEW.change_stamp = OLD.change_stamp) AND " +
                                            changed + ")"),
                           error))
            return false;
    }
    return true;
}

bool attach(VaultCore &core, sqlite3 *db, QString *error)
{
    if (sqlite3_create_function_v2(db, kNowFunction, 0, SQLITE_UTF8 | SQLITE_DIRECTONLY, &core,
                                   nowMicroseconds, nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    if (error) *error = QString::fromUtf8(sqlite3_errmsg(db));
    return false;
}

bool readMark(sqlite3 *db, qint64 *mark)
{
    SqlStatement q(db, "SELECT last FROM change_clock WHERE id = 1;");
    const int rc = q.step();
    if (rc == SQLITE_DONE) {
        *mark = 0;
        return true;
    }
    if (rc != SQLITE_ROW) return false;
    *mark = q.int64(0);
    return true;
}

qint64 nextStamp(const VaultCore &core, qint64 last)
{
    return std::max(last + 1, clockMicroseconds(core));
}

bool writeMark(sqlite3 *db, qint64 mark, QString *error)
{
    SqlStatement q(db, "UPDATE change_clock SET last = max(last, ?) WHERE id = 1;");
    q.bind(1, mark);
    if (q.exec()) return true;
    if (error) *error = q.errorText();
    return false;
}

std::array<QByteArray, 2> stampTriggers(const char *table)
{
    const QByteArray t = QByteArray("change_stamp_") + table;
    return {t + "_INSERT", t + "_UPDATE"};
}

bool readVaultId(sqlite3 *db, QString *id)
{
    SqlStatement q(db, "SELECT vault_id FROM vault_identity WHERE id = 1;");
    const int rc = q.step();
    if (rc == SQLITE_DONE) {
        id->clear();
        return true;
    }
    if (rc != SQLITE_ROW) return false;
    *id = q.text(0);
    return true;
}

} // namespace solvanta::changestamps
