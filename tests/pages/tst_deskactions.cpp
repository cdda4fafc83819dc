// The inventory desks' writing actions over the records their forms fill:
// the worked figures reach the toast from the stored record, a refusal keeps
// the workflow's words, and an operator without the stock right writes
// nothing.
#include "InventoryPageFixture.h"

#include "pages/inventory/DeskActions.h"
#include "records/Accounting.h"
#include "records/Documents.h"
#include "records/PurchasingModules.h"

using namespace solvanta;
using namespace solvanta::test;

// Each slot opens a vault of its own through InventoryPageFixture, fills a record as a form would,
// hands it to a desk function and checks the DeskOutcome it returns: ok, title and message. It
// then reads the vault again, because a right toast alone would not show that stock, documents and
// bills were written, or left alone after a refusal. Slots ending in _data feed rows to the slot
// of the same name. The expected numbers end in 0001, so rows must not share a vault.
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
    void outgrowerIntake_data();
    void outgrowerIntake();
    void outgrowerRefusal_data();
    void outgrowerRefusal();
    void consignmentInIntake();
    void consignmentInRefusal();
    void withoutTheStockRight();
};

namespace {

// The three names carry blanks at their ends, and outgrowerIntake expects them back trimmed. The
// weight paid for is gross less tare, then less the moisture percentage. Inputs are money already
// advanced to the farmer and come off the payout, not off the weight.
OutgrowerProduceDelivery delivery(double gross, double tare, double moisture, double price, double inputs)
{
    OutgrowerProduceDelivery d;
    d.farmer_name = QStringLiteral("  Wanjiku Mwangi ");
    d.farmer_member_code = QStringLiteral(" FMR-104 ");
    d.commodity_name = QStringLiteral(" Maize Grain ");
    d.gross_weight_kg = gross;
    d.tare_weight_kg = tare;
    d.moisture_deduction_percent = moisture;
    d.price_per_kg = price;
    d.input_advance_deducted = inputs;
    return d;
}

// The supplier name carries blanks that must be gone from the stored batch. The product name is
// passed through untouched, so callers can vary its blanks and letter case to test how goods are
// matched.
ConsignmentInBatch consignment(const QString &product, double qty, double payout, double price)
{
    ConsignmentInBatch b;
    b.supplier_name = QStringLiteral(" Kazuri Crafts ");
    b.item_name = product;
    b.qty_received = qty;
    b.supplier_payout_per_unit = payout;
    b.retail_selling_price = price;
    return b;
}

} // namespace

// The late fee counts per unit: 2 units x 1 day x 500 = 1,000. With 300 for damage that makes
// 1,300, and 5,000 - 1,300 leaves 3,700 to refund.
void TestDeskActions::rentalOutAndBack_data()
{
    QTest::addColumn<double>("damage");
    QTest::addColumn<QString>("refund");
    // 2 units due yesterday, late fee 500 a day, deposit 5,000.
    QTest::newRow("300 damage: 1,300 kept") << 300.0 << "Refund Deposit: KES 3,700.00";
    // Here 1,000 late fee + 6,000 damage = 7,000, more than the deposit of 5,000. The refund stops
    // at zero and does not go negative.
    QTest::newRow("deduction above the deposit") << 6000.0 << "Refund Deposit: KES 0.00";
}

