/*
 * Lets an operator queue sticker copies for catalogue products, preview the current one, and send
 * the queue to a printer or a PDF. The model flattens one catalogue snapshot into a row per
 * product or variant and holds what changes while the dialog is open: the copies, and the codes
 * stored meanwhile. Changes of copies, current row or format lead to updatePreview. Printing and
 * exporting both go through buildQueue, which turns rows with copies into jobs and first writes an
 * in-house barcode to the vault for a row without any code. The snapshot itself stays as it was
 * read, so such a code is kept beside it by row number.
 */
#include "pages/inventory/LabelStudio.h"

#include "data/VaultDatabase.h"
#include "data/tables/CatalogueSnapshot.h"
#include "records/access/Permissions.h"
#include "services/printing/PrintAnswer.h"
#include "services/printing/PrintQueue.h"
#include "uikit/Glyphs.h"
#include "uikit/LabelPrintDialog.h"
#include "uikit/ModuleHost.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/SharedWidgets.h"
#include "uikit/codes/Barcodes.h"
#include "uikit/codes/PriceLabels.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

namespace solvanta {

namespace {

// The upper bound both of the spin box and of the clamp in setData, so an edit cannot show one
// number and store another.
constexpr int kMaxCopies = 500;

// Gives the copies column a bounded number editor. Only the editor is made here: the base delegate
// fills it from the model's EditRole and hands the result back through setData.
class CopiesDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *spin = new QSpinBox(parent);
        spin->setRange(0, kMaxCopies);
        spin->setFrame(false);
        return spin;
    }
};

} // namespace

// Makes one row for a product without variants (variant -1) and one per variant otherwise, with
// none for the parent product. Each starts at 1 copy. An active plain product, an inactive one and
// an active one with two variants give {0,-1,1}, {2,0,1} and {2,1,1}. Rows hold positions in the
// snapshot, not copies of products, so they stay right only because the shared snapshot is const
// and kept alive by the model.
LabelRowsModel::LabelRowsModel(std::shared_ptr<const CatalogueSnapshot> snapshot, QObject *parent)
    : QAbstractTableModel(parent), m_snapshot(std::move(snapshot))
{
    // Reads the member, not the parameter: the parameter has already been moved from at this
    // point.
    for (std::size_t i = 0; i < m_snapshot->rows.size(); ++i) {
        const CatalogueItem &p = m_snapshot->rows[i];
        if (!p.is_active) continue;
        if (p.variants.isEmpty()) {
            m_rows.push_back({i, -1, 1});
        } else {
            for (int v = 0; v < p.variants.size(); ++v) m_rows.push_back({i, v, 1});
        }
    }
}

// The reference points into the snapshot and lives as long as it does. The row is not
// range-checked; callers pass one below rowCount().
const CatalogueItem &LabelRowsModel::product(int row) const
{
    return m_snapshot->rows[m_rows[std::size_t(row)].product];
}

// Builds the one flat item a sticker is made from: the product's listed fields, overlaid with
// those of the variant, then with a code stored during this session. The preview and the print
// queue both take their item from here, so they agree.
InventoryItem LabelRowsModel::labelItem(int row) const
{
    const Row &r = m_rows[std::size_t(row)];
    // The photo and the recipe are not printed: the listed fields serve.
    InventoryItem item = shownProductOf(m_snapshot->rows[r.product]);
    // A variant overrides only what it fills in; an empty SKU or barcode, or a price of 0, leaves
    // the product's own. A variant "Large" at 0 of a product "Soap" at 150 becomes "Soap (Large)"
    // at 150.
    if (r.variant >= 0) {
        const ProductVariant &v = item.variants.at(r.variant);
        item.name = item.name + QStringLiteral(" (") + v.name + QLatin1Char(')');
        if (!v.sku.isEmpty()) item.sku = v.sku;
        if (!v.barcode.isEmpty()) item.barcode = v.barcode;
        if (v.unit_price > 0) item.unit_price = v.unit_price;
    }
    item.variants.clear();
    // The session's code counts only when product and variant offer neither barcode nor SKU, the
    // same trimmed test by which buildQueue decides that a code is needed.
    const auto code = m_codes.constFind(row);
    if (code != m_codes.constEnd() && item.barcode.trimmed().isEmpty() && item.sku.trimmed().isEmpty())
        item.barcode = *code;
    return item;
}

