// The catalogue's shared copy keeps each product's shown fields only. A
// product opened from it is read whole from the vault, equal to what was
// stored; and after an import, a pulled page or a restore (each through the
// path the pages use, beside the till) the copy is exactly what a fresh
// reading of the table makes of it: the same rows in the same order, the
// same lookups by id and barcode, the same search texts.
#include "FreshVault.h"
#include "RestoreBeside.h"

#include "data/VaultDatabase.h"
#include "data/stock/CatalogueImportJob.h"
#include "data/sync/SyncApply.h"
#include "data/tables/CatalogueSnapshot.h"
#include "records/CartLine.h"
#include "records/Documents.h"
#include "records/Products.h"
#include "records/ShapedJsonObject.h"
#include "services/backup/BackupReading.h"
#include "services/backup/VaultBackup.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <memory>

using namespace solvanta;
using namespace solvanta::test;

namespace {

const QString kTenant = QStringLiteral("acme");
const QString kCursor = QStringLiteral("2030-01-01T00:00:00.000Z");

// A shop's products with everything the copy leaves out: a picture, a
// recipe, variants, a batch and expiry date, wholesale and cost figures.
std::vector<InventoryItem> shopProducts()
{
    std::vector<InventoryItem> items;
    for (int i = 0; i < 30; ++i) {
        InventoryItem item;
        item.id = QStringLiteral("p-%1").arg(i, 2, 10, QLatin1Char('0'));
        item.tenant_id = kTenant;
        item.sku = QStringLiteral("SKU-%1").arg(i);
        item.barcode = QStringLiteral("600100%1").arg(i, 4, 10, QLatin1Char('0'));
        item.name = QStringLiteral("Item %1").arg(char('Z' - i % 26)) + QString::number(i);
        item.unit = i % 3 ? QStringLiteral("pcs") : QStringLiteral("kg");
        item.stock_qty = 10 + i;
        item.unit_price = 100 + i;
        item.cost_price = 60 + i;
        item.wholesale_price = 90 + i;
        item.wholesale_min_qty = 12;
        item.tax_rate = i % 2 ? 16 : 8;
        item.is_taxable = i % 5 != 0;
        item.track_inventory = i % 7 != 0;
        item.batch_number = i % 4 ? QString() : QStringLiteral("B-%1").arg(i);
        item.expiry_date = i % 6 ? QString() : QStringLiteral("2031-0%1-15").arg(1 + i % 9);
        item.image_data = i % 3 ? QString() : QStringLiteral("data:image/png;base64,iVBORw0KGgo%1").arg(i);
        item.track_serials = i == 4;
        item.warranty_months = i == 4 ? 12 : 0;
        if (i == 9) {
            ProductVariant small{QStringLiteral("v-s"), QStringLiteral("Small"), QStringLiteral("SKU-9S"),
                                 QStringLiteral("6009000000011"), 120, 0, 0, 70, 4};
            ProductVariant large{QStringLiteral("v-l"), QStringLiteral("Large"), QStringLiteral("SKU-9L"),
                                 QStringLiteral("6009000000028"), 150, 0, 0, 80, 6};
            item.variants = {small, large};
        }
        if (i == 12) item.bom = {BomComponent{QStringLiteral("p-01"), QStringLiteral("Item Y1"), 2, 61}};
        items.push_back(item);
    }
    return items;
}

CatalogueRowSource batchesOf(std::vector<CatalogueImportRow> rows)
{
    return [rows = std::move(rows)](const CatalogueBatchTake &take, QString *) {
        std::vector<CatalogueImportRow> batch = rows;
        return take(batch);
    };
}

// Every product as the table holds it now, read apart from the copy.
std::vector<CatalogueItem> freshRows(VaultDatabase &vault)
{
    std::vector<CatalogueItem> rows;
    // (Every variant here is stored with its id: a list names those stored
    // without one afresh on each read.)
    for (const InventoryItem &item : vault.listInventoryItems(kTenant, false))
        rows.push_back(catalogueItemOf(item));
    return rows;
}

// The copy against a fresh reading of the table, row by row and index by index.
void compareWithFreshRead(VaultDatabase &vault)
{
    const std::shared_ptr<const CatalogueSnapshot> copy = vault.catalogueSnapshot(kTenant);
    const std::vector<CatalogueItem> fresh = freshRows(vault);
    QCOMPARE(copy->rows.size(), fresh.size());
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        const CatalogueItem &kept = copy->rows[i];
        QVERIFY2(kept == fresh[i], qPrintable(QStringLiteral("row %1: %2 (%3) kept, %4 (%5) stored")
                                                   .arg(i)
                                                   .arg(kept.name, kept.id, fresh[i].name, fresh[i].id)));
        QCOMPARE(copy->byId.value(kept.id, std::size_t(-1)), i);
        QCOMPARE(copy->searchText[i].text(), (kept.name + u'\n' + kept.sku + u'\n' + kept.barcode).toLower());
        if (!kept.barcode.trimmed().isEmpty()) {
            const auto hit = copy->byBarcode.constFind(kept.barcode.trimmed());
            QVERIFY(hit != copy->byBarcode.constEnd());
            QCOMPARE(copy->rows[hit->row].barcode.trimmed(), kept.barcode.trimmed());
        }
        for (const ProductVariant &v : kept.variants)
            if (!v.barcode.isEmpty()) QVERIFY2(copy->byBarcode.contains(v.barcode), qPrintable(v.barcode));
    }
    QCOMPARE(std::size_t(copy->byId.size()), fresh.size());
    // Every code leads to the first product holding it as its own, else
    // to the first variant holding it; and no other code leads anywhere.
    QHash<QString, CatalogueBarcodeHit> codes;
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        const QString own = fresh[i].barcode.trimmed();
        if (!own.isEmpty() && !codes.contains(own)) codes.insert(own, {i, QString()});
    }
    for (std::size_t i = 0; i < fresh.size(); ++i)
        for (const ProductVariant &v : fresh[i].variants)
            if (!v.barcode.trimmed().isEmpty() && !codes.contains(v.barcode.trimmed()))
                codes.insert(v.barcode.trimmed(), {i, v.id});
    QCOMPARE(copy->byBarcode.size(), codes.size());
    for (auto it = codes.cbegin(); it != codes.cend(); ++it) {
        const auto hit = copy->byBarcode.constFind(it.key());
        QVERIFY2(hit != copy->byBarcode.constEnd(), qPrintable(it.key()));
        QCOMPARE(hit.key(), it.key());
        QCOMPARE(hit->row, it->row);
        QCOMPARE(hit->variantId, it->variantId);
    }
}

