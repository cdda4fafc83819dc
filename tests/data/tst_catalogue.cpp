/*
 * Exercises the catalogue side of VaultDatabase (categories, products, variants, stock and bin
 * labels) along with scale barcode parsing and pick ordering. Tests that store data save through
 * the vault, then check the result by listing it again, by reading the same database file over a
 * second connection, or by looking at the outbox and the vaultCommitted signal. The bool passed to
 * the save and delete calls decides whether an outbox entry is queued, so tests pass false where
 * the outbox is not their subject. Data-driven tests take their rows from the slot of the same
 * name ending in _data. Qt Test calls init() before each test and each data row, so tests share no
 * stored data and may run in any order.
 */
#include "FreshVault.h"
#include "RawVaultFile.h"

#include "data/VaultDatabase.h"
#include "data/ports/CataloguePort.h"
#include "data/stock/Catalogue.h"
#include "vault/BusinessScope.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::RawVaultFile;

namespace {

// Default business for makeItem and fixed business for makeCategory; a test about another business
// has to set tenant_id itself.
const QString kTenant = QString::fromLatin1(kDefaultTenantId);

// Assigns the id up front, so a test can look the product up with byId after saving. The id is
// required: saveInventoryItem refuses a product without one.
InventoryItem makeItem(const QString &name, double stock = 0, double price = 100,
                       const QString &tenant = kTenant)
{
    InventoryItem item;
    item.id = VaultCore::newUuid();
    item.tenant_id = tenant;
    item.name = name;
    item.stock_qty = stock;
    item.unit_price = price;
    return item;
}

// Leaves the id empty unless one is given, in which case the vault supplies it on save.
ProductVariant makeVariant(const QString &name, double stock, double price, const QString &id = QString())
{
    ProductVariant v;
    v.id = id;
    v.name = name;
    v.stock_qty = stock;
    v.unit_price = price;
    return v;
}

// An empty parent makes a top-level category.
InventoryCategory makeCategory(const QString &id, const QString &name, const QString &parent = QString())
{
    InventoryCategory c;
    c.id = id;
    c.tenant_id = kTenant;
    c.name = name;
    c.parent_id = parent;
    return c;
}

// One chain, Drinks > Sodas > Diet. Three levels are needed to tell a direct child from a
// grandchild, and parents come before their children so that the list can be saved in order.
std::vector<InventoryCategory> drinksTree()
{
    return {makeCategory("drinks", "Drinks"), makeCategory("sodas", "Sodas", "drinks"),
            makeCategory("diet", "Diet", "sodas")};
}

// Returns null when no item has the id. The pointer refers into the vector passed in, so with a
// list returned straight from listInventoryItems it is valid only until the end of that full
// expression: read the field or copy the item there, and don't keep the pointer.
const InventoryItem *byId(const std::vector<InventoryItem> &items, const QString &id)
{
    const auto it =
        std::find_if(items.begin(), items.end(), [&](const InventoryItem &i) { return i.id == id; });
    return it == items.end() ? nullptr : &*it;
}

} // namespace

// Qt Test runs the private slots as tests, except init, cleanup and the _data slots, so a new test
// has to be declared among them to run at all.
class TestCatalogue : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void categoryNeverItsOwnParent();
    void categoryFilter_data();
    void categoryFilter();
    void categoryLabel_data();
    void categoryLabel();
    void categoryDeleteReparentsAndUncategorises();
    void categoryDeleteBlankAndUnknown();
    void categoryOfAnotherBusinessNotOverwritten();

    void variantRollUp();
    void variantIdsGivenOnSave();
    void storedJsonReadLeniently_data();
    void storedJsonReadLeniently();
    void listOrderAndActiveOnly();
    void listSeesChangesMadeBehindItsBack();
    void binLocationTrimmedAndKept();
    void unreadableBinMapNotOverwritten();
    void lowStock_data();
    void lowStock();
    void deactivate();
    void updatedAtStamp();
    void outboxPayload();
    void productOfAnotherBusinessNotOverwritten();

    void scaleBarcode_data();
    void scaleBarcode();
    void pickOrder();

