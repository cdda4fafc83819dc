// The journal of stock moves: every path that changes a product's stock or
// cost on a stocked shop, read by the books after it: opening equity does
// not move, nothing is left as a stock difference, inventory is the sum of
// the moves, and the path posts what a bookkeeper would. A change that names
// no reason is refused here. A vault kept before the journal opens with its
// trial balance as it was, line by line.
#include "BooksCheck.h"
#include "FreshVault.h"
#include "SqliteProbe.h"

#include "data/VaultDatabase.h"
#include "data/tables/CatalogueSnapshot.h"
#include "vault/BusinessScope.h"
#include "records/CartLine.h"
#include "records/CatalogueRecords.h"
#include "records/Documents.h"
#include "records/PurchasingModules.h"
#include "records/StockModules.h"
#include "vault/StockMoves.h"
#include "vault/SyncOutbox.h"
#include "vault/WriteScope.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <functional>
#include <map>

#include <sqlite3.h>

using namespace solvanta;
using namespace solvanta::test;

namespace {

const QString kTenant = QStringLiteral("tenant-stock");

using Path = std::function<bool(VaultDatabase &, QString *)>;

InventoryItem stored(VaultDatabase &v, const char *id)
{
    for (const InventoryItem &item : v.listInventoryItems(kTenant, false))
        if (item.id == QLatin1String(id)) return item;
    return {};
}

bool retype(VaultDatabase &v, const char *id, const std::function<void(InventoryItem &)> &change, QString *error)
{
    InventoryItem item = stored(v, id);
    change(item);
    item.updated_at.clear();
    return v.saveInventoryItem(item, false, error);
}

bool transfer(VaultDatabase &v, const QString &direction, QString *error)
{
    StockTransfer t;
    t.direction = direction;
    t.from_branch = QStringLiteral("Main");
    t.to_branch = QStringLiteral("Town");
    StockTransferLine l;
    l.item_id = QStringLiteral("stock-rice");
    l.name = QStringLiteral("Rice");
    l.qty = 12;
    t.items = {l};
    return v.recordStockTransfer(kTenant, t, error);
}

// A stock-take line of one product: the sheet's quantity, the count and the
// cost the sheet values it at.
bool count(VaultDatabase &v, const char *id, double shown, double counted, double unitCost, QString *error)
{
    StockCountLine line;
    line.item_id = QString::fromLatin1(id);
    line.system_qty = shown;
    line.counted_qty = counted;
    line.unit_cost = unitCost;
    JournalEntry posted;
    return v.postStockTakeVariances(kTenant, {line}, QString(), &posted, error);
}

// Goods sent back to their supplier at `unitCost` (0: the cost carried).
bool giveBack(VaultDatabase &v, const char *id, double qty, double unitCost, QString *error)
{
    SupplierPurchaseReturn ret;
    ret.vendor_name = QStringLiteral("Mombasa Millers");
    ret.item_id = QString::fromLatin1(id);
    ret.qty_returned = qty;
    ret.unit_cost = unitCost;
    return v.recordSupplierPurchaseReturn(kTenant, ret, error);
}

bool sell(VaultDatabase &v, const char *id, double qty, QString *error)
{
    FinancialDocument sale;
    sale.tenant_id = kTenant;
    sale.payment_method = QStringLiteral("Cash");
    CartLine l;
    l.item = stored(v, id);
    l.qty = qty;
    return v.postTillSale(sale, {l}, error);
}

// A day's trade on the stocked shop: three rice sold, four flour written off.
bool tradeADay(VaultDatabase &v, QString *error)
{
    StockWastageEntry waste;
    waste.item_id = QStringLiteral("stock-flour");
    waste.qty_written_off = 4;
    return sell(v, "stock-rice", 3, error) && v.recordStockWastage(kTenant, waste, error);
}

// The vault as a build before the journal of stock moves left it: no moves,
// no mark of the books that keep them, no Stock Differences account.
bool toTheOlderShape(const QString &path)
{
    SqliteProbe probe(path);
    return probe.exec(QStringLiteral("DROP TABLE stock_moves; DROP TABLE stock_journal_books; "
                                     "DELETE FROM ledger_accounts WHERE code = '1290';"));
}

// What differs between a business's books as kept and as they read now:
// every account but Stock Differences as it was, Stock Differences at 0 and
// no stock difference. Empty when they agree.
QString booksAsKept(VaultDatabase &v, const QString &tenant, const std::map<QString, double> &kept)
{
    std::map<QString, double> now = debitBalances(v, tenant);
    if (std::abs(now[QStringLiteral("1290")]) > 0.005)
        return QStringLiteral("Stock Differences reads %1").arg(now[QStringLiteral("1290")]);
    now.erase(QStringLiteral("1290"));
    if (now != kept) return QStringLiteral("the trial balance moved");
    if (std::abs(v.stockDifferenceValue(tenant)) > 0.005) return QStringLiteral("a stock difference shows");
    return {};
}

} // namespace

