// The intake workflows: parcels and containers, produce bought by weight into
// stock at weighted cost, cooperative weighments, the weighbridge, bakery
// yields and cut orders drawing on stock, cylinders and run-hour logs, with
// their exact figures, and a fault at the second posting leaving neither.
#include "BooksCheck.h"
#include "FreshVault.h"
#include "WorkflowFixture.h"

#include "data/VaultDatabase.h"
#include "data/industry/OutgrowerProduce.h"
#include "data/workflows/WorkflowFamilies.h"
#include "records/industry/BakeryKitchenYieldBatch.h"
#include "records/industry/CargoParcelWaybill.h"
#include "records/industry/ConsignmentInBatch.h"
#include "records/industry/ClearingForwardingJob.h"
#include "records/industry/CooperativeWeighment.h"
#include "records/industry/DimensionalCutOrder.h"
#include "records/industry/EquipmentRuntimeMeterLog.h"
#include "records/industry/SerializedCylinder.h"
#include "records/industry/WeighbridgeTonnageTicket.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Hydrostatic test dates are compared as text, so expected dates are put in this one form (a date
// such as 2031-02-05) before comparing.
QString isoDate(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// A product of the tenant with this stock and cost, by a name of its own.
QString stockedProduct(FaultingVault &vault, const QString &name, double stock, double cost, double price = 0)
{
    // Takes a FaultingVault because it needs exec on the vault itself, so the tests that call it
    // open a FreshVault<FaultingVault> rather than the plain database.
    InventoryItem item;
    item.id = VaultCore::newUuid();
    item.tenant_id = kTenant;
    item.name = name;
    item.unit = QStringLiteral("kg");
    item.cost_price = cost;
    item.unit_price = price;
    item.track_inventory = true;
    vault.saveInventoryItem(item, false);
    // The stock is written straight to the row, after the save has made that row, so a test can
    // start from a figure such as the oversold -20. The first arg fills %1 and the second %2; the
    // number is formatted to six significant digits, so keep seeded stocks within that. The UTF-8
    // bytes live until the end of this statement, long enough for exec to read them.
    vault.exec(QStringLiteral("UPDATE inventory_items SET stock_qty = %1 WHERE id = '%2'")
                   .arg(stock)
                   .arg(item.id)
                   .toUtf8()
                   .constData());
    return item.id;
}

// Lists the products again on each call, so a test sees what the vault now holds and not the copy
// it saved. An unknown id gives a default product, which then shows up as wrong figures in the
// caller's comparisons.
InventoryItem productById(VaultDatabase &vault, const QString &id)
{
    for (const InventoryItem &p : vault.listInventoryItems(kTenant, false))
        if (p.id == id) return p;
    return InventoryItem();
}

// A product whose stock is kept on its two variants: "Small" holds 10 at
// 40, "Large" 20 at 40, both on the shelf at 55.
InventoryItem variantProduct(VaultDatabase &vault, const QString &name)
{
    InventoryItem item;
    item.id = VaultCore::newUuid();
    item.tenant_id = kTenant;
    item.name = name;
    item.unit = QStringLiteral("kg");
    item.track_inventory = true;
    // The ids are fixed text rather than new uuids because the rows of intakeIntoTheVariantPicked
    // name v-large by hand and its checks look up both ids.
    for (const auto &[id, label, stock] : {std::tuple{"v-small", "Small", 10.0}, std::tuple{"v-large", "Large", 20.0}}) {
        ProductVariant variant;
        variant.id = QString::fromLatin1(id);
        variant.name = QString::fromLatin1(label);
        variant.stock_qty = stock;
        variant.cost_price = 40;
        variant.unit_price = 55;
        // The stock goes on the variants alone; the product's own stock_qty is not set here. The
        // test that uses this product later checks that its total is the sum, for example 70 + 10
        // = 80 after an outgrower delivery.
        item.variants << variant;
    }
    vault.saveInventoryItem(item, false);
    return item;
}

// Gives a default variant when the id is not found, so a lost variant fails the caller's check on
// its stock or price instead of stopping the run here.
ProductVariant variantOf(const InventoryItem &item, const QString &id)
{
    for (const ProductVariant &v : item.variants)
        if (v.id == id) return v;
    return ProductVariant();
}

// The member code and the commodity carry stray spaces on purpose: the tests expect "[OG-17]" on
// the payout and "maize" as the product's name, so trimming is exercised by every delivery built
// here. The variant and the selling price are left for the caller to set.
OutgrowerProduceDelivery delivery(double gross, double tare, double moisture, double price, double advance)
{
    OutgrowerProduceDelivery d;
    d.farmer_name = QStringLiteral("Wanjiku Mwangi");
    d.farmer_member_code = QStringLiteral(" OG-17 ");
    d.commodity_name = QStringLiteral(" maize");
    d.gross_weight_kg = gross;
    d.tare_weight_kg = tare;
    d.moisture_deduction_percent = moisture;
    d.price_per_kg = price;
    d.input_advance_deducted = advance;
    return d;
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name and _data, and once if
// there is none. Each test body opens its own FreshVault, so numbers such as AG-CUM-0001 start
// afresh and no test depends on one that ran before it. A new test needs its slot declared here or
// it will not run.
class TestWorkflowIntake : public QObject {
    Q_OBJECT

private slots:
    void waybillChargeableWeight_data();
    void waybillChargeableWeight();
    void clearingInvoice_data();
    void clearingInvoice();

    void outgrowerWeightedCost_data();
    void outgrowerWeightedCost();
    void outgrowerNewProductAndPayout();
    void outgrowerPayableKgIsWhatIsBooked_data();
    void outgrowerPayableKgIsWhatIsBooked();
    void cooperativeWeighment();
    void cooperativeProduceIsOwedFromItsWeighing();
    void cooperativeDeductionBoundedByTheMembersAdvances_data();
    void cooperativeDeductionBoundedByTheMembersAdvances();
    void weighbridgeTicket();

    void bakeryDay();
    void cutOrder_data();
    void cutOrder();

    void intakeIntoTheVariantPicked_data();
    void intakeIntoTheVariantPicked();
    void cylinderCustody();
    void runtimeLog_data();
    void runtimeLog();

    void faultAtSecondPostingLeavesNeither();
};

// ---- freight ----

void TestWorkflowIntake::waybillChargeableWeight_data()
{
    // The parcel is the same in both rows, 40 x 30 x 25 cm = 30,000 cubic cm, charged as 6 kg. The
    // greater of that and the scale weight counts: 2 kg pays 150 + 6 x 120 = 870, and 9 kg pays
    // 150 + 9 x 120 = 1,230.
    QTest::addColumn<double>("weight");
    QTest::addColumn<double>("chargeable");
    QTest::addColumn<double>("freight");
    QTest::newRow("charged on the volume") << 2.0 << 6.0 << 870.0;
    QTest::newRow("charged on the weight") << 9.0 << 9.0 << 1230.0;
}

void TestWorkflowIntake::waybillChargeableWeight()
{
    QFETCH(double, weight);
    QFETCH(double, chargeable);
    QFETCH(double, freight);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    CargoParcelWaybill w;
    // The spaces around the sender test that the name is trimmed before it becomes the receipt's
    // customer.
    w.sender_name = QStringLiteral(" Mutua ");
    w.receiver_name = QStringLiteral("Achieng");
    w.actual_weight_kg = weight;
    w.length_cm = 40;
    w.width_cm = 30;
    w.height_cm = 25;
    w.rate_per_chargeable_kg = 120;
    w.base_handling_fee = 150;
    FinancialDocument receipt;
    QString error;
    QVERIFY2(fresh->dispatchCargoParcelWaybill(kTenant, w, QString(), &receipt, &error), qPrintable(error));
    // The dispatch writes back into the caller's record: its status is read here, and its id is
    // needed for the status update below.
    QCOMPARE(w.status, QStringLiteral("dispatched"));
    QCOMPARE(receipt.grand_total, freight);
    QCOMPARE(receipt.customer_name, QStringLiteral("Mutua"));
    // The number is the first of a new vault. The test sets neither end of the route, so a change
    // to the default route changes this text too. The weight shown is the chargeable one, not the
    // one on the scale.
    QCOMPARE(receipt.line_items.front().name,
             QStringLiteral("Cargo Waybill WB-CGO-0001 (Nairobi CBD → Mombasa · %1 kg chargeable)").arg(chargeable, 0, 'f', 2));
    // A status of blanks only is accepted and stored as "collected".
    QVERIFY(fresh->updateCargoParcelWaybillStatus(kTenant, w.id, QStringLiteral("   "), &error));
    QCOMPARE(fresh->loadCargoParcelWaybills(kTenant).front().status, QStringLiteral("collected"));

    // The id is cleared so the copy goes in as a new waybill and not as the one just dispatched.
    // With no dimensions there is no volume to charge on, and 0.001 kg, though above zero, is
    // refused as if it were no weight at all.
    CargoParcelWaybill tiny = w;
    tiny.id.clear();
    tiny.length_cm = tiny.width_cm = tiny.height_cm = 0;
    tiny.actual_weight_kg = 0.001;
    QVERIFY(!fresh->dispatchCargoParcelWaybill(kTenant, tiny, QString(), nullptr, &error));
    QCOMPARE(error, QStringLiteral("Parcel weight/dimensions and freight rate per kg must be positive."));
}

void TestWorkflowIntake::clearingInvoice_data()
{
    // The fee of 25,000 and the disbursements of 40,000 make the two lines and 65,000 that are
    // always billed here. Past the 14 free days a demurrage line is added: 20 - 14 = 6 days at
    // 8,500 is 51,000, so 116,000 on three lines.
    QTest::addColumn<int>("dwell");
    QTest::addColumn<int>("lines");
    QTest::addColumn<double>("total");
    QTest::newRow("within the free days") << 10 << 2 << 65000.0;
    QTest::newRow("six days over") << 20 << 3 << 116000.0;
    QTest::newRow("a negative dwell is none") << -4 << 2 << 65000.0;
}

void TestWorkflowIntake::clearingInvoice()
{
    QFETCH(int, dwell);
    QFETCH(int, lines);
    QFETCH(double, total);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    ClearingForwardingJob job;
    job.importer_client_name = QStringLiteral("Imara Traders");
    // The container number is trimmed and put in capitals, while the space inside it stays.
    job.container_number = QStringLiteral("  msku 1234567 ");
    job.free_port_days_allowed = 14;
    job.demurrage_rate_per_day = 8500;
    job.recoverable_port_disbursements = 40000;
    job.agency_clearing_fee = 25000;
    QString error;
    // Opening comes before billing: it fills in the job's id, by which the billing call finds the
    // file.
    QVERIFY(fresh->openClearingForwardingJob(kTenant, job, &error));
    QCOMPARE(job.container_number, QStringLiteral("MSKU 1234567"));
    FinancialDocument invoice;
    QVERIFY2(fresh->billClearingForwardingJob(kTenant, job.id, dwell, &invoice, &error), qPrintable(error));
    QCOMPARE(invoice.doc_type, QStringLiteral("invoice"));
    QCOMPARE(invoice.line_items.size(), lines);
    QCOMPARE(invoice.grand_total, total);
    // Read back from the vault, because billing is given only the id and leaves the local job as
    // it was.
    const ClearingForwardingJob stored = fresh->loadClearingForwardingJobs(kTenant).front();
    QCOMPARE(stored.status, QStringLiteral("cleared_billed"));
    // A dwell of -4 is stored as 0, so the file agrees with the invoice, which charges no
    // demurrage for it.
    QCOMPARE(stored.actual_port_dwell_days, std::max(dwell, 0));
    QCOMPARE(stored.settlement_invoice_number, invoice.doc_number);
    // The billed status guards against a second invoice for one container; the same dwell is
    // passed again to show that the call itself is refused, not its figures.
    QVERIFY(!fresh->billClearingForwardingJob(kTenant, job.id, dwell, nullptr, &error));
    QCOMPARE(error, QStringLiteral("This container clearing file has already been billed."));
}

// ---- produce ----

void TestWorkflowIntake::outgrowerWeightedCost_data()
{
    // The new cost is the value held plus the value delivered, over the joint weight: (100 x 40 +
    // 50 x 46) / 150 = 6,300 / 150 = 42. The delivery is the same in both rows; what differs is
    // the stock held before it.
    QTest::addColumn<double>("heldStock");
    QTest::addColumn<double>("heldCost");
    QTest::addColumn<double>("stock");
    QTest::addColumn<double>("cost");
    // 100 kg at 40 and 50 kg more at 46: 150 kg at 42.
    QTest::newRow("averaged with what was held") << 100.0 << 40.0 << 150.0 << 42.0;
    // Oversold stock holds nothing: the delivery alone sets stock and cost.
    QTest::newRow("a negative stock counts as none") << -20.0 << 40.0 << 50.0 << 46.0;
}

void TestWorkflowIntake::outgrowerWeightedCost()
{
    QFETCH(double, heldStock);
    QFETCH(double, heldCost);
    QFETCH(double, stock);
    QFETCH(double, cost);
    FreshVault<FaultingVault> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    // The product is named "Maize " and the delivery says " maize". They must be taken as one
    // product, whatever the case and outer spaces, or the delivery would open a second product and
    // the count at the end would be 2.
    const QString maize = stockedProduct(*fresh, QStringLiteral("Maize "), heldStock, heldCost, 60);
    // 60 kg gross less 10 kg tare is 50 kg, with no moisture taken off; at 46 the farmer is owed
    // 2,300.
    OutgrowerProduceDelivery d = delivery(60, 10, 0, 46, 0);
    ExpenseBill payout;
    QString error;
    QVERIFY2(fresh->recordOutgrowerProduceDelivery(kTenant, d, &payout, &error), qPrintable(error));
    // The delivery came in with no product id; recording it fills in the one it matched by name.
    QCOMPARE(d.target_item_id, maize);
    const InventoryItem after = productById(*fresh, maize);
    QCOMPARE(after.stock_qty, stock);
    QCOMPARE(after.cost_price, cost);
    QCOMPARE(after.unit_price, 60.0); // the shelf price is the shop's own
    QCOMPARE(payout.total_amount, 2300.0);
    QCOMPARE(int(fresh->listInventoryItems(kTenant, false).size()), 1);
}

void TestWorkflowIntake::outgrowerNewProductAndPayout()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    OutgrowerProduceDelivery d = delivery(1000, 100, 10, 40, 5000);
    // This replaces the 40 given to the helper above, so the figures below are worked at 50.
    d.price_per_kg = 50;
    d.selling_price_per_kg = 71.5;
    ExpenseBill payout;
    QString error;
    QVERIFY2(fresh->recordOutgrowerProduceDelivery(kTenant, d, &payout, &error), qPrintable(error));
    // 900 kg net less 10 % moisture: 810 kg at 50, less the 5000 advance.
    QCOMPARE(payout.total_amount, 35500.0);
    QCOMPARE(payout.vendor_name, QStringLiteral("Wanjiku Mwangi [OG-17]"));
    // The payout buys stock: inventory, not cost of goods.
    QCOMPARE(payout.expense_account_code, QStringLiteral("1200"));
    // No account is named in the delivery, so this is the one the payout falls back on.
    QCOMPARE(payout.paid_from_account_code, QStringLiteral("1020"));
    // The delivery keeps the payout's reference, which ties the record to its expense; it stays
    // empty when nothing is paid.
    QCOMPARE(d.expense_number, payout.ref_number);
    const InventoryItem made = productById(*fresh, d.target_item_id);
    QCOMPARE(made.name, QStringLiteral("maize"));
    QCOMPARE(made.unit, QStringLiteral("kg"));
    // The cost per kg has to be kept finer than cents for the next check to hold: 35,500 / 810 is
    // 43.82716..., and a cost cut to 43.83 would make the stock worth 35,502.30.
    QCOMPARE(made.stock_qty, 810.0);
    // Carried at what was paid for it: 35,500 for the 810 kg.
    QVERIFY(std::abs(made.stock_qty * made.cost_price - 35500.0) < 0.005);
    // It sells at the price the delivery names, not at a factor of its cost.
    QCOMPARE(made.unit_price, 71.5);

    // An advance that covers the payout: no expense, the stock still comes in.
    OutgrowerProduceDelivery covered = delivery(1000, 100, 95, 50, 50000);
    QVERIFY(fresh->recordOutgrowerProduceDelivery(kTenant, covered, nullptr, &error));
    // 900 kg net at the capped 90 % moisture is 90 kg, worth 4,500 at 50. The advance of 50,000 is
    // more than that, so nothing is left to pay and no reference is given.
    QCOMPARE(covered.expense_number, QString());
    // The one expense counted is the first delivery's; the covered one added none.
    QCOMPARE(postingsOf(*fresh).expenses, 1);
    QCOMPARE(productById(*fresh, d.target_item_id).stock_qty, 810.0 + 90.0); // 95 % counts as 90 %

    // The tare is above the gross, which would make the net weight -20 kg. It must be refused, not
    // turned into a withdrawal from stock.
    OutgrowerProduceDelivery empty = delivery(100, 120, 0, 50, 0);
    QVERIFY(!fresh->recordOutgrowerProduceDelivery(kTenant, empty, nullptr, &error));
    QCOMPARE(error, QStringLiteral("Net payable weight after tare & moisture and buying price per kg must be positive."));
}

void TestWorkflowIntake::outgrowerPayableKgIsWhatIsBooked_data()
{
    // The payable weight is the net weight less its moisture share: (1,000 - 20) x 0.98 = 960.40
    // and (105 - 5) x 0.96 = 96. The share is held between 0 and 90 %, so 95 leaves 1,000 x 0.10 =
    // 100 kg and -5 leaves the full 90 kg.
    QTest::addColumn<double>("gross");
    QTest::addColumn<double>("tare");
    QTest::addColumn<double>("moisture");
    QTest::addColumn<double>("kg");
    QTest::newRow("2 % moisture") << 1000.0 << 20.0 << 2.0 << 960.40;
    QTest::newRow("the desk's defaults") << 105.0 << 5.0 << 4.0 << 96.0;
    QTest::newRow("above 90 % counts as 90") << 1000.0 << 0.0 << 95.0 << 100.0;
    QTest::newRow("a negative share counts as none") << 100.0 << 10.0 << -5.0 << 90.0;
}

void TestWorkflowIntake::outgrowerPayableKgIsWhatIsBooked()
{
    QFETCH(double, gross);
    QFETCH(double, tare);
    QFETCH(double, moisture);
    QFETCH(double, kg);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    OutgrowerProduceDelivery d = delivery(gross, tare, moisture, 50, 0);
    QString error;
    ExpenseBill payout;
    QVERIFY2(fresh->recordOutgrowerProduceDelivery(kTenant, d, &payout, &error), qPrintable(error));
    // The stored record is used from here on, so the helper is checked on what a later reader
    // would load and not only on the copy in memory.
    const OutgrowerProduceDelivery stored = fresh->loadOutgrowerProduceDeliveries(kTenant).front();
    QVERIFY(qAbs(outgrowerPayableKg(stored) - kg) < 1e-9);
    // The stock is compared with outgrowerPayableKg itself, so a change to how one of them counts
    // tare or moisture fails here unless the other follows.
    QCOMPARE(productById(*fresh, stored.target_item_id).stock_qty, outgrowerPayableKg(stored));
    // The farmer is paid for the weight booked, at 50 a kilogram.
    QCOMPARE(qRound64(payout.total_amount * 100), qRound64(kg * 50 * 100));
    QCOMPARE(stored.expense_number, payout.ref_number);
}

void TestWorkflowIntake::cooperativeWeighment()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    CooperativeWeighment w;
    // No member code or produce is set: the vault numbers the member MBR-0001 and the produce is
    // Raw Milk by default. The value is 21.5 kg x 55 = 1,182.50, and less the 200 deducted the
    // member nets 982.50.
    w.farmer_name = QStringLiteral("Chelimo");
    w.morning_kg = 12.5;
    w.evening_kg = 9;
    w.rate_per_kg = 55;
    w.agro_store_advance_deducted = 200;
    QString error;
    // The advance has to be on the books before the weighing, since a deduction greater than the
    // member's advances is refused. It is given to MBR-0001 because that is the code the weighment
    // below receives.
    QVERIFY2(recordMemberAdvance(*fresh, kTenant, QStringLiteral("MBR-0001"), 200, &error), qPrintable(error));
    QVERIFY2(fresh->logCooperativeWeighment(kTenant, w, &error), qPrintable(error));
    QCOMPARE(w.cumulator_number, QStringLiteral("AG-CUM-0001"));
    QCOMPARE(w.member_code, QStringLiteral("MBR-0001"));
    QCOMPARE(newestAudit(*fresh).summary, QStringLiteral("Weighed AG-CUM-0001 (Chelimo · 21.5 kg Raw Milk · Net KES 982.50)"));
    ExpenseBill payout;
    // The payment method picks the account paid from: "Cash" gives 1000, checked below.
    QVERIFY(fresh->settleCooperativeWeighment(kTenant, w.id, QStringLiteral("Cash"), &payout, &error));
    QCOMPARE(payout.total_amount, 982.5);
    QCOMPARE(payout.vendor_name, QStringLiteral("Chelimo (MBR-0001)"));
    QCOMPARE(payout.paid_from_account_code, QStringLiteral("1000"));
    // The settled record keeps the payout's reference.
    QCOMPARE(fresh->loadCooperativeWeighments(kTenant).front().settlement_bill_ref, payout.ref_number);
    // Settling again must be refused, or the member would be paid twice for the same milk.
    QVERIFY(!fresh->settleCooperativeWeighment(kTenant, w.id, QString(), nullptr, &error));
    QCOMPARE(error, QStringLiteral("This cooperative weighment record has already been settled."));

    // With its id and number cleared the copy goes in as a new weighment. It holds 0.004 kg in
    // all, and must be refused although that is above zero.
    CooperativeWeighment light = w;
    light.id.clear();
    light.cumulator_number.clear();
    light.morning_kg = 0;
    light.evening_kg = 0.004;
    QVERIFY(!fresh->logCooperativeWeighment(kTenant, light, &error));
}

