// Stock split over locations: the seeded defaults, numbering, the default
// location's implicit share of the catalogue stock, transfers (both
// quantities, the numbered log and the audit line in one transaction) and
// bin labels.
#include "FreshVault.h"
#include "RawVaultFile.h"

#include "data/VaultDatabase.h"
#include "records/CatalogueRecords.h"
#include "records/Products.h"
#include "records/StockModules.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::RawVaultFile;

namespace {

// Drives a newly opened VaultDatabase through its warehouse location calls and compares what it
// reads back with figures worked out by hand. init() opens one vault for each test run and
// cleanup() deletes it, so no test relies on what another one stored. The tests make their stock
// through product(), pick locations by list position through locationId(), and pass this one
// tenant to the calls. A refused call is judged by its return value and by what must stay as it
// was, such as the stored quantities, the transfer log or the dataChanged count.
const QString kTenant = QString::fromLatin1(kDefaultTenantId);

} // namespace

// QtTest runs each private slot as a test, except init(), cleanup() and the _data() functions. A
// _data() function supplies the rows for the test of the same name, and init() and cleanup() run
// around every row, so each row starts from a new vault.
class TestWarehouseLocations : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void seedsDefaultsOnce();
    void locationSaved();
    void locationRefused();
    void locationNumbersNeverRepeat();
    void quantities_data();
    void quantities();
    void transfer();
    void transferWithinTolerance();
    void transferRefused_data();
    void transferRefused();
    void transfersNumbered();
    void failedAuditMovesNothing();
    void bins_data();
    void bins();

private:
    // The first star follows the pointer, the second asks FreshVault for the database it holds.
    // Valid only between init() and cleanup().
    VaultDatabase &v() { return **m_fresh; }
    // Path of the open vault's own database file, for failedAuditMovesNothing(), which has to
    // change the file behind the vault's back.
    QString dbPath() const { return m_fresh->path(QString::fromLatin1(kVaultDatabaseFileName)); }
    InventoryItem product(const QString &name, double stock);
    // Relies on the load order that seedsDefaultsOnce() pins: 0 is the shop counter, 1 the
    // backroom. The list is loaded anew on each call. The locations must exist first, because at()
    // throws for an index past the end, and a negative index becomes a huge one and throws too.
    QString locationId(int index) { return v().loadWarehouseLocations(kTenant).at(std::size_t(index)).id; }
    // Owned here: created in init(), deleted in cleanup().
    FreshVault<VaultDatabase> *m_fresh = nullptr;
};

void TestWarehouseLocations::init()
{
    m_fresh = new FreshVault<VaultDatabase>;
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    // Holds the clock still, so nothing the vault dates depends on the day the tests run.
    v().setFixedNow(QDateTime(QDate(2026, 4, 10), QTime(9, 0), Qt::UTC));
}

void TestWarehouseLocations::cleanup()
{
    delete m_fresh;
    m_fresh = nullptr;
}

// Returns the item with the id it was saved under. A failed save only prints a warning, because
// QVERIFY expands to a bare return and cannot be used in a function that returns a value; the
// caller's later checks then show the missing stock.
InventoryItem TestWarehouseLocations::product(const QString &name, double stock)
{
    InventoryItem item;
    item.id = v().newUuid();
    item.tenant_id = kTenant;
    item.name = name;
    item.unit = QStringLiteral("box");
    // transfer() expects this figure as the unit cost on the transfer's line.
    item.cost_price = 120;
    item.stock_qty = stock;
    QString error;
    if (!v().saveInventoryItem(item, false, &error)) qWarning("%s", qPrintable(error));
    return item;
}

void TestWarehouseLocations::seedsDefaultsOnce()
{
    QVERIFY(v().ensureDefaultWarehouseLocations(kTenant));
    // The second call must succeed as well and add nothing: the count below stays at 2, not 4.
    QVERIFY(v().ensureDefaultWarehouseLocations(kTenant));
    const auto all = v().loadWarehouseLocations(kTenant);
    QCOMPARE(int(all.size()), 2);
    QCOMPARE(all[0].location_code, QStringLiteral("LOC-01"));
    QCOMPARE(all[0].name, QStringLiteral("Main Shop Counter"));
    QCOMPARE(all[0].location_type, QStringLiteral("retail_floor"));
    QVERIFY(all[0].is_default);
    QCOMPARE(all[1].location_code, QStringLiteral("LOC-02"));
    QCOMPARE(all[1].name, QStringLiteral("Backroom Warehouse Store"));
    QCOMPARE(all[1].location_type, QStringLiteral("warehouse"));
    QVERIFY(!all[1].is_default);
    QCOMPARE(all[1].tenant_id, kTenant);
    QVERIFY(!all[1].id.isEmpty() && all[0].id != all[1].id);
}

