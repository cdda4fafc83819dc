/*
 * Checks when the label sheet is printed and when it is not, with the print dialog replaced by a
 * function that configures the printer and returns accepted or cancelled. Output goes to a PDF in
 * a temporary folder, so the existence of that file tells whether printing took place.
 */
#include "uikit/LabelPrintDialog.h"

#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>

using namespace solvanta;

namespace {

QList<LabelPrintJob> oneLabel()
{
    LabelPrintJob job;
    job.item.id = QStringLiteral("item-1");
    job.item.name = QStringLiteral("Fresh Milk 500ml");
    job.item.barcode = QStringLiteral("6161234567890");
    job.item.unit_price = 65;
    job.copies = 2;
    return {job};
}

} // namespace

class TestLabelPrint : public QObject {
    Q_OBJECT
private slots:
    // Runs after each test function, also after a failed one. The runners hold references to
    // locals of their test, so none may stay installed.
    void cleanup() { setPrintDialogRunnerForTests(nullptr); }

    void emptyBatchShowsNoDialog()
    {
        int shown = 0;
        setPrintDialogRunnerForTests([&shown](QPrinter *, QWidget *) {
            ++shown;
            return true;
        });
        QString error;
        // An empty batch is refused before the dialog: the counter stays at 0 and the error text
        // is filled.
        QVERIFY(!printLabelSheetWithDialog(nullptr, {}, QStringLiteral("Shop"), 0, &error));
        QCOMPARE(shown, 0);
        QVERIFY(!error.isEmpty());
    }

    void cancelledDialogPrintsNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("labels.pdf"));
        setPrintDialogRunnerForTests([&path](QPrinter *printer, QWidget *) {
            // The printer is fully set up before the refusal, so printing in spite of it would
            // leave a file at this path.
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(path);
            return false;
        });
        QVERIFY(!printLabelSheetWithDialog(nullptr, oneLabel(), QStringLiteral("Shop"), 0));
        QVERIFY(!QFile::exists(path));
    }

    void acceptedDialogPrintsOnTheChosenPrinter()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("labels.pdf"));
        // Starts with the value that fails, so a runner that is not called cannot pass; 300 dots
        // per inch or more counts as high resolution.
        QPrinter::PrinterMode seenResolution = QPrinter::ScreenResolution;
        setPrintDialogRunnerForTests([&](QPrinter *printer, QWidget *) {
            seenResolution =
                printer->resolution() >= 300 ? QPrinter::HighResolution : QPrinter::ScreenResolution;
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(path);
            return true;
        });
        QString error;
        QVERIFY2(printLabelSheetWithDialog(nullptr, oneLabel(), QStringLiteral("Shop"), 2, &error),
                 qPrintable(error));
        QCOMPARE(seenResolution, QPrinter::HighResolution);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.read(5) == "%PDF-");
    }
};

QTEST_MAIN(TestLabelPrint)
#include "tst_labelprint.moc"
