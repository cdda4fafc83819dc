#include "vault/StockMoves.h"

#include "vault/SqlHelpers.h"

#include <QByteArray>

#include <atomic>
#include <cmath>

#include <sqlite3.h>

namespace solvanta::stockmoves {

namespace {

thread_local const Reason *t_reason = nullptr;
std::atomic_bool g_refuseUnexplained{false};

constexpr char kReasonFunction[] = "solvanta_stock_reason";

} // namespace

bool reasonOfWrite(int event, WriteReason *out)
{
    const Reason *r = t_reason;
    if (r && event == 0 && r->newIsOpening) r = nullptr;
    if (r) {
        *out = {r->kind, r->record, r->counterAccount, r->variant, r->counterValue};
        return true;
    }
    // No reason names a part: the counter-account takes the whole move. A
    // product created with stock and no other reason is the stock the shop
    // starts with; a product removed takes its stock with it.
    *out = WriteReason{};
    if (event == 0) {
        out->kind = QLatin1String(kind::kOpening);
        out->counterAccount = QLatin1String(kOpeningEquityAccountCode);
        return true;
    }
    if (event == 1 && g_refuseUnexplained.load(std::memory_order_relaxed)) return false;
    out->kind = QLatin1String(event == 2 ? kind::kRemoved : kind::kUnexplained);
    return true;
}

namespace {

// solvanta_stock_reason(field, event): the reason's kind (0), record (1),
// counter-account (2), variant (3) or counter value (4) of the move a
// trigger writes; event 0 is a product created, 1 a product changed, 2 a
// product removed.
void reasonOf(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const int field = sqlite3_value_int(argv[0]);
    const int event = sqlite3_value_int(argv[1]);
    const auto text = [ctx](const QString &value) {
        // Most are plain ASCII (a kind, a record's id, an account code), or
        // empty: written as they are, without a copy made first.
        char plain[128];
        const qsizetype n = value.size();
        if (n == 0) return sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
        if (n < qsizetype(sizeof plain)) {
            const QChar *from = value.constData();
            qsizetype i = 0;
            for (; i < n && from[i].unicode() < 0x80; ++i)
                plain[i] = char(from[i].unicode());
            if (i == n) return sqlite3_result_text(ctx, plain, int(n), SQLITE_TRANSIENT);
        }
        const QByteArray utf8 = value.toUtf8();
        sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    };
    // The reason of the write, read in place: what reasonOfWrite gives.
    const Reason *r = t_reason;
    if (r && event == 0 && r->newIsOpening) r = nullptr;
    if (r) {
        switch (field) {
        case 0: return text(r->kind);
        case 1: return text(r->record);
        case 2: return text(r->counterAccount);
        case 4:
            if (std::isnan(r->counterValue)) return sqlite3_result_null(ctx);
            return sqlite3_result_double(ctx, r->counterValue);
        default: return text(r->variant);
        }
    }
    WriteReason w;
    if (!reasonOfWrite(event, &w)) {
        sqlite3_result_error(ctx, kUnexplainedRefusal, -1);
        return;
    }
    switch (field) {
    case 0: return text(w.kind);
    case 1: return text(w.record);
    case 2: return text(w.counterAccount);
    case 4:
        if (std::isnan(w.counterValue)) return sqlite3_result_null(ctx);
        return sqlite3_result_double(ctx, w.counterValue);
    default: return text(w.variant);
    }
}

// What a product row counts for at cost: the books value only active,
// tracked products with stock and a cost.
#define SOLVANTA_STOCK_VALUE_OF(active, tracked, qty, cost)                                                  \
    "(CASE WHEN " active " = 1 AND " tracked " = 1 AND " qty " > 0 AND " cost " > 0 THEN " qty " * " cost       \
    " ELSE 0 END)"
#define SOLVANTA_STOCK_VALUE(row)                                                                             \
    SOLVANTA_STOCK_VALUE_OF(row ".is_active", row ".track_inventory", row ".stock_qty", row ".cost_price")
#define SOLVANTA_MOVE_INSERT                                                                                  \
    "INSERT INTO stock_moves(tenant_id, item_id, variant_id, quantity, unit_cost, value, kind, "          \
    "record_ref, counter_account, counter_value, moved_at) "

constexpr char kTriggers[] =
    "CREATE TEMP TRIGGER IF NOT EXISTS stock_moves_insert AFTER INSERT ON main.inventory_items WHEN "
    "NEW.stock_qty <> 0 OR " SOLVANTA_STOCK_VALUE("NEW") " <> 0 BEGIN " SOLVANTA_MOVE_INSERT
    "SELECT NEW.tenant_id, NEW.id, solvanta_stock_reason(3, 0), NEW.stock_qty, NEW.cost_price, "
    "v, solvanta_stock_reason(0, 0), solvanta_stock_reason(1, 0), c, "
    "CASE WHEN c = '' THEN 0 ELSE COALESCE(solvanta_stock_reason(4, 0), v) END, "
    "NEW.updated_at FROM (SELECT " SOLVANTA_STOCK_VALUE("NEW") " AS v, solvanta_stock_reason(2, 0) AS c); END;"
    "CREATE TEMP TRIGGER IF NOT EXISTS stock_moves_update AFTER UPDATE OF stock_qty, cost_price, is_active, "
    "track_inventory ON main.inventory_items WHEN NEW.stock_qty IS NOT OLD.stock_qty OR "
    SOLVANTA_STOCK_VALUE("NEW") " IS NOT " SOLVANTA_STOCK_VALUE("OLD") " BEGIN " SOLVANTA_MOVE_INSERT
    "SELECT NEW.tenant_id, NEW.id, solvanta_stock_reason(3, 1), NEW.stock_qty - OLD.stock_qty, "
    "NEW.cost_price, v, solvanta_stock_reason(0, 1), solvanta_stock_reason(1, 1), c, "
    "CASE WHEN c = '' THEN 0 ELSE COALESCE(solvanta_stock_reason(4, 1), v) END, NEW.updated_at FROM (SELECT "
    SOLVANTA_STOCK_VALUE("NEW") " - "
    SOLVANTA_STOCK_VALUE("OLD") " AS v, solvanta_stock_reason(2, 1) AS c); END;"
    "CREATE TEMP TRIGGER IF NOT EXISTS stock_moves_delete AFTER DELETE ON main.inventory_items WHEN "
    "OLD.stock_qty <> 0 OR " SOLVANTA_STOCK_VALUE("OLD") " <> 0 BEGIN " SOLVANTA_MOVE_INSERT
    "SELECT OLD.tenant_id, OLD.id, solvanta_stock_reason(3, 2), -OLD.stock_qty, OLD.cost_price, v, "
    "solvanta_stock_reason(0, 2), solvanta_stock_reason(1, 2), c, "
    "CASE WHEN c = '' THEN 0 ELSE COALESCE(solvanta_stock_reason(4, 2), v) END, "
    "OLD.updated_at FROM (SELECT -" SOLVANTA_STOCK_VALUE("OLD") " AS v, solvanta_stock_reason(2, 2) AS c); END;";

// One move per product of the business as its stock stands.
constexpr char kShelvesAsMoves[] =
    SOLVANTA_MOVE_INSERT "SELECT tenant_id, id, '', stock_qty, cost_price, " SOLVANTA_STOCK_VALUE(
        "inventory_items") ", ?2, '', ?3, CASE WHEN ?3 = '' THEN 0 ELSE " SOLVANTA_STOCK_VALUE("inventory_items")
    " END, ?4 FROM main.inventory_items WHERE tenant_id = ?1 AND (stock_qty <> 0 OR " SOLVANTA_STOCK_VALUE(
        "inventory_items") " <> 0);";

// The moves of product writes made where no trigger runs, as the triggers
// above make them, from a VALUES list of kWrittenMoveColumns a write (see
// writtenMovesSql); the writes that move nothing are left out as their WHEN
// leaves them out, and the others keep the list's order.
constexpr char kWrittenMovesHead[] =
    SOLVANTA_MOVE_INSERT "SELECT t, i, variant, CASE e WHEN 0 THEN nq WHEN 1 THEN nq - oq ELSE -oq END, "
    "CASE e WHEN 2 THEN oc ELSE nc END, v, kind, rec, c, CASE WHEN c = '' THEN 0 ELSE COALESCE(cv, v) END, "
    "CASE e WHEN 2 THEN oat ELSE nat END FROM (SELECT *, CASE e WHEN 0 THEN vn WHEN 1 THEN vn - vo ELSE -vo END "
    "AS v FROM (SELECT *, " SOLVANTA_STOCK_VALUE_OF("na", "nt", "nq", "nc") " AS vn, "
    SOLVANTA_STOCK_VALUE_OF("oa", "ot", "oq", "oc") " AS vo FROM (SELECT column1 AS t, column2 AS i, column3 AS e, "
    "column4 AS nq, column5 AS oq, column6 AS nc, column7 AS oc, column8 AS na, column9 AS oa, column10 AS nt, "
    "column11 AS ot, column12 AS nat, column13 AS oat, column14 AS kind, column15 AS rec, column16 AS c, "
    "column17 AS cv, column18 AS variant FROM (VALUES ";
constexpr char kWrittenMovesTail[] =
    ")))) WHERE (e = 0 AND (nq <> 0 OR vn <> 0)) OR (e = 1 AND (nq IS NOT oq OR vn IS NOT vo)) OR "
    "(e = 2 AND (oq <> 0 OR vo <> 0));";

#undef SOLVANTA_STOCK_VALUE
#undef SOLVANTA_STOCK_VALUE_OF

bool shelvesAsMoves(sqlite3 *db, const QString &tenantId, const QString &counterAccount, const QString &at)
{
    SqlStatement q(db, kShelvesAsMoves);
    q.bind(1, tenantId).bind(2, QString::fromLatin1(kind::kCarriedOver)).bind(3, counterAccount).bind(4, at);
    return q.step() == SQLITE_DONE;
}

} // namespace

Reason typedCount(const QString &record)
{
    return {QLatin1String(kind::kCount), record, QLatin1String(kStockDifferencesAccountCode), QString(), true};
}

Reason pulled()
{
    return {QLatin1String(kind::kPulled), QString(), QLatin1String(kStockDifferencesAccountCode), QString(), true};
}

Reason postedByRecord(const char *kindName, const QString &record, const QString &variant)
{
    return {QLatin1String(kindName), record, QString(), variant};
}

Reason against(const char *kindName, const QString &counterAccount, const QString &record, const QString &variant)
{
    return {QLatin1String(kindName), record, counterAccount, variant};
}

ReasonScope::ReasonScope(const Reason &reason) : m_previous(t_reason)
{
    t_reason = &reason;
}

ReasonScope::~ReasonScope()
{
    t_reason = m_previous;
}

QByteArray writtenMovesSql(int writes)
{
    QByteArray one = "(?";
    for (int c = 1; c < kWrittenMoveColumns; ++c)
        one += ",?";
    one += ')';
    QByteArray sql = kWrittenMovesHead;
    sql.reserve(sql.size() + writes * (one.size() + 1) + qsizetype(sizeof kWrittenMovesTail));
    for (int w = 0; w < writes; ++w) {
        if (w > 0) sql += ',';
        sql += one;
    }
    return sql + kWrittenMovesTail;
}

void setRefuseUnexplained(bool refuse)
{
    g_refuseUnexplained.store(refuse, std::memory_order_relaxed);
}

namespace {

// The books sum the counter-accounts from this index alone. Within an
// account its entries go in the order the moves were written (the move's
// id before its value), so a new move is added at the end of its account's
// run: ordered by value, as an older build kept it, every move of a pulled
// catalogue (each product's opening stock at its own value) went to a place
// of its own in the index, and finding those places took a tenth of the
// pull.
constexpr char kCounterIndex[] =
    "CREATE INDEX idx_stock_moves_counter ON stock_moves(tenant_id, counter_account, id, counter_value)";

// The counter index as this build makes it: an older build's is made again
// (once, at the first open), and an open that finds it in place writes nothing.
bool ensureCounterIndex(sqlite3 *db, QString *error)
{
    {
        // Read and let go before the index is dropped: a statement still
        // reading the schema keeps its table locked.
        SqlStatement held(db,
                          "SELECT sql FROM sqlite_master WHERE type = 'index' AND name = 'idx_stock_moves_counter';");
        const int rc = held.step();
        if (rc == SQLITE_ROW && held.utf8(0) == kCounterIndex) return true;
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            if (error) *error = held.errorText();
            return false;
        }
    }
    return execSql(db, "DROP INDEX IF EXISTS idx_stock_moves_counter;", error) &&
           execSql(db, (QByteArray(kCounterIndex) + ';').constData(), error);
}

} // namespace

