/*
 * Lists the active products under a search text and a category without copying them: each row
 * points into a shared snapshot that the model keeps alive. A reload updates the rows in place or
 * rebuilds them, then the filter reduces m_rows to m_visible, whose entries are positions in
 * m_rows. Row numbers from the view are positions in m_visible, while the id and code lookups
 * store positions in m_rows and so also reach products the filter hides. Those lookups are built
 * lazily, so the methods that read them call ensureIndex first. Row pointers are good only for the
 * snapshot they came from, so both change together.
 */
#include "pages/pos/CatalogueModel.h"

#include "pages/CatalogueRows.h"

#include "data/tables/InventoryTable.h"
#include "uikit/SharedWidgets.h"

#include <QFont>
#include <QLocale>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace solvanta {

namespace {

// Separates the indexed fields: a typed search never holds it, so a match
// never spans two fields.
constexpr QChar kFieldSeparator = QChar(0x1F);
constexpr int kImageSize = 36;

// Built once on first use and fixed to English, so prices read the same whatever the system's
// locale is.
const QLocale &english()
{
    static const QLocale locale(QLocale::English);
    return locale;
}

QString money(double value)
{
    return english().toString(value, 'f', 2);
}

// A wholesale rate counts only when it is a real price, needs more than one unit and undercuts the
// unit price. With a unit price of 50, a rate of 45 from 12 units counts; 45 from 1 unit, or 55
// from 12, does not.
bool hasWholesaleRate(const CatalogueItem &item)
{
    return item.wholesale_price > 0.001 && item.wholesale_min_qty > 1 &&
           item.unit_price > item.wholesale_price;
}

} // namespace

CatalogueModel::CatalogueModel(QObject *parent) : QAbstractTableModel(parent) {}

QString CatalogueModel::variantTextOf(const CatalogueItem &item)
{
    // The product's own name, SKU and barcode are searched in the snapshot's
    // lowered text; only the variants' are kept here.
    QString text;
    for (const ProductVariant &v : item.variants) {
        for (const QString *field : {&v.name, &v.sku, &v.barcode}) {
            text += field->toLower();
            text += kFieldSeparator;
        }
    }
    return text;
}

bool CatalogueModel::sameProduct(const CatalogueItem &a, const CatalogueItem &b)
{
    return a == b;
}

// Pointers handed out earlier by productAt, productById or findCode belong to the previous
// snapshot, so callers must look products up again after this call.
int CatalogueModel::setCatalogue(std::shared_ptr<const CatalogueSnapshot> snapshot,
                                 QHash<QString, QString> bins)
{
    // A null snapshot is taken as an empty catalogue, so m_snapshot is never null once this has
    // run.
    if (!snapshot) snapshot = std::make_shared<const CatalogueSnapshot>();
    const std::vector<std::size_t> active = catalogue_rows::activeRows(*snapshot);

    // The same products in the same order: keep the rows, refresh what moved.
    // The old snapshot is still held here, so its rows can be compared; rows
    // a write did not touch share their texts with the new one.
    if (m_snapshot && catalogue_rows::sameProducts(*snapshot, active, m_rows)) {
        // Holds positions in m_rows, not view rows; m_visible is needed to translate them for the
        // view.
        std::vector<int> changed;
        bool codesMoved = false;
        for (std::size_t i = 0; i < active.size(); ++i) {
            Row &row = m_rows[i];
            const CatalogueItem &next = snapshot->rows[active[i]];
            const QString bin = bins.value(next.id);
            // The address is compared first: when the same snapshot is set again, the fields need
            // no comparison.
            if (row.item != &next && !sameProduct(*row.item, next)) {
                m_icons.remove(row.item->id);
                // One moved code is enough to drop the whole index, so later rows skip the
                // comparison once this is true.
                codesMoved = codesMoved || !sameCodes(*row.item, next);
                row.variantText.clear();
                row.variantTextMade = false;
                changed.push_back(int(i));
            } else if (bin != row.bin) {
                // A bin on its own changes only the shown text. It is not searched, so the icon
                // and the variants' text stay.
                changed.push_back(int(i));
            }
            row.item = &next;
            row.at = active[i];
            row.bin = bin;
        }
        // Replaced only after the loop, because the old items compared there live in the old
        // snapshot. By now the rows all point into the new one.
        m_snapshot = std::move(snapshot);
        // The code index names rows, not copies: it holds while no code moved
        // (a sale changes stock, not codes).
        if (codesMoved) m_indexed = false;
        // New content can move a product in or out of the filter. If the list differs, applyFilter
        // has already reset the view and the row-by-row notice is skipped.
        const std::vector<int> before = m_visible;
        applyFilter(false);
        // Tell the view row by row; listed rows only.
        if (m_visible == before)
            catalogue_rows::announceChangedRows(*this, m_rows.size(), m_visible, changed, ColumnCount);
        return int(changed.size());
    }

    beginResetModel();
    // The snapshot goes in before the rows, which take addresses inside it, and the list is filled
    // before the reset ends, when views read the model again.
    m_snapshot = std::move(snapshot);
    m_rows.clear();
    m_rows.reserve(active.size());
    for (const std::size_t at : active) {
        const CatalogueItem &item = m_snapshot->rows[at];
        m_rows.push_back(Row{&item, at, {}, false, bins.value(item.id)});
    }
    m_icons.clear();
    m_indexed = false;
    m_visible = catalogue_rows::listedRows(m_rows, [this](const Row &row) { return accepts(row); });
    endResetModel();
    return -1;
}

