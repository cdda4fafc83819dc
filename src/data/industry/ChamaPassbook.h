// The chama passbook replayed: what the pool holds and where each member
// stands, from the stored entries walked oldest first. The group totals of the
// staff page and the check of a new advance read the passbook the same way.
#pragma once

#include <QMap>
#include <QString>

#include <vector>

namespace solvanta {

struct ChamaWelfareLedgerEntry;

struct ChamaPassbook {
    double pool = 0;        // contributions and repayments in, advances out (may run below 0)
    double savings = 0;     // the member's contributions
    double loanBalance = 0; // the member's advances with their fees, less repayments, never below 0
    QMap<QString, double> balances; // every member's outstanding advances, by member key
};

// A member is told apart by the trimmed, lower-cased name.
QString chamaMemberKey(const QString &name);
// `newestFirst` as the list is stored; `memberKey` picks the member whose
// savings and balance are kept (empty: none). Entries of another type are
// passed over.
ChamaPassbook replayChamaPassbook(const std::vector<ChamaWelfareLedgerEntry> &newestFirst,
                                  const QString &memberKey);

} // namespace solvanta
