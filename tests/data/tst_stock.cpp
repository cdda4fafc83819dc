/*
 * Exercises the vault's stock operations: registering serials, transfers, stock-takes and
 * break-bulk conversions. Each test starts on a new vault with a pinned clock and stores its
 * products without sync rows, so those saves do not disturb the outbox counts. Results are read
 * back through the vault, or through a second handle on the database file where raw rows matter.
 * The rollback tests use that handle to plant a trigger that aborts one write, then check that
 * stock, outbox and records are as they were, since an operation must commit whole or not at all.
 */
#include "FreshVault.h"
#include "RawVaultFile.h"

#include "data/VaultDatabase.h"
#include "records/Accounting.h"
#include "records/CatalogueRecords.h"
#include "records/Products.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::RawVaultFile;

namespace {

// Calls that pass an empty tenant id, in serialWarranty and transferNumbering, are expected to end
// up under this same business.
const QString kTenant = QString::fromLatin1(kDefaultTenantId);

// Each item gets a new id, so equal names never collide. The cost defaults to 0, which matters in
// stock-takes and conversions: a product without cost adds no value there.
InventoryItem makeItem(const QString &name, double stock = 0, double cost = 0, double price = 100)
{
    InventoryItem item;
    item.id = VaultCore::newUuid();
    item.tenant_id = kTenant;
    item.name = name;
    item.stock_qty = stock;
    item.cost_price = cost;
    item.unit_price = price;
    return item;
}

StockTransferLine transferLine(const QString &itemId, double qty)
{
    StockTransferLine l;
    l.item_id = itemId;
    l.qty = qty;
    return l;
}

// The system quantity is what the count sheet says, which may differ from the stored stock. The
// tests leave cost at 0, so the amounts they expect come from the product's own cost_price.
StockCountLine countLine(const QString &itemId, double system, double counted, double cost = 0)
{
    StockCountLine l;
    l.item_id = itemId;
    l.system_qty = system;
    l.counted_qty = counted;
    l.unit_cost = cost;
    return l;
}

} // namespace

// init() and cleanup() run around each test and each data row, so no test sees the products,
// numbers or triggers of another.
class TestStock : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void warrantyDays_data();
    void warrantyDays();
    void serialsSkipBlanksAndRepeats();
    void serialsForUnknownProduct();
    void serialWarranty_data();
    void serialWarranty();
    void serialsAddToStock();
    void serialsForVariant();
    void serialsNeedVariantWhenStockIsPerVariant();
    void findAndListSerials();

    void transferNumbering();
    void transferDirections_data();
    void transferDirections();
    void transferRefusals();
    void transferRollsBackWhole();

    void stockTakeWorkedExample();
    void stockTakeSmallNetPostsNoJournal();
    void stockTakeSkipsAndNegativeCounts();
    void stockTakeRefusesVariantProducts();
    void stockTakeRollsBackWhole();

    void breakBulkWorkedExample();
    void breakBulkStockTolerance_data();
    void breakBulkStockTolerance();
    void breakBulkCosts();
    void breakBulkRefusals();
    void breakBulkRollsBackWhole();

private:
    // Held by pointer so that init() can build a new vault and cleanup() can destroy it. The
    // helpers below dereference it and are valid only between those two calls.
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    VaultDatabase *vault() { return m_fresh->get(); }
    QString dbPath() { return m_fresh->path(QString::fromLatin1(kVaultDatabaseFileName)); }
    // Reads the list anew on each call, so it shows what is in the vault now. An unknown id gives
    // a default item with an empty id, not an error.
    InventoryItem stored(const QString &id)
    {
        for (const InventoryItem &i : vault()->listInventoryItems(kTenant, false))
            if (i.id == id) return i;
        return {};
    }
    // Returns the product as read back, because saving can change it: shoes built with stock 0 and
    // one variant holding 6 come back with stock 6. A failed save only warns, since QVERIFY
    // returns without a value and cannot be used in a function that returns one.
    InventoryItem saved(const InventoryItem &item)
    {
        if (!vault()->saveInventoryItem(item, false)) qWarning("product not saved");
        return stored(item.id);
    }
    int outboxCount() { return int(vault()->listOutbox(kTenant, false).size()); }
};

// If the vault does not open, the failed check here makes Qt Test skip the test itself. The clock
// is pinned after opening, and the tests compare against this exact time, 09:30 UTC on 15 March
// 2026.
void TestStock::init()
{
    m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    vault()->setFixedNow(QDateTime(QDate(2026, 3, 15), QTime(9, 30), Qt::UTC));
}

// Runs after a failed test as well, so a test that stops halfway still gives up its vault.
void TestStock::cleanup()
{
    m_fresh.reset();
}

// ---- serials ----