// Leaves `out` untouched when it returns false, which also happens while no reader is set.
bool CatalogueModel::saleCopy(const CatalogueItem &product, InventoryItem *out) const
{
    InventoryItem copy;
    if (!m_read || !m_read(product.id, &copy)) return false;
    ensureIndex();
    // The bin shown in the till replaces the one read; a product with no row here keeps what the
    // reader gave.
    const auto row = m_byId.constFind(product.id);
    if (row != m_byId.constEnd()) copy.bin_location = m_rows[std::size_t(*row)].bin;
    for (qsizetype v = 0; v < copy.variants.size(); ++v) {
        if (!copy.variants[v].id.isEmpty()) continue;
        // Named from the product and the variant's place: the same id on
        // every add until the product is saved with its own.
        static const QUuid kVariantSpace = QUuid::fromString(u"8d0c5f0e-7d1b-4c36-9b61-2f1a0d6c9e47");
        // A version 5 UUID is computed from its namespace and name, so product "p1" with an
        // unnamed third variant always hashes "p1/2". Changing the namespace would give the same
        // variant a different id.
        copy.variants[v].id = QUuid::createUuidV5(kVariantSpace, product.id + u'/' + QString::number(v))
                                  .toString(QUuid::WithoutBraces);
    }
    *out = std::move(copy);
    return true;
}

void CatalogueModel::ensureIndex() const
{
    if (!m_indexed) rebuildIndex();
}

void CatalogueModel::rebuildIndex() const
{
    m_indexed = true;
    m_byId.clear();
    m_byCode.clear();
    m_byId.reserve(qsizetype(m_rows.size()));
    m_byCode.reserve(qsizetype(m_rows.size()) * 2);
    // Keys are lower-cased as findCode lowers its input, so the two must change together. Empty
    // codes are left out, and a code already present keeps its first owner.
    auto add = [this](const QString &code, int row, int variant) {
        if (code.isEmpty()) return;
        const QString key = code.toLower();
        if (!m_byCode.contains(key)) m_byCode.insert(key, CodeRef{row, variant});
    };
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const CatalogueItem *item = m_rows[std::size_t(i)].item;
        if (!m_byId.contains(item->id)) m_byId.insert(item->id, i);
        // The order a scan is matched in: each variant's barcode, then its
        // SKU, then the product's own barcode and SKU; the first wins.
        for (int v = 0; v < item->variants.size(); ++v) {
            add(item->variants.at(v).barcode, i, v);
            add(item->variants.at(v).sku, i, v);
        }
        add(item->barcode, i, -1);
        add(item->sku, i, -1);
    }
}

// Compares just what the lookups depend on. Variants are compared by position, since an index
// entry stores the variant's place and a reordering would make it point at another one.
bool CatalogueModel::sameCodes(const CatalogueItem &a, const CatalogueItem &b)
{
    if (a.id != b.id || a.barcode != b.barcode || a.sku != b.sku || a.variants.size() != b.variants.size())
        return false;
    for (int v = 0; v < a.variants.size(); ++v) {
        if (a.variants.at(v).barcode != b.variants.at(v).barcode ||
            a.variants.at(v).sku != b.variants.at(v).sku)
            return false;
    }
    return true;
}

CatalogueModel::CodeHit CatalogueModel::findCode(const QString &code) const
{
    if (code.isEmpty()) return {};
    ensureIndex();
    const auto it = m_byCode.constFind(code.toLower());
    if (it == m_byCode.constEnd()) return {};
    const CatalogueItem *item = m_rows[std::size_t(it->row)].item;
    return CodeHit{item, it->variant < 0 ? nullptr : &item->variants.at(it->variant), it->variant};
}