// The member's produce is the cooperative's stock from its weighing, at the
// value owed to the member (Dr 1200 / Cr 2470); the payout and the advance
// it repays take what is owed off again, and the stock stays until sold.
void TestWorkflowIntake::cooperativeProduceIsOwedFromItsWeighing()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    // The accounts are set up before the first balance is read, as the lambda below finds them by
    // code in the computed list.
    fresh->ensureDefaultChartOfAccounts(kTenant);
    // Computes the balances anew on each call, so it can be used between the steps. A code that is
    // not in the list reads as 0.
    const auto balance = [&](const char *code) {
        for (const LedgerAccount &a : fresh->computeAccountBalances(kTenant))
            if (a.code == QLatin1String(code)) return a.balance;
        return 0.0;
    };
    CooperativeWeighment w;
    w.farmer_name = QStringLiteral("Chelimo");
    w.morning_kg = 12.5;
    w.evening_kg = 9;
    w.rate_per_kg = 55;
    w.agro_store_advance_deducted = 200;
    QString error;
    QVERIFY2(recordMemberAdvance(*fresh, kTenant, QStringLiteral("MBR-0001"), 200, &error), qPrintable(error));
    // The advance moves 200 out of cash (1000) and into what members owe (1160). That is the state
    // the weighing starts from.
    QCOMPARE(balance("1160"), 200.0);
    QVERIFY2(fresh->logCooperativeWeighment(kTenant, w, &error), qPrintable(error));
    // The full 21.5 x 55 = 1,182.50 is owed at the weighing. The 200 is only promised at this
    // point: it comes off at the payout, so 1160 is not yet touched and cash still stands at -200.
    QCOMPARE(balance("2470"), 1182.5);
    QCOMPARE(balance("1200"), 1182.5);
    QCOMPARE(balance("5000"), 0.0);
    QCOMPARE(balance("1000"), -200.0);
    // 21.5 kg of the cooperative's raw milk, carried at 55 a kg.
    const std::vector<InventoryItem> milk = fresh->listInventoryItems(kTenant, false);
    // The weighing itself makes the product when the vault has none.
    QCOMPARE(int(milk.size()), 1);
    QCOMPARE(milk.front().name, QStringLiteral("Raw Milk"));
    QCOMPARE(milk.front().stock_qty, 21.5);
    QCOMPARE(milk.front().cost_price, 55.0);
    QVERIFY2(fresh->settleCooperativeWeighment(kTenant, w.id, QStringLiteral("Cash"), nullptr, &error),
             qPrintable(error));
    // The payout clears the 1,182.50 owed in two parts: 982.50 in cash and 200 against the
    // advance. That brings 1160 to 0 and cash to -200 - 982.50 = -1,182.50.
    QCOMPARE(balance("2470"), 0.0);
    QCOMPARE(balance("1160"), 0.0);
    QCOMPARE(balance("1000"), -1182.5);
    QCOMPARE(balance("1200"), 1182.5);
    // Neither the payout nor the weighing may pass through these three accounts. A balance on one
    // of them would mean the produce was expensed, or the stock value was balanced elsewhere than
    // against what was owed to the member.
    QCOMPARE(balance("5000"), 0.0);
    QCOMPARE(balance("1290"), 0.0);
    QCOMPARE(balance("3000"), 0.0);

    // A weighment refused posts nothing.
    CooperativeWeighment none = w;
    // Cleared so that the copy counts as a new weighment and is not turned away as the settled
    // one.
    none.id.clear();
    none.cumulator_number.clear();
    none.morning_kg = none.evening_kg = 0;
    QVERIFY(!fresh->logCooperativeWeighment(kTenant, none, &error));
    // The same two balances as before the refused call, so it left neither a debt nor stock.
    QCOMPARE(balance("2470"), 0.0);
    QCOMPARE(balance("1200"), 1182.5);
}

