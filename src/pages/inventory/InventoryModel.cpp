/*
 * Feeds a table view with the active products of a shared catalogue snapshot, filtered by search
 * text, category and stock state. Each entry of m_rows points into the snapshot held by
 * m_snapshot, and m_visible lists the positions in m_rows that pass the filter, so a view row is
 * translated through m_visible first. setCatalogue either updates the rows in place or rebuilds
 * them in a model reset, while setFilter recomputes only the visible list. Search texts and
 * product icons are built when first needed and kept until the product changes or the rows are
 * rebuilt. data turns the current row into text, colours and icons on request.
 */
#include "pages/inventory/InventoryModel.h"

#include "data/VaultDatabase.h"
#include "data/tables/CatalogueSnapshot.h"
#include "data/tables/InventoryTable.h"
#include "pages/CatalogueRows.h"
#include "uikit/SharedWidgets.h"
#include "uikit/Theme.h"

#include <QColor>
#include <QFont>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace solvanta {

namespace {

// Separates indexed fields so a typed search never matches across two.
constexpr QChar kFieldSeparator = QChar(0x1F);
constexpr int kImageSize = 38;
// Stands in for the day count of a product without a valid expiry date. It must stay above the
// 30-day limit, so that the "expired" and "expiring soon" comparisons are both false without a
// separate check.
constexpr int kNoExpiry = 999999;

const QLocale &english()
{
    static const QLocale locale(QLocale::English);
    return locale;
}

bool sameProduct(const CatalogueItem &a, const CatalogueItem &b)
{
    return a == b;
}

} // namespace

InventoryModel::InventoryModel(QObject *parent) : QAbstractTableModel(parent) {}

// Stock exactly at the threshold counts as low: 5 with a threshold of 5 is low, 5.5 is not. A
// product without stock tracking is never low, so the healthy filter lists it.
bool InventoryModel::isLow(const CatalogueItem &item)
{
    return item.track_inventory && item.stock_qty <= item.low_stock_threshold;
}

// Needs a real wholesale price, a minimum above one unit and a saving against the normal price.
// With a unit price of 10, a wholesale price of 8 from 12 units qualifies, while 8 from 1 unit or
// 10 from 12 units does not.
bool InventoryModel::isWholesaleTiered(const CatalogueItem &item)
{
    return item.wholesale_price > 0.001 && item.wholesale_min_qty > 1.0 &&
           item.wholesale_price < item.unit_price;
}

QString InventoryModel::stockText(double quantity, const QString &unit)
{
    // Written out in full, never "1e+06", to the millionth: what a run of
    // fractional stock moves leaves in the last binary digits is not shown.
    const double shown = std::round(quantity * 1e6) / 1e6;
    // A sum such as 0.1 + 0.2 shows as 0.3 and a whole 12 as "12", without trailing zeros. The
    // comparison with 0 also catches negative zero: -0.0000001 rounds to -0 and would otherwise
    // print with a minus sign.
    return QString::number(shown == 0 ? 0.0 : shown, 'f', QLocale::FloatingPointShortest) + QLatin1Char(' ') + unit;
}

QString InventoryModel::amountText(double value)
{
    return english().toString(value, 'f', 2);
}

// An id that is not among the known categories gives an empty label, the same as no category, and
// productText then leaves the label out.
QString InventoryModel::categoryLabel(const QString &categoryId) const
{
    return categoryId.isEmpty() ? QString() : m_labels.value(categoryId);
}

// Compares position by position, so the same categories in another order count as different. The
// size check comes first because the loop indexes both lists with one counter.
bool InventoryModel::categoriesDiffer(const std::vector<InventoryCategory> &categories) const
{
    if (categories.size() != m_categories.size()) return true;
    for (std::size_t i = 0; i < categories.size(); ++i) {
        const InventoryCategory &a = categories[i];
        const InventoryCategory &b = m_categories[i];
        if (a.id != b.id || a.name != b.name || a.parent_id != b.parent_id || a.color != b.color) return true;
    }
    return false;
}

// Recomputes what a row derives from its product. It reads row.item and m_today, so both must be
// set beforehand. The search texts are only dropped here, and makeSearchable builds them again
// when a search needs them.
void InventoryModel::fillRow(Row &row) const
{
    const CatalogueItem &item = *row.item;
    row.ownText.clear();
    row.variantText.clear();
    row.searchable = false;
    row.expiryDays = item.hasValidExpiry() ? item.daysUntilExpiry(m_today) : kNoExpiry;
}