// What `found` says each code (or "#id") leads to: "code=id", "code=id/variant",
// or "code=" for nothing.
void checkLookups(VaultDatabase &vault, const QStringList &found)
{
    const std::shared_ptr<const CatalogueSnapshot> copy = vault.catalogueSnapshot(kTenant);
    for (const QString &entry : found) {
        const QString key = entry.section(u'=', 0, 0), wanted = entry.section(u'=', 1);
        if (key.startsWith(u'#')) {
            const auto at = copy->byId.constFind(key.mid(1));
            QCOMPARE(at != copy->byId.constEnd(), !wanted.isEmpty());
            if (!wanted.isEmpty()) QCOMPARE(copy->rows[*at].id, wanted);
            continue;
        }
        InventoryItem scanned;
        QString variant;
        const bool hit = vault.findInventoryItemByBarcode(kTenant, key, &scanned, &variant);
        QVERIFY2(hit == !wanted.isEmpty(), qPrintable(entry));
        if (hit) QCOMPARE(scanned.id + (variant.isEmpty() ? QString() : u'/' + variant), wanted);
    }
}

// Cart lines of the stored products, written "id", "id/variant" or
// "id*qty", as the till rings them.
std::vector<CartLine> cartOf(VaultDatabase &vault, const QStringList &lines)
{
    std::vector<CartLine> cart;
    for (const QString &text : lines) {
        CartLine line;
        QString id = text.section(u'*', 0, 0);
        if (text.contains(u'*')) line.qty = text.section(u'*', 1).toDouble();
        line.variant_id = id.section(u'/', 1);
        id = id.section(u'/', 0, 0);
        if (!vault.inventoryItemById(kTenant, id, &line.item)) qWarning("no product %s", qPrintable(id));
        cart.push_back(line);
    }
    return cart;
}

} // namespace

