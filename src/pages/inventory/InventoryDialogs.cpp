// The page's dialogs: product editor, category manager, label studio,
// break-bulk converter, and the catalogue's CSV import and export. Each
// writing action checks the operator's level when it runs.
#include "pages/inventory/InventoryPage.h"

#include "data/VaultDatabase.h"
#include "data/stock/CatalogueImportJob.h"
#include "records/CategoryPaths.h"
#include "data/tables/CatalogueSnapshot.h"
#include "pages/interchange/BooksExportRun.h"
#include "pages/interchange/ImportUnderWayDialog.h"
#include "pages/inventory/CatalogueColumnQuestions.h"
#include "pages/inventory/CatalogueCsv.h"
#include "pages/inventory/CategoryManager.h"
#include "pages/inventory/InventoryModel.h"
#include "pages/inventory/LabelStudio.h"
#include "pages/inventory/ProductEditor.h"
#include "records/access/Permissions.h"
#include "uikit/BackgroundTask.h"
#include "uikit/FlowQuestions.h"
#include "uikit/Glyphs.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/SharedWidgets.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace solvanta {

// The level is tested before the editor is built, so a view-only role never gets to the form. The
// editor does its own saving; this method only reports the result and refreshes the page.
void InventoryPage::openItemDialog(const InventoryItem *existing)
{
    if (!m_vault || !m_vault->isOpen()) return;
    if (level("inventory.catalog") < AccessLevel::FullAccess) {
        showToast(this, QStringLiteral("View-only access"),
                  QStringLiteral("Your current role can view products, but cannot add or edit catalog items."), true);
        return;
    }
    ProductEditorDialog dialog(m_vault, this, existing);
    if (questions().runDialog(&dialog) != QDialog::Accepted) return;
    // The dialog saved before it closed; it reports only what went through.
    showToast(this, dialog.isNew() ? QStringLiteral("Product added") : QStringLiteral("Product updated"),
              dialog.saved().name, false);
    // The product can be saved while its stock change was not, so this warning comes in addition
    // to the success toast and does not replace it.
    if (!dialog.stockWarning().isEmpty())
        showToast(this, QStringLiteral("Stock Not Adjusted"), dialog.stockWarning(), true);
    refresh();
}

// Viewing needs any level above Locked, but editing inside the manager needs exactly FullAccess,
// which is passed on as canEdit.
void InventoryPage::openCategoryDialog()
{
    const int categories = level("inventory.categories");
    if (!m_vault || !m_vault->isOpen() || categories == AccessLevel::Locked) {
        showToast(this, QStringLiteral("Access restricted"),
                  QStringLiteral("Your current role cannot view product categories."), true);
        return;
    }
    CategoryManagerDialog dialog(m_vault, questions(), categories == AccessLevel::FullAccess, this);
    questions().runDialog(&dialog);
    // Refreshes however the dialog was closed. The manager saves and deletes while it is open, so
    // its closing result says nothing about whether categories changed.
    refresh();
}

// Takes one snapshot and uses it both for the check and for the studio, so the dialog opens on the
// same rows that were just found to hold an active product.
void InventoryPage::openLabelStudioDialog(const InventoryItem *preselected)
{
    if (!m_vault || !m_vault->isOpen()) return;
    std::shared_ptr<const CatalogueSnapshot> snapshot = m_vault->catalogueSnapshot(tenantId());
    // Inactive products do not count: a catalogue holding nothing else is treated as empty.
    const bool any = std::any_of(snapshot->rows.cbegin(), snapshot->rows.cend(),
                                 [](const CatalogueItem &p) { return p.is_active; });
    if (!any) {
        showToast(this, QStringLiteral("No Products Found"),
                  QStringLiteral("Add at least one product to generate barcode stickers."), true);
        return;
    }
    // The snapshot pointer is handed over by move, so it must not be read here after this line.
    LabelStudioDialog dialog(m_vault, std::move(snapshot), preselected, this);
    questions().runDialog(&dialog);
}

