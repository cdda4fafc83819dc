/*
 * Builds a supplier's payable statement in a single pass: an opening line if there is a balance,
 * then a line for each matching expense or bill with the balance after it. Records are read
 * through the expense port on each call and nothing is cached or stored, so the statement follows
 * the books as they stand. The balance due is the closing figure of that same pass, so the two
 * agree.
 */
#include "data/ledger/SupplierStatements.h"

#include "records/BookRules.h"

#include <algorithm>

namespace solvanta {

SupplierStatements::SupplierStatements(const DataContext &ctx, ExpensePort &expensePort)
    : m_core(ctx.core), m_expensePort(expensePort)
{
}

std::vector<StatementLine> SupplierStatements::buildSupplierStatement(const QString &tenantId,
                                                                      const Vendor &supplier,
                                                                      double *totalBilled, double *totalPaid,
                                                                      double *closingBalance)
{
    const QString tenant = tenantId.isEmpty() ? m_core.currentTenantId() : tenantId;
    const QString today = m_core.todayIso();
    std::vector<StatementLine> lines;

    const double opening = std::max(0.0, supplier.opening_balance);
    double running = opening;
    double billed = 0.0;
    double paid = 0.0;
    // An opening balance of half a cent or less gets no line. A larger one also counts as billed:
    // opening 100, then a bill of 50 with 30 paid, gives billed 150, paid 30 and a closing balance
    // of 120.
    if (opening > 0.005) {
        StatementLine l;
        l.date = supplier.updated_at.isEmpty() ? today : supplier.updated_at.left(10);
        l.reference = QStringLiteral("BAL-B/F");
        l.description = QStringLiteral("Opening Supplier Payable Balance Brought Forward");
        l.debit = opening;
        l.balance = opening;
        l.kind = QStringLiteral("OPENING");
        lines.push_back(l);
        billed = opening;
    }

    const QString name = supplier.name.trimmed();
    std::vector<ExpenseBill> records;
    for (ExpenseBill &b : m_expensePort.listExpenseBills(tenant, QString())) {
        if (b.status == QLatin1String("void")) continue;
        // Either match is enough, so a bill without a vendor id is still found by name. The empty
        // checks keep a supplier lacking an id or a name from collecting bills that lack the same.
        const bool byId = !supplier.id.isEmpty() && b.vendor_id == supplier.id;
        const bool byName =
            !name.isEmpty() && b.vendor_name.trimmed().compare(name, Qt::CaseInsensitive) == 0;
        if (byId || byName) records.push_back(std::move(b));
    }
    std::stable_sort(records.begin(), records.end(), [](const ExpenseBill &a, const ExpenseBill &b) {
        if (a.expense_date != b.expense_date) return a.expense_date < b.expense_date;
        return a.ref_number < b.ref_number;
    });

    for (const ExpenseBill &b : records) {
        const double total = b.total_amount;
        // A paid record counts in full whatever its amount_paid says; otherwise the payment is
        // held to 0 … total, so 100 paid on a bill of 80 counts as 80.
        const double amountPaid =
            b.status == QLatin1String("paid") ? total : std::min(std::max(b.amount_paid, 0.0), total);
        StatementLine l;
        l.date = b.expense_date.isEmpty() ? today : b.expense_date;
        l.reference = b.ref_number;
        const QString notes = b.notes.trimmed();
        if (!notes.isEmpty())
            l.description = notes;
        else if (b.record_type == QLatin1String("bill"))
            l.description = QStringLiteral("Supplier Bill (%1)").arg(b.expense_account_name);
        else
            l.description = QStringLiteral("Direct Supplier Purchase (%1)").arg(b.payment_method);
        // A payment on their account bills nothing: it pays off what is owed.
        const double charged = paysSupplierAccount(b.expense_account_code) ? 0.0 : total;
        l.debit = charged;
        l.credit = amountPaid;
        // The running figure keeps its sign and only the shown balance stops at 0: after 20 paid
        // too much the line shows 0, and a next unpaid bill of 50 shows 30.
        running += charged - amountPaid;
        l.balance = std::max(0.0, running);
        l.kind = b.status.toUpper();
        billed += charged;
        paid += amountPaid;
        lines.push_back(std::move(l));
    }

    if (totalBilled) *totalBilled = billed;
    if (totalPaid) *totalPaid = paid;
    if (closingBalance) *closingBalance = std::max(0.0, running);
    return lines;
}

double SupplierStatements::supplierBalanceDue(const QString &tenantId, const Vendor &supplier)
{
    double closing = 0.0;
    buildSupplierStatement(tenantId, supplier, nullptr, nullptr, &closing);
    return std::max(0.0, closing);
}

} // namespace solvanta
