// The sales of a stretch of time as the books post them (bookSalesPart), as
// every figure of the day and the month reads them: the cards of the
// overview, its seven-day chart and the snapshot the shop's other screens
// take. The quarters of an hour the triggers keep
// answer the inside of the stretch; only its first and last quarter, and the
// rare document stamped in another form, are read from the documents.
#pragma once

#include <QString>

#include <vector>

namespace solvanta {

class TableReads;

struct TakingsSum {
    double total = 0; // sales less credit notes, gross of tax
};

// Takings of the documents stamped in the program's own UTC form whose
// stamp, as text, is at or after `from` and before `until` (empty: no end).
// Both bounds are stamps of that form ("yyyy-MM-ddTHH:mm:ss[.zzz]Z").
TakingsSum plainStampTakings(const TableReads &reads, const QString &tenantId, const QString &from,
                             const QString &until);

// The takings stamped in any other form at or after `from` (as text).
struct OtherStampTaking {
    QString created_at;
    double grand_total = 0; // its part of the sales: negative for a credit note
};
std::vector<OtherStampTaking> otherStampTakings(const TableReads &reads, const QString &tenantId,
                                                const QString &from);

// Every taking whose stamp, as text, is at or after `from` and before
// `until` (empty: no end), whatever its form.
TakingsSum takingsBetween(const TableReads &reads, const QString &tenantId, const QString &from,
                          const QString &until);

} // namespace solvanta
