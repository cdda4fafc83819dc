// Every workflow operation, one by one on a stocked shop, read by the books:
// the postings balance, the stock the shop started with does not move, cost
// of goods moves by the cost of the goods that left and no product's price
// changes. The table is the operations' own (every row of the .workflows
// tables), so an operation added there is checked here. The operations whose
// postings are still wrong are marked, each with what is wrong.
#include "BooksCheck.h"
#include "FreshVault.h"
#include "TestShard.h"
#include "WorkflowFixture.h"
#include "WorkflowRecords.h"

#include "data/VaultDatabase.h"
#include "data/workflows/WorkflowEntries.h"
#include "records/industry/CarDealershipSalesDeal.h"
#include "records/industry/DairyChillingIntake.h"

#include <QTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// What is still wrong, by operation; a row mended loses its mark here.
const QHash<QString, QString> &stillWrong()
{
    const QString noRecipe = QStringLiteral("a production batch with no recipe: its units enter stock at cost with no material consumed, against opening equity (kept as the desk books it until a recipe names the materials)");
    static const QHash<QString, QString> wrong = {
        {QStringLiteral("recordBottledWaterMicroplantBatch"), noRecipe},
        {QStringLiteral("recordCraftBreweryExciseBatch"), noRecipe},
        {QStringLiteral("recordCoffeeRoasteryBatch"), noRecipe},
        {QStringLiteral("recordGrainMillingRun"), noRecipe},
        {QStringLiteral("recordLivestockFeedlotBatch"), noRecipe},
        {QStringLiteral("recordCompoundingGmpBatch"), noRecipe},
        {QStringLiteral("recordChemicalPaintBatch"), noRecipe},
        {QStringLiteral("logBakeryKitchenYieldBatch"), noRecipe},
        {QStringLiteral("updateSawmillKilnBatch"), noRecipe},
        {QStringLiteral("settleCooperativeWeighment"),
         QStringLiteral("the members' produce payout goes to cost of goods with the produce never in stock")},
    };
    return wrong;
}

// What a row books beside the rule, by its own desk's rules.
BooksAllowance allowanceOf(const QString &operation)
{
    static const QSet<QString> purchaseExpensed = {
        QStringLiteral("recordTanneryHideLot"),     QStringLiteral("recordScrapMetalTicket"),
        QStringLiteral("recordFisheryCatchLanding"), QStringLiteral("recordApiaryHoneyBatch"),
        QStringLiteral("gradeFactoryProduce"),
        QStringLiteral("settleFactoryProduceBonus")};
    BooksAllowance allowed;
    allowed.purchaseExpensed = purchaseExpensed.contains(operation);
    allowed.priceAsked = operation == QLatin1String("updateBakeryMarkdownStatus");
    return allowed;
}

QJsonObject recordFor(const WorkflowEntry &entry)
{
    const QString operation = QString::fromUtf8(entry.operation);
    if (qstrcmp(entry.form, entry.kind) == 0) return sampleRecord(operation);
    return validRecord(entry);
}

WorkflowArgs argsFor(const WorkflowEntry &entry)
{
    WorkflowArgs args = qstrcmp(entry.form, entry.kind) == 0 ? sampleArgs(QString::fromUtf8(entry.operation))
                                                             : WorkflowArgs();
    args.paymentMethod = QStringLiteral("Cash");
    if (entry.settle || entry.run) {
        // A settle's inputs at one of each: a unit settled, a payment method.
        args.text[0] = QStringLiteral("M-Pesa");
        for (int i = 0; i < 4; ++i) {
            args.number[i] = std::max(args.number[i], 1.0);
            args.count[i] = 1;
            args.flag[i] = true;
        }
    }
    return args;
}

// The first create of the settle's family: what makes the record it settles.
const WorkflowEntry *creatorOf(const WorkflowEntry &settle)
{
    for (const WorkflowEntry &e : workflowEntries())
        if (e.create && qstrcmp(e.record, settle.record) == 0) return &e;
    return nullptr;
}

} // namespace

class TestWorkflowBooks : public QObject {
    Q_OBJECT

private slots:
    void everyOperationPostsWhatABookkeeperWould_data();
    void everyOperationPostsWhatABookkeeperWould();
    void aCarDealSellsTheVehicleAndTakesInTheTradeIn_data();
    void aCarDealSellsTheVehicleAndTakesInTheTradeIn();
    void dairyMilkEntersStockAtWhatWasPaid();
};