private:
    // Owns the vault of the current test; pointers from vault() die with it in cleanup().
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    VaultDatabase *vault() { return m_fresh->get(); }
    // Path of the database file the open vault is using, so that a test can read or change rows
    // without going through VaultDatabase.
    QString dbPath() { return m_fresh->path(QString::fromLatin1(kVaultDatabaseFileName)); }
};

// A failed check here makes Qt Test skip the test body, so tests can use vault() without checking
// that it opened.
void TestCatalogue::init()
{
    m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    // Freezes the vault's clock; updatedAtStamp expects exactly this moment in the stored text.
    vault()->setFixedNow(QDateTime(QDate(2026, 3, 15), QTime(9, 30), Qt::UTC));
}

void TestCatalogue::cleanup()
{
    m_fresh.reset();
}

// A category naming itself as parent is still saved, but without the parent. Both the stored
// column and the queued payload must agree on that.
void TestCatalogue::categoryNeverItsOwnParent()
{
    QVERIFY(vault()->saveInventoryCategory(makeCategory("loop", "Loop", "loop"), true));
    RawVaultFile raw(dbPath());
    QCOMPARE(raw.value("SELECT parent_id FROM inventory_categories WHERE id = 'loop';"), QString());
    // The vault is new and has had one save, so back() is the entry for that save.
    const QJsonObject payload =
        QJsonDocument::fromJson(vault()->listOutbox(kTenant, true).back().payload.toUtf8()).object();
    QVERIFY(payload.value("parent_id").isNull());
    QCOMPARE(payload.value("name").toString(), QString("Loop"));
    // makeCategory sets no colour, so this value can only come from a default.
    QCOMPARE(payload.value("color").toString(), QString("#4F46E5"));
}

void TestCatalogue::categoryFilter_data()
{
    QTest::addColumn<QString>("productCategory");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("matches");
    QTest::addRow("own products") << "drinks"
                                  << "drinks" << true;
    QTest::addRow("direct subcategory") << "sodas"
                                        << "drinks" << true;
    // The filter looks at the product's category and its direct parent only. The parent of diet is
    // sodas, so a filter on drinks does not reach it.
    QTest::addRow("not two levels down") << "diet"
                                         << "drinks" << false;
    QTest::addRow("subcategory filter") << "diet"
                                        << "sodas" << true;
    // A filter of nothing but spaces counts as no filter and lets even a product without a
    // category through.
    QTest::addRow("blank filter matches uncategorised") << ""
                                                        << "   " << true;
    QTest::addRow("filter never matches uncategorised") << ""
                                                        << "drinks" << false;
    // A category id that is not in the tree has no known parent, so it can match only a filter on
    // the same id.
    QTest::addRow("unknown category") << "ghost"
                                      << "drinks" << false;
}

void TestCatalogue::categoryFilter()
{
    QFETCH(QString, productCategory);
    QFETCH(QString, filter);
    QFETCH(bool, matches);
    QCOMPARE(VaultDatabase::categoryMatchesFilter(productCategory, filter, drinksTree()), matches);
}

void TestCatalogue::categoryLabel_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("label");
    QTest::addRow("top level") << "drinks"
                               << "Drinks";
    // The label is the parent's name, U+203A between spaces, then the category's own name.
    QTest::addRow("child") << "sodas" << QString::fromUtf8("Drinks \u203A Sodas");
    QTest::addRow("only the direct parent") << "diet" << QString::fromUtf8("Sodas \u203A Diet");
}

void TestCatalogue::categoryLabel()
{
    QFETCH(QString, id);
    QFETCH(QString, label);
    const auto tree = drinksTree();
    const auto it =
        std::find_if(tree.begin(), tree.end(), [&](const InventoryCategory &c) { return c.id == id; });
    QCOMPARE(VaultDatabase::categoryPathLabel(*it, tree), label);
    // A parent that is not in the list leaves the plain name; a two-category
    // cycle still gives one level.
    QCOMPARE(VaultDatabase::categoryPathLabel(makeCategory("x", "Orphan", "missing"), tree),
             QString("Orphan"));
    // Each category is the other's parent, so a walk up to the root would never end. Reading a
    // single level gives "B" as the parent of "A" and stops there.
    const std::vector<InventoryCategory> cycle{makeCategory("a", "A", "b"), makeCategory("b", "B", "a")};
    QCOMPARE(VaultDatabase::categoryPathLabel(cycle[0], cycle), QString::fromUtf8("B \u203A A"));
    // The parent of a is b, so the one-level rule matches here as it does in a proper tree.
    QVERIFY(VaultDatabase::categoryMatchesFilter("a", "b", cycle));
}

