// The migration studio driven as an owner would: the sample batch, files
// with problems, the categories, the statement target and the import, and
// what each built-in role may do in it. Pictures in light and dark go to
// the shots folder to be looked at.
#include "FreshVault.h"
#include "ShotFolder.h"
#include "ProgressCancel.h"
#include "data/VaultDatabase.h"
#include "pages/interchange/ImportPreviewModel.h"
#include "pages/interchange/QuickBooksImportDialog.h"
#include "records/access/StaffRole.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/Theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QLayout>
#include <QtTest>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

// Each test builds the studio over its own newly opened vault, clicks its real buttons and reads
// the outcome from labels, the preview table, toasts and the vault. The file and folder choosers
// are replaced by hooks, which have to be set before the click that opens them. Exports and
// imports are finished when the click returns, while reading chosen files goes on afterwards and
// is waited for with isReading(). The hooks are global and capture locals of the running test, so
// cleanup() empties them after each test.
const QString kTenant = QString::fromLatin1(kDefaultTenantId);

// Matches by prefix because the box's text carries a count that changes with the batch: "Products"
// finds "Products (2)" as well as "Products (120)". Callers use the result without checking it, so
// the name has to be one the dialog shows.
QCheckBox *category(QDialog &d, const char *name)
{
    for (QCheckBox *box : d.findChildren<QCheckBox *>())
        if (box->text().startsWith(QLatin1String(name))) return box;
    return nullptr;
}

// Looks a button up by object name, which stays the same when its text changes. In these tests
// PrimaryBtn opens the file chooser, SampleBtn loads the sample batch and AccentBtn runs the
// import.
QPushButton *button(QDialog &d, const char *objectName)
{
    return d.findChild<QPushButton *>(QString::fromLatin1(objectName));
}

// Reads through the view's model, so the row counts what the ticked categories leave in the
// preview. With the full sample, row 0 is an account; with Products alone ticked, row 0 is a
// product.
QString cellText(QDialog &d, int row, int column)
{
    QTableView *table = d.findChild<QTableView *>();
    return table->model()->index(row, column).data().toString();
}

int previewRows(QDialog &d) { return d.findChild<QTableView *>()->model()->rowCount(); }

QLabel *statusLabel(QDialog &d) { return d.findChild<QLabel *>(QStringLiteral("ImportStatus")); }

// The roles are ensured first so that the list has something to match. The override is set on the
// vault, not on a dialog, so it also reaches a studio that is already open. A slug that matches no
// role leaves the active role as it was.
void becomeBuiltInRole(VaultDatabase &vault, const QString &slug)
{
    vault.ensureBuiltInRoles(kTenant);
    for (const StaffRole &role : vault.listRoles(kTenant))
        if (role.slug == slug) vault.setActiveRoleOverride(role.id);
}

// The picture is named from the shot and the theme, as in "studio-sample-dark.png". The folder is
// made first because saving an image does not create it. A failing QVERIFY here is recorded but
// returns from this helper alone, so the calling test carries on.
void saveShot(QWidget &w, const QString &name, bool dark)
{
    QDir().mkpath(solvanta::test::shotFolder());
    QVERIFY(w.grab().toImage().save(
        solvanta::test::shotFolder() + QStringLiteral("/%1-%2.png").arg(name, dark ? QStringLiteral("dark") : QStringLiteral("light"))));
}

// Compares the whole text, trimmed of spaces at its ends, so the ellipsis and the extension in an
// export button's title must match exactly. Null when no button has the title; the export tests
// check for that before they click.
QPushButton *buttonTitled(QDialog &d, const QString &text)
{
    for (QPushButton *b : d.findChildren<QPushButton *>())
        if (b->text().trimmed() == text) return b;
    return nullptr;
}

// The texts of the newest toast on the dialog.
QStringList lastToast(QWidget &w)
{
    // A widget given to deleteLater() stays a child of its parent until this event is delivered.
    // Delivering it now keeps a toast that is already dismissed from being found as the newest
    // one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto cards = w.window()->findChildren<QFrame *>(QStringLiteral("FloatingToastCard"));
    if (cards.isEmpty()) return {};
    QStringList texts;
    // The texts come in child order with empty labels left out, so the tests read the title at 0
    // and the detail at 1. They use value(), which gives an empty string past the end: a missing
    // toast fails the comparison instead of crashing.
    for (QLabel *label : cards.last()->findChildren<QLabel *>())
        if (!label->text().isEmpty()) texts << label->text();
    return texts;
}

