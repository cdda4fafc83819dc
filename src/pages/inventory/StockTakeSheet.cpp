/*
 * Turns a catalogue snapshot into countable rows and keeps a running tally of the differences
 * between stored and counted stock. An edit starts in the delegate's spin box, passes through
 * setData, which normalises the number and updates the totals, and then reaches views through the
 * model's signals. Display text, totals and the exported lines all rest on the same per-row test
 * of whether a count really differs. The system quantities stay as they were when the model was
 * built.
 */
#include "pages/inventory/StockTakeSheet.h"

#include "data/VaultDatabase.h"
#include "pages/inventory/OperationWidgets.h"

#include <QColor>
#include <QDoubleSpinBox>
#include <QFont>

#include <cmath>

namespace solvanta {

bool StockTakeModel::Row::adjusted() const
{
    // The tolerance absorbs differences too small to count: a stored 2.0004 counted as 2.00
    // differs by 0.0004 and is not an adjustment.
    return touched && std::abs(counted - system) > 0.001;
}

StockTakeModel::StockTakeModel(const CatalogueSnapshot &catalogue, const QString &currency, QObject *parent)
    : QAbstractTableModel(parent), m_currency(currency)
{
    m_rows.reserve(catalogue.rows.size());
    for (const CatalogueItem &p : catalogue.rows) {
        if (!p.is_active) continue;
        const InventoryItem shown = shownProductOf(p);
        if (p.variants.isEmpty()) {
            // The count starts equal to the stored stock with touched false. The empty variant id
            // is what rowOf looks for by default.
            m_rows.push_back({p.id, QString(), p.name, p.sku, p.unit, p.stock_qty, p.stock_qty,
                              VaultDatabase::stockTakeUnitCost(shown), false});
            continue;
        }
        // Stock kept per variant is counted per variant.
        for (const ProductVariant &v : p.variants) {
            m_rows.push_back({p.id, v.id, p.name + QStringLiteral(" — ") + v.name,
                              v.sku.isEmpty() ? p.sku : v.sku, p.unit, v.stock_qty, v.stock_qty,
                              VaultDatabase::stockTakeUnitCost(shown, v.id), false});
        }
    }
}

int StockTakeModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so any valid parent reports none.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int StockTakeModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant StockTakeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char *titles[] = {"Product", "System Stock", "Counted Qty", "Variance", "Cost Impact"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(titles[section]) : QVariant();
}

Qt::ItemFlags StockTakeModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.column() == CountedColumn) f |= Qt::ItemIsEditable;
    return f;
}

QVariant StockTakeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size())) return {};
    const Row &r = m_rows[std::size_t(index.row())];
    const double variance = r.variance();
    const double impact = variance * r.unitCost;
    // This also holds for a touched row whose count matches the stock, so such a row reads "Exact"
    // too.
    const bool exact = !r.adjusted();
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case ProductColumn:
            return r.name;
        case SystemColumn:
            return QStringLiteral("%1 %2").arg(QString::number(r.system, 'g', 10), r.unit);
        case CountedColumn:
            return QString::number(r.counted, 'f', 2);
        case VarianceColumn:
            if (exact) return QStringLiteral("Exact");
            // Only the plus sign is added by hand, since a negative number brings its own minus.
            return (variance > 0 ? QStringLiteral("+") : QString()) + QString::number(variance, 'f', 1) +
                   QLatin1Char(' ') + r.unit;
        case ImpactColumn:
            // An impact of a cent or less shows as a dash even on an adjusted row: 0.5 units at a
            // cost of 0.01 gives 0.005.
            if (exact || std::abs(impact) <= 0.01) return QStringLiteral("—");
            return (impact > 0 ? QStringLiteral("+") : QString()) + englishMoney(m_currency, impact);
        }
        break;
    case Qt::EditRole:
        // The editor gets the unrounded number, not the two-decimal display text.
        if (index.column() == CountedColumn) return r.counted;
        break;
    case Qt::ForegroundRole:
        if (index.column() == VarianceColumn)
            return QColor(exact ? "#64748B" : (variance < 0 ? "#DC2626" : "#059669"));
        if (index.column() == ImpactColumn) return QColor(!exact && impact < -0.01 ? "#DC2626" : "#059669");
        break;
    case Qt::FontRole:
        if (index.column() == VarianceColumn || index.column() == CountedColumn) {
            QFont f;
            f.setWeight(QFont::Bold);
            return f;
        }
        break;
    case Qt::TextAlignmentRole:
        if (index.column() != ProductColumn) return int(Qt::AlignRight | Qt::AlignVCenter);
        break;
    default:
        break;
    }
    return {};
}

