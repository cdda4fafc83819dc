#include "data/ledger/ExpenseBills.h"

#include "data/store/OperationErrors.h"

#include <QJsonObject>
#include <QMutexLocker>

#include <sqlite3.h>

#include <algorithm>

namespace solvanta {

ExpenseBills::ExpenseBills(const DataContext &ctx, JournalPort &journalPort)
    : m_core(ctx.core), m_journalPort(journalPort)
{
}

namespace {

constexpr char kSelectColumns[] =
    "SELECT id, tenant_id, record_type, ref_number, vendor_id, vendor_name, expense_account_code, "
    "expense_account_name, paid_from_account_code, payment_method, status, currency, subtotal, tax_amount, "
    "total_amount, amount_paid, expense_date, due_date, notes_enc, is_reconciled, updated_at FROM "
    "expenses_bills ";

QString money(double value)
{
    return QString::number(value, 'f', 2);
}

// One row of kSelectColumns; the notes stay sealed for the caller to open.
ExpenseBill billFromRow(const SqlStatement &q)
{
    ExpenseBill b;
    b.id = q.text(0);
    b.tenant_id = q.text(1);
    b.record_type = q.text(2);
    b.ref_number = q.text(3);
    b.vendor_id = q.text(4);
    b.vendor_name = q.text(5);
    b.expense_account_code = q.text(6);
    b.expense_account_name = q.text(7);
    b.paid_from_account_code = q.text(8);
    b.payment_method = q.text(9);
    b.status = q.text(10);
    b.currency = q.text(11);
    b.subtotal = q.real(12);
    b.tax_amount = q.real(13);
    b.total_amount = q.real(14);
    b.amount_paid = q.real(15);
    b.expense_date = q.text(16);
    b.due_date = q.text(17);
    b.notes = q.text(18);
    b.is_reconciled = q.integer(19) != 0;
    b.updated_at = q.text(20);
    return b;
}

} // namespace

std::vector<ExpenseBill> ExpenseBills::listExpenseBills(const QString &tenantId, const QString &recordType)
{
    std::vector<ExpenseBill> out;
    const QString type = recordType.trimmed();
    QMutexLocker lock(&m_core.mutex());
    if (!m_core.connection()) return out;
    QString sql = QString::fromLatin1(kSelectColumns) + QStringLiteral("WHERE tenant_id = ? ");
    if (!type.isEmpty()) sql += QStringLiteral("AND record_type = ? ");
    sql += QStringLiteral("ORDER BY expense_date DESC, updated_at DESC;");
    SqlStatement q(m_core.connection(), sql);
    q.bind(1, tenantId);
    if (!type.isEmpty()) q.bind(2, type);
    while (q.next()) {
        ExpenseBill b = billFromRow(q);
        b.notes = m_core.decryptField(b.notes, QStringLiteral("exp:") + b.id);
        out.push_back(std::move(b));
    }
    return out;
}

bool ExpenseBills::readExpenseBillRow(const QString &tenantId, const QString &recordId, ExpenseBill *out)
{
    if (!m_core.connection()) return false;
    SqlStatement q(m_core.connection(),
                   QString::fromLatin1(kSelectColumns) + QStringLiteral("WHERE tenant_id = ? AND id = ?;"));
    q.bind(1, tenantId).bind(2, recordId);
    if (!q.next()) return false;
    ExpenseBill b = billFromRow(q);
    b.notes = m_core.decryptField(b.notes, QStringLiteral("exp:") + b.id);
    *out = std::move(b);
    return true;
}

void ExpenseBills::prepareExpenseBill(ExpenseBill &b)
{
    if (b.tenant_id.isEmpty()) b.tenant_id = m_core.currentTenantId();
    if (b.id.isEmpty()) b.id = VaultCore::newUuid();
    if (b.ref_number.isEmpty())
        b.ref_number = m_journalPort.nextLedgerReference(b.tenant_id, b.record_type == QLatin1String("bill")
                                                                          ? QStringLiteral("BILL")
                                                                          : QStringLiteral("EXP"));
    if (b.expense_date.isEmpty()) b.expense_date = m_core.todayIso();
    if (b.due_date.isEmpty()) b.due_date = b.expense_date;
    if (b.currency.isEmpty()) {
        b.currency = m_core.loadTenantProfile().base_currency;
        if (b.currency.isEmpty()) b.currency = QStringLiteral("KES");
    }
    if (b.status == QLatin1String("paid")) b.amount_paid = b.total_amount;
    b.updated_at = m_core.nowIso();
}

bool ExpenseBills::writeExpenseBillRow(WriteScope &scope, const ExpenseBill &b, bool enqueue, QString *error)
{
    bool ok = true;
    const QString notes = m_core.encryptField(b.notes, QStringLiteral("exp:") + b.id, &ok);
    if (!ok) return fail(error, QStringLiteral("The record could not be encrypted."));
    SqlStatement stmt(
        scope.connection(),
        "INSERT INTO expenses_bills (id, tenant_id, record_type, ref_number, vendor_id, vendor_name, "
        "expense_account_code, expense_account_name, paid_from_account_code, payment_method, status, "
        "currency, subtotal, tax_amount, total_amount, amount_paid, expense_date, due_date, notes_enc, "
        "is_reconciled, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT(id) DO UPDATE SET record_type = excluded.record_type, "
        "ref_number = excluded.ref_number, vendor_id = excluded.vendor_id, "
        "vendor_name = excluded.vendor_name, expense_account_code = excluded.expense_account_code, "
        "expense_account_name = excluded.expense_account_name, "
        "paid_from_account_code = excluded.paid_from_account_code, "
        "payment_method = excluded.payment_method, status = excluded.status, "
        "currency = excluded.currency, subtotal = excluded.subtotal, tax_amount = excluded.tax_amount, "
        "total_amount = excluded.total_amount, amount_paid = excluded.amount_paid, "
        "expense_date = excluded.expense_date, due_date = excluded.due_date, "
        "notes_enc = excluded.notes_enc, is_reconciled = excluded.is_reconciled, "
        "updated_at = excluded.updated_at;");
    stmt.bind(1, b.id).bind(2, b.tenant_id).bind(3, b.record_type).bind(4, b.ref_number).bind(5, b.vendor_id);
    stmt.bind(6, b.vendor_name).bind(7, b.expense_account_code).bind(8, b.expense_account_name);
    stmt.bind(9, b.paid_from_account_code).bind(10, b.payment_method).bind(11, b.status).bind(12, b.currency);
    stmt.bind(13, b.subtotal).bind(14, b.tax_amount).bind(15, b.total_amount).bind(16, b.amount_paid);
    stmt.bind(17, b.expense_date).bind(18, b.due_date).bind(19, notes).bind(20, b.is_reconciled);
    stmt.bind(21, b.updated_at);
    const int rc = stmt.step();
    if (rc != SQLITE_DONE) {
        if ((rc & 0xff) == SQLITE_CONSTRAINT)
            return fail(error, QStringLiteral("Reference %1 is already used.").arg(b.ref_number));
        return fail(error, QStringLiteral("The record could not be saved."));
    }
    if (enqueue) {
        QJsonObject payload;
        payload.insert(QStringLiteral("id"), b.id);
        payload.insert(QStringLiteral("record_type"), b.record_type);
        payload.insert(QStringLiteral("ref_number"), b.ref_number);
        payload.insert(QStringLiteral("vendor_name"), b.vendor_name);
        payload.insert(QStringLiteral("expense_account_code"), b.expense_account_code);
        payload.insert(QStringLiteral("status"), b.status);
        payload.insert(QStringLiteral("subtotal"), b.subtotal);
        payload.insert(QStringLiteral("tax_amount"), b.tax_amount);
        payload.insert(QStringLiteral("total_amount"), b.total_amount);
        payload.insert(QStringLiteral("amount_paid"), b.amount_paid);
        payload.insert(QStringLiteral("expense_date"), b.expense_date);
        payload.insert(QStringLiteral("due_date"), b.due_date);
        if (!scope.enqueueOutbox(b.tenant_id, QStringLiteral("expense_bill"), b.id, b.id,
                                 QStringLiteral("upsert"), payload))
            return fail(error, QStringLiteral("The record could not be queued for sync."));
    }
    return true;
}

bool ExpenseBills::saveExpenseBill(const ExpenseBill &record, bool enqueue, QString *error)
{
    ExpenseBill b = record;
    prepareExpenseBill(b);
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The record could not be saved."))) return false;
    if (!writeExpenseBillRow(scope, b, enqueue, error)) return false;
    scope.dataChanged();
    scope.committed(QStringLiteral("Saved ") + b.ref_number);
    return scope.commit(error, QStringLiteral("The record could not be saved."));
}

bool ExpenseBills::saveExpenseBillWithJournal(const ExpenseBill &record, const JournalEntry &journal,
                                              bool enqueue, QString *error)
{
    JournalEntry e = journal;
    if (e.tenant_id.isEmpty()) e.tenant_id = record.tenant_id;
    if (!m_journalPort.prepareJournalEntry(e, error)) return false;
    ExpenseBill b = record;
    prepareExpenseBill(b);
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The record could not be saved."))) return false;
    if (!writeExpenseBillRow(scope, b, enqueue, error) ||
        !m_journalPort.writeJournalRow(scope, e, enqueue, error))
        return false;
    scope.dataChanged();
    scope.committed(QStringLiteral("Saved ") + b.ref_number);
    return scope.commit(error, QStringLiteral("The record could not be saved."));
}

bool ExpenseBills::applyBillPayment(const QString &tenantId, const QString &recordId,
                                    const QString &paymentMethod, const QString &payingAccountCode,
                                    double amount, QString *error, const JournalEntry *journal)
{
    if (!(amount > 0.0)) return fail(error, QStringLiteral("Enter a payment amount above 0."));
    const QString tenant = tenantId.isEmpty() ? m_core.currentTenantId() : tenantId;
    JournalEntry entry;
    if (journal) {
        entry = *journal;
        if (entry.tenant_id.isEmpty()) entry.tenant_id = tenant;
        if (!m_journalPort.prepareJournalEntry(entry, error)) return false;
    }
    ExpenseBill b;
    // The record is read inside the write scope, so what is owed cannot
    // change between the check and the write.
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The payment could not be saved."))) return false;
    QString *err = error;
    {
        if (!readExpenseBillRow(tenant, recordId, &b))
            return fail(err, QStringLiteral("The bill was not found."));
        if (b.status == QLatin1String("void"))
            return fail(err, QStringLiteral("A void bill takes no payments."));
        const double paid = b.status == QLatin1String("paid")
                                ? b.total_amount
                                : std::clamp(b.amount_paid, 0.0, std::max(0.0, b.total_amount));
        const double owed = std::max(0.0, b.total_amount - paid);
        // A balance within 0.01 counts as paid up, so a payment that exceeds
        // what is owed by no more than that is taken (and capped); anything
        // larger would vanish and is refused.
        if (amount > owed + 0.01 + 1e-9)
            return fail(err, QStringLiteral("Payment of %1 %2 is more than the balance of %1 %3 owed on %4.")
                                 .arg(b.currency, money(amount), money(owed), b.ref_number));
        b.amount_paid = std::min(b.amount_paid + amount, b.total_amount);
        if (!paymentMethod.trimmed().isEmpty()) b.payment_method = paymentMethod;
        if (!payingAccountCode.trimmed().isEmpty()) b.paid_from_account_code = payingAccountCode;
        b.status =
            b.total_amount <= b.amount_paid + 0.01 ? QStringLiteral("paid") : QStringLiteral("partial");
        prepareExpenseBill(b);
        if (!writeExpenseBillRow(scope, b, true, err)) return false;
        if (journal && !m_journalPort.writeJournalRow(scope, entry, true, err)) return false;
    }
    scope.dataChanged();
    scope.committed(QStringLiteral("Saved ") + b.ref_number);
    return scope.commit(error, QStringLiteral("The payment could not be saved."));
}

} // namespace solvanta
