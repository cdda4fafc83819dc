#include "data/industry/IndustryCollections.h"

#include "records/industry/ChamaWelfareLedgerEntry.h"

#include <QMap>

namespace solvanta {

IndustryCollections::IndustryCollections(const DataContext &ctx) : m_store(ctx.collections) {}

void IndustryCollections::chamaWelfareTotals(const QString &tenantId, double *poolCash,
                                             double *outstandingAdvances)
{
    const std::vector<ChamaWelfareLedgerEntry> ledger = loadChamaWelfareLedger(tenantId);
    double pool = 0;
    QMap<QString, double> balances; // ordered by member key, so the sum adds up the same way every time
    // Stored newest first: walk from the end so that each entry meets the
    // balances as they stood when it was made.
    for (auto it = ledger.rbegin(); it != ledger.rend(); ++it) {
        const ChamaWelfareLedgerEntry &e = *it;
        const QString member = e.member_name.trimmed().toLower();
        if (e.entry_type == QLatin1String("share_contribution")) {
            pool += e.amount;
        } else if (e.entry_type == QLatin1String("loan_disbursement")) {
            pool -= e.amount;
            balances[member] += e.amount + e.interest_fee_amount;
        } else if (e.entry_type == QLatin1String("loan_repayment")) {
            pool += e.amount;
            double &balance = balances[member];
            const double left = balance - e.amount;
            balance = left > 0 ? left : 0;
        }
    }
    double advances = 0;
    for (const double b : std::as_const(balances))
        advances += b;
    if (poolCash) *poolCash = pool > 0 ? pool : 0;
    if (outstandingAdvances) *outstandingAdvances = advances;
}

} // namespace solvanta