// Deleting drinks moves its direct child sodas to the top level and leaves Cola without a
// category. Diet and Fanta hang on sodas, not drinks, and must stay as they were.
void TestCatalogue::categoryDeleteReparentsAndUncategorises()
{
    for (const InventoryCategory &c : drinksTree())
        QVERIFY(vault()->saveInventoryCategory(c, false));
    InventoryItem cola = makeItem("Cola");
    cola.category_id = "drinks";
    InventoryItem fanta = makeItem("Fanta");
    fanta.category_id = "sodas";
    QVERIFY(vault()->saveInventoryItem(cola, false));
    QVERIFY(vault()->saveInventoryItem(fanta, false));
    const int outboxBefore = int(vault()->listOutbox(kTenant, true).size());

    QSignalSpy committed(vault(), &VaultDatabase::vaultCommitted);
    // The blank tenant stands for the default business: the rows were saved under kTenant, and the
    // delete entry turns up in kTenant's outbox.
    QVERIFY(vault()->deleteInventoryCategory(QString(), "drinks", true));
    QCOMPARE(committed.last().at(0).toString(), QString("Category deleted"));

    RawVaultFile raw(dbPath());
    // Columns are joined with a bar, so "sodas|" is a category with no parent.
    QCOMPARE(raw.rows("SELECT id, parent_id FROM inventory_categories ORDER BY id;"),
             QStringList({"diet|sodas", "sodas|"}));
    QCOMPARE(raw.rows("SELECT name, category_id FROM inventory_items ORDER BY name;"),
             QStringList({"Cola|", "Fanta|sodas"}));
    const auto outbox = vault()->listOutbox(kTenant, true);
    // One entry for the whole operation: the reparented category and the uncategorised product
    // queue none of their own.
    QCOMPARE(int(outbox.size()), outboxBefore + 1);
    QCOMPARE(outbox.back().operation, QString("delete"));
    QCOMPARE(outbox.back().entity_type, QString("inventory_category"));
    QCOMPARE(QJsonDocument::fromJson(outbox.back().payload.toUtf8()).object(),
             QJsonObject({{"id", "drinks"}}));
}

// A blank id is refused and leaves no trace, neither signal nor outbox entry. An unknown id counts
// as success and still emits the signal, so a repeated delete does no harm.
void TestCatalogue::categoryDeleteBlankAndUnknown()
{
    QSignalSpy committed(vault(), &VaultDatabase::vaultCommitted);
    QVERIFY(!vault()->deleteInventoryCategory(kTenant, "   ", true));
    QCOMPARE(committed.count(), 0);
    QVERIFY(vault()->listOutbox(kTenant, true).empty());
    QVERIFY(vault()->deleteInventoryCategory(kTenant, "nothing-here", false));
    QCOMPARE(committed.last().at(0).toString(), QString("Category deleted"));
}

// A category id belongs to the business that saved it first. A second business using the same id
// gets an error, the stored row stays unchanged, and nothing is queued although an outbox entry
// was asked for.
void TestCatalogue::categoryOfAnotherBusinessNotOverwritten()
{
    QVERIFY(vault()->saveInventoryCategory(makeCategory("shared", "Ours"), false));
    InventoryCategory theirs = makeCategory("shared", "Theirs");
    theirs.tenant_id = "other-shop";
    QString error;
    QVERIFY(!vault()->saveInventoryCategory(theirs, true, &error));
    QVERIFY(error.contains("another business"));
    RawVaultFile raw(dbPath());
    QCOMPARE(raw.value("SELECT name || '|' || tenant_id FROM inventory_categories;"), "Ours|" + kTenant);
    QVERIFY(vault()->listOutbox("other-shop", true).empty());
}

