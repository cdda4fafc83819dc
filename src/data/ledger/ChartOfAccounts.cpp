/*
 * Seeds a business that has no accounts with a default chart, lists and saves accounts, and adds a
 * single account where a given code has to exist. Seeding and the two ensure methods build their
 * rows through systemAccount. Duplicates are kept out by what is read first: a count before
 * seeding, a search by code before adding one account. ensureLedgerAccountIn writes inside a scope
 * its caller holds, while the other writers open and commit their own.
 */
#include "data/ledger/ChartOfAccounts.h"

#include "data/tables/DataTables.h"
#include "vault/BusinessScope.h"
#include "vault/StockMoves.h"

namespace solvanta {

ChartOfAccounts::ChartOfAccounts(const DataContext &ctx) : m_core(ctx.core), m_tables(ctx.tables) {}

namespace {

struct DefaultAccount {
    const char *code;
    const char *name;
    const char *type;
    const char *subType;
};

// The codes and types are relied on elsewhere: AccountingBooks counts 1000, 1010 and 1020 as
// liquid cash by code, and its monthly expenses take in accounts of type Expense or COGS. Changing
// either here moves those figures for newly seeded books. Seeding writes the rows without
// comparing them with one another, so each code must appear once.
constexpr DefaultAccount kDefaultChart[] = {
    {"1000", "Cash Drawer & Petty Cash", "Asset", "Cash"},
    {"1010", "Business Bank Account (Checking)", "Asset", "Bank"},
    {"1020", "M-Pesa / Mobile Money Till", "Asset", "MobileMoney"},
    {"1100", "Accounts Receivable (Customers)", "Asset", "AccountsReceivable"},
    {"1200", "Merchandise Inventory Asset", "Asset", "Inventory"},
    {"1290", "Stock Differences", "Asset", "Inventory"},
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

// Only builds the record; storing it is left to the caller. Each call makes a new id, so two calls
// with one code give two separate accounts unless the caller has looked for the code first.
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

// The balance shown here is the opening balance alone, with no postings added; AccountingBooks
// takes its worked-out balances from BusinessFigures instead. The tenant id is used as given, with
// no fallback to the current business.
std::vector<LedgerAccount> ChartOfAccounts::listLedgerAccounts(const QString &tenantId, bool activeOnly)
{
    std::vector<LedgerAccount> accounts = m_tables.ledgerAccounts.list(tenantId, activeOnly);
    for (LedgerAccount &a : accounts)
        a.balance = a.opening_balance;
    return accounts;
}

// Works on a copy, so an id, tenant or time filled in here does not reach the caller's record. An
// account that arrives with an id skips the search below and is written under that id.
bool ChartOfAccounts::saveLedgerAccount(const LedgerAccount &account, bool enqueue)
{
    LedgerAccount a = account;
    if (a.tenant_id.isEmpty()) a.tenant_id = m_core.currentTenantId();
    if (a.id.isEmpty()) {
        // Codes are not unique in the table; a save without an id updates the
        // account that already has this code (or name) instead of duplicating it.
        for (const LedgerAccount &existing : listLedgerAccounts(a.tenant_id, false)) {
            // The first account in list order that matches on either test wins. Saving code 6110
            // named "rent & lease" without an id therefore takes the id of the seeded 6000
            // account, if no earlier one matches. An empty name matches nothing, so unnamed
            // accounts are not merged through it.
            if (existing.code == a.code ||
                (!a.name.isEmpty() && existing.name.compare(a.name, Qt::CaseInsensitive) == 0)) {
                a.id = existing.id;
                break;
            }
        }
        if (a.id.isEmpty()) a.id = VaultCore::newUuid();
    }
    // A time the caller supplies is kept; only a missing one is filled in.
    if (a.updated_at.isEmpty()) a.updated_at = m_core.nowIso();
    WriteScope scope(m_core);
    if (!scope.began() || !m_tables.ledgerAccounts.upsert(scope, a, enqueue)) return false;
    scope.dataChanged();
    return scope.commit();
}

void ChartOfAccounts::ensureDefaultChartOfAccounts(const QString &tenantId)
{
    if (tenantId.trimmed().isEmpty()) return;
    // A count that cannot be read seeds nothing: the chart may well be there.
    if (m_tables.ledgerAccounts.countForTenant(tenantId) != 0) return;
    // Read once, before the scope opens, so every seeded account carries the same currency.
    QString currency = m_core.loadTenantProfile().base_currency;
    if (currency.isEmpty()) currency = QStringLiteral("KES");
    // One scope for the whole chart: a business never ends up with a partial
    // chart that would not be seeded again. The count is read again inside it,
    // so two seedings at once give one chart.
    WriteScope scope(m_core);
    if (!scope.began()) return;
    if (m_tables.ledgerAccounts.countForTenant(tenantId) >= 1) return;
    const QString now = m_core.nowIso();
    for (const DefaultAccount &d : kDefaultChart) {
        const LedgerAccount a = systemAccount(tenantId, QLatin1String(d.code), QString::fromUtf8(d.name),
                                              QLatin1String(d.type), QLatin1String(d.subType), currency, now);
        // Leaving without a commit drops the accounts already written in this loop, so the chart
        // still counts as empty and a later call can seed it.
        if (!m_tables.ledgerAccounts.upsert(scope, a, false)) return;
    }
    // New books keep the journal of stock moves from their first day: the
    // stock they will hold is explained move by move, nothing to carry over.
    if (!stockmoves::markJournalKept(scope.connection(), tenantId, now)) return;
    scope.dataChanged();
    scope.commit();
}

// For a caller already part way through a write: nothing is committed or announced here, so the
// account is stored only if the caller commits its scope. On false the caller has to abandon that
// scope itself.
bool ChartOfAccounts::ensureLedgerAccountIn(WriteScope &scope, const QString &tenantId, const QString &code,
                                            const QString &name, const QString &accountType, const QString &subType)
{
    // An inactive account with this code counts as present and is neither reactivated nor renamed.
    for (const LedgerAccount &existing : listLedgerAccounts(tenantId, false))
        if (existing.code == code) return true;
    return m_tables.ledgerAccounts.upsert(
        scope, systemAccount(tenantId, code, name, accountType, subType, m_core.loadTenantProfile().base_currency,
                             m_core.nowIso()),
        false);
}

bool ChartOfAccounts::ensureLedgerAccount(const QString &tenantId, const QString &code, const QString &name,
                                          const QString &accountType, const QString &subType,
                                          const QString &currency, QString *error)
{
    // Another business's chart reads as empty here: that is no account to make.
    if (const QString refusal = businessscope::businessRefusal(m_core, tenantId); !refusal.isEmpty()) {
        // The reason is optional: a caller may pass null and rely on the result alone.
        if (error) *error = refusal;
        return false;
    }
    for (const LedgerAccount &existing : listLedgerAccounts(tenantId, false))
        if (existing.code == code) return true;
    // The record already has an id from systemAccount, so saveLedgerAccount does not match it by
    // code or name; the search just above is what prevents a second account with this code. A
    // different account that shares the name does not stop the new one.
    if (saveLedgerAccount(
            systemAccount(tenantId, code, name, accountType, subType, currency, m_core.nowIso()), false))
        return true;
    if (error) *error = QStringLiteral("The ledger account %1 could not be saved.").arg(code);
    return false;
}

} // namespace solvanta