// A member's advance deducted from a weighment is never more than the member
// has in agro-input advances: what the books hold on 1160 for the member,
// less what the member's weighments not yet paid already deduct. Past it the
// weighment (or its payout) is refused, naming what the member has, and
// nothing is stored.
void TestWorkflowIntake::cooperativeDeductionBoundedByTheMembersAdvances_data()
{
    // An advance is 300 whenever one is given. What can still be deducted is that 300 less the
    // earlier deduction: with 200 taken, 100 is left, so 150 is refused naming 100.00 and exactly
    // 100 is logged.
    QTest::addColumn<QString>("advancedTo"); // the member a 300 advance was given to; empty: none given
    QTest::addColumn<double>("earlier");     // an earlier weighment's deduction, not yet paid; 0: none
    QTest::addColumn<double>("deducted");
    QTest::addColumn<QString>("refusal");    // empty: logged
    QTest::addColumn<bool>("older");         // stored as a build that did not bound it wrote it: the payout refuses
    // The first figure is what the member has left and the second what was asked. The logging and
    // the payout share this wording, so one text serves both kinds of row.
    const QString refused = QStringLiteral("MBR-0142 has KES %1 in agro-input advances; a deduction of KES %2 cannot "
                                           "be more than that. Nothing was saved.");
    QTest::newRow("no advance, no deduction") << QString() << 0.0 << 0.0 << QString() << false;
    QTest::newRow("the desk's 800 with no advance recorded")
        << QString() << 0.0 << 800.0 << refused.arg(QStringLiteral("0.00"), QStringLiteral("800.00")) << false;
    QTest::newRow("all of the advance") << QStringLiteral("MBR-0142") << 0.0 << 300.0 << QString() << false;
    QTest::newRow("a shilling past the advance")
        << QStringLiteral("MBR-0142") << 0.0 << 301.0 << refused.arg(QStringLiteral("300.00"), QStringLiteral("301.00")) << false;
    // The advance is found whatever the case of the member code; matched by exact text, this
    // member would have nothing to deduct from.
    QTest::newRow("the member code typed in another case") << QStringLiteral("mbr-0142") << 0.0 << 300.0 << QString() << false;
    QTest::newRow("another member's advance")
        << QStringLiteral("MBR-0143") << 0.0 << 100.0 << refused.arg(QStringLiteral("0.00"), QStringLiteral("100.00")) << false;
    QTest::newRow("an earlier weighment already deducts part")
        << QStringLiteral("MBR-0142") << 200.0 << 150.0 << refused.arg(QStringLiteral("100.00"), QStringLiteral("150.00")) << false;
    QTest::newRow("what the earlier one leaves") << QStringLiteral("MBR-0142") << 200.0 << 100.0 << QString() << false;
    QTest::newRow("an older weighment's 800 paid with no advance recorded")
        << QString() << 0.0 << 800.0 << refused.arg(QStringLiteral("0.00"), QStringLiteral("800.00")) << true;
    QTest::newRow("an older weighment's deduction the advance covers")
        << QStringLiteral("MBR-0142") << 0.0 << 300.0 << QString() << true;
}

