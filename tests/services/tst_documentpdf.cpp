#include "PdfHeadings.h"
#include "PdfText.h"
#include "PrintingSamples.h"
#include "services/printing/DocumentPdf.h"
#include "uikit/LabelPrintDialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace solvanta;
using namespace solvanta::test;

// Each test writes into its own QTemporaryDir, which is deleted when the test function returns, so
// the files must be read back before then.
class TestDocumentPdf : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after each test and each data row, also after a failure. The runners
    // installed below capture local variables by reference, so one left in place would refer to
    // variables that no longer exist.
    void cleanup() { setPrintDialogRunnerForTests(nullptr); }

    // Either the flag or the paper name leads to a roll page: 58 x 230 mm for 58mm, and 80 x 240
    // mm for 80mm or for the flag on a4 paper.
    void pageChoice_data()
    {
        QTest::addColumn<bool>("thermal");
        QTest::addColumn<QString>("paper");
        QTest::addColumn<QSizeF>("sizeMm");
        QTest::addColumn<bool>("thermalLayout");
        QTest::addRow("58mm without the flag") << false << "58mm" << QSizeF(58, 230) << true;
        QTest::addRow("58mm with the flag") << true << "58mm" << QSizeF(58, 230) << true;
        QTest::addRow("80mm") << false << "80mm" << QSizeF(80, 240) << true;
        QTest::addRow("flag on a4 paper") << true << "a4" << QSizeF(80, 240) << true;
        QTest::addRow("a4") << false << "a4" << QSizeF(210, 297) << false;
    }
    void pageChoice()
    {
        QFETCH(bool, thermal);
        QFETCH(QString, paper);
        QFETCH(QSizeF, sizeMm);
        QFETCH(bool, thermalLayout);
        // Checks the decision on its own first; the PDF below then shows that the saved page
        // follows it.
        QCOMPARE(documentPage(thermal, paper).thermalLayout, thermalLayout);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("doc.pdf"));
        QString error;
        QVERIFY2(
            saveDocumentPdf(sampleReceipt(), sampleShop(), QString(), thermal, path, true, paper, &error),
            qPrintable(error));
        const QSizeF page = pdfPageSizeMm(path);
        // Half a millimetre of tolerance covers rounding in the file: PDF sizes are in points of
        // 1/72 inch, about 0.35 mm each.
        QVERIFY2(qAbs(page.width() - sizeMm.width()) < 0.5 && qAbs(page.height() - sizeMm.height()) < 0.5,
                 qPrintable(QStringLiteral("%1 x %2 mm").arg(page.width()).arg(page.height())));
        const QString text = pdfText(path);
        // The column heading tells the two layouts apart, so page size and layout are checked to
        // agree.
        QCOMPARE(text.contains(QLatin1String("ITEM / QTY")), thermalLayout);
        QCOMPARE(text.contains(QLatin1String("DESCRIPTION")), !thermalLayout);
    }

    // The item table's headings on an A4 document read whole, with short
    // lines and with long names and large amounts.
    void a4HeadingsStayWhole_data()
    {
        // An empty name means the sample invoice is used without an extra line.
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("price");
        QTest::addRow("sample lines") << QString() << 0.0;
        // The figures are chosen wide enough to squeeze the other columns: 1200 x 12,345,678.50 is
        // 14,814,814,200.00 before tax.
        QTest::addRow("long name, large amount")
            << QStringLiteral("Galvanised Corrugated Roofing Sheets Gauge 30 (3 metre, pre-painted maroon)")
            << 12345678.5;
    }
    void a4HeadingsStayWhole()
    {
        QFETCH(QString, name);
        QFETCH(double, price);
        FinancialDocument doc = sampleInvoice();
        if (!name.isEmpty()) doc.line_items.push_back(sampleLine(name, 1200, price, 16));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("invoice.pdf"));
        QString error;
        QVERIFY2(saveDocumentPdf(doc, sampleShop(), QString(), false, path, true, QStringLiteral("a4"), &error),
                 qPrintable(error));
        const QString text = pdfText(path);
        // Collects the headings that do not read whole in the extracted text. The list must be
        // empty, and the message names the broken ones.
        const QStringList broken =
            headingWordsBroken(text, {QStringLiteral("DESCRIPTION"), QStringLiteral("QTY"), QStringLiteral("UNIT PRICE"),
                                      QStringLiteral("VAT"), QStringLiteral("TOTAL")});
        QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QLatin1Char(' ')) + QStringLiteral(" broken in:\n") + text));
    }

    // The invoice as a customer gets it: every figure and text read back out
    // of the PDF, the logo and the verification QR in it as images.
    void invoiceReadsBackThroughPdf()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("INV-202603-0077.pdf"));
        QString error;
        QVERIFY2(saveDocumentPdf(sampleInvoice(), sampleShop(), QStringLiteral("Asante sana"), false, path,
                                 true, QStringLiteral("a4"), &error),
                 qPrintable(error));
        // simplified() turns line breaks and runs of spaces into single spaces, so the cells of an
        // item row can be matched as one string whatever spacing the extraction gives.
        const QString text = pdfText(path).simplified();
        // The figures hang together: 9,652.00 before tax plus 1,544.32 tax is 11,196.32, which is
        // also the sum of the two lines, 9,860.00 and 1,336.32. A change to the sample invoice
        // means working out all of them again.
        for (const char *expected : {"Mama Njeri Supermarket",
                                     "KE • 0711 222 333 • shop@mamanjeri.co.ke",
                                     "Tax / KRA PIN: P051234567X",
                                     "TAX INVOICE",
                                     "#INV-202603-0077",
                                     "Date: 05 Mar 2026, 14:07",
                                     "Status: PARTIAL · Credit",
                                     "BILL TO:",
                                     "Baraka Hardware Ltd",
                                     "Cement 50kg Bag 10 850.00 16% 9,860.00",
                                     "Roofing Nails 1kg 4 320.00 16% 1,336.32",
                                     "KES 9,652.00",
                                     "KES 1,544.32",
                                     "GRAND TOTAL",
                                     "KES 11,196.32",
                                     "BALANCE DUE (CREDIT): KES 6,196.32",
                                     "Notes / Terms: Payment due within 30 days.",
                                     "Scan to verify receipt",
                                     "Asante sana",
                                     "Powered by Solvanta Desk"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)),
                     qPrintable(QString::fromUtf8(expected) + "\n" + text));
        // The logo and the verification QR.
        QCOMPARE(pdfImageCount(path), 2);
        // The code carries the document number, the total without a thousands separator, and the
        // currency.
        QCOMPARE(pdfQrCodes(path),
                 QStringList{QStringLiteral(
                     "https://verify.orvaneworks.co.ke/solvanta?doc=INV-202603-0077&amt=11196.32&cur=KES")});
    }

    // A PDF is reported written only when it is there and whole.
    void unwritableFolderIsReported()
    {
        // Permission bits do not hold root back, so the locked folder used further down would be
        // writable and the test would fail for the wrong reason.
        if (::geteuid() == 0) {
            // root writes anywhere; a path through a regular file cannot be a folder for anyone
            QTemporaryDir dir;
            QFile blocker(dir.filePath(QStringLiteral("not-a-folder")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            blocker.close();
            QString error;
            QVERIFY(!saveDocumentPdf(sampleInvoice(), sampleShop(), QString(), false,
                                     blocker.fileName() + QStringLiteral("/doc.pdf"), true,
                                     QStringLiteral("a4"), &error));
            QVERIFY(error.contains(QLatin1String("could not be written")));
            return;
        }
        QTemporaryDir dir;
        QDir(dir.path()).mkdir(QStringLiteral("locked"));
        // Mode 0555 lets the folder be entered and listed but not written to. The mode is put back
        // at the end so that the temporary folder can be removed.
        const QString locked = dir.filePath(QStringLiteral("locked"));
        ::chmod(QFile::encodeName(locked).constData(), 0555);
        QString error;
        QVERIFY(!saveDocumentPdf(sampleInvoice(), sampleShop(), QString(), false,
                                 locked + QStringLiteral("/doc.pdf"), true, QStringLiteral("a4"), &error));
        // A failed save must not leave a partial file under the final name.
        QVERIFY(!QFile::exists(locked + QStringLiteral("/doc.pdf")));
        ::chmod(QFile::encodeName(locked).constData(), 0755);
    }

    void replacesAnOldFileOnlyWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("doc.pdf"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // This is not a PDF, so reading the receipt number back afterwards proves that the
        // contents were replaced.
        old.write("old contents");
        old.close();
        QVERIFY(saveDocumentPdf(sampleReceipt(), sampleShop(), QString(), true, path, false,
                                QStringLiteral("80mm")));
        QVERIFY(pdfText(path).contains(QLatin1String("RCP-202603-0042")));
        // The sample receipt's code holds the fiscal invoice number 0040012345, not the receipt
        // number, unlike the code on the sample invoice.
        QCOMPARE(pdfQrCodes(path),
                 QStringList{QStringLiteral(
                     "https://itax.kra.go.ke/KRA-Portal/invoiceChk.htm?invoiceNo=0040012345")});
        // Nothing but the finished file is left in the folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("doc.pdf")});
        // A path of blanks is refused. The error argument is left out here, as it is optional.
        QVERIFY(!saveDocumentPdf(sampleReceipt(), sampleShop(), QString(), true, QStringLiteral("  "), false,
                                 QStringLiteral("80mm")));
    }

    void dialogCancelledPrintsNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("printed.pdf"));
        int shown = 0;
        // The printer is pointed at a file before the answer is no, so printing in spite of it
        // would leave a file that the last check finds.
        setPrintDialogRunnerForTests([&](QPrinter *printer, QWidget *) {
            ++shown;
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(path);
            return false;
        });
        QVERIFY(!printDocumentWithDialog(nullptr, sampleInvoice(), sampleShop(), QString(), false, true,
                                         QStringLiteral("a4")));
        // The dialog must really have been asked, and just once; otherwise a false result could
        // come from an earlier failure.
        QCOMPARE(shown, 1);
        QVERIFY(!QFile::exists(path));
    }

    // The expected size is the document's own page, whether or not the dialog changes the paper.
    void dialogAcceptedPrintsThePage_data()
    {
        QTest::addColumn<bool>("thermal");
        QTest::addColumn<QString>("paper");
        QTest::addColumn<QSizeF>("sizeMm");
        QTest::addColumn<bool>("letterInDialog");
        QTest::addRow("a4") << false << "a4" << QSizeF(210, 297) << false;
        QTest::addRow("58mm") << false << "58mm" << QSizeF(58, 230) << false;
        // Choosing a printer in the dialog brings its own paper: the page stays the receipt's.
        QTest::addRow("80mm, the dialog on US Letter") << true << "80mm" << QSizeF(80, 240) << true;
        QTest::addRow("58mm, the dialog on US Letter") << true << "58mm" << QSizeF(58, 230) << true;
        QTest::addRow("a4, the dialog on US Letter") << false << "a4" << QSizeF(210, 297) << true;
    }
    void dialogAcceptedPrintsThePage()
    {
        QFETCH(bool, thermal);
        QFETCH(QString, paper);
        QFETCH(QSizeF, sizeMm);
        QFETCH(bool, letterInDialog);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("printed.pdf"));
        // Plays the part of the user: picks a file as the output and, in some rows, switches the
        // paper to US Letter as choosing another printer might.
        setPrintDialogRunnerForTests([&](QPrinter *printer, QWidget *) {
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(path);
            if (letterInDialog) printer->setPageSize(QPageSize(QPageSize::Letter));
            return true;
        });
        QString printedOn;
        QVERIFY(printDocumentWithDialog(nullptr, sampleInvoice(), sampleShop(), QString(), thermal, true, paper,
                                        &printedOn));
        // The name handed back is the output file here, since the runner chose PDF output.
        QCOMPARE(printedOn, path);
        const QSizeF page = pdfPageSizeMm(path);
        // In the Letter rows this fails unless the document's page size is applied again after the
        // dialog returns.
        QVERIFY2(qAbs(page.width() - sizeMm.width()) < 0.5 && qAbs(page.height() - sizeMm.height()) < 0.5,
                 qPrintable(QStringLiteral("%1 x %2").arg(page.width()).arg(page.height())));
        QVERIFY(pdfText(path).contains(QLatin1String("INV-202603-0077")));
    }
};

// The time zone is set first because the expected text includes a clock time, and QApplication
// must exist before anything is drawn or printed.
int main(int argc, char **argv)
{
    pinEastAfricaTime();
    QApplication app(argc, argv);
    TestDocumentPdf test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_documentpdf.moc"
