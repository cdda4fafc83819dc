// The receipt of a till sale through a real print system (a private cupsd
// with PDF queues, one of them the default) with no printer set up in the
// settings: it goes to the default queue, not another one, on the page of the
// receipt format, from the print worker; the sold cart is gone before a print
// dialog opens; the job's toast says where the receipt went or why it did
// not, and a drawer that stayed shut.
#include "../services/PdfText.h"
#include "CupsSandbox.h"
#include "DeviceStandIns.h"
#include "TillPageFixture.h"

#include "services/hardware/HardwareManager.h"
#include "services/printing/PrintQueue.h"
#include "uikit/LabelPrintDialog.h"

#include <QDirIterator>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPrinter>
#include <QTcpServer>

#include <unistd.h>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Listening on port 0 lets the system pick a free port. The probe is destroyed on return, which
// closes the listener, so a later connection to that number is refused at once instead of timing
// out. The refusal tests put the same number into the address and into the message they expect.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    return probe.serverPort();
}

} // namespace

// The print system is started once and shared by all tests, while the fixture, the hardware
// manager and the queue are rebuilt for each data row. A test saves its settings, sells with
// sell(), reads the sale's own toast with soldNumber() and only then waits for the print job's
// toast with outcomeToast(). That order matters, as the second wait ends on a different toast.
class TestTillPrinting : public QObject {
    Q_OBJECT
    CupsSandbox m_cups;
    // The file that each queue writes to, as given back by addPdfQueue(). init() deletes both, so
    // a file found during a test was written by that test's own sale.
    QString m_defaultOut;
    QString m_officeOut;
    QTemporaryDir m_devices;
    // The page inside the fixture is given a plain pointer to the hardware manager, and the
    // manager one to the queue. The resets therefore run from the user to the used: fixture,
    // manager, queue.
    std::unique_ptr<TillPageFixture> f;
    std::unique_ptr<HardwareManager> m_hardware;
    std::unique_ptr<PrintQueue> m_queue;

