/*
 * Stores the statutory breakdown of each salary payment, totals a month's breakdowns and records
 * their payment to the authorities. The breakdown map links the steps: an entry may name the
 * journal that booked the employer's share with the salary, and a remittance reads this to tell
 * how much of the share is already a liability. It clears that part and the staff withholdings
 * through a journal and books the rest as a paid expense. Bill, journal, audit line and remittance
 * row are written through one scope, and a month can be remitted once.
 */
#include "data/modules/StatutoryRemittances.h"

#include "data/staff/StatutoryPayroll.h"
#include "records/LedgerAccounts.h"
#include "records/PayMonth.h"

#include <algorithm>
#include <cmath>

namespace solvanta {

StatutoryRemittances::StatutoryRemittances(const DataContext &ctx, ChartOfAccounts &chartOfAccounts,
                                           ExpenseBills &expenseBills, ModuleStore &moduleStore,
                                           Payroll &payroll)
    : m_core(ctx.core), m_store(ctx.collections), m_chartOfAccounts(chartOfAccounts),
      m_expenseBills(expenseBills), m_moduleStore(moduleStore), m_payroll(payroll)
{
}

namespace {

// The payment time doubles as the creation time, and the voucher number made from this format is
// quoted in the bill, the journal memo and the audit line.
constexpr CollectionRules<StatutoryRemittance> kRemittances{.prefix = kStatutoryRemittancesPrefix,
                                                            .label = "statutory remittances",
                                                            .reference = &StatutoryRemittance::voucher_number,
                                                            .referenceFormat = "PAY-REM-%1",
                                                            .currency = &StatutoryRemittance::currency,
                                                            .createdAt = &StatutoryRemittance::paid_at,
                                                            .createOnly = true};

constexpr const char *kMetaLabel = kPayrollStatutoryMetaLabel;

// Beside a payment's stored breakdown: the journal that booked its employer
// share with the payment (a payment stored before that has none).
constexpr char kEmployerShareJournalKey[] = "employer_share_journal";

} // namespace

// Opens and commits its own scope, for callers that are not already inside a write. A blank
// payment id is accepted and stores nothing.
bool StatutoryRemittances::savePayrollStatutoryMeta(const QString &tenantId, const QString &paymentId,
                                                    const StatutoryPayrollBreakdown &breakdown,
                                                    QString *error)
{
    if (paymentId.isEmpty()) return true;
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the payroll breakdown was not saved.")))
        return false;
    // A breakdown saved again keeps the employer-share journal it was booked with.
    const ScopedCollection loaded =
        m_store.readCollectionMap(scope, kPayrollStatutoryMetaPrefix, tenantId, kMetaLabel);
    // If the payment has no entry yet, the chained lookups end in an empty string, and the entry
    // is then written without a journal key.
    const QString booked =
        loaded.map.value(paymentId).toObject().value(QLatin1String(kEmployerShareJournalKey)).toString();
    if (!writePayrollStatutoryMeta(scope, tenantId, paymentId, breakdown, booked, error)) return false;
    return scope.commit(error, QStringLiteral("The payroll breakdown could not be saved to the vault."));
}

// Works inside the caller's scope and leaves the commit to the caller, so a breakdown can be
// stored together with other writes. The entry is replaced as a whole: passing an empty journal
// number drops one stored earlier, which is why savePayrollStatutoryMeta reads it first.
bool StatutoryRemittances::writePayrollStatutoryMeta(WriteScope &scope, const QString &tenantId,
                                                     const QString &paymentId,
                                                     const StatutoryPayrollBreakdown &breakdown,
                                                     const QString &employerShareJournal, QString *error)
{
    if (paymentId.isEmpty()) return true;
    const ScopedCollection loaded =
        m_store.readCollectionMap(scope, kPayrollStatutoryMetaPrefix, tenantId, kMetaLabel);
    QJsonObject map = loaded.map;
    QJsonObject entry = writeRecord(breakdown);
    // The key is left out when there is no journal; recordStatutoryRemittance takes a missing or
    // empty value to mean that the share has not been booked.
    if (!employerShareJournal.isEmpty()) entry.insert(QLatin1String(kEmployerShareJournalKey), employerShareJournal);
    map.insert(paymentId, entry);
    return m_store.writeCollectionMap(scope, loaded, map, error);
}

// False means a blank id or no stored entry, and *breakdown is then left as it was. With a null
// breakdown the call simply tests whether an entry exists.
bool StatutoryRemittances::loadPayrollStatutoryMeta(const QString &tenantId, const QString &paymentId,
                                                    StatutoryPayrollBreakdown *breakdown)
{
    if (paymentId.isEmpty()) return false;
    const StoredCollection loaded =
        m_store.readCollectionMap(kPayrollStatutoryMetaPrefix, tenantId, kMetaLabel);
    const auto it = loaded.map.constFind(paymentId);
    if (it == loaded.map.constEnd()) return false;
    if (breakdown) *breakdown = readRecord<StatutoryPayrollBreakdown>(it->toObject());
    return true;
}

// A blank month is not refused: it totals the payments of all periods. Nothing is written, so it
// can be called for display as well as by recordStatutoryRemittance.
StatutoryRemittanceSummary StatutoryRemittances::computeStatutoryRemittanceSummary(const QString &tenantId,
                                                                                   const QString &month)
{
    const QString tenant = m_store.resolveTenantId(tenantId);
    StatutoryRemittanceSummary s;
    s.period = month.trimmed();
    s.currency = m_store.collectionCurrency();
    // One read of the map for all payments rather than one per payment.
    const StoredCollection meta = m_store.readCollectionMap(kPayrollStatutoryMetaPrefix, tenant, kMetaLabel);
    for (const PayrollPayment &p : m_payroll.listPayrollPayments(tenant)) {
        if (!s.period.isEmpty() && p.pay_period != s.period) continue;
        const StatutoryPayrollBreakdown b = storedBreakdown(meta, p);
        ++s.staff_count;
        s.gross_total += b.gross_pay;
        s.paye_total += b.paye_net;
        s.nssf_employee_total += b.nssf_employee;
        // The employer matches the employee's NSSF and housing levy, so the same figure is added
        // to both sides. PAYE and SHIF are withheld from staff with no employer part.
        s.nssf_employer_total += b.nssf_employee;
        s.shif_total += b.shif_employee;
        s.housing_levy_employee_total += b.housing_levy_employee;
        s.housing_levy_employer_total += b.housing_levy_employee;
    }
    // For PAYE 5000, NSSF 1000, SHIF 800 and housing levy 400, the withheld total is 7200, the
    // employer's part 1000 + 400 = 1400 and the amount due 8600.
    s.employee_withheld_total =
        centsOf(s.paye_total + s.nssf_employee_total + s.shif_total + s.housing_levy_employee_total);
    s.employer_contribution_total = centsOf(s.nssf_employer_total + s.housing_levy_employer_total);
    // Added from the two rounded parts, so that the parts agree with the total when a remittance
    // takes over all three.
    s.total_due = s.employee_withheld_total + s.employer_contribution_total;
    return s;
}

// A payment without a stored breakdown is worked out anew from its basic salary and allowances
// under the "KE_STATUTORY" scheme, so it still counts in the month's totals. A stored breakdown
// takes precedence, because it holds the figures saved for that payment.
StatutoryPayrollBreakdown StatutoryRemittances::storedBreakdown(const StoredCollection &meta,
                                                                const PayrollPayment &payment)
{
    const auto it = payment.id.isEmpty() ? meta.map.constEnd() : meta.map.constFind(payment.id);
    if (it != meta.map.constEnd()) return readRecord<StatutoryPayrollBreakdown>(it->toObject());
    return computeStatutoryPayroll(QStringLiteral("KE_STATUTORY"), payment.basic_salary, payment.allowances, 0);
}

std::vector<StatutoryRemittance> StatutoryRemittances::loadStatutoryRemittances(const QString &tenantId)
{
    return m_store.loadCollection(kRemittances, tenantId);
}

// Settles the month's figures first, then how much of the employer's share is already booked, and
// last writes everything in one addRecord call. The caller's remittance and bill are filled after
// success alone; *billOut stays untouched when no expense was needed.
bool StatutoryRemittances::recordStatutoryRemittance(const QString &tenantId, StatutoryRemittance &remittance,
                                                     ExpenseBill *billOut, QString *error)
{
    const QString tenant = m_store.resolveTenantId(tenantId);
    StatutoryRemittance r = remittance;
    r.year_month = r.year_month.trimmed();
    if (r.year_month.isEmpty()) r.year_month = m_core.today().toString(QStringLiteral("yyyy-MM"));
    if (!isPayMonth(r.year_month)) {
        if (error) *error = QStringLiteral("Choose the month remitted as yyyy-MM.");
        return false;
    }
    // A total given by the caller is kept, but its two parts are booked along different paths
    // below, so they must add up to it within half a cent. With 7200 withheld and 1400 from the
    // employer, 8600 passes and 8700 is refused.
    if (r.total_remitted > 0.005) {
        if (r.total_employee_withheld < 0 || r.total_employer_contribution < 0 ||
            std::abs(r.total_employee_withheld + r.total_employer_contribution - r.total_remitted) > 0.005) {
            if (error)
                *error = QStringLiteral(
                    "The amount withheld from staff and the employer's contribution must add up "
                    "to the total remitted.");
            return false;
        }
    } else {
        // Without a total, both parts are replaced by the computed ones, even if the caller had
        // filled them in.
        const StatutoryRemittanceSummary s = computeStatutoryRemittanceSummary(tenant, r.year_month);
        r.total_employee_withheld = s.employee_withheld_total;
        r.total_employer_contribution = s.employer_contribution_total;
        r.total_remitted = s.total_due;
        if (r.currency.isEmpty()) r.currency = s.currency;
    }
    // Reached when the month has no payments, or none with anything to remit.
    if (r.total_remitted <= 0.005) {
        if (error)
            *error = QStringLiteral("No statutory payroll deductions found for ") + r.year_month + u'.';
        return false;
    }
    if (r.payment_method.trimmed().isEmpty()) r.payment_method = QStringLiteral("Bank Transfer");
    // Cleared so that these references can come from nowhere but the bill and the journal written
    // below.
    r.expense_ref_number.clear();
    r.journal_number.clear();
    // The entries below post to accounts by fixed code, so the default chart is put in place
    // before the write begins.
    m_chartOfAccounts.ensureDefaultChartOfAccounts(tenant);
    // The employer's share the month's payments booked to the liability
    // already; the remittance settles that part there, and expenses only the
    // rest (a payment stored before the share was booked with it).
    double shareBooked = 0;
    {
        const StoredCollection meta = m_store.readCollectionMap(kPayrollStatutoryMetaPrefix, tenant, kMetaLabel);
        for (const PayrollPayment &p : m_payroll.listPayrollPayments(tenant)) {
            // A payment without an id cannot have an entry in the breakdown map, so it adds
            // nothing to the booked share.
            if (p.pay_period.trimmed() != r.year_month || p.id.isEmpty()) continue;
            const QJsonObject stored = meta.map.value(p.id).toObject();
            if (stored.value(QLatin1String(kEmployerShareJournalKey)).toString().isEmpty()) continue;
            shareBooked += readRecord<StatutoryPayrollBreakdown>(stored).employer_contribution;
        }
    }
    // The settled part is capped by what is being remitted. With 1400 due and 1000 booked, 1000 is
    // settled and 400 expensed; with 1600 booked, 1400 is settled and nothing is expensed.
    const double shareSettled = centsOf(std::min(std::max(shareBooked, 0.0), r.total_employer_contribution));
    const double shareExpensed = centsOf(r.total_employer_contribution - shareSettled);

    // Declared outside the callback so that the finished bill can be copied to the caller once the
    // write has succeeded.
    ExpenseBill bill;
    bool billed = false;
    const bool ok = m_moduleStore.addRecord(
        kRemittances, tenant, r,
        [&](WriteScope &scope, const QString &, StatutoryRemittance &rem,
            std::vector<StatutoryRemittance> &stored, QString *err) {
            // Allows one remittance per month. The test uses the rows supplied within the write,
            // so two desks cannot both pass it for the same month.
            for (const StatutoryRemittance &s : stored) {
                if (s.year_month.trimmed() != rem.year_month) continue;
                if (err)
                    *err = QStringLiteral("Statutory deductions for %1 were already remitted (%2).")
                               .arg(rem.year_month, s.voucher_number);
                return false;
            }
            // What was withheld from staff, and the employer's share booked
            // with the payments, settle the payroll liability; a share never
            // booked is an expense paid now. Each is booked once.
            if (shareExpensed > 0.005) {
                bill.id = VaultCore::newUuid();
                bill.tenant_id = tenant;
                bill.record_type = QStringLiteral("expense");
                bill.vendor_name =
                    QStringLiteral("Statutory Authorities (NSSF / Housing Levy Employer Match)");
                // A cost of the staff, beside their wages, paid in the
                // remittance's own method from that method's account.
                bill.expense_account_code = QStringLiteral("6200");
                bill.expense_account_name = QStringLiteral("Salaries, Wages & Employer Statutory");
                bill.payment_method = rem.payment_method;
                bill.paid_from_account_code = ledgerCodeForPaymentMethod(rem.payment_method);
                bill.status = QStringLiteral("paid");
                bill.currency = rem.currency;
                // Subtotal, total and amount paid are equal and the tax is 0, so the bill leaves
                // nothing owing.
                bill.subtotal = shareExpensed;
                bill.total_amount = shareExpensed;
                bill.amount_paid = shareExpensed;
                bill.tax_amount = 0;
                bill.expense_date = m_core.todayIso();
                bill.due_date = bill.expense_date;
                bill.notes = QStringLiteral("Employer Statutory Match (%1 · %2)")
                                 .arg(rem.voucher_number, rem.year_month);
                m_expenseBills.prepareExpenseBill(bill);
                // The bill's reference is copied to the remittance after this write; a failure
                // ends the callback before the journal is made.
                if (!m_expenseBills.writeExpenseBillRow(scope, bill, true, err)) return false;
                rem.expense_ref_number = bill.ref_number;
                billed = true;
            }
            // Skipped when the whole remittance was expensed above, as there is then no liability
            // to clear.
            if (rem.total_employee_withheld > 0.005 || shareSettled > 0.005) {
                JournalEntry entry;
                entry.tenant_id = tenant;
                entry.entry_date = m_core.todayIso();
                entry.memo =
                    QStringLiteral("Statutory Payroll Remittance %1 (%2 · PRN %3)")
                        .arg(rem.voucher_number, rem.year_month,
                             rem.kra_prn_ref.trimmed().isEmpty() ? QStringLiteral("Filed") : rem.kra_prn_ref);
                entry.source = QStringLiteral("manual");
                entry.created_at = rem.paid_at;
                // The salary payments put the withholdings and the employer's
                // share on 2200; paying the authorities clears them there,
                // the share from the account of the remittance's method.
                const double withheld = std::max(rem.total_employee_withheld, 0.0);
                // One debit covers both cleared parts: 7200 withheld and 1000 of settled share
                // take 8200 off the liability. The credits below must come to the same sum.
                entry.lines = {journalLine(QStringLiteral("2200"),
                                           QStringLiteral("Payroll Statutory & Tax Liabilities"),
                                           withheld + shareSettled, 0, entry.memo)};
                const QString shareFrom = ledgerCodeForPaymentMethod(rem.payment_method);
                // The withheld part is credited to 1010 whatever the method. If the share comes
                // from there too, or there is none, a single credit of 8200 does; otherwise 7200
                // goes to 1010 and 1000 to the method's own account.
                if (shareFrom == QLatin1String("1010") || shareSettled <= 0.005) {
                    entry.lines.append(journalLine(QStringLiteral("1010"), QStringLiteral("Business Bank Account"), 0,
                                                   withheld + shareSettled, entry.memo));
                } else {
                    if (withheld > 0.005)
                        entry.lines.append(journalLine(QStringLiteral("1010"), QStringLiteral("Business Bank Account"),
                                                       0, withheld, entry.memo));
                    // This name stays in use if the chart lists no account with that code, so the
                    // line is not left unnamed.
                    QString shareFromName = QStringLiteral("Payment Account");
                    for (const LedgerAccount &a : m_chartOfAccounts.listLedgerAccounts(tenant, false))
                        if (a.code == shareFrom) shareFromName = a.name;
                    entry.lines.append(journalLine(shareFrom, shareFromName, 0, shareSettled, entry.memo));
                }
                if (!m_moduleStore.writeModuleJournal(scope, entry, err)) return false;
                // The entry number is taken over after the journal is written, which links the
                // stored remittance to it.
                rem.journal_number = entry.entry_number;
            }
            const QString summary = QStringLiteral("Remitted %1 for %2 (%3 %4)")
                                        .arg(rem.voucher_number, rem.year_month, rem.currency,
                                             QString::number(rem.total_remitted, 'f', 2));
            // The audit line belongs to the same write: if it cannot be added, the bill, the
            // journal and the remittance are given up with it.
            if (!scope.appendAudit(tenant, QStringLiteral("statutory_remittance"), QStringLiteral("info"),
                                   summary)) {
                if (err) *err = QStringLiteral("The remittance could not be written to the audit log.");
                return false;
            }
            return true;
        },
        error);
    if (!ok) return false;
    remittance = r;
    if (billed && billOut) *billOut = bill;
    return true;
}

} // namespace solvanta
