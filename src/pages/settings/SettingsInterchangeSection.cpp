// QuickBooks and Excel: the books' exchange settings, the migration studio,
// the sync-folder import and the three exports (Excel workbook, QuickBooks
// Desktop IIF, QuickBooks Online CSV pack). The import says what it found
// and asks before it commits; a file whose content was imported before is
// skipped and named, so a folder imported twice does not double the books.
#include "pages/settings/SettingsPage.h"

#include "data/VaultDatabase.h"
#include "data/interchange/AccountingImportJob.h"
#include "pages/interchange/BooksExportRun.h"
#include "pages/interchange/ImportUnderWayDialog.h"
#include "pages/interchange/QuickBooksImportDialog.h"
#include "pages/settings/SettingsCards.h"
#include "records/AccountingImport.h"
#include "records/access/Permissions.h"
#include "services/interchange/AccountingExport.h"
#include "services/interchange/AccountingImportReaders.h"
#include "uikit/BackgroundTask.h"
#include "uikit/FlowQuestions.h"
#include "uikit/FormWidgets.h"
#include "uikit/Glyphs.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/SharedWidgets.h"
#include "vault/WriteScope.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTime>
#include <QVBoxLayout>

#include <algorithm>

namespace solvanta {

namespace {

// The vault setting under this key holds a JSON array of hex SHA-256 strings, one for each
// imported file. onImportAccountingFilesClicked reads it to tell new files from known ones and
// hands the longer list to the commit. Changing the key would make files imported earlier count as
// new.
const QString kImportedHashesKey = QStringLiteral("qb_imported_file_hashes");

// A writer of one file, whose success toast names the file.
std::function<bool(const AccountingBooks &, const QString &, QString *, const ExportGoOn &, QString *)>
toFile(bool (*write)(const AccountingBooks &, const QString &, QString *, const ExportGoOn &))
{
    // Adapts a plain write function to the shape exportBooks takes, which has an extra text for
    // the success toast. The function pointer is captured by value, so the returned writer stays
    // usable after toFile returns. The path is put into done before the write starts, which does
    // no harm on failure because exportBooks shows done only after a completed write.
    return [write](const AccountingBooks &books, const QString &path, QString *error, const ExportGoOn &goOn,
                   QString *done) {
        *done = path;
        return write(books, path, error, goOn);
    };
}

// The button belongs to parent, so callers need not delete it. The texts passed in start with two
// spaces to keep a gap between the glyph and the words.
QPushButton *booksButton(QWidget *parent, const QString &text, int glyph, const QColor &color)
{
    auto *button = new QPushButton(text, parent);
    button->setIcon(glyphIcon(glyph, color, 13));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// A set picker takes the place of the three file dialogs in pickFiles, so the flows can run with
// no dialog on screen. Passing an empty function brings the dialogs back.
void SettingsPage::setInterchangeFilePicker(InterchangeFilePicker picker)
{
    m_filePicker = std::move(picker);
}

// All three kinds of choice come back as a list, so callers treat them alike: an empty list means
// the user chose nothing. Folder and SaveFile give at most one entry when the dialogs are used.
QStringList SettingsPage::pickFiles(InterchangePick kind, const QString &caption, const QString &start,
                                    const QString &filter)
{
    // The picker's answer is returned as it is and the filter is not passed to it. It may
    // therefore hold an empty string, which is why callers that want one path also test
    // first().isEmpty().
    if (m_filePicker) return m_filePicker(kind, caption, start);
    switch (kind) {
    case InterchangePick::Folder: {
        const QString folder = chooseFolder(this, caption, start, QStringLiteral("books"));
        return folder.isEmpty() ? QStringList() : QStringList{folder};
    }
    case InterchangePick::SaveFile: {
        const QString file = chooseSaveFile(this, caption, start, filter);
        return file.isEmpty() ? QStringList() : QStringList{file};
    }
    case InterchangePick::OpenFiles:
        return chooseOpenFiles(this, caption, start, filter);
    }
    // Reached only when kind holds a value outside the three cases above; it then reads as a
    // cancelled choice.
    return {};
}

// Builds the card and keeps its input widgets as members, because writeInterchangeSettings,
// exportBooks and the import read them later without a null check. This must therefore run before
// any of those. The subtitle label is kept as well, since a completed import writes its result
// there.
void SettingsPage::buildInterchangeCard(QWidget *content, QGridLayout *grid)
{
    const bool open = m_vault && m_vault->isOpen();
    // With no open vault the fallback is used, so the card can be built before the books are
    // unlocked. Keys and fallbacks are read as Latin-1, so they must stay plain ASCII literals.
    const auto stored = [&](const char *key, const char *fallback) {
        return open ? m_vault->readSecureValue(QString::fromLatin1(key), QString::fromLatin1(fallback))
                    : QString::fromLatin1(fallback);
    };
    QVBoxLayout *layout = nullptr;
    QFrame *card = titledSettingsCard(
        content, 0xF021, QStringLiteral("#059669"),
        QStringLiteral("QuickBooks Online, QuickBooks Desktop & Microsoft Excel Integration"),
        QStringLiteral("Connect QuickBooks Online (Cloud API v3), QuickBooks Desktop (Offline .IIF Watch Folder), or "
                       "import/export Excel (.XLSX / .XLS / .CSV) workbooks"),
        QMargins(22, 18, 22, 18), 12, &layout, &m_booksSubtitle);

    m_qbMode = new QComboBox(card);
    // The entries are long. Sizing by a minimum of 28 characters rather than by the longest entry
    // keeps the combo box from forcing the whole settings page wider.
    m_qbMode->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_qbMode->setMinimumContentsLength(28);
    m_qbMode->addItem(QStringLiteral("Hybrid — QuickBooks Online API + Offline Desktop (.IIF) + Excel (.XLSX)"),
                      QStringLiteral("hybrid"));
    m_qbMode->addItem(QStringLiteral("QuickBooks Online (Intuit Cloud API v3 + QBO CSV / JSON)"),
                      QStringLiteral("qbo_online"));
    m_qbMode->addItem(QStringLiteral("QuickBooks Desktop Offline (Pro / Premier / Enterprise .IIF Sync)"),
                      QStringLiteral("qb_desktop"));
    m_qbMode->addItem(QStringLiteral("Microsoft Excel Workbook Sync (.XLSX / .XLS / .CSV)"), QStringLiteral("excel_sync"));
    // findData returns -1 for a stored mode that is not in the list, and max turns that into 0,
    // the hybrid entry. A stored "qb_desktop" gives index 2. The second argument of each addItem
    // is what gets stored, so those strings must not change with the visible wording.
    m_qbMode->setCurrentIndex(std::max(0, m_qbMode->findData(stored("qb_integration_mode", "hybrid"))));
    m_qbRealm = new QLineEdit(stored("qb_realm_id", ""), card);
    m_qbRealm->setPlaceholderText(QStringLiteral("Intuit QBO Company / Realm ID (e.g. 9130354992101)"));
    addLineEditGlyph(m_qbRealm, 0xF1AD, QColor(0x64, 0x74, 0x8B));
    m_qbToken = new QLineEdit(stored("qb_access_token", ""), card);
    // Password mode hides the characters on screen only; text() still returns the real token when
    // the settings are written.
    m_qbToken->setEchoMode(QLineEdit::Password);
    m_qbToken->setPlaceholderText(
        QStringLiteral("QBO OAuth2 Bearer Token or Client Secret (optional for offline .IIF/.XLSX)"));
    addLineEditGlyph(m_qbToken, 0xF084, QColor(0x64, 0x74, 0x8B));
    m_qbFolder = new QLineEdit(stored("qb_watch_folder", ""), card);
    m_qbFolder->setPlaceholderText(QStringLiteral("Offline QuickBooks / Excel Sync Folder (for .IIF, .XLSX, .CSV)"));
    addLineEditGlyph(m_qbFolder, 0xF07C, QColor(0x64, 0x74, 0x8B));
    m_qbBrowse = new QPushButton(QStringLiteral("Browse..."), card);
    auto *folderRow = new QHBoxLayout;
    folderRow->setSpacing(6);
    folderRow->addWidget(m_qbFolder, 1);
    folderRow->addWidget(m_qbBrowse);
    m_qbAutoExport =
        new ModernToggle(QStringLiteral("Auto-export QuickBooks (.IIF) & Excel (.XLSX) on Z-Report closure"), card);
    // Only the exact lower-case text "true" switches this on, matching what
    // writeInterchangeSettings stores. A setting that was never written counts as on.
    m_qbAutoExport->setChecked(stored("qb_auto_export_zreport", "true") == QLatin1String("true"));
    auto *form = new QFormLayout;
    form->setSpacing(10);
    form->addRow(QStringLiteral("Integration Mode:"), m_qbMode);
    form->addRow(QStringLiteral("QBO Company / Realm ID:"), m_qbRealm);
    form->addRow(QStringLiteral("QBO Cloud Access Token:"), m_qbToken);
    form->addRow(QStringLiteral("Offline Sync Folder:"), folderRow);
    // The row holds the field and its button; the label names the field.
    if (auto *label = qobject_cast<QLabel *>(form->labelForField(folderRow))) label->setBuddy(m_qbFolder);
    form->addRow(QStringLiteral("Automated Books Backup:"), m_qbAutoExport);
    layout->addLayout(form);

    auto *buttons = new QGridLayout;
    buttons->setHorizontalSpacing(10);
    buttons->setVerticalSpacing(8);
    // The doubled ampersand shows as a single one; a lone ampersand in button text would mark a
    // keyboard shortcut instead.
    m_qbStudio = booksButton(card, QStringLiteral("  QuickBooks && Excel Migration Studio"), 0xF021, Qt::white);
    m_qbStudio->setObjectName(QStringLiteral("PrimaryBtn"));
    m_qbImport = booksButton(card, QStringLiteral("  Import from Sync Folder / File (.XLSX / .IIF)"), 0xF07C,
                             QColor(0x05, 0x96, 0x69));
    m_qbExportXlsx =
        booksButton(card, QStringLiteral("  Export Full Books to Excel (.XLSX)"), 0xF00B, QColor(0x02, 0x84, 0xC7));
    m_qbExportIif =
        booksButton(card, QStringLiteral("  Export QuickBooks Desktop (.IIF)"), 0xF019, QColor(0x4F, 0x46, 0xE5));
    buttons->addWidget(m_qbStudio, 0, 0);
    buttons->addWidget(m_qbImport, 0, 1);
    buttons->addWidget(m_qbExportXlsx, 1, 0);
    m_qbExportCsvPack = booksButton(card, QStringLiteral("  Export QuickBooks Online (.CSV Pack)"), 0xF6DD,
                                    QColor(0x05, 0x96, 0x69));
    buttons->addWidget(m_qbExportIif, 1, 1);
    buttons->addWidget(m_qbExportCsvPack, 2, 0, 1, 2);
    layout->addLayout(buttons);
    grid->addWidget(card, 4, 0, 1, 2);

    // The chosen folder goes into the field and nothing is stored here. A cancelled dialog leaves
    // the old text in place.
    connect(m_qbBrowse, &QPushButton::clicked, this, [this] {
        const QStringList folder =
            pickFiles(InterchangePick::Folder,
                      QStringLiteral("Select Offline QuickBooks (.IIF) & Excel (.XLSX) Auto-Sync Folder"),
                      m_qbFolder->text(), QString());
        if (!folder.isEmpty() && !folder.first().isEmpty()) m_qbFolder->setText(folder.first());
    });
    // The settings are saved before the dialog opens, so edits still sitting in the fields are not
    // left behind while the studio works on the vault.
    connect(m_qbStudio, &QPushButton::clicked, this, [this] {
        saveBusinessAndAppSettings();
        QuickBooksImportDialog dialog(m_vault, this);
        questions().runDialog(&dialog);
    });
    connect(m_qbImport, &QPushButton::clicked, this, &SettingsPage::onImportAccountingFilesClicked);
    connect(m_qbExportXlsx, &QPushButton::clicked, this, [this] {
        exportBooks(QStringLiteral("Solvanta_Desk_Books.xlsx"),
                    QStringLiteral("Export Full Books to Microsoft Excel (.XLSX)"),
                    QStringLiteral("Microsoft Excel Workbook (*.xlsx)"), QStringLiteral("Exported to Excel (.XLSX)"),
                    QStringLiteral("Excel Export Failed"), toFile(&writeAccountingWorkbookXlsx));
    });
    connect(m_qbExportIif, &QPushButton::clicked, this, [this] {
        exportBooks(QStringLiteral("Solvanta_Desk_QuickBooks.iif"), QStringLiteral("Export to QuickBooks Desktop (.IIF)"),
                    QStringLiteral("QuickBooks Desktop IIF (*.iif)"), QStringLiteral("Exported QuickBooks Desktop (.IIF)"),
                    QStringLiteral("IIF Export Failed"), toFile(&writeAccountingIif));
    });
    // The empty file name tells exportBooks to ask for a folder instead of a file, so no filter is
    // needed. The writer is spelled out here because the pack makes several files and its toast
    // gives their number and the folder, not one path.
    connect(m_qbExportCsvPack, &QPushButton::clicked, this, [this] {
        exportBooks(QString(), QStringLiteral("Select Folder for QuickBooks Online (.CSV) Bundle"), QString(),
                    QStringLiteral("Exported QuickBooks Online CSV Pack"), QStringLiteral("CSV Pack Export Failed"),
                    [](const AccountingBooks &books, const QString &folder, QString *error, const ExportGoOn &goOn,
                       QString *done) {
                        QStringList written;
                        // done is filled only after a successful write, since written holds the
                        // full list of sheets only then.
                        if (!writeAccountingCsvPack(books, folder, &written, error, goOn)) return false;
                        *done = QStringLiteral("Wrote %1 QBO CSV sheets to %2").arg(written.size()).arg(folder);
                        return true;
                    });
    });
}

// Writes the card's fields through the caller's scope. The && chain stops at the first write that
// fails and returns false, so the later settings are then not attempted and the caller must treat
// the whole save as failed. Text fields are trimmed, so a pasted token or path loses stray blanks
// at its ends.
bool SettingsPage::writeInterchangeSettings(WriteScope &scope)
{
    return scope.writeSetting(QStringLiteral("qb_integration_mode"), m_qbMode->currentData().toString()) &&
           scope.writeSetting(QStringLiteral("qb_realm_id"), m_qbRealm->text().trimmed()) &&
           scope.writeSetting(QStringLiteral("qb_access_token"), m_qbToken->text().trimmed()) &&
           scope.writeSetting(QStringLiteral("qb_watch_folder"), m_qbFolder->text().trimmed()) &&
           scope.writeSetting(QStringLiteral("qb_auto_export_zreport"),
                              m_qbAutoExport->isChecked() ? QStringLiteral("true") : QStringLiteral("false"));
}

// Shared path of the three exports: check the right, save the settings, ask for the target, write
// behind a progress dialog, then report. The writer alone differs in what it produces. An empty
// fileName means the target is a folder.
void SettingsPage::exportBooks(const QString &fileName, const QString &caption, const QString &filter,
                               const QString &doneTitle, const QString &failTitle, const BooksFileWriter &writer)
{
    if (!m_vault || !m_vault->isOpen()) return;
    // Exporting needs level 1 or higher, while importing asks for exactly 2, because an export
    // only reads the books.
    if (level(QStringLiteral("accounting.quickbooks")) < 1) {
        reportBooks(false, QStringLiteral("Not allowed"),
                    QStringLiteral("Exporting the books needs access to QuickBooks & Excel in Accounting."));
        return;
    }
    saveBusinessAndAppSettings();
    const QString folder = m_qbFolder->text().trimmed();
    const bool toFolder = fileName.isEmpty();
    // The sync folder is used as a starting point only if it exists. With an existing /books and
    // the file name a.xlsx the dialog suggests /books/a.xlsx; without the folder it suggests just
    // a.xlsx, and a folder export then starts from an empty path.
    const bool folderKnown = !folder.isEmpty() && QDir(folder).exists();
    const QString suggested = toFolder ? (folderKnown ? folder : QString())
                                       : (folderKnown ? QDir(folder).filePath(fileName) : fileName);
    const QStringList chosen =
        pickFiles(toFolder ? InterchangePick::Folder : InterchangePick::SaveFile, caption, suggested, filter);
    if (chosen.isEmpty() || chosen.first().isEmpty()) return;
    const QString path = chosen.first();
    QString error;
    QString done;
    // The page can be destroyed while the export is under way, because events are still handled
    // behind the progress dialog. The guarded pointer turns null in that case and is tested before
    // any member is touched again.
    QPointer<SettingsPage> self(this);
    const BooksExportEnd end = exportBooksWithProgress(
        this, *m_vault,
        [&](const AccountingBooks &books, QString *why, const ExportGoOn &goOn) {
            // path and done are locals captured by reference. The writer fills done during the
            // call, and it is read below once the export has ended.
            return writer(books, path, why, goOn, &done);
        },
        &error);
    if (!self || end == BooksExportEnd::Cancelled) return; // cancelled: nothing was written
    if (end == BooksExportEnd::Written)
        reportBooks(true, doneTitle, done);
    else
        reportBooks(false, failTitle, error);
}

// Each outcome reported here is also kept as "title: text" in m_lastBooksResult, so it can be read
// after the toast has gone. The toast's last argument marks an error, hence the negation.
void SettingsPage::reportBooks(bool ok, const QString &title, const QString &text)
{
    m_lastBooksResult = title + QStringLiteral(": ") + text;
    showToast(this, title, text, !ok);
}

// Runs in steps that can each end the import: check the right, collect the files, drop those
// already known, parse the rest, ask, commit, report. Nothing is imported before the user says
// yes. The hash list is updated along with the records, so an import stopped earlier leaves its
// files free to be tried again.
void SettingsPage::onImportAccountingFilesClicked()
{
    if (!m_vault || !m_vault->isOpen()) return;
    // Importing changes the books, so it takes level 2; a user with level 1 can export but is
    // refused here.
    if (level(QStringLiteral("accounting.quickbooks")) != 2) {
        reportBooks(false, QStringLiteral("Not allowed"),
                    QStringLiteral("Importing into the books needs Full Access to QuickBooks & Excel in Accounting."));
        return;
    }
    saveBusinessAndAppSettings();
    const QString folder = m_qbFolder->text().trimmed();
    QStringList paths;
    if (!folder.isEmpty() && QDir(folder).exists()) {
        QDir dir(folder);
        // The folder is scanned without its subfolders, and files that cannot be read are left out
        // by the Readable flag. Sorting by name gives a steady order from run to run.
        dir.setNameFilters({QStringLiteral("*.xlsx"), QStringLiteral("*.xls"), QStringLiteral("*.iif"),
                            QStringLiteral("*.csv"), QStringLiteral("*.qbo"), QStringLiteral("*.ofx"),
                            QStringLiteral("*.json")});
        for (const QFileInfo &info :
             dir.entryInfoList(QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase))
            paths << info.absoluteFilePath(); // the name filters ignore case: ".XLSX" is taken too
    }
    // The dialog appears only if the folder is unset, missing or has no matching file. When the
    // folder does hold matching files they are all taken without asking, and the question further
    // down is where the user can still back out.
    if (paths.isEmpty()) {
        paths = pickFiles(InterchangePick::OpenFiles,
                          QStringLiteral("Select QuickBooks (.IIF / .QBO / .CSV) or Excel (.XLSX / .XLS) Files to "
                                         "Import"),
                          folder,
                          QStringLiteral("QuickBooks & Excel Files (*.xlsx *.XLSX *.xls *.XLS *.iif *.IIF *.csv *.CSV "
                                         "*.qbo *.QBO *.ofx *.OFX *.json);;All Files (*)"));
        if (paths.isEmpty()) return;
    }

    // A file is known by its content: renamed or copied again, it is still
    // the same books.
    QStringList known;
    // An unset or malformed setting parses to an empty array, so known is empty and no file is
    // skipped on its account.
    for (const QJsonValue &v : QJsonDocument::fromJson(m_vault->readSecureValue(kImportedHashesKey).toUtf8()).array())
        known << v.toString();
    QStringList fresh;
    QStringList freshHashes;
    QStringList skipped;
    QStringList unreadable;
    // Sorts the paths into three groups. fresh and freshHashes grow together and must keep the
    // same indexes, because the hash of fresh.at(i) is looked up later as freshHashes.at(i).
    for (const QString &path : std::as_const(paths)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            unreadable << QFileInfo(path).fileName();
            continue;
        }
        const QString hash =
            QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
        // The second test catches copies within one run. If a.iif and b.iif have the same bytes
        // and neither was imported before, a.iif becomes fresh and b.iif is skipped, although its
        // hash is not stored yet.
        if (known.contains(hash) || freshHashes.contains(hash)) {
            skipped << QFileInfo(path).fileName();
            continue;
        }
        fresh << path;
        freshHashes << hash;
    }

    QString currency = m_vault->loadTenantProfile().base_currency.trimmed();
    // A profile with no base currency, or only blanks, falls back to this code so the parser is
    // given a currency in any case.
    if (currency.isEmpty()) currency = QStringLiteral("KES");
    // The files are read on a worker behind a progress dialog: a large
    // workbook takes seconds, and the window keeps painting meanwhile.
    AccountingImportBundle bundle;
    // With no fresh files the worker is not started. The bundle stays empty and the code falls
    // through to the "Nothing Imported" report, which names the skipped and unreadable files.
    if (!fresh.isEmpty()) {
        QPointer<SettingsPage> self(this);
        const bool finished = runWithProgress(
            this, QStringLiteral("ImportProgress"), QStringLiteral("Reading the files..."), [&](TaskProgress &progress) {
                progress.step(QStringLiteral("Reading the files..."), 0, fresh.size());
                // The same account code is set as bankAccountCode in the commit options below, so
                // the two literals should be changed together.
                bundle = parseAccountingImportFiles(fresh, currency, QStringLiteral("1010"));
            });
        if (!self || !finished) return; // cancelled: nothing was imported
    }
    // A file that opened but is not listed among the bundle's sources is reported as unreadable
    // too. The comparison uses bare file names because that is how the sources are matched
    // throughout this method.
    for (const QString &path : std::as_const(fresh)) {
        const QString name = QFileInfo(path).fileName();
        if (!bundle.sourceFiles.contains(name) && !unreadable.contains(name)) unreadable << name;
    }
    QStringList notes;
    if (!skipped.isEmpty()) notes << QStringLiteral("Already imported, skipped: %1.").arg(skipped.join(QStringLiteral(", ")));
    if (!unreadable.isEmpty()) notes << QStringLiteral("Could not be read: %1.").arg(unreadable.join(QStringLiteral(", ")));

    // Returning here writes nothing, not even hashes, so a file that yielded no records is looked
    // at again next time.
    if (bundle.isEmpty()) {
        reportBooks(false, QStringLiteral("Nothing Imported"),
                    (QStringList{QStringLiteral("No new records were found in the chosen files.")} + notes)
                        .join(QLatin1Char(' ')));
        return;
    }

    // All values go into one arg call, which replaces the markers in a single pass; a file name
    // containing "%2" is thus left alone, where chained calls would replace it. The last marker
    // follows the journal count directly and stays empty when there are no notes, otherwise it
    // brings its own blank line.
    const QString question =
        QStringLiteral("Import from %1?\n\nAccounts: %2\nCustomers: %3\nSuppliers: %4\nProducts: %5\nDocuments: %6\n"
                       "Bills: %7\nJournal entries: %8%9")
            .arg(bundle.sourceFiles.join(QStringLiteral(", ")), QString::number(bundle.accounts.size()),
                 QString::number(bundle.customers.size()), QString::number(bundle.vendors.size()),
                 QString::number(bundle.items.size()), QString::number(bundle.documents.size()),
                 QString::number(bundle.bills.size()), QString::number(bundle.journals.size()),
                 notes.isEmpty() ? QString() : QStringLiteral("\n\n") + notes.join(QLatin1Char('\n')));
    if (!questions().askYesNo(this, QStringLiteral("Import into the Books"), question)) return;

    // The records and the note of the files they came from go together,
    // written beside the window in one transaction; the till is held
    // meanwhile and says why.
    auto job = std::make_shared<AccountingImportJob>();
    job->bundle = std::move(bundle);
    // The bundle was moved into the job, so the local one must not be used from here on. This
    // reference stays valid as long as the local job pointer is held, which is to the end of the
    // method.
    const AccountingImportBundle &books = job->bundle;
    QString error;
    AccountingImportOptions options;
    options.bankAccountCode = QStringLiteral("1010");
    // The list is read again rather than rebuilt from known, since the vault may have changed
    // while the files were parsed and the question stood open. Hashes are appended to it, so
    // earlier imports stay on record.
    QJsonArray hashes = QJsonDocument::fromJson(m_vault->readSecureValue(kImportedHashesKey).toUtf8()).array();
    // Only files that contributed to the bundle are marked as imported. With three fresh files of
    // which the second gave nothing, hashes 0 and 2 are added and the second file can be tried
    // again later.
    for (int i = 0; i < fresh.size(); ++i)
        if (books.sourceFiles.contains(QFileInfo(fresh.at(i)).fileName())) hashes.append(freshHashes.at(i));
    options.settingKey = kImportedHashesKey;
    options.settingValue = QString::fromUtf8(QJsonDocument(hashes).toJson(QJsonDocument::Compact));
    options.besideTheTill = job;
    QPointer<SettingsPage> self(this);
    ImportUnderWayLook look;
    look.objectName = QStringLiteral("BooksImportWriting");
    look.title = QStringLiteral("Importing the books");
    look.what = QStringLiteral("the books of %1").arg(books.sourceFiles.join(QStringLiteral(", ")));
    // The callback is put into the job before the commit is called, so even an import that ends at
    // once finds someone to tell. The returned value says whether the import was started, not
    // whether it succeeded; that is read from the job afterwards.
    const bool started = waitForImportUnderWay(this, m_vault, job, look, [&](std::function<void()> ended) {
        job->whenEnded = std::move(ended);
        return m_vault->commitAccountingImport(books, options, nullptr, &error);
    });
    // The callback came from the wait that has just returned, so the job must not keep it. This
    // touches only the job and can run before the check that the page still exists.
    job->whenEnded = nullptr;
    if (!self) return;
    // An import that never started leaves its reason in error through the commit call. One that
    // started and then ended without importing has its reason in the job.
    if (started && !job->imported) error = job->error;
    // Tested before the failure branch, because a cancelled job that imported nothing would
    // otherwise be reported there as a failure. It is shown as an ordinary message, not as an
    // error.
    if (job->cancelled) {
        reportBooks(true, QStringLiteral("Import Cancelled"), error);
        return;
    }
    if (!started || !job->imported) {
        reportBooks(false, QStringLiteral("Import Failed"),
                    error.isEmpty() ? QStringLiteral("The import could not be stored; nothing was changed.") : error);
        return;
    }
    // The counts shown from here on come from the job's summary, not from the sizes of the parsed
    // lists that the question showed.
    const AccountingImportSummary &summary = job->summary;
    const int total = summary.total();
    m_booksSubtitle->setStyleSheet(QStringLiteral("color: #059669; font-weight: 700;"));
    m_booksSubtitle->setText(QStringLiteral("Last Sync: Imported %1 record(s) from %2 (%3)")
                                 .arg(QString::number(total), books.sourceFiles.join(QStringLiteral(", ")),
                                      QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))));
    // The last figure adds documents, bills and journal entries: 3, 2 and 1 show as "Docs/Bills:
    // 6". The notes follow in the same text, so skipped and unreadable files are named after a
    // successful import too.
    reportBooks(true, QStringLiteral("QuickBooks / Excel Sync Complete"),
                (QStringList{QStringLiteral("Imported %1 records (Accounts: %2, Customers: %3, Suppliers: %4, "
                                            "Products: %5, Docs/Bills: %6)")
                                 .arg(QString::number(total), QString::number(summary.accounts),
                                      QString::number(summary.customers), QString::number(summary.vendors),
                                      QString::number(summary.items),
                                      QString::number(summary.documents + summary.bills + summary.journals))} +
                 notes)
                    .join(QLatin1Char(' ')));
}

} // namespace solvanta
