// Where stock is and where it goes: the bin studio with its picking slip,
// the branch transfers with their transfer note, and the store locations
// with their balances and moves between them.
#include "pages/inventory/InventoryPage.h"

#include "data/VaultDatabase.h"
#include "pages/inventory/InventoryDocuments.h"
#include "pages/inventory/LocationBalancesModel.h"
#include "pages/inventory/OperationWidgets.h"
#include "pages/inventory/ProductEntrySheet.h"
#include "pages/inventory/StockTakeSheet.h"
#include "records/BusinessFigures.h"
#include "records/LocationBalances.h"
#include "records/access/Permissions.h"
#include "uikit/FlowQuestions.h"
#include "uikit/Glyphs.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/SharedWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace solvanta {

namespace {

// A bin code typed in place; an empty cell shows the form a code takes.
class BinCodeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static QString example() { return QStringLiteral("e.g. Aisle A · Rack 02 · Shelf 1"); }
    // Replaces the default editor so that an opened empty cell still shows the hint. The editor
    // goes without a frame because it sits inside the cell, whose borders are already drawn. The
    // base class still moves the text between model and editor, since those methods are not
    // overridden.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *edit = new QLineEdit(parent);
        edit->setObjectName(QStringLiteral("BinCodeEdit"));
        edit->setPlaceholderText(example());
        edit->setFrame(false);
        return edit;
    }

protected:
    // The base call comes first because it fills the text from the model. What follows changes the
    // option used for painting and leaves the model alone, so the hint can never be saved as a bin
    // code.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // A code of nothing but spaces counts as empty here and shows the hint too.
        if (!option->text.trimmed().isEmpty()) return;
        option->text = example();
        // The hint takes the palette's placeholder colour, which sets it apart from a code that
        // was really entered and follows the theme in use.
        option->palette.setColor(QPalette::Text, option->palette.color(QPalette::PlaceholderText));
    }
};

// Builds the editable table that the bin studio and the branch transfer share. The model must be
// set before the header is touched, because the header has no sections to size until it knows the
// model's columns. The dialog owns the table; the model stays with the caller.
QTableView *sheetView(QDialog *dialog, const QString &name, QAbstractItemModel *model, int rowHeight)
{
    auto *table = new QTableView(dialog);
    table->setObjectName(name);
    prepareLongTable(table, rowHeight);
    table->setModel(model);
    // A click or key press is enough to start typing in a cell, as far as the model's flags let
    // that cell be edited.
    table->setEditTriggers(QAbstractItemView::AllEditTriggers);
    QHeaderView *header = table->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    // Starts at 1 because column 0 stretches over whatever width the others leave. A caller that
    // needs another width sets it after this method returns.
    for (int c = 1; c < model->columnCount(); ++c)
        header->resizeSection(c, 170);
    return table;
}

// Makes the search field and ties it to the proxy's first column. The filter hides rows in the
// view and no more: the dialogs read their quantities from the sheet itself, so a figure typed
// before a search still counts while its row is hidden.
QLineEdit *sheetSearch(QDialog *dialog, const QString &name, QSortFilterProxyModel *proxy)
{
    auto *search = new QLineEdit(dialog);
    search->setObjectName(name);
    search->setPlaceholderText(QStringLiteral("Find a product..."));
    search->setClearButtonEnabled(true);
    proxy->setFilterKeyColumn(0);
    proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    // The fixed-string slot takes the typed text literally, so a dot or bracket in a product name
    // needs no escaping. Clearing the field brings back the full list.
    QObject::connect(search, &QLineEdit::textChanged, proxy, &QSortFilterProxyModel::setFilterFixedString);
    return search;
}

} // namespace

