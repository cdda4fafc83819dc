/*
 * Edits one product, new or stored, in a form whose fields, picture, variants and recipe are
 * gathered into one item when the operator saves. Variants are held twice, as data in m_variants
 * and as widgets in m_rows, so typed rows must be collected into the data before the table is
 * rebuilt or the item saved. The recipe table is just a view of m_bom. Stock of a stored product
 * takes its own path: the figures found at opening are remembered, and a changed one becomes a
 * move by the difference, applied after the item is stored.
 */
#include "pages/inventory/ProductEditor.h"

#include "data/VaultDatabase.h"
#include "data/tables/CatalogueSnapshot.h"
#include "pages/inventory/InventoryPage.h"
#include "records/access/Permissions.h"
#include "uikit/FormWidgets.h"
#include "uikit/Glyphs.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/SharedWidgets.h"
#include "uikit/Theme.h"
#include "uikit/codes/Barcodes.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSpinBox>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace solvanta {

namespace {

constexpr double kSpinMax = 1000000000.0;
// Caps the entries the component combo lists, so that a short search over a large catalogue does
// not fill it with thousands of rows.
constexpr int kPickerLimit = 40;

// The range is set explicitly because a QDoubleSpinBox ends at 99.99 by default and clamps what it
// is given: a stored price of 2500 would be cut to 99.99 on loading. The lower bound of 0 clamps
// in the same way, so a negative figure is shown as 0.
QDoubleSpinBox *moneySpin(QWidget *parent, int decimals = 2, double max = kSpinMax)
{
    auto *spin = new QDoubleSpinBox(parent);
    spin->setRange(0, max);
    spin->setDecimals(decimals);
    return spin;
}

QLabel *fieldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: 700;"));
    return label;
}

// Rounds a stored figure the way a spin box with that many decimals shows it, so that the two can
// be compared. With 12.34 and 1 decimal, 123.4 rounds to 123 and gives 12.3.
double shownAs(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

} // namespace

ProductEditorDialog::ProductEditorDialog(VaultDatabase *vault, InventoryPage *page, const InventoryItem *existing)
    : QDialog(page), m_vault(vault), m_page(page)
{
    // The product is copied, so the caller's pointer is not needed once the constructor returns.
    // Whether m_existing holds a value later decides between updating a stored product and
    // creating one.
    if (existing) m_existing = *existing;
    m_tenantId = m_vault->currentTenantId();
    // The currency is settled before the fields are built, because the price and cost captions
    // include it.
    m_currency = m_vault->loadTenantProfile().base_currency.trimmed();
    if (m_currency.isEmpty()) m_currency = QStringLiteral("KES");
    setWindowTitle(existing ? QStringLiteral("Edit Product — ") + existing->name : QStringLiteral("Add Product"));
    setMinimumWidth(680);

    InventoryItem start;
    if (existing) {
        start = *existing;
    } else {
        start.currency = QStringLiteral("KES");
    }
    m_imageText = start.image_data;
    m_variants.assign(start.variants.cbegin(), start.variants.cend());
    m_bom = start.bom;
    // The exact stored figures are kept as the baseline for the stock moves made on saving. The
    // spin boxes cannot serve for this, as they round: 10.456 is shown as 10.46.
    m_openedStock = start.stock_qty;
    // Variant baselines are kept by id, not by row, since rows can be added and removed while the
    // dialog is open. An id found in this map marks a variant that was already stored.
    for (const ProductVariant &v : start.variants)
        if (!v.id.isEmpty()) m_openedVariantStock.insert(v.id, v.stock_qty);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 22, 24, 20);
    outer->setSpacing(16);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // With the horizontal bar off, the form has to fit the width it is given; the variant table
    // scrolls sideways by itself.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget(scroll);
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 6, 0);
    bodyLayout->setSpacing(16);
    auto *top = new QHBoxLayout;
    top->setSpacing(22);
    // The build methods create the widgets that the value block further down fills in, so they
    // have to run before it.
    top->addWidget(buildImageColumn());
    top->addWidget(buildFieldGrid(), 1);
    bodyLayout->addLayout(top);

    m_variantToggle = new ModernToggle(
        QStringLiteral("Variable Product — Multiple Variations (e.g. Sizes, Colors, Weights or Pack Sizes)"), body);
    bodyLayout->addWidget(m_variantToggle);
    bodyLayout->addWidget(buildVariantPanel());
    m_bomToggle =
        new ModernToggle(QStringLiteral("Composite Bundle / Recipe (BOM) — Auto-deduct component items when sold"), body);
    bodyLayout->addWidget(m_bomToggle);
    bodyLayout->addWidget(buildBomPanel());
    bodyLayout->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("  Cancel"), this);
    m_saveButton = new QPushButton(QStringLiteral("  Save Product"), this);
    m_saveButton->setObjectName(QStringLiteral("PrimaryBtn"));
    m_saveButton->setIcon(glyphIcon(0xF0C7, Qt::white, 13));
    buttons->addWidget(cancel);
    buttons->addWidget(m_saveButton);
    outer->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_saveButton, &QPushButton::clicked, this, &ProductEditorDialog::trySave);

    // Values.
    m_name->setText(start.name);
    // Fills the list and selects the product's category in one call; an id that is not listed ends
    // on the uncategorised entry.
    populateCategoryCombo(start.category_id);
    // The combo is editable, so a stored unit outside the preset list is still shown and kept as
    // text.
    m_unit->setCurrentText(existing ? start.unit : QStringLiteral("pcs"));
    m_sku->setText(start.sku);
    m_barcode->setText(start.barcode);
    m_price->setValue(start.unit_price);
    m_cost->setValue(start.cost_price);
    m_wholesale->setValue(start.wholesale_price);
    m_wholesaleMin->setValue(start.wholesale_min_qty);
    m_stock->setValue(start.stock_qty);
    // Read back from the spin box after it has rounded and clamped, so an untouched field compares
    // equal on saving. Stock of 10.456 gives 10.46 here, and stock of -3 gives 0; neither counts
    // as a change unless the operator types something else.
    m_shownStock = m_stock->value();
    m_lowStock->setValue(start.low_stock_threshold);
    m_batch->setText(start.batch_number);
    m_expiry->setText(start.expiry_date);
    m_tax->setValue(start.tax_rate);
    m_taxable->setChecked(start.is_taxable);
    m_warranty->setValue(start.warranty_months);
    m_serials->setChecked(start.track_serials);
    // The toggles are set before their handlers are connected, so the handlers do not run here and
    // the panels' visibility is set by hand. Connected earlier, the variant handler would test
    // m_rows before the table had been built.
    m_variantToggle->setChecked(!m_variants.empty());
    m_variantPanel->setVisible(!m_variants.empty());
    m_bomToggle->setChecked(!m_bom.isEmpty());
    m_bomPanel->setVisible(!m_bom.isEmpty());
    if (!m_variants.empty()) rebuildVariantTable();
    if (!m_bom.isEmpty()) rebuildBomTable();
    // Lists the first components at once, so the picker is usable before anything has been typed
    // into its search.
    refreshComponentPicker(QString());
    // With variants the stock is entered per variant, so the product's own field is locked
    // whatever the operator's rights are.
    m_stock->setEnabled(m_variants.empty() && stockEditable());
    if (!stockEditable())
        m_stock->setToolTip(QStringLiteral("Your role cannot adjust stock levels (Stock Adjustments)."));

    // Switching the toggle off hides the panel but keeps the variants in memory, so switching it
    // on again brings them back. They are left out of the saved item while it is off.
    connect(m_variantToggle, &QAbstractButton::toggled, this, [this](bool on) {
        m_variantPanel->setVisible(on);
        m_stock->setEnabled(!on && stockEditable());
        // The first time the panel opens with nothing in it, one blank row is offered. Both lists
        // are tested so that existing data or rows are not added to.
        if (on && m_variants.empty() && m_rows.empty()) {
            m_variants.push_back(freshVariant());
            rebuildVariantTable();
        }
        // The panel opens inside the scrolling form; the dialog keeps its size.
    });
    connect(m_bomToggle, &QAbstractButton::toggled, this, [this](bool on) { m_bomPanel->setVisible(on); });

    // A scanner ends its code with Enter: no button of this dialog may take
    // it as a click, so only a click on "Save Product" saves.
    for (QPushButton *b : findChildren<QPushButton *>()) {
        // This reaches the buttons that exist now. The buttons of variant and recipe rows built
        // later turn off auto-default themselves, and any new row button has to do the same.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    renderProductImagePreview();
    resize(880, 860);
}

