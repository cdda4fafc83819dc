// The catalogue import written from a file's batches on a worker, in one
// transaction: rows of different batches meet one product, a product the
// file changes nothing of is left alone, the till is held while it writes,
// and a cancel, a file unreadable part way or memory running out leave the
// vault as it was, with the reason said.
#include "FreshVault.h"
#include "SqliteProbe.h"

#include "data/VaultDatabase.h"
#include "data/stock/CatalogueImportJob.h"
#include "data/tables/CatalogueSnapshot.h"
#include "records/Products.h"
#include "vault/TillHold.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <limits>
#include <memory>
#include <new>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::SqliteProbe;

namespace {

const QString kTenant = QString::fromLatin1(kDefaultTenantId);
namespace F = ImportItemField;

CatalogueImportRow row(const QString &sku, const QString &name, double price)
{
    CatalogueImportRow r;
    r.item.sku = sku;
    r.item.name = name;
    r.item.unit_price = price;
    r.fields = F::Sku | F::Name | F::Price;
    return r;
}

// The rows handed out `perBatch` at a time; `between` runs after each batch
// taken (on the worker) and may stop the reading or throw.
CatalogueRowSource batchesOf(std::vector<CatalogueImportRow> rows, std::size_t perBatch,
                             std::function<bool(std::size_t batchesTaken, QString *problem)> between = {})
{
    return [rows = std::move(rows), perBatch, between](const CatalogueBatchTake &take, QString *problem) {
        std::size_t taken = 0;
        for (std::size_t from = 0; from < rows.size(); from += perBatch) {
            std::vector<CatalogueImportRow> batch(rows.begin() + qsizetype(from),
                                                  rows.begin() + qsizetype(std::min(rows.size(), from + perBatch)));
            if (!take(batch)) return false;
            ++taken;
            if (between && !between(taken, problem)) return false;
        }
        return true;
    };
}

} // namespace

class TestCatalogueStream : public QObject {
    Q_OBJECT

    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    VaultDatabase *vault() { return m_fresh->get(); }
    InventoryItem stored(const QString &id)
    {
        for (const InventoryItem &p : vault()->listInventoryItems(kTenant, false))
            if (p.id == id) return p;
        return {};
    }
    void savePen()
    {
        InventoryItem pen;
        pen.id = QStringLiteral("p-pen");
        pen.tenant_id = kTenant;
        pen.sku = QStringLiteral("PEN-1");
        pen.name = QStringLiteral("Pen");
        pen.unit_price = 10;
        pen.stock_qty = 5;
        QVERIFY(vault()->saveInventoryItem(pen, false));
    }

private slots:
    void init()
    {
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
        savePen();
    }
    void cleanup() { m_fresh.reset(); }

    // Batches of two: the paper's second row and the pen's are in batches
    // after the ones that first met them.
    void rowsOfLaterBatchesMeetTheirProduct()
    {
        const std::vector<CatalogueImportRow> rows = {
            row(QStringLiteral("NEW-1"), QStringLiteral("Paper"), 450), row(QStringLiteral("pen-1"), QString(), 10),
            row(QStringLiteral("NEW-2"), QStringLiteral("Ink"), 80),    row(QString(), QString(), 1),
            row(QStringLiteral("new-1"), QStringLiteral("Paper"), 460), row(QStringLiteral("PEN-1"), QString(), 12),
        };
        const QString penStamp = stored(QStringLiteral("p-pen")).updated_at;
        CatalogueImportJob job;
        job.tenantId = kTenant;
        job.rows = batchesOf(rows, 2);
        job.total = qint64(rows.size());
        QSignalSpy changed(vault(), &VaultDatabase::dataChanged);
        QVERIFY2(vault()->importInventoryStream(job), qPrintable(job.error));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(job.done.load(), qint64(rows.size()));
        QCOMPARE(job.result.added, 2);
        QCOMPARE(job.result.updated, 1);
        QCOMPARE(job.result.unchanged, 0);
        QCOMPARE(job.result.skipped, 1);
        const std::vector<InventoryItem> all = vault()->listInventoryItems(kTenant, false);
        QCOMPARE(int(all.size()), 3);
        int papers = 0;
        for (const InventoryItem &p : all) {
            if (p.name != QLatin1String("Paper")) continue;
            ++papers;
            QCOMPARE(p.unit_price, 460.0);
            QCOMPARE(p.sku, QStringLiteral("new-1"));
            QCOMPARE(p.currency, QStringLiteral("KES"));
        }
        QCOMPARE(papers, 1);
        const InventoryItem pen = stored(QStringLiteral("p-pen"));
        QCOMPARE(pen.unit_price, 12.0);
        QCOMPARE(pen.stock_qty, 5.0);
        QVERIFY(pen.updated_at != penStamp || penStamp.isEmpty());
    }

