// The migration studio: the owner picks files from QuickBooks Desktop or
// Online, Excel or a bank download (or loads the sample batch), reviews what
// was found and what could not be read, chooses the categories and the
// statement account, and imports in one step that commits whole or says why
// not. Files are read on a worker thread; the dialog stays responsive.
#pragma once

#include "records/AccountingImport.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QThread>

#include <functional>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QTableView;

namespace solvanta {

struct AccountingBooks;

class ImportPreviewModel;
class VaultDatabase;

// Whether the operator may open the migration studio at all: the import
// right, or the catalogue's right for products alone. Every entry that opens
// the studio shows by this one rule.
bool mayOpenMigrationStudio(VaultDatabase *vault);

// Asks for the files to read; an empty list when cancelled. Tests answer in
// place of the platform's dialog.
using ImportFilesChooser = std::function<QStringList(QWidget *parent, const QString &caption, const QString &filter)>;
void setImportFilesChooserForTests(ImportFilesChooser chooser);
// Asks for an existing folder (the CSV pack's); empty when cancelled.
using ExportFolderChooser = std::function<QString(QWidget *parent, const QString &caption)>;
void setExportFolderChooserForTests(ExportFolderChooser chooser);

class QuickBooksImportDialog : public QDialog {
    Q_OBJECT
public:
    QuickBooksImportDialog(VaultDatabase *vault, QWidget *parent = nullptr);
    ~QuickBooksImportDialog() override;

    // Reads the files on a worker thread and shows them when done.
    void readFiles(const QStringList &paths);
    bool isReading() const { return m_reader != nullptr; }
    const AccountingImportBundle &bundle() const { return m_bundle; }
    // The summary of the last import that committed.
    const AccountingImportSummary &lastSummary() const { return m_summary; }

    // Called once an import has committed, so the new books go up to the
    // cloud at once (the opener hands in its sync engine's push; none when
    // there is no sync).
    void setPushAfterImport(std::function<void()> push) { m_pushAfterImport = std::move(push); }

    // The row of the bottom bar, where buttons of further actions join it.
    QHBoxLayout *actionRow() const { return m_actions; }

    // The built-in sample: an IIF text of accounts, parties, items, an
    // invoice and a bill.
    static QString sampleBatchText();

private slots:
    void browseQuickBooksFiles();
    void exportQuickBooksDesktopIif();
    void exportQuickBooksOnlineCsvPack();
    void exportExcelWorkbook();
    void commitImport();
    void refreshPreviewTable();

private:
    void loadSampleBatch();
    void addExportButtons();
    // Runs one export with the busy cursor and the buttons held, then the
    // toast of its outcome.
    // Reads the books here, then runs `write` on a worker behind a progress
    // dialog with Cancel; a cancelled export leaves no file and shows nothing.
    void runExport(const std::function<bool(const AccountingBooks &books, QString *error,
                                            const std::function<bool(const QString &)> &goOn)> &write,
                   const QString &doneTitle,
                   const std::function<QString()> &doneMessage, const QString &failedTitle);
    void showBundle(AccountingImportBundle bundle);
    QString currency() const;
    bool mayImportBooks() const;
    bool mayImportProducts() const;
    // What the category boxes and the statement target choose.
    AccountingImportOptions chosenOptions() const;

    VaultDatabase *m_vault;
    AccountingImportBundle m_bundle;
    AccountingImportSummary m_summary;
    QLabel *m_status = nullptr;
    QComboBox *m_target = nullptr;
    QCheckBox *m_accounts = nullptr;
    QCheckBox *m_customers = nullptr;
    QCheckBox *m_suppliers = nullptr;
    QCheckBox *m_products = nullptr;
    QCheckBox *m_transactions = nullptr;
    QLabel *m_errorsTitle = nullptr;
    QListWidget *m_errors = nullptr;
    QTableView *m_table = nullptr;
    ImportPreviewModel *m_model = nullptr;
    QPushButton *m_import = nullptr;
    QHBoxLayout *m_actions = nullptr;
    QHBoxLayout *m_exportRow = nullptr; // the export buttons, on a line of their own above the actions
    QList<QPushButton *> m_exportButtons;
    QPointer<QThread> m_reader;
    std::function<void()> m_pushAfterImport;
};

} // namespace solvanta
