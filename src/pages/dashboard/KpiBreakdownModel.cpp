/*
 * Turns loaded documents or products into the rows of an eight-column table, one of four layouts
 * chosen once from the kind of figure. Loaded rows stay in arrival order, and m_shown lists the
 * positions of those that pass the filter. A view's row goes through m_shown to a loaded position,
 * which also indexes the cached dates, amounts and icons. Setting, appending or filtering rebuilds
 * m_shown inside a model reset, so views drop their old indexes. Painting and export read the same
 * loaded rows, export giving amounts and dates in a plainer form.
 */
#include "pages/dashboard/KpiBreakdownModel.h"

#include "pages/dashboard/KpiDelegates.h"
#include "pages/dashboard/OverviewFormat.h"
#include "records/BookRules.h"
#include "records/KpiBreakdown.h"
#include "uikit/SharedWidgets.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>

namespace solvanta {

namespace {

// Upper-cases the stored type and turns underscores into spaces, so "credit_note" shows as "CREDIT
// NOTE".
QString kindText(const QString &docType)
{
    return docType.toUpper().replace(QLatin1Char('_'), QLatin1Char(' '));
}

// The stored time is moved to this machine's time zone before it is formatted, so the day can
// change: 2026-03-05T22:30:00Z reads as 01:30 on 6 March at UTC+3. Text that does not parse gives
// an empty string, and the cell stays blank.
QString localTime(const QString &iso, const char *format)
{
    const QDateTime at = QDateTime::fromString(iso, Qt::ISODateWithMs);
    return at.isValid() ? englishLocale().toString(at.toLocalTime(), QString::fromLatin1(format)) : QString();
}

// Sets nothing but the weight. The item delegate resolves this font against the view's own, so
// family and size still come from the view.
QFont weighted(int weight)
{
    QFont f;
    f.setWeight(QFont::Weight(weight));
    return f;
}

// The first index is the Layout value, so these rows must stay in the order of that enum. The
// second is the column number that data(), exportText() and buttonColumn() also rely on; moving a
// column means changing all of them together.
const char *const kHeaders[4][8] = {
    {"Product", "Code", "In Stock", "Alert Level", "Shortfall", "Buy Cost", "Sell Price", "Restock"},
    {"Product", "Code", "In Stock", "Buy Cost", "Sell Price", "Cost Value", "Retail Value", "Est. Profit"},
    {"Date", "Invoice #", "Customer", "Phone", "Status", "Tax", "Amount Due", "Actions"},
    {"Date & Time", "Reference", "Type", "Customer", "Payment", "Tax", "Total", "Preview"},
};

} // namespace

// The C locale keeps the decimal sign a dot whatever the machine's regional settings are.
QString quantityText(double value)
{
    return QLocale::c().toString(value, 'g', 6);
}

// A kind not named here gets the sales layout, so a new product figure needs its own case or the
// model will look for documents.
KpiBreakdownModel::Layout KpiBreakdownModel::layoutFor(int kind)
{
    switch (kind) {
    case kpi_kind::kLowStock:
        return LowStockLayout;
    case kpi_kind::kStockValuation:
        return ValuationLayout;
    case kpi_kind::kUnpaidInvoices:
        return UnpaidLayout;
    default:
        return SalesLayout;
    }
}

KpiBreakdownModel::KpiBreakdownModel(int kind, QObject *parent)
    : QAbstractTableModel(parent), m_kind(kind), m_layout(layoutFor(kind))
{
}

// The spare width goes to the customer's name in the document layouts and to the product's name in
// the product ones.
int KpiBreakdownModel::stretchColumn() const
{
    switch (m_layout) {
    case UnpaidLayout:
        return 2;
    case SalesLayout:
        return 3;
    default:
        return 0;
    }
}

// The valuation layout has no buttons because its column 7 holds the estimated profit.
int KpiBreakdownModel::buttonColumn() const
{
    return m_layout == ValuationLayout ? -1 : 7;
}

void KpiBreakdownModel::setRowButtonsEnabled(bool enabled)
{
    if (m_buttonsEnabled == enabled) return;
    m_buttonsEnabled = enabled;
    // With no rows shown the last index would have row -1, so the signal is left out. Column 7
    // alone is announced, as no other cell depends on the flag.
    if (!m_shown.isEmpty()) emit dataChanged(index(0, 7), index(int(m_shown.size()) - 1, 7));
}

// The documents must be in place before the caches are built from them, and the caches are rebuilt
// from position 0 so that nothing of the former rows remains. The filter stays in force for the
// new rows.
void KpiBreakdownModel::setDocuments(std::vector<FinancialDocument> docs)
{
    beginResetModel();
    m_docs = std::move(docs);
    m_dateTexts.clear();
    addDateTexts(0);
    rebuildShown();
    endResetModel();
}

void KpiBreakdownModel::appendDocuments(std::vector<FinancialDocument> docs)
{
    // An empty page returns before the reset, which would otherwise cost the views their selection
    // for nothing.
    if (docs.empty()) return;
    beginResetModel();
    // Taken before the new rows go in, so that just they are worked out: with 200 loaded and 50
    // arriving, positions 200 to 249 are computed and the earlier entries kept.
    const std::size_t from = m_docs.size();
    for (FinancialDocument &d : docs)
        m_docs.push_back(std::move(d));
    addDateTexts(from);
    rebuildShown();
    endResetModel();
}

void KpiBreakdownModel::setItems(std::vector<InventoryItem> items)
{
    beginResetModel();
    m_items = std::move(items);
    // Icons are kept by position, so the old ones would otherwise appear beside the new products
    // at the same positions.
    m_icons.clear();
    rebuildShown();
    endResetModel();
}

void KpiBreakdownModel::appendItems(std::vector<InventoryItem> items)
{
    if (items.empty()) return;
    beginResetModel();
    for (InventoryItem &i : items)
        m_items.push_back(std::move(i));
    // Appending moves no earlier product, so icons already drawn stay right, and the rebuild just
    // adds empty slots for the new ones.
    rebuildShown();
    endResetModel();
}

int KpiBreakdownModel::loadedCount() const
{
    return int(listsProducts() ? m_items.size() : m_docs.size());
}

void KpiBreakdownModel::setFilter(const QString &text)
{
    // Normalised before the comparison, so typing a trailing space or changing the letter case
    // causes no reset. The stored needle is in lower case, and passes() depends on that.
    const QString needle = text.trimmed().toLower();
    if (needle == m_filter) return;
    beginResetModel();
    m_filter = needle;
    rebuildShown();
    endResetModel();
}

// Takes a loaded position, not a shown row, since it is what decides which rows are shown. One
// matching field is enough, and an empty filter lets each row through.
bool KpiBreakdownModel::passes(int row) const
{
    if (m_filter.isEmpty()) return true;
    if (listsProducts()) {
        const InventoryItem &i = m_items[std::size_t(row)];
        return i.name.toLower().contains(m_filter) || i.sku.toLower().contains(m_filter) ||
               i.barcode.toLower().contains(m_filter);
    }
    const FinancialDocument &d = m_docs[std::size_t(row)];
    return d.doc_number.toLower().contains(m_filter) || d.customer_name.toLower().contains(m_filter) ||
           d.payment_method.toLower().contains(m_filter) || d.doc_type.toLower().contains(m_filter);
}

// Must run after each change to the loaded rows or the filter, between the begin and end of a
// reset, because it replaces the row mapping at once without telling the views. With four rows
// loaded and the second and fourth matching, m_shown becomes 1, 3.
void KpiBreakdownModel::rebuildShown()
{
    m_shown.clear();
    const int n = loadedCount();
    m_shown.reserve(n);
    for (int r = 0; r < n; ++r)
        if (passes(r)) m_shown.append(r);
    // A product's picture is drawn when its row first shows: a page of 200
    // rows shows a dozen of them at a time.
    if (listsProducts()) m_icons.resize(qsizetype(m_items.size()));
}

// Fills the slot on first request, which is why a const method writes to the mutable m_icons. The
// argument is a loaded position, so an icon survives a change of filter.
QIcon KpiBreakdownModel::iconOf(int loaded) const
{
    if (loaded < 0 || loaded >= m_icons.size()) return {};
    QIcon &icon = m_icons[loaded];
    if (icon.isNull()) {
        const QString accent = m_layout == LowStockLayout ? QStringLiteral("#D97706") : QStringLiteral("#0EA5E9");
        icon = productImageIcon(m_items[std::size_t(loaded)].image_data, 34, accent);
    }
    return icon;
}

// Brings both per-document caches up to the size of m_docs, keeping the entries before from and
// computing the rest. Their entries must match m_docs position for position, since data() and
// exportText() look all three up with one number.
void KpiBreakdownModel::addDateTexts(std::size_t from)
{
    const char *format = m_layout == UnpaidLayout ? "dd MMM yyyy" : "dd MMM, HH:mm";
    m_dateTexts.resize(qsizetype(from));
    m_dateTexts.reserve(qsizetype(m_docs.size()));
    for (std::size_t i = from; i < m_docs.size(); ++i)
        m_dateTexts.append(localTime(m_docs[i].created_at, format));
    // The day's and the month's sales are the books'; every taking leaves a
    // deposit held out, as their tiles do.
    const bool bookSales = m_kind == kpi_kind::kTodaySales || m_kind == kpi_kind::kMonthSales;
    m_parts.resize(from);
    m_parts.reserve(m_docs.size());
    for (std::size_t i = from; i < m_docs.size(); ++i) {
        const FinancialDocument &d = m_docs[i];
        // The document's own figures are the starting point, and they stand unchanged in the
        // unpaid layout, whose amount column reads balanceDue() instead.
        Part part{d.tax_total, d.grand_total};
        if (m_layout == SalesLayout) {
            const QJsonObject meta = QJsonDocument::fromJson(d.metadata.toUtf8()).object();
            // Neither a refundable deposit nor another party's money is a sale.
            const double deposit = unsoldPart(meta);
            if (bookSales) {
                const bool deferred = !meta.value(QLatin1String("deferred_schedule_id")).toString().isEmpty();
                part.total = bookSalesPart(d.doc_type, d.status, deferred, sellsNothing(d.doc_type, meta),
                                           d.grand_total, deposit);
                // The tax is negated here so that it lowers the sum of the column: a credit note
                // with 16.00 tax counts as -16.00.
                if (bookRole(d.doc_type, d.status, deferred) == BookRole::CreditNote) part.tax = -d.tax_total;
            } else {
                // Outside the day's and month's sales the deposit alone is taken off: a total of
                // 1000 with 200 held out counts as 800.
                part.total = d.grand_total - deposit;
            }
        }
        m_parts.push_back(part);
    }
}

// Null when the model lists products or the row is out of range. The pointer leads into m_docs, so
// it must not be kept across a set or append, which may move the rows.
const FinancialDocument *KpiBreakdownModel::documentAt(int row) const
{
    if (listsProducts() || row < 0 || row >= m_shown.size()) return nullptr;
    return &m_docs[std::size_t(m_shown[row])];
}

// The counterpart for products, with the same limit on how long the pointer holds.
const InventoryItem *KpiBreakdownModel::itemAt(int row) const
{
    if (!listsProducts() || row < 0 || row >= m_shown.size()) return nullptr;
    return &m_items[std::size_t(m_shown[row])];
}

QString KpiBreakdownModel::money(double amount, const QString &currency) const
{
    return currency + QLatin1Char(' ') + englishLocale().toString(amount, 'f', 2);
}

// A document without a currency of its own, or with a blank one, is shown in the model's currency.
QString KpiBreakdownModel::docCurrency(const FinancialDocument &doc) const
{
    return doc.currency.trimmed().isEmpty() ? m_currency : doc.currency;
}

// A valid parent has no children, as a flat table requires.
int KpiBreakdownModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

int KpiBreakdownModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 8;
}

