// The barcode sticker and shelf price-tag studio: one row per product, or
// per variant of a product with variants, the copies of each, a live preview
// of the selected row and the sheet printed or written as PDF. A row without
// a barcode or SKU gets an in-house EAN-13 stored on its product or variant
// before it is printed, so the printed label scans at the till.
#pragma once

#include "data/tables/CatalogueSnapshot.h"
#include "records/Products.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QHash>

#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace solvanta {

struct CatalogueSnapshot;
struct LabelPrintJob;
class VaultDatabase;

class LabelRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn, CodeColumn, PriceColumn, CopiesColumn, ColumnCount };
    struct Row {
        std::size_t product = 0; // in the snapshot
        int variant = -1;        // -1: the product itself
        int copies = 0;
    };
    explicit LabelRowsModel(std::shared_ptr<const CatalogueSnapshot> snapshot, QObject *parent = nullptr);

    // The label a row prints: the product, or the variant as a product.
    InventoryItem labelItem(int row) const;
    const CatalogueItem &product(int row) const;
    const std::vector<Row> &rows() const { return m_rows; }
    // The longest of the rows' price texts.
    QString widestPriceText() const;
    int totalCopies() const;
    void setAllCopies(int copies);
    void setCopies(int row, int copies);
    // Rows of this product start at `copies`, the others at `others`.
    void preselect(const QString &productId, int copies, int others);
    int lastRowOf(const QString &productId) const;
    // A code stored for a row after the snapshot was taken.
    void setStoredCode(int row, const QString &code);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    void copiesChanged();

private:
    QString priceText(const Row &r) const;
    std::shared_ptr<const CatalogueSnapshot> m_snapshot;
    std::vector<Row> m_rows;
    QHash<int, QString> m_codes;
};

class LabelStudioDialog : public QDialog {
    Q_OBJECT
public:
    LabelStudioDialog(VaultDatabase *vault, std::shared_ptr<const CatalogueSnapshot> snapshot,
                      const InventoryItem *preselected, QWidget *page);

    LabelRowsModel *rowsModel() const { return m_model; }
    QComboBox *formatChoice() const { return m_format; }
    QLabel *countLine() const { return m_count; }
    QPushButton *clearButton() const { return m_clear; }
    QLabel *preview() const { return m_preview; }
    QTableView *table() const { return m_table; }

    // The print queue: the rows with copies, coded for printing. A row
    // without a barcode or SKU is coded here (stored first, which needs
    // catalogue rights); rows that could not be coded are left out and named
    // in `skipped`.
    QList<LabelPrintJob> buildQueue(QStringList *skipped);
    void printLabels();
    void exportPdf();

private:
    void updatePreview();
    bool storeInHouseCode(int row, QString *code, QString *error);

    VaultDatabase *m_vault = nullptr;
    QWidget *m_page = nullptr;
    QString m_business;
    LabelRowsModel *m_model = nullptr;
    QComboBox *m_format = nullptr;
    QTableView *m_table = nullptr;
    QLabel *m_preview = nullptr;
    QLabel *m_count = nullptr;
    QPushButton *m_clear = nullptr;
};

} // namespace solvanta