// Opens for an operator without the right to change stock as well, since a slip may be printed
// without it; the right is asked for when codes are saved. Typed codes and pick quantities live in
// the sheet, which the save and export handlers both read.
void InventoryPage::openBinPickingStudioDialog()
{
    if (!m_vault || !m_vault->isOpen()) return;
    const QString tenant = tenantId();
    // Held until the method returns, so the catalogue rows stay alive for as long as the sheet
    // built from them.
    const std::shared_ptr<const CatalogueSnapshot> snapshot = m_vault->catalogueSnapshot(tenant);
    if (snapshot->rows.empty()) {
        showToast(this, QStringLiteral("Catalog Empty"),
                  QStringLiteral("Add products first before assigning warehouse bin codes."), true);
        return;
    }
    // Declared ahead of the dialog, so it is destroyed after the dialog and its table. Keep that
    // order: the proxy and the handlers point at this sheet.
    ProductEntrySheet sheet(ProductEntrySheet::Kind::Bins, *snapshot, m_vault->itemBinLocations(tenant),
                            false);
    QDialog dialog(this);
    QVBoxLayout *root = beginOperationDialog(
        dialog, QStringLiteral("BinStudioDialog"),
        QStringLiteral("Warehouse Bin / Aisle / Shelf Locations & Sorted Picking Slip Studio"),
        QSize(900, 600), QMargins(24, 20, 24, 20), 14);
    addOperationHeader(
        &dialog, root, 0xF3C5, QStringLiteral("#0EA5E9"),
        QStringLiteral("Warehouse Bin / Aisle / Shelf Locations & Sorted Picking Slips"),
        QStringLiteral("Assign Aisle · Rack · Shelf bin codes (e.g. A1-R2-S3) across your catalog and "
                       "print bin-sorted warehouse picking lists so staff walk aisles in a single pass."));
    auto *actions = new QHBoxLayout;
    auto *save = new QPushButton(QStringLiteral("  Save Bin Locations"), &dialog);
    save->setObjectName(QStringLiteral("TableActionBtn"));
    save->setIcon(glyphIcon(0xF0C7, QColor("#059669"), 13));
    auto *exportSlip = new QPushButton(QStringLiteral("  Export Sorted Picking Slip PDF"), &dialog);
    exportSlip->setObjectName(QStringLiteral("PrimaryBtn"));
    exportSlip->setIcon(glyphIcon(0xF1C1, Qt::white, 13));
    for (QPushButton *b : {save, exportSlip}) {
        b->setCursor(Qt::PointingHandCursor);
        // Push buttons in a dialog answer the Enter key by default. Without this, pressing Enter
        // in the search field could save the codes or start an export.
        b->setAutoDefault(false);
    }
    // Lives on the stack after the dialog and is therefore destroyed first; the view lets go of a
    // model that is destroyed. The sheet remains the source of the data, and the proxy adds the
    // row filter.
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&sheet);
    actions->addWidget(sheetSearch(&dialog, QStringLiteral("BinSearch"), &proxy), 1);
    actions->addWidget(save);
    actions->addWidget(exportSlip);
    root->addLayout(actions);
    auto *table = sheetView(&dialog, QStringLiteral("BinTable"), &proxy, 44);
    // Pick quantities take one decimal and go up to 999999. The delegate is a child of the table
    // because setting it on a column does not pass ownership to the view.
    auto *quantities = new CountDelegate(table);
    quantities->maximum = 999999;
    quantities->decimals = 1;
    // The sheet's column numbers can be used on the view directly because the proxy filters rows
    // and leaves the columns as they are.
    table->setItemDelegateForColumn(ProductEntrySheet::BinPickQty, quantities);
    table->setItemDelegateForColumn(ProductEntrySheet::BinCode, new BinCodeDelegate(table));
    // Overrides the 170 that sheetView gave this column, so it has to come after that call.
    table->horizontalHeader()->resizeSection(ProductEntrySheet::BinCode, 230);
    root->addWidget(table, 1);
    addCloseRow(&dialog, root);

    // Only the rows whose code changed are written, all in one write.
    auto saveBins = [&]() -> bool {
        // Asked again at the moment of writing, as the dialog itself opens without the right.
        if (!mayWriteStock(this, &dialog)) return false;
        const QHash<QString, QString> changed = sheet.changedBins();
        QString error;
        // With nothing changed the vault is not called, yet the save still counts as done. An
        // export with untouched codes therefore goes straight on to the slip.
        if (!changed.isEmpty() && !m_vault->setItemBinLocations(tenant, changed, &error)) {
            showToast(&dialog, QStringLiteral("Bin Locations Not Saved"), error, true);
            return false;
        }
        // Reached after a successful write or when there was nothing to write. On failure the
        // codes stay marked as changed, so the next save sends them again.
        sheet.markBinsSaved();
        refresh();
        return true;
    };
    QObject::connect(save, &QPushButton::clicked, &dialog, [&] {
        // A failed write has already shown its own message inside saveBins, so nothing is added
        // here.
        if (!saveBins()) return;
        showToast(&dialog, QStringLiteral("Warehouse Bin Locations Saved"),
                  QStringLiteral("Updated bin codes across your product catalog."), false);
    });
    QObject::connect(exportSlip, &QPushButton::clicked, &dialog, [&] {
        // Printing a slip needs no right; the codes typed are saved first
        // where the operator may save them.
        if (canAdjustStock() && !saveBins()) return;
        std::vector<PickListLine> lines;
        // Goes through the sheet and not the proxy, so rows hidden by the search are on the slip
        // too. The small threshold treats a rounding remainder as zero, while the smallest
        // quantity the editor takes, 0.1, passes.
        for (const ProductEntrySheet::Row &r : sheet.rows())
            if (r.qty > 0.005) lines.push_back({r.id, r.sku, r.name, r.bin.trimmed(), r.unit, r.qty});
        // With no quantity typed, the slip lists one of each product in stock. For example, stocks
        // of 12, 0 and 4 give two lines with a quantity of 1 each, and the product at 0 is left
        // out.
        if (lines.empty()) {
            for (const ProductEntrySheet::Row &r : sheet.rows())
                if (r.stock > 0.005) lines.push_back({r.id, r.sku, r.name, r.bin.trimmed(), r.unit, 1});
        }
        // Sorting comes last, after either loop has filled the list, because both collect in sheet
        // order and the slip is meant to be walked in bin order.
        lines = VaultDatabase::sortPickListByBin(lines);
        const QString path = chooseSaveFile(
            &dialog, QStringLiteral("Export Sorted Warehouse Picking Slip PDF"),
            QStringLiteral("Warehouse_Picking_Slip_%1.pdf").arg(m_vault->today().toString(Qt::ISODate)),
            QStringLiteral("PDF Document (*.pdf)"));
        // An empty path means the operator cancelled. Codes saved a moment earlier stay saved.
        if (path.isEmpty()) return;
        QString error;
        if (!printStockDocument(path,
                                pickingSlipHtml(lines, documentBusinessName(m_vault, QString()),
                                                QDateTime::currentDateTime()),
                                10, &error)) {
            showToast(&dialog, QStringLiteral("Export Failed"), error, true);
            return;
        }
        openExportedFile(path);
        showToast(&dialog, QStringLiteral("Sorted Picking Slip Exported"), path, false);
    });
    // Blocks until the dialog closes. The handlers above hold the sheet, the tenant and saveBins
    // by reference, which is sound because these locals live until this call has returned.
    questions().runDialog(&dialog);
}

