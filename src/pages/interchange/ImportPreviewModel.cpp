/*
 * Presents an import bundle as a read-only table of five columns without copying its records. The
 * row list holds small pairs of kind and position, and a row's text is built from the bundle when
 * a view asks for it. Setting a bundle or toggling a category refills that list inside a model
 * reset; a lookup then goes from the row number to its pair and on to the formatted record.
 * Because the pairs are positions, the bundle must not gain, lose or reorder records while it is
 * shown, unless it is set again afterwards.
 */
#include "pages/interchange/ImportPreviewModel.h"

#include "pages/customers/CustomerDelegates.h"

#include <QFont>

namespace solvanta {

ImportPreviewModel::ImportPreviewModel(QObject *parent) : QAbstractTableModel(parent) {}

// Rebuilds even for the same pointer, because the dialog hands over the address of one member
// again after filling it with new records. A null bundle leaves the table empty.
void ImportPreviewModel::setBundle(const AccountingImportBundle *bundle, const QString &currency)
{
    m_bundle = bundle;
    m_currency = currency;
    rebuild();
}

// An unchanged switch returns early: a model reset makes the view drop its selection and current
// cell.
void ImportPreviewModel::setShown(PreviewCategory category, bool shown)
{
    if (m_shown[int(category)] == shown) return;
    m_shown[int(category)] = shown;
    rebuild();
}

bool ImportPreviewModel::isShown(PreviewCategory category) const { return m_shown[int(category)]; }

void ImportPreviewModel::rebuild()
{
    beginResetModel();
    m_rows.clear();
    // Without a bundle the list stays cleared, so the reset still tells the view that the old rows
    // are gone.
    if (m_bundle) {
        const AccountingImportBundle &b = *m_bundle;
        auto add = [&](bool shown, Kind kind, std::size_t count) {
            if (!shown) return;
            for (std::size_t i = 0; i < count; ++i) m_rows.push_back({kind, int(i)});
        };
        // Reserves room as if each category were shown; hidden ones merely leave some of it spare.
        m_rows.reserve(b.accounts.size() + b.customers.size() + b.vendors.size() + b.items.size() +
                       std::size_t(b.transactionCount()));
        // The indexes follow the order of PreviewCategory, so the two must change together. With
        // accounts hidden and three customers, row 0 becomes (Customer, 0) and row 2 becomes
        // (Customer, 2).
        add(m_shown[0], Kind::Account, b.accounts.size());
        add(m_shown[1], Kind::Customer, b.customers.size());
        add(m_shown[2], Kind::Supplier, b.vendors.size());
        add(m_shown[3], Kind::Product, b.items.size());
        // Documents, bills and journals share the Transactions switch but keep separate kinds,
        // since each position counts within its own list.
        add(m_shown[4], Kind::Document, b.documents.size());
        add(m_shown[4], Kind::Bill, b.bills.size());
        add(m_shown[4], Kind::Journal, b.journals.size());
    }
    endResetModel();
}

int ImportPreviewModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent means a cell, and cells of a table have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ImportPreviewModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

QString ImportPreviewModel::money(double value) const
{
    // The English locale fixes the separators whatever the system uses: 245000 with KES gives
    // "245,000.00 KES".
    return m_english.toString(value, 'f', 2) + QLatin1Char(' ') + m_currency;
}

// Needs a bundle and a position inside the matching list; data() checks the bundle and the row
// before calling.
ImportPreviewModel::Cells ImportPreviewModel::cells(const Row &row) const
{
    const AccountingImportBundle &b = *m_bundle;
    const auto first = [](const QString &a, const QString &fallback) { return a.isEmpty() ? fallback : a; };
    const auto withNotes = [](const QString &name, const QString &notes) {
        return notes.isEmpty() ? name : name + QStringLiteral(" \u2014 ") + notes;
    };
    switch (row.kind) {
    case Kind::Account: {
        const LedgerAccount &a = b.accounts[std::size_t(row.at)];
        return {QStringLiteral("ACCOUNT"), QStringLiteral("#4F46E5"), QStringLiteral("#246366F1"), a.code, a.name,
                a.account_type + QStringLiteral(" \u00B7 ") + a.sub_type, money(a.opening_balance)};
    }
    case Kind::Customer: {
        const Customer &c = b.customers[std::size_t(row.at)];
        return {QStringLiteral("CUSTOMER"), QStringLiteral("#0EA5E9"), QStringLiteral("#240EA5E9"),
                first(c.tax_id, QStringLiteral("CLIENT")), c.name, first(c.phone, c.email), QStringLiteral("\u2014")};
    }
    case Kind::Supplier: {
        const Vendor &v = b.vendors[std::size_t(row.at)];
        return {QStringLiteral("SUPPLIER"), QStringLiteral("#D97706"), QStringLiteral("#24F59E0B"),
                first(v.tax_id, v.payment_terms), v.name, first(v.phone, v.email), money(v.opening_balance)};
    }
    case Kind::Product: {
        const InventoryItem &p = b.items[std::size_t(row.at)];
        // The quantity is rounded to a whole number without grouping, the cost is not: 1200 in
        // stock at 720 reads "Qty: 1200 · Cost: 720.00".
        return {QStringLiteral("PRODUCT"), QStringLiteral("#10B981"), QStringLiteral("#2410B981"), p.sku, p.name,
                QStringLiteral("Qty: %1 \u00B7 Cost: %2")
                    .arg(QString::number(p.stock_qty, 'f', 0), m_english.toString(p.cost_price, 'f', 2)),
                money(p.unit_price)};
    }
    case Kind::Document: {
        const FinancialDocument &d = b.documents[std::size_t(row.at)];
        return {d.doc_type == QLatin1String("invoice") ? QStringLiteral("QB INVOICE") : QStringLiteral("QB RECEIPT"),
                QStringLiteral("#4F46E5"), QStringLiteral("#244F46E5"), d.doc_number, withNotes(d.customer_name, d.notes),
                d.status.toUpper(), money(d.grand_total)};
    }
    case Kind::Bill: {
        const ExpenseBill &e = b.bills[std::size_t(row.at)];
        return {e.record_type == QLatin1String("bill") ? QStringLiteral("QB BILL") : QStringLiteral("QB EXPENSE"),
                QStringLiteral("#E11D48"), QStringLiteral("#24E11D48"), e.ref_number, withNotes(e.vendor_name, e.notes),
                e.expense_account_name, money(e.total_amount)};
    }
    case Kind::Journal: {
        const JournalEntry &j = b.journals[std::size_t(row.at)];
        return {QStringLiteral("JOURNAL"), QStringLiteral("#059669"), QStringLiteral("#24059669"), j.entry_number,
                j.memo, QStringLiteral("%1 lines (%2)").arg(j.lines.size()).arg(j.entry_date), money(j.total_debit)};
    }
    }
    return {};
}

QVariant ImportPreviewModel::data(const QModelIndex &index, int role) const
{
    if (!m_bundle || !index.isValid() || index.row() >= int(m_rows.size())) return {};
    const int column = index.column();
    // Font and alignment depend on the column alone, so they are answered before any record is
    // formatted.
    if (role == Qt::FontRole && (column == CodeColumn || column == AmountColumn)) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    if (role == Qt::TextAlignmentRole && column == AmountColumn) return int(Qt::AlignRight | Qt::AlignVCenter);
    // Views ask for many roles per cell. Those not served leave here, because cells() builds the
    // texts of the whole row.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != customer_roles::PillTextColorRole &&
        role != customer_roles::PillFillRole)
        return {};
    const Cells c = cells(m_rows[std::size_t(index.row())]);
    if (role == customer_roles::PillTextColorRole) return column == PillColumn ? QVariant(c.pillColor) : QVariant();
    if (role == customer_roles::PillFillRole) return column == PillColumn ? QVariant(c.pillFill) : QVariant();
    // The name column stretches to the room left and may cut a long text, so it alone repeats its
    // text as a tooltip.
    if (role == Qt::ToolTipRole && column != NameColumn) return {};
    switch (column) {
    case PillColumn:
        return c.pill;
    case CodeColumn:
        return c.code;
    case NameColumn:
        return c.name;
    case StatusColumn:
        return c.status;
    case AmountColumn:
        return c.amount;
    default:
        return {};
    }
}

QVariant ImportPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // In the order of the Column enum, which is used as the index.
    static const char *titles[] = {"DATA TYPE", "CODE / REF", "NAME / DESCRIPTION", "CATEGORY / STATUS",
                                   "AMOUNT / BALANCE"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(titles[section]) : QVariant();
}

} // namespace solvanta
