/*
 * Serves a read-only table over a customer list that stays in place while a query changes only
 * which indexes are shown. setCustomers() fills four parallel vectors, so one index reaches a
 * customer, the balance and both search keys. setQuery() rebuilds m_visible from the keys, and
 * customerAt() and data() map a table row back through it.
 */
#include "pages/pos/CustomerPickerModel.h"

namespace solvanta {

CustomerPickerModel::CustomerPickerModel(QObject *parent) : QAbstractTableModel(parent) {}

void CustomerPickerModel::setCustomers(std::vector<Customer> customers, std::vector<double> balancesDue,
                                       const QString &currency)
{
    beginResetModel();
    m_customers = std::move(customers);
    m_owed = std::move(balancesDue);
    // Pads a short balance list with zeros and cuts a long one, so each customer index is valid in
    // m_owed: three customers with {50} give {50, 0, 0}.
    m_owed.resize(m_customers.size(), 0.0);
    m_currency = currency;
    m_names.clear();
    m_phones.clear();
    m_names.reserve(m_customers.size());
    m_phones.reserve(m_customers.size());
    // A new list starts unfiltered, whatever query was set before.
    m_visible.clear();
    for (std::size_t i = 0; i < m_customers.size(); ++i) {
        m_names.push_back(m_customers[i].name.toLower());
        m_phones.push_back(m_customers[i].phone.toLower());
        m_visible.push_back(int(i));
    }
    endResetModel();
}

void CustomerPickerModel::setQuery(const QString &query)
{
    const QString q = query.trimmed().toLower();
    std::vector<int> next;
    next.reserve(m_customers.size());
    for (std::size_t i = 0; i < m_customers.size(); ++i) {
        if (q.isEmpty() || m_names[i].contains(q) || m_phones[i].contains(q)) next.push_back(int(i));
    }
    // A reset makes views drop their selection, so a keystroke that leaves the same rows skips it.
    if (next == m_visible) return;
    beginResetModel();
    m_visible = std::move(next);
    endResetModel();
}

// The row counts filtered rows. The pointer leads into m_customers, so it is good only until the
// next setCustomers().
const Customer *CustomerPickerModel::customerAt(int row) const
{
    if (row < 0 || row >= int(m_visible.size())) return nullptr;
    return &m_customers[std::size_t(m_visible[std::size_t(row)])];
}

int CustomerPickerModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_visible.size());
}

int CustomerPickerModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CustomerPickerModel::data(const QModelIndex &index, int role) const
{
    const Customer *c = customerAt(index.row());
    if (!c || role != Qt::DisplayRole) return {};
    switch (index.column()) {
    case NameColumn:
        return c->name;
    case PhoneColumn:
        return c->phone.isEmpty() ? QStringLiteral("—") : c->phone;
    case PointsColumn:
        return QStringLiteral("%1 pts").arg(c->loyalty_points);
    case OwedColumn:
        // The English locale fixes the separators on any machine: 1234.5 with "KES" reads "KES
        // 1,234.50".
        return m_currency + QLatin1Char(' ') +
               m_english.toString(m_owed[std::size_t(m_visible[std::size_t(index.row())])], 'f', 2);
    default:
        return {};
    }
}

QVariant CustomerPickerModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case NameColumn:
        return QStringLiteral("Customer");
    case PhoneColumn:
        return QStringLiteral("Phone");
    case PointsColumn:
        return QStringLiteral("Loyalty Pts");
    case OwedColumn:
        return QStringLiteral("Credit / Deni Owed");
    default:
        return {};
    }
}

} // namespace solvanta