// Takes one rental through checkout and return with the vault's clock set by hand, so the due date
// and the late day do not depend on when the test runs. The return is given the record read back
// from the vault, not the one the form filled.
void TestDeskActions::rentalOutAndBack()
{
    QFETCH(double, damage);
    QFETCH(QString, refund);
    InventoryPageFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.save(stockItem(QStringLiteral("p-drill"), QStringLiteral("Hammer Drill"), 5000, 5)));
    VaultDatabase &v = *f.vault();
    // The clock must be set before checkout, since the due date follows from it: 10 April plus 1
    // booked day gives the 2026-04-11 in the toast.
    v.setFixedNow(QDateTime(QDate(2026, 4, 10), QTime(9, 0), Qt::UTC));
    EquipmentRental r;
    r.customer_name = QStringLiteral("  Builders Ltd ");
    r.item_id = QStringLiteral("p-drill");
    // The form's label includes the available count. The stored rental must carry the plain
    // product name, which is checked after checkout.
    r.item_name = QStringLiteral("Hammer Drill (5 avail)");
    r.qty_rented = 2;
    r.daily_rate = 800;
    r.days_booked = 1;
    r.security_deposit = 5000;
    r.late_fee_per_day = 500;
    const DeskOutcome out = deskCheckOutRental(v, kTillTenant, r, QStringLiteral("Cash"));
    // The message is printed on failure, so a refused write shows the workflow's own reason in the
    // test log.
    QVERIFY2(out.ok, qPrintable(out.message));
    QCOMPARE(out.title, QStringLiteral("Rental Checked Out — RNT-0001"));
    QVERIFY2(out.message.endsWith(QStringLiteral(" · Due 2026-04-11")), qPrintable(out.message));
    QCOMPARE(f.stored(QStringLiteral("p-drill")).stock_qty, 3.0);
    const EquipmentRental stored = v.loadEquipmentRentals(kTillTenant).front();
    QCOMPARE(stored.item_name, QStringLiteral("Hammer Drill"));
    // 12 April is one day past the due date of 11 April, which gives the single late day both rows
    // count on.
    v.setFixedNow(QDateTime(QDate(2026, 4, 12), QTime(9, 0), Qt::UTC));
    const DeskOutcome back = deskReturnRental(v, kTillTenant, stored, damage);
    QVERIFY2(back.ok, qPrintable(back.message));
    QCOMPARE(back.title, QStringLiteral("Equipment Returned — RNT-0001"));
    QCOMPARE(back.message, refund);
    // Both units come back to stock, 3 + 2 = 5, also in the row where the deductions use up the
    // whole deposit.
    QCOMPARE(f.stored(QStringLiteral("p-drill")).stock_qty, 5.0);
}

// Sends a customer name made only of a blank, which must count as no name. One message covers
// name, quantity and rate together, so the text alone does not tell which of them was refused.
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

// Shares the extra costs by the value of the lines, not by their quantity. The goods cost 10 x 100
// + 30 x 200 = 7,000 and the extras 1,000 + 300 + 100 = 1,400, which is 20 percent. So 100 becomes
// 120, 200 becomes 240 and the total is 8,400. A share by quantity would add 35 to each unit and
// give 135 and 235.
void TestDeskActions::landedCostByValue()
{
    InventoryPageFixture f;
    QVERIFY(f.opened);
    // Both products start with no stock, so no earlier units can bear on the cost prices checked
    // at the end.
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

// The credit is 20,000 in both rows. 85,000 - 20,000 leaves 65,000 to pay and a receipt for it;
// 15,000 lies below the credit, so nothing is due and no receipt is named.
void TestDeskActions::tradeInTopUp_data()
{
    QTest::addColumn<double>("gross");
    QTest::addColumn<bool>("receipt");
    QTest::newRow("top-up of 65,000") << 85000.0 << true;
    QTest::newRow("no top-up") << 15000.0 << false;
}

// Follows the receipt from the toast to the stored trade-in and on to the document itself. That
// document must be for the top-up, not for the gross price of the new purchase.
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
    // The form left the customer name unset, so the stored record carries the walk-in name
    // instead.
    QCOMPARE(stored.customer_name, QStringLiteral("Walk-in Trade-In Client"));
    // Only the grade is stored; the explanation in brackets from the form's choice is dropped.
    QCOMPARE(stored.condition_grade, QStringLiteral("Grade B"));
    if (receipt) {
        FinancialDocument doc;
        QVERIFY(f.vault()->findDocumentByNumber(kTillTenant, stored.receipt_doc_number, &doc));
        QCOMPARE(doc.grand_total, 65000.0);
    }
}