// With variants, the product's own stock and price are replaced on the way through the vault.
// Stock is the sum with negatives counted as 0: 3 + 0 + 5 = 8, not the 99 given. Price is the
// lowest one above zero: 100 out of 120, 100 and 0, not the 500 given.
void TestCatalogue::variantRollUp()
{
    InventoryItem shirt = makeItem("Shirt", 99, 500);
    shirt.variants = {makeVariant("S", 3, 120), makeVariant("M", -2, 100), makeVariant("L", 5, 0)};
    QVERIFY(vault()->saveInventoryItem(shirt, true));
    InventoryItem plain = makeItem("Plain", 7, 55);
    QVERIFY(vault()->saveInventoryItem(plain, false));

    const auto items = vault()->listInventoryItems(kTenant, false);
    QCOMPARE(byId(items, shirt.id)->stock_qty, 8.0);
    QCOMPARE(byId(items, shirt.id)->unit_price, 100.0);
    // Without variants there is nothing to roll up, so the given figures stand.
    QCOMPARE(byId(items, plain.id)->stock_qty, 7.0);
    QCOMPARE(byId(items, plain.id)->unit_price, 55.0);
    // Variants keep their own figures; the negative one is only counted as 0.
    QCOMPARE(byId(items, shirt.id)->variants.at(1).stock_qty, -2.0);

    // No variant priced: the product keeps the price it was given.
    InventoryItem unpriced = makeItem("Unpriced", 0, 42);
    unpriced.variants = {makeVariant("One", 1, 0)};
    QVERIFY(vault()->saveInventoryItem(unpriced, false));
    QCOMPARE(byId(vault()->listInventoryItems(kTenant, false), unpriced.id)->unit_price, 42.0);
}

void TestCatalogue::variantIdsGivenOnSave()
{
    InventoryItem shirt = makeItem("Shirt");
    // An id made of spaces counts as missing and is replaced on save.
    shirt.variants = {makeVariant("Blue", 1, 10, "  ")};
    QVERIFY(vault()->saveInventoryItem(shirt, false));
    const QString id = byId(vault()->listInventoryItems(kTenant, false), shirt.id)->variants.at(0).id;
    // 36 characters is a UUID written with hyphens and without braces.
    QCOMPARE(id.size(), 36);
    // The same id on a second read shows that it was stored, not made up while reading.
    QCOMPARE(byId(vault()->listInventoryItems(kTenant, false), shirt.id)->variants.at(0).id, id);

    // Stored without an id (older data): a fresh id on every read until saved.
    RawVaultFile raw(dbPath());
    // Writes the row behind the vault's back, because saving through it would fill in the id.
    QVERIFY(raw.exec(
        QStringLiteral("UPDATE inventory_items SET variants_json = '[{\"name\":\"Red\"}]' WHERE id = '%1';")
            .arg(shirt.id)));
    const QString first = byId(vault()->listInventoryItems(kTenant, false), shirt.id)->variants.at(0).id;
    const QString second = byId(vault()->listInventoryItems(kTenant, false), shirt.id)->variants.at(0).id;
    QCOMPARE(first.size(), 36);
    QVERIFY(first != second);
}

void TestCatalogue::storedJsonReadLeniently_data()
{
    QTest::addColumn<QString>("variantsJson");
    QTest::addColumn<QString>("bomJson");
    QTest::addColumn<QStringList>("variantNames");
    QTest::addColumn<QStringList>("components");
    QTest::addRow("spaced empty array") << " [] "
                                        << "" << QStringList() << QStringList();
    // Text that does not parse reads as an empty list; the product itself must still be listed.
    QTest::addRow("not JSON") << "{oops"
                              << "nope" << QStringList() << QStringList();
    QTest::addRow("object instead of array") << "{\"name\":\"A\"}"
                                             << "{}" << QStringList() << QStringList();
    // The bare 3 is not an object and is skipped like the blank entries, without losing the valid
    // entry beside it.
    QTest::addRow("blank names and ids dropped")
        << "[{\"name\":\"  \"},{\"name\":\"Kept\"},3]"
        << "[{\"component_item_id\":\" \"},{\"component_item_id\":\"flour\",\"qty_per_unit\":2}]"
        << QStringList{"Kept"} << QStringList{"flour"};
    // The label key is read as the name and price as unit_price; the test body checks the 5 for
    // this row.
    QTest::addRow("older keys") << "[{\"label\":\"Old\",\"price\":5,\"qty\":2}]"
                                << "[]" << QStringList{"Old"} << QStringList();
}

