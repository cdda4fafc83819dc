/*
 * Runs a petty cash box per tenant with a stored ceiling, a stored float and a list of vouchers.
 * Issuing a voucher lowers the float and books a paid expense; replenishing raises the float to
 * the ceiling and posts a journal from bank or M-Pesa. Both go through ModuleStore::addRecord, so
 * voucher, float and posting commit together or not at all. The float is a value of its own, not a
 * sum over the vouchers, so code that adds a voucher must also write the new float in the same
 * scope.
 */
#include "data/modules/PettyCash.h"

#include <algorithm>

namespace solvanta {

PettyCash::PettyCash(const DataContext &ctx, ChartOfAccounts &chartOfAccounts, ExpenseBills &expenseBills,
                     ModuleStore &moduleStore)
    : m_core(ctx.core), m_store(ctx.collections), m_chartOfAccounts(chartOfAccounts),
      m_expenseBills(expenseBills), m_moduleStore(moduleStore)
{
}

namespace {

constexpr CollectionRules<PettyCashVoucher> kVouchers{.prefix = kPettyCashVouchersPrefix,
                                                      .label = "petty cash vouchers",
                                                      .reference = &PettyCashVoucher::voucher_number,
                                                      .referenceFormat = "PCV-%1",
                                                      .currency = &PettyCashVoucher::currency,
                                                      .createdAt = &PettyCashVoucher::created_at,
                                                      .createOnly = true};

// Gives the fixed two-decimal text used both for the stored ceiling and float and for messages, so
// 18500 is kept as "18500.00".
QString money(double v)
{
    return QString::number(v, 'f', 2);
}

} // namespace

// With nothing stored the ceiling is 20000. Text that is not a number converts to 0 and so comes
// out as 1000, the lowest ceiling allowed.
double PettyCash::pettyCashCeiling(const QString &tenantId)
{
    const QString text =
        m_store.readCollectionValue(kPettyCashCeilingPrefix, tenantId, QStringLiteral("20000"));
    return std::max(text.trimmed().toDouble(), 1000.0);
}

// Stores at least 1000, so 500 is saved as "1000.00". Only the ceiling changes: a float already
// stored stays as it is, even above a lowered ceiling, while a box with no stored float follows
// the new ceiling.
bool PettyCash::setPettyCashCeiling(const QString &tenantId, double amount, QString *error)
{
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the ceiling was not saved."))) return false;
    if (!m_store.writeCollectionValue(scope, kPettyCashCeilingPrefix, tenantId,
                                      money(std::max(amount, 1000.0)))) {
        if (error) *error = QStringLiteral("The petty cash ceiling could not be saved.");
        return false;
    }
    scope.dataChanged();
    return scope.commit(error, QStringLiteral("The petty cash ceiling could not be saved."));
}

double PettyCash::pettyCashBalance(const QString &tenantId)
{
    const QString text = m_store.readCollectionValue(kPettyCashBalancePrefix, tenantId);
    // A box whose float was never written counts as full. With the default ceiling, a first
    // voucher of 1500 therefore leaves 18500, and a top-up before any payout is refused.
    if (text.trimmed().isEmpty()) return pettyCashCeiling(tenantId);
    // A stored negative, or text that is not a number, reads as an empty box.
    return std::max(text.trimmed().toDouble(), 0.0);
}

std::vector<PettyCashVoucher> PettyCash::loadPettyCashVouchers(const QString &tenantId)
{
    return m_store.loadCollection(kVouchers, tenantId);
}

// Lowers the float, books the expense and adds the voucher in one scope. addRecord works on its
// own copy, so the caller's voucher gets its number, balance and expense reference only after the
// commit.
bool PettyCash::issuePettyCashVoucher(const QString &tenantId, PettyCashVoucher &voucher,
                                      ExpenseBill *billOut, QString *error)
{
    // Amounts of half a cent or less are refused along with negative ones, which would otherwise
    // raise the float.
    if (voucher.payee_or_source.trimmed().isEmpty() || voucher.amount <= 0.005) {
        if (error) *error = QStringLiteral("Enter petty cash payee and positive voucher amount.");
        return false;
    }
    ExpenseBill bill;
    const bool ok = m_moduleStore.addRecord(
        kVouchers, tenantId, voucher,
        [&](WriteScope &scope, const QString &tenant, PettyCashVoucher &v, std::vector<PettyCashVoucher> &,
            QString *err) {
            // The float is read inside the scope that lowers it.
            const double available = pettyCashBalance(tenant);
            // Allows a cent of slack for rounding. With 500 available, 500.005 passes and 501 is
            // refused.
            if (v.amount > available + 0.01) {
                if (err)
                    *err = QStringLiteral(
                               "Insufficient Petty Cash Box float (available %1, requested %2). Replenish "
                               "imprest first.")
                               .arg(money(available), money(v.amount));
                return false;
            }
            v.entry_type = QStringLiteral("voucher_payout");
            // Clamped because the slack above can take the result just under zero: 500 less
            // 500.005 is stored as 0.
            v.balance_after = std::max(0.0, available - v.amount);
            // A payout is booked through its expense, so a journal number passed in by the caller
            // is dropped.
            v.journal_number.clear();
            if (!m_store.writeCollectionValue(scope, kPettyCashBalancePrefix, tenant,
                                              money(v.balance_after))) {
                if (err) *err = QStringLiteral("The petty cash float could not be saved.");
                return false;
            }
            // The expense is booked as fully paid in cash, because the money has already left the
            // box: a voucher of 1500 gives a total and an amount paid of 1500, and no tax.
            bill.id = VaultCore::newUuid();
            bill.tenant_id = tenant;
            bill.record_type = QStringLiteral("expense");
            bill.vendor_name = v.payee_or_source;
            bill.expense_account_code =
                v.expense_account_code.isEmpty() ? QStringLiteral("6500") : v.expense_account_code;
            bill.expense_account_name = QStringLiteral("Petty Cash Office & Sundry Expenses");
            bill.payment_method = QStringLiteral("Cash");
            bill.status = QStringLiteral("paid");
            bill.currency = v.currency;
            bill.subtotal = v.amount;
            bill.total_amount = v.amount;
            bill.amount_paid = v.amount;
            bill.tax_amount = 0;
            bill.expense_date = m_core.todayIso();
            bill.due_date = bill.expense_date;
            // Uses the number addRecord gave the voucher before running this act, which lets the
            // expense be traced back to it.
            bill.notes = v.voucher_number + QStringLiteral(" — ") + v.description;
            m_expenseBills.prepareExpenseBill(bill);
            if (!m_expenseBills.writeExpenseBillRow(scope, bill, true, err)) return false;
            scope.committed(QStringLiteral("Saved ") + bill.ref_number);
            // Set before the act returns, because addRecord inserts the voucher into the list
            // right after and later changes would not be stored.
            v.expense_ref_number = bill.ref_number;
            return true;
        },
        error);
    if (ok && billOut) *billOut = bill;
    return ok;
}

// The caller gives only the source account; the amount is worked out from the ceiling and the
// float.
bool PettyCash::replenishPettyCashImprest(const QString &tenantId, const QString &fundingAccountCode,
                                          PettyCashVoucher *voucherOut, QString *error)
{
    // A blank code means 1010. Codes other than the two named below are refused before anything is
    // written.
    const QString funding =
        fundingAccountCode.trimmed().isEmpty() ? QStringLiteral("1010") : fundingAccountCode.trimmed();
    if (funding != QLatin1String("1010") && funding != QLatin1String("1020")) {
        if (error) *error = QStringLiteral("Top up petty cash from 1010 (bank) or 1020 (M-Pesa).");
        return false;
    }
    // Called before addRecord opens its scope, so the default accounts are seen to before the
    // journal names 1000 and the funding account.
    m_chartOfAccounts.ensureDefaultChartOfAccounts(m_store.resolveTenantId(tenantId));
    PettyCashVoucher voucher;
    voucher.entry_type = QStringLiteral("imprest_replenish");
    voucher.payee_or_source = funding == QLatin1String("1020") ? QStringLiteral("1020 M-Pesa Till / Paybill")
                                                               : QStringLiteral("1010 Business Bank Account");
    voucher.description = QStringLiteral("Imprest Replenishment to Ceiling");
    const bool ok = m_moduleStore.addRecord(
        kVouchers, tenantId, voucher,
        [&](WriteScope &scope, const QString &tenant, PettyCashVoucher &v, std::vector<PettyCashVoucher> &,
            QString *err) {
            const double ceiling = pettyCashCeiling(tenant);
            // With a ceiling of 20000 and a float of 18500 the top-up is 1500. If the ceiling was
            // lowered to 15000 the result is -3500, and the refusal below keeps money from being
            // moved back out.
            const double topUp = ceiling - pettyCashBalance(tenant);
            if (topUp <= 0.01) {
                if (err) *err = QStringLiteral("Petty Cash Box is already at or above its imprest ceiling.");
                return false;
            }
            v.amount = topUp;
            // The float is set to the ceiling itself rather than to the balance plus the top-up,
            // so rounding cannot leave it a fraction off.
            v.balance_after = ceiling;
            if (!m_store.writeCollectionValue(scope, kPettyCashBalancePrefix, tenant, money(ceiling))) {
                if (err) *err = QStringLiteral("The petty cash float could not be saved.");
                return false;
            }
            JournalEntry entry;
            entry.tenant_id = tenant;
            entry.entry_date = m_core.todayIso();
            entry.memo = QStringLiteral("Petty Cash Imprest Replenishment %1 (From %2)")
                             .arg(v.voucher_number, v.payee_or_source);
            entry.source = QStringLiteral("manual");
            entry.created_at = v.created_at;
            // Debits the float and credits the funding account by the same amount, so the entry
            // balances: 1500 into 1000 and 1500 out of 1010.
            entry.lines = {journalLine(QStringLiteral("1000"), QStringLiteral("Petty Cash Custodian Float"),
                                       topUp, 0, entry.memo),
                           journalLine(funding, v.payee_or_source, 0, topUp, entry.memo)};
            if (!m_moduleStore.writeModuleJournal(scope, entry, err)) return false;
            v.journal_number = entry.entry_number;
            return true;
        },
        error);
    // The local voucher was filled by addRecord after its commit, so voucherOut gets the record as
    // saved, with its number, amount and journal reference.
    if (ok && voucherOut) *voucherOut = voucher;
    return ok;
}

} // namespace solvanta
