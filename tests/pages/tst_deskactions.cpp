// The inventory desks' writing actions over the records their forms fill:
// the worked figures reach the toast from the stored record, a refusal keeps
// the workflow's words, and an operator without the stock right writes
// nothing.
#include "InventoryPageFixture.h"

#include "pages/inventory/DeskActions.h"
#include "records/Documents.h"

using namespace solvanta;
using namespace solvanta::test;

class TestDeskActions : public QObject {
    Q_OBJECT

private slots:
    void rentalOutAndBack_data();
    void rentalOutAndBack();
    void rentalRefusal();
    void landedCostByValue();
    void tradeInTopUp_data();
    void tradeInTopUp();
    void qcRelease_data();
    void qcRelease();
    void withoutTheStockRight();
};

void TestDeskActions::rentalOutAndBack_data()
{
    QTest::addColumn<double>("damage");
    QTest::addColumn<QString>("refund");
    // 2 units due yesterday, late fee 500 a day, deposit 5,000.
    QTest::newRow("300 damage: 1,300 kept") << 300.0 << "Refund Deposit: KES 3,700.00";
    QTest::newRow("deduction above the deposit") << 6000.0 << "Refund Deposit: KES 0.00";
}

void TestDeskActions::rentalOutAndBack()
{
    QFETCH(double, damage);
    QFETCH(QString, refund);
    InventoryPageFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.save(stockItem(QStringLiteral("p-drill"), QStringLiteral("Hammer Drill"), 5000, 5)));
    VaultDatabase &v = *f.vault();
    v.setFixedNow(QDateTime(QDate(2026, 4, 10), QTime(9, 0), Qt::UTC));
    EquipmentRental r;
    r.customer_name = QStringLiteral("  Builders Ltd ");
    r.item_id = QStringLiteral("p-drill");
    r.item_name = QStringLiteral("Hammer Drill (5 avail)");
    r.qty_rented = 2;
    r.daily_rate = 800;
    r.days_booked = 1;
    r.security_deposit = 5000;
    r.late_fee_per_day = 500;
    const DeskOutcome out = deskCheckOutRental(v, kTillTenant, r, QStringLiteral("Cash"));
    QVERIFY2(out.ok, qPrintable(out.message));
    QCOMPARE(out.title, QStringLiteral("Rental Checked Out — RNT-0001"));
    QVERIFY2(out.message.endsWith(QStringLiteral(" · Due 2026-04-11")), qPrintable(out.message));
    QCOMPARE(f.stored(QStringLiteral("p-drill")).stock_qty, 3.0);
    const EquipmentRental stored = v.loadEquipmentRentals(kTillTenant).front();
    QCOMPARE(stored.item_name, QStringLiteral("Hammer Drill"));
    v.setFixedNow(QDateTime(QDate(2026, 4, 12), QTime(9, 0), Qt::UTC));
    const DeskOutcome back = deskReturnRental(v, kTillTenant, stored, damage);
    QVERIFY2(back.ok, qPrintable(back.message));
    QCOMPARE(back.title, QStringLiteral("Equipment Returned — RNT-0001"));
    QCOMPARE(back.message, refund);
    QCOMPARE(f.stored(QStringLiteral("p-drill")).stock_qty, 5.0);
}

void TestDeskActions::rentalRefusal()
{
    InventoryPageFixture f;
    QVERIFY(f.opened);
    EquipmentRental r;
    r.customer_name = QStringLiteral(" ");
    const DeskOutcome out = deskCheckOutRental(*f.vault(), kTillTenant, r, QStringLiteral("Cash"));
    QVERIFY(!out.ok);
    QCOMPARE(out.title, QStringLiteral("Rental Checkout Blocked"));
    QCOMPARE(out.message,
             QStringLiteral("Enter client name, positive rental quantity, and daily hire rate."));
    QVERIFY(f.vault()->loadEquipmentRentals(kTillTenant).empty());
}

void TestDeskActions::landedCostByValue()
{
    InventoryPageFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.save(stockItem(QStringLiteral("p-a"), QStringLiteral("Tyres"), 500, 0)));
    QVERIFY(f.save(stockItem(QStringLiteral("p-b"), QStringLiteral("Rims"), 500, 0)));
    LandedCostShipment s;
    s.supplier_name = QStringLiteral("Shenzhen Parts");
    s.freight_cost = 1000;
    s.customs_duty_cost = 300;
    s.clearing_and_insurance_cost = 100;
    LandedCostLine a;
    a.item_id = QStringLiteral("p-a");
    a.qty_received = 10;
    a.fob_unit_cost = 100;
    LandedCostLine b = a;
    b.item_id = QStringLiteral("p-b");
    b.qty_received = 30;
    b.fob_unit_cost = 200;
    s.lines = {a, b};
    const DeskOutcome out = deskReceiveLandedCost(*f.vault(), kTillTenant, s);
    QVERIFY2(out.ok, qPrintable(out.message));
    QCOMPARE(out.title, QStringLiteral("Landed-Cost Received — LC-0001"));
    QCOMPARE(out.message, QStringLiteral("Total Landed Value: KES 8,400.00"));
    QCOMPARE(f.stored(QStringLiteral("p-a")).cost_price, 120.0);
    QCOMPARE(f.stored(QStringLiteral("p-b")).cost_price, 240.0);
}

