// The record of numbers already handed out (see IssuedNumbers.cpp): the
// steps the rest of the core and the restore take part in.
#pragma once

#include <QString>

namespace solvanta {

class VaultCore;

// After the vault took rows from elsewhere (a backup restored): the database
// may no longer hold every number handed out, so an unclean end from here on
// starts above the numbers reserved so far, never below.
void holdIssuedNumbers(VaultCore &vault);

// The core's own hooks into the record, under the vault's mutex.
struct IssuedNumberHook {
    // From the trigger: a number written inside the open transaction.
    static void note(VaultCore *vault, const QString &tenantId, const QString &series, qint64 sequence);
    // A number for the record at the commit; false when it is none.
    static bool notePending(VaultCore &vault, const QString &tenantId, const QString &series, qint64 sequence);
    // Inside the root scope, before its commit: the marks of the numbers
    // noted in it by hand (a trigger raised the others' with their rows), so
    // the database holds every number it commits.
    static bool recordPendingMarks(VaultCore &vault);
    // At the open, once the schema is in place: numbering goes on from the
    // database's marks after an unclean end, or holds the reserve when the
    // file was recovered or made anew.
    static void followCommittedNumbers(VaultCore &vault);
    static void hold(VaultCore &vault);
    // At the open: whether the database file was missing and is made anew.
    static void noteDatabaseMissing(VaultCore &vault, bool missing);
};

} // namespace solvanta
