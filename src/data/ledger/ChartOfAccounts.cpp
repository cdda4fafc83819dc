#include "data/ledger/ChartOfAccounts.h"

#include <QJsonObject>
#include <QMutexLocker>

#include <sqlite3.h>

namespace solvanta {

ChartOfAccounts::ChartOfAccounts(const DataContext &ctx) : m_core(ctx.core) {}

namespace {

struct DefaultAccount {
    const char *code;
    const char *name;
    const char *type;
    const char *subType;
};

constexpr DefaultAccount kDefaultChart[] = {
    {"1000", "Cash Drawer & Petty Cash", "Asset", "Cash"},
    {"1010", "Business Bank Account (Checking)", "Asset", "Bank"},
    {"1020", "M-Pesa / Mobile Money Till", "Asset", "MobileMoney"},
    {"1100", "Accounts Receivable (Customers)", "Asset", "AccountsReceivable"},
    {"1200", "Merchandise Inventory Asset", "Asset", "Inventory"},
    {"1500", "Property, Equipment & Fixed Assets", "Asset", "FixedAsset"},
    {"2000", "Accounts Payable (Suppliers)", "Liability", "AccountsPayable"},
    {"2100", "VAT / Sales Tax Payable", "Liability", "TaxPayable"},
    {"2200", "Payroll & Statutory Liabilities", "Liability", "PayrollPayable"},
    {"2400", "Unearned Revenue & Retainers", "Liability", "DeferredRevenue"},
    {"2500", "Bank & Asset-Finance Loans", "Liability", "LoanPayable"},
    {"3000", "Owner's Capital & Opening Equity", "Equity", "Equity"},
    {"3100", "Owner's Drawings / Distributions", "Equity", "Equity"},
    {"4000", "Product & Retail Sales Revenue", "Income", "Sales"},
    {"4100", "Service & Consulting Income", "Income", "Sales"},
    {"5000", "Cost of Goods Sold (Purchases)", "COGS", "CostOfGoodsSold"},
    {"6000", "Rent & Lease", "Expense", "OperatingExpense"},
    {"6100", "Utilities, Power & Internet", "Expense", "OperatingExpense"},
    {"6200", "Staff Salaries & Wages", "Expense", "OperatingExpense"},
    {"6300", "Transport, Delivery & Fuel", "Expense", "OperatingExpense"},
    {"6400", "Office Supplies & Marketing", "Expense", "OperatingExpense"},
    {"6500", "Bank & Mobile Money Charges", "Expense", "OperatingExpense"},
    {"6600", "Repairs, Maintenance & Misc", "Expense", "OperatingExpense"},
    {"6700", "Depreciation Expense", "Expense", "OperatingExpense"},
    {"6900", "Loan Interest & Finance Charges", "Expense", "OperatingExpense"},
};

LedgerAccount systemAccount(const QString &tenantId, const QString &code, const QString &name,
                            const QString &type, const QString &subType, const QString &currency,
                            const QString &now)
{
    LedgerAccount a;
    a.id = VaultCore::newUuid();
    a.tenant_id = tenantId;
    a.code = code;
    a.name = name;
    a.account_type = type;
    a.sub_type = subType;
    a.currency = currency.isEmpty() ? QStringLiteral("KES") : currency;
    a.is_system = true;
    a.is_active = true;
    a.updated_at = now;
    return a;
}

} // namespace

std::vector<LedgerAccount> ChartOfAccounts::listLedgerAccounts(const QString &tenantId, bool activeOnly)
{
    QMutexLocker lock(&m_core.mutex());
    std::vector<LedgerAccount> accounts;
    if (!m_core.connection()) return accounts;
    const char *sql =
        activeOnly ? "SELECT id, tenant_id, code, name, account_type, sub_type, currency, opening_balance, "
                     "reconciled_balance, last_reconciled_date, is_system, is_active, updated_at "
                     "FROM ledger_accounts WHERE tenant_id = ? AND is_active = 1 ORDER BY code ASC;"
                   : "SELECT id, tenant_id, code, name, account_type, sub_type, currency, opening_balance, "
                     "reconciled_balance, last_reconciled_date, is_system, is_active, updated_at "
                     "FROM ledger_accounts WHERE tenant_id = ? ORDER BY code ASC;";
    SqlStatement stmt(m_core.connection(), sql);
    stmt.bind(1, tenantId);
    while (stmt.next()) {
        LedgerAccount a;
        a.id = stmt.text(0);
        a.tenant_id = stmt.text(1);
        a.code = stmt.text(2);
        a.name = stmt.text(3);
        a.account_type = stmt.text(4);
        a.sub_type = stmt.text(5);
        a.currency = stmt.text(6);
        a.opening_balance = stmt.real(7);
        a.balance = a.opening_balance;
        a.reconciled_balance = stmt.real(8);
        a.last_reconciled_date = stmt.text(9);
        a.is_system = stmt.integer(10) != 0;
        a.is_active = stmt.integer(11) != 0;
        a.updated_at = stmt.text(12);
        accounts.push_back(std::move(a));
    }
    return accounts;
}

bool ChartOfAccounts::upsertLedgerAccountRow(WriteScope &scope, const LedgerAccount &a, bool enqueue)
{
    SqlStatement stmt(
        scope.connection(),
        "INSERT INTO ledger_accounts(id, tenant_id, code, name, account_type, sub_type, currency, "
        "opening_balance, reconciled_balance, last_reconciled_date, is_system, is_active, updated_at) "
        "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(id) DO UPDATE SET "
        "code=excluded.code, name=excluded.name, account_type=excluded.account_type, "
        "sub_type=excluded.sub_type, currency=excluded.currency, "
        "opening_balance=excluded.opening_balance, reconciled_balance=excluded.reconciled_balance, "
        "last_reconciled_date=excluded.last_reconciled_date, is_active=excluded.is_active, "
        "updated_at=excluded.updated_at;");
    stmt.bind(1, a.id).bind(2, a.tenant_id).bind(3, a.code).bind(4, a.name).bind(5, a.account_type);
    stmt.bind(6, a.sub_type).bind(7, a.currency).bind(8, a.opening_balance).bind(9, a.reconciled_balance);
    stmt.bind(10, a.last_reconciled_date).bind(11, a.is_system).bind(12, a.is_active).bind(13, a.updated_at);
    if (!stmt.exec()) return false;
    if (!enqueue) return true;
    QJsonObject payload;
    payload.insert(QStringLiteral("id"), a.id);
    payload.insert(QStringLiteral("code"), a.code);
    payload.insert(QStringLiteral("name"), a.name);
    payload.insert(QStringLiteral("account_type"), a.account_type);
    payload.insert(QStringLiteral("sub_type"), a.sub_type);
    payload.insert(QStringLiteral("opening_balance"), a.opening_balance);
    return scope.enqueueOutbox(a.tenant_id, QStringLiteral("ledger_account"), a.id, a.id,
                               QStringLiteral("upsert"), payload);
}

bool ChartOfAccounts::saveLedgerAccount(const LedgerAccount &account, bool enqueue)
{
    LedgerAccount a = account;
    if (a.tenant_id.isEmpty()) a.tenant_id = m_core.currentTenantId();
    if (a.id.isEmpty()) {
        // Codes are not unique in the table; a save without an id updates the
        // account that already has this code (or name) instead of duplicating it.
        for (const LedgerAccount &existing : listLedgerAccounts(a.tenant_id, false)) {
            if (existing.code == a.code ||
                (!a.name.isEmpty() && existing.name.compare(a.name, Qt::CaseInsensitive) == 0)) {
                a.id = existing.id;
                break;
            }
        }
        if (a.id.isEmpty()) a.id = VaultCore::newUuid();
    }
    if (a.updated_at.isEmpty()) a.updated_at = m_core.nowIso();
    WriteScope scope(m_core);
    if (!scope.began() || !upsertLedgerAccountRow(scope, a, enqueue)) return false;
    scope.dataChanged();
    return scope.commit();
}

void ChartOfAccounts::ensureDefaultChartOfAccounts(const QString &tenantId)
{
    if (tenantId.trimmed().isEmpty()) return;
    {
        QMutexLocker lock(&m_core.mutex());
        if (!m_core.connection()) return;
        SqlStatement count(m_core.connection(), "SELECT COUNT(*) FROM ledger_accounts WHERE tenant_id = ?;");
        count.bind(1, tenantId);
        // A count that cannot be read seeds nothing: the chart may well be there.
        if (count.step() != SQLITE_ROW || count.integer(0) >= 1) return;
    }
    QString currency = m_core.loadTenantProfile().base_currency;
    if (currency.isEmpty()) currency = QStringLiteral("KES");
    // One scope for the whole chart: a business never ends up with a partial
    // chart that would not be seeded again. The count is read again inside it,
    // so two seedings at once give one chart.
    WriteScope scope(m_core);
    if (!scope.began()) return;
    {
        SqlStatement count(scope.connection(), "SELECT COUNT(*) FROM ledger_accounts WHERE tenant_id = ?;");
        count.bind(1, tenantId);
        if (count.next() && count.integer(0) >= 1) return;
    }
    const QString now = m_core.nowIso();
    for (const DefaultAccount &d : kDefaultChart) {
        const LedgerAccount a = systemAccount(tenantId, QLatin1String(d.code), QString::fromUtf8(d.name),
                                              QLatin1String(d.type), QLatin1String(d.subType), currency, now);
        if (!upsertLedgerAccountRow(scope, a, false)) return;
    }
    scope.dataChanged();
    scope.commit();
}

void ChartOfAccounts::ensureLedgerAccount(const QString &tenantId, const QString &code, const QString &name,
                                          const QString &accountType, const QString &subType,
                                          const QString &currency)
{
    for (const LedgerAccount &existing : listLedgerAccounts(tenantId, false))
        if (existing.code == code) return;
    saveLedgerAccount(systemAccount(tenantId, code, name, accountType, subType, currency, m_core.nowIso()),
                      false);
}

} // namespace solvanta