void TestStock::warrantyDays_data()
{
    QTest::addColumn<QString>("expires");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("days");
    // Whole calendar days are counted and the time of day is ignored: 10:00 on 31 January seen
    // from 30 January is 1 day.
    QTest::addRow("one day left") << "2027-01-31T10:00:00.000Z" << QDate(2027, 1, 30) << 1;
    // The day of expiry itself still counts as covered and gives 0; negative numbers start the day
    // after.
    QTest::addRow("last day") << "2027-01-31" << QDate(2027, 1, 31) << 0;
    QTest::addRow("expired") << "2027-01-31T10:00:00.000Z" << QDate(2027, 2, 1) << -1;
    // A missing or unreadable date gives -999999, so it cannot be mistaken for a warranty that ran
    // out yesterday, which is -1.
    QTest::addRow("no date") << "" << QDate(2027, 2, 1) << -999999;
    QTest::addRow("not a date") << "soon" << QDate(2027, 2, 1) << -999999;
}

void TestStock::warrantyDays()
{
    QFETCH(QString, expires);
    QFETCH(QDate, today);
    QFETCH(int, days);
    ProductSerial s;
    s.warranty_expires_at = expires;
    QCOMPARE(ProductSerial::warrantyDaysRemaining(s, today), days);
}

void TestStock::serialsSkipBlanksAndRepeats()
{
    const InventoryItem phone = saved(makeItem("Phone"));
    // Puts "sn2" on file in lower case, so that the "SN2" in the next call meets a stored serial
    // that differs only in case.
    QCOMPARE(vault()->registerProductSerial(kTenant, phone.id, {}, {"sn2"}, 0, false), 1);
    QSignalSpy changed(vault(), &VaultDatabase::dataChanged);
    // Four entries give one new unit: SN1 is stored, "  sn1 " repeats it once trimmed and compared
    // without case, SN2 matches the stored sn2, and the empty one is skipped.
    QCOMPARE(vault()->registerProductSerial(kTenant, phone.id, {}, {"SN1", "  sn1 ", "SN2", ""}, 0, false),
             1);
    QCOMPARE(changed.count(), 1);
    // Read from the table itself to show that spelling is kept as first entered: sn2 was not
    // rewritten to SN2.
    RawVaultFile raw(dbPath());
    QCOMPARE(raw.rows("SELECT serial_number FROM product_serials ORDER BY serial_number;"),
             QStringList({"SN1", "sn2"}));
    // Nothing new: 0, no signal.
    QCOMPARE(vault()->registerProductSerial(kTenant, phone.id, {}, {"sn1"}, 0, false), 0);
    QCOMPARE(changed.count(), 1);
    // The flag before the error argument decides whether stock moves. It was false in all three
    // calls, so the stock stays at 0.
    QCOMPARE(stored(phone.id).stock_qty, 0.0);
}

void TestStock::serialsForUnknownProduct()
{
    QString error;
    // A result of 0 also comes back when the serials are already known. The error text is
    // therefore checked too, and the table is read to see that X1 was not stored.
    QCOMPARE(vault()->registerProductSerial(kTenant, "ghost", {}, {"X1"}, 0, true, &error), 0);
    QVERIFY(!error.isEmpty());
    RawVaultFile raw(dbPath());
    QCOMPARE(raw.value("SELECT COUNT(*) FROM product_serials;"), QString("0"));
}

void TestStock::serialWarranty_data()
{
    QTest::addColumn<int>("productMonths");
    QTest::addColumn<int>("given");
    QTest::addColumn<int>("unitMonths");
    QTest::addColumn<int>("productAfter");
    // A given warranty of 0 means none was given, so the units take the 12 months of the product.
    QTest::addRow("product's own warranty") << 12 << 0 << 12 << 12;
    // A given warranty goes to the units, and is copied to the product only where that has none: 0
    // becomes 24 here, while 12 stays 12 in the next row.
    QTest::addRow("given to a product without") << 0 << 24 << 24 << 24;
    QTest::addRow("product keeps its own") << 12 << 24 << 24 << 12;
}

void TestStock::serialWarranty()
{
    QFETCH(int, productMonths);
    QFETCH(int, given);
    QFETCH(int, unitMonths);
    QFETCH(int, productAfter);
    InventoryItem item = makeItem("Radio");
    item.warranty_months = productMonths;
    item = saved(item);
    // The tenant is left empty on purpose; the listing below asks for kTenant, where the units are
    // expected.
    QCOMPARE(vault()->registerProductSerial(QString(), item.id, {}, {"R1", "R2"}, given, true), 2);
    for (const ProductSerial &s : vault()->listProductSerials(kTenant, item.id, {}))
        QCOMPARE(s.warranty_months, unitMonths);
    QCOMPARE(stored(item.id).warranty_months, productAfter);
}

