// The catalogue writes behind the inventory page: the save that keeps the
// stored stock, the card figures and the one-scope import.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "data/tables/CatalogueSnapshot.h"
#include "records/Products.h"

#include <QSignalSpy>
#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

// The saves, the stock adjustments and the imports below go to this one tenant, and the lists and
// summaries are read back for it, so a product saved under another id would be missing from the
// checks.
const QString kTenant = QString::fromLatin1(kDefaultTenantId);

// Sets only what these tests compare. Threshold, expiry, variants and codes keep their defaults
// until a test fills them in, and the id is fixed by the caller so the product can be read back by
// it.
InventoryItem item(const QString &id, const QString &name, double price, double stock)
{
    InventoryItem p;
    p.id = id;
    p.tenant_id = kTenant;
    p.name = name;
    p.unit_price = price;
    p.stock_qty = stock;
    return p;
}

// A price of 0 means the variant has none of its own: the summary test relies on that to have it
// valued at the product's price.
ProductVariant variant(const QString &id, const QString &name, double price, double stock)
{
    ProductVariant v;
    v.id = id;
    v.name = name;
    v.unit_price = price;
    v.stock_qty = stock;
    return v;
}

// `fields` is the mask of columns the file carries. A value whose bit is not set must leave the
// stored one alone, so a test picks the bits as carefully as the values. No id or tenant is set
// here: matching finds the product, and the tenant goes to the import call.
CatalogueImportRow row(const QString &sku, const QString &name, double price, unsigned fields)
{
    CatalogueImportRow r;
    r.item.sku = sku;
    r.item.name = name;
    r.item.unit_price = price;
    r.fields = fields;
    return r;
}

} // namespace

// Qt Test runs each private slot as a test of its own, with init() before it and cleanup() after
// it. A test writes through vault() and checks through stored(), so what it compares is what the
// vault gives back, not its own copy.
class TestCatalogueEdits : public QObject {
    Q_OBJECT

    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    // The pointer is borrowed from m_fresh and is good only between init() and cleanup().
    VaultDatabase *vault() { return m_fresh->get(); }
    // Looks through the whole list and returns a copy, so a result kept as `after` does not follow
    // later writes. An unknown id gives a default product, which then fails the comparison with
    // the expected values.
    InventoryItem stored(const QString &id)
    {
        for (const InventoryItem &p : vault()->listInventoryItems(kTenant, false))
            if (p.id == id) return p;
        return {};
    }

private slots:
    // A new vault for each test lets them reuse ids such as p-shirt without meeting each other's
    // rows.
    void init()
    {
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    }
    // Runs after a failed test too, so the vault is released even when a check returned early.
    void cleanup() { m_fresh.reset(); }

    void keepingStockSaveKeepsWhatIsStored()
    {
        InventoryItem shirt = item(QStringLiteral("p-shirt"), QStringLiteral("Shirt"), 500, 0);
        shirt.variants = {variant(QStringLiteral("v-s"), QStringLiteral("S"), 500, 4),
                          variant(QStringLiteral("v-m"), QStringLiteral("M"), 500, 6)};
        QVERIFY(vault()->saveInventoryItem(shirt, false));
        // Takes the stored S from 4 to 3 while `shirt` in memory keeps 4. Without this difference,
        // keeping the stock and overwriting it would give the same figures.
        QVERIFY(vault()->adjustItemStock(kTenant, shirt.id, -1, QStringLiteral("v-s")));

        // The editor's copy still says 4 and 6; it adds L with an opening 3.
        InventoryItem edited = shirt;
        edited.unit_price = 550;
        edited.variants[0].unit_price = 520;
        // This id is not stored yet, so there is no stock to keep and its opening 3 has to be
        // taken.
        edited.variants.append(variant(QStringLiteral("v-l"), QStringLiteral("L"), 600, 3));
        QVERIFY(vault()->saveInventoryItemKeepingStock(edited, false));
        const InventoryItem after = stored(shirt.id);
        QCOMPARE(after.variants.size(), 3);
        QCOMPARE(after.variants[0].stock_qty, 3.0);
        QCOMPARE(after.variants[0].unit_price, 520.0);
        QCOMPARE(after.variants[1].stock_qty, 6.0);
        QCOMPARE(after.variants[2].stock_qty, 3.0);
        // 3 + 6 + 3: the total comes from the variants as stored, not from the edited copy, whose
        // own stock_qty is 0.
        QCOMPARE(after.stock_qty, 12.0);

        InventoryItem sugar = item(QStringLiteral("p-sugar"), QStringLiteral("Sugar"), 160, 2.125);
        QVERIFY(vault()->saveInventoryItem(sugar, false));
        // Had the rounded 2.13 been written, a mere rename or price edit would shift the stock by
        // 0.005.
        sugar.stock_qty = 2.13; // as a two-decimal field shows it
        QVERIFY(vault()->saveInventoryItemKeepingStock(sugar, false));
        QCOMPARE(stored(sugar.id).stock_qty, 2.125);
        // A product not stored yet is saved with the stock given.
        QVERIFY(vault()->saveInventoryItemKeepingStock(item(QStringLiteral("p-new"), QStringLiteral("New"), 1, 7), false));
        QCOMPARE(stored(QStringLiteral("p-new")).stock_qty, 7.0);
    }

