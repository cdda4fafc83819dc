// The numbers of a new bakery batch as the LAN, sync and import hand them to
// its workflow: each finite and within the bound, and the price its product
// takes never below 0. A refusal names the field and stores nothing:
// no batch, no product.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "records/Documents.h"
#include "records/Products.h"
#include "records/ValueBounds.h"
#include "records/industry/BakeryKitchenYieldBatch.h"

#include <QTest>

#include <limits>
#include <map>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

// Both tests open the vault without naming a tenant, so this id goes into each call that writes or
// reads, and the lists read back belong to the tenant the batch was logged for.
const QString kTenant = QString::fromLatin1(kDefaultTenantId);
// NaN compares false with every number, so a plain "greater than the bound" or "below 0" test
// would let it through. Its row needs a separate finite check.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Maps the field name in a data row to the member it sets, so one test body can put a bad number
// in any of these fields. The lookup uses at(), which throws on a name that is not listed here.
const std::map<QString, double BakeryKitchenYieldBatch::*> kBatchNumbers = {
    {QStringLiteral("expected_yield_units"), &BakeryKitchenYieldBatch::expected_yield_units},
    {QStringLiteral("actual_produced_units"), &BakeryKitchenYieldBatch::actual_produced_units},
    {QStringLiteral("unit_production_cost"), &BakeryKitchenYieldBatch::unit_production_cost},
    {QStringLiteral("regular_selling_price"), &BakeryKitchenYieldBatch::regular_selling_price},
    {QStringLiteral("evening_markdown_percent"), &BakeryKitchenYieldBatch::evening_markdown_percent},
    {QStringLiteral("unsold_cleared_units"), &BakeryKitchenYieldBatch::unsold_cleared_units},
};

// A batch the vault accepts as it stands. A test changes one number in it, so a refusal can be
// traced to that number alone.
BakeryKitchenYieldBatch sourdough()
{
    BakeryKitchenYieldBatch b;
    b.product_name = QStringLiteral("Sourdough Loaf");
    b.expected_yield_units = 60;
    b.actual_produced_units = 58;
    b.unit_production_cost = 90;
    b.regular_selling_price = 220;
    return b;
}

} // namespace

// Qt Test runs a slot once for every row of the _data slot that shares its name, so the two names
// of a pair must stay in step.
class TestWorkflowSigns : public QObject {
    Q_OBJECT

private slots:
    void bakeryBatchRefusesBadNumbers_data();
    void bakeryBatchRefusesBadNumbers();
    void bakeryBatchTakesTheBound_data();
    void bakeryBatchTakesTheBound();
};

void TestWorkflowSigns::bakeryBatchRefusesBadNumbers_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("message");
    // A price or cost below 0 would be stored on the batch's product.
    QTest::addRow("price -1") << "regular_selling_price" << -1.0 << "Unit price cannot be negative.";
    // Its size is well within the bound, so the sign alone has to cause this refusal.
    QTest::addRow("price -1,000,000") << "regular_selling_price" << -1e6 << "Unit price cannot be negative.";
    QTest::addRow("price NaN") << "regular_selling_price" << kNaN << "Regular selling price is not a finite number.";
    QTest::addRow("price +inf") << "regular_selling_price" << kInf << "Regular selling price is not a finite number.";
    // This value is negative as well, yet the finite message is expected, so the finite check must
    // run before the sign check.
    QTest::addRow("price -inf") << "regular_selling_price" << -kInf << "Regular selling price is not a finite number.";
    QTest::addRow("price 1e300")
        << "regular_selling_price" << 1e300 << "Regular selling price is beyond 999,999,999,999.99.";
    // Near 1e12 neighbouring doubles lie about 0.00012 apart, so the added cent survives rounding
    // and gives a value just past the bound.
    QTest::addRow("price bound + 0.01")
        << "regular_selling_price" << kValueBound + 0.01 << "Regular selling price is beyond 999,999,999,999.99.";
    QTest::addRow("yield +inf") << "actual_produced_units" << kInf << "Actual produced units is not a finite number.";
}

void TestWorkflowSigns::bakeryBatchRefusesBadNumbers()
{
    QFETCH(QString, field);
    QFETCH(double, value);
    QFETCH(QString, message);
    // Every row gets its own vault, so the two empty lists below speak for this batch alone.
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    BakeryKitchenYieldBatch batch = sourdough();
    batch.*(kBatchNumbers.at(field)) = value;
    QString error;
    QVERIFY(!fresh->logBakeryKitchenYieldBatch(kTenant, batch, &error));
    QVERIFY2(error.contains(message), qPrintable(error));
    QVERIFY(fresh->loadBakeryKitchenYieldBatches(kTenant).empty());
    // Logging a batch also creates its product, so a refusal has to leave the inventory empty as
    // well as the batch list.
    QVERIFY(fresh->listInventoryItems(kTenant, false).empty());
}

// The largest price and yield the books carry are real figures: the batch is
// logged and its product takes them.
void TestWorkflowSigns::bakeryBatchTakesTheBound_data()
{
    QTest::addColumn<QString>("field");
    QTest::addRow("price") << "regular_selling_price";
    QTest::addRow("units produced") << "actual_produced_units";
}

void TestWorkflowSigns::bakeryBatchTakesTheBound()
{
    QFETCH(QString, field);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    BakeryKitchenYieldBatch batch = sourdough();
    // The bound itself is accepted: the limit is inclusive, and one cent more is refused in the
    // rows above.
    batch.*(kBatchNumbers.at(field)) = kValueBound;
    QString error;
    QVERIFY2(fresh->logBakeryKitchenYieldBatch(kTenant, batch, &error), qPrintable(error));
    QCOMPARE(fresh->loadBakeryKitchenYieldBatches(kTenant).size(), std::size_t(1));
    const std::vector<InventoryItem> products = fresh->listInventoryItems(kTenant, false);
    QCOMPARE(products.size(), std::size_t(1));
    // Price and stock come from different fields of the batch. In the price row the product has
    // the bound as price and 58 in stock; in the units row it costs 220 and the bound is its
    // stock.
    QCOMPARE(products.front().unit_price, batch.regular_selling_price);
    QCOMPARE(products.front().stock_qty, batch.actual_produced_units);
}

QTEST_GUILESS_MAIN(TestWorkflowSigns)
#include "tst_workflowsigns.moc"
