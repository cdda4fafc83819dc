// Stock that is made or that travels on consignment: production batches
// (raw materials checked together and consumed, the product credited at a
// weighted-average cost, all in the batch's transaction) and consignment
// loadouts out to agents and in from suppliers (stock, receipt or bill and
// the shortage audit committed with the loadout, each step once).
#include "BooksCheck.h"
#include "FreshVault.h"
#include "MoneyCompare.h"
#include "RawVaultFile.h"

#include "data/VaultDatabase.h"
#include "records/Documents.h"
#include "records/Accounting.h"
#include "records/PurchasingModules.h"
#include "records/StockModules.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::RawVaultFile;

namespace {

// The tests store and read back under this one tenant, so the lists they load hold what the same
// test saved.
const QString kTenant = QString::fromLatin1(kDefaultTenantId);

// Builds one recipe line from a stored item. The cost defaults to 0, which a batch takes as not
// given: it then falls back to the material's own cost, or to 70% of its selling price, as
// componentCostFallback() shows.
BomComponent component(const InventoryItem &material, double perUnit, double cost = 0)
{
    BomComponent c;
    c.component_item_id = material.id;
    c.component_name = material.name;
    c.qty_per_unit = perUnit;
    c.unit_cost = cost;
    return c;
}

} // namespace

// Qt Test runs init() before and cleanup() after each test function, and again for each row of a
// table, so every case starts in a new vault and document numbers begin at 0001 again. A slot
// ending in _data fills the table for the slot of the same name without that ending, and the
// column names must match those given to QFETCH. A test usually creates items with product(), runs
// one vault operation, then reads the result back with stored().
class TestProductionConsignment : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void batchCosting();
    void batchTakesProductRecipe();
    void componentCostFallback_data();
    void componentCostFallback();
    void finishedStockAndCost_data();
    void finishedStockAndCost();
    void pricesAndRecipe_data();
    void pricesAndRecipe();
    void batchRefused_data();
    void batchRefused();
    void duplicateComponentsAddUp();
    void materialsLeaveAsStockAdjustments();
    void untrackedGoodsStillMove_data();
    void untrackedGoodsStillMove();
    void batchesNumbered();
    void failedBatchChangesNothing();

    void dispatch_data();
    void dispatch();
    void dispatchRefused_data();
    void dispatchRefused();
    void dispatchedOnce();
    void outwardReconciliation_data();
    void outwardReconciliation();
    void inwardReconciliation();
    void reconciledOnce();
    void goodsWithAnAgentAreStockInTransit_data();
    void goodsWithAnAgentAreStockInTransit();
    void failedReceiptReconcilesNothing();

private:
    // Two dereferences: the pointer gives the FreshVault, and its own operator gives the
    // VaultDatabase. It is valid only between init() and cleanup().
    VaultDatabase &v() { return **m_fresh; }
    // The path of the open vault's database file, for the tests that reach it through a
    // RawVaultFile to plant a trigger.
    QString dbPath() const { return m_fresh->path(QString::fromLatin1(kVaultDatabaseFileName)); }
    InventoryItem product(const QString &name, double stock, double cost, double price = 0,
                          bool tracked = true);
    InventoryItem stored(const QString &id);
    int audits(const QString &type);
    // Owned by the fixture: allocated in init(), deleted and set back to null in cleanup().
    FreshVault<VaultDatabase> *m_fresh = nullptr;
};

void TestProductionConsignment::init()
{
    m_fresh = new FreshVault<VaultDatabase>;
    // open() reports success as an empty string, so the check is for emptiness and the failure
    // text comes from lastError.
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    // The clock is fixed so that dates worked out by the vault can be compared as literals: the
    // bill in inwardReconciliation() is due on 2026-04-24, 14 days after this day.
    v().setFixedNow(QDateTime(QDate(2026, 4, 10), QTime(9, 0), Qt::UTC));
}

void TestProductionConsignment::cleanup()
{
    // Qt Test calls this after a failed test too, so a check that returns early does not leak the
    // vault into the next case.
    delete m_fresh;
    m_fresh = nullptr;
}

// Saves an item and returns the local copy. That copy is a snapshot: it keeps the stock and cost
// given here however much a batch or loadout moves them later, so results have to be read through
// stored().
InventoryItem TestProductionConsignment::product(const QString &name, double stock, double cost, double price,
                                                 bool tracked)
{
    InventoryItem item;
    item.id = v().newUuid();
    item.tenant_id = kTenant;
    item.name = name;
    item.unit = QStringLiteral("kg");
    item.stock_qty = stock;
    item.cost_price = cost;
    item.unit_price = price;
    item.track_inventory = tracked;
    QString error;
    // QVERIFY returns without a value and so cannot be used in a function that returns an item. A
    // failed save is only printed here, and the test goes on to its own checks.
    if (!v().saveInventoryItem(item, false, &error)) qWarning("%s", qPrintable(error));
    return item;
}

// Reads the item afresh from the vault by searching the tenant's list. An id that is not listed
// gives a default-constructed item, not a failure.
InventoryItem TestProductionConsignment::stored(const QString &id)
{
    for (const InventoryItem &i : v().listInventoryItems(kTenant, false))
        if (i.id == id) return i;
    return {};
}

// Counts the audit entries of one type among at most 100 listed events. A test that records more
// than that needs a higher limit, or its count will come out short.
int TestProductionConsignment::audits(const QString &type)
{
    const auto events = v().listSecurityAuditEvents(kTenant, 100);
    return int(std::count_if(events.begin(), events.end(),
                             [&](const SecurityAuditEvent &e) { return e.event_type == type; }));
}

// ---- production ----

