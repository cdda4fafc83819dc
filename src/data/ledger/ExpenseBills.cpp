#include "data/ledger/ExpenseBills.h"
#include "data/accounts/VendorLinks.h"

#include "data/store/OperationErrors.h"
#include "data/tables/DataTables.h"
#include "data/tables/ExistingRowDelete.h"
#include "records/ValueBounds.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QMutexLocker>

#include <algorithm>
#include <iterator>

namespace solvanta {

ExpenseBills::ExpenseBills(const DataContext &ctx, JournalPort &journalPort)
    : m_core(ctx.core), m_tables(ctx.tables), m_journalPort(journalPort), m_payments(ctx.core),
      m_written(ctx.core, "expenses_bills", "solvanta_written_bills"), m_ahead(ctx.core)
{
}

namespace {

QString money(double value)
{
    return QString::number(value, 'f', 2);
}

} // namespace

std::vector<ExpenseBill> ExpenseBills::listExpenseBills(const QString &tenantId, const QString &recordType)
{
    if (!recordType.trimmed().isEmpty()) return m_tables.expenseBills.list(tenantId, recordType);
    QMutexLocker lock(&m_core.mutex());
    const TableStamp stamp = m_tables.versions.tableStamp("expenses_bills");
    // Read inside an open transaction, the rows may yet roll back: nothing
    // read there is kept.
    if (!stamp.valid) return m_tables.expenseBills.list(tenantId, QString());
    if (stamp == m_cache.stamp && m_cache.tenantId == tenantId) return m_cache.rows;
    // On the same connection, with no other writer since, the kept list is
    // brought up to date by reading only the rows written since: a new bill
    // does not open every other bill's notes again.
    const bool sameWriter = m_cache.tenantId == tenantId && m_cache.stamp.valid &&
                            m_cache.stamp.generation == stamp.generation &&
                            m_cache.stamp.dataVersion == stamp.dataVersion;
    if (!sameWriter || !updateKeptList(tenantId)) {
        // The log starts with the read, under the same lock: no write can
        // come between them. A list read ahead is taken only while the
        // table's stamp is the one its reading began at, so no bill was
        // written between that reading and this log either.
        m_written.restart();
        std::shared_ptr<std::vector<ExpenseBill>> ahead = m_ahead.take(tenantId, stamp);
        m_cache.rows = ahead ? std::move(*ahead) : m_tables.expenseBills.list(tenantId, QString());
    }
    m_cache.tenantId = tenantId;
    m_cache.stamp = stamp;
    return m_cache.rows;
}

bool ExpenseBills::readListAhead(const QString &tenantId, std::function<void()> whenRead)
{
    QMutexLocker lock(&m_core.mutex());
    if (tenantId.isEmpty() || m_ahead.underWay()) return false;
    if (m_cache.tenantId == tenantId && m_cache.stamp.valid) return false;
    const TableStamp stamp = m_tables.versions.tableStamp("expenses_bills");
    return m_ahead.start(
        tenantId, stamp,
        [this](const QString &tenant, const std::atomic_bool &) {
            return std::make_shared<std::vector<ExpenseBill>>(m_tables.expenseBills.list(tenant, QString()));
        },
        std::move(whenRead));
}

bool ExpenseBills::updateKeptList(const QString &tenantId)
{
    const std::optional<QStringList> written = m_written.take();
    if (!written) return false;
    // Most of the table rewritten (an import, a restore): one read of it all
    // is quicker than a lookup per row.
    if (written->size() > 64 && std::size_t(written->size()) * 4 > m_cache.rows.size()) return false;
    // The kept rows stay in their order; what changed or is new is read and
    // put in its place by date, so a new bill does not sort the whole list.
    // The order of the table's full read (ids are plain ASCII, compared as
    // SQLite compares them).
    const auto newerFirst = [](const ExpenseBill &a, const ExpenseBill &b) {
        if (a.expense_date != b.expense_date) return a.expense_date > b.expense_date;
        if (a.updated_at != b.updated_at) return a.updated_at > b.updated_at;
        return a.id < b.id;
    };
    const QSet<QString> changed(written->cbegin(), written->cend());
    std::vector<ExpenseBill> &rows = m_cache.rows;
    std::vector<QString> reread;
    QSet<QString> listed;
    for (const ExpenseBill &b : rows)
        if (changed.contains(b.id)) {
            reread.push_back(b.id);
            listed.insert(b.id);
        }
    for (const QString &id : *written)
        if (!listed.contains(id)) reread.push_back(id);
    // The changed rows leave their places; the others do not move (a new
    // bill moves none).
    if (!listed.isEmpty())
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&](const ExpenseBill &b) { return listed.contains(b.id); }),
                   rows.end());
    // A written id that is not the tenant's any more was deleted (or is
    // another business's record): it is simply not listed.
    std::vector<ExpenseBill> fresh;
    fresh.reserve(reread.size());
    for (const QString &id : reread) {
        ExpenseBill b;
        if (m_tables.expenseBills.findRow(tenantId, id, &b)) fresh.push_back(std::move(b));
    }
    std::stable_sort(fresh.begin(), fresh.end(), newerFirst);
    // Each goes in its place by that order.
    for (ExpenseBill &b : fresh) {
        const auto at = std::upper_bound(rows.begin(), rows.end(), b, newerFirst);
        rows.insert(at, std::move(b));
    }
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
    return m_tables.expenseBills.upsert(scope, b, enqueue, error);
}

