#include "CupsSandbox.h"
#include "DeviceStandIns.h"
#include "FreshVault.h"
#include "PdfText.h"
#include "PrintingSamples.h"
#include "data/VaultDatabase.h"
#include "records/Parties.h"
#include "services/hardware/HardwareManager.h"
#include "services/printing/ReceiptPrint.h"
#include "uikit/LabelPrintDialog.h"

#include <QApplication>
#include <QDirIterator>
#include <QPrinter>
#include <QtTest>

#include <unistd.h>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// The sequence has a 1B 40 of its own at the front. A job that opens the drawer therefore begins
// 1B 40 1B 40: the receipt's reset first, then the one in this constant.
const QByteArray kPulse = QByteArray::fromHex("1B401B700019FA1B700119FA");

// A file that cannot be opened gives an empty string, just as an empty file does, so a caller has
// to check the content before building on it.
QString golden(const QString &name)
{
    QFile f(QStringLiteral(SOLVANTA_TEST_SOURCE_DIR "/golden/") + name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Listening on port 0 lets the system choose a free port. The probe stops listening when it goes
// out of scope on return, so a connection to the returned port is refused at once instead of
// running into a timeout.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    return probe.serverPort();
}

} // namespace

class TestReceiptPrint : public QObject {
    Q_OBJECT
    CupsSandbox m_cups;
    // The files in which the two queues leave their PDFs. The paths stay the same for the whole
    // run, so successive rows write to the same place.
    QString m_posOut;
    QString m_officeOut;
    // Declared before m_hw, which is built on a raw pointer to this vault: members are destroyed
    // in reverse order, so the manager goes first here as it does in cleanup.
    std::unique_ptr<FreshVault<VaultDatabase>> m_vault;
    std::unique_ptr<HardwareManager> m_hw;
    QTemporaryDir m_root;
    int m_dialogs = 0;

    PosHardwareConfig config() const { return m_hw->loadConfig(); }
    void save(const PosHardwareConfig &c) { m_hw->saveConfig(c); }
    void answerDialog(bool accept, const QString &pdfPath = QString())
    {
        // The answer and the path are captured by value because the runner is called long after
        // answerDialog has returned.
        setPrintDialogRunnerForTests([this, accept, pdfPath](QPrinter *printer, QWidget *) {
            ++m_dialogs;
            if (!pdfPath.isEmpty()) {
                printer->setOutputFormat(QPrinter::PdfFormat);
                printer->setOutputFileName(pdfPath);
            }
            return accept;
        });
    }

private slots:
    // Runs once, before the first test. When a check here fails, Qt Test runs none of the test
    // functions, so they can rely on both queues being there.
    void initTestCase()
    {
        QVERIFY2(m_cups.start(), qPrintable(m_cups.lastError));
        m_posOut = m_cups.addPdfQueue(QStringLiteral("POS-80"), QString(), true);
        m_officeOut = m_cups.addPdfQueue(QStringLiteral("Office_Laser"));
        // An empty path is how addPdfQueue reports that a queue could not be made.
        QVERIFY2(!m_posOut.isEmpty() && !m_officeOut.isEmpty(), qPrintable(m_cups.lastError));
    }
    // Runs before each data row, not just each test function, so no saved printer, setting or
    // dialog count carries over from one row to the next.
    void init()
    {
        m_dialogs = 0;
        // The spooled tests wait until the output file has a size above zero. A PDF left by an
        // earlier row would end that wait at once and be read as the new one.
        QFile::remove(m_posOut);
        QFile::remove(m_officeOut);
        m_vault = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY2(m_vault->open().isEmpty(), qPrintable(m_vault->lastError));
        (*m_vault)->saveTenantProfile(sampleShop());
        (*m_vault)->writeSecureValue(QStringLiteral("business_logo_base64"),
                                     sampleShop().business_logo_base64);
        m_hw = std::make_unique<HardwareManager>(m_vault->get());
        // Device lookups go to an empty temporary folder, in which no test places anything, so the
        // devices of the machine running the tests don't enter into the results.
        m_hw->setDeviceRoot(m_root.path());
        // Nothing reaches the real dialog in a test.
        answerDialog(false);
    }
    void cleanup()
    {
        // The installed runner holds a pointer to this object, so it is taken out before the row's
        // state goes. Qt Test calls cleanup after a failed row too.
        setPrintDialogRunnerForTests(nullptr);
        // The manager points into the vault and has to be gone before it.
        m_hw.reset();
        m_vault.reset();
    }