void TestStock::serialsAddToStock()
{
    const InventoryItem tv = saved(makeItem("TV", 2));
    QSignalSpy committed(vault(), &VaultDatabase::vaultCommitted);
    QCOMPARE(vault()->registerProductSerial(kTenant, tv.id, {}, {"T1", "T2", "T3"}, 0, true), 3);
    const InventoryItem after = stored(tv.id);
    // Each newly registered serial counts as one unit: 2 + 3 = 5. Serial tracking is switched on
    // by the same call, although the product was saved without asking for it.
    QCOMPARE(after.stock_qty, 5.0);
    QVERIFY(after.track_serials);
    QCOMPARE(after.updated_at, QString("2026-03-15T09:30:00.000Z"));
    QCOMPARE(committed.last().at(0).toString(), QString("Inventory item saved"));
    // Three serials lead to one sync row in all, not one for each serial.
    QCOMPARE(outboxCount(), 1);
}

void TestStock::serialsForVariant()
{
    InventoryItem phone = makeItem("Phone X");
    // The product's own stock is left at 0 here. Saving makes it the sum of the variants, 1 + 4 =
    // 5.
    phone.variants = {ProductVariant{}, ProductVariant{}};
    phone.variants[0].id = "blue";
    phone.variants[0].name = "Blue";
    phone.variants[0].stock_qty = 1;
    phone.variants[1].id = "red";
    phone.variants[1].name = "Red";
    phone.variants[1].stock_qty = 4;
    phone = saved(phone);
    QCOMPARE(vault()->registerProductSerial(kTenant, phone.id, "blue", {"P1", "P2", "P3"}, 0, true), 3);
    const InventoryItem after = stored(phone.id);
    // Only blue gains the three units, 1 + 3 = 4, and the product's total follows as 4 + 4 = 8.
    QCOMPARE(after.variants.at(0).stock_qty, 4.0);
    QCOMPARE(after.stock_qty, 8.0);
    // The serial's item name carries the variant's name in brackets, so a listed unit can be told
    // apart without looking up the product.
    QCOMPARE(vault()->listProductSerials(kTenant, phone.id, {}).at(0).item_name, QString("Phone X (Blue)"));
    QCOMPARE(vault()->listProductSerials(kTenant, phone.id, {}).at(0).variant_id, QString("blue"));
}

void TestStock::serialsNeedVariantWhenStockIsPerVariant()
{
    InventoryItem phone = makeItem("Phone Y");
    phone.variants = {ProductVariant{}};
    phone.variants[0].id = "black";
    phone.variants[0].name = "Black";
    phone.variants[0].stock_qty = 2;
    phone = saved(phone);
    QString error;
    // No variant is named although stock should rise. The total is the sum of the variants, so
    // there would be no place to put the new unit, and the whole call is refused.
    QCOMPARE(vault()->registerProductSerial(kTenant, phone.id, {}, {"Y1"}, 0, true, &error), 0);
    QCOMPARE(
        error,
        QString("Phone Y has variants: its stock is kept per variant, so choose the variant to change."));
    // A variant id the product does not have is refused as well, with its own message, instead of
    // falling back to the product.
    QCOMPARE(vault()->registerProductSerial(kTenant, phone.id, "white", {"Y1"}, 0, true, &error), 0);
    QCOMPARE(error, QString("Phone Y has no variant white; nothing was changed."));
    QVERIFY(vault()->listProductSerials(kTenant, {}, {}).empty());
    // Still the variant's 2 units: neither refusal moved stock.
    QCOMPARE(stored(phone.id).stock_qty, 2.0);
    // Without touching stock the units can still be registered.
    QCOMPARE(vault()->registerProductSerial(kTenant, phone.id, {}, {"Y1"}, 0, false), 1);
}

void TestStock::findAndListSerials()
{
    const InventoryItem item = saved(makeItem("Laptop"));
    QCOMPARE(vault()->registerProductSerial(kTenant, item.id, {}, {"ab12", "Zz9", "Cc3"}, 0, false), 3);
    // A later clock gives NEW1 a later registration time than the first three, which the order
    // check below depends on.
    vault()->setFixedNow(QDateTime(QDate(2026, 3, 16), QTime(8, 0), Qt::UTC));
    QCOMPARE(vault()->registerProductSerial(kTenant, item.id, {}, {"NEW1"}, 0, false), 1);
    RawVaultFile raw(dbPath());
    // The status is set directly in the table, so the test needs no sale to get a sold unit.
    QVERIFY(raw.exec("UPDATE product_serials SET status = 'sold' WHERE serial_number = 'Zz9';"));

    ProductSerial found;
    // Lookup trims and ignores case, yet returns the serial as it was stored, "ab12".
    QVERIFY(vault()->findProductSerial(kTenant, "  AB12 ", &found));
    QCOMPARE(found.serial_number, QString("ab12"));
    QCOMPARE(found.item_name, QString("Laptop"));
    // A search text of blanks finds nothing, and the same serial asked for under another business
    // is not found either.
    QVERIFY(!vault()->findProductSerial(kTenant, "   ", &found));
    QVERIFY(!vault()->findProductSerial("other-shop", "ab12"));

    QStringList order;
    for (const ProductSerial &s : vault()->listProductSerials(kTenant, item.id, " in_stock "))
        order << s.serial_number;
    // The later registration leads. Of the three from 15 March, Zz9 drops out as sold and Cc3
    // comes before ab12. The blanks around the status filter are ignored.
    QCOMPARE(order, QStringList({"NEW1", "Cc3", "ab12"}));
}

