// The agro-processing workflows: toll and own-grain milling runs, factory
// grading with its advance and end-of-season bonus, and feedlot batches, with
// their exact figures, the new products each run, grading and harvest takes
// in, and faults that leave nothing of the action behind.
#include "FreshVault.h"
#include "WorkflowFixture.h"

#include "data/VaultDatabase.h"
#include "records/LedgerAccounts.h"
#include "records/industry/FactoryProduceGradingTicket.h"
#include "records/industry/GrainMillingRun.h"
#include "records/industry/LivestockFeedlotBatch.h"

#include <QTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Scans the tenant's product list for the id and returns a copy. An unknown id gives a
// default-built item rather than an error, so a wrong link shows up in the caller, at its first
// comparison of sku, name or quantity.
InventoryItem productById(VaultDatabase &vault, const QString &id)
{
    for (const InventoryItem &p : vault.listInventoryItems(kTenant, false))
        if (p.id == id) return p;
    return InventoryItem();
}

// Builds a run with no id and no run number, which recordGrainMillingRun has to assign. The three
// weights are for the test to choose. The fee and prices stay constant, so the expected figures
// below depend on them: changing the flour cost of 48, for instance, breaks the price checks in
// ownGrainProducts.
GrainMillingRun millingRun(const QString &mode, double raw, double flour, double bran)
{
    GrainMillingRun run;
    run.run_mode = mode;
    run.customer_or_batch_name = QStringLiteral("Mama Njeri");
    run.raw_grain_input_kg = raw;
    run.main_flour_or_oil_output_kg = flour;
    run.bran_or_cake_byproduct_kg = bran;
    run.toll_fee_charged = 350;
    run.flour_unit_cost = 48;
    run.flour_sell_price = 65;
    run.bran_unit_cost = 18;
    run.bran_sell_price = 28;
    return run;
}

// 200 kg less 8% moisture is 184 kg net, so the advance is 184 × 24 = 4416 and the bonus pool 184
// × 18 = 3312. Those amounts are written out in the tests below, in document totals, notes and
// audit lines, so a change to one of these four inputs has to be carried through to them.
FactoryProduceGradingTicket gradingTicket()
{
    FactoryProduceGradingTicket t;
    t.grower_name = QStringLiteral("Chepkoech");
    t.crop_grade = QStringLiteral("Grade A Green Leaf");
    t.gross_delivered_kg = 200;
    t.moisture_tare_pct = 8;
    t.initial_advance_per_net_kg = 24;
    t.accrued_bonus_pool_per_net_kg = 18;
    t.sorted_sell_price_per_kg = 85;
    t.currency = QStringLiteral("KES");
    return t;
}

// With 500 head and 15 dead, 485 animals at 2.1 kg give 1018.5 kg of live weight. The feed ratio
// and the dressed quantities expected below all start from that figure. Status and batch number
// are left for the vault to fill.
LivestockFeedlotBatch feedlotBatch(int head, int dead, double recovery)
{
    LivestockFeedlotBatch b;
    b.flock_or_herd_title = QStringLiteral("Broilers B4");
    b.initial_head_count = head;
    b.mortality_count = dead;
    b.total_feed_consumed_kg = 1850;
    b.average_live_harvest_weight_kg = 2.1;
    b.dressed_meat_recovery_pct = recovery;
    b.unit_cost_per_dressed_kg = 260;
    b.selling_price_per_dressed_kg = 420;
    return b;
}

// These are the stored run_mode values. The audit summary prints them as they stand, so a changed
// spelling also changes the texts expected below.
const QString kOwnGrain = QStringLiteral("own_grain_production");
const QString kToll = QStringLiteral("customer_toll_milling");

} // namespace

// Qt Test finds the private slots through moc and runs them in declaration order; a slot ending in
// _data fills the table for the slot it is named after. Each test opens its own vault, so
// numbering starts at 0001, counts start at zero and no test depends on what another stored.
class TestWorkflowProcessing : public QObject {
    Q_OBJECT

private slots:
    void tollRunReceipted();
    void millingOutputBound_data();
    void millingOutputBound();
    void tollFeeRefusedAfterFill();
    void ownGrainProducts_data();
    void ownGrainProducts();
    void ownGrainRunsNeverShareProducts();
    void failedBranStoresNeitherProduct();

