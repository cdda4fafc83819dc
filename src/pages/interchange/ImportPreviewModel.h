// The migration studio's preview: one row per record of the checked
// categories of a bundle, formatted when the view asks for it, so a toggle
// only rebuilds the list of (category, position) pairs.
#pragma once

#include "records/AccountingImport.h"

#include <QAbstractTableModel>
#include <QLocale>

#include <vector>

namespace solvanta {

enum class PreviewCategory { Accounts, Customers, Suppliers, Products, Transactions };

class ImportPreviewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { PillColumn, CodeColumn, NameColumn, StatusColumn, AmountColumn, ColumnCount };

    explicit ImportPreviewModel(QObject *parent = nullptr);

    // The bundle must outlive the model's use of it (the dialog owns both).
    void setBundle(const AccountingImportBundle *bundle, const QString &currency);
    // The same records, moved to `bundle`: shown from there as they are,
    // without laying every row out again.
    void followMovedBundle(const AccountingImportBundle *bundle) { m_bundle = bundle; }
    void setShown(PreviewCategory category, bool shown);
    bool isShown(PreviewCategory category) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    QString money(double value) const;

private:
    enum class Kind : unsigned char { Account, Customer, Supplier, Product, Document, Bill, Journal };
    struct Row {
        Kind kind;
        int at;
    };
    struct Cells {
        QString pill, pillColor, pillFill, code, name, status, amount;
    };
    Cells cells(const Row &row) const;
    void rebuild();

    const AccountingImportBundle *m_bundle = nullptr;
    QString m_currency;
    QLocale m_english{QLocale::English};
    bool m_shown[5] = {true, true, true, true, true};
    std::vector<Row> m_rows;
};

} // namespace solvanta