// Remembers a code for a row without touching the const snapshot. The row number can serve as key
// because the list of rows is built once, in the constructor, and is not reordered or filtered
// afterwards.
void LabelRowsModel::setStoredCode(int row, const QString &code)
{
    m_codes.insert(row, code);
    emit dataChanged(index(row, CodeColumn), index(row, CodeColumn));
}

int LabelRowsModel::totalCopies() const
{
    int total = 0;
    for (const Row &r : m_rows) total += r.copies;
    return total;
}

// Writes every row directly and signals once for the whole column, so the dialog's total and
// preview are worked out once rather than per row. The value is not clamped here; the dialog's
// buttons pass 0 and 1.
void LabelRowsModel::setAllCopies(int copies)
{
    for (Row &r : m_rows) r.copies = copies;
    // Without rows there is no last index to name, but copiesChanged still goes out so that the
    // total is shown.
    if (!m_rows.empty()) emit dataChanged(index(0, CopiesColumn), index(int(m_rows.size()) - 1, CopiesColumn));
    emit copiesChanged();
}

// Goes through setData so that the clamp and both signals apply as they do to a typed number.
void LabelRowsModel::setCopies(int row, int copies)
{
    setData(index(row, CopiesColumn), copies, Qt::EditRole);
}

// Matches by product id, so every variant row of the product gets the copies. With 4 and 0, a
// product of three variants queues 12 stickers and the rest of the catalogue none.
void LabelRowsModel::preselect(const QString &productId, int copies, int others)
{
    for (Row &r : m_rows) r.copies = m_snapshot->rows[r.product].id == productId ? copies : others;
    if (!m_rows.empty()) emit dataChanged(index(0, CopiesColumn), index(int(m_rows.size()) - 1, CopiesColumn));
    emit copiesChanged();
}

// Searches from the end, so for a product with variants this is its last variant. Gives -1 when
// the product has no row, as for an inactive one; the caller must turn that into a usable row.
int LabelRowsModel::lastRowOf(const QString &productId) const
{
    for (int i = int(m_rows.size()) - 1; i >= 0; --i)
        if (m_snapshot->rows[m_rows[std::size_t(i)].product].id == productId) return i;
    return -1;
}

// A table has no children: under a valid parent both counts must be 0, or a view would take the
// cells for a tree.
int LabelRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int LabelRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// A variant's price counts only above 0; otherwise the product's is taken, as in labelItem. The
// English locale fixes the separators whatever the system's language: 17168 without a currency
// reads "KES 17,168.00".
QString LabelRowsModel::priceText(const Row &r) const
{
    // As the label prints it: the till's price, tax included.
    const CatalogueItem &p = m_snapshot->rows[r.product];
    const ProductVariant *v = r.variant >= 0 ? &p.variants.at(r.variant) : nullptr;
    const double price = tillUnitPrice(shownProductOf(p), v && v->unit_price > 0 ? v->unit_price : p.unit_price);
    return (p.currency.isEmpty() ? QStringLiteral("KES") : p.currency) + QLatin1Char(' ') +
           QLocale(QLocale::English).toString(price, 'f', 2);
}

// Formats each row once. Without rows the text is empty, and the column then falls back to its
// minimum width.
QString LabelRowsModel::widestPriceText() const
{
    // The longest text, by its characters: digits and separators are as
    // wide as one another in the table's face, so nothing is measured.
    QString widest;
    for (const Row &r : m_rows) {
        const QString text = priceText(r);
        if (text.size() > widest.size()) widest = text;
    }
    return widest;
}