void TestDeskActions::tradeInTopUp_data()
{
    QTest::addColumn<double>("gross");
    QTest::addColumn<bool>("receipt");
    QTest::newRow("top-up of 65,000") << 85000.0 << true;
    QTest::newRow("no top-up") << 15000.0 << false;
}

void TestDeskActions::tradeInTopUp()
{
    QFETCH(double, gross);
    QFETCH(bool, receipt);
    InventoryPageFixture f;
    QVERIFY(f.opened);
    CustomerTradeIn t;
    t.traded_item_name = QStringLiteral("Phone X");
    t.condition_grade = QStringLiteral("Grade B (Good)");
    t.agreed_trade_in_credit = 20000;
    t.new_purchase_gross_amount = gross;
    const DeskOutcome out = deskCompleteTradeIn(*f.vault(), kTillTenant, t);
    QVERIFY2(out.ok, qPrintable(out.message));
    QCOMPARE(out.title, QStringLiteral("Trade-In Completed — TRD-0001"));
    QCOMPARE(out.message.contains(QStringLiteral(" · Top-Up Receipt ")), receipt);
    const CustomerTradeIn stored = f.vault()->loadCustomerTradeIns(kTillTenant).front();
    QCOMPARE(stored.customer_name, QStringLiteral("Walk-in Trade-In Client"));
    QCOMPARE(stored.condition_grade, QStringLiteral("Grade B"));
    if (receipt) {
        FinancialDocument doc;
        QVERIFY(f.vault()->findDocumentByNumber(kTillTenant, stored.receipt_doc_number, &doc));
        QCOMPARE(doc.grand_total, 65000.0);
    }
}

void TestDeskActions::qcRelease_data()
{
    QTest::addColumn<double>("passed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<double>("stockAfter");
    QTest::newRow("all passed: no debit note") << 100.0 << "Released +100.0 pcs to stock" << 100.0;
    QTest::newRow("10 rejected") << 90.0 << "Released +90.0 pcs to stock · Issued PRN-0001" << 90.0;
}

void TestDeskActions::qcRelease()
{
    QFETCH(double, passed);
    QFETCH(QString, message);
    QFETCH(double, stockAfter);
    InventoryPageFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.save(stockItem(QStringLiteral("p-jars"), QStringLiteral("Glass Jars"), 40, 0)));
    SupplierQcLot lot;
    lot.supplier_name = QStringLiteral("Kioo Ltd");
    lot.item_id = QStringLiteral("p-jars");
    lot.received_lot_qty = 100;
    lot.unit_cost = 20;
    QString error;
    QVERIFY2(f.vault()->quarantineSupplierQcLot(kTillTenant, lot, &error), qPrintable(error));
    const DeskOutcome out =
        deskInspectQcLot(*f.vault(), kTillTenant, lot, passed, QStringLiteral("  Cracked rims "));
    QVERIFY2(out.ok, qPrintable(out.message));
    QCOMPARE(out.title, QStringLiteral("QC Completed — ") + lot.qc_number);
    QCOMPARE(out.message, message);
    QCOMPARE(f.stored(QStringLiteral("p-jars")).stock_qty, stockAfter);
    // A second release of the same lot keeps the workflow's words.
    const DeskOutcome again = deskInspectQcLot(*f.vault(), kTillTenant, lot, passed, QString());
    QVERIFY(!again.ok);
    QCOMPARE(again.title, QStringLiteral("Inspection Blocked"));
    QCOMPARE(again.message, QStringLiteral("This QC Quarantine lot has already been inspected."));
}

void TestDeskActions::withoutTheStockRight()
{
    InventoryPageFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.save(stockItem(QStringLiteral("p-drill"), QStringLiteral("Hammer Drill"), 5000, 5)));
    f.becomeRole(QStringLiteral("auditor"), {{QStringLiteral("inventory.stock_adjust"), 1}});
    EquipmentRental r;
    r.customer_name = QStringLiteral("Builders Ltd");
    r.item_id = QStringLiteral("p-drill");
    r.qty_rented = 1;
    r.daily_rate = 800;
    CustomerTradeIn t;
    t.traded_item_name = QStringLiteral("Phone X");
    t.agreed_trade_in_credit = 100;
    for (const DeskOutcome &out : {deskCheckOutRental(*f.vault(), kTillTenant, r, QStringLiteral("Cash")),
                                   deskCompleteTradeIn(*f.vault(), kTillTenant, t)}) {
        QVERIFY(!out.ok);
        QCOMPARE(out.message,
                 QStringLiteral("Your current role can view stock registers, but cannot adjust stock."));
    }
    QVERIFY(f.vault()->loadEquipmentRentals(kTillTenant).empty());
    QVERIFY(f.vault()->loadCustomerTradeIns(kTillTenant).empty());
    QCOMPARE(f.stored(QStringLiteral("p-drill")).stock_qty, 5.0);
}

QTEST_MAIN(TestDeskActions)
#include "tst_deskactions.moc"