class TestCatalogueCopy : public QObject {
    Q_OBJECT

    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    VaultDatabase *vault() { return m_fresh->get(); }

private slots:
    void init()
    {
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY2(m_fresh->openFor(kTenant).isEmpty(), qPrintable(m_fresh->lastError));
        for (const InventoryItem &item : shopProducts()) {
            QString error;
            QVERIFY2(vault()->saveInventoryItem(item, false, &error), qPrintable(error));
        }
    }
    void cleanup() { m_fresh.reset(); }

    // The copy keeps what is listed; a product opened from it is read whole,
    // as stored, and the copy's flags say what it left out.
    void aListedProductOpensWhole()
    {
        const std::shared_ptr<const CatalogueSnapshot> copy = vault()->catalogueSnapshot(kTenant);
        QCOMPARE(copy->rows.size(), shopProducts().size());
        for (InventoryItem saved : shopProducts()) {
            VaultDatabase::rollUpVariants(saved);
            const auto at = copy->byId.constFind(saved.id);
            QVERIFY2(at != copy->byId.constEnd(), qPrintable(saved.id));
            const CatalogueItem &listed = copy->rows[*at];
            QCOMPARE(listed.has_image, !saved.image_data.isEmpty());
            QCOMPARE(listed.bom_count, int(saved.bom.size()));
            QCOMPARE(listed.name, saved.name);
            QCOMPARE(listed.unit_price, saved.unit_price);
            QCOMPARE(listed.variants, saved.variants);
            // Every shown field kept as stored: only what the copy leaves out differs.
            InventoryItem shown = saved;
            shown.tenant_id.clear();
            shown.updated_at.clear();
            shown.image_data.clear();
            shown.bom.clear();
            QCOMPARE(shownProductOf(listed), shown);

            InventoryItem whole;
            QVERIFY(vault()->inventoryItemById(kTenant, listed.id, &whole));
            QCOMPARE(whole.image_data, saved.image_data);
            QCOMPARE(whole.bom, saved.bom);
            QCOMPARE(whole.batch_number, saved.batch_number);
            QCOMPARE(whole.expiry_date, saved.expiry_date);
            QCOMPARE(whole.variants, saved.variants);
            QCOMPARE(whole.tenant_id, kTenant);
            QVERIFY(!whole.updated_at.isEmpty());
            saved.updated_at = whole.updated_at;
            QCOMPARE(whole, saved);
            QCOMPARE(catalogueItemOf(whole), listed);
        }
        // Several at once come in the order asked; an unknown id is left out.
        const std::vector<InventoryItem> two = vault()->inventoryItemsByIds(
            kTenant, {QStringLiteral("p-12"), QStringLiteral("nothing"), QStringLiteral("p-03")});
        QCOMPARE(int(two.size()), 2);
        QCOMPARE(two[0].id, QStringLiteral("p-12"));
        QCOMPARE(two[1].id, QStringLiteral("p-03"));
        QCOMPARE(two[0].bom.size(), 1);
        InventoryItem none;
        QVERIFY(!vault()->inventoryItemById(kTenant, QStringLiteral("nothing"), &none));
        // A search over the copy hands out whole products, in the copy's order.
        const std::vector<InventoryItem> found = vault()->searchInventoryItems(kTenant, QStringLiteral("sku-1"), false);
        QVERIFY(!found.empty());
        for (std::size_t i = 0; i < found.size(); ++i) {
            QVERIFY(found[i].sku.startsWith(QStringLiteral("SKU-1")));
            if (i > 0) QVERIFY(copy->byId.value(found[i - 1].id) < copy->byId.value(found[i].id));
        }
        InventoryItem scanned;
        QString variant;
        QVERIFY(vault()->findInventoryItemByBarcode(kTenant, QStringLiteral("6009000000028"), &scanned, &variant));
        QCOMPARE(scanned.id, QStringLiteral("p-09"));
        QCOMPARE(variant, QStringLiteral("v-l"));
        QCOMPARE(scanned.variants.size(), 2);
    }