// The lot holds 100 pieces. With 90 passed, the other 10 are rejected and a PRN number joins the
// toast; with all 100 passed the toast ends after the stock part.
void TestDeskActions::qcRelease_data()
{
    QTest::addColumn<double>("passed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<double>("stockAfter");
    QTest::newRow("all passed: no debit note") << 100.0 << "Released +100.0 pcs to stock" << 100.0;
    QTest::newRow("10 rejected") << 90.0 << "Released +90.0 pcs to stock · Issued PRN-0001" << 90.0;
}

// Quarantines a lot, then inspects it. The same lot object goes through both calls, and the
// toast's title is compared with its qc_number, which no line here sets by hand.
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
    // The product started at 0, so its stock equals the passed quantity: rejected pieces never
    // enter it.
    QCOMPARE(f.stored(QStringLiteral("p-jars")).stock_qty, stockAfter);
    // A second release of the same lot keeps the workflow's words.
    const DeskOutcome again = deskInspectQcLot(*f.vault(), kTillTenant, lot, passed, QString());
    QVERIFY(!again.ok);
    QCOMPARE(again.title, QStringLiteral("Inspection Blocked"));
    QCOMPARE(again.message, QStringLiteral("This QC Quarantine lot has already been inspected."));
}

void TestDeskActions::outgrowerIntake_data()
{
    QTest::addColumn<double>("gross");
    QTest::addColumn<double>("tare");
    QTest::addColumn<double>("moisture");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("inputs");
    QTest::addColumn<double>("kg");
    QTest::addColumn<double>("payout"); // 0: no expense booked
    // 105 - 5 = 100 kg, less 4 percent moisture is 96 kg, and 96 x 95 = 9,120.
    QTest::newRow("the desk's defaults") << 105.0 << 5.0 << 4.0 << 95.0 << 0.0 << 96.0 << 9120.0;
    // 980 kg less 2 percent is 960.40 kg, worth 48,020 at 50 per kg. Taking off the 4,000 of
    // inputs leaves 44,020.
    QTest::newRow("inputs set off") << 1000.0 << 20.0 << 2.0 << 50.0 << 4000.0 << 960.40 << 44020.0;
    // The produce is again worth 48,020, below the 50,000 advanced. The weight still goes into
    // stock, but the payout is held at zero.
    QTest::newRow("inputs above the payout") << 1000.0 << 20.0 << 2.0 << 50.0 << 50000.0 << 960.40 << 0.0;
    // With 95 percent cut to 90, a tenth of 1,000 kg remains: 100 kg at 10 makes 1,000. Uncut, it
    // would be 50 kg and 500.
    QTest::newRow("moisture above 90 counts as 90") << 1000.0 << 0.0 << 95.0 << 10.0 << 0.0 << 100.0 << 1000.0;
}