// ---- transfers ----

void TestStock::transferNumbering()
{
    const InventoryItem item = saved(makeItem("Rice", 10));
    StockTransfer first;
    first.items = {transferLine(item.id, 1)};
    // The call completes the caller's own record: number, business, id and creation time are
    // filled in where they were empty.
    QVERIFY(vault()->recordStockTransfer(QString(), first));
    QCOMPARE(first.transfer_number, QString("TRF-0001"));
    QCOMPARE(first.tenant_id, kTenant);
    // A UUID written with hyphens and without braces has 36 characters.
    QCOMPARE(first.id.size(), 36);
    QCOMPARE(first.created_at, QString("2026-03-15T09:30:00.000Z"));

    StockTransfer own;
    // A number the caller supplies is kept even though it is already in use, so transfer numbers
    // are not unique; the id is what identifies a transfer.
    own.transfer_number = "TRF-0001";
    own.items = {transferLine(item.id, 1)};
    QVERIFY(vault()->recordStockTransfer(kTenant, own));
    QCOMPARE(own.transfer_number, QString("TRF-0001"));

    StockTransfer jump;
    jump.transfer_number = "TRF-0007";
    jump.items = {transferLine(item.id, 1)};
    QVERIFY(vault()->recordStockTransfer(kTenant, jump));
    // One above the highest used, never the count of stored transfers.
    StockTransfer next;
    next.items = {transferLine(item.id, 1)};
    QVERIFY(vault()->recordStockTransfer(kTenant, next));
    // Three transfers are stored and the highest number is 7, so the next is 8. Counting them
    // would have given TRF-0004.
    QCOMPARE(next.transfer_number, QString("TRF-0008"));

    const auto list = vault()->loadStockTransfers(kTenant);
    QCOMPARE(list.size(), std::size_t(4));
    QCOMPARE(list.front().transfer_number, QString("TRF-0008"));
    // The newest transfer comes first, which puts the two with number 0001 at the end.
    QCOMPARE(list.back().transfer_number, QString("TRF-0001"));
    QCOMPARE(list.front().tenant_id, kTenant);
    // Four transfers of 1 without a direction each lower the stock: 10 - 4 = 6.
    QCOMPARE(stored(item.id).stock_qty, 6.0);
    // Stored without the tenant, with the documented members.
    const QJsonArray json =
        QJsonDocument::fromJson(vault()->readSecureValue("stock_transfers_" + kTenant).toUtf8()).array();
    // The whole list is one JSON array under a key that already ends in the business id. Loading
    // puts tenant_id back into each transfer, as checked above.
    QVERIFY(!json.at(0).toObject().contains("tenant_id"));
    QCOMPARE(json.at(0).toObject().value("items").toArray().at(0).toObject().keys().size(), 6);
}

void TestStock::transferDirections_data()
{
    QTest::addColumn<QString>("direction");
    QTest::addColumn<double>("stock");
    QTest::addColumn<double>("qty");
    QTest::addColumn<double>("after");
    // Inbound, in whatever case, is the only direction that raises stock; an empty or unknown text
    // is handled as outbound.
    QTest::addRow("INBOUND in capitals") << "INBOUND" << 0.0 << 2.5 << 2.5;
    QTest::addRow("Outbound") << "Outbound" << 5.0 << 2.0 << 3.0;
    QTest::addRow("empty direction lowers") << "" << 5.0 << 2.0 << 3.0;
    QTest::addRow("other text lowers") << "sideways" << 5.0 << 2.0 << 3.0;
    // Sending 8 out of 5 is not refused: the stock stops at 0 instead of going to -3.
    QTest::addRow("stops at zero") << "outbound" << 5.0 << 8.0 << 0.0;
    QTest::addRow("zero quantity kept without moving") << "inbound" << 5.0 << 0.0 << 5.0;
}