namespace {

// A product picker over the catalogue snapshot: a search box and its first 40
// matches, never the whole catalogue in one list.
struct SnapshotPicker {
    // Both widgets belong to their Qt parent; the struct only points at them and may be copied
    // freely.
    QLineEdit *search = nullptr;
    QComboBox *choice = nullptr;
};

// Rebuilds the list on each change of the search text and tries to keep the current choice. The
// skip argument names the entry to start on when there is no earlier choice to restore.
void fillPicker(SnapshotPicker &picker, const CatalogueSnapshot &snap, const QString &text, int skip)
{
    // Must be read before the list is cleared, as clearing also drops the current entry and its
    // id.
    const QString keep = picker.choice->currentData().toString();
    picker.choice->clear();
    const QString needle = text.trimmed().toLower();
    int listed = 0;
    // The limit counts listed matches, not rows visited, so a match far down the catalogue is
    // still found when fewer than 40 come before it.
    for (std::size_t i = 0; i < snap.rows.size() && listed < 40; ++i) {
        const CatalogueItem &p = snap.rows[i];
        if (!p.is_active) continue;
        // The search text list runs parallel to the rows. Where it is shorter than the row list,
        // the lower-cased name is searched instead. The needle is already lower case and the
        // comparison is case-sensitive, so indexed text has to be lower case as well to match.
        if (!needle.isEmpty() &&
            !(i < snap.searchText.size() ? snap.searchText[i].contains(needle) : p.name.toLower().contains(needle)))
            continue;
        // The label shows stock with up to six significant digits, so 12.50 reads "12.5". The
        // product id travels as item data and is what the conversion uses later.
        picker.choice->addItem(
            QStringLiteral("%1  (%2 %3 in stock)").arg(p.name, QString::number(p.stock_qty, 'g', 6), p.unit), p.id);
        ++listed;
    }
    // If the earlier choice is no longer among the matches, the combo box stays on the first one,
    // so typing in the search box can change which product is selected.
    const int at = picker.choice->findData(keep);
    if (at >= 0)
        picker.choice->setCurrentIndex(at);
    else if (skip > 0 && picker.choice->count() > skip)
        picker.choice->setCurrentIndex(skip);
}

} // namespace