    void moistureTareBound_data();
    void moistureTareBound();
    void gradingAdvanceAndStock();
    void gradingWithoutMethodIsRefused();
    void failedAdvanceLeavesNoProduct();
    void bonusSettledOnce();
    void bonusRefusals_data();
    void bonusRefusals();

    void feedlotConversionAndMortality();
    void dressedRecoveryIsBounded_data();
    void dressedRecoveryIsBounded();
    void feedlotRefusals_data();
    void feedlotRefusals();
    void growingBatchTakesNoStock();
};

// ---- milling ----

void TestWorkflowProcessing::tollRunReceipted()
{
    // A toll run earns a fee and takes in no goods, so the test follows the money: one paid
    // receipt, linked from the run by its document number. The service fills the run and the
    // receipt in place, which is why both are read after the call.
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    GrainMillingRun run = millingRun(kToll, 90, 76, 12);
    FinancialDocument receipt;
    QString error;
    // The empty payment method is accepted here and comes out as Cash on the receipt. Grading
    // treats an empty method differently and refuses it, see gradingWithoutMethodIsRefused.
    QVERIFY2(fresh->recordGrainMillingRun(kTenant, run, QString(), &receipt, &error), qPrintable(error));
    QCOMPARE(run.run_number, QStringLiteral("MIL-TOL-0001"));
    QCOMPARE(receipt.doc_type, QStringLiteral("receipt"));
    QCOMPARE(receipt.status, QStringLiteral("paid"));
    // The total is the toll fee alone; the 90 kg of grain appears in the texts but does not
    // multiply the amount.
    QCOMPARE(receipt.grand_total, 350.0);
    QCOMPARE(receipt.payment_method, QStringLiteral("Cash"));
    QCOMPARE(receipt.customer_name, QStringLiteral("Mama Njeri"));
    QCOMPARE(receipt.line_items.size(), 1);
    QCOMPARE(receipt.line_items.front().name, QStringLiteral("MIL-TOL-0001 — Custom Grain / Seed Toll Milling (90.0 kg)"));
    QCOMPARE(receipt.notes, QStringLiteral("Posho / Oil Toll Milling MIL-TOL-0001 (90.0 kg input -> 76.0 kg output)"));
    QCOMPARE(run.receipt_doc_number, receipt.doc_number);
    // The yield counts both outputs: 76 + 12 = 88 kg from 90 kg of grain is 97.8%.
    QCOMPARE(newestAudit(*fresh).summary, QStringLiteral("Logged MIL-TOL-0001 (customer_toll_milling · 97.8% yield)"));
    // A toll run mills the customer's grain: nothing enters the business's stock.
    QCOMPARE(postingsOf(*fresh).products, 0);
    const std::vector<GrainMillingRun> stored = fresh->loadGrainMillingRuns(kTenant);
    QCOMPARE(stored.size(), size_t(1));
    // Reading the run back shows that the receipt number was stored with it, not just set on the
    // caller's copy.
    QCOMPARE(stored.front().receipt_doc_number, receipt.doc_number);
    QVERIFY(stored.front().flour_item_id.isEmpty());
}

// The limit applies to flour and bran together: 80 + 10.01 = 90.01 kg is more than the 90 kg
// milled and is refused, while 80 + 10 = 90 passes as a 100.0% yield. Flour also has to be more
// than 0.01 kg, whatever the bran weighs.
void TestWorkflowProcessing::millingOutputBound_data()
{
    // Values are streamed in column order and must have the column's exact type. Writing 80
    // instead of 80.0 would stream an int into a double column, and Qt Test stops on such a
    // mismatch.
    QTest::addColumn<double>("flour");
    QTest::addColumn<double>("bran");
    QTest::addColumn<QString>("audit"); // empty: refused
    QTest::newRow("flour and bran above the grain") << 80.0 << 10.01 << QString();
    QTest::newRow("exactly the grain") << 80.0 << 10.0 << QStringLiteral("Logged MIL-TOL-0001 (own_grain_production · 100.0% yield)");
    QTest::newRow("a negative by-product counts as none") << 90.0 << -5.0
                                                          << QStringLiteral("Logged MIL-TOL-0001 (own_grain_production · 94.4% yield)");
    QTest::newRow("no flour") << 0.01 << 10.0 << QString();
}

