// The running totals of the documents that carry tax, beside the documents'
// own running totals: the tax breakdown's tiles read a handful of rows here
// instead of every taxed document of the business.
#pragma once

#include <QString>

struct sqlite3;

namespace solvanta {

// Creates the table and the triggers that keep it in the transaction of every
// write to `documents`, and fills it from the documents when it holds nothing
// (a vault made before it existed). Called with the vault lock held, after
// the documents table and its covering index of taxed takings exist.
bool ensureTaxedTakingsTotals(sqlite3 *db, QString *error);

} // namespace solvanta
