// The customer directory as a model over the customers and the balances the
// vault computed for them: a keystroke or a filter change filters over the
// lower-cased names, phones, e-mails and tax PINs kept here, never the vault.
#pragma once

#include "records/Parties.h"

#include <QAbstractTableModel>
#include <QLocale>

#include <vector>

namespace solvanta {

// Money text of the customers page: "KES 12,500.00" (an empty code is KES).
QString formatCurrencyAmount(const QString &currency, double amount);

class CustomerDirectoryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { CustomerColumn, PhoneColumn, LoyaltyColumn, CreditColumn, ActionsColumn, ColumnCount };

    // Above this a balance counts as owed; a discount above kDiscountSet counts as set.
    static constexpr double kOwing = 0.009;
    static constexpr double kDiscountSet = 0.005;

    explicit CustomerDirectoryModel(QObject *parent = nullptr);

    // `balances` holds what each customer owes, in the customers' order.
    // Returns false (and changes nothing) when the rows are the ones shown.
    bool setCustomers(std::vector<Customer> customers, std::vector<double> balances, const QString &currency);
    // What the operator may do from a row: pay and edit or remove need Full
    // Access on the directory. With `canMessage` every row has the message
    // button, enabled for customers with a phone or an e-mail.
    void setCanMessage(bool canMessage);
    void setCanEdit(bool canEdit);
    // Filter keys "all", "owing", "loyalty", "tax_pin"; the search is trimmed
    // and lower-cased, and kept rows contain it in the name, phone, e-mail or
    // tax PIN.
    void setFilter(const QString &search, const QString &filterKey);

    const Customer *customerAt(int row) const;
    double balanceAt(int row) const;
    int customerCount() const { return int(m_customers.size()); }
    int listedCount() const { return int(m_visible.size()); }
    const std::vector<Customer> &customers() const { return m_customers; }
    const std::vector<double> &balances() const { return m_balances; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The texts of a row, as shown.
    static QString customerText(const Customer &c);
    QString creditText(const Customer &c, double balance) const;

private:
    void applyFilter();
    // The search texts are made when a search first needs them, not each
    // time the list is read: most reads of the directory search nothing.
    void indexSearchTexts();
    bool accepts(int at) const;

    std::vector<Customer> m_customers;
    std::vector<double> m_balances;
    std::vector<QString> m_search; // lower-cased name, phone, e-mail and PIN, by customer (empty until searched)
    std::vector<int> m_visible;
    QString m_currency = QStringLiteral("KES");
    QString m_query;
    QString m_filter = QStringLiteral("all");
    bool m_canEdit = false;
    bool m_canMessage = false;
    QLocale m_english{QLocale::English};
};

} // namespace solvanta
