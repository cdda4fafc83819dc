// Each worker that holds memory in proportion to the catalogue or the file
// (the catalogue read again beside the window, the reader of an imported
// file, the writer of a pulled page, a restore) made to run out of memory
// where it takes it: the program goes on, nothing is half written, the
// window hears what was kept, and the same work done again lands whole.
#include "FreshVault.h"
#include "SqliteProbe.h"

#include "data/VaultDatabase.h"
#include "data/stock/CatalogueImportJob.h"
#include "data/sync/SyncApply.h"
#include "records/Products.h"
#include "services/backup/BackupReading.h"
#include "services/backup/VaultBackup.h"
#include "vault/TillHold.h"
#include "vault/VaultCore.h"
#include "vault/WorkerMemory.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QScopeGuard>
#include <QtTest>

#include <memory>
#include <optional>

using namespace solvanta;
using namespace solvanta::test;

namespace {

const QString kTenant = QStringLiteral("acme");
const QString kCursor = QStringLiteral("2030-01-01T00:00:00.000Z");
const QString kCursorKey = QStringLiteral("last_sync_at:") + kTenant;
const QString kEarlierCursor = QStringLiteral("2029-06-01T00:00:00.000Z");

const QString kCatalogueOutOfMemory =
    QStringLiteral("Reading the catalogue again needs more memory than this computer has free; every product "
                   "is stored, but the till and the stock list do not show them all.");
const QString kPullOutOfMemory = QStringLiteral(
    "Writing the cloud's changes needs more memory than this computer has free; what was not stored "
    "was rolled back, and the next pull writes it.");

CatalogueRowSource batchesOf(std::vector<CatalogueImportRow> rows, std::size_t perBatch)
{
    return [rows = std::move(rows), perBatch](const CatalogueBatchTake &take, QString *) {
        for (std::size_t from = 0; from < rows.size(); from += perBatch) {
            std::vector<CatalogueImportRow> batch(rows.begin() + qsizetype(from),
                                                  rows.begin() +
                                                      qsizetype(std::min(rows.size(), from + perBatch)));
            if (!take(batch)) return false;
        }
        return true;
    };
}

std::shared_ptr<CatalogueImportJob> importOf(int products, std::size_t perBatch)
{
    std::vector<CatalogueImportRow> rows;
    for (int i = 0; i < products; ++i) {
        CatalogueImportRow r;
        r.item.sku = QStringLiteral("S%1").arg(i);
        r.item.name = QStringLiteral("Product %1").arg(i, 5, 10, QLatin1Char('0'));
        r.item.unit_price = 20 + i % 30;
        r.fields = ImportItemField::Sku | ImportItemField::Name | ImportItemField::Price;
        rows.push_back(std::move(r));
    }
    auto job = std::make_shared<CatalogueImportJob>();
    job->tenantId = kTenant;
    job->fileName = QStringLiteral("list.csv");
    job->total = products;
    job->rows = batchesOf(std::move(rows), perBatch);
    return job;
}

InventoryItem pen()
{
    InventoryItem item;
    item.id = QStringLiteral("p-pen");
    item.tenant_id = kTenant;
    item.sku = QStringLiteral("PEN-1");
    item.name = QStringLiteral("Pen");
    item.unit_price = 10;
    item.stock_qty = 5;
    return item;
}

// Products as the file holds them, read beside the vault.
int storedProducts(VaultDatabase &vault)
{
    SqliteProbe file(vault.databasePath());
    return file.column(QStringLiteral("SELECT count(*) FROM inventory_items WHERE tenant_id = 'acme';"))
        .value(0)
        .toInt();
}

QJsonArray pulledProducts(int count)
{
    QJsonArray rows;
    for (int i = 0; i < count; ++i)
        rows.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("item-%1").arg(i)},
                                {QStringLiteral("name"), QStringLiteral("Pulled %1").arg(i)},
                                {QStringLiteral("sku"), QStringLiteral("PL-%1").arg(i)},
                                {QStringLiteral("unit_price"), 50.0 + i % 40},
                                {QStringLiteral("stock_qty"), 4.0}});
    return rows;
}

