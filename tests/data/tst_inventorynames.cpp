// The inventory owner's lookup by id or name, inside and outside an open
// write scope: a product written, renamed or moved earlier in the scope is
// seen as the scope left it, a scope that rolls back (whole, as a savepoint,
// or at a commit the disk refuses) leaves the index as it was, a row written
// past the owner is still seen, and names match trimmed and in any letter
// case, several products of one name in name order.
#include "FaultVfs.h"
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "data/tables/InventoryTable.h"
#include "data/tables/TableVersions.h"
#include "records/industry/BakeryKitchenYieldBatch.h"
#include "vault/WriteScope.h"

#include <QTest>

#include <sqlite3.h>

#include <memory>

using namespace solvanta;
using namespace solvanta::test;

namespace {

const QString kTenant = QString::fromLatin1(kDefaultTenantId);

InventoryItem product(const QString &id, const QString &name, double stock = 10)
{
    InventoryItem p;
    p.id = id;
    p.tenant_id = kTenant;
    p.name = name;
    p.unit_price = 100;
    p.stock_qty = stock;
    p.track_inventory = true;
    return p;
}

// The vault and an inventory owner of the test's own over it; the catalogue,
// in this order: "Rye Bread", "Brown Bread", two "Milk", "Bread", "bread".
struct Shop {
    FreshVault<VaultDatabase> fresh;
    std::unique_ptr<TableVersions> versions;
    std::unique_ptr<InventoryTable> table;

    bool open()
    {
        if (!fresh.open().isEmpty()) return false;
        versions = std::make_unique<TableVersions>(*fresh);
        table = std::make_unique<InventoryTable>(*fresh, *versions);
        WriteScope scope(*fresh);
        QString error;
        for (InventoryItem p : {product("rye", "Rye Bread"), product("brown", "Brown Bread"),
                                product("milk-a", "Milk"), product("milk-b", "Milk"), product("bread-up", "Bread"),
                                product("bread-low", "bread")})
            if (!table->upsert(scope, p, false, &error, stockmoves::typedCount())) return false;
        if (!scope.commit(&error)) return false;
        // The kept copy is taken, as any page's first read takes it.
        return table->snapshot(kTenant)->rows.size() == 6;
    }

    // A product written whole in the scope, under this id and name.
    bool write(WriteScope &scope, const QString &id, const QString &name)
    {
        InventoryItem p = product(id, name);
        QString error;
        return table->upsert(scope, p, false, &error, stockmoves::typedCount());
    }

    // What the scope does before the lookup.
    bool act(WriteScope &scope, const QString &action)
    {
        if (action == QLatin1String("add")) return write(scope, "fresh", "Fresh Loaf");
        if (action == QLatin1String("rename")) return write(scope, "rye", "Sourdough");
        if (action == QLatin1String("share a name")) return write(scope, "brown", "Milk");
        if (action == QLatin1String("share an older name")) return write(scope, "rye", "Milk");
        if (action == QLatin1String("move stock"))
            return table->moveStock(scope, kTenant, "milk-a", QString(), 5, InventoryTable::VariantRule::Required,
                                    stockmoves::typedCount()) ==
                   InventoryTable::Move::Moved;
        if (action == QLatin1String("add in a savepoint rolled back")) {
            WriteScope inner(*fresh);
            return inner.isNested() && write(inner, "fresh", "Fresh Loaf"); // left without commit
        }
        if (action == QLatin1String("rename, then add in a savepoint rolled back"))
            return act(scope, QStringLiteral("rename")) && act(scope, QStringLiteral("add in a savepoint rolled back"));
        if (action == QLatin1String("add in a savepoint kept")) {
            WriteScope inner(*fresh);
            return write(inner, "fresh", "Fresh Loaf") && inner.commit();
        }
        if (action == QLatin1String("rename past the owner")) {
            // A statement of another writer on the same connection.
            return sqlite3_exec(scope.connection(),
                                "UPDATE inventory_items SET name = 'Fresh Loaf' WHERE id = 'rye';", nullptr,
                                nullptr, nullptr) == SQLITE_OK;
        }
        return action.isEmpty();
    }
};

} // namespace

class TestInventoryNames : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { FaultVfs::install(); }

    void lookup_data();
    void lookup();
    void intakeMatchesWhatTheScopeWrote_data();
    void intakeMatchesWhatTheScopeWrote();
    void keptCopyStaysInNameOrder_data();
    void keptCopyStaysInNameOrder();
};

