// Shared numbering of every numbered series (documents, journals, bills, Z
// reports, transfers, goods received, module references): the next number of
// a series is one more than the highest sequence the tenant has already used
// with the same prefix. Counting rows would repeat a number after a deletion,
// or when two kinds share one prefix; the highest used sequence never does.
//
// A number reads "<PREFIX>-<anything>-<digits>" (or "<PREFIX>-<digits>"); its
// series is the text before the first '-', its sequence the trailing digits.
// Sequences are compared as integers, so INV-...-10000 follows INV-...-9999
// even though it sorts before it as text.
//
// For a table, highestSequence() asks SQLite with two expressions on the
// number column. An index over (tenant_id, seriesExpr, sequenceExpr) turns the
// question into one index probe instead of a scan of the tenant's numbers;
// create it with sequenceIndexSql() text (the vault schema carries the one for
// documents; copy the same expression form for another table).
#pragma once

#include <QString>
#include <QStringList>

struct sqlite3;

namespace solvanta {

// Trailing decimal digits of a number as an integer; 0 when there are none,
// or when they exceed the series' range (kNumberSequenceLimit): such a number
// was not made by this program and numbering passes over it.
qint64 trailingSequence(const QString &number);

// Text before the first '-'; the whole text when there is none.
QString numberSeries(const QString &number);

// Decimal text padded on the left with '0' to at least `width` digits
// (never cut: 10000 stays 10000).
QString padSequence(qint64 sequence, int width = 4);

// SQL expressions over a number column (a code constant, never outside input):
// the series (text before the first '-') and the sequence (trailing digits).
QString seriesExpr(const char *column);
QString sequenceExpr(const char *column);

// "CREATE INDEX IF NOT EXISTS <name> ON <table>(tenant_id, series, sequence);"
QString sequenceIndexSql(const char *indexName, const char *table, const char *column);

// Highest sequence among the tenant's numbers of `prefix` in table.column
// (0 when there is none). `table` and `column` are code constants; the tenant
// and the prefix are bound values. The caller holds the vault mutex. *ok is
// false when the query could not run (closed vault, missing table).
qint64 highestSequence(sqlite3 *db, const char *table, const char *column, const QString &tenantId,
                       const QString &prefix, bool *ok = nullptr);

// The same rule over numbers held in memory (collections): the highest
// sequence among the numbers that start with `stem` (for example "TRF-" or
// "AMC-") followed by a digit; 0 when none does. A number of a longer prefix
// that shares the stem ("TRF-IN-0009" under "TRF-") is another series.
qint64 highestSequenceIn(const QStringList &numbers, const QString &stem);

} // namespace solvanta
