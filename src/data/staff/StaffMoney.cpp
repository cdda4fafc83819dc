/*
 * Books two kinds of payment to staff, each inside one WriteScope, so that the staff list, the
 * journal or expense and any drawer movement commit together. Both operations read their list
 * through the open scope, work on copies in memory and write the result back through the same
 * scope. Any step that fails returns before the commit. The finished record is handed to the
 * caller only once the commit has succeeded.
 */
#include "data/staff/StaffMoney.h"

#include "data/store/MoneyInput.h"
#include "records/CashModules.h"
#include "records/LedgerAccounts.h"

#include <QJsonArray>

namespace solvanta {

StaffMoney::StaffMoney(const DataContext &ctx, DrawerPort &drawerPort, ExpensePort &expensePort,
                       StaffPort &staffPort, TillRegisters &tillRegisters, ChartOfAccounts &chart,
                       ModuleStore &moduleStore)
    : m_core(ctx.core), m_store(ctx.collections), m_drawerPort(drawerPort), m_expensePort(expensePort),
      m_staffPort(staffPort), m_tillRegisters(tillRegisters), m_chart(chart), m_moduleStore(moduleStore)
{
}

namespace {

// The asset a salary advance is booked to until payroll recovers it.
constexpr char kStaffAdvancesAccountCode[] = "1150";

// Letter case is ignored, so "cash" and "CASH" reach the same drawer and account branches as
// "Cash".
bool sameMethod(const QString &method, const char *name)
{
    return method.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

} // namespace

bool StaffMoney::recordStaffAdvance(const QString &tenantId, StaffAdvance &advance, QString *error)
{
    // Runs before any account, row or journal is touched, so a refused amount leaves nothing
    // behind.
    if (MoneyInput()
            .amount(advance.principal_amount, QStringLiteral("The advance"))
            .amount(advance.monthly_installment, QStringLiteral("The monthly installment"))
            .refused(error))
        return false;
    const QString tenant = m_store.resolveTenantId(tenantId);
    if (advance.staff_id.trimmed().isEmpty() || advance.principal_amount <= 0) {
        if (error) *error = QStringLiteral("Choose a team member and enter an amount above 0.");
        return false;
    }
    // Work goes on in a copy: if a later write fails, the caller's record does not carry an ID or
    // number that was never stored.
    StaffAdvance a = advance;
    if (a.staff_name.trimmed().isEmpty()) {
        // The register is read only when the caller gave no name. If no member has the ID, the
        // name stays blank and the advance goes on.
        for (const StaffMember &m : m_staffPort.listStaffMembers(tenant)) {
            if (m.id == a.staff_id) {
                a.staff_name = m.name;
                break;
            }
        }
    }
    CashDrawerMovement movement;
    bool movedCash = false;
    // What the team member owes is an asset of the business until recovered.
    m_chart.ensureDefaultChartOfAccounts(tenant);
    // The accounts are prepared before the scope opens, so they are not part of the advance's own
    // transaction. The journal below posts to 1150 by code.
    m_chart.ensureLedgerAccount(tenant, QLatin1String(kStaffAdvancesAccountCode),
                                QStringLiteral("Staff Advances & Loans Receivable"), QStringLiteral("Asset"),
                                QStringLiteral("ShortTermAdvance"), m_store.collectionCurrency());
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; nothing was saved."))) return false;
    {
        // Reading inside the scope ties the next ADV- number to the same list the advance is added
        // to. An unreadable list stops the operation, because taking it for an empty one would put
        // the existing advances at risk.
        const ScopedCollection loaded =
            m_store.readCollectionList(scope, kStaffAdvancesPrefix, tenant, "staff advances");
        if (!loaded.readable) {
            if (error) *error = CollectionStore::unreadableMessage(loaded);
            return false;
        }
        if (a.id.isEmpty()) a.id = VaultCore::newUuid();
        a.tenant_id = tenant;
        if (a.advance_number.isEmpty())
            a.advance_number = m_store.nextReference(loaded, "advance_number",
                                                              QStringLiteral("ADV-"), QStringLiteral("ADV-"));
        // An installment of practically zero, or above the principal, means repayment in one go.
        // For a principal of 10000, an installment of 0 or 12000 becomes 10000, while 2500 stays
        // 2500.
        if (a.monthly_installment <= 0.005 || a.monthly_installment > a.principal_amount)
            a.monthly_installment = a.principal_amount;
        if (a.currency.isEmpty()) a.currency = m_store.collectionCurrency();
        // The currency must be settled first, since it decides the rounding. Rounding comes before
        // the drawer movement and the journal so that both carry the same figure as the stored
        // advance.
        a.principal_amount = roundToMinorUnit(a.principal_amount, a.currency);
        a.monthly_installment = roundToMinorUnit(a.monthly_installment, a.currency);
        a.status = QStringLiteral("active");
        if (a.created_at.isEmpty()) a.created_at = m_core.nowIso();
        // Cash alone touches the drawer; any other method shows up only in the credit line of the
        // journal.
        if (sameMethod(a.payment_method, "Cash")) {
            movement = DrawerPort::drawerMovement(
                QStringLiteral("petty_payout"), a.principal_amount, a.currency,
                QStringLiteral("Staff Salary Advance %1 — %2").arg(a.advance_number, a.staff_name));
            if (!m_drawerPort.writeDrawerMovement(scope, tenant, movement, error)) return false;
            movedCash = true;
        }
        JournalEntry entry;
        entry.tenant_id = tenant;
        entry.entry_date = m_core.todayIso();
        entry.source = QStringLiteral("staff_advance");
        entry.memo = QStringLiteral("Staff Salary Advance %1 — %2 (%3)")
                         .arg(a.advance_number, a.staff_name, a.payment_method);
        entry.created_at = m_core.nowIso();
        // Two lines of the same amount keep the entry balanced: an advance of 10000 debits 1150
        // with 10000 and credits the account of the payment method with 10000.
        entry.lines = {journalLine(QLatin1String(kStaffAdvancesAccountCode),
                                   QStringLiteral("Staff Advances & Loans Receivable"), a.principal_amount, 0,
                                   entry.memo),
                       journalLine(ledgerCodeForPaymentMethod(a.payment_method), a.payment_method, 0,
                                   a.principal_amount, entry.memo)};
        if (!m_moduleStore.writeModuleJournal(scope, entry, error)) return false;
        if (!m_tillRegisters.prependToCollection(scope, loaded, a, error)) return false;
    }
    scope.dataChanged();
    if (movedCash) scope.committed(QStringLiteral("Recorded ") + movement.ref_number);
    if (!scope.commit(error, QStringLiteral("The changes could not be saved to the vault."))) return false;
    // From here the caller sees the generated ID and number, the rounded amounts and the "active"
    // status.
    advance = a;
    return true;
}

// The claim supplies every figure of the expense, and the expense supplies the reference number
// stored in the claim. That is why the expense row is written first and the claims list last.
bool StaffMoney::reimburseStaffExpenseClaim(const QString &tenantId, const QString &claimId,
                                            const QString &paymentMethod, ExpenseBill *expense,
                                            QString *error)
{
    const QString tenant = m_store.resolveTenantId(tenantId);
    ExpenseBill bill;
    CashDrawerMovement movement;
    bool movedCash = false;
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; nothing was saved."))) return false;
    {
        const ScopedCollection loaded =
            m_store.readCollectionList(scope, kStaffExpenseClaimsPrefix, tenant, "staff expense claims");
        if (!loaded.readable) {
            if (error) *error = CollectionStore::unreadableMessage(loaded);
            return false;
        }
        std::vector<StaffExpenseClaim> claims = CollectionStore::recordsOf<StaffExpenseClaim>(loaded);
        // A claim already reimbursed counts as not found, so calling again with the same ID does
        // not pay it twice.
        auto it = std::find_if(claims.begin(), claims.end(), [&](const StaffExpenseClaim &c) {
            return c.id == claimId && c.status != QLatin1String("reimbursed");
        });
        if (it == claims.end()) {
            if (error) *error = QStringLiteral("No claim waiting for reimbursement was found.");
            return false;
        }
        StaffExpenseClaim &claim = *it;
        claim.status = QStringLiteral("reimbursed");
        // The default has to be in place before the lines below, which choose the paying account
        // and the drawer movement from the claim's method, not from the parameter.
        claim.payment_method = paymentMethod.isEmpty() ? QStringLiteral("M-Pesa") : paymentMethod;
        claim.reimbursed_at = m_core.nowIso();

        bill.id = VaultCore::newUuid();
        bill.tenant_id = tenant;
        bill.record_type = QStringLiteral("expense");
        bill.vendor_name = QStringLiteral("Staff Reimbursement — ") + claim.staff_name;
        bill.expense_account_code =
            claim.expense_account_code.isEmpty() ? QStringLiteral("6300") : claim.expense_account_code;
        bill.expense_account_name = claim.category;
        // Any method not named here falls to 1010, for example "Cheque".
        bill.paid_from_account_code = sameMethod(claim.payment_method, "Cash")     ? QStringLiteral("1000")
                                      : sameMethod(claim.payment_method, "M-Pesa") ? QStringLiteral("1020")
                                                                                   : QStringLiteral("1010");
        bill.payment_method = claim.payment_method;
        bill.status = QStringLiteral("paid");
        bill.currency = claim.currency;
        // All three amounts are the claim's amount, so the expense has nothing outstanding, in
        // line with its "paid" status.
        bill.subtotal = claim.amount;
        bill.total_amount = claim.amount;
        bill.amount_paid = claim.amount;
        bill.expense_date = m_core.todayIso();
        bill.due_date = bill.expense_date;
        // One arg() call with three values fills all places in a single pass, so a "%1" inside the
        // notes is left as typed. A result looks like "Staff Claim 7 · Ref 88 — Taxi".
        bill.notes =
            QStringLiteral("Staff Claim %1%2%3")
                .arg(claim.claim_number,
                     claim.receipt_ref.isEmpty() ? QString() : QStringLiteral(" · Ref ") + claim.receipt_ref,
                     claim.notes.isEmpty() ? QString() : QStringLiteral(" — ") + claim.notes);
        m_expensePort.prepareExpenseBill(bill);
        if (!m_expensePort.writeExpenseBillRow(scope, bill, true, error)) return false;
        claim.expense_ref_number = bill.ref_number;

        if (sameMethod(claim.payment_method, "Cash")) {
            movement =
                DrawerPort::drawerMovement(QStringLiteral("petty_payout"), claim.amount, claim.currency,
                                           QStringLiteral("Staff Expense Reimbursement %1 (%2)")
                                               .arg(claim.claim_number, claim.staff_name));
            if (!m_drawerPort.writeDrawerMovement(scope, tenant, movement, error)) return false;
            movedCash = true;
        }
        // `claim` refers into `claims`, so the new status, method and expense reference are in the
        // list written back here.
        if (!m_store.writeCollectionList(scope, loaded, CollectionStore::arrayOf(claims), error))
            return false;
    }
    scope.dataChanged();
    // A cash payment is announced by its drawer movement, any other by its expense.
    scope.committed(movedCash ? QStringLiteral("Recorded ") + movement.ref_number
                              : QStringLiteral("Saved ") + bill.ref_number);
    if (!scope.commit(error, QStringLiteral("The changes could not be saved to the vault."))) return false;
    if (expense) *expense = bill;
    return true;
}

} // namespace solvanta
