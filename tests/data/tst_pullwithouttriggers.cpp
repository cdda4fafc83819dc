// A pulled page's products are written through a connection on which no
// trigger runs, its writer doing the triggers' work itself. The same pages
// over the same vault land exactly as through a connection with the
// triggers: every table, row by row (the change stamps and the clock, the
// stock moves, the number marks, the cursor). A table the writer writes that
// has a trigger whose work it does not do keeps the page on the triggered
// connection, and the trigger runs.
#include "FreshVault.h"
#include "SqliteProbe.h"
#include "VaultRows.h"

#include "data/VaultDatabase.h"
#include "data/sync/SyncApply.h"
#include "records/Products.h"
#include "vault/SqlHelpers.h"
#include "vault/StatementObserver.h"
#include "vault/TriggerlessWrites.h"
#include "vault/WriteConnection.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include <sqlite3.h>

#include <atomic>
#include <cstring>

using namespace solvanta;
using namespace solvanta::test;

namespace {

const QString kTenant = QStringLiteral("acme");
const QString kCursorKey = QStringLiteral("last_sync_at:") + kTenant;
const QDateTime kNow = QDateTime(QDate(2030, 3, 4), QTime(10, 0), Qt::UTC);

// A pulled product: stock, cost, price and active as given.
QJsonObject product(int i, double stock, double cost, bool active = true, double price = 0)
{
    return QJsonObject{{QStringLiteral("id"), QStringLiteral("item-%1").arg(i)},
                       {QStringLiteral("name"), QStringLiteral("Product %1").arg(i)},
                       {QStringLiteral("sku"), QStringLiteral("SKU-%1").arg(i)},
                       {QStringLiteral("unit_price"), price > 0 ? price : 50.0 + i % 40},
                       {QStringLiteral("stock_qty"), stock},
                       {QStringLiteral("cost_price"), cost},
                       {QStringLiteral("is_active"), active}};
}

QJsonArray products(int from, int count, double stock, double cost)
{
    QJsonArray rows;
    for (int i = from; i < from + count; ++i)
        rows.append(product(i, stock + i % 7, cost + i % 3));
    return rows;
}

QJsonObject named(const QString &id, const QString &name)
{
    return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("name"), name}};
}

// The other tables a page may carry, `round` telling the names apart.
QJsonObject withTheBooks(QJsonObject page, int round)
{
    const QString r = QString::number(round);
    const QJsonArray lines{QJsonObject{{QStringLiteral("account_code"), QStringLiteral("1000")},
                                       {QStringLiteral("debit"), 75 + round}},
                           QJsonObject{{QStringLiteral("account_code"), QStringLiteral("4000")},
                                       {QStringLiteral("credit"), 75 + round}}};
    QJsonArray journals, vendors, accounts, departments, categories;
    for (int i = 0; i < 3; ++i) {
        journals.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("j-%1").arg(i)},
                                    {QStringLiteral("entry_number"), QStringLiteral("JRN-%1").arg(8000 + i)},
                                    {QStringLiteral("memo"), QStringLiteral("Round ") + r},
                                    {QStringLiteral("lines_json"), lines}});
        vendors.append(named(QStringLiteral("v-%1").arg(i), QStringLiteral("Supplier %1 %2").arg(i).arg(r)));
        accounts.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("la-%1").arg(i)},
                                    {QStringLiteral("code"), QString::number(7000 + i)},
                                    {QStringLiteral("name"), QStringLiteral("Account %1 %2").arg(i).arg(r)}});
        departments.append(named(QStringLiteral("d-%1").arg(i), QStringLiteral("Department %1 %2").arg(i).arg(r)));
        categories.append(named(QStringLiteral("cat-%1").arg(i), QStringLiteral("Shelf %1 %2").arg(i).arg(r)));
    }
    page.insert(QStringLiteral("journal_entries"), journals);
    page.insert(QStringLiteral("vendors"), vendors);
    page.insert(QStringLiteral("ledger_accounts"), accounts);
    page.insert(QStringLiteral("departments"), departments);
    page.insert(QStringLiteral("inventory_categories"), categories);
    return page;
}

QJsonObject productsPage(const QJsonArray &rows)
{
    return QJsonObject{{QStringLiteral("inventory_items"), rows}};
}

struct Landed {
    bool done = false;
    bool applied = false;
    SyncPullOutcome outcome;
    QString error;
};