void TestWorkflowProcessing::millingOutputBound()
{
    QFETCH(double, flour);
    QFETCH(double, bran);
    QFETCH(QString, audit);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    GrainMillingRun run = millingRun(kOwnGrain, 90, flour, bran);
    QString error;
    const bool ok = fresh->recordGrainMillingRun(kTenant, run, QString(), nullptr, &error);
    // The expected audit text doubles as the verdict: an empty one means the run must be refused.
    QCOMPARE(ok, !audit.isEmpty());
    if (!ok) {
        QVERIFY(!error.isEmpty());
        // A refusal has to leave neither a run in the list nor a product in stock; checking one
        // alone would let a half-done action pass.
        QCOMPARE(storedList(*fresh, "grain_milling_runs_").size(), 0);
        QCOMPARE(postingsOf(*fresh).products, 0);
        return;
    }
    QCOMPARE(newestAudit(*fresh).summary, audit);
}

// The fee is checked after the run has been given its id and number. A refused call can therefore
// hand back a numbered record that exists nowhere in the vault, and callers must go by the return
// value, not by whether run_number is set.
void TestWorkflowProcessing::tollFeeRefusedAfterFill()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    GrainMillingRun run = millingRun(kToll, 90, 76, 12);
    // One cent is still too little: the fee has to be above 0.01.
    run.toll_fee_charged = 0.01;
    QString error;
    QVERIFY(!fresh->recordGrainMillingRun(kTenant, run, QStringLiteral("M-Pesa"), nullptr, &error));
    QCOMPARE(error, QStringLiteral("Walk-in toll milling requires a positive milling service fee."));
    // The desk's record is already numbered, but nothing is stored.
    QCOMPARE(run.run_number, QStringLiteral("MIL-TOL-0001"));
    QVERIFY(!run.id.isEmpty());
    QCOMPARE(storedList(*fresh, "grain_milling_runs_").size(), 0);
    const Postings none = postingsOf(*fresh);
    QCOMPARE(none.documents, 0);
    QCOMPARE(none.products, 0);
    QCOMPARE(auditCount(*fresh, QStringLiteral("grain_milling_run_logged")), 0);
}

// Two rules are tabled here. Bran becomes a product only above a trace, so 0.01 kg creates none.
// The flour price is the higher of the asked price and the cost: 65 against 48 stays 65, while 30
// against 48 becomes 48.
void TestWorkflowProcessing::ownGrainProducts_data()
{
    QTest::addColumn<double>("bran");
    QTest::addColumn<double>("flourSellPrice");
    QTest::addColumn<bool>("branProduct");
    QTest::addColumn<double>("flourPrice");
    QTest::newRow("flour and bran") << 12.0 << 65.0 << true << 65.0;
    QTest::newRow("a trace of bran is no product") << 0.01 << 65.0 << false << 65.0;
    QTest::newRow("flour priced below its cost sells at cost") << 12.0 << 30.0 << true << 48.0;
}