void TestWorkflowIntake::cooperativeDeductionBoundedByTheMembersAdvances()
{
    QFETCH(QString, advancedTo);
    QFETCH(double, earlier);
    QFETCH(double, deducted);
    QFETCH(QString, refusal);
    QFETCH(bool, older);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    fresh->ensureDefaultChartOfAccounts(kTenant);
    QString error;
    if (!advancedTo.isEmpty())
        QVERIFY2(recordMemberAdvance(*fresh, kTenant, advancedTo, 300, &error), qPrintable(error));
    // The weighment is 80 kg at 55, worth 4,400, which is above every deduction in the rows. A
    // refusal therefore comes from the advances and not from the value of the milk.
    const auto weighment = [](double deduction) {
        CooperativeWeighment w;
        w.member_code = QStringLiteral("MBR-0142");
        w.farmer_name = QStringLiteral("Chebet");
        w.morning_kg = 42.5;
        w.evening_kg = 37.5;
        w.rate_per_kg = 55;
        w.agro_store_advance_deducted = deduction;
        return w;
    };
    // Logged but not settled, so its deduction is not yet on the books. The bound has to count it
    // from the stored weighment itself.
    if (earlier > 0) {
        CooperativeWeighment first = weighment(earlier);
        QVERIFY2(fresh->logCooperativeWeighment(kTenant, first, &error), qPrintable(error));
    }
    // Taken after the advance and the earlier weighment, so that only the call under test can make
    // a difference to it.
    const std::map<QString, double> before = debitBalances(*fresh, kTenant);
    const int weighments = int(fresh->loadCooperativeWeighments(kTenant).size());
    // Sums the stock of all products rather than looking up the milk, because where no earlier
    // weighment was logged the product does not exist yet and the sum is simply 0.
    const double milkBefore = [&] {
        double kg = 0;
        for (const InventoryItem &p : fresh->listInventoryItems(kTenant, false)) kg += p.stock_qty;
        return kg;
    }();
    CooperativeWeighment w = weighment(deducted);
    // Such a weighment is put in storage directly, since logging it would apply the bound at once.
    // The list is replaced by this single record, which loses nothing because the older rows have
    // no earlier weighment. The id, tenant and number are set by hand, as logging is not there to
    // assign them.
    if (older) {
        w.id = QStringLiteral("older-weighment");
        w.tenant_id = kTenant;
        w.cumulator_number = QStringLiteral("AG-CUM-0001");
        QVERIFY(fresh->writeSecureValue(QStringLiteral("cooperative_weighments_") + kTenant,
                                        QString::fromUtf8(QJsonDocument(QJsonArray{writeRecord(w)}).toJson())));
        // A second snapshot, taken after the record is in storage: the refused payout is measured
        // from here, so a difference made by the stored record alone is not counted against it.
        const std::map<QString, double> stored = debitBalances(*fresh, kTenant);
        const bool paid = fresh->settleCooperativeWeighment(kTenant, w.id, QStringLiteral("M-Pesa"), nullptr, &error);
        QCOMPARE(paid, refusal.isEmpty());
        if (!paid) {
            QCOMPARE(error, refusal);
            // An empty text from movedBetween means no account moved between the two snapshots.
            QCOMPARE(movedBetween(stored, debitBalances(*fresh, kTenant)), QString());
            // The weighment must stay open after a refused payout, so that it can still be settled
            // once an advance is on the books.
            QCOMPARE(fresh->loadCooperativeWeighments(kTenant).front().status, QStringLiteral("accumulating"));
        }
        return;
    }
    const bool logged = fresh->logCooperativeWeighment(kTenant, w, &error);
    QCOMPARE(logged, refusal.isEmpty());
    if (!logged) {
        QCOMPARE(error, refusal);
        // A refused logging is checked in all three places it writes to: the list of weighments,
        // the ledger and the stock.
        QCOMPARE(int(fresh->loadCooperativeWeighments(kTenant).size()), weighments);
        QCOMPARE(movedBetween(before, debitBalances(*fresh, kTenant)), QString());
        double kg = 0;
        for (const InventoryItem &p : fresh->listInventoryItems(kTenant, false)) kg += p.stock_qty;
        QCOMPARE(kg, milkBefore);
        return;
    }
    // Paid, the deduction repays the advance and never takes it below nothing.
    QVERIFY2(fresh->settleCooperativeWeighment(kTenant, w.id, QStringLiteral("M-Pesa"), nullptr, &error),
             qPrintable(error));
    // The balances are a map by account code, and 1160 may be missing from it when no advance was
    // given, so a missing entry passes. The half cent of slack takes up rounding in the sums.
    const std::map<QString, double> after = debitBalances(*fresh, kTenant);
    const auto it = after.find(QStringLiteral("1160"));
    QVERIFY(it == after.end() || it->second >= -0.005);
}