    // Which product each row meets: a row with a code by its code alone
    // (letter case and blanks aside), one without by its name; of stored
    // products sharing a key the first by name, of the file's the last that
    // took it; a variant's code and another business's products never.
    // Each case once a row to a batch and once in one batch. Stored:
    // "id|sku|name|tenant" ("-" tenant: this one; a fourth field "v:CODE"
    // gives the product a variant of that code). Rows: "sku|name|price",
    // a sku of "~" leaving the code out of the row's fields. After: every
    // product of this business as "name|sku|price", sorted.
    void eachRowMeetsTheProductItsKeyLeadsTo_data()
    {
        QTest::addColumn<QStringList>("storedProducts");
        QTest::addColumn<QStringList>("fileRows");
        QTest::addColumn<int>("perBatch");
        QTest::addColumn<int>("added");
        QTest::addColumn<int>("updated");
        QTest::addColumn<QStringList>("after");
        const auto both = [](const char *name, const QStringList &storedProducts, const QStringList &fileRows,
                             int added, int updated, const QStringList &after) {
            for (const int perBatch : {1, 1000})
                QTest::addRow("%s, %s", name, perBatch == 1 ? "a row to a batch" : "one batch")
                    << storedProducts << fileRows << perBatch << added << updated << after;
        };
        both("same code, other letter case", {"a|INK-9|Blue ink|-"}, {"  ink-9 |Ink blue|12", "Ink-9|Ink blue|14"}, 0, 1,
             {"Ink blue|Ink-9|14", "Pen|PEN-1|10"});
        both("same name, no code", {"a|INK-9|Blue Ink|-"}, {"~| BLUE INK |12", "|blue ink|13"}, 0, 1,
             {"Pen|PEN-1|10", "blue ink|INK-9|13"});
        both("code of one, name of another", {"a|A-1|Alpha|-", "b|B-1|Beta|-"}, {"A-1|Beta|12"}, 0, 1,
             {"Beta|A-1|12", "Beta|B-1|1", "Pen|PEN-1|10"});
        both("a new code with a stored name adds", {"a|A-1|Alpha|-"}, {"Z-9|alpha|12"}, 1, 0,
             {"Alpha|A-1|1", "Pen|PEN-1|10", "alpha|Z-9|12"});
        both("of stored names alike the first by name", {"z|B-1|same|-", "y|A-1|Same|-"}, {"~|SAME|12"}, 0, 1,
             {"Pen|PEN-1|10", "SAME|A-1|12", "same|B-1|1"});
        both("of stored codes alike the first by name", {"x|DUP|Zed|-", "w|dup|Apple|-"}, {"Dup|~|12"}, 0, 1,
             {"Apple|Dup|12", "Pen|PEN-1|10", "Zed|DUP|1"});
        both("a variant's code is no product's", {"a|A-1|Alpha|-|v:V-1"}, {"V-1|Vee|12"}, 1, 0,
             {"Alpha|A-1|1", "Pen|PEN-1|10", "Vee|V-1|12"});
        both("another business's product is not met", {"o|O-1|Other|t-branch-2"}, {"O-1|Other|12", "~|other|13"},
             1, 0, {"Pen|PEN-1|10", "other|O-1|13"});
        both("an added product keeps the keys it was added with", {},
             {"N-1|New|10", "n-1|Renamed|11", "~|new|12", "N-2|Renamed|13"}, 2, 0,
             {"Pen|PEN-1|10", "Renamed|N-2|13", "new|n-1|12"});
        both("a name the file adds leads to the added product", {"a|A-1|Alpha|-"}, {"Z-1|Alpha|20", "~|alpha|21"},
             1, 0, {"Alpha|A-1|1", "Pen|PEN-1|10", "alpha|Z-1|21"});
        both("a stored product met twice counts once", {}, {"pen-1|Pen|11", "~|pen|12", "PEN-1|~|12"}, 0, 1,
             {"pen|PEN-1|12"});
    }

