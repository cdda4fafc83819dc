// The executive studio's three analyses (gross margin by category, the staff
// leaderboard, the dead stock) read on a worker thread, so the window keeps
// answering while every sale is opened. What the sales are tallied against
// is read first on the vault's own thread from the vault's own lists; the
// sales are then read through a read connection of the worker's own.
#pragma once

#include "data/tables/TableVersions.h"
#include "records/BusinessFigures.h"
#include "records/CatalogueRecords.h"
#include "records/Products.h"
#include "records/StaffRecords.h"

#include <QDate>
#include <QString>

#include <vector>

namespace solvanta {

// When a reading's figures were taken: they stay true while the business,
// the day and every table they were read from are as they were then.
struct SalesStudioMoment {
    QString tenant;
    QDate today;
    int minIdleDays = 0;
    std::vector<TableStamp> sources; // taken before anything else was read
};

struct SalesStudioInputs {
    QString tenant;
    QDate today;
    int minIdleDays = 0;
    std::vector<InventoryCategory> categories;
    std::vector<InventoryItem> products; // active or not
    std::vector<StaffMember> members;
    std::vector<TableStamp> sources;

    SalesStudioMoment moment() const { return {tenant, today, minIdleDays, sources}; }
};

struct SalesStudioFigures {
    std::vector<CategoryMarginReport> margins;
    std::vector<StaffSalesRank> staff;
    std::vector<ProductSalesPerformance> deadStock;
};

} // namespace solvanta
