// The sales of every quarter of an hour, kept by the documents' own
// triggers: the overview's cards and chart add up a month from a few thousand
// rows here, however many documents the month holds.
//
// The sales are the books' (SOLVANTA_BOOK_SALES_PART): sales less the
// deposits they hold, credit notes taken away; no purchase paper, wallet
// top-up, void or deferred document. Only documents stamped in the program's own UTC form
// ("yyyy-MM-ddTHH:mm:ssZ", with or without milliseconds) are kept here, under
// their stamp's first 14 characters and the quarter of the hour (so
// "2026-12-01T21:37:05.000Z" under "2026-12-01T21:2"); a stamp of any other
// form is read from its row.
#pragma once

#include <QString>

struct sqlite3;

namespace solvanta {

// The SQL condition, over a documents row's columns (given as "NEW", "OLD" or
// "documents"), that holds for a stamp of the program's own UTC form.
#define SOLVANTA_PLAIN_STAMP(row)                                                                              \
    "(" row ".created_at GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]T[0-9][0-9]:[0-9][0-9]:[0-9][0-9]Z' OR " \
    row ".created_at GLOB "                                                                                    \
    "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]T[0-9][0-9]:[0-9][0-9]:[0-9][0-9].[0-9][0-9][0-9]Z')"

// Creates the table and the triggers that keep it in the transaction of every
// write to `documents`, and the index of the documents stamped in another
// form; a vault made before the table existed fills it once from its
// documents, in one step with its creation. Called with the vault lock held,
// after the documents table exists.
bool ensureTakingsQuarters(sqlite3 *db, QString *error);

// The key of the quarter of an hour a plain stamp falls in, and the first and
// the last-plus-one stamp text of that quarter ("2026-12-01T21:15",
// "2026-12-01T21:30"; the last quarter of an hour ends at ":60").
QString takingsQuarterKey(const QString &plainStamp);
QString takingsQuarterStart(const QString &plainStamp);
QString takingsQuarterEnd(const QString &plainStamp);

} // namespace solvanta