void TestProductionConsignment::batchCosting()
{
    // 10 units at cost 40 in stock; 10 made from materials worth 500 and
    // labour of 100: 600 in all, 60 a unit, the product 20 at 50.
    const InventoryItem flour = product(QStringLiteral("Flour"), 100, 25);
    const InventoryItem bread = product(QStringLiteral("Bread"), 10, 40);
    ProductionBatch b;
    b.finished_item_id = bread.id;
    b.planned_qty = 10;
    b.labour_overhead_cost = 100;
    b.notes = QStringLiteral("Morning bake");
    // 2 kg a unit for 10 units takes 20 kg of flour: at 25 that is the 500 of materials, and it
    // leaves 80 of the 100 kg.
    b.components = {component(flour, 2)};
    QString error;
    QVERIFY2(v().executeProductionBatch(kTenant, b, &error), qPrintable(error));
    // The vault fills in the caller's batch as it runs it, so the number, product name, unit,
    // costs and status are read from b itself.
    QCOMPARE(b.batch_number, QStringLiteral("MFG-0001"));
    QCOMPARE(b.finished_item_name, QStringLiteral("Bread"));
    QCOMPARE(b.unit, QStringLiteral("kg"));
    QCOMPARE(b.raw_material_cost, 500.0);
    QCOMPARE(b.computed_unit_cost, 60.0);
    QCOMPARE(b.status, QStringLiteral("completed"));
    QCOMPARE(stored(bread.id).stock_qty, 20.0);
    // The weighted average: (10 x 40 on hand + 600 for the batch) / 20 units = 50. The batch's own
    // unit cost of 60 stays on the batch.
    QCOMPARE(stored(bread.id).cost_price, 50.0);
    QCOMPARE(stored(flour.id).stock_qty, 80.0);
    const auto all = v().loadProductionBatches(kTenant);
    QCOMPARE(int(all.size()), 1);
    // Comparing the written records covers the fields not checked by name above: the batch handed
    // back must equal the stored one.
    QCOMPARE(writeRecord(all.front()), writeRecord(b));
}

// A batch that names no components takes the recipe saved on the product. The batch then carries
// that recipe itself, so its record shows what was consumed.
void TestProductionConsignment::batchTakesProductRecipe()
{
    const InventoryItem flour = product(QStringLiteral("Flour"), 100, 25);
    const InventoryItem yeast = product(QStringLiteral("Yeast"), 10, 100);
    InventoryItem bread = product(QStringLiteral("Bread"), 0, 0);
    bread.bom = {component(flour, 0.5), component(yeast, 0.01)};
    // product() has already saved the bread without a recipe; this second save under the same id
    // adds it.
    QVERIFY(v().saveInventoryItem(bread, false));
    ProductionBatch b;
    b.finished_item_id = bread.id;
    b.planned_qty = 100;
    QVERIFY(v().executeProductionBatch(kTenant, b));
    QCOMPARE(b.components.size(), 2);
    // 100 units at 0.5 kg use 50 kg of flour, and at 0.01 kg they use 1 kg of yeast, which gives
    // 1250 + 100 = 1350 for the materials.
    QCOMPARE(stored(flour.id).stock_qty, 50.0);
    QCOMPARE(stored(yeast.id).stock_qty, 9.0);
    QCOMPARE(b.raw_material_cost, 50 * 25.0 + 1 * 100.0);
}

// The cost of a material is looked for in three places, in this order: the component, the
// material's cost, then 70% of its selling price. Each row leaves the earlier places at 0 so that
// the next one is reached.
void TestProductionConsignment::componentCostFallback_data()
{
    QTest::addColumn<double>("componentCost");
    QTest::addColumn<double>("materialCost");
    QTest::addColumn<double>("materialPrice");
    QTest::addColumn<double>("used");
    QTest::addColumn<double>("materialCostAfter");
    // A cost typed on the component also becomes the material's new cost: 10 turns into 12.
    QTest::newRow("the component's cost, passed on") << 12.0 << 10.0 << 20.0 << 12.0 << 12.0;
    QTest::newRow("the material's cost") << 0.0 << 8.0 << 20.0 << 8.0 << 8.0;
    // 70% of 20 is 14. This figure is an estimate used for the batch alone, so the material's own
    // cost stays 0.
    QTest::newRow("70% of the material's price") << 0.0 << 0.0 << 20.0 << 14.0 << 0.0;
}

void TestProductionConsignment::componentCostFallback()
{
    QFETCH(double, componentCost);
    QFETCH(double, materialCost);
    QFETCH(double, materialPrice);
    QFETCH(double, used);
    QFETCH(double, materialCostAfter);
    const InventoryItem material = product(QStringLiteral("Resin"), 50, materialCost, materialPrice);
    const InventoryItem finished = product(QStringLiteral("Chair"), 0, 0);
    ProductionBatch b;
    b.finished_item_id = finished.id;
    b.planned_qty = 2;
    b.components = {component(material, 1, componentCost)};
    QVERIFY(v().executeProductionBatch(kTenant, b));
    // One unit of material goes into each of the 2 units made, so the materials cost twice the
    // price used.
    QCOMPARE(b.raw_material_cost, used * 2);
    QCOMPARE(stored(material.id).cost_price, materialCostAfter);
    // The stored component keeps the cost as it was given, 0 in the two fallback rows, and not the
    // cost the batch worked out.
    QCOMPARE(v().loadProductionBatches(kTenant).front().components.front().unit_cost, componentCost);
}

// Edge cases of the weighted average. In each row 10 units are made from 10 units of resin at 10,
// so the materials come to 100 and only the product's starting stock, its cost and the labour
// vary.
void TestProductionConsignment::finishedStockAndCost_data()
{
    QTest::addColumn<double>("stock");
    QTest::addColumn<double>("cost");
    QTest::addColumn<double>("labour");
    QTest::addColumn<double>("stockAfter");
    QTest::addColumn<double>("costAfter");
    // Materials worth 100 for 10 units.
    QTest::newRow("negative stock counts as 0") << -3.0 << 40.0 << 0.0 << 10.0 << 10.0;
    // Ten on hand at no cost stay at no cost: the batch's 100 values its own
    // 10 units, averaged over the 20.
    QTest::newRow("no cost: kept for what was on hand") << 10.0 << 0.0 << 0.0 << 20.0 << 5.0;
    // If -50 were counted, the batch would cost 50 and a unit 5. It is taken as 0 instead, so the
    // 100 of materials gives 10 a unit.
    QTest::newRow("negative labour adds nothing") << 0.0 << 0.0 << -50.0 << 10.0 << 10.0;
}