Q_DECLARE_METATYPE(Path)

class TestStockMoves : public QObject {
    Q_OBJECT

    // The stock shop, opened on its morning.
    static void openStockShop(FreshVault<VaultDatabase> &fresh)
    {
        QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
        fresh->setFixedNow(QDateTime(QDate(2026, 3, 2), QTime(9, 30), Qt::UTC));
        QVERIFY(stockShop(*fresh, kTenant));
    }

    // The stock shop, opened and traded for a day.
    static void openTradedShop(FreshVault<VaultDatabase> &fresh)
    {
        openStockShop(fresh);
        if (QTest::currentTestFailed()) return;
        QString error;
        QVERIFY2(tradeADay(*fresh, &error), qPrintable(error));
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyPathThatMovesStock_data();
    void everyPathThatMovesStock();
    void aChangeWithoutAReasonIsRefused();
    void aJournalOnInventoryShowsAsAStockDifference();
    void anOlderVaultKeepsItsBooks();
    void everyBusinessOfAnOlderVaultKeepsItsBooks();
    void anOlderCounterIndexIsMadeAgain();
    void aSaleTakesTheStockOnRecord_data();
    void aSaleTakesTheStockOnRecord();
};

void TestStockMoves::initTestCase()
{
    stockmoves::setRefuseUnexplained(true);
}

void TestStockMoves::cleanupTestCase()
{
    stockmoves::setRefuseUnexplained(false);
}

void TestStockMoves::everyPathThatMovesStock_data()
{
    QTest::addColumn<Path>("path");
    QTest::addColumn<QString>("postings"); // empty: the books check alone
    QTest::addColumn<bool>("counted");     // a count or cost typed in: Stock Differences takes it
    QTest::addColumn<bool>("unsold");      // goods leave with no sale, or more than the shelf held are sold
    QTest::addRow("product editor: stock typed 100 to 120")
        << Path([](VaultDatabase &v, QString *e) {
               return retype(v, "stock-rice", [](InventoryItem &i) { i.stock_qty = 120; }, e);
           })
        << "Dr 1200 2000.00; Cr 1290 2000.00" << true << false;
    QTest::addRow("product editor: cost typed 100 to 130")
        << Path([](VaultDatabase &v, QString *e) {
               return retype(v, "stock-rice", [](InventoryItem &i) { i.cost_price = 130; }, e);
           })
        << "Dr 1200 3000.00; Cr 1290 3000.00" << true << false;
    QTest::addRow("product editor: tracking switched off")
        << Path([](VaultDatabase &v, QString *e) {
               return retype(v, "stock-rice", [](InventoryItem &i) { i.track_inventory = false; }, e);
           })
        << "Cr 1200 10000.00; Dr 1290 10000.00" << true << false;
    QTest::addRow("product editor: a new product with stock is opening stock")
        << Path([](VaultDatabase &v, QString *e) {
               InventoryItem salt;
               salt.id = QStringLiteral("stock-salt");
               salt.tenant_id = kTenant;
               salt.name = QStringLiteral("Salt");
               salt.stock_qty = 10;
               salt.cost_price = 30;
               salt.track_inventory = true;
               return v.saveInventoryItem(salt, false, e);
           })
        << "Dr 1200 300.00; Cr 3000 300.00" << false << false;
    QTest::addRow("stock adjusted by hand")
        << Path([](VaultDatabase &v, QString *e) {
               return v.adjustItemStock(kTenant, QStringLiteral("stock-rice"), -12, QString(), e);
           })
        << "Cr 1200 1200.00; Dr 1290 1200.00" << true << true;
    QTest::addRow("transfer out")
        << Path([](VaultDatabase &v, QString *e) { return transfer(v, QStringLiteral("outbound"), e); })
        << "Cr 1200 1200.00; Dr 1230 1200.00" << false << true;
    QTest::addRow("transfer in")
        << Path([](VaultDatabase &v, QString *e) { return transfer(v, QStringLiteral("inbound"), e); })
        << "Dr 1200 1200.00; Cr 1230 1200.00" << false << false;
    QTest::addRow("write-off")
        << Path([](VaultDatabase &v, QString *e) {
               StockWastageEntry waste;
               waste.item_id = QStringLiteral("stock-rice");
               waste.qty_written_off = 5;
               return v.recordStockWastage(kTenant, waste, e);
           })
        << "Cr 1200 500.00; Dr 6600 500.00" << false << true;
    QTest::addRow("sale")
        << Path([](VaultDatabase &v, QString *e) { return sell(v, "stock-rice", 2, e); }) << QString() << false << false;
    QTest::addRow("sale of more than is on hand")
        << Path([](VaultDatabase &v, QString *e) { return sell(v, "stock-phone", 5, e); }) << QString() << true << true;
    QTest::addRow("serial numbers added to stock")
        << Path([](VaultDatabase &v, QString *e) {
               return v.registerProductSerial(kTenant, QStringLiteral("stock-phone"), QString(),
                                              {QStringLiteral("SN-1"), QStringLiteral("SN-2")}, 12, true, e) == 2;
           })
        << "Dr 1200 36000.00; Cr 1290 36000.00" << true << false;
    QTest::addRow("production with its materials")
        << Path([](VaultDatabase &v, QString *e) {
               ProductionBatch b;
               b.finished_item_id = QStringLiteral("stock-bread");
               b.finished_item_name = QStringLiteral("Bread Loaf");
               b.planned_qty = 10;
               BomComponent flour;
               flour.component_item_id = QStringLiteral("stock-flour");
               flour.component_name = QStringLiteral("Flour 2kg");
               flour.qty_per_unit = 0.5;
               b.components = {flour};
               return v.executeProductionBatch(kTenant, b, e);
           })
        << QString() << false << true;
    // A count is posted at the cost the stock is carried at (rice: 100),
    // whatever cost the sheet was given.
    QTest::addRow("stock take at a typed cost")
        << Path([](VaultDatabase &v, QString *e) { return count(v, "stock-rice", 100, 90, 130, e); })
        << "Cr 1200 1000.00; Dr 5000 1000.00" << false << false;
    QTest::addRow("stock take finding more, at a typed cost")
        << Path([](VaultDatabase &v, QString *e) { return count(v, "stock-rice", 100, 104, 80, e); })
        << "Dr 1200 400.00; Cr 5000 400.00" << false << true;
    // A return leaves stock at its carried cost; the supplier owes what the
    // return says; the difference shows on Stock Differences.
    QTest::addRow("supplier return at the carried cost")
        << Path([](VaultDatabase &v, QString *e) { return giveBack(v, "stock-rice", 5, 0, e); })
        << "Cr 1200 500.00; Dr 2000 500.00" << false << true;
    QTest::addRow("supplier return credited above the carried cost")
        << Path([](VaultDatabase &v, QString *e) { return giveBack(v, "stock-rice", 5, 130, e); })
        << "Cr 1200 500.00; Cr 1290 150.00; Dr 2000 650.00" << true << true;
    QTest::addRow("supplier return credited below the carried cost")
        << Path([](VaultDatabase &v, QString *e) { return giveBack(v, "stock-rice", 5, 80, e); })
        << "Cr 1200 500.00; Dr 1290 100.00; Dr 2000 400.00" << true << true;
}

void TestStockMoves::everyPathThatMovesStock()
{
    QFETCH(Path, path);
    QFETCH(QString, postings);
    QFETCH(bool, counted);
    QFETCH(bool, unsold);
    FreshVault<VaultDatabase> fresh;
    openStockShop(fresh);
    if (QTest::currentTestFailed()) return;
    const BooksSnapshot before = BooksSnapshot::take(*fresh, kTenant);
    const std::map<QString, double> balancesBefore = debitBalances(*fresh, kTenant);
    QString error;
    QVERIFY2(path(*fresh, &error), qPrintable(error));
    const BooksSnapshot after = BooksSnapshot::take(*fresh, kTenant);
    BooksAllowance allowed;
    allowed.countTyped = counted;
    allowed.leftWithoutSale = unsold;
    QStringList faults = booksFaults(before, after, allowed);
    // A product created with stock is the one way opening equity takes stock.
    if (QString::fromUtf8(QTest::currentDataTag()).contains(QLatin1String("opening stock")))
        faults.removeIf([](const QString &f) { return f.contains(QLatin1String("equity moved")); });
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String("; "))));
    if (!postings.isEmpty()) QCOMPARE(movedBetween(balancesBefore, debitBalances(*fresh, kTenant)), postings);
}

