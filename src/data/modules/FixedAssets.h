// The fixed asset register ("fixed_assets_" + tenant id) and its monthly
// depreciation run, which charges every active asset one month by its own
// method, never below its residual value, and books the total as one journal.
#pragma once

#include "data/ledger/ChartOfAccounts.h"
#include "data/ledger/Journals.h"
#include "data/store/CollectionStore.h"
#include "data/store/DataContext.h"
#include "records/CashModules.h"

#include <vector>

namespace solvanta {

inline constexpr char kFixedAssetsPrefix[] = "fixed_assets_";

class FixedAssets {
public:
    FixedAssets(const DataContext &ctx, ChartOfAccounts &chartOfAccounts, Journals &journals);
    std::vector<FixedAsset> loadFixedAssets(const QString &tenantId);
    // Upsert; refuses a blank name or a cost of 0 or less. New assets are
    // numbered AST-nnnn, one above the highest number used.
    bool saveFixedAsset(const QString &tenantId, FixedAsset &asset, QString *error = nullptr);
    bool deleteFixedAsset(const QString &tenantId, const QString &assetId, QString *error = nullptr);
    // Charges one month ("yyyy-MM"; a longer date is cut to its month, empty
    // means the current month) and returns the number of assets charged. The
    // month must come after every month already run. The journal and the
    // assets' stamps commit together. Returns 0 when nothing was charged and
    // -1 when the run was refused or could not be saved (message in *error).
    int postMonthlyDepreciation(const QString &tenantId, const QString &period, double *total = nullptr,
                                JournalEntry *entry = nullptr, QString *error = nullptr);

private:
    VaultCore &m_core;
    CollectionStore &m_store;
    ChartOfAccounts &m_chartOfAccounts;
    Journals &m_journals;
};

} // namespace solvanta