    // The bytes the loopback printer receives are the receipt's golden
    // stream, with the drawer pulse after the reset for a cash sale.
    void directPrintMatchesGoldenStream_data()
    {
        QTest::addColumn<QString>("paper");
        QTest::addColumn<QString>("goldenFile");
        QTest::addRow("80 mm") << "80mm"
                               << "receipt_80mm.escpos.txt";
        QTest::addRow("58 mm") << "58mm"
                               << "receipt_58mm.escpos.txt";
    }
    void directPrintMatchesGoldenStream()
    {
        // Drawer mode and opening on cash are left at the defaults of PosHardwareConfig, so the
        // expected pulse depends on those defaults as well as on the sample receipt.
        QFETCH(QString, paper);
        QFETCH(QString, goldenFile);
        LoopbackPrinter printer;
        PosHardwareConfig c;
        c.receipt_printer_uri = printer.uri();
        c.receipt_paper_width = paper;
        save(c);
        QString status;
        // The dialog is disallowed, so a failed connection shows as a failure here and cannot be
        // covered by a fallback.
        QVERIFY2(printReceipt(nullptr, m_vault->get(), m_hw.get(), sampleReceipt(), true, false, &status),
                 qPrintable(status));
        QCOMPARE(status, QStringLiteral("Printed directly to ") + printer.uri());
        QVERIFY(printer.waitForJobs(1));
        QString expected = golden(goldenFile);
        // Catches a missing golden file, which reads as empty, and secures the position used by
        // the insertion below.
        QVERIFY(expected.startsWith(QLatin1String("\\x1B@")));
        // The reset is five characters in the dump: backslash, x, 1, B and @. Index 5 is thus
        // directly behind it, where the pulse belongs. The golden files themselves hold the stream
        // without a pulse, and the same file can serve for a receipt that leaves the drawer shut.
        expected.insert(5, escPosDump(kPulse));
        QCOMPARE(escPosDump(printer.lastJob()), expected);
    }