void TestStock::transferDirections()
{
    QFETCH(QString, direction);
    QFETCH(double, stock);
    QFETCH(double, qty);
    QFETCH(double, after);
    const InventoryItem item = saved(makeItem("Sugar", stock));
    StockTransfer t;
    t.direction = direction;
    // The second line names a product that does not exist. It moves nothing and does not fail the
    // transfer, and the stored transfer still keeps both lines.
    t.items = {transferLine(item.id, qty), transferLine("unknown-product", 3)};
    QSignalSpy changed(vault(), &VaultDatabase::dataChanged);
    QVERIFY(vault()->recordStockTransfer(kTenant, t));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(stored(item.id).stock_qty, after);
    QCOMPARE(vault()->loadStockTransfers(kTenant).at(0).items.size(), 2);
}

void TestStock::transferRefusals()
{
    // A transfer without lines is refused and leaves no entry in the list.
    StockTransfer empty;
    QString error;
    QVERIFY(!vault()->recordStockTransfer(kTenant, empty, &error));
    QVERIFY(vault()->loadStockTransfers(kTenant).empty());

    InventoryItem shoes = makeItem("Shoes");
    shoes.variants = {ProductVariant{}};
    shoes.variants[0].id = "v42";
    shoes.variants[0].name = "42";
    shoes.variants[0].stock_qty = 6;
    shoes = saved(shoes);
    const InventoryItem socks = saved(makeItem("Socks", 9));
    StockTransfer t;
    // Socks come first, so the refusal is caused by the second line. The socks must still have all
    // 9 afterwards, which shows that one bad line stops the whole transfer.
    t.items = {transferLine(socks.id, 2), transferLine(shoes.id, 1)};
    QVERIFY(!vault()->recordStockTransfer(kTenant, t, &error));
    QCOMPARE(error,
             QString("Shoes has variants: its stock is kept per variant, so choose the variant to change."));
    // A refused transfer leaves the caller's record without a number, so the same record can be
    // corrected and sent again.
    QVERIFY(t.transfer_number.isEmpty());
    QCOMPARE(stored(socks.id).stock_qty, 9.0);
    QCOMPARE(stored(shoes.id).stock_qty, 6.0);
    QVERIFY(vault()->loadStockTransfers(kTenant).empty());

    // A stored list that cannot be read is never overwritten.
    QVERIFY(vault()->writeSecureValue("stock_transfers_" + kTenant, "not json"));
    StockTransfer ok;
    ok.items = {transferLine(socks.id, 2)};
    // Starting a new list over the unreadable one would lose whatever it held. The transfer is
    // refused instead, and the socks stay at 9.
    QVERIFY(!vault()->recordStockTransfer(kTenant, ok, &error));
    QVERIFY(error.contains("cannot be read"));
    QCOMPARE(vault()->readSecureValue("stock_transfers_" + kTenant), QString("not json"));
    QCOMPARE(stored(socks.id).stock_qty, 9.0);
}

void TestStock::transferRollsBackWhole()
{
    const InventoryItem a = saved(makeItem("A", 10));
    const InventoryItem b = saved(makeItem("B", 10));
    const int outboxBefore = outboxCount();
    {
        // The trigger outlives this handle because it is stored in the database. It refuses
        // updates of product B only, so the update of A, listed first, can go through before the
        // failure.
        RawVaultFile raw(dbPath());
        QVERIFY(raw.exec(
            QStringLiteral("CREATE TRIGGER fail_b BEFORE UPDATE ON inventory_items WHEN NEW.id = '%1' "
                           "BEGIN SELECT RAISE(ABORT, 'forced failure'); END;")
                .arg(b.id)));
    }
    StockTransfer t;
    t.items = {transferLine(a.id, 4), transferLine(b.id, 4)};
    QSignalSpy changed(vault(), &VaultDatabase::dataChanged);
    QVERIFY(!vault()->recordStockTransfer(kTenant, t));
    QCOMPARE(changed.count(), 0);
    // A would stand at 6 if its update had been committed on its own. The transaction has to take
    // it back together with the sync rows and the transfer entry.
    QCOMPARE(stored(a.id).stock_qty, 10.0);
    QCOMPARE(stored(b.id).stock_qty, 10.0);
    QCOMPARE(outboxCount(), outboxBefore);
    QVERIFY(vault()->loadStockTransfers(kTenant).empty());
}

// ---- stock-take ----

