// The two stock corrections besides ordinary editing: the physical stock-take
// (counted stock replaces stored stock; the net value of the differences is
// booked in one journal) and the break-bulk conversion of bulk packs into
// retail units with the cost carried across. Each commits all its rows or none.
#pragma once

#include "data/ports/ChartPort.h"
#include "data/ports/JournalPort.h"
#include "data/store/CollectionStore.h"
#include "data/store/DataContext.h"
#include "data/tables/DataTables.h"
#include "records/CatalogueRecords.h"

#include <vector>

namespace solvanta {

class StockAdjustments {
public:
    StockAdjustments(const DataContext &ctx, ChartPort &chartPort, JournalPort &journalPort);
    // Sets each counted product (difference of 0.0001 or more against the
    // sheet) to its count and posts the net variance value, when at least
    // 0.01, as one "stock_take" journal between 1200 and 5000. True with
    // nothing written when no product needed adjusting. A product whose
    // stock is kept per variant is counted per variant (the line names it);
    // a line for such a product without a variant refuses the whole sheet.
    // Emits dataChanged.
    bool postStockTakeVariances(const QString &tenantId, const std::vector<StockCountLine> &lines,
                                const QString &memo, JournalEntry *posted = nullptr,
                                QString *error = nullptr);
    // What one counted unit is worth on the sheet and in its journal: the
    // variant's cost, else the product's, else 70 % of the selling price.
    static double stockTakeUnitCost(const InventoryItem &item, const ProductVariant *variant = nullptr);
    // Opens `quantity` bulk units of the source into quantity × unitsPerSource
    // units of the target, averaging the target's cost with the source's cost
    // per unit. Refuses equal or blank ids, quantities of 0.0001 or less, not
    // enough tracked stock, and products whose stock is kept per variant.
    // Emits dataChanged and vaultCommitted ("Break-bulk stock converted").
    bool convertBreakBulk(const QString &tenantId, const QString &sourceItemId, const QString &targetItemId,
                          double quantity, double unitsPerSource, QString *message = nullptr,
                          QString *error = nullptr);

private:
    VaultCore &m_core;
    DataTables &m_tables;
    ChartPort &m_chartPort;
    JournalPort &m_journalPort;
};

} // namespace solvanta