void TestInventoryNames::lookup_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("inScope");
    QTest::addColumn<QString>("end"); // commit, rollback or failed commit
    QTest::addColumn<QStringList>("after");

    const QStringList none;
    const QStringList fresh{"fresh"};
    const QStringList rye{"rye"};
    QTest::newRow("added in the scope, committed") << "add" << "" << " fresh LOAF" << fresh << "commit" << fresh;
    QTest::newRow("added in the scope, rolled back") << "add" << "" << "Fresh Loaf" << fresh << "rollback" << none;
    QTest::newRow("added, the commit refused by the disk")
        << "add" << "" << "Fresh Loaf" << fresh << "failed commit" << none;
    QTest::newRow("renamed: the new name") << "rename" << "" << "sourdough" << rye << "commit" << rye;
    QTest::newRow("renamed: the old name") << "rename" << "" << "Rye Bread" << none << "commit" << none;
    QTest::newRow("renamed and rolled back: the old name")
        << "rename" << "" << "rye bread" << none << "rollback" << rye;
    QTest::newRow("renamed and rolled back: the new name")
        << "rename" << "" << "Sourdough" << rye << "rollback" << none;
    QTest::newRow("renamed, the commit refused: the old name")
        << "rename" << "" << "Rye Bread" << none << "failed commit" << rye;
    QTest::newRow("trimmed, any letter case") << "" << "" << "  bROWN bread " << QStringList{"brown"} << "commit"
                                              << QStringList{"brown"};
    QTest::newRow("two of one name, in the order they came")
        << "" << "" << "MILK" << QStringList{"milk-a", "milk-b"} << "commit" << QStringList{"milk-a", "milk-b"};
    QTest::newRow("names apart by case only: byte order")
        << "" << "" << "bread" << QStringList{"bread-up", "bread-low"} << "commit"
        << QStringList{"bread-up", "bread-low"};
    QTest::newRow("by id and by another's name, in name order")
        << "" << "rye" << "Milk" << QStringList{"milk-a", "milk-b", "rye"} << "commit"
        << QStringList{"milk-a", "milk-b", "rye"};
    QTest::newRow("an id of no product") << "" << "gone" << "" << none << "commit" << none;
    QTest::newRow("renamed into a shared name")
        << "share a name" << "" << "Milk" << QStringList{"brown", "milk-a", "milk-b"} << "commit"
        << QStringList{"brown", "milk-a", "milk-b"};
    QTest::newRow("renamed into the name of ones added after it")
        << "share an older name" << "" << "milk" << QStringList{"rye", "milk-a", "milk-b"} << "commit"
        << QStringList{"rye", "milk-a", "milk-b"};
    QTest::newRow("stock moved in the scope") << "move stock" << "" << "milk" << QStringList{"milk-a", "milk-b"}
                                              << "commit" << QStringList{"milk-a", "milk-b"};
    QTest::newRow("added in a savepoint rolled back")
        << "add in a savepoint rolled back" << "" << "Fresh Loaf" << none << "commit" << none;
    QTest::newRow("renamed, then added in a savepoint rolled back")
        << "rename, then add in a savepoint rolled back" << "" << "Fresh Loaf" << none << "commit" << none;
    QTest::newRow("renamed, then a savepoint rolled back: the rename stands")
        << "rename, then add in a savepoint rolled back" << "" << "Sourdough" << rye << "commit" << rye;
    QTest::newRow("added in a savepoint kept") << "add in a savepoint kept" << "" << "Fresh Loaf" << fresh << "commit"
                                               << fresh;
    QTest::newRow("renamed past the owner") << "rename past the owner" << "" << "fresh loaf" << rye << "commit" << rye;
    QTest::newRow("renamed past the owner, rolled back")
        << "rename past the owner" << "" << "Rye Bread" << none << "rollback" << rye;
}

void TestInventoryNames::lookup()
{
    QFETCH(QString, action);
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(QStringList, inScope);
    QFETCH(QString, end);
    QFETCH(QStringList, after);
    Shop shop;
    QVERIFY(shop.open());
    {
        WriteScope scope(*shop.fresh);
        QVERIFY(scope.began());
        QVERIFY(shop.act(scope, action));
        QCOMPARE(shop.table->idsByIdOrName(kTenant, id, name), inScope);
        // Asked twice, the same: nothing of the first answer is kept as committed.
        QCOMPARE(shop.table->idsByIdOrName(kTenant, id, name), inScope);
        if (end == QLatin1String("commit")) {
            QString error;
            QVERIFY2(scope.commit(&error), qPrintable(error));
        } else if (end == QLatin1String("failed commit")) {
            FaultVfs &vfs = FaultVfs::install();
            vfs.arm(FaultVfs::Write, 1, SQLITE_IOERR_WRITE);
            const bool committed = scope.commit();
            vfs.disarm();
            QVERIFY(!committed);
        }
    }
    QCOMPARE(shop.table->idsByIdOrName(kTenant, id, name), after);
    // The next scope starts from what was committed too.
    {
        WriteScope scope(*shop.fresh);
        QVERIFY(scope.began());
        QCOMPARE(shop.table->idsByIdOrName(kTenant, id, name), after);
    }
    // And the kept copy agrees with the table.
    const auto snapshot = shop.table->snapshot(kTenant);
    for (const QString &found : std::as_const(after))
        QVERIFY2(snapshot->byId.contains(found), qPrintable(found));
    QCOMPARE(snapshot->byId.contains(QStringLiteral("fresh")), after.contains(QStringLiteral("fresh")));
}

