// Steps of SQLite statements on this thread that ended in an error rather
// than a row or the end of the rows, and statements that could not be
// prepared for a reason other than their SQL (a page that could not be
// read, a busy or damaged file). A list read that meets one returns a
// shorter list, not an error, so a reader that must never take a short list
// for the whole one (a backup) compares this count before and after it reads.
#pragma once

#include <QtGlobal>

struct sqlite3;

namespace solvanta {

quint64 failedSqlStepsOnThisThread();

// Whether the last failure on `db` is the disk's or the connection's, not
// the row's (or SQLite gave up the open transaction): a writer must then roll
// back whole rather than go on without that row.
bool isStorageFailure(sqlite3 *db);

} // namespace solvanta
