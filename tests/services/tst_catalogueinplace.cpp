// An import and a restore written beside the till hand the products they
// write to the till's copy of the catalogue, which takes them in place: the
// copy is then exactly what a fresh reading of the file gives, product by
// product with its indexes, and the catalogue was not read again for it
// (any reading ahead is made to run out of memory, which the window would
// hear). An import of more rows than the copy holds goes into it the same
// way.
#include "FreshVault.h"
#include "RestoreBeside.h"

#include "data/VaultDatabase.h"
#include "data/stock/CatalogueImportJob.h"
#include "records/Products.h"
#include "services/backup/BackupReading.h"
#include "services/backup/VaultBackup.h"
#include "vault/WorkerMemory.h"

#include <QtTest>

#include <memory>

using namespace solvanta;
using namespace solvanta::test;

namespace {

const QString kTenant = QStringLiteral("acme");
constexpr int kStored = 300;
// The other shop's backup is sealed with it, not with that vault's own key.
const QString kPassphrase = QStringLiteral("correct horse battery staple");

InventoryItem storedProduct(int i, const QString &prefix = QStringLiteral("Item"))
{
    InventoryItem item;
    item.id = QStringLiteral("%1-%2").arg(prefix.toLower()).arg(i);
    item.tenant_id = kTenant;
    item.sku = QStringLiteral("%1-%2").arg(prefix.toUpper()).arg(i);
    item.barcode = QStringLiteral("6%1%2").arg(prefix.size()).arg(i, 9, 10, QLatin1Char('0'));
    item.name = QStringLiteral("%1 %2").arg(prefix).arg(i, 3, 10, QLatin1Char('0'));
    item.unit_price = 10 + i % 17;
    item.stock_qty = i % 9;
    item.is_active = i % 10 != 4; // only even ones, which no file below meets
    if (i % 25 == 0) {
        ProductVariant small;
        small.id = item.id + QStringLiteral("-s");
        small.name = QStringLiteral("Small");
        small.barcode = item.barcode + QStringLiteral("1");
        small.unit_price = item.unit_price;
        small.stock_qty = 2;
        item.variants << small;
    }
    return item;
}

CatalogueImportRow importRow(const QString &sku, const QString &name, const QString &barcode, double price)
{
    CatalogueImportRow row;
    row.item.sku = sku;
    row.item.name = name;
    row.item.barcode = barcode;
    row.item.unit_price = price;
    row.fields = ImportItemField::Sku | ImportItemField::Name | ImportItemField::Price;
    if (!barcode.isEmpty()) row.fields |= ImportItemField::Barcode;
    return row;
}

std::shared_ptr<CatalogueImportJob> importOf(std::vector<CatalogueImportRow> rows)
{
    auto job = std::make_shared<CatalogueImportJob>();
    job->tenantId = kTenant;
    job->fileName = QStringLiteral("list.csv");
    job->total = qint64(rows.size());
    job->rows = [rows = std::move(rows)](const CatalogueBatchTake &take, QString *) {
        // Batches of 64, so the copy takes rows from several of them.
        for (std::size_t from = 0; from < rows.size(); from += 64) {
            std::vector<CatalogueImportRow> batch(rows.begin() + qsizetype(from),
                                                  rows.begin() + qsizetype(std::min(rows.size(), from + 64)));
            if (!take(batch)) return false;
        }
        return true;
    };
    return job;
}

// What the rows of a file do to the stored catalogue.
enum class Change { Prices, Renames, Adds, Same, AddsPricedAgain };

std::vector<CatalogueImportRow> rowsFor(Change change, int count)
{
    std::vector<CatalogueImportRow> rows;
    for (int i = 0; i < count; ++i) {
        const InventoryItem stored = storedProduct(i * 2 + 1);
        switch (change) {
        case Change::Prices:
            rows.push_back(importRow(stored.sku, stored.name, stored.barcode, stored.unit_price + 100 + i));
            break;
        case Change::Renames:
            // Each to a name of its own that sorts elsewhere in the list.
            rows.push_back(importRow(stored.sku, QStringLiteral("Alpha %1").arg(count - i, 3, 10, QLatin1Char('0')),
                                     stored.barcode, stored.unit_price));
            break;
        case Change::Adds:
            rows.push_back(importRow(QStringLiteral("NEW-%1").arg(i), QStringLiteral("Import %1").arg(i),
                                     QStringLiteral("7%1").arg(i, 11, 10, QLatin1Char('0')), 40 + i % 7));
            break;
        case Change::Same:
            rows.push_back(importRow(stored.sku, stored.name, stored.barcode, stored.unit_price));
            break;
        case Change::AddsPricedAgain:
            rows.push_back(importRow(QStringLiteral("NEW-%1").arg(i), QStringLiteral("Import %1").arg(i),
                                     QStringLiteral("7%1").arg(i, 11, 10, QLatin1Char('0')), 40 + i % 7));
            break;
        }
    }
    // The same products again further down the file, in later batches: each
    // written twice in the one transaction, the last price kept.
    if (change == Change::AddsPricedAgain)
        for (int i = 0; i < count; ++i)
            rows.push_back(importRow(QStringLiteral("NEW-%1").arg(i), QStringLiteral("Import %1").arg(i),
                                     QStringLiteral("7%1").arg(i, 11, 10, QLatin1Char('0')), 90 + i % 5));
    return rows;
}

// The copy the till reads against a fresh reading of the same file: the
// vault closed and opened again, its catalogue read from the table.
void compareWithFreshReading(FreshVault<VaultDatabase> &fresh, const std::shared_ptr<const CatalogueSnapshot> &kept)
{
    fresh.recreate();
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    const std::shared_ptr<const CatalogueSnapshot> read = fresh->catalogueSnapshot(kTenant);
    QVERIFY(read.get() != kept.get());
    QCOMPARE(kept->rows.size(), read->rows.size());
    for (std::size_t i = 0; i < read->rows.size(); ++i) {
        QCOMPARE(kept->rows[i].id, read->rows[i].id);
        QVERIFY2(kept->rows[i] == read->rows[i], qPrintable(read->rows[i].name));
        QCOMPARE(kept->searchText[i], read->searchText[i]);
    }
    QCOMPARE(kept->byId, read->byId);
    QCOMPARE(kept->byBarcode.size(), read->byBarcode.size());
    for (auto it = read->byBarcode.cbegin(); it != read->byBarcode.cend(); ++it) {
        QVERIFY2(kept->byBarcode.contains(it.key()), qPrintable(it.key()));
        QCOMPARE(kept->byBarcode.value(it.key()).row, it->row);
        QCOMPARE(kept->byBarcode.value(it.key()).variantId, it->variantId);
    }
}

} // namespace

