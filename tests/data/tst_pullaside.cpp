// A pull page handed in for later: its products are read on a worker thread
// and the whole page is written there, in one transaction of the worker's own
// connection. It lands exactly as the same page applied at once; a refused
// row goes alone and a failed write leaves nothing of any table; a product
// changed here while the page was read keeps the change; pages land in the
// order they were handed in; the event loop goes on turning while a large
// page is read and written, a sale made meanwhile lands beside it, and this
// thread hears of the change once the page has landed.
#include "FaultVfs.h"
#include "FreshVault.h"
#include "SqliteProbe.h"

#include "data/VaultDatabase.h"
#include "data/sync/SyncApply.h"
#include "data/tables/InventoryTable.h"
#include "records/CatalogueRecords.h"
#include "records/Parties.h"
#include "records/Products.h"
#include "records/ShapedJsonObject.h"
#include "records/ValueBounds.h"
#include "records/Accounting.h"
#include "records/LedgerAccounts.h"
#include "records/CartLine.h"
#include "records/Documents.h"
#include "vault/BusinessScope.h"
#include "vault/WriteConnection.h"
#include "vault/WriteScope.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <sqlite3.h>

using namespace solvanta;
using namespace solvanta::test;

namespace {

const QString kTenant = QStringLiteral("acme");
const QString kCursor = QStringLiteral("2030-01-01T00:00:00.000Z");
const QString kCursorKey = QStringLiteral("last_sync_at:") + kTenant;

QJsonObject product(int i, const QJsonObject &extra = {})
{
    QJsonObject row{{QStringLiteral("id"), QStringLiteral("item-%1").arg(i)},
                    {QStringLiteral("name"), QStringLiteral("Product %1").arg(i)},
                    {QStringLiteral("sku"), QStringLiteral("SKU-%1").arg(i)},
                    {QStringLiteral("unit_price"), 50.0 + i % 40},
                    {QStringLiteral("stock_qty"), 4.0}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

// `count` products, the row `bad` (when set) put in at `badAt`.
QJsonArray products(int count, const QJsonObject &bad = {}, int badAt = -1)
{
    QJsonArray rows;
    for (int i = 0; i < count; ++i) {
        if (i == badAt) rows.append(bad);
        rows.append(product(i));
    }
    if (badAt >= count) rows.append(bad);
    return rows;
}

// A page of every kind of row the pull writes: `count` products, as many
// journal entries (numbered from `firstNumber`), suppliers and accounts.
QJsonObject everyTable(int count, int firstNumber = 8000)
{
    QJsonArray journals;
    QJsonArray vendors;
    QJsonArray accounts;
    const QJsonArray lines{QJsonObject{{QStringLiteral("account_code"), QStringLiteral("1000")},
                                       {QStringLiteral("debit"), 75}},
                           QJsonObject{{QStringLiteral("account_code"), QStringLiteral("4000")},
                                       {QStringLiteral("credit"), 75}}};
    for (int i = 0; i < count; ++i) {
        journals.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("j-%1").arg(i)},
                                    {QStringLiteral("entry_number"), QStringLiteral("JRN-%1").arg(firstNumber + i)},
                                    {QStringLiteral("lines_json"), lines}});
        vendors.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("v-%1").arg(i)},
                                   {QStringLiteral("name"), QStringLiteral("Supplier %1").arg(i)}});
        accounts.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("la-%1").arg(i)},
                                    {QStringLiteral("code"), QString::number(7000 + i)},
                                    {QStringLiteral("name"), QStringLiteral("Account %1").arg(i)}});
    }
    return QJsonObject{{QStringLiteral("inventory_items"), products(count)},
                       {QStringLiteral("journal_entries"), journals},
                       {QStringLiteral("vendors"), vendors},
                       {QStringLiteral("ledger_accounts"), accounts}};
}

// How many rows of everyTable()'s kinds the vault holds, products first.
QList<int> everyTableCounts(VaultDatabase &vault)
{
    int accounts = 0;
    for (const LedgerAccount &a : vault.listLedgerAccounts(kTenant, false))
        if (a.id.startsWith(QLatin1String("la-"))) ++accounts;
    return {int(vault.listInventoryItems(kTenant, false).size()), int(vault.listJournalEntries(kTenant).size()),
            int(vault.listVendors(kTenant).size()), accounts};
}

// A product as stored, every column the pull may change.
QString stored(const InventoryItem &item)
{
    QJsonObject o = InventoryTable::outboxPayload(item);
    o.insert(QStringLiteral("id"), item.id);
    o.insert(QStringLiteral("tenant_id"), item.tenant_id);
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QStringList catalogue(VaultDatabase &vault)
{
    QStringList rows;
    for (const InventoryItem &item : vault.listInventoryItems(kTenant, false))
        rows << stored(item);
    rows.sort();
    return rows;
}

InventoryItem storedProduct(int i, double price)
{
    InventoryItem item;
    item.id = QStringLiteral("item-%1").arg(i);
    item.tenant_id = kTenant;
    item.name = QStringLiteral("Stored %1").arg(i);
    item.unit_price = price;
    item.cost_price = 41;
    item.tax_rate = 16;
    item.stock_qty = 12;
    return item;
}

// The till's one product, ten in stock, sold beside a page.
InventoryItem tillLamp()
{
    InventoryItem lamp = storedProduct(90000, 500);
    lamp.id = QStringLiteral("p-lamp");
    lamp.stock_qty = 10;
    lamp.tax_rate = 0;
    lamp.is_taxable = false;
    return lamp;
}

struct Landed {
    bool done = false;
    bool applied = false;
    SyncPullOutcome outcome;
    QString error;
};

SyncApply::PullDone into(Landed *landed, QStringList *order = nullptr, const QString &name = QString())
{
    return [landed, order, name](bool applied, const SyncPullOutcome &outcome, const QString &error) {
        landed->done = true;
        landed->applied = applied;
        landed->outcome = outcome;
        landed->error = error;
        if (order) order->append(name);
    };
}

// One unit of `product`, sold for cash at the till.
bool sellOne(VaultDatabase &vault, const InventoryItem &product, QString *error)
{
    FinancialDocument doc;
    doc.tenant_id = kTenant;
    doc.currency = QStringLiteral("KES");
    doc.customer_name = QStringLiteral("Walk-in");
    doc.payment_method = QStringLiteral("Cash");
    CartLine line;
    line.item = product;
    line.qty = 1;
    return vault.completeTillSale(doc, {line}, CheckoutDraws{}, error);
}

bool openVault(FreshVault<VaultDatabase> &fresh)
{
    if (!fresh.openFor(kTenant).isEmpty()) return false;
    // A desk that has shown its catalogue keeps a copy in step with its writes.
    fresh->listInventoryItems(kTenant, false);
    return true;
}

// The same, with the till's product stored.
bool openVaultSelling(FreshVault<VaultDatabase> &fresh, const InventoryItem &product)
{
    return openVault(fresh) && fresh->saveInventoryItem(product, false);
}

} // namespace

