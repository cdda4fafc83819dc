// The count sheet of the physical stock take: one row per product, or per
// variant for a product that keeps its stock per variant, with the counted
// quantity as the one editable column. Only rows the operator changed count
// (an untouched row is never a variance, whatever its stored stock looks
// like in a two-decimal box), and the totals move by the edited row alone.
#pragma once

#include "data/tables/CatalogueSnapshot.h"
#include "records/CatalogueRecords.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>

#include <vector>

namespace solvanta {

class StockTakeModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ProductColumn, SystemColumn, CountedColumn, VarianceColumn, ImpactColumn, ColumnCount };
    struct Row {
        QString itemId;
        QString variantId;
        QString name;
        QString sku;
        QString unit;
        double system = 0;
        double counted = 0;
        double unitCost = 0;
        bool touched = false;
        double variance() const { return touched ? counted - system : 0; }
        bool adjusted() const;
    };

    StockTakeModel(const CatalogueSnapshot &catalogue, const QString &currency, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    int adjustedCount() const { return m_adjusted; }
    double netImpact() const { return m_net; }
    QString totalsText() const;
    QString totalsStyle() const;
    const std::vector<Row> &rows() const { return m_rows; }
    int rowOf(const QString &itemId, const QString &variantId = QString()) const;
    // The lines to post: the changed rows whose count differs by more than 0.001.
    std::vector<StockCountLine> lines() const;

signals:
    void totalsChanged();

private:
    std::vector<Row> m_rows;
    QString m_currency;
    int m_adjusted = 0;
    double m_net = 0;
};

// The counted-quantity editor: a two-decimal box from 0 to 9,999,999.
class CountDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    double minimum = 0;
    double maximum = 9999999;
    int decimals = 2;
};

} // namespace solvanta
