#include "vault/TaxedTakingsTotals.h"

#include "vault/BookSalesSql.h"
#include "vault/RunningTotals.h"
#include "vault/SqlHelpers.h"

#include <sqlite3.h>

namespace solvanta {

namespace {

// Grouped like the documents' running totals (business, kind, status, payment
// method, deferral) so that the takings' own rule picks its rows, but over the
// taxed documents only and with their subtotals too, and the part of their
// totals no sales figure counts (a deposit, another party's money). Amounts
// are whole thousandths, so adding and taking away never drifts.
#define SOLVANTA_TAXED_KEY(row)                                                                               \
    row ".tenant_id, " row ".doc_type, " row ".status, COALESCE(" row ".payment_method, ''), "                 \
        "COALESCE(" row ".deferred_schedule_id, '') <> ''"
#define SOLVANTA_TAXED_MATCH(row)                                                                             \
    "tenant_id = " row ".tenant_id AND doc_type = " row ".doc_type AND status = " row ".status "              \
    "AND payment_method = COALESCE(" row ".payment_method, '') "                                              \
    "AND deferred = (COALESCE(" row ".deferred_schedule_id, '') <> '')"
#define SOLVANTA_TAXED_MILLS(x) "CAST(ROUND((" x ") * 1000) AS INTEGER)"
// The columns a taxed document's part is added to, its key first; which
// documents carry tax; and a document's part over one row: what the
// triggers add, and what a writer that sets them aside reads back from each
// row it writes (RunningTotals.h), or works out in C++ from the values it
// bound (RunningTotalsAsWritten::addBound: a change here is made there too).
#define SOLVANTA_TAXED_COLUMNS_ADDED                                                                          \
    "tenant_id, doc_type, status, payment_method, deferred, doc_count, "                                      \
    "grand_total, tax_total, subtotal, unsold_part"
#define SOLVANTA_TAXED_KEPT(row) row ".tax_total > 0.0001"
#define SOLVANTA_TAXED_PART(row)                                                                              \
    SOLVANTA_TAXED_KEY(row) ", 1, " SOLVANTA_TAXED_MILLS(row ".grand_total") ", "                             \
    SOLVANTA_TAXED_MILLS(row ".tax_total") ", " SOLVANTA_TAXED_MILLS(row ".subtotal") ", "                    \
    SOLVANTA_TAXED_MILLS(SOLVANTA_UNSOLD_PART(row))
#define SOLVANTA_TAXED_ADD(row)                                                                               \
    "INSERT INTO taxed_document_totals(" SOLVANTA_TAXED_COLUMNS_ADDED ") VALUES(" SOLVANTA_TAXED_PART(row)    \
    ") "                                                                                                      \
    "ON CONFLICT(tenant_id, doc_type, status, payment_method, deferred) DO UPDATE SET "                       \
    "doc_count = doc_count + 1, grand_total = grand_total + excluded.grand_total, "                           \
    "tax_total = tax_total + excluded.tax_total, subtotal = subtotal + excluded.subtotal, "                    \
    "unsold_part = unsold_part + excluded.unsold_part;"
#define SOLVANTA_TAXED_TAKE(row)                                                                              \
    "UPDATE taxed_document_totals SET doc_count = doc_count - 1, "                                            \
    "grand_total = grand_total - " SOLVANTA_TAXED_MILLS(row ".grand_total") ", "                              \
    "tax_total = tax_total - " SOLVANTA_TAXED_MILLS(row ".tax_total") ", "                                    \
    "subtotal = subtotal - " SOLVANTA_TAXED_MILLS(row ".subtotal") ", "                                       \
    "unsold_part = unsold_part - " SOLVANTA_TAXED_MILLS(SOLVANTA_UNSOLD_PART(row)) " WHERE "                  \
    SOLVANTA_TAXED_MATCH(row) ";"                                                                             \
    "DELETE FROM taxed_document_totals WHERE " SOLVANTA_TAXED_MATCH(row) " AND doc_count <= 0;"
// The columns whose change can move a document into, out of or within the
// taxed totals.
#define SOLVANTA_TAXED_COLUMNS                                                                                \
    "tenant_id, doc_type, status, payment_method, deferred_schedule_id, grand_total, tax_total, subtotal, "   \
    SOLVANTA_SALES_RULE_COLUMNS

// An update takes the old row out and puts the new one in, each only when it
// carries tax; the two triggers give the same totals in either order.
constexpr const char *kTaxedTotals[] = {
    "CREATE TABLE IF NOT EXISTS taxed_document_totals (tenant_id TEXT NOT NULL, doc_type TEXT NOT NULL, "
    "status TEXT NOT NULL, payment_method TEXT NOT NULL, deferred INTEGER NOT NULL, "
    "doc_count INTEGER NOT NULL DEFAULT 0, grand_total INTEGER NOT NULL DEFAULT 0, "
    "tax_total INTEGER NOT NULL DEFAULT 0, subtotal INTEGER NOT NULL DEFAULT 0, "
    "unsold_part INTEGER NOT NULL DEFAULT 0, "
    "PRIMARY KEY (tenant_id, doc_type, status, payment_method, deferred)) WITHOUT ROWID;",
    "CREATE TRIGGER IF NOT EXISTS taxed_document_totals_insert AFTER INSERT ON documents "
    "WHEN " SOLVANTA_TAXED_KEPT("NEW") " BEGIN " SOLVANTA_TAXED_ADD("NEW") " END;",
    "CREATE TRIGGER IF NOT EXISTS taxed_document_totals_delete AFTER DELETE ON documents "
    "WHEN " SOLVANTA_TAXED_KEPT("OLD") " BEGIN " SOLVANTA_TAXED_TAKE("OLD") " END;",
    "CREATE TRIGGER IF NOT EXISTS taxed_document_totals_update_old AFTER UPDATE OF " SOLVANTA_TAXED_COLUMNS
    " ON documents WHEN " SOLVANTA_TAXED_KEPT("OLD") " BEGIN " SOLVANTA_TAXED_TAKE("OLD") " END;",
    "CREATE TRIGGER IF NOT EXISTS taxed_document_totals_update_new AFTER UPDATE OF " SOLVANTA_TAXED_COLUMNS
    " ON documents WHEN " SOLVANTA_TAXED_KEPT("NEW") " BEGIN " SOLVANTA_TAXED_ADD("NEW") " END;",
};

// Run only while the table holds no row: a vault with taxed documents then
// fills it once, and one without any reads nothing but the empty part of the
// covering index of taxed documents (whose condition this is, word for word).
#define SOLVANTA_TAXED_FILL(which)                                                                            \
    "INSERT INTO taxed_document_totals(tenant_id, doc_type, status, payment_method, deferred, doc_count, "     \
    "grand_total, tax_total, subtotal, unsold_part) SELECT " SOLVANTA_TAXED_KEY("documents") ", COUNT(*), "    \
    "SUM(" SOLVANTA_TAXED_MILLS("documents.grand_total") "), SUM(" SOLVANTA_TAXED_MILLS("documents.tax_total") "), " \
    "SUM(" SOLVANTA_TAXED_MILLS("documents.subtotal") "), "                                                   \
    "SUM(" SOLVANTA_TAXED_MILLS(SOLVANTA_UNSOLD_PART("documents")) ") FROM documents WHERE tax_total > 0.0001 " \
    "AND " which " GROUP BY 1, 2, 3, 4, 5;"
constexpr char kTaxedTotalsBackfill[] = SOLVANTA_TAXED_FILL("NOT EXISTS (SELECT 1 FROM taxed_document_totals)");
// The totals of one business (and of none) made again, once its own are emptied.
constexpr char kTaxedTotalsRefill[] = SOLVANTA_TAXED_FILL("documents.tenant_id IN (?1, '')");
// Whether a document counts and its part, over the row as "documents".
constexpr char kTaxedTotalsPart[] = SOLVANTA_TAXED_KEPT("documents") ", " SOLVANTA_TAXED_PART("documents");
constexpr char kTaxedTotalsColumns[] = SOLVANTA_TAXED_COLUMNS_ADDED;

#undef SOLVANTA_TAXED_FILL

#undef SOLVANTA_TAXED_KEY
#undef SOLVANTA_TAXED_MATCH
#undef SOLVANTA_TAXED_MILLS
#undef SOLVANTA_TAXED_ADD
#undef SOLVANTA_TAXED_COLUMNS_ADDED
#undef SOLVANTA_TAXED_KEPT
#undef SOLVANTA_TAXED_PART
#undef SOLVANTA_TAXED_TAKE
#undef SOLVANTA_TAXED_COLUMNS

} // namespace

RunningTotalsTable taxedTakingsTotalsTable()
{
    return {"taxed_document_totals", kTaxedTotals, kTaxedTotalsRefill, kTaxedTotalsColumns, 5, kTaxedTotalsPart};
}

bool ensureTaxedTakingsTotals(sqlite3 *db, QString *error)
{
    {
        // Totals an older build kept lack the part no sales figure counts:
        // table and triggers go, and are made again from the documents.
        SqlStatement current(db, "SELECT unsold_part FROM taxed_document_totals LIMIT 0;");
        if (!current.isValid()) {
            for (const char *drop : {"DROP TRIGGER IF EXISTS taxed_document_totals_insert;",
                                     "DROP TRIGGER IF EXISTS taxed_document_totals_delete;",
                                     "DROP TRIGGER IF EXISTS taxed_document_totals_update_old;",
                                     "DROP TRIGGER IF EXISTS taxed_document_totals_update_new;",
                                     "DROP TABLE IF EXISTS taxed_document_totals;"})
                if (!execSql(db, drop, error)) return false;
        }
    }
    for (const char *sql : kTaxedTotals)
        if (!execSql(db, sql, error)) return false;
    // Made again from the documents when empty; a shop without taxed ones
    // has nothing to make, and the open then writes nothing.
    SqlStatement filled(db,
                        "SELECT EXISTS (SELECT 1 FROM taxed_document_totals), "
                        "EXISTS (SELECT 1 FROM documents WHERE tax_total > 0.0001);");
    if (filled.step() != SQLITE_ROW) {
        if (error) *error = filled.errorText();
        return false;
    }
    if (filled.int64(0) == 0 && filled.int64(1) != 0) return execSql(db, kTaxedTotalsBackfill, error);
    return true;
}

} // namespace solvanta
