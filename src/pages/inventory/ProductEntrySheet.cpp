/*
 * Serves one table model to two screens, with the kind given at construction deciding which
 * columns, headers and cells apply. The constructor flattens the catalogue into plain rows, data()
 * reads them, and setData() writes the typed quantity or bin back into the same rows. Each row
 * carries the bin as stored beside the bin as edited, and changedBins() compares the two to find
 * what needs saving. Call markBinsSaved() only after the store has accepted those changes, because
 * it makes the edited bins the new baseline.
 */
#include "pages/inventory/ProductEntrySheet.h"

#include "data/stock/VariantStock.h"

#include <QFont>

#include <algorithm>
#include <cmath>

namespace solvanta {

ProductEntrySheet::ProductEntrySheet(Kind kind, const CatalogueSnapshot &catalogue,
                                     const QHash<QString, QString> &bins, bool activeOnly, QObject *parent)
    : QAbstractTableModel(parent), m_kind(kind)
{
    // The reserve counts products, so a transfer with many variants may still grow the vector.
    // That is harmless here, as no reference to a row is held during the fill.
    m_rows.reserve(catalogue.rows.size());
    for (const CatalogueItem &p : catalogue.rows) {
        if (activeOnly && !p.is_active) continue;
        const QString bin = bins.value(p.id);
        if (kind == Kind::Transfer && !p.variants.isEmpty()) {
            // A transfer moves a variant's own stock, valued at its own cost.
            for (const ProductVariant &v : p.variants)
                m_rows.push_back({p.id, p.name + QStringLiteral(" — ") + v.name, variant_stock::skuOf(p, v.id),
                                  p.unit, v.stock_qty, variant_stock::costOf(p, v.id),
                                  variant_stock::priceOf(p, v.id), QString(), QString(), 0, v.id});
            // The product gets no row of its own next to its variants; otherwise the same stock
            // could be entered for transfer twice.
            continue;
        }
        // The bin goes in twice, as stored and as editable value, so an untouched row never counts
        // as changed.
        m_rows.push_back({p.id, p.name, p.sku, p.unit, p.stock_qty, p.cost_price, p.unit_price, bin, bin, 0});
    }
}

int ProductEntrySheet::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ProductEntrySheet::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : (m_kind == Kind::Bins ? int(BinColumns) : int(TransferColumns));
}

QVariant ProductEntrySheet::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char *bins[] = {"Product & SKU", "Stock On Hand", "Aisle / Rack / Shelf Bin Code",
                                 "Pick Qty"};
    static const char *transfer[] = {"Product", "Available Stock", "Unit", "Transfer Qty"};
    // This check guards the array lookup below: both arrays hold four texts, matching the column
    // counts of the two enums.
    if (section < 0 || section >= columnCount()) return {};
    return QString::fromUtf8(m_kind == Kind::Bins ? bins[section] : transfer[section]);
}

Qt::ItemFlags ProductEntrySheet::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    const bool editable =
        index.column() == qtyColumn() || (m_kind == Kind::Bins && index.column() == BinCode);
    return editable ? f | Qt::ItemIsEditable : f;
}

QVariant ProductEntrySheet::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size())) return {};
    const Row &r = m_rows[std::size_t(index.row())];
    const int c = index.column();
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        // An editor gets the bare number while the view gets text: 2.5 is edited as 2.5 but shown
        // as "2.5 pcs" in the bin studio.
        if (c == qtyColumn()) {
            if (role == Qt::EditRole) return r.qty;
            return QString::number(r.qty, 'f', 1) +
                   (m_kind == Kind::Bins ? QLatin1Char(' ') + r.unit : QString());
        }
        if (m_kind == Kind::Bins) {
            switch (c) {
            case BinProduct:
                return r.sku.isEmpty() ? r.name : r.name + QStringLiteral(" [") + r.sku + QStringLiteral("]");
            case BinStock:
                return QStringLiteral("%1 %2").arg(QString::number(r.stock, 'f', 1), r.unit);
            case BinCode:
                return r.bin;
            }
        } else {
            switch (c) {
            case TransferProduct:
                return r.name;
            case TransferStock:
                return QString::number(r.stock, 'f', 1);
            case TransferUnit:
                return r.unit;
            }
        }
    }
    if (role == Qt::FontRole && c == qtyColumn() && r.qty > 0) {
        QFont f;
        f.setWeight(QFont::Bold);
        return f;
    }
    // Column 1 is the stock column in both kinds, so the literal serves both.
    if (role == Qt::TextAlignmentRole && (c == qtyColumn() || c == 1))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

bool ProductEntrySheet::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= int(m_rows.size())) return false;
    Row &r = m_rows[std::size_t(index.row())];
    if (index.column() == qtyColumn()) {
        bool ok = false;
        const double qty = value.toDouble(&ok);
        if (!ok) return false;
        // Clamped first, then rounded to one decimal, the precision data() shows: 2.37 becomes
        // 2.4, -3 becomes 0, and 0.04 also ends as 0.
        r.qty = std::round(std::clamp(qty, 0.0, 999999.0) * 10) / 10;
    } else if (m_kind == Kind::Bins && index.column() == BinCode) {
        r.bin = value.toString();
    } else {
        return false;
    }
    emit dataChanged(index, index);
    return true;
}

int ProductEntrySheet::rowOf(const QString &productId, const QString &variantId) const
{
    // Without a variant id the first row of the product wins, which for a product split by variant
    // is its first variant. A variant id given for a row that has none finds nothing.
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == productId && (variantId.isEmpty() || m_rows[i].variantId == variantId))
            return int(i);
    return -1;
}

QHash<QString, QString> ProductEntrySheet::changedBins() const
{
    QHash<QString, QString> changed;
    // Both sides are trimmed, so "A-1 " against a stored "A-1" is no change, while clearing the
    // cell yields an entry with an empty value.
    for (const Row &r : m_rows)
        if (r.bin.trimmed() != r.storedBin.trimmed()) changed.insert(r.id, r.bin.trimmed());
    return changed;
}

void ProductEntrySheet::markBinsSaved()
{
    for (Row &r : m_rows) {
        r.bin = r.bin.trimmed();
        r.storedBin = r.bin;
    }
}

} // namespace solvanta
