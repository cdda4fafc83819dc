// The running totals the documents' own triggers keep beside them
// (document_totals, taxed_document_totals, sales_quarters), each as its
// schema file declares it: the statements that make its table, triggers and
// indexes when missing, and the one that fills it from the documents.
//
// A write of a great many documents in one transaction (a restore) sets
// the triggers aside, writes the documents bare, and then makes the totals
// of the business again from its documents in one pass, triggers back in
// place. Both are DDL inside the caller's transaction: a rollback puts the
// triggers and the totals back as they were.
#pragma once

#include <QString>

#include <span>

struct sqlite3;

namespace solvanta {

struct RunningTotalsTable {
    const char *table;
    // Its table (when made with IF NOT EXISTS), triggers and indexes, each
    // made only when missing.
    std::span<const char *const> schema;
    // Fills the table with the totals of one business's documents
    // (?1, and those of no business), over the rows it holds none of.
    const char *refill;
};

RunningTotalsTable documentTotalsTable();      // VaultSchema.cpp
RunningTotalsTable taxedTakingsTotalsTable();  // TaxedTakingsTotals.cpp
RunningTotalsTable takingsQuartersTable();     // TakingsQuarters.cpp

// Drops every running total an older build kept by an older rule of what a
// sale is (its stored trigger reads none of the columns the rule reads now):
// its table and triggers go, and the schema makes them again from the
// documents, once, on the first open by this build.
bool dropTotalsOfAnOlderRule(sqlite3 *db, QString *error);

// Drops the documents' triggers of every running total. The caller then
// writes the documents of one business (and of none) only, and calls
// rebuildRunningTotals for it in the same transaction.
bool suspendRunningTotals(sqlite3 *db, QString *error);

// Empties the totals of `tenantId` (and of no business), fills them from the
// documents and makes the triggers again.
bool rebuildRunningTotals(sqlite3 *db, const QString &tenantId, QString *error);

} // namespace solvanta
