// The pieces the documents desks call: the supplier picker, the RFQ bid rows,
// the recommended bid and its matrix PDF read back by pdftotext, and the rent
// roll's monthly total.
#include "pages/documents/DeskActions.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace solvanta;

namespace {

std::vector<Vendor> suppliers(int n)
{
    std::vector<Vendor> list;
    for (int i = 0; i < n; ++i) {
        Vendor v;
        v.id = QStringLiteral("v-%1").arg(i);
        v.name = QStringLiteral("Supplier %1").arg(i);
        list.push_back(v);
    }
    return list;
}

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
    void supplierPicker_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("preferred");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("index");
        QTest::addRow("three suppliers, the third row") << 3 << 2 << "Supplier 2" << 2;
        QTest::addRow("one supplier, the second row") << 1 << 1 << "Fallback Traders" << -1;
        QTest::addRow("none") << 0 << 0 << "Fallback Traders" << -1;
    }
    void supplierPicker()
    {
        QFETCH(int, stored);
        QFETCH(int, preferred);
        QFETCH(QString, text);
        QFETCH(int, index);
        QWidget parent;
        QComboBox *combo = makeSupplierCombo(&parent, suppliers(stored), QStringLiteral("Fallback Traders"), preferred);
        QCOMPARE(combo->parent(), &parent);
        QVERIFY(combo->isEditable());
        QCOMPARE(combo->count(), stored);
        QCOMPARE(combo->currentText(), text);
        QCOMPARE(combo->currentIndex(), index);
    }

    void bidRows_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("cost");
        QTest::addColumn<int>("bids");
        QTest::addColumn<QString>("vendorId");
        QTest::addRow("picked supplier") << "" << 780.0 << 1 << "v-1";
        QTest::addRow("zero cost") << "" << 0.0 << 0 << "";
        QTest::addRow("typed supplier not on file") << "Kilimo Depot" << 745.0 << 1 << "";
        QTest::addRow("blank supplier") << "   " << 745.0 << 0 << "";
    }
    void bidRows()
    {
        QFETCH(QString, typed);
        QFETCH(double, cost);
        QFETCH(int, bids);
        QFETCH(QString, vendorId);
        QWidget parent;
        QComboBox *combo = makeSupplierCombo(&parent, suppliers(3), QString(), 1);
        if (!typed.isEmpty()) {
            combo->lineEdit()->clear();
            QTest::keyClicks(combo->lineEdit(), typed);
        }
        QDoubleSpinBox unitCost;
        unitCost.setRange(0, 1e9);
        unitCost.setValue(cost);
        QSpinBox days;
        days.setValue(5);
        QList<SupplierRfqBid> list;
        collectRfqBidRow(list, combo, &unitCost, &days);
        QCOMPARE(int(list.size()), bids);
        if (bids) {
            QCOMPARE(list[0].vendor_id, vendorId);
            QCOMPARE(list[0].vendor_name, typed.isEmpty() ? QStringLiteral("Supplier 1") : typed.trimmed());
            QCOMPARE(list[0].quoted_unit_cost, cost);
            QCOMPARE(list[0].delivery_days, 5);
        }
    }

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

    void monthlyTotal()
    {
        QDoubleSpinBox rent, cam;
        rent.setRange(0, 1e9);
        cam.setRange(0, 1e9);
        rent.setValue(50000);
        cam.setValue(5000.4);
        QLabel label;
        updateMonthlyInvoiceTotal(&rent, &cam, &label, QStringLiteral("KES"), QLocale(QLocale::English));
        QCOMPARE(label.text(), QStringLiteral("Total Monthly Invoice: KES 55,000"));
    }
};

QTEST_MAIN(TestDocumentDesk)
#include "tst_documentdesk.moc"
