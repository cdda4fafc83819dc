// The inventory operations desks opened on the real inventory page: after a
// desk puts stock in or takes it out, the page lists the product with its
// new quantity at once, without being reopened.
#include "../desks/DeskFixture.h"

#include "pages/inventory/InventoryModel.h"
#include "pages/inventory/InventoryPage.h"
#include "records/Products.h"

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Looks the product up by name in the model behind the page, not in the vault, so the answer is
// what the page lists. A product that is not listed gives -1, which no row expects as a stock.
double listedStock(InventoryPage &page, const QString &name)
{
    InventoryModel *model = page.model();
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->productAt(r)->name == name) return model->productAt(r)->stock_qty;
    return -1;
}

} // namespace

class TestInventoryDeskPages : public QObject {
    Q_OBJECT

private slots:
    void pageShowsNewStock_data();
    void pageShowsNewStock();
};

// Each row names a desk, the fields to fill, and the quantity the page must list afterwards. The
// rental takes 3 of the 10 tents and leaves 7; the landed-cost receipt brings the same 10 to 60,
// so it adds 50 although the row types no quantity.
void TestInventoryDeskPages::pageShowsNewStock_data()
{
    QTest::addColumn<QString>("desk");
    QTest::addColumn<QStringList>("form");
    QTest::addColumn<QString>("product");
    QTest::addColumn<double>("stock");
    // The shop stocks 10 "Party Tent 6x9" before each desk opens.
    QTest::newRow("rental out") << "equipment_rentals"
                                << QStringList{"client=Baraka Events", "equipment=Party Tent 6x9", "qty=3"}
                                << "Party Tent 6x9" << 7.0;
    QTest::newRow("landed-cost receipt") << "landed_cost_studio" << QStringList{"product1=Party Tent 6x9"}
                                         << "Party Tent 6x9" << 60.0;
    // From here on the products are not ones the test saves itself, so the desk has to bring them
    // into the list as well as give them a quantity.
    QTest::newRow("consignment received") << "consignment_in_stock"
                                          << QStringList{"consignor=Acme Consignors", "product=Handwoven Basket"}
                                          << "Handwoven Basket" << 50.0;
    QTest::newRow("morning bake") << "bakery_yield_markdown" << QStringList{"product=Artisan Sourdough Loaf"}
                                  << "Artisan Sourdough Loaf" << 58.0;
    QTest::newRow("produce weighed in") << "outgrower_produce"
                                        << QStringList{"farmer=Jane Wambui", "commodity=Maize Grain"}
                                        << "Maize Grain" << 96.0;
}

void TestInventoryDeskPages::pageShowsNewStock()
{
    QFETCH(QString, desk);
    QFETCH(QStringList, form);
    QFETCH(QString, product);
    QFETCH(double, stock);
    FreshVault<VaultDatabase> fresh;
    // open() hands back a text that is empty on success.
    QVERIFY(fresh.open().isEmpty());
    VaultDatabase *vault = fresh.get();
    InventoryItem tent;
    tent.id = QStringLiteral("p-tent");
    tent.tenant_id = vault->currentTenantId();
    tent.name = QStringLiteral("Party Tent 6x9");
    tent.unit_price = 4000;
    tent.stock_qty = 10;
    // The tent is saved before the page is built, so the page starts out listing 10 and any later
    // change comes from the desk.
    QVERIFY(vault->saveInventoryItem(tent, false));

    InventoryPage page(vault);
    page.resize(1280, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    DeskAnswers answers;
    // The dialog is a child of the page, yet both live on the stack. It is declared after the page
    // so that it is destroyed first; in the other order the page would delete a stack object. The
    // answers come before the dialog for the same reason, since it holds their address.
    DeskDialog dialog(&page, vault, *declaredDesk(desk), &answers);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    fillForm(&dialog, form);
    const DeskReply reply = dialog.submit();
    // A refused save shows the desk's own title and message in the test log.
    QVERIFY2(reply.ok, qPrintable(reply.title + QStringLiteral(": ") + reply.message));
    // Nothing between the submit and this line refreshes the page or waits, so the page must have
    // taken up the change during the submit.
    QCOMPARE(listedStock(page, product), stock);
}

QTEST_MAIN(TestInventoryDeskPages)
#include "tst_inventorydeskpages.moc"
