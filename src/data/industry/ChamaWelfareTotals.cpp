/*
 * Replays the ledger in one pass, updating a running pool and a map of balances entry by entry.
 * The group totals run that replay with no member picked, then add up the map. A caller that picks
 * a member must pass a key made by chamaMemberKey, since the replay compares it as given.
 */
#include "data/industry/IndustryCollections.h"

#include "data/industry/ChamaPassbook.h"
#include "records/industry/ChamaWelfareLedgerEntry.h"

#include <QMap>

namespace solvanta {

IndustryCollections::IndustryCollections(const DataContext &ctx) : m_store(ctx.collections) {}

QString chamaMemberKey(const QString &name)
{
    return name.trimmed().toLower();
}

ChamaPassbook replayChamaPassbook(const std::vector<ChamaWelfareLedgerEntry> &newestFirst, const QString &memberKey)
{
    ChamaPassbook book;
    // Stored newest first: walk from the end so that each entry meets the
    // balances as they stood when it was made.
    for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it) {
        const ChamaWelfareLedgerEntry &e = *it;
        const QString member = chamaMemberKey(e.member_name);
        const bool mine = !memberKey.isEmpty() && member == memberKey;
        if (e.entry_type == QLatin1String("share_contribution")) {
            book.pool += e.amount;
            if (mine) book.savings += e.amount;
        } else if (e.entry_type == QLatin1String("loan_disbursement")) {
            book.pool -= e.amount;
            // The fee is owed but never left the pool: an advance of 100 with a fee of 10 takes
            // 100 from the pool and adds 110 here.
            book.balances[member] += e.amount + e.interest_fee_amount;
        } else if (e.entry_type == QLatin1String("loan_repayment")) {
            book.pool += e.amount;
            double &balance = book.balances[member];
            // Cutting off at 0 on each repayment makes the order matter: 110 owed and 150 repaid
            // leaves 0, so a later 50 is owed in full.
            const double left = balance - e.amount;
            balance = left > 0 ? left : 0;
        }
    }
    if (!memberKey.isEmpty()) book.loanBalance = book.balances.value(memberKey);
    return book;
}

void IndustryCollections::chamaWelfareTotals(const QString &tenantId, double *poolCash,
                                             double *outstandingAdvances)
{
    const ChamaPassbook book = replayChamaPassbook(loadChamaWelfareLedger(tenantId), QString());
    double advances = 0;
    // ordered by member key, so the sum adds up the same way every time
    for (const double b : std::as_const(book.balances))
        advances += b;
    if (poolCash) *poolCash = book.pool > 0 ? book.pool : 0;
    if (outstandingAdvances) *outstandingAdvances = advances;
}

} // namespace solvanta