    void save(const PosHardwareConfig &config) { m_hardware->saveConfig(config); }
    // With the drawer off, the receipt's toast carries nothing but the receipt's own outcome. The
    // other settings keep their defaults, so no receipt printer is named here.
    PosHardwareConfig quietDrawer() const
    {
        PosHardwareConfig c;
        c.auto_open_on_cash = false;
        return c;
    }
    // A cash sale of one loaf; the cash dialog answered.
    void sell(bool printAfter)
    {
        // The barcode is the one init() gives the loaf. A QVERIFY that fails in here leaves only
        // sell(): the test is marked as failed, but the caller goes on with its next line.
        QVERIFY(f->page()->handleScannedCode(QStringLiteral("6001234500017")));
        // The answer has to be in place before the click, because the dialog is run from within
        // it. A dialog without the cash field is rejected, so an unexpected question cannot pass
        // for a payment. The 100 tendered covers the loaf at 60.
        f->questions.dialogs = [](QDialog *d) {
            auto *field = d->findChild<QDoubleSpinBox *>(QStringLiteral("CashTenderedField"));
            if (!field) return int(QDialog::Rejected);
            field->setValue(100);
            return int(QDialog::Accepted);
        };
        // Toasts raised while the page opened or the code was scanned are cleared first, so what
        // is read after the click comes from this sale.
        dropToasts(f->page());
        QTest::mouseClick(f->find<QPushButton>(printAfter ? QStringLiteral("completePrint")
                                                          : QStringLiteral("completeSale")),
                          Qt::LeftButton);
        QVERIFY(f->page()->cartLines().empty());
    }
    // The sale's number, from its toast.
    QString soldNumber() const
    {
        // A toast is read as a list with its title at 0 and the line below it at 1. value() gives
        // an empty string where there is no such entry, so a missing toast ends up as "<>".
        const QString title = toastOf(f->page()).value(0);
        // "Sale completed — RCP-7" gives "RCP-7". Any other title comes back in angle brackets, so
        // it fails the RCP- check and the failure message shows which toast was there.
        return title.startsWith(QStringLiteral("Sale completed — ")) ? title.mid(QStringLiteral("Sale completed — ").size())
                                                                     : QStringLiteral("<%1>").arg(title);
    }
    // The toast of the sale's print job, once the worker has answered.
    QStringList outcomeToast(const QString &titleStart)
    {
        // The wait keeps the event loop running, which lets the worker's answer reach the page,
        // and it ends as soon as the title fits. After 60 seconds the result is a single entry
        // quoting the toast that was up, so the caller's comparison fails with a readable text.
        if (!QTest::qWaitFor([&] { return toastOf(f->page()).value(0).startsWith(titleStart); }, 60000))
            return {QStringLiteral("<no toast of %1: %2>").arg(titleStart, toastOf(f->page()).join(QLatin1Char('|')))};
        return toastOf(f->page());
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_cups.start(), qPrintable(m_cups.lastError));
        // A PDF printer made the system's default, beside an office printer.
        m_defaultOut = m_cups.addPdfQueue(QStringLiteral("PDF"), QString(), true);
        m_officeOut = m_cups.addPdfQueue(QStringLiteral("Office_Laser"));
        // An empty path stands for a queue that could not be added. Stopping here keeps every
        // later test from failing for that one cause.
        QVERIFY2(!m_defaultOut.isEmpty() && !m_officeOut.isEmpty(), qPrintable(m_cups.lastError));
        QVERIFY2(m_cups.setDefault(QStringLiteral("PDF")), qPrintable(m_cups.lastError));
    }
    // Runs before each data row. The resets repeat those of cleanup() because a failed wait there
    // returns early and would leave the old objects in place.
    void init()
    {
        f.reset();
        m_hardware.reset();
        m_queue.reset();
        // A file left from the row before would satisfy the size check at once, or make the office
        // queue look used. Removing a file that does not exist merely returns false.
        QFile::remove(m_defaultOut);
        QFile::remove(m_officeOut);
        f = std::make_unique<TillPageFixture>();
        QVERIFY(f->opened);
        InventoryItem bread = product(QStringLiteral("p-bread"), QStringLiteral("Bread"), 60);
        bread.barcode = QStringLiteral("6001234500017");
        QVERIFY(f->save(bread));
        m_hardware = std::make_unique<HardwareManager>(f->vault());
        // The device root is an empty temporary folder, so the result does not depend on what is
        // plugged into the machine that runs the tests.
        m_hardware->setDeviceRoot(m_devices.path());
        m_queue = std::make_unique<PrintQueue>();
        m_hardware->setPrintQueue(m_queue.get());
        // The page is opened last, when the manager it receives already has its settings store,
        // device root and print queue.
        QVERIFY(f->openPage(m_hardware.get()));
    }
    void cleanup()
    {
        // Jobs still under way must finish before the page, the manager and the queue are taken
        // down. The check on m_queue covers an init() that stopped before creating it.
        if (m_queue) QVERIFY(QTest::qWaitFor([this] { return m_queue->pendingJobs() == 0; }, 60000));
        // The runner set by dialogOpensOverAnEmptyTill() holds references to that test's local
        // variables, which are gone by now, so it must not stay installed.
        setPrintDialogRunnerForTests(nullptr);
        f.reset();
        m_hardware.reset();
        m_queue.reset();
    }

    // The first column is the value stored as receipt_paper_width, the second the page expected in
    // the PDF. The rolls have a set length too: 240 mm at 80 mm wide and 230 mm at 58 mm wide.
    void receiptGoesToTheDefaultQueue_data()
    {
        QTest::addColumn<QString>("paper");
        QTest::addColumn<QSizeF>("pageMm");
        QTest::addRow("80 mm roll") << "80mm" << QSizeF(80, 240);
        QTest::addRow("58 mm roll") << "58mm" << QSizeF(58, 230);
        QTest::addRow("A4") << "a4" << QSizeF(210, 297);
    }
    void receiptGoesToTheDefaultQueue()
    {
        QFETCH(QString, paper);
        QFETCH(QSizeF, pageMm);
        PosHardwareConfig c = quietDrawer();
        c.receipt_paper_width = paper;
        save(c);
        sell(false);
        const QString number = soldNumber();
        QVERIFY2(number.startsWith(QLatin1String("RCP-")), qPrintable(number));
        const QStringList toast = outcomeToast(QStringLiteral("Receipt"));
        QCOMPARE(toast.value(0), QStringLiteral("Receipt printed"));
        QCOMPARE(toast.value(1), number + QStringLiteral("  ·  Printed to PDF"));
        // The toast and the finished file are separate events. The test waits for the queue to go
        // idle and then up to 10 seconds for a file that is not empty, since measuring a
        // half-written PDF would tell nothing.
        QVERIFY2(m_cups.waitIdle(QStringLiteral("PDF")), qPrintable(m_cups.lastError));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(m_defaultOut).size() > 0, 10000);
        const QSizeF page = pdfPageSizeMm(m_defaultOut);
        // PDF sizes are in points, so a millimetre size rarely comes back exactly: 80 mm is 226.8
        // points, and rounded to 227 it reads as 80.08 mm. Less than 1 mm off still tells the
        // three formats apart.
        QVERIFY2(qAbs(page.width() - pageMm.width()) < 1 && qAbs(page.height() - pageMm.height()) < 1,
                 qPrintable(QStringLiteral("%1 x %2").arg(page.width()).arg(page.height())));
        QVERIFY(pdfText(m_defaultOut).contains(number));
        // Together with the toast this shows that the job went to the default queue alone, though
        // the office queue was there to be chosen.
        QVERIFY(!QFileInfo::exists(m_officeOut));
    }

    // The queue of the cups-pdf printer driver as the default (as the README
    // sets it up), where this machine can run it.
    void receiptThroughCupsPdf()
    {
        // The skip comes before the default printer is changed, so a machine without the driver
        // leaves the other tests' set-up as it was.
        if (!m_cups.addCupsPdfQueue(QStringLiteral("Receipts_PDF")))
            QSKIP(qPrintable(QStringLiteral("cups-pdf queue unavailable: ") + m_cups.lastError));
        QVERIFY2(m_cups.setDefault(QStringLiteral("Receipts_PDF")), qPrintable(m_cups.lastError));
        // One second is taken off because a file system may keep whole seconds only: a file
        // written at 12:00:05.9 could be stamped 12:00:05 and look older than a start taken at
        // 12:00:05.7.
        const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
        save(quietDrawer());
        sell(false);
        const QString number = soldNumber();
        const QStringList toast = outcomeToast(QStringLiteral("Receipt"));
        QCOMPARE(toast.value(0), QStringLiteral("Receipt printed"));
        QCOMPARE(toast.value(1), number + QStringLiteral("  ·  Printed to Receipts_PDF"));
        QVERIFY2(m_cups.waitIdle(QStringLiteral("Receipts_PDF")), qPrintable(m_cups.lastError));
        QString found;
        // The macro evaluates its expression again on each try, so the lambda is called anew and
        // lists the folder afresh for up to 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&]() {
                // The name must contain the receipt number, and the time check below passes over
                // an older file that happens to carry the same number.
                QDirIterator it(CupsSandbox::cupsPdfOutputFolder(), {QStringLiteral("*%1*.pdf").arg(number)},
                                QDir::Files);
                while (it.hasNext()) {
                    const QString file = it.next();
                    if (QFileInfo(file).lastModified() >= started) found = file;
                }
                return !found.isEmpty();
            }(),
            20000);
        // The size is read first and judged last. The file, the queue and the changed default are
        // put right in between, so a wrong page size does not spoil the tests that follow.
        const QSizeF page = pdfPageSizeMm(found);
        QFile::remove(found);
        m_cups.removeQueue(QStringLiteral("Receipts_PDF"));
        QVERIFY2(m_cups.setDefault(QStringLiteral("PDF")), qPrintable(m_cups.lastError));
        QVERIFY2(qAbs(page.width() - 80) < 1 && qAbs(page.height() - 240) < 1,
                 qPrintable(QStringLiteral("%1 x %2").arg(page.width()).arg(page.height())));
    }

    // Complete & Print with no printer: the dialog opens over an empty till,
    // and the toast says what came of it.
    void dialogOpensOverAnEmptyTill_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addRow("printed to a file") << true;
        QTest::addRow("cancelled") << false;
    }
    void dialogOpensOverAnEmptyTill()
    {
        QFETCH(bool, accept);
        PosHardwareConfig c = quietDrawer();
        c.receipt_printer_uri = QStringLiteral("disabled");
        save(c);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("receipt.pdf"));
        // Starting at -1 separates a dialog that was never opened from one that opened over an
        // empty cart, which gives 0.
        int linesWhenAsked = -1;
        int rowsWhenAsked = -1;
        // Takes the place of the print dialog: it notes the state of the till at that moment,
        // sends the output to a PDF file and returns the user's answer. Both the cart's lines and
        // the rows of the table are counted, as the table could still show a cart that is already
        // cleared.
        setPrintDialogRunnerForTests([&](QPrinter *printer, QWidget *) {
            linesWhenAsked = int(f->page()->cartLines().size());
            rowsWhenAsked = f->find<QTableWidget>(QStringLiteral("CartTable"))->rowCount();
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(file);
            return accept;
        });
        sell(true);
        const QString number = soldNumber();
        const QStringList toast = outcomeToast(QStringLiteral("Receipt"));
        QCOMPARE(linesWhenAsked, 0);
        QCOMPARE(rowsWhenAsked, 0);
        if (accept) {
            QCOMPARE(toast.value(0), QStringLiteral("Receipt printed"));
            // For a print to a file, the toast names the full path where a queue's name would
            // otherwise stand.
            QCOMPARE(toast.value(1), number + QStringLiteral("  ·  Printed to ") + file);
        } else {
            QCOMPARE(toast.value(0), QStringLiteral("Receipt not printed: Printing cancelled"));
            QCOMPARE(toast.value(1), number);
        }
        if (accept) {
            const QSizeF page = pdfPageSizeMm(file);
            QVERIFY2(qAbs(page.width() - 80) < 1 && qAbs(page.height() - 240) < 1,
                     qPrintable(QStringLiteral("%1 x %2").arg(page.width()).arg(page.height())));
        }
    }

    // With the printer disabled the sale still gets its number and no default queue is tried. The
    // toast gives the reason in its title and the receipt number below.
    void noPrinterSaysWhy()
    {
        PosHardwareConfig c = quietDrawer();
        c.receipt_printer_uri = QStringLiteral("disabled");
        save(c);
        sell(false);
        const QString number = soldNumber();
        QVERIFY2(number.startsWith(QLatin1String("RCP-")), qPrintable(number));
        const QStringList toast = outcomeToast(QStringLiteral("Receipt"));
        QCOMPARE(toast.value(0), QStringLiteral("Receipt not printed: No physical printer connected"));
        QCOMPARE(toast.value(1), number);
    }

    // The drawer of a cash sale: a pulse that fails is shown with its reason;
    // one that works shows the cashbox opened.
    void drawerOutcomeIsShown_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::addRow("drawer port refuses") << false;
        QTest::addRow("drawer port answers") << true;
    }
    void drawerOutcomeIsShown()
    {
        QFETCH(bool, reachable);
        LoopbackPrinter drawer;
        const quint16 closed = closedPort();
        PosHardwareConfig c;
        // Without a receipt job, the only job toast is the drawer's. The setting for opening on
        // cash is left at its default here, unlike in quietDrawer().
        c.auto_print_pos_receipt = false;
        c.cash_drawer_mode = QStringLiteral("direct_port");
        c.cash_drawer_uri = reachable ? drawer.uri() : QStringLiteral("tcp://127.0.0.1:%1").arg(closed);
        save(c);
        sell(false);
        const QString number = soldNumber();
        // Each row waits for the title of its own outcome. If the other one appears, the wait runs
        // out and its text shows up in the failed comparison.
        const QStringList toast = outcomeToast(reachable ? QStringLiteral("Cashbox") : QStringLiteral("Cash drawer"));
        if (reachable) {
            QCOMPARE(toast.value(0), QStringLiteral("Cashbox opened"));
            QVERIFY(drawer.waitForJobs(1));
        } else {
            QCOMPARE(toast.value(0), QStringLiteral("Cash drawer did not open: Could not connect to network "
                                                    "printer 127.0.0.1:%1: Connection refused")
                                         .arg(closed));
        }
        QCOMPARE(toast.value(1), number);
    }

    // A drawer on the receipt printer's port: the receipt carries the pulse,
    // and when the receipt does not print the drawer is pulsed on its own;
    // the receipt's toast tells both.
    void drawerKickedByTheReceipt_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::addRow("receipt printed") << true;
        QTest::addRow("printer refuses") << false;
    }
    void drawerKickedByTheReceipt()
    {
        QFETCH(bool, reachable);
        LoopbackPrinter printer;
        const quint16 closed = closedPort();
        const QString uri = reachable ? printer.uri() : QStringLiteral("tcp://127.0.0.1:%1").arg(closed);
        PosHardwareConfig c;
        c.receipt_printer_uri = uri;
        c.cash_drawer_mode = QStringLiteral("printer_rj11");
        c.auto_open_on_cash = true;
        save(c);
        sell(false);
        const QString number = soldNumber();
        const QStringList toast = outcomeToast(QStringLiteral("Receipt"));
        if (reachable) {
            QCOMPARE(toast.value(0), QStringLiteral("Receipt printed"));
            // On success everything stands on one line: number, destination, drawer.
            QCOMPARE(toast.value(1), number + QStringLiteral("  ·  Printed directly to ") + uri +
                                         QStringLiteral("  ·  Cashbox opened"));
            QVERIFY(printer.waitForJobs(1));
            QCOMPARE(printer.jobs().size(), 1); // one job: the receipt with its pulse
            QVERIFY(printer.jobs().value(0).contains(QByteArray::fromHex("1b700019fa")));
        } else {
            // Receipt and drawer share one address, so both attempts fail with the same reason:
            // the receipt's in the title, the drawer's on a second line below the number.
            const QString refused =
                QStringLiteral("Could not connect to network printer 127.0.0.1:%1: Connection refused").arg(closed);
            QCOMPARE(toast.value(0), QStringLiteral("Receipt not printed: ") + refused);
            QCOMPARE(toast.value(1), number + QStringLiteral("\nCash drawer did not open: ") + refused);
        }
    }
};

QTEST_MAIN(TestTillPrinting)
#include "tst_tillprinting.moc"