    void drawerPulseDecision_data()
    {
        // A pulse takes three things together: receipt mode, a drawer wired through the printer
        // with opening on cash switched on, and cash in the sale. Cash counts by the method's name
        // in either case, or by an amount tendered or given as change. The last four rows each
        // take one of these away.
        QTest::addColumn<bool>("receiptMode");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QJsonObject>("meta");
        QTest::addColumn<QString>("drawerMode");
        QTest::addColumn<bool>("openOnCash");
        QTest::addColumn<bool>("pulse");
        QTest::addRow("cash in lower case")
            << true << "cash" << QJsonObject() << "printer_rj11" << true << true;
        QTest::addRow("m-pesa with cash tendered")
            << true << "M-Pesa" << QJsonObject{{"cash_tendered", 200.0}} << "printer_rj11" << true << true;
        QTest::addRow("m-pesa with change only")
            << true << "M-Pesa" << QJsonObject{{"change_due", 10.0}} << "printer_rj11" << true << true;
        // 0.004 is under 0.005 and would round to 0.00, so it counts as no cash at all; without
        // cash in the method's name either, the drawer stays shut.
        QTest::addRow("cash below half a cent")
            << true << "M-Pesa" << QJsonObject{{"cash_tendered", 0.004}} << "printer_rj11" << true << false;
        QTest::addRow("drawer on its own port")
            << true << "Cash" << QJsonObject() << "direct_port" << true << false;
        QTest::addRow("open on cash switched off")
            << true << "Cash" << QJsonObject() << "printer_rj11" << false << false;
        QTest::addRow("invoice printer never opens the drawer")
            << false << "Cash" << QJsonObject() << "printer_rj11" << true << false;
    }
    void drawerPulseDecision()
    {
        QFETCH(bool, receiptMode);
        QFETCH(QString, method);
        QFETCH(QJsonObject, meta);
        QFETCH(QString, drawerMode);
        QFETCH(bool, openOnCash);
        QFETCH(bool, pulse);
        LoopbackPrinter printer;
        PosHardwareConfig c;
        // Both roles share one printer, so the job arrives here whichever of them receiptMode
        // selects.
        c.receipt_printer_uri = printer.uri();
        c.invoice_printer_uri = printer.uri();
        c.receipt_paper_width = QStringLiteral("58mm");
        c.cash_drawer_mode = drawerMode;
        c.auto_open_on_cash = openOnCash;
        c.auto_cut_receipt = false;
        save(c);
        FinancialDocument doc = sampleReceipt();
        doc.payment_method = method;
        // An empty object clears the metadata instead of leaving the sample's own, whose amounts
        // could otherwise decide the row.
        doc.metadata = meta.isEmpty() ? QString() : metadataText(meta);
        QVERIFY(printReceipt(nullptr, m_vault->get(), m_hw.get(), doc, receiptMode, false));
        QVERIFY(printer.waitForJobs(1));
        const QByteArray job = printer.lastJob();
        // Compared with the flag rather than just verified, so a pulse that shouldn't be there
        // fails the row just as a missing one does.
        QCOMPARE(job.startsWith(QByteArray("\x1B\x40") + kPulse), pulse);
        // With cutting switched off the job must not end in the cut command. The length is given
        // because the last byte is zero: without it the text would stop after three bytes.
        QVERIFY(!job.endsWith(QByteArray("\x1D\x56\x42\x00", 4)));
        // Receipts follow the paper; invoices print at 48 columns.
        QVERIFY(job.contains(QByteArray(receiptMode ? 32 : 48, '=') + '\n'));
        // The check above would also match the tail of a longer rule: 48 equals signs and a
        // newline contain 32 and a newline. Ruling out one sign more fixes the width exactly.
        QVERIFY(!job.contains(QByteArray(receiptMode ? 33 : 49, '=')));
    }

    void directFailure_data()
    {
        // The result follows the dialog, not the refused connection: the call succeeds only where
        // a dialog is allowed and accepted.
        QTest::addColumn<bool>("allowDialog");
        QTest::addColumn<bool>("acceptDialog");
        QTest::addColumn<bool>("result");
        QTest::addRow("no dialog") << false << false << false;
        QTest::addRow("dialog cancelled") << true << false << false;
        QTest::addRow("dialog accepted") << true << true << true;
    }
    void directFailure()
    {
        QFETCH(bool, allowDialog);
        QFETCH(bool, acceptDialog);
        QFETCH(bool, result);
        const quint16 port = closedPort();
        PosHardwareConfig c;
        c.receipt_printer_uri = QStringLiteral("tcp://127.0.0.1:%1").arg(port);
        save(c);
        QTemporaryDir dir;
        answerDialog(acceptDialog, dir.filePath(QStringLiteral("fallback.pdf")));
        QString status;
        QCOMPARE(
            printReceipt(nullptr, m_vault->get(), m_hw.get(), sampleReceipt(), true, allowDialog, &status),
            result);
        // The printer's refusal, and what the dialog came to.
        QString expected =
            QStringLiteral("Could not connect to network printer 127.0.0.1:%1: Connection refused").arg(port);
        // The refusal stays at the front of the status and the dialog's outcome is appended, so
        // the user still learns why the direct print failed. With no dialog the refusal stands
        // alone, without a closing full stop.
        if (allowDialog)
            expected += acceptDialog ? QStringLiteral(". Printed to ") + dir.filePath(QStringLiteral("fallback.pdf"))
                                     : QStringLiteral(". Printing cancelled");
        QCOMPARE(status, expected);
        QCOMPARE(m_dialogs, allowDialog ? 1 : 0);
        if (acceptDialog)
            QVERIFY(pdfText(dir.filePath(QStringLiteral("fallback.pdf")))
                        .contains(QLatin1String("RCP-202603-0042")));
    }