// Builds the form on the spot, runs it, and only then calls the vault. Nothing is converted while
// the dialog is open; the preview is plain arithmetic on the two number fields.
void InventoryPage::openBreakBulkDialog()
{
    if (!m_vault || !m_vault->isOpen()) return;
    if (level("inventory.stock_adjust") < AccessLevel::FullAccess) {
        showToast(this, QStringLiteral("Permission Required"), QStringLiteral("Your role cannot convert stock units."),
                  true);
        return;
    }
    // The shared pointer keeps these rows alive for the whole dialog, and the search handlers hold
    // their own copies of it. The stock figures listed are those of this moment; the vault's
    // answer at conversion is what counts.
    const std::shared_ptr<const CatalogueSnapshot> snap = m_vault->catalogueSnapshot(tenantId());
    int active = 0;
    // Stops at the second active product, since more than that makes no difference and the
    // catalogue may be long.
    for (const CatalogueItem &p : snap->rows)
        if (p.is_active && ++active >= 2) break;
    if (active < 2) {
        showToast(this, QStringLiteral("Need At Least 2 Products"),
                  QStringLiteral("Add both the Bulk item (e.g. 50kg Sugar Sack) and the Retail item (e.g. 1kg Sugar) "
                                 "first."),
                  true);
        return;
    }

    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Break-Bulk Stock Converter (Carton / Sack → Retail Units)"));
    dialog.setMinimumWidth(520);
    auto *root = new QVBoxLayout(&dialog);
    root->setContentsMargins(24, 22, 24, 20);
    root->setSpacing(14);
    auto *heading = new QLabel(QStringLiteral("Open Bulk Cartons / Sacks into Retail Selling Units"), &dialog);
    heading->setObjectName(QStringLiteral("CardTitle"));
    auto *intro = new QLabel(QStringLiteral("Deducts whole cartons/sacks/drums from bulk stock and adds the exact "
                                            "yielded retail units (updating weighted-average unit cost automatically)."),
                             &dialog);
    intro->setObjectName(QStringLiteral("Subtitle"));
    intro->setWordWrap(true);
    root->addWidget(heading);
    root->addWidget(intro);

    // Makes one search box and list pair and returns the row widget for the form together with the
    // pointers needed to refill it. The name given becomes the list's object name, with "Search"
    // added for the box.
    auto makePicker = [&](const QString &name) {
        SnapshotPicker picker;
        auto *box = new QWidget(&dialog);
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        picker.search = new QLineEdit(box);
        picker.search->setObjectName(name + QStringLiteral("Search"));
        picker.search->setPlaceholderText(QStringLiteral("Search..."));
        picker.search->setFixedWidth(130);
        picker.choice = new QComboBox(box);
        picker.choice->setObjectName(name);
        row->addWidget(picker.search);
        row->addWidget(picker.choice, 1);
        return std::make_pair(box, picker);
    };
    auto [sourceBox, source] = makePicker(QStringLiteral("BulkSource"));
    auto [targetBox, target] = makePicker(QStringLiteral("BulkTarget"));
    fillPicker(source, *snap, QString(), 0);
    // Skipping one entry starts the target on the second product, so the two lists do not open on
    // the same item. Later searches use no skip and may well select the same product in both,
    // which is checked after the dialog.
    fillPicker(target, *snap, QString(), 1);
    connect(source.search, &QLineEdit::textChanged, &dialog,
            [&source, snap](const QString &t) { fillPicker(source, *snap, t, 0); });
    connect(target.search, &QLineEdit::textChanged, &dialog,
            [&target, snap](const QString &t) { fillPicker(target, *snap, t, 0); });
    auto *quantity = new QDoubleSpinBox(&dialog);
    quantity->setObjectName(QStringLiteral("BulkQuantity"));
    // The lower bound of 0.01 rules out zero and negative amounts in the form; the retail units
    // have the same range.
    quantity->setRange(0.01, 100000);
    quantity->setDecimals(2);
    quantity->setValue(1);
    auto *units = new QDoubleSpinBox(&dialog);
    units->setObjectName(QStringLiteral("RetailUnits"));
    units->setRange(0.01, 100000);
    units->setDecimals(2);
    units->setValue(12);
    units->setToolTip(QStringLiteral("How many retail units come out of 1 bulk unit (e.g. 50 for a 50kg sack -> 1kg "
                                     "packs, or 24 for a 24-pack crate)"));
    auto *form = new QFormLayout;
    form->setSpacing(12);
    form->addRow(QStringLiteral("Source Bulk Product:"), sourceBox);
    form->addRow(QStringLiteral("Bulk Quantity to Open:"), quantity);
    form->addRow(QStringLiteral("Target Retail Product:"), targetBox);
    form->addRow(QStringLiteral("Retail Units per 1 Bulk Unit:"), units);
    root->addLayout(form);
    auto *preview = new QLabel(&dialog);
    preview->setObjectName(QStringLiteral("BulkPreview"));
    preview->setWordWrap(true);
    preview->setStyleSheet(QStringLiteral("font-weight: 700; color: #059669; padding: 8px;"));
    // Shows bulk quantity times units per bulk. With the starting values 1 and 12 it reads -1.00
    // and +12.00; opening 2.5 at 50 each gives +125.00.
    auto updatePreview = [preview, quantity, units] {
        preview->setText(QStringLiteral("Conversion Preview:  -%1 bulk unit(s)  →  +%2 retail unit(s)")
                             .arg(QString::number(quantity->value(), 'f', 2),
                                  QString::number(quantity->value() * units->value(), 'f', 2)));
    };
    // Called once by hand, as the values were set before the signals were connected and the label
    // would otherwise stay blank until the first edit.
    updatePreview();
    connect(quantity, &QDoubleSpinBox::valueChanged, &dialog, updatePreview);
    connect(units, &QDoubleSpinBox::valueChanged, &dialog, updatePreview);
    root->addWidget(preview);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    auto *convert = new QPushButton(QStringLiteral("  Convert Stock Now"), &dialog);
    convert->setObjectName(QStringLiteral("PrimaryBtn"));
    convert->setIcon(glyphIcon(0xF021, Qt::white, 13));
    buttons->addWidget(cancel);
    buttons->addWidget(convert);
    root->addLayout(buttons);
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter in a search box
    // could press one of these and close the form in the middle of a search.
    for (QPushButton *b : {cancel, convert}) b->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    connect(convert, &QPushButton::clicked, &dialog, &QDialog::accept);

    if (questions().runDialog(&dialog) != QDialog::Accepted) return;
    // The dialog is only hidden at this point, not destroyed, so its widgets can still be read.
    const QString sourceId = source.choice->currentData().toString();
    const QString targetId = target.choice->currentData().toString();
    // An id is empty when a search left its list without matches. That case gets the same message
    // as choosing one product twice.
    if (sourceId.isEmpty() || targetId.isEmpty() || sourceId == targetId) {
        showToast(this, QStringLiteral("Choose Different Items"),
                  QStringLiteral("Source bulk product and target retail product must be different."), true);
        return;
    }
    QString message;
    QString error;
    if (!m_vault->convertBreakBulk(tenantId(), sourceId, targetId, quantity->value(), units->value(), &message,
                                   &error)) {
        // Recognised by the start of the vault's error text, so rewording that text there would
        // send this case to the general "Break-Bulk Blocked" toast below.
        if (error.startsWith(QStringLiteral("Not enough stock"))) {
            showToast(this, QStringLiteral("Insufficient Bulk Stock"),
                      QStringLiteral("Cannot break more bulk units than currently in stock."), true);
            return;
        }
        showToast(this, QStringLiteral("Break-Bulk Blocked"), error, true);
        return;
    }
    refresh();
    showToast(this, QStringLiteral("Break-Bulk Conversion Complete"), message, false);
}