// A write of stock that names no reason fails its statement while the
// refusal is on; off, it is kept as unexplained and the books show it as a
// stock difference, never as equity.
void TestStockMoves::aChangeWithoutAReasonIsRefused()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    QVERIFY(stockShop(*fresh, kTenant));
    const double equity = debitBalances(*fresh, kTenant)[QStringLiteral("3000")];
    const auto write = [&] {
        WriteScope scope(*fresh);
        if (!scope.began()) return false;
        if (sqlite3_exec(scope.connection(), "UPDATE inventory_items SET stock_qty = 90 WHERE id = 'stock-rice';",
                         nullptr, nullptr, nullptr) != SQLITE_OK)
            return false;
        return scope.commit();
    };
    QVERIFY(!write());
    QCOMPARE(stored(*fresh, "stock-rice").stock_qty, 100.0);
    stockmoves::setRefuseUnexplained(false);
    const bool written = write();
    stockmoves::setRefuseUnexplained(true);
    QVERIFY(written);
    QCOMPARE(fresh->stockDifferenceValue(kTenant), -1000.0);
    std::map<QString, double> balances = debitBalances(*fresh, kTenant);
    QCOMPARE(balances[QStringLiteral("1290")], 1000.0);
    QCOMPARE(balances[QStringLiteral("3000")], equity);
    SqliteProbe probe(fresh->databasePath());
    QCOMPARE(probe.value(QStringLiteral("SELECT kind || ' ' || quantity || ' ' || value FROM stock_moves WHERE "
                                        "item_id = 'stock-rice' ORDER BY id DESC LIMIT 1;")),
             QStringLiteral("unexplained -10.0 -1000.0"));
}