// Saves a normal product, overwrites its two JSON columns directly in the file, then lists it. The
// bad text has to go in this way, since the vault writes its own JSON on save.
void TestCatalogue::storedJsonReadLeniently()
{
    QFETCH(QString, variantsJson);
    QFETCH(QString, bomJson);
    QFETCH(QStringList, variantNames);
    QFETCH(QStringList, components);
    const InventoryItem item = makeItem("Bread");
    QVERIFY(vault()->saveInventoryItem(item, false));
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(dbPath().toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_stmt *stmt = nullptr;
    // Bound parameters take the text as it is, whatever quotes or braces a row contains.
    sqlite3_prepare_v2(db, "UPDATE inventory_items SET variants_json = ?, bom_json = ? WHERE id = ?;", -1,
                       &stmt, nullptr);
    const QByteArray v = variantsJson.toUtf8(), b = bomJson.toUtf8(), i = item.id.toUtf8();
    sqlite3_bind_text(stmt, 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 3, i.constData(), int(i.size()), SQLITE_TRANSIENT);
    QCOMPARE(sqlite3_step(stmt), SQLITE_DONE);
    // The statement has to be finalized first, as sqlite3_close fails with SQLITE_BUSY while one
    // is still open.
    sqlite3_finalize(stmt);
    sqlite3_close(db);

    // Copies the item, because the list it points into is gone after this line.
    const InventoryItem read = *byId(vault()->listInventoryItems(kTenant, false), item.id);
    QStringList names, ids;
    for (const ProductVariant &pv : read.variants)
        names << pv.name;
    for (const BomComponent &c : read.bom)
        ids << c.component_item_id;
    QCOMPARE(names, variantNames);
    QCOMPARE(ids, components);
    if (variantNames == QStringList{"Old"}) QCOMPARE(read.variants.at(0).unit_price, 5.0);
}

// Products are saved in a different order from the one expected, so the list has to sort them. The
// inactive Cherry drops out only when active products are asked for, and the other shop's product
// must appear in neither list.
void TestCatalogue::listOrderAndActiveOnly()
{
    InventoryItem apple = makeItem("apple");
    InventoryItem banana = makeItem("Banana");
    InventoryItem cherry = makeItem("Cherry");
    cherry.is_active = false;
    for (const InventoryItem &i : {apple, banana, cherry})
        QVERIFY(vault()->saveInventoryItem(i, false));
    {
        // The scope covers just this save; it has ended by the time the kTenant lists are read.
        const AnotherBusiness other(*vault(), QStringLiteral("other-shop"));
        QVERIFY(vault()->saveInventoryItem(makeItem("Other shop", 0, 1, "other-shop"), false));
    }

    QStringList all, active;
    for (const InventoryItem &i : vault()->listInventoryItems(kTenant, false))
        all << i.name;
    for (const InventoryItem &i : vault()->listInventoryItems(kTenant, true))
        active << i.name;
    // Byte order: capitals before lower case.
    QCOMPARE(all, QStringList({"Banana", "Cherry", "apple"}));
    QCOMPARE(active, QStringList({"Banana", "apple"}));
}

// The first listing would fill a cache if the vault kept one. The second must still show 11,
// written over another connection, and not the 5 read before.
void TestCatalogue::listSeesChangesMadeBehindItsBack()
{
    const InventoryItem item = makeItem("Milk", 5);
    QVERIFY(vault()->saveInventoryItem(item, false));
    QCOMPARE(vault()->listInventoryItems(kTenant, false).at(0).stock_qty, 5.0);
    {
        RawVaultFile raw(dbPath());
        QVERIFY(raw.exec("UPDATE inventory_items SET stock_qty = 11;"));
    }
    QCOMPARE(vault()->listInventoryItems(kTenant, false).at(0).stock_qty, 11.0);
}

// Surrounding spaces are removed on save. An empty label means "not given" and not "clear it", so
// the second save updates the stock to 4 and leaves A-01-03 in place.
void TestCatalogue::binLocationTrimmedAndKept()
{
    InventoryItem item = makeItem("Bolts");
    item.bin_location = "  A-01-03 ";
    QVERIFY(vault()->saveInventoryItem(item, false));
    QCOMPARE(vault()->listInventoryItems(kTenant, false).at(0).bin_location, QString("A-01-03"));
    item.bin_location.clear();
    item.stock_qty = 4;
    QVERIFY(vault()->saveInventoryItem(item, false));
    QCOMPARE(vault()->listInventoryItems(kTenant, false).at(0).bin_location, QString("A-01-03"));
    QCOMPARE(vault()->listInventoryItems(kTenant, false).at(0).stock_qty, 4.0);
}

void TestCatalogue::unreadableBinMapNotOverwritten()
{
    // The bin labels of a business are kept together in one secure value under this key, so
    // overwriting a damaged one would lose the labels of its other products too.
    const QString key = "item_bin_locations_" + kTenant;
    QVERIFY(vault()->writeSecureValue(key, "{broken"));
    InventoryItem item = makeItem("Nails");
    item.bin_location = "B-2";
    QString error;
    // The save fails as a whole: the damaged text stays as it was, and neither the product nor an
    // outbox entry is written.
    QVERIFY(!vault()->saveInventoryItem(item, true, &error));
    QVERIFY2(error.contains("cannot be read"), qPrintable(error));
    QCOMPARE(vault()->readSecureValue(key), QString("{broken"));
    QVERIFY(vault()->listInventoryItems(kTenant, false).empty());
    QVERIFY(vault()->listOutbox(kTenant, true).empty());
    // Without a label the product saves; the list reads the map as empty.
    item.bin_location.clear();
    QVERIFY(vault()->saveInventoryItem(item, false));
    QCOMPARE(vault()->listInventoryItems(kTenant, false).at(0).bin_location, QString());
}

// Low means active, tracked and at or below the threshold: 10 against 10 is low, 10.5 is not.
void TestCatalogue::lowStock_data()
{
    QTest::addColumn<double>("stock");
    QTest::addColumn<double>("threshold");
    QTest::addColumn<bool>("tracks");
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("low");
    QTest::addRow("at the threshold") << 10.0 << 10.0 << true << true << true;
    QTest::addRow("below") << 2.0 << 10.0 << true << true << true;
    QTest::addRow("above") << 10.5 << 10.0 << true << true << false;
    QTest::addRow("not tracked") << 0.0 << 10.0 << false << true << false;
    QTest::addRow("inactive") << 0.0 << 10.0 << true << false << false;
}

void TestCatalogue::lowStock()
{
    QFETCH(double, stock);
    QFETCH(double, threshold);
    QFETCH(bool, tracks);
    QFETCH(bool, active);
    QFETCH(bool, low);
    InventoryItem item = makeItem("Soap", stock);
    item.low_stock_threshold = threshold;
    item.track_inventory = tracks;
    item.is_active = active;
    QVERIFY(vault()->saveInventoryItem(item, false));
    // Each row starts with a new vault, so the list can hold only this product or nothing.
    QCOMPARE(vault()->listLowStockItems(kTenant).size() == 1, low);
}

void TestCatalogue::deactivate()
{
    QSignalSpy committed(vault(), &VaultDatabase::vaultCommitted);
    QString error;
    // An unknown id is reported as failure, with no signal and no outbox entry.
    QVERIFY(!vault()->deactivateInventoryItem(kTenant, "unknown", &error));
    QCOMPARE(committed.count(), 0);
    QVERIFY(vault()->listOutbox(kTenant, true).empty());

    const InventoryItem item = makeItem("Old stock", 3);
    QVERIFY(vault()->saveInventoryItem(item, false));
    QVERIFY(vault()->deactivateInventoryItem(kTenant, item.id));
    QCOMPARE(committed.last().at(0).toString(), QString("Inventory item saved"));
    QVERIFY(vault()->listInventoryItems(kTenant, true).empty());
    // Retiring a product only clears its active flag; the row and its stock of 3 remain.
    const auto all = vault()->listInventoryItems(kTenant, false);
    QCOMPARE(all.size(), std::size_t(1));
    QVERIFY(!all.at(0).is_active);
    QCOMPARE(all.at(0).stock_qty, 3.0);
    // The save above queued nothing, so this one entry comes from the deactivation, which takes no
    // flag and queues by itself.
    QCOMPARE(vault()->listOutbox(kTenant, true).size(), std::size_t(1));
    // Another business cannot retire it.
    QVERIFY(!vault()->deactivateInventoryItem("other-shop", item.id));
}

// An empty updated_at is filled from the frozen clock, in UTC with milliseconds. A given one is
// kept, even when it is older than the stored value.
void TestCatalogue::updatedAtStamp()
{
    InventoryItem stamped = makeItem("Stamped");
    QVERIFY(vault()->saveInventoryItem(stamped, false));
    QCOMPARE(vault()->listInventoryItems(kTenant, false).at(0).updated_at,
             QString("2026-03-15T09:30:00.000Z"));
    stamped.updated_at = "2025-01-01T00:00:00.000Z";
    QVERIFY(vault()->saveInventoryItem(stamped, false));
    QCOMPARE(vault()->listInventoryItems(kTenant, false).at(0).updated_at,
             QString("2025-01-01T00:00:00.000Z"));
}

void TestCatalogue::outboxPayload()
{
    InventoryItem item = makeItem("Phone", 0, 900);
    item.variants = {makeVariant("Blue", 2, 950, "v1"), makeVariant("Red", 1, 0, "v2")};
    // Only the first component gets an id below; the blank second one must not reach the payload.
    item.bom = {BomComponent{}, BomComponent{}};
    item.bom[0].component_item_id = "battery";
    item.bin_location = "C-1";
    item.warranty_months = 12;
    QVERIFY(vault()->saveInventoryItem(item, true));
    const auto outbox = vault()->listOutbox(kTenant, true);
    QCOMPARE(outbox.size(), std::size_t(1));
    QCOMPARE(outbox[0].entity_type, QString("inventory_item"));
    QCOMPARE(outbox[0].operation, QString("upsert"));
    QCOMPARE(outbox[0].entity_id, item.id);
    QCOMPARE(outbox[0].local_uuid, item.id);
    const QJsonObject p = QJsonDocument::fromJson(outbox[0].payload.toUtf8()).object();
    // Compares the exact set of keys, so adding or removing a payload field fails here until the
    // list is changed too. The bin label is set above but is not among the keys: it is not part of
    // the payload.
    QStringList keys = p.keys();
    keys.sort();
    QStringList expected{"category_id",
                         "sku",
                         "barcode",
                         "name",
                         "unit",
                         "currency",
                         "batch_number",
                         "expiry_date",
                         "image_data",
                         "stock_qty",
                         "low_stock_threshold",
                         "unit_price",
                         "wholesale_price",
                         "wholesale_min_qty",
                         "cost_price",
                         "tax_rate",
                         "is_taxable",
                         "track_inventory",
                         "is_active",
                         "track_serials",
                         "warranty_months",
                         "variants",
                         "bom_components"};
    expected.sort();
    QCOMPARE(keys, expected);
    // An empty category goes out as JSON null, not as an empty string.
    QVERIFY(p.value("category_id").isNull());
    // The payload carries the rolled-up figures: stock 2 + 1 = 3 and price 950, as Red has no
    // price, in place of the 0 and 900 given.
    QCOMPARE(p.value("stock_qty").toDouble(), 3.0);
    QCOMPARE(p.value("unit_price").toDouble(), 950.0);
    QCOMPARE(p.value("warranty_months").toInt(), 12);
    QVERIFY(p.value("is_taxable").isBool());
    QCOMPARE(p.value("variants").toArray().size(), 2);
    QCOMPARE(p.value("bom_components").toArray().size(), 1);
}

void TestCatalogue::productOfAnotherBusinessNotOverwritten()
{
    const InventoryItem ours = makeItem("Ours", 5);
    QVERIFY(vault()->saveInventoryItem(ours, false));
    // The copy keeps the id, which makes the two businesses collide on the same product.
    InventoryItem theirs = ours;
    theirs.tenant_id = "other-shop";
    theirs.name = "Theirs";
    theirs.stock_qty = 0;
    QString error;
    QVERIFY(!vault()->saveInventoryItem(theirs, true, &error));
    QVERIFY(error.contains("another business"));
    QCOMPARE(vault()->listInventoryItems(kTenant, false).at(0).name, QString("Ours"));
    QVERIFY(vault()->listOutbox("other-shop", true).empty());

    InventoryItem noId = makeItem("No id");
    noId.id.clear();
    QVERIFY(!vault()->saveInventoryItem(noId, false, &error));
}

// Label layout: two digits of prefix, five of item code, five of value, then an optional check
// digit. 2012345012507 splits into 20, 12345, 01250 and 7; the value counts grams, so 1.25 kg. In
// 2600042001993 the prefix 26 marks a price, and 00199 is 199 whole currency units. A rejected
// code leaves the item code empty and both figures at 0.
void TestCatalogue::scaleBarcode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("priceEmbedded");
    QTest::addColumn<QString>("itemCode");
    QTest::addColumn<double>("weight");
    QTest::addColumn<double>("price");
    QTest::addRow("weight label") << "2012345012507" << true << false << "12345" << 1.25 << 0.0;
    QTest::addRow("weight label without check digit")
        << "201234501250" << true << false << "12345" << 1.25 << 0.0;
    // The item code is text: as a number, 00042 would become 42.
    QTest::addRow("price label keeps leading zeros")
        << "2600042001993" << true << true << "00042" << 0.0 << 199.0;
    QTest::addRow("surrounding spaces") << "  2012345012507 " << true << false << "12345" << 1.25 << 0.0;
    QTest::addRow("last weight prefix") << "2400001005000" << true << false << "00001" << 0.5 << 0.0;
    // The digits are well formed, but a value of 00000 makes the label invalid.
    QTest::addRow("zero value") << "2012345000007" << false << false << "" << 0.0 << 0.0;
    QTest::addRow("prefix 19") << "1912345012507" << false << false << "" << 0.0 << 0.0;
    QTest::addRow("prefix 30") << "3012345012507" << false << false << "" << 0.0 << 0.0;
    QTest::addRow("eleven digits") << "20123450125" << false << false << "" << 0.0 << 0.0;
    QTest::addRow("letter among digits") << "20123A5012507" << false << false << "" << 0.0 << 0.0;
    // U+0662 is a digit by Unicode rules, so a check such as QChar::isDigit would let it pass;
    // only 0 to 9 may count.
    QTest::addRow("non-ASCII digit in the value")
        << QString::fromUtf8("201234501\u0662507") << false << false << "" << 0.0 << 0.0;
}

