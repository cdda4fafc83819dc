// What a catalogue import stores, row by row: written where no trigger runs
// (the writer doing the triggers' work, the outbox rows many to a statement)
// it leaves the vault exactly as written through the triggers, a large file
// and a small one, into an empty shop and over its products; a large one
// sets its tables' indexes aside and makes them again, so every index is
// there after it, and after one cut short, which leaves every row as it was.
#include "FreshVault.h"
#include "SqliteProbe.h"
#include "VaultRows.h"

#include "data/VaultDatabase.h"
#include "data/stock/CatalogueImportJob.h"
#include "data/tables/CatalogueSnapshot.h"
#include "records/CatalogueRecords.h"
#include "records/Products.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QUuid>

#include <limits>

using namespace solvanta;
using namespace solvanta::test;

namespace {

const QString kTenant = QString::fromLatin1(kDefaultTenantId);
const QDateTime kNow = QDateTime(QDate(2030, 3, 4), QTime(10, 0), Qt::UTC);
namespace F = ImportItemField;

// A file trigger the writer without triggers does not do the work of: its
// vault imports through the triggers. It writes nothing.
constexpr char kForeignTrigger[] =
    "CREATE TRIGGER zz_keeps_triggers_on AFTER UPDATE ON inventory_items WHEN 0 BEGIN SELECT 1; END;";

// Product `i` of the file: stocked and costed, so each one moves stock, in
// one of a few categories (`newCategories` of them not in the shop yet).
CatalogueImportRow fileRow(int i, int newCategories)
{
    CatalogueImportRow r;
    r.item.sku = QStringLiteral("SKU-%1").arg(i);
    r.item.barcode = QStringLiteral("6%1").arg(i, 12, 10, QLatin1Char('0'));
    r.item.name = QStringLiteral("Product %1").arg(i);
    r.item.unit_price = 50 + i % 90;
    r.item.cost_price = 30 + i % 60;
    r.item.stock_qty = i % 25;
    r.item.low_stock_threshold = 10;
    r.item.category_id = i % 3 < newCategories ? QStringLiteral("New shelf %1").arg(i % 3) : QStringLiteral("Stored shelf");
    r.fields = F::Sku | F::Barcode | F::Name | F::Price | F::Cost | F::Stock | F::LowStock | F::Category;
    return r;
}

CatalogueRowSource batchesOf(std::vector<CatalogueImportRow> rows, std::function<bool(std::size_t)> between = {})
{
    return [rows = std::move(rows), between](const CatalogueBatchTake &take, QString *) {
        std::size_t taken = 0;
        for (std::size_t from = 0; from < rows.size(); from += kCatalogueImportBatch) {
            std::vector<CatalogueImportRow> batch(
                rows.begin() + qsizetype(from), rows.begin() + qsizetype(std::min(rows.size(), from + kCatalogueImportBatch)));
            if (!take(batch)) return false;
            if (between && !between(++taken)) return false;
        }
        return true;
    };
}

// Opens a shop with `stored` products of its own (SKU-0 …, with stock) and
// the category the file names.
bool openShop(FreshVault<VaultDatabase> &fresh, int stored)
{
    if (!fresh.open().isEmpty()) return false;
    fresh->setFixedNow(kNow);
    InventoryCategory shelf;
    shelf.id = QStringLiteral("cat-stored");
    shelf.tenant_id = kTenant;
    shelf.name = QStringLiteral("Stored shelf");
    if (!fresh->saveInventoryCategory(shelf, false)) return false;
    for (int i = 0; i < stored; ++i) {
        InventoryItem item;
        item.id = QStringLiteral("stored-%1").arg(i);
        item.tenant_id = kTenant;
        item.sku = QStringLiteral("SKU-%1").arg(i);
        item.name = QStringLiteral("Stored %1").arg(i);
        item.unit_price = 60;
        item.cost_price = 41;
        item.stock_qty = 12;
        if (!fresh->saveInventoryItem(item, false)) return false;
    }
    return true;
}

// The ids an import made are each vault's own: named by the order their
// products were written (the rest of each row is compared as it is).
QMap<QString, QStringList> withIdsByOrder(const QString &path, QMap<QString, QStringList> rows)
{
    QHash<QString, QString> named;
    {
        SqliteProbe file(path);
        for (const QString &id : file.column(QStringLiteral("SELECT id FROM inventory_items ORDER BY rowid;")))
            named.insert(id, QStringLiteral("product-%1").arg(named.size()));
        for (const QString &id : file.column(QStringLiteral("SELECT id FROM inventory_categories ORDER BY rowid;")))
            named.insert(id, QStringLiteral("category-%1").arg(named.size()));
    }
    static const QRegularExpression uuid(QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"));
    for (QStringList &table : rows) {
        for (QString &row : table) {
            QString out;
            qsizetype at = 0;
            for (auto it = uuid.globalMatch(row); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                out += row.mid(at, m.capturedStart() - at) + named.value(m.captured(), m.captured());
                at = m.capturedEnd();
            }
            row = out + row.mid(at);
        }
    }
    return rows;
}

// The file's schema: every table, index and trigger as made.
QStringList schemaOf(const QString &path)
{
    SqliteProbe file(path);
    return file.column(QStringLiteral("SELECT type || ' ' || name || ' ' || coalesce(sql, '') FROM sqlite_master "
                                     "ORDER BY type, name;"));
}

} // namespace

class TestCatalogueImportWrites : public QObject {
    Q_OBJECT

private slots:
    void storesWhatTheTriggersStore_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("fileRows");
        QTest::addColumn<int>("newCategories");
        // Its tables' indexes set aside and made again at the end.
        QTest::addRow("a large file into an empty shop") << 0 << 5500 << 2;
        QTest::addRow("a large file over the shop's products") << 300 << 5500 << 1;
        // Into a shop larger than the file: the indexes filled as it goes.
        QTest::addRow("a small file into a larger shop") << 700 << 400 << 1;
        QTest::addRow("a small file, no new category") << 700 << 400 << 0;
    }
    void storesWhatTheTriggersStore()
    {
        QFETCH(int, stored);
        QFETCH(int, fileRows);
        QFETCH(int, newCategories);
        std::vector<CatalogueImportRow> rows;
        for (int i = 0; i < fileRows; ++i)
            rows.push_back(fileRow(i, newCategories));
        FreshVault<VaultDatabase> plain, triggered;
        QVERIFY(openShop(plain, stored));
        QVERIFY(openShop(triggered, stored));
        {
            SqliteProbe file(triggered->databasePath());
            QString error;
            QVERIFY2(file.exec(QString::fromLatin1(kForeignTrigger), &error), qPrintable(error));
        }
        const QStringList plainSchema = schemaOf(plain->databasePath());
        const QMap<QString, QStringList> plainBefore = everyRow(plain->databasePath());
        const QMap<QString, QStringList> triggeredBefore = everyRow(triggered->databasePath());
        for (VaultDatabase *vault : {plain.get(), triggered.get()}) {
            CatalogueImportJob job;
            job.tenantId = kTenant;
            job.fileName = QStringLiteral("list.csv");
            job.rows = batchesOf(rows);
            job.total = qint64(rows.size());
            QVERIFY2(vault->importInventoryStream(job), qPrintable(job.error));
            QCOMPARE(job.result.added, fileRows - std::min(stored, fileRows));
            QCOMPARE(job.result.updated, std::min(stored, fileRows));
        }
        const QMap<QString, QStringList> expected =
            withIdsByOrder(triggered->databasePath(), written(triggeredBefore, everyRow(triggered->databasePath())));
        const QMap<QString, QStringList> landed =
            withIdsByOrder(plain->databasePath(), written(plainBefore, everyRow(plain->databasePath())));
        const QString differs = firstDifference(expected, landed);
        QVERIFY2(differs.isEmpty(), qPrintable(differs));
        // Every product moved stock and was queued, and the clock moved.
        for (const char *table : {"inventory_items", "stock_moves", "sync_outbox", "change_clock"})
            QVERIFY2(expected.contains(QString::fromLatin1(table)), table);
        QCOMPARE(expected.contains(QStringLiteral("inventory_categories")), newCategories > 0);
        // Every index and trigger as it was, and the file sound.
        QCOMPARE(schemaOf(plain->databasePath()), plainSchema);
        SqliteProbe file(plain->databasePath());
        QCOMPARE(file.column(QStringLiteral("PRAGMA integrity_check;")), QStringList{QStringLiteral("ok")});
        // The new products' ids follow the order they were written in.
        const QStringList added = file.column(QStringLiteral("SELECT id FROM inventory_items WHERE id NOT LIKE "
                                                            "'stored-%' ORDER BY rowid;"));
        QCOMPARE(added.size(), fileRows - std::min(stored, fileRows));
        QStringList sorted = added;
        sorted.sort();
        QCOMPARE(added, sorted);
        QCOMPARE(QSet<QString>(added.begin(), added.end()).size(), added.size());
        // Each a UUID of the time-ordered kind, version 7.
        for (const QString &id : added)
            QVERIFY2(!QUuid::fromString(id).isNull() && id.at(14) == QLatin1Char('7'), qPrintable(id));
    }