class TestPullAside : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Installed before any vault opens, so every connection passes through it.
        FaultVfs::install();
    }
    void cleanup() { FaultVfs::install().disarm(); }

    // The same page, over the same stored rows, applied at once and handed
    // in for later: the same catalogue, the same outcome, the same cursor.
    void landsAsAppliedAtOnce_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<bool>("storedFirst"); // some of the page's products are stored already

        const QJsonObject negative{{QStringLiteral("id"), QStringLiteral("bad")},
                                   {QStringLiteral("name"), QStringLiteral("Bad")},
                                   {QStringLiteral("unit_price"), -5.0}};
        const QJsonObject longName{{QStringLiteral("id"), QStringLiteral("bad")},
                                   {QStringLiteral("name"), QString(kNameChars + 1, QLatin1Char('n'))}};
        const QJsonObject noId{{QStringLiteral("name"), QStringLiteral("Nameless")}};
        const QJsonObject infinite{{QStringLiteral("id"), QStringLiteral("bad")},
                                   {QStringLiteral("name"), QStringLiteral("Bad")},
                                   {QStringLiteral("stock_qty"), 1e308}};
        const QJsonObject withMeta = product(
            7, {{QStringLiteral("meta"), QJsonObject{{QStringLiteral("wholesale_price"), QStringLiteral("31.5")},
                                                     {QStringLiteral("variants"),
                                                      QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("var-red")},
                                                                             {QStringLiteral("name"), QStringLiteral("Red")},
                                                                             {QStringLiteral("stock_qty"), 3}}}}}},
                {QStringLiteral("is_active"), 0}});
        const QJsonArray categories{QJsonObject{{QStringLiteral("id"), QStringLiteral("cat-1")},
                                                {QStringLiteral("name"), QStringLiteral("Drinks")}}};
        const QJsonArray vendors{QJsonObject{{QStringLiteral("id"), QStringLiteral("v1")},
                                             {QStringLiteral("name"), QStringLiteral("Wholesaler")}}};

        QTest::newRow("new catalogue with its books")
            << QJsonObject{{QStringLiteral("inventory_categories"), categories},
                           {QStringLiteral("inventory_items"), products(60)},
                           {QStringLiteral("vendors"), vendors}}
            << false;
        QTest::newRow("over stored products")
            << QJsonObject{{QStringLiteral("inventory_items"),
                            QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("item-1")},
                                                   {QStringLiteral("stock_qty"), 40}},
                                       withMeta, product(20)}}}
            << true;
        QTest::newRow("negative price first") << QJsonObject{{QStringLiteral("inventory_items"), products(30, negative, 0)}}
                                              << true;
        QTest::newRow("long name in the middle")
            << QJsonObject{{QStringLiteral("inventory_items"), products(30, longName, 15)}} << true;
        QTest::newRow("row without id last") << QJsonObject{{QStringLiteral("inventory_items"), products(30, noId, 30)}}
                                             << false;
        QTest::newRow("stock beyond the bound in the middle")
            << QJsonObject{{QStringLiteral("inventory_items"), products(30, infinite, 10)}} << false;
    }
    void landsAsAppliedAtOnce()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(bool, storedFirst);
        FreshVault<VaultDatabase> atOnce, later;
        QVERIFY(openVault(atOnce));
        QVERIFY(openVault(later));
        // Another business of the vault holds one id of the page.
        for (VaultDatabase *vault : {atOnce.get(), later.get()}) {
            InventoryItem theirs = storedProduct(5, 10);
            theirs.tenant_id = QStringLiteral("another-business");
            {
                // Written as that business (a vault holds the businesses signed in to it).
                const AnotherBusiness other(*vault, theirs.tenant_id);
                QVERIFY(vault->saveInventoryItem(theirs, false));
            }
            if (storedFirst)
                for (int i : {1, 7, 20})
                    QVERIFY(vault->saveInventoryItem(storedProduct(i, 60), false));
        }

        SyncPullOutcome direct;
        QString error;
        QVERIFY2(atOnce->applyPulledChanges(kTenant, reply, kCursor, &direct, &error), qPrintable(error));

        Landed landed;
        SyncApply *apply = SyncApply::of(*later.get());
        QVERIFY(apply);
        apply->applyPulledChangesLater(kTenant, reply, kCursor, into(&landed));
        QVERIFY(!landed.done); // never from within the call
        QVERIFY(QTest::qWaitFor([&] { return landed.done; }, 60000));
        QVERIFY2(landed.applied, qPrintable(landed.error));

        QCOMPARE(landed.outcome.applied, direct.applied);
        QCOMPARE(landed.outcome.kept, direct.kept);
        QCOMPARE(landed.outcome.skipped, direct.skipped);
        QCOMPARE(landed.outcome.notes, direct.notes);
        QCOMPARE(catalogue(*later.get()), catalogue(*atOnce.get()));
        QCOMPARE(later->listInventoryCategories(kTenant).size(), atOnce->listInventoryCategories(kTenant).size());
        QCOMPARE(later->listVendors(kTenant).size(), atOnce->listVendors(kTenant).size());
        QCOMPARE(later->readSecureValue(kCursorKey), kCursor);
        // The other business's product is untouched.
        const AnotherBusiness other(*later.get(), QStringLiteral("another-business"));
        const auto theirs = later->listInventoryItems(QStringLiteral("another-business"), false);
        QCOMPARE(int(theirs.size()), 1);
        QCOMPARE(theirs.front().unit_price, 10.0);
    }

    // A write that fails anywhere in the page leaves each row whole, as it
    // was or as pulled, and the cursor where it was; the same page pulled
    // again lands whole once the disk is sound again.
    // A page held as its bytes, written in one transaction, whose
    // products are made beside the writer: cut short late in the page (the
    // commit's writes refused, or a page of a business not signed in here,
    // refused at its first statement), it stores nothing of itself and
    // leaves the cursor; pulled again, it lands whole.
    void aPageAsBytesCutShortStoresNothing_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("nthWrite"); // 0: no fault of the disk
        QTest::addColumn<QString>("business");
        QTest::newRow("refused at its first write") << 3000 << 1 << kTenant;
        QTest::newRow("refused at a later write") << 3000 << 3 << kTenant;
        QTest::newRow("a business not signed in") << 3000 << 0 << QStringLiteral("another-business");
        QTest::newRow("shorter than what is made ahead, refused") << 300 << 1 << kTenant;
    }
    void aPageAsBytesCutShortStoresNothing()
    {
        QFETCH(int, count);
        QFETCH(int, nthWrite);
        QFETCH(QString, business);
        FreshVault<VaultDatabase> fresh;
        QVERIFY(openVault(fresh));
        const QString cursorKey = QStringLiteral("last_sync_at:") + business;
        SyncApply *apply = SyncApply::of(*fresh.get());
        QVERIFY(apply);
        // The whole page in one transaction: nothing of it commits before the fault.
        apply->setBatchWritingMs(-1);
        const QJsonObject page{{QStringLiteral("inventory_items"), products(count)},
                               {QStringLiteral("server_time"), kCursor}};
        const auto bytes = [&] { return ShapedJsonObject::read(QJsonDocument(page).toJson(QJsonDocument::Compact)); };
        QVERIFY(bytes());
        fresh->waitForLogFold();
        FaultVfs &vfs = FaultVfs::install();
        if (nthWrite > 0) vfs.arm(FaultVfs::Write, nthWrite, SQLITE_IOERR_WRITE);
        Landed landed;
        apply->applyPulledChangesLater(business, bytes(), kCursor, into(&landed));
        QVERIFY(QTest::qWaitFor([&] { return landed.done; }, 120000));
        const bool fired = vfs.fired();
        vfs.disarm();
        if (nthWrite > 0) QVERIFY(fired);
        QVERIFY(!landed.applied);
        QVERIFY(!landed.error.isEmpty());
        SqliteProbe file(fresh->databasePath());
        QCOMPARE(file.count(QStringLiteral("SELECT count(*) FROM inventory_items;")), 0);
        QCOMPARE(file.count(QStringLiteral("SELECT count(*) FROM stock_moves;")), 0);
        QCOMPARE(file.count(QStringLiteral("SELECT count(*) FROM secure_kv WHERE k = '%1';").arg(cursorKey)), 0);
        QVERIFY(fresh->listInventoryItems(kTenant, false).empty());

        if (business != kTenant) return;
        Landed again;
        apply->applyPulledChangesLater(kTenant, bytes(), kCursor, into(&again));
        QVERIFY(QTest::qWaitFor([&] { return again.done; }, 120000));
        QVERIFY2(again.applied, qPrintable(again.error));
        QCOMPARE(again.outcome.applied, count);
        const std::vector<InventoryItem> items = fresh->listInventoryItems(kTenant, false);
        QCOMPARE(int(items.size()), count);
        for (const InventoryItem &item : items) {
            const int i = item.id.mid(5).toInt();
            QCOMPARE(item.name, QStringLiteral("Product %1").arg(i));
            QCOMPARE(item.unit_price, 50.0 + i % 40);
        }
        QCOMPARE(fresh->readSecureValue(kCursorKey), kCursor);
    }

    void failedWriteLeavesEachRowWhole_data()
    {
        QTest::addColumn<int>("nthWrite");
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QList<int>>("whole"); // of everyTableCounts()
        QTest::addColumn<bool>("oncePartWritten"); // armed only once the file holds some of the page
        const QJsonObject onlyProducts{{QStringLiteral("inventory_items"), products(400)}};
        QTest::newRow("first write") << 1 << onlyProducts << QList<int>{400, 0, 0, 0} << false;
        // A commit reaches the log in a few large writes: 1,500 products take
        // three, every table of 400 rows four.
        QTest::newRow("a later write") << 2 << QJsonObject{{QStringLiteral("inventory_items"), products(1500)}}
                                       << QList<int>{1500, 0, 0, 0} << false;
        QTest::newRow("every table, first write") << 1 << everyTable(400) << QList<int>{400, 400, 400, 400} << false;
        QTest::newRow("every table, mid-page") << 3 << everyTable(400) << QList<int>{400, 400, 400, 400} << false;
        QTest::newRow("after some of its transactions")
            << 1 << everyTable(8000) << QList<int>{8000, 8000, 8000, 8000} << true;
    }
    void failedWriteLeavesEachRowWhole()
    {
        QFETCH(int, nthWrite);
        QFETCH(QJsonObject, reply);
        QFETCH(QList<int>, whole);
        QFETCH(bool, oncePartWritten);
        FreshVault<VaultDatabase> fresh;
        QVERIFY(openVault(fresh));
        QVERIFY(fresh->writeSecureValue(kCursorKey, QStringLiteral("2029-06-01T00:00:00.000Z")));
        const QList<int> before = everyTableCounts(*fresh.get());
        SyncApply *apply = SyncApply::of(*fresh.get());
        QVERIFY(apply);
        FaultVfs &vfs = FaultVfs::install();
        Landed landed;
        SqliteProbe file(fresh->databasePath());
        QTimer partWritten;
        partWritten.setInterval(0);
        connect(&partWritten, &QTimer::timeout, this, [&] {
            if (file.column(QStringLiteral("SELECT count(*) FROM inventory_items;")).value(0).toInt() == 0) return;
            vfs.arm(FaultVfs::Write, nthWrite, SQLITE_IOERR_WRITE);
            partWritten.stop();
        });
        // The fold of what opening the vault wrote is done first: a fold
        // writes the file beside the till, and the fault is the page's.
        fresh->waitForLogFold();
        apply->applyPulledChangesLater(kTenant, reply, kCursor, into(&landed));
        // The reading touches no file write; the fault falls on the page's own writing.
        if (oncePartWritten)
            partWritten.start();
        else
            vfs.arm(FaultVfs::Write, nthWrite, SQLITE_IOERR_WRITE);
        QVERIFY(QTest::qWaitFor([&] { return landed.done; }, 120000));
        partWritten.stop();
        if (oncePartWritten) QVERIFY(everyTableCounts(*fresh.get()).front() > 0);
        const bool fired = vfs.fired();
        vfs.disarm();
        QVERIFY(fired);
        QVERIFY(!landed.applied);
        QVERIFY(!landed.error.isEmpty());
        QCOMPARE(fresh->readSecureValue(kCursorKey), QStringLiteral("2029-06-01T00:00:00.000Z"));
        // Whatever went in before the fault went in whole, as the page has it.
        const QList<int> cut = everyTableCounts(*fresh.get());
        for (int i = 0; i < cut.size(); ++i)
            QVERIFY2(cut.at(i) >= before.at(i) && cut.at(i) <= whole.at(i), qPrintable(QString::number(i)));
        for (const InventoryItem &item : fresh->listInventoryItems(kTenant, false)) {
            const int i = item.id.mid(5).toInt();
            QCOMPARE(item.name, QStringLiteral("Product %1").arg(i));
            QCOMPARE(item.unit_price, 50.0 + i % 40);
        }
        for (const JournalEntry &entry : fresh->listJournalEntries(kTenant)) {
            QCOMPARE(entry.lines.size(), 2);
            QCOMPARE(entry.entry_number, QStringLiteral("JRN-%1").arg(8000 + entry.id.mid(2).toInt()));
        }

        Landed again;
        apply->applyPulledChangesLater(kTenant, reply, kCursor, into(&again));
        QVERIFY(QTest::qWaitFor([&] { return again.done; }, 120000));
        QVERIFY2(again.applied, qPrintable(again.error));
        QCOMPARE(everyTableCounts(*fresh.get()), whole);
        QCOMPARE(fresh->readSecureValue(kCursorKey), kCursor);
    }

    // A product changed here after the page was handed in and before it is
    // written: one with an unsent change keeps it whole; one changed without
    // one keeps what the pulled row leaves out.
    void localChangeWhileReadIsKept_data()
    {
        QTest::addColumn<bool>("queued");
        QTest::newRow("edit waiting to be sent") << true;
        QTest::newRow("edit already in step") << false;
    }
    void localChangeWhileReadIsKept()
    {
        QFETCH(bool, queued);
        FreshVault<VaultDatabase> fresh;
        QVERIFY(openVault(fresh));
        QVERIFY(fresh->saveInventoryItem(storedProduct(1, 60), false));
        QJsonArray rows = products(1500);
        // The cloud's copy of item-1 carries a new price and stock, nothing else.
        rows[1] = QJsonObject{{QStringLiteral("id"), QStringLiteral("item-1")},
                              {QStringLiteral("unit_price"), 99},
                              {QStringLiteral("stock_qty"), 40}};
        SyncApply *apply = SyncApply::of(*fresh.get());
        QVERIFY(apply);
        Landed landed;
        apply->applyPulledChangesLater(kTenant, QJsonObject{{QStringLiteral("inventory_items"), rows}}, kCursor,
                                       into(&landed));
        // The page is read from the moment it was handed in; this edit comes after.
        InventoryItem edited = storedProduct(1, 250);
        edited.cost_price = 55;
        edited.name = QStringLiteral("Edited here");
        QVERIFY(fresh->saveInventoryItem(edited, queued));
        QVERIFY(QTest::qWaitFor([&] { return landed.done; }, 60000));
        QVERIFY2(landed.applied, qPrintable(landed.error));

        InventoryItem item;
        for (const InventoryItem &i : fresh->listInventoryItems(kTenant, false))
            if (i.id == QLatin1String("item-1")) item = i;
        QCOMPARE(item.name, QStringLiteral("Edited here"));
        QCOMPARE(item.cost_price, 55.0);
        if (queued) {
            QCOMPARE(landed.outcome.kept, 1);
            QCOMPARE(item.unit_price, 250.0);
            QCOMPARE(item.stock_qty, 12.0);
            QCOMPARE(fresh->pendingOutboxCount(kTenant), 1);
        } else {
            QCOMPARE(landed.outcome.kept, 0);
            QCOMPARE(item.unit_price, 99.0);
            QCOMPARE(item.stock_qty, 40.0);
        }
        QCOMPARE(int(fresh->listInventoryItems(kTenant, false).size()), 1500);
    }

    // A second page handed in while the first is still being read lands
    // after it, whether handed in for later or applied at once.
    void laterPageLandsAfterEarlier_data()
    {
        QTest::addColumn<bool>("secondAtOnce");
        QTest::newRow("second handed in for later") << false;
        QTest::newRow("second applied at once") << true;
    }
    void laterPageLandsAfterEarlier()
    {
        QFETCH(bool, secondAtOnce);
        FreshVault<VaultDatabase> fresh;
        QVERIFY(openVault(fresh));
        SyncApply *apply = SyncApply::of(*fresh.get());
        QVERIFY(apply);
        QJsonArray older = products(1500);
        older[0] = product(0, {{QStringLiteral("unit_price"), 10}});
        const QJsonArray newer{product(0, {{QStringLiteral("unit_price"), 20}})};
        const QString newerCursor = QStringLiteral("2030-01-02T00:00:00.000Z");

        QStringList order;
        Landed first, second;
        apply->applyPulledChangesLater(kTenant, QJsonObject{{QStringLiteral("inventory_items"), older}}, kCursor,
                                       into(&first, &order, QStringLiteral("older")));
        if (secondAtOnce) {
            QString error;
            QVERIFY2(fresh->applyPulledChanges(kTenant, QJsonObject{{QStringLiteral("inventory_items"), newer}},
                                               newerCursor, nullptr, &error),
                     qPrintable(error));
            order << QStringLiteral("newer");
            QVERIFY(first.done);
        } else {
            apply->applyPulledChangesLater(kTenant, QJsonObject{{QStringLiteral("inventory_items"), newer}},
                                           newerCursor, into(&second, &order, QStringLiteral("newer")));
            QVERIFY(QTest::qWaitFor([&] { return second.done; }, 60000));
            QVERIFY2(second.applied, qPrintable(second.error));
        }
        QVERIFY2(first.applied, qPrintable(first.error));
        QCOMPARE(order, (QStringList{QStringLiteral("older"), QStringLiteral("newer")}));
        QVERIFY(!apply->hasPagesWaiting());
        for (const InventoryItem &item : fresh->listInventoryItems(kTenant, false))
            if (item.id == QLatin1String("item-0")) QCOMPARE(item.unit_price, 20.0);
        QCOMPARE(fresh->readSecureValue(kCursorKey), newerCursor);
    }

    // Products are written many to a statement. A row the table refuses
    // (here a trigger of the test's) is refused alone wherever it falls on
    // a statement's border, the rows around it land, and the notes keep the
    // order of the rows; at once and handed in for later alike.
    void statementBordersLandWhole_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("refusedAt"); // rows the trigger refuses
        QTest::addColumn<int>("outOfBoundsAt");    // a row the bounds refuse (-1: none)

        const int k = InventoryTable::kRowsPerStatement;
        QTest::newRow("one below a statement") << k - 1 << QList<int>{} << -1;
        QTest::newRow("a statement") << k << QList<int>{} << -1;
        QTest::newRow("one above a statement") << k + 1 << QList<int>{} << -1;
        QTest::newRow("refused first row") << k + 1 << QList<int>{0} << -1;
        QTest::newRow("refused last of a statement") << 2 * k << QList<int>{k - 1} << -1;
        QTest::newRow("refused first of the next statement") << 2 * k << QList<int>{k} << -1;
        QTest::newRow("refused last row of the short tail") << 2 * k + 3 << QList<int>{2 * k + 2} << -1;
        QTest::newRow("refused on both sides of a border") << 2 * k << QList<int>{k - 1, k} << -1;
        QTest::newRow("out of bounds after a refused row") << k + 5 << QList<int>{k - 2} << k - 1;
        QTest::newRow("out of bounds first, refused first of the next") << k + 5 << QList<int>{k + 1} << 0;
    }
    void statementBordersLandWhole()
    {
        QFETCH(int, count);
        QFETCH(QList<int>, refusedAt);
        QFETCH(int, outOfBoundsAt);
        QJsonArray rows = products(count);
        for (int i : refusedAt)
            rows[i] = product(i, {{QStringLiteral("name"), QStringLiteral("Refused here")}});
        if (outOfBoundsAt >= 0) rows[outOfBoundsAt] = product(outOfBoundsAt, {{QStringLiteral("unit_price"), -5.0}});
        const QJsonObject reply{{QStringLiteral("inventory_items"), rows}};

        QStringList expectedNotes;
        for (int i = 0; i < count; ++i) {
            if (refusedAt.contains(i)) expectedNotes << QStringLiteral("item-%1").arg(i) + QStringLiteral("|not this one");
            if (i == outOfBoundsAt) expectedNotes << QStringLiteral("item-%1").arg(i) + QStringLiteral("|Unit price");
        }
        const int expectedApplied = count - int(refusedAt.size()) - (outOfBoundsAt >= 0 ? 1 : 0);

        for (const bool aside : {false, true}) {
            FreshVault<VaultDatabase> fresh;
            QVERIFY(openVault(fresh));
            {
                // In the file, so the worker's own connection meets it too.
                WriteScope scope(*fresh.get());
                QVERIFY(scope.began());
                QCOMPARE(sqlite3_exec(scope.connection(),
                                      "CREATE TRIGGER refuse_one BEFORE INSERT ON main.inventory_items "
                                      "WHEN NEW.name = 'Refused here' BEGIN SELECT RAISE(ABORT, 'not this one'); END;",
                                      nullptr, nullptr, nullptr),
                         SQLITE_OK);
                QVERIFY(scope.commit());
            }
            Landed landed;
            if (aside) {
                SyncApply *apply = SyncApply::of(*fresh.get());
                QVERIFY(apply);
                apply->applyPulledChangesLater(kTenant, reply, kCursor, into(&landed));
                QVERIFY(QTest::qWaitFor([&] { return landed.done; }, 60000));
            } else {
                landed.applied = fresh->applyPulledChanges(kTenant, reply, kCursor, &landed.outcome, &landed.error);
            }
            QVERIFY2(landed.applied, qPrintable(landed.error));
            QCOMPARE(landed.outcome.applied, expectedApplied);
            QCOMPARE(landed.outcome.skipped, int(expectedNotes.size()));
            QCOMPARE(landed.outcome.notes.size(), expectedNotes.size());
            for (qsizetype n = 0; n < expectedNotes.size(); ++n) {
                const QStringList want = expectedNotes.at(n).split(QLatin1Char('|'));
                const QString &note = landed.outcome.notes.at(n);
                QVERIFY2(note.contains(want.at(0) + QLatin1Char(':')) && note.contains(want.at(1)), qPrintable(note));
            }
            // What is stored is what the page says, for every row not refused.
            QHash<QString, InventoryItem> byId;
            for (const InventoryItem &item : fresh->listInventoryItems(kTenant, false))
                byId.insert(item.id, item);
            QCOMPARE(int(byId.size()), expectedApplied);
            for (int i = 0; i < count; ++i) {
                const QString id = QStringLiteral("item-%1").arg(i);
                if (refusedAt.contains(i) || i == outOfBoundsAt) {
                    QVERIFY2(!byId.contains(id), qPrintable(id));
                    continue;
                }
                QVERIFY2(byId.contains(id), qPrintable(id));
                QCOMPARE(byId.value(id).name, QStringLiteral("Product %1").arg(i));
                QCOMPARE(byId.value(id).sku, QStringLiteral("SKU-%1").arg(i));
                QCOMPARE(byId.value(id).unit_price, 50.0 + i % 40);
                QVERIFY(!byId.value(id).updated_at.isEmpty());
            }
            QCOMPARE(fresh->readSecureValue(kCursorKey), kCursor);
        }
    }

    // A row whose id passes to another business of the vault while its
    // statement runs (a trigger of the test's moves it) changes nothing of
    // that business's row and is named; the rest of the statement lands.
    void rowTakenByAnotherBusinessMeanwhileIsNamed()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY(openVault(fresh));
        QVERIFY(fresh->saveInventoryItem(storedProduct(4, 60), false));
        {
            WriteScope scope(*fresh.get());
            QVERIFY(scope.began());
            QCOMPARE(sqlite3_exec(scope.connection(),
                                  "CREATE TEMP TRIGGER hand_over AFTER INSERT ON main.inventory_items "
                                  "WHEN NEW.id = 'item-3' BEGIN UPDATE inventory_items SET tenant_id = "
                                  "'another-business' WHERE id = 'item-4'; END;",
                                  nullptr, nullptr, nullptr),
                     SQLITE_OK);
            QVERIFY(scope.commit());
        }
        SyncPullOutcome outcome;
        QString error;
        // The test's trigger writes as the other business: the vault lets it,
        // so what is tried here is the pull's own check.
        const AnotherBusiness other(*fresh.get(), QStringLiteral("another-business"));
        QVERIFY2(fresh->applyPulledChanges(kTenant, QJsonObject{{QStringLiteral("inventory_items"), products(10)}},
                                           kCursor, &outcome, &error),
                 qPrintable(error));
        QCOMPARE(outcome.applied, 9);
        QCOMPARE(outcome.skipped, 1);
        QCOMPARE(outcome.notes.size(), 1);
        QVERIFY2(outcome.notes.front().contains(QStringLiteral("item-4:")) &&
                     outcome.notes.front().contains(QStringLiteral("another business")),
                 qPrintable(outcome.notes.front()));
        QCOMPARE(int(fresh->listInventoryItems(kTenant, false).size()), 9);
        const auto theirs = fresh->listInventoryItems(QStringLiteral("another-business"), false);
        QCOMPARE(int(theirs.size()), 1);
        QCOMPARE(theirs.front().name, QStringLiteral("Stored 4"));
        QCOMPARE(theirs.front().unit_price, 60.0);
    }

    // A large page is written in short transactions: sales rung all the while
    // go in between two of them (some see the page part-written in the
    // file), the kept catalogue copy the till reads shows the products as
    // they were before the page with the till's own sales in, and takes the
    // page in whole once it has landed, when this thread hears of it, once.
    void salesGoInBetweenThePagesTransactions()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY(openVault(fresh));
        InventoryItem lamp;
        lamp.tenant_id = kTenant;
        lamp.name = QStringLiteral("Desk Lamp");
        lamp.id = QStringLiteral("p-lamp");
        lamp.stock_qty = 1000;
        lamp.tax_rate = 0;
        lamp.is_taxable = false;
        QVERIFY(fresh->saveInventoryItem(lamp, false));
        SyncApply *apply = SyncApply::of(*fresh.get());
        QVERIFY(apply);
        SqliteProbe file(fresh->databasePath());
        QVERIFY(file.isOpen());
        const int pageRows = 6000;
        const auto productsInFile = [&] {
            return file.column(QStringLiteral("SELECT count(*) FROM inventory_items WHERE id <> 'p-lamp';"))
                .value(0)
                .toInt();
        };

        Landed landed;
        int sales = 0;
        int salesMidPage = 0; // saw some of the page's products in the file, not all
        int pageNotices = 0;
        bool inSale = false;
        QString saleError;
        QStringList copyAgainstFile;
        connect(fresh.get(), &VaultDatabase::dataChanged, this, [&] {
            if (!inSale) ++pageNotices;
        });
        QTimer till;
        till.setInterval(0);
        connect(&till, &QTimer::timeout, this, [&] {
            if (landed.done || !saleError.isEmpty()) return;
            inSale = true;
            const bool sold = sellOne(*fresh.get(), lamp, &saleError);
            inSale = false;
            if (!sold) {
                if (saleError.isEmpty()) saleError = QStringLiteral("refused without a reason");
                return;
            }
            ++sales;
            const int inFile = productsInFile();
            if (inFile > 0 && inFile < pageRows) ++salesMidPage;
            // The till's copy after its sale: the lamp alone while the page's
            // products are written; once they are all in the file the page
            // may still be writing its other tables, so the copy is the lamp
            // alone or all of it, never part; the lamp's stock as sold.
            const auto copy = fresh->catalogueSnapshot(kTenant);
            const std::size_t whole = std::size_t(pageRows) + 1;
            const bool keptRight = inFile < pageRows ? copy->rows.size() == 1
                                                     : (copy->rows.size() == 1 || copy->rows.size() == whole);
            if (!keptRight)
                copyAgainstFile << QStringLiteral("%1 kept, %2 in the file").arg(copy->rows.size()).arg(inFile + 1);
            const auto at = copy->byId.constFind(QStringLiteral("p-lamp"));
            if (at == copy->byId.constEnd() || copy->rows[*at].stock_qty != 1000.0 - sales)
                copyAgainstFile << QStringLiteral("the lamp's stock after %1 sales").arg(sales);
        });
        till.start();
        apply->applyPulledChangesLater(kTenant, everyTable(pageRows), kCursor, into(&landed));
        QVERIFY(QTest::qWaitFor([&] { return landed.done; }, 300000));
        till.stop();
        QVERIFY2(landed.applied, qPrintable(landed.error));
        QVERIFY2(saleError.isEmpty(), qPrintable(saleError));
        QVERIFY2(salesMidPage > 0, qPrintable(QStringLiteral("%1 sales, none between two transactions").arg(sales)));
        QVERIFY2(copyAgainstFile.isEmpty(), qPrintable(copyAgainstFile.join(QStringLiteral("; "))));
        QCOMPARE(pageNotices, 1);
        // Landed: the copy is what the file holds, the lamp as sold.
        const auto landedCopy = fresh->catalogueSnapshot(kTenant);
        QCOMPARE(int(landedCopy->rows.size()), pageRows + 1);
        QCOMPARE(landedCopy->rows[landedCopy->byId.value(QStringLiteral("p-lamp"))].stock_qty, 1000.0 - sales);
        QCOMPARE(landedCopy->rows[landedCopy->byId.value(QStringLiteral("item-7"))].name, QStringLiteral("Product 7"));
        QCOMPARE(everyTableCounts(*fresh.get()), (QList<int>{pageRows + 1, pageRows, pageRows, pageRows}));
        QCOMPARE(fresh->readSecureValue(kCursorKey), kCursor);
        QCOMPARE(int(fresh->listDocuments(kTenant, QStringLiteral("receipt")).size()), sales);
    }

    // A page of every table is written on the worker's own connection: this
    // thread turns while the worker holds the vault's write turn, a sale made
    // then waits for the page and lands beside it, and this thread hears of
    // the page (a change notice here, the kept catalogue showing its rows)
    // only once it has committed.
    void writtenAsideWhileTheTillSells()
    {
        FreshVault<VaultDatabase> fresh;
        const InventoryItem lamp = tillLamp();
        QVERIFY(openVaultSelling(fresh, lamp));
        SyncApply *apply = SyncApply::of(*fresh.get());
        QVERIFY(apply);

        Landed landed;
        int turnsWhileWritten = 0;
        bool sold = false;
        QString saleError;
        bool noticeOnAnotherThread = false;
        bool noticeOfPage = false;
        connect(fresh.get(), &VaultDatabase::dataChanged, this, [&] {
            if (QThread::currentThread() != thread()) noticeOnAnotherThread = true;
            if (landed.done) return;
            if (fresh->readSecureValue(kCursorKey) == kCursor) noticeOfPage = true;
        });
        QTimer tick;
        tick.setInterval(0);
        connect(&tick, &QTimer::timeout, this, [&] {
            WriteTurn &turn = vaultWriteTurn(*fresh.get());
            if (turn.try_lock()) {
                turn.unlock();
                return;
            }
            // The worker holds the turn: its transaction is open, and this thread turns.
            ++turnsWhileWritten;
            if (sold || !saleError.isEmpty()) return;
            sold = sellOne(*fresh.get(), lamp, &saleError);
            if (!sold && saleError.isEmpty()) saleError = QStringLiteral("refused without a reason");
        });
        tick.start();
        apply->applyPulledChangesLater(kTenant, everyTable(600), kCursor, into(&landed));
        QVERIFY(QTest::qWaitFor([&] { return landed.done; }, 120000));
        tick.stop();
        QVERIFY2(landed.applied, qPrintable(landed.error));
        QVERIFY(turnsWhileWritten > 0);
        QVERIFY2(sold, qPrintable(saleError));
        QVERIFY(noticeOfPage);
        QVERIFY(!noticeOnAnotherThread);

        QCOMPARE(everyTableCounts(*fresh.get()), (QList<int>{601, 600, 600, 600}));
        QCOMPARE(fresh->readSecureValue(kCursorKey), kCursor);
        QCOMPARE(int(fresh->listDocuments(kTenant, QStringLiteral("receipt")).size()), 1);
        double stock = -1;
        for (const InventoryItem &item : fresh->listInventoryItems(kTenant, false))
            if (item.id == QLatin1String("p-lamp")) stock = item.stock_qty;
        QCOMPARE(stock, 9.0);
    }

    // A sale the cashier has begun tendering ends the page's transaction at
    // its next batch, however long the writer may write at a time, before
    // the sale comes to the vault at all; the writer takes the turn again
    // only once the sale is stored, and the page then lands whole.
    void aDueSaleEndsThePagesTransaction()
    {
        FreshVault<VaultDatabase> fresh;
        const InventoryItem lamp = tillLamp();
        QVERIFY(openVaultSelling(fresh, lamp));
        SyncApply *apply = SyncApply::of(*fresh.get());
        QVERIFY(apply);
        apply->setBatchWritingMs(10 * 60 * 1000);
        const int pageRows = 6000;
        WriteTurn &turn = vaultWriteTurn(*fresh.get());
        Landed landed;
        apply->applyPulledChangesLater(kTenant, everyTable(pageRows), kCursor, into(&landed));
        QVERIFY(QTest::qWaitFor([&] { return turn.workerHolds() || landed.done; }, 120000));
        QVERIFY2(!landed.done, "the page landed before its transaction was seen open");
        {
            const WriteTurn::SaleDue due(turn);
            QVERIFY(QTest::qWaitFor([&] { return !turn.workerHolds(); }, 120000));
            // Ended at a batch, not at the page's end.
            SqliteProbe file(fresh->databasePath());
            const int written = file.column(QStringLiteral(
                                                "SELECT (SELECT count(*) FROM inventory_items WHERE id <> 'p-lamp') + "
                                                "(SELECT count(*) FROM journal_entries) + (SELECT count(*) FROM vendors) + "
                                                "(SELECT count(*) FROM ledger_accounts WHERE id LIKE 'la-%');"))
                                    .value(0)
                                    .toInt();
            QVERIFY2(written > 0 && written < 4 * pageRows, qPrintable(QStringLiteral("%1 rows in the file").arg(written)));
            const int turns = turn.workerTurnsTaken();
            QTest::qWait(200); // the cashier counts the change
            QCOMPARE(turn.workerTurnsTaken(), turns);
            QVERIFY(!landed.done);
            QString saleError;
            QVERIFY2(sellOne(*fresh.get(), lamp, &saleError), qPrintable(saleError));
            QCOMPARE(turn.workerTurnsTaken(), turns);
        }
        QVERIFY(QTest::qWaitFor([&] { return landed.done; }, 240000));
        QVERIFY2(landed.applied, qPrintable(landed.error));
        QCOMPARE(everyTableCounts(*fresh.get()), (QList<int>{pageRows + 1, pageRows, pageRows, pageRows}));
        QCOMPARE(fresh->readSecureValue(kCursorKey), kCursor);
        QCOMPARE(int(fresh->listDocuments(kTenant, QStringLiteral("receipt")).size()), 1);
    }

    void aSaleAfterTheWritersTransactionDoesNotGrowTheLog_data()
    {
        QTest::addColumn<int>("pageRows");
        QTest::addColumn<int>("batchWritingMs");
        // Transactions of many megabytes, each ended by the sale that comes
        // due; and the writer's own short ones, folded between.
        QTest::newRow("the writer given minutes a transaction") << 6000 << 10 * 60 * 1000;
        QTest::newRow("at the writer's own pace") << 6000 << -1;
    }

    // Sales come due one after another while a large page is written: each
    // goes in once the writer's transaction has ended, is stored once and
    // never refused, and its commit writes within the log file as the
    // writer's commit left it, so its flush has no change of the file's size
    // to write; the page then lands whole.
    void aSaleAfterTheWritersTransactionDoesNotGrowTheLog()
    {
        QFETCH(int, pageRows);
        QFETCH(int, batchWritingMs);
        FreshVault<VaultDatabase> fresh;
        const InventoryItem lamp = tillLamp();
        QVERIFY(openVaultSelling(fresh, lamp));
        SyncApply *apply = SyncApply::of(*fresh.get());
        QVERIFY(apply);
        if (batchWritingMs > 0) apply->setBatchWritingMs(batchWritingMs);
        const QString log = fresh->databasePath() + QStringLiteral("-wal");
        WriteTurn &turn = vaultWriteTurn(*fresh.get());
        Landed landed;
        apply->applyPulledChangesLater(kTenant, everyTable(pageRows), kCursor, into(&landed));
        int sales = 0;
        QStringList grown;
        while (sales < 3) {
            QVERIFY(QTest::qWaitFor([&] { return turn.workerHolds() || landed.done; }, 120000));
            if (landed.done) break;
            const WriteTurn::SaleDue due(turn);
            QVERIFY(QTest::qWaitFor([&] { return !turn.workerHolds(); }, 120000));
            const qint64 before = QFileInfo(log).size();
            QString saleError;
            QVERIFY2(sellOne(*fresh.get(), lamp, &saleError), qPrintable(saleError));
            ++sales;
            const qint64 after = QFileInfo(log).size();
            if (after != before) grown << QStringLiteral("sale %1: %2 to %3 bytes").arg(sales).arg(before).arg(after);
        }
        QVERIFY2(sales > 0, "the page landed before a sale came due");
        QVERIFY2(grown.isEmpty(), qPrintable(grown.join(QStringLiteral("; "))));
        QVERIFY(QTest::qWaitFor([&] { return landed.done; }, 240000));
        QVERIFY2(landed.applied, qPrintable(landed.error));
        QCOMPARE(everyTableCounts(*fresh.get()), (QList<int>{pageRows + 1, pageRows, pageRows, pageRows}));
        QCOMPARE(fresh->readSecureValue(kCursorKey), kCursor);
        QCOMPARE(int(fresh->listDocuments(kTenant, QStringLiteral("receipt")).size()), sales);
        double stock = -1;
        for (const InventoryItem &item : fresh->listInventoryItems(kTenant, false))
            if (item.id == QLatin1String("p-lamp")) stock = item.stock_qty;
        QCOMPARE(stock, 10.0 - sales);
    }

    // While a large page is read the event loop goes on: a timer fires
    // before the page is written.
    void eventLoopTurnsWhileRead()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY(openVault(fresh));
        SyncApply *apply = SyncApply::of(*fresh.get());
        QVERIFY(apply);
        int firedBeforeWritten = 0;
        Landed landed;
        QTimer tick;
        tick.setInterval(0);
        connect(&tick, &QTimer::timeout, this, [&] {
            if (!landed.done && fresh->readSecureValue(kCursorKey).isEmpty()) ++firedBeforeWritten;
        });
        tick.start();
        apply->applyPulledChangesLater(kTenant, QJsonObject{{QStringLiteral("inventory_items"), products(3000)}},
                                       kCursor, into(&landed));
        QVERIFY(QTest::qWaitFor([&] { return landed.done; }, 120000));
        tick.stop();
        QVERIFY2(landed.applied, qPrintable(landed.error));
        QVERIFY(firedBeforeWritten > 0);
        QCOMPARE(int(fresh->listInventoryItems(kTenant, false).size()), 3000);
    }

    // Each of a page's transactions takes some rows, however short its time:
    // with none at all (a page whose once-per-array work alone outlasts it)
    // the page still lands whole, as the same page applied at once, and the
    // work done once per array is not done again in every transaction.
    void aPageLandsWhateverTheBudget_data()
    {
        QTest::addColumn<qint64>("budgetMs");
        QTest::addRow("no time at all") << qint64(0);
        QTest::addRow("a millisecond") << qint64(1);
    }
    void aPageLandsWhateverTheBudget()
    {
        QFETCH(qint64, budgetMs);
        FreshVault<VaultDatabase> atOnce, later;
        QVERIFY(openVault(atOnce));
        QVERIFY(openVault(later));
        const QJsonObject reply = everyTable(1500);
        SyncPullOutcome direct;
        QString error;
        QVERIFY2(atOnce->applyPulledChanges(kTenant, reply, kCursor, &direct, &error), qPrintable(error));

        SyncApply *apply = SyncApply::of(*later.get());
        QVERIFY(apply);
        apply->setBatchWritingMs(budgetMs);
        Landed landed;
        apply->applyPulledChangesLater(kTenant, reply, kCursor, into(&landed));
        QVERIFY(QTest::qWaitFor([&] { return landed.done; }, 240000));
        QVERIFY2(landed.applied, qPrintable(landed.error));
        QCOMPARE(landed.outcome.applied, direct.applied);
        QCOMPARE(landed.outcome.skipped, direct.skipped);
        QCOMPARE(catalogue(*later.get()), catalogue(*atOnce.get()));
        QCOMPARE(everyTableCounts(*later.get()), (QList<int>{1500, 1500, 1500, 1500}));
        QCOMPARE(later->readSecureValue(kCursorKey), kCursor);
    }

    // A pulled record carries its lists whole, counted as parsed whatever
    // form they came in: one of more elements than a pulled record may carry,
    // or with an element that is not one of the list's, is refused by name
    // while the rest of the page lands. Its lines would hold the vault's
    // writer for seconds, so a sale rung every 50 ms beside the page is
    // never refused.
    void aRecordsListsAreBoundAsParsed_data()
    {
        QTest::addColumn<QString>("replyKey"); // the array the record goes in
        QTest::addColumn<QString>("listKey");  // "meta.variants": in the product's meta
        QTest::addColumn<bool>("asText");
        QTest::addColumn<int>("objects");
        QTest::addColumn<int>("zeros"); // elements that are not objects, after the objects
        QTest::addColumn<QString>("refusal");
        const QString journals = QStringLiteral("journal_entries");
        const QString products = QStringLiteral("inventory_items");
        const QString lines = QStringLiteral("lines_json");
        const auto tooMany = [](int n, const char *what) {
            return QStringLiteral("the record has %1 %2, more than the 10000 a pulled record may carry")
                .arg(n)
                .arg(QLatin1String(what));
        };
        QTest::addRow("10,000 lines") << journals << lines << false << 10000 << 0 << QString();
        QTest::addRow("10,000 lines as text") << journals << lines << true << 10000 << 0 << QString();
        QTest::addRow("10,001 lines") << journals << lines << false << 10001 << 0 << tooMany(10001, "lines");
        QTest::addRow("10,001 lines as text") << journals << lines << true << 10001 << 0 << tooMany(10001, "lines");
        QTest::addRow("a line that is not one") << journals << lines << false << 2 << 1
                                                << QStringLiteral("line 3 of the record is not a line");
        QTest::addRow("a line that is not one, as text")
            << journals << lines << true << 2 << 1 << QStringLiteral("line 3 of the record is not a line");
        QTest::addRow("10,000 elements, 9,998 of them not lines, as text")
            << journals << lines << true << 2 << 9998 << QStringLiteral("line 3 of the record is not a line");
        QTest::addRow("3,000,000 zeros beside two lines")
            << journals << lines << false << 2 << 3000000 << tooMany(3000002, "lines");
        QTest::addRow("3,000,000 zeros beside two lines, as text")
            << journals << lines << true << 2 << 3000000 << tooMany(3000002, "lines");
        QTest::addRow("three variants") << products << QStringLiteral("variants") << false << 3 << 0 << QString();
        QTest::addRow("10,001 variants")
            << products << QStringLiteral("variants") << false << 10001 << 0 << tooMany(10001, "variants");
        QTest::addRow("10,001 variants in the meta")
            << products << QStringLiteral("meta.variants") << false << 10001 << 0 << tooMany(10001, "variants");
        QTest::addRow("a variant that is not one") << products << QStringLiteral("variants") << false << 1 << 1
                                                   << QStringLiteral("variant 2 of the record is not a variant");
        QTest::addRow("3,000,000 zeros for components")
            << products << QStringLiteral("bom_components") << false << 0 << 3000000
            << tooMany(3000000, "components");
        QTest::addRow("a component that is not one") << products << QStringLiteral("bom_components") << false << 1
                                                     << 1
                                                     << QStringLiteral("component 2 of the record is not a component");
    }
    void aRecordsListsAreBoundAsParsed()
    {
        QFETCH(QString, replyKey);
        QFETCH(QString, listKey);
        QFETCH(bool, asText);
        QFETCH(int, objects);
        QFETCH(int, zeros);
        QFETCH(QString, refusal);
        FreshVault<VaultDatabase> fresh;
        QVERIFY(openVault(fresh));
        InventoryItem lamp = storedProduct(90000, 500);
        lamp.id = QStringLiteral("p-lamp");
        lamp.stock_qty = 100000;
        lamp.tax_rate = 0;
        lamp.is_taxable = false;
        QVERIFY(fresh->saveInventoryItem(lamp, false));

        const bool journal = replyKey == QLatin1String("journal_entries");
        // A journal's debits of 1 on as many lines and one credit that
        // balances them; a product's named variants or its components.
        QJsonArray list;
        for (int i = 0; i < objects; ++i) {
            if (!journal)
                list.append(listKey.endsWith(QLatin1String("variants"))
                                ? QJsonObject{{QStringLiteral("name"), QStringLiteral("Size %1").arg(i)}}
                                : QJsonObject{{QStringLiteral("component_item_id"), QStringLiteral("item-0")},
                                              {QStringLiteral("qty_per_unit"), 1}});
            else if (i + 1 < objects)
                list.append(QJsonObject{{QStringLiteral("account_code"), QStringLiteral("1000")},
                                        {QStringLiteral("debit"), 1}});
            else
                list.append(QJsonObject{{QStringLiteral("account_code"), QStringLiteral("4000")},
                                        {QStringLiteral("credit"), objects - 1}});
        }
        QJsonValue sent;
        if (asText) {
            // Written as a hostile cloud would: the zeros typed out after the objects.
            QByteArray text = QJsonDocument(list).toJson(QJsonDocument::Compact);
            text.chop(1);
            QByteArray tail;
            tail.reserve(qsizetype(zeros) * 2 + 1);
            for (int i = 0; i < zeros; ++i)
                tail.append(list.isEmpty() && i == 0 ? "0" : ",0");
            sent = QString::fromUtf8(text + tail + ']');
        } else {
            for (int i = 0; i < zeros; ++i)
                list.append(0);
            sent = list;
        }
        QJsonObject reply = everyTable(3);
        QJsonArray rows = reply.value(replyKey).toArray();
        QJsonObject record = journal ? QJsonObject{{QStringLiteral("id"), QStringLiteral("j-long")},
                                                   {QStringLiteral("entry_number"), QStringLiteral("JRN-9900")}}
                                     : product(9900);
        const QString id = journal ? QStringLiteral("j-long") : QStringLiteral("item-9900");
        record.insert(QStringLiteral("id"), id);
        if (listKey.startsWith(QLatin1String("meta.")))
            record.insert(QStringLiteral("meta"), QJsonObject{{listKey.mid(5), sent}});
        else
            record.insert(listKey, sent);
        rows.insert(1, record);
        reply.insert(replyKey, rows);
        list = QJsonArray();
        sent = QJsonValue();
        rows = QJsonArray();
        record = QJsonObject();

        SyncApply *apply = SyncApply::of(*fresh.get());
        QVERIFY(apply);
        Landed landed;
        QString saleError;
        int sales = 0;
        QTimer till;
        till.setInterval(50);
        connect(&till, &QTimer::timeout, this, [&] {
            if (landed.done || !saleError.isEmpty()) return;
            if (sellOne(*fresh.get(), lamp, &saleError))
                ++sales;
            else if (saleError.isEmpty())
                saleError = QStringLiteral("refused without a reason");
        });
        till.start();
        apply->applyPulledChangesLater(kTenant, reply, kCursor, into(&landed));
        reply = QJsonObject();
        QVERIFY(QTest::qWaitFor([&] { return landed.done; }, 240000));
        till.stop();
        QVERIFY2(landed.applied, qPrintable(landed.error));
        QVERIFY2(saleError.isEmpty(), qPrintable(saleError));
        QCOMPARE(int(fresh->listDocuments(kTenant, QStringLiteral("receipt")).size()), sales);

        // The record alone is refused, named with its reason; the rest of the page lands.
        const QString note = landed.outcome.notes.filter(id).join(QLatin1Char('|'));
        if (!refusal.isEmpty())
            QCOMPARE(note, QStringLiteral("%1 %2: %3").arg(replyKey, id, refusal));
        else
            QVERIFY2(note.isEmpty(), qPrintable(note));
        QStringList ids;
        int storedElements = -1;
        if (journal) {
            for (const JournalEntry &e : fresh->listJournalEntries(kTenant)) {
                ids << e.id;
                if (e.id == id) storedElements = int(e.lines.size());
            }
        } else {
            for (const InventoryItem &item : fresh->listInventoryItems(kTenant, false)) {
                if (item.id == QLatin1String("p-lamp")) continue;
                ids << item.id;
                if (item.id == id) storedElements = int(item.variants.size() + item.bom.size());
            }
        }
        ids.sort();
        QStringList expected = journal ? QStringList{QStringLiteral("j-0"), QStringLiteral("j-1"), QStringLiteral("j-2")}
                                       : QStringList{QStringLiteral("item-0"), QStringLiteral("item-1"),
                                                     QStringLiteral("item-2")};
        if (refusal.isEmpty()) {
            expected << id;
            expected.sort();
            QCOMPARE(storedElements, objects);
        }
        QCOMPARE(ids, expected);
        QCOMPARE(fresh->readSecureValue(kCursorKey), kCursor);
    }
};

QTEST_GUILESS_MAIN(TestPullAside)
#include "tst_pullaside.moc"