QVariant LabelRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size())) return {};
    const Row &r = m_rows[std::size_t(index.row())];
    // Answered for EditRole too, since that is where the spin box gets its starting value.
    if (index.column() == CopiesColumn) {
        if (role == Qt::DisplayRole || role == Qt::EditRole) return r.copies;
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
        return {};
    }
    if (role != Qt::DisplayRole) return {};
    const CatalogueItem &p = m_snapshot->rows[r.product];
    const ProductVariant *v = r.variant >= 0 ? &p.variants.at(r.variant) : nullptr;
    switch (index.column()) {
    case NameColumn:
        return v ? p.name + QStringLiteral(" (") + v->name + QLatin1Char(')') : p.name;
    // Any barcode goes before any SKU, and within each the variant's before the product's. A
    // variant with only an SKU under a product with a barcode therefore shows the product's
    // barcode. A code stored in this session comes last, and the placeholder tells that one will
    // be made.
    case CodeColumn: {
        const QString barcode = v && !v->barcode.isEmpty() ? v->barcode : p.barcode;
        const QString sku = v && !v->sku.isEmpty() ? v->sku : p.sku;
        if (!barcode.isEmpty()) return barcode;
        if (!sku.isEmpty()) return sku;
        const QString stored = m_codes.value(index.row());
        return stored.isEmpty() ? QStringLiteral("(in-house EAN-13 on print)") : stored;
    }
    case PriceColumn:
        return priceText(r);
    default:
        return {};
    }
}

// The way in for a single row's copies. Out-of-range values are pulled in rather than refused: 700
// becomes 500, -3 becomes 0, and text that is no number converts to 0. The view needs dataChanged
// to repaint the cell, the dialog copiesChanged to renew its total.
bool LabelRowsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != CopiesColumn || role != Qt::EditRole) return false;
    m_rows[std::size_t(index.row())].copies = std::clamp(value.toInt(), 0, kMaxCopies);
    emit dataChanged(index, index);
    emit copiesChanged();
    return true;
}

// Only the copies can be edited, so the table's wide edit triggers open no editor on the other
// columns.
Qt::ItemFlags LabelRowsModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.column() == CopiesColumn) f |= Qt::ItemIsEditable;
    return f;
}

QVariant LabelRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // The titles must stand in the order of the column numbers, with one for each below
    // ColumnCount, as the section indexes the array directly.
    static const char *titles[] = {"Product", "Barcode / Code", "Price", "Sticker Copies"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(titles[section]) : QVariant();
}