void TestWorkflowIntake::weighbridgeTicket()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    WeighbridgeTonnageTicket t;
    // The plate is trimmed and put in capitals, keeping its inner space. As no buyer is given, the
    // name is made from the cleaned plate, so the cleaning has to come first.
    t.tipper_plate_number = QStringLiteral("  kbx 123a ");
    t.gross_weight_tonnes = 28.4;
    t.tare_weight_tonnes = 10.2;
    t.rate_per_tonne = 1450;
    FinancialDocument receipt;
    QString error;
    QVERIFY2(fresh->recordWeighbridgeTonnageTicket(kTenant, t, QString(), &receipt, &error), qPrintable(error));
    QCOMPARE(t.tipper_plate_number, QStringLiteral("KBX 123A"));
    QCOMPARE(t.buyer_or_contractor_name, QStringLiteral("Tipper Buyer (KBX 123A)"));
    // 28.4 - 10.2 = 18.2 tonnes net, at 1,450 a tonne.
    QCOMPARE(receipt.grand_total, 26390.0);
    QCOMPARE(newestAudit(*fresh).summary, QStringLiteral("Weighed WBR-TON-0001 (KBX 123A · Net 18.20 t · KES 26390.00)"));
}

// ---- production floor ----

void TestWorkflowIntake::bakeryDay()
{
    FreshVault<FaultingVault> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    // The batch is logged as "bread 400G " and must find this product in spite of the case and the
    // space, adding its 90 units to the 5 held.
    const QString bread = stockedProduct(*fresh, QStringLiteral("Bread 400g"), 5, 30, 55);
    BakeryKitchenYieldBatch batch;
    batch.product_name = QStringLiteral("bread 400G ");
    batch.expected_yield_units = 100;
    batch.actual_produced_units = 90;
    batch.unit_production_cost = 32;
    batch.regular_selling_price = 50;
    batch.evening_markdown_percent = 60;
    QString error;
    QVERIFY2(fresh->logBakeryKitchenYieldBatch(kTenant, batch, &error), qPrintable(error));
    QCOMPARE(batch.item_id, bread);
    // The summary shows the name as it was typed, trailing space and all, which is why two spaces
    // stand before the dot. Trimming serves the match only.
    QCOMPARE(newestAudit(*fresh).summary, QStringLiteral("Baked BKR-YLD-0001 (bread 400G  · 90/100 units = 90.0% yield)"));
    InventoryItem item = productById(*fresh, bread);
    QCOMPARE(item.stock_qty, 95.0);
    // The catalogue's price stands: the batch's 50 does not overwrite 55,
    // and the batch keeps the shelf's price as its day price.
    QCOMPARE(item.unit_price, 55.0);
    QCOMPARE(batch.regular_selling_price, 55.0);
    // The batch's own cost of 32 does not change the product's 30, and the write-off at day close
    // depends on that.
    QCOMPARE(item.cost_price, 30.0);

    // The markdown the operator asks for: 60 % off the shelf's 55.
    QVERIFY(fresh->updateBakeryMarkdownStatus(kTenant, batch.id, QStringLiteral("markdown"), 0, &error));
    // 55 x 0.40 = 22. Worked on the batch's typed 50 it would have been 20, so this also shows
    // which price the markdown starts from.
    QCOMPARE(productById(*fresh, bread).unit_price, 22.0);
    fresh->ensureDefaultChartOfAccounts(kTenant);
    // Read before the day is closed. If the write-off did not account for the loaves that leave,
    // this value would shift and the comparison below would fail.
    const double opening = fresh->openingStockValue(kTenant);
    // 120 unsold are reported with 95 on the shelf. The stock stops at 0 instead of going to -25,
    // and closing the day puts the shelf price back from 22 to 55.
    QVERIFY(fresh->updateBakeryMarkdownStatus(kTenant, batch.id, QStringLiteral("day_closed"), 120, &error));
    item = productById(*fresh, bread);
    QCOMPARE(item.stock_qty, 0.0);
    QCOMPARE(item.unit_price, 55.0);
    // The 95 loaves on the shelf (of the 120 asked) written off at their 30:
    // 2,850 of cost of goods, and the stock that left is explained.
    double written = 0;
    for (const LedgerAccount &a : fresh->computeAccountBalances(kTenant))
        if (a.code == QLatin1String("5000")) written = a.balance;
    QCOMPARE(written, 2850.0);
    QCOMPARE(fresh->openingStockValue(kTenant), opening);
    const BakeryKitchenYieldBatch stored = fresh->loadBakeryKitchenYieldBatches(kTenant).front();
    QCOMPARE(stored.status, QStringLiteral("day_closed"));
    // The record keeps the 120 the operator reported, even though only 95 could leave the stock.
    QCOMPARE(stored.unsold_cleared_units, 120.0);

    // The copy must lose its item_id as well as its id and number, or the cakes would be added to
    // the bread. With a new name and no product id, the batch opens a product of its own.
    BakeryKitchenYieldBatch cake = batch;
    cake.id.clear();
    cake.batch_number.clear();
    cake.item_id.clear();
    cake.product_name = QStringLiteral("Queen cakes");
    // With nothing expected there is no figure to divide by; the yield is then given as 100 %.
    cake.expected_yield_units = 0;
    QVERIFY(fresh->logBakeryKitchenYieldBatch(kTenant, cake, &error));
    const InventoryItem made = productById(*fresh, cake.item_id);
    QCOMPARE(made.unit, QStringLiteral("pcs"));
    // A product made by the batch takes the batch's unit cost, unlike the bread, which kept its
    // own.
    QCOMPARE(made.cost_price, 32.0);
    QCOMPARE(made.stock_qty, 90.0);
    QVERIFY(newestAudit(*fresh).summary.endsWith(QStringLiteral("= 100.0% yield)")));
}