// Lands `page` of `tenant` through the worker, as a pull does.
bool land(VaultDatabase &vault, const QJsonObject &page, const QString &cursor, Landed *landed,
          const QString &tenant = kTenant)
{
    SyncApply *apply = SyncApply::of(vault);
    if (!apply) return false;
    *landed = Landed{};
    apply->applyPulledChangesLater(tenant, page, cursor, [landed](bool applied, const SyncPullOutcome &outcome,
                                                                   const QString &error) {
        landed->done = true;
        landed->applied = applied;
        landed->outcome = outcome;
        landed->error = error;
    });
    return QTest::qWaitFor([&] { return landed->done; }, 120000);
}

// A trigger of the file the writer without triggers does not do the work of:
// its vault writes the products with the triggers. It writes nothing.
constexpr char kForeignTrigger[] =
    "CREATE TRIGGER zz_keeps_triggers_on AFTER UPDATE ON inventory_items WHEN 0 BEGIN SELECT 1; END;";

// What the moves written by the writer itself begin with.
constexpr char kOwnMoves[] = "SELECT t, i, variant,";

} // namespace

class TestPullWithoutTriggers : public QObject {
    Q_OBJECT

private:
    // Opens a vault for the business, its clock pinned, with what it holds
    // before the pages come.
    bool openShop(FreshVault<VaultDatabase> &fresh, bool storedFirst)
    {
        if (!fresh.openFor(kTenant).isEmpty()) return false;
        fresh->setFixedNow(kNow);
        fresh->listInventoryItems(kTenant, false); // a desk that shows its catalogue keeps a copy
        if (!storedFirst) return true;
        for (int i = 0; i < 6; ++i) {
            InventoryItem item;
            item.id = QStringLiteral("item-%1").arg(i);
            item.tenant_id = kTenant;
            item.name = QStringLiteral("Stored %1").arg(i);
            item.unit_price = 60;
            item.cost_price = 41;
            item.stock_qty = i == 0 ? 0 : 12;
            item.is_active = i != 5;
            if (!fresh->saveInventoryItem(item, false)) return false;
        }
        return true;
    }

private slots:
    // Two pages, the second over the rows of the first, through the writer
    // without triggers and through one with them: the same vault.
    void landsAsThroughTheTriggers_data()
    {
        QTest::addColumn<bool>("storedFirst");
        QTest::addColumn<QJsonObject>("first");
        QTest::addColumn<QJsonObject>("second");
        QTest::addColumn<QString>("schema"); // more of the file's schema, in both vaults

        // 300 rows: a statement of 256 and a shorter one.
        QTest::newRow("new catalogue, then its stock counted again")
            << false << productsPage(products(0, 300, 4, 30)) << productsPage(products(0, 300, 9, 30)) << QString();
        QTest::newRow("over stored products: stock, cost, active, unchanged")
            << true
            << productsPage(QJsonArray{product(0, 5, 41), product(1, 12, 55), product(2, 12, 41, false),
                                       product(3, 12, 41, true, 60), product(5, 3, 41, true), product(40, 2, 10)})
            << productsPage(QJsonArray{product(2, 12, 41, true), product(3, 0, 0), product(40, 2, 10),
                                       product(41, 0, 0)})
            << QString();
        QTest::newRow("every table the pull writes")
            << true << withTheBooks(productsPage(products(0, 40, 2, 12)), 1)
            << withTheBooks(productsPage(products(20, 40, 6, 13)), 2) << QString();
        QTest::newRow("only the other tables") << true << withTheBooks(QJsonObject{}, 1)
                                               << withTheBooks(QJsonObject{}, 2) << QString();
        QJsonArray refused = products(0, 270, 1, 5);
        refused.insert(100, QJsonObject{{QStringLiteral("id"), QStringLiteral("bad")},
                                        {QStringLiteral("name"), QStringLiteral("Bad")},
                                        {QStringLiteral("unit_price"), -5.0}});
        QJsonArray twice = products(0, 20, 3, 7);
        twice.append(product(4, 11, 9));
        twice.append(product(30, 1, 1));
        QTest::newRow("a refused row, a row sent twice")
            << true << productsPage(refused) << productsPage(twice) << QString();
        // Sent again beyond a statement's rows, and beyond the thousand ids
        // one look at the table binds: each later row over what the one
        // before it wrote.
        QJsonArray farApart = products(0, 1400, 2, 6);
        farApart.insert(600, product(10, 9, 7));
        farApart.insert(1300, product(10, 1, 3));
        farApart.insert(1350, product(1, 0, 2));
        QTest::newRow("a row sent again far apart")
            << true << productsPage(farApart) << productsPage(products(0, 1400, 3, 6)) << QString();
        QJsonArray bare;
        for (int i = 0; i < 30; ++i)
            bare.append(product(i, 0, i % 2 ? 0 : 5, i % 3 != 0));
        QTest::newRow("without stock or cost, then stocked")
            << false << productsPage(bare) << productsPage(products(0, 30, 2, 4)) << QString();
        // A statement the table refuses part-way (a code used twice) is
        // taken back whole, and its rows written again one by one.
        QJsonArray clash = products(0, 300, 2, 8);
        QJsonObject again = product(150, 6, 9);
        again.insert(QStringLiteral("sku"), QStringLiteral("SKU-3"));
        clash[150] = again;
        clash[280] = again;
        QTest::newRow("a statement refused part-way")
            << false << productsPage(clash) << productsPage(products(0, 300, 5, 8))
            << QStringLiteral("CREATE UNIQUE INDEX one_code ON inventory_items(sku);");
    }
    void landsAsThroughTheTriggers()
    {
        QFETCH(bool, storedFirst);
        QFETCH(QJsonObject, first);
        QFETCH(QJsonObject, second);
        QFETCH(QString, schema);
        FreshVault<VaultDatabase> plain, triggered;
        QVERIFY(openShop(plain, storedFirst));
        QVERIFY(openShop(triggered, storedFirst));
        for (VaultDatabase *vault : {plain.get(), triggered.get()}) {
            SqliteProbe file(vault->databasePath());
            QString error;
            QVERIFY2(file.exec(schema + (vault == triggered.get() ? QString::fromLatin1(kForeignTrigger) : QString()),
                               &error),
                     qPrintable(error));
        }

        const QMap<QString, QStringList> plainBefore = everyRow(plain->databasePath());
        const QMap<QString, QStringList> triggeredBefore = everyRow(triggered->databasePath());
        std::atomic<int> ownMoves{0};
        setStatementObserverForTests([&ownMoves](const char *sql) {
            if (std::strstr(sql, kOwnMoves)) ownMoves.fetch_add(1);
        });
        const auto noObserver = qScopeGuard([] { setStatementObserverForTests({}); });
        const bool moves = first.contains(QStringLiteral("inventory_items"));
        for (const auto &[page, cursor] : {std::pair{first, QStringLiteral("2030-01-01T00:00:00.000Z")},
                                           std::pair{second, QStringLiteral("2030-01-02T00:00:00.000Z")}}) {
            Landed without, with;
            ownMoves.store(0);
            QVERIFY(land(*plain.get(), page, cursor, &without));
            QVERIFY2(without.applied, qPrintable(without.error));
            QCOMPARE(ownMoves.load() > 0, moves);
            ownMoves.store(0);
            QVERIFY(land(*triggered.get(), page, cursor, &with));
            QVERIFY2(with.applied, qPrintable(with.error));
            QCOMPARE(ownMoves.load(), 0);
            QCOMPARE(without.outcome.applied, with.outcome.applied);
            QCOMPARE(without.outcome.skipped, with.outcome.skipped);
            QCOMPARE(without.outcome.notes, with.outcome.notes);
            QCOMPARE(plain->readSecureValue(kCursorKey), cursor);
            QCOMPARE(triggered->readSecureValue(kCursorKey), cursor);
        }

        const QMap<QString, QStringList> expected = written(triggeredBefore, everyRow(triggered->databasePath()));
        const QMap<QString, QStringList> landed = written(plainBefore, everyRow(plain->databasePath()));
        const QString differs = firstDifference(expected, landed);
        QVERIFY2(differs.isEmpty(), qPrintable(differs));
        // The pages moved stock, and the clock moved with the stamps.
        if (moves) QVERIFY(expected.contains(QStringLiteral("stock_moves")));
        QVERIFY(expected.contains(QStringLiteral("change_clock")));
        // The catalogue the till reads is the same.
        QCOMPARE(plain->listInventoryItems(kTenant, false).size(), triggered->listInventoryItems(kTenant, false).size());
    }