void TestProductionConsignment::finishedStockAndCost()
{
    QFETCH(double, stock);
    QFETCH(double, cost);
    QFETCH(double, labour);
    QFETCH(double, stockAfter);
    QFETCH(double, costAfter);
    const InventoryItem material = product(QStringLiteral("Resin"), 50, 10);
    const InventoryItem finished = product(QStringLiteral("Chair"), stock, cost);
    ProductionBatch b;
    b.finished_item_id = finished.id;
    b.planned_qty = 10;
    b.labour_overhead_cost = labour;
    b.components = {component(material, 1)};
    QVERIFY(v().executeProductionBatch(kTenant, b));
    // The labour stays on the batch as entered, even when it is negative and the costing has taken
    // it as 0.
    QCOMPARE(b.labour_overhead_cost, labour);
    // For the row starting at -3, the stock becomes 10 and not 7: the shortfall is dropped before
    // the batch is added, and the average is taken over the batch's 10 units alone.
    QCOMPARE(stored(finished.id).stock_qty, stockAfter);
    QCOMPARE(stored(finished.id).cost_price, costAfter);
}

// Giving a product a wholesale price also needs a minimum quantity for it. One that is already set
// is kept; 0 is replaced by 10.
void TestProductionConsignment::pricesAndRecipe_data()
{
    QTest::addColumn<double>("minQty");
    QTest::addColumn<double>("minAfter");
    QTest::newRow("no minimum: 10") << 0.0 << 10.0;
    QTest::newRow("minimum 6 kept") << 6.0 << 6.0;
}

void TestProductionConsignment::pricesAndRecipe()
{
    QFETCH(double, minQty);
    QFETCH(double, minAfter);
    const InventoryItem material = product(QStringLiteral("Resin"), 50, 10);
    InventoryItem finished = product(QStringLiteral("Chair"), 0, 0, 30);
    finished.wholesale_min_qty = minQty;
    // The minimum is not among the arguments of product(), so the item is saved again with it
    // before the batch runs.
    QVERIFY(v().saveInventoryItem(finished, false));
    ProductionBatch b;
    b.finished_item_id = finished.id;
    b.planned_qty = 1;
    b.components = {component(material, 1)};
    // The arguments after the error pointer are the flag that saves the batch's components as the
    // product's recipe, then the new selling price, then the new wholesale price.
    QVERIFY(v().executeProductionBatch(kTenant, b, nullptr, true, 45, 40));
    const InventoryItem after = stored(finished.id);
    QCOMPARE(after.unit_price, 45.0);
    QCOMPARE(after.wholesale_price, 40.0);
    QCOMPARE(after.wholesale_min_qty, minAfter);
    QCOMPARE(after.bom.size(), 1);
    QCOMPARE(after.bom.front().component_item_id, material.id);

    // Prices of 0 or less and no recipe flag leave the product's alone.
    ProductionBatch again;
    again.finished_item_id = finished.id;
    again.planned_qty = 1;
    // This recipe takes 2 a unit where the saved one takes 1, so the last check would show it if
    // the batch had replaced the product's recipe without the flag.
    again.components = {component(material, 2)};
    QVERIFY(v().executeProductionBatch(kTenant, again, nullptr, false, 0, -1));
    QCOMPARE(stored(finished.id).unit_price, 45.0);
    QCOMPARE(stored(finished.id).bom.front().qty_per_unit, 1.0);
}

// The finished and components columns hold short keys, not ids: batchRefused() turns them into
// items, because ids are only made when the items are saved.
void TestProductionConsignment::batchRefused_data()
{
    QTest::addColumn<QString>("finished");
    QTest::addColumn<double>("planned");
    QTest::addColumn<QString>("components");
    QTest::addColumn<QString>("message");
    QTest::newRow("no product") << "" << 1.0 << "resin"
                                << "Select a finished product and batch quantity > 0.";
    QTest::newRow("no quantity") << "chair" << 0.0 << "resin"
                                 << "Select a finished product and batch quantity > 0.";
    QTest::newRow("unknown product") << "gone" << 1.0 << "resin"
                                     << "Selected finished product was not found.";
    QTest::newRow("no recipe") << "chair" << 1.0 << ""
                               << "Define at least one raw material / recipe component (BOM) first.";
    // The ghost item exists in the test but is not saved in the vault. The message can still name
    // it because the component carries its own copy of the name.
    QTest::newRow("unknown material") << "chair" << 1.0 << "ghost"
                                      << "Raw material not found: Ghost";
    // Without this rule one batch would both consume and credit the same item.
    QTest::newRow("the product itself") << "chair" << 1.0 << "chair"
                                        << "A raw material cannot be the same item as the finished product.";
    // One unit of resin goes into each chair, so 5.01 chairs need 5.01 kg against the 5 in stock.
    // This is well beyond the tiny rounding allowance that duplicateComponentsAddUp() relies on.
    QTest::newRow("5.01 of 5") << "chair" << 5.01 << "resin"
                               << "Insufficient raw material Resin: need 5.01 kg, have 5.00 kg.";
}

