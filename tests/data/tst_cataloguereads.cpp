// The catalogue as readers share it: one read-only snapshot that a write
// updates row by row (never a half-written or rolled-back row), that another
// connection's change makes read afresh, a search over names, SKUs and
// barcodes, and a barcode lookup that knows variants.
#include "FreshVault.h"
#include "SqliteProbe.h"

#include "data/VaultDatabase.h"
#include "records/CartLine.h"
#include "records/Documents.h"
#include "data/tables/CatalogueSnapshot.h"

#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::SqliteProbe;

namespace {

const QString kTenant = QString::fromLatin1(kDefaultTenantId);

InventoryItem product(const QString &id, const QString &name, const QString &sku, const QString &barcode,
                      double stock)
{
    InventoryItem p;
    p.id = id;
    p.tenant_id = kTenant;
    p.name = name;
    p.sku = sku;
    p.barcode = barcode;
    p.unit_price = 100;
    p.stock_qty = stock;
    return p;
}

const InventoryItem *rowOf(const CatalogueSnapshot &snap, const QString &id)
{
    const auto it = snap.byId.constFind(id);
    return it == snap.byId.constEnd() ? nullptr : &snap.rows[*it];
}

QStringList namesOf(const std::vector<InventoryItem> &items)
{
    QStringList names;
    for (const InventoryItem &i : items)
        names << i.name;
    return names;
}

} // namespace

class TestCatalogueReads : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void writesUpdateTheSnapshotRowByRow();
    void rolledBackWriteLeavesTheSnapshot();
    void anotherConnectionsChangeIsReadAfresh();
    void search_data();
    void search();
    void barcode_data();
    void barcode();

private:
    FreshVault<VaultDatabase> *m_fresh = nullptr;
    VaultDatabase &v() { return **m_fresh; }
};

void TestCatalogueReads::init()
{
    m_fresh = new FreshVault<VaultDatabase>;
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    InventoryItem shirt = product("shirt", "Cotton Shirt", "SH-01", "6001000000011", 7);
    ProductVariant s, m;
    s.id = QStringLiteral("S");
    s.name = QStringLiteral("Small");
    s.barcode = QStringLiteral("6001000000028");
    s.stock_qty = 3;
    m.id = QStringLiteral("M");
    m.name = QStringLiteral("Medium");
    m.stock_qty = 4;
    shirt.variants = {s, m};
    for (const InventoryItem &p : {product("soda", "Soda 500ml", "SD-500", "6001000000035", 24),
                                   product("bread", "Brown Bread", "BR-1", "6001000000042", 10), shirt})
        QVERIFY(v().saveInventoryItem(p, false));
}

void TestCatalogueReads::cleanup()
{
    delete m_fresh;
    m_fresh = nullptr;
}

void TestCatalogueReads::writesUpdateTheSnapshotRowByRow()
{
    const auto before = v().catalogueSnapshot(kTenant);
    QCOMPARE(before->rows.size(), std::size_t(3));
    QCOMPARE(v().catalogueSnapshot(kTenant), before); // shared, not copied, while nothing changes

    FinancialDocument sale;
    sale.tenant_id = kTenant;
    sale.payment_method = QStringLiteral("Cash");
    CartLine soda;
    soda.item = *rowOf(*before, "soda");
    soda.qty = 4;
    CartLine small;
    small.item = *rowOf(*before, "shirt");
    small.variant_id = QStringLiteral("S");
    small.qty = 1;
    QVERIFY(v().postTillSale(sale, {soda, small}));

    const auto after = v().catalogueSnapshot(kTenant);
    QVERIFY(after != before);
    QCOMPARE(rowOf(*after, "soda")->stock_qty, 20.0);
    QCOMPARE(rowOf(*after, "shirt")->stock_qty, 6.0);
    QCOMPARE(rowOf(*after, "shirt")->variants[0].stock_qty, 2.0);
    QCOMPARE(rowOf(*after, "bread")->stock_qty, 10.0);
    // A reader still holding the old snapshot sees it as it was.
    QCOMPARE(rowOf(*before, "soda")->stock_qty, 24.0);

    // A rename moves the row to its place by name.
    InventoryItem renamed = *rowOf(*after, "soda");
    renamed.name = QStringLiteral("Aerated Soda 500ml");
    QVERIFY(v().saveInventoryItem(renamed, false));
    QCOMPARE(namesOf(v().catalogueSnapshot(kTenant)->rows),
             (QStringList{"Aerated Soda 500ml", "Brown Bread", "Cotton Shirt"}));
    QCOMPARE(namesOf(v().listInventoryItems(kTenant, false)),
             (QStringList{"Aerated Soda 500ml", "Brown Bread", "Cotton Shirt"}));
}

