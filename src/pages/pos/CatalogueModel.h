// The till's catalogue as a model over the vault's catalogue snapshot: the
// active products in catalogue order, read where the snapshot holds them (no
// copy per reload). A keystroke filters over the snapshot's lower-cased names,
// SKUs and barcodes, plus the variants' own texts kept here, without touching
// the vault; a scan resolves in one lookup of the till's code index (variant
// codes before the product's, SKUs as well as barcodes, letter case ignored).
//
// Reloading after a sale keeps the rows and tells the view about the rows
// whose product changed; only a catalogue whose order changed is rebuilt.
// The lookups by id and by code are built when first asked for, or by
// `ensureIndex` once the page has drawn the rows, so a new catalogue is on
// screen without waiting for them.
#pragma once

#include "data/tables/CatalogueSnapshot.h"
#include "records/CatalogueRecords.h"
#include "records/Products.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>

#include <functional>
#include <memory>
#include <vector>

namespace solvanta {

class CatalogueModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn, StockColumn, PriceColumn, ActionColumn, ColumnCount };
    enum Role {
        ProductIdRole = Qt::UserRole, // on every column
        LowStockRole,                 // StockColumn: bool
        HasVariantsRole,              // bool
        CanAddRole,                   // ActionColumn: bool
    };

    // What a scanned code names: a product, or one of its variants.
    struct CodeHit {
        const CatalogueItem *product = nullptr;
        const ProductVariant *variant = nullptr; // null: the product's own code
        int variantIndex = -1;                   // of `variant` among the product's
    };

    explicit CatalogueModel(QObject *parent = nullptr);

    // The tenant's products as the vault's shared snapshot (inactive ones are
    // left out here) and their bin locations by product id. The snapshot is
    // held, never copied. Returns the number of rows whose content changed in
    // place (-1 when the catalogue's rows were rebuilt).
    int setCatalogue(std::shared_ptr<const CatalogueSnapshot> snapshot, QHash<QString, QString> bins);
    const std::shared_ptr<const CatalogueSnapshot> &snapshot() const { return m_snapshot; }
    // The whole product by id, read from the vault: the rows keep what the
    // grid shows and searches, not a product's picture or recipe.
    using ProductReader = std::function<bool(const QString &id, InventoryItem *out)>;
    void setProductReader(ProductReader read) { m_read = std::move(read); }
    // A catalogue product as a cart line takes it, read whole: with its bin
    // location, and a stable id for a variant stored without one (so two adds
    // of it meet on one line). False when it is no longer stored.
    bool saleCopy(const CatalogueItem &product, InventoryItem *out) const;
    // Filters by a search text (matched lower-cased, as a substring of the
    // name, SKU or barcode of the product or of any variant) and a category
    // (its own products and those of its direct subcategories).
    void setFilter(const QString &search, const QString &categoryId,
                   const std::vector<InventoryCategory> &categories);
    // Whether the Add buttons are live (full checkout access).
    void setCanAdd(bool canAdd);
    bool canAdd() const { return m_canAdd; }

    // The listed product of a row, or null.
    const CatalogueItem *productAt(int row) const;
    // A product of the catalogue by id (listed or not), or null.
    const CatalogueItem *productById(const QString &id) const;
    // The first product whose variant barcode or SKU, or own barcode or SKU,
    // equals the code ignoring letter case (variants of a product before the
    // product, products in catalogue order).
    CodeHit findCode(const QString &code) const;
    // Builds the lookups by id and by code now, if the last change left them
    // to build (anything that looks a product up builds them first).
    void ensureIndex() const;
    bool indexed() const { return m_indexed; }
    int productCount() const { return int(m_rows.size()); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Texts of a row, as shown.
    static QString nameText(const CatalogueItem &item, const QString &binLocation);
    static QString stockText(const CatalogueItem &item);
    static QString priceText(const CatalogueItem &item);
    static bool isLowStock(const CatalogueItem &item);

private:
    struct Row {
        const CatalogueItem *item = nullptr; // in the snapshot
        std::size_t at = 0;                  // its place in the snapshot
        // The variants' lower-cased fields, separated so no match spans two:
        // made by the first search that reaches the row, not as the
        // catalogue comes in (most showings never search).
        mutable QString variantText;
        mutable bool variantTextMade = false;
        QString bin;
    };
    const QString &variantTextFor(const Row &row) const;
    void rebuildIndex() const;
    static QString variantTextOf(const CatalogueItem &item);
    static bool sameProduct(const CatalogueItem &a, const CatalogueItem &b);
    bool accepts(const Row &row) const;
    // Applies the filter; resets the view only when the listed rows changed.
    // `narrowing`: only rows listed now can pass (the search only grew).
    void applyFilter(bool force, bool narrowing = false);

    std::shared_ptr<const CatalogueSnapshot> m_snapshot;
    std::vector<Row> m_rows;    // active products, catalogue order
    std::vector<int> m_visible; // rows listed under the filter
    struct CodeRef {
        int row = -1;
        int variant = -1; // -1: the product's own code
    };
    static bool sameCodes(const CatalogueItem &a, const CatalogueItem &b);
    mutable QHash<QString, int> m_byId; // row by product id (first)
    mutable QHash<QString, CodeRef> m_byCode;
    mutable bool m_indexed = true; // the two lookups are of m_rows as they are
    QString m_search;
    QByteArray m_searchBytes; // m_search as the copy's search texts hold it
    QString m_categoryId;
    QHash<QString, bool> m_acceptedCategories; // the filter and its direct children
    bool m_canAdd = true;
    mutable QHash<QString, QIcon> m_icons; // by product id, drawn on first show
    ProductReader m_read;
};

} // namespace solvanta