// Writes the note for a transfer that the caller supplies complete, including its number. Returns
// false with a text in error when there is no vault or no path, and otherwise passes on the result
// and the error of the printing. This method stores nothing and opens no file.
bool InventoryPage::exportStockTransferNotePdf(const StockTransfer &transfer, const QString &path,
                                               QString *error)
{
    if (!m_vault || path.trimmed().isEmpty()) {
        // The caller may pass no error string, so the pointer is tested before it is written.
        if (error) *error = QStringLiteral("No file was chosen.");
        return false;
    }
    return printStockDocument(
        path, transferNoteHtml(transfer, documentBusinessName(m_vault, QString()), baseCurrency()), 12,
        error);
}

// Needs the right to change stock before it opens, unlike the bin studio. The dialog merely
// collects input: the checks, the write and the note follow after it has closed with Accepted, and
// a failed check ends the call before anything is stored.
void InventoryPage::openStockTransferDialog()
{
    if (!m_vault || !m_vault->isOpen() || !canAdjustStock()) return;
    const QString tenant = tenantId();
    const std::shared_ptr<const CatalogueSnapshot> snapshot = m_vault->catalogueSnapshot(tenant);
    ProductEntrySheet sheet(ProductEntrySheet::Kind::Transfer, *snapshot, {}, true);
    if (sheet.rowCount() == 0) {
        showToast(this, QStringLiteral("No Products Found"),
                  QStringLiteral("Add products first before creating a stock transfer."), true);
        return;
    }
    QDialog dialog(this);
    QVBoxLayout *root = beginOperationDialog(dialog, QStringLiteral("StockTransferDialog"),
                                             QStringLiteral("Multi-Branch & Warehouse Stock Transfers"),
                                             QSize(820, 540), QMargins(24, 20, 24, 20), 12);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    auto *direction = new QComboBox(&dialog);
    direction->setObjectName(QStringLiteral("TransferDirection"));
    // The item data, not the visible text, is what goes into the transfer's direction. The wording
    // can change freely, but the two keys are stored values.
    direction->addItem(QStringLiteral("Dispatch Stock OUT to Another Branch / Store"),
                       QStringLiteral("outbound"));
    direction->addItem(QStringLiteral("Receive Stock IN from Warehouse / Branch"), QStringLiteral("inbound"));
    auto *notes = new QLineEdit(&dialog);
    notes->setObjectName(QStringLiteral("TransferNotes"));
    notes->setPlaceholderText(QStringLiteral("Driver / Vehicle / Gate-pass notes (optional)"));
    // A proposed text that the operator can overwrite. The receiving side starts blank and must be
    // filled in, or the transfer is refused below.
    auto *from =
        new QLineEdit(documentBusinessName(m_vault, QString()) + QStringLiteral(" — Main Store"), &dialog);
    from->setObjectName(QStringLiteral("TransferFrom"));
    auto *to = new QLineEdit(&dialog);
    to->setObjectName(QStringLiteral("TransferTo"));
    to->setPlaceholderText(QStringLiteral("e.g. Westlands Retail Branch / Town Annex"));
    grid->addWidget(new QLabel(QStringLiteral("Transfer Type:"), &dialog), 0, 0);
    grid->addWidget(direction, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Notes / Vehicle:"), &dialog), 0, 2);
    grid->addWidget(notes, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("From Location:"), &dialog), 1, 0);
    grid->addWidget(from, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("To Location *:"), &dialog), 1, 2);
    grid->addWidget(to, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    root->addLayout(grid);
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&sheet);
    root->addWidget(sheetSearch(&dialog, QStringLiteral("TransferSearch"), &proxy));
    auto *table = sheetView(&dialog, QStringLiteral("TransferTable"), &proxy, 40);
    auto *quantities = new CountDelegate(table);
    quantities->maximum = 999999;
    quantities->decimals = 1;
    table->setItemDelegateForColumn(ProductEntrySheet::TransferQty, quantities);
    root->addWidget(table, 1);
    const std::vector<StockTransfer> stored = m_vault->loadStockTransfers(tenant);
    if (!stored.empty()) {
        // The first element is shown as the latest, so this label relies on the vault returning
        // the newest transfer first.
        const StockTransfer &latest = stored.front();
        // The count is filled in by itself and the three texts together in a second step. Filling
        // them in one call keeps a percent sign in a branch name from being taken for a further
        // placeholder.
        auto *recent = new QLabel(QStringLiteral("Recent Transfers: %1 (Latest: %2 · %3 → %4)")
                                      .arg(stored.size())
                                      .arg(latest.transfer_number, latest.from_branch, latest.to_branch),
                                  &dialog);
        recent->setObjectName(QStringLiteral("Caption"));
        root->addWidget(recent);
    }
    auto *withNote =
        new QCheckBox(QStringLiteral("Export printable A4 Stock Transfer Note PDF after saving"), &dialog);
    withNote->setObjectName(QStringLiteral("TransferWithNote"));
    withNote->setChecked(true);
    root->addWidget(withNote);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Complete Stock Transfer"));
    markPrimary(buttons->button(QDialogButtonBox::Ok));
    // Accepting just closes the dialog with a result; the fields are checked after it returns.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    root->addWidget(buttons);

    // The dialog object is still alive after it closes, so its fields can be read below. Cancel
    // leaves before anything has been written.
    if (questions().runDialog(&dialog) != QDialog::Accepted) return;
    if (to->text().trimmed().isEmpty()) {
        showToast(this, QStringLiteral("Destination Required"),
                  QStringLiteral("Enter the receiving branch or location."), true);
        return;
    }
    // The transfer number is not set here. It is read from this object after recordStockTransfer
    // has run, for the message and for the file name.
    StockTransfer transfer;
    transfer.from_branch = from->text().trimmed();
    transfer.to_branch = to->text().trimmed();
    transfer.direction = direction->currentData().toString();
    transfer.notes = notes->text().trimmed();
    transfer.status = QStringLiteral("completed");
    for (const ProductEntrySheet::Row &r : sheet.rows()) {
        // Rows left at zero are skipped. The editor takes one decimal, so a typed 0.1 is well
        // above this limit.
        if (r.qty <= 0.001) continue;
        StockTransferLine line;
        line.item_id = r.id;
        line.variant_id = r.variantId;
        line.sku = r.sku;
        line.name = r.name;
        // A product without a unit is written with a general one, so the line does not carry a
        // bare number.
        line.unit = r.unit.isEmpty() ? QStringLiteral("pcs") : r.unit;
        line.qty = r.qty;
        // The cost price values the line, and the selling price steps in where no cost is kept. A
        // cost of 180 gives 180; a cost of 0 with a selling price of 250 gives 250.
        line.unit_cost = r.costPrice > 0.001 ? r.costPrice : r.unitPrice;
        transfer.items.append(line);
    }
    if (transfer.items.isEmpty()) {
        showToast(this, QStringLiteral("No Items Selected"),
                  QStringLiteral("Enter a transfer quantity greater than zero."), true);
        return;
    }
    QString error;
    // Nothing before this line changes stored data. If the vault refuses, no note is offered, and
    // its reason is shown or a general text when it gave none.
    if (!m_vault->recordStockTransfer(tenant, transfer, &error)) {
        showToast(this, QStringLiteral("Transfer Blocked"),
                  error.isEmpty() ? QStringLiteral("The transfer could not be saved.") : error, true);
        return;
    }
    // Comes before the note so the page shows the new stock even if the operator then cancels the
    // file choice.
    refresh();
    showToast(this, QStringLiteral("Stock Transfer Completed — ") + transfer.transfer_number,
              transfer.from_branch + QStringLiteral(" → ") + transfer.to_branch, false);
    // From here on the transfer stands. Leaving, cancelling or a failed print costs the PDF alone
    // and undoes no stock movement.
    if (!withNote->isChecked()) return;
    const QString path = chooseSaveFile(this, QStringLiteral("Save Stock Transfer Note PDF"),
                                        transfer.transfer_number + QStringLiteral("_TransferNote.pdf"),
                                        QStringLiteral("PDF Documents (*.pdf)"));
    if (path.isEmpty()) return;
    if (!exportStockTransferNotePdf(transfer, path, &error)) {
        showToast(this, QStringLiteral("Transfer Note Not Written"), error, true);
        return;
    }
    openExportedFile(path);
}