// Does nothing while no search is active, and afterwards builds only the rows not yet marked
// searchable. It has to run before accepts, which reads these texts without checking the mark.
// Everything is lower-cased because setFilter lower-cases the search.
void InventoryModel::makeSearchable()
{
    if (m_search.isEmpty()) return;
    for (Row &row : m_rows) {
        if (row.searchable) continue;
        const CatalogueItem &item = *row.item;
        // Name, SKU and barcode of the product are missing here because accepts looks them up in
        // the snapshot's own search text.
        row.ownText = item.batch_number.toLower() + kFieldSeparator + categoryLabel(item.category_id).toLower();
        row.variantText.clear();
        for (const ProductVariant &v : item.variants) {
            // The separator also follows the last field, which keeps one variant's barcode apart
            // from the next variant's name.
            for (const QString *field : {&v.name, &v.sku, &v.barcode}) {
                row.variantText += field->toLower();
                row.variantText += kFieldSeparator;
            }
        }
        row.searchable = true;
    }
}

// Returns -1 after a full rebuild, otherwise the number of rows whose product or bin changed,
// which may be 0. A null snapshot is treated as an empty catalogue.
int InventoryModel::setCatalogue(std::shared_ptr<const CatalogueSnapshot> snapshot,
                                 QHash<QString, QString> bins,
                                 const std::vector<InventoryCategory> &categories, const QDate &today)
{
    if (!snapshot) snapshot = std::make_shared<const CatalogueSnapshot>();
    // Must be worked out before m_categories and m_today are overwritten below, when both
    // comparisons would find no difference. A new day forces a rebuild because each row's expiry
    // days are counted from it, and new categories do so because the search texts contain their
    // labels.
    const bool labelsMoved = categoriesDiffer(categories) || today != m_today;
    if (categoriesDiffer(categories)) {
        m_categories = categories;
        m_labels.clear();
        m_colors.clear();
        for (const InventoryCategory &c : m_categories) {
            m_labels.insert(c.id, VaultDatabase::categoryPathLabel(c, m_categories));
            if (!c.color.isEmpty()) m_colors.insert(c.id, c.color);
        }
        // Icons are made with the category colour, so those cached under the old colours cannot be
        // kept.
        m_icons.clear();
    }
    m_today = today;

    const std::vector<std::size_t> active = catalogue_rows::activeRows(*snapshot);

    // The in-place path pairs m_rows[i] with active[i] and leaves m_byId untouched, so it depends
    // on the same products standing in the same order. It avoids a model reset when only values or
    // bins have changed.
    if (m_snapshot && !labelsMoved && catalogue_rows::sameProducts(*snapshot, active, m_rows)) {
        std::vector<int> changed;
        for (std::size_t i = 0; i < active.size(); ++i) {
            Row &row = m_rows[i];
            const CatalogueItem &next = snapshot->rows[active[i]];
            const QString bin = bins.value(next.id);
            // row.item still points into the previous snapshot, which m_snapshot keeps alive until
            // the loop is over. The pointer test comes first, so a product at the same address is
            // not compared field by field.
            const bool moved = row.item != &next && !sameProduct(*row.item, next);
            if (moved) m_icons.remove(next.id);
            row.item = &next;
            row.at = active[i];
            if (moved) fillRow(row);
            // A changed bin alone marks the row for repainting but needs no fillRow, since the bin
            // is not part of the search texts. The comparison has to come before the new bin is
            // stored.
            if (moved || bin != row.bin) changed.push_back(int(i));
            row.bin = bin;
        }
        // Only now may the old snapshot be released, because all rows point into the new one.
        // Moving the shared pointer leaves the products at their addresses.
        m_snapshot = std::move(snapshot);
        // If the filter result differs, applyFilter has already reset the model and the views read
        // everything again. Only with an unchanged list do the changed rows have to be announced
        // one by one.
        const std::vector<int> before = m_visible;
        applyFilter();
        if (m_visible == before)
            catalogue_rows::announceChangedRows(*this, m_rows.size(), m_visible, changed, ColumnCount);
        return int(changed.size());
    }

    beginResetModel();
    m_snapshot = std::move(snapshot);
    m_rows.clear();
    m_rows.reserve(active.size());
    m_byId.clear();
    m_byId.reserve(qsizetype(active.size()));
    for (const std::size_t at : active) {
        Row row;
        row.item = &m_snapshot->rows[at];
        row.at = at;
        row.bin = bins.value(row.item->id);
        fillRow(row);
        // The size before push_back is the position this row is about to take. If an id occurs
        // twice, the first row keeps it.
        if (!m_byId.contains(row.item->id)) m_byId.insert(row.item->id, int(m_rows.size()));
        m_rows.push_back(std::move(row));
    }
    m_icons.clear();
    // The texts must exist before accepts runs on the next line. The list is assigned directly and
    // not through applyFilter, which could start a second reset inside this one.
    makeSearchable();
    m_visible = catalogue_rows::listedRows(m_rows, [this](const Row &row) { return accepts(row); });
    endResetModel();
    return -1;
}