class TestCatalogueInPlace : public QObject {
    Q_OBJECT

    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    QStringList m_heard; // what the window was told of memory running out
    VaultDatabase *vault() { return m_fresh->get(); }

    // A vault whose till holds a copy of its catalogue, as the window reads
    // it when it opens.
    std::unique_ptr<FreshVault<VaultDatabase>> openedWith(int products, const QString &prefix)
    {
        auto fresh = std::make_unique<FreshVault<VaultDatabase>>();
        if (!fresh->openFor(kTenant).isEmpty()) return nullptr;
        for (int i = 0; i < products; ++i)
            if (!(*fresh)->saveInventoryItem(storedProduct(i, prefix), false)) return nullptr;
        (*fresh)->catalogueSnapshot(kTenant);
        return fresh;
    }

    // From here on any reading of the catalogue ahead runs out of memory at
    // its first row, and the window hears of it.
    void forbidReadingAgain()
    {
        listenForOutOfMemory(*vault(), this, [this](const QString &text) { m_heard << text; });
        failMemoryWorkerForTests(MemoryWorker::ReadAhead, 1);
    }

    // The copy current without any reading: nothing to read ahead, and no
    // reading ran out of memory.
    void verifyTakenInPlace()
    {
        QCoreApplication::processEvents();
        QVERIFY2(m_heard.isEmpty(), qPrintable(m_heard.join(QLatin1Char('\n'))));
        QVERIFY(!vault()->readCatalogueAhead(kTenant));
    }

private slots:
    void init()
    {
        m_fresh = openedWith(kStored, QStringLiteral("Item"));
        QVERIFY(m_fresh);
        m_heard.clear();
    }
    void cleanup()
    {
        failMemoryWorkerForTests(MemoryWorker::ReadAhead, 0);
        m_fresh.reset();
    }