// Decides whether stock fields are open for typing. It governs the widgets; the save tests the
// right again before it makes a move.
bool ProductEditorDialog::stockEditable() const
{
    // Opening stock of a new product is typed freely; changing a stored
    // figure is a stock adjustment.
    return isNew() || permissionLevel(m_vault->currentPermissions(), QStringLiteral("inventory.stock_adjust")) ==
                          AccessLevel::FullAccess;
}

// Builds the picture column. The tile is a button, so a click on the picture opens the same file
// chooser as the upload button, and the drawing itself is supplied later as the button's icon.
QWidget *ProductEditorDialog::buildImageColumn()
{
    auto *column = new QWidget(this);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_preview = new QPushButton(column);
    m_preview->setObjectName(QStringLiteral("ProductImagePreview"));
    m_preview->setFixedSize(164, 164);
    m_preview->setCursor(Qt::PointingHandCursor);
    m_preview->setToolTip(QStringLiteral("Click to choose a product photo (PNG, JPG, WebP)"));
    layout->addWidget(m_preview, 0, Qt::AlignHCenter);
    auto *upload = new QPushButton(QStringLiteral("  Upload Image..."), column);
    upload->setIcon(glyphIcon(0xF030, QColor("#4F46E5"), 13));
    upload->setCursor(Qt::PointingHandCursor);
    layout->addWidget(upload);
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    auto *paste = new QPushButton(QStringLiteral(" Paste"), column);
    paste->setObjectName(QStringLiteral("TableActionBtn"));
    paste->setIcon(glyphIcon(0xF0EA, QColor("#0EA5E9"), 11));
    paste->setToolTip(QStringLiteral("Paste copied image from clipboard"));
    m_removeImage = new QPushButton(QStringLiteral(" Remove"), column);
    m_removeImage->setObjectName(QStringLiteral("TableActionBtn"));
    m_removeImage->setIcon(glyphIcon(0xF2ED, QColor("#EF4444"), 11));
    row->addWidget(paste, 1);
    row->addWidget(m_removeImage, 1);
    layout->addLayout(row);
    auto *caption = new QLabel(QStringLiteral("Shown in Products & Point of Sale"), column);
    caption->setObjectName(QStringLiteral("Caption"));
    caption->setAlignment(Qt::AlignCenter);
    caption->setWordWrap(true);
    layout->addWidget(caption);
    layout->addStretch(1);
    column->setFixedWidth(184);
    connect(m_preview, &QPushButton::clicked, this, &ProductEditorDialog::browseImage);
    connect(upload, &QPushButton::clicked, this, &ProductEditorDialog::browseImage);
    connect(paste, &QPushButton::clicked, this, &ProductEditorDialog::pasteImage);
    // An empty text stands for no picture, which makes the preview draw its placeholder and
    // disable this button.
    connect(m_removeImage, &QPushButton::clicked, this, [this] { setImageText(QString()); });
    return column;
}