void TestWorkflowBooks::everyOperationPostsWhatABookkeeperWould_data()
{
    QTest::addColumn<QString>("operation");
    TestShard shard;
    for (const WorkflowEntry &e : workflowEntries())
        if (shard.takes()) QTest::newRow(e.operation) << QString::fromUtf8(e.operation);
    for (auto it = stillWrong().cbegin(); it != stillWrong().cend(); ++it)
        QVERIFY2(findWorkflowEntry(it.key()), qPrintable(it.key()));
}

void TestWorkflowBooks::everyOperationPostsWhatABookkeeperWould()
{
    QFETCH(QString, operation);
    const WorkflowEntry &entry = *findWorkflowEntry(operation);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    fresh->setFixedNow(QDateTime(QDate(2026, 3, 2), QTime(9, 30), Qt::UTC));
    QVERIFY(stockShop(*fresh, kTenant));
    QString error;

    QString recordId;
    if (entry.settle) {
        const WorkflowEntry *create = creatorOf(entry);
        QVERIFY(create);
        QJsonObject made = recordFor(*create);
        WorkflowArgs args = argsFor(*create);
        args.enforceGate = false;
        QVERIFY2(create->create(*fresh, kTenant, made, args, nullptr, &error), qPrintable(error));
        recordId = made.value(QLatin1String("id")).toString();
    }

    const BooksSnapshot before = BooksSnapshot::take(*fresh, kTenant);
    WorkflowArgs args = argsFor(entry);
    bool done = false;
    if (entry.create) {
        QJsonObject record = recordFor(entry);
        done = entry.create(*fresh, kTenant, record, args, nullptr, &error);
    } else if (entry.settle) {
        done = entry.settle(*fresh, kTenant, recordId, args, &error);
    } else if (entry.run) {
        int count = 0;
        done = entry.run(*fresh, kTenant, args, &count, &error);
    }
    const BooksSnapshot after = BooksSnapshot::take(*fresh, kTenant);
    const QStringList faults = booksFaults(before, after, allowanceOf(operation));
    if (stillWrong().contains(operation))
        QEXPECT_FAIL("", qPrintable(stillWrong().value(operation)), Continue);
    QVERIFY2(faults.isEmpty(), qPrintable((done ? QString() : QStringLiteral("(refused: %1) ").arg(error)) +
                                          faults.join(QLatin1String("; "))));
}

void TestWorkflowBooks::aCarDealSellsTheVehicleAndTakesInTheTradeIn_data()
{
    QTest::addColumn<double>("onShelf"); // vehicles of the model in stock
    QTest::addColumn<double>("credit");  // the trade-in allowance
    QTest::addColumn<QString>("traded");
    QTest::addColumn<QString>("refusal"); // empty: released
    QTest::newRow("with a trade-in") << 2.0 << 1200000.0 << "2015 Mazda Demio · DE3FS-5521" << QString();
    QTest::newRow("no trade-in") << 1.0 << 0.0 << "" << QString();
    QTest::newRow("none in stock") << 0.0 << 1200000.0 << "2015 Mazda Demio" << "Toyota Harrier is not in stock; nothing was released.";
    QTest::newRow("trade-in undescribed") << 1.0 << 1200000.0 << " " << "Describe the vehicle traded in (make, model, chassis).";
}