struct Landed {
    bool done = false;
    bool applied = false;
    QString error;
};

SyncApply::PullDone into(Landed *landed)
{
    return [landed](bool applied, const SyncPullOutcome &, const QString &error) {
        landed->done = true;
        landed->applied = applied;
        landed->error = error;
    };
}

} // namespace

class TestWorkerMemory : public QObject {
    Q_OBJECT

    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    QStringList m_heard; // what the window was told
    VaultDatabase *vault() { return m_fresh->get(); }

private slots:
    void init()
    {
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY2(m_fresh->openFor(kTenant).isEmpty(), qPrintable(m_fresh->lastError));
        QVERIFY(vault()->saveInventoryItem(pen(), false));
        m_heard.clear();
        listenForOutOfMemory(*vault(), this, [this](const QString &text) { m_heard << text; });
    }
    void cleanup()
    {
        for (MemoryWorker kind : {MemoryWorker::ReadAhead, MemoryWorker::ImportReader,
                                  MemoryWorker::PullWriter, MemoryWorker::Restore})
            failMemoryWorkerForTests(kind, 0);
        m_fresh.reset();
    }

    // The import is stored whole; reading the catalogue again after it runs
    // out of memory part way (the crash of a million products): the copy as
    // it was serves the till, the window hears why, and the next change of
    // the catalogue has it read again whole.
    void theCatalogueReadAgainRunsOut_data()
    {
        QTest::addColumn<int>("products");
        QTest::addColumn<int>("failAtRow");
        QTest::addRow("a short list, read in one") << 300 << 150;
        QTest::addRow("a long list, read in two halves") << 2600 << 1800;
    }
    void theCatalogueReadAgainRunsOut()
    {
        QFETCH(int, products);
        QFETCH(int, failAtRow);
        QCOMPARE(int(vault()->catalogueSnapshot(kTenant)->rows.size()), 1);
        failMemoryWorkerForTests(MemoryWorker::ReadAhead, failAtRow);
        auto job = importOf(products, 500);
        bool ended = false;
        QVERIFY(vault()->importInventoryStreamLater(job, [&ended] { ended = true; }));
        QVERIFY(QTest::qWaitFor([&] { return ended; }, 120000));
        QVERIFY2(job->imported, qPrintable(job->error));
        QCOMPARE(storedProducts(*vault()), products + 1);
        // The copy as it was before the import, the window told once.
        const auto shown = vault()->catalogueSnapshot(kTenant);
        QCOMPARE(int(shown->rows.size()), 1);
        QCOMPARE(shown->rows.front().name, QStringLiteral("Pen"));
        vault()->catalogueSnapshot(kTenant);
        QVERIFY(QTest::qWaitFor([&] { return !m_heard.isEmpty(); }, 10000));
        QCoreApplication::processEvents();
        QCOMPARE(m_heard, QStringList{kCatalogueOutOfMemory});
        QVERIFY(tillHeldBy(*vault()).title.isEmpty());
        // The next change has the whole catalogue read again.
        InventoryItem changed = pen();
        changed.unit_price = 12;
        QVERIFY(vault()->saveInventoryItem(changed, false));
        const auto after = vault()->catalogueSnapshot(kTenant);
        QCOMPARE(int(after->rows.size()), products + 1);
        QCOMPARE(after->rows.at(after->byId.value(QStringLiteral("p-pen"))).unit_price, 12.0);
    }

