// What the inventory operations' dialogs need of the data layer beyond the
// single-record writes: a stock take counted per variant, every location
// balance in one read (the same figures as one balance at a time), several
// bin labels in one write, a location transfer that leaves the default
// location following sales, and the figures the dialogs show as their
// postings book them.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "records/Accounting.h"
#include "records/CartLine.h"
#include "records/CatalogueRecords.h"
#include "records/Documents.h"
#include "records/LocationBalances.h"
#include "records/Products.h"
#include "records/PurchasingModules.h"
#include "records/RecipeCosting.h"
#include "records/StockModules.h"

#include <QSignalSpy>
#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

// One tenant serves the helpers, the writes and the reads, so a record saved by one call can be
// found by the next.
const QString kTenant = QString::fromLatin1(kDefaultTenantId);

} // namespace

// Qt Test runs each private slot as a test, except init(), cleanup() and the slots ending in
// _data, which supply rows to the slot of the same name. A new test therefore needs its
// declaration here as well as its body, and a table needs the exact _data name.
class TestInventoryOps : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and again before each row of a table, so a row starts on its own vault
    // and cannot see stock, journals or transfers left by the row before it.
    void init();
    void cleanup();

    void variantCountedOnItsOwnLine();
    void variantProductWithoutVariantRefused();
    void untouchedVariantKeepsItsStock();
    void stockTakeUnitCost_data();
    void stockTakeUnitCost();
    void balancesInOneRead_data();
    void balancesInOneRead();
    void transferThenSaleLowersDefault();
    void transferIntoDefault();
    void binsInOneWrite();
    void binsUnchangedWriteNothing();
    void expectedAmount_data();
    void expectedAmount();
    void recipeCosting_data();
    void recipeCosting();
    void batchPostsWhatTheEditorShows();
    void variantTransfer_data();
    void variantTransfer();
    void variantTransferRefused_data();
    void variantTransferRefused();
    void variantWastage_data();
    void variantWastage();
    void variantConsignment_data();
    void variantConsignment();
    void variantConsignmentRefused_data();
    void variantConsignmentRefused();
    void countBelowZero_data();
    void countBelowZero();

private:
    // The first star follows the pointer and the second is the wrapper's own operator, which
    // yields the database. This is valid only between init() and cleanup(), because m_fresh is
    // null outside them.
    VaultDatabase &v() { return **m_fresh; }
    // Tests that give only a name and a stock get cost 100 and price 150. countBelowZero() relies
    // on that default cost: its loss of 300 is 3 pieces at 100.
    InventoryItem product(const QString &name, double stock, double cost = 100, double price = 150);
    // Takes no arguments because the tables spell out results for exactly this product. Changing a
    // figure in it means recalculating the expected columns of the variant tests.
    InventoryItem variantProduct();
    // Reads the item back from the database, so a check sees what was written and not the caller's
    // local copy.
    InventoryItem stored(const QString &id);
    static ConsignmentLoadout loadout(const QString &direction, const QString &itemId, const QString &variant,
                                      double loaded);
    // Owned by this class: created in init(), deleted and set back to null in cleanup().
    FreshVault<VaultDatabase> *m_fresh = nullptr;
};

void TestInventoryOps::init()
{
    m_fresh = new FreshVault<VaultDatabase>;
    // The vault reports failure as a non-empty text, so an empty result means it opened. If this
    // check fails, Qt Test does not run the test body for that row.
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    // Pins the database's clock to one moment, so results do not depend on the day or hour of the
    // run.
    v().setFixedNow(QDateTime(QDate(2026, 4, 10), QTime(9, 0), Qt::UTC));
}

void TestInventoryOps::cleanup()
{
    delete m_fresh;
    m_fresh = nullptr;
}

// Saves a product without variants and returns the local item, not a fresh read. The id is set
// here, so callers can use it at once, but later stock changes show only through stored().
InventoryItem TestInventoryOps::product(const QString &name, double stock, double cost, double price)
{
    InventoryItem item;
    item.id = v().newUuid();
    item.tenant_id = kTenant;
    item.name = name;
    item.unit = QStringLiteral("pcs");
    item.cost_price = cost;
    item.unit_price = price;
    item.stock_qty = stock;
    item.tax_rate = 0;
    item.is_taxable = false;
    QString error;
    // A failed save can only be logged here: QVERIFY leaves by a plain return, which does not
    // compile in a function that returns a value. The test then goes on and fails at its own
    // checks.
    if (!v().saveInventoryItem(item, false, &error)) qWarning("%s", qPrintable(error));
    return item;
}