void TestCatalogueReads::rolledBackWriteLeavesTheSnapshot()
{
    const auto before = v().catalogueSnapshot(kTenant);
    FinancialDocument first;
    first.tenant_id = kTenant;
    first.payment_method = QStringLiteral("Cash");
    CartLine soda;
    soda.item = *rowOf(*before, "soda");
    soda.qty = 1;
    QVERIFY(v().postTillSale(first, {soda}));
    // The same id again: the document insert fails after the stock moved.
    FinancialDocument again = first;
    again.doc_number.clear();
    soda.qty = 5;
    QVERIFY(!v().postTillSale(again, {soda}));
    QCOMPARE(rowOf(*v().catalogueSnapshot(kTenant), "soda")->stock_qty, 23.0);
}

void TestCatalogueReads::anotherConnectionsChangeIsReadAfresh()
{
    QCOMPARE(rowOf(*v().catalogueSnapshot(kTenant), "bread")->stock_qty, 10.0);
    {
        SqliteProbe probe(v().databasePath());
        QVERIFY(probe.exec("UPDATE inventory_items SET stock_qty = 99 WHERE id = 'bread';"));
    }
    QCOMPARE(rowOf(*v().catalogueSnapshot(kTenant), "bread")->stock_qty, 99.0);
}

void TestCatalogueReads::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("names");
    QTest::addRow("a word of a name, any case") << "BREAD" << 0 << QStringList{"Brown Bread"};
    QTest::addRow("every word must match") << "cotton shirt" << 0 << QStringList{"Cotton Shirt"};
    QTest::addRow("words in any order") << "shirt cot" << 0 << QStringList{"Cotton Shirt"};
    QTest::addRow("a SKU") << "sd-500" << 0 << QStringList{"Soda 500ml"};
    QTest::addRow("a barcode's digits") << "000000042" << 0 << QStringList{"Brown Bread"};
    QTest::addRow("limited, in catalogue order") << "6001" << 2 << QStringList{"Brown Bread", "Cotton Shirt"};
    QTest::addRow("nothing") << "kettle" << 0 << QStringList{};
}

void TestCatalogueReads::search()
{
    QFETCH(QString, text);
    QFETCH(int, limit);
    QFETCH(QStringList, names);
    QCOMPARE(namesOf(v().searchInventoryItems(kTenant, text, false, limit)), names);
}

void TestCatalogueReads::barcode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("variant");
    QTest::addRow("a product's own") << "6001000000035"
                                     << "soda"
                                     << "";
    QTest::addRow("with blanks around") << " 6001000000042 "
                                        << "bread"
                                        << "";
    QTest::addRow("a variant's") << "6001000000028"
                                 << "shirt"
                                 << "S";
    QTest::addRow("unknown") << "6001000000999"
                             << ""
                             << "";
}

void TestCatalogueReads::barcode()
{
    QFETCH(QString, code);
    QFETCH(QString, product);
    QFETCH(QString, variant);
    InventoryItem found;
    QString variantId;
    QCOMPARE(v().findInventoryItemByBarcode(kTenant, code, &found, &variantId), !product.isEmpty());
    QCOMPARE(found.id, product);
    QCOMPARE(variantId, variant);
}

QTEST_GUILESS_MAIN(TestCatalogueReads)
#include "tst_cataloguereads.moc"