    // The file's reader runs out part way: nothing of the file is stored,
    // the till is free again and the page shows why; the same file then
    // goes in whole.
    void theImportReaderRunsOut()
    {
        failMemoryWorkerForTests(MemoryWorker::ImportReader, 2);
        auto job = importOf(1200, 400);
        bool ended = false;
        QVERIFY(vault()->importInventoryStreamLater(job, [&ended] { ended = true; }));
        QVERIFY(QTest::qWaitFor([&] { return ended; }, 120000));
        QVERIFY(!job->imported);
        QVERIFY2(
            job->error.startsWith(QStringLiteral("Importing the 1,200 products of list.csv needs about")),
            qPrintable(job->error));
        QVERIFY2(job->error.endsWith(QStringLiteral("; nothing was imported.")), qPrintable(job->error));
        QCOMPARE(storedProducts(*vault()), 1);
        QCOMPARE(int(vault()->catalogueSnapshot(kTenant)->rows.size()), 1);
        QVERIFY(tillHeldBy(*vault()).title.isEmpty());

        auto again = importOf(1200, 400);
        ended = false;
        QVERIFY(vault()->importInventoryStreamLater(again, [&ended] { ended = true; }));
        QVERIFY(QTest::qWaitFor([&] { return ended; }, 120000));
        QVERIFY2(again->imported, qPrintable(again->error));
        QCOMPARE(storedProducts(*vault()), 1201);
        QCOMPARE(int(vault()->catalogueSnapshot(kTenant)->rows.size()), 1201);
    }

    // The writer of a pulled page runs out in its first part or a later
    // one: the part under way is rolled back, every row stored is whole as
    // pulled, the cursor stays, the window hears why; pulled again, the
    // page lands whole.
    void thePullWriterRunsOut_data()
    {
        QTest::addColumn<int>("failingPart");
        QTest::addRow("first part") << 1;
        QTest::addRow("a later part") << 3;
    }
    void thePullWriterRunsOut()
    {
        QFETCH(int, failingPart);
        QVERIFY(vault()->writeSecureValue(kCursorKey, kEarlierCursor));
        vault()->catalogueSnapshot(kTenant);
        SyncApply *apply = SyncApply::of(*vault());
        QVERIFY(apply);
        // Parts of a millisecond: a page of this size goes in many of them.
        apply->setBatchWritingMs(1);
        const QJsonObject reply{{QStringLiteral("inventory_items"), pulledProducts(3000)}};
        failMemoryWorkerForTests(MemoryWorker::PullWriter, failingPart);
        Landed landed;
        apply->applyPulledChangesLater(kTenant, reply, kCursor, into(&landed));
        QVERIFY(QTest::qWaitFor([&] { return landed.done; }, 120000));
        QVERIFY(!landed.applied);
        QCOMPARE(landed.error, kPullOutOfMemory);
        QCOMPARE(vault()->readSecureValue(kCursorKey), kEarlierCursor);
        const int stored = storedProducts(*vault());
        if (failingPart == 1)
            QCOMPARE(stored, 1);
        else
            QVERIFY2(stored > 1 && stored < 3001, qPrintable(QString::number(stored)));
        // Whatever went in went in whole, as the page has it; the copy agrees with the file.
        const auto shown = vault()->catalogueSnapshot(kTenant);
        QCOMPARE(int(shown->rows.size()), stored);
        for (const CatalogueItem &item : shown->rows) {
            if (item.id == QLatin1String("p-pen")) continue;
            const int i = item.id.mid(5).toInt();
            QCOMPARE(item.name, QStringLiteral("Pulled %1").arg(i));
            QCOMPARE(item.sku, QStringLiteral("PL-%1").arg(i));
            QCOMPARE(item.unit_price, 50.0 + i % 40);
        }
        QVERIFY(QTest::qWaitFor([&] { return !m_heard.isEmpty(); }, 10000));
        QCOMPARE(m_heard, QStringList{kPullOutOfMemory});

        Landed again;
        apply->applyPulledChangesLater(kTenant, reply, kCursor, into(&again));
        QVERIFY(QTest::qWaitFor([&] { return again.done; }, 120000));
        QVERIFY2(again.applied, qPrintable(again.error));
        QCOMPARE(storedProducts(*vault()), 3001);
        QCOMPARE(int(vault()->catalogueSnapshot(kTenant)->rows.size()), 3001);
        QCOMPARE(vault()->readSecureValue(kCursorKey), kCursor);
    }