void dropToasts(QWidget &w)
{
    // Deletes at once, so the next lastToast() cannot return an earlier message. Deleting inside
    // the loop is sound because findChildren() returned a list of its own.
    for (QFrame *card : w.window()->findChildren<QFrame *>(QStringLiteral("FloatingToastCard"))) delete card;
}

} // namespace

// The temporary folder belongs to the test object, so files written by one test are still there
// for the next. A test that needs a missing file therefore uses a name that no test writes, such
// as gone.iif.
class QuickBooksImportDialogTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // Writes the bytes untouched, so a test can hand over a damaged file as easily as a CSV.
    // Returns the full path, or an empty string when the file cannot be opened. An existing file
    // of that name is replaced, and the file is closed before the caller uses the path.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile f(m_dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly)) return QString();
        f.write(bytes);
        return f.fileName();
    }

private slots:
    // Qt Test runs this after each data row too, and also after a failed check has left the test
    // early. A hook left in place would refer to locals that no longer exist, and a dark theme
    // left on would colour the pictures of later tests.
    void cleanup()
    {
        setTaskStageHookForTests({});
        setImportFilesChooserForTests({});
        setSaveFileChooserForTests({});
        setExportFolderChooserForTests({});
        applyTheme(qApp, false);
    }

    // Each export button asks where, writes there and says so; cancelling
    // the chooser writes nothing and says nothing.
    void exportsFromTheStudio_data()
    {
        QTest::addColumn<QString>("button");
        // A name inside the test's temporary folder. For the CSV pack it stands for a folder, for
        // the other two exports a single file.
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("doneTitle");
        QTest::addColumn<QString>("failedTitle");
        QTest::newRow("IIF") << "Export to QuickBooks Desktop (.IIF)..." << "books.iif"
                             << "Exported QuickBooks Desktop (.IIF)" << "Export Failed";
        QTest::newRow("CSV pack") << "Export QBO (.CSV Pack)..." << "pack" << "Exported QuickBooks Online CSV Pack"
                                  << "Export Failed";
        QTest::newRow("workbook") << "Export Excel (.XLSX)..." << "books.xlsx" << "Exported Excel Workbook (.XLSX)"
                                  << "Excel Export Failed";
    }
    void exportsFromTheStudio()
    {
        // This local hides the button() helper for the rest of the test, so the export button is
        // found with buttonTitled().
        QFETCH(QString, button);
        QFETCH(QString, target);
        QFETCH(QString, doneTitle);
        QFETCH(QString, failedTitle);
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        QTemporaryDir out;
        // Empty stands for a cancelled chooser. The hooks capture it by reference, so changing it
        // between clicks turns the same hook from cancelled to a good path and then to one that
        // cannot be written.
        QString answer;
        QString proposed;
        setSaveFileChooserForTests([&](QWidget *, const QString &, const QString &name, const QString &) {
            proposed = name;
            return answer;
        });
        // Both choosers are replaced whichever row runs: the pack asks for a folder, the other
        // exports for a file name.
        setExportFolderChooserForTests([&](QWidget *, const QString &) { return answer; });
        QuickBooksImportDialog d(fresh.get());
        d.show();
        QPushButton *b = buttonTitled(d, button);
        QVERIFY(b);

        QTest::mouseClick(b, Qt::LeftButton); // cancelled
        QVERIFY(lastToast(d).isEmpty());
        QCOMPARE(QDir(out.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{});

        answer = out.filePath(target);
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(lastToast(d).value(0), doneTitle);
        QVERIFY(QFileInfo::exists(answer));
        // The pack goes through the folder chooser, which is given no file name, so `proposed`
        // stays empty for it and the sheet count in the toast is checked instead.
        if (target == QLatin1String("pack"))
            QCOMPARE(lastToast(d).value(1), QStringLiteral("Wrote 5 QBO CSV sheets to %1").arg(answer));
        else
            QVERIFY(proposed.startsWith(QStringLiteral("Solvanta_Desk_")));
        // Without this the success toast would still be on the dialog, and the checks below could
        // read it in place of the warning.
        dropToasts(d);

        // Somewhere that cannot be written: the warning, and the dialog stays.
        QFile blocker(out.filePath(QStringLiteral("blocker")));
        // An ordinary file is put where the next path needs a folder: "blocker/books.iif" cannot
        // be created beneath it, whatever rights the user running the tests has.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        answer = out.filePath(QStringLiteral("blocker/") + target);
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(lastToast(d).value(0), failedTitle);
        QVERIFY(lastToast(d).value(1).contains(QStringLiteral("blocker")));
        QVERIFY(d.isVisible());
    }

    // Cancel on the progress dialog: no new file, an existing one as it was,
    // no half pack, no toast; the buttons work again afterwards.
    void aCancelledExportLeavesNothing_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("target");
        // The progress text at which Cancel is pressed. It has to equal the text the export
        // reports, or the export would run to its end and the checks for an untouched target would
        // fail.
        QTest::addColumn<QString>("stage");
        QTest::newRow("IIF, reading the books") << "Export to QuickBooks Desktop (.IIF)..." << "books.iif"
                                                << "Reading the books...";
        QTest::newRow("IIF, at the start") << "Export to QuickBooks Desktop (.IIF)..." << "books.iif"
                                           << "Writing the IIF file...";
        QTest::newRow("IIF, before the rename") << "Export to QuickBooks Desktop (.IIF)..." << "books.iif"
                                                << "Saving the IIF file...";
        QTest::newRow("CSV pack, after its first file") << "Export QBO (.CSV Pack)..." << "pack"
                                                        << "Writing QBO_Customers.csv...";
        QTest::newRow("CSV pack, at its last file") << "Export QBO (.CSV Pack)..." << "pack"
                                                    << "Writing QBO_Transactions_Journal.csv...";
        QTest::newRow("workbook, at a sheet") << "Export Excel (.XLSX)..." << "books.xlsx" << "Writing Suppliers...";
        QTest::newRow("workbook, before the rename") << "Export Excel (.XLSX)..." << "books.xlsx"
                                                     << "Saving the workbook...";
    }
    void aCancelledExportLeavesNothing()
    {
        QFETCH(QString, button);
        QFETCH(QString, target);
        QFETCH(QString, stage);
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        QTemporaryDir out;
        const QString answer = out.filePath(target);
        const bool pack = target == QLatin1String("pack");
        // A single-file export starts with a file already at its target, to show that cancelling
        // keeps the old content. The pack starts without its folder.
        if (!pack) {
            QFile old(answer);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("last month's books");
        }
        setSaveFileChooserForTests([&](QWidget *, const QString &, const QString &, const QString &) { return answer; });
        setExportFolderChooserForTests([&](QWidget *, const QString &) { return answer; });
        QuickBooksImportDialog d(fresh.get());
        d.show();
        QPushButton *b = buttonTitled(d, button);
        QVERIFY(b);
        // Has to be in place before the click, because the export runs inside mouseClick() and is
        // over when that returns.
        solvanta::test::cancelAtStage(&d, QStringLiteral("ExportProgress"), stage);
        QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY(lastToast(d).isEmpty());
        if (pack) {
            // Listing a folder that does not exist also gives an empty list, so this holds whether
            // the pack's folder was never made or was left empty.
            QCOMPARE(QDir(answer).entryList(QDir::Files | QDir::Hidden), QStringList());
        } else {
            // Hidden files are listed too, so a temporary file left beside the target would show
            // up here. The one name expected is the old file's own.
            QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{target});
            QFile old(answer);
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), QByteArray("last month's books"));
        }
        QVERIFY(b->isEnabled());

        // The hook would cancel the second run as well. With it gone, the same button has to
        // complete the export, which shows that the cancelled run left the dialog usable.
        setTaskStageHookForTests({});
        QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY(!lastToast(d).isEmpty());
        QCOMPARE(QFileInfo(answer).exists(), true);
        if (pack) QCOMPARE(QDir(answer).entryList(QDir::Files).size(), 5);
    }

    // The counts add up to the rows: 2 accounts, 2 customers, 1 supplier, 2 products and 2
    // transactions make 9. The preview keeps that order, so row 3 is the second customer and rows
    // 7 and 8 are the transactions.
    void sampleBatchPreview()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        QuickBooksImportDialog d(fresh.get());
        d.show();
        QVERIFY(!button(d, "AccentBtn")->isEnabled());
        QTest::mouseClick(button(d, "SampleBtn"), Qt::LeftButton);
        QCOMPARE(category(d, "Accounts")->text(), QStringLiteral("Accounts (2)"));
        QCOMPARE(category(d, "Customers")->text(), QStringLiteral("Customers (2)"));
        QCOMPARE(category(d, "Suppliers")->text(), QStringLiteral("Suppliers (1)"));
        QCOMPARE(category(d, "Products")->text(), QStringLiteral("Products (2)"));
        QCOMPARE(category(d, "Transactions")->text(), QStringLiteral("Transactions (2)"));
        QCOMPARE(previewRows(d), 9);
        QCOMPARE(statusLabel(d)->text(),
                 QStringLiteral("Detected QuickBooks Desktop (.IIF)  \u2022  9 record(s) ready to import from "
                                "Sample_QuickBooks_Desktop.iif, Sample_QBO_Online_Export.csv"));
        QCOMPARE(cellText(d, 0, 0), QStringLiteral("ACCOUNT"));
        QCOMPARE(cellText(d, 0, 4), QStringLiteral("245,000.00 KES"));
        QCOMPARE(cellText(d, 3, 1), QStringLiteral("CLIENT")); // a customer without a tax id
        QCOMPARE(cellText(d, 7, 0), QStringLiteral("QB INVOICE"));
        QCOMPARE(cellText(d, 7, 2), QStringLiteral("Amani Hardware Ltd \u2014 Paint for site works"));
        QCOMPARE(cellText(d, 7, 4), QStringLiteral("5,684.00 KES"));
        QCOMPARE(cellText(d, 8, 3), QStringLiteral("Cost of Goods Sold (Purchases)"));
        QVERIFY(button(d, "AccentBtn")->isEnabled());
        QVERIFY(!d.findChild<QListWidget *>(QStringLiteral("ImportErrors"))->isVisible());

        // A check box answers clicks on its indicator and text, not across its full width. The
        // middle of a wide box could miss both, so the click lands 8 pixels from the left edge, on
        // the indicator.
        for (const char *name : {"Accounts", "Customers", "Suppliers", "Products", "Transactions"})
            QTest::mouseClick(category(d, name), Qt::LeftButton, {}, QPoint(8, category(d, name)->height() / 2));
        // Unticking empties the preview and, with nothing left to write, disables Import. The
        // batch itself is kept: the count in the label stays, and ticking Products again brings
        // its two rows back without another read.
        QCOMPARE(previewRows(d), 0);
        QVERIFY(!button(d, "AccentBtn")->isEnabled());
        QCOMPARE(category(d, "Products")->text(), QStringLiteral("Products (2)"));
        QTest::mouseClick(category(d, "Products"), Qt::LeftButton, {}, QPoint(8, category(d, "Products")->height() / 2));
        QCOMPARE(previewRows(d), 2);
        QCOMPARE(cellText(d, 0, 3), QStringLiteral("Qty: 120 \u00B7 Cost: 720.00"));
    }

    void importSampleIntoTheBooks()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        QuickBooksImportDialog d(fresh.get());
        d.show();
        // The sample is always read for the bank account; the target chosen
        // applies when it is imported.
        QComboBox *target = d.findChild<QComboBox *>();
        // Chosen by the account code stored with the entry, so the test does not depend on the
        // order or the wording of the list.
        target->setCurrentIndex(target->findData(QStringLiteral("1020")));
        QTest::mouseClick(button(d, "SampleBtn"), Qt::LeftButton);
        QTest::mouseClick(button(d, "AccentBtn"), Qt::LeftButton);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(d.lastSummary().total(), 9);
        QCOMPARE(fresh->listCustomers(kTenant).size(), std::size_t(2));
        FinancialDocument invoice;
        QVERIFY(fresh->findDocumentByNumber(kTenant, QStringLiteral("QB-INV-2041"), &invoice));
        // The total includes the tax: 4,900 net and 16% of it, 784, make 5,684, the same figure
        // the preview shows for this invoice.
        QCOMPARE(invoice.grand_total, 5684.0);
        QCOMPARE(invoice.tax_total, 784.0);
        const std::vector<ExpenseBill> bills = fresh->listExpenseBills(kTenant, QStringLiteral("bill"));
        QCOMPARE(bills.size(), std::size_t(1));
        QCOMPARE(bills[0].ref_number, QStringLiteral("RV-88213"));
        QCOMPARE(bills[0].tax_amount, 11520.0);

        // The same batch again adds no second invoice or bill.
        QuickBooksImportDialog again(fresh.get());
        again.show();
        QTest::mouseClick(button(again, "SampleBtn"), Qt::LeftButton);
        QTest::mouseClick(button(again, "AccentBtn"), Qt::LeftButton);
        // A second studio over the same vault reads the batch afresh, so what stops the duplicates
        // is what the books already hold. The customers are matched as well: there are still 2,
        // not 4.
        QCOMPARE(again.lastSummary().documents + again.lastSummary().bills, 0);
        QCOMPARE(fresh->listExpenseBills(kTenant, QStringLiteral("bill")).size(), std::size_t(1));
        QCOMPARE(fresh->listCustomers(kTenant).size(), std::size_t(2));
    }

    // What could not be read is listed above the preview, file by file and
    // row by row; what could be read is still shown.
    void fileProblemsAreShown()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        // The price "1.234,56" is quoted so that its comma does not split the field; it then
        // reaches the reader whole and is refused as an amount. The Cement row above it is sound.
        const QString csv = writeFile(QStringLiteral("Products.csv"),
                                      "Item Name,SKU,Sales Price,Qty On Hand\nCement,CEM,850,12\nPaint,PNT,\"1.234,56\",4\n");
        // Starts with the signature of a zip archive, which is what an .xlsx file is, but the text
        // after it is no archive.
        const QString broken = writeFile(QStringLiteral("Books.xlsx"), QByteArray("PK\x03\x04", 4) + QByteArray(" not a package"));
        QStringList asked;
        setImportFilesChooserForTests([&](QWidget *, const QString &caption, const QString &) {
            asked.append(caption);
            return QStringList{csv, broken, m_dir.filePath(QStringLiteral("gone.iif"))};
        });
        QuickBooksImportDialog d(fresh.get());
        d.show();
        QTest::mouseClick(button(d, "PrimaryBtn"), Qt::LeftButton);
        // Reading goes on after the click returns. This keeps the event loop turning until it is
        // done, and fails if that takes too long; checks made before it would see a half-filled
        // dialog.
        QTRY_VERIFY(!d.isReading());
        QCOMPARE(asked.size(), 1);
        QListWidget *errors = d.findChild<QListWidget *>(QStringLiteral("ImportErrors"));
        QVERIFY(errors->isVisible());
        QCOMPARE(errors->count(), 3);
        // Rows are counted with the header as row 1, so Cement is row 2 and Paint row 3. The three
        // problems are listed in the order the files were chosen.
        QVERIFY(errors->item(0)->text().startsWith(QLatin1String("Products.csv, row 3: the amount \"1.234,56\"")));
        QCOMPARE(errors->item(1)->text(), QStringLiteral("Invalid or empty Excel .xlsx archive: Books.xlsx"));
        QCOMPARE(errors->item(2)->text(), QStringLiteral("Could not open file: gone.iif"));
        QCOMPARE(previewRows(d), 1);
        // The import would refuse the batch whole: it is not offered, and the
        // status does not call the row ready.
        QVERIFY(!button(d, "AccentBtn")->isEnabled());
        QVERIFY2(!statusLabel(d)->text().contains(QLatin1String("ready")), qPrintable(statusLabel(d)->text()));
        QVERIFY2(statusLabel(d)->text().contains(QLatin1String("cannot be imported")), qPrintable(statusLabel(d)->text()));
    }

    // With counts of three digits the statement target still shows whole
    // beside the kinds, in a dialog as wide as a laptop leaves it.
    void statementTargetStaysWholeWithLongCounts()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        QByteArray rows = "Item Name,SKU,Sales Price,Qty On Hand\n";
        // arg() fills both places with the same number, as in "Cement 7,CEM-7", so each row has
        // its own name and code and the 120 rows count as 120 products.
        for (int i = 0; i < 120; ++i) rows += QStringLiteral("Cement %1,CEM-%1,850,12\n").arg(i).toUtf8();
        const QString csv = writeFile(QStringLiteral("Many.csv"), rows);
        setImportFilesChooserForTests([&](QWidget *, const QString &, const QString &) { return QStringList{csv}; });
        QuickBooksImportDialog d(fresh.get());
        // The narrowest the dialog allows, where a longer count is most likely to push the list
        // out of sight.
        d.resize(d.minimumSize());
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QTest::mouseClick(button(d, "PrimaryBtn"), Qt::LeftButton);
        QTRY_VERIFY(!d.isReading());
        QCOMPARE(category(d, "Products")->text(), QStringLiteral("Products (120)"));
        QComboBox *target = nullptr;
        // Found by the account code behind its first entry, so another combo box in the dialog
        // cannot be taken for the statement target.
        for (QComboBox *c : d.findChildren<QComboBox *>())
            if (c->itemData(0).toString() == QLatin1String("1010")) target = c;
        QVERIFY(target);
        // The longer labels make the layout run again, and that happens through posted events.
        // Positions read before it has settled could be those of the old arrangement.
        QTRY_VERIFY(d.layout()->geometry().width() == d.width());
        // The list's position is relative to its own parent, so it is mapped into the dialog's
        // coordinates before it is compared with the dialog's rectangle.
        const QRect inDialog(target->mapTo(&d, QPoint(0, 0)), target->size());
        QVERIFY2(d.rect().contains(inDialog),
                 qPrintable(QStringLiteral("the list at %1,%2 %3x%4 in a dialog %5 wide")
                                .arg(inDialog.x()).arg(inDialog.y()).arg(inDialog.width()).arg(inDialog.height()).arg(d.width())));
        QVERIFY(target->width() >= target->minimumWidth());
        // The list must not have been kept whole by widening the dialog: it still has to be no
        // wider than its minimum.
        QVERIFY(d.width() <= d.minimumSize().width());
        saveShot(d, QStringLiteral("studio-long-counts"), false);
    }

    // Files chosen of which nothing could be read: the status says so above
    // their problems, not that no file was chosen.
    void unreadableFilesAreNotCalledUnchosen()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        const QString broken = writeFile(QStringLiteral("Ledger.xlsx"), QByteArray("PK\x03\x04", 4) + QByteArray(" torn"));
        setImportFilesChooserForTests([&](QWidget *, const QString &, const QString &) {
            return QStringList{broken, m_dir.filePath(QStringLiteral("gone.iif"))};
        });
        QuickBooksImportDialog d(fresh.get());
        d.show();
        // Pins the status before the read, so the later check shows that it changed from "no files
        // selected" to "nothing could be read".
        const QString before = statusLabel(d)->text();
        QVERIFY(before.startsWith(QLatin1String("No QuickBooks files selected yet")));
        QTest::mouseClick(button(d, "PrimaryBtn"), Qt::LeftButton);
        QTRY_VERIFY(!d.isReading());
        QVERIFY(d.findChild<QListWidget *>(QStringLiteral("ImportErrors"))->isVisible());
        QCOMPARE(statusLabel(d)->text(), QStringLiteral("Nothing could be read from the chosen file(s)"));
        QVERIFY(!button(d, "AccentBtn")->isEnabled());
    }

    // What the preview counts is what the import writes; a file read after
    // one with problems shows none of the earlier file's lines.
    void previewCountsWhatTheImportWrites_data()
    {
        QTest::addColumn<QByteArray>("earlier");
        QTest::addColumn<QByteArray>("file");
        // What the status promises, the summary reports and the vault gains. It can be lower than
        // `rows`: in the GHOST-9 case the table lists 2 lines and 1 record is ready.
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("rows"); // what the preview table lists of the file
        QTest::addRow("products")
            << QByteArray() << QByteArray("Item Name,SKU,Sales Price,Qty On Hand\nCement,CEM,850,12\nPaint,PNT,2450,4\n"
                                          "Nails 3in,NL3,120,300\n")
            << 3 << 3;
        QTest::addRow("after a file with a problem")
            << QByteArray("Item Name,SKU,Sales Price,Qty On Hand\nCement,CEM,850,12\nPaint,PNT,\"1.234,56\",4\n")
            << QByteArray("Item Name,SKU,Sales Price,Qty On Hand\nWheelbarrow,WB1,6400,3\n") << 1 << 1;
        // A row naming a product only by a code no stored product has is
        // skipped by the import, so it is not offered either.
        QTest::addRow("a code no product has")
            << QByteArray() << QByteArray("Item Name,SKU,Sales Price,Qty On Hand\nCement,CEM,850,12\n,GHOST-9,100,3\n")
            << 1 << 2;
    }
    void previewCountsWhatTheImportWrites()
    {
        QFETCH(QByteArray, earlier);
        QFETCH(QByteArray, file);
        QFETCH(int, records);
        QFETCH(int, rows);
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        // Taken before the import so that the last check measures what was added, whatever items a
        // new vault starts with.
        const std::size_t before = fresh->listInventoryItems(kTenant, false).size();
        QStringList answers;
        if (!earlier.isEmpty()) answers << writeFile(QStringLiteral("Earlier.csv"), earlier);
        answers << writeFile(QStringLiteral("Catalogue.csv"), file);
        // Each click takes the next file from the queue, so Earlier.csv, when there is one, is
        // read first and Catalogue.csv second. The queue has to hold one path for each click.
        setImportFilesChooserForTests([&](QWidget *, const QString &, const QString &) {
            return QStringList{answers.takeFirst()};
        });
        QuickBooksImportDialog d(fresh.get());
        d.show();
        QListWidget *errors = d.findChild<QListWidget *>(QStringLiteral("ImportErrors"));
        if (!earlier.isEmpty()) {
            QTest::mouseClick(button(d, "PrimaryBtn"), Qt::LeftButton);
            QTRY_VERIFY(!d.isReading());
            QVERIFY(errors->isVisible());
            QVERIFY(!button(d, "AccentBtn")->isEnabled());
        }
        QTest::mouseClick(button(d, "PrimaryBtn"), Qt::LeftButton);
        QTRY_VERIFY(!d.isReading());
        QVERIFY(!errors->isVisible());
        // Looks through the dialog's labels, not just the status, for any trace of the earlier
        // file or its problem. Hidden labels may keep old text, since the user does not see them.
        for (QLabel *label : d.findChildren<QLabel *>())
            QVERIFY2(!label->isVisible() || (!label->text().contains(QLatin1String("Earlier.csv")) &&
                                                 !label->text().contains(QLatin1String("problem"))),
                     qPrintable(label->text()));
        QVERIFY2(statusLabel(d)->text().contains(QStringLiteral("%1 record(s) ready").arg(records)),
                 qPrintable(statusLabel(d)->text()));
        QCOMPARE(previewRows(d), rows);
        QVERIFY(button(d, "AccentBtn")->isEnabled());
        QTest::mouseClick(button(d, "AccentBtn"), Qt::LeftButton);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(d.lastSummary().total(), records);
        QCOMPARE(fresh->listInventoryItems(kTenant, false).size(), before + std::size_t(records));
    }

    // The right is read again when Import runs: a role switched while the
    // studio was open is held to its own rights, and the studio says why.
    void importRefusedAfterARoleSwitch()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        QuickBooksImportDialog d(fresh.get());
        d.show();
        QTest::mouseClick(button(d, "SampleBtn"), Qt::LeftButton);
        // The switch has to come after the sample is read. A studio opened as supervisor would
        // offer products alone from the start, and the check made when Import runs would not be
        // put to the test.
        becomeBuiltInRole(*fresh, QStringLiteral("supervisor"));
        QTest::mouseClick(button(d, "AccentBtn"), Qt::LeftButton);
        QVERIFY(d.result() != int(QDialog::Accepted));
        QVERIFY2(statusLabel(d) && statusLabel(d)->text().contains(QLatin1String("products only")),
                 statusLabel(d) ? qPrintable(statusLabel(d)->text()) : "no status");
        // The refusal covers the whole batch: neither of the sample's two customers was stored.
        QCOMPARE(fresh->listCustomers(kTenant).size(), std::size_t(0));
    }

    // Once an import committed, the studio asks for the push that takes the
    // new books up to the cloud; an import refused (for the role switched to
    // while the studio was open) writes nothing and pushes nothing.
    void pushFollowsOnlyACommittedImport_data()
    {
        // Empty keeps the role the studio was opened with; otherwise the slug of the role taken on
        // between reading the sample and clicking Import.
        QTest::addColumn<QString>("switchTo");
        QTest::addColumn<int>("pushes");
        QTest::addColumn<int>("customers");
        QTest::addRow("committed") << QString() << 1 << 2;
        QTest::addRow("books refused when Import runs") << "supervisor" << 0 << 0;
        QTest::addRow("no import right left") << "cashier" << 0 << 0;
    }
    void pushFollowsOnlyACommittedImport()
    {
        QFETCH(QString, switchTo);
        QFETCH(int, pushes);
        QFETCH(int, customers);
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        int pushed = 0;
        QuickBooksImportDialog d(fresh.get());
        // The callback counts instead of pushing, so the test sees both a missing push and a
        // repeated one, and needs no network.
        d.setPushAfterImport([&pushed] { ++pushed; });
        d.show();
        QTest::mouseClick(button(d, "SampleBtn"), Qt::LeftButton);
        if (!switchTo.isEmpty()) becomeBuiltInRole(*fresh, switchTo);
        QTest::mouseClick(button(d, "AccentBtn"), Qt::LeftButton);
        QCOMPARE(pushed, pushes);
        QCOMPARE(int(fresh->listCustomers(kTenant).size()), customers);
        // Acceptance and push go together: the studio is accepted in the row that expects a push
        // and not in the two that expect none.
        QCOMPARE(d.result() == int(QDialog::Accepted), pushes > 0);
    }

    void rightsOfTheBuiltInRoles_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("canImport");
        // Whether the Customers box can be ticked. It is separate from the right to import: a
        // cashier can choose among the categories but finds Import disabled, while a supervisor
        // can import but not choose customers.
        QTest::addColumn<bool>("booksChoosable");
        QTest::addRow("owner") << "owner" << true << true;
        QTest::addRow("accountant") << "accountant" << true << true;
        QTest::addRow("supervisor: products only") << "supervisor" << true << false;
        QTest::addRow("cashier") << "cashier" << false << true;
    }
    void rightsOfTheBuiltInRoles()
    {
        QFETCH(QString, role);
        QFETCH(bool, canImport);
        QFETCH(bool, booksChoosable);
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        // Set before the dialog is built, so these rows test what the studio offers from the
        // start, not what it refuses later.
        becomeBuiltInRole(*fresh, role);
        QuickBooksImportDialog d(fresh.get());
        d.show();
        QTest::mouseClick(button(d, "SampleBtn"), Qt::LeftButton);
        QCOMPARE(button(d, "AccentBtn")->isEnabled(), canImport);
        QCOMPARE(category(d, "Customers")->isEnabled(), booksChoosable);
        if (!canImport)
            QCOMPARE(button(d, "AccentBtn")->toolTip(), QStringLiteral("Your current role has read-only access"));
        // For the supervisor the sample's 9 records shrink to its 2 products, in the preview and
        // in what is written. The import is accepted as complete, with no customer stored.
        if (canImport && !booksChoosable) {
            QCOMPARE(previewRows(d), 2);
            QTest::mouseClick(button(d, "AccentBtn"), Qt::LeftButton);
            QCOMPARE(d.result(), int(QDialog::Accepted));
            QCOMPARE(d.lastSummary().items, 2);
            QCOMPARE(fresh->listCustomers(kTenant).size(), std::size_t(0));
        }
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addRow("light") << false;
        QTest::addRow("dark") << true;
    }
    void screenshots()
    {
        QFETCH(bool, dark);
        applyTheme(qApp, dark);
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        {
            // The inner block destroys this studio before the next is built, so the second picture
            // starts from a dialog that has read nothing.
            QuickBooksImportDialog d(fresh.get());
            d.show();
            QTest::mouseClick(button(d, "SampleBtn"), Qt::LeftButton);
            saveShot(d, QStringLiteral("studio-sample"), dark);
        }
        // 31 February is no real date, so the statement has one bad row between two good ones.
        // Together with the missing file below, the picture shows a problem with a row and one
        // with a whole file.
        const QString csv = writeFile(QStringLiteral("Statement.csv"),
                                      "Date,Description,Reference,Paid In,Withdrawn\n2024-03-01,Till float,R1,5000,\n"
                                      "31/02/2024,Rent,R2,,25000\n2024-03-04,KPLC token,R3,,1200\n");
        QuickBooksImportDialog d(fresh.get());
        d.show();
        // Hands the paths straight to the dialog, so no chooser hook is needed. The reading still
        // has to be waited for.
        d.readFiles({csv, m_dir.filePath(QStringLiteral("missing.qbo"))});
        QTRY_VERIFY(!d.isReading());
        saveShot(d, QStringLiteral("studio-file-errors"), dark);

        // The export buttons with a failed export's warning.
        setSaveFileChooserForTests([&](QWidget *, const QString &, const QString &, const QString &) {
            // On Linux /proc is kept by the kernel and takes no new folders, so the export fails
            // without any preparation.
            return QStringLiteral("/proc/no-such-folder/books.xlsx");
        });
        QPushButton *excel = buttonTitled(d, QStringLiteral("Export Excel (.XLSX)..."));
        QVERIFY(excel);
        QTest::mouseClick(excel, Qt::LeftButton);
        QCOMPARE(lastToast(d).value(0), QStringLiteral("Excel Export Failed"));
        QDir().mkpath(solvanta::test::shotFolder());
        QVERIFY(d.grab().toImage().save(
            solvanta::test::shotFolder() + QStringLiteral("/studio-export-failed-%1.png").arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));

        // The studio while an export runs: its progress dialog over it.
        QTemporaryDir out;
        setSaveFileChooserForTests([&](QWidget *, const QString &, const QString &, const QString &) {
            return out.filePath(QStringLiteral("books.iif"));
        });
        QImage during;
        QDialog *studio = &d;
        // Runs in the middle of the export, inside the click below, which is when the progress
        // dialog is up. That dialog is a window of its own and is missing from the studio's grab,
        // so it is painted on at the centre: 400 wide over a studio 1,000 wide, it starts at x =
        // 300.
        solvanta::test::atStage(QStringLiteral("Writing the IIF file..."), [&] {
            during = studio->grab().toImage();
            if (auto *p = studio->findChild<QProgressDialog *>(QStringLiteral("ExportProgress"))) {
                QPainter painter(&during);
                painter.drawImage((during.width() - p->width()) / 2, (during.height() - p->height()) / 2,
                                  p->grab().toImage());
            }
        });
        QTest::mouseClick(buttonTitled(d, QStringLiteral("Export to QuickBooks Desktop (.IIF)...")), Qt::LeftButton);
        // Cleared as soon as the click returns, because the callback writes to locals of this
        // test.
        setTaskStageHookForTests({});
        // A null image means that the stage was never reached, and there would be nothing to save.
        QVERIFY(!during.isNull());
        QVERIFY(during.save(solvanta::test::shotFolder() + QStringLiteral("/studio-exporting-%1.png")
                                .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
    }
};

QTEST_MAIN(QuickBooksImportDialogTest)
#include "tst_quickbooksimportdialog.moc"
