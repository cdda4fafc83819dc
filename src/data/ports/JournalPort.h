// What another domain may ask of the ledger: the next reference of a series,
// and a journal checked and written in the caller's own write scope. Journals
// implements it; a domain that posts journals depends on this, not on Journals.
#pragma once

#include "records/Accounting.h"

#include <QString>

namespace solvanta {

class WriteScope;

class JournalPort {
public:
    virtual ~JournalPort() = default;
    virtual QString nextLedgerReference(const QString &tenantId, const QString &prefix) = 0;

    virtual bool prepareJournalEntry(JournalEntry &entry, QString *error) = 0;
    virtual bool writeJournalRow(WriteScope &scope, const JournalEntry &entry, bool enqueue,
                                 QString *error) = 0;
};

} // namespace solvanta