// Milling the business's own grain brings goods into stock and bills nobody. The test first checks
// that no document came out of it, then follows the links in the run to the new products.
void TestWorkflowProcessing::ownGrainProducts()
{
    QFETCH(double, bran);
    QFETCH(double, flourSellPrice);
    QFETCH(bool, branProduct);
    QFETCH(double, flourPrice);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    GrainMillingRun run = millingRun(kOwnGrain, 90, 76, bran);
    run.flour_sell_price = flourSellPrice;
    FinancialDocument receipt;
    QString error;
    QVERIFY2(fresh->recordGrainMillingRun(kTenant, run, QStringLiteral("M-Pesa"), &receipt, &error), qPrintable(error));
    // The receipt passed in keeps its empty id, because this mode issues none even when the caller
    // asks for one and names a payment method.
    QVERIFY(receipt.id.isEmpty());
    QCOMPARE(postingsOf(*fresh).documents, 0);
    QVERIFY(run.receipt_doc_number.isEmpty());

    const InventoryItem flour = productById(*fresh, run.flour_item_id);
    // A product's sku is its kind, FLR or BRN, followed by the run number. Own-grain runs draw
    // from the same MIL-TOL series as toll runs, so the prefix in the number does not tell the two
    // modes apart.
    QCOMPARE(flour.sku, QStringLiteral("FLR-MIL-TOL-0001"));
    QCOMPARE(flour.name, QStringLiteral("Milled Flour / Cold-Pressed Oil (Mama Njeri)"));
    QCOMPARE(flour.unit, QStringLiteral("kg"));
    QCOMPARE(flour.stock_qty, 76.0);
    QCOMPARE(flour.cost_price, 48.0);
    QCOMPARE(flour.unit_price, flourPrice);
    QVERIFY(flour.track_inventory);

    QCOMPARE(postingsOf(*fresh).products, branProduct ? 2 : 1);
    // Without a bran product its link has to stay empty, so that a later reader does not follow an
    // id to nothing.
    QCOMPARE(run.bran_item_id.isEmpty(), !branProduct);
    if (branProduct) {
        const InventoryItem branItem = productById(*fresh, run.bran_item_id);
        QCOMPARE(branItem.sku, QStringLiteral("BRN-MIL-TOL-0001"));
        QCOMPARE(branItem.name, QStringLiteral("Milling Bran / Seed-Cake By-Product (Mama Njeri)"));
        QCOMPARE(branItem.stock_qty, 12.0);
        QCOMPARE(branItem.cost_price, 18.0);
        QCOMPARE(branItem.unit_price, 28.0);
    }
    // The links are stored with the run, not only handed back.
    const GrainMillingRun stored = fresh->loadGrainMillingRuns(kTenant).front();
    QCOMPARE(stored.flour_item_id, run.flour_item_id);
    QCOMPARE(stored.bran_item_id, run.bran_item_id);
}

void TestWorkflowProcessing::ownGrainRunsNeverShareProducts()
{
    // The same batch milled twice is two lots of stock, never one product topped up.
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    GrainMillingRun first = millingRun(kOwnGrain, 90, 76, 12);
    // The copy is made before the first call fills in an id and a number. Copied afterwards, it
    // would carry the first run's identity and would no longer stand for a second milling.
    GrainMillingRun second = first;
    QString error;
    QVERIFY2(fresh->recordGrainMillingRun(kTenant, first, QString(), nullptr, &error), qPrintable(error));
    QVERIFY2(fresh->recordGrainMillingRun(kTenant, second, QString(), nullptr, &error), qPrintable(error));
    QCOMPARE(second.run_number, QStringLiteral("MIL-TOL-0002"));
    // Two runs with flour and bran each make four products. A lookup by product name would have
    // merged them, since both runs carry the same customer name.
    QCOMPARE(postingsOf(*fresh).products, 4);
    QVERIFY(first.flour_item_id != second.flour_item_id);
    QCOMPARE(productById(*fresh, first.flour_item_id).stock_qty, 76.0);
    QCOMPARE(productById(*fresh, second.flour_item_id).sku, QStringLiteral("FLR-MIL-TOL-0002"));
}

void TestWorkflowProcessing::failedBranStoresNeitherProduct()
{
    // The temporary trigger lives on this connection and matches just skus that begin with BRN-,
    // so the FLR- row goes in normally. RAISE(ABORT) undoes the failing statement but not earlier
    // ones in the same transaction. The zero product count at the end therefore shows that the
    // vault rolled the flour back itself.
    FreshVault<FaultingVault> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    // Only the by-product's write fails: the flour was written before it in
    // the same action.
    QVERIFY(fresh->exec("CREATE TEMP TRIGGER fault_bran BEFORE INSERT ON main.inventory_items "
                        "WHEN NEW.sku LIKE 'BRN-%' BEGIN SELECT RAISE(ABORT, 'injected fault'); END;"));
    GrainMillingRun run = millingRun(kOwnGrain, 90, 76, 12);
    QString error;
    QVERIFY(!fresh->recordGrainMillingRun(kTenant, run, QString(), nullptr, &error));
    // The message names the step that failed, which also confirms that the injected fault, and not
    // some earlier check, stopped the run.
    QCOMPARE(error, QStringLiteral("The milling bran / seed-cake could not be added to stock; nothing was saved."));
    QCOMPARE(postingsOf(*fresh).products, 0);
    QCOMPARE(storedList(*fresh, "grain_milling_runs_").size(), 0);
    QCOMPARE(auditCount(*fresh, QStringLiteral("grain_milling_run_logged")), 0);
}