    void eachRowMeetsTheProductItsKeyLeadsTo()
    {
        QFETCH(QStringList, storedProducts);
        QFETCH(QStringList, fileRows);
        QFETCH(int, perBatch);
        for (const QString &line : storedProducts) {
            const QStringList f = line.split(QLatin1Char('|'));
            InventoryItem p;
            p.id = f[0];
            p.sku = f[1];
            p.name = f[2];
            p.unit_price = 1;
            if (f[3] != QLatin1String("-")) {
                // Written beside the vault: its own calls keep to the business signed in.
                SqliteProbe probe(vault()->databasePath());
                QString error;
                QVERIFY2(probe.exec(QStringLiteral("INSERT INTO inventory_items(id, tenant_id, sku, name, unit_price, "
                                                   "updated_at) VALUES('%1', '%2', '%3', '%4', 1, '2030-01-01');")
                                        .arg(p.id, f[3], p.sku, p.name),
                                    &error),
                         qPrintable(error));
                continue;
            }
            p.tenant_id = kTenant;
            if (f.size() > 4) {
                ProductVariant v;
                v.id = p.id + QStringLiteral("-v");
                v.name = QStringLiteral("Variant");
                v.sku = f[4].mid(2);
                v.unit_price = 1;
                p.variants << v;
            }
            QVERIFY2(vault()->saveInventoryItem(p, false), qPrintable(line));
        }
        std::vector<CatalogueImportRow> rows;
        for (const QString &line : fileRows) {
            const QStringList f = line.split(QLatin1Char('|'));
            CatalogueImportRow r = row(f[0], f[1], f[2].toDouble());
            if (f[0] == QLatin1String("~")) {
                r.item.sku.clear();
                r.fields &= ~unsigned(F::Sku);
            }
            if (f[1] == QLatin1String("~")) {
                r.item.name.clear();
                r.fields &= ~unsigned(F::Name);
            }
            rows.push_back(r);
        }
        CatalogueImportJob job;
        job.tenantId = kTenant;
        job.rows = batchesOf(rows, std::size_t(perBatch));
        job.total = qint64(rows.size());
        QVERIFY2(vault()->importInventoryStream(job), qPrintable(job.error));
        QTEST(job.result.added, "added");
        QTEST(job.result.updated, "updated");
        QStringList after;
        for (const InventoryItem &p : vault()->listInventoryItems(kTenant, false))
            after << QStringLiteral("%1|%2|%3").arg(p.name, p.sku).arg(p.unit_price);
        after.sort();
        QTEST(after, "after");
        // Another business's products are as they were.
        for (const QString &line : storedProducts) {
            const QStringList f = line.split(QLatin1Char('|'));
            if (f[3] == QLatin1String("-")) continue;
            SqliteProbe probe(vault()->databasePath());
            QCOMPARE(probe.column(QStringLiteral("SELECT name || '|' || sku || '|' || unit_price FROM inventory_items "
                                                 "WHERE tenant_id = '%1';")
                                      .arg(f[3])),
                     QStringList{f[2] + u'|' + f[1] + QStringLiteral("|1.0")});
        }
    }

    // A file that gives a stored product nothing new writes nothing of it.
    void aProductTheFileLeavesAsItIsIsNotWritten()
    {
        const QString penStamp = stored(QStringLiteral("p-pen")).updated_at;
        vault()->setFixedNow(QDateTime::currentDateTimeUtc().addDays(3));
        CatalogueImportJob job;
        job.tenantId = kTenant;
        job.rows = batchesOf({row(QStringLiteral("PEN-1"), QStringLiteral("Pen"), 10)}, 1);
        job.total = 1;
        QVERIFY2(vault()->importInventoryStream(job), qPrintable(job.error));
        QCOMPARE(job.result.unchanged, 1);
        QCOMPARE(job.result.updated, 0);
        QCOMPARE(stored(QStringLiteral("p-pen")).updated_at, penStamp);
    }

    // While the worker writes, a write of the vault's own connection (a
    // sale, an edit) is refused at once, saying why; once it has ended it goes through.
    void theTillIsHeldWhileTheImportWrites()
    {
        // Shared with the worker, which may outlive a check failing here.
        struct Steps {
            std::atomic_bool between{false}, tried{false};
        };
        auto steps = std::make_shared<Steps>();
        auto job = std::make_shared<CatalogueImportJob>();
        job->tenantId = kTenant;
        job->total = 4;
        std::vector<CatalogueImportRow> rows;
        for (int i = 0; i < 4; ++i) rows.push_back(row(QStringLiteral("S%1").arg(i), QStringLiteral("Item %1").arg(i), 5));
        // Between the first two batches the worker waits for the window's try.
        job->rows = batchesOf(rows, 2, [steps](std::size_t taken, QString *) {
            if (taken != 1) return true;
            steps->between = true;
            while (!steps->tried.load()) QThread::yieldCurrentThread();
            return true;
        });
        auto ended = std::make_shared<bool>(false);
        // A check failing below lets the worker go on all the same.
        const auto release = qScopeGuard([steps] { steps->tried = true; });
        QVERIFY(vault()->importInventoryStreamLater(job, [ended] { *ended = true; }));
        QVERIFY(QTest::qWaitFor([&] { return steps->between.load(); }, 60000));
        QCOMPARE(tillHeldBy(*vault()).title, QString::fromUtf8(kImportHoldsTillTitle));
        InventoryItem pen = stored(QStringLiteral("p-pen"));
        pen.unit_price = 11;
        QString error;
        QVERIFY(!vault()->saveInventoryItem(pen, false, &error));
        QCOMPARE(error, QString::fromUtf8(kImportHoldsTill));
        // A second long write waits for none: it is refused.
        auto second = std::make_shared<CatalogueImportJob>();
        second->tenantId = kTenant;
        second->rows = batchesOf({}, 1);
        QVERIFY(!vault()->importInventoryStreamLater(second, [] {}));
        QVERIFY(!second->error.isEmpty());
        steps->tried = true;
        QVERIFY(QTest::qWaitFor([&] { return *ended; }, 60000));
        QVERIFY2(job->imported, qPrintable(job->error));
        QVERIFY(tillHeldBy(*vault()).title.isEmpty());
        QCOMPARE(int(vault()->listInventoryItems(kTenant, false).size()), 5);
        QVERIFY2(vault()->saveInventoryItem(pen, false, &error), qPrintable(error));
    }