// A journal that debits inventory with no goods moving is no stock: the
// books show it as a stock difference the owner sees, not hidden in equity.
void TestStockMoves::aJournalOnInventoryShowsAsAStockDifference()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    QVERIFY(stockShop(*fresh, kTenant));
    const std::map<QString, double> before = debitBalances(*fresh, kTenant);
    JournalEntry e;
    e.tenant_id = kTenant;
    JournalLine dr;
    dr.account_code = QStringLiteral("1200");
    dr.debit = 500;
    JournalLine cr;
    cr.account_code = QStringLiteral("3000");
    cr.credit = 500;
    e.lines = {dr, cr};
    QVERIFY(fresh->postJournalEntry(e, false));
    QCOMPARE(movedBetween(before, debitBalances(*fresh, kTenant)), QStringLiteral("Dr 1290 500.00; Cr 3000 500.00"));
    QCOMPARE(fresh->stockDifferenceValue(kTenant), -500.0);
}

// A vault whose books were kept before the journal of stock moves (no
// moves, no Stock Differences account) opens with every account as it read,
// and the operations after it write their moves.
void TestStockMoves::anOlderVaultKeepsItsBooks()
{
    FreshVault<VaultDatabase> fresh;
    openTradedShop(fresh);
    if (QTest::currentTestFailed()) return;
    QString error;
    std::map<QString, double> kept = debitBalances(*fresh, kTenant);
    kept.erase(QStringLiteral("1290"));
    {
        QVERIFY(toTheOlderShape(fresh->databasePath()));
    }
    fresh.recreate();
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    fresh->setFixedNow(QDateTime(QDate(2026, 3, 2), QTime(10, 30), Qt::UTC));
    const QString changed = booksAsKept(*fresh, kTenant, kept);
    QVERIFY2(changed.isEmpty(), qPrintable(changed));
    SqliteProbe probe(fresh->databasePath());
    QCOMPARE(probe.count(QStringLiteral("SELECT COUNT(*) FROM stock_moves WHERE kind = 'carried_over' AND "
                                        "item_id <> '';")),
             5);
    // Opened again, nothing is carried twice.
    fresh.recreate();
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    QCOMPARE(probe.count(QStringLiteral("SELECT COUNT(*) FROM stock_moves WHERE kind = 'carried_over' AND "
                                        "tenant_id = '%1';").arg(kTenant)),
             6);
    const BooksSnapshot before = BooksSnapshot::take(*fresh, kTenant);
    QVERIFY2(sell(*fresh, "stock-rice", 1, &error), qPrintable(error));
    QCOMPARE(probe.value(QStringLiteral("SELECT kind || ' ' || quantity || ' ' || value FROM stock_moves "
                                        "ORDER BY id DESC LIMIT 1;")),
             QStringLiteral("sale -1.0 -100.0"));
    const QStringList faults = booksFaults(before, BooksSnapshot::take(*fresh, kTenant));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String("; "))));
}