// ---- factory grading ----

void TestWorkflowProcessing::moistureTareBound_data()
{
    // The accepted range runs from 0 up to but not including 80. At 79.9 the 200 kg delivery still
    // leaves 40.2 kg net, which is paid and stocked.
    QTest::addColumn<double>("moisture");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("no tare") << 0.0 << true;
    QTest::newRow("just below eighty") << 79.9 << true;
    QTest::newRow("eighty") << 80.0 << false;
    QTest::newRow("negative") << -0.1 << false;
}

// The other ticket figures are valid in each row, so the moisture alone decides. A refusal must
// come before the money and the goods: no expense, no product and no ticket.
void TestWorkflowProcessing::moistureTareBound()
{
    QFETCH(double, moisture);
    QFETCH(bool, accepted);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    FactoryProduceGradingTicket t = gradingTicket();
    t.moisture_tare_pct = moisture;
    QString error;
    QCOMPARE(fresh->gradeFactoryProduce(kTenant, t, QStringLiteral("M-Pesa"), nullptr, &error), accepted);
    if (!accepted) {
        QCOMPARE(error, QStringLiteral("Enter grower name, delivered weight (kg), valid moisture tare %, and advance rate/kg."));
        const Postings none = postingsOf(*fresh);
        QCOMPARE(none.expenses, 0);
        QCOMPARE(none.products, 0);
    }
    QCOMPARE(storedList(*fresh, "factory_produce_grading_tickets_").size(), accepted ? 1 : 0);
}

// Follows one ticket through its three results: the paid voucher, the audit line and the new stock
// item. The amounts rest on the net weight of 184 kg, not on the 200 kg delivered.
void TestWorkflowProcessing::gradingAdvanceAndStock()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    FactoryProduceGradingTicket t = gradingTicket();
    // A selling price of 0.5 comes out as 1.0 on the product, while the cost stays at 24. Grading
    // has a floor of its own here; flour and dressed meat are lifted to their cost instead.
    t.sorted_sell_price_per_kg = 0.5;
    ExpenseBill advance;
    QString error;
    QVERIFY2(fresh->gradeFactoryProduce(kTenant, t, QStringLiteral("Cash"), &advance, &error), qPrintable(error));
    QCOMPARE(t.ticket_number, QStringLiteral("FAC-GRD-0001"));
    QCOMPARE(t.status, QStringLiteral("advance_paid_bonus_accrued"));
    QCOMPARE(advance.total_amount, 4416.0);
    // Paid equals total, so the grower's advance leaves nothing open on the voucher.
    QCOMPARE(advance.amount_paid, 4416.0);
    QCOMPARE(advance.vendor_name, QStringLiteral("Chepkoech"));
    QCOMPARE(advance.expense_account_code, QStringLiteral("1200")); // the advance buys the graded stock
    QCOMPARE(advance.paid_from_account_code, QStringLiteral("1000"));
    QCOMPARE(advance.payment_method, QStringLiteral("Cash"));
    QCOMPARE(advance.notes,
             QStringLiteral("Factory Grading Initial Advance FAC-GRD-0001 — Grade A Green Leaf (184.0 kg net after 8.0% moisture)"));
    QCOMPARE(t.advance_voucher_ref, advance.ref_number);
    QVERIFY(advance.ref_number.startsWith(QLatin1String("EXP")));
    QCOMPARE(newestAudit(*fresh).summary, QStringLiteral("Graded FAC-GRD-0001 (Chepkoech · 184.0 kg net · Bonus Pool KES 3312.00)"));

    const InventoryItem graded = productById(*fresh, t.stock_item_id);
    // The sku is FAC- followed by the ticket number, which itself begins with FAC, hence the
    // doubled prefix.
    QCOMPARE(graded.sku, QStringLiteral("FAC-FAC-GRD-0001"));
    QCOMPARE(graded.name, QStringLiteral("Factory Graded Grade A Green Leaf (FAC-GRD-0001)"));
    QCOMPARE(graded.stock_qty, 184.0);
    // The unit cost is what was paid per net kilogram: 4416 / 184 = 24. Dividing by the gross 200
    // kg would give 22.08 and understate the stock.
    QCOMPARE(graded.cost_price, 4416.0 / 184.0);
    QCOMPARE(graded.unit_price, 1.0);
    QCOMPARE(fresh->loadFactoryProduceGradingTickets(kTenant).front().stock_item_id, t.stock_item_id);
}