bool ensureSchema(sqlite3 *db, QString *error)
{
    return execSql(db,
                   "CREATE TABLE IF NOT EXISTS stock_moves (id INTEGER PRIMARY KEY, tenant_id TEXT NOT NULL, "
                   "item_id TEXT NOT NULL, variant_id TEXT NOT NULL DEFAULT '', quantity REAL NOT NULL DEFAULT 0, "
                   "unit_cost REAL NOT NULL DEFAULT 0, value REAL NOT NULL DEFAULT 0, kind TEXT NOT NULL, "
                   "record_ref TEXT NOT NULL DEFAULT '', counter_account TEXT NOT NULL DEFAULT '', "
                   "counter_value REAL NOT NULL DEFAULT 0, moved_at TEXT NOT NULL DEFAULT '');"
                   "CREATE INDEX IF NOT EXISTS idx_stock_moves_item ON stock_moves(tenant_id, item_id);"
                   "CREATE TABLE IF NOT EXISTS stock_journal_books (tenant_id TEXT PRIMARY KEY NOT NULL, "
                   "kept_since TEXT NOT NULL DEFAULT '');",
                   error) &&
           ensureCounterIndex(db, error);
}

bool attach(sqlite3 *db, QString *error, bool triggers)
{
    if (sqlite3_create_function_v2(db, kReasonFunction, 2, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr, reasonOf,
                                   nullptr, nullptr, nullptr) != SQLITE_OK) {
        if (error) *error = QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    return !triggers || execSql(db, kTriggers, error);
}

bool restartFromShelves(sqlite3 *db, const QString &tenantId, const QString &at)
{
    SqlStatement clear(db, "DELETE FROM main.stock_moves WHERE tenant_id = ?;");
    clear.bind(1, tenantId);
    if (clear.step() != SQLITE_DONE) return false;
    return shelvesAsMoves(db, tenantId, QLatin1String(kOpeningEquityAccountCode), at);
}

bool carryOver(sqlite3 *db, const QString &tenantId, double openingEquity, const QString &at)
{
    if (!shelvesAsMoves(db, tenantId, QString(), at)) return false;
    SqlStatement opening(db, SOLVANTA_MOVE_INSERT "VALUES(?1, '', '', 0, 0, 0, ?2, '', ?3, ?4, ?5);");
    opening.bind(1, tenantId)
        .bind(2, QString::fromLatin1(kind::kCarriedOver))
        .bind(3, QString::fromLatin1(kOpeningEquityAccountCode))
        .bind(4, openingEquity)
        .bind(5, at);
    return opening.step() == SQLITE_DONE && markJournalKept(db, tenantId, at);
}

bool journalKept(sqlite3 *db, const QString &tenantId)
{
    SqlStatement q(db, "SELECT EXISTS (SELECT 1 FROM main.stock_journal_books WHERE tenant_id = ?);");
    q.bind(1, tenantId);
    return q.step() == SQLITE_ROW && q.int64(0) != 0;
}

bool markJournalKept(sqlite3 *db, const QString &tenantId, const QString &at)
{
    SqlStatement q(db, "INSERT OR IGNORE INTO main.stock_journal_books(tenant_id, kept_since) VALUES(?, ?);");
    q.bind(1, tenantId).bind(2, at);
    return q.step() == SQLITE_DONE;
}

#undef SOLVANTA_MOVE_INSERT

} // namespace solvanta::stockmoves