bool ExpenseBills::saveExpenseBill(const ExpenseBill &record, bool enqueue, QString *error)
{
    ExpenseBill b = record;
    prepareExpenseBill(b);
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The record could not be saved."))) return false;
    if (!linkBillVendor(m_core, m_tables, scope, b, enqueue, error) ||
        !writeExpenseBillRow(scope, b, enqueue, error))
        return false;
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
    if (!linkBillVendor(m_core, m_tables, scope, b, enqueue, error) || !writeExpenseBillRow(scope, b, enqueue, error) ||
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
    if (const QString refusal = valueRefusal(QStringLiteral("Payment amount"), amount, ValueRange::Positive);
        !refusal.isEmpty())
        return fail(error, refusal);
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
        if (!m_tables.expenseBills.findRow(tenant, recordId, &b))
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
        // Each payment keeps the account it left from, so a bill paid from
        // two accounts takes each part from its own.
        BillPayment payment;
        payment.bill_id = b.id;
        payment.payment_date = m_core.todayIso();
        payment.amount = std::min(amount, owed);
        payment.account_code = b.paid_from_account_code;
        payment.payment_method = b.payment_method;
        if (!m_payments.insert(scope, tenant, payment))
            return fail(err, QStringLiteral("The payment could not be saved."));
        if (journal && !m_journalPort.writeJournalRow(scope, entry, true, err)) return false;
    }
    scope.dataChanged();
    scope.committed(QStringLiteral("Saved ") + b.ref_number);
    return scope.commit(error, QStringLiteral("The payment could not be saved."));
}

bool ExpenseBills::deleteExpenseBill(const QString &tenantId, const QString &id, QString *error)
{
    const QString tenant = tenantId.isEmpty() ? m_core.currentTenantId() : tenantId;
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The record could not be deleted."))) return false;
    ExpenseBill b;
    const bool found = m_tables.expenseBills.findRow(tenant, id, &b);
    if (!m_payments.deleteForBill(scope, tenant, id) || !deleteExistingRow(m_tables.expenseBills, scope, tenant, id))
        return fail(error, QStringLiteral("The record could not be deleted."));
    if (found) {
        // The other terminals and the cloud drop it too, and the books keep
        // a line of who removed which record.
        QJsonObject payload;
        payload.insert(QStringLiteral("id"), b.id);
        payload.insert(QStringLiteral("ref_number"), b.ref_number);
        if (!scope.enqueueOutbox(tenant, QStringLiteral("expense_bill"), b.id, b.id, QStringLiteral("delete"),
                                 payload))
            return fail(error, QStringLiteral("The deletion could not be queued for sync."));
        const QString summary = QStringLiteral("Deleted %1 %2 (%3 · %4 %5)")
                                    .arg(b.record_type == QLatin1String("bill") ? QStringLiteral("bill")
                                                                                : QStringLiteral("expense"),
                                         b.ref_number,
                                         b.vendor_name.trimmed().isEmpty() ? QStringLiteral("General Payee")
                                                                           : b.vendor_name.trimmed(),
                                         b.currency, money(b.total_amount));
        if (!scope.appendAudit(tenant, QStringLiteral("expense_bill_deleted"), QStringLiteral("warning"), summary))
            return fail(error, QStringLiteral("The deletion could not be added to the audit log."));
    }
    scope.dataChanged();
    if (found) scope.committed(QStringLiteral("Deleted ") + b.ref_number);
    return scope.commit(error, QStringLiteral("The record could not be deleted."));
}

} // namespace solvanta