// The same ticket object is submitted twice, first without a payment method and then with one. A
// refusal must leave it usable, so that the desk can correct the method and try again.
void TestWorkflowProcessing::gradingWithoutMethodIsRefused()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    FactoryProduceGradingTicket t = gradingTicket();
    ExpenseBill advance;
    QString error;
    // Which account paid the advance is never guessed.
    QVERIFY(!fresh->gradeFactoryProduce(kTenant, t, QString(), &advance, &error));
    QCOMPARE(error, QStringLiteral("Choose how the payout was paid (Cash, Bank Transfer or M-Pesa); nothing was saved."));
    // The voucher handed in stays empty on a refusal, so a caller cannot mistake it for a posted
    // payment.
    QVERIFY(advance.ref_number.isEmpty());
    const Postings p = postingsOf(*fresh);
    QCOMPARE(p.expenses, 0);
    QCOMPARE(p.products, 0);
    QCOMPARE(storedList(*fresh, "factory_produce_grading_tickets_").size(), 0);
    // Paid by mobile money, the advance leaves the M-Pesa till.
    QVERIFY2(fresh->gradeFactoryProduce(kTenant, t, QStringLiteral("M-Pesa"), &advance, &error), qPrintable(error));
    // The method decides the account the money leaves: 1020 for M-Pesa here, 1000 for Cash in
    // gradingAdvanceAndStock.
    QCOMPARE(advance.payment_method, QStringLiteral("M-Pesa"));
    QCOMPARE(advance.paid_from_account_code, QStringLiteral("1020"));
}

// Makes the voucher write fail and checks that neither the stock item nor the ticket survives.
// Goods without the payment that bought them would overstate stock, so all three have to be stored
// together or not at all.
void TestWorkflowProcessing::failedAdvanceLeavesNoProduct()
{
    FreshVault<FaultingVault> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    QVERIFY(fresh->failWritesTo("expenses_bills"));
    FactoryProduceGradingTicket t = gradingTicket();
    QString error;
    QVERIFY(!fresh->gradeFactoryProduce(kTenant, t, QStringLiteral("M-Pesa"), nullptr, &error));
    QCOMPARE(error, QStringLiteral("Failed to post grower initial advance voucher."));
    QCOMPARE(postingsOf(*fresh).products, 0);
    QCOMPARE(storedList(*fresh, "factory_produce_grading_tickets_").size(), 0);
}