void TestWarehouseLocations::locationSaved()
{
    QVERIFY(v().ensureDefaultWarehouseLocations(kTenant));
    WarehouseLocation cold;
    cold.name = QStringLiteral("Cold Room");
    cold.location_type = QStringLiteral("cold_room");
    // The save fills in the record it is given. With LOC-01 and LOC-02 seeded, the blank code
    // becomes LOC-03.
    QVERIFY(v().saveWarehouseLocation(kTenant, cold));
    QCOMPARE(cold.location_code, QStringLiteral("LOC-03"));
    auto all = v().loadWarehouseLocations(kTenant);
    QCOMPARE(int(all.size()), 3);
    // Comparing the written-out records checks all the fields they carry at once, not just the
    // ones set above.
    QCOMPARE(writeRecord(all.back()), writeRecord(cold));

    cold.manager_name = QStringLiteral("Wanjiru");
    // The record now carries what the first save gave it, so this one updates the same location
    // and the count stays at 3.
    QVERIFY(v().saveWarehouseLocation(kTenant, cold));
    all = v().loadWarehouseLocations(kTenant);
    QCOMPARE(int(all.size()), 3);
    QCOMPARE(all.back().manager_name, QStringLiteral("Wanjiru"));
}

void TestWarehouseLocations::locationRefused()
{
    WarehouseLocation blank;
    // Spaces alone count as no name.
    blank.name = QStringLiteral("  ");
    QSignalSpy changed(&v(), &VaultDatabase::dataChanged);
    QVERIFY(!v().saveWarehouseLocation(kTenant, blank));
    QCOMPARE(changed.count(), 0);
    // Nothing was seeded in this test, so the empty list also shows that a refused save brings in
    // no defaults.
    QVERIFY(v().loadWarehouseLocations(kTenant).empty());
}

void TestWarehouseLocations::locationNumbersNeverRepeat()
{
    WarehouseLocation a;
    a.name = QStringLiteral("Branch");
    a.location_code = QStringLiteral("LOC-07");
    QVERIFY(v().saveWarehouseLocation(kTenant, a));
    WarehouseLocation b;
    b.name = QStringLiteral("Yard");
    QVERIFY(v().saveWarehouseLocation(kTenant, b));
    // The next number follows the highest one in use. Counting rows would give LOC-02 here, and
    // filling gaps LOC-01.
    QCOMPARE(b.location_code, QStringLiteral("LOC-08"));
}

void TestWarehouseLocations::quantities_data()
{
    QTest::addColumn<double>("atBackroom");
    QTest::addColumn<double>("atCounter");
    // The counter holds what the other locations leave: 50 - 12 = 38.
    QTest::newRow("12 in the backroom") << 12.0 << 38.0;
    // 50 - 60 would be -10; the counter's share stops at 0.
    QTest::newRow("more than the catalogue elsewhere") << 60.0 << 0.0;
    // Stored as 0, so it must not raise the counter's share to 54.
    QTest::newRow("a negative quantity stored as 0") << -4.0 << 50.0;
}

void TestWarehouseLocations::quantities()
{
    QFETCH(double, atBackroom);
    QFETCH(double, atCounter);
    QVERIFY(v().ensureDefaultWarehouseLocations(kTenant));
    WarehouseLocation third;
    third.name = QStringLiteral("Cold Room");
    QVERIFY(v().saveWarehouseLocation(kTenant, third));
    const InventoryItem item = product(QStringLiteral("Gloves"), 50);
    QVERIFY(v().setWarehouseLocationStock(kTenant, locationId(1), item.id, atBackroom));
    QCOMPARE(v().warehouseLocationStock(kTenant, locationId(1), item.id), std::max(0.0, atBackroom));
    QCOMPARE(v().warehouseLocationStock(kTenant, locationId(0), item.id), atCounter);
    // A location that is not the default and has no stored figure reads 0; the remainder goes to
    // the default alone.
    QCOMPARE(v().warehouseLocationStock(kTenant, third.id, item.id), 0.0);
    QCOMPARE(v().warehouseLocationStock(kTenant, locationId(0), QStringLiteral("no such product")), 0.0);
}