// Stores the search trimmed and lower-cased, once as text for the row texts and once as UTF-8
// bytes for the snapshot's search text. The two forms must be kept in step.
void InventoryModel::setFilter(const QString &search, const QString &categoryId, const QString &stockKey)
{
    m_search = search.trimmed().toLower();
    m_searchBytes = m_search.toUtf8();
    m_categoryId = categoryId;
    m_stockKey = stockKey;
    m_acceptedCategories.clear();
    // Accepts the chosen category and those whose parent_id names it, one level deep. With no
    // category chosen the set stays empty, which accepts reads as no restriction.
    if (!categoryId.isEmpty()) {
        m_acceptedCategories.insert(categoryId, true);
        for (const InventoryCategory &c : m_categories)
            if (c.parent_id == categoryId) m_acceptedCategories.insert(c.id, true);
    }
    applyFilter();
}

// A product must pass the category, the stock state and the search. A stock key that matches none
// of the constants filters nothing.
bool InventoryModel::accepts(const Row &row) const
{
    const CatalogueItem &item = *row.item;
    if (!m_acceptedCategories.isEmpty() && !m_acceptedCategories.contains(item.category_id)) return false;
    if (m_stockKey == kVariants) {
        if (item.variants.isEmpty()) return false;
    } else if (m_stockKey == kLow) {
        if (!isLow(item)) return false;
    } else if (m_stockKey == kHealthy) {
        if (isLow(item)) return false;
    } else if (m_stockKey == kExpiry) {
        // Negative day counts are below 30 too, so expired products are listed together with those
        // about to expire. Products without a date carry kNoExpiry and drop out.
        if (row.expiryDays > 30) return false;
    } else if (m_stockKey == kWholesale) {
        if (!isWholesaleTiered(item)) return false;
    }
    if (m_search.isEmpty()) return true;
    const auto &lowered = m_snapshot->searchText;
    // searchText is indexed by the product's place in the snapshot, not by its row in the model.
    // If it has no entry there, the same kind of lookup is done on name, SKU and barcode, joined
    // by line breaks to keep the fields apart.
    const bool own = row.at < lowered.size()
                         ? lowered[row.at].contains(QByteArrayView(m_searchBytes))
                         : (item.name + u'\n' + item.sku + u'\n' + item.barcode).toLower().contains(m_search);
    return own || row.ownText.contains(m_search) ||
           (!row.variantText.isEmpty() && row.variantText.contains(m_search));
}

void InventoryModel::applyFilter()
{
    makeSearchable();
    std::vector<int> next =
        catalogue_rows::listedRows(m_rows, [this](const Row &row) { return accepts(row); });
    // An unchanged result sends no reset, because a reset makes attached views drop their
    // selection and current item.
    if (next == m_visible) return;
    beginResetModel();
    m_visible = std::move(next);
    endResetModel();
}

// Repaints only the actions column. With no visible rows the last index would be row -1, so
// nothing is emitted.
void InventoryModel::setCanEdit(bool canEdit)
{
    if (canEdit == m_canEdit) return;
    m_canEdit = canEdit;
    if (!m_visible.empty())
        emit dataChanged(index(0, ActionsColumn), index(int(m_visible.size()) - 1, ActionsColumn));
}