    // A large import ended early, before or after its indexes were made
    // again: every row of every table as it was, every index there.
    void aLargeImportCutShortLeavesEveryRowAndIndex_data()
    {
        QTest::addColumn<QString>("cut");
        QTest::addColumn<QString>("said");
        QTest::addRow("cancelled part way") << "cancel" << QString::fromUtf8(kCatalogueImportCancelled);
        QTest::addRow("a product refused in the last batch") << "refused" << "Product 5499 could not be saved: ";
        QTest::addRow("a product of another business refused") << "business" << "";
    }
    void aLargeImportCutShortLeavesEveryRowAndIndex()
    {
        QFETCH(QString, cut);
        QFETCH(QString, said);
        FreshVault<VaultDatabase> fresh;
        QVERIFY(openShop(fresh, 40));
        std::vector<CatalogueImportRow> rows;
        for (int i = 0; i < 5500; ++i)
            rows.push_back(fileRow(i, 2));
        if (cut == QLatin1String("refused")) rows.back().item.unit_price = std::numeric_limits<double>::infinity();
        const QStringList schema = schemaOf(fresh->databasePath());
        const QMap<QString, QStringList> before = everyRow(fresh->databasePath());
        CatalogueImportJob job;
        job.tenantId = cut == QLatin1String("business") ? QStringLiteral("another-business") : kTenant;
        job.fileName = QStringLiteral("list.csv");
        job.total = qint64(rows.size());
        job.rows = batchesOf(rows, [&](std::size_t taken) {
            if (cut == QLatin1String("cancel") && taken == 2) job.stop = true;
            return true;
        });
        QVERIFY(!fresh->importInventoryStream(job));
        QVERIFY2(job.error.startsWith(said) && !job.error.isEmpty(), qPrintable(job.error));
        QCOMPARE(everyRow(fresh->databasePath()), before);
        QCOMPARE(schemaOf(fresh->databasePath()), schema);
        // The vault takes the next import whole.
        CatalogueImportJob next;
        next.tenantId = kTenant;
        next.rows = batchesOf({fileRow(9000, 0)});
        next.total = 1;
        QVERIFY2(fresh->importInventoryStream(next), qPrintable(next.error));
        QCOMPARE(next.result.added, 1);
    }
};

QTEST_GUILESS_MAIN(TestCatalogueImportWrites)
#include "tst_catalogueimportwrites.moc"