// Order matters here: the table is styled before it gets its model, the preselection is made
// before the signals are connected, and the preview is drawn once everything it reads exists.
LabelStudioDialog::LabelStudioDialog(VaultDatabase *vault, std::shared_ptr<const CatalogueSnapshot> snapshot,
                                     const InventoryItem *preselected, QWidget *page)
    : QDialog(page), m_vault(vault), m_page(page)
{
    // Read once; the preview, the print and the PDF all use this same name.
    m_business = m_vault->loadTenantProfile().name;
    setWindowTitle(QStringLiteral("Barcode Sticker & Supermarket Shelf Price-Tag Studio"));
    setMinimumSize(880, 560);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 20);
    root->setSpacing(14);

    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(new QLabel(QStringLiteral("Label / Sheet Format:"), this));
    m_format = new QComboBox(this);
    m_format->setObjectName(QStringLiteral("LabelFormat"));
    // The item's data, not its position, is the layout number handed to the print and PDF
    // functions, and updatePreview compares it with 3 for the shelf tag. A new or moved entry must
    // keep its own number.
    m_format->addItem(QStringLiteral("A4 Sticker Sheet — 3 × 8 (24 labels/page, 70 × 37 mm)"), 0);
    m_format->addItem(QStringLiteral("A4 Compact Stickers — 4 × 10 (40 labels/page, 52 × 30 mm)"), 1);
    m_format->addItem(QStringLiteral("Thermal Roll Sticker — 50 × 30 mm (Zebra / Xprinter / TSC)"), 2);
    m_format->addItem(QStringLiteral("Supermarket Shelf Price Edge-Tag (with Wholesale Rate)"), 3);
    top->addWidget(m_format, 1);
    // Its count is the labels it would take off the queue.
    m_clear = new QPushButton(QStringLiteral("Clear All (0)"), this);
    m_clear->setObjectName(QStringLiteral("TableActionBtn"));
    QPushButton *clear = m_clear;
    auto *one = new QPushButton(QStringLiteral("1 Copy Each"), this);
    one->setObjectName(QStringLiteral("TableActionBtn"));
    top->addWidget(clear);
    top->addWidget(one);
    root->addLayout(top);

    auto *middle = new QHBoxLayout;
    middle->setSpacing(16);
    m_model = new LabelRowsModel(std::move(snapshot), this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("LabelTable"));
    // Styled and sized before the rows arrive: a header mode changed over
    // thousands of rows walks every one of them.
    styleDataTable(m_table, 42);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(42);
    // Fixed widths: sizing to contents would measure every row of the catalogue.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_table->setItemDelegateForColumn(LabelRowsModel::CopiesColumn, new CopiesDelegate(m_table));
    m_table->setModel(m_model);
    // Settings for a single column have to follow setModel: before it the header has no sections
    // to apply them to.
    m_table->horizontalHeader()->setSectionResizeMode(LabelRowsModel::NameColumn, QHeaderView::Stretch);
    m_table->horizontalHeader()->resizeSection(LabelRowsModel::CodeColumn, 190);
    // As wide as the dearest price with its currency: "KES 17,168.00" lost
    // its amount in a column of a set width.
    m_table->ensurePolished();
    // ensurePolished has to come first, so that the metrics are those of the styled font. A text
    // 100 pixels wide gives 144, one of 60 stays at the minimum of 120.
    m_table->horizontalHeader()->resizeSection(
        LabelRowsModel::PriceColumn,
        std::max(120, m_table->fontMetrics().horizontalAdvance(m_model->widestPriceText()) + 44));
    m_table->horizontalHeader()->resizeSection(LabelRowsModel::CopiesColumn, 110);
    // One click on a copies cell opens its spin box; the model's flags keep the other cells
    // closed.
    m_table->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    middle->addWidget(m_table, 3);

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("SubtlePanel"));
    panel->setFixedWidth(310);
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(16, 16, 16, 16);
    panelLayout->setSpacing(10);
    auto *eyebrow = new QLabel(QStringLiteral("LIVE STICKER PREVIEW"), panel);
    eyebrow->setObjectName(QStringLiteral("Eyebrow"));
    m_preview = new QLabel(panel);
    m_preview->setObjectName(QStringLiteral("LabelPreview"));
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setStyleSheet(
        QStringLiteral("background: #FFFFFF; border: 1px solid #CBD5E1; border-radius: 10px; padding: 8px;"));
    m_count = new QLabel(panel);
    m_count->setObjectName(QStringLiteral("LabelCount"));
    m_count->setStyleSheet(QStringLiteral("font-weight: 700; color: #4F46E5;"));
    panelLayout->addWidget(eyebrow);
    panelLayout->addWidget(m_preview, 0, Qt::AlignHCenter);
    panelLayout->addWidget(m_count);
    panelLayout->addStretch(1);
    middle->addWidget(panel, 2);
    root->addLayout(middle, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto *print = new QPushButton(QStringLiteral("  Print Labels"), this);
    print->setIcon(glyphIcon(0xF02F, QColor("#0EA5E9"), 13));
    print->setCursor(Qt::PointingHandCursor);
    auto *pdf = new QPushButton(QStringLiteral("  Export Vector PDF"), this);
    pdf->setObjectName(QStringLiteral("PrimaryBtn"));
    pdf->setIcon(glyphIcon(0xF1C1, Qt::white, 13));
    pdf->setCursor(Qt::PointingHandCursor);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    bottom->addWidget(print);
    bottom->addWidget(pdf);
    bottom->addWidget(close);
    root->addLayout(bottom);
    setModuleActionRole(print, ModuleActionRole::Read);
    setModuleActionRole(pdf, ModuleActionRole::Read);
    setModuleActionRole(close, ModuleActionRole::Dismiss);

    int current = 0;
    if (preselected) {
        m_model->preselect(preselected->id, 4, 0);
        // A product without a row gives -1, which becomes the first row.
        current = std::max(0, m_model->lastRowOf(preselected->id));
    }
    connect(clear, &QPushButton::clicked, this, [this] { m_model->setAllCopies(0); });
    connect(one, &QPushButton::clicked, this, [this] { m_model->setAllCopies(1); });
    connect(print, &QPushButton::clicked, this, &LabelStudioDialog::printLabels);
    connect(pdf, &QPushButton::clicked, this, &LabelStudioDialog::exportPdf);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_model, &LabelRowsModel::copiesChanged, this, &LabelStudioDialog::updatePreview);
    connect(m_format, &QComboBox::currentIndexChanged, this, &LabelStudioDialog::updatePreview);
    connect(m_table->selectionModel(), &QItemSelectionModel::currentChanged, this, &LabelStudioDialog::updatePreview);
    // Qt makes buttons in a dialog auto-default, so Enter could press one of them, for instance
    // while a number of copies is being typed.
    for (QPushButton *b : findChildren<QPushButton *>()) b->setAutoDefault(false);
    if (m_model->rowCount() > 0) m_table->setCurrentIndex(m_model->index(current, 0));
    // Needed besides setCurrentIndex: with an empty list no current row is set, and the zero total
    // would not be shown.
    updatePreview();
    resize(1040, 640);
}