const CatalogueItem *InventoryModel::productAt(int row) const
{
    return catalogue_rows::listedProduct(m_rows, m_visible, row);
}

// Also finds products hidden by the current filter, as it searches all rows. The pointer leads
// into the held snapshot and must not be kept across a call to setCatalogue.
const CatalogueItem *InventoryModel::productById(const QString &id) const
{
    const auto it = m_byId.constFind(id);
    return it == m_byId.constEnd() ? nullptr : m_rows[std::size_t(*it)].item;
}

// Cells have no children in this flat table, so a valid parent gives 0.
int InventoryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_visible.size());
}

int InventoryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString InventoryModel::productText(const CatalogueItem &item, const QString &label, const QString &bin) const
{
    QString text = item.name;
    const int days = item.hasValidExpiry() ? item.daysUntilExpiry(m_today) : kNoExpiry;
    const QString expiry = item.expiry_date.trimmed().left(10);
    // At most one tag follows the name: expired comes before expiring soon, and the batch shows
    // only when neither applies. A product expiring today has 0 days left and is tagged "EXP 0d",
    // not expired.
    if (days < 0)
        text += QStringLiteral("  [EXPIRED %1]").arg(expiry);
    else if (days <= 30)
        text += QStringLiteral("  [EXP %1d · %2]").arg(days).arg(expiry);
    else if (!item.batch_number.trimmed().isEmpty())
        text += QStringLiteral("  [Batch %1]").arg(item.batch_number.trimmed());

    QStringList details;
    if (!label.isEmpty()) details << label;
    if (!item.variants.isEmpty()) {
        QStringList names;
        // Lists up to three names and counts the rest: five variants give "5 variations (A, B, C,
        // +2 more)".
        for (int i = 0; i < std::min<int>(3, int(item.variants.size())); ++i)
            names << item.variants.at(i).name;
        if (item.variants.size() > 3) names << QStringLiteral("+%1 more").arg(item.variants.size() - 3);
        details << QStringLiteral("%1 variations (%2)")
                       .arg(item.variants.size())
                       .arg(names.join(QStringLiteral(", ")));
    }
    if (item.track_serials || item.warranty_months > 0) {
        QStringList parts;
        if (item.track_serials) parts << QStringLiteral("IMEI/Serial Tracked");
        if (item.warranty_months > 0) parts << QStringLiteral("%1m Warranty").arg(item.warranty_months);
        details << parts.join(QStringLiteral(" · "));
    }
    if (item.bom_count > 0)
        details << QStringLiteral("Bundle / Recipe (%1 components)").arg(item.bom_count);
    if (!bin.trimmed().isEmpty()) details << QStringLiteral("Bin: ") + bin.trimmed();
    if (!details.isEmpty()) text += QLatin1Char('\n') + details.join(QStringLiteral("  ·  "));
    return text;
}

// Shows SKU and barcode on two lines, or whichever one exists. Without either it falls back to the
// number of variants, and then to a dash.
QString InventoryModel::codeText(const CatalogueItem &item)
{
    if (!item.sku.isEmpty() && !item.barcode.isEmpty()) return item.sku + QLatin1Char('\n') + item.barcode;
    if (!item.sku.isEmpty()) return item.sku;
    if (!item.barcode.isEmpty()) return item.barcode;
    if (!item.variants.isEmpty()) return QStringLiteral("%1 variant SKUs").arg(item.variants.size());
    return QStringLiteral("—");
}

QString InventoryModel::priceText(const CatalogueItem &item)
{
    QString text;
    bool range = false;
    if (!item.variants.isEmpty()) {
        // A low of -1 means that no priced variant has been found yet. Variants at 0 are skipped
        // for the lower end, so prices 0, 4 and 6 give the range 4.00 – 6.00. If none is above 0,
        // both ends take the product's own price and no range is shown.
        double high = 0;
        double low = -1;
        for (const ProductVariant &v : item.variants) {
            high = std::max(high, v.unit_price);
            if (v.unit_price > 0 && (low < 0 || v.unit_price < low)) low = v.unit_price;
        }
        if (high <= 0) high = item.unit_price;
        if (low < 0) low = item.unit_price;
        if (std::abs(high - low) > 0.01) {
            range = true;
            text = QStringLiteral("%1 %2 – %3").arg(item.currency, amountText(low), amountText(high));
        }
    }
    if (!range) {
        text = item.currency + QLatin1Char(' ') + amountText(item.unit_price) +
               (item.is_taxable ? QStringLiteral("  · %1%").arg(qRound(item.tax_rate))
                                : QStringLiteral("  · 0%"));
    }
    // The second line has room for one note, and the wholesale rate takes precedence over the
    // number of variations.
    if (isWholesaleTiered(item))
        text += QStringLiteral("\nW: %1 (%2+)")
                    .arg(amountText(item.wholesale_price))
                    .arg(qRound(item.wholesale_min_qty));
    else if (!item.variants.isEmpty())
        text += QStringLiteral("\n%1 variations").arg(item.variants.size());
    return text;
}