void TestWarehouseLocations::transfer()
{
    QVERIFY(v().ensureDefaultWarehouseLocations(kTenant));
    InventoryItem item = product(QStringLiteral("Gloves"), 50);
    // Leaves 50 - 12 = 38 at the counter before the transfer.
    QVERIFY(v().setWarehouseLocationStock(kTenant, locationId(1), item.id, 12));
    StockTransfer t;
    QString error;
    QVERIFY2(v().transferStockBetweenLocations(kTenant, locationId(0), locationId(1), item.id, 5,
                                               QStringLiteral("Restock"), &t, &error),
             qPrintable(error));
    // 38 - 5 = 33 at the counter and 12 + 5 = 17 in the backroom. The total is still 50, so the
    // catalogue stock must not move.
    QCOMPARE(v().warehouseLocationStock(kTenant, locationId(0), item.id), 33.0);
    QCOMPARE(v().warehouseLocationStock(kTenant, locationId(1), item.id), 17.0);
    QCOMPARE(v().listInventoryItems(kTenant, false).front().stock_qty, 50.0);

    QCOMPARE(t.transfer_number, QStringLiteral("TRF-LOC-0001"));
    QCOMPARE(t.from_branch, QStringLiteral("Main Shop Counter"));
    QCOMPARE(t.to_branch, QStringLiteral("Backroom Warehouse Store"));
    QCOMPARE(t.direction, QStringLiteral("internal"));
    QCOMPARE(t.notes, QStringLiteral("Restock"));
    QCOMPARE(t.status, QStringLiteral("completed"));
    QCOMPARE(t.items.size(), 1);
    QCOMPARE(t.items.front().item_id, item.id);
    QCOMPARE(t.items.front().name, QStringLiteral("Gloves"));
    QCOMPARE(t.items.front().unit, QStringLiteral("box"));
    QCOMPARE(t.items.front().qty, 5.0);
    QCOMPARE(t.items.front().unit_cost, 120.0);

    // Kept in the log, audited, and apart from the branch transfers.
    const auto log = v().loadWarehouseLocationTransfers(kTenant);
    QCOMPARE(int(log.size()), 1);
    // The record handed back to the caller must be the one that was logged.
    QCOMPARE(writeRecord(log.front()), writeRecord(t));
    QVERIFY(v().loadStockTransfers(kTenant).empty());
    const auto events = v().listSecurityAuditEvents(kTenant, 20);
    // Searches the whole list, so other audit lines and their order do not matter.
    QVERIFY(std::any_of(events.begin(), events.end(), [](const SecurityAuditEvent &e) {
        return e.event_type == QLatin1String("location_transfer") &&
               e.summary.startsWith(QLatin1String("TRF-LOC-0001"));
    }));

    // The default location keeps no stored figure: a later change of the
    // catalogue stock (a sale) still lowers it.
    item.stock_qty = 40;
    QVERIFY(v().saveInventoryItem(item, false));
    // 40 in the catalogue less the backroom's 17 leaves 23; the backroom's stored figure stays.
    QCOMPARE(v().warehouseLocationStock(kTenant, locationId(0), item.id), 23.0);
    QCOMPARE(v().warehouseLocationStock(kTenant, locationId(1), item.id), 17.0);
}

void TestWarehouseLocations::transferWithinTolerance()
{
    const InventoryItem item = product(QStringLiteral("Gloves"), 33);
    QVERIFY(v().ensureDefaultWarehouseLocations(kTenant));
    // Asks for 0.0000005 more than the 33 held. So small an excess is let through, and the source
    // must then read exactly 0, not a tiny negative.
    QVERIFY(v().transferStockBetweenLocations(kTenant, locationId(0), locationId(1), item.id, 33.0000005,
                                              QString()));
    QCOMPARE(v().warehouseLocationStock(kTenant, locationId(0), item.id), 0.0);
}

void TestWarehouseLocations::transferRefused_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("product");
    QTest::addColumn<double>("qty");
    QTest::addColumn<QString>("message");
    const QString pick =
        QStringLiteral("Select distinct source and destination locations and a positive quantity.");
    QTest::newRow("same location") << 0 << 0 << true << 1.0 << pick;
    QTest::newRow("no quantity") << 0 << 1 << true << 0.0 << pick;
    QTest::newRow("no product") << 0 << 1 << false << 1.0 << pick;
    // -1 stands for an empty source id; transferRefused() turns it into one.
    QTest::newRow("no source") << -1 << 1 << true << 1.0 << pick;
    // No backroom stock is set in this test, so all 50 are at the counter and even 1 is too many.
    QTest::newRow("more than the source holds")
        << 1 << 0 << true << 1.0 << "Insufficient stock in source location.";
}

