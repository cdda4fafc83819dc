/*
 * Runs one family's monthly billing through the vault and works out what it issued, currency by
 * currency. runMonthlyBilling picks the family's loader and billing call; runFamily notes each
 * record's last billed month, bills, loads the records again and hands both readings to addIssued,
 * which adds up the invoices of the records that moved. monthlyRunTotalsText then words the sums.
 * The first reading has to come before the billing, or no record would seem to have moved.
 */
#include "data/desks/MonthlyRuns.h"

#include "data/VaultDatabase.h"
#include "records/Documents.h"
#include "records/LineFigures.h"
#include "records/industry/FranchiseRoyaltyContract.h"
#include "records/industry/IspFiberSubscriber.h"
#include "records/industry/PropertyLeaseUnit.h"
#include "records/industry/SecurityGuardPostContract.h"

#include <QHash>
#include <QStringList>

#include <algorithm>

namespace solvanta {

namespace {

// The month each record was last billed, by id.
template <class Record> QHash<QString, QString> billedMonths(const std::vector<Record> &records)
{
    QHash<QString, QString> months;
    for (const Record &r : records)
        months.insert(r.id, r.last_billed_year_month);
    return months;
}

// The invoices of the records this run moved onto `month`, summed per currency.
template <class Record>
void addIssued(VaultDatabase &vault, const QString &tenantId, const QHash<QString, QString> &before,
               const std::vector<Record> &after, const QString &month, MonthlyRunOutcome &outcome)
{
    for (const Record &r : after) {
        // Only a record this run moved counts: for 2026-03, one that went from 2026-02 to 2026-03
        // is added, and one already on 2026-03 is not. An id absent from `before` gives an empty
        // month there, so it counts as moved.
        if (r.last_billed_year_month != month || before.value(r.id) == month || r.last_invoice_doc_number.isEmpty())
            continue;
        FinancialDocument invoice;
        // An invoice that cannot be found adds nothing to the totals, while the count in
        // outcome.invoices stays as the billing gave it.
        if (!vault.findDocumentByNumber(tenantId, r.last_invoice_doc_number, &invoice)) continue;
        const QString currency = invoice.currency.isEmpty() ? r.currency : invoice.currency;
        // Searching the vector keeps the currencies in the order they were first met, which a hash
        // would lose.
        auto it = std::find_if(outcome.totals.begin(), outcome.totals.end(),
                               [&](const auto &total) { return total.first == currency; });
        if (it == outcome.totals.end())
            outcome.totals.emplace_back(currency, invoice.grand_total);
        else
            it->second += invoice.grand_total;
    }
}

template <class Record, class Load, class Bill>
MonthlyRunOutcome runFamily(VaultDatabase &vault, const QString &tenantId, const QString &month, Load load, Bill bill)
{
    MonthlyRunOutcome outcome;
    const QHash<QString, QString> before = billedMonths<Record>(load());
    // This single sum may mix currencies, so it is not passed on; addIssued builds the totals per
    // currency instead.
    double billed = 0;
    outcome.ok = bill(&outcome.invoices, &billed, &outcome.error);
    if (!outcome.ok) {
        // Whatever count the call left behind is cleared, so a failed run reports no invoices.
        outcome.invoices = 0;
        return outcome;
    }
    if (outcome.invoices > 0) addIssued<Record>(vault, tenantId, before, load(), month, outcome);
    return outcome;
}

} // namespace

MonthlyRunOutcome runMonthlyBilling(VaultDatabase &vault, const QString &tenantId, MonthlyRun run,
                                    const QString &month)
{
    switch (run) {
    case MonthlyRun::RentRoll:
        return runFamily<PropertyLeaseUnit>(
            vault, tenantId, month, [&] { return vault.loadPropertyLeaseUnits(tenantId); },
            [&](int *n, double *total, QString *error) {
                return vault.billPropertyRentRoll(tenantId, month, n, total, error);
            });
    case MonthlyRun::GuardPosts:
        return runFamily<SecurityGuardPostContract>(
            vault, tenantId, month, [&] { return vault.loadSecurityGuardPostContracts(tenantId); },
            [&](int *n, double *total, QString *error) {
                return vault.billSecurityGuardPosts(tenantId, month, n, total, error);
            });
    case MonthlyRun::FranchiseRoyalties:
        return runFamily<FranchiseRoyaltyContract>(
            vault, tenantId, month, [&] { return vault.loadFranchiseRoyaltyContracts(tenantId); },
            [&](int *n, double *total, QString *error) {
                return vault.billFranchiseRoyalties(tenantId, month, n, total, error);
            });
    case MonthlyRun::FibreSubscribers:
        // No subscriber named: only the month's bandwidth is invoiced.
        return runFamily<IspFiberSubscriber>(
            vault, tenantId, month, [&] { return vault.loadIspFiberSubscribers(tenantId); },
            [&](int *n, double *total, QString *error) {
                return vault.updateIspFiberSubscribers(tenantId, month, QString(), false, n, total, error);
            });
    }
    return {};
}

QString monthlyRunTotalsText(const MonthlyRunOutcome &outcome, const QString &currency, const QLocale &locale)
{
    if (outcome.totals.empty()) return currency + QLatin1Char(' ') + locale.toString(0.0, 'f', 2);
    QStringList parts;
    // Sums are rounded only here, each to its own currency's minor unit.
    for (const auto &[code, total] : outcome.totals)
        parts << code + QLatin1Char(' ') + locale.toString(roundToMinorUnit(total, code), 'f', currencyMinorDigits(code));
    return parts.join(QStringLiteral(" + "));
}

} // namespace solvanta
