// The saved customers the till's picker lists, filtered per keystroke over
// lower-cased names and phones kept in memory. What each owes is read once
// when the list is set, never per keystroke.
#pragma once

#include "records/Parties.h"

#include <QAbstractTableModel>
#include <QLocale>

#include <vector>

namespace solvanta {

class CustomerPickerModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn, PhoneColumn, PointsColumn, OwedColumn, ColumnCount };

    explicit CustomerPickerModel(QObject *parent = nullptr);

    // `balancesDue` holds what each customer owes, in the customers' order,
    // shown after `currency`.
    void setCustomers(std::vector<Customer> customers, std::vector<double> balancesDue,
                      const QString &currency);
    // Customers whose lower-cased name or phone contains the trimmed,
    // lower-cased query; all of them for an empty query.
    void setQuery(const QString &query);
    const Customer *customerAt(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<Customer> m_customers;
    std::vector<double> m_owed;
    QString m_currency;
    QLocale m_english{QLocale::English};
    std::vector<QString> m_names;  // lower-cased
    std::vector<QString> m_phones; // lower-cased
    std::vector<int> m_visible;
};

} // namespace solvanta