void TestStock::stockTakeWorkedExample()
{
    const InventoryItem costed = saved(makeItem("Costed", 10, 50));
    // Priced is carried at no cost: the books hold none of its value, so the
    // two it gains add nothing to them (the sheet may show them at 70 % of
    // the price; posting that would leave a stock difference). The journal
    // is the 3 Costed missing at 50.
    const InventoryItem priced = saved(makeItem("Priced", 10, 0, 100));
    JournalEntry posted;
    // A memo of blanks counts as none, so the text is generated with the number of products
    // adjusted, 2. Priced is included in that number although it adds nothing to the amount.
    QVERIFY(vault()->postStockTakeVariances(
        kTenant, {countLine(costed.id, 10, 7), countLine(priced.id, 10, 12)}, "  ", &posted));
    QCOMPARE(stored(costed.id).stock_qty, 7.0);
    QCOMPARE(stored(priced.id).stock_qty, 12.0);
    QCOMPARE(posted.memo, QString("Physical Stock-Take Variance Audit (2 item(s) adjusted)"));
    QCOMPARE(posted.source, QString("stock_take"));
    QCOMPARE(posted.entry_number, QString("JRN-0001"));
    QCOMPARE(posted.entry_date, QString("2026-03-15"));
    QCOMPARE(posted.lines.size(), 2);
    QCOMPARE(posted.lines[0].account_code, QString("5000"));
    QCOMPARE(posted.lines[0].account_name, QString("Cost of Goods Sold (Purchases)"));
    QCOMPARE(posted.lines[0].memo, QString("Inventory shrinkage on physical count"));
    // A loss debits cost of goods sold and credits inventory: (7 - 10) x 50 = -150, posted as 150
    // on both sides.
    QCOMPARE(posted.lines[0].debit, 150.0);
    QCOMPARE(posted.lines[1].account_code, QString("1200"));
    QCOMPARE(posted.lines[1].memo, QString("Physical count inventory write-down"));
    QCOMPARE(posted.lines[1].credit, 150.0);
    const auto journals = vault()->listJournalEntries(kTenant);
    QCOMPARE(journals.size(), std::size_t(1));
    QCOMPARE(journals[0].total_debit, 150.0);
    // Stock value and books agree after the posting, which would fail if the gain in Priced had
    // been posted at an estimated cost.
    QCOMPARE(vault()->stockDifferenceValue(kTenant), 0.0);

    // A surplus with the caller's memo.
    QVERIFY(
        vault()->postStockTakeVariances(kTenant, {countLine(costed.id, 7, 9)}, " Shelf recount ", &posted));
    // The caller's memo is trimmed and replaces the generated one.
    QCOMPARE(posted.memo, QString("Shelf recount"));
    // A surplus swaps the sides, so inventory now stands first as the debit: (9 - 7) x 50 = 100.
    QCOMPARE(posted.lines[0].account_code, QString("1200"));
    QCOMPARE(posted.lines[0].memo, QString("Physical count inventory surplus"));
    QCOMPARE(posted.lines[1].memo, QString("Inventory surplus adjustment"));
    QCOMPARE(posted.lines[0].debit, 100.0);
}

void TestStock::stockTakeSmallNetPostsNoJournal()
{
    const InventoryItem a = saved(makeItem("A", 10, 5));
    const InventoryItem b = saved(makeItem("B", 10, 5));
    JournalEntry untouched;
    untouched.memo = "as given";
    QSignalSpy changed(vault(), &VaultDatabase::dataChanged);
    // One gained and one lost at a cost of 5 give 5 - 5 = 0, so there is nothing to post. Both
    // stocks still change, and the call succeeds.
    QVERIFY(vault()->postStockTakeVariances(kTenant, {countLine(a.id, 10, 11), countLine(b.id, 10, 9)}, {},
                                            &untouched));
    QCOMPARE(changed.count(), 1);
    // When no journal is posted the output record is not written to, so a caller cannot take a
    // filled record as proof of a posting from this call.
    QCOMPARE(untouched.memo, QString("as given"));
    QVERIFY(vault()->listJournalEntries(kTenant).empty());
    QCOMPARE(stored(a.id).stock_qty, 11.0);
    QCOMPARE(stored(b.id).stock_qty, 9.0);
}

void TestStock::stockTakeSkipsAndNegativeCounts()
{
    const InventoryItem moved = saved(makeItem("Moved", 8, 10));
    const InventoryItem negative = saved(makeItem("Negative", 2, 10));
    QSignalSpy changed(vault(), &VaultDatabase::dataChanged);
    // The count equals the sheet: skipped even though the stored stock moved.
    QVERIFY(
        vault()->postStockTakeVariances(kTenant, {countLine(moved.id, 5, 5), countLine("ghost", 1, 3)}, {}));
    // One line shows no difference and the other names an unknown product. With nothing left to
    // adjust the call still returns true, but emits no signal.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(stored(moved.id).stock_qty, 8.0);

    JournalEntry posted;
    QVERIFY(vault()->postStockTakeVariances(kTenant, {countLine(negative.id, 2, -1)}, {}, &posted));
    // A count of -1 is stored as 0, so a stock-take cannot leave a negative stock.
    QCOMPARE(stored(negative.id).stock_qty, 0.0);
    // The count below zero sets 0 and is valued as that 0: (0 − 2) × 10.
    QCOMPARE(posted.lines[0].debit, 20.0);
    // An empty sheet is refused, unlike a sheet whose lines were all skipped, which succeeds.
    QVERIFY(!vault()->postStockTakeVariances(kTenant, {}, {}));
}

