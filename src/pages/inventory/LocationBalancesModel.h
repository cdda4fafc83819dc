// The store locations table: one row per active product, its catalogue
// stock and its balance at each location, over one read of every balance.
#pragma once

#include "data/tables/CatalogueSnapshot.h"
#include "records/LocationBalances.h"

#include <QAbstractTableModel>

#include <memory>
#include <vector>

namespace solvanta {

class LocationBalancesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void reset(std::shared_ptr<const CatalogueSnapshot> catalogue, WarehouseBalanceSheet sheet);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    const WarehouseBalanceSheet &sheet() const { return m_sheet; }
    // The row of a product, -1 when it is not listed.
    int rowOf(const QString &productId) const;

private:
    std::shared_ptr<const CatalogueSnapshot> m_catalogue;
    WarehouseBalanceSheet m_sheet;
    std::vector<std::size_t> m_rows; // active products' rows of the snapshot
};

} // namespace solvanta