void TestProductionConsignment::batchRefused()
{
    QFETCH(QString, finished);
    QFETCH(double, planned);
    QFETCH(QString, components);
    QFETCH(QString, message);
    const InventoryItem resin = product(QStringLiteral("Resin"), 5, 10);
    const InventoryItem chair = product(QStringLiteral("Chair"), 2, 30);
    InventoryItem ghost;
    ghost.id = QStringLiteral("ghost-id");
    ghost.name = QStringLiteral("Ghost");
    const QHash<QString, InventoryItem> byKey{
        {QStringLiteral("resin"), resin}, {QStringLiteral("chair"), chair}, {QStringLiteral("ghost"), ghost}};
    ProductionBatch b;
    // "gone" has no entry in the table, so it is passed on as an id that no stored item has.
    b.finished_item_id =
        finished == QLatin1String("gone") ? QStringLiteral("gone") : byKey.value(finished).id;
    b.planned_qty = planned;
    if (!components.isEmpty()) b.components = {component(byKey.value(components), 1)};
    QString error;
    QVERIFY(!v().executeProductionBatch(kTenant, b, &error));
    QCOMPARE(error, message);
    // A refusal must come before any change: both stocks stand as they were and no batch is
    // recorded.
    QCOMPARE(stored(resin.id).stock_qty, 5.0);
    QCOMPARE(stored(chair.id).stock_qty, 2.0);
    QVERIFY(v().loadProductionBatches(kTenant).empty());
}

// The same material may appear on several lines. The lines are added up before they are compared
// with the stock: 3 + 3 = 6 is refused against 5, though each line alone would fit.
void TestProductionConsignment::duplicateComponentsAddUp()
{
    const InventoryItem resin = product(QStringLiteral("Resin"), 5, 10);
    const InventoryItem chair = product(QStringLiteral("Chair"), 0, 0);
    ProductionBatch b;
    b.finished_item_id = chair.id;
    b.planned_qty = 1;
    b.components = {component(resin, 3), component(resin, 3)};
    QString error;
    QVERIFY(!v().executeProductionBatch(kTenant, b, &error));
    QCOMPARE(error, QStringLiteral("Insufficient raw material Resin: need 6.00 kg, have 5.00 kg."));
    // The refused batch can be corrected and run again. The total is now 5.0000005, over the stock
    // by half a millionth; that is accepted as rounding, and the stock ends at 0 and not slightly
    // below.
    b.components = {component(resin, 2), component(resin, 3.0000005)};
    QVERIFY2(v().executeProductionBatch(kTenant, b, &error), qPrintable(error));
    QCOMPARE(stored(resin.id).stock_qty, 0.0);

    // A material that keeps no stock is never short; what it records stops at 0.
    const InventoryItem water = product(QStringLiteral("Water"), 0, 1, 0, false);
    ProductionBatch c;
    c.finished_item_id = chair.id;
    c.planned_qty = 10;
    c.components = {component(water, 1)};
    QVERIFY(v().executeProductionBatch(kTenant, c));
    QCOMPARE(stored(water.id).stock_qty, 0.0);
}

// Each material a batch consumes leaves stock as a stock adjustment does:
// one "stock_adjust" entry each, what was asked and what it did; a refused
// batch leaves none.
void TestProductionConsignment::materialsLeaveAsStockAdjustments()
{
    const InventoryItem flour = product(QStringLiteral("Flour"), 100, 25);
    const InventoryItem yeast = product(QStringLiteral("Yeast"), 10, 100);
    const InventoryItem bread = product(QStringLiteral("Bread"), 0, 0);
    // Counted after the items are saved, so the difference below comes from the batch alone.
    const int before = audits(QStringLiteral("stock_adjust"));
    ProductionBatch b;
    b.finished_item_id = bread.id;
    b.planned_qty = 10;
    b.components = {component(flour, 2), component(yeast, 0.5)};
    QString error;
    QVERIFY2(v().executeProductionBatch(kTenant, b, &error), qPrintable(error));
    QCOMPARE(audits(QStringLiteral("stock_adjust")), before + 2);
    QStringList summaries;
    for (const SecurityAuditEvent &e : v().listSecurityAuditEvents(kTenant, 100))
        if (e.event_type == QLatin1String("stock_adjust")) summaries << e.summary;
    // 10 units at 2 kg take 20 kg of flour, and at 0.5 kg they take 5 kg of yeast. The text gives
    // the change first, then the stock before and after it.
    QVERIFY2(summaries.contains(QStringLiteral("Manual stock adjustment on 'Flour': -20.00 (from 100.00 to 80.00 kg)")),
             qPrintable(summaries.join(QLatin1Char('\n'))));
    QVERIFY2(summaries.contains(QStringLiteral("Manual stock adjustment on 'Yeast': -5.00 (from 10.00 to 5.00 kg)")),
             qPrintable(summaries.join(QLatin1Char('\n'))));

    ProductionBatch tooMuch = b;
    // Without its id the copy goes in as a new batch. For 100 units it would need 200 kg of flour,
    // and 80 are left.
    tooMuch.id.clear();
    tooMuch.planned_qty = 100;
    QVERIFY(!v().executeProductionBatch(kTenant, tooMuch, &error));
    QCOMPARE(audits(QStringLiteral("stock_adjust")), before + 2);
}

// Goods whose stock is not kept are never short, but what is recorded of
// them still moves: a material goes down (to 0 at the least, with its audit
// entry) and the product made goes up by the batch.
void TestProductionConsignment::untrackedGoodsStillMove_data()
{
    QTest::addColumn<double>("waterStock");
    QTest::addColumn<double>("waterAfter");
    QTest::addColumn<QString>("summary");
    QTest::newRow("enough recorded") << 30.0 << 20.0
                                     << QStringLiteral("Manual stock adjustment on 'Water': -10.00 (from 30.00 to 20.00 kg)");
    // The entry states the 10 that were asked for although only 4 were recorded, so in this case
    // the change does not equal the difference between the two stock figures.
    QTest::newRow("less recorded than used") << 4.0 << 0.0
                                             << QStringLiteral("Manual stock adjustment on 'Water': -10.00 (from 4.00 to 0.00 kg)");
}