// Lays the form out as a two-column grid. The helpers below place a field at the current value of
// `row`, which they capture by reference, so `row` has to be advanced after each pair of fields or
// the next pair lands on top of it.
QWidget *ProductEditorDialog::buildFieldGrid()
{
    auto *box = new QWidget(this);
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    int row = 0;
    // Stacks a caption over its field in one grid cell, so the two move together when the dialog
    // is resized.
    auto place = [&](int column, const QString &label, QWidget *field) {
        auto *cell = new QWidget(box);
        auto *v = new QVBoxLayout(cell);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(4);
        v->addWidget(fieldLabel(label, cell));
        v->addWidget(field);
        grid->addWidget(cell, row, column);
    };
    auto placeToggle = [&](int column, QWidget *toggle) { grid->addWidget(toggle, row, column, Qt::AlignVCenter); };

    m_name = new QLineEdit(box);
    m_name->setObjectName(QStringLiteral("ProductName"));
    m_name->setPlaceholderText(QStringLiteral("e.g. Ballpoint Pen (Blue) — Box of 12"));
    {
        auto *cell = new QWidget(box);
        auto *v = new QVBoxLayout(cell);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(4);
        v->addWidget(fieldLabel(QStringLiteral("Product Name *"), cell));
        v->addWidget(m_name);
        // The name spans both columns, which the helper above does not offer, so its cell is put
        // together by hand.
        grid->addWidget(cell, row, 0, 1, 2);
    }
    ++row;

    auto *categoryBox = new QWidget(box);
    auto *categoryRow = new QHBoxLayout(categoryBox);
    categoryRow->setContentsMargins(0, 0, 0, 0);
    categoryRow->setSpacing(6);
    m_category = new QComboBox(categoryBox);
    m_category->setObjectName(QStringLiteral("ProductCategory"));
    auto *plus = new QPushButton(QStringLiteral("+"), categoryBox);
    plus->setObjectName(QStringLiteral("TableActionBtn"));
    plus->setFixedSize(34, 34);
    plus->setToolTip(QStringLiteral("Manage or create Categories & Subcategories"));
    categoryRow->addWidget(m_category, 1);
    categoryRow->addWidget(plus);
    connect(plus, &QPushButton::clicked, this, &ProductEditorDialog::addCategoryViaManager);
    place(0, QStringLiteral("Category / Subcategory"), categoryBox);
    m_unit = new QComboBox(box);
    m_unit->setEditable(true);
    m_unit->addItems({QStringLiteral("pcs"), QStringLiteral("box"), QStringLiteral("kg"), QStringLiteral("g"),
                      QStringLiteral("L"), QStringLiteral("ml"), QStringLiteral("pack"), QStringLiteral("dozen")});
    place(1, QStringLiteral("Unit (pcs, box, kg, L)"), m_unit);
    ++row;

    m_sku = new QLineEdit(box);
    m_sku->setObjectName(QStringLiteral("ProductSku"));
    m_sku->setPlaceholderText(QStringLiteral("e.g. PEN-001"));
    place(0, QStringLiteral("Product Code (SKU)"), m_sku);
    auto *barcodeBox = new QWidget(box);
    auto *barcodeRow = new QHBoxLayout(barcodeBox);
    barcodeRow->setContentsMargins(0, 0, 0, 0);
    barcodeRow->setSpacing(6);
    m_barcode = new QLineEdit(barcodeBox);
    m_barcode->setObjectName(QStringLiteral("ProductBarcode"));
    m_barcode->setPlaceholderText(QStringLiteral("Scan or type barcode"));
    auto *autoCode = new QPushButton(QStringLiteral("Auto"), barcodeBox);
    autoCode->setObjectName(QStringLiteral("TableActionBtn"));
    autoCode->setToolTip(QStringLiteral("Auto-generate a valid 13-digit GS1 EAN-13 barcode"));
    barcodeRow->addWidget(m_barcode, 1);
    barcodeRow->addWidget(autoCode);
    // The code is just typed into the field; nothing is stored until the product is saved, and
    // cancelling discards it.
    connect(autoCode, &QPushButton::clicked, this, [this] { m_barcode->setText(generateInHouseEan13(QString())); });
    place(1, QStringLiteral("Barcode / QR"), barcodeBox);
    ++row;

    m_price = moneySpin(box);
    m_price->setObjectName(QStringLiteral("ProductPrice"));
    place(0, QStringLiteral("Retail Selling Price (") + m_currency + QLatin1Char(')'), m_price);
    m_cost = moneySpin(box);
    m_cost->setObjectName(QStringLiteral("ProductCost"));
    place(1, QStringLiteral("Buying Cost (") + m_currency + QLatin1Char(')'), m_cost);
    ++row;

    m_wholesale = moneySpin(box);
    m_wholesale->setToolTip(QStringLiteral(
        "Discounted unit price applied automatically in POS when quantity reaches Wholesale Min Qty (0 = disabled)"));
    place(0, QStringLiteral("Wholesale / Carton Price (Optional)"), m_wholesale);
    // No decimals: the wholesale threshold is a whole quantity, and a fractional one would be
    // rounded on loading.
    m_wholesaleMin = moneySpin(box, 0);
    m_wholesaleMin->setToolTip(
        QStringLiteral("Minimum carton / bulk quantity required to unlock Wholesale Price (e.g. 6 or 12)"));
    place(1, QStringLiteral("Wholesale Min Qty (e.g. 6, 12)"), m_wholesaleMin);
    ++row;

    m_stock = moneySpin(box);
    m_stock->setObjectName(QStringLiteral("ProductStock"));
    // For a new product the figure is stored as its opening stock; for a stored one it is the
    // basis of a stock move.
    place(0, isNew() ? QStringLiteral("Opening Stock") : QStringLiteral("Current Stock"), m_stock);
    m_lowStock = moneySpin(box);
    m_lowStock->setValue(10);
    place(1, QStringLiteral("Low Stock Alert Level"), m_lowStock);
    ++row;

    m_batch = new QLineEdit(box);
    m_batch->setPlaceholderText(QStringLiteral("Optional Lot / Batch #"));
    place(0, QStringLiteral("Batch / Lot Number (Optional)"), m_batch);
    m_expiry = new QLineEdit(box);
    m_expiry->setPlaceholderText(QStringLiteral("YYYY-MM-DD (Optional FEFO)"));
    place(1, QStringLiteral("Expiry Date (YYYY-MM-DD)"), m_expiry);
    ++row;

    // The tax rate is a percentage, so its range ends at 100 and not at the money limit.
    m_tax = moneySpin(box, 2, 100);
    m_tax->setValue(16);
    place(0, QStringLiteral("Tax Rate (%)"), m_tax);
    m_taxable = new ModernToggle(QStringLiteral("Include Tax / VAT on sales"), box);
    m_taxable->setChecked(true);
    placeToggle(1, m_taxable);
    ++row;

    m_warranty = new QSpinBox(box);
    m_warranty->setRange(0, 120);
    m_warranty->setSuffix(QStringLiteral(" months"));
    // Qt shows this text in place of the number when the value is at its minimum, here 0, so no
    // warranty does not read as "0 months".
    m_warranty->setSpecialValueText(QStringLiteral("No Warranty (0 months)"));
    m_warranty->setToolTip(QStringLiteral(
        "Optional warranty period printed automatically on customer receipts & invoices (e.g. 6, 12, 24 months)"));
    place(0, QStringLiteral("Customer Warranty Period"), m_warranty);
    m_serials = new ModernToggle(QStringLiteral("Track Unique Serial / IMEI Numbers"), box);
    m_serials->setToolTip(QStringLiteral(
        "Ideal for Phones, Laptops, TVs, Solar Batteries & Electronics — records exact IMEI/Serial sold per unit"));
    placeToggle(1, m_serials);
    return box;
}

