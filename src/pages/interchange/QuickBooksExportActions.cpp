// The migration studio's way out: the books as a QuickBooks Desktop IIF
// file, a QuickBooks Online CSV pack or an Excel workbook.
#include "pages/interchange/QuickBooksImportDialog.h"

#include "pages/interchange/BooksExportRun.h"

#include "data/VaultDatabase.h"
#include "services/interchange/AccountingExport.h"
#include "uikit/Glyphs.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/SharedWidgets.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace solvanta {

namespace {

// Holds the replacement for the folder dialog. It is created on first use and starts empty, which
// means the real dialog.
ExportFolderChooser &folderChooser()
{
    static ExportFolderChooser chooser;
    return chooser;
}

// Returns an empty string when no folder was picked; the caller takes that as a cancelled export.
QString chooseExportFolder(QWidget *parent, const QString &caption)
{
    if (folderChooser()) return folderChooser()(parent, caption);
    return chooseFolder(parent, caption, QString(), QStringLiteral("books"));
}

} // namespace

// An empty chooser brings the real folder dialog back.
void setExportFolderChooserForTests(ExportFolderChooser chooser) { folderChooser() = std::move(chooser); }

// Needs m_exportRow to exist already, with its stretch as the only item. The buttons are also kept
// in m_exportButtons, so that runExport can switch them off together.
void QuickBooksImportDialog::addExportButtons()
{
    struct Spec {
        const char *text;
        int glyph;
        const char *colour;
        const char *tip;
        void (QuickBooksImportDialog::*slot)();
    };
    const Spec specs[] = {
        {"  Export to QuickBooks Desktop (.IIF)...", 0xF019, "#4F46E5",
         "Export your Chart of Accounts, Customers, Suppliers, Products, Invoices & Bills to QuickBooks Desktop .IIF",
         &QuickBooksImportDialog::exportQuickBooksDesktopIif},
        {"  Export QBO (.CSV Pack)...", 0xF6DD, "#059669",
         "Export 5 QuickBooks Online-compatible CSV sheets into a folder",
         &QuickBooksImportDialog::exportQuickBooksOnlineCsvPack},
        {"  Export Excel (.XLSX)...", 0xF00B, "#0284C7",
         "Export multi-sheet Microsoft Excel (.XLSX) workbook (COA, Customers, Suppliers, Products & Transactions)",
         &QuickBooksImportDialog::exportExcelWorkbook},
    };
    int at = 0;
    for (const Spec &spec : specs) {
        auto *button = new QPushButton(QString::fromUtf8(spec.text), this);
        button->setIcon(glyphIcon(spec.glyph, QColor(QString::fromLatin1(spec.colour)), 13));
        button->setCursor(Qt::PointingHandCursor);
        button->setToolTip(QString::fromUtf8(spec.tip));
        connect(button, &QPushButton::clicked, this, spec.slot);
        // Inserted at 0, 1 and 2, in front of the stretch, so the buttons keep the order of the
        // list and stay at the left.
        m_exportRow->insertWidget(at++, button);
        m_exportButtons.append(button);
    }
}

// Shared course of the three exports. The writer runs on the worker thread, so it must not touch
// widgets; the callers' writers use just the path or folder and what they are handed. The done
// message is a function because its text may depend on what was written.
void QuickBooksImportDialog::runExport(
    const std::function<bool(const AccountingBooks &, QString *, const std::function<bool(const QString &)> &)> &write,
    const QString &doneTitle, const std::function<QString()> &doneMessage, const QString &failedTitle)
{
    // The window goes on answering during the export, so a second click could otherwise start
    // another one on top of it.
    for (QPushButton *b : std::as_const(m_exportButtons)) b->setEnabled(false);
    QString error;
    // Events are handled while the export runs, and the dialog may be destroyed by one of them.
    // The guarded pointer turns null then, and no member may be used after that.
    QPointer<QuickBooksImportDialog> self(this);
    const BooksExportEnd end = exportBooksWithProgress(this, *m_vault, write, &error);
    if (!self) return;
    for (QPushButton *b : std::as_const(m_exportButtons)) b->setEnabled(true);
    if (end == BooksExportEnd::Cancelled) return; // nothing was written
    // The message is worked out here, after the writer has returned, and only for a successful
    // export. A failure shows the text that the check of the right, the read or the write left in
    // error.
    if (end == BooksExportEnd::Written)
        showToast(this, doneTitle, doneMessage(), false);
    else
        showToast(this, failedTitle, error, true);
}

void QuickBooksImportDialog::exportQuickBooksDesktopIif()
{
    const QString path = chooseSaveFile(this, QStringLiteral("Export to QuickBooks Desktop (.IIF)"),
                                        QStringLiteral("Solvanta_Desk_QuickBooks_Desktop.iif"),
                                        QStringLiteral("QuickBooks Desktop IIF (*.iif)"));
    // An empty path means the file dialog was cancelled, so nothing is read and no toast appears.
    if (path.isEmpty()) return;
    runExport([&](const AccountingBooks &books, QString *error, const ExportGoOn &goOn) {
                  return writeAccountingIif(books, path, error, goOn);
              },
              QStringLiteral("Exported QuickBooks Desktop (.IIF)"),
              [] { return QStringLiteral("Saved Chart of Accounts, Customers, Suppliers, Products & Transactions."); },
              QStringLiteral("Export Failed"));
}

void QuickBooksImportDialog::exportQuickBooksOnlineCsvPack()
{
    const QString folder = chooseExportFolder(this, QStringLiteral("Select Folder for QuickBooks Online (.CSV) Bundle"));
    if (folder.isEmpty()) return;
    // Filled by the writer and counted by the done message, which runExport calls later: five
    // names in the list give "Wrote 5 QBO CSV sheets to" and the folder. It lives in this function
    // because both lambdas refer to it.
    QStringList written;
    runExport([&](const AccountingBooks &books, QString *error, const ExportGoOn &goOn) {
                  return writeAccountingCsvPack(books, folder, &written, error, goOn);
              },
              QStringLiteral("Exported QuickBooks Online CSV Pack"),
              [&]() { return QStringLiteral("Wrote %1 QBO CSV sheets to %2").arg(written.size()).arg(folder); },
              QStringLiteral("Export Failed"));
}

void QuickBooksImportDialog::exportExcelWorkbook()
{
    const QString path = chooseSaveFile(this, QStringLiteral("Export Multi-Sheet Microsoft Excel Workbook (.XLSX)"),
                                        QStringLiteral("Solvanta_Desk_Books_Export.xlsx"),
                                        QStringLiteral("Microsoft Excel Workbook (*.xlsx)"));
    if (path.isEmpty()) return;
    // The path is captured by reference, which holds because runExport does not return before the
    // run behind the progress dialog has.
    runExport([&](const AccountingBooks &books, QString *error, const ExportGoOn &goOn) {
                  return writeAccountingWorkbookXlsx(books, path, error, goOn);
              },
              QStringLiteral("Exported Excel Workbook (.XLSX)"),
              [] { return QStringLiteral("Saved Chart of Accounts, Customers, Suppliers, Products & Transactions to Excel."); },
              QStringLiteral("Excel Export Failed"));
}

} // namespace solvanta