void TestWarehouseLocations::transferRefused()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, product);
    QFETCH(double, qty);
    QFETCH(QString, message);
    // this-> is needed because the fetched bool named product hides the member function.
    const InventoryItem item = this->product(QStringLiteral("Gloves"), 50);
    QVERIFY(v().ensureDefaultWarehouseLocations(kTenant));
    // Watches only from here on, so the changes made by the setup are not counted.
    QSignalSpy changed(&v(), &VaultDatabase::dataChanged);
    QString error;
    QVERIFY(!v().transferStockBetweenLocations(kTenant, from < 0 ? QString() : locationId(from),
                                               locationId(to), product ? item.id : QString(), qty, QString(),
                                               nullptr, &error));
    QCOMPARE(error, message);
    QCOMPARE(changed.count(), 0);
    QVERIFY(v().loadWarehouseLocationTransfers(kTenant).empty());
    QCOMPARE(v().warehouseLocationStock(kTenant, locationId(0), item.id), 50.0);
}

void TestWarehouseLocations::transfersNumbered()
{
    const InventoryItem item = product(QStringLiteral("Gloves"), 50);
    // A transfer on a business without locations seeds them first; a place
    // that is not a location is named by its id.
    QVERIFY(v().loadWarehouseLocations(kTenant).empty());
    // Quantities can be kept under an id that is not in the location list.
    QVERIFY(v().setWarehouseLocationStock(kTenant, QStringLiteral("van"), item.id, 2));
    StockTransfer fromVan;
    QVERIFY(v().transferStockBetweenLocations(kTenant, QStringLiteral("van"), QStringLiteral("kiosk"),
                                              item.id, 2, QString(), &fromVan));
    QCOMPARE(fromVan.from_branch, QStringLiteral("van"));
    QCOMPARE(fromVan.to_branch, QStringLiteral("kiosk"));
    QCOMPARE(int(v().loadWarehouseLocations(kTenant).size()), 2);
    StockTransfer t;
    for (int i = 0; i < 3; ++i)
        QVERIFY(v().transferStockBetweenLocations(kTenant, locationId(0), locationId(1), item.id, 1,
                                                  QString(), &t));
    // The van's transfer took 0001, so the three in the loop are 0002 to 0004: one series,
    // whatever the places.
    QCOMPARE(t.transfer_number, QStringLiteral("TRF-LOC-0004"));
    const auto log = v().loadWarehouseLocationTransfers(kTenant);
    // The log lists the newest transfer first.
    QCOMPARE(log.front().transfer_number, QStringLiteral("TRF-LOC-0004"));
    QCOMPARE(log.back().transfer_number, QStringLiteral("TRF-LOC-0001"));
}

void TestWarehouseLocations::failedAuditMovesNothing()
{
    const InventoryItem item = product(QStringLiteral("Gloves"), 50);
    QVERIFY(v().ensureDefaultWarehouseLocations(kTenant));
    {
        // The trigger stays in the file after raw goes out of scope and makes each insert into the
        // audit table fail. SQLite's ABORT undoes only that statement and leaves the transaction
        // open, so the transfer itself has to roll back the quantities and the log entry.
        RawVaultFile raw(dbPath());
        QVERIFY(raw.exec("CREATE TRIGGER fail_audit BEFORE INSERT ON security_audit_log "
                         "BEGIN SELECT RAISE(ABORT, 'forced failure'); END;"));
    }
    QString error;
    QVERIFY(!v().transferStockBetweenLocations(kTenant, locationId(0), locationId(1), item.id, 5, QString(),
                                               nullptr, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(v().warehouseLocationStock(kTenant, locationId(0), item.id), 50.0);
    QCOMPARE(v().warehouseLocationStock(kTenant, locationId(1), item.id), 0.0);
    QVERIFY(v().loadWarehouseLocationTransfers(kTenant).empty());
}

void TestWarehouseLocations::bins_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("stored");
    QTest::newRow("trimmed") << "  A-12  "
                             << "A-12";
    QTest::newRow("blank removes") << "   "
                                   << "";
}

void TestWarehouseLocations::bins()
{
    QFETCH(QString, label);
    QFETCH(QString, stored);
    InventoryItem item = product(QStringLiteral("Gloves"), 5);
    // Gives the item a label first, so the blank row proves that a label is removed and the other
    // row that it is replaced.
    QVERIFY(v().setItemBinLocation(kTenant, item.id, QStringLiteral("Z-1")));
    QVERIFY(v().setItemBinLocation(kTenant, item.id, label));
    QCOMPARE(v().listInventoryItems(kTenant, false).front().bin_location, stored);
    // No product, no change.
    QVERIFY(v().setItemBinLocation(kTenant, QStringLiteral("  "), QStringLiteral("B-1")));
    // The blank product id is accepted, yet B-1 must not land on the only item there is.
    QCOMPARE(v().listInventoryItems(kTenant, false).front().bin_location, stored);
}

// Runs on a QCoreApplication, so no display is needed. The .moc include below is required because
// the Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(TestWarehouseLocations)
#include "tst_warehouselocations.moc"