// A vault of the older shape holding two businesses: opened for one, both
// get their journal, each carried over once, and neither's trial balance
// moves.
void TestStockMoves::everyBusinessOfAnOlderVaultKeepsItsBooks()
{
    const QString other = QStringLiteral("branch-business");
    FreshVault<VaultDatabase> fresh;
    openTradedShop(fresh);
    if (QTest::currentTestFailed()) return;
    QString error;
    std::map<QString, double> kept, keptOther;
    {
        const AnotherBusiness itsBusiness(*fresh, other);
        fresh->ensureDefaultChartOfAccounts(other);
        for (const char *id : {"branch-rice", "branch-flour"}) {
            InventoryItem item;
            item.id = QString::fromLatin1(id);
            item.tenant_id = other;
            item.name = item.id;
            item.stock_qty = 40;
            item.cost_price = 70;
            item.track_inventory = true;
            QVERIFY(fresh->saveInventoryItem(item, false));
        }
        keptOther = debitBalances(*fresh, other);
    }
    kept = debitBalances(*fresh, kTenant);
    QVERIFY(kept != keptOther); // the two books differ, so a mix-up shows
    kept.erase(QStringLiteral("1290"));
    keptOther.erase(QStringLiteral("1290"));
    {
        QVERIFY(toTheOlderShape(fresh->databasePath()));
    }
    for (int open = 0; open < 2; ++open) {
        fresh.recreate();
        QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
        QString faults = booksAsKept(*fresh, kTenant, kept);
        QVERIFY2(faults.isEmpty(), qPrintable(faults));
        {
            const AnotherBusiness itsBusiness(*fresh, other);
            faults = booksAsKept(*fresh, other, keptOther);
            QVERIFY2(faults.isEmpty(), qPrintable(faults));
        }
        // Each product and one opening move, carried once whatever the opens.
        SqliteProbe probe(fresh->databasePath());
        QCOMPARE(probe.count(QStringLiteral("SELECT COUNT(*) FROM stock_moves WHERE kind = 'carried_over' AND "
                                            "tenant_id = '%1';").arg(kTenant)),
                 6);
        QCOMPARE(probe.count(QStringLiteral("SELECT COUNT(*) FROM stock_moves WHERE kind = 'carried_over' AND "
                                            "tenant_id = '%1';").arg(other)),
                 3);
    }
}