// Checks that the delivery, the stock, the expense and the toast agree for one intake. The product
// did not exist before: the intake makes it, and the delivery's target_item_id leads to it.
void TestDeskActions::outgrowerIntake()
{
    QFETCH(double, gross);
    QFETCH(double, tare);
    QFETCH(double, moisture);
    QFETCH(double, price);
    QFETCH(double, inputs);
    QFETCH(double, kg);
    QFETCH(double, payout);
    InventoryPageFixture f;
    QVERIFY(f.opened);
    const DeskOutcome out =
        deskIntakeOutgrowerProduce(*f.vault(), kTillTenant, delivery(gross, tare, moisture, price, inputs));
    QVERIFY2(out.ok, qPrintable(out.message));
    QCOMPARE(out.title, QStringLiteral("Outgrower Delivery Intaken — OUT-GRW-0001"));
    const auto stored = f.vault()->loadOutgrowerProduceDeliveries(kTillTenant);
    QCOMPARE(int(stored.size()), 1);
    const OutgrowerProduceDelivery &d = stored.front();
    QCOMPARE(d.farmer_name, QStringLiteral("Wanjiku Mwangi"));
    QCOMPARE(d.farmer_member_code, QStringLiteral("FMR-104"));
    // The weight the toast names is the weight that went into stock.
    const InventoryItem maize = f.stored(d.target_item_id);
    QCOMPARE(maize.name, QStringLiteral("Maize Grain"));
    // The kilograms come from percentage arithmetic on doubles, so they are compared with a small
    // tolerance. The toast's two decimals would hide a larger difference.
    QVERIFY2(qAbs(maize.stock_qty - kg) < 1e-9, qPrintable(QString::number(maize.stock_qty, 'f', 6)));
    const auto bills = f.vault()->listExpenseBills(kTillTenant, QStringLiteral("expense"));
    // A failed QCOMPARE leaves the function, so the size check also guards the calls to front()
    // below it, which run only when a payout is expected.
    QCOMPARE(int(bills.size()), payout > 0 ? 1 : 0);
    QCOMPARE(d.expense_number, payout > 0 ? bills.front().ref_number : QString());
    // With no payout the expense number is empty, so this text ends in "Paid KES 0.00 ()". The
    // English locale puts the comma into amounts such as 9,120.00.
    QCOMPARE(out.message, QStringLiteral("%1 kg added to stock · Paid KES %2 (%3)")
                              .arg(QString::number(kg, 'f', 2), QLocale(QLocale::English).toString(payout, 'f', 2),
                                   d.expense_number));
    if (payout > 0) QCOMPARE(bills.front().total_amount, payout);
}

// Each row spoils one input of an otherwise valid delivery. A name of blanks counts as missing,
// and a tare of 120 against 105 gross gives a net weight below zero.
void TestDeskActions::outgrowerRefusal_data()
{
    QTest::addColumn<QString>("farmer");
    QTest::addColumn<double>("tare");
    QTest::addColumn<QString>("message");
    QTest::newRow("no farmer") << "  " << 5.0 << "Enter farmer name and commodity produce name.";
    QTest::newRow("tare above gross")
        << "Wanjiku" << 120.0 << "Net payable weight after tare & moisture and buying price per kg must be positive.";
}

// A refusal must come before the first write: afterwards there is no delivery, no product made for
// the commodity and no expense.
void TestDeskActions::outgrowerRefusal()
{
    QFETCH(QString, farmer);
    QFETCH(double, tare);
    QFETCH(QString, message);
    InventoryPageFixture f;
    QVERIFY(f.opened);
    OutgrowerProduceDelivery d = delivery(105, tare, 4, 95, 0);
    d.farmer_name = farmer;
    const DeskOutcome out = deskIntakeOutgrowerProduce(*f.vault(), kTillTenant, d);
    QVERIFY(!out.ok);
    QCOMPARE(out.title, QStringLiteral("Produce Intake Blocked"));
    QCOMPARE(out.message, message);
    QVERIFY(f.vault()->loadOutgrowerProduceDeliveries(kTillTenant).empty());
    QVERIFY(f.vault()->listInventoryItems(kTillTenant, false).empty());
    QVERIFY(f.vault()->listExpenseBills(kTillTenant, QStringLiteral("expense")).empty());
}