    // After each kind of bulk write beside the till, the copy the till and
    // the desks share is what a fresh reading of the table gives.
    void theCopyEqualsAFreshReadAfter_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addRow("an import") << QStringLiteral("import");
        QTest::addRow("a pulled page") << QStringLiteral("pull");
        // Written in many transactions and taken into the copy several
        // thousand rows at a time: new rows between the shop's, a row sent
        // twice.
        QTest::addRow("a large pulled page, as its bytes") << QStringLiteral("pull as bytes");
        QTest::addRow("a restore") << QStringLiteral("restore");
    }
    void theCopyEqualsAFreshReadAfter()
    {
        QFETCH(QString, kind);
        compareWithFreshRead(*vault());
        if (kind == QLatin1String("import")) {
            // Prices changed, a product renamed (it moves in name order),
            // new ones added between and after the others.
            std::vector<CatalogueImportRow> rows;
            for (int i = 0; i < 40; ++i) {
                CatalogueImportRow r;
                r.item.sku = QStringLiteral("SKU-%1").arg(i);
                r.item.name = i == 3 ? QStringLiteral("Aardvark feed") : QStringLiteral("Item %1").arg(char('Z' - i % 26)) + QString::number(i);
                r.item.unit_price = 500 + i;
                r.item.unit = QStringLiteral("box");
                r.fields = ImportItemField::Sku | ImportItemField::Name | ImportItemField::Price |
                           ImportItemField::Unit;
                rows.push_back(std::move(r));
            }
            auto job = std::make_shared<CatalogueImportJob>();
            job->tenantId = kTenant;
            job->fileName = QStringLiteral("list.csv");
            job->total = int(rows.size());
            job->rows = batchesOf(std::move(rows));
            bool ended = false;
            QVERIFY(vault()->importInventoryStreamLater(job, [&ended] { ended = true; }));
            QVERIFY(QTest::qWaitFor([&] { return ended; }, 120000));
            QVERIFY2(job->imported, qPrintable(job->error));
            QCOMPARE(job->result.added, 10);
            QCOMPARE(job->result.updated, 30);
        } else if (kind.startsWith(QLatin1String("pull"))) {
            const bool large = kind == QLatin1String("pull as bytes");
            QJsonArray pulled;
            for (int i = 0; i < (large ? 9000 : 25); ++i)
                pulled.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("cloud-%1").arg(i)},
                                          {QStringLiteral("name"), large ? QStringLiteral("Item %1%2 of the cloud")
                                                                               .arg(char('Z' - i % 26))
                                                                               .arg(i)
                                                                         : QStringLiteral("Cloud %1").arg(i)},
                                          {QStringLiteral("sku"), QStringLiteral("CL-%1").arg(i)},
                                          {QStringLiteral("barcode"), QStringLiteral("7001%1").arg(i)},
                                          {QStringLiteral("unit_price"), 40.0 + i},
                                          {QStringLiteral("stock_qty"), 3.0}});
            if (large)
                pulled.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("cloud-7")},
                                          {QStringLiteral("name"), QStringLiteral("Aardvark feed")},
                                          {QStringLiteral("barcode"), QStringLiteral("70017")},
                                          {QStringLiteral("unit_price"), 12.0}});
            // One of the shop's own, renamed and repriced by another till.
            pulled.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("p-05")},
                                      {QStringLiteral("name"), QStringLiteral("Basket")},
                                      {QStringLiteral("sku"), QStringLiteral("SKU-5")},
                                      {QStringLiteral("unit_price"), 999.0},
                                      {QStringLiteral("stock_qty"), 1.0}});
            SyncApply *apply = SyncApply::of(*vault());
            QVERIFY(apply);
            bool done = false;
            bool applied = false;
            QString error;
            // A reader holding the copy from before the page keeps it as it was.
            const std::shared_ptr<const CatalogueSnapshot> before = vault()->catalogueSnapshot(kTenant);
            const std::vector<CatalogueItem> beforeRows(before->rows.begin(), before->rows.end());
            const QJsonObject page{{QStringLiteral("inventory_items"), pulled}};
            const auto landed = [&](bool ok, const SyncPullOutcome &, const QString &why) {
                done = true;
                applied = ok;
                error = why;
            };
            if (large) {
                apply->setBatchWritingMs(0);
                const auto bytes = ShapedJsonObject::read(QJsonDocument(page).toJson(QJsonDocument::Compact));
                QVERIFY(bytes);
                apply->applyPulledChangesLater(kTenant, bytes, kCursor, landed);
            } else {
                apply->applyPulledChangesLater(kTenant, page, kCursor, landed);
            }
            QVERIFY(QTest::qWaitFor([&] { return done; }, 120000));
            QVERIFY2(applied, qPrintable(error));
            const std::shared_ptr<const CatalogueSnapshot> copy = vault()->catalogueSnapshot(kTenant);
            QVERIFY(copy->byId.contains(QStringLiteral("cloud-7")));
            QCOMPARE(copy->rows.size(), std::size_t(large ? 9030 : 55));
            if (large) QCOMPARE(copy->rows[copy->byId.value(QStringLiteral("cloud-7"))].name, QStringLiteral("Aardvark feed"));
            QVERIFY(std::vector<CatalogueItem>(before->rows.begin(), before->rows.end()) == beforeRows);
        } else {
            QByteArray bytes;
            QString error;
            QVERIFY2(backup::exportBackup(*vault(), QString(), &bytes, &error), qPrintable(error));
            // Changed after the backup: the restore brings the backup's rows back.
            InventoryItem renamed;
            QVERIFY(vault()->inventoryItemById(kTenant, QStringLiteral("p-07"), &renamed));
            renamed.name = QStringLiteral("Zebra crossing paint");
            renamed.unit_price = 1;
            QVERIFY(vault()->saveInventoryItem(renamed, false));
            vault()->catalogueSnapshot(kTenant);
            const backup::RestoreOutcome outcome = restoredBesideTheTill(*vault(), bytes);
            QVERIFY2(outcome.restored > 0, qPrintable(outcome.error));
        }
        compareWithFreshRead(*vault());
    }

    // A product's lookups follow each change to it: an id and a code lead to
    // exactly that product, a code given up leads nowhere.
    void lookupsFollowChanges_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("found");
        QTest::addRow("a rename to the front")
            << QStringLiteral("rename p-07 Aardvark")
            << QStringList{QStringLiteral("#p-07=p-07"), QStringLiteral("6001000007=p-07"),
                           QStringLiteral("6001000008=p-08")};
        QTest::addRow("a rename to the end")
            << QStringLiteral("rename p-01 Zz top")
            << QStringList{QStringLiteral("#p-01=p-01"), QStringLiteral("6001000001=p-01"),
                           QStringLiteral("6001000029=p-29")};
        QTest::addRow("a barcode moved to another product")
            << QStringLiteral("code p-03 ;code p-20 6001000003")
            << QStringList{QStringLiteral("6001000003=p-20"), QStringLiteral("6001000020=")};
        QTest::addRow("a variant's code given to a product")
            << QStringLiteral("variantcode p-09 ;code p-21 6009000000011")
            << QStringList{QStringLiteral("6009000000011=p-21"), QStringLiteral("6009000000028=p-09/v-l"),
                           QStringLiteral("6001000021=")};
        QTest::addRow("a product's code that a variant holds too")
            << QStringLiteral("code p-22 6009000000028")
            << QStringList{QStringLiteral("6009000000028=p-22"), QStringLiteral("6009000000011=p-09/v-s")};
        QTest::addRow("a new product")
            << QStringLiteral("new p-new 7770001 Middle shelf")
            << QStringList{QStringLiteral("#p-new=p-new"), QStringLiteral("7770001=p-new"),
                           QStringLiteral("#p-05=p-05")};
        QTest::addRow("none of these")
            << QString()
            << QStringList{QStringLiteral("#p-99="), QStringLiteral("#="), QStringLiteral("0000="),
                           QStringLiteral(" 6001000004 =p-04"), QStringLiteral("6001000004=p-04")};
    }
    void lookupsFollowChanges()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, found);
        // Each change goes through the editor's save, which keeps the copy in step.
        vault()->catalogueSnapshot(kTenant);
        for (const QString &step : change.split(u';', Qt::SkipEmptyParts)) {
            const QStringList words = step.trimmed().split(u' ');
            InventoryItem item;
            if (words[0] == QLatin1String("new")) {
                item.id = words[1];
                item.tenant_id = kTenant;
                item.sku = QStringLiteral("SKU-NEW");
                item.barcode = words[2];
                item.name = words.mid(3).join(u' ');
                item.unit_price = 5;
            } else {
                QVERIFY(vault()->inventoryItemById(kTenant, words[1], &item));
                if (words[0] == QLatin1String("rename")) item.name = words.mid(2).join(u' ');
                if (words[0] == QLatin1String("code")) item.barcode = words.value(2);
                if (words[0] == QLatin1String("variantcode")) item.variants[0].barcode.clear();
            }
            QString error;
            QVERIFY2(vault()->saveInventoryItem(item, false, &error), qPrintable(error));
        }
        compareWithFreshRead(*vault());
        checkLookups(*vault(), found);
    }

    // A search over the copy finds what the lowered name, SKU and barcode
    // contain: letters with accents as they are, other scripts and signs
    // outside the basic plane too; every word must be found.
    void aSearchFindsWhatTheTextsContain_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("ids");
        QTest::addRow("accented, lowered") << QStringLiteral("crème") << QStringList{"a-1", "a-2"};
        QTest::addRow("accented, upper case") << QStringLiteral("CRÈME") << QStringList{"a-1", "a-2"};
        QTest::addRow("accents are not dropped") << QStringLiteral("creme") << QStringList{};
        QTest::addRow("within a word") << QStringLiteral("rûl") << QStringList{"a-1"};
        QTest::addRow("sharp s") << QStringLiteral("STRAßE") << QStringList{"a-3"};
        QTest::addRow("sharp s is not ss") << QStringLiteral("strasse") << QStringList{};
        QTest::addRow("greek") << QStringLiteral("ΚΑΦΈ") << QStringList{"a-4"};
        QTest::addRow("a sign beyond the basic plane") << QStringLiteral("🍵") << QStringList{"a-5"};
        QTest::addRow("two words") << QStringLiteral("tea 🍵") << QStringList{"a-5"};
        QTest::addRow("a SKU, any case") << QStringLiteral("éc-9") << QStringList{"a-2"};
        QTest::addRow("a barcode") << QStringLiteral("9990003") << QStringList{"a-3"};
        QTest::addRow("words from two fields") << QStringLiteral("fraîche éc-9") << QStringList{"a-2"};
        QTest::addRow("a word none holds") << QStringLiteral("crème zebra") << QStringList{};
    }
    void aSearchFindsWhatTheTextsContain()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, ids);
        const QStringList names{QStringLiteral("Crème brûlée"), QStringLiteral("CRÈME fraîche"),
                                QStringLiteral("Straße map"), QStringLiteral("Καφές"),
                                QStringLiteral("Green tea 🍵")};
        for (int i = 0; i < names.size(); ++i) {
            InventoryItem item;
            item.id = QStringLiteral("a-%1").arg(i + 1);
            item.tenant_id = kTenant;
            item.name = names[i];
            item.sku = i == 1 ? QStringLiteral("ÉC-9") : QStringLiteral("A-%1").arg(i);
            item.barcode = QStringLiteral("999000%1").arg(i + 1);
            QVERIFY(vault()->saveInventoryItem(item, false));
        }
        QStringList got;
        for (const InventoryItem &item : vault()->searchInventoryItems(kTenant, search, false))
            got << item.id;
        got.sort();
        QCOMPARE(got, ids);
    }

    // A sale updates the copy the till and the stock page read at once;
    // a reader still holding the copy from before the sale sees the stock
    // from before, the sold products' included.
    void aSaleKeepsTheCopyInStep_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("refused");
        QTest::addRow("one line") << QStringList{QStringLiteral("p-03")} << false;
        QTest::addRow("many lines") << QStringList{QStringLiteral("p-01"), QStringLiteral("p-11*3"),
                                                   QStringLiteral("p-20"), QStringLiteral("p-29*2"),
                                                   QStringLiteral("p-02")}
                                    << false;
        QTest::addRow("a variant") << QStringList{QStringLiteral("p-09/v-l*2"), QStringLiteral("p-08")} << false;
        QTest::addRow("a product twice") << QStringList{QStringLiteral("p-05*2"), QStringLiteral("p-06"),
                                                        QStringLiteral("p-05")}
                                         << false;
        QTest::addRow("more than the stock") << QStringList{QStringLiteral("p-10*50")} << false;
        QTest::addRow("a recipe") << QStringList{QStringLiteral("p-12*2")} << false;
        QTest::addRow("a refused sale") << QStringList{QStringLiteral("p-03"), QStringLiteral("p-09/v-s")} << true;
    }
    void aSaleKeepsTheCopyInStep()
    {
        QFETCH(QStringList, lines);
        QFETCH(bool, refused);
        // A sale before, so that the refused one can reuse its number.
        FinancialDocument first;
        first.tenant_id = kTenant;
        first.payment_method = QStringLiteral("Cash");
        QString error;
        QVERIFY2(vault()->postTillSale(first, cartOf(*vault(), {QStringLiteral("p-15")}), &error), qPrintable(error));

        const std::shared_ptr<const CatalogueSnapshot> held = vault()->catalogueSnapshot(kTenant);
        compareWithFreshRead(*vault());
        const std::vector<CatalogueItem> seen(held->rows.begin(), held->rows.end());

        FinancialDocument doc;
        doc.tenant_id = kTenant;
        doc.payment_method = QStringLiteral("Cash");
        // A number the vault already holds: the sale is refused after its
        // stock was taken off, and rolls back whole.
        if (refused) doc.doc_number = first.doc_number;
        QCOMPARE(vault()->postTillSale(doc, cartOf(*vault(), lines), &error), !refused);

        const std::shared_ptr<const CatalogueSnapshot> now = vault()->catalogueSnapshot(kTenant);
        compareWithFreshRead(*vault());
        QCOMPARE(held->rows.size(), seen.size());
        for (std::size_t i = 0; i < seen.size(); ++i)
            QVERIFY2(held->rows[i] == seen[i], qPrintable(QStringLiteral("held row %1 (%2) changed").arg(i).arg(seen[i].name)));
        // The sold products' stock moved in the new copy only.
        for (const QString &text : lines) {
            const QString id = text.section(u'*', 0, 0).section(u'/', 0, 0);
            const std::size_t was = held->byId.value(id), is = now->byId.value(id);
            if (!held->rows[was].track_inventory) continue;
            if (refused)
                QCOMPARE(now->rows[is].stock_qty, held->rows[was].stock_qty);
            else
                QVERIFY2(now->rows[is].stock_qty < held->rows[was].stock_qty, qPrintable(id));
        }
    }
};

QTEST_MAIN(TestCatalogueCopy)
#include "tst_cataloguecopy.moc"