// A vault whose counter index an older build made (the moves ordered by
// value within each account): the first open makes it again as this build
// keeps it, the books read the same balances from it alone, and the moves
// written since land in it.
void TestStockMoves::anOlderCounterIndexIsMadeAgain()
{
    FreshVault<VaultDatabase> fresh;
    openTradedShop(fresh);
    if (QTest::currentTestFailed()) return;
    QString error;
    const std::map<QString, double> kept = debitBalances(*fresh, kTenant);
    const QString index = QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'idx_stock_moves_counter';");
    const QString moves = QStringLiteral("SELECT group_concat(id || ':' || counter_account || ':' || counter_value, "
                                         "' ') FROM (SELECT * FROM stock_moves ORDER BY id);");
    QString madeNow, movesKept;
    {
        SqliteProbe probe(fresh->databasePath());
        madeNow = probe.value(index);
        movesKept = probe.value(moves);
        QVERIFY(probe.exec(QStringLiteral("DROP INDEX idx_stock_moves_counter; CREATE INDEX "
                                          "idx_stock_moves_counter ON stock_moves(tenant_id, counter_account, "
                                          "counter_value);"),
                           &error));
        QVERIFY(probe.value(index) != madeNow);
    }
    fresh.recreate();
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    SqliteProbe probe(fresh->databasePath());
    QCOMPARE(probe.value(index), madeNow);
    QCOMPARE(probe.value(moves), movesKept);
    QVERIFY(debitBalances(*fresh, kTenant) == kept);
    // The books' sum of the counter-accounts reads the index alone.
    QString plan;
    {
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open_v2(fresh->databasePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr),
                 SQLITE_OK);
        sqlite3_stmt *stmt = nullptr;
        const QByteArray sql = "EXPLAIN QUERY PLAN SELECT counter_account, TOTAL(counter_value) FROM stock_moves "
                               "WHERE tenant_id = ? AND counter_account <> '' GROUP BY counter_account;";
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK)
            while (sqlite3_step(stmt) == SQLITE_ROW)
                plan += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 3))) + u';';
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
    QVERIFY2(plan.contains(QLatin1String("COVERING INDEX idx_stock_moves_counter")), qPrintable(plan));
    QVERIFY2(!plan.contains(QLatin1String("TEMP B-TREE")), qPrintable(plan));
    // A count typed in later books its difference through the index as before.
    const double cost = probe.value(QStringLiteral("SELECT cost_price FROM inventory_items WHERE id = 'stock-rice';"))
                            .toDouble();
    QVERIFY(cost > 0);
    QVERIFY2(retype(*fresh, "stock-rice", [](InventoryItem &i) { i.stock_qty += 5; }, &error), qPrintable(error));
    const QString amount = QString::number(5 * cost, 'f', 2);
    QCOMPARE(movedBetween(kept, debitBalances(*fresh, kTenant)),
             QStringLiteral("Dr 1200 %1; Cr 1290 %1").arg(amount));
}

