/*
 * Lays the active catalogue products against the store locations as a read-only grid. A reset
 * takes in a snapshot and a balance sheet together and notes the snapshot positions of the active
 * products; the read methods go from table row to product through that list. Columns run product,
 * catalogue total, one per location, then unit, so a location's index is its column less two.
 */
#include "pages/inventory/LocationBalancesModel.h"

#include <QColor>
#include <QFont>

namespace solvanta {

void LocationBalancesModel::reset(std::shared_ptr<const CatalogueSnapshot> catalogue,
                                  WarehouseBalanceSheet sheet)
{
    beginResetModel();
    m_catalogue = std::move(catalogue);
    m_sheet = std::move(sheet);
    m_rows.clear();
    if (m_catalogue) {
        m_rows.reserve(m_catalogue->rows.size());
        for (std::size_t i = 0; i < m_catalogue->rows.size(); ++i)
            if (m_catalogue->rows[i].is_active) m_rows.push_back(i);
    }
    endResetModel();
}

int LocationBalancesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int LocationBalancesModel::columnCount(const QModelIndex &parent) const
{
    // Three fixed columns surround the locations: with 4 locations there are 7 columns, 0 and 1
    // for the product and its total, 2 to 5 for the balances and 6 for the unit.
    return parent.isValid() ? 0 : int(m_sheet.locations.size()) + 3;
}

QVariant LocationBalancesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    const int locations = int(m_sheet.locations.size());
    if (section == 0) return QStringLiteral("Product & SKU");
    if (section == 1) return QStringLiteral("Total Catalog Stock");
    if (section == locations + 2) return QStringLiteral("Unit");
    const WarehouseLocation &l = m_sheet.locations[std::size_t(section - 2)];
    return l.location_code + QLatin1Char('\n') + l.name;
}

QVariant LocationBalancesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size())) return {};
    const CatalogueItem &p = m_catalogue->rows[m_rows[std::size_t(index.row())]];
    const int c = index.column();
    const int locations = int(m_sheet.locations.size());
    const bool atLocation = c >= 2 && c < locations + 2;
    const double balance = atLocation ? m_sheet.at(p.id, c - 2) : 0;
    switch (role) {
    case Qt::DisplayRole:
        if (c == 0)
            return p.sku.isEmpty() ? p.name : p.name + QStringLiteral(" [") + p.sku + QStringLiteral("]");
        if (c == 1) return QString::number(p.stock_qty, 'f', 2);
        if (atLocation) return QString::number(balance, 'f', 2);
        return p.unit;
    case Qt::FontRole:
        // Figures show two decimals, so the 0.005 bound keeps a balance that prints as 0.00, such
        // as 0.004, from standing out as stock on hand.
        if (c == 0 || (atLocation && balance > 0.005)) {
            QFont f;
            f.setWeight(QFont::Bold);
            return f;
        }
        break;
    case Qt::ForegroundRole:
        if (atLocation && balance > 0.005) return QColor("#059669");
        break;
    case Qt::TextAlignmentRole:
        if (c >= 1 && c < locations + 2) return int(Qt::AlignRight | Qt::AlignVCenter);
        break;
    default:
        break;
    }
    return {};
}

int LocationBalancesModel::rowOf(const QString &productId) const
{
    // The result counts rows of this table, not of the snapshot, whose inactive products have no
    // row here.
    for (std::size_t r = 0; r < m_rows.size(); ++r)
        if (m_catalogue->rows[m_rows[r]].id == productId) return int(r);
    return -1;
}

} // namespace solvanta