    void summaryFollowsTheCatalogueAndTheDate()
    {
        InventoryItem low = item(QStringLiteral("p-low"), QStringLiteral("Low"), 10, 2);
        low.low_stock_threshold = 5;
        InventoryItem negative = item(QStringLiteral("p-neg"), QStringLiteral("Neg"), 10, -1);
        // With tracking off, the stock of -1 is not counted as low, yet it still takes 10 off the
        // stock value.
        negative.track_inventory = false;
        InventoryItem expiring = item(QStringLiteral("p-exp"), QStringLiteral("Exp"), 1, 100);
        // The last day that counts, with a time of day that must not push it over the limit. The
        // next product, one day later, must stay out.
        expiring.expiry_date = vault()->today().addDays(30).toString(Qt::ISODate) + QStringLiteral("T10:00:00");
        InventoryItem later = item(QStringLiteral("p-later"), QStringLiteral("Later"), 1, 100);
        later.expiry_date = vault()->today().addDays(31).toString(Qt::ISODate);
        InventoryItem shirt = item(QStringLiteral("p-shirt"), QStringLiteral("Shirt"), 50, 0);
        // B's -3 counts as nothing: the stock rolls up to 2 rather than -1, and the value is 2×50
        // = 100 rather than -50.
        shirt.variants = {variant(QStringLiteral("v-a"), QStringLiteral("A"), 0, 2),
                          variant(QStringLiteral("v-b"), QStringLiteral("B"), 0, -3)};
        // Inactive: if it were counted, it would make a sixth product and add 1,000,000 to the
        // value.
        InventoryItem gone = item(QStringLiteral("p-gone"), QStringLiteral("Gone"), 1000, 1000);
        gone.is_active = false;
        for (const InventoryItem &p : {low, negative, expiring, later, shirt, gone}) QVERIFY(vault()->saveInventoryItem(p, false));
        CatalogueSummary s = vault()->catalogueSummary(kTenant);
        QCOMPARE(s.products, 5);
        // 2×10 − 1×10 + 100 + 100 + 2×50 (the variant without a price takes the product's)
        QCOMPARE(s.stockValue, 310.0);
        QCOMPARE(s.lowStock, 2); // "Low", and the shirt whose stock rolls up to 2
        QCOMPARE(s.expiring, 1);
        // Low goes from 2 to 12, past its threshold of 5, which leaves the shirt as the one low
        // product and adds 10×10 to the value.
        QVERIFY(vault()->adjustItemStock(kTenant, low.id, 10));
        s = vault()->catalogueSummary(kTenant);
        QCOMPARE(s.lowStock, 1);
        QCOMPARE(s.stockValue, 410.0);
    }

    void importMatchesUpdatesAndAddsInOneScope()
    {
        InventoryItem pen = item(QStringLiteral("p-pen"), QStringLiteral("Pen"), 10, 5);
        pen.sku = QStringLiteral("PEN-1");
        pen.barcode = QStringLiteral("6001");
        pen.tax_rate = 8;
        pen.image_data = QStringLiteral("photo");
        // Has no SKU, so only its name can match it.
        InventoryItem ink = item(QStringLiteral("p-ink"), QStringLiteral("Ink"), 3, 5);
        QVERIFY(vault()->saveInventoryItem(pen, false));
        QVERIFY(vault()->saveInventoryItem(ink, false));
        namespace F = ImportItemField;
        const std::vector<CatalogueImportRow> rows = {
            row(QStringLiteral("pen-1"), QString(), 12, F::Sku | F::Name | F::Price), // SKU, any case
            row(QString(), QStringLiteral("INK"), 4, F::Sku | F::Name | F::Price),    // by name
            row(QStringLiteral("NEW-1"), QStringLiteral("Paper"), 450, F::Sku | F::Name | F::Price),
            row(QStringLiteral("NEW-1"), QStringLiteral("Paper"), 460, F::Sku | F::Name | F::Price), // same file
            row(QString(), QString(), 1, F::Price),                                   // nothing to match
        };
        // Set up after the saves, so that it counts the import's signal alone: one for the whole
        // call, not one for each row.
        QSignalSpy changed(vault(), &VaultDatabase::dataChanged);
        CatalogueImportResult result;
        QString error;
        QVERIFY2(vault()->importInventoryItems(kTenant, rows, &result, &error), qPrintable(error));
        QCOMPARE(changed.count(), 1);
        // The counts come to four for five rows: the second NEW-1 row updates the product the
        // first one added and is not counted again.
        QCOMPARE(result.added, 1);
        QCOMPARE(result.updated, 2);
        QCOMPARE(result.skipped, 1);
        const InventoryItem after = stored(pen.id);
        QCOMPARE(after.unit_price, 12.0);
        // The row had the Name bit set but an empty name, which must not blank the stored one.
        QCOMPARE(after.name, QStringLiteral("Pen"));
        QCOMPARE(after.barcode, QStringLiteral("6001"));
        QCOMPARE(after.tax_rate, 8.0);
        QCOMPARE(after.image_data, QStringLiteral("photo"));
        // The rows carry no Stock bit, so the stock stays as saved.
        QCOMPARE(after.stock_qty, 5.0);
        QCOMPARE(stored(ink.id).unit_price, 4.0);
        const auto all = vault()->listInventoryItems(kTenant, false);
        QCOMPARE(int(all.size()), 3);
        // The later row of the file wins: 460 replaces the 450 of the row before it.
        for (const InventoryItem &p : all)
            if (p.sku == QLatin1String("NEW-1")) QCOMPARE(p.unit_price, 460.0);
    }