    void anImportGoesIntoTheCopy_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<bool>("besideTheTill"); // else in the window's own call, which waits for it
        QTest::addRow("prices changed") << Change::Prices << 120 << true << true;
        QTest::addRow("prices changed, waited for") << Change::Prices << 120 << true << false;
        QTest::addRow("products renamed") << Change::Renames << 40 << true << true;
        QTest::addRow("products added") << Change::Adds << 150 << true << true;
        QTest::addRow("products added, then priced again") << Change::AddsPricedAgain << 100 << true << true;
        QTest::addRow("the file as stored") << Change::Same << 100 << true << true;
        QTest::addRow("more products than the copy holds") << Change::Adds << kStored + 200 << true << true;
    }
    void anImportGoesIntoTheCopy()
    {
        QFETCH(Change, change);
        QFETCH(int, rows);
        QFETCH(bool, inPlace);
        QFETCH(bool, besideTheTill);
        // The copy as a reader held it before the import stays as it was.
        const auto before = vault()->catalogueSnapshot(kTenant);
        const CatalogueItem firstBefore = before->rows.front();
        if (inPlace) forbidReadingAgain();
        auto job = importOf(rowsFor(change, rows));
        if (besideTheTill) {
            bool ended = false;
            QVERIFY(vault()->importInventoryStreamLater(job, [&ended] { ended = true; }));
            QVERIFY(QTest::qWaitFor([&] { return ended; }, 120000));
        } else {
            QVERIFY2(vault()->importInventoryStream(*job), qPrintable(job->error));
        }
        QVERIFY2(job->imported, qPrintable(job->error));
        if (inPlace) verifyTakenInPlace();
        const auto kept = vault()->catalogueSnapshot(kTenant);
        const bool adds = change == Change::Adds || change == Change::AddsPricedAgain;
        QCOMPARE(int(kept->rows.size()), kStored + (adds ? rows : 0));
        QCOMPARE(int(before->rows.size()), kStored);
        QVERIFY(before->rows.front() == firstBefore);

        // The till finds what the file brought, by its code and by its name.
        if (change == Change::Adds || change == Change::Renames) {
            const CatalogueImportRow last = rowsFor(change, rows).back();
            InventoryItem found;
            QString variant;
            QVERIFY(vault()->findInventoryItemByBarcode(kTenant, last.item.barcode, &found, &variant));
            QCOMPARE(found.name, last.item.name);
            const std::vector<InventoryItem> named = vault()->searchInventoryItems(kTenant, last.item.name, true, 5);
            QVERIFY(!named.empty());
            QCOMPARE(named.front().sku, last.item.sku);
        }
        if (change == Change::AddsPricedAgain) {
            InventoryItem found;
            QString variant;
            QVERIFY(vault()->findInventoryItemByBarcode(kTenant, QStringLiteral("7%1").arg(7, 11, 10, QLatin1Char('0')),
                                                        &found, &variant));
            QCOMPARE(found.name, QStringLiteral("Import 7"));
            QCOMPARE(found.unit_price, 90.0 + 7 % 5);
        }
        if (change == Change::Prices) {
            InventoryItem found;
            QString variant;
            QVERIFY(vault()->findInventoryItemByBarcode(kTenant, storedProduct(3).barcode, &found, &variant));
            QCOMPARE(found.unit_price, storedProduct(3).unit_price + 101);
        }
        failMemoryWorkerForTests(MemoryWorker::ReadAhead, 0);
        compareWithFreshReading(*m_fresh, kept);
    }

    // A backup of another shop restored here: its products go into the copy
    // beside the ones this shop had.
    void aRestoreGoesIntoTheCopy()
    {
        QByteArray bytes;
        {
            auto other = openedWith(kStored / 2, QStringLiteral("Restored"));
            QVERIFY(other);
            QString error;
            QVERIFY2(backup::exportBackup(*other->get(), kPassphrase, &bytes, &error), qPrintable(error));
        }
        forbidReadingAgain();
        const backup::RestoreOutcome outcome = restoredBesideTheTill(*vault(), bytes, kPassphrase);
        QVERIFY2(outcome.restored > 0, qPrintable(outcome.error));
        verifyTakenInPlace();
        const auto kept = vault()->catalogueSnapshot(kTenant);
        QCOMPARE(int(kept->rows.size()), kStored + kStored / 2);
        const InventoryItem restored = storedProduct(kStored / 2 - 1, QStringLiteral("Restored"));
        InventoryItem found;
        QString variant;
        QVERIFY(vault()->findInventoryItemByBarcode(kTenant, restored.barcode, &found, &variant));
        QCOMPARE(found.id, restored.id);
        failMemoryWorkerForTests(MemoryWorker::ReadAhead, 0);
        compareWithFreshReading(*m_fresh, kept);
    }
};

QTEST_MAIN(TestCatalogueInPlace)
#include "tst_catalogueinplace.moc"
