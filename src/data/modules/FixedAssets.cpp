/*
 * Keeps the register of fixed assets and turns one month of their wear into a single journal.
 * Saving and deleting touch the stored register, while the monthly run reads it inside a write
 * scope, works out a charge for each active asset not yet charged for that month, and writes
 * journal and stamped assets before one commit. The stamp last_depreciated_ym and the running
 * accumulated_depreciation are what make the next run carry on from the right place.
 */
#include "data/modules/FixedAssets.h"

#include <QDate>

#include <algorithm>
#include <cmath>

namespace solvanta {

FixedAssets::FixedAssets(const DataContext &ctx, ChartOfAccounts &chartOfAccounts, Journals &journals)
    : m_core(ctx.core), m_store(ctx.collections), m_chartOfAccounts(chartOfAccounts), m_journals(journals)
{
}

namespace {

constexpr CollectionRules<FixedAsset> kAssets{.prefix = kFixedAssetsPrefix,
                                              .label = "fixed assets",
                                              .reference = &FixedAsset::asset_code,
                                              .referenceFormat = "AST-%1",
                                              .currency = &FixedAsset::currency,
                                              .createdAt = &FixedAsset::created_at};

double roundCents(double v)
{
    return std::round(v * 100.0) / 100.0;
}

// One month's charge of an asset, already limited to what is left above the
// residual value and rounded; 0 when nothing is due.
double monthlyCharge(const FixedAsset &a)
{
    // A negative residual value counts as 0 here, so the total charged stops at the purchase cost.
    // Half a cent or less left over means the asset is fully written down.
    const double remaining =
        std::max(0.0, a.purchase_cost - a.accumulated_depreciation - std::max(0.0, a.salvage_value));
    if (remaining <= 0.005) return 0;
    double charge = 0;
    if (a.method == QLatin1String("reducing_balance")) {
        const double rate = std::clamp(a.annual_rate_percent, 1.0, 100.0);
        // Works on the book value before the residual is taken off; the residual limits the charge
        // through `remaining`. Cost 1200 at 25% gives 25.00 in the first month, then 1175 gives
        // 24.48. A rate below 1 or above 100 is pulled to that limit.
        charge = std::max(0.0, a.purchase_cost - a.accumulated_depreciation) * rate / 100.0 / 12.0;
    } else {
        // Equal parts over the life: cost 1000, residual 100 and 36 months give 25.00 a month. A
        // life of 0 counts as one month, which also avoids dividing by zero.
        charge = std::max(0.0, a.purchase_cost - a.salvage_value) / std::max(1, a.useful_life_months);
    }
    // The cap lets the last charge pick up rounding leftovers: 1000 over 3 months charges 333.33
    // three times, and a fourth run charges the remaining 0.01.
    const double amount = roundCents(std::min(charge, remaining));
    return amount <= 0.005 ? 0 : amount;
}

} // namespace

std::vector<FixedAsset> FixedAssets::loadFixedAssets(const QString &tenantId)
{
    return m_store.loadCollection(kAssets, tenantId);
}

bool FixedAssets::saveFixedAsset(const QString &tenantId, FixedAsset &asset, QString *error)
{
    const QString tenant = m_store.resolveTenantId(tenantId);
    if (asset.name.trimmed().isEmpty() || asset.purchase_cost <= 0) {
        if (error) *error = QStringLiteral("Enter the asset's name and a purchase cost above 0.");
        return false;
    }
    m_chartOfAccounts.ensureDefaultChartOfAccounts(tenant);
    // Defaults are filled in on a copy, so a failed save leaves the caller's asset as it was.
    FixedAsset a = asset;
    if (a.purchase_date.isEmpty()) a.purchase_date = m_core.todayIso();
    if (!m_store.saveCollectionRecord(kAssets, tenant, a, error)) return false;
    asset = a;
    return true;
}

bool FixedAssets::deleteFixedAsset(const QString &tenantId, const QString &assetId, QString *error)
{
    return m_store.editCollection(
        kAssets, tenantId,
        [&](std::vector<FixedAsset> &assets, const ScopedCollection &, QString *why) {
            // An id that matches nothing is reported as an error. Journals already posted for the
            // asset are not touched.
            if (std::erase_if(assets, [&](const FixedAsset &a) { return a.id == assetId; }) == 0) {
                if (why) *why = QStringLiteral("The asset was not found.");
                return false;
            }
            return true;
        },
        error);
}

int FixedAssets::postMonthlyDepreciation(const QString &tenantId, const QString &period, double *total,
                                         JournalEntry *entryOut, QString *error)
{
    if (total) *total = 0;
    const QString tenant = m_store.resolveTenantId(tenantId);
    const QString trimmed = period.trimmed();
    // A full date such as 2024-03-15 is cut to 2024-03. The size and date checks below refuse
    // 2024-3, and the stamps depend on that: they are compared as text, which follows calendar
    // order only with zero-padded months.
    const QString label =
        trimmed.isEmpty() ? m_core.today().toString(QStringLiteral("yyyy-MM")) : trimmed.left(7);
    const QDate month = QDate::fromString(label + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    if (label.size() != 7 || !month.isValid()) {
        if (error) *error = QStringLiteral("Choose the month to depreciate as yyyy-MM.");
        return -1;
    }

    m_chartOfAccounts.ensureDefaultChartOfAccounts(tenant);
    QString currency = m_store.collectionCurrency();
    m_chartOfAccounts.ensureLedgerAccount(tenant, QStringLiteral("1500"),
                                          QStringLiteral("Property, Equipment & Fixed Assets"),
                                          QStringLiteral("Asset"), QStringLiteral("FixedAsset"), currency);
    m_chartOfAccounts.ensureLedgerAccount(tenant, QStringLiteral("6700"),
                                          QStringLiteral("Depreciation Expense"), QStringLiteral("Expense"),
                                          QStringLiteral("OperatingExpense"), currency);

    JournalEntry entry;
    double sum = 0;
    int charged = 0;
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; nothing was posted."))) return -1;
    {
        // Read inside the write scope, because the same `loaded` snapshot is handed back to
        // writeCollectionList when the stamps are stored.
        const ScopedCollection loaded =
            m_store.readCollectionList(scope, kAssets.prefix, tenant, kAssets.label);
        if (!loaded.readable) {
            if (error) *error = CollectionStore::unreadableMessage(loaded);
            return -1;
        }
        std::vector<FixedAsset> assets = CollectionStore::recordsOf<FixedAsset>(loaded);
        for (FixedAsset &a : assets) {
            if (a.status != QLatin1String("active")) continue;
            // Each asset runs its months in order: one charged for this month
            // or a later one is left out, so a month is never charged twice;
            // an asset registered after the month's run is still charged.
            if (!a.last_depreciated_ym.isEmpty() && label <= a.last_depreciated_ym) continue;
            const double amount = monthlyCharge(a);
            if (amount <= 0) continue;
            // Changes the list in memory only; nothing is stored until writeCollectionList. An
            // asset skipped for a zero charge gets no stamp, so the same month can still charge it
            // later.
            a.accumulated_depreciation += amount;
            a.last_depreciated_ym = label;
            ++charged;
            sum += amount;
        }
        // Leaves before any journal or register write, with *total still 0 and no error message: 0
        // means nothing was due, -1 means failure.
        if (charged == 0 || sum <= 0.005) return 0;

        entry.tenant_id = tenant;
        // The journal carries the day of the run, and the month being charged appears in its memo.
        entry.entry_date = m_core.todayIso();
        entry.memo =
            QStringLiteral("Monthly Fixed Asset Depreciation (%1 • %2 asset(s))").arg(label).arg(charged);
        entry.source = QStringLiteral("asset_depreciation");
        entry.created_at = m_core.nowIso();
        JournalLine expense;
        expense.account_code = QStringLiteral("6700");
        expense.account_name = QStringLiteral("Depreciation Expense");
        // The same unsplit sum goes on the debit and on the credit line, so the entry balances
        // whatever the number of assets.
        expense.debit = sum;
        expense.memo = entry.memo;
        JournalLine assetsLine;
        assetsLine.account_code = QStringLiteral("1500");
        assetsLine.account_name = QStringLiteral("Property, Equipment & Fixed Assets");
        assetsLine.credit = sum;
        assetsLine.memo = entry.memo;
        entry.lines = {expense, assetsLine};
        if (!m_journals.prepareJournalEntry(entry, error) ||
            !m_journals.writeJournalRow(scope, entry, true, error))
            return -1;
        // Stamped only together with the posted journal.
        if (!m_store.writeCollectionList(scope, loaded, CollectionStore::arrayOf(assets), error)) return -1;
    }
    scope.dataChanged();
    scope.committed(QStringLiteral("Posted ") + entry.entry_number);
    if (!scope.commit(error, QStringLiteral("The depreciation could not be saved to the vault."))) return -1;
    // The outputs are filled after the commit, so a caller never sees a total or an entry that was
    // not saved.
    if (total) *total = sum;
    if (entryOut) *entryOut = entry;
    return charged;
}

} // namespace solvanta