// The vehicle sold leaves stock at its cost; revenue is its price, paid by the
// vehicle traded in (which enters stock at its credit) and the buyer's money.
void TestWorkflowBooks::aCarDealSellsTheVehicleAndTakesInTheTradeIn()
{
    QFETCH(double, onShelf);
    QFETCH(double, credit);
    QFETCH(QString, traded);
    QFETCH(QString, refusal);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    QVERIFY(stockShop(*fresh, kTenant));
    InventoryItem harrier;
    harrier.id = QStringLiteral("stock-harrier");
    harrier.tenant_id = kTenant;
    harrier.name = QStringLiteral("Toyota Harrier");
    harrier.stock_qty = onShelf;
    harrier.cost_price = 3500000;
    harrier.unit_price = 4200000;
    harrier.track_inventory = true;
    QVERIFY(fresh->saveInventoryItem(harrier, false));
    const BooksSnapshot before = BooksSnapshot::take(*fresh, kTenant);
    CarDealershipSalesDeal deal;
    deal.buyer_name_and_id = QStringLiteral("Jane Wanjiku · 23456789");
    deal.vehicle_item_id = harrier.id;
    deal.vehicle_list_price = 4200000;
    deal.trade_in_allowance_credit = credit;
    deal.traded_vehicle = traded;
    deal.ntsa_tims_logbook_verified = true;
    deal.chassis_inspection_cert_ref = QStringLiteral("NTSA-55012");
    FinancialDocument receipt;
    QString error;
    const bool done = fresh->recordCarDealershipSalesDeal(kTenant, deal, true, QStringLiteral("Bank Transfer"),
                                                          &receipt, &error);
    QCOMPARE(done, refusal.isEmpty());
    const BooksSnapshot after = BooksSnapshot::take(*fresh, kTenant);
    if (!done) {
        QCOMPARE(error, refusal);
        QVERIFY(fresh->loadCarDealershipSalesDeals(kTenant).empty());
        QCOMPARE(after.products.size(), before.products.size());
        QCOMPARE(after.products.value(harrier.id).stock_qty, onShelf);
        QCOMPARE(after.debits, before.debits);
        return;
    }
    const QStringList faults = booksFaults(before, after);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String("; "))));
    QCOMPARE(after.products.value(harrier.id).stock_qty, onShelf - 1);
    QCOMPARE(receipt.grand_total, 4200000.0);
    QCOMPARE(receipt.line_items.size(), 1);
    QCOMPARE(receipt.line_items.front().item_id, harrier.id);
    QCOMPARE(receipt.line_items.front().unit_cost, 3500000.0);
    const auto moved = [&](const char *code) {
        return after.balance(QLatin1String(code)) - before.balance(QLatin1String(code));
    };
    QCOMPARE(moved("4000"), 4200000.0);
    QCOMPARE(moved("5000"), 3500000.0);
    QCOMPARE(moved("1010"), 4200000.0 - credit);
    QCOMPARE(moved("1200"), credit - 3500000.0);
    const CarDealershipSalesDeal stored = fresh->loadCarDealershipSalesDeals(kTenant).front();
    QCOMPARE(stored.vehicle_make_model_chassis, QStringLiteral("Toyota Harrier"));
    QCOMPARE(stored.traded_vehicle_item_id.isEmpty(), credit <= 0);
    if (credit > 0) {
        const InventoryItem taken = after.products.value(stored.traded_vehicle_item_id);
        QCOMPARE(taken.name, traded + QStringLiteral(" [Trade-In ") + stored.deal_number + u']');
        QCOMPARE(taken.stock_qty, 1.0);
        QCOMPARE(taken.cost_price, credit);
    }
}

// The milk bought from a farmer is stock at what was paid for it; its cost
// moves to cost of goods only when it is sold.
void TestWorkflowBooks::dairyMilkEntersStockAtWhatWasPaid()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    QVERIFY(stockShop(*fresh, kTenant));
    const BooksSnapshot before = BooksSnapshot::take(*fresh, kTenant);
    DairyChillingIntake intake;
    intake.farmer_or_coop_supplier_name = QStringLiteral("Kinangop Dairy Co-op");
    intake.raw_milk_delivered_liters = 400;
    intake.cooling_evap_loss_percent = 2.5;
    intake.buy_rate_per_liter = 52;
    intake.alcohol_clot_test_passed = true;
    ExpenseBill payout;
    QString error;
    QVERIFY2(fresh->recordDairyChillingIntake(kTenant, intake, true, QStringLiteral("M-Pesa"), &payout, &error),
             qPrintable(error));
    const BooksSnapshot after = BooksSnapshot::take(*fresh, kTenant);
    const QStringList faults = booksFaults(before, after);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String("; "))));
    QCOMPARE(after.balance(QStringLiteral("1200")) - before.balance(QStringLiteral("1200")), 20800.0);
    QCOMPARE(after.balance(QStringLiteral("1020")) - before.balance(QStringLiteral("1020")), -20800.0);
    QCOMPARE(after.cogs, before.cogs);
    const InventoryItem milk = after.products.value(intake.chilled_stock_item_id);
    QCOMPARE(milk.stock_qty, 390.0);
    QVERIFY(std::abs(milk.cost_price * milk.stock_qty - 20800.0) < 0.005);
}

QTEST_GUILESS_MAIN(TestWorkflowBooks)
#include "tst_workflowbooks.moc"