void TestStock::stockTakeRefusesVariantProducts()
{
    InventoryItem shirt = makeItem("Shirt", 0, 10);
    shirt.variants = {ProductVariant{}};
    shirt.variants[0].id = "s";
    shirt.variants[0].name = "S";
    shirt.variants[0].stock_qty = 4;
    shirt = saved(shirt);
    const InventoryItem plain = saved(makeItem("Plain", 4, 10));
    QString error;
    // Plain stands first and could be adjusted by itself, yet it keeps its 4 units: one product
    // with variants refuses the whole sheet before any stock or journal is kept.
    QVERIFY(!vault()->postStockTakeVariances(kTenant, {countLine(plain.id, 4, 1), countLine(shirt.id, 4, 1)},
                                             {}, nullptr, &error));
    QCOMPARE(error,
             QString("Shirt has variants: its stock is kept per variant, so choose the variant to change."));
    QCOMPARE(stored(plain.id).stock_qty, 4.0);
    QCOMPARE(stored(shirt.id).stock_qty, 4.0);
    QVERIFY(vault()->listJournalEntries(kTenant).empty());
}

void TestStock::stockTakeRollsBackWhole()
{
    // The cost of 20 is needed here. The loss of 6 is worth 120 and calls for a journal entry; at
    // no cost none would be inserted and the trigger below would never fire.
    const InventoryItem item = saved(makeItem("Flour", 10, 20));
    const int outboxBefore = outboxCount();
    {
        RawVaultFile raw(dbPath());
        // Fails the journal insert, while the stock of the product is a separate write. Without a
        // shared transaction the count of 4 could stay stored with no entry in the books.
        QVERIFY(raw.exec("CREATE TRIGGER fail_jrn BEFORE INSERT ON journal_entries "
                         "BEGIN SELECT RAISE(ABORT, 'forced failure'); END;"));
    }
    QString error;
    QVERIFY(!vault()->postStockTakeVariances(kTenant, {countLine(item.id, 10, 4)}, {}, nullptr, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(stored(item.id).stock_qty, 10.0);
    QCOMPARE(outboxCount(), outboxBefore);
}

// ---- break-bulk ----

void TestStock::breakBulkWorkedExample()
{
    InventoryItem carton = makeItem("Soda carton", 10, 1200);
    carton.unit = "ctn";
    carton = saved(carton);
    InventoryItem bottle = makeItem("Soda bottle", 5, 45);
    bottle.unit = "btl";
    bottle = saved(bottle);
    QSignalSpy committed(vault(), &VaultDatabase::vaultCommitted);
    QString message;
    // Takes 2 cartons and makes 2 x 24 = 48 bottles, so the stocks go from 10 to 8 and from 5 to
    // 53.
    QVERIFY(vault()->convertBreakBulk(kTenant, carton.id, bottle.id, 2, 24, &message));
    QCOMPARE(stored(carton.id).stock_qty, 8.0);
    QCOMPARE(stored(bottle.id).stock_qty, 53.0);
    // The cost is an average weighted by quantity. A bottle from the carton costs 1200 / 24 = 50,
    // so 5 at 45 and 48 at 50 give 2625 / 53, about 49.53.
    QCOMPARE(stored(bottle.id).cost_price, (45.0 * 5 + 50.0 * 48) / 53.0);
    QCOMPARE(message, QString("Converted 2.00 ctn of 'Soda carton' into +48.00 btl of 'Soda bottle'."));
    // Both products change in one commit, but each of them gets its own sync row, hence the outbox
    // count of 2.
    QCOMPARE(committed.count(), 1);
    QCOMPARE(committed.last().at(0).toString(), QString("Break-bulk stock converted"));
    QCOMPARE(outboxCount(), 2);
}

void TestStock::breakBulkStockTolerance_data()
{
    QTest::addColumn<double>("stock");
    QTest::addColumn<bool>("tracked");
    QTest::addColumn<bool>("converts");
    // The test converts 10.5. This stock is 0.0000005 short, which is inside the tolerance for
    // rounding; the next row is 0.01 short and is refused.
    QTest::addRow("within a millionth") << 10.4999995 << true << true;
    QTest::addRow("short") << 10.49 << true << false;
    // With inventory tracking off, a stock of 1 does not stop a conversion of 10.5.
    QTest::addRow("untracked source is not checked") << 1.0 << false << true;
}

void TestStock::breakBulkStockTolerance()
{
    QFETCH(double, stock);
    QFETCH(bool, tracked);
    QFETCH(bool, converts);
    InventoryItem source = makeItem("Sack", stock);
    source.track_inventory = tracked;
    source = saved(source);
    const InventoryItem target = saved(makeItem("Kilo", 0));
    QCOMPARE(vault()->convertBreakBulk(kTenant, source.id, target.id, 10.5, 1), converts);
    // Where the conversion goes through, the source ends at exactly 0 and not at the small or
    // large negative rest, such as 1 - 10.5 = -9.5. A refusal leaves it as it was.
    if (converts)
        QCOMPARE(stored(source.id).stock_qty, 0.0);
    else
        QCOMPARE(stored(source.id).stock_qty, stock);
}

void TestStock::breakBulkCosts()
{
    const InventoryItem noCost = saved(makeItem("No cost", 5, 0));
    const InventoryItem target = saved(makeItem("Target", 2, 7));
    QVERIFY(vault()->convertBreakBulk(kTenant, noCost.id, target.id, 1, 10));
    // A source without cost says nothing about the value of the new units, so the target keeps its
    // 7. Averaging in ten units at 0 would have pulled it down to about 1.17.
    QCOMPARE(stored(target.id).cost_price, 7.0);
    QCOMPARE(stored(target.id).stock_qty, 12.0);

    const InventoryItem source = saved(makeItem("Source", 5, 100));
    const InventoryItem negative = saved(makeItem("Negative", -3, 99));
    QVERIFY(vault()->convertBreakBulk(kTenant, source.id, negative.id, 1, 10));
    // A negative stock cannot be weighted: -3 at 99 and 10 at 10 would average below zero. The
    // target takes the incoming unit cost instead, 100 / 10 = 10.
    QCOMPARE(stored(negative.id).cost_price, 10.0);
    // The quantity is still added to the negative stock: -3 + 10 = 7.
    QCOMPARE(stored(negative.id).stock_qty, 7.0);
}

void TestStock::breakBulkRefusals()
{
    const InventoryItem a = saved(makeItem("A", 5, 10));
    const InventoryItem b = saved(makeItem("B", 5, 10));
    InventoryItem v = makeItem("Variant pack");
    v.variants = {ProductVariant{}};
    v.variants[0].id = "x";
    v.variants[0].name = "X";
    v.variants[0].stock_qty = 5;
    v = saved(v);
    // A product cannot be converted into itself. The lines below add a quantity of 0, a ratio of 0
    // and an unknown target, each of which is refused too.
    QVERIFY(!vault()->convertBreakBulk(kTenant, a.id, a.id, 1, 2));
    QVERIFY(!vault()->convertBreakBulk(kTenant, a.id, b.id, 0, 2));
    QVERIFY(!vault()->convertBreakBulk(kTenant, a.id, b.id, 1, 0));
    QVERIFY(!vault()->convertBreakBulk(kTenant, a.id, "ghost", 1, 2));
    QString error;
    QVERIFY(!vault()->convertBreakBulk(kTenant, a.id, v.id, 1, 2, nullptr, &error));
    QCOMPARE(
        error,
        QString(
            "Variant pack has variants: its stock is kept per variant, so choose the variant to change."));
    // Products with variants are refused on either side, here as the source and above as the
    // target.
    QVERIFY(!vault()->convertBreakBulk(kTenant, v.id, a.id, 1, 2));
    QCOMPARE(stored(a.id).stock_qty, 5.0);
    QCOMPARE(stored(v.id).stock_qty, 5.0);
    // Compared with 0 directly, since saved() queues nothing: none of the refused calls left a
    // sync row.
    QCOMPARE(outboxCount(), 0);
}

void TestStock::breakBulkRollsBackWhole()
{
    const InventoryItem source = saved(makeItem("Bale", 4, 500));
    const InventoryItem target = saved(makeItem("Piece", 0, 0));
    {
        RawVaultFile raw(dbPath());
        // Only updates of the target fail. The source has its own update, so the test shows that
        // its bale comes back when the other half cannot be written.
        QVERIFY(raw.exec(
            QStringLiteral("CREATE TRIGGER fail_target BEFORE UPDATE ON inventory_items WHEN NEW.id = '%1' "
                           "BEGIN SELECT RAISE(ABORT, 'forced failure'); END;")
                .arg(target.id)));
    }
    QSignalSpy committed(vault(), &VaultDatabase::vaultCommitted);
    QVERIFY(!vault()->convertBreakBulk(kTenant, source.id, target.id, 1, 10));
    QCOMPARE(committed.count(), 0);
    // Without the rollback the source could stand at 3 while the 10 pieces made from it exist
    // nowhere.
    QCOMPARE(stored(source.id).stock_qty, 4.0);
    QCOMPARE(stored(target.id).stock_qty, 0.0);
    QCOMPARE(outboxCount(), 0);
}

// Runs the tests with an event loop but without a GUI. The class is declared in this .cpp, so its
// moc output has to be included after it.
QTEST_GUILESS_MAIN(TestStock)
#include "tst_stock.moc"