// Has two routes, chosen by the file name: an .xlsx name writes the whole books workbook, any
// other name a text file of the active products alone.
void InventoryPage::exportCsv()
{
    if (!m_vault || !m_vault->isOpen()) return;
    // Either right is enough: the export is refused only when both categories and catalogue are
    // below ViewOnly.
    if (level("inventory.categories") < AccessLevel::ViewOnly && level("inventory.catalog") < AccessLevel::ViewOnly) {
        showToast(this, QStringLiteral("Access restricted"),
                  QStringLiteral("Your current role cannot export the product catalog."), true);
        return;
    }
    const QString path = chooseSaveFile(this, QStringLiteral("Export Products to Excel (.XLSX) or CSV"),
                                        QStringLiteral("products_catalog.xlsx"),
                                        QStringLiteral("Microsoft Excel Workbook (*.xlsx);;CSV Files (*.csv)"));
    if (path.isEmpty()) return;
    // The progress dialogs below let events run, and the page may be gone when they return. The
    // guarded pointer turns null then, and is tested before the page is used again.
    QPointer<InventoryPage> self(this);
    if (path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)) {
        // The workbook is the books' own, whose products sheet carries the
        // catalogue: it needs the right to take the books out of the shop.
        QString error;
        const BooksExportEnd end = exportBooksWithProgress(
            this, *m_vault,
            [&path](const AccountingBooks &books, QString *why, const ExportGoOn &goOn) {
                // The path is captured by reference and the writer gets the progress callback
                // passed on, so a long workbook can be stopped from the dialog.
                return writeAccountingWorkbookXlsx(books, path, why, goOn);
            },
            &error);
        // A cancel ends without a toast, as the user asked for it and there is no result to
        // report.
        if (!self || end == BooksExportEnd::Cancelled) return; // nothing was written
        if (end == BooksExportEnd::Written)
            showToast(this, QStringLiteral("Excel workbook exported"), path, false);
        else
            showToast(this, QStringLiteral("Export failed"), error, true);
        return;
    }
    const std::shared_ptr<const CatalogueSnapshot> snap = m_vault->catalogueSnapshot(tenantId());
    // Holds pointers into the snapshot's rows instead of copies, so the snapshot must outlive both
    // this list and the worker that reads it.
    std::vector<const CatalogueItem *> products;
    products.reserve(snap->rows.size());
    for (const CatalogueItem &p : snap->rows)
        if (p.is_active) products.push_back(&p);
    // Categories by their paths, as the import finds them again.
    const QHash<QString, QString> categoryNames = categoryPathsById(m_vault->listInventoryCategories(tenantId()));
    // A name ending in .tsv is written tab-separated, any other as CSV.
    const QChar separator =
        path.endsWith(QLatin1String(".tsv"), Qt::CaseInsensitive) ? QLatin1Char('\t') : QLatin1Char(',');
    // The file is written on a worker; the snapshot stays alive meanwhile.
    QString error;
    // Starts false and is set by the worker only after open, full write and commit have all
    // succeeded, so a failure at any of these steps is reported.
    bool written = false;
    const bool finished = runWithProgress(
        this, QStringLiteral("CatalogueExportProgress"), QStringLiteral("Writing the catalog..."),
        [&](TaskProgress &progress) {
            const QByteArray bytes = writeCatalogueCsv(products, categoryNames, separator);
            // Cancel before the file is touched leaves whatever was there.
            if (!progress.step(QStringLiteral("Writing the catalog..."))) return;
            // QSaveFile writes to a temporary file and replaces the target on commit, so a failed
            // or short write leaves an earlier file of that name in place.
            QSaveFile file(path);
            written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() &&
                      file.commit();
            if (!written) error = QStringLiteral("Could not write %1: %2").arg(path, file.errorString());
        });
    // A cancelled run returns here without a message; only a run that went to its end is judged as
    // written or failed.
    if (!self || !finished) return;
    if (!written) {
        showToast(this, QStringLiteral("Export failed"), error, true);
        return;
    }
    showToast(this, QStringLiteral("Catalog exported"), path, false);
}