// Saves the two-variant T-Shirt and returns it as stored. The product's own stock is not set here;
// the 14 that tests see is worked out as 10 Small plus 4 Large, which is why the item is read
// back.
InventoryItem TestInventoryOps::variantProduct()
{
    InventoryItem item;
    item.id = v().newUuid();
    item.tenant_id = kTenant;
    item.name = QStringLiteral("T-Shirt");
    item.unit = QStringLiteral("pcs");
    item.cost_price = 0;
    item.unit_price = 500;
    ProductVariant small;
    // Fixed ids, unlike the generated product id, so that the data tables can name a variant
    // before the product exists.
    small.id = QStringLiteral("v-s");
    small.name = QStringLiteral("Small");
    small.unit_price = 500;
    small.cost_price = 200;
    small.stock_qty = 10;
    ProductVariant large;
    large.id = QStringLiteral("v-l");
    large.name = QStringLiteral("Large");
    // No cost is set for the Large, on purpose: it drives the rows where a cost has to be derived
    // from the price, such as 70 % of 600 = 420. Giving it a cost would break those rows.
    large.unit_price = 600;
    large.stock_qty = 4;
    item.variants = {small, large};
    QString error;
    if (!v().saveInventoryItem(item, false, &error)) qWarning("%s", qPrintable(error));
    return stored(item.id);
}

InventoryItem TestInventoryOps::stored(const QString &id)
{
    for (const InventoryItem &i : v().listInventoryItems(kTenant, false))
        if (i.id == id) return i;
    // An unknown id gives a default item without variants, not an error, so check that the save
    // worked before indexing into variants.
    return {};
}

// Leaves the unit price and item name unset, because variantConsignment() checks that dispatching
// fills them in from the variant.
ConsignmentLoadout TestInventoryOps::loadout(const QString &direction, const QString &itemId,
                                             const QString &variant, double loaded)
{
    ConsignmentLoadout l;
    l.direction = direction;
    l.party_name = QStringLiteral("Otieno");
    l.item_id = itemId;
    l.variant_id = variant;
    l.loaded_qty = loaded;
    return l;
}

void TestInventoryOps::variantCountedOnItsOwnLine()
{
    const InventoryItem shirt = variantProduct();
    QCOMPARE(shirt.stock_qty, 14.0);
    StockCountLine line;
    line.item_id = shirt.id;
    line.variant_id = QStringLiteral("v-s");
    // The book quantity is that of the variant, 10, not the 14 of the whole product; each count
    // line stands for one variant.
    line.system_qty = 10;
    // 3 Small missing. The books carry a product with variants at the
    // product's own cost, here none, so the count moves no value in them:
    // no journal, and no stock difference left behind.
    line.counted_qty = 7;
    JournalEntry posted;
    QString error;
    QVERIFY2(v().postStockTakeVariances(kTenant, {line}, QString(), &posted, &error), qPrintable(error));
    const InventoryItem after = stored(shirt.id);
    QCOMPARE(after.variants.at(0).stock_qty, 7.0);
    QCOMPARE(after.variants.at(1).stock_qty, 4.0);
    QCOMPARE(after.stock_qty, 11.0); // the product's stock is the sum of its variants
    // Both the returned entry and the stored journal are checked, so neither an entry that is
    // reported but not kept nor one that is kept but not reported would pass.
    QVERIFY(posted.lines.isEmpty());
    QVERIFY(v().listJournalEntries(kTenant).empty());
    QCOMPARE(v().stockDifferenceValue(kTenant), 0.0);
}