void TestInventoryNames::intakeMatchesWhatTheScopeWrote_data()
{
    QTest::addColumn<QString>("baked");
    QTest::addColumn<bool>("intoRenamed");
    QTest::newRow("the new name") << "  SOURDOUGH " << true;
    QTest::newRow("the old name") << "Rye Bread" << false;
}

// A bake logged inside a scope that renamed a product before it: the intake's
// lookup sees the rename, and its stock lands on the product as the scope left it.
void TestInventoryNames::intakeMatchesWhatTheScopeWrote()
{
    QFETCH(QString, baked);
    QFETCH(bool, intoRenamed);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    QVERIFY(fresh->saveInventoryItem(product("rye", "Rye Bread", 4), false));
    QCOMPARE(fresh->catalogueSnapshot(kTenant)->rows.size(), std::size_t(1));
    BakeryKitchenYieldBatch batch;
    batch.product_name = baked;
    batch.expected_yield_units = 20;
    batch.actual_produced_units = 20;
    batch.unit_production_cost = 30;
    batch.regular_selling_price = 60;
    {
        WriteScope scope(*fresh);
        QVERIFY(scope.began());
        QVERIFY(fresh->saveInventoryItem(product("rye", "Sourdough", 4), false));
        QString error;
        QVERIFY2(fresh->logBakeryKitchenYieldBatch(kTenant, batch, &error), qPrintable(error));
        QVERIFY2(scope.commit(&error), qPrintable(error));
    }
    QCOMPARE(batch.item_id == QLatin1String("rye"), intoRenamed);
    const auto snapshot = fresh->catalogueSnapshot(kTenant);
    QCOMPARE(snapshot->rows.size(), std::size_t(intoRenamed ? 1 : 2));
    const CatalogueItem &renamed = snapshot->rows[snapshot->byId.value(QStringLiteral("rye"))];
    QCOMPARE(renamed.name, QStringLiteral("Sourdough"));
    QCOMPARE(renamed.stock_qty, intoRenamed ? 24.0 : 4.0);
    // The bake never changes the price the catalogue gives.
    QCOMPARE(renamed.unit_price, 100.0);
    if (!intoRenamed) {
        const CatalogueItem &made = snapshot->rows[snapshot->byId.value(batch.item_id)];
        QCOMPARE(made.name, QStringLiteral("Rye Bread"));
        QCOMPARE(made.stock_qty, 20.0);
    }
}

void TestInventoryNames::keptCopyStaysInNameOrder_data()
{
    // Products written in one scope: "id=name" pairs.
    QTest::addColumn<QStringList>("written");
    QTest::newRow("new in the middle") << QStringList{"oat=Oat Loaf"};
    QTest::newRow("new first and last") << QStringList{"aaa=Aaron's Buns", "zzz=zucchini bread"};
    QTest::newRow("renamed to the front") << QStringList{"rye=Apple Pie"};
    QTest::newRow("renamed to the back") << QStringList{"brown=~ Tray"};
    QTest::newRow("renamed into a shared name") << QStringList{"rye=Milk"};
    QTest::newRow("renamed into the name of one added later") << QStringList{"milk-b=Brown Bread"};
    QTest::newRow("two new of one name") << QStringList{"m2=Milk", "m1=Milk"};
    QTest::newRow("renamed and new of one name") << QStringList{"new=Bread", "bread-low=Bread"};
    QTest::newRow("two swapping names") << QStringList{"rye=Brown Bread", "brown=Rye Bread"};
}

// The kept copy, brought up to date write by write, holds the rows in the
// order a fresh read of the table gives, with every index pointing right.
void TestInventoryNames::keptCopyStaysInNameOrder()
{
    QFETCH(QStringList, written);
    Shop shop;
    QVERIFY(shop.open());
    {
        WriteScope scope(*shop.fresh);
        QString error;
        for (const QString &pair : std::as_const(written))
            QVERIFY2(shop.write(scope, pair.section(u'=', 0, 0), pair.section(u'=', 1)), qPrintable(pair));
        QVERIFY2(scope.commit(&error), qPrintable(error));
    }
    const auto kept = shop.table->snapshot(kTenant);
    TableVersions versions(*shop.fresh);
    InventoryTable reader(*shop.fresh, versions);
    const auto read = reader.snapshot(kTenant);
    QVERIFY(kept != read);
    QStringList keptIds, readIds;
    for (const CatalogueItem &p : kept->rows)
        keptIds << p.id + u'=' + p.name;
    for (const CatalogueItem &p : read->rows)
        readIds << p.id + u'=' + p.name;
    QCOMPARE(keptIds, readIds);
    QCOMPARE(kept->byId, read->byId);
    QCOMPARE(kept->searchText, read->searchText);
    QCOMPARE(kept->byBarcode.keys(), read->byBarcode.keys());
}

QTEST_GUILESS_MAIN(TestInventoryNames)
#include "tst_inventorynames.moc"