void TestProductionConsignment::untrackedGoodsStillMove()
{
    QFETCH(double, waterStock);
    QFETCH(double, waterAfter);
    QFETCH(QString, summary);
    const InventoryItem water = product(QStringLiteral("Water"), waterStock, 1, 0, false);
    const InventoryItem juice = product(QStringLiteral("Juice"), 5, 20, 0, false);
    ProductionBatch b;
    b.finished_item_id = juice.id;
    b.planned_qty = 10;
    b.components = {component(water, 1)};
    QString error;
    QVERIFY2(v().executeProductionBatch(kTenant, b, &error), qPrintable(error));
    QCOMPARE(stored(water.id).stock_qty, waterAfter);
    // The product is untracked as well, and still rises by the full batch: 5 + 10 = 15, whatever
    // the water had recorded.
    QCOMPARE(stored(juice.id).stock_qty, 15.0);
    QStringList summaries;
    for (const SecurityAuditEvent &e : v().listSecurityAuditEvents(kTenant, 100))
        if (e.event_type == QLatin1String("stock_adjust")) summaries << e.summary;
    QVERIFY2(summaries.contains(summary), qPrintable(summaries.join(QLatin1Char('\n'))));
}

// Batch numbers count up within the tenant, and the list comes back newest first: the front is the
// third batch and the back the first.
void TestProductionConsignment::batchesNumbered()
{
    const InventoryItem resin = product(QStringLiteral("Resin"), 50, 10);
    const InventoryItem chair = product(QStringLiteral("Chair"), 0, 0);
    for (int i = 0; i < 3; ++i) {
        ProductionBatch b;
        b.finished_item_id = chair.id;
        b.planned_qty = 1;
        b.components = {component(resin, 1)};
        QVERIFY(v().executeProductionBatch(kTenant, b));
    }
    const auto all = v().loadProductionBatches(kTenant);
    QCOMPARE(all.front().batch_number, QStringLiteral("MFG-0003"));
    QCOMPARE(all.back().batch_number, QStringLiteral("MFG-0001"));
    // Running a stored batch again is refused.
    ProductionBatch again = all.front();
    QString error;
    QVERIFY(!v().executeProductionBatch(kTenant, again, &error));
    QCOMPARE(error, QStringLiteral("Batch MFG-0003 has already been run."));
    // Three batches took 1 each from 50. The refused repeat took nothing more, or this would be
    // 46.
    QCOMPARE(stored(resin.id).stock_qty, 47.0);
}