    // A page of a business not signed in on this desk: refused whole, as the
    // triggers' business checks refuse it, nothing of it written.
    void aPageOfAnotherBusinessLandsNowhere()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY(openShop(fresh, false));
        SyncApply *apply = SyncApply::of(*fresh.get());
        QVERIFY(apply);
        // Each transaction as short as it can be: the products' statements
        // commit before the cursor's is written.
        apply->setBatchWritingMs(0);
        Landed landed;
        QVERIFY(land(*fresh.get(), productsPage(products(0, 600, 3, 4)), QStringLiteral("2030-01-01T00:00:00.000Z"),
                     &landed, QStringLiteral("another-business")));
        QVERIFY(!landed.applied);
        SqliteProbe file(fresh->databasePath());
        QCOMPARE(file.count(QStringLiteral("SELECT count(*) FROM inventory_items;")), 0);
        QCOMPARE(file.count(QStringLiteral("SELECT count(*) FROM stock_moves;")), 0);
        QCOMPARE(file.count(QStringLiteral("SELECT count(*) FROM secure_kv WHERE k = 'last_sync_at:another-business';")), 0);
    }

    // Every trigger on every table the writer writes is one it does the work
    // of: a trigger added later, of the file or of the connection, shows here
    // first.
    void everyTriggerOfItsTablesIsAccountedFor()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY(fresh.openFor(kTenant).isEmpty());
        WriteConnection withTriggers(*fresh.get());
        QVERIFY2(withTriggers.isOpen(), qPrintable(withTriggers.errorText()));
        QString error;
        QCOMPARE(triggerless::unaccountedTriggers(withTriggers.handle(), &error), QStringList());
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Each accounted trigger is there: none is named that does not exist.
        for (const triggerless::AccountedTable &t : triggerless::accountedTables()) {
            for (const QByteArray &name : t.triggers) {
                SqlStatement q(withTriggers.handle(),
                               "SELECT count(*) FROM (SELECT name FROM main.sqlite_master WHERE type = 'trigger' AND "
                               "name = ?1 AND tbl_name = ?2 UNION ALL SELECT name FROM temp.sqlite_master WHERE "
                               "type = 'trigger' AND name = ?1 AND tbl_name = ?2);");
                q.bind(1, QString::fromUtf8(name)).bind(2, QString::fromLatin1(t.table));
                QVERIFY(q.next());
                QVERIFY2(q.integer(0) == 1, name.constData());
            }
        }
        WriteConnection without(*fresh.get(), WriteConnection::Triggers::Off);
        QVERIFY2(without.isOpen(), qPrintable(without.errorText()));
        QVERIFY(triggerless::runsWithout(without.handle()));
        QVERIFY(!triggerless::runsWithout(withTriggers.handle()));
    }

    // A trigger the writer does not do the work of, on a table it writes:
    // the connection without triggers does not open, and the page goes
    // through the triggers, which run.
    void aTriggerNotAccountedForKeepsThePageTriggered_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("event");
        QTest::newRow("on the products") << QStringLiteral("inventory_items") << QStringLiteral("INSERT");
        QTest::newRow("on the stock moves") << QStringLiteral("stock_moves") << QStringLiteral("INSERT");
        QTest::newRow("on the clock") << QStringLiteral("change_clock") << QStringLiteral("UPDATE");
    }
    void aTriggerNotAccountedForKeepsThePageTriggered()
    {
        QFETCH(QString, table);
        QFETCH(QString, event);
        FreshVault<VaultDatabase> fresh;
        QVERIFY(openShop(fresh, false));
        {
            SqliteProbe file(fresh->databasePath());
            QString error;
            QVERIFY2(file.exec(QStringLiteral("CREATE TABLE seen(what TEXT); CREATE TRIGGER zz_seen AFTER %1 ON %2 "
                                              "BEGIN INSERT INTO seen(what) VALUES('%2'); END;")
                                   .arg(event, table),
                               &error),
                     qPrintable(error));
        }
        WriteConnection without(*fresh.get(), WriteConnection::Triggers::Off);
        QVERIFY(!without.isOpen());
        QVERIFY2(without.errorText().contains(QStringLiteral("zz_seen")), qPrintable(without.errorText()));

        Landed landed;
        QVERIFY(land(*fresh.get(), productsPage(products(0, 10, 3, 2)), QStringLiteral("2030-01-01T00:00:00.000Z"),
                     &landed));
        QVERIFY2(landed.applied, qPrintable(landed.error));
        QCOMPARE(landed.outcome.applied, 10);
        SqliteProbe file(fresh->databasePath());
        QVERIFY(file.count(QStringLiteral("SELECT count(*) FROM seen;")) > 0);
        QCOMPARE(file.count(QStringLiteral("SELECT count(*) FROM stock_moves;")), 10);
    }
};

QTEST_MAIN(TestPullWithoutTriggers)
#include "tst_pullwithouttriggers.moc"