// Anyone who can reach the page may look at the balances, while the controls that write are
// disabled without the right. The reload function fills both location boxes and the table from one
// reading, and it runs once at the start and again after a new location or a move.
void InventoryPage::openWarehouseLocationsDialog()
{
    if (!m_vault || !m_vault->isOpen()) return;
    const QString tenant = tenantId();
    // Must run before the first reload, which fills the boxes from the locations the vault holds.
    m_vault->ensureDefaultWarehouseLocations(tenant);
    QDialog dialog(this);
    QVBoxLayout *root = beginOperationDialog(
        dialog, QStringLiteral("WarehouseLocationsDialog"),
        QStringLiteral("Multi-Warehouse / Store Locations & Inter-Location Stock Balances (LOC)"),
        QSize(940, 650), QMargins(24, 22, 24, 20), 12);
    auto *head = new QHBoxLayout;
    auto *title = new QLabel(
        QStringLiteral("Multi-Warehouse / Store Locations, Cold Rooms & Inter-Location Stock Transfers"),
        &dialog);
    title->setObjectName(QStringLiteral("CardTitle"));
    auto *newLocation = new QPushButton(QStringLiteral("  + New Location / Store"), &dialog);
    newLocation->setIcon(glyphIcon(0xF067, QColor("#4F46E5"), 12));
    newLocation->setAutoDefault(false);
    head->addWidget(title);
    head->addStretch(1);
    head->addWidget(newLocation);
    root->addLayout(head);

    auto *card = new QFrame(&dialog);
    card->setObjectName(QStringLiteral("Card"));
    auto *grid = new QGridLayout(card);
    grid->setContentsMargins(16, 12, 16, 12);
    grid->setSpacing(10);
    auto *fromBox = new QComboBox(card);
    fromBox->setObjectName(QStringLiteral("LocationFrom"));
    auto *toBox = new QComboBox(card);
    toBox->setObjectName(QStringLiteral("LocationTo"));
    const std::shared_ptr<const CatalogueSnapshot> snapshot = m_vault->catalogueSnapshot(tenant);
    // Shared because the handler of the move button keeps its own copy and reads the picked
    // product from it. The label shows the stock with one decimal, as in "Sugar (12.5 kg)".
    std::shared_ptr<ProductPicker> picker =
        makeProductPicker(card, QStringLiteral("LocationProduct"), snapshot, [](const CatalogueItem &p) {
            return QStringLiteral("%1 (%2 %3)").arg(p.name, QString::number(p.stock_qty, 'f', 1), p.unit);
        });
    // The lowest quantity is 0.01, so a move of zero cannot be entered.
    auto *qty = makeQuantitySpin(card, QStringLiteral("LocationQty"), 0.01, 1000000, 2, 1);
    auto *reason = new QLineEdit(card);
    reason->setObjectName(QStringLiteral("LocationReason"));
    reason->setPlaceholderText(
        QStringLiteral("Transfer reason / requisition ref (e.g. Restock front counter shelf)..."));
    auto *move = new QPushButton(QStringLiteral("  Transfer Between Locations"), card);
    move->setObjectName(QStringLiteral("PrimaryBtn"));
    move->setIcon(glyphIcon(0xF362, Qt::white, 12));
    move->setAutoDefault(false);
    grid->addWidget(new QLabel(QStringLiteral("From Location:"), card), 0, 0);
    grid->addWidget(fromBox, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("To Location:"), card), 0, 2);
    grid->addWidget(toBox, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Product:"), card), 1, 0);
    grid->addWidget(picker->box, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Qty:"), card), 1, 2);
    auto *qtyRow = new QHBoxLayout;
    qtyRow->addWidget(qty);
    qtyRow->addWidget(reason, 1);
    qtyRow->addWidget(move);
    grid->addLayout(qtyRow, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    qty->setMaximumWidth(120);
    reason->setMinimumWidth(200);
    root->addWidget(card);
    LocationBalancesModel balances;
    auto *table = new QTableView(&dialog);
    table->setObjectName(QStringLiteral("LocationBalances"));
    prepareLongTable(table, 44);
    table->setModel(&balances);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setFixedHeight(56); // the location columns' code over name
    root->addWidget(table, 1);
    addCloseRow(&dialog, root);
    // Read once when the dialog opens; the handlers ask again before they write. Disabling the
    // card disables the fields and the button in it, while the table stays usable.
    const bool writes = canAdjustStock();
    card->setEnabled(writes);
    newLocation->setEnabled(writes);

    // One read of every balance per refresh, not one per cell.
    auto reload = [=, &balances, this] {
        const WarehouseBalanceSheet sheet = m_vault->warehouseLocationBalances(tenant);
        // Clearing the boxes loses the choice, so both ids are kept first. Ids are used and not
        // positions, because a new location may shift the order.
        const QString keepFrom = fromBox->currentData().toString();
        const QString keepTo = toBox->currentData().toString();
        fromBox->clear();
        toBox->clear();
        for (const WarehouseLocation &l : sheet.locations) {
            const QString text = l.location_code + QStringLiteral(" — ") + l.name +
                                 (l.is_default ? QStringLiteral(" (Default)") : QString());
            fromBox->addItem(text, l.id);
            toBox->addItem(text, l.id);
        }
        // A default that makes the two boxes differ at first: with locations A, B and C, From
        // starts at A and To at B. It must come before the kept choices are restored, or it would
        // override a kept destination.
        if (sheet.locations.size() > 1) toBox->setCurrentIndex(1);
        // Restored only if the id is still in the list. An index of -1 would leave the box with
        // nothing chosen.
        if (fromBox->findData(keepFrom) >= 0) fromBox->setCurrentIndex(fromBox->findData(keepFrom));
        if (toBox->findData(keepTo) >= 0) toBox->setCurrentIndex(toBox->findData(keepTo));
        const int locations = int(sheet.locations.size());
        // The model gets its new columns here, so the widths below have to be set afterwards.
        // Their number can grow with a new location.
        balances.reset(m_vault->catalogueSnapshot(tenant), sheet);
        QHeaderView *header = table->horizontalHeader();
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        // Counts the product column, one column per location and two more. With 3 locations,
        // columns 1 to 4 are 170 wide and column 5, the last, is 70.
        for (int c = 1; c < locations + 3; ++c)
            header->resizeSection(c, c == locations + 2 ? 70 : 170);
    };
    QObject::connect(newLocation, &QPushButton::clicked, &dialog, [&, reload] {
        if (!mayWriteStock(this, &dialog)) return;
        // No value means the question was cancelled. That and a blank name both end the handler
        // before anything is stored.
        const std::optional<QString> name = questions().askText(
            &dialog, QStringLiteral("New Warehouse / Store Location"),
            QStringLiteral("Location Name (e.g. Cold Room A, Upstairs Store, Westlands Branch):"), QString());
        if (!name || name->trimmed().isEmpty()) return;
        // The chosen text is stored as the location type just as it stands, so these four words
        // are data as well as labels.
        const std::optional<QString> type = questions().askChoice(
            &dialog, QStringLiteral("Location Type"), QStringLiteral("Select location category:"),
            {QStringLiteral("warehouse"), QStringLiteral("shop_floor"), QStringLiteral("cold_room"),
             QStringLiteral("branch")},
            false);
        if (!type) return;
        // The code is not set here; it is read from this object after the save for the message.
        WarehouseLocation location;
        location.name = name->trimmed();
        location.location_type = *type;
        QString error;
        if (!m_vault->saveWarehouseLocation(tenant, location, &error)) {
            showToast(&dialog, QStringLiteral("Location Not Saved"), error, true);
            return;
        }
        reload();
        showToast(&dialog, QStringLiteral("Location Created — ") + location.location_code, location.name,
                  false);
    });
    QObject::connect(move, &QPushButton::clicked, &dialog, [&, reload, picker] {
        if (!mayWriteStock(this, &dialog)) return;
        StockTransfer done;
        QString error;
        // The handler does not compare the two locations or the balance itself. It passes the
        // choices on and shows the reason the vault gives for a refusal. The finished transfer
        // comes back in done, with the number and names used in the message.
        if (!m_vault->transferStockBetweenLocations(tenant, fromBox->currentData().toString(),
                                                    toBox->currentData().toString(),
                                                    picker->choice->currentData().toString(), qty->value(),
                                                    reason->text().trimmed(), &done, &error)) {
            showToast(&dialog, QStringLiteral("Transfer Blocked"),
                      error.isEmpty() ? QStringLiteral("Unable to transfer stock.") : error, true);
            return;
        }
        // Product and quantity stay as they are for a further move; the reason belongs to this one
        // and is cleared.
        reason->clear();
        reload();
        showToast(&dialog, QStringLiteral("Location Transfer Logged — ") + done.transfer_number,
                  done.from_branch + QStringLiteral(" → ") + done.to_branch, false);
    });
    // The first fill, without which both boxes and the table would open empty.
    reload();
    questions().runDialog(&dialog);
}

} // namespace solvanta