// A write that fails at the very end must undo the stock movements made before it, which is what
// running the whole batch in one transaction gives.
void TestProductionConsignment::failedBatchChangesNothing()
{
    const InventoryItem resin = product(QStringLiteral("Resin"), 50, 10);
    const InventoryItem chair = product(QStringLiteral("Chair"), 0, 0);
    {
        // The last write of a batch is the collection itself.
        RawVaultFile raw(dbPath());
        // In SQLite, RAISE(ABORT) fails the one statement and leaves the transaction open, so the
        // earlier writes vanish only if the vault rolls back itself. The WHEN clause limits the
        // failure to the batch collection; other keys can still be written.
        QVERIFY(raw.exec("CREATE TRIGGER fail_kv BEFORE INSERT ON secure_kv "
                         "WHEN NEW.k LIKE 'production_batches_%' BEGIN SELECT RAISE(ABORT, 'forced'); END;"));
    }
    ProductionBatch b;
    b.finished_item_id = chair.id;
    b.planned_qty = 10;
    b.components = {component(resin, 1)};
    QString error;
    QVERIFY(!v().executeProductionBatch(kTenant, b, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(stored(resin.id).stock_qty, 50.0);
    QCOMPARE(stored(chair.id).stock_qty, 0.0);
}

// ---- consignment ----

void TestProductionConsignment::dispatch_data()
{
    QTest::addColumn<QString>("direction");
    QTest::addColumn<double>("cost");
    QTest::addColumn<double>("stockAfter");
    QTest::addColumn<double>("price");
    // Goods going out lower the stock, 100 - 40 = 60, and are priced at what the agent sells them
    // for. Goods coming in raise it to 140 and are priced at what the supplier is owed.
    QTest::newRow("outward at the selling price") << "outward_agent" << 20.0 << 60.0 << 50.0;
    QTest::newRow("inward at the cost") << "inward_supplier" << 20.0 << 140.0 << 20.0;
    // With no cost on the item the price is estimated as 70% of 50, which is 35.
    QTest::newRow("inward without cost: 70% of the price") << "inward_supplier" << 0.0 << 140.0 << 35.0;
}

void TestProductionConsignment::dispatch()
{
    QFETCH(QString, direction);
    QFETCH(double, cost);
    QFETCH(double, stockAfter);
    QFETCH(double, price);
    const InventoryItem soda = product(QStringLiteral("Soda crate"), 100, cost, 50);
    ConsignmentLoadout l;
    l.direction = direction;
    l.party_name = QStringLiteral("Otieno");
    l.item_id = soda.id;
    // The name here and the status below are set to values that dispatch has to replace: the name
    // comes from the stored item, and a loadout leaves as "dispatched" whatever the caller put in.
    l.item_name = QStringLiteral("typed name");
    l.loaded_qty = 40;
    l.status = QStringLiteral("reconciled");
    QString error;
    QVERIFY2(v().dispatchConsignmentLoadout(kTenant, l, &error), qPrintable(error));
    QCOMPARE(l.consignment_number, QStringLiteral("CSG-0001"));
    QCOMPARE(l.status, QStringLiteral("dispatched"));
    QCOMPARE(l.item_name, QStringLiteral("Soda crate"));
    QCOMPARE(l.unit, QStringLiteral("kg"));
    QCOMPARE(l.unit_price, price);
    QCOMPARE(stored(soda.id).stock_qty, stockAfter);
    QCOMPARE(writeRecord(v().loadConsignmentLoadouts(kTenant).front()), writeRecord(l));
}

void TestProductionConsignment::dispatchRefused_data()
{
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("party");
    QTest::addColumn<double>("qty");
    QTest::addColumn<QString>("message");
    const QString specify = QStringLiteral("Specify agent/supplier, product, and quantity > 0.");
    // A party name of one space counts as missing, so the name is not merely tested for being
    // empty.
    QTest::newRow("no party") << "outward_agent"
                              << " " << 5.0 << specify;
    QTest::newRow("no quantity") << "outward_agent"
                                 << "Otieno" << 0.0 << specify;
    QTest::newRow("10.01 of 10") << "outward_agent"
                                 << "Otieno" << 10.01 << "Insufficient warehouse stock for van loadout.";
    // A direction has to match one of the two known values in full; a shortened form is refused
    // rather than taken for the nearest one.
    QTest::newRow("direction outside the two")
        << "outward"
        << "Otieno" << 5.0
        << "Choose whether the consignment goes out to an agent or comes in from a supplier.";
}

void TestProductionConsignment::dispatchRefused()
{
    QFETCH(QString, direction);
    QFETCH(QString, party);
    QFETCH(double, qty);
    QFETCH(QString, message);
    const InventoryItem soda = product(QStringLiteral("Soda crate"), 10, 20, 50);
    ConsignmentLoadout l;
    l.direction = direction;
    l.party_name = party;
    l.item_id = soda.id;
    l.loaded_qty = qty;
    QString error;
    QVERIFY(!v().dispatchConsignmentLoadout(kTenant, l, &error));
    QCOMPARE(error, message);
    QCOMPARE(stored(soda.id).stock_qty, 10.0);
    QVERIFY(v().loadConsignmentLoadouts(kTenant).empty());

    // In every row the refused loadout is then corrected and sent. The 0.0000005 over the stock of
    // 10 passes as rounding, and the stock stops at 0.
    l.direction = QStringLiteral("outward_agent");
    l.party_name = QStringLiteral("Otieno");
    l.loaded_qty = 10.0000005;
    QVERIFY2(v().dispatchConsignmentLoadout(kTenant, l, &error), qPrintable(error));
    QCOMPARE(stored(soda.id).stock_qty, 0.0);
}

void TestProductionConsignment::dispatchedOnce()
{
    const InventoryItem soda = product(QStringLiteral("Soda crate"), 100, 20, 50);
    ConsignmentLoadout l;
    l.direction = QStringLiteral("inward_supplier");
    l.party_name = QStringLiteral("Bottlers Ltd");
    l.item_id = soda.id;
    l.loaded_qty = 10;
    QVERIFY(v().dispatchConsignmentLoadout(kTenant, l));
    // The copy carries what the first dispatch filled in, including the number, which the message
    // repeats. The stock of 110 below, and not 120, shows that the goods came in once.
    ConsignmentLoadout again = l;
    QString error;
    QVERIFY(!v().dispatchConsignmentLoadout(kTenant, again, &error));
    QCOMPARE(error, QStringLiteral("Consignment CSG-0001 has already been dispatched."));
    QCOMPARE(stored(soda.id).stock_qty, 110.0);
}

void TestProductionConsignment::outwardReconciliation_data()
{
    QTest::addColumn<double>("unsold");
    QTest::addColumn<double>("cash");
    QTest::addColumn<double>("sold");
    QTest::addColumn<double>("stockAfter");
    QTest::addColumn<double>("shortage");
    QTest::addColumn<int>("shortageAudits");
    // 40 loaded at 50 from a stock of 100.
    QTest::newRow("10 back, 1200 remitted") << 10.0 << 1200.0 << 30.0 << 70.0 << 300.0 << 1;
    // 30 sold at 50 make 1500 expected, so nothing is short.
    QTest::newRow("paid in full") << 10.0 << 1500.0 << 30.0 << 70.0 << 0.0 << 0;
    // The cent is still recorded as the shortage, but it brings neither an audit entry nor an
    // invoice, and the receipt stays at the full 1500.
    QTest::newRow("a cent short: no audit") << 10.0 << 1499.99 << 30.0 << 70.0 << 0.01 << 0;
    // What comes back is capped at the 40 loaded, so nothing was sold, the stock returns to 100
    // and not 115, and there is no receipt.
    QTest::newRow("more back than loaded") << 55.0 << 0.0 << 0.0 << 100.0 << 0.0 << 0;
    // Below 0 counts as 0 returned: all 40 are sold for 2000, and the stock stays at the 60 left
    // after dispatch.
    QTest::newRow("negative unsold: all sold") << -5.0 << 2000.0 << 40.0 << 60.0 << 0.0 << 0;
}

void TestProductionConsignment::outwardReconciliation()
{
    QFETCH(double, unsold);
    QFETCH(double, cash);
    QFETCH(double, sold);
    QFETCH(double, stockAfter);
    QFETCH(double, shortage);
    QFETCH(int, shortageAudits);
    const InventoryItem soda = product(QStringLiteral("Soda crate"), 100, 20, 50);
    ConsignmentLoadout l;
    l.direction = QStringLiteral("outward_agent");
    l.party_name = QStringLiteral("Otieno");
    l.party_phone = QStringLiteral("0700111222");
    l.item_id = soda.id;
    l.loaded_qty = 40;
    QVERIFY(v().dispatchConsignmentLoadout(kTenant, l));
    FinancialDocument receipt;
    QString error;
    QVERIFY2(v().reconcileConsignmentLoadout(kTenant, l, QString(), &receipt, unsold, cash, &error),
             qPrintable(error));
    // The outcome is read back from the vault because the loadout passed in is not updated by the
    // call.
    const ConsignmentLoadout done = v().loadConsignmentLoadouts(kTenant).front();
    QCOMPARE(done.status, QStringLiteral("reconciled"));
    QCOMPARE(done.sold_qty, sold);
    // The returned quantity is the loaded one less what was sold, so it shows the capped figure
    // and not the one typed in.
    QCOMPARE(done.returned_qty, 40 - sold);
    QCOMPARE(done.shortage_amount, shortage);
    QCOMPARE(stored(soda.id).stock_qty, stockAfter);
    QCOMPARE(audits(QStringLiteral("van_shortage")), shortageAudits);
    if (sold > 0) {
        // With a shortage the receipt is for the cash that came back.
        QCOMPARE(receipt.grand_total, shortage > 0.01 ? cash : sold * 50);
        QCOMPARE(receipt.status, QStringLiteral("paid"));
        QCOMPARE(receipt.payment_method, QStringLiteral("Cash"));
        QCOMPARE(receipt.customer_name, QStringLiteral("Route / Van Sales — Otieno"));
        QCOMPARE(receipt.notes,
                 QStringLiteral("Consignment Reconciliation CSG-0001 (Loaded 40, Returned %1, Sold %2)")
                     .arg(40 - sold)
                     .arg(sold));
        // No tax is added on the line, which is why the receipt's total can be compared directly
        // with quantity times price.
        QCOMPARE(receipt.line_items.front().tax_rate, 0.0);
        QCOMPARE(done.settlement_doc_number, receipt.doc_number);
    } else {
        QVERIFY(receipt.doc_number.isEmpty());
        QVERIFY(done.settlement_doc_number.isEmpty());
    }
    if (shortageAudits) {
        // The rest is owed by the agent on an unpaid invoice of the same settlement.
        FinancialDocument invoice;
        QVERIFY(v().findDocumentByNumber(kTenant, done.shortage_doc_number, &invoice));
        QCOMPARE(invoice.doc_type, QStringLiteral("invoice"));
        QCOMPARE(invoice.status, QStringLiteral("unpaid"));
        QCOMPARE(invoice.customer_name, QStringLiteral("Otieno"));
        QCOMPARE(invoice.grand_total, shortage);
        // Receipt and invoice together make up the whole sale: 1200 + 300 = 30 x 50. Neither the
        // cash nor the debt is counted twice.
        QCOMPARE(receipt.grand_total + invoice.grand_total, sold * 50);
    } else {
        QVERIFY(done.shortage_doc_number.isEmpty());
    }
    if (shortageAudits) {
        // The text below holds the figures of the first row, the one row with an audit entry.
        // Another row with a shortage would need its own text.
        const auto events = v().listSecurityAuditEvents(kTenant, 20);
        QVERIFY(std::any_of(events.begin(), events.end(), [](const SecurityAuditEvent &e) {
            return e.summary ==
                   QStringLiteral("CSG-0001 (Otieno) remitted KES 1200.00 vs expected KES 1500.00 — "
                                 "Shortage: KES 300.00");
        }));
    }
}

void TestProductionConsignment::inwardReconciliation()
{
    const InventoryItem soda = product(QStringLiteral("Soda crate"), 0, 0, 50);
    ConsignmentLoadout l;
    l.direction = QStringLiteral("inward_supplier");
    l.party_name = QStringLiteral("Bottlers Ltd");
    l.item_id = soda.id;
    l.loaded_qty = 100;
    // A price agreed with the supplier is kept. Left unset on this item, which has no cost, it
    // would become 70% of 50.
    l.unit_price = 20;
    QVERIFY(v().dispatchConsignmentLoadout(kTenant, l));
    QCOMPARE(stored(soda.id).stock_qty, 100.0);
    // 30 unsold crates go back to the supplier, so the stock falls from 100 to 70, and the other
    // 70 are billed at 20, which makes 1400. No receipt is wanted, so its pointer is null.
    QVERIFY(v().reconcileConsignmentLoadout(kTenant, l, QString(), nullptr, 30, 0));
    QCOMPARE(stored(soda.id).stock_qty, 70.0);
    const auto bills = v().listExpenseBills(kTenant, QStringLiteral("bill"));
    QCOMPARE(int(bills.size()), 1);
    const ExpenseBill &bill = bills.front();
    QCOMPARE(bill.total_amount, 1400.0);
    QCOMPARE(bill.status, QStringLiteral("unpaid"));
    QCOMPARE(bill.expense_account_code, QStringLiteral("5000"));
    QCOMPARE(bill.vendor_name, QStringLiteral("Bottlers Ltd"));
    QCOMPARE(bill.due_date, QStringLiteral("2026-04-24"));
    QCOMPARE(bill.notes, QStringLiteral("Supplier Consignment Settlement CSG-0001 (70 kg sold)"));
    // The loadout keeps the bill's reference as its settlement number, the field that holds the
    // receipt's number for an outward loadout.
    QCOMPARE(v().loadConsignmentLoadouts(kTenant).front().settlement_doc_number, bill.ref_number);
}

// Goods loaded onto an agent's van are still the shop's: their cost moves
// from the shelves to stock in transit (1230) at dispatch, and at the
// reconciliation what comes back returns to the shelves and what was sold
// goes to cost of goods, each at the cost it went out at; stock in transit
// is clear again, and nothing reaches Stock Differences or equity.
void TestProductionConsignment::goodsWithAnAgentAreStockInTransit_data()
{
    QTest::addColumn<double>("unsold");
    QTest::addColumn<double>("cash");
    // The account movements expected from the reconciliation alone, in order of account code. In
    // the first row 30 sold bring in 1500; of the 800 in transit, 10 x 20 = 200 returns to the
    // shelves and 30 x 20 = 600 goes to cost of goods.
    QTest::addColumn<QString>("reconciled");
    // 40 crates carried at 20 loaded: 800 out to the agent, sold at 50.
    QTest::newRow("10 back, the rest paid for")
        << 10.0 << 1500.0
        << "Dr 1000 1500.00; Dr 1200 200.00; Cr 1230 800.00; Cr 4000 1500.00; Dr 5000 600.00";
    // With nothing sold there is no cash, sale or cost of goods: the whole 800 goes back to the
    // shelves.
    QTest::newRow("all back") << 40.0 << 0.0 << "Dr 1200 800.00; Cr 1230 800.00";
    // 40 sold at 50 are a sale of 2000. The agent hands over 1800, the other 200 is owed by him on
    // account 1100, and the full 800 becomes cost of goods.
    QTest::newRow("all sold, 200 short")
        << 0.0 << 1800.0 << "Dr 1000 1800.00; Dr 1100 200.00; Cr 1230 800.00; Cr 4000 2000.00; Dr 5000 800.00";
}

void TestProductionConsignment::goodsWithAnAgentAreStockInTransit()
{
    QFETCH(double, unsold);
    QFETCH(double, cash);
    QFETCH(QString, reconciled);
    using namespace solvanta::test;
    // The accounts are set up before the first snapshot, so that the balances compared below
    // differ only by the consignment.
    v().ensureDefaultChartOfAccounts(kTenant);
    const InventoryItem soda = product(QStringLiteral("Soda crate"), 100, 20, 50);
    BooksAllowance away; // the goods leave the shelves with no sale: not cost of goods at dispatch
    away.leftWithoutSale = true;

    const BooksSnapshot before = BooksSnapshot::take(v(), kTenant);
    const std::map<QString, double> balancesBefore = debitBalances(v(), kTenant);
    ConsignmentLoadout l;
    l.direction = QStringLiteral("outward_agent");
    l.party_name = QStringLiteral("Otieno");
    l.item_id = soda.id;
    l.loaded_qty = 40;
    QString error;
    QVERIFY2(v().dispatchConsignmentLoadout(kTenant, l, &error), qPrintable(error));
    const std::map<QString, double> dispatched = debitBalances(v(), kTenant);
    // 40 crates at their cost of 20, not at the selling price of 50, move from 1200 to 1230.
    QCOMPARE(movedBetween(balancesBefore, dispatched), QStringLiteral("Cr 1200 800.00; Dr 1230 800.00"));
    const BooksSnapshot out = BooksSnapshot::take(v(), kTenant);
    QStringList faults = booksFaults(before, out, away);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String("; "))));

    QVERIFY2(v().reconcileConsignmentLoadout(kTenant, l, QString(), nullptr, unsold, cash, &error),
             qPrintable(error));
    // Measured from the balances after dispatch, so the dispatch entry itself does not show in the
    // expected text.
    QCOMPARE(movedBetween(dispatched, debitBalances(v(), kTenant)), reconciled);
    const BooksSnapshot back = BooksSnapshot::take(v(), kTenant);
    faults = booksFaults(out, back, away);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String("; "))));
    COMPARE_MONEY(back.balance(QStringLiteral("1230")), 0.0);
}

