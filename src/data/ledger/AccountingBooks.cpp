#include "data/ledger/AccountingBooks.h"

#include "data/analytics/BusinessFigures.h"
#include "data/store/OperationErrors.h"
#include "data/tables/DataTables.h"
#include "records/Accounting.h"
#include "records/BookRules.h"

#include <QDate>
#include <QHash>
#include <QMutexLocker>

#include <algorithm>

namespace solvanta {

AccountingBooks::AccountingBooks(const DataContext &ctx, BusinessFigures &figures)
    : m_core(ctx.core), m_tables(ctx.tables), m_figures(figures)
{
}

namespace {

bool isLiquid(const LedgerAccount &a)
{
    return a.code == QLatin1String("1000") || a.code == QLatin1String("1010") || a.code == QLatin1String("1020") ||
           a.sub_type == QLatin1String("Cash") || a.sub_type == QLatin1String("Bank") ||
           a.sub_type == QLatin1String("MobileMoney");
}

} // namespace

AccountingFigures AccountingBooks::accountingFigures(const QString &tenantId)
{
    AccountingFigures f;
    const QString tenant = tenantId.isEmpty() ? m_core.currentTenantId() : tenantId;
    const QDate today = m_core.today();
    const QString first = QDate(today.year(), today.month(), 1).toString(QStringLiteral("yyyy-MM-dd"));
    const QString next = QDate(today.year(), today.month(), 1).addMonths(1).toString(QStringLiteral("yyyy-MM-dd"));
    {
        // Each figure from an index, never the rows with their sealed
        // columns: the month's records through their date, the tax of every
        // record through the posting index, and what is owed through the
        // index of the open bills (a paid record owes nothing). A record
        // counts in the month's expenses only when its date falls in the
        // month, and only when the books post it as an expense: a bill for
        // goods received into stock goes to the stock account (its own, in
        // the chart), as does any other bill whose account is no expense. A
        // code outside the chart posts to the general expenses, as there.
        ReadQuery month(m_tables.reads,
                        "SELECT TOTAL(total_amount - tax_amount) FROM expenses_bills WHERE tenant_id = ?1 AND "
                        "expense_date >= ?2 AND expense_date < ?3 AND status <> 'void' AND "
                        "COALESCE((SELECT account_type FROM ledger_accounts a WHERE a.tenant_id = ?1 AND "
                        "a.code = expenses_bills.expense_account_code AND a.is_active = 1 LIMIT 1), 'Expense') "
                        "IN ('Expense', 'COGS');");
        month.bind(1, tenant).bind(2, first).bind(3, next);
        if (month.next()) f.monthlyExpenses = month.real(0);
        ReadQuery tax(m_tables.reads,
                      "SELECT TOTAL(tax_amount) FROM expenses_bills WHERE tenant_id = ? AND status <> 'void';");
        tax.bind(1, tenant);
        if (tax.next()) f.inputVat = tax.real(0);
        ReadQuery owed(m_tables.reads,
                       "SELECT TOTAL(CASE WHEN total_amount - amount_paid > 0.005 THEN total_amount - "
                       "MAX(amount_paid, 0) END) FROM expenses_bills WHERE tenant_id = ? AND "
                       "status NOT IN ('paid', 'void');");
        owed.bind(1, tenant);
        if (owed.next()) f.unpaidBills = owed.real(0);
    }
    f.balances = m_figures.computeAccountBalances(tenant);
    for (LedgerAccount &a : f.balances) {
        a.reconciled_balance = a.balance;
        if (isLiquid(a)) f.liquidCash += a.balance;
    }
    return f;
}

std::vector<double> AccountingBooks::supplierPayables(const QString &tenantId, const std::vector<Vendor> &suppliers)
{
    std::vector<double> out;
    out.reserve(suppliers.size());
    if (suppliers.empty()) return out;
    const QString tenant = tenantId.isEmpty() ? m_core.currentTenantId() : tenantId;
    // One pass over the open records, grouped by the lower-cased payee; a
    // status other than exactly "paid" or "void" still owes its balance.
    QHash<QString, double> owed;
    {
        // Summed per name as stored first: the case is folded on the few
        // names, not on every open record.
        // From the index of the open bills alone, already by payee.
        ReadQuery q(m_tables.reads, "SELECT vendor_name, TOTAL(total_amount - amount_paid) FROM expenses_bills "
                                    "WHERE tenant_id = ? AND status NOT IN ('paid', 'void') "
                                    "AND total_amount - amount_paid > 0.005 GROUP BY vendor_name;");
        q.bind(1, tenant);
        while (q.next())
            owed[q.text(0).toLower()] += q.real(1);
        // What was paid on their accounts (a record charged to payables)
        // comes off what is owed, as their statements read it.
        ReadQuery paid(m_tables.reads,
                       "SELECT vendor_name, TOTAL(CASE WHEN status = 'paid' THEN total_amount ELSE "
                       "MIN(MAX(amount_paid, 0), total_amount) END) FROM expenses_bills WHERE tenant_id = ?1 AND "
                       "status <> 'void' AND TRIM(expense_account_code) = ?2 GROUP BY vendor_name;");
        paid.bind(1, tenant).bind(2, QString::fromLatin1(kPayablesAccountCode));
        while (paid.next())
            owed[paid.text(0).toLower()] -= paid.real(1);
    }
    for (const Vendor &v : suppliers)
        out.push_back(v.opening_balance + owed.value(v.name.toLower()));
    return out;
}

bool AccountingBooks::addLedgerAccount(LedgerAccount &account, QString *error)
{
    LedgerAccount a = account;
    a.code = a.code.trimmed();
    a.name = a.name.trimmed();
    if (a.code.isEmpty() || a.name.isEmpty()) return fail(error, QStringLiteral("Enter the account code and title."));
    if (a.tenant_id.isEmpty()) a.tenant_id = m_core.currentTenantId();
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The account could not be saved."))) return false;
    // Read inside the scope: two adds of one code cannot both pass.
    for (const LedgerAccount &existing : m_tables.ledgerAccounts.list(a.tenant_id, false))
        if (existing.code == a.code && existing.id != a.id)
            return fail(error, QStringLiteral("Account code %1 is already in the chart (%2).")
                                   .arg(a.code, existing.name));
    if (a.id.isEmpty()) {
        a.id = VaultCore::newUuid();
        a.currency = m_core.loadTenantProfile().base_currency.trimmed();
        if (a.currency.isEmpty()) a.currency = QStringLiteral("KES");
    }
    a.updated_at = m_core.nowIso();
    if (!m_tables.ledgerAccounts.upsert(scope, a, true))
        return fail(error, QStringLiteral("The account could not be saved."));
    scope.dataChanged();
    scope.committed(QStringLiteral("Saved account ") + a.code);
    if (!scope.commit(error, QStringLiteral("The account could not be saved."))) return false;
    account = a;
    return true;
}

bool AccountingBooks::saveSupplier(Vendor &supplier, QString *error)
{
    Vendor v = supplier;
    v.name = v.name.trimmed();
    if (v.name.isEmpty()) return fail(error, QStringLiteral("Enter the supplier or company name."));
    if (v.tenant_id.isEmpty()) v.tenant_id = m_core.currentTenantId();
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The supplier could not be saved."))) return false;
    for (const Vendor &other : m_tables.vendors.list(v.tenant_id))
        if (other.id != v.id && other.name.trimmed().compare(v.name, Qt::CaseInsensitive) == 0)
            return fail(error, QStringLiteral("A supplier named %1 is already registered.").arg(other.name));
    if (v.id.isEmpty()) v.id = VaultCore::newUuid();
    v.updated_at = m_core.nowIso();
    if (!m_tables.vendors.upsert(scope, v, true, error)) return false;
    scope.dataChanged();
    scope.committed(QStringLiteral("Saved supplier ") + v.name);
    if (!scope.commit(error, QStringLiteral("The supplier could not be saved."))) return false;
    supplier = v;
    return true;
}

std::vector<JournalEntry> AccountingBooks::listJournalEntriesPage(const QString &tenantId, int limit, int offset)
{
    return m_tables.journals.listPage(tenantId.isEmpty() ? m_core.currentTenantId() : tenantId, limit, offset);
}

int AccountingBooks::countJournalEntries(const QString &tenantId)
{
    return m_tables.journals.countForTenant(tenantId.isEmpty() ? m_core.currentTenantId() : tenantId);
}

QString AccountingBooks::sourcesStamp(int list)
{
    std::vector<const char *> tables;
    switch (list) {
    case 0: tables = {"expenses_bills", "bill_payments"}; break;           // bills
    case 1: tables = {"vendors"}; break;                                   // suppliers (their payables follow the bills)
    case 2: tables = {"journal_entries"}; break;                           // journal
    default:                                                                // balances and figures
        tables = {"ledger_accounts", "expenses_bills", "bill_payments", "journal_entries", "vendors",
                  "documents", "document_totals", "inventory_items", "payroll_payments", "secure_kv",
                  "stock_moves"};
        break;
    }
    QMutexLocker lock(&m_core.mutex());
    if (!m_core.isOpen()) return {};
    QString stamp = QString::number(list);
    for (const char *table : tables) {
        const TableStamp s = m_tables.versions.tableStamp(table);
        if (!s.valid) return {};
        // The generation is left out: it moves whenever any reader starts
        // counting another table, which changes no row here.
        stamp += QStringLiteral("|%1:%2:%3").arg(s.dataVersion).arg(s.changes).arg(s.deletes);
    }
    return stamp;
}

} // namespace solvanta