QVariant InventoryModel::data(const QModelIndex &index, int role) const
{
    const CatalogueItem *item = productAt(index.row());
    if (!item || index.column() < 0 || index.column() >= ColumnCount) return {};
    // The non-null product shows that index.row() lies within m_visible, so both lookups can go
    // without a range check.
    const Row &row = m_rows[std::size_t(m_visible[std::size_t(index.row())])];
    if (role == ProductIdRole) return item->id;
    switch (index.column()) {
    case ProductColumn:
        if (role == Qt::DisplayRole) return productText(*item, categoryLabel(item->category_id), row.bin);
        if (role == Qt::DecorationRole) {
            // The icon is made when a view first asks for it and then cached by product id. A
            // failed read is cached as well, as an icon built without picture data, and is not
            // tried again until the product changes or the cache is cleared.
            auto it = m_icons.find(item->id);
            if (it == m_icons.end()) {
                // Only a product with a picture is read for it, once.
                InventoryItem whole;
                const bool read = item->has_image && m_read && m_read(item->id, &whole);
                it = m_icons.insert(item->id,
                                    productImageIcon(read ? whole.image_data : QString(), kImageSize,
                                                     m_colors.value(item->category_id, QStringLiteral("#4F46E5"))));
            }
            return *it;
        }
        if (role == Qt::ForegroundRole) {
            if (row.expiryDays < 0) return QColor("#DC2626");
            if (row.expiryDays <= 30) return QColor("#B45309");
        }
        break;
    case CodeColumn:
        if (role == Qt::DisplayRole) return codeText(*item);
        if (role == Qt::ForegroundRole) return themeSecondaryTextColor();
        break;
    case StockColumn:
        if (role == Qt::DisplayRole) return stockText(item->stock_qty, item->unit);
        if (role == LowStockRole) return isLow(*item);
        if (role == Qt::ToolTipRole)
            return QStringLiteral("Low-stock alert threshold: %1")
                .arg(stockText(item->low_stock_threshold, item->unit));
        break;
    case PriceColumn:
        if (role == Qt::DisplayRole) return priceText(*item);
        // The currency fills both %1 markers. The three-argument call leaves %4 and %5 standing,
        // and the two calls after it fill them in that order.
        if (role == Qt::ToolTipRole && isWholesaleTiered(*item))
            return QStringLiteral("Retail: %1 %2  •  Wholesale Rate: %1 %3 when buying %4+ %5")
                .arg(item->currency, amountText(item->unit_price), amountText(item->wholesale_price))
                .arg(qRound(item->wholesale_min_qty))
                .arg(item->unit);
        break;
    case ActionsColumn:
        if (role == CanEditRole) return m_canEdit;
        break;
    default:
        break;
    }
    // Reached because the column cases above leave the switch with break when they have no answer
    // for the role. Returning an empty value there would lose the bold font.
    if (role == Qt::FontRole && (index.column() == ProductColumn || index.column() == PriceColumn)) {
        QFont font;
        font.setWeight(QFont::DemiBold);
        return font;
    }
    return {};
}

// Only the column titles are supplied. The vertical header and the other roles get an empty value.
QVariant InventoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case ProductColumn:
        return QStringLiteral("Product");
    case CodeColumn:
        return QStringLiteral("Code / Barcode");
    case StockColumn:
        return QStringLiteral("In Stock");
    case PriceColumn:
        return QStringLiteral("Price & Wholesale");
    case ActionsColumn:
        return QStringLiteral("Actions");
    default:
        return {};
    }
}

} // namespace solvanta
