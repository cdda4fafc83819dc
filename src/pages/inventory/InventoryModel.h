// The inventory page's catalogue as a model over the vault's catalogue
// snapshot: the active products in catalogue order, read where the snapshot
// holds them. A keystroke filters over the snapshot's lower-cased names, SKUs
// and barcodes plus the texts kept here per row (batch, category label,
// variants) without touching the vault. A reload after a sale keeps the rows
// and tells the view only about the rows whose product changed.
#pragma once

#include "data/tables/CatalogueSnapshot.h"
#include "records/CatalogueRecords.h"
#include "records/Products.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QHash>
#include <QIcon>

#include <functional>
#include <memory>
#include <vector>

namespace solvanta {


class InventoryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ProductColumn, CodeColumn, StockColumn, PriceColumn, ActionsColumn, ColumnCount };
    enum Role {
        ProductIdRole = Qt::UserRole, // on every column
        LowStockRole,                 // StockColumn: bool (the till's pill reads the same role)
        CanEditRole,                  // ActionsColumn: bool
    };

    // The stock filter keys of the page's stock filter.
    static inline const QString kVariants = QStringLiteral("variants");
    static inline const QString kLow = QStringLiteral("low");
    static inline const QString kExpiry = QStringLiteral("expiry");
    static inline const QString kWholesale = QStringLiteral("wholesale");
    static inline const QString kHealthy = QStringLiteral("ok");

    explicit InventoryModel(QObject *parent = nullptr);
    // The whole product by id, read from the vault for its picture: the
    // rows keep what the list shows and searches.
    using ProductReader = std::function<bool(const QString &id, InventoryItem *out)>;
    void setProductReader(ProductReader read) { m_read = std::move(read); }

    // The tenant's products (inactive ones left out), their bin locations,
    // the categories (for labels and colours) and today's date (for the
    // expiry tags). The snapshot is held, never copied. Returns the number of
    // rows changed in place, -1 when the rows were rebuilt.
    int setCatalogue(std::shared_ptr<const CatalogueSnapshot> snapshot, QHash<QString, QString> bins,
                     const std::vector<InventoryCategory> &categories, const QDate &today);
    const std::shared_ptr<const CatalogueSnapshot> &snapshot() const { return m_snapshot; }
    QDate today() const { return m_today; }
    // Whether the categories differ from those the rows were labelled with.
    bool categoriesDiffer(const std::vector<InventoryCategory> &categories) const;

    // Search text (lower-cased substring of name, SKU, barcode, batch,
    // category label or a variant's name, SKU or barcode), a category (its
    // own products and its direct subcategories') and a stock filter key.
    void setFilter(const QString &search, const QString &categoryId, const QString &stockKey);
    void setCanEdit(bool canEdit);

    const CatalogueItem *productAt(int row) const;
    const CatalogueItem *productById(const QString &id) const;
    int listedCount() const { return int(m_visible.size()); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Texts of a row, as shown.
    static bool isLow(const CatalogueItem &item);
    static bool isWholesaleTiered(const CatalogueItem &item);
    static QString stockText(double quantity, const QString &unit);
    static QString amountText(double value);
    QString productText(const CatalogueItem &item, const QString &categoryLabel, const QString &bin) const;
    static QString codeText(const CatalogueItem &item);
    static QString priceText(const CatalogueItem &item);

private:
    struct Row {
        const CatalogueItem *item = nullptr;
        std::size_t at = 0;
        QString ownText;    // lowered batch and category label
        QString variantText; // lowered variant names, SKUs and barcodes
        bool searchable = false; // the two texts above are made
        QString bin;
        int expiryDays = 999999; // 999999: no valid expiry date
    };
    void fillRow(Row &row) const;
    // The rows' search texts are made when a search first needs them, not
    // each time the catalogue is read: most reads of the list search nothing.
    void makeSearchable();
    bool accepts(const Row &row) const;
    void applyFilter();
    QString categoryLabel(const QString &categoryId) const;

    std::shared_ptr<const CatalogueSnapshot> m_snapshot;
    std::vector<Row> m_rows;
    std::vector<int> m_visible;
    QHash<QString, int> m_byId;
    std::vector<InventoryCategory> m_categories;
    QHash<QString, QString> m_labels; // category id -> path label
    QHash<QString, QString> m_colors; // category id -> colour
    QDate m_today;
    QString m_search;
    QByteArray m_searchBytes; // m_search as the copy's search texts hold it
    QString m_categoryId;
    QString m_stockKey;
    QHash<QString, bool> m_acceptedCategories;
    bool m_canEdit = true;
    mutable QHash<QString, QIcon> m_icons; // by product id, drawn on first show
    ProductReader m_read;
};

} // namespace solvanta