void TestWorkflowIntake::cutOrder_data()
{
    // Units are the size of a piece, raised to the minimum, times the pieces, plus the kerf. Area:
    // 1.2 x 2.4 = 2.88, x 3 = 8.64, + 10 % = 9.504; at 1,500 plus the 200 fee that is 14,456.
    // Linear: 0.3 is raised to 1, one piece, + 50 % = 1.5; 2,250 + 200 = 2,450.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("length");
    QTest::addColumn<int>("pieces");
    QTest::addColumn<double>("kerf");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("units");
    QTest::addColumn<double>("total");
    // The total is the cut and its fee before tax (14,456 and 2,450) with the
    // glass's own 16 % VAT on top, as the till charges the product.
    QTest::newRow("area: 1.2 x 2.4, 3 pieces, 10 % kerf")
        << "area_sqm" << 1.2 << 2.4 << 3 << 10.0 << 0.0 << 9.504 << 16768.96;
    QTest::newRow("linear: the minimum per piece, kerf capped at 50 %, 0 pieces as 1")
        << "linear_meter" << 0.0 << 0.3 << 0 << 80.0 << 1.0 << 1.5 << 2842.0;
}

void TestWorkflowIntake::cutOrder()
{
    QFETCH(QString, mode);
    QFETCH(double, width);
    QFETCH(double, length);
    QFETCH(int, pieces);
    QFETCH(double, kerf);
    QFETCH(double, minimum);
    QFETCH(double, units);
    QFETCH(double, total);
    FreshVault<FaultingVault> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    const QString glass = stockedProduct(*fresh, QStringLiteral("Glass sheet"), 20, 900);
    DimensionalCutOrder order;
    order.material_item_id = glass;
    // The name differs from the product's on purpose: the stock is drawn by id, while the receipt
    // line shows the order's own wording.
    order.material_name = QStringLiteral("Clear glass 6mm");
    order.pricing_mode = mode;
    order.width_meters = width;
    order.height_or_length_meters = length;
    order.pieces_count = pieces;
    order.kerf_wastage_percent = kerf;
    order.min_chargeable_units_per_piece = minimum;
    order.rate_per_unit = 1500;
    order.edging_or_cutting_fee = 200;
    FinancialDocument receipt;
    QString error;
    QVERIFY2(fresh->recordDimensionalCutOrder(kTenant, order, QString(), &receipt, &error), qPrintable(error));
    // The order is corrected in place, so a count of 0 is recorded as the 1 piece that was
    // charged.
    QCOMPARE(order.pieces_count, std::max(pieces, 1));
    QCOMPARE(receipt.grand_total, total);
    QCOMPARE(receipt.customer_name, QStringLiteral("Walk-in Cut-to-Size Client"));
    const QString label = mode == QLatin1String("linear_meter") ? QStringLiteral("lm") : QStringLiteral("sqm");
    QCOMPARE(receipt.line_items.front().unit, label);
    QCOMPARE(receipt.line_items.front().name,
             QStringLiteral("Clear glass 6mm (%1 %2 incl. kerf)").arg(units, 0, 'f', 3).arg(label));
    // The kerf is drawn from stock along with the cut, so 20 - 9.504 = 10.496 is left. The
    // subtraction is compared with a small tolerance because such decimals are not exact in
    // binary.
    QVERIFY(std::abs(productById(*fresh, glass).stock_qty - (20.0 - units)) < 1e-9);
}