// Draws the current row's sticker, while the total and the clear button count all rows. With no
// current row the first one is shown; with no rows at all the picture is left as it is.
void LabelStudioDialog::updatePreview()
{
    int row = m_table->currentIndex().row();
    if (row < 0 || row >= m_model->rowCount()) row = 0;
    if (m_model->rowCount() > 0) {
        const QImage image = renderPriceLabelImage(m_model->labelItem(row), m_business,
                                                   m_format->currentData().toInt() == 3, 274, 166);
        m_preview->setPixmap(QPixmap::fromImage(image));
    }
    const int queued = m_model->totalCopies();
    m_count->setText(QStringLiteral("Total labels queued: %1 sticker(s)").arg(queued));
    const QString clearText = QStringLiteral("Clear All (%1)").arg(queued);
    m_clear->setText(clearText);
    // Kept equal to the visible text, so that a reader of this property gets the present count and
    // not an earlier one.
    m_clear->setProperty("sd_orig_text", clearText);
}

// Ensures that the stored product or variant behind a row has a code and returns it in code, which
// must not be null. It works on the vault's present record, since the listing may be older. On
// false, code is not set.
bool LabelStudioDialog::storeInHouseCode(int row, QString *code, QString *error)
{
    const LabelRowsModel::Row &r = m_model->rows()[std::size_t(row)];
    const CatalogueItem &listed = m_model->product(row);
    // The product as stored now, whole, so nothing else in it goes back in time.
    InventoryItem product;
    if (!m_vault->inventoryItemById(m_vault->currentTenantId(), listed.id, &product)) {
        if (error) *error = QStringLiteral("%1 is no longer in the catalogue.").arg(listed.name);
        return false;
    }
    const QString fresh = generateInHouseEan13(QString());
    // The variant's position in the listing may not hold for the stored product, so it is looked
    // up again: by id, or, where the listed one has no id, by name among stored variants that have
    // none either.
    if (r.variant >= 0) {
        const ProductVariant &old = listed.variants.at(r.variant);
        int match = -1;
        for (int v = 0; v < product.variants.size(); ++v) {
            const ProductVariant &candidate = product.variants.at(v);
            if (old.id.isEmpty() ? (candidate.id.isEmpty() && candidate.name == old.name) : candidate.id == old.id) {
                match = v;
                break;
            }
        }
        if (match < 0) {
            if (error) *error = QStringLiteral("A variant of %1 is no longer stored.").arg(product.name);
            return false;
        }
        ProductVariant &variant = product.variants[match];
        // A code may have been given since the snapshot was read. It is returned as it stands,
        // barcode before SKU, and nothing is saved, so the new code does not replace it.
        if (!variant.barcode.trimmed().isEmpty() || !variant.sku.trimmed().isEmpty()) {
            *code = variant.barcode.trimmed().isEmpty() ? variant.sku : variant.barcode;
            return true;
        }
        variant.barcode = fresh;
    } else {
        if (!product.barcode.trimmed().isEmpty() || !product.sku.trimmed().isEmpty()) {
            *code = product.barcode.trimmed().isEmpty() ? product.sku : product.barcode;
            return true;
        }
        product.barcode = fresh;
    }
    product.updated_at = m_vault->nowIso();
    // The code is handed out only after the save succeeded, so no sticker is queued with a new
    // code the vault did not take.
    if (!m_vault->saveInventoryItemKeepingStock(product, true, error)) return false;
    *code = fresh;
    return true;
}

