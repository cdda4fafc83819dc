// The reports centre as a person uses it, offscreen: the catalogue by
// permission, the period, paging and zoom, PDF and CSV exports read back by
// independent tools, the Z closure and the security audit log.
#include "ContrastCheck.h"
#include "LayoutSettle.h"
#include "SqliteProbe.h"
#include "TillPageFixture.h"

#include "pages/reports/AuditChainCheck.h"
#include "pages/reports/ReportsPage.h"
#include "pages/reports/engine/ReportPaperCanvas.h"
#include "records/CartLine.h"
#include "records/Documents.h"
#include "records/Parties.h"
#include "records/ReportFigures.h"
#include "records/StaffActivity.h"
#include "records/ZReport.h"
#include "records/access/StaffRole.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/Theme.h"
#include "vault/WriteScope.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <thread>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Returns the text of a PDF, or an empty string when the tool is missing or fails. The callers
// look for words in it, so either failure shows up as a missing word.
QString pdfText(const QString &path)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// Each test gets a new vault from the fixture, and most then show a page through open() and click
// it as a user would. Modal dialogs are answered by the function a test puts into
// f->questions.dialogs: it receives the dialog, inspects or fills it, and returns the result code.
// Values it collects are checked after the click returns. File choosers and the start of the chain
// check are replaced through similar hooks, which init and cleanup reset so that nothing carries
// over into the next test.
class TestReportsPage : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        f = std::make_unique<TillPageFixture>();
        // When the fixture cannot open its vault, a failure here makes QTest skip the test
        // function instead of running it without data.
        QVERIFY(f->opened);
        setSaveFileChooserForTests({});
        applyTheme(qApp, false);
    }
    // QTest runs this after a failed test as well, so a check that returned early still leaves the
    // hooks and the theme reset.
    void cleanup()
    {
        // The gate set by holdChecksUntil refers to a flag that is local to the test just
        // finished, so it is dropped before anything else is taken down.
        AuditChainCheck::setGateForTests({});
        // The page was built on the fixture's vault and holds a pointer to its questions, so it
        // has to go before the fixture does.
        m_page.reset();
        f.reset();
        setSaveFileChooserForTests({});
        applyTheme(qApp, false);
    }

    void opensOnTheLiveXReading()
    {
        ReportsPage *page = open();
        QCOMPARE(page->currentKind(), 0);
        QCOMPARE(page->currentDocument().reportCode, QStringLiteral("REG-X"));
        QCOMPARE(page->canvas()->document.reportCode, QStringLiteral("REG-X"));
        // With a single page both paging buttons are disabled, the first and the last page being
        // the same.
        QCOMPARE(label("ReportPageLabel")->text(), QStringLiteral("Page 1 of 1"));
        QVERIFY(!button("ReportPrevPage")->isEnabled());
        QVERIFY(!button("ReportNextPage")->isEnabled());
        shoot(QStringLiteral("reports-page"));
    }

    void catalogueFollowsPermissions()
    {
        ReportsPage *page = open();
        // Opens a financial report first, so that the change of role below takes away the very
        // report on screen.
        page->selectReport(9);
        QCOMPARE(page->currentDocument().reportCode, QStringLiteral("FIN-TB"));
        becomeRole("{\"reports\":2,\"reports.register_xyz\":1,\"reports.financial\":0,\"reports.operational\":0,"
                   "\"reports.z_close\":1}");
        // The page has to leave the locked report by itself and fall back to the X reading, kind
        // 0. The check retries, since the page may react only once events have run.
        QTRY_COMPARE(page->currentKind(), 0);
        QStringList visible;
        // isHidden asks whether the button itself was hidden. isVisible would also depend on its
        // parents.
        for (QPushButton *b : page->findChildren<QPushButton *>(QStringLiteral("ReportCatalogueButton")))
            if (!b->isHidden()) visible << b->property("reportKind").toString();
        QCOMPARE(visible, (QStringList{"0", "1", "2"}));
        QPushButton *z = zButton();
        QVERIFY(!z->isHidden());
        // Level 1 on reports.z_close leaves the button on screen but disabled, with a tooltip
        // giving the reason. Level 0, used in the next test, hides it.
        QVERIFY(!z->isEnabled());
        QVERIFY(z->toolTip().contains(QStringLiteral("view-only")));
    }

    void everyGroupLockedShowsAndExportsNothing()
    {
        ReportsPage *page = open();
        becomeRole("{\"reports\":2,\"reports.register_xyz\":0,\"reports.financial\":0,\"reports.operational\":0,"
                   "\"reports.z_close\":0}");
        QTRY_VERIFY(!page->hasVisibleReports());
        // With no report left to show, the current document is emptied, so no figures of the
        // earlier report stay behind in it.
        QVERIFY(page->currentDocument().reportCode.isEmpty());
        QVERIFY(zButton()->isHidden());
        // Records whether a file name was asked for. The exports have to stop before that point
        // when there is no report.
        bool asked = false;
        setSaveFileChooserForTests([&](QWidget *, const QString &, const QString &, const QString &) {
            asked = true;
            return QString();
        });
        // The slots are called by name, going past the buttons and whatever state they are in.
        // Page and test share a thread, so each call has finished before the flag is checked.
        QMetaObject::invokeMethod(page, "onExportPdf");
        QMetaObject::invokeMethod(page, "onExportCsv");
        QVERIFY(!asked);
    }

    void periodIsSwappedWhenToIsBeforeFrom()
    {
        ReportsPage *page = open();
        page->selectReport(8);
        auto *from = page->findChild<QDateEdit *>(QStringLiteral("ReportFrom"));
        auto *to = page->findChild<QDateEdit *>(QStringLiteral("ReportTo"));
        // The dates are set the wrong way round: from 30 June to 1 June. The report states its
        // position at the end of the period, so it has to read 30 June; without the swap it would
        // read 1 June.
        from->setDate(QDate(2026, 6, 30));
        to->setDate(QDate(2026, 6, 1));
        QCOMPARE(page->currentDocument().periodText, QStringLiteral("As at 30 Jun 2026"));
        QCOMPARE(to->date(), QDate(2026, 6, 1)); // the edits keep what was chosen
    }

    void pagingAndZoomLimits()
    {
        // Seventy suppliers are enough to push the report past one page. They are saved before the
        // page opens, so the first build already has them.
        for (int i = 0; i < 70; ++i) {
            Vendor v;
            v.tenant_id = kTillTenant;
            // The number is padded to three digits, as in "Supplier 007", which keeps the names in
            // numeric order when sorted as text.
            v.name = QStringLiteral("Supplier %1").arg(i, 3, 10, QLatin1Char('0'));
            QString error;
            QVERIFY2(f->vault()->saveVendor(v, false, &error), qPrintable(error));
        }
        ReportsPage *page = open();
        page->selectReport(10);
        const int pages = page->currentDocument().pageCount;
        QVERIFY(pages >= 2);
        QCOMPARE(label("ReportPageLabel")->text(), QStringLiteral("Page 1 of %1").arg(pages));
        QTest::mouseClick(button("ReportNextPage"), Qt::LeftButton);
        QCOMPARE(page->pageIndex(), 1);
        QCOMPARE(page->canvas()->pageIndex, 1);
        QCOMPARE(label("ReportPageLabel")->text(), QStringLiteral("Page 2 of %1").arg(pages));
        // Clicks more often than there are pages. The index has to stop at the last page, pages -
        // 1, because it counts from 0 while the label counts from 1.
        for (int i = 0; i < pages + 2; ++i) QTest::mouseClick(button("ReportNextPage"), Qt::LeftButton);
        QCOMPARE(page->pageIndex(), pages - 1);
        QVERIFY(!button("ReportNextPage")->isEnabled());
        // Five steps down are enough to reach the lower limit of 60%, and the twenty steps up
        // below run well past the upper limit of 180%.
        for (int i = 0; i < 5; ++i) QTest::mouseClick(button("ReportZoomOut"), Qt::LeftButton);
        QCOMPARE(label("ReportZoomLabel")->text(), QStringLiteral("60%"));
        // The canvas size has to follow the zoom shown in the label, since that is what gives the
        // scroll area something to scroll.
        QCOMPARE(page->canvas()->minimumSize(), ReportPaperCanvas::sizeForZoom(0.6));
        for (int i = 0; i < 20; ++i) QTest::mouseClick(button("ReportZoomIn"), Qt::LeftButton);
        QCOMPARE(label("ReportZoomLabel")->text(), QStringLiteral("180%"));
        QCOMPARE(page->canvas()->minimumSize(), ReportPaperCanvas::sizeForZoom(1.8));
    }

    void exportsReadBack()
    {
        TenantProfile profile = f->vault()->loadTenantProfile();
        // The name mixes a double blank, an apostrophe, slashes and dots. In the file name the two
        // blanks become one underscore and the other signs vanish, giving Mama_NjerisDuka, so no
        // part of it can act as a path.
        profile.name = QStringLiteral("Mama  Njeri's/../Duka");
        f->vault()->saveTenantProfile(profile);
        ReportsPage *page = open();
        page->selectReport(9);
        QTemporaryDir dir;
        QString proposed;
        // Stands in for the file dialog: it keeps the proposed name for the checks and answers
        // with that name inside the temporary folder.
        setSaveFileChooserForTests([&](QWidget *, const QString &, const QString &name, const QString &) {
            proposed = name;
            return dir.filePath(name);
        });
        QTest::mouseClick(headerButton("pdf"), Qt::LeftButton);
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        // Only letters, digits, "-" and "_" of the business name reach the file name.
        QCOMPARE(proposed, QStringLiteral("Mama_NjerisDuka_FIN-TB_%1.pdf").arg(today));
        const QString text = pdfText(dir.filePath(proposed));
        QVERIFY(text.contains(QStringLiteral("General Ledger Trial Balance")));
        QVERIFY(text.contains(QStringLiteral("Trial Balance Totals")));
        // value(0) gives an empty string when no toast is showing, so a missing toast fails the
        // comparison and does not crash the test.
        QCOMPARE(toastOf(page).value(0), QStringLiteral("PDF report exported"));

        QTest::mouseClick(headerButton("csv"), Qt::LeftButton);
        QVERIFY(proposed.endsWith(QStringLiteral(".csv")));
        QFile csv(dir.filePath(proposed));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QByteArray bytes = csv.readAll();
        // Inside the file the business name stands as the user typed it; only the file name is
        // reduced.
        QVERIFY(bytes.startsWith("\"Mama  Njeri's/../Duka\",\"General Ledger Trial Balance\","));
        // The digest in the file is that of the document on screen, which ties the export to the
        // report the user was looking at.
        QVERIFY(bytes.contains("SHA256:" + page->currentDocument().sealDigest.toUtf8()));

        // A folder that cannot be written: a warning naming the failure.
        setSaveFileChooserForTests([](QWidget *, const QString &, const QString &, const QString &) {
            return QStringLiteral("/nonexistent-folder/x/report.csv");
        });
        QTest::mouseClick(headerButton("csv"), Qt::LeftButton);
        QCOMPARE(toastOf(page).value(0), QStringLiteral("Export failed"));
    }

    void zClosureChainsAndStoresTheFloat()
    {
        // The float is the only cash in the drawer, so 1000 is also the expected cash of the first
        // closure.
        f->vault()->setOpeningFloat(1000);
        ReportsPage *page = open();
        QStringList sealed;
        connect(page, &ReportsPage::zReportSealed, this, [&](const QString &n) { sealed << n; });
        f->questions.dialogs = [&](QDialog *dialog) {
            QDoubleSpinBox *counted = dialog->findChild<QDoubleSpinBox *>(QStringLiteral("ZCountedCash"));
            // The field starts at the expected cash. Taking 100 off it therefore has to show as a
            // shortage of exactly that amount.
            counted->setValue(counted->value() - 100);
            const QString variance = dialog->findChild<QLabel *>(QStringLiteral("ZDrawerVariance"))->text();
            // The QTest check macros contain a plain return and cannot be used in a function that
            // returns a value. A wrong variance therefore rejects the dialog, nothing is sealed,
            // and the comparison after the click fails.
            if (!variance.startsWith(QStringLiteral("SHORT KES -100.00"))) return int(QDialog::Rejected);
            dialog->findChild<QDoubleSpinBox *>(QStringLiteral("ZNextFloat"))->setValue(500);
            shoot(QStringLiteral("z-closure-wizard"), dialog);
            return int(QDialog::Accepted);
        };
        QTest::mouseClick(zButton(), Qt::LeftButton);
        QCOMPARE(sealed, QStringList{QStringLiteral("Z-0001")});
        // The next float entered in the wizard becomes the vault's opening float as part of the
        // closure.
        QCOMPARE(f->vault()->openingFloat(), 500.0);
        // After sealing, the page moves to the Z report by itself and shows the closure just made,
        // not the live preview.
        QCOMPARE(page->currentKind(), 2);
        QCOMPARE(page->currentDocument().reportCode, QStringLiteral("Z-0001"));
        QVERIFY(page->currentDocument().headline.startsWith(QStringLiteral("SEALED FISCAL Z-CLOSURE")));
        auto *closures = page->findChild<QComboBox *>(QStringLiteral("ZClosureList"));
        QCOMPARE(closures->itemText(0), QStringLiteral("Live Unclosed Preview (Next: Z-0002)"));

        // The second closure is accepted as the wizard proposes it. It exists to check the
        // numbering and the join between the two periods.
        f->questions.dialogs = [](QDialog *) { return int(QDialog::Accepted); };
        QTest::mouseClick(zButton(), Qt::LeftButton);
        QCOMPARE(sealed.size(), 2);
        QCOMPARE(sealed.last(), QStringLiteral("Z-0002"));
        const std::vector<ZReport> list = f->vault()->listZReports(kTillTenant);
        QCOMPARE(list.size(), size_t(2));
        // The list comes newest first: entry 0 is Z-0002 and entry 1 is Z-0001. The second period
        // has to begin exactly where the first ended, or sales in between would be counted twice
        // or not at all.
        QCOMPARE(list[0].period_start, list[1].period_end);
        QCOMPARE(list[1].variance_cash, -100.0);
    }

    // The wizard lists every line its expected cash is made of, the cash
    // refund too, and they add up to it as shown.
    void zClosureShowsEveryDrawerLine()
    {
        // The lines of the wizard come from real postings: this float, one cash sale, one M-Pesa
        // sale and a partial cash refund.
        f->vault()->setOpeningFloat(1000);
        InventoryItem rice = product(QStringLiteral("rice"), QStringLiteral("Rice 5kg"), 1000);
        rice.tenant_id = kTillTenant;
        rice.stock_qty = 100;
        rice.tax_rate = 16;
        QVERIFY(f->vault()->saveInventoryItem(rice, false));
        QString error;
        auto sell = [&](const QString &method) {
            CartLine line;
            line.item = rice;
            line.qty = 1;
            FinancialDocument doc;
            doc.tenant_id = kTillTenant;
            doc.payment_method = method;
            // qFail is called directly because this function returns a document, which the check
            // macros do not allow. It marks the test as failed, but the code after it still runs.
            if (!f->vault()->postTillSale(doc, {line}, &error)) QTest::qFail(qPrintable(error), __FILE__, __LINE__);
            return doc;
        };
        // postTillSale fills in the lines of the document it is given. The refund below takes the
        // name, price and tax rate from them, so it matches the sale as it was posted.
        const FinancialDocument cash = sell(QStringLiteral("Cash"));
        // This sale is not cash. It would throw off the sum at the end if it were counted into the
        // drawer.
        sell(QStringLiteral("M-Pesa"));
        PosReturnLine back;
        back.item_id = rice.id;
        back.name = cash.line_items.front().name;
        // A quarter of the one bag is returned, so the refund differs from the sale and the two
        // cannot cancel out.
        back.qty = 0.25;
        back.unit_price = cash.line_items.front().unit_price;
        back.tax_rate = cash.line_items.front().tax_rate;
        QVERIFY2(f->vault()->recordPosReturn(kTillTenant, cash, {back}, QStringLiteral("Cash"),
                                             QStringLiteral("Spilt"), nullptr, &error),
                 qPrintable(error));
        const ZFigures figures = f->vault()->computeZFigures(QString(), QString(), -1);
        // Makes sure that there is a refund to show. Otherwise the comparison of the last line
        // could pass as zero against zero.
        QVERIFY(figures.cashRefunds > 0.005);

        ReportsPage *page = open();
        QStringList labels;
        QList<double> amounts;
        QString expectedText;
        f->questions.dialogs = [&](QDialog *dialog) {
            for (QLabel *amount : dialog->findChildren<QLabel *>(QStringLiteral("ZDrawerLine"))) {
                // The caption of an amount is found through the form layout that pairs the two, so
                // each figure is checked together with the words the user sees beside it.
                auto *form = qobject_cast<QFormLayout *>(amount->parentWidget()->layout());
                auto *label = form ? qobject_cast<QLabel *>(form->labelForField(amount)) : nullptr;
                labels << (label ? label->text() : QString());
                // Turns a text such as "KES 1,000.00" into 1000 by removing the currency and the
                // commas. A text that still cannot be read gives 0, which the comparisons below
                // would notice.
                amounts << QString(amount->text()).remove(QStringLiteral("KES ")).remove(QLatin1Char(',')).toDouble();
            }
            // The expected cash is recognised by the colour in its style sheet. A change of that
            // colour in the wizard has to be made here too.
            for (QLabel *l : dialog->findChildren<QLabel *>())
                if (l->styleSheet().contains(QStringLiteral("#4F46E5"))) expectedText = l->text();
            shoot(QStringLiteral("z-closure-wizard-lines"), dialog);
            // The theme is switched while the dialog is open, so the second picture also shows
            // whether an open dialog takes on the new colours. It is set back before the dialog
            // returns.
            applyTheme(qApp, true);
            shoot(QStringLiteral("z-closure-wizard-lines-dark"), dialog);
            applyTheme(qApp, false);
            return int(QDialog::Rejected);
        };
        QTest::mouseClick(zButton(), Qt::LeftButton);
        // All five lines are present in this order, although the test makes no drawer movement and
        // takes no payment on an invoice.
        QCOMPARE(labels, (QStringList{"Opening Till Float:", "Add: Cash Sales Rung Up:", "Add / (Less): Drawer Movements:",
                                      "Add: Cash Payments on Invoices:", "Less: Cash Refunds:"}));
        QCOMPARE(amounts.value(0), 1000.0);
        QCOMPARE(amounts.value(1), figures.report.cash_sales);
        // The refund is shown as a negative amount, so the lines can simply be added up.
        QCOMPARE(amounts.value(4), -figures.cashRefunds);
        double sum = 0;
        for (double a : amounts) sum += a;
        // The English locale groups the thousands with commas, as the wizard does. First the shown
        // text is compared with the sum of the lines, then the sum with the figure computed by the
        // vault.
        QCOMPARE(expectedText, QStringLiteral("KES ") + QLocale(QLocale::English).toString(sum, 'f', 2));
        QCOMPARE(sum, figures.report.expected_cash);
    }

    void refusedSealChangesNothing()
    {
        ReportsPage *page = open();
        f->questions.dialogs = [&](QDialog *dialog) {
            dialog->findChild<QDoubleSpinBox *>(QStringLiteral("ZNextFloat"))->setValue(750);
            // The operator's rights change while the dialog is open.
            PermissionMap rights = fullAccessPermissionMap();
            // The wizard was opened with full rights, so the check made on opening has passed.
            // Only a second check at the moment of sealing can refuse this.
            rights.insert(QStringLiteral("reports.z_close"), ViewOnly);
            f->vault()->actAs(rights);
            return int(QDialog::Accepted);
        };
        QTest::mouseClick(zButton(), Qt::LeftButton);
        // Returns to the signed-in operator before the vault is read, so the reduced rights play
        // no part in the checks that follow.
        f->vault()->actAsSignedInOperator();
        QVERIFY(f->vault()->listZReports(kTillTenant).empty());
        // The float stays at 0 and does not become the 750 entered in the dialog: a refused seal
        // leaves no part of the closure behind.
        QCOMPARE(f->vault()->openingFloat(), 0.0);
        const QStringList toast = toastOf(page);
        QCOMPARE(toast.value(0), QStringLiteral("Z-Report not sealed"));
        QVERIFY(toast.value(1).contains(QStringLiteral("cannot issue End-of-Day Z-Reports")));
    }

    void auditViewerShowsTheChainVerdict()
    {
        // Events 1 and 3 are cart_clear and the other three are drawer_open. Event 3 alone carries
        // the severity "warn". That gives the 2 rows for the search and the 4 rows for the
        // severity filter checked below.
        for (int i = 0; i < 5; ++i)
            QVERIFY(f->vault()->appendSecurityAuditEvent(kTillTenant, i % 2 ? QStringLiteral("cart_clear") : QStringLiteral("drawer_open"),
                                                         i == 3 ? QStringLiteral("warn") : QStringLiteral("warning"),
                                                         QStringLiteral("event %1").arg(i), QStringLiteral("Otieno")));
        ReportsPage *page = open();
        bool intact = false;
        int rowsAll = -1, rowsFiltered = -1, rowsWarning = -1;
        f->questions.dialogs = [&](QDialog *dialog) {
            intact = verdictPill(dialog)->property("chainIntact").toBool();
            auto *table = dialog->findChild<QTableView *>(QStringLiteral("AuditTable"));
            rowsAll = table->model()->rowCount();
            shoot(QStringLiteral("audit-viewer"), dialog);
            // Typed in capitals against event types stored in small letters, so the search must
            // ignore case.
            QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("AuditSearch")), QStringLiteral("CART"));
            rowsFiltered = table->model()->rowCount();
            // The search is cleared before a severity is chosen, so that the second count comes
            // from the severity filter alone.
            dialog->findChild<QLineEdit *>(QStringLiteral("AuditSearch"))->clear();
            dialog->findChild<QComboBox *>(QStringLiteral("AuditSeverity"))->setCurrentIndex(2);
            rowsWarning = table->model()->rowCount();
            return int(QDialog::Accepted);
        };
        QTest::mouseClick(headerButton("audit"), Qt::LeftButton);
        QVERIFY(intact);
        QCOMPARE(rowsAll, 5);

        // The forensic PDF holds every loaded event whatever the filter.
        QTemporaryDir dir;
        QString proposed;
        setSaveFileChooserForTests([&](QWidget *, const QString &, const QString &name, const QString &) {
            proposed = name;
            return dir.filePath(name);
        });
        f->questions.dialogs = [&](QDialog *dialog) {
            // The filter leaves two rows on screen when the export is clicked. The actor's name
            // must still turn up five times in the PDF.
            QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("AuditSearch")), QStringLiteral("cart"));
            for (QPushButton *b : dialog->findChildren<QPushButton *>())
                if (b->text().contains(QStringLiteral("Export Forensic Audit PDF"))) QTest::mouseClick(b, Qt::LeftButton);
            return int(QDialog::Accepted);
        };
        QTest::mouseClick(headerButton("audit"), Qt::LeftButton);
        // The date in this file name has no dashes, unlike the one in the names of the report
        // exports.
        QCOMPARE(proposed, QStringLiteral("Security_Audit_Log_%1.pdf").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
        const QString text = pdfText(dir.filePath(proposed));
        QVERIFY(text.contains(QStringLiteral("VERIFIED INTACT (5 events)")));
        QCOMPARE(text.count(QStringLiteral("Otieno")), 5);
        QCOMPARE(rowsFiltered, 2);
        QCOMPARE(rowsWarning, 4); // "warn" is not "warning"

        SqliteProbe probe(f->vault()->databasePath());
        // Changes one row directly in the database file, past the vault, so the hashes stored with
        // the chain no longer match its content.
        QVERIFY(probe.exec(QStringLiteral("UPDATE security_audit_log SET actor_name = 'Someone' WHERE id = 2;")));
        f->questions.dialogs = [&](QDialog *dialog) {
            intact = verdictPill(dialog)->property("chainIntact").toBool();
            rowsAll = dialog->findChild<QTableView *>(QStringLiteral("AuditTable"))->model()->rowCount();
            return int(QDialog::Accepted);
        };
        QTest::mouseClick(headerButton("audit"), Qt::LeftButton);
        QVERIFY(!intact);
        // The altered log is still listed in full: the verdict warns about the rows but does not
        // hide them.
        QCOMPARE(rowsAll, 5);
    }

    // The dialog opens on a pending pill; the verdict replaces it when the
    // check reports, and an export made before that waits for it.
    void auditVerdictReachesThePillAndThePdf_data()
    {
        QTest::addColumn<QString>("tamper");
        QTest::addColumn<bool>("exportWhileVerifying");
        QTest::addColumn<QString>("pillText");
        QTest::addColumn<QString>("pdfStatus");
        // These two texts are shared by the rows below. The four sealed events are the ones the
        // test function appends before it opens the page.
        const QString verified = QStringLiteral("SHA-256 Chain Verified · 4 Sealed Events");
        const QString alert = QStringLiteral("ALERT: Audit Hash Chain Mismatch Detected!");
        QTest::addRow("intact, export while verifying") << QString() << true << verified << "VERIFIED INTACT (4 events)";
        QTest::addRow("intact, export after the verdict") << QString() << false << verified << "VERIFIED INTACT (4 events)";
        // On a mismatch the PDF states 0 events, whatever the number of rows in the table.
        QTest::addRow("actor edited, export while verifying")
            << "UPDATE security_audit_log SET actor_name = 'Someone' WHERE id = 3;" << true << alert
            << "MISMATCH ALERT (0 events)";
        // Row 4 receives the stored summary of row 1. That value was written by the vault itself
        // and is merely in the wrong place, so the check has to tie each summary to its own row.
        QTest::addRow("summary moved, export after the verdict")
            << "UPDATE security_audit_log SET summary_enc = (SELECT summary_enc FROM security_audit_log WHERE id = 1) "
               "WHERE id = 4;"
            << false << alert << "MISMATCH ALERT (0 events)";
    }
    void auditVerdictReachesThePillAndThePdf()
    {
        QFETCH(QString, tamper);
        QFETCH(bool, exportWhileVerifying);
        QFETCH(QString, pillText);
        QFETCH(QString, pdfStatus);
        for (int i = 0; i < 4; ++i)
            QVERIFY(f->vault()->appendSecurityAuditEvent(kTillTenant, QStringLiteral("safe_drop"), QStringLiteral("info"),
                                                         QStringLiteral("drop %1").arg(i), QStringLiteral("Achieng")));
        // The tampering is done before the page opens, and the probe goes out of scope at the end
        // of this block, before the viewer reads the log.
        if (!tamper.isEmpty()) {
            SqliteProbe probe(f->vault()->databasePath());
            QVERIFY(probe.exec(tamper));
        }
        open();
        QTemporaryDir dir;
        setSaveFileChooserForTests([&](QWidget *, const QString &, const QString &name, const QString &) {
            return dir.filePath(name);
        });
        // The check waits at its start until the dialog has been looked at.
        std::atomic_bool released{false};
        // With the check held back, the pending pill can be looked at without a race. Otherwise a
        // chain of four events might be verified before the dialog function runs.
        holdChecksUntil(released);
        QString pendingText, shownText;
        bool pendingHadVerdict = true, knownRightAfterExport = false;
        f->questions.dialogs = [&](QDialog *dialog) {
            QWidget *pending = dialog->findChild<QWidget *>(QStringLiteral("AuditVerdictPill"));
            pendingText = textOfPill(pending);
            // The property is not set until a verdict exists, so validity tells "not yet known"
            // apart from "known to be broken".
            pendingHadVerdict = pending->property("chainIntact").isValid();
            // From here on the check can run. In the rows that export while verifying, the button
            // is clicked at once, without waiting for the verdict; in the others verdictPill waits
            // first.
            released = true;
            if (!exportWhileVerifying) verdictPill(dialog);
            for (QPushButton *b : dialog->findChildren<QPushButton *>())
                if (b->text().contains(QStringLiteral("Export Forensic Audit PDF"))) QTest::mouseClick(b, Qt::LeftButton);
            // The pill is looked up again because the verdict may have put another widget in its
            // place. The earlier pointer must not be used after this point.
            QWidget *pill = dialog->findChild<QWidget *>(QStringLiteral("AuditVerdictPill"));
            // Nothing waits between the click and this line. A verdict that is present here shows
            // that the export itself waited for it.
            knownRightAfterExport = pill->property("chainIntact").isValid();
            shownText = textOfPill(pill);
            return int(QDialog::Accepted);
        };
        QTest::mouseClick(headerButton("audit"), Qt::LeftButton);
        QCOMPARE(pendingText, QStringLiteral("Verifying SHA-256 chain…"));
        QVERIFY(!pendingHadVerdict);
        QVERIFY(knownRightAfterExport);
        QCOMPARE(shownText, pillText);
        const QStringList pdfs = QDir(dir.path()).entryList({QStringLiteral("*.pdf")});
        // Exactly one file: the waiting export must neither get lost nor run a second time when
        // the verdict arrives.
        QCOMPARE(pdfs.size(), 1);
        QVERIFY(pdfText(dir.filePath(pdfs.front())).contains(pdfStatus));
    }

    // The chain is still being checked when the dialog is closed: the check
    // stops with the dialog, and the next opening checks it whole.
    void auditViewerClosedBeforeTheVerdict()
    {
        constexpr int kEvents = 300;
        {
            // All 300 events are written under one scope and committed together. The block ends
            // the scope before the page opens.
            WriteScope scope(*f->vault());
            QVERIFY(scope.began());
            for (int i = 0; i < kEvents; ++i)
                QVERIFY(scope.appendAudit(kTillTenant, QStringLiteral("drawer_open"), QStringLiteral("info"),
                                          QStringLiteral("no sale %1").arg(i), QStringLiteral("Otieno")));
            QVERIFY(scope.commit());
        }
        open();
        // This flag stays false for the whole test, so the held check can leave the gate only when
        // it is asked to stop. Closing the dialog has to do that.
        std::atomic_bool never{false};
        holdChecksUntil(never);
        bool pending = false;
        f->questions.dialogs = [&](QDialog *dialog) {
            pending = !dialog->findChild<QWidget *>(QStringLiteral("AuditVerdictPill"))->property("chainIntact").isValid();
            shoot(QStringLiteral("audit-viewer-pending"), dialog);
            return int(QDialog::Rejected);
        };
        QTest::mouseClick(headerButton("audit"), Qt::LeftButton);
        QVERIFY(pending);
        QTest::qWait(50); // a report queued by the stopped check lands nowhere
        // The gate is removed so that the second opening can finish its check. This also has to
        // happen before the flag it refers to goes out of scope.
        AuditChainCheck::setGateForTests({});
        QString shown;
        f->questions.dialogs = [&](QDialog *dialog) {
            shown = textOfPill(verdictPill(dialog));
            return int(QDialog::Accepted);
        };
        QTest::mouseClick(headerButton("audit"), Qt::LeftButton);
        // The count covers all 300 events, so the second check did not pick up from wherever the
        // first one stopped.
        QCOMPARE(shown, QStringLiteral("SHA-256 Chain Verified · %1 Sealed Events").arg(kEvents));
    }

    void auditViewerIsForTheOwnerOnly()
    {
        ReportsPage *page = open();
        // Full rights on the reports module are not enough for the audit log. The click must end
        // in a toast, and the dialog must not open even for a moment.
        becomeRole("{\"reports\":2}");
        bool opened = false;
        f->questions.dialogs = [&](QDialog *) {
            opened = true;
            return int(QDialog::Accepted);
        };
        QTest::mouseClick(headerButton("audit"), Qt::LeftButton);
        QVERIFY(!opened);
        QCOMPARE(toastOf(page).value(0), QStringLiteral("Restricted action"));
    }

    void rebuildsOnlyWhatChanged()
    {
        ReportsPage *page = open();
        page->selectReport(5); // stock valuation
        // The tests below compare against this count and not against fixed numbers, since opening
        // the page and choosing a report cause builds of their own.
        int builds = page->buildCount();
        // A change the stock report does not read: no rebuild.
        Vendor v;
        v.tenant_id = kTillTenant;
        v.name = QStringLiteral("Kamau Supplies");
        QString error;
        QVERIFY2(f->vault()->saveVendor(v, false, &error), qPrintable(error));
        // Gives a delayed rebuild the chance to run. Without the wait, the comparison would pass
        // before any rebuild could have started.
        QTest::qWait(20);
        QCOMPARE(page->buildCount(), builds);
        // A product change: one rebuild for any number of signals in a turn.
        QVERIFY(f->save(product(QStringLiteral("p1"), QStringLiteral("Maize Flour 2kg"), 180)));
        // Together with the signals of the save, these all fall into one turn of the event loop
        // and have to lead to a single rebuild.
        emit f->vault()->dataChanged();
        emit f->vault()->dataChanged();
        QTRY_COMPARE(page->buildCount(), builds + 1);
        // QTRY_COMPARE stops at the first match. The further wait and second comparison catch a
        // rebuild that comes in late.
        QTest::qWait(20);
        QCOMPARE(page->buildCount(), builds + 1);
        QCOMPARE(page->currentDocument().kpiTiles.front().value, QStringLiteral("1"));

        // Hidden, the page only notes that it is stale; shown, it rebuilds.
        page->hide();
        // The count is taken anew once the page is hidden, so a build caused by hiding it would
        // not be mistaken for one caused by the product.
        builds = page->buildCount();
        QVERIFY(f->save(product(QStringLiteral("p2"), QStringLiteral("Sugar 1kg"), 160)));
        QTest::qWait(20);
        QCOMPARE(page->buildCount(), builds);
        page->show();
        QTRY_COMPARE(page->buildCount(), builds + 1);
        QCOMPARE(page->currentDocument().kpiTiles.front().value, QStringLiteral("2"));
    }

    // The shift list of the Y reading and the closure list of the Z closure
    // show only beside their own report: picked from the catalogue as a
    // person picks it, each shows every shift or closure the vault holds,
    // those added while the page showed another report too, and the report
    // follows the choice made in it.
    void choiceListsShowWhenTheirReportIsPicked_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("Y reading: the shifts") << int(kReportShiftY);
        QTest::newRow("Z closure: the closures") << int(kReportZ);
    }
    void choiceListsShowWhenTheirReportIsPicked()
    {
        QFETCH(int, kind);
        QString error;
        // This shift begins and ends before the page exists, and the closure below is saved before
        // it too. A second shift and a second closure follow while the page is open, so each list
        // has to hold one old and one new entry.
        const AttendanceRecord ended =
            f->vault()->clockInShift(QString(), QStringLiteral("Achieng Otieno"), 0);
        QVERIFY(!ended.id.isEmpty());
        QVERIFY(f->vault()->clockOutShift(ended.id));
        ZReport first = f->vault()->computeZReport(QStringLiteral("Owner"), QString(), -1);
        QVERIFY2(f->vault()->saveZReport(first, false, &error), qPrintable(error));
        ReportsPage *page = open();
        QCOMPARE(page->currentKind(), int(kReportRegisterX));
        auto *shifts = page->findChild<QComboBox *>(QStringLiteral("ShiftReadingList"));
        auto *closures = page->findChild<QComboBox *>(QStringLiteral("ZClosureList"));
        QVERIFY(shifts && closures);
        // The page starts on the X reading, which has neither list, so both must be out of sight
        // before a report is picked.
        QVERIFY(!shifts->isVisible());
        QVERIFY(!closures->isVisible());

        // While the X reading shows: a shift begins and a day is closed.
        const AttendanceRecord open =
            f->vault()->clockInShift(QString(), QStringLiteral("Baraka Mwangi"), 500);
        QVERIFY(!open.id.isEmpty());
        ZReport second = f->vault()->computeZReport(QStringLiteral("Owner"), QString(), -1);
        QVERIFY2(f->vault()->saveZReport(second, false, &error), qPrintable(error));
        // The new shift and closure must not move the user away from the report on screen.
        QTRY_COMPARE(page->currentDocument().reportCode, QStringLiteral("REG-X"));

        QPushButton *entry = nullptr;
        // The button is found by its report kind and not by its caption, so the test does not
        // depend on the wording of the catalogue.
        for (QPushButton *b : page->findChildren<QPushButton *>(QStringLiteral("ReportCatalogueButton")))
            if (b->property("reportKind").toInt() == kind) entry = b;
        QVERIFY(entry);
        QTest::mouseClick(entry, Qt::LeftButton);
        QCOMPARE(page->currentKind(), kind);
        QComboBox *list = kind == kReportShiftY ? shifts : closures;
        QVERIFY(list->isVisible());
        QVERIFY(!(kind == kReportShiftY ? closures : shifts)->isVisible());
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->itemText(i);
        // One entry for the live state comes first, followed by the two stored ones, newest first.
        QCOMPARE(items.size(), 3);
        if (kind == kReportShiftY) {
            QCOMPARE(items[0], QStringLiteral("Current Active / Today's Handover"));
            QVERIFY2(items[1].startsWith(QStringLiteral("Baraka Mwangi · In ")) &&
                         items[1].endsWith(QStringLiteral("(ON SHIFT)")),
                     qPrintable(items[1]));
            QVERIFY2(items[2].startsWith(QStringLiteral("Achieng Otieno · In ")) &&
                         items[2].contains(QStringLiteral("(Out ")),
                     qPrintable(items[2]));
            // Each stored entry carries the record's id as its data; the text is only for the
            // reader.
            QCOMPARE(list->itemData(2).toString(), ended.id);
        } else {
            QCOMPARE(items[0], QStringLiteral("Live Unclosed Preview (Next: Z-0003)"));
            QVERIFY2(items[1].startsWith(QStringLiteral("Z-0002 — Closed ")), qPrintable(items[1]));
            QVERIFY2(items[2].startsWith(QStringLiteral("Z-0001 — Closed ")), qPrintable(items[2]));
            QCOMPARE(list->itemData(1).toString(), second.id);
        }
        // The choice made in the list is the report built.
        const int builds = page->buildCount();
        // Picks the oldest entry. The rebuild happens within this call, once, which is why the
        // count can be compared without waiting.
        list->setCurrentIndex(2);
        QCOMPARE(page->buildCount(), builds + 1);
        if (kind == kReportShiftY)
            QVERIFY2(page->currentDocument().periodText.startsWith(
                         QStringLiteral("Shift Operator: Achieng Otieno")),
                     qPrintable(page->currentDocument().periodText));
        else
            QCOMPARE(page->currentDocument().reportCode, QStringLiteral("Z-0001"));
        shoot(kind == kReportShiftY ? QStringLiteral("reports-shift-list")
                                    : QStringLiteral("reports-closure-list"));
    }

    // Every report screen reads in the dark theme: each report picked from
    // the catalogue as a person picks it, the Z closure wizard and the audit
    // viewer, every text drawn apart from its ground and none cut. (Pictures
    // of them are kept when REPORT_SHOTS names a folder.)
    void darkScreens()
    {
        // The dark theme is set before the page is built. cleanup restores the light one, even
        // when a check below fails.
        applyTheme(qApp, true);
        ReportsPage *page = open();
        QVERIFY(page);
        QStringList faults;
        const auto check = [&faults](const QString &where, QWidget *top) {
            if (!waitForSettledLayout(top)) return;
            // Faults are collected with the name of the screen and reported together at the end,
            // so one run lists the trouble on every screen.
            for (const QString &fault : lowContrastFaults(top) + cutTextFaults(top))
                faults << where + QStringLiteral(": ") + fault;
        };
        int picked = 0;
        for (QPushButton *entry : page->findChildren<QPushButton *>(QStringLiteral("ReportCatalogueButton"))) {
            if (entry->isHidden()) continue;
            // A button scrolled out of view is brought in first, so that the click lands on it
            // where a person would see it.
            for (QScrollArea *scroll : page->findChildren<QScrollArea *>())
                if (scroll->isAncestorOf(entry)) scroll->ensureWidgetVisible(entry);
            QTest::mouseClick(entry, Qt::LeftButton);
            QCOMPARE(page->currentKind(), entry->property("reportKind").toInt());
            ++picked;
            check(page->currentDocument().reportCode, page);
        }
        // Guards against an empty pass: if the catalogue buttons were renamed or hidden, the loop
        // would check nothing and find no faults.
        QVERIFY(picked > 10);
        page->selectReport(2);
        shoot(QStringLiteral("reports-page-dark"));
        bool wizardShown = false;
        f->questions.dialogs = [&](QDialog *dialog) {
            wizardShown = true;
            check(QStringLiteral("Z closure"), dialog);
            shoot(QStringLiteral("z-closure-wizard-dark"), dialog);
            return int(QDialog::Rejected);
        };
        QTest::mouseClick(zButton(), Qt::LeftButton);
        QVERIFY(wizardShown);
        std::atomic_bool released{false};
        // Holds the check so that the pending state can be pictured as well. The flag must be set
        // before verdictPill is called, which would otherwise wait out its 30 seconds.
        holdChecksUntil(released);
        bool auditShown = false;
        f->questions.dialogs = [&](QDialog *dialog) {
            auditShown = true;
            shoot(QStringLiteral("audit-viewer-pending-dark"), dialog);
            released = true;
            if (!verdictPill(dialog)) faults << QStringLiteral("security audit: no verdict");
            check(QStringLiteral("security audit"), dialog);
            shoot(QStringLiteral("audit-viewer-dark"), dialog);
            return int(QDialog::Accepted);
        };
        QTest::mouseClick(headerButton("audit"), Qt::LeftButton);
        QVERIFY(auditShown);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

private:
    // Builds and shows a page on the fixture's vault, replacing an earlier one. Data a test wants
    // in the first build must be saved before this call. Returns null when the window does not
    // appear in time.
    ReportsPage *open()
    {
        m_page = std::make_unique<ReportsPage>(f->vault());
        // From here on the page's dialogs go to the fixture, where the function set by the test
        // answers them. Without it a modal dialog would wait for a user.
        m_page->setQuestions(&f->questions);
        m_page->resize(1440, 900);
        m_page->show();
        if (!QTest::qWaitForWindowExposed(m_page.get())) return nullptr;
        return m_page.get();
    }
    QPushButton *button(const char *name) { return m_page->findChild<QPushButton *>(QString::fromLatin1(name)); }
    QLabel *label(const char *name) { return m_page->findChild<QLabel *>(QString::fromLatin1(name)); }
    // Finds a header button by the action stored in its reportAction property, such as "pdf",
    // "csv", "audit" or "z-close", and returns null when there is none.
    QPushButton *headerButton(const char *action)
    {
        for (QPushButton *b : m_page->findChildren<QPushButton *>())
            if (b->property("reportAction").toString() == QLatin1String(action)) return b;
        return nullptr;
    }
    QPushButton *zButton() { return headerButton("z-close"); }
    // Saves a role with the given rights as JSON and makes it the active one while the page is
    // open. A failed save marks the test as failed but returns only from this helper, so the
    // caller carries on.
    void becomeRole(const char *permissions)
    {
        StaffRole role;
        role.id = QStringLiteral("r-reports");
        role.tenant_id = kTillTenant;
        role.name = QStringLiteral("Report Reader");
        role.permissions_json = QString::fromLatin1(permissions);
        QVERIFY(f->vault()->saveRole(role, false));
        f->vault()->setActiveRoleOverride(role.id);
        // The signal is raised by hand to tell an open page that the rights have changed.
        emit f->vault()->permissionsChanged();
    }
    // The verdict pill once the chain check has reported.
    static QWidget *verdictPill(QDialog *dialog)
    {
        QWidget *pill = nullptr;
        QTest::qWaitFor(
            [&] {
                // The pill is searched for in each round, because the verdict can replace the
                // widget found before. While waiting, events are processed, so the report of the
                // check can arrive.
                pill = dialog->findChild<QWidget *>(QStringLiteral("AuditVerdictPill"));
                return pill && pill->property("chainIntact").isValid();
            },
            30000);
        // After 30 seconds without a verdict this is still the last pill found, or null if there
        // was none. Callers that need the verdict have to look at the property.
        return pill;
    }
    // Holds every chain check at its start until `released` is set or the
    // check is asked to stop.
    static void holdChecksUntil(const std::atomic_bool &released)
    {
        // The gate keeps a reference to the caller's flag, so the flag has to live for as long as
        // a check may be waiting on it. It is atomic because the check reads it while the test
        // goes on in its own thread.
        AuditChainCheck::setGateForTests([&released](const std::atomic_bool &stop) {
            // Looks at both flags about once a millisecond. Without the test for stop, a dialog
            // closed early would leave its check waiting for a release that does not come.
            while (!released && !stop)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    }
    static QString textOfPill(QWidget *pill)
    {
        // A missing pill or a missing label gives an empty text, so the comparison in the test
        // fails with a readable message instead of a crash.
        auto *text = pill ? pill->findChild<QLabel *>(QStringLiteral("PillText")) : nullptr;
        return text ? text->text() : QString();
    }
    // Screens for looking at, when a folder is named.
    void shoot(const QString &name, QWidget *widget = nullptr)
    {
        const QString folder = qEnvironmentVariable("REPORT_SHOTS");
        // Without REPORT_SHOTS nothing is drawn or written, so ordinary runs leave no pictures
        // behind.
        if (folder.isEmpty()) return;
        QWidget *w = widget ? widget : m_page.get();
        // Lets pending layout and paint events run first, so the picture shows the current state
        // of the widget.
        QApplication::processEvents();
        w->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    // Declared before the page, because members are destroyed in reverse order: the page then goes
    // first here too, as it does in cleanup.
    std::unique_ptr<TillPageFixture> f;
    std::unique_ptr<ReportsPage> m_page;
};

QTEST_MAIN(TestReportsPage)
#include "tst_reportspage.moc"
