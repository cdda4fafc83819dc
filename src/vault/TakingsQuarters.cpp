#include "vault/TakingsQuarters.h"

#include "vault/BookSalesSql.h"
#include "vault/RunningTotals.h"
#include "vault/SqlHelpers.h"

#include <sqlite3.h>

#include <algorithm>

namespace solvanta {

namespace {

// The books' rule of sales, over one row: a document the books take as a
// sale or a credit note.
#define SOLVANTA_QUARTER_TAKING(row) "(" SOLVANTA_BOOK_SALES_ROLE(row) " <> 0)"
#define SOLVANTA_QUARTER_KEPT(row) SOLVANTA_QUARTER_TAKING(row) " AND " SOLVANTA_PLAIN_STAMP(row)
// The same over the one row a trigger fires for (BookSalesSql.h).
#define SOLVANTA_QUARTER_ROW_KEPT(row)                                                                         \
    "(" SOLVANTA_BOOK_SALES_ROLE_OF_ONE_ROW(row) " <> 0) AND " SOLVANTA_PLAIN_STAMP(row)
#define SOLVANTA_QUARTER_KEY(row)                                                                              \
    "substr(" row ".created_at, 1, 14) || (CAST(substr(" row ".created_at, 15, 2) AS INTEGER) / 15)"
#define SOLVANTA_QUARTER_MILLS(x) "CAST(ROUND((" x ") * 1000) AS INTEGER)"
// The columns a document's part is added to, its key first, and that part
// over one row: what the trigger adds, and what a writer that sets it aside
// reads back from each row it writes (RunningTotals.h), or works out in C++
// from the values it bound (RunningTotalsAsWritten::addBound: a change here
// is made there too).
#define SOLVANTA_QUARTER_COLUMNS_ADDED "tenant_id, quarter, doc_count, sales_total"
#define SOLVANTA_QUARTER_PART(row)                                                                             \
    row ".tenant_id, " SOLVANTA_QUARTER_KEY(row) ", 1, " SOLVANTA_QUARTER_MILLS(SOLVANTA_BOOK_SALES_PART(row))
#define SOLVANTA_QUARTER_ROW_PART(row)                                                                         \
    row ".tenant_id, " SOLVANTA_QUARTER_KEY(row) ", 1, "                                                      \
        SOLVANTA_QUARTER_MILLS(SOLVANTA_BOOK_SALES_PART_OF_ONE_ROW(row))
#define SOLVANTA_QUARTER_ADD(row)                                                                              \
    "INSERT INTO sales_quarters(" SOLVANTA_QUARTER_COLUMNS_ADDED ") VALUES(" SOLVANTA_QUARTER_ROW_PART(row) ") " \
    "ON CONFLICT(tenant_id, quarter) DO UPDATE SET doc_count = doc_count + 1, "                               \
    "sales_total = sales_total + excluded.sales_total;"
#define SOLVANTA_QUARTER_MATCH(row) "tenant_id = " row ".tenant_id AND quarter = " SOLVANTA_QUARTER_KEY(row)
#define SOLVANTA_QUARTER_TAKE(row)                                                                             \
    "UPDATE sales_quarters SET doc_count = doc_count - 1, sales_total = sales_total - "                       \
    SOLVANTA_QUARTER_MILLS(SOLVANTA_BOOK_SALES_PART_OF_ONE_ROW(row)) " WHERE " SOLVANTA_QUARTER_MATCH(row) ";"            \
    "DELETE FROM sales_quarters WHERE " SOLVANTA_QUARTER_MATCH(row) " AND doc_count <= 0;"
// The columns whose change can move a document into, out of or between quarters.
#define SOLVANTA_QUARTER_COLUMNS                                                                               \
    "tenant_id, doc_type, status, deferred_schedule_id, created_at, grand_total, " SOLVANTA_SALES_RULE_COLUMNS

constexpr const char *kQuarterTriggers[] = {
    "CREATE TRIGGER IF NOT EXISTS sales_quarters_insert AFTER INSERT ON documents WHEN " SOLVANTA_QUARTER_ROW_KEPT(
        "NEW") " BEGIN " SOLVANTA_QUARTER_ADD("NEW") " END;",
    "CREATE TRIGGER IF NOT EXISTS sales_quarters_delete AFTER DELETE ON documents WHEN " SOLVANTA_QUARTER_ROW_KEPT(
        "OLD") " BEGIN " SOLVANTA_QUARTER_TAKE("OLD") " END;",
    // An update takes the old row out and puts the new one in, each only
    // when it counts; the two give the same totals in either order.
    "CREATE TRIGGER IF NOT EXISTS sales_quarters_update_old AFTER UPDATE OF " SOLVANTA_QUARTER_COLUMNS
    " ON documents WHEN " SOLVANTA_QUARTER_ROW_KEPT("OLD") " BEGIN " SOLVANTA_QUARTER_TAKE("OLD") " END;",
    "CREATE TRIGGER IF NOT EXISTS sales_quarters_update_new AFTER UPDATE OF " SOLVANTA_QUARTER_COLUMNS
    " ON documents WHEN " SOLVANTA_QUARTER_ROW_KEPT("NEW") " BEGIN " SOLVANTA_QUARTER_ADD("NEW") " END;",
    // The few documents stamped in another form, for the reads that take
    // them from their rows.
    "CREATE INDEX IF NOT EXISTS idx_docs_other_stamps ON documents(tenant_id, created_at) WHERE NOT "
    SOLVANTA_PLAIN_STAMP("documents") ";",
};

constexpr char kQuarterTable[] =
    "CREATE TABLE sales_quarters (tenant_id TEXT NOT NULL, quarter TEXT NOT NULL, "
    "doc_count INTEGER NOT NULL DEFAULT 0, sales_total INTEGER NOT NULL DEFAULT 0, "
    "PRIMARY KEY (tenant_id, quarter)) WITHOUT ROWID;";

// What a vault made before the quarters kept the books' sales held: the
// takings of settled sales. Dropped with the new table's creation.
constexpr const char *kFormerQuarters[] = {
    "DROP TRIGGER IF EXISTS takings_quarters_insert;",     "DROP TRIGGER IF EXISTS takings_quarters_delete;",
    "DROP TRIGGER IF EXISTS takings_quarters_update_old;", "DROP TRIGGER IF EXISTS takings_quarters_update_new;",
    "DROP TABLE IF EXISTS takings_quarters;",
};

#define SOLVANTA_QUARTER_FILL(which)                                                                          \
    "INSERT INTO sales_quarters(tenant_id, quarter, doc_count, sales_total) SELECT "                          \
    "documents.tenant_id, " SOLVANTA_QUARTER_KEY("documents") ", COUNT(*), "                                   \
    "SUM(" SOLVANTA_QUARTER_MILLS(SOLVANTA_BOOK_SALES_PART("documents")) ") "                                  \
    "FROM documents WHERE " SOLVANTA_QUARTER_KEPT("documents") which " GROUP BY 1, 2;"
constexpr char kQuarterBackfill[] = SOLVANTA_QUARTER_FILL("");
// The quarters of one business (and of none) made again, once its own are emptied.
constexpr char kQuarterRefill[] = SOLVANTA_QUARTER_FILL(" AND documents.tenant_id IN (?1, '')");
// Whether a document counts and its part, over the row as "documents".
constexpr char kQuarterPart[] = "(" SOLVANTA_QUARTER_KEPT("documents") "), " SOLVANTA_QUARTER_PART("documents");
constexpr char kQuarterColumns[] = SOLVANTA_QUARTER_COLUMNS_ADDED;

#undef SOLVANTA_QUARTER_FILL

#undef SOLVANTA_QUARTER_TAKING
#undef SOLVANTA_QUARTER_KEPT
#undef SOLVANTA_QUARTER_ROW_KEPT
#undef SOLVANTA_QUARTER_ROW_PART
#undef SOLVANTA_QUARTER_KEY
#undef SOLVANTA_QUARTER_MILLS
#undef SOLVANTA_QUARTER_ADD
#undef SOLVANTA_QUARTER_COLUMNS_ADDED
#undef SOLVANTA_QUARTER_PART
#undef SOLVANTA_QUARTER_MATCH
#undef SOLVANTA_QUARTER_TAKE
#undef SOLVANTA_QUARTER_COLUMNS

int quarterOf(const QString &plainStamp)
{
    return std::min(3, std::max(0, plainStamp.mid(14, 2).toInt() / 15));
}

} // namespace

RunningTotalsTable takingsQuartersTable()
{
    return {"sales_quarters", kQuarterTriggers, kQuarterRefill, kQuarterColumns, 2, kQuarterPart};
}

bool ensureTakingsQuarters(sqlite3 *db, QString *error)
{
    // Quarters kept by an older rule of sales are gone by now
    // (dropTotalsOfAnOlderRule): a missing table is made from the documents.
    SqlStatement exists(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'sales_quarters';");
    const int rc = exists.step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        if (error) *error = exists.errorText();
        return false;
    }
    if (rc == SQLITE_DONE) {
        // The table, its triggers and its first rows together: a file never
        // holds the table without the documents' takings in it.
        if (!execSql(db, "SAVEPOINT takings_quarters_made;", error)) return false;
        bool ok = true;
        for (const char *sql : kFormerQuarters)
            ok = ok && execSql(db, sql, error);
        ok = ok && execSql(db, kQuarterTable, error);
        for (const char *sql : kQuarterTriggers)
            ok = ok && execSql(db, sql, error);
        ok = ok && execSql(db, kQuarterBackfill, error);
        if (!ok) {
            execSql(db, "ROLLBACK TO takings_quarters_made;");
            execSql(db, "RELEASE takings_quarters_made;");
            return false;
        }
        return execSql(db, "RELEASE takings_quarters_made;", error);
    }
    for (const char *sql : kQuarterTriggers)
        if (!execSql(db, sql, error)) return false;
    return true;
}

QString takingsQuarterKey(const QString &plainStamp)
{
    return plainStamp.left(14) + QString::number(quarterOf(plainStamp));
}

QString takingsQuarterStart(const QString &plainStamp)
{
    return plainStamp.left(14) + QStringLiteral("%1").arg(quarterOf(plainStamp) * 15, 2, 10, QLatin1Char('0'));
}

QString takingsQuarterEnd(const QString &plainStamp)
{
    return plainStamp.left(14) + QStringLiteral("%1").arg(quarterOf(plainStamp) * 15 + 15, 2, 10, QLatin1Char('0'));
}

} // namespace solvanta