// Goods taken on consignment become a catalogue product with stock at once, while no expense is
// booked for them.
void TestDeskActions::consignmentInIntake()
{
    InventoryPageFixture f;
    QVERIFY(f.opened);
    const DeskOutcome out =
        deskReceiveConsignmentIn(*f.vault(), kTillTenant, consignment(QStringLiteral(" Kiondo Basket "), 50, 750, 1050));
    QVERIFY2(out.ok, qPrintable(out.message));
    QCOMPARE(out.title, QStringLiteral("Consignment-In Intaken — CSG-IN-0001"));
    QCOMPARE(out.message, QStringLiteral("Added to catalog stock with zero upfront payable"));
    const ConsignmentInBatch batch = f.vault()->loadConsignmentInBatches(kTillTenant).front();
    QCOMPARE(batch.supplier_name, QStringLiteral("Kazuri Crafts"));
    QCOMPARE(batch.item_name, QStringLiteral("Kiondo Basket"));
    QCOMPARE(batch.status, QStringLiteral("active"));
    const InventoryItem basket = f.stored(batch.item_id);
    QCOMPARE(basket.stock_qty, 50.0);
    QCOMPARE(basket.unit_price, 1050.0);
    // A second batch of the same goods joins the product it made; nothing is owed yet.
    QVERIFY(deskReceiveConsignmentIn(*f.vault(), kTillTenant, consignment(QStringLiteral("kiondo basket"), 12, 750, 0)).ok);
    // The product is found again although the second batch writes it in small letters and without
    // blanks: 50 + 12 = 62. That batch has a retail price of 0, which is no ground for refusal.
    QCOMPARE(f.stored(batch.item_id).stock_qty, 62.0);
    QCOMPARE(int(f.vault()->listInventoryItems(kTillTenant, false).size()), 1);
    QVERIFY(f.vault()->listExpenseBills(kTillTenant, QStringLiteral("expense")).empty());
}

// A payout of 0 per unit is refused even though quantity and price are valid, and neither a batch
// nor a product is left behind.
void TestDeskActions::consignmentInRefusal()
{
    InventoryPageFixture f;
    QVERIFY(f.opened);
    const DeskOutcome out =
        deskReceiveConsignmentIn(*f.vault(), kTillTenant, consignment(QStringLiteral("Kiondo Basket"), 50, 0, 1050));
    QVERIFY(!out.ok);
    QCOMPARE(out.title, QStringLiteral("Consignment-In Blocked"));
    QCOMPARE(out.message, QStringLiteral("Agreed consignor payout per unit sold must be greater than zero."));
    QVERIFY(f.vault()->loadConsignmentInBatches(kTillTenant).empty());
    QVERIFY(f.vault()->listInventoryItems(kTillTenant, false).empty());
}

// The product is saved before the role changes, so there is a stock of 5 to compare with at the
// end. Level 1 on the stock right lets the role look but not adjust.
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
    // All four calls run while the list is built, before the first outcome is checked. Each must
    // give the same message about the role, whatever its own form holds.
    for (const DeskOutcome &out :
         {deskCheckOutRental(*f.vault(), kTillTenant, r, QStringLiteral("Cash")),
          deskCompleteTradeIn(*f.vault(), kTillTenant, t),
          deskIntakeOutgrowerProduce(*f.vault(), kTillTenant, delivery(105, 5, 4, 95, 0)),
          deskReceiveConsignmentIn(*f.vault(), kTillTenant, consignment(QStringLiteral("Kiondo Basket"), 5, 750, 0))}) {
        QVERIFY(!out.ok);
        QCOMPARE(out.message,
                 QStringLiteral("Your current role can view stock registers, but cannot adjust stock."));
    }
    QVERIFY(f.vault()->loadEquipmentRentals(kTillTenant).empty());
    QVERIFY(f.vault()->loadCustomerTradeIns(kTillTenant).empty());
    QVERIFY(f.vault()->loadOutgrowerProduceDeliveries(kTillTenant).empty());
    QVERIFY(f.vault()->loadConsignmentInBatches(kTillTenant).empty());
    // The drill is still the only product: neither the produce intake nor the consignment made
    // one.
    QCOMPARE(int(f.vault()->listInventoryItems(kTillTenant, false).size()), 1);
    QCOMPARE(f.stored(QStringLiteral("p-drill")).stock_qty, 5.0);
}

// The class carries Q_OBJECT inside a .cpp file, so the moc output has to be included after it.
// Without that include the slots are not known to Qt Test and the program does not link.
QTEST_MAIN(TestDeskActions)
#include "tst_deskactions.moc"