// A sale over the counter takes what it sold off the stock on record. When
// the record held less than was sold, the shortfall is counted in first (a
// count to Stock Differences) and the sale then takes all it sold, down to
// nothing; a record that held enough takes the sale alone. Either way the
// stored stock, the catalogue copy the till reads and the product's queued
// payload agree, and the books keep no stock difference the moves leave
// unexplained.
void TestStockMoves::aSaleTakesTheStockOnRecord_data()
{
    QTest::addColumn<double>("onRecord");
    QTest::addColumn<double>("sold");
    QTest::addColumn<bool>("tracked");
    QTest::addColumn<double>("left");
    QTest::addColumn<QString>("moves"); // the sale's moves of the product, in order

    QTest::addRow("less than the record holds") << 10.0 << 4.0 << true << 6.0 << "sale -4";
    QTest::addRow("all the record holds") << 4.0 << 4.0 << true << 0.0 << "sale -4";
    QTest::addRow("more than the record holds") << 3.0 << 5.0 << true << 0.0 << "count +2; sale -5";
    QTest::addRow("from a record of none") << 0.0 << 2.0 << true << 0.0 << "count +2; sale -2";
    QTest::addRow("a part of a unit more than the record holds")
        << 2.5 << 2.75 << true << 0.0 << "count +0.25; sale -2.75";
    // 0.1 + 0.2 is a hair above 0.3: short of it by that hair, counted in.
    QTest::addRow("a hair more than the record holds")
        << 0.3 << 0.1 + 0.2 << true << 0.0 << "count +5.55112e-17; sale -0.3";
    QTest::addRow("a product that keeps no stock") << 10.0 << 4.0 << false << 10.0 << "";
}

void TestStockMoves::aSaleTakesTheStockOnRecord()
{
    QFETCH(double, onRecord);
    QFETCH(double, sold);
    QFETCH(bool, tracked);
    QFETCH(double, left);
    QFETCH(QString, moves);
    FreshVault<VaultDatabase> fresh;
    openStockShop(fresh);
    if (QTest::currentTestFailed()) return;
    InventoryItem item;
    item.id = QStringLiteral("stock-tea");
    item.tenant_id = kTenant;
    item.name = QStringLiteral("Tea");
    item.stock_qty = onRecord;
    item.cost_price = 40;
    item.unit_price = 60;
    item.track_inventory = tracked;
    QString error;
    QVERIFY2(fresh->saveInventoryItem(item, false, &error), qPrintable(error));
    // The copy the till's grid holds while it sells.
    const std::shared_ptr<const CatalogueSnapshot> held = fresh->catalogueSnapshot(kTenant);
    QVERIFY(held);
    SqliteProbe probe(fresh->databasePath());
    const QString movedBefore = probe.value(QStringLiteral("SELECT coalesce(max(id), 0) FROM stock_moves;"));
    const BooksSnapshot before = BooksSnapshot::take(*fresh, kTenant);

    QVERIFY2(sell(*fresh, "stock-tea", sold, &error), qPrintable(error));

    QCOMPARE(stored(*fresh, "stock-tea").stock_qty, left);
    QCOMPARE(probe.column(QStringLiteral("SELECT kind || ' ' || printf('%+.6g', quantity) FROM stock_moves "
                                         "WHERE item_id = 'stock-tea' AND id > ? ORDER BY id;"),
                          {movedBefore})
                 .join(QLatin1String("; ")),
             moves);
    const std::shared_ptr<const CatalogueSnapshot> copy = fresh->catalogueSnapshot(kTenant);
    QVERIFY(copy);
    const auto row = copy->byId.constFind(QStringLiteral("stock-tea"));
    QVERIFY(row != copy->byId.constEnd());
    QCOMPARE(copy->rows[*row].stock_qty, left);
    if (tracked) {
        // The product goes to the cloud with the stock it was left with.
        QString queued;
        for (const SyncOutboxEntry &row : fresh->listOutbox(kTenant, true))
            if (row.entity_type == QLatin1String("inventory_item") && row.entity_id == QLatin1String("stock-tea"))
                queued = row.payload;
        QCOMPARE(QJsonDocument::fromJson(queued.toUtf8()).object().value(QLatin1String("stock_qty")).toDouble(),
                 left);
    }
    BooksAllowance allowed;
    allowed.countTyped = moves.startsWith(QLatin1String("count"));
    allowed.leftWithoutSale = allowed.countTyped;
    const QStringList faults = booksFaults(before, BooksSnapshot::take(*fresh, kTenant), allowed);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String("; "))));
}

QTEST_MAIN(TestStockMoves)
#include "tst_stockmoves.moc"