    // Spooled printing through the real print system: the receipt on the
    // 80 mm page of a thermal queue, the invoice on A4; read back from the
    // queue's output with pdftotext.
    void spooledThroughPrintSystem_data()
    {
        // The expected texts are written with single spaces, since the test folds all white space
        // in the PDF's text before searching; a phrase may therefore break across lines on the
        // page.
        QTest::addColumn<bool>("receiptMode");
        QTest::addColumn<QString>("queue");
        QTest::addColumn<QSizeF>("pageMm");
        QTest::addColumn<QStringList>("texts");
        QTest::addRow("receipt on POS-80")
            << true << "POS-80" << QSizeF(80, 240)
            << QStringList{"OFFICIAL RECEIPT · #RCP-202603-0042", "Fresh Milk 500ml", "KES 310.40",
                           "CU Invoice: 0040012345", "Thank you for your business!"};
        QTest::addRow("invoice on the office printer")
            << false << "Office_Laser" << QSizeF(210, 297)
            << QStringList{"TAX INVOICE",
                           "#INV-202603-0077",
                           "Baraka Hardware Ltd",
                           "Cement 50kg Bag",
                           "BALANCE DUE (CREDIT): KES 6,196.32",
                           "Notes / Terms: Payment due within 30 days."};
    }
    void spooledThroughPrintSystem()
    {
        QFETCH(bool, receiptMode);
        QFETCH(QString, queue);
        QFETCH(QSizeF, pageMm);
        QFETCH(QStringList, texts);
        PosHardwareConfig c;
        // Both printers are configured in each row, so a document sent to the wrong role would
        // turn up in the other queue and under the other name in the status.
        c.receipt_printer_uri = QStringLiteral("spool://POS-80");
        c.invoice_printer_uri = QStringLiteral("spool://Office_Laser");
        save(c);
        QString status;
        const FinancialDocument doc = receiptMode ? sampleReceipt() : sampleInvoice();
        QVERIFY2(printReceipt(nullptr, m_vault->get(), m_hw.get(), doc, receiptMode, false, &status),
                 qPrintable(status));
        QCOMPARE(status, QStringLiteral("Printed to ") + queue);
        const QString out = receiptMode ? m_posOut : m_officeOut;
        QVERIFY2(m_cups.waitIdle(queue), qPrintable(m_cups.lastError));
        // An idle queue and a finished file are waited for separately: the print system is asked
        // first, then the file is polled for up to ten seconds.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(out).size() > 0, 10000);
        const QSizeF page = pdfPageSizeMm(out);
        // PDF pages are measured in points, so millimetres rarely come back exact: an A4 width of
        // 595 points is 595 × 25.4 / 72 = 209.9 mm, not 210. A tolerance of one millimetre absorbs
        // this and still tells the paper sizes apart.
        QVERIFY2(qAbs(page.width() - pageMm.width()) < 1 && qAbs(page.height() - pageMm.height()) < 1,
                 qPrintable(QStringLiteral("%1 x %2").arg(page.width()).arg(page.height())));
        const QString text = pdfText(out).simplified();
        for (const QString &t : texts)
            QVERIFY2(text.contains(t), qPrintable(t + "\n" + text));
        QCOMPARE(m_dialogs, 0);
    }

