/*
 * Records commissions owed to outside agents and pays them out. A saved referral starts as unpaid;
 * paying it reads the stored list, works out gross, withholding and net, and writes a paid expense
 * bill for the net. Any tax withheld gets its own journal entry, and the referral is then marked
 * paid with the bill's number. The bill, the journal entry and the updated list share one write
 * scope, so an early return leaves the commit undone. Rates are checked both on saving and on
 * paying.
 */
#include "data/modules/ReferralPayouts.h"

#include "records/LedgerAccounts.h"
#include "records/ValueBounds.h"

#include <algorithm>

namespace solvanta {

ReferralPayouts::ReferralPayouts(const DataContext &ctx, ChartOfAccounts &chartOfAccounts,
                                 ExpenseBills &expenseBills, Journals &journals)
    : m_core(ctx.core), m_store(ctx.collections), m_chartOfAccounts(chartOfAccounts),
      m_expenseBills(expenseBills), m_journals(journals)
{
}

namespace {

constexpr CollectionRules<ExternalReferralPayout> kReferrals{.prefix = kExternalReferralPayoutsPrefix,
                                                             .label = "referral payouts",
                                                             .reference =
                                                                 &ExternalReferralPayout::referral_number,
                                                             .referenceFormat = "AGT-%1",
                                                             .currency = &ExternalReferralPayout::currency,
                                                             .createdAt = &ExternalReferralPayout::created_at,
                                                             .createOnly = true};

constexpr char kCommissionsCode[] = "6200";
constexpr char kCommissionsName[] = "External Referral & Agency Commissions";
constexpr char kWithholdingCode[] = "2150";
constexpr char kWithholdingName[] = "Withholding Tax Payable";

// A commission is a share of the sale, and the tax withheld a share of the
// commission: each a number from 0 to all of it (NaN passes every comparison).
QString rateRefusal(const ExternalReferralPayout &r)
{
    // An empty string means both rates are accepted. The withholding rate is looked at only when
    // the commission rate has passed, so the user sees one refusal at a time.
    QString refusal = valueRefusal(QStringLiteral("Commission rate"), r.commission_percent, ValueRange::Percent);
    if (refusal.isEmpty())
        refusal = valueRefusal(QStringLiteral("Withholding rate"), r.withholding_tax_percent, ValueRange::Percent);
    return refusal;
}

} // namespace

ReferralFigures referralFigures(const ExternalReferralPayout &r)
{
    ReferralFigures f;
    // A sale of 200000 at 5% gives a gross commission of 10000; withholding 5% of that is 500,
    // leaving a net of 9500.
    f.gross = r.commission_percent / 100.0 * r.referred_sale_amount;
    f.withholding = f.gross * r.withholding_tax_percent / 100.0;
    f.net = std::max(0.0, f.gross - f.withholding);
    return f;
}

std::vector<ExternalReferralPayout> ReferralPayouts::loadExternalReferralPayouts(const QString &tenantId)
{
    return m_store.loadCollection(kReferrals, tenantId);
}

bool ReferralPayouts::saveExternalReferralPayout(const QString &tenantId, ExternalReferralPayout &referral,
                                                 QString *error)
{
    // A commission rate of 0 is within the percent range checked next, so it has to be refused
    // here.
    if (referral.agent_name.trimmed().isEmpty() || referral.referred_sale_amount <= 0 ||
        referral.commission_percent <= 0) {
        if (error) *error = QStringLiteral("Enter the agent, the referred sale and a commission above 0.");
        return false;
    }
    if (const QString refusal = rateRefusal(referral); !refusal.isEmpty()) {
        if (error) *error = refusal;
        return false;
    }
    // Works on a copy, so the caller's referral changes only after the save succeeds. Status and
    // expense number are reset because they belong to the payment step: a caller cannot store a
    // referral as already paid.
    ExternalReferralPayout r = referral;
    r.status = QStringLiteral("unpaid");
    r.expense_ref_number.clear();
    if (!m_store.saveCollectionRecord(kReferrals, tenantId, r, error)) return false;
    referral = r;
    return true;
}

bool ReferralPayouts::payExternalReferralPayout(const QString &tenantId, const QString &referralId,
                                                const QString &paymentMethod, ExpenseBill *billOut,
                                                QString *error)
{
    // Resolved once, so the chart, the referral list, the bill and the journal entry all use the
    // same tenant.
    const QString tenant = m_store.resolveTenantId(tenantId);
    // Declared outside the inner block because the bill is still needed for the commit message and
    // the caller's copy.
    ExpenseBill bill;
    JournalEntry withheld;
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; nothing was paid."))) return false;
    {
        // The tax withheld is the tax office's: it is held on its own
        // account until remitted, and the commission's cost is the gross.
        // Made in this scope, so a payout refused leaves the chart as it was.
        m_chartOfAccounts.ensureDefaultChartOfAccounts(tenant);
        if (!m_chartOfAccounts.ensureLedgerAccount(tenant, QLatin1String(kWithholdingCode),
                                                   QLatin1String(kWithholdingName), QStringLiteral("Liability"),
                                                   QStringLiteral("TaxPayable"), m_store.collectionCurrency(), error))
            return false;
        const ScopedCollection loaded =
            m_store.readCollectionList(scope, kReferrals.prefix, tenant, kReferrals.label);
        // The whole list is written back further down, so a list that could not be read must stop
        // the payout instead of being replaced.
        if (!loaded.readable) {
            if (error) *error = CollectionStore::unreadableMessage(loaded);
            return false;
        }
        std::vector<ExternalReferralPayout> referrals =
            CollectionStore::recordsOf<ExternalReferralPayout>(loaded);
        // A paid referral is skipped, which is what prevents a second payment. An unknown id and a
        // paid one give the same message.
        auto it = std::find_if(referrals.begin(), referrals.end(), [&](const ExternalReferralPayout &r) {
            return r.id == referralId && r.status != QLatin1String("paid");
        });
        if (it == referrals.end()) {
            if (error) *error = QStringLiteral("No unpaid referral was found.");
            return false;
        }
        // A reference into the list: the changes made here reach storage when the whole list is
        // written at the end.
        ExternalReferralPayout &r = *it;
        // A referral stored with a rate past its bound is not paid on it.
        if (const QString refusal = rateRefusal(r); !refusal.isEmpty()) {
            if (error) *error = refusal;
            return false;
        }
        r.status = QStringLiteral("paid");
        // The method is settled before the bill is filled, because the bill copies it and the
        // account it is paid from is derived from it.
        r.payment_method = paymentMethod.isEmpty() ? QStringLiteral("M-Pesa") : paymentMethod;
        // Figures come from the stored rates and sale amount, not from anything the caller passes
        // in.
        const ReferralFigures f = referralFigures(r);

        bill.id = VaultCore::newUuid();
        bill.tenant_id = tenant;
        bill.record_type = QStringLiteral("expense");
        bill.vendor_name = r.agent_name + QStringLiteral(" (Referral Broker)");
        bill.expense_account_code = QLatin1String(kCommissionsCode);
        bill.expense_account_name = QLatin1String(kCommissionsName);
        bill.payment_method = r.payment_method;
        // Paid out of the money the method names: an agent paid by M-Pesa
        // leaves the M-Pesa till, not the cash drawer.
        bill.paid_from_account_code = ledgerCodeForPaymentMethod(r.payment_method);
        bill.status = QStringLiteral("paid");
        bill.currency = r.currency;
        // The bill covers only the money that reaches the agent, and is fully paid at once, so
        // subtotal, total and amount paid are the same net figure.
        bill.subtotal = f.net;
        bill.total_amount = f.net;
        bill.amount_paid = f.net;
        bill.expense_date = m_core.todayIso();
        bill.due_date = bill.expense_date;
        bill.notes = QStringLiteral("%1 — Gross Comm %2 %3 less %4% WHT (%2 %5)")
                         .arg(r.referral_number, r.currency, QString::number(f.gross, 'f', 2),
                              QString::number(r.withholding_tax_percent, 'f', 1),
                              QString::number(f.withholding, 'f', 2));
        m_expenseBills.prepareExpenseBill(bill);
        // From here on, each failed write returns before the commit, so a bill is not left behind
        // without its journal entry or its referral update.
        if (!m_expenseBills.writeExpenseBillRow(scope, bill, true, error)) return false;
        // What was held back of the commission: never more than all of it.
        const double withholding = std::max(f.gross - f.net, 0.0);
        // With no withholding, or no more than half a cent of it, no journal entry is written and
        // the bill stands alone.
        if (withholding > 0.005) {
            withheld.tenant_id = tenant;
            withheld.entry_date = bill.expense_date;
            withheld.memo = QStringLiteral("%1 — WHT %2% withheld from %3 (%4 %5)")
                                .arg(r.referral_number, QString::number(r.withholding_tax_percent, 'f', 1),
                                     r.agent_name, r.currency, QString::number(withholding, 'f', 2));
            withheld.source = QStringLiteral("referral_payout");
            withheld.created_at = m_core.nowIso();
            JournalLine cost;
            cost.account_code = QLatin1String(kCommissionsCode);
            cost.account_name = QLatin1String(kCommissionsName);
            // Debit and credit carry the same amount, so the entry balances. In the example, 500
            // is added to commission cost beside the 9500 of the bill, and the same 500 is owed as
            // withholding tax.
            cost.debit = withholding;
            cost.memo = withheld.memo;
            JournalLine owed;
            owed.account_code = QLatin1String(kWithholdingCode);
            owed.account_name = QLatin1String(kWithholdingName);
            owed.credit = withholding;
            owed.memo = withheld.memo;
            withheld.lines = {cost, owed};
            // The entry is prepared first and written only if that succeeds; either failure ends
            // the payout.
            if (!m_journals.prepareJournalEntry(withheld, error) ||
                !m_journals.writeJournalRow(scope, withheld, true, error))
                return false;
        }
        // Links the referral to its bill. It has to be set before the list is written on the next
        // step, or the stored referral would lack the number.
        r.expense_ref_number = bill.ref_number;
        if (!m_store.writeCollectionList(scope, loaded, CollectionStore::arrayOf(referrals), error))
            return false;
    }
    scope.dataChanged();
    scope.committed(QStringLiteral("Saved ") + bill.ref_number);
    if (!scope.commit(error, QStringLiteral("The payout could not be saved to the vault."))) return false;
    // The caller gets the bill only after the commit has succeeded, so a filled bill means the
    // payout is stored.
    if (billOut) *billOut = bill;
    return true;
}

} // namespace solvanta