    // However the import ends early, nothing of it stays, and it says why.
    void anImportCutShortLeavesTheVaultAsItWas_data()
    {
        QTest::addColumn<QString>("cut");
        QTest::addColumn<QString>("said");
        QTest::addRow("cancelled") << "cancel" << QString::fromUtf8(kCatalogueImportCancelled);
        QTest::addRow("file unreadable part way") << "unreadable"
                                                  << "list.csv, line 9: the variant \"XL\" is below no product";
        QTest::addRow("memory ran out") << "memory"
                                        << "Importing the 6 products of list.csv needs about";
        // In the last batch, after every row before it was written.
        QTest::addRow("a product the table refuses") << "refused"
                                                     << "Item 4 could not be saved: ";
    }
    void anImportCutShortLeavesTheVaultAsItWas()
    {
        QFETCH(QString, cut);
        QFETCH(QString, said);
        const InventoryItem penBefore = stored(QStringLiteral("p-pen"));
        CatalogueImportJob job;
        job.tenantId = kTenant;
        job.fileName = QStringLiteral("list.csv");
        job.total = 6;
        std::vector<CatalogueImportRow> rows;
        for (int i = 0; i < 5; ++i) rows.push_back(row(QStringLiteral("S%1").arg(i), QStringLiteral("Item %1").arg(i), 5));
        rows.push_back(row(QStringLiteral("PEN-1"), QStringLiteral("Pen"), 99));
        if (cut == QLatin1String("refused"))
            rows[4].item.unit_price = std::numeric_limits<double>::infinity();
        job.rows = batchesOf(rows, 2, [&](std::size_t taken, QString *problem) {
            if (taken != 2 || cut == QLatin1String("refused")) return true;
            if (cut == QLatin1String("cancel")) {
                job.stop = true;
                return true;
            }
            if (cut == QLatin1String("memory")) throw std::bad_alloc();
            *problem = said;
            return false;
        });
        QSignalSpy changed(vault(), &VaultDatabase::dataChanged);
        QVERIFY(!vault()->importInventoryStream(job));
        QVERIFY2(job.error.startsWith(said), qPrintable(job.error));
        QCOMPARE(job.cancelled, cut == QLatin1String("cancel"));
        QCOMPARE(changed.count(), 0);
        const std::vector<InventoryItem> all = vault()->listInventoryItems(kTenant, false);
        QCOMPARE(int(all.size()), 1);
        QCOMPARE(all.front(), penBefore);
        QVERIFY(tillHeldBy(*vault()).title.isEmpty());
        // The vault takes the next write as any other.
        InventoryItem pen = penBefore;
        pen.unit_price = 11;
        QVERIFY(vault()->saveInventoryItem(pen, false));
    }

    // Refused before a row is read when the file's products cannot fit in
    // the memory left: this file, this much, and what is free.
    void aFileTooLargeForTheMemoryLeftIsRefusedFirst()
    {
        bool read = false;
        CatalogueImportJob job;
        job.tenantId = kTenant;
        job.fileName = QStringLiteral("huge.csv");
        job.total = qint64(1) << 50;
        job.rows = [&read](const CatalogueBatchTake &, QString *) {
            read = true;
            return true;
        };
        QVERIFY(!vault()->importInventoryStream(job));
        QVERIFY(!read);
        QVERIFY2(job.error.startsWith(QStringLiteral("Importing the 1,125,899,906,842,624 products of huge.csv needs "
                                                     "about ")),
                 qPrintable(job.error));
        QVERIFY2(job.error.contains(QStringLiteral(" MB of memory, and this computer has ")) &&
                     job.error.endsWith(QStringLiteral(" MB free; nothing was imported.")),
                 qPrintable(job.error));
        QCOMPARE(int(vault()->listInventoryItems(kTenant, false).size()), 1);
    }
};

QTEST_GUILESS_MAIN(TestCatalogueStream)
#include "tst_cataloguestream.moc"
