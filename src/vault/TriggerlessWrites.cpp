#define SQLITE_ENABLE_PREUPDATE_HOOK 1
#include "vault/TriggerlessWrites.h"

#include "vault/BusinessScope.h"
#include "vault/ChangeStamps.h"
#include "vault/SqlHelpers.h"
#include "vault/StatementRows.h"
#include "vault/StockMoves.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

#include <sqlite3.h>

namespace solvanta::triggerless {

namespace {

// One value as a row held it, kept past the statement.
struct Cell {
    int type = SQLITE_NULL;
    qint64 integer = 0;
    double real = 0;
    QByteArray bytes;
};

Cell cellOf(sqlite3_value *v)
{
    Cell c;
    if (!v) return c;
    c.type = sqlite3_value_type(v);
    switch (c.type) {
    case SQLITE_INTEGER: c.integer = sqlite3_value_int64(v); break;
    case SQLITE_FLOAT: c.real = sqlite3_value_double(v); break;
    case SQLITE_TEXT:
        c.bytes = QByteArray(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
        break;
    case SQLITE_BLOB:
        c.bytes = QByteArray(static_cast<const char *>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
        break;
    default: break;
    }
    return c;
}

void bindCell(sqlite3_stmt *q, int at, const Cell &c)
{
    switch (c.type) {
    case SQLITE_INTEGER: sqlite3_bind_int64(q, at, c.integer); break;
    case SQLITE_FLOAT: sqlite3_bind_double(q, at, c.real); break;
    case SQLITE_TEXT: sqlite3_bind_text(q, at, c.bytes.constData(), int(c.bytes.size()), SQLITE_STATIC); break;
    case SQLITE_BLOB: sqlite3_bind_blob(q, at, c.bytes.constData(), int(c.bytes.size()), SQLITE_STATIC); break;
    default: sqlite3_bind_null(q, at); break;
    }
}

void bindText(sqlite3_stmt *q, int at, const QByteArray &utf8)
{
    sqlite3_bind_text(q, at, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
}

// `a IS b` for two values of the same column (no collation but BINARY on
// the tables written here): numbers by value, texts and blobs by bytes.
bool sameValue(sqlite3_value *a, sqlite3_value *b)
{
    const int ta = sqlite3_value_type(a), tb = sqlite3_value_type(b);
    if (ta == SQLITE_NULL || tb == SQLITE_NULL) return ta == tb;
    const bool numberA = ta == SQLITE_INTEGER || ta == SQLITE_FLOAT;
    const bool numberB = tb == SQLITE_INTEGER || tb == SQLITE_FLOAT;
    if (numberA || numberB) {
        if (numberA != numberB) return false;
        if (ta == SQLITE_INTEGER && tb == SQLITE_INTEGER) return sqlite3_value_int64(a) == sqlite3_value_int64(b);
        const auto exact = [](sqlite3_value *v, int t) {
            return t == SQLITE_INTEGER ? static_cast<long double>(sqlite3_value_int64(v))
                                       : static_cast<long double>(sqlite3_value_double(v));
        };
        return exact(a, ta) == exact(b, tb);
    }
    if (ta != tb) return false;
    const void *pa = ta == SQLITE_TEXT ? static_cast<const void *>(sqlite3_value_text(a)) : sqlite3_value_blob(a);
    const void *pb = tb == SQLITE_TEXT ? static_cast<const void *>(sqlite3_value_text(b)) : sqlite3_value_blob(b);
    const int na = sqlite3_value_bytes(a), nb = sqlite3_value_bytes(b);
    return na == nb && (na == 0 || std::memcmp(pa, pb, std::size_t(na)) == 0);
}

qint64 integerOf(sqlite3_value *v)
{
    return v && sqlite3_value_type(v) == SQLITE_INTEGER ? sqlite3_value_int64(v) : 0;
}

// One write of a product as the triggers would have met it.
struct ProductWrite {
    int event = 0; // 0 created, 1 changed, 2 removed
    sqlite3_int64 rowid = 0;
    QByteArray tenant, oldTenant, id;
    Cell qty[2], cost[2], active[2], tracked[2], at[2]; // new, old
    bool unstamped = false; // the stamping trigger takes the next stamp for it
    qint64 stamp = 0;       // the stamp the writer gave
    bool explained = true;  // the move's reason (refused when not)
    stockmoves::WriteReason reason;
};

struct Columns {
    int count = 0;
    int id = -1, tenant = -1, qty = -1, cost = -1, active = -1, tracked = -1, at = -1, stamp = -1;
};

struct Log {
    VaultCore &core;
    sqlite3 *db;
    Columns products;
    int settingKey = -1;
    bool settling = false;
    std::vector<ProductWrite> writes;
    std::vector<QByteArray> keys; // settings keys written
    // The rows of other tables whose only triggers are the business checks
    // (the outbox; a table whose own triggers run for a moment, below): each
    // row's business, and whether a row of no business may be taken (its
    // old side).
    std::vector<std::pair<QByteArray, bool>> tenants;
    int outboxTenant = -1;
    // The table whose file triggers run for now (TriggersRun), and its
    // business column.
    QByteArray running;
    int runningTenant = -1;
    // The businesses of the rows checked since the connection opened (the
    // rows before and after a change).
    QList<QByteArray> businesses;
    QByteArray unaccounted;       // a table written whose triggers' work is not done here
    bool uncertain = false;       // part of the transaction rolled back
    // The moves' statements, by the log2 of the rows each writes (a power
    // of two, statementRows()), each prepared at its first use.
    std::array<sqlite3_stmt *, 9> moves{};
    // The clock's statements, prepared once for the connection: a page's
    // writer settles after each of its statements.
    sqlite3_stmt *readClock = nullptr;
    sqlite3_stmt *moveClock = nullptr;
    // The stamps' statements, by the log2 of the rows each stamps, as the moves'.
    std::array<sqlite3_stmt *, 9> stampRows{};
    PreUpdateHook next = nullptr; // another hook of the connection, called first
    void *nextArg = nullptr;

    Log(VaultCore &c, sqlite3 *d) : core(c), db(d) {}
    ~Log()
    {
        for (sqlite3_stmt *q : {readClock, moveClock})
            if (q) sqlite3_finalize(q);
        for (sqlite3_stmt *q : moves)
            if (q) sqlite3_finalize(q);
        for (sqlite3_stmt *q : stampRows)
            if (q) sqlite3_finalize(q);
    }
    void clear()
    {
        writes.clear();
        keys.clear();
        tenants.clear();
    }
};

std::mutex g_lock;
QHash<sqlite3 *, Log *> &logs()
{
    static QHash<sqlite3 *, Log *> all;
    return all;
}

Log *logOf(sqlite3 *db)
{
    std::lock_guard<std::mutex> hold(g_lock);
    return logs().value(db, nullptr);
}

void noteProduct(Log &log, int op, sqlite3_int64 newKey)
{
    sqlite3 *db = log.db;
    const Columns &c = log.products;
    ProductWrite w;
    w.event = op == SQLITE_INSERT ? 0 : op == SQLITE_UPDATE ? 1 : 2;
    w.rowid = newKey;
    const auto column = [db](bool fresh, int i) {
        sqlite3_value *v = nullptr;
        if (i >= 0) (fresh ? sqlite3_preupdate_new(db, i, &v) : sqlite3_preupdate_old(db, i, &v));
        return v;
    };
    const auto text = [](sqlite3_value *v) {
        return v ? QByteArray(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v))
                 : QByteArray();
    };
    for (int side = 0; side < 2; ++side) {
        const bool fresh = side == 0;
        if ((fresh && w.event == 2) || (!fresh && w.event == 0)) continue;
        w.qty[side] = cellOf(column(fresh, c.qty));
        w.cost[side] = cellOf(column(fresh, c.cost));
        w.active[side] = cellOf(column(fresh, c.active));
        w.tracked[side] = cellOf(column(fresh, c.tracked));
        w.at[side] = cellOf(column(fresh, c.at));
    }
    // Most rows of a statement are of one business: its bytes are shared
    // with the row before rather than copied for each row.
    const auto tenantText = [&](sqlite3_value *v, const QByteArray ProductWrite::*side) {
        if (!v) return QByteArray();
        const QByteArrayView bytes(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
        if (!log.writes.empty() && log.writes.back().*side == bytes) return log.writes.back().*side;
        return bytes.toByteArray();
    };
    if (w.event != 2) w.tenant = tenantText(column(true, c.tenant), &ProductWrite::tenant);
    if (w.event != 0) w.oldTenant = tenantText(column(false, c.tenant), &ProductWrite::oldTenant);
    w.id = text(column(w.event != 2, c.id));
    if (w.event == 0) {
        w.stamp = integerOf(column(true, c.stamp));
        w.unstamped = w.stamp == 0;
    } else if (w.event == 1) {
        sqlite3_value *given = column(true, c.stamp);
        sqlite3_value *before = column(false, c.stamp);
        w.stamp = integerOf(given);
        if (w.stamp == 0 || sameValue(given, before)) {
            // The writer gave no stamp: the row is stamped when it changed.
            for (int i = 0; i < c.count && !w.unstamped; ++i)
                if (i != c.stamp && !sameValue(column(true, i), column(false, i))) w.unstamped = true;
        }
    }
    w.explained = stockmoves::reasonOfWrite(w.event, &w.reason);
    log.writes.push_back(std::move(w));
}

// The business of a row written (and, changed or removed, the one it had),
// checked as the business triggers check it.
void noteTenants(Log &log, int op, int column)
{
    for (const bool fresh : {true, false}) {
        if ((fresh && op == SQLITE_DELETE) || (!fresh && op == SQLITE_INSERT)) continue;
        sqlite3_value *v = nullptr;
        if (column >= 0) (fresh ? sqlite3_preupdate_new(log.db, column, &v) : sqlite3_preupdate_old(log.db, column, &v));
        const QByteArrayView bytes = v ? QByteArrayView(reinterpret_cast<const char *>(sqlite3_value_text(v)),
                                                        sqlite3_value_bytes(v))
                                       : QByteArrayView();
        // Most rows in a run are of one business: noted once.
        if (!log.tenants.empty() && log.tenants.back().first == bytes && log.tenants.back().second == !fresh)
            continue;
        log.tenants.emplace_back(bytes.toByteArray(), !fresh);
    }
}

void noted(void *self, sqlite3 *db, int op, const char *schema, const char *table, sqlite3_int64 oldKey,
           sqlite3_int64 newKey)
{
    auto *log = static_cast<Log *>(self);
    if (log->next) log->next(log->nextArg, db, op, schema, table, oldKey, newKey);
    if (log->settling) return;
    // A connection's own (temporary) triggers still run with the file's off:
    // a row one of them wrote is work this writer did not account for. While
    // a table's file triggers run, what they write is their own work.
    if (sqlite3_preupdate_depth(db) > 0) {
        if (!log->running.isEmpty()) return;
        log->unaccounted = QByteArray("a trigger's write to ") + table;
        return;
    }
    if (std::strcmp(schema, "main") != 0) {
        log->unaccounted = QByteArray(schema) + '.' + table;
        return;
    }
    if (std::strcmp(table, "sync_outbox") == 0) return noteTenants(*log, op, log->outboxTenant);
    if (!log->running.isEmpty()) {
        if (log->running == table) return noteTenants(*log, op, log->runningTenant);
        if (log->unaccounted.isEmpty()) log->unaccounted = table;
        return;
    }
    if (std::strcmp(table, "inventory_items") == 0) return noteProduct(*log, op, newKey);
    if (std::strcmp(table, "secure_kv") == 0) {
        for (const bool fresh : {true, false}) {
            if ((fresh && op == SQLITE_DELETE) || (!fresh && op == SQLITE_INSERT)) continue;
            sqlite3_value *v = nullptr;
            (fresh ? sqlite3_preupdate_new(db, log->settingKey, &v) : sqlite3_preupdate_old(db, log->settingKey, &v));
            log->keys.push_back(v ? QByteArray(reinterpret_cast<const char *>(sqlite3_value_text(v)),
                                               sqlite3_value_bytes(v))
                                  : QByteArray());
        }
        return;
    }
    if (log->unaccounted.isEmpty()) log->unaccounted = table;
}

bool fail(QString *error, const QString &why)
{
    if (error) *error = why;
    return false;
}

void noteBusiness(QList<QByteArray> &businesses, const QByteArray &tenant)
{
    if (!tenant.trimmed().isEmpty() && !businesses.contains(tenant)) businesses.append(tenant);
}

// The business checks of the rows noted, each business once.
bool checkBusinesses(Log &log, QString *error)
{
    QByteArray passed, passedTaking;
    for (const ProductWrite &w : log.writes) {
        if (w.event != 2 && w.tenant != passed) {
            noteBusiness(log.businesses, w.tenant);
            if (!businessscope::rowMayBeWritten(log.core, w.tenant))
                return fail(error, w.tenant.trimmed().isEmpty() ? businessscope::blankRefusalText()
                                                                : businessscope::refusalText());
            passed = w.tenant;
        }
        // A product removed writes a move of its own business: checked as
        // that move's would be, so a row of no business is not taken here.
        if (w.event != 0 && w.oldTenant != passedTaking) {
            noteBusiness(log.businesses, w.oldTenant);
            if (!businessscope::rowMayBeWritten(log.core, w.oldTenant, w.event == 1))
                return fail(error, businessscope::refusalText());
            passedTaking = w.oldTenant;
        }
    }
    for (const QByteArray &key : log.keys)
        if (!businessscope::settingKeyInBusiness(log.core, QString::fromUtf8(key)))
            return fail(error, businessscope::refusalText());
    for (const auto &[tenant, taking] : log.tenants) {
        noteBusiness(log.businesses, tenant);
        if (!businessscope::rowMayBeWritten(log.core, tenant, taking))
            return fail(error, !taking && tenant.trimmed().isEmpty() ? businessscope::blankRefusalText()
                                                                     : businessscope::refusalText());
    }
    return true;
}

// The stamping triggers' rule, row after row: a row written without a stamp
// of its own takes the next after the clock; a stamp given moves the clock
// up to it. The clock is written once.
// The statement whose text `sqlOf()` makes kept in `slot`, prepared at its
// first use (its text made only then) and reset for each; null (the error in
// `error`) when it could not be prepared.
template <class MakeSql>
sqlite3_stmt *keptOf(Log &log, sqlite3_stmt *&slot, MakeSql sqlOf, QString *error)
{
    if (slot) return slot;
    const QByteArray sql = sqlOf();
    if (sqlite3_prepare_v3(log.db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &slot, nullptr) !=
        SQLITE_OK) {
        fail(error, QString::fromUtf8(sqlite3_errmsg(log.db)));
        slot = nullptr;
    }
    return slot;
}

sqlite3_stmt *kept(Log &log, sqlite3_stmt *&slot, const char *sql, QString *error)
{
    return keptOf(log, slot, [sql] { return QByteArray(sql); }, error);
}

// Runs a kept statement to its end and makes it ready for the next use.
bool runKept(Log &log, sqlite3_stmt *q, QString *error)
{
    const int rc = sqlite3_step(q);
    const QString why = rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(log.db));
    sqlite3_reset(q);
    sqlite3_clear_bindings(q);
    return rc == SQLITE_DONE || fail(error, why);
}

bool stamp(Log &log, QString *error)
{
    // The clock's mark as the stamping triggers read it (none yet: 0).
    sqlite3_stmt *mark = kept(log, log.readClock, "SELECT last FROM change_clock WHERE id = 1;", error);
    if (!mark) return false;
    qint64 last = 0;
    const int rc = sqlite3_step(mark);
    if (rc == SQLITE_ROW) last = sqlite3_column_int64(mark, 0);
    const QString markError = rc == SQLITE_ROW || rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(log.db));
    sqlite3_reset(mark);
    if (!markError.isEmpty()) return fail(error, markError);
    const qint64 before = last;
    std::vector<std::pair<sqlite3_int64, qint64>> stamped;
    for (const ProductWrite &w : log.writes) {
        if (w.event == 2) continue;
        if (w.unstamped) {
            ++last;
            stamped.emplace_back(w.rowid, last);
        } else if (w.stamp > last) {
            last = w.stamp;
        }
    }
    if (last != before) {
        sqlite3_stmt *q = kept(log, log.moveClock, "UPDATE change_clock SET last = ? WHERE id = 1;", error);
        if (!q) return false;
        sqlite3_bind_int64(q, 1, last);
        if (!runKept(log, q, error)) return false;
    }
    // A row written twice keeps the later stamp, as the second write's
    // trigger would leave it: only that one is written, in the table's order.
    std::stable_sort(stamped.begin(), stamped.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    std::size_t distinct = 0;
    for (std::size_t r = 0; r < stamped.size(); ++r)
        if (r + 1 == stamped.size() || stamped[r + 1].first != stamped[r].first) stamped[distinct++] = stamped[r];
    stamped.resize(distinct);
    // The rows stamped as many to a statement as the moves are written:
    // one statement's start for each row cost as much as its write.
    constexpr std::size_t kPerStatement = 256;
    static_assert(kPerStatement == std::size_t(1) << (std::tuple_size_v<decltype(log.stampRows)> - 1));
    for (std::size_t from = 0, count = 0; from < stamped.size(); from += count) {
        count = statementRows(stamped.size() - from, kPerStatement);
        sqlite3_stmt *q = keptOf(log, log.stampRows[statementSlot(count)], [count] {
            QByteArray sql = "UPDATE inventory_items SET change_stamp = given.stamp FROM (SELECT column1 AS row_id, "
                             "column2 AS stamp FROM (VALUES ";
            for (std::size_t r = 0; r < count; ++r) sql += r ? ",(?,?)" : "(?,?)";
            return sql + ")) AS given WHERE inventory_items.rowid = given.row_id;";
        }, error);
        if (!q) return false;
        for (std::size_t r = 0; r < count; ++r) {
            sqlite3_bind_int64(q, 1 + 2 * int(r), stamped[from + r].first);
            sqlite3_bind_int64(q, 2 + 2 * int(r), stamped[from + r].second);
        }
        if (!runKept(log, q, error)) return false;
    }
    return true;
}

// The moves of the products noted, as many to a statement as upsertReady
// writes rows.
bool writeMoves(Log &log, QString *error)
{
    constexpr std::size_t kPerStatement = 256;
    static_assert(kPerStatement == std::size_t(1) << (std::tuple_size_v<decltype(log.moves)> - 1));
    for (std::size_t from = 0, count = 0; from < log.writes.size(); from += count) {
        count = statementRows(log.writes.size() - from, kPerStatement);
        sqlite3_stmt *q =
            keptOf(log, log.moves[statementSlot(count)], [count] { return stockmoves::writtenMovesSql(int(count)); },
                   error);
        if (!q) return false;
        // The reasons' texts, bound for the statement's run: the rows of a
        // statement mostly share one reason, made UTF-8 once.
        QList<QByteArray> held;
        held.reserve(qsizetype(count) * 4);
        const stockmoves::WriteReason *lastReason = nullptr;
        for (std::size_t r = 0; r < count; ++r) {
            const ProductWrite &w = log.writes[from + r];
            if (!w.explained) return fail(error, QString::fromLatin1(stockmoves::kUnexplainedRefusal));
            const int first = 1 + int(r) * stockmoves::kWrittenMoveColumns;
            bindText(q, first, w.event == 2 ? w.oldTenant : w.tenant);
            bindText(q, first + 1, w.id);
            sqlite3_bind_int(q, first + 2, w.event);
            const Cell *pairs[] = {w.qty, w.cost, w.active, w.tracked, w.at};
            for (int p = 0; p < 5; ++p) {
                bindCell(q, first + 3 + 2 * p, pairs[p][0]);
                bindCell(q, first + 4 + 2 * p, pairs[p][1]);
            }
            const stockmoves::WriteReason &why = w.reason;
            if (!lastReason || why.kind != lastReason->kind || why.record != lastReason->record ||
                why.counterAccount != lastReason->counterAccount || why.variant != lastReason->variant) {
                for (const QString *text : {&why.kind, &why.record, &why.counterAccount, &why.variant})
                    held.append(text->toUtf8());
                lastReason = &why;
            }
            const qsizetype texts = held.size() - 4;
            bindText(q, first + 13, held.at(texts));
            bindText(q, first + 14, held.at(texts + 1));
            bindText(q, first + 15, held.at(texts + 2));
            if (std::isnan(why.counterValue))
                sqlite3_bind_null(q, first + 16);
            else
                sqlite3_bind_double(q, first + 16, why.counterValue);
            bindText(q, first + 17, held.at(texts + 3));
        }
        const int rc = sqlite3_step(q);
        const QString why = rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(log.db));
        sqlite3_reset(q);
        sqlite3_clear_bindings(q);
        if (rc != SQLITE_DONE) return fail(error, why);
    }
    return true;
}

bool readColumns(sqlite3 *db, const char *table, Columns *c, int *key)
{
    SqlStatement q(db, "SELECT cid, name FROM pragma_table_info(?) ORDER BY cid;");
    q.bind(1, QString::fromLatin1(table));
    int rc = SQLITE_ROW;
    while ((rc = q.step()) == SQLITE_ROW) {
        const int cid = q.integer(0);
        const QByteArray name = q.utf8(1);
        if (key) {
            if (name == "k") *key = cid;
            continue;
        }
        c->count = std::max(c->count, cid + 1);
        if (name == "id") c->id = cid;
        else if (name == "tenant_id") c->tenant = cid;
        else if (name == "stock_qty") c->qty = cid;
        else if (name == "cost_price") c->cost = cid;
        else if (name == "is_active") c->active = cid;
        else if (name == "track_inventory") c->tracked = cid;
        else if (name == "updated_at") c->at = cid;
        else if (name == changestamps::kStampColumn) c->stamp = cid;
    }
    return rc == SQLITE_DONE;
}

// The column a table keeps its rows' business in (-1: none).
bool tenantColumn(sqlite3 *db, const char *table, int *column)
{
    SqlStatement q(db, "SELECT cid FROM pragma_table_info(?) WHERE name = 'tenant_id';");
    q.bind(1, QString::fromLatin1(table));
    const int rc = q.step();
    *column = rc == SQLITE_ROW ? q.integer(0) : -1;
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

} // namespace

const std::vector<AccountedTable> &accountedTables()
{
    static const std::vector<AccountedTable> tables = [] {
        const auto checks = [](const char *name) {
            const QByteArray n = QByteArray("business_scope_") + name;
            return std::vector<QByteArray>{n + "_insert", n + "_update", n + "_delete"};
        };
        std::vector<QByteArray> products = checks("inventory_items");
        for (const QByteArray &t : changestamps::stampTriggers("inventory_items"))
            products.push_back(t);
        for (const char *t : {"stock_moves_insert", "stock_moves_update", "stock_moves_delete"})
            products.push_back(t);
        return std::vector<AccountedTable>{
            {"inventory_items", products},
            // Its deletes' check alone: its rows take their business from the products' (tablesOfCheckedRows).
            {"stock_moves", {"business_scope_stock_moves_delete"}},
            {"change_clock", {}},
            {"secure_kv", checks("settings")},
            {"sync_outbox", checks("sync_outbox")},
        };
    }();
    return tables;
}

QStringList unaccountedTriggers(sqlite3 *db, QString *error)
{
    QStringList found;
    for (const AccountedTable &t : accountedTables()) {
        SqlStatement q(db, "SELECT name FROM main.sqlite_master WHERE type = 'trigger' AND tbl_name = ?1 UNION ALL "
                           "SELECT name FROM temp.sqlite_master WHERE type = 'trigger' AND tbl_name = ?1;");
        q.bind(1, QString::fromLatin1(t.table));
        int rc = SQLITE_ROW;
        while ((rc = q.step()) == SQLITE_ROW) {
            const QByteArray name = q.utf8(0);
            if (std::find(t.triggers.begin(), t.triggers.end(), name) == t.triggers.end())
                found << QString::fromLatin1(t.table) + QLatin1Char('.') + QString::fromUtf8(name);
        }
        if (rc != SQLITE_DONE) {
            if (error) *error = q.errorText();
            found << QStringLiteral("(unread)");
            return found;
        }
    }
    return found;
}

bool turnOff(VaultCore &core, sqlite3 *db, QString *error)
{
    int off = 1;
    if (sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &off) != SQLITE_OK || off != 0)
        return fail(error, QStringLiteral("The connection's triggers could not be turned off."));
    auto log = std::make_unique<Log>(core, db);
    if (!readColumns(db, "inventory_items", &log->products, nullptr) || !readColumns(db, "secure_kv", nullptr, &log->settingKey) ||
        !tenantColumn(db, "sync_outbox", &log->outboxTenant))
        return fail(error, QString::fromUtf8(sqlite3_errmsg(db)));
    const Columns &c = log->products;
    if (c.id < 0 || c.tenant < 0 || c.qty < 0 || c.cost < 0 || c.active < 0 || c.tracked < 0 || c.at < 0 ||
        c.stamp < 0 || log->settingKey < 0 || log->outboxTenant < 0)
        return fail(error, QStringLiteral("The products or settings table is not as this build writes it."));
    sqlite3_preupdate_hook(db, noted, log.get());
    std::lock_guard<std::mutex> hold(g_lock);
    logs().insert(db, log.release());
    return true;
}

void forget(sqlite3 *db)
{
    Log *log = nullptr;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        log = logs().take(db);
    }
    if (!log) return;
    sqlite3_preupdate_hook(db, nullptr, nullptr);
    delete log;
}

bool alsoCall(sqlite3 *db, PreUpdateHook hook, void *arg)
{
    Log *log = logOf(db);
    if (!log) return false;
    if (log->next == hook && log->nextArg == arg) return true;
    log->next = hook;
    log->nextArg = arg;
    return false;
}

bool runsWithout(sqlite3 *db)
{
    return logOf(db) != nullptr;
}

bool settle(sqlite3 *db, QString *error)
{
    Log *log = logOf(db);
    if (!log) return true;
    if (!log->unaccounted.isEmpty())
        return fail(error, QStringLiteral("%1 was written without its triggers' work done.")
                               .arg(QString::fromUtf8(log->unaccounted)));
    if (log->uncertain) return fail(error, QStringLiteral("Part of the write was rolled back; it is written again."));
    if (log->writes.empty() && log->keys.empty() && log->tenants.empty()) return true;
    log->settling = true;
    const bool done = checkBusinesses(*log, error) && stamp(*log, error) && writeMoves(*log, error);
    log->settling = false;
    log->clear();
    // Not done: the transaction is rolled back, and nothing of it may commit.
    if (!done) log->uncertain = true;
    return done;
}

std::optional<QList<QByteArray>> businessesWritten(sqlite3 *db)
{
    Log *log = logOf(db);
    if (!log || !log->unaccounted.isEmpty() || log->uncertain) return std::nullopt;
    QList<QByteArray> businesses = log->businesses;
    // Rows not settled yet are checked at the commit: their businesses count too.
    for (const ProductWrite &w : log->writes) {
        noteBusiness(businesses, w.tenant);
        noteBusiness(businesses, w.oldTenant);
    }
    for (const auto &tenant : log->tenants)
        noteBusiness(businesses, tenant.first);
    return businesses;
}

TriggersRun::TriggersRun(sqlite3 *db, const char *table) : m_db(db)
{
    Log *log = logOf(db);
    if (!log) return;
    int column = -1;
    int on = 0;
    if (!tenantColumn(db, table, &column) ||
        sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 1, &on) != SQLITE_OK || on != 1) {
        // Nothing written now can be told to be accounted for.
        log->unaccounted = QByteArray(table);
        return;
    }
    log->running = table;
    log->runningTenant = column;
}

TriggersRun::~TriggersRun()
{
    Log *log = logOf(m_db);
    if (!log || log->running.isEmpty()) return;
    log->running.clear();
    log->runningTenant = -1;
    int off = 1;
    if (sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &off) != SQLITE_OK || off != 0)
        log->unaccounted = "the connection's triggers, which could not be turned off again";
}

void statementUndone(sqlite3 *db)
{
    if (Log *log = logOf(db)) log->clear();
}

void rolledBack(sqlite3 *db)
{
    if (Log *log = logOf(db)) {
        log->clear();
        log->unaccounted.clear();
        log->uncertain = false;
    }
}

void partlyRolledBack(sqlite3 *db)
{
    if (Log *log = logOf(db)) log->uncertain = true;
}

} // namespace solvanta::triggerless