void CatalogueModel::setFilter(const QString &search, const QString &categoryId,
                               const std::vector<InventoryCategory> &categories)
{
    const QString previous = m_search;
    const auto previousCategories = m_acceptedCategories;
    m_search = search.trimmed().toLower();
    m_searchBytes = m_search.toUtf8();
    m_categoryId = categoryId;
    m_acceptedCategories.clear();
    // A blank category leaves the set empty, which accepts() reads as no category limit.
    if (!categoryId.trimmed().isEmpty()) {
        m_acceptedCategories.insert(categoryId, true);
        for (const InventoryCategory &c : categories) {
            if (c.parent_id == categoryId) m_acceptedCategories.insert(c.id, true);
        }
    }
    // A keystroke that adds to the search in the same categories can only
    // drop rows: a row whose text holds the new search holds the old one.
    const bool narrowing = m_snapshot && m_acceptedCategories == previousCategories && m_search.contains(previous);
    // Going from "sam" to "samsung" rechecks the listed rows only; going back to "sam", or
    // changing category, goes through the whole catalogue.
    applyFilter(false, narrowing);
}

bool CatalogueModel::accepts(const Row &row) const
{
    if (!m_acceptedCategories.isEmpty() && !m_acceptedCategories.contains(row.item->category_id))
        return false;
    if (m_search.isEmpty()) return true;
    const auto &lowered = m_snapshot->searchText;
    // The snapshot's prepared text is matched as UTF-8 bytes. A row beyond the end of that list
    // has its text put together here, with line breaks keeping the fields apart.
    const bool own = row.at < lowered.size()
                         ? lowered[row.at].contains(QByteArrayView(m_searchBytes))
                         : (row.item->name + u'\n' + row.item->sku + u'\n' + row.item->barcode)
                               .toLower()
                               .contains(m_search);
    // The variants' text is built only when the product's own fields did not match, so many rows
    // never need it.
    if (own || row.item->variants.isEmpty()) return own;
    return variantTextFor(row).contains(m_search);
}

const QString &CatalogueModel::variantTextFor(const Row &row) const
{
    if (!row.variantTextMade) {
        row.variantText = variantTextOf(*row.item);
        row.variantTextMade = true;
    }
    return row.variantText;
}

void CatalogueModel::applyFilter(bool force, bool narrowing)
{
    std::vector<int> next;
    if (narrowing) {
        // A search that only grew can list no row it did not list before.
        next.reserve(m_visible.size());
        for (const int i : m_visible) {
            if (accepts(m_rows[std::size_t(i)])) next.push_back(i);
        }
    } else {
        next = catalogue_rows::listedRows(m_rows, [this](const Row &row) { return accepts(row); });
    }
    // An unchanged list sends no reset, which would cost the view its selection.
    if (!force && next == m_visible) return;
    beginResetModel();
    m_visible = std::move(next);
    endResetModel();
}

void CatalogueModel::setCanAdd(bool canAdd)
{
    if (canAdd == m_canAdd) return;
    m_canAdd = canAdd;
    // With nothing listed there is no last row to name, so the signal is skipped.
    if (!m_visible.empty())
        emit dataChanged(index(0, ActionColumn), index(int(m_visible.size()) - 1, ActionColumn));
}

const CatalogueItem *CatalogueModel::productAt(int row) const
{
    return catalogue_rows::listedProduct(m_rows, m_visible, row);
}

const CatalogueItem *CatalogueModel::productById(const QString &id) const
{
    ensureIndex();
    const auto it = m_byId.constFind(id);
    return it == m_byId.constEnd() ? nullptr : m_rows[std::size_t(*it)].item;
}

int CatalogueModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_visible.size());
}

int CatalogueModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString CatalogueModel::nameText(const CatalogueItem &item, const QString &binLocation)
{
    QStringList tags;
    // The tags share a second line: a product "Phone" with two variants and a year's warranty
    // shows "Phone" above "2 options · 12m warranty".
    if (!item.variants.isEmpty()) tags.append(QStringLiteral("%1 options").arg(item.variants.size()));
    if (item.track_serials) tags.append(QStringLiteral("IMEI/SN"));
    if (item.warranty_months > 0) tags.append(QStringLiteral("%1m warranty").arg(item.warranty_months));
    if (item.bom_count > 0) tags.append(QStringLiteral("Bundle"));
    if (!binLocation.trimmed().isEmpty()) tags.append(QStringLiteral("Bin: ") + binLocation.trimmed());
    if (tags.isEmpty()) return item.name;
    return item.name + QLatin1Char('\n') + tags.join(QStringLiteral(" · "));
}