// Turns each row with copies into a job. This is more than a read: rows without a code may have
// one written to the vault, so call it only when output is really wanted. Rows that could get none
// are named in skipped and left out, while the others go on.
QList<LabelPrintJob> LabelStudioDialog::buildQueue(QStringList *skipped)
{
    QList<LabelPrintJob> jobs;
    // Storing a code changes the product, so it takes full catalogue access; printing products
    // that already have a code does not.
    const bool canCode = permissionLevel(m_vault->currentPermissions(), QStringLiteral("inventory.catalog")) ==
                         AccessLevel::FullAccess;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const int copies = m_model->rows()[std::size_t(row)].copies;
        // Comes before the code check, so a product nobody prints is not given a barcode.
        if (copies <= 0) continue;
        InventoryItem item = m_model->labelItem(row);
        if (item.barcode.trimmed().isEmpty() && item.sku.trimmed().isEmpty()) {
            QString code;
            QString error;
            // Without the right, the short-circuit keeps storeInHouseCode from being called at
            // all.
            if (!canCode || !storeInHouseCode(row, &code, &error)) {
                if (skipped) skipped->append(item.name);
                continue;
            }
            // Lets a second print or export in this dialog find the code through labelItem instead
            // of storing again. The item at hand was built before the code existed, so it is set
            // there separately.
            m_model->setStoredCode(row, code);
            item.barcode = code;
        }
        jobs.append(LabelPrintJob{item, copies});
    }
    return jobs;
}

namespace {

QString skippedMessage(const QStringList &skipped)
{
    return QStringLiteral("No barcode could be stored for: %1. Give them a barcode or SKU (needs Product Catalog "
                          "access) and print again.")
        .arg(skipped.join(QStringLiteral(", ")));
}

} // namespace