    // A row with variants gives each variant of its code (else of its name)
    // the file's fields and keeps its id, adds the others and keeps those the
    // file does not name; the product's stock and price roll up from them.
    // The same row again changes nothing and writes nothing.
    void importOfVariantsMatchesThemByCode()
    {
        InventoryItem shirt = item(QStringLiteral("p-shirt"), QStringLiteral("Shirt"), 0, 0);
        shirt.sku = QStringLiteral("TS");
        for (const char *size : {"S", "M"}) {
            ProductVariant v;
            v.id = QStringLiteral("v-") + QLatin1String(size);
            v.name = QLatin1String(size);
            v.sku = QStringLiteral("TS-") + QLatin1String(size);
            v.unit_price = 500;
            v.stock_qty = 2;
            shirt.variants << v;
        }
        QVERIFY(vault()->saveInventoryItem(shirt, false));
        namespace F = ImportItemField;
        // The price of 0 is not to be stored, as the Price bit is not set.
        CatalogueImportRow in = row(QStringLiteral("TS"), QStringLiteral("Shirt"), 0, F::Sku | F::Name);
        in.fields |= CatalogueField::Variants;
        // Shares its code with the stored S but not its name, and has no id: only a match by code
        // can lead to v-S and rename it.
        ProductVariant small;
        small.name = QStringLiteral("Small");
        small.sku = QStringLiteral("TS-S");
        small.barcode = QStringLiteral("6002");
        small.unit_price = 450;
        small.cost_price = 200;
        small.stock_qty = 7;
        // Neither a code nor a name that is stored, so it is added, and the import has to give it
        // an id.
        ProductVariant large;
        large.name = QStringLiteral("L");
        large.unit_price = 650;
        large.stock_qty = 1;
        in.item.variants = {small, large};
        CatalogueImportResult result;
        QString error;
        QVERIFY2(vault()->importInventoryItems(kTenant, {in}, &result, &error), qPrintable(error));
        QCOMPARE(result.updated, 1);
        const InventoryItem after = stored(shirt.id);
        QCOMPARE(after.variants.size(), 3);
        QCOMPARE(after.variants.at(0).id, QStringLiteral("v-S"));
        QCOMPARE(after.variants.at(0).name, QStringLiteral("Small"));
        QCOMPARE(after.variants.at(0).barcode, QStringLiteral("6002"));
        QCOMPARE(after.variants.at(0).unit_price, 450.0);
        QCOMPARE(after.variants.at(0).cost_price, 200.0);
        QCOMPARE(after.variants.at(0).stock_qty, 7.0);
        QCOMPARE(after.variants.at(1).id, QStringLiteral("v-M")); // not in the file: kept
        QCOMPARE(after.variants.at(1).unit_price, 500.0);
        QCOMPARE(after.variants.at(2).name, QStringLiteral("L"));
        QVERIFY(!after.variants.at(2).id.isEmpty());
        // 7 from the file, 2 from the M that was kept and 1 from L.
        QCOMPARE(after.stock_qty, 10.0);
        QCOMPARE(after.unit_price, 450.0);

        QSignalSpy changed(vault(), &VaultDatabase::dataChanged);
        // L comes back as stored, with the id it was given, while `small` still has none and must
        // match by code again.
        in.item.variants = {small, after.variants.at(2)};
        QVERIFY2(vault()->importInventoryItems(kTenant, {in}, &result, &error), qPrintable(error));
        // `result` still held 1 from the first import, so this also shows that each call starts
        // its counts afresh.
        QCOMPARE(result.updated, 0);
        QCOMPARE(result.unchanged, 1);
        QCOMPARE(changed.count(), 0);
        QVERIFY(stored(shirt.id) == after);
    }
};

// Supplies main(). The .moc include after it has to stay, because the Q_OBJECT class is defined in
// this .cpp and not in a header.
QTEST_MAIN(TestCatalogueEdits)
#include "tst_catalogueedits.moc"