void TestProductionConsignment::reconciledOnce()
{
    const InventoryItem soda = product(QStringLiteral("Soda crate"), 100, 20, 50);
    ConsignmentLoadout l;
    l.direction = QStringLiteral("outward_agent");
    l.party_name = QStringLiteral("Otieno");
    l.item_id = soda.id;
    l.loaded_qty = 40;
    QVERIFY(v().dispatchConsignmentLoadout(kTenant, l));
    QVERIFY(v().reconcileConsignmentLoadout(kTenant, l, QString(), nullptr, 10, 1500));
    QString error;
    // This loadout is still the caller's copy from the dispatch, so the refusal has to rest on the
    // stored state. The figures differ from the first call on purpose: had the 40 been taken back,
    // the stock would no longer be 70.
    QVERIFY(!v().reconcileConsignmentLoadout(kTenant, l, QString(), nullptr, 40, 0, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(stored(soda.id).stock_qty, 70.0);
    // A loadout that was not dispatched, here an empty one, cannot be reconciled either.
    QVERIFY(!v().reconcileConsignmentLoadout(kTenant, ConsignmentLoadout(), QString(), nullptr, 0, 0));
}

// The receipt, the returned stock and the new status stand or fall together. If the receipt cannot
// be written, the loadout stays open as dispatched.
void TestProductionConsignment::failedReceiptReconcilesNothing()
{
    const InventoryItem soda = product(QStringLiteral("Soda crate"), 100, 20, 50);
    ConsignmentLoadout l;
    l.direction = QStringLiteral("outward_agent");
    l.party_name = QStringLiteral("Otieno");
    l.item_id = soda.id;
    l.loaded_qty = 40;
    QVERIFY(v().dispatchConsignmentLoadout(kTenant, l));
    {
        RawVaultFile raw(dbPath());
        // The trigger is planted after the dispatch has succeeded, so it hits the receipt written
        // during the reconciliation.
        QVERIFY(raw.exec("CREATE TRIGGER fail_doc BEFORE INSERT ON documents "
                         "BEGIN SELECT RAISE(ABORT, 'forced failure'); END;"));
    }
    QString error;
    QVERIFY(!v().reconcileConsignmentLoadout(kTenant, l, QString(), nullptr, 10, 1500, &error));
    QVERIFY(!error.isEmpty());
    // 60 is the stock left by the dispatch. 70 here would mean that the 10 returned crates were
    // kept although the receipt failed.
    QCOMPARE(stored(soda.id).stock_qty, 60.0);
    QCOMPARE(v().loadConsignmentLoadouts(kTenant).front().status, QStringLiteral("dispatched"));
}

// Provides a main() with a QCoreApplication, so the tests run without a display. The .moc include
// below is needed because a class with Q_OBJECT is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestProductionConsignment)
#include "tst_productionconsignment.moc"