QVariant KpiBreakdownModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= 8) return {};
    return QString::fromLatin1(kHeaders[m_layout][section]);
}

// Goes through data(), so the text cannot differ from the painted cell. A column outside the table
// gives an invalid index and so an empty string.
QString KpiBreakdownModel::cellText(int row, int column) const
{
    return data(index(row, column), Qt::DisplayRole).toString();
}

QString KpiBreakdownModel::exportText(int row, int column) const
{
    if (row < 0 || row >= m_shown.size()) return {};
    // Fixed point with two decimals, so 1234.5 becomes "1234.50" and a later program can read it
    // as a number.
    const auto number = [](double v) { return QString::number(v, 'f', 2); };
    const std::size_t loaded = std::size_t(m_shown[row]);
    if (listsProducts()) {
        const InventoryItem &i = m_items[loaded];
        // Stock below zero is valued as none: at -3 in stock and a cost of 10 the value is 0.00,
        // not -30.00. The quantity cell still shows -3. data() applies the same floor, so file and
        // screen agree.
        const double counted = std::max(i.stock_qty, 0.0);
        if (m_layout == LowStockLayout) {
            if (column == 5) return number(i.cost_price);
            if (column == 6) return number(i.unit_price);
        } else {
            switch (column) {
            case 3:
                return number(i.cost_price);
            case 4:
                return number(i.unit_price);
            case 5:
                return number(i.cost_price * counted);
            case 6:
                return number(i.unit_price * counted);
            case 7:
                return number((i.unit_price - i.cost_price) * counted);
            default:
                break;
            }
        }
        return cellText(row, column);
    }
    const FinancialDocument &d = m_docs[loaded];
    switch (column) {
    case 0:
        // Formatted afresh from the stored time, because the cached text of the sales layout
        // leaves out the year.
        return localTime(d.created_at, "yyyy-MM-dd HH:mm");
    case 5:
        return number(m_layout == UnpaidLayout ? d.tax_total : m_parts[loaded].tax);
    case 6:
        // An unpaid invoice counts with what is still owed, a sale with its part of the figure.
        // Both match what data() shows in this column.
        return number(m_layout == UnpaidLayout ? d.balanceDue() : m_parts[loaded].total);
    default:
        return cellText(row, column);
    }
}

