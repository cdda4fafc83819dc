/*
 * Turns accounting records into the rows and cells that the table model shows, without reading or
 * changing any stored data. Bills and suppliers are split in two: a row function supplies search
 * text, filter keys and buttons, and a cell function formats one column when asked. Accounts and
 * journals get all their cells at once. Each row keeps the caller's index as its source, which is
 * how a shown row leads back to its record. The column numbers in the switches and the order of
 * the cell lists must match the headings of the table they serve.
 */
#include "pages/accounting/AccountingRows.h"

#include "pages/accounting/AccountingPage.h"

#include <QLocale>

#include <algorithm>

#include <cmath>

namespace solvanta {

namespace {

// Converts an opacity from 0 to 1 into Qt's 0 to 255, rounding to the nearest: 0.14 * 255 + 0.5 is
// 36.2, so 36.
QColor rgba(int r, int g, int b, double alpha)
{
    return QColor(r, g, b, int(alpha * 255 + 0.5));
}

AccountingCell text(const QString &value, bool bold = false)
{
    AccountingCell c;
    c.text = value;
    c.bold = bold;
    return c;
}

// Without a colour the cell holds an invalid QColor, for which the model returns no foreground, so
// the view's own text colour applies.
AccountingCell amount(const QString &value, bool bold, const QColor &color = QColor())
{
    AccountingCell c;
    c.text = value;
    c.bold = bold;
    c.right = true;
    c.color = color;
    return c;
}

AccountingCell pill(const QString &value, const char *color, const QColor &fill, int glyph = 0)
{
    AccountingCell c;
    c.text = value;
    c.color = QColor(color);
    c.pill = true;
    c.pillFill = fill;
    c.pillGlyph = glyph;
    return c;
}

AccountingCell typePill(const ExpenseBill &b)
{
    if (b.record_type == QLatin1String("bill"))
        return pill(QStringLiteral("BILL (A/P)"), "#D97706", rgba(245, 158, 11, 0.14));
    return pill(QStringLiteral("EXPENSE"), "#6366F1", rgba(99, 102, 241, 0.14));
}

// Any status other than the three tested is shown as "Paid". A new status needs its own case here
// and a look at billBalanceDue(), which treats only "paid" and "void" as settled.
AccountingCell statusPill(const QString &status)
{
    if (status == QLatin1String("unpaid"))
        return pill(QStringLiteral("Unpaid"), "#F59E0B", rgba(245, 158, 11, 0.15), 0xF017);
    if (status == QLatin1String("partial"))
        return pill(QStringLiteral("Part Paid"), "#0EA5E9", rgba(14, 165, 233, 0.15), 0xF017);
    if (status == QLatin1String("void"))
        return pill(QStringLiteral("Void"), "#EF4444", rgba(239, 68, 68, 0.14), 0xF00D);
    return pill(QStringLiteral("Paid"), "#10B981", rgba(16, 185, 129, 0.14), 0xF00C);
}

// The type is compared in the stored spelling, capitals included; only the label is put in upper
// case. Types not listed get the last pill.
AccountingCell accountTypePill(const QString &type)
{
    const QString label = type.toUpper();
    if (type == QLatin1String("Asset")) return pill(label, "#10B981", rgba(16, 185, 129, 0.14));
    if (type == QLatin1String("Liability")) return pill(label, "#D97706", rgba(245, 158, 11, 0.14));
    if (type == QLatin1String("Equity")) return pill(label, "#0EA5E9", rgba(14, 165, 233, 0.14));
    if (type == QLatin1String("Expense") || type == QLatin1String("COGS"))
        return pill(label, "#E11D48", rgba(225, 29, 72, 0.14));
    return pill(label, "#4F46E5", rgba(79, 70, 229, 0.13));
}

// Blanks alone count as empty, but a value with content is returned untrimmed.
QString orDash(const QString &value)
{
    return value.trimmed().isEmpty() ? QStringLiteral("—") : value;
}

} // namespace

QString accountingMoney(const QString &currency, double value)
{
    // A fixed locale, made once, keeps the separators the same whatever the system language:
    // 1234567.5 always reads "1,234,567.50".
    static const QLocale english(QLocale::English);
    return currency + QLatin1Char(' ') + english.toString(value, 'f', 2);
}

double billBalanceDue(const ExpenseBill &b)
{
    // The status outranks the figures: a record marked "paid" owes 0 even with 300 paid of 500.
    // For the rest, an overpayment is held at 0, so 120 paid on 100 does not give -20.
    if (b.status == QLatin1String("paid") || b.status == QLatin1String("void")) return 0;
    return std::max(0.0, b.total_amount - b.amount_paid);
}

AccountingRow expenseBillRow(const ExpenseBill &b, int source, bool canEdit)
{
    AccountingRow row;
    row.source = source;
    row.kind = b.record_type;
    row.status = b.status;
    row.search = b.ref_number + QLatin1Char(' ') + b.vendor_name + QLatin1Char(' ') + b.expense_account_name +
                 QLatin1Char(' ') + b.notes;
    // Half a cent is the threshold because amounts are doubles and subtraction can leave a tiny
    // remainder. A rest of 0.004 would print as 0.00 and offers no payment; a rest of 0.01 does.
    // expenseBillCell() uses the same limit, so the button and the balance shown agree.
    const bool owing = b.status != QLatin1String("void") && billBalanceDue(b) > 0.005;
    if (canEdit) {
        if (owing) row.actions << AccountingPage::PayBillAction;
        row.actions << AccountingPage::EditBillAction << AccountingPage::DeleteBillAction;
    }
    return row;
}

// Must compare every bill field that expenseBillRow() reads; the two amounts are here because they
// decide whether the pay button appears. Fields used only by cells, such as the account code, can
// differ, since those cells are made when shown. Neither source nor canEdit is compared, so a
// caller that keeps a row has to see that both still fit.
bool expenseBillRowHolds(const ExpenseBill &was, const ExpenseBill &now)
{
    return was.id == now.id && was.record_type == now.record_type && was.status == now.status &&
           was.total_amount == now.total_amount && was.amount_paid == now.amount_paid &&
           was.ref_number == now.ref_number && was.vendor_name == now.vendor_name &&
           was.expense_account_name == now.expense_account_name && was.notes == now.notes;
}

AccountingCell expenseBillCell(const ExpenseBill &b, int column, const QString &currency)
{
    switch (column) {
    case 0: return text(b.ref_number, true);
    case 1: return typePill(b);
    case 2: return text(b.vendor_name.isEmpty() ? QStringLiteral("General Payee") : b.vendor_name);
    case 3: return text(b.expense_account_code + QStringLiteral(" · ") + b.expense_account_name);
    case 4: return statusPill(b.status);
    case 5: return amount(accountingMoney(currency, b.total_amount), true);
    case 6: {
        const double due = billBalanceDue(b);
        return b.status != QLatin1String("void") && due > 0.005
                   ? amount(accountingMoney(currency, due), false, QColor("#D97706"))
                   : amount(QStringLiteral("—"), false);
    }
    default: return text(QString());
    }
}

AccountingRow supplierRow(const Vendor &v, int source, bool canBill, bool canEdit)
{
    AccountingRow row;
    row.source = source;
    row.search = v.name + QLatin1Char(' ') + v.contact_person + QLatin1Char(' ') + v.phone + QLatin1Char(' ') +
                 v.email + QLatin1Char(' ') + v.tax_id;
    row.actions << AccountingPage::StatementAction;
    if (canBill) row.actions << AccountingPage::NewBillAction;
    if (canEdit) row.actions << AccountingPage::EditSupplierAction;
    return row;
}

// The payable amount is handed in by the caller, not taken from the supplier record.
AccountingCell supplierCell(const Vendor &v, double payable, int column, const QString &currency)
{
    switch (column) {
    case 0: return text(v.name, true);
    case 1: return text(orDash(v.contact_person));
    case 2:
        // Both contacts are joined when present; with one missing the other stands alone, and with
        // neither a dash is shown.
        if (!v.phone.isEmpty() && !v.email.isEmpty()) return text(v.phone + QStringLiteral(" · ") + v.email);
        return text(orDash(v.phone.isEmpty() ? v.email : v.phone));
    case 3: return text(orDash(v.tax_id));
    case 4: return pill(v.payment_terms, "#4F46E5", rgba(79, 70, 229, 0.12));
    case 5: return amount(accountingMoney(currency, payable), true, payable > 0.005 ? QColor("#D97706") : QColor());
    default: return text(QString());
    }
}

// Sets no kind or status, so a model holding these rows must be filtered by search text only; a
// non-empty key would hide them all.
AccountingRow chartRow(const LedgerAccount &a, int source, const QString &currency)
{
    AccountingRow row;
    row.source = source;
    row.search = a.code + QLatin1Char(' ') + a.name;
    row.cells = {text(a.code, true), text(a.name), accountTypePill(a.account_type), text(a.sub_type),
                 amount(accountingMoney(currency, a.opening_balance), false),
                 amount(accountingMoney(currency, a.balance), true)};
    return row;
}

AccountingRow journalRow(const JournalEntry &e, int source, const QString &currency)
{
    AccountingRow row;
    row.source = source;
    QStringList parts;
    // Lists the accounts a journal touches, without amounts: a debit on 2000 and a credit on 1200
    // give "2000 (Dr) · 1200 (Cr)". These codes are not part of the search text, which covers the
    // entry number and memo.
    for (const JournalLine &l : e.lines)
        parts << QStringLiteral("%1 (%2)").arg(l.account_code, l.debit > 0 ? QStringLiteral("Dr") : QStringLiteral("Cr"));
    row.search = e.entry_number + QLatin1Char(' ') + e.memo;
    row.cells = {text(e.entry_number, true),
                 text(e.entry_date),
                 text(e.memo),
                 text(parts.join(QStringLiteral(" · "))),
                 amount(accountingMoney(currency, e.total_debit), true),
                 amount(accountingMoney(currency, e.total_credit), true)};
    return row;
}

AccountingCell reconciliationCell(const ExpenseBill &b, int column, const QString &currency)
{
    switch (column) {
    case 0: return text(b.expense_date);
    case 1: return text(b.ref_number);
    case 2: return text(b.notes.isEmpty() ? b.vendor_name : b.vendor_name + QStringLiteral(" — ") + b.notes);
    case 3: return pill(QStringLiteral("OUTFLOW"), "#E11D48", rgba(225, 29, 72, 0.14));
    case 4:
        return b.is_reconciled ? pill(QStringLiteral("Reconciled"), "#10B981", rgba(16, 185, 129, 0.14), 0xF00C)
                               : pill(QStringLiteral("Cleared"), "#4F46E5", rgba(79, 70, 229, 0.14), 0xF00C);
    // Shows what was paid, not the bill's total, since only that left the account: 400 paid on a
    // bill of 1,000 appears as 400.00 with a minus.
    default: return amount(QStringLiteral("- ") + accountingMoney(currency, b.amount_paid), false);
    }
}

AccountingCell reconciliationJournalCell(const JournalEntry &entry, double moved, int column,
                                         const QString &currency)
{
    const bool in = moved > 0;
    switch (column) {
    case 0: return text(entry.entry_date);
    case 1: return text(entry.entry_number);
    case 2: return text(entry.memo);
    case 3:
        return in ? pill(QStringLiteral("INFLOW"), "#10B981", rgba(16, 185, 129, 0.14))
                  : pill(QStringLiteral("OUTFLOW"), "#E11D48", rgba(225, 29, 72, 0.14));
    case 4:
        return entry.is_reconciled ? pill(QStringLiteral("Reconciled"), "#10B981", rgba(16, 185, 129, 0.14), 0xF00C)
                                   : pill(QStringLiteral("Cleared"), "#4F46E5", rgba(79, 70, 229, 0.14), 0xF00C);
    default:
        // The sign is written as text, so the figure itself goes in without one; -250 becomes "- "
        // and 250.00, not a double minus.
        return amount((in ? QStringLiteral("+ ") : QStringLiteral("- ")) + accountingMoney(currency, std::abs(moved)),
                      false);
    }
}

} // namespace solvanta
