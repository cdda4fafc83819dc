// The catalogue as readers share it: one read-only snapshot that a write
// updates row by row (never a half-written or rolled-back row), that another
// connection's change makes read afresh, a reading ahead on a worker that is
// taken only while no product changed since it began, a search over names,
// SKUs and barcodes, and a barcode lookup that knows variants.
#include "CatalogueReads.h"
#include "FreshVault.h"
#include "SqliteProbe.h"

#include "data/VaultDatabase.h"
#include "data/stock/CatalogueImportJob.h"
#include "records/CartLine.h"
#include "records/Documents.h"
#include "data/tables/CatalogueSnapshot.h"
#include "vault/StatementObserver.h"

#include <QSemaphore>
#include <QTest>

using namespace solvanta;
using solvanta::test::countCatalogueReads;
using solvanta::test::FreshVault;
using solvanta::test::g_catalogueReadsElsewhere;
using solvanta::test::g_catalogueReadsHere;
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

const CatalogueItem *rowOf(const CatalogueSnapshot &snap, const QString &id)
{
    const auto it = snap.byId.constFind(id);
    return it == snap.byId.constEnd() ? nullptr : &snap.rows[*it];
}

// A listed product as a cart line or an editor takes it: read whole by id.
InventoryItem wholeOf(VaultDatabase &vault, const CatalogueItem *listed)
{
    InventoryItem whole;
    if (listed) vault.inventoryItemById(kTenant, listed->id, &whole);
    return whole;
}

template <class Rows> QStringList namesOf(const Rows &items)
{
    QStringList names;
    for (const auto &i : items)
        names << i.name;
    return names;
}

// A cash sale of `qty` of one product, as the till posts it.
bool sellCash(VaultDatabase &v, const InventoryItem &item, double qty, FinancialDocument *posted = nullptr)
{
    FinancialDocument sale;
    sale.tenant_id = kTenant;
    sale.payment_method = QStringLiteral("Cash");
    CartLine line;
    line.item = item;
    line.qty = qty;
    const bool ok = v.postTillSale(sale, {line});
    if (posted) *posted = sale;
    return ok;
}

enum class Meanwhile { Nothing, Renamed, Added, Sold, ChangedElsewhere, OtherBusiness };

} // namespace

Q_DECLARE_METATYPE(Meanwhile)

class TestCatalogueReads : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setStatementObserverForTests(countCatalogueReads); }
    void cleanupTestCase() { setStatementObserverForTests({}); }
    void init();
    void cleanup();

    void writesUpdateTheSnapshotRowByRow();
    void rolledBackWriteLeavesTheSnapshot();
    void anotherConnectionsChangeIsReadAfresh();
    void aSaleKeepsTheCopyInStepUnlessAnotherWroteFirst_data();
    void aSaleKeepsTheCopyInStepUnlessAnotherWroteFirst();
    void readAheadIsTakenWhileNoProductChanged_data();
    void readAheadIsTakenWhileNoProductChanged();
    void readAheadIsNotTakenAcrossAReopen();
    void anImportAfterAReadingNotTakenReadsAheadAgain_data();
    void anImportAfterAReadingNotTakenReadsAheadAgain();
    void aLargeListReadAheadKeepsTheTablesOrder_data();
    void aLargeListReadAheadKeepsTheTablesOrder();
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
    soda.item = wholeOf(v(), rowOf(*before, "soda"));
    soda.qty = 4;
    CartLine small;
    small.item = wholeOf(v(), rowOf(*before, "shirt"));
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
    InventoryItem renamed = wholeOf(v(), rowOf(*after, "soda"));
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
    QVERIFY(sellCash(v(), wholeOf(v(), rowOf(*before, "soda")), 1, &first));
    // The same id again: the document insert fails after the stock moved.
    FinancialDocument again = first;
    again.doc_number.clear();
    CartLine soda;
    soda.item = wholeOf(v(), rowOf(*before, "soda"));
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

void TestCatalogueReads::aSaleKeepsTheCopyInStepUnlessAnotherWroteFirst_data()
{
    QTest::addColumn<bool>("changedElsewhere");
    QTest::addColumn<double>("breadStock");
    QTest::addRow("only the sale wrote") << false << 10.0;
    QTest::addRow("another connection wrote before the sale") << true << 99.0;
}