QVariant KpiBreakdownModel::data(const QModelIndex &index, int role) const
{
    // Checked against the shown rows, since m_shown is read by row just below.
    if (!index.isValid() || index.row() >= m_shown.size()) return {};
    const int c = index.column();
    const QString dash = QStringLiteral("—");
    if (listsProducts()) {
        const InventoryItem &i = m_items[std::size_t(m_shown[index.row()])];
        const double counted = std::max(i.stock_qty, 0.0);
        // Answered before the layouts part, so both product layouts show the picture beside the
        // name.
        if (role == Qt::DecorationRole && c == 0) return iconOf(m_shown[index.row()]);
        if (m_layout == LowStockLayout) {
            const bool out = i.stock_qty <= 0;
            switch (role) {
            case Qt::DisplayRole:
                switch (c) {
                case 0: return i.name;
                case 1: return i.sku.isEmpty() ? dash : i.sku;
                case 2: return QStringLiteral("%1 %2").arg(quantityText(i.stock_qty), i.unit);
                case 3: return QStringLiteral("%1 %2").arg(quantityText(i.low_stock_threshold), i.unit);
                case 4:
                    // The amount that lifts stock one above the alert level: with a level of 5 and
                    // 2 in stock it is 5 - 2 + 1, shown as "+4". Stock of 10 would give -4, which
                    // is held at 0.
                    return QStringLiteral("+%1 %2").arg(
                        englishLocale().toString(std::max(i.low_stock_threshold - i.stock_qty + 1, 0.0), 'f', 0), i.unit);
                case 5: return money(i.cost_price, m_currency);
                case 6: return money(i.unit_price, m_currency);
                default: return {};
                }
            case Qt::FontRole:
                return c == 0 ? QVariant(weighted(600)) : QVariant();
            case kpi_role::kPillText:
                return c == 2 ? QVariant(QColor(out ? "#DC2626" : "#D97706")) : QVariant();
            case kpi_role::kPillBack:
                return c == 2 ? QVariant(out ? QColor(239, 68, 68, 38) : QColor(245, 158, 11, 41)) : QVariant();
            case kpi_role::kPillGlyph:
                return c == 2 ? QVariant(0xF071) : QVariant();
            case kpi_role::kButtonsEnabled:
                return c == 7 ? QVariant(m_buttonsEnabled ? 1 : 0) : QVariant();
            default:
                return {};
            }
        }
        // With 4 in stock, a cost of 10 and a price of 15, the cost value is 40, the retail value
        // 60 and the profit 20.
        const double costValue = i.cost_price * counted, retailValue = i.unit_price * counted;
        switch (role) {
        case Qt::DisplayRole:
            switch (c) {
            case 0: return i.name;
            case 1: return i.sku.isEmpty() ? dash : i.sku;
            case 2: return QStringLiteral("%1 %2").arg(quantityText(i.stock_qty), i.unit);
            case 3: return money(i.cost_price, m_currency);
            case 4: return money(i.unit_price, m_currency);
            case 5: return money(costValue, m_currency);
            case 6: return money(retailValue, m_currency);
            case 7: return money(retailValue - costValue, m_currency);
            default: return {};
            }
        case Qt::FontRole:
            return c == 0 || c == 6 || c == 7 ? QVariant(weighted(600)) : QVariant();
        case Qt::ForegroundRole:
            // A profit of exactly zero takes the green colour; red is for a loss.
            if (c == 7) return QColor(retailValue - costValue >= 0 ? "#059669" : "#DC2626");
            return {};
        default:
            return {};
        }
    }

    // The position in the loaded rows, used for the document and its cached date and amounts
    // alike. The view's row would pick the wrong entry as soon as a filter hides something.
    const int loaded = m_shown[index.row()];
    const FinancialDocument &d = m_docs[std::size_t(loaded)];
    const QString customer = d.customer_name.trimmed().isEmpty() ? QStringLiteral("Walk-in Customer") : d.customer_name;
    if (m_layout == UnpaidLayout) {
        switch (role) {
        case Qt::DisplayRole:
            switch (c) {
            case 0: return m_dateTexts.value(loaded);
            case 1: return d.doc_number;
            case 2: return customer;
            case 3: return d.customer_phone.trimmed().isEmpty() ? dash : d.customer_phone;
            // Any status other than "sent" is shown as a draft.
            case 4: return d.status == QLatin1String("sent") ? QStringLiteral("Sent") : QStringLiteral("Draft");
            case 5: return money(d.tax_total, docCurrency(d));
            case 6: return money(d.balanceDue(), docCurrency(d));
            default: return {};
            }
        case Qt::FontRole:
            return c == 1 || c == 6 ? QVariant(weighted(700)) : QVariant();
        case Qt::ForegroundRole:
            return c == 6 ? QVariant(QColor("#DC2626")) : QVariant();
        case kpi_role::kPillText:
            return c == 4 ? QVariant(QColor("#D97706")) : QVariant();
        case kpi_role::kPillBack:
            return c == 4 ? QVariant(QColor(245, 158, 11, 41)) : QVariant();
        case kpi_role::kPillGlyph:
            return c == 4 ? QVariant(0xF017) : QVariant();
        case kpi_role::kButtonsEnabled:
            return c == 7 ? QVariant(m_buttonsEnabled ? 3 : 1) : QVariant(); // View always, Mark Paid with the right
        default:
            return {};
        }
    }
    switch (role) {
    case Qt::DisplayRole:
        switch (c) {
        case 0: return m_dateTexts.value(loaded);
        case 1: return d.doc_number;
        case 2: return kindText(d.doc_type);
        case 3: return customer;
        case 4:
            return documentTenderText(d);
        case 5: return money(m_parts[std::size_t(loaded)].tax, docCurrency(d));
        case 6: return money(m_parts[std::size_t(loaded)].total, docCurrency(d));
        default: return {};
        }
    case Qt::FontRole:
        return c == 1 || c == 6 ? QVariant(weighted(700)) : QVariant();
    case Qt::ForegroundRole:
        return c == 6 ? QVariant(QColor("#059669")) : QVariant();
    case kpi_role::kPillText:
        return c == 2 ? QVariant(QColor("#4F46E5")) : QVariant();
    case kpi_role::kPillBack:
        return c == 2 ? QVariant(QColor(99, 102, 241, 33)) : QVariant();
    case kpi_role::kPillGlyph:
        // Zero makes the pill delegate draw the text without an icon and without room for one.
        return c == 2 ? QVariant(0) : QVariant();
    case kpi_role::kButtonsEnabled:
        // Bit 0 alone is set, so the single preview button works whatever setRowButtonsEnabled()
        // was given.
        return c == 7 ? QVariant(1) : QVariant();
    default:
        return {};
    }
}

} // namespace solvanta
