/*
 * Books a supplier's bill at one exchange rate and pays it at another, posting a balanced journal
 * for both steps. Saving opens the bill and credits the payable; settling debits that payable by
 * the same booked value, credits the bank with the value at the new rate and puts the gap on a
 * gain or loss line. Both work inside a ModuleStore callback, which gets the write scope and the
 * record, so the journal and the bill's changed fields belong to one operation.
 */
#include "data/modules/ForeignVendorBills.h"

#include <cmath>

namespace solvanta {

ForeignVendorBills::ForeignVendorBills(const DataContext &ctx, ChartOfAccounts &chartOfAccounts,
                                       ModuleStore &moduleStore)
    : m_core(ctx.core), m_store(ctx.collections), m_chartOfAccounts(chartOfAccounts),
      m_moduleStore(moduleStore)
{
}

namespace {

constexpr CollectionRules<ForeignVendorBill> kBills{.prefix = kForeignVendorBillsPrefix,
                                                    .label = "foreign vendor bills",
                                                    .reference = &ForeignVendorBill::ref_number,
                                                    .referenceFormat = "FX-SET-%1",
                                                    .currency = &ForeignVendorBill::base_currency,
                                                    .createdAt = &ForeignVendorBill::created_at,
                                                    .createOnly = true};

// Booking and settlement both take the account name from here, so the two sides of a bill's
// payable read alike. The account code is 2000 for every currency.
QString payableName(const ForeignVendorBill &b)
{
    return QStringLiteral("Foreign Accounts Payable (") + b.foreign_currency + QStringLiteral(")");
}

// The base-currency value of the bill at a rate, to the cent as the journal
// stores it; booked and settled values in cents make the gain or loss line
// carry every cent of the difference, so the settlement always balances.
double baseValue(const ForeignVendorBill &b, double rate)
{
    return centsOf(b.foreign_amount * rate);
}

} // namespace

std::vector<ForeignVendorBill> ForeignVendorBills::loadForeignVendorBills(const QString &tenantId)
{
    return m_store.loadCollection(kBills, tenantId);
}

bool ForeignVendorBills::saveForeignVendorBill(const QString &tenantId, ForeignVendorBill &bill,
                                               QString *error)
{
    // Written as !(x > 0) so that a NaN amount or rate is refused together with zero and negative
    // ones.
    if (bill.supplier_name.trimmed().isEmpty() || !(bill.foreign_amount > 0) ||
        !(bill.booking_spot_rate > 0)) {
        if (error)
            *error = QStringLiteral("Enter supplier name, foreign invoice amount, and booking spot FX rate.");
        return false;
    }
    m_chartOfAccounts.ensureDefaultChartOfAccounts(m_store.resolveTenantId(tenantId));
    return m_moduleStore.addRecord(
        kBills, tenantId, bill,
        [&](WriteScope &scope, const QString &tenant, ForeignVendorBill &b, std::vector<ForeignVendorBill> &,
            QString *err) {
            // A new bill starts open whatever the caller passed in: settlement fields and journal
            // numbers are reset. The settlement rate begins equal to the booking rate, which
            // stands for no exchange difference yet.
            b.settlement_spot_rate = b.booking_spot_rate;
            b.status = QStringLiteral("open_payable");
            b.booking_journal_number.clear();
            b.settlement_journal_number.clear();
            b.settled_at.clear();
            const double booked = baseValue(b, b.booking_spot_rate);
            JournalEntry entry;
            entry.tenant_id = tenant;
            entry.entry_date = m_core.todayIso();
            entry.memo = QStringLiteral("Foreign Vendor Bill %1 (%2 %3 @ %4 %5)")
                             .arg(b.ref_number, b.foreign_currency, QString::number(b.foreign_amount, 'f', 2),
                                  QString::number(b.booking_spot_rate, 'f', 4), b.base_currency);
            entry.source = QStringLiteral("manual");
            entry.created_at = b.created_at;
            // A bill of 1000 at 1.25 debits 5000 and credits 2000 with 1250.00 in base currency.
            entry.lines = {journalLine(QStringLiteral("5000"),
                                       QStringLiteral("Foreign Purchases / Cost of Sales"), booked, 0,
                                       entry.memo),
                           journalLine(QStringLiteral("2000"), payableName(b), 0, booked, entry.memo)};
            if (!m_moduleStore.writeModuleJournal(scope, entry, err)) return false;
            // The entry is given no number in this callback, so the number can be read only after
            // writeModuleJournal has succeeded.
            b.booking_journal_number = entry.entry_number;
            return true;
        },
        error);
}

// Settles the whole bill at once; there is no part payment. The bill's state is checked and
// changed within actOnRecord, on the record it supplies, not on a copy held by the caller.
bool ForeignVendorBills::settleForeignVendorBill(const QString &tenantId, const QString &billId,
                                                 double spotRate, ForeignVendorBill *settled, QString *error)
{
    if (!(spotRate > 0)) {
        if (error) *error = QStringLiteral("Enter a positive settlement-date FX spot rate.");
        return false;
    }
    m_chartOfAccounts.ensureDefaultChartOfAccounts(m_store.resolveTenantId(tenantId));
    ForeignVendorBill result;
    const bool ok = m_moduleStore.actOnRecord(
        kBills, tenantId, billId, QStringLiteral("Foreign vendor bill not found."),
        [&](WriteScope &scope, const QString &tenant, ForeignVendorBill &b, std::vector<ForeignVendorBill> &,
            QString *err) {
            // Stops a second payment of the same bill, which would clear the payable and credit
            // the bank twice.
            if (b.status == QLatin1String("settled")) {
                if (err) *err = QStringLiteral("Foreign vendor bill is already settled.");
                return false;
            }
            b.settlement_spot_rate = spotRate;
            b.status = QStringLiteral("settled");
            b.settled_at = m_core.nowIso();
            const double booked = baseValue(b, b.booking_spot_rate);
            const double paid = baseValue(b, spotRate);
            // Rounded again because subtracting two cent values can leave binary noise; without it
            // a tiny remainder could add a gain or loss line of nothing.
            const double difference = centsOf(booked - paid);

            JournalEntry entry;
            entry.tenant_id = tenant;
            entry.entry_date = m_core.todayIso();
            entry.memo =
                QStringLiteral("FX Bill Settlement %1 (%2 %3 settled @ %4 vs booked @ %5)")
                    .arg(b.ref_number, b.foreign_currency, QString::number(b.foreign_amount, 'f', 2),
                         QString::number(spotRate, 'f', 4), QString::number(b.booking_spot_rate, 'f', 4));
            entry.source = QStringLiteral("manual");
            entry.created_at = b.settled_at;
            // Clears the payable at the booked value, not the paid one, so that nothing stays open
            // on it. For 1000 booked at 1.25 and settled at 1.20, 2000 is debited 1250 and the
            // bank credited 1200.
            entry.lines = {journalLine(QStringLiteral("2000"), payableName(b), booked, 0, entry.memo),
                           journalLine(QStringLiteral("1010"),
                                       QStringLiteral("Business Bank Account (FX Wire)"), 0, paid,
                                       entry.memo)};
            // Paying less than was booked is a gain: 1250 against 1200 credits 4900 with 50. At
            // 1.30 the bank pays 1300, so 6800 is debited 50, with the sign turned to keep the
            // debit positive. Equal cent values need no third line.
            if (difference > 0)
                entry.lines.append(journalLine(QStringLiteral("4900"),
                                               QStringLiteral("Realized Foreign Exchange Gain"), 0,
                                               difference, entry.memo));
            else if (difference < 0)
                entry.lines.append(journalLine(QStringLiteral("6800"),
                                               QStringLiteral("Realized Foreign Exchange Loss"), -difference,
                                               0, entry.memo));
            if (!m_moduleStore.writeModuleJournal(scope, entry, err)) return false;
            b.settlement_journal_number = entry.entry_number;
            result = b;
            return true;
        },
        error);
    // The caller's bill is filled only when the whole action succeeded, as the callback may finish
    // before a later step fails.
    if (ok && settled) *settled = result;
    return ok;
}

} // namespace solvanta
