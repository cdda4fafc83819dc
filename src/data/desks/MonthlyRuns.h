// The month's billing runs of the documents desks (the rent roll, guard
// posts, franchise royalties and fibre subscribers): the workflow's run for
// the month, and what it issued told per currency, since one run may invoice
// shillings and Uganda shillings alike and a single sum of both means nothing.
#pragma once

#include <QLocale>
#include <QString>

#include <utility>
#include <vector>

namespace solvanta {

class VaultDatabase;

enum class MonthlyRun { RentRoll, GuardPosts, FranchiseRoyalties, FibreSubscribers };

struct MonthlyRunOutcome {
    bool ok = false;
    QString error;
    int invoices = 0;
    // Currency and the sum of that currency's invoices of this run, in the
    // order the currencies first appear.
    std::vector<std::pair<QString, double>> totals;
};

// Bills every record of the family not yet billed for `month` ("yyyy-MM"),
// in the workflow's one transaction.
MonthlyRunOutcome runMonthlyBilling(VaultDatabase &vault, const QString &tenantId, MonthlyRun run,
                                    const QString &month);

// "KES 120,000.00 + UGX 300,000", each at its currency's minor unit; with
// nothing issued, `currency` and zero.
QString monthlyRunTotalsText(const MonthlyRunOutcome &outcome, const QString &currency, const QLocale &locale);

} // namespace solvanta