    // The window of a vault closed and made again in the same place (a
    // restore's reopen, the next window) hears a worker's message once, and
    // the closed vault's window hears nothing of the new vault.
    void aVaultMadeWhereOneClosedHearsOnlyItsOwn()
    {
        std::optional<VaultCore> core;
        core.emplace();
        const VaultCore *before = &*core;
        QObject earlierWindow, laterWindow;
        QStringList heardEarlier, heardLater;
        listenForOutOfMemory(*core, &earlierWindow, [&](const QString &t) { heardEarlier << t; });
        core.reset();
        core.emplace();
        QCOMPARE(&*core, before);
        listenForOutOfMemory(*core, &laterWindow, [&](const QString &t) { heardLater << t; });
        tellOutOfMemory(*core, kPullOutOfMemory);
        QTRY_COMPARE(heardLater, QStringList{kPullOutOfMemory});
        QCoreApplication::processEvents();
        QCOMPARE(heardEarlier, QStringList{});
    }

    // A restore runs out part way through the backup's rows: the vault is
    // as it was (the product changed since the backup keeps its change, the
    // one added since is still there), the till sells again, and the
    // backup page shows why; done again, the restore goes in.
    void theRestoreRunsOut()
    {
        for (int i = 0; i < 40; ++i) {
            InventoryItem item = pen();
            item.id = QStringLiteral("p-%1").arg(i);
            item.sku = QStringLiteral("P-%1").arg(i);
            item.name = QStringLiteral("Pencil %1").arg(i);
            QVERIFY(vault()->saveInventoryItem(item, false));
        }
        QByteArray bytes;
        QString error;
        QVERIFY2(backup::exportBackup(*vault(), QString(), &bytes, &error), qPrintable(error));
        InventoryItem changed = pen();
        changed.unit_price = 15;
        QVERIFY(vault()->saveInventoryItem(changed, false));
        InventoryItem added = pen();
        added.id = QStringLiteral("p-new");
        added.sku = QStringLiteral("NEW-1");
        added.name = QStringLiteral("Notebook");
        QVERIFY(vault()->saveInventoryItem(added, false));
        const int before = storedProducts(*vault());

        const auto restore = [&](backup::RestoreOutcome *outcome) {
            auto opened = std::make_shared<backup::OpenedBackup>();
            if (!backup::openBackup(*vault(), bytes, QString(), opened.get(), &outcome->error)) return false;
            bool ended = false;
            if (!backup::restoreLater(*vault(), opened, std::make_shared<backup::RestoreProgress>(),
                                      [&](const backup::RestoreOutcome &done) {
                                          *outcome = done;
                                          ended = true;
                                      }))
                return false;
            return QTest::qWaitFor([&] { return ended; }, 120000);
        };
        failMemoryWorkerForTests(MemoryWorker::Restore, 20);
        backup::RestoreOutcome outcome;
        QVERIFY(restore(&outcome));
        QCOMPARE(outcome.error, QString::fromUtf8(backup::kRestoreOutOfMemory));
        QVERIFY(outcome.restored < 0);
        QVERIFY(!vault()->restoreUnderWay());
        QCOMPARE(storedProducts(*vault()), before);
        const auto shown = vault()->catalogueSnapshot(kTenant);
        QCOMPARE(shown->rows.at(shown->byId.value(QStringLiteral("p-pen"))).unit_price, 15.0);
        QVERIFY(shown->byId.contains(QStringLiteral("p-new")));
        QVERIFY(vault()->saveInventoryItem(pen(), false));

        backup::RestoreOutcome again;
        QVERIFY(restore(&again));
        QVERIFY2(again.restored > 0, qPrintable(again.error));
    }
};

QTEST_MAIN(TestWorkerMemory)
#include "tst_workermemory.moc"