// Works in stages: read the file, ask about columns that could not be placed, show what was found,
// and only after a yes start the write. Each return before that leaves the catalogue as it was.
void InventoryPage::importCsv()
{
    if (!m_vault || !m_vault->isOpen()) return;
    if (level("inventory.catalog") < AccessLevel::FullAccess) {
        showToast(this, QStringLiteral("View-only access"),
                  QStringLiteral("Your current role cannot import Excel or CSV products."), true);
        return;
    }
    const QString path = chooseOpenFile(
        this, QStringLiteral("Import Products from Excel (.XLSX / .XLS) or CSV"), QString(),
        QStringLiteral("Excel & CSV Files (*.xlsx *.XLSX *.xls *.XLS *.csv *.CSV *.tsv *.iif);;All Files (*)"));
    if (path.isEmpty()) return;
    QString currency = m_vault->loadTenantProfile().base_currency.trimmed();
    // The reader needs a currency up front, so a profile without one falls back to KES.
    if (currency.isEmpty()) currency = QStringLiteral("KES");

    // A large workbook takes a while to read: on a worker, behind a dialog.
    CatalogueFileRead read;
    QPointer<InventoryPage> self(this);
    // Used for both readings. The first passes no column choices; the second passes the owner's
    // answers and replaces the earlier result as a whole, so nothing of the first reading is
    // carried over.
    const auto readFile = [&](const QHash<QString, unsigned> &placed) {
        return runWithProgress(this, QStringLiteral("CatalogueImportProgress"),
                               QStringLiteral("Reading the file..."), [&](TaskProgress &progress) {
                                   if (progress.step(QStringLiteral("Reading the file...")))
                                       read = openCatalogueFile(path, currency, placed);
                               });
    };
    // The test for a living page must follow the reading, since the dialog runs events and the
    // page can be closed during it.
    if (!readFile({}) || !self) return; // cancelled: nothing was imported
    // Figures no field took are placed or left out by the owner first: an
    // import that quietly dropped a price column would lose every price.
    if (read.problems.isEmpty() && !read.questionColumns.isEmpty()) {
        CatalogueColumnQuestions ask(read.questionColumns, this);
        if (questions().runDialog(&ask) != QDialog::Accepted || !self) return;
        if (!readFile(ask.choices()) || !self) return;
    }
    const QString fileName = QFileInfo(path).fileName();
    // Stands after the second reading so that it covers problems from either one. The toast shows
    // the first problem and counts the rest: with 4 problems it adds "and 3 more".
    if (!read.problems.isEmpty()) {
        QString text = QStringLiteral("Nothing was imported. %1").arg(read.problems.first());
        if (read.problems.size() > 1)
            text += QStringLiteral(" (and %1 more problems)").arg(read.problems.size() - 1);
        showToast(this, QStringLiteral("Import Blocked"), text, true);
        return;
    }
    // A file can read without problems and still have nothing to offer, so both the row count and
    // the batches are checked before the batches are moved into the job.
    if (read.rowCount <= 0 || !read.batches) {
        showToast(this, QStringLiteral("Nothing to Import"),
                  QStringLiteral("The file holds no product rows (name, SKU, price...)."), true);
        return;
    }

    // What was found, and what of it will not be taken, before anything is written.
    QString preview = QStringLiteral("Import %1 product rows from %2").arg(read.rowCount).arg(fileName);
    if (!read.kinds.isEmpty()) preview += QStringLiteral(" (%1)").arg(read.kinds.join(QStringLiteral(" + ")));
    preview += QStringLiteral("?\n\nA product already in your catalog is matched by its SKU (else by its name) and "
                              "takes only the columns the file carries; the others are added.");
    if (!read.ignoredColumns.isEmpty())
        preview += QStringLiteral("\n\nIgnored columns: %1").arg(read.ignoredColumns.join(QStringLiteral(", ")));
    if (!questions().askYesNo(this, QStringLiteral("Import Products"), preview)) return;

    // Written beside the window, from the file's batches, in one
    // transaction; the till is held meanwhile and says why.
    auto job = std::make_shared<CatalogueImportJob>();
    job->tenantId = tenantId();
    job->fileName = fileName;
    // Moves the batches out, so the row count and file name needed later are kept on the job and
    // not read from the file result again.
    job->rows = std::move(read.batches);
    job->total = read.rowCount;
    // Releases what is left of the reading before the long write begins; the kinds, columns and
    // problems have already been shown.
    read = CatalogueFileRead();
    // Not modal: the window answers while the rows are written.
    ImportUnderWayLook look;
    look.objectName = QStringLiteral("CatalogueImportWriting");
    look.title = QStringLiteral("Importing products");
    look.what = QStringLiteral("the products of %1").arg(job->fileName);
    // Waits for the job to end while the window keeps answering. The vault call only starts the
    // work and is given the callback that reports its end, so the job's results are read after
    // this returns.
    waitForImportUnderWay(this, m_vault, job, look, [&](std::function<void()> ended) {
        return m_vault->importInventoryStreamLater(job, std::move(ended));
    });
    if (!self) return;
    // The imported flag decides first; the cancelled flag only chooses the wording. A cancel is
    // shown as a plain notice, any other failure as an error.
    if (!job->imported) {
        if (job->cancelled)
            showToast(this, QStringLiteral("Import Cancelled"), job->error, false);
        else
            showToast(this, QStringLiteral("Import Blocked"), job->error, true);
        return;
    }
    refresh();
    const CatalogueImportResult &result = job->result;
    // Added and updated are told as one figure: 3 added and 2 updated read "5 products". Unchanged
    // and skipped rows are mentioned only when there are some, so a plain import gives one short
    // sentence.
    QString text = QStringLiteral("Added or updated %1 products in your catalog.").arg(result.added + result.updated);
    if (result.unchanged > 0)
        text += QStringLiteral(" %1 products were already as the file has them.").arg(result.unchanged);
    if (result.skipped > 0) text += QStringLiteral(" %1 rows without a name were skipped.").arg(result.skipped);
    showToast(this, QStringLiteral("Products imported from Excel / CSV"), text, false);
}

} // namespace solvanta
