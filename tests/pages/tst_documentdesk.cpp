// The supplier RFQ desk's recommended bid and its matrix PDF, read back by
// pdftotext. (The desk's own form, its supplier rows and the rent roll's
// total are driven through the desks themselves.)
#include "pages/documents/DeskActions.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace solvanta;

namespace {

SupplierRfqBid bid(const QString &name, double cost, int days = 3)
{
    SupplierRfqBid b;
    b.vendor_name = name;
    b.quoted_unit_cost = cost;
    b.delivery_days = days;
    return b;
}

} // namespace

class TestDocumentDesk : public QObject {
    Q_OBJECT

private slots:
    void recommendedBid()
    {
        QCOMPARE(recommendedRfqBid({bid("A", 780), bid("B", 745), bid("C", 745)}), 1);
        QCOMPARE(recommendedRfqBid({bid("A", 0), bid("B", 0)}), -1);
        QCOMPARE(recommendedRfqBid({}), -1);
    }

    void bidMatrixPdf()
    {
        SupplierRfq rfq;
        rfq.rfq_number = QStringLiteral("RFQ-0007");
        rfq.item_name = QStringLiteral("Maize Flour 2kg <bales>");
        rfq.requested_qty = 120;
        rfq.unit = QStringLiteral("bales");
        rfq.status = QStringLiteral("open");
        rfq.bids = {bid("Unga Mills", 780, 2), bid("Pembe & Sons", 745, 4), bid("Jogoo Ltd", 745, 1)};
        const QLocale english(QLocale::English);
        const QString html = rfqBidMatrixHtml(rfq, QStringLiteral("Baraka Stores"), english);
        QCOMPARE(html.count(QStringLiteral("RECOMMENDED LOWEST BID")), 1);
        QVERIFY(html.contains(QStringLiteral("Pembe &amp; Sons")));
        QVERIFY(html.contains(QStringLiteral("&lt;bales&gt;")));
        QVERIFY(html.contains(QStringLiteral("KES 89,400.00"))); // 745 × 120

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("matrix.pdf"));
        QString error;
        QVERIFY2(writeRfqBidMatrixPdf(path, rfq, QStringLiteral("Baraka Stores"), english, &error), qPrintable(error));
        QProcess p;
        p.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")), {QStringLiteral("-layout"), path,
                                                                              QStringLiteral("-")});
        QVERIFY(p.waitForFinished(30000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        // The heading wraps on the page: its words are there, in order.
        const QString flat = text.simplified();
        QVERIFY2(flat.contains(QStringLiteral("Baraka Stores — SUPPLIER RFQ BID EVALUATION")), qPrintable(text));
        QVERIFY(flat.contains(QStringLiteral("(RFQ-0007)")));
        // The evaluation cell may wrap: one recommended bid, two compared.
        QCOMPARE(text.count(QStringLiteral("RECOMMENDED")), 1);
        QCOMPARE(text.count(QStringLiteral("Compared")), 2);
        QVERIFY(text.contains(QStringLiteral("Pembe & Sons")));
        QVERIFY(text.contains(QStringLiteral("OPEN")));
    }
};

QTEST_MAIN(TestDocumentDesk)
#include "tst_documentdesk.moc"