// Stock taken in (or drawn) for a product with variants goes to the variant
// the operator picked: its stock, cost and price move, the product's stock
// is the sum of its variants, the other variant keeps its own. An intake
// that names no variant of the product, or one it does not have, is refused
// and stores nothing.
void TestWorkflowIntake::intakeIntoTheVariantPicked_data()
{
    // The three figures describe v-large in every row, including those where another variant or
    // none is named. In those rows they are the starting 20 at 40 and 55, which shows the refusal
    // changed nothing.
    QTest::addColumn<QString>("workflow");
    QTest::addColumn<QString>("variant");
    QTest::addColumn<double>("stock");  // the picked variant's stock after it
    QTest::addColumn<double>("cost");   // and its cost
    QTest::addColumn<double>("price");  // and its shelf price
    QTest::addColumn<QString>("error"); // the refusal, none when taken in
    const QString none = QStringLiteral("Maize has variants: its stock is kept per variant, so choose the variant to change.");
    const QString unknown = QStringLiteral("Maize has no variant v-jumbo; nothing was changed.");
    // 50 kg net at 46 onto 20 kg at 40: 70 kg at 44.29; the shelf price stays.
    QTest::newRow("outgrower delivery") << "outgrower" << "v-large" << 70.0 << 44.29 << 55.0 << QString();
    // 12 consigned units at no cost onto 20 held at 40: the 800 the shop
    // owns keeps its value, spread over the 32 on the shelf.
    QTest::newRow("consignment batch") << "consignment" << "v-large" << 32.0 << 25.0 << 55.0 << QString();
    QTest::newRow("bakery batch keeps the shelf's price") << "bakery" << "v-large" << 110.0 << 40.0 << 55.0 << QString();
    // 9.504 sqm cut from the 20 held.
    QTest::newRow("cut drawn from the variant") << "cut" << "v-large" << 10.496 << 40.0 << 55.0 << QString();
    // Both status rows first log a batch of 90, which brings 20 to 110. The markdown then sets 55
    // x 0.40 = 22; the day close reports 200 unsold, takes the stock to 0 and leaves the price at
    // 55.
    QTest::newRow("bakery markdown on the variant") << "markdown" << "v-large" << 110.0 << 40.0 << 22.0 << QString();
    QTest::newRow("bakery day close on the variant") << "day close" << "v-large" << 0.0 << 40.0 << 55.0 << QString();
    // Only the four workflows that take in or draw stock are refused. The two bakery status rows
    // are left out, since they need a batch that was logged first.
    for (const char *workflow : {"outgrower", "consignment", "bakery", "cut"}) {
        QTest::addRow("%s naming no variant", workflow) << workflow << "" << 20.0 << 40.0 << 55.0 << none;
        QTest::addRow("%s naming one it lacks", workflow) << workflow << "v-jumbo" << 20.0 << 40.0 << 55.0 << unknown;
    }
}

void TestWorkflowIntake::intakeIntoTheVariantPicked()
{
    QFETCH(QString, workflow);
    QFETCH(QString, variant);
    QFETCH(double, stock);
    QFETCH(double, cost);
    QFETCH(double, price);
    QFETCH(QString, error);
    FreshVault<FaultingVault> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    const InventoryItem maize = variantProduct(*fresh, QStringLiteral("Maize"));
    QString refusal;
    bool done = false;
    int stored = 0;
    if (workflow == QLatin1String("outgrower")) {
        // 50 kg net at 46 onto 20 kg at 40 gives 3,100 / 70 = 44.2857..., which the row expects as
        // 44.29. The product is found by name, and only the variant is named outright.
        OutgrowerProduceDelivery d = delivery(60, 10, 0, 46, 0);
        d.target_variant_id = variant;
        done = fresh->recordOutgrowerProduceDelivery(kTenant, d, nullptr, &refusal);
        stored = int(fresh->loadOutgrowerProduceDeliveries(kTenant).size());
        if (done) QCOMPARE(d.target_item_id, maize.id);
    } else if (workflow == QLatin1String("consignment")) {
        ConsignmentInBatch batch;
        batch.supplier_name = QStringLiteral("Machakos Millers");
        batch.item_name = QStringLiteral(" maize ");
        batch.variant_id = variant;
        batch.qty_received = 12;
        batch.supplier_payout_per_unit = 100;
        // The consignment's own selling price must not reach the shelf: its row still expects 55.
        batch.retail_selling_price = 130;
        done = fresh->receiveConsignmentInBatch(kTenant, batch, &refusal);
        stored = int(fresh->loadConsignmentInBatches(kTenant).size());
    } else if (workflow == QLatin1String("cut")) {
        DimensionalCutOrder order;
        order.material_item_id = maize.id;
        order.material_variant_id = variant;
        order.material_name = QStringLiteral("Maize board");
        order.width_meters = 1.2;
        order.height_or_length_meters = 2.4;
        order.pieces_count = 3;
        order.kerf_wastage_percent = 10;
        order.rate_per_unit = 1500;
        FinancialDocument receipt;
        done = fresh->recordDimensionalCutOrder(kTenant, order, QString(), &receipt, &refusal);
        stored = int(fresh->loadDimensionalCutOrders(kTenant).size());
        // The receipt goes with the order: one when the cut is made, none when it is refused.
        QCOMPARE(postingsOf(*fresh).documents, done ? 1 : 0);
    } else {
        // Serves the bakery, markdown and day close rows alike. The batch names its product in
        // capitals and gives a day price of 50, which must not replace the variant's 55.
        BakeryKitchenYieldBatch batch;
        batch.product_name = QStringLiteral("MAIZE");
        batch.variant_id = variant;
        batch.expected_yield_units = 100;
        batch.actual_produced_units = 90;
        batch.regular_selling_price = 50;
        batch.evening_markdown_percent = 60;
        done = fresh->logBakeryKitchenYieldBatch(kTenant, batch, &refusal);
        stored = int(fresh->loadBakeryKitchenYieldBatches(kTenant).size());
        // The status change is given the batch's id only, so the variant has to be known from the
        // stored batch. It runs after the count is taken, on a batch that was logged.
        if (workflow == QLatin1String("markdown"))
            QVERIFY2(fresh->updateBakeryMarkdownStatus(kTenant, batch.id, QStringLiteral("markdown"), 0, &refusal),
                     qPrintable(refusal));
        if (workflow == QLatin1String("day close"))
            QVERIFY2(fresh->updateBakeryMarkdownStatus(kTenant, batch.id, QStringLiteral("day_closed"), 200, &refusal),
                     qPrintable(refusal));
    }
    // A row with no error text must succeed, and one with a text must fail with that very wording
    // and store no record.
    QCOMPARE(done, error.isEmpty());
    QCOMPARE(refusal, error);
    QCOMPARE(stored, done ? 1 : 0);
    const InventoryItem after = productById(*fresh, maize.id);
    QCOMPARE(int(fresh->listInventoryItems(kTenant, false).size()), 1); // no product made in its place
    // Looks at v-large even where the row named another variant, as that is the one whose figures
    // the rows give.
    const ProductVariant picked = variantOf(after, QStringLiteral("v-large"));
    QVERIFY(std::abs(picked.stock_qty - stock) < 1e-9);
    QCOMPARE(picked.cost_price, cost);
    QCOMPARE(picked.unit_price, price);
    const ProductVariant other = variantOf(after, QStringLiteral("v-small"));
    QCOMPARE(other.stock_qty, 10.0);
    QCOMPARE(other.unit_price, 55.0);
    // The product's own total has to follow its variants: v-small's 10 is added to the expected
    // figure, so 70 becomes 80 and a day close leaves 10.
    QVERIFY(std::abs(after.stock_qty - (stock + 10.0)) < 1e-9);
}

// ---- assets ----

