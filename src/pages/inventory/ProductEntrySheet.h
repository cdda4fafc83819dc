// A catalogue-long sheet with editable cells, for the bin studio (bin code
// and pick quantity per product) and the branch transfer (quantity per
// product, or per variant of a product that keeps its stock per variant).
// Rows are plain copies of the snapshot's products; editing a cell
// repaints that row only, and the changed rows are read back at the end.
#pragma once

#include "data/tables/CatalogueSnapshot.h"

#include <QAbstractTableModel>
#include <QHash>

#include <vector>

namespace solvanta {

class ProductEntrySheet : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Kind { Bins, Transfer };
    // Columns of the bin studio.
    enum BinColumn { BinProduct, BinStock, BinCode, BinPickQty, BinColumns };
    // Columns of the transfer.
    enum TransferColumn { TransferProduct, TransferStock, TransferUnit, TransferQty, TransferColumns };
    struct Row {
        QString id, name, sku, unit;
        double stock = 0, costPrice = 0, unitPrice = 0;
        QString storedBin, bin;
        double qty = 0;
        QString variantId; // a transfer row of one variant
    };

    ProductEntrySheet(Kind kind, const CatalogueSnapshot &catalogue, const QHash<QString, QString> &bins,
                      bool activeOnly, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    const std::vector<Row> &rows() const { return m_rows; }
    int rowOf(const QString &productId, const QString &variantId = QString()) const;
    int qtyColumn() const { return m_kind == Kind::Bins ? int(BinPickQty) : int(TransferQty); }
    // Bin labels that differ from the stored ones (trimmed; empty removes).
    QHash<QString, QString> changedBins() const;
    // The bins as now saved: what the store holds after a save.
    void markBinsSaved();

private:
    Kind m_kind;
    std::vector<Row> m_rows;
};

} // namespace solvanta
