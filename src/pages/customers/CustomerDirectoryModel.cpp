/*
 * Turns a list of customers and their balances into table rows, cell texts, colours and button
 * lists. Customers, balances and search texts run in parallel by customer position, while
 * m_visible maps a table row to such a position. New data and new filters both rebuild m_visible
 * through accepts() inside a model reset, and row lookups then go through customerAt() and
 * balanceAt(), which check the range. The two permission flags alter only the buttons offered in
 * the actions column.
 */
#include "pages/customers/CustomerDirectoryModel.h"

#include "pages/customers/CustomerDelegates.h"

#include <QColor>
#include <QFont>

namespace solvanta {

// A fixed English locale keeps the separators the same on every machine. The code is trimmed but
// its case is kept: " usd " with 1234.5 gives "usd 1,234.50".
QString formatCurrencyAmount(const QString &currency, double amount)
{
    static const QLocale english(QLocale::English);
    const QString code = currency.trimmed().isEmpty() ? QStringLiteral("KES") : currency.trimmed();
    return code + QLatin1Char(' ') + english.toString(amount, 'f', 2);
}

CustomerDirectoryModel::CustomerDirectoryModel(QObject *parent) : QAbstractTableModel(parent)
{
    m_english.setNumberOptions(QLocale::DefaultNumberOptions);
}

namespace {

// Lets setCustomers() skip a reset when nothing changed. A field that the table starts to show or
// filter by must be compared here too, or a change to it alone would leave the old rows standing.
bool sameCustomer(const Customer &a, const Customer &b)
{
    return a.id == b.id && a.name == b.name && a.phone == b.phone && a.email == b.email &&
           a.tax_id == b.tax_id && a.credit_limit == b.credit_limit && a.loyalty_points == b.loyalty_points &&
           a.opening_debt == b.opening_debt && a.price_tier == b.price_tier &&
           a.discount_pct == b.discount_pct && a.lpo_no == b.lpo_no && a.bank_account == b.bank_account &&
           a.vehicle_no == b.vehicle_no;
}

} // namespace

bool CustomerDirectoryModel::setCustomers(std::vector<Customer> customers, std::vector<double> balances,
                                          const QString &currency)
{
    // Missing balances become 0 and surplus ones are dropped, so that accepts() and balanceAt()
    // can index both vectors with one position: 3 customers with 2 balances leave the third owing
    // 0.
    balances.resize(customers.size(), 0.0);
    // The size test must come before std::equal, which reads as many stored customers as there are
    // new ones.
    if (currency == m_currency && balances == m_balances && customers.size() == m_customers.size() &&
        std::equal(customers.begin(), customers.end(), m_customers.begin(), sameCustomer))
        return false;
    beginResetModel();
    m_customers = std::move(customers);
    m_balances = std::move(balances);
    m_currency = currency;
    // The old texts have to go first: indexSearchTexts() judges by size alone and would keep them
    // for a new list of equal length. The current search and filter then apply to the new rows.
    m_search.clear();
    indexSearchTexts();
    m_visible.clear();
    for (int i = 0; i < int(m_customers.size()); ++i)
        if (accepts(i)) m_visible.push_back(i);
    endResetModel();
    return true;
}

void CustomerDirectoryModel::indexSearchTexts()
{
    if (m_query.isEmpty() || m_search.size() == m_customers.size()) return;
    m_search.clear();
    m_search.reserve(m_customers.size());
    // The U+001F between fields stops a search from matching across two of them: name "Ann" with
    // phone "0712" is not found by "n07".
    for (const Customer &c : m_customers)
        m_search.push_back(
            (c.name + QChar(0x1F) + c.phone + QChar(0x1F) + c.email + QChar(0x1F) + c.tax_id).toLower());
}

void CustomerDirectoryModel::setCanMessage(bool canMessage)
{
    if (canMessage == m_canMessage) return;
    m_canMessage = canMessage;
    if (!m_visible.empty()) emit dataChanged(index(0, ActionsColumn), index(int(m_visible.size()) - 1, ActionsColumn));
}

void CustomerDirectoryModel::setCanEdit(bool canEdit)
{
    if (canEdit == m_canEdit) return;
    m_canEdit = canEdit;
    if (!m_visible.empty())
        emit dataChanged(index(0, ActionsColumn), index(int(m_visible.size()) - 1, ActionsColumn));
}

void CustomerDirectoryModel::setFilter(const QString &search, const QString &filterKey)
{
    const QString query = search.trimmed().toLower();
    const QString filter = filterKey.isEmpty() ? QStringLiteral("all") : filterKey;
    if (query == m_query && filter == m_filter) return;
    m_query = query;
    m_filter = filter;
    applyFilter();
}

// `at` is a position in m_customers, not a table row. The filter and the search must both pass,
// and a filter key not named here lets every customer through to the search. With a query set,
// m_search must already be filled.
bool CustomerDirectoryModel::accepts(int at) const
{
    const Customer &c = m_customers[std::size_t(at)];
    if (m_filter == QLatin1String("owing") && !(m_balances[std::size_t(at)] > kOwing)) return false;
    if (m_filter == QLatin1String("loyalty") && c.loyalty_points <= 0) return false;
    if (m_filter == QLatin1String("tax_pin") && c.tax_id.trimmed().isEmpty()) return false;
    return m_query.isEmpty() || m_search[std::size_t(at)].contains(m_query);
}

void CustomerDirectoryModel::applyFilter()
{
    indexSearchTexts();
    beginResetModel();
    m_visible.clear();
    for (int i = 0; i < int(m_customers.size()); ++i)
        if (accepts(i)) m_visible.push_back(i);
    endResetModel();
}

// Null for a row outside the list. The pointer leads into m_customers, so it lasts only until
// setCustomers() replaces that vector; after a filter change the same row may be another customer.
const Customer *CustomerDirectoryModel::customerAt(int row) const
{
    if (row < 0 || row >= int(m_visible.size())) return nullptr;
    return &m_customers[std::size_t(m_visible[std::size_t(row)])];
}

double CustomerDirectoryModel::balanceAt(int row) const
{
    if (row < 0 || row >= int(m_visible.size())) return 0;
    return m_balances[std::size_t(m_visible[std::size_t(row)])];
}

int CustomerDirectoryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_visible.size());
}

int CustomerDirectoryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString CustomerDirectoryModel::customerText(const Customer &c)
{
    QString text = c.name;
    const QString pin = c.tax_id.trimmed();
    if (!pin.isEmpty()) text = QStringLiteral("%1  ·  %2").arg(c.name, pin);
    // A tag appears for a tier other than "retail" or for a set discount: "wholesale" gives
    // "[WHOLESALE]", and "retail" with a discount of 5 gives "[RETAIL]".
    const bool namedTier = c.price_tier != QLatin1String("retail") && !c.price_tier.trimmed().isEmpty();
    if (namedTier || c.discount_pct > kDiscountSet)
        text += QStringLiteral("  [%1]").arg(c.price_tier.toUpper());
    return text;
}

// The limit is shown without currency code or decimals: a balance of 1250 and a limit of 5000 give
// "KES 1,250.00  /  5,000", while a balance of 0.005 without a limit reads "Settled".
QString CustomerDirectoryModel::creditText(const Customer &c, double balance) const
{
    QString text = balance > kOwing ? formatCurrencyAmount(m_currency, balance) : QStringLiteral("Settled");
    if (c.credit_limit > kOwing) text += QStringLiteral("  /  ") + m_english.toString(c.credit_limit, 'f', 0);
    return text;
}

QVariant CustomerDirectoryModel::data(const QModelIndex &index, int role) const
{
    const Customer *c = customerAt(index.row());
    if (!c) return {};
    const double balance = balanceAt(index.row());
    const bool owing = balance > kOwing;
    // The position in m_customers, which can differ from the row once a filter hides customers.
    if (role == customer_roles::RecordRole) return m_visible[std::size_t(index.row())];
    switch (index.column()) {
    case CustomerColumn:
        if (role == Qt::DisplayRole) return customerText(*c);
        if (role == Qt::ToolTipRole && !c->email.isEmpty()) return c->email;
        if (role == Qt::FontRole) {
            // Only the weight is set, so the view's own family and size remain when Qt resolves
            // this font.
            QFont f;
            f.setWeight(QFont::Bold);
            return f;
        }
        break;
    case PhoneColumn:
        if (role == Qt::DisplayRole) return c->phone.isEmpty() ? QStringLiteral("—") : c->phone;
        break;
    case LoyaltyColumn:
        if (role == Qt::DisplayRole) return QStringLiteral("%1 pts").arg(c->loyalty_points);
        if (role == customer_roles::PillTextColorRole)
            return c->loyalty_points > 0 ? QStringLiteral("#B45309") : QStringLiteral("#64748B");
        if (role == customer_roles::PillFillRole)
            return c->loyalty_points > 0 ? QStringLiteral("#24D97706") : QStringLiteral("#1A64748B");
        if (role == customer_roles::PillGlyphRole) return 62809;
        break;
    case CreditColumn:
        if (role == Qt::DisplayRole) return creditText(*c, balance);
        if (role == Qt::ForegroundRole) return QColor(owing ? "#DC2626" : "#059669");
        if (role == Qt::FontRole) {
            QFont f;
            f.setWeight(owing ? QFont::Bold : QFont::Medium);
            return f;
        }
        if (role == Qt::ToolTipRole && c->credit_limit > kOwing)
            return QStringLiteral("Credit Limit: ") + formatCurrencyAmount(m_currency, c->credit_limit);
        break;
    case ActionsColumn:
        if (role == customer_roles::ButtonsRole) {
            QVariantList buttons;
            if (m_canEdit && owing)
                buttons << RowButton{QStringLiteral("pay"), QStringLiteral(" Pay Debt"), 62778,
                                     QStringLiteral("#059669"),
                                     QStringLiteral(
                                         "Record customer repayment against Credit ('Deni') balance")}
                               .toVariant();
            buttons << RowButton{QStringLiteral("statement"), QStringLiteral(" Statement"), 62833,
                                 QStringLiteral("#0EA5E9"),
                                 QStringLiteral("View running account ledger & export A4 PDF Statement")}
                           .toVariant();
            // The last value is `enabled`, which the other buttons leave at true; a phone or
            // e-mail of spaces alone does not enable this one.
            if (m_canMessage)
                buttons << RowButton{QStringLiteral("message"), QString(), 61912, QStringLiteral("#059669"),
                                     QStringLiteral("Send SMS / WhatsApp / Email to ") + c->name,
                                     !c->phone.trimmed().isEmpty() || !c->email.trimmed().isEmpty()}
                               .toVariant();
            if (m_canEdit) {
                buttons << RowButton{QStringLiteral("edit"), QString(), 61508, QStringLiteral("#4F46E5"),
                                     QStringLiteral("Edit customer details, credit limit & loyalty points")}
                               .toVariant();
                buttons << RowButton{QStringLiteral("remove"), QString(), 62189, QStringLiteral("#E11D48"),
                                     QStringLiteral("Remove customer")}
                               .toVariant();
            }
            return buttons;
        }
        break;
    default:
        break;
    }
    return {};
}

QVariant CustomerDirectoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // Titles stand in the order of the Column enum, so a new column needs its title at the same
    // place.
    static const char *titles[ColumnCount] = {"Customer", "Phone", "Loyalty", "Credit / Deni", "Actions"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(titles[section]) : QVariant();
}

} // namespace solvanta