// A sale brings the kept copy in step by itself, without reading the
// catalogue again, only when its rows are all that changed since the copy
// was taken: a change another connection committed before the sale began
// makes the next read a fresh one, which shows both.
void TestCatalogueReads::aSaleKeepsTheCopyInStepUnlessAnotherWroteFirst()
{
    QFETCH(bool, changedElsewhere);
    QFETCH(double, breadStock);
    const auto before = v().catalogueSnapshot(kTenant);
    if (changedElsewhere) {
        SqliteProbe probe(v().databasePath());
        QVERIFY(probe.exec("UPDATE inventory_items SET stock_qty = 99 WHERE id = 'bread';"));
    }
    QVERIFY(sellCash(v(), wholeOf(v(), rowOf(*before, "soda")), 3));
    g_catalogueReadsHere = 0;
    const auto after = v().catalogueSnapshot(kTenant);
    QCOMPARE(g_catalogueReadsHere > 0, changedElsewhere);
    QCOMPARE(rowOf(*after, "soda")->stock_qty, 21.0);
    QCOMPARE(rowOf(*after, "bread")->stock_qty, breadStock);
    // Read again, the copy is the same.
    g_catalogueReadsHere = 0;
    QCOMPARE(v().catalogueSnapshot(kTenant), after);
    QCOMPARE(g_catalogueReadsHere.load(), 0);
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

void TestCatalogueReads::readAheadIsTakenWhileNoProductChanged_data()
{
    QTest::addColumn<Meanwhile>("meanwhile");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<double>("sodaStock");
    const QStringList three{"Brown Bread", "Cotton Shirt", "Soda 500ml"};
    QTest::newRow("nothing changed") << Meanwhile::Nothing << three << 24.0;
    QTest::newRow("a product renamed") << Meanwhile::Renamed
                                       << QStringList{"Brown Bread", "Cotton Shirt", "Fizzy Soda 500ml"} << 24.0;
    QTest::newRow("a product added") << Meanwhile::Added
                                     << QStringList{"Brown Bread", "Cotton Shirt", "Maize Flour 2kg", "Soda 500ml"}
                                     << 24.0;
    QTest::newRow("a sale moved stock") << Meanwhile::Sold << three << 20.0;
    QTest::newRow("another connection changed a product")
        << Meanwhile::ChangedElsewhere << QStringList{"Cotton Shirt", "Soda 500ml", "Wholemeal Bread"} << 24.0;
    QTest::newRow("read for another business") << Meanwhile::OtherBusiness << three << 24.0;
}

// The reading ends on its worker; then something may change before the
// catalogue is next asked for. Only a reading of the same business with no
// product changed since it began is taken; otherwise the catalogue is read
// afresh and shows the change.
void TestCatalogueReads::readAheadIsTakenWhileNoProductChanged()
{
    QFETCH(Meanwhile, meanwhile);
    QFETCH(QStringList, names);
    QFETCH(double, sodaStock);
    g_catalogueReadsHere = 0;
    g_catalogueReadsElsewhere = 0;
    QSemaphore ended;
    const QString readFor = meanwhile == Meanwhile::OtherBusiness ? QStringLiteral("another-business") : kTenant;
    QVERIFY(v().readCatalogueAhead(readFor, [&ended]() { ended.release(); }));
    QVERIFY(ended.tryAcquire(1, 60000));
    QVERIFY2(g_catalogueReadsElsewhere > 0, "the reading did not run on a worker");
    QCOMPARE(g_catalogueReadsHere.load(), 0);

    switch (meanwhile) {
    case Meanwhile::Nothing:
    case Meanwhile::OtherBusiness:
        break;
    case Meanwhile::Renamed: {
        InventoryItem soda = product("soda", "Fizzy Soda 500ml", "SD-500", "6001000000035", 24);
        QVERIFY(v().saveInventoryItemKeepingStock(soda, false));
        break;
    }
    case Meanwhile::Added:
        QVERIFY(v().saveInventoryItem(product("flour", "Maize Flour 2kg", "MF-2", "6001000000059", 5), false));
        break;
    case Meanwhile::Sold:
        QVERIFY(sellCash(v(), product("soda", "Soda 500ml", "SD-500", "6001000000035", 24), 4));
        break;
    case Meanwhile::ChangedElsewhere: {
        SqliteProbe probe(v().databasePath());
        QVERIFY(probe.exec("UPDATE inventory_items SET name = 'Wholemeal Bread' WHERE id = 'bread';"));
        break;
    }
    }

    const auto snap = v().catalogueSnapshot(kTenant);
    QCOMPARE(namesOf(snap->rows), names);
    QCOMPARE(rowOf(*snap, "soda")->stock_qty, sodaStock);
    // Taken whole: every row found by id, by its search text and by barcode.
    QCOMPARE(snap->searchText.size(), snap->rows.size());
    QCOMPARE(std::size_t(snap->byId.size()), snap->rows.size());
    QCOMPARE(snap->rows[snap->byBarcode.value(QStringLiteral("6001000000028")).row].id, QStringLiteral("shirt"));
    QCOMPARE(g_catalogueReadsHere > 0, meanwhile != Meanwhile::Nothing);
    // The kept copy is current now: there is nothing to read ahead.
    QVERIFY(!v().readCatalogueAhead(kTenant, {}));
    QCOMPARE(v().catalogueSnapshot(kTenant), snap);
}

// The vault closed, changed behind its back and opened again while its
// reading ahead may still run: the reading is not taken for the new session.
void TestCatalogueReads::readAheadIsNotTakenAcrossAReopen()
{
    const QString file = v().databasePath();
    QVERIFY(v().readCatalogueAhead(kTenant, {}));
    v().close();
    {
        SqliteProbe probe(file);
        QVERIFY(probe.isOpen());
        QVERIFY(probe.exec("UPDATE inventory_items SET name = 'Wholemeal Bread' WHERE id = 'bread';"));
    }
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    QCOMPARE(namesOf(v().catalogueSnapshot(kTenant)->rows),
             (QStringList{"Cotton Shirt", "Soda 500ml", "Wholemeal Bread"}));
    // A reading still under way when the vault object goes is stopped and waited for.
    {
        SqliteProbe probe(file);
        QVERIFY(probe.exec("UPDATE inventory_items SET name = 'Rye Bread' WHERE id = 'bread';"));
    }
    QVERIFY(v().readCatalogueAhead(kTenant, {}));
    m_fresh->recreate();
}

void TestCatalogueReads::anImportAfterAReadingNotTakenReadsAheadAgain_data()
{
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("imported") << false << QStringList{"Brown Bread", "Cotton Shirt", "Maize Flour 2kg", "Soda 500ml"};
    QTest::newRow("cancelled") << true << QStringList{"Brown Bread", "Cotton Shirt", "Soda 500ml"};
}

// A reading ahead that ended and that no page took, then an import beside
// the till (imported, or cancelled before it wrote): once the import has
// ended the catalogue has been read ahead again, and the window takes the
// copy without reading the table itself.
void TestCatalogueReads::anImportAfterAReadingNotTakenReadsAheadAgain()
{
    QFETCH(bool, cancelled);
    QFETCH(QStringList, names);
    QSemaphore ended;
    QVERIFY(v().readCatalogueAhead(kTenant, [&ended]() { ended.release(); }));
    QVERIFY(ended.tryAcquire(1, 60000));
    auto job = std::make_shared<CatalogueImportJob>();
    job->tenantId = kTenant;
    job->fileName = QStringLiteral("list.csv");
    job->total = 1;
    job->rows = [](const CatalogueBatchTake &take, QString *) {
        CatalogueImportRow flour;
        flour.item.sku = QStringLiteral("MF-2");
        flour.item.name = QStringLiteral("Maize Flour 2kg");
        flour.item.unit_price = 120;
        flour.fields = ImportItemField::Sku | ImportItemField::Name | ImportItemField::Price;
        std::vector<CatalogueImportRow> batch{flour};
        return take(batch);
    };
    job->stop = cancelled;
    auto done = std::make_shared<bool>(false);
    QVERIFY(v().importInventoryStreamLater(job, [done] { *done = true; }));
    QVERIFY(QTest::qWaitFor([&] { return *done; }, 60000));
    QVERIFY2(job->imported == !cancelled, qPrintable(job->error));
    g_catalogueReadsHere = 0;
    const auto snap = v().catalogueSnapshot(kTenant);
    QCOMPARE(namesOf(snap->rows), names);
    QCOMPARE(std::size_t(snap->byId.size()), snap->rows.size());
    QCOMPARE(g_catalogueReadsHere.load(), 0);
}

// A list large enough to be read ahead in two halves at once is taken as one
// reading would give it: in name order, products of one name (many of them
// where the halves meet) in the order they were added, each found by id, by
// its search text and by barcode. A list whose sort outgrows SQLite's memory
// for it (long rows) is sorted through a file in runs that are then merged:
// products of one name keep their order across the runs too.
void TestCatalogueReads::aLargeListReadAheadKeepsTheTablesOrder_data()
{
    QTest::addColumn<int>("products");
    QTest::addColumn<int>("batchLength"); // of each product's batch number
    QTest::newRow("2,400 products") << 2400 << 0;
    QTest::newRow("40,000 long rows, sorted in runs") << 40000 << 400;
}

void TestCatalogueReads::aLargeListReadAheadKeepsTheTablesOrder()
{
    QFETCH(int, products);
    QFETCH(int, batchLength);
    // Names out of order; a block of one name across the middle, pairs of one name elsewhere.
    struct Added {
        QString id, name;
    };
    std::vector<Added> added;
    QStringList values;
    const auto insert = [this, &values]() {
        SqliteProbe probe(v().databasePath());
        QString error;
        const bool ok = probe.exec(QStringLiteral("INSERT INTO inventory_items (id, tenant_id, name, sku, barcode, "
                                                  "batch_number, updated_at) VALUES ") +
                                       values.join(u',') + u';',
                                   &error);
        values.clear();
        return ok ? QString() : error;
    };
    for (int i = 0; i < products; ++i) {
        const int key = int((qint64(i) * 7919) % products);
        const QString name = key >= products * 11 / 24 && key < products * 14 / 24
                                 ? QStringLiteral("Maize Meal 2kg")
                                 : QStringLiteral("Item %1").arg(key / 2, 5, 10, QLatin1Char('0'));
        const QString id = QStringLiteral("p%1").arg(i, 5, 10, QLatin1Char('0'));
        added.push_back({id, name});
        const QString batch = batchLength ? QString(batchLength, QLatin1Char('B')) + QString::number(i) : QString();
        values << QStringLiteral("('%1', '%2', '%3', 'SKU-%1', '7%4', '%5', '2026-01-01T00:00:00.000Z')")
                      .arg(id, kTenant, name)
                      .arg(i, 12, 10, QLatin1Char('0'))
                      .arg(batch);
        if (values.size() == 2000) {
            const QString error = insert();
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }
    }
    if (!values.isEmpty()) {
        const QString error = insert();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    // What the table gives: name order (UTF-8 bytes), one name in the order added; the three of init() too.
    for (const auto &[id, name] : {std::pair{"bread", "Brown Bread"}, std::pair{"shirt", "Cotton Shirt"},
                                   std::pair{"soda", "Soda 500ml"}})
        added.insert(added.begin(), {QString::fromLatin1(id), QString::fromLatin1(name)});
    std::stable_sort(added.begin(), added.end(),
                     [](const Added &a, const Added &b) { return a.name.toUtf8() < b.name.toUtf8(); });

    g_catalogueReadsHere = 0;
    QSemaphore ended;
    QVERIFY(v().readCatalogueAhead(kTenant, [&ended]() { ended.release(); }));
    QVERIFY(ended.tryAcquire(1, 60000));
    const auto snap = v().catalogueSnapshot(kTenant);
    QCOMPARE(g_catalogueReadsHere.load(), 0); // the reading was taken
    QStringList ids, expected;
    for (const CatalogueItem &row : snap->rows)
        ids << row.id;
    for (const Added &a : added)
        expected << a.id;
    QCOMPARE(ids, expected);
    QCOMPARE(snap->searchText.size(), snap->rows.size());
    QCOMPARE(std::size_t(snap->byId.size()), snap->rows.size());
    for (const QString &id : {QStringLiteral("p00000"), QStringLiteral("p01234"),
                              QStringLiteral("p%1").arg(products - 1, 5, 10, QLatin1Char('0')), QStringLiteral("soda")}) {
        const CatalogueItem *row = rowOf(*snap, id);
        QVERIFY2(row, qPrintable(id));
        if (id.startsWith(u'p') && batchLength)
            QCOMPARE(row->batch_number, QString(batchLength, QLatin1Char('B')) + QString::number(id.mid(1).toInt()));
        QCOMPARE(snap->searchText[snap->byId.value(id)].text(), (row->name + u'\n' + row->sku + u'\n' + row->barcode).toLower());
        if (!row->barcode.isEmpty()) QCOMPARE(snap->rows[snap->byBarcode.value(row->barcode).row].id, id);
    }
}

QTEST_GUILESS_MAIN(TestCatalogueReads)
#include "tst_cataloguereads.moc"