// The bonus is a second voucher on a stored ticket, and the ticket's status is what keeps it from
// being paid twice. The test settles once, checks the change, then asks again.
void TestWorkflowProcessing::bonusSettledOnce()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    FactoryProduceGradingTicket t = gradingTicket();
    QString error;
    QVERIFY2(fresh->gradeFactoryProduce(kTenant, t, QStringLiteral("M-Pesa"), nullptr, &error), qPrintable(error));
    ExpenseBill bonus;
    QVERIFY2(fresh->settleFactoryProduceBonus(kTenant, t.id, QStringLiteral("M-Pesa"), &bonus, &error), qPrintable(error));
    QCOMPARE(bonus.total_amount, 3312.0);
    QCOMPARE(bonus.notes, QStringLiteral("Factory End-of-Season Grower Bonus FAC-GRD-0001 (184.0 kg net)"));
    QCOMPARE(newestAudit(*fresh).summary, QStringLiteral("Settled seasonal bonus KES 3312.00 on FAC-GRD-0001"));
    // The settlement takes just the ticket's id, so the local copy still holds the status from
    // grading. The new state has to be read back from the vault.
    const FactoryProduceGradingTicket stored = fresh->loadFactoryProduceGradingTickets(kTenant).front();
    QCOMPARE(stored.status, QStringLiteral("bonus_settled"));
    QCOMPARE(stored.bonus_voucher_ref, bonus.ref_number);
    // Settling rewrites the stored ticket; the link to its stock item must come through that
    // unchanged.
    QCOMPARE(stored.stock_item_id, t.stock_item_id);

    QVERIFY(!fresh->settleFactoryProduceBonus(kTenant, t.id, QStringLiteral("M-Pesa"), nullptr, &error));
    QCOMPARE(error, QStringLiteral("End-of-season bonus for FAC-GRD-0001 has already been settled."));
    // Two expenses are the advance and one bonus. A third would mean that the refused second call
    // had paid after all.
    QCOMPARE(postingsOf(*fresh).expenses, 2);
    QCOMPARE(auditCount(*fresh, QStringLiteral("factory_bonus_settled")), 1);
}

// A rate of 0 leaves a pool of 0, which is refused as nothing to settle. The second row has a
// bonus to pay but an id that no ticket carries.
void TestWorkflowProcessing::bonusRefusals_data()
{
    QTest::addColumn<double>("bonusRate");
    QTest::addColumn<QString>("id"); // empty: the graded ticket's
    QTest::addColumn<QString>("error");
    QTest::newRow("no bonus accrued") << 0.0 << QString() << QStringLiteral("No accrued bonus remaining on this ticket.");
    QTest::newRow("unknown ticket") << 18.0 << QStringLiteral("no-such-ticket") << QStringLiteral("Factory grading ticket not found.");
}

void TestWorkflowProcessing::bonusRefusals()
{
    QFETCH(double, bonusRate);
    QFETCH(QString, id);
    QFETCH(QString, error);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    FactoryProduceGradingTicket t = gradingTicket();
    t.accrued_bonus_pool_per_net_kg = bonusRate;
    QString why;
    QVERIFY2(fresh->gradeFactoryProduce(kTenant, t, QStringLiteral("M-Pesa"), nullptr, &why), qPrintable(why));
    // An empty id in the row stands for the ticket just graded, whose id does not exist yet when
    // the table is built.
    QVERIFY(!fresh->settleFactoryProduceBonus(kTenant, id.isEmpty() ? t.id : id, QStringLiteral("M-Pesa"), nullptr, &why));
    QCOMPARE(why, error);
    // The single expense is the grading advance, so the refused settlement added none.
    QCOMPARE(postingsOf(*fresh).expenses, 1);
    // A ticket with a rate of 0 also carries this status, so the status alone does not prove that
    // a bonus is due.
    QCOMPARE(fresh->loadFactoryProduceGradingTickets(kTenant).front().status, QStringLiteral("advance_paid_bonus_accrued"));
}

// ---- feedlot ----

void TestWorkflowProcessing::feedlotConversionAndMortality()
{
    // Of 500 head 15 died, which is 3.0%. The survivors weigh 485 × 2.1 = 1018.5 kg, and 1850 kg
    // of feed over that is a ratio of 1.82. The ratio uses live weight; over the dressed weight it
    // would be 2.52.
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    LivestockFeedlotBatch b = feedlotBatch(500, 15, 72);
    QString error;
    QVERIFY2(fresh->recordLivestockFeedlotBatch(kTenant, b, true, &error), qPrintable(error));
    QCOMPARE(b.batch_number, QStringLiteral("LVS-FCR-0001"));
    QCOMPARE(b.status, QStringLiteral("harvested_to_coldroom"));
    QCOMPARE(newestAudit(*fresh).summary, QStringLiteral("Logged LVS-FCR-0001 (Broilers B4 · FCR 1.82 · 3.0% mortality)"));
    const InventoryItem meat = productById(*fresh, b.harvested_item_id);
    QCOMPARE(meat.sku, QStringLiteral("LVS-LVS-FCR-0001"));
    QCOMPARE(meat.name, QStringLiteral("Dressed Harvest — Broilers B4 (LVS-FCR-0001)"));
    QCOMPARE(meat.cost_price, 260.0);
    QCOMPARE(meat.unit_price, 420.0);
    // 72% of 1018.5 kg is 733.32 kg. The small tolerance allows for rounding in the chained
    // multiplications.
    QVERIFY(std::abs(meat.stock_qty - 733.32) < 1e-6);
    QCOMPARE(fresh->loadLivestockFeedlotBatches(kTenant).front().harvested_item_id, b.harvested_item_id);
}

