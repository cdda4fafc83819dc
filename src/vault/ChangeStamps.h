// The change stamp every row a restore merges carries: a number written at
// each insert and update of the row, larger than every stamp the vault wrote
// before it and never below the vault clock's microseconds. The vault keeps
// the largest stamp written in one row of its own (`change_clock`), in the
// transaction of the write, so a backup's read transaction sees exactly the
// stamps of the rows it copies: a row whose stamp is above the backup's mark
// was changed after the backup, even in the same second, or the same
// microsecond of a pinned clock.
//
// The table owners write a new stamp into the rows they write
// (kNewStampSql); a write that gives none (any other statement, on any
// connection, the file's own triggers included) is stamped by the schema's
// triggers, which take the next stamp after the vault's largest.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <array>

struct sqlite3;

namespace solvanta {

class VaultCore;

namespace changestamps {

// The business tables whose rows a restore merges with the vault's.
inline constexpr std::array<const char *, 20> kStampedTables = {
    "inventory_categories",
    "inventory_items",
    "product_serials",
    "documents",
    "customers",
    "roles",
    "staff_members",
    "ledger_accounts",
    "vendors",
    "expenses_bills",
    "journal_entries",
    "departments",
    "positions",
    "attendances",
    "tasks",
    "leave_requests",
    "payroll_payments",
    "z_reports",
    "campaigns",
    "customer_feedback",
};

// The stamp column and the SQL of a new stamp (also as a macro, for a
// statement's constant text), for an owner's INSERT or UPDATE on a
// connection of the vault: one value for every row the statement writes.
#define SOLVANTA_NEW_STAMP_SQL "max((SELECT last FROM change_clock WHERE id = 1) + 1, solvanta_now_us())"
inline constexpr char kStampColumn[] = "change_stamp";
inline constexpr char kNewStampSql[] = SOLVANTA_NEW_STAMP_SQL;

bool isStamped(QStringView table);

// The clock table, the stamp columns and the triggers that stamp what no
// writer stamped; writes nothing when they are all in place.
bool ensureSchema(sqlite3 *db, QString *error = nullptr);
// The vault clock's microseconds as kNewStampSql reads them, on a connection
// that writes the vault.
bool attach(VaultCore &core, sqlite3 *db, QString *error = nullptr);
// The largest stamp written, as the connection's transaction sees it.
bool readMark(sqlite3 *db, qint64 *mark);

// For a writer that stamps its rows itself, with the stamping triggers of
// its table set aside in its transaction (a restore's stream): the stamp
// after `last` as kNewStampSql and the triggers make it (the next after the
// largest, never below the vault clock's microseconds), and the largest
// written, kept where kNewStampSql reads it once the rows are in.
qint64 nextStamp(const VaultCore &core, qint64 last);
bool writeMark(sqlite3 *db, qint64 mark, QString *error = nullptr);
// The names of the triggers that stamp what no writer stamped on `table`.
std::array<QByteArray, 2> stampTriggers(const char *table);

// The vault's own name for its stamps: made once, at random, when the vault
// first opens with this schema. Another vault's stamps count on another
// clock and say nothing of this one's; a copy of the vault file keeps it.
bool readVaultId(sqlite3 *db, QString *id);

// What a restore from another vault agreed with it, row by row, in
// `merge_agreements`: the row (its table and id) was written here from a
// backup of vault `peer`, in which it carried `peer_stamp`, and the write
// gave it `own_stamp` here. The two copies of the row were the same at
// those two stamps; a later stamp on either side is a change since.
inline constexpr char kAgreementsTable[] = "merge_agreements";

} // namespace changestamps

} // namespace solvanta