void TestInventoryOps::variantProductWithoutVariantRefused()
{
    const InventoryItem shirt = variantProduct();
    const InventoryItem plain = product(QStringLiteral("Soap"), 5);
    // A count for the product as a whole, 12 against 14. It names no variant, so there is no
    // telling which one lost the 2 pieces.
    StockCountLine whole;
    whole.item_id = shirt.id;
    whole.system_qty = 14;
    whole.counted_qty = 12;
    StockCountLine soap;
    soap.item_id = plain.id;
    soap.system_qty = 5;
    soap.counted_qty = 3;
    // Copies the same count and names a variant the product does not have, so both bad lines
    // differ only in the variant id.
    StockCountLine unknown = whole;
    unknown.variant_id = QStringLiteral("v-none");
    for (const StockCountLine &bad : {whole, unknown}) {
        // Created inside the loop, after the products were saved, so it counts only signals raised
        // by the refused call. A refusal must not make listeners reload.
        QSignalSpy changed(&v(), &VaultDatabase::dataChanged);
        QString error;
        // The valid Soap line comes first, so a version that writes line by line would already
        // have lowered Soap to 3 when it met the bad line. The stock checks below catch that.
        QVERIFY(!v().postStockTakeVariances(kTenant, {soap, bad}, QString(), nullptr, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(changed.count(), 0);
        // The whole sheet is refused: the plain product keeps its stock too.
        QCOMPARE(stored(plain.id).stock_qty, 5.0);
        QCOMPARE(stored(shirt.id).stock_qty, 14.0);
    }
}

void TestInventoryOps::untouchedVariantKeepsItsStock()
{
    // A sale of a Large between the sheet's opening and its commit: the
    // counted Small is set, the uncounted Large keeps what the sale left.
    const InventoryItem shirt = variantProduct();
    // Stands in for the sale: the Large goes from 4 to 3 after the count sheet would have recorded
    // it.
    QVERIFY(v().adjustItemStock(kTenant, shirt.id, -1, QStringLiteral("v-l")));
    StockCountLine line;
    line.item_id = shirt.id;
    line.variant_id = QStringLiteral("v-s");
    line.system_qty = 10;
    line.counted_qty = 12;
    QVERIFY(v().postStockTakeVariances(kTenant, {line}, QStringLiteral("Shelf audit")));
    const InventoryItem after = stored(shirt.id);
    QCOMPARE(after.variants.at(0).stock_qty, 12.0);
    // Writing back the variants as they stood when the sheet was opened would give 4 here and undo
    // the sale.
    QCOMPARE(after.variants.at(1).stock_qty, 3.0);
}

// The values in a row are matched to the columns by position and type, so a new column has to be
// added to every row in the same place.
void TestInventoryOps::stockTakeUnitCost_data()
{
    QTest::addColumn<double>("cost");
    QTest::addColumn<double>("price");
    QTest::addColumn<QString>("variant");
    QTest::addColumn<double>("unitCost");
    QTest::newRow("cost price") << 80.0 << 150.0 << "" << 80.0;
    QTest::newRow("no cost: 70 % of the price") << 0.0 << 150.0 << "" << 105.0;
    QTest::newRow("neither") << 0.0 << 0.0 << "" << 0.0;
    // In the two variant rows the cost and price columns are not used, since variantProduct()
    // brings its own figures. They only repeat the product's 0 and 500.
    QTest::newRow("variant's own cost") << 0.0 << 500.0 << "v-s" << 200.0;
    // 70 % of the Large's own 600 is 420. Falling back on the product's price of 500 would give
    // 350, so the row tells the two apart.
    QTest::newRow("variant without cost: 70 % of its price") << 0.0 << 500.0 << "v-l" << 420.0;
}

void TestInventoryOps::stockTakeUnitCost()
{
    QFETCH(double, cost);
    QFETCH(double, price);
    QFETCH(QString, variant);
    QFETCH(double, unitCost);
    InventoryItem item =
        variant.isEmpty() ? product(QStringLiteral("Soap"), 5, cost, price) : variantProduct();
    // A static call that works from the item alone; the database is used here only to build the
    // product.
    QCOMPARE(VaultDatabase::stockTakeUnitCost(item, variant), unitCost);
}

void TestInventoryOps::balancesInOneRead_data()
{
    QTest::addColumn<double>("atBackroom");
    QTest::addColumn<double>("atCold");
    QTest::addColumn<double>("atGone"); // a key of a location that no longer exists
    // A negative figure means that no balance is set for that location, which is not the same as
    // setting 0 there.
    QTest::newRow("nothing placed") << -1.0 << -1.0 << -1.0;
    QTest::newRow("12 in the backroom") << 12.0 << -1.0 << -1.0;
    // 30 + 25 = 55 is more than the 50 in the catalogue, the case in which the stock left over for
    // the default location would come out negative.
    QTest::newRow("more elsewhere than the catalogue") << 30.0 << 25.0 << -1.0;
    QTest::newRow("a removed location still counts") << 5.0 << -1.0 << 8.0;
}

void TestInventoryOps::balancesInOneRead()
{
    QFETCH(double, atBackroom);
    QFETCH(double, atCold);
    QFETCH(double, atGone);
    QVERIFY(v().ensureDefaultWarehouseLocations(kTenant));
    WarehouseLocation cold;
    cold.name = QStringLiteral("Cold Room A");
    cold.location_type = QStringLiteral("cold_room");
    QVERIFY(v().saveWarehouseLocation(kTenant, cold));
    // Loaded after the cold room is saved, so the list holds all three locations. Its order
    // matters: index 0 is the default location, and the sheet's columns are compared index by
    // index with this list.
    const std::vector<WarehouseLocation> locations = v().loadWarehouseLocations(kTenant);
    const InventoryItem gloves = product(QStringLiteral("Gloves"), 50);
    const InventoryItem masks = product(QStringLiteral("Masks"), 20);
    if (atBackroom >= 0)
        QVERIFY(v().setWarehouseLocationStock(kTenant, locations[1].id, gloves.id, atBackroom));
    if (atCold >= 0) QVERIFY(v().setWarehouseLocationStock(kTenant, cold.id, gloves.id, atCold));
    if (atGone >= 0)
        QVERIFY(v().setWarehouseLocationStock(kTenant, QStringLiteral("gone"), gloves.id, atGone));

    const WarehouseBalanceSheet sheet = v().warehouseLocationBalances(kTenant);
    // Still three in the row that places stock under the key "gone": a balance of a location that
    // no longer exists must not add a column.
    QCOMPARE(int(sheet.locations.size()), 3);
    // The single read is the reference here. A change to how the default location is worked out
    // has to be made in both reads, or this comparison fails.
    for (const InventoryItem &p : {gloves, masks}) {
        for (int i = 0; i < 3; ++i)
            QCOMPARE(sheet.at(p.id, i),
                     v().warehouseLocationStock(kTenant, locations[std::size_t(i)].id, p.id));
    }
    // Nothing was placed for the masks, so their whole stock of 20 shows at the default location.
    QCOMPARE(sheet.at(masks.id, 0), 20.0);
    // An unknown product reads as 0 and does not fail, so a dialog can ask for an item without
    // checking first that the sheet holds it.
    QCOMPARE(sheet.at(QStringLiteral("no such product"), 0), 0.0);
}

void TestInventoryOps::transferThenSaleLowersDefault()
{
    QVERIFY(v().ensureDefaultWarehouseLocations(kTenant));
    const std::vector<WarehouseLocation> locations = v().loadWarehouseLocations(kTenant);
    const InventoryItem flour = product(QStringLiteral("Maize Flour 2kg"), 12);
    QString error;
    QVERIFY2(v().transferStockBetweenLocations(kTenant, locations[0].id, locations[1].id, flour.id, 5,
                                               QString(), nullptr, &error),
             qPrintable(error));
    // The default location holds what the catalogue has less what lies elsewhere: 12 - 5 = 7.
    QCOMPARE(v().warehouseLocationStock(kTenant, locations[0].id, flour.id), 7.0);

    FinancialDocument sale;
    sale.tenant_id = kTenant;
    sale.payment_method = QStringLiteral("Cash");
    CartLine line;
    // The sale carries the item as stored after the transfer, not the local copy made before it.
    line.item = stored(flour.id);
    line.qty = 2;
    QVERIFY2(v().postTillSale(sale, {line}, &error), qPrintable(error));
    QCOMPARE(stored(flour.id).stock_qty, 10.0);
    // The sale names no location. It lowers the catalogue to 10, and the default follows as 10 - 5
    // = 5, while the second location keeps its 5. A fixed 7 stored by the transfer would still
    // read 7 here.
    QCOMPARE(v().warehouseLocationStock(kTenant, locations[0].id, flour.id), 5.0);
    QCOMPARE(v().warehouseLocationStock(kTenant, locations[1].id, flour.id), 5.0);
    const WarehouseBalanceSheet sheet = v().warehouseLocationBalances(kTenant);
    QCOMPARE(sheet.at(flour.id, 0), 5.0);
    QCOMPARE(sheet.at(flour.id, 1), 5.0);
}

void TestInventoryOps::transferIntoDefault()
{
    QVERIFY(v().ensureDefaultWarehouseLocations(kTenant));
    const std::vector<WarehouseLocation> locations = v().loadWarehouseLocations(kTenant);
    const InventoryItem flour = product(QStringLiteral("Maize Flour 2kg"), 12);
    // An explicit figure left at the default by older data gives way to the
    // derived one once a transfer touches it.
    QVERIFY(v().setWarehouseLocationStock(kTenant, locations[0].id, flour.id, 3));
    QVERIFY(v().setWarehouseLocationStock(kTenant, locations[1].id, flour.id, 6));
    QVERIFY(
        v().transferStockBetweenLocations(kTenant, locations[1].id, locations[0].id, flour.id, 2, QString()));
    QCOMPARE(v().warehouseLocationStock(kTenant, locations[1].id, flour.id), 4.0);
    // Derived as 12 in the catalogue less the 4 left at the other location. Adding the 2 moved to
    // the explicit 3 would give 5.
    QCOMPARE(v().warehouseLocationStock(kTenant, locations[0].id, flour.id), 8.0);
    // A move between locations changes where stock lies, not how much there is.
    QCOMPARE(stored(flour.id).stock_qty, 12.0);
}

void TestInventoryOps::binsInOneWrite()
{
    const InventoryItem a = product(QStringLiteral("Rice 2kg"), 5);
    const InventoryItem b = product(QStringLiteral("Sugar 1kg"), 5);
    const InventoryItem c = product(QStringLiteral("Salt"), 5);
    // Gives the Salt a label beforehand, so that the blank label below has something to remove.
    QVERIFY(v().setItemBinLocation(kTenant, c.id, QStringLiteral("C-9")));
    // Starts after the setup writes, so the count further down belongs to the batch alone.
    QSignalSpy changed(&v(), &VaultDatabase::dataChanged);
    QHash<QString, QString> labels;
    labels.insert(a.id, QStringLiteral("  A1-R2-S3 "));
    labels.insert(b.id, QStringLiteral("B2"));
    labels.insert(c.id, QStringLiteral("   ")); // cleared
    // A blank item id is skipped without failing the batch; the final size of 2 shows that nothing
    // was stored for it.
    labels.insert(QStringLiteral(" "), QStringLiteral("X"));
    QString error;
    QVERIFY2(v().setItemBinLocations(kTenant, labels, &error), qPrintable(error));
    // One signal for the whole batch, so listeners refresh once and not once per label.
    QCOMPARE(changed.count(), 1);
    const QHash<QString, QString> bins = v().itemBinLocations(kTenant);
    QCOMPARE(bins.value(a.id), QStringLiteral("A1-R2-S3"));
    QCOMPARE(bins.value(b.id), QStringLiteral("B2"));
    QVERIFY(!bins.contains(c.id));
    QCOMPARE(bins.size(), 2);
}

void TestInventoryOps::binsUnchangedWriteNothing()
{
    const InventoryItem a = product(QStringLiteral("Rice 2kg"), 5);
    QVERIFY(v().setItemBinLocation(kTenant, a.id, QStringLiteral("A1")));
    QSignalSpy changed(&v(), &VaultDatabase::dataChanged);
    // The label is trimmed before it is compared with the stored one, so " A1 " equals "A1" and
    // counts as no change. An empty set of labels also succeeds without a signal.
    QVERIFY(v().setItemBinLocations(kTenant, {{a.id, QStringLiteral(" A1 ")}}));
    QVERIFY(v().setItemBinLocations(kTenant, {}));
    QCOMPARE(changed.count(), 0);
}

// The expected amount is the quantity sold times the price, with the sold quantity kept between 0
// and the 20 loaded: 5 back gives 15 x 55 = 825, 25 back gives 0 and not -275, and -3 back gives
// 20 x 55 = 1100 and not 1265.
void TestInventoryOps::expectedAmount_data()
{
    QTest::addColumn<double>("unsold");
    QTest::addColumn<double>("expected");
    // 20 loaded at 55.00
    QTest::newRow("5 back") << 5.0 << 825.0;
    QTest::newRow("all back") << 20.0 << 0.0;
    QTest::newRow("more back than loaded") << 25.0 << 0.0;
    QTest::newRow("negative back: all sold") << -3.0 << 1100.0;
}

void TestInventoryOps::expectedAmount()
{
    QFETCH(double, unsold);
    QFETCH(double, expected);
    ConsignmentLoadout l;
    l.loaded_qty = 20;
    l.unit_price = 55;
    QCOMPARE(VaultDatabase::consignmentExpectedAmount(l, unsold), expected);
}

void TestInventoryOps::recipeCosting_data()
{
    QTest::addColumn<double>("qty1");
    QTest::addColumn<double>("cost1");
    QTest::addColumn<double>("labour");
    QTest::addColumn<double>("output");
    QTest::addColumn<int>("ingredients");
    QTest::addColumn<double>("unitCost");
    QTest::addColumn<double>("wholesale");
    QTest::addColumn<double>("retail");
    // Line 2 is always 10 at a typed 0 over a default cost of 50 (500).
    QTest::newRow("raw 1000, labour 200, output 100")
        << 10.0 << 50.0 << 200.0 << 100.0 << 2 << 12.0 << 14.4 << 16.2;
    QTest::newRow("a row at 0 is not an ingredient")
        << 0.0 << 50.0 << 0.0 << 100.0 << 1 << 5.0 << 6.0 << 6.75;
    // The floor on the output avoids a division by zero: 500 / 0.0001 = 5000000.
    QTest::newRow("output 0 counts as 0.0001")
        << 0.0 << 0.0 << 0.0 << 0.0 << 1 << 5000000.0 << 6000000.0 << 6750000.0;
}

void TestInventoryOps::recipeCosting()
{
    QFETCH(double, qty1);
    QFETCH(double, cost1);
    QFETCH(double, labour);
    QFETCH(double, output);
    QFETCH(int, ingredients);
    QFETCH(double, unitCost);
    QFETCH(double, wholesale);
    QFETCH(double, retail);
    const RecipeCosting c =
        VaultDatabase::costRecipe({{qty1, cost1, 99, true}, {10, 0, 50, true}}, labour, output);
    QCOMPARE(c.ingredients, ingredients);
    // A row with quantity 0 is not counted as an ingredient but keeps its place in line_costs, so
    // the costs still line up with the rows passed in.
    QCOMPARE(c.line_costs.size(), std::size_t(2));
    QCOMPARE(c.line_costs[1], 500.0);
    QVERIFY(qFuzzyCompare(c.unit_cost, unitCost));
    QVERIFY(qFuzzyCompare(c.suggested_wholesale, wholesale));
    QVERIFY(qFuzzyCompare(c.suggested_retail, retail));
}

void TestInventoryOps::batchPostsWhatTheEditorShows()
{
    // A row left at unit cost 0 is costed at the default in the editor and
    // in the batch alike.
    const InventoryItem oil = product(QStringLiteral("Oil"), 100, 0, 100);     // default 70
    const InventoryItem lye = product(QStringLiteral("Caustic"), 100, 40, 90); // default 40
    const InventoryItem soap = product(QStringLiteral("Bar Soap"), 0, 0, 0);
    // The recipe takes quantities for the whole batch, the components below take them per finished
    // piece: 0.4 x 100 = 40 of Oil and 0.1 x 100 = 10 of Caustic. Both sides must describe the
    // same amounts for the comparison to mean anything.
    const RecipeCosting shown =
        VaultDatabase::costRecipe({{40, 0, VaultDatabase::productionDefaultCost(oil), true},
                                   {10, 45, VaultDatabase::productionDefaultCost(lye), true}},
                                  200, 100);
    ProductionBatch batch;
    batch.finished_item_id = soap.id;
    batch.planned_qty = 100;
    batch.labour_overhead_cost = 200;
    // No unit cost is set for the Oil, so the batch has to find the default of 70 itself. The
    // Caustic carries a typed 45, which must win over its default of 40.
    BomComponent c1;
    c1.component_item_id = oil.id;
    c1.qty_per_unit = 0.4;
    BomComponent c2;
    c2.component_item_id = lye.id;
    c2.qty_per_unit = 0.1;
    c2.unit_cost = 45;
    batch.components = {c1, c2};
    QString error;
    QVERIFY2(v().executeProductionBatch(kTenant, batch, &error), qPrintable(error));
    // Executing the batch writes the computed costs back into the object passed in, and these are
    // compared with the editor's figures.
    QVERIFY(qFuzzyCompare(batch.raw_material_cost, shown.raw));
    QVERIFY(qFuzzyCompare(batch.computed_unit_cost, shown.unit_cost));
    // A check independent of both calculations: 2800 + 450 + 200 = 3450, or 34.50 a piece. Without
    // it, the same mistake on both sides would go unnoticed.
    QVERIFY(qFuzzyCompare(shown.unit_cost, (40 * 70 + 10 * 45 + 200) / 100.0));
}

// Starts the tests without a GUI application, so no display is needed. The slots defined below it
// still run, because they are declared in the class; the moc file is included at the end because
// the Q_OBJECT class lives in this source file.
QTEST_GUILESS_MAIN(TestInventoryOps)
// The T-Shirt of variantProduct(): Small 10 at cost 200 and price 500, Large 4
// without a cost at price 600, the product itself without a cost.
void TestInventoryOps::variantTransfer_data()
{
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("variant");
    QTest::addColumn<double>("qty");
    QTest::addColumn<double>("small");
    QTest::addColumn<double>("large");
    QTest::newRow("out: Small") << "outbound" << "v-s" << 3.0 << 7.0 << 4.0;
    QTest::newRow("in: Large") << "inbound" << "v-l" << 5.0 << 10.0 << 9.0;
    // Sending 10 when only 4 are held leaves 0, not -6, and the Small is not drawn on for the
    // other 6. The transfer is still accepted, unlike a write-off or a loadout of too many.
    QTest::newRow("out past the variant's stock stops at 0") << "outbound" << "v-l" << 10.0 << 10.0 << 0.0;
    // The direction is matched without regard to case, and part quantities are kept: 10 + 2.5 =
    // 12.5.
    QTest::newRow("in, written in capitals") << "INBOUND" << "v-s" << 2.5 << 12.5 << 4.0;
}

void TestInventoryOps::variantTransfer()
{
    QFETCH(QString, direction);
    QFETCH(QString, variant);
    QFETCH(double, qty);
    QFETCH(double, small);
    QFETCH(double, large);
    const InventoryItem shirt = variantProduct();
    StockTransfer t;
    t.from_branch = QStringLiteral("Main Store");
    t.to_branch = QStringLiteral("Westlands");
    t.direction = direction;
    StockTransferLine line;
    line.item_id = shirt.id;
    line.variant_id = variant;
    line.qty = qty;
    t.items = {line};
    QString error;
    QVERIFY2(v().recordStockTransfer(kTenant, t, &error), qPrintable(error));
    const InventoryItem after = stored(shirt.id);
    QCOMPARE(after.variants.at(0).stock_qty, small);
    QCOMPARE(after.variants.at(1).stock_qty, large);
    // The product's total has to be brought into line by the same write that changes the variant.
    QCOMPARE(after.stock_qty, small + large);
    // The stored transfer names the variant it moved.
    QCOMPARE(v().loadStockTransfers(kTenant).front().items.at(0).variant_id, variant);
}

void TestInventoryOps::variantTransferRefused_data()
{
    QTest::addColumn<QString>("variant");
    QTest::newRow("no variant named") << "";
    QTest::newRow("a variant the product does not have") << "v-none";
}

void TestInventoryOps::variantTransferRefused()
{
    QFETCH(QString, variant);
    const InventoryItem shirt = variantProduct();
    const InventoryItem soap = product(QStringLiteral("Soap"), 5);
    StockTransfer t;
    t.to_branch = QStringLiteral("Westlands");
    StockTransferLine plain;
    plain.item_id = soap.id;
    plain.qty = 2;
    StockTransferLine bad;
    bad.item_id = shirt.id;
    bad.variant_id = variant;
    bad.qty = 1;
    // The valid line stands first, so its stock could already have been changed when the bad line
    // is reached.
    t.items = {plain, bad};
    QString error;
    QVERIFY(!v().recordStockTransfer(kTenant, t, &error));
    // The message has to name the product, so that the user can tell which line of a longer
    // transfer to correct.
    QVERIFY2(error.contains(shirt.name), qPrintable(error));
    // The whole transfer rolls back: the plain line moved nothing either.
    QCOMPARE(stored(soap.id).stock_qty, 5.0);
    QCOMPARE(stored(shirt.id).variants.at(0).stock_qty, 10.0);
    QCOMPARE(stored(shirt.id).variants.at(1).stock_qty, 4.0);
    QVERIFY(v().loadStockTransfers(kTenant).empty());
}

// An empty error column means the write-off must succeed. In the refused rows the stock columns
// repeat the opening 10 and 4, and the unit cost is not looked at.
void TestInventoryOps::variantWastage_data()
{
    QTest::addColumn<QString>("variant");
    QTest::addColumn<double>("qty");
    QTest::addColumn<QString>("error");
    QTest::addColumn<double>("small");
    QTest::addColumn<double>("large");
    QTest::addColumn<double>("unitCost");
    QTest::newRow("Small at its own cost") << "v-s" << 3.0 << "" << 7.0 << 4.0 << 200.0;
    // 65 % of 600 is 390. A write-off uses a different share of the price than a stock take, which
    // values the same Large at 420, so the two fallbacks cannot be swapped.
    QTest::newRow("Large without a cost: 65 % of its own price") << "v-l" << 2.0 << "" << 10.0 << 2.0 << 390.0;
    QTest::newRow("all of the Large") << "v-l" << 4.0 << "" << 10.0 << 0.0 << 390.0;
    // The product holds 14, the Large only 4.
    QTest::newRow("more than the variant holds")
        << "v-l" << 5.0 << "Write-off quantity exceeds current stock on hand." << 10.0 << 4.0 << 0.0;
    QTest::newRow("no variant named")
        << "" << 1.0 << "T-Shirt has variants: its stock is kept per variant, so choose the variant to change."
        << 10.0 << 4.0 << 0.0;
}

void TestInventoryOps::variantWastage()
{
    QFETCH(QString, variant);
    QFETCH(double, qty);
    QFETCH(QString, error);
    QFETCH(double, small);
    QFETCH(double, large);
    QFETCH(double, unitCost);
    const InventoryItem shirt = variantProduct();
    StockWastageEntry entry;
    entry.item_id = shirt.id;
    entry.qty_written_off = qty;
    entry.reason_category = QStringLiteral("breakage");
    QString failed;
    // The variant is passed beside the entry, after the error text. The call fills in the entry's
    // unit cost, total, name and journal number, which are checked below.
    const bool ok = v().recordStockWastage(kTenant, entry, &failed, variant);
    // Compared in both outcomes, so a successful write-off must also leave the error text empty.
    QCOMPARE(failed, error);
    QCOMPARE(ok, error.isEmpty());
    const InventoryItem after = stored(shirt.id);
    QCOMPARE(after.variants.at(0).stock_qty, small);
    QCOMPARE(after.variants.at(1).stock_qty, large);
    QCOMPARE(after.stock_qty, small + large);
    if (!ok) {
        QVERIFY(v().loadStockWastage(kTenant).empty());
        return;
    }
    QCOMPARE(entry.unit_cost, unitCost);
    QCOMPARE(entry.total_cost_value, unitCost * qty);
    QVERIFY(entry.item_name.startsWith(QStringLiteral("T-Shirt (")));
    QVERIFY(!entry.journal_number.isEmpty());
    // The vault is new for each row, so the first stored entry is the one just written; reading it
    // back shows that the total was kept as well as returned.
    const StockWastageEntry kept = v().loadStockWastage(kTenant).front();
    QCOMPARE(kept.total_cost_value, unitCost * qty);
}

// The columns ending in Out give the stock after dispatch, those ending in Back the stock after
// reconciling. For an agent, goods leave and the unsold return: 10 - 6 = 4, then + 2 = 6. For a
// supplier they arrive and the unsold go back: 4 + 5 = 9, then - 3 = 6.
void TestInventoryOps::variantConsignment_data()
{
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("variant");
    QTest::addColumn<double>("loaded");
    QTest::addColumn<double>("returned");
    QTest::addColumn<double>("unitPrice");
    QTest::addColumn<double>("smallOut");
    QTest::addColumn<double>("largeOut");
    QTest::addColumn<double>("smallBack");
    QTest::addColumn<double>("largeBack");
    QTest::newRow("agent loads Small at its price")
        << "outward_agent" << "v-s" << 6.0 << 2.0 << 500.0 << 4.0 << 4.0 << 6.0 << 4.0;
    QTest::newRow("agent loads every Large")
        << "outward_agent" << "v-l" << 4.0 << 0.0 << 600.0 << 10.0 << 0.0 << 10.0 << 0.0;
    // Goods taken in from a supplier are priced at cost, not at the selling price. The Large has
    // none, so 70 % of 600 = 420 is used.
    QTest::newRow("supplier consigns Large: 70 % of its price")
        << "inward_supplier" << "v-l" << 5.0 << 3.0 << 420.0 << 10.0 << 9.0 << 10.0 << 6.0;
    QTest::newRow("supplier consigns Small at its cost")
        << "inward_supplier" << "v-s" << 5.0 << 0.0 << 200.0 << 15.0 << 4.0 << 15.0 << 4.0;
}

void TestInventoryOps::variantConsignment()
{
    QFETCH(QString, direction);
    QFETCH(QString, variant);
    QFETCH(double, loaded);
    QFETCH(double, returned);
    QFETCH(double, unitPrice);
    QFETCH(double, smallOut);
    QFETCH(double, largeOut);
    QFETCH(double, smallBack);
    QFETCH(double, largeBack);
    const InventoryItem shirt = variantProduct();
    // The same object goes through both steps: dispatching completes it with price and name, and
    // reconciling needs it in that state, so the order cannot be changed.
    ConsignmentLoadout l = loadout(direction, shirt.id, variant, loaded);
    QString error;
    QVERIFY2(v().dispatchConsignmentLoadout(kTenant, l, &error), qPrintable(error));
    QCOMPARE(l.unit_price, unitPrice);
    QVERIFY(l.item_name.startsWith(QStringLiteral("T-Shirt (")));
    InventoryItem after = stored(shirt.id);
    QCOMPARE(after.variants.at(0).stock_qty, smallOut);
    QCOMPARE(after.variants.at(1).stock_qty, largeOut);
    QCOMPARE(after.stock_qty, smallOut + largeOut);
    // Hands over exactly what the sold pieces are worth, for example (6 - 2) x 500 = 2000, so the
    // shortage must come out as 0.
    const double sold = (loaded - returned) * unitPrice;
    QVERIFY2(v().reconcileConsignmentLoadout(kTenant, l, QStringLiteral("Cash"), nullptr, returned, sold, &error),
             qPrintable(error));
    after = stored(shirt.id);
    QCOMPARE(after.variants.at(0).stock_qty, smallBack);
    QCOMPARE(after.variants.at(1).stock_qty, largeBack);
    QCOMPARE(after.stock_qty, smallBack + largeBack);
    const ConsignmentLoadout done = v().loadConsignmentLoadouts(kTenant).front();
    QCOMPARE(done.variant_id, variant);
    QCOMPARE(done.status, QStringLiteral("reconciled"));
    QCOMPARE(done.shortage_amount, 0.0);
}

void TestInventoryOps::variantConsignmentRefused_data()
{
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("variant");
    QTest::addColumn<double>("loaded");
    QTest::addColumn<QString>("error");
    // The product holds 14, the Large only 4.
    QTest::newRow("more Large than there is")
        << "outward_agent" << "v-l" << 5.0 << "Insufficient warehouse stock for van loadout.";
    QTest::newRow("no variant named")
        << "inward_supplier" << "" << 1.0
        << "T-Shirt has variants: its stock is kept per variant, so choose the variant to change.";
    QTest::newRow("a variant the product does not have")
        << "outward_agent" << "v-none" << 1.0 << "T-Shirt has no variant v-none; nothing was changed.";
}

void TestInventoryOps::variantConsignmentRefused()
{
    QFETCH(QString, direction);
    QFETCH(QString, variant);
    QFETCH(double, loaded);
    QFETCH(QString, error);
    const InventoryItem shirt = variantProduct();
    ConsignmentLoadout l = loadout(direction, shirt.id, variant, loaded);
    QString failed;
    QVERIFY(!v().dispatchConsignmentLoadout(kTenant, l, &failed));
    QCOMPARE(failed, error);
    QCOMPARE(stored(shirt.id).variants.at(0).stock_qty, 10.0);
    QCOMPARE(stored(shirt.id).variants.at(1).stock_qty, 4.0);
    // A refused dispatch leaves no loadout behind that could later be reconciled against stock
    // that never moved.
    QVERIFY(v().loadConsignmentLoadouts(kTenant).empty());
}

void TestInventoryOps::countBelowZero_data()
{
    QTest::addColumn<double>("stock");
    QTest::addColumn<double>("counted");
    QTest::addColumn<double>("loss");
    // Soap at cost 100. Stock never goes below 0, so a count below zero
    // sets 0 and is valued as that 0: the journal matches the stock moved.
    QTest::newRow("3 on the books, -5 counted") << 3.0 << -5.0 << 300.0;
    QTest::newRow("3 on the books, 0 counted: the same posting") << 3.0 << 0.0 << 300.0;
    QTest::newRow("nothing on the books, -5 counted: nothing to post") << 0.0 << -5.0 << 0.0;
}

void TestInventoryOps::countBelowZero()
{
    QFETCH(double, stock);
    QFETCH(double, counted);
    QFETCH(double, loss);
    const InventoryItem soap = product(QStringLiteral("Soap"), stock);
    StockCountLine line;
    line.item_id = soap.id;
    line.system_qty = stock;
    line.counted_qty = counted;
    JournalEntry posted;
    QString error;
    QVERIFY2(v().postStockTakeVariances(kTenant, {line}, QString(), &posted, &error), qPrintable(error));
    QCOMPARE(stored(soap.id).stock_qty, 0.0);
    // With no stock moved there is no entry to inspect: the returned one has no number and the
    // journal stays empty. Returning here also keeps the checks below from reading lines that do
    // not exist.
    if (loss == 0) {
        QVERIFY(posted.entry_number.isEmpty());
        QVERIFY(v().listJournalEntries(kTenant).empty());
        return;
    }
    // One debit and one credit of the same amount, so the entry balances. The order of the two
    // lines is part of what is checked.
    QCOMPARE(posted.lines.size(), 2);
    QCOMPARE(posted.lines.at(0).account_code, QStringLiteral("5000"));
    QCOMPARE(posted.lines.at(0).debit, loss);
    QCOMPARE(posted.lines.at(1).account_code, QStringLiteral("1200"));
    QCOMPARE(posted.lines.at(1).credit, loss);
}

#include "tst_inventoryops.moc"
