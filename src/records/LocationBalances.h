// Every product's balance at every store location, read in one go for the
// locations table: one row of balances per product, in location order.
#pragma once

#include "records/StockModules.h"

#include <QHash>
#include <QList>
#include <QString>

#include <vector>

namespace solvanta {

struct WarehouseBalanceSheet {
    std::vector<WarehouseLocation> locations; // stored order: the table's columns
    // product id -> one balance per location, in the order above; products
    // of the catalogue only (active or not).
    QHash<QString, QList<double>> balances;

    double at(const QString &productId, int locationIndex) const
    {
        const auto it = balances.constFind(productId);
        if (it == balances.constEnd() || locationIndex < 0 || locationIndex >= it->size()) return 0;
        return it->at(locationIndex);
    }
};

} // namespace solvanta