    // A tax invoice or receipt to a customer with a KRA PIN carries that PIN
    // beside the business's own, on every route: the ESC/POS bytes of the
    // receipt printer, the 80 mm and the A4 page through the print system.
    // A walk-in's copy names no buyer PIN. Seller PIN from the setup wizard;
    // buyer PIN from the customer the sale was linked to.
    void bothTaxPinsOnEveryCopy_data()
    {
        QTest::addColumn<QString>("route"); // "escpos" or a queue
        QTest::addColumn<QString>("docType");
        QTest::addColumn<bool>("toCustomer");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        const QStringList both{"PIN: P051234567X", "Customer PIN: P051111111A"};
        QTest::addRow("receipt, ESC/POS") << "escpos" << "receipt" << true << both << QStringList{};
        QTest::addRow("receipt, 80 mm page") << "POS-80" << "receipt" << true << both << QStringList{};
        // The A4 page labels both PINs alike, so only the numbers tell seller and buyer apart.
        // This is also why the walk-in invoice row rules out the buyer's number and not the label.
        QTest::addRow("tax invoice, A4 page")
            << "Office_Laser" << "invoice" << true
            << QStringList{"Tax / KRA PIN: P051234567X", "Tax / KRA PIN: P051111111A"}
            << QStringList{};
        QTest::addRow("walk-in receipt, ESC/POS") << "escpos" << "receipt" << false
                                                  << QStringList{"PIN: P051234567X"}
                                                  << QStringList{"Customer PIN", "P051111111A"};
        QTest::addRow("walk-in invoice, A4 page") << "Office_Laser" << "invoice" << false
                                                  << QStringList{"Tax / KRA PIN: P051234567X"}
                                                  << QStringList{"P051111111A"};
    }
    void bothTaxPinsOnEveryCopy()
    {
        QFETCH(QString, route);
        QFETCH(QString, docType);
        QFETCH(bool, toCustomer);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        VaultDatabase &vault = **m_vault;
        QVERIFY(vault.writeSecureValue(QStringLiteral("business_tax_pin"), QStringLiteral("P051234567X")));
        // The buyer is saved for the walk-in rows too. Their copies must leave out a PIN the vault
        // does hold, which shows that it is printed because of the link and not because the
        // customer exists.
        Customer buyer;
        buyer.id = QStringLiteral("cust-baraka");
        buyer.tenant_id = vault.currentTenantId();
        buyer.name = QStringLiteral("Baraka Hardware Ltd");
        // Stored in lower case with spaces around it, while the rows expect it trimmed and in
        // capitals on paper.
        buyer.tax_id = QStringLiteral(" p051111111a ");
        QString error;
        QVERIFY2(vault.saveCustomer(buyer, false, &error), qPrintable(error));

        // The invoice sample serves for receipts as well, with only its type changed, so the
        // routes are compared on the same lines and amounts.
        FinancialDocument doc = sampleInvoice();
        doc.doc_type = docType;
        // A walk-in has neither name nor link. Both are emptied explicitly because the sample may
        // bring its own.
        doc.customer_name = toCustomer ? buyer.name : QString();
        doc.metadata = toCustomer ? metadataText(QJsonObject{{"customer_id", buyer.id}}) : QString();

        LoopbackPrinter printer;
        PosHardwareConfig c;
        c.receipt_printer_uri = route == QLatin1String("escpos") ? printer.uri() : QStringLiteral("spool://POS-80");
        c.receipt_paper_width = QStringLiteral("80mm");
        c.invoice_printer_uri = QStringLiteral("spool://Office_Laser");
        save(c);
        const bool receiptMode = docType == QLatin1String("receipt");
        QString status;
        QVERIFY2(printReceipt(nullptr, &vault, m_hw.get(), doc, receiptMode, false, &status), qPrintable(status));
        QString text;
        if (route == QLatin1String("escpos")) {
            QVERIFY(printer.waitForJobs(1));
            // The bytes as the printer takes them: each text on its own line.
            text = QString::fromUtf8(printer.lastJob()).simplified();
        } else {
            const QString out = receiptMode ? m_posOut : m_officeOut;
            // For the spooled rows the route is the queue's name, so it can be waited on directly.
            QVERIFY2(m_cups.waitIdle(route), qPrintable(m_cups.lastError));
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(out).size() > 0, 10000);
            text = pdfText(out).simplified();
        }
        for (const QString &t : present)
            QVERIFY2(text.contains(t), qPrintable(t + "\n" + text));
        // Runs after the wanted texts were found. An empty or unreadable output has failed by then
        // and cannot pass merely because nothing unwanted is in it.
        for (const QString &t : absent)
            QVERIFY2(!text.contains(t), qPrintable(t + "\n" + text));
    }

    // The invoice through a queue of the cups-pdf printer driver.
    void invoiceThroughCupsPdf()
    {
        // The driver is not installed everywhere; without it the test is skipped, not failed.
        if (!m_cups.addCupsPdfQueue(QStringLiteral("Invoices")))
            QSKIP(qPrintable(QStringLiteral("cups-pdf queue unavailable: ") + m_cups.lastError));
        const QString folder = CupsSandbox::cupsPdfOutputFolder();
        // One second of slack for file times kept in whole seconds: a file written at 5.4 s may be
        // stamped 5 s, which would look older than a start at 5.1 s.
        const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
        PosHardwareConfig c;
        c.invoice_printer_uri = QStringLiteral("spool://Invoices");
        save(c);
        QString status;
        QVERIFY2(printReceipt(nullptr, m_vault->get(), m_hw.get(), sampleInvoice(), false, false, &status),
                 qPrintable(status));
        QVERIFY2(m_cups.waitIdle(QStringLiteral("Invoices")), qPrintable(m_cups.lastError));
        // cups-pdf names its file after the job's title, the document number.
        QString found;
        // The search is repeated until it finds a file or 20 seconds have passed. It captures by
        // reference, so the path it found is still in found afterwards.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&]() {
                QDirIterator it(folder, {QStringLiteral("*INV-202603-0077*.pdf")}, QDir::Files);
                while (it.hasNext()) {
                    const QString f = it.next();
                    // The folder may hold copies of the same invoice from earlier runs; only one
                    // written since the start counts.
                    if (QFileInfo(f).lastModified() >= started) found = f;
                }
                return !found.isEmpty();
            }(),
            20000);
        // The driver rewrites the page through PostScript, which keeps the
        // look but not a text layer pdftotext can read; the page and its
        // verification QR are read instead.
        const QSizeF page = pdfPageSizeMm(found);
        const QStringList codes = pdfQrCodes(found);
        // File and queue are removed before the checks, because a failing check returns from the
        // function and would leave both behind. Page size and codes have been read by now.
        QFile::remove(found);
        m_cups.removeQueue(QStringLiteral("Invoices"));
        QVERIFY2(qAbs(page.width() - 210) < 1 && qAbs(page.height() - 297) < 1,
                 qPrintable(QStringLiteral("%1 x %2").arg(page.width()).arg(page.height())));
        // The whole list is compared, so a second code on the page fails too. The amount in the
        // code is 11196.32, not the balance of 6,196.32 that the same invoice shows as due.
        QCOMPARE(codes,
                 QStringList{QStringLiteral(
                     "https://verify.orvaneworks.co.ke/solvanta?doc=INV-202603-0077&amt=11196.32&cur=KES")});
    }

    void noPrinterFallback_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<bool>("withManager");
        QTest::addRow("unknown queue") << "spool://No_Such_Queue" << true;
        QTest::addRow("disabled") << "disabled" << true;
        QTest::addRow("AUTO in capitals") << "AUTO" << true;
        // The address is saved, but the call gets a null manager and so has nothing to read it
        // from.
        QTest::addRow("no hardware manager") << "tcp://127.0.0.1:9" << false;
        // POS-80 is a queue that exists in the sandbox, so it is the prefix in capitals that keeps
        // this row from finding a printer.
        QTest::addRow("lower-case spool prefix") << "SPOOL://POS-80" << true;
    }
    void noPrinterFallback()
    {
        QFETCH(QString, configured);
        QFETCH(bool, withManager);
        PosHardwareConfig c;
        c.receipt_printer_uri = configured;
        save(c);
        HardwareManager *hw = withManager ? m_hw.get() : nullptr;
        // A value no print would produce, so the comparison below shows that the status was really
        // written.
        QString status = QStringLiteral("untouched");
        QVERIFY(!printReceipt(nullptr, m_vault->get(), hw, sampleReceipt(), true, false, &status));
        QCOMPARE(status, QStringLiteral("No physical printer connected"));
        QCOMPARE(m_dialogs, 0);

        QTemporaryDir dir;
        // The same configuration again, now with a dialog that accepts. No connection was tried,
        // so the status names only the chosen output, without the refusal that directFailure
        // expects in front.
        answerDialog(true, dir.filePath(QStringLiteral("chosen.pdf")));
        status = QStringLiteral("untouched");
        QVERIFY(printReceipt(nullptr, m_vault->get(), hw, sampleReceipt(), true, true, &status));
        QCOMPARE(m_dialogs, 1);
        QCOMPARE(status, QStringLiteral("Printed to ") + dir.filePath(QStringLiteral("chosen.pdf")));
        QVERIFY(
            pdfText(dir.filePath(QStringLiteral("chosen.pdf"))).contains(QLatin1String("RCP-202603-0042")));
    }

    void autoResolvesToConfirmedPrinter()
    {
        LoopbackPrinter printer;
        // No configuration is saved in this test: the printer is reached through the default
        // settings and the device added by hand here. The device is given as host and port alone,
        // yet the status names the printer's full address.
        m_hw->addManualDevice(QStringLiteral("127.0.0.1:%1").arg(printer.port()),
                              QStringLiteral("thermal_printer"), QString());
        QString status;
        QVERIFY2(printReceipt(nullptr, m_vault->get(), m_hw.get(), sampleReceipt(), true, false, &status),
                 qPrintable(status));
        QCOMPARE(status, QStringLiteral("Printed directly to ") + printer.uri());
        QVERIFY(printer.waitForJobs(1));
        QVERIFY(printer.lastJob().contains("RECEIPT #RCP-202603-0042"));
    }

    void withoutVaultNothingHappens()
    {
        // A dialog is allowed here, yet neither it nor the status may be touched: a missing vault
        // ends the call before either.
        QString status = QStringLiteral("untouched");
        QVERIFY(!printReceipt(nullptr, nullptr, m_hw.get(), sampleReceipt(), true, true, &status));
        QCOMPARE(status, QStringLiteral("untouched"));
        QCOMPARE(m_dialogs, 0);
    }

    void footerAndCreditFromSettings()
    {
        LoopbackPrinter printer;
        PosHardwareConfig c;
        c.receipt_printer_uri = printer.uri();
        save(c);
        (*m_vault)->writeSecureValue(QStringLiteral("receipt_footer"), QStringLiteral("Karibu tena!"));
        (*m_vault)->writeSecureValue(QStringLiteral("hide_orvaneworks_footer"), QStringLiteral("true"));
        // The status argument is left out, as a caller that doesn't show it may do.
        QVERIFY(printReceipt(nullptr, m_vault->get(), m_hw.get(), sampleReceipt(), true, false));
        QVERIFY(printer.waitForJobs(1));
        // The newline shows that the footer ends its line, with nothing printed behind it.
        QVERIFY(printer.lastJob().contains("Karibu tena!\n"));
        QVERIFY(!printer.lastJob().contains("Powered by"));
    }
};

int main(int argc, char **argv)
{
    // Set before a document is built or printed, so local times come out alike on machines in
    // other zones. QApplication is needed for the printing and text classes of Qt's GUI side.
    pinEastAfricaTime();
    QApplication app(argc, argv);
    TestReceiptPrint test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_receiptprint.moc"