void TestWorkflowIntake::cylinderCustody()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    // The date comes from the vault and not from the system clock, so the expected dates are
    // counted from the same day the vault uses.
    const QDate today = fresh->today();
    SerializedCylinder fresh5;
    fresh5.stamped_serial_number = QStringLiteral(" ab-123 ");
    QString error;
    QVERIFY(fresh->registerSerializedCylinder(kTenant, fresh5, &error));
    QCOMPARE(fresh5.stamped_serial_number, QStringLiteral("AB-123"));
    // No test date was given, so the next one is set five years ahead and the cylinder starts out
    // full at the depot.
    QCOMPARE(fresh5.next_hydro_test_date, isoDate(today.addYears(5)));
    QCOMPARE(fresh5.status, QStringLiteral("at_depot_full"));
    // An empty holder is accepted on dispatch and recorded under the general name seen in the
    // audit line.
    QVERIFY(fresh->updateSerializedCylinderCustody(kTenant, fresh5.id, QStringLiteral("dispatch_customer"), QString(), &error));
    QCOMPARE(newestAudit(*fresh).summary,
             QStringLiteral("Updated CYL-FLT-0001 (AB-123) -> with_customer (Commercial Account Client)"));

    SerializedCylinder lapsed;
    lapsed.stamped_serial_number = QStringLiteral("KEG-9");
    // A test that was due yesterday has lapsed, so registering puts the cylinder straight into
    // quarantine.
    lapsed.next_hydro_test_date = isoDate(today.addDays(-1));
    QVERIFY(fresh->registerSerializedCylinder(kTenant, lapsed, &error));
    QCOMPARE(lapsed.status, QStringLiteral("hydro_quarantine"));
    // Kept as the raw stored text, so the comparison after the refused dispatch covers the whole
    // fleet and not just this cylinder's status.
    const QString before = fresh->readSecureValue(QStringLiteral("serialized_cylinder_fleet_") + kTenant);
    QVERIFY(!fresh->updateSerializedCylinderCustody(kTenant, lapsed.id, QStringLiteral("dispatch_customer"),
                                                    QStringLiteral("Hotel Bahari"), &error));
    QCOMPARE(error, QStringLiteral("Safety Block: Hydrostatic pressure test expired on %1 — quarantine for re-certification before dispatch!")
                        .arg(isoDate(today.addDays(-1))));
    QCOMPARE(fresh->readSecureValue(QStringLiteral("serialized_cylinder_fleet_") + kTenant), before);
    // The order matters: the recertification moves the test date five years ahead, and only then
    // does the dispatch that was refused above go through.
    QVERIFY(fresh->updateSerializedCylinderCustody(kTenant, lapsed.id, QStringLiteral("recertify_hydro"), QString(), &error));
    QVERIFY(fresh->updateSerializedCylinderCustody(kTenant, lapsed.id, QStringLiteral("dispatch_customer"),
                                                   QStringLiteral(" Hotel Bahari "), &error));
    // The front of the list is the cylinder registered last, so this is the lapsed one and not
    // AB-123.
    const SerializedCylinder stored = fresh->loadSerializedCylinderFleet(kTenant).front();
    QCOMPARE(stored.current_custody_holder, QStringLiteral("Hotel Bahari"));
    QCOMPARE(stored.next_hydro_test_date, isoDate(today.addYears(5)));
    QVERIFY(fresh->updateSerializedCylinderCustody(kTenant, lapsed.id, QStringLiteral("return_depot"), QString(), &error));
    QCOMPARE(fresh->loadSerializedCylinderFleet(kTenant).front().status, QStringLiteral("at_depot_full"));
}

void TestWorkflowIntake::runtimeLog_data()
{
    // The next service is due one interval after the current meter: 1,260 + 250 = 1,510. An
    // interval under 50 is raised to it, so 30 gives 1,310. An amount of 0.01 books no expense
    // even with a service, and without a service the 18,000 is not booked either.
    QTest::addColumn<bool>("service");
    QTest::addColumn<double>("interval");
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("nextService");
    QTest::addColumn<int>("expenses");
    QTest::newRow("a service every 250 hours") << true << 250.0 << 18000.0 << 1510.0 << 1;
    QTest::newRow("an interval of 30 counts as 50") << true << 30.0 << 0.01 << 1310.0 << 0;
    QTest::newRow("no service") << false << 250.0 << 18000.0 << 1250.0 << 0;
}

void TestWorkflowIntake::runtimeLog()
{
    QFETCH(bool, service);
    QFETCH(double, interval);
    QFETCH(double, amount);
    QFETCH(double, nextService);
    QFETCH(int, expenses);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    EquipmentRuntimeMeterLog log;
    log.equipment_asset_name = QStringLiteral("Genset 60kVA");
    // The run is 1,260 - 1,000 = 260 hours, and 520 litres over it make the 2.00 L/hr in the audit
    // line.
    log.previous_hour_meter = 1000;
    log.current_hour_meter = 1260;
    log.fuel_liters_consumed = 520;
    log.maintenance_expense_amount = amount;
    ExpenseBill bill;
    QString error;
    QVERIFY2(fresh->recordEquipmentRuntimeMeterLog(kTenant, log, service, interval, &bill, &error), qPrintable(error));
    QCOMPARE(log.next_service_due_hours, nextService);
    QCOMPARE(postingsOf(*fresh).expenses, expenses);
    // The bill is looked at only where one is expected; in the other rows there is no posting to
    // compare it with.
    if (expenses) {
        QCOMPARE(bill.total_amount, amount);
        QCOMPARE(bill.paid_from_account_code, QStringLiteral("1020"));
        QCOMPARE(bill.vendor_name, QStringLiteral("Preventive Service — Genset 60kVA"));
        QCOMPARE(log.expense_ref_number, bill.ref_number);
    }
    QCOMPARE(newestAudit(*fresh).summary, QStringLiteral("Logged GEN-HRS-0001 (Genset 60kVA · +260.0 hrs · 2.00 L/hr)"));
    // The previous reading of 1,300 is above the current 1,260. A meter does not run backwards, so
    // the log is refused before it can give negative hours.
    EquipmentRuntimeMeterLog backwards = log;
    backwards.id.clear();
    backwards.previous_hour_meter = 1300;
    QVERIFY(!fresh->recordEquipmentRuntimeMeterLog(kTenant, backwards, false, 0, nullptr, &error));
}

// ---- one action, one transaction ----

void TestWorkflowIntake::faultAtSecondPostingLeavesNeither()
{
    // An outgrower delivery moves stock, then books the payout: a payout that
    // cannot be written leaves the stock as it was and no delivery.
    FreshVault<FaultingVault> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    const QString maize = stockedProduct(*fresh, QStringLiteral("Maize"), 100, 40);
    // Set after the product is in place and before the delivery, so the fault hits only the
    // payout's table. The stock can still be written, which makes the payout the step that fails.
    QVERIFY(fresh->failWritesTo("expenses_bills"));
    OutgrowerProduceDelivery d = delivery(60, 10, 0, 46, 0);
    QString error;
    QVERIFY(!fresh->recordOutgrowerProduceDelivery(kTenant, d, nullptr, &error));
    QCOMPARE(error, QStringLiteral("Failed to record the farmer payout."));
    // Had the stock been kept, it would read 150 at 42, the figures of outgrowerWeightedCost. 100
    // at 40 shows that the change made before the fault was undone with it.
    const InventoryItem after = productById(*fresh, maize);
    QCOMPARE(after.stock_qty, 100.0);
    QCOMPARE(after.cost_price, 40.0);
    // Checked in storage as well: no delivery record may stay behind without its payout.
    QCOMPARE(storedList(*fresh, "outgrower_produce_deliveries_").size(), 0);
    QCOMPARE(postingsOf(*fresh).expenses, 0);
}

// Runs the tests on a core application without a display. The moc output is included below because
// the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestWorkflowIntake)
#include "tst_workflowintake.moc"
