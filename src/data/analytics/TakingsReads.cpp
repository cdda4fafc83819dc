#include "data/analytics/TakingsReads.h"

#include "data/analytics/KpiBreakdowns.h"
#include "data/tables/TableReads.h"
#include "vault/BookSalesSql.h"
#include "vault/TakingsQuarters.h"

namespace solvanta {

namespace {

// Takings of plain stamps from `from` to `until` (texts) within one quarter,
// read from their rows through the (tenant, date) index.
void addRows(const TableReads &reads, const QString &tenantId, const QString &from, const QString &until,
             TakingsSum *sum)
{
    if (!(from < until)) return;
    ReadQuery q(reads, QStringLiteral("SELECT TOTAL(" SOLVANTA_BOOK_SALES_PART("documents") ") FROM documents "
                                      "WHERE tenant_id = ?1 AND created_at >= ?2 AND created_at < ?3 AND %1 AND "
                                      SOLVANTA_PLAIN_STAMP("documents") ";")
                           .arg(KpiBreakdowns::bookSalesCondition()));
    q.bind(1, tenantId);
    q.bind(2, from);
    q.bind(3, until);
    if (q.next()) sum->total += q.real(0);
}

} // namespace

TakingsSum plainStampTakings(const TableReads &reads, const QString &tenantId, const QString &from,
                             const QString &until)
{
    TakingsSum sum;
    if (tenantId.isEmpty() || (!until.isEmpty() && !(from < until))) return sum;
    const QString firstKey = takingsQuarterKey(from);
    const QString lastKey = until.isEmpty() ? QString() : takingsQuarterKey(until);
    // The quarters wholly inside, from the kept totals; a stamp of the
    // program's form whose month or day is none ("2026-13-45…") is no date.
    {
        ReadQuery q(reads, until.isEmpty() ? QStringLiteral("SELECT TOTAL(sales_total) FROM sales_quarters "
                                                            "WHERE tenant_id = ?1 AND quarter > ?2 AND "
                                                            "substr(quarter, 6, 2) BETWEEN '01' AND '12' AND "
                                                            "substr(quarter, 9, 2) BETWEEN '01' AND '31';")
                                           : QStringLiteral("SELECT TOTAL(sales_total) FROM sales_quarters "
                                                            "WHERE tenant_id = ?1 AND quarter > ?2 AND quarter < ?3;"));
        q.bind(1, tenantId);
        q.bind(2, firstKey);
        if (!until.isEmpty()) q.bind(3, lastKey);
        if (q.next()) sum.total += q.real(0) / 1000.0;
    }
    // The first quarter from `from` on, and the last one up to `until`.
    const QString firstEnd = takingsQuarterEnd(from);
    if (until.isEmpty() || lastKey != firstKey) {
        addRows(reads, tenantId, from, firstEnd, &sum);
        if (!until.isEmpty()) addRows(reads, tenantId, takingsQuarterStart(until), until, &sum);
    } else {
        addRows(reads, tenantId, from, until, &sum);
    }
    return sum;
}

std::vector<OtherStampTaking> otherStampTakings(const TableReads &reads, const QString &tenantId,
                                                const QString &from)
{
    std::vector<OtherStampTaking> rows;
    if (tenantId.isEmpty()) return rows;
    // Through the index of other stamps (its condition word for word): the
    // (tenant, kind, date) index would walk every taking of the stretch.
    ReadQuery q(reads, QStringLiteral("SELECT created_at, " SOLVANTA_BOOK_SALES_PART("documents") " FROM documents INDEXED BY "
                                      "idx_docs_other_stamps WHERE "
                                      "tenant_id = ?1 AND NOT " SOLVANTA_PLAIN_STAMP("documents") " AND "
                                      "created_at >= ?2 AND %1;")
                           .arg(KpiBreakdowns::bookSalesCondition()));
    q.bind(1, tenantId);
    q.bind(2, from);
    while (q.next())
        rows.push_back({q.text(0), q.real(1)});
    return rows;
}

TakingsSum takingsBetween(const TableReads &reads, const QString &tenantId, const QString &from,
                          const QString &until)
{
    TakingsSum sum = plainStampTakings(reads, tenantId, from, until);
    for (const OtherStampTaking &row : otherStampTakings(reads, tenantId, from)) {
        if (!until.isEmpty() && !(row.created_at < until)) continue;
        sum.total += row.grand_total;
    }
    return sum;
}

} // namespace solvanta