QString CatalogueModel::stockText(const CatalogueItem &item)
{
    return QString::number(item.stock_qty, 'f', QLocale::FloatingPointShortest) + QLatin1Char(' ') +
           item.unit;
}

bool CatalogueModel::isLowStock(const CatalogueItem &item)
{
    // Stock exactly at the threshold already counts as low; untracked products never do.
    return item.track_inventory && item.stock_qty <= item.low_stock_threshold;
}

QString CatalogueModel::priceText(const CatalogueItem &item)
{
    QString text = item.currency + QLatin1Char(' ') + money(item.unit_price);
    if (!item.variants.isEmpty()) {
        double most = 0;
        double least = -1;
        // Variants without a price do not lower the range: prices 0, 500 and 800 give
        // "500.00–800.00". If none has a price, both ends fall back to the product's own price and
        // no range is shown.
        for (const ProductVariant &v : item.variants) {
            most = std::max(most, v.unit_price);
            if (v.unit_price > 0 && (least < 0 || v.unit_price < least)) least = v.unit_price;
        }
        if (most <= 0) most = item.unit_price;
        if (least < 0) least = item.unit_price;
        if (std::abs(most - least) > 0.01)
            text = QStringLiteral("%1 %2–%3").arg(item.currency, money(least), money(most));
    }
    if (hasWholesaleRate(item))
        text += QStringLiteral("\nW: %1 (%2+)")
                    .arg(money(item.wholesale_price))
                    .arg(item.wholesale_min_qty, 0, 'f', 0);
    return text;
}

QVariant CatalogueModel::data(const QModelIndex &index, int role) const
{
    const CatalogueItem *item = productAt(index.row());
    if (!item || index.column() < 0 || index.column() >= ColumnCount) return {};
    if (role == ProductIdRole) return item->id;
    if (role == HasVariantsRole) return !item->variants.isEmpty();
    switch (index.column()) {
    case NameColumn:
        if (role == Qt::DisplayRole)
            return nameText(*item, m_rows[std::size_t(m_visible[std::size_t(index.row())])].bin);
        if (role == Qt::DecorationRole) {
            // The result is kept even when there was no picture or the read failed, so painting
            // does not go back to the vault until the product changes or the rows are rebuilt.
            auto it = m_icons.find(item->id);
            if (it == m_icons.end()) {
                // Only a product with a picture is read for it, once.
                InventoryItem whole;
                const bool read = item->has_image && m_read && m_read(item->id, &whole);
                it = m_icons.insert(item->id, productImageIcon(read ? whole.image_data : QString(), kImageSize,
                                                               QStringLiteral("#4F46E5")));
            }
            return *it;
        }
        if (role == Qt::ToolTipRole) {
            if (!item->sku.isEmpty()) return item->name + QStringLiteral("  •  SKU: ") + item->sku;
            if (!item->barcode.isEmpty())
                return item->name + QStringLiteral("  •  Barcode: ") + item->barcode;
            return {};
        }
        break;
    case StockColumn:
        if (role == Qt::DisplayRole) return stockText(*item);
        if (role == LowStockRole) return isLowStock(*item);
        break;
    case PriceColumn:
        if (role == Qt::DisplayRole) return priceText(*item);
        if (role == Qt::ToolTipRole && hasWholesaleRate(*item))
            return QStringLiteral("Wholesale / Carton Rate: %1 %2 automatically applied at %3+ %4")
                .arg(item->currency, money(item->wholesale_price))
                .arg(item->wholesale_min_qty, 0, 'f', 0)
                .arg(item->unit);
        break;
    case ActionColumn:
        if (role == Qt::DisplayRole)
            return item->variants.isEmpty() ? QStringLiteral(" Add") : QStringLiteral(" Options");
        if (role == CanAddRole) return m_canAdd;
        if (role == Qt::ToolTipRole && !m_canAdd)
            return QStringLiteral("View-only access for your current role");
        break;
    default:
        break;
    }
    // Reached only by roles the column's case did not answer, since those cases return directly.
    if (role == Qt::FontRole && (index.column() == NameColumn || index.column() == PriceColumn)) {
        QFont font;
        font.setWeight(QFont::DemiBold);
        return font;
    }
    return {};
}

QVariant CatalogueModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case NameColumn:
        return QStringLiteral("Product");
    case StockColumn:
        return QStringLiteral("In Stock");
    case PriceColumn:
        return QStringLiteral("Price");
    default:
        return QString();
    }
}

} // namespace solvanta