// Prints through the session's queue if there is one, otherwise directly from the dialog. The jobs
// are built before the printer is chosen, so codes stored for them remain if the operator then
// cancels, and the next run uses them.
void LabelStudioDialog::printLabels()
{
    if (m_model->totalCopies() <= 0) {
        showToast(this, QStringLiteral("No Copies Selected"), QStringLiteral("Set at least 1 sticker copy to print."),
                  true);
        return;
    }
    QStringList skipped;
    const QList<LabelPrintJob> jobs = buildQueue(&skipped);
    // The total was above zero, so an empty list means that every row with copies was skipped.
    if (jobs.isEmpty()) {
        showToast(this, QStringLiteral("Labels Not Printed"), skippedMessage(skipped), true);
        return;
    }
    if (PrintQueue *queue = PrintQueue::sessionQueue()) {
        // The printer is chosen here; the sheet is painted and sent on the
        // print worker, so a slow or stalled print service holds no window.
        auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
        if (!execPrintDialog(printer.get(), this)) return;
        const QString business = m_business;
        const int layout = m_format->currentData().toInt();
        // The worker gets copies of the jobs, name and layout, all taken here, and so reads no
        // widget from its thread; the shared pointer keeps the printer alive for it. The printer's
        // description for the final message is also taken now, before the job is handed over.
        queue->submit<QString>(
            this,
            [printer, jobs, business, layout]() {
                // An empty string stands for success in the answer, so a failure without a text
                // must be given one, or it would be reported as printed.
                QString error;
                if (printLabelSheet(printer.get(), jobs, business, layout, &error)) return QString();
                return error.isEmpty() ? QStringLiteral("The print service did not take the labels.") : error;
            },
            [this, skipped, where = printedToText(*printer)](QString error) {
                // One message per run, the gravest first: failure, then left-out products, then
                // success.
                if (!error.isEmpty())
                    showToast(this, QStringLiteral("Labels Not Printed"), error, true);
                else if (!skipped.isEmpty())
                    showToast(this, QStringLiteral("Some Labels Left Out"), skippedMessage(skipped), true);
                else
                    sayPrintOutcome(this, QStringLiteral("Labels"), true, where);
            });
        return;
    }
    QString error;
    if (!printLabelSheetWithDialog(this, jobs, m_business, m_format->currentData().toInt(), &error)) {
        // A cancelled dialog printed nothing and says nothing.
        if (!error.isEmpty() && error != QLatin1String(kPrintCancelledMessage))
            showToast(this, QStringLiteral("Labels Not Printed"), error, true);
        return;
    }
    if (!skipped.isEmpty())
        showToast(this, QStringLiteral("Some Labels Left Out"), skippedMessage(skipped), true);
    else
        sayPrintOutcome(this, QStringLiteral("Labels"), true, QString());
}

// Writes the same queue as printing, but to a file.
void LabelStudioDialog::exportPdf()
{
    if (m_model->totalCopies() <= 0) {
        showToast(this, QStringLiteral("No Copies Selected"), QStringLiteral("Set at least 1 sticker copy to export."),
                  true);
        return;
    }
    const QString path = chooseSaveFile(this, QStringLiteral("Export Barcode Stickers PDF"),
                                        QStringLiteral("SolvantaDesk_Barcode_Labels.pdf"),
                                        QStringLiteral("PDF Documents (*.pdf)"));
    // The path is asked for before buildQueue runs, so cancelling here stores no codes.
    if (path.isEmpty()) return;
    QStringList skipped;
    const QList<LabelPrintJob> jobs = buildQueue(&skipped);
    if (jobs.isEmpty()) {
        showToast(this, QStringLiteral("Export Failed"), skippedMessage(skipped), true);
        return;
    }
    QString error;
    if (!exportLabelSheetPdf(path, jobs, m_business, m_format->currentData().toInt(), &error)) {
        showToast(this, QStringLiteral("Export Failed"),
                  error.isEmpty() ? QStringLiteral("The PDF could not be written to %1.").arg(path) : error, true);
        return;
    }
    // Left-out products take the place of the success message, though the file was written;
    // success is told on the page behind the dialog.
    if (!skipped.isEmpty())
        showToast(this, QStringLiteral("Some Labels Left Out"), skippedMessage(skipped), true);
    else
        showToast(m_page, QStringLiteral("Barcode Sheet Exported"), path, false);
    // The finished file opens in the system's viewer, also when some products were left out. Qt's
    // offscreen platform has no desktop to show it on, so nothing is launched there.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace solvanta
