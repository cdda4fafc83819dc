// Manufacturing runs ("production_batches_" + tenant id): a batch turns the
// raw materials of its bill of materials into a quantity of one finished
// product at a weighted-average cost. The raw materials' consumption, the
// finished product and the batch commit together or not at all.
#pragma once

#include "data/ledger/ChartOfAccounts.h"
#include "data/modules/ModuleStore.h"
#include "data/store/DataContext.h"
#include "records/PurchasingModules.h"
#include "records/RecipeCosting.h"

#include <vector>

namespace solvanta {

inline constexpr char kProductionBatchesPrefix[] = "production_batches_";

class ProductionBatches {
public:
    ProductionBatches(const DataContext &ctx, ModuleStore &moduleStore, ChartOfAccounts &chart);
    std::vector<ProductionBatch> loadProductionBatches(const QString &tenantId);
    // Runs and stores a batch (MFG-nnnn). A batch without components takes
    // the product's own recipe. Components naming the same raw material are
    // checked against its stock together; a component may not be the
    // finished product. saveRecipe stores the components as the product's
    // recipe; prices above 0 become its selling prices. The materials leave
    // stock at the cost they were carried at; what the product takes in
    // beyond them (labour and overheads, a material costed above its
    // carried cost) is absorbed out of the production-cost account (made in
    // the chart when missing). A component's typed cost revalues its
    // material, against Stock Differences.
    bool executeProductionBatch(const QString &tenantId, ProductionBatch &batch, QString *error = nullptr,
                                bool saveRecipe = false, double newRetailPrice = -1,
                                double newWholesalePrice = -1);

    // The batch's figures from its lines (see RecipeCosting); the output is
    // taken as at least 0.0001.
    static RecipeCosting costRecipe(const std::vector<RecipeCostLine> &lines, double overhead, double output);
    // A raw material's cost when none is typed: its cost price, else 70 % of
    // its selling price.
    static double defaultCost(const InventoryItem &item);

private:
    VaultCore &m_core;
    DataTables &m_tables;
    CollectionStore &m_store;
    ModuleStore &m_moduleStore;
    ChartOfAccounts &m_chart;
};

} // namespace solvanta
