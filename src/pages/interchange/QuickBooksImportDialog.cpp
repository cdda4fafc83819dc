/*
 * Lets an operator load accounting files, look through their records and write the chosen kinds
 * into the books. Files are parsed on a thread of their own; the resulting bundle is moved into
 * the dialog, shown through the preview model and measured with a planning run that decides
 * whether Import is offered. The import moves the bundle into a job shared with the writer and
 * takes it back when the writing ends, so the model's pointer has to follow it both ways.
 * Permissions are asked of the vault when needed rather than remembered, and a waiting import may
 * outlive the dialog, which is checked before members are used again.
 */
#include "pages/interchange/QuickBooksImportDialog.h"

#include "data/VaultDatabase.h"
#include "data/interchange/AccountingImportJob.h"
#include "pages/customers/CustomerDelegates.h"
#include "pages/interchange/ImportPreviewModel.h"
#include "pages/interchange/ImportUnderWayDialog.h"
#include "records/access/Permissions.h"
#include "services/interchange/AccountingImportReaders.h"
#include "uikit/FlowLayout.h"
#include "uikit/Glyphs.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/SharedWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>

#include <memory>

namespace solvanta {

namespace {

// Replacement for the file dialog, created on first use; while it is empty, browseQuickBooksFiles
// opens the real one.
ImportFilesChooser &filesChooser()
{
    static ImportFilesChooser chooser;
    return chooser;
}

// Contains a dash outside ASCII, so it has to be read with fromUtf8; the style strings below are
// plain ASCII and go through fromLatin1.
const char *kNoFilesText =
    "No QuickBooks files selected yet \u2014 click 'Select QuickBooks Files' or 'Load Sample QB File' above.";
const char *kStatusStyle = "font-size: 12.5px; font-weight: 700; color: #4F46E5; background: transparent;";
const char *kFailureStyle = "font-size: 12.5px; font-weight: 700; color: #DC2626; background: transparent;";

QPushButton *actionButton(const QString &text, int glyph, const QString &colour, int size, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setIcon(glyphIcon(glyph, QColor(colour), size));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// Passing an empty chooser brings the real file dialog back.
void setImportFilesChooserForTests(ImportFilesChooser chooser) { filesChooser() = std::move(chooser); }

// Opening asks for less than importing. Any level above Locked on the accounting right is enough
// to look and preview, while the catalogue right counts at full access only. Without a vault the
// answer is no.
bool mayOpenMigrationStudio(VaultDatabase *vault)
{
    if (!vault) return false;
    const PermissionMap map = vault->currentPermissions();
    return permissionLevel(map, QStringLiteral("accounting.quickbooks")) > AccessLevel::Locked ||
           permissionLevel(map, QStringLiteral("inventory.categories")) >= AccessLevel::FullAccess;
}

// Builds the window from top to bottom, then narrows it to the operator's rights. The order
// matters near the end: the category boxes call into the model, the table's status and the Import
// button when toggled, so those have to exist before any box changes.
QuickBooksImportDialog::QuickBooksImportDialog(VaultDatabase *vault, QWidget *parent)
    : QDialog(parent), m_vault(vault)
{
    setWindowTitle(QStringLiteral("QuickBooks Online, QuickBooks Desktop & Excel Migration Studio"));
    resize(1080, 700);
    setMinimumSize(940, 600);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 18);
    outer->setSpacing(14);

    auto *header = new QFrame(this);
    header->setObjectName(QStringLiteral("SubtlePanel"));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 14, 16, 14);
    headerRow->setSpacing(14);
    headerRow->addWidget(createIconBadge(0xF021, QStringLiteral("#059669"), 44, header), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *title = new QLabel(QStringLiteral("Migrate from QuickBooks Online, QuickBooks Desktop or Microsoft Excel"), header);
    title->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 800; background: transparent;"));
    title->setWordWrap(true);
    auto *caption = new QLabel(
        QStringLiteral("\u2022 QuickBooks Desktop (Pro / Premier / Enterprise): File \u2192 Utilities \u2192 Export "
                       "\u2192 Lists to IIF Files (.IIF) or Excel / CSV\n\u2022 QuickBooks Online (QBO) & Microsoft "
                       "Excel: Export Multi-Sheet Excel Workbooks (.XLSX / .XLS), QBO Lists (.CSV), or Bank Feeds "
                       "(.QBO / .OFX)"),
        header);
    caption->setObjectName(QStringLiteral("Caption"));
    caption->setStyleSheet(QStringLiteral("background: transparent;"));
    caption->setWordWrap(true);
    texts->addWidget(title);
    texts->addWidget(caption);
    headerRow->addLayout(texts, 1);
    auto *browse = actionButton(QStringLiteral("  Select QB / Excel Files (.XLSX / .IIF / .CSV)"), 0xF07C,
                                QStringLiteral("#FFFFFF"), 14, header);
    browse->setObjectName(QStringLiteral("PrimaryBtn"));
    connect(browse, &QPushButton::clicked, this, &QuickBooksImportDialog::browseQuickBooksFiles);
    auto *sample = actionButton(QStringLiteral("  Load Sample QB File"), 0xE2CA, QStringLiteral("#4F46E5"), 13, header);
    sample->setObjectName(QStringLiteral("SampleBtn"));
    sample->setToolTip(QStringLiteral("Load a sample QuickBooks Desktop (.IIF) + QuickBooks Online (.CSV) migration "
                                      "batch to preview"));
    connect(sample, &QPushButton::clicked, this, [this]() { loadSampleBatch(); });
    // The two buttons stand one above the other, so the instructions beside
    // them keep the width to show both lines whole.
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(browse);
    buttons->addWidget(sample);
    headerRow->addLayout(buttons);
    outer->addWidget(header);

    auto *selection = new QFrame(this);
    selection->setObjectName(QStringLiteral("Card"));
    auto *selectionRow = new QHBoxLayout(selection);
    selectionRow->setContentsMargins(16, 10, 16, 10);
    selectionRow->setSpacing(12);
    // The five kinds continue on a second line once their counts leave the
    // row no room: the statement target beside them stays whole.
    auto *categories = new FlowLayout(nullptr, 12, 8);
    auto box = [&](const char *name, PreviewCategory category) {
        auto *check = new QCheckBox(QString::fromLatin1(name) + QStringLiteral(" (0)"), selection);
        // Checked before the signal is connected: the handler uses m_model, which is created
        // further down.
        check->setChecked(true);
        connect(check, &QCheckBox::toggled, this, [this, category](bool on) {
            // The model changes first, because the refused status text counts the model's visible
            // rows.
            m_model->setShown(category, on);
            refreshPreviewTable();
        });
        categories->addWidget(check);
        return check;
    };
    m_accounts = box("Accounts", PreviewCategory::Accounts);
    m_customers = box("Customers", PreviewCategory::Customers);
    m_suppliers = box("Suppliers", PreviewCategory::Suppliers);
    m_products = box("Products", PreviewCategory::Products);
    m_transactions = box("Transactions", PreviewCategory::Transactions);
    selectionRow->addLayout(categories, 1);
    selectionRow->addWidget(new QLabel(QStringLiteral("Statement Target:"), selection));
    m_target = new QComboBox(selection);
    m_target->setMinimumWidth(265);
    // The account code travels as the item's data, and readFiles and chosenOptions read that, so
    // the captions can be reworded without changing where statements go.
    m_target->addItem(QStringLiteral("1010 \u00B7 Business Bank Account"), QStringLiteral("1010"));
    m_target->addItem(QStringLiteral("1020 \u00B7 M-Pesa / Mobile Money"), QStringLiteral("1020"));
    m_target->addItem(QStringLiteral("1000 \u00B7 Cash Drawer / Petty Cash"), QStringLiteral("1000"));
    selectionRow->addWidget(m_target);
    outer->addWidget(selection);

    auto *preview = new QFrame(this);
    preview->setObjectName(QStringLiteral("Card"));
    auto *previewColumn = new QVBoxLayout(preview);
    previewColumn->setContentsMargins(16, 14, 16, 14);
    previewColumn->setSpacing(8);
    auto *statusRow = new QHBoxLayout;
    m_status = new QLabel(QString::fromUtf8(kNoFilesText), preview);
    m_status->setObjectName(QStringLiteral("ImportStatus"));
    m_status->setStyleSheet(QString::fromLatin1(kStatusStyle));
    m_status->setWordWrap(true);
    statusRow->addWidget(m_status, 1);
    previewColumn->addLayout(statusRow);
    // What could not be read is shown, not hidden: each line names the file,
    // the row or part and the reason.
    m_errorsTitle = new QLabel(preview);
    m_errorsTitle->setStyleSheet(QString::fromLatin1(kFailureStyle));
    // Hidden until showBundle has problems to list.
    m_errorsTitle->hide();
    m_errors = new QListWidget(preview);
    m_errors->setObjectName(QStringLiteral("ImportErrors"));
    m_errors->setSelectionMode(QAbstractItemView::NoSelection);
    m_errors->hide();
    previewColumn->addWidget(m_errorsTitle);
    previewColumn->addWidget(m_errors);
    m_model = new ImportPreviewModel(this);
    // The model keeps this address for the dialog's life, except while an import holds the
    // records. The bundle is still empty here, so the table starts without rows.
    m_model->setBundle(&m_bundle, currency());
    m_table = new QTableView(preview);
    m_table->setModel(m_model);
    styleDataTable(m_table, 48);
    m_table->setItemDelegateForColumn(ImportPreviewModel::PillColumn, new CustomerPillDelegate(m_table));
    // This sets the mode of all columns, so the stretch for the name column has to come after it
    // or it would be overwritten.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(ImportPreviewModel::NameColumn, QHeaderView::Stretch);
    // Fitting columns to their contents looks at a sample of rows only, so a
    // long preview opens at once.
    m_table->horizontalHeader()->setResizeContentsPrecision(200);
    previewColumn->addWidget(m_table, 1);
    outer->addWidget(preview, 1);

    // The export buttons have a line of their own: beside Close and Import
    // their captions would not all fit.
    m_exportRow = new QHBoxLayout;
    m_exportRow->setSpacing(10);
    // The stretch goes in first and addExportButtons inserts in front of it, which puts the export
    // buttons at the left.
    m_exportRow->addStretch(1);
    outer->addLayout(m_exportRow);
    m_actions = new QHBoxLayout;
    m_actions->setSpacing(10);
    // Here the buttons are added after the stretch, so Close and Import end up at the right.
    m_actions->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    m_actions->addWidget(close);
    m_import = actionButton(QStringLiteral("  Import into Solvanta Desk"), 0xF00C, QStringLiteral("#FFFFFF"), 14, this);
    m_import->setObjectName(QStringLiteral("AccentBtn"));
    // Stays off until refreshPreviewTable has planned an import with something to write.
    m_import->setEnabled(false);
    if (!mayImportProducts()) m_import->setToolTip(QStringLiteral("Your current role has read-only access"));
    connect(m_import, &QPushButton::clicked, this, &QuickBooksImportDialog::commitImport);
    m_actions->addWidget(m_import);
    outer->addLayout(m_actions);
    // Comes after m_exportRow has been made, since the buttons are inserted into it.
    addExportButtons();

    // An operator with the catalogue's right but not the import right
    // imports products only: the other categories cannot be chosen.
    if (!mayImportBooks() && mayImportProducts()) {
        // Unchecking fires the toggled handler, which hides the category in the model and
        // refreshes the status and Import button. The loop therefore stands after everything the
        // handler uses.
        for (QCheckBox *check : {m_accounts, m_customers, m_suppliers, m_transactions}) {
            check->setChecked(false);
            check->setEnabled(false);
            check->setToolTip(QStringLiteral("Your current role may import products only"));
        }
    }
}

QuickBooksImportDialog::~QuickBooksImportDialog()
{
    // Blocks until the parsing is over. The handler for the finished signal is queued to this
    // dialog, so it does not run during the wait and is dropped with the dialog.
    if (m_reader) m_reader->wait();
    // The bundle goes before the widgets: the view must not read it while
    // the dialog takes itself down.
    m_model->setBundle(nullptr, QString());
}

// Read from the vault at each call, so a changed profile counts at the next reading or preview. A
// base currency that is empty or just spaces gives KES.
QString QuickBooksImportDialog::currency() const
{
    const QString c = m_vault->loadTenantProfile().base_currency.trimmed();
    return c.isEmpty() ? QStringLiteral("KES") : c;
}

// Viewing rights are not enough here: the accounting right has to be at full access.
bool QuickBooksImportDialog::mayImportBooks() const
{
    return permissionLevel(m_vault->currentPermissions(), QStringLiteral("accounting.quickbooks")) >= FullAccess;
}

// The right to import the books includes products; the catalogue right alone gives products and
// nothing else, which the constructor reflects in the category boxes.
bool QuickBooksImportDialog::mayImportProducts() const
{
    return mayImportBooks() ||
           permissionLevel(m_vault->currentPermissions(), QStringLiteral("inventory.categories")) >= FullAccess;
}

void QuickBooksImportDialog::browseQuickBooksFiles()
{
    const QString caption = QStringLiteral("Select QuickBooks (.IIF / .QBO / .CSV) or Microsoft Excel (.XLSX / .XLS) Files");
    const QString filter = QStringLiteral("QuickBooks & Excel Files (*.xlsx *.XLSX *.xls *.XLS *.iif *.IIF *.csv *.CSV "
                                          "*.tsv *.qbo *.QBO *.ofx *.OFX *.json *.xml);;All Files (*)");
    const QStringList paths = filesChooser() ? filesChooser()(this, caption, filter)
                                             : chooseOpenFiles(this, caption, QString(), filter);
    // A cancelled dialog leaves the present preview as it was.
    if (paths.isEmpty()) return;
    readFiles(paths);
}

// Parses the files on a new thread and hands the result back to the window's thread through the
// finished signal. A call during a running reading is ignored.
void QuickBooksImportDialog::readFiles(const QStringList &paths)
{
    if (m_reader) return; // one reading at a time
    // Shared by the worker and the finished handler. The worker fills it and the handler empties
    // it after the thread's function has returned, so the two do not use it at the same time and
    // no lock is needed.
    auto result = std::make_shared<AccountingImportBundle>();
    // Currency and statement target are taken here, on the window's thread, because the worker
    // must not read the vault or the combo box. A target chosen later does not change how these
    // files are parsed.
    const QString cur = currency();
    const QString bank = m_target->currentData().toString();
    m_status->setText(QStringLiteral("Reading %1 file(s)\u2026").arg(paths.size()));
    m_status->setStyleSheet(QString::fromLatin1(kStatusStyle));
    // The old records stay in the preview while the new ones are read, so Import is switched off
    // to keep them from being written meanwhile.
    m_import->setEnabled(false);
    QThread *thread = QThread::create([result, paths, cur, bank]() {
        *result = parseAccountingImportFiles(paths, cur, bank);
    });
    thread->setParent(this); // the destructor waits for it before children go
    m_reader = thread;
    connect(thread, &QThread::finished, this, [this, thread, result]() {
        thread->deleteLater();
        // Cleared before showBundle: refreshPreviewTable keeps Import disabled as long as a reader
        // is set, and nothing would enable it afterwards.
        m_reader = nullptr;
        showBundle(std::move(*result));
    });
    thread->start();
}

// Parsed directly on the window's thread, as the text is short and needs no file. It does nothing
// during a reading, whose result would replace the sample.
void QuickBooksImportDialog::loadSampleBatch()
{
    if (m_reader) return;
    AccountingImportBundle sample;
    sample.sourceFiles = {QStringLiteral("Sample_QuickBooks_Desktop.iif"), QStringLiteral("Sample_QBO_Online_Export.csv")};
    parseAccountingImportText(sampleBatchText(), QStringLiteral("Sample_QuickBooks_Desktop.iif"), currency(),
                              QStringLiteral("1010"), sample);
    showBundle(std::move(sample));
}

// Replaces the records on show. The status for an empty bundle is chosen here, and
// refreshPreviewTable at the end writes it for a bundle with records.
void QuickBooksImportDialog::showBundle(AccountingImportBundle bundle)
{
    m_bundle = std::move(bundle);
    // The address is the same as before, but the row list was built for the old records and has to
    // be made again.
    m_model->setBundle(&m_bundle, currency());
    // refreshPreviewTable leaves early for an empty bundle, so the status text set in this block
    // is the one that stays.
    if (m_bundle.isEmpty()) {
        // Files were chosen: saying none were would hide the problems listed below.
        if (!m_bundle.errors.isEmpty()) {
            m_status->setStyleSheet(QString::fromLatin1(kFailureStyle));
            m_status->setText(QStringLiteral("Nothing could be read from the chosen file(s)"));
        } else if (!m_bundle.sourceFiles.isEmpty()) {
            m_status->setText(QStringLiteral("No records found in %1").arg(m_bundle.sourceFiles.join(QStringLiteral(", "))));
        } else {
            m_status->setText(QString::fromUtf8(kNoFilesText));
        }
    }
    m_errors->clear();
    // Added before the height is worked out, which takes the size of the first row and so needs
    // one to exist.
    m_errors->addItems(m_bundle.errors);
    m_errors->setVisible(!m_bundle.errors.isEmpty());
    // With rows 18 high and a frame of 1, two problems give 2 * 18 + 2 + 6 = 44, and nine give 4 *
    // 18 + 2 + 6 = 80 with a scroll bar for the rest.
    if (!m_bundle.errors.isEmpty()) // as high as four lines at most; the rest scroll
        m_errors->setFixedHeight(std::min<int>(m_bundle.errors.size(), 4) * m_errors->sizeHintForRow(0) +
                                 2 * m_errors->frameWidth() + 6);
    // A file read with problems is refused whole when imported (its books
    // would not be the books it holds), so nothing of it is offered.
    m_errorsTitle->setText(
        QStringLiteral("%1 problem(s) found while reading \u2014 nothing can be imported until they are fixed:")
            .arg(m_bundle.errors.size()));
    m_errorsTitle->setVisible(!m_bundle.errors.isEmpty());
    refreshPreviewTable();
}

// Brings the captions, the status line and the Import button in step with the bundle and the
// checked boxes. It runs after a new bundle and after each toggle, and ends at the first case that
// fits: no records, problems while reading, a plan that was refused, or a plan with its count.
void QuickBooksImportDialog::refreshPreviewTable()
{
    // The captions count what the bundle holds, whether or not the category is checked.
    m_accounts->setText(QStringLiteral("Accounts (%1)").arg(m_bundle.accounts.size()));
    m_customers->setText(QStringLiteral("Customers (%1)").arg(m_bundle.customers.size()));
    m_suppliers->setText(QStringLiteral("Suppliers (%1)").arg(m_bundle.vendors.size()));
    m_products->setText(QStringLiteral("Products (%1)").arg(m_bundle.items.size()));
    m_transactions->setText(QStringLiteral("Transactions (%1)").arg(m_bundle.transactionCount()));
    const bool refused = !m_bundle.errors.isEmpty();
    if (m_bundle.isEmpty()) {
        m_import->setEnabled(false);
        return;
    }
    const QString detected = m_bundle.sourceKinds.join(QStringLiteral(" + "));
    const QString files = m_bundle.sourceFiles.join(QStringLiteral(", "));
    if (refused) {
        // Problems switch Import off before any planning. The number shown is the table's row
        // count, so unchecked categories are left out: 10 accounts and 5 customers with Customers
        // unchecked read as 10.
        m_import->setEnabled(false);
        m_status->setStyleSheet(QString::fromLatin1(kFailureStyle));
        m_status->setText(QStringLiteral("Detected %1  \u2022  %2 record(s) read from %3; the file cannot be imported "
                                         "as it is")
                              .arg(detected)
                              .arg(m_model->rowCount())
                              .arg(files));
        return;
    }
    // The count is the import's own, worked out without writing: rows it
    // skips or finds in the books already are not offered as ready.
    AccountingImportOptions plan = chosenOptions();
    // Makes this a count without writing. The options otherwise equal those of the real import, so
    // the number follows the same boxes and target.
    plan.planOnly = true;
    AccountingImportSummary planned;
    QString why;
    const bool planOk = m_vault->commitAccountingImport(m_bundle, plan, &planned, &why);
    // Needs an accepted plan, at least one record to write, the right to import and no reading
    // under way. A file whose chosen rows add nothing new therefore leaves the button off.
    m_import->setEnabled(planOk && planned.total() > 0 && mayImportProducts() && !m_reader);
    m_status->setStyleSheet(QString::fromLatin1(planOk ? kStatusStyle : kFailureStyle));
    if (!planOk) {
        // The three texts go in with one call, which fills the markers in a single pass; a file
        // name containing "%3" is left as it is.
        m_status->setText(QStringLiteral("Detected %1 in %2: %3").arg(detected, files, why));
        return;
    }
    // The file names are filled in last, so a percent sign with a digit in one of them is not
    // taken for a marker.
    QString text = QStringLiteral("Detected %1  \u2022  %2 record(s) ready to import from %3")
                       .arg(detected)
                       .arg(planned.total())
                       .arg(files);
    if (planned.alreadyImported > 0)
        text += QStringLiteral("  \u2022  %1 already in the books").arg(planned.alreadyImported);
    m_status->setText(text);
}

// Used for both the plan and the import, so what was counted and what is written rest on the same
// choices.
AccountingImportOptions QuickBooksImportDialog::chosenOptions() const
{
    AccountingImportOptions options;
    options.importAccounts = m_accounts->isChecked();
    options.importCustomers = m_customers->isChecked();
    options.importVendors = m_suppliers->isChecked();
    options.importItems = m_products->isChecked();
    options.importTransactions = m_transactions->isChecked();
    options.bankAccountCode = m_target->currentData().toString();
    return options;
}

// Moves the records into a job, waits with a progress dialog until the writing has ended, then
// takes them back and reports. On refusal, failure or cancelling, the studio stays open; on
// success it closes as accepted.
void QuickBooksImportDialog::commitImport()
{
    // The right is read again now: the operator may have changed since the
    // dialog opened.
    if (!mayImportProducts()) {
        m_import->setEnabled(false);
        showToast(this, QStringLiteral("Import Refused"), QStringLiteral("Your current role has read-only access"), true);
        return;
    }
    // Written beside the window, in one transaction; the till is held
    // meanwhile and says why. The job keeps the records while the worker
    // writes them, and the preview shows them there.
    AccountingImportOptions options = chosenOptions();
    // Shared ownership, because the worker may still need the job when this function or the dialog
    // is gone.
    auto job = std::make_shared<AccountingImportJob>();
    job->bundle = std::move(m_bundle);
    // Follows the move at once, since the rows would otherwise point into a bundle that was just
    // emptied. Moving keeps the order of the records, so the row list stays valid and no reset is
    // needed.
    m_model->followMovedBundle(&job->bundle);
    options.besideTheTill = job;
    // The preview's rows and columns keep their sizes while the records are
    // written: fitted to their contents again when the studio is laid out
    // anew (as the progress shows over it), every row of a long preview
    // would be measured on the window's thread.
    QHeaderView *const columns = m_table->horizontalHeader();
    QHeaderView *const rows = m_table->verticalHeader(); // every row alike
    // Remembers which columns were fitted to their contents, so that just those get the mode back
    // and the stretched name column is left alone.
    QList<int> fitted;
    for (int c = 0; c < columns->count(); ++c)
        if (columns->sectionResizeMode(c) == QHeaderView::ResizeToContents) fitted << c;
    // The mode is read from the first row, which exists only if the table has rows; an empty table
    // falls back to fitting the contents.
    const QHeaderView::ResizeMode rowsFit =
        rows->count() > 0 ? rows->sectionResizeMode(0) : QHeaderView::ResizeToContents;
    for (int c : std::as_const(fitted)) columns->setSectionResizeMode(c, QHeaderView::Interactive);
    rows->setSectionResizeMode(QHeaderView::Interactive);
    // Waiting runs an event loop in which the dialog can be destroyed, so this pointer tells
    // afterwards whether members may be used.
    QPointer<QuickBooksImportDialog> self(this);
    QString error;
    ImportUnderWayLook look;
    look.objectName = QStringLiteral("BooksImportWriting");
    look.title = QStringLiteral("Importing the books");
    look.what = QStringLiteral("the books of %1").arg(job->bundle.sourceFiles.join(QStringLiteral(", ")));
    // Blocks this window while the records are out of m_bundle, so no box can be toggled and no
    // other file loaded over them.
    look.modal = true;
    const bool started = waitForImportUnderWay(this, m_vault, job, look, [&](std::function<void()> ended) {
        // Set before the import is started, so that an end reported during the call itself is not
        // missed; waitForImportUnderWay then skips its wait.
        job->whenEnded = std::move(ended);
        // No summary is asked for here: counts, error and outcome are read from the job after the
        // wait. The returned value says just whether the import started.
        return m_vault->commitAccountingImport(job->bundle, options, nullptr, &error);
    });
    // The callback refers to local variables of waitForImportUnderWay, which has returned, so it
    // must not be left in the job. This is done before the check below because the job can outlive
    // the dialog.
    job->whenEnded = nullptr;
    if (!self) return;
    // The records come home whatever the outcome, and the model is pointed back at them before the
    // job can go. After a failure the preview thus still shows them.
    m_bundle = std::move(job->bundle);
    m_model->followMovedBundle(&m_bundle);
    // The content modes return after the records are back, since fitting the columns makes the
    // view read the cells.
    for (int c : std::as_const(fitted)) columns->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    rows->setSectionResizeMode(rowsFit);
    // A refused start has already put its reason into error; an import that started leaves it in
    // the job instead.
    if (started && !job->imported) error = job->error;
    if (!started || !job->imported) {
        m_status->setStyleSheet(QString::fromLatin1(kFailureStyle));
        m_status->setText(error);
        // Cancelling was the operator's choice, so its toast is not marked as an error; a failure
        // is.
        if (job->cancelled)
            showToast(this, QStringLiteral("Import Cancelled"), error, false);
        else
            showToast(this, QStringLiteral("Import Failed"), error, true);
        return;
    }
    const AccountingImportSummary summary = job->summary;
    // Stored before the hook and before accept(), so the counts are in place when either leads to
    // other code.
    m_summary = summary;
    // Optional, and reached after a successful import only.
    if (m_pushAfterImport) m_pushAfterImport();
    QString message = QStringLiteral("Accounts: %1 \u00B7 Customers: %2 \u00B7 Suppliers: %3 \u00B7 Products: %4 \u00B7 "
                                     "Docs/Bills: %5")
                          .arg(summary.accounts)
                          .arg(summary.customers)
                          .arg(summary.vendors)
                          .arg(summary.items)
                          .arg(summary.documents + summary.bills + summary.journals);
    if (summary.alreadyImported > 0)
        message += QStringLiteral(" \u00B7 Already in the books: %1").arg(summary.alreadyImported);
    if (summary.sellersUnclear > 0)
        message += QStringLiteral(" \u00B7 Seller not set on %1: more than one staff member has the name the file "
                                  "gives, which is kept on the document")
                       .arg(summary.sellersUnclear);
    // Shown over the parent where there is one, because accept() closes this dialog and a toast on
    // it would go too.
    showToast(parentWidget() ? parentWidget() : this,
              QStringLiteral("QuickBooks Import Complete (%1 records)").arg(summary.total()), message, false);
    accept();
}

// A small batch of tab-separated lines in which a line starting with "!" names the columns for the
// lines with the same first word. The amounts agree and each transaction sums to zero: 2 * 2450 =
// 4900, plus 16% VAT of 784, is the invoice's 5684; 100 * 720 = 72000, plus 11520, is the bill's
// 83520. Changing one figure means changing those that go with it.
QString QuickBooksImportDialog::sampleBatchText()
{
    const QStringList lines{
        QStringLiteral("!ACCNT\tNAME\tACCNTTYPE\tDESC\tACCNUM\tOBAMOUNT"),
        QStringLiteral("ACCNT\tEquity Bank Current Account\tBANK\tMain business bank account\t1015\t245000.00"),
        QStringLiteral("ACCNT\tShop Rent Expense\tEXP\tMonthly shop rent\t6010\t0.00"),
        QStringLiteral("!CUST\tNAME\tCOMPANYNAME\tPHONE1\tEMAIL\tRESALENUM"),
        QStringLiteral("CUST\tAmani Wanjiru\tAmani Hardware Ltd\t+254 711 204 118\taccounts@amanihardware.example\tP051234567A"),
        QStringLiteral("CUST\tJoseph Otieno\t\t+254 722 390 455\tjotieno@example.com\t"),
        QStringLiteral("!VEND\tNAME\tPRINTAS\tCONT1\tPHONE1\tEMAIL\tTAXID\tTERMS\tOBAMOUNT"),
        QStringLiteral("VEND\tRift Valley Wholesalers\tRift Valley Wholesalers Ltd\tGrace Chebet\t+254 733 118 902\t"
                       "orders@riftwholesale.example\tP052345678B\tNet 30\t0.00"),
        QStringLiteral("!INVITEM\tNAME\tINVITEMTYPE\tDESC\tPRICE\tCOST\tQNTY\tREORDERPT\tTAXABLE"),
        QStringLiteral("INVITEM\tCEM-50KG\tINVENTORY\tBamburi Cement 50kg\t850.00\t720.00\t120\t20\tY"),
        QStringLiteral("INVITEM\tPAINT-4L\tINVENTORY\tCrown Emulsion Paint 4L\t2450.00\t1980.00\t36\t6\tY"),
        QStringLiteral("!TRNS\tTRNSTYPE\tDATE\tACCNT\tNAME\tAMOUNT\tDOCNUM\tMEMO"),
        QStringLiteral("!SPL\tTRNSTYPE\tDATE\tACCNT\tNAME\tAMOUNT\tMEMO\tINVITEM\tQNTY\tPRICE"),
        QStringLiteral("!ENDTRNS"),
        QStringLiteral("TRNS\tINVOICE\t11/04/2026\tAccounts Receivable\tAmani Hardware Ltd\t5684.00\tQB-INV-2041\t"
                       "Paint for site works"),
        QStringLiteral("SPL\tINVOICE\t11/04/2026\tProduct & Retail Sales Revenue\tAmani Hardware Ltd\t-4900.00\t"
                       "Crown Emulsion Paint 4L\tPAINT-4L\t-2\t2450.00"),
        QStringLiteral("SPL\tINVOICE\t11/04/2026\tVAT / Sales Tax Payable\t\t-784.00\tVAT 16%\t\t\t"),
        QStringLiteral("ENDTRNS"),
        QStringLiteral("TRNS\tBILL\t11/06/2026\tAccounts Payable\tRift Valley Wholesalers Ltd\t-83520.00\tRV-88213\t"
                       "Cement restock"),
        QStringLiteral("SPL\tBILL\t11/06/2026\tCost of Goods Sold (Purchases)\tRift Valley Wholesalers Ltd\t72000.00\t"
                       "Bamburi Cement 50kg x 100\tCEM-50KG\t100\t720.00"),
        QStringLiteral("SPL\tBILL\t11/06/2026\tVAT / Sales Tax Payable\t\t11520.00\tInput VAT\t\t\t"),
        QStringLiteral("ENDTRNS"),
    };
    // The last line gets its own line end as well, which join() puts only between lines.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace solvanta