// The recovery rate is held between 10 and 100 percent rather than refused. Of 1018.5 kg live
// weight, 5 counts as 10% and gives 101.85 kg; 150 counts as 100% and gives the whole 1018.5 kg.
void TestWorkflowProcessing::dressedRecoveryIsBounded_data()
{
    QTest::addColumn<double>("recovery");
    QTest::addColumn<double>("dressed");
    QTest::newRow("five percent counts as ten") << 5.0 << 101.85;
    QTest::newRow("a hundred and fifty counts as all") << 150.0 << 1018.5;
}

// A rate out of range still records the batch and returns success, so the stocked quantity is the
// place where the limit shows. The same run covers the price rule: 100 asked against a cost of 260
// sells at 260.
void TestWorkflowProcessing::dressedRecoveryIsBounded()
{
    QFETCH(double, recovery);
    QFETCH(double, dressed);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    LivestockFeedlotBatch b = feedlotBatch(500, 15, recovery);
    b.selling_price_per_dressed_kg = 100; // below its cost: sells at cost
    QString error;
    QVERIFY2(fresh->recordLivestockFeedlotBatch(kTenant, b, true, &error), qPrintable(error));
    const InventoryItem meat = productById(*fresh, b.harvested_item_id);
    QVERIFY2(std::abs(meat.stock_qty - dressed) < 1e-6, qPrintable(QString::number(meat.stock_qty)));
    QCOMPARE(meat.unit_price, 260.0);
}

// Losses must be at least 0 and below the head count, so one animal or more has to survive. With
// 500 of 500 lost there is no live weight left to divide the feed by.
void TestWorkflowProcessing::feedlotRefusals_data()
{
    QTest::addColumn<int>("head");
    QTest::addColumn<int>("dead");
    QTest::newRow("every animal lost") << 500 << 500;
    QTest::newRow("more lost than placed") << 10 << 11;
    QTest::newRow("no animals") << 0 << 0;
    QTest::newRow("negative losses") << 100 << -1;
}

// The rows share one message, which lists the required inputs and does not say which one was
// wrong.
void TestWorkflowProcessing::feedlotRefusals()
{
    QFETCH(int, head);
    QFETCH(int, dead);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    LivestockFeedlotBatch b = feedlotBatch(head, dead, 72);
    QString error;
    QVERIFY(!fresh->recordLivestockFeedlotBatch(kTenant, b, true, &error));
    QCOMPARE(error, QStringLiteral("Enter flock/herd title, head count, valid mortality, feed consumed (kg), and live weight (kg)."));
    QCOMPARE(storedList(*fresh, "livestock_feedlot_batches_").size(), 0);
    QCOMPARE(postingsOf(*fresh).products, 0);
}

// Passing false records the batch without a harvest. The weights are the same as in
// feedlotConversionAndMortality, so the flag alone decides that there is no product and that the
// link stays empty.
void TestWorkflowProcessing::growingBatchTakesNoStock()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    LivestockFeedlotBatch b = feedlotBatch(500, 15, 72);
    QString error;
    QVERIFY2(fresh->recordLivestockFeedlotBatch(kTenant, b, false, &error), qPrintable(error));
    QCOMPARE(b.status, QStringLiteral("growing"));
    QVERIFY(b.harvested_item_id.isEmpty());
    QCOMPARE(postingsOf(*fresh).products, 0);
    QCOMPARE(fresh->loadLivestockFeedlotBatches(kTenant).front().status, QStringLiteral("growing"));
}

// Supplies a main with a QCoreApplication, so the tests run without a display. The moc file is
// included below because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestWorkflowProcessing)
#include "tst_workflowprocessing.moc"