void TestCatalogue::scaleBarcode()
{
    QFETCH(QString, code);
    QFETCH(bool, valid);
    QFETCH(bool, priceEmbedded);
    QFETCH(QString, itemCode);
    QFETCH(double, weight);
    QFETCH(double, price);
    const ScaleBarcode parsed = VaultDatabase::parseScaleBarcode(code);
    QCOMPARE(parsed.valid, valid);
    QCOMPARE(parsed.price_embedded, priceEmbedded);
    QCOMPARE(parsed.item_code, itemCode);
    QCOMPARE(parsed.weight_kg, weight);
    QCOMPARE(parsed.price, price);
}

void TestCatalogue::pickOrder()
{
    // Has just the two fields the comparison needs, bin and name.
    struct Line {
        QString bin_location;
        QString name;
    };
    // Bins compare as trimmed text without regard to case, then by name, with empty bins last.
    // B-10 comes before b-2 because 1 sorts before 2; " X " and "x" are the same bin, so Apple
    // goes before pear by name; Zeta has no bin and ends the list.
    std::vector<Line> lines{
        {"", "Zeta"}, {"b-2", "Beta"}, {"B-10", "Alpha"}, {"x", "pear"}, {" X ", "Apple"}};
    std::sort(lines.begin(), lines.end(),
              [](const Line &a, const Line &b) { return binPickOrderLess(a, b); });
    QStringList order;
    for (const Line &l : lines)
        order << l.name;
    QCOMPARE(order, QStringList({"Alpha", "Beta", "Apple", "pear", "Zeta"}));
    // Digits are compared one by one and not as numbers: 1 is less than 9, so A-10 comes before
    // a-9.
    QVERIFY(binPickOrderLess(QString("A-10"), QString(), QString("a-9"), QString()));
}

// Runs the tests with an event loop but without a GUI. The moc file has to be included because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