// Reloads the categories and rebuilds the combo, whose entries carry the category id as data. The
// first entry has an empty id and is the fallback when the wanted id is empty or no longer exists,
// so a product always ends up with a valid choice.
void ProductEditorDialog::populateCategoryCombo(const QString &selectId)
{
    m_categories = m_vault->listInventoryCategories(m_tenantId);
    m_category->clear();
    m_category->addItem(QStringLiteral("General (Uncategorized)"), QString());
    for (const InventoryCategory &c : m_categories) {
        // A category with a parent is indented and shown with its path, so that two subcategories
        // of the same name under different parents can be told apart.
        m_category->addItem(c.parent_id.trimmed().isEmpty()
                                ? c.name
                                : QStringLiteral("   ↳ ") + VaultDatabase::categoryPathLabel(c, m_categories),
                            c.id);
    }
    const int at = m_category->findData(selectId, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    m_category->setCurrentIndex(at >= 0 ? at : 0);
}

// The category manager can change the list, so the combo is rebuilt afterwards. A category chosen
// before is looked up again by its id; if it was deleted in the meantime, the combo falls back to
// the uncategorised entry.
void ProductEditorDialog::addCategoryViaManager()
{
    const QString remembered = m_category->currentData().toString();
    m_page->openCategoryDialog();
    const std::vector<InventoryCategory> reloaded = m_vault->listInventoryCategories(m_tenantId);
    if (!remembered.isEmpty() || reloaded.empty())
        populateCategoryCombo(remembered);
    else
        populateCategoryCombo(reloaded.back().id);
}

// Upload, paste and remove all set the picture through here, so the stored text and the preview
// stay in step.
void ProductEditorDialog::setImageText(const QString &text)
{
    m_imageText = text;
    renderProductImagePreview();
}

// Draws the tile from m_imageText: the picture fitted into a rounded frame, or a dashed
// placeholder when the text is empty or does not decode to an image. It also switches the remove
// button, so that can be used only while a picture is shown.
void ProductEditorDialog::renderProductImagePreview()
{
    const QImage image = imageFromBase64(m_imageText);
    const bool dark = isDarkTheme();
    // The pixmap has 312 device pixels at ratio 2, which makes 156 logical units, the icon size
    // set at the end. Drawing coordinates below are logical, so the 152-unit tile at offset 2
    // leaves an even margin.
    QPixmap pixmap(312, 312);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    const QRectF tile(2, 2, 152, 152);
    QPainterPath path;
    path.addRoundedRect(tile, 14, 14);
    if (image.isNull()) {
        QPen pen(QColor(dark ? "#475569" : "#94A3B8"), 1.5, Qt::DashLine);
        painter.fillPath(path, QColor(dark ? "#0F172A" : "#F8FAFC"));
        painter.setPen(pen);
        painter.drawPath(path);
        painter.drawPixmap(QPointF(63, 38), glyphPixmap(0xF03E, QColor("#4F46E5"), 30, 2));
        QFont font = this->font();
        font.setPixelSize(12);
        font.setWeight(QFont::Bold);
        painter.setFont(font);
        painter.setPen(themeTextColor());
        painter.drawText(QRectF(8, 78, 140, 20), Qt::AlignCenter, QStringLiteral("Product Image"));
        font.setPixelSize(10);
        font.setWeight(QFont::Normal);
        painter.setFont(font);
        painter.setPen(themeSecondaryTextColor());
        painter.drawText(QRectF(8, 98, 140, 34), Qt::AlignCenter, QStringLiteral("Click to browse\nor Paste photo"));
        m_removeImage->setEnabled(false);
    } else {
        // The tile is filled first so that transparent parts of a picture show a background suited
        // to the theme.
        painter.fillPath(path, QColor(dark ? "#0F172A" : "#FFFFFF"));
        painter.setClipPath(path);
        // Scaling is in device pixels: 288 of them are 144 logical units, so the picture stays
        // inside the tile. The aspect ratio is kept, and smaller pictures are enlarged.
        QImage scaled = image.scaled(288, 288, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(2);
        // Centres the picture in logical units, hence the first halving of its pixel size. A 288
        // by 144 result is 144 by 72 units and is drawn at x = 6, y = 42.
        painter.drawImage(QPointF((156 - scaled.width() / 2.0) / 2.0, (156 - scaled.height() / 2.0) / 2.0), scaled);
        // The clip is lifted before the frame is drawn; otherwise the outer half of the outline
        // would be cut away.
        painter.setClipping(false);
        painter.setPen(QPen(QColor(dark ? "#3B82F6" : "#94A3B8"), 1.2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        m_removeImage->setEnabled(true);
    }
    // Painting is ended before the pixmap is handed to the icon, as a pixmap should not be copied
    // while a painter is still active on it.
    painter.end();
    m_preview->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; padding: 0px; }"));
    m_preview->setIcon(QIcon(pixmap));
    m_preview->setIconSize(QSize(156, 156));
}

// Loads a picture from a file the operator chooses. A cancelled chooser returns an empty path and
// changes nothing, and a file that cannot be read leaves the present picture in place.
void ProductEditorDialog::browseImage()
{
    const QString path = chooseOpenFile(this, QStringLiteral("Select Product Image"), QString(),
                                        QStringLiteral("Product Images (*.png *.jpg *.jpeg *.webp *.bmp)"));
    if (path.isEmpty()) return;
    const QImage image(path);
    if (image.isNull()) {
        showToast(this, QStringLiteral("Could not load image"),
                  QStringLiteral("Please choose a valid PNG, JPG, or WebP file."), true);
        return;
    }
    // A thumbnail is kept instead of the full picture, since this text is stored with the product
    // itself.
    setImageText(imageToBase64Thumbnail(image));
}

void ProductEditorDialog::pasteImage()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    QImage image = QApplication::clipboard()->image();
    // Copying a file in a file manager puts its address on the clipboard, not its pixels. In that
    // case the local files are tried in order and the first that loads as an image is used; remote
    // addresses are skipped.
    if (image.isNull() && data && data->hasUrls()) {
        for (const QUrl &url : data->urls()) {
            if (!url.isLocalFile()) continue;
            image = QImage(url.toLocalFile());
            if (!image.isNull()) break;
        }
    }
    if (image.isNull()) {
        showToast(this, QStringLiteral("Clipboard has no image"),
                  QStringLiteral("Copy any product photo first, or click Upload Image to pick a file."), true);
        return;
    }
    setImageText(imageToBase64Thumbnail(image));
}

// Builds the panel for variants: two attribute lines to generate combinations from, a button for
// single rows, and the table. The table starts empty, as its rows are made by the rebuild.
QWidget *ProductEditorDialog::buildVariantPanel()
{
    m_variantPanel = new QFrame(this);
    m_variantPanel->setObjectName(QStringLiteral("SubtlePanel"));
    auto *layout = new QVBoxLayout(m_variantPanel);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(10);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_attribute1 = new QLineEdit(m_variantPanel);
    m_attribute1->setObjectName(QStringLiteral("Attribute1"));
    m_attribute1->setPlaceholderText(QStringLiteral("Attribute 1 (e.g. Size: Small, Medium, Large  or  250g, 500g, 1kg)"));
    m_attribute2 = new QLineEdit(m_variantPanel);
    m_attribute2->setObjectName(QStringLiteral("Attribute2"));
    m_attribute2->setPlaceholderText(QStringLiteral("Attribute 2 optional (e.g. Color: Black, White)"));
    auto *generate = new QPushButton(QStringLiteral("  Generate Variations"), m_variantPanel);
    generate->setObjectName(QStringLiteral("TableActionBtn"));
    generate->setIcon(glyphIcon(0xE2CA, QColor("#6366F1"), 12));
    generate->setToolTip(QStringLiteral(
        "Automatically generate all combinations (e.g. Small / Black, Medium / Black...) with SKUs & barcodes"));
    generate->setProperty("editorPart", QStringLiteral("generate"));
    auto *addRow = new QPushButton(QStringLiteral("  + Add Row"), m_variantPanel);
    addRow->setObjectName(QStringLiteral("PrimaryBtn"));
    addRow->setIcon(glyphIcon(0xF067, Qt::white, 11));
    addRow->setProperty("editorPart", QStringLiteral("addRow"));
    row->addWidget(m_attribute1, 1);
    row->addWidget(m_attribute2, 1);
    row->addWidget(generate);
    row->addWidget(addRow);
    layout->addLayout(row);
    m_variantTable = new QTableWidget(0, 6, m_variantPanel);
    m_variantTable->setObjectName(QStringLiteral("VariantTable"));
    m_variantTable->setHorizontalHeaderLabels({QStringLiteral("Variation (Size / Color / Pack)"),
                                               QStringLiteral("Variant SKU"), QStringLiteral("Barcode"),
                                               QStringLiteral("Cost"), QStringLiteral("Selling Price"),
                                               QStringLiteral("Stock & Action")});
    styleDataTable(m_variantTable, 40);
    m_variantTable->setMinimumHeight(175);
    // On a narrow screen the last columns scroll into view rather than being cut.
    m_variantTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Each column as wide as its caption and cells; the last takes what is left.
    for (int c = 0; c < 6; ++c) m_variantTable->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    // The last column takes the width left over, overriding its content sizing, so no gap remains
    // beside the stock cell.
    m_variantTable->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_variantTable);
    auto *tip = new QLabel(QStringLiteral("Tip: Each variation gets its own SKU, scannable POS barcode, price & stock. "
                                          "Parent stock & starting price sync automatically."),
                           m_variantPanel);
    tip->setObjectName(QStringLiteral("Caption"));
    tip->setWordWrap(true);
    layout->addWidget(tip);
    connect(generate, &QPushButton::clicked, this, &ProductEditorDialog::generateVariations);
    connect(addRow, &QPushButton::clicked, this, &ProductEditorDialog::addVariantRow);
    return m_variantPanel;
}

// Makes a variant for a new row. It gets its id at once, because rows are matched to their data by
// id, and starts from the product's present cost and price. These are copies: changing the
// product's price later does not touch variants already made.
ProductVariant ProductEditorDialog::freshVariant() const
{
    ProductVariant v;
    v.id = VaultDatabase::newUuid();
    v.barcode = generateInHouseEan13(QString());
    v.cost_price = m_cost->value();
    v.unit_price = m_price->value();
    return v;
}

// Makes the table anew from m_variants, replacing all row widgets. Whatever was typed into the old
// rows and not yet collected is lost, so callers collect first, unless there were no rows.
void ProductEditorDialog::rebuildVariantTable()
{
    m_rows.clear();
    m_variantTable->setRowCount(int(m_variants.size()));
    const bool stockRight = stockEditable();
    for (int i = 0; i < int(m_variants.size()); ++i) {
        const ProductVariant &v = m_variants[std::size_t(i)];
        VariantRow row;
        // A variant without an id is given one here, since collecting the rows later looks data up
        // by id and the stock baselines are keyed the same way.
        row.id = v.id.isEmpty() ? VaultDatabase::newUuid() : v.id;
        row.name = new QLineEdit(v.name);
        row.name->setPlaceholderText(QStringLiteral("e.g. Large / Black"));
        row.sku = new QLineEdit(v.sku);
        row.sku->setPlaceholderText(QStringLiteral("SKU-VAR"));
        row.sku->setMinimumWidth(95);
        auto *codeCell = new QWidget;
        auto *codeLayout = new QHBoxLayout(codeCell);
        codeLayout->setContentsMargins(2, 2, 2, 2);
        codeLayout->setSpacing(3);
        row.barcode = new QLineEdit(v.barcode, codeCell);
        row.barcode->setPlaceholderText(QStringLiteral("Barcode"));
        row.barcode->setMinimumWidth(108);
        auto *autoCode = new QPushButton(QStringLiteral("Auto"), codeCell);
        autoCode->setObjectName(QStringLiteral("TableActionBtn"));
        autoCode->setFixedHeight(26);
        autoCode->setAutoDefault(false);
        codeLayout->addWidget(row.barcode, 1);
        codeLayout->addWidget(autoCode);
        // The lambda captures the line edit, not `row`, which is a local of this loop pass and is
        // copied into m_rows at its end.
        QLineEdit *barcodeEdit = row.barcode;
        connect(autoCode, &QPushButton::clicked, this,
                [barcodeEdit] { barcodeEdit->setText(generateInHouseEan13(QString())); });
        // Created without a parent; the table takes ownership when the widget is set as a cell.
        row.cost = moneySpin(nullptr);
        row.cost->setValue(v.cost_price);
        row.price = moneySpin(nullptr);
        row.price->setValue(v.unit_price);
        auto *stockCell = new QWidget;
        auto *stockLayout = new QHBoxLayout(stockCell);
        stockLayout->setContentsMargins(2, 2, 4, 2);
        stockLayout->setSpacing(4);
        // Variant stock is shown with one decimal, so a figure such as 12.34 appears as 12.3.
        // Collecting the rows allows for this when it compares with the stored figure.
        row.stock = moneySpin(stockCell, 1);
        row.stock->setValue(v.stock_qty);
        // A stored variant's stock is a stock adjustment; a new one's is its opening stock.
        row.stock->setEnabled(stockRight || !m_openedVariantStock.contains(row.id));
        auto *remove = new QPushButton(stockCell);
        remove->setObjectName(QStringLiteral("TableActionBtn"));
        remove->setFixedSize(26, 26);
        remove->setIcon(glyphIcon(0xF2ED, QColor("#EF4444"), 10));
        remove->setAutoDefault(false);
        remove->setProperty("variantRow", i);
        stockLayout->addWidget(row.stock, 1);
        stockLayout->addWidget(remove);
        // The captured index stays right because adding, removing and generating all rebuild the
        // whole table, which gives the buttons new indexes.
        connect(remove, &QPushButton::clicked, this, [this, i] { removeVariantRow(i); });
        m_variantTable->setCellWidget(i, 0, row.name);
        m_variantTable->setCellWidget(i, 1, row.sku);
        m_variantTable->setCellWidget(i, 2, codeCell);
        m_variantTable->setCellWidget(i, 3, row.cost);
        m_variantTable->setCellWidget(i, 4, row.price);
        m_variantTable->setCellWidget(i, 5, stockCell);
        m_rows.push_back(row);
    }
}

// Carries the typed rows back into m_variants. Each row starts from the earlier data with the same
// id and has the edited fields written over it, so that fields without a widget survive.
void ProductEditorDialog::collectVariantRows()
{
    // Without rows there is nothing typed to collect, and going on would replace m_variants with
    // an empty list.
    if (m_rows.empty()) return;
    // Wholesale tiers are not edited in the rows: they are carried by id.
    QHash<QString, ProductVariant> previous;
    for (const ProductVariant &v : m_variants)
        if (!v.id.isEmpty()) previous.insert(v.id, v);
    // The product as opened fills in ids missing from the current list. The current data wins
    // where both have an id, as it is the later state.
    if (m_existing) {
        for (const ProductVariant &v : m_existing->variants)
            if (!v.id.isEmpty() && !previous.contains(v.id)) previous.insert(v.id, v);
    }
    std::vector<ProductVariant> next;
    next.reserve(m_rows.size());
    for (const VariantRow &row : m_rows) {
        // An id that is not in the map yields a default variant, which the row's fields then fill.
        ProductVariant v = previous.value(row.id);
        v.id = row.id.isEmpty() ? VaultDatabase::newUuid() : row.id;
        v.name = row.name->text().trimmed();
        v.sku = row.sku->text().trimmed();
        v.barcode = row.barcode->text().trimmed();
        v.cost_price = row.cost->value();
        v.unit_price = row.price->value();
        v.stock_qty = row.stock->value();
        // An untouched stored figure keeps its exact value (1 decimal shown).
        const auto opened = m_openedVariantStock.constFind(v.id);
        // With 12.34 stored, the box shows 12.3. If it still reads 12.3, the exact 12.34 is
        // restored, so saving finds no difference; without this, opening and saving the product
        // would move its stock by -0.04. The small tolerance absorbs floating-point noise.
        if (opened != m_openedVariantStock.constEnd() && std::abs(v.stock_qty - shownAs(*opened, 1)) < 1e-9)
            v.stock_qty = *opened;
        next.push_back(v);
    }
    m_variants = std::move(next);
}

// Collecting comes first: the rebuild discards the old widgets, and with them anything typed since
// the last collection.
void ProductEditorDialog::addVariantRow()
{
    collectVariantRows();
    m_variants.push_back(freshVariant());
    rebuildVariantTable();
}

// Rows are collected before the erase so that the index of the clicked row and the position in
// m_variants refer to the same variant. The removed variant leaves the product when it is saved,
// not before.
void ProductEditorDialog::removeVariantRow(int row)
{
    collectVariantRows();
    if (row >= 0 && row < int(m_variants.size())) m_variants.erase(m_variants.begin() + row);
    rebuildVariantTable();
}

// Splits an attribute line into its values, dropping a caption before the first colon and any
// empty pieces. "Size: S, M, , L" gives S, M and L; "250g, 500g" has no colon and is split as it
// stands.
QStringList ProductEditorDialog::parseAttributeValues(const QString &line)
{
    QString text = line.trimmed();
    const int colon = int(text.indexOf(QLatin1Char(':')));
    if (colon >= 0) text = text.mid(colon + 1);
    QStringList values;
    for (const QString &piece : text.split(QLatin1Char(','))) {
        const QString value = piece.trimmed();
        if (!value.isEmpty()) values << value;
    }
    return values;
}

// Turns a combination into the tail of a SKU: upper case, each run of other characters made a
// single dash, at most 10 characters. "Small / Black" becomes "SMALL-BLACK" and is cut to
// "SMALL-BLAC".
QString ProductEditorDialog::variantSkuSuffix(const QString &combination)
{
    static const QRegularExpression other(QStringLiteral("[^A-Z0-9]+"));
    QString suffix = combination.toUpper();
    suffix.replace(other, QStringLiteral("-"));
    // One character is enough to chop, since runs have been collapsed: "Large (XL)" gives
    // "LARGE-XL-" and then "LARGE-XL".
    if (suffix.endsWith(QLatin1Char('-'))) suffix.chop(1);
    return suffix.left(10);
}

// Adds a variant for each combination of the two attributes that is not in the list yet. Existing
// rows are collected first and kept, so it can be run again with more values without losing prices
// or stock already typed.
void ProductEditorDialog::generateVariations()
{
    collectVariantRows();
    const QStringList a = parseAttributeValues(m_attribute1->text());
    const QStringList b = parseAttributeValues(m_attribute2->text());
    if (a.isEmpty() && b.isEmpty()) {
        showToast(this, QStringLiteral("Enter Attribute Values"),
                  QStringLiteral("Type values like 'Size: S, M, L' or '250g, 500g, 1kg' before clicking Generate "
                                 "Variations."),
                  true);
        m_attribute1->setFocus();
        return;
    }
    QStringList combinations;
    // With both attributes filled, the values are crossed: 3 sizes and 2 colours give 6 names such
    // as "Small / Black". With one filled, its values are the names.
    if (!a.isEmpty() && !b.isEmpty()) {
        for (const QString &x : a)
            for (const QString &y : b) combinations << x + QStringLiteral(" / ") + y;
    } else {
        combinations = a.isEmpty() ? b : a;
    }
    // The blank row the panel opened with (no name, no SKU, no stock) gives
    // way to the variations; a row the operator typed into stays.
    const auto untouched = [this](const ProductVariant &v) {
        // A variant stored with the product is never treated as blank, even if its name and SKU
        // have been emptied, so generating does not drop it.
        const bool stored =
            m_existing && std::any_of(m_existing->variants.cbegin(), m_existing->variants.cend(),
                                      [&v](const ProductVariant &s) { return s.id == v.id; });
        return !stored && v.name.trimmed().isEmpty() && v.sku.trimmed().isEmpty() &&
               qFuzzyIsNull(v.stock_qty);
    };
    m_variants.erase(std::remove_if(m_variants.begin(), m_variants.end(), untouched), m_variants.end());
    QString prefix = m_sku->text().trimmed().toUpper();
    // Without a product SKU, the prefix comes from the first four characters of the name: "Tea
    // Leaves" gives "Tea ", which becomes "TEA" once the space is removed.
    if (prefix.isEmpty()) prefix = m_name->text().trimmed().left(4).toUpper().remove(QLatin1Char(' '));
    for (const QString &c : combinations) {
        // Names are compared without regard to case, so a typed "small / black" stands for "Small
        // / Black" and keeps its own figures. The list grows during the loop, so a value entered
        // twice is also added once.
        const bool exists = std::any_of(m_variants.cbegin(), m_variants.cend(), [&](const ProductVariant &v) {
            return v.name.compare(c, Qt::CaseInsensitive) == 0;
        });
        if (exists) continue;
        ProductVariant v = freshVariant();
        v.name = c;
        // For product SKU PEN-001 and "Small / Black" this gives PEN-001-SMALL-BLAC. With neither
        // SKU nor name, the prefix is VAR.
        v.sku = (prefix.isEmpty() ? QStringLiteral("VAR") : prefix) + QLatin1Char('-') + variantSkuSuffix(c);
        m_variants.push_back(v);
    }
    rebuildVariantTable();
}

// Builds the recipe panel: a searched component, its quantity and the table of components chosen
// so far. The table is not editable; a quantity is changed by adding the component again or
// removing its row.
QWidget *ProductEditorDialog::buildBomPanel()
{
    m_bomPanel = new QFrame(this);
    m_bomPanel->setObjectName(QStringLiteral("SubtlePanel"));
    auto *layout = new QVBoxLayout(m_bomPanel);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(8);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    // The picker lists the matches of a search over the catalogue snapshot,
    // not the whole catalogue.
    m_componentSearch = new QLineEdit(m_bomPanel);
    m_componentSearch->setObjectName(QStringLiteral("ComponentSearch"));
    m_componentSearch->setPlaceholderText(QStringLiteral("Search component..."));
    m_componentPicker = new QComboBox(m_bomPanel);
    m_componentPicker->setObjectName(QStringLiteral("ComponentPicker"));
    m_componentQty = new QDoubleSpinBox(m_bomPanel);
    // The minimum of 0.01 rules out a component that would deduct nothing.
    m_componentQty->setRange(0.01, 100000);
    m_componentQty->setDecimals(2);
    m_componentQty->setValue(1);
    m_componentQty->setPrefix(QStringLiteral("Qty: "));
    auto *add = new QPushButton(QStringLiteral("  + Add Component"), m_bomPanel);
    add->setObjectName(QStringLiteral("PrimaryBtn"));
    add->setIcon(glyphIcon(0xF067, Qt::white, 11));
    add->setProperty("editorPart", QStringLiteral("addComponent"));
    row->addWidget(m_componentSearch);
    row->addWidget(m_componentPicker, 1);
    row->addWidget(m_componentQty);
    row->addWidget(add);
    layout->addLayout(row);
    m_bomTable = new QTableWidget(0, 3, m_bomPanel);
    m_bomTable->setObjectName(QStringLiteral("BomTable"));
    m_bomTable->setHorizontalHeaderLabels(
        {QStringLiteral("Component / Ingredient Item"), QStringLiteral("Qty Deducted per Unit Sold"), QString()});
    styleDataTable(m_bomTable, 36);
    m_bomTable->setMinimumHeight(120);
    m_bomTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_bomTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_bomTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_bomTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_bomTable->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    layout->addWidget(m_bomTable);
    // The search text is passed straight on as the slot's argument, so the combo is rebuilt at
    // each change of the text.
    connect(m_componentSearch, &QLineEdit::textChanged, this, &ProductEditorDialog::refreshComponentPicker);
    connect(add, &QPushButton::clicked, this, &ProductEditorDialog::addComponent);
    return m_bomPanel;
}

// Fills the component combo with matches from the catalogue. The snapshot is asked for on each
// call rather than kept, and the local shared pointer holds it while its rows are read.
void ProductEditorDialog::refreshComponentPicker(const QString &search)
{
    m_componentPicker->clear();
    const std::shared_ptr<const CatalogueSnapshot> snap = m_vault->catalogueSnapshot(m_tenantId);
    const QString needle = search.trimmed().toLower();
    const QString selfId = m_existing ? m_existing->id : QString();
    int listed = 0;
    for (std::size_t i = 0; i < snap->rows.size() && listed < kPickerLimit; ++i) {
        const CatalogueItem &p = snap->rows[i];
        // Inactive products are left out, and so is the product being edited, which must not
        // become a component of itself. For a new product the id is empty and nothing is excluded
        // on that ground.
        if (!p.is_active || p.id == selfId) continue;
        if (!needle.isEmpty() && !(i < snap->searchText.size() ? snap->searchText[i].contains(needle)
                                                                : p.name.toLower().contains(needle)))
            continue;
        // An entry reads like "Flour  (12.5 kg in stock)"; adding a component relies on the two
        // spaces and the bracket to get the name back. The three texts are filled in by a single
        // arg call, so a product name containing %2 is not taken for a placeholder.
        m_componentPicker->addItem(
            QStringLiteral("%1  (%2 %3 in stock)").arg(p.name, QString::number(p.stock_qty, 'g', 6), p.unit), p.id);
        ++listed;
    }
}

void ProductEditorDialog::addComponent()
{
    // With no match in the combo its data is empty, and the click does nothing.
    const QString id = m_componentPicker->currentData().toString();
    if (id.isEmpty()) return;
    QString name = m_componentPicker->currentText();
    // Cuts the stock note off the entry's text, so "Flour  (12.5 kg in stock)" is recorded as
    // "Flour".
    const int cut = int(name.indexOf(QStringLiteral("  (")));
    if (cut >= 0) name = name.left(cut);
    name = name.trimmed();
    bool merged = false;
    // A component already in the recipe has the quantity added to its line: 2 listed and 1.5 added
    // make 3.5. A component picked here twice therefore does not get a second line.
    for (BomComponent &c : m_bom) {
        if (c.component_item_id == id) {
            c.qty_per_unit += m_componentQty->value();
            merged = true;
            break;
        }
    }
    if (!merged) {
        BomComponent c;
        c.component_item_id = id;
        c.component_name = name;
        c.qty_per_unit = m_componentQty->value();
        c.unit_cost = 0;
        m_bom.append(c);
    }
    rebuildBomTable();
}

// Redraws the recipe table from m_bom. Nothing is typed into this table, so unlike the variant
// table it needs no collecting beforehand.
void ProductEditorDialog::rebuildBomTable()
{
    m_bomTable->setRowCount(int(m_bom.size()));
    for (int i = 0; i < int(m_bom.size()); ++i) {
        const BomComponent &c = m_bom.at(i);
        m_bomTable->setItem(i, 0, new QTableWidgetItem(c.component_name));
        m_bomTable->setItem(i, 1, new QTableWidgetItem(QString::number(c.qty_per_unit, 'f', 2)));
        auto *remove = new QPushButton;
        remove->setObjectName(QStringLiteral("TableActionBtn"));
        remove->setFixedSize(26, 26);
        remove->setIcon(glyphIcon(0xF2ED, QColor("#EF4444"), 10));
        remove->setAutoDefault(false);
        // The index belongs to this build of the table; removing a line rebuilds it at once, so
        // the remaining buttons get the new positions.
        connect(remove, &QPushButton::clicked, this, [this, i] {
            if (i >= 0 && i < int(m_bom.size())) m_bom.removeAt(i);
            rebuildBomTable();
        });
        m_bomTable->setCellWidget(i, 2, remove);
    }
}

// Checks, gathers and stores the product, in that order. A refused right, an empty name or a
// failed save shows a message and leaves the dialog open with everything typed; the dialog is
// accepted only after the item has been stored.
void ProductEditorDialog::trySave()
{
    // Rights are read at the moment of saving and used for both checks below, so the catalogue and
    // stock decisions rest on the same reading.
    const PermissionMap rights = m_vault->currentPermissions();
    if (permissionLevel(rights, QStringLiteral("inventory.catalog")) < AccessLevel::FullAccess) {
        showToast(this, QStringLiteral("View-only access"),
                  QStringLiteral("Your current role can view products, but cannot add or edit catalog items."), true);
        return;
    }
    if (m_name->text().trimmed().isEmpty()) {
        showToast(this, QStringLiteral("Product Name Required"),
                  QStringLiteral("Enter the product's name before saving."), true);
        m_name->setFocus();
        return;
    }
    // The variants are read from m_variants from here on, so what is still only in the row widgets
    // has to be brought over first.
    collectVariantRows();
    InventoryItem item;
    if (m_existing) {
        // Starting from the opened product carries over the fields this form does not show. They
        // would be reset if the item were built from nothing.
        item = *m_existing;
    } else {
        item.unit = QStringLiteral("pcs");
        item.low_stock_threshold = 10;
        item.tax_rate = 16;
        item.is_taxable = true;
        item.track_inventory = true;
        item.is_active = true;
    }
    // The id is fixed before saving because the stock moves that follow refer to the item by it.
    if (item.id.isEmpty()) item.id = VaultDatabase::newUuid();
    item.tenant_id = m_tenantId;
    item.category_id = m_category->currentData().toString();
    item.name = m_name->text().trimmed();
    item.sku = m_sku->text().trimmed();
    item.barcode = m_barcode->text().trimmed();
    item.unit = m_unit->currentText().trimmed();
    // The unit can be typed freely and may have been cleared; an empty one becomes pcs.
    if (item.unit.isEmpty()) item.unit = QStringLiteral("pcs");
    item.batch_number = m_batch->text().trimmed();
    item.expiry_date = m_expiry->text().trimmed();
    item.low_stock_threshold = m_lowStock->value();
    item.unit_price = m_price->value();
    item.wholesale_price = m_wholesale->value();
    item.wholesale_min_qty = m_wholesaleMin->value();
    item.cost_price = m_cost->value();
    item.tax_rate = m_tax->value();
    item.is_taxable = m_taxable->isChecked();
    item.track_serials = m_serials->isChecked();
    item.warranty_months = m_warranty->value();
    item.image_data = m_imageText;
    item.currency = m_currency;
    item.updated_at = m_vault->nowIso();
    item.variants.clear();
    // With the toggle off the list stays empty, so the product is saved without variants. With it
    // on, rows without a name are passed over, which drops a blank row left unused.
    if (m_variantToggle->isChecked()) {
        for (const ProductVariant &v : m_variants)
            if (!v.name.trimmed().isEmpty()) item.variants.append(v);
    }
    item.bom.clear();
    if (m_bomToggle->isChecked()) item.bom = m_bom;

    // Stock the operator changed, as moves by the typed difference; an
    // untouched figure is never written (a sale made meanwhile stays sold).
    struct Move {
        QString variantId;
        double delta = 0;
    };
    std::vector<Move> moves;
    if (m_existing) {
        // The test is against the shown figure, but the move is reckoned from the exact one. With
        // 10.456 stored and 10.46 shown, an untouched field makes no move, while typing 12 makes a
        // move of 1.544, which brings the stock to 12 if nothing was sold meanwhile.
        if (item.variants.isEmpty()) {
            // Also after its variants were switched off: the product then keeps
            // its own stock, which the stored total is until moved.
            if (std::abs(m_stock->value() - m_shownStock) > 1e-9)
                moves.push_back({QString(), m_stock->value() - m_openedStock});
        } else {
            for (const ProductVariant &v : item.variants) {
                const auto opened = m_openedVariantStock.constFind(v.id);
                // A variant missing from the baselines was added in this dialog. It gets no move,
                // as its opening stock is already in the item being saved.
                if (opened == m_openedVariantStock.constEnd()) continue;
                if (std::abs(v.stock_qty - *opened) > 1e-9) moves.push_back({v.id, v.stock_qty - *opened});
            }
        }
    } else {
        // A new product has no earlier stock to differ from, so its figure goes into the item
        // directly.
        item.stock_qty = m_stock->value();
    }
    // Tested before anything is stored, so a refusal does not leave the product half saved.
    // Without a changed stock figure the right is not needed.
    if (!moves.empty() && permissionLevel(rights, QStringLiteral("inventory.stock_adjust")) < AccessLevel::FullAccess) {
        showToast(this, QStringLiteral("Permission Required"),
                  QStringLiteral("Your role cannot adjust stock levels; set the stock back to save the other changes."),
                  true);
        return;
    }

    QString error;
    // The item goes first, as a move may concern a variant that must still be part of the stored
    // product. If this fails, no move is attempted.
    if (!m_vault->saveInventoryItemKeepingStock(item, true, &error)) {
        showToast(this, QStringLiteral("Product Not Saved"), error, true);
        return;
    }
    QStringList failures;
    // The moves are made one by one, and a failure does not stop the others. Their messages are
    // gathered in m_stockWarning, one per line, and the dialog still closes as accepted, because
    // the product itself has been stored by then.
    for (const Move &move : moves) {
        QString moveError;
        if (!m_vault->adjustItemStock(m_tenantId, item.id, move.delta, move.variantId, &moveError))
            failures << moveError;
    }
    if (!failures.isEmpty()) m_stockWarning = failures.join(QLatin1Char('\n'));
    // Set before accept(), so that the saved item is in place when the dialog reports that it has
    // finished.
    m_saved = item;
    accept();
}

} // namespace solvanta