bool StockTakeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // An invalid index has column -1, so the column test rejects it before the row is used.
    if (role != Qt::EditRole || index.column() != CountedColumn || index.row() >= int(m_rows.size()))
        return false;
    bool ok = false;
    double counted = value.toDouble(&ok);
    if (!ok) return false;
    // Limits first, then rounds to two decimals: -3 becomes 0 and 7.126 becomes 7.13.
    counted = std::round(std::clamp(counted, 0.0, 9999999.0) * 100) / 100;
    Row &r = m_rows[std::size_t(index.row())];
    // A first count equal to the stock still goes on, so that the row is marked as touched.
    // Repeating an earlier count succeeds without any signal.
    if (r.touched && counted == r.counted) return true;
    // The totals move by this row's change alone.
    if (r.adjusted()) {
        // The old share must come out before counted is overwritten, because variance() is
        // computed from it. With stock 10 and unit cost 2, a count of 8 gives a net of -4;
        // recounting 11 first restores 0, then adds 2, and the row is still tallied once.
        --m_adjusted;
        m_net -= r.variance() * r.unitCost;
    }
    r.counted = counted;
    r.touched = true;
    if (r.adjusted()) {
        ++m_adjusted;
        m_net += r.variance() * r.unitCost;
    }
    // The range runs through the variance and impact columns because both are derived from the
    // count.
    emit dataChanged(this->index(index.row(), CountedColumn), this->index(index.row(), ImpactColumn));
    emit totalsChanged();
    return true;
}

QString StockTakeModel::totalsText() const
{
    return QStringLiteral("%1 item(s) adjusted · Net %2")
        .arg(m_adjusted)
        .arg(englishMoney(m_currency, m_net));
}

QString StockTakeModel::totalsStyle() const
{
    return QStringLiteral("font-size: 15px; font-weight: 800; color: %1;")
        .arg(m_net < -0.01 ? QStringLiteral("#DC2626") : QStringLiteral("#059669"));
}

int StockTakeModel::rowOf(const QString &itemId, const QString &variantId) const
{
    // Both ids must match, so a product counted per variant is not found by its item id alone; the
    // result is then -1.
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].itemId == itemId && m_rows[i].variantId == variantId) return int(i);
    return -1;
}

std::vector<StockCountLine> StockTakeModel::lines() const
{
    std::vector<StockCountLine> out;
    for (const Row &r : m_rows) {
        if (!r.adjusted()) continue;
        StockCountLine l;
        l.item_id = r.itemId;
        l.variant_id = r.variantId;
        l.sku = r.sku;
        l.name = r.name;
        l.unit = r.unit;
        l.system_qty = r.system;
        l.counted_qty = r.counted;
        l.unit_cost = r.unitCost;
        out.push_back(l);
    }
    return out;
}

QWidget *CountDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *spin = new QDoubleSpinBox(parent);
    spin->setObjectName(QStringLiteral("CountEditor"));
    // These limits make setValue in setEditorData floor and round the stored stock: -2 shows as 0.
    spin->setRange(minimum, maximum);
    spin->setDecimals(decimals);
    spin->setFrame(false);
    return spin;
}

void CountDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *spin = static_cast<QDoubleSpinBox *>(editor);
    spin->setValue(index.data(Qt::EditRole).toDouble());
    // What the box showed before any typing: closing it unchanged is no
    // count, even where the box had to round or floor the stored stock.
    spin->setProperty("shownValue", spin->value());
}

void CountDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *spin = static_cast<QDoubleSpinBox *>(editor);
    // Typed text may not have been parsed yet, so it is turned into a value before the comparison.
    spin->interpretText();
    // Exact equality works here because both numbers were rounded by the same box.
    if (spin->value() == spin->property("shownValue").toDouble()) return;
    model->setData(index, spin->value(), Qt::EditRole);
}

} // namespace solvanta
