// The product editor: every editable field of a product, its photo, its
// variants (with the attribute generator) and its bundle or recipe. "Save
// Product" alone saves (Enter in a field never does); a save keeps the stock
// stored for the product and its variants, and a stock figure the operator
// changed becomes an audited stock move by the difference.
#pragma once

#include "records/CatalogueRecords.h"
#include "records/Products.h"

#include <QDialog>
#include <QHash>

#include <optional>
#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QWidget;

namespace solvanta {

class InventoryPage;
class ModernToggle;
class VaultDatabase;

class ProductEditorDialog : public QDialog {
    Q_OBJECT
public:
    ProductEditorDialog(VaultDatabase *vault, InventoryPage *page, const InventoryItem *existing);

    bool isNew() const { return !m_existing.has_value(); }
    // The product as saved (after the dialog was accepted).
    const InventoryItem &saved() const { return m_saved; }
    // What a stock move that did not go through left to say; empty when none.
    const QString &stockWarning() const { return m_stockWarning; }

    // The attribute values of one generator line: after the first colon when
    // there is one, split at commas, trimmed, empty ones dropped.
    static QStringList parseAttributeValues(const QString &line);
    // The suffix of a generated variant's SKU.
    static QString variantSkuSuffix(const QString &combination);

    // Parts the tests drive.
    QLineEdit *nameEdit() const { return m_name; }
    QPushButton *saveButton() const { return m_saveButton; }
    QTableWidget *variantTable() const { return m_variantTable; }
    ModernToggle *variantToggle() const { return m_variantToggle; }
    void setImageText(const QString &text);
    const QString &imageText() const { return m_imageText; }

private:
    struct VariantRow {
        QString id;
        QLineEdit *name = nullptr;
        QLineEdit *sku = nullptr;
        QLineEdit *barcode = nullptr;
        QDoubleSpinBox *cost = nullptr;
        QDoubleSpinBox *price = nullptr;
        QDoubleSpinBox *stock = nullptr;
    };
    QWidget *buildImageColumn();
    QWidget *buildFieldGrid();
    QWidget *buildVariantPanel();
    QWidget *buildBomPanel();
    void populateCategoryCombo(const QString &selectId);
    void addCategoryViaManager();
    void renderProductImagePreview();
    void browseImage();
    void pasteImage();
    void rebuildVariantTable();
    void collectVariantRows();
    void addVariantRow();
    void removeVariantRow(int row);
    void generateVariations();
    ProductVariant freshVariant() const;
    void refreshComponentPicker(const QString &search);
    void addComponent();
    void rebuildBomTable();
    void trySave();
    bool stockEditable() const;

    VaultDatabase *m_vault = nullptr;
    InventoryPage *m_page = nullptr;
    std::optional<InventoryItem> m_existing;
    QString m_tenantId;
    QString m_currency;
    std::vector<InventoryCategory> m_categories;
    InventoryItem m_saved;
    QString m_stockWarning;

    QString m_imageText;
    std::vector<ProductVariant> m_variants;
    std::vector<VariantRow> m_rows;
    QList<BomComponent> m_bom;
    // Stock as opened: exact, and as the spin box shows it.
    double m_openedStock = 0;
    double m_shownStock = 0;
    QHash<QString, double> m_openedVariantStock;

    QLineEdit *m_name = nullptr;
    QComboBox *m_category = nullptr;
    QComboBox *m_unit = nullptr;
    QLineEdit *m_sku = nullptr;
    QLineEdit *m_barcode = nullptr;
    QDoubleSpinBox *m_price = nullptr;
    QDoubleSpinBox *m_cost = nullptr;
    QDoubleSpinBox *m_wholesale = nullptr;
    QDoubleSpinBox *m_wholesaleMin = nullptr;
    QDoubleSpinBox *m_stock = nullptr;
    QDoubleSpinBox *m_lowStock = nullptr;
    QLineEdit *m_batch = nullptr;
    QLineEdit *m_expiry = nullptr;
    QDoubleSpinBox *m_tax = nullptr;
    ModernToggle *m_taxable = nullptr;
    QSpinBox *m_warranty = nullptr;
    ModernToggle *m_serials = nullptr;
    ModernToggle *m_variantToggle = nullptr;
    QWidget *m_variantPanel = nullptr;
    QLineEdit *m_attribute1 = nullptr;
    QLineEdit *m_attribute2 = nullptr;
    QTableWidget *m_variantTable = nullptr;
    ModernToggle *m_bomToggle = nullptr;
    QWidget *m_bomPanel = nullptr;
    QLineEdit *m_componentSearch = nullptr;
    QComboBox *m_componentPicker = nullptr;
    QDoubleSpinBox *m_componentQty = nullptr;
    QTableWidget *m_bomTable = nullptr;
    QPushButton *m_preview = nullptr;
    QPushButton *m_removeImage = nullptr;
    QPushButton *m_saveButton = nullptr;
};

} // namespace solvanta
