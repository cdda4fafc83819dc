// A pulled page is applied as a page: the rows of a statement are looked up
// together and written many to a statement, and a page held as its bytes is
// parsed a transaction's rows at a time as it is written. Whichever way, the
// vault ends exactly as if every row had been pulled alone, one after the
// other: table by table, the stock moves each row makes, the outcome and its
// notes.
#include "FreshVault.h"
#include "SqliteProbe.h"

#include "data/VaultDatabase.h"
#include "data/sync/SyncApply.h"
#include "records/Accounting.h"
#include "records/CatalogueRecords.h"
#include "records/LedgerAccounts.h"
#include "records/Parties.h"
#include "records/Products.h"
#include "records/RecordFields.h"
#include "records/StaffRecords.h"
#include "records/ShapedJsonObject.h"
#include "records/ValueBounds.h"
#include "vault/BusinessScope.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

const QString kTenant = QStringLiteral("acme");
const QString kCursor = QStringLiteral("2030-01-01T00:00:00.000Z");
const QDateTime kNow = QDateTime(QDate(2029, 6, 1), QTime(9, 30), Qt::UTC);

// The order the pull writes its arrays in.
const char *const kKinds[] = {"inventory_categories", "inventory_items", "departments",      "positions",
                              "roles",                "staff",           "attendances",      "tasks",
                              "leave_requests",       "payroll_payments", "ledger_accounts", "vendors",
                              "expenses_bills",       "journal_entries"};

QJsonObject product(int i)
{
    return QJsonObject{{QStringLiteral("id"), QStringLiteral("item-%1").arg(i)},
                       {QStringLiteral("name"), QStringLiteral("Product %1").arg(i)},
                       {QStringLiteral("sku"), QStringLiteral("SKU-%1").arg(i)},
                       {QStringLiteral("unit_price"), 50.0 + i % 40},
                       {QStringLiteral("cost_price"), 30.0 + i % 20},
                       {QStringLiteral("stock_qty"), double(i % 7)}};
}

QJsonArray products(int count)
{
    QJsonArray rows;
    for (int i = 0; i < count; ++i)
        rows.append(product(i));
    return rows;
}

// Rows put into the products at `at` (in order, each before the product
// there), the rest of the page as it was.
QJsonArray productsWith(int count, const QList<QPair<int, QJsonValue>> &inserted)
{
    QJsonArray rows = products(count);
    for (auto it = inserted.crbegin(); it != inserted.crend(); ++it)
        rows.insert(it->first, it->second);
    return rows;
}

// A page that touches every way a row can go: new rows and rows laid over
// stored ones, a product the desk has unsent changes of, one another
// business holds, refusals of every kind, a row sent twice, a non-object
// row, and the books and staff tables.
QJsonObject everyWay(int count)
{
    const QJsonObject overStored{{QStringLiteral("id"), QStringLiteral("item-3")}, {QStringLiteral("stock_qty"), 90}};
    const QJsonObject again{{QStringLiteral("id"), QStringLiteral("item-11")},
                            {QStringLiteral("name"), QStringLiteral("Sent again")}};
    const QJsonObject negative{{QStringLiteral("id"), QStringLiteral("bad-price")},
                               {QStringLiteral("name"), QStringLiteral("Bad")},
                               {QStringLiteral("unit_price"), -5.0}};
    const QJsonObject longName{{QStringLiteral("id"), QStringLiteral("bad-name")},
                               {QStringLiteral("name"), QString(kNameChars + 1, QLatin1Char('n'))}};
    const QJsonObject theirs{{QStringLiteral("id"), QStringLiteral("theirs")}, {QStringLiteral("unit_price"), 1}};
    const QJsonObject pending{{QStringLiteral("id"), QStringLiteral("item-5")}, {QStringLiteral("unit_price"), 1}};
    const QJsonObject withMeta{
        {QStringLiteral("id"), QStringLiteral("meta-1")},
        {QStringLiteral("name"), QStringLiteral("With meta")},
        {QStringLiteral("is_active"), 0},
        {QStringLiteral("meta"),
         QJsonObject{{QStringLiteral("wholesale_price"), QStringLiteral("31.5")},
                     {QStringLiteral("variants"),
                      QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("var-red")},
                                             {QStringLiteral("name"), QStringLiteral("Red")},
                                             {QStringLiteral("stock_qty"), 3}},
                                 QJsonObject{{QStringLiteral("name"), QStringLiteral("  ")}}}}}}};
    const QJsonArray lines{
        QJsonObject{{QStringLiteral("account_code"), QStringLiteral("1000")}, {QStringLiteral("debit"), 75}},
        QJsonObject{{QStringLiteral("account_code"), QStringLiteral("4000")}, {QStringLiteral("credit"), 75}}};
    QJsonArray journals, vendors, accounts, categories, departments;
    for (int i = 0; i < 40; ++i) {
        journals.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("j-%1").arg(i)},
                                    {QStringLiteral("entry_number"), QStringLiteral("JRN-%1").arg(8000 + i)},
                                    {QStringLiteral("lines_json"), i == 7 ? QJsonArray{lines.at(0)} : lines}});
        vendors.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("v-%1").arg(i)},
                                   {QStringLiteral("name"), i == 9 ? QString() : QStringLiteral("Supplier %1").arg(i)}});
        accounts.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("la-%1").arg(i)},
                                    {QStringLiteral("code"), QString::number(7000 + i)},
                                    {QStringLiteral("name"), QStringLiteral("Account %1").arg(i)}});
        departments.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("d-%1").arg(i % 30)},
                                       {QStringLiteral("name"), QStringLiteral("Department %1").arg(i)}});
    }
    categories.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("cat-1")},
                                  {QStringLiteral("name"), QStringLiteral("Drinks")}});
    categories.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("No id")}});
    return QJsonObject{
        {QStringLiteral("inventory_categories"), categories},
        {QStringLiteral("inventory_items"),
         productsWith(count, {{2, overStored},
                              {4, pending},
                              {6, theirs},
                              {8, QJsonValue(42)},
                              {20, again},
                              {40, negative},
                              {255, longName},
                              {256, withMeta},
                              {300, product(299)}})},
        {QStringLiteral("departments"), departments},
        {QStringLiteral("ledger_accounts"), accounts},
        {QStringLiteral("vendors"), vendors},
        {QStringLiteral("journal_entries"), journals},
        {QStringLiteral("server_time"), kCursor}};
}

// Rows sent again far apart, each time with only some of their fields, and
// past the rows one statement writes and the ids one look at the table
// binds: the later row is laid over what the earlier one wrote, in the same
// transaction or in the next. A row of another business sent twice,
// and a product the desk holds sent again after it was written over.
QJsonObject sentAgainFarApart(int count)
{
    const auto partly = [](const QString &id, const char *key, const QJsonValue &value) {
        return QJsonObject{{QStringLiteral("id"), id}, {QLatin1String(key), value}};
    };
    const QJsonObject theirs{{QStringLiteral("id"), QStringLiteral("theirs")}, {QStringLiteral("unit_price"), 1}};
    return QJsonObject{
        {QStringLiteral("inventory_items"),
         productsWith(count, {{6, theirs},
                              {300, partly(QStringLiteral("item-10"), "name", QStringLiteral("Second"))},
                              {520, theirs},
                              {600, partly(QStringLiteral("item-10"), "stock_qty", 2)},
                              {700, partly(QStringLiteral("item-3"), "stock_qty", 90)},
                              {1020, partly(QStringLiteral("item-1000"), "unit_price", 7.5)},
                              {1030, partly(QStringLiteral("item-3"), "name", QStringLiteral("Sent again"))},
                              {1040, partly(QStringLiteral("item-10"), "cost_price", 1)}})}};
}

// The page's rows as single-row pages, in the order the pull writes them.
std::vector<QJsonObject> rowByRow(const QJsonObject &page)
{
    std::vector<QJsonObject> pages;
    for (const char *kind : kKinds) {
        const QJsonArray rows = page.value(QLatin1String(kind)).toArray();
        for (const QJsonValue &row : rows)
            pages.push_back(QJsonObject{{QLatin1String(kind), QJsonArray{row}}});
    }
    return pages;
}

// The same vault every way starts from.
bool seed(VaultDatabase &vault)
{
    vault.setFixedNow(kNow);
    InventoryItem stored;
    stored.id = QStringLiteral("item-3");
    stored.tenant_id = kTenant;
    stored.name = QStringLiteral("Stored 3");
    stored.unit_price = 60;
    stored.cost_price = 41;
    stored.stock_qty = 12;
    if (!vault.saveInventoryItem(stored, false)) return false;
    // A change of item-5 waiting to be sent keeps it as the desk has it.
    InventoryItem edited = stored;
    edited.id = QStringLiteral("item-5");
    edited.name = QStringLiteral("Edited here");
    if (!vault.saveInventoryItem(edited, true)) return false;
    InventoryItem theirs = stored;
    theirs.id = QStringLiteral("theirs");
    theirs.tenant_id = QStringLiteral("another-business");
    const AnotherBusiness other(vault, theirs.tenant_id);
    return vault.saveInventoryItem(theirs, false);
}

template <class T> QStringList asJson(const std::vector<T> &rows)
{
    QStringList out;
    for (const T &row : rows)
        out << QString::fromUtf8(QJsonDocument(writeRecord(row)).toJson(QJsonDocument::Compact));
    out.sort();
    return out;
}

// What the vault holds of everything a pull writes, table by table.
QMap<QString, QStringList> tables(VaultDatabase &vault)
{
    QMap<QString, QStringList> t;
    t[QStringLiteral("inventory_categories")] = asJson(vault.listInventoryCategories(kTenant));
    t[QStringLiteral("inventory_items")] = asJson(vault.listInventoryItems(kTenant, false));
    t[QStringLiteral("departments")] = asJson(vault.listDepartments(kTenant));
    t[QStringLiteral("ledger_accounts")] = asJson(vault.listLedgerAccounts(kTenant, false));
    t[QStringLiteral("vendors")] = asJson(vault.listVendors(kTenant));
    t[QStringLiteral("journal_entries")] = asJson(vault.listJournalEntries(kTenant));
    {
        const AnotherBusiness other(vault, QStringLiteral("another-business"));
        t[QStringLiteral("their products")] = asJson(vault.listInventoryItems(QStringLiteral("another-business"), false));
    }
    SqliteProbe file(vault.databasePath());
    t[QStringLiteral("stock_moves")] = file.column(QStringLiteral(
        "SELECT tenant_id || '|' || item_id || '|' || variant_id || '|' || quantity || '|' || unit_cost || '|' || "
        "value || '|' || kind || '|' || record_ref || '|' || counter_account || '|' || ifnull(counter_value, '-') "
        "|| '|' || moved_at FROM stock_moves ORDER BY id;"));
    t[QStringLiteral("sync_outbox")] = file.column(QStringLiteral(
        "SELECT entity_type || '|' || entity_id || '|' || status FROM sync_outbox ORDER BY id;"));
    return t;
}

} // namespace

class TestPullPage : public QObject {
    Q_OBJECT

private slots:
    void appliedAsAPageEqualsRowByRow_data()
    {
        QTest::addColumn<QJsonObject>("page");
        // "at once": in one transaction on the vault's own thread; "aside":
        // parsed, read ahead and written beside the till; "as bytes": held
        // as its bytes and written beside the till.
        QTest::addColumn<QString>("way");
        // Beside the till: how long each transaction writes (0: each
        // statement its own transaction; 60 s: the page in one).
        QTest::addColumn<int>("writingMs");
        // Past a statement's rows and more, so that the borders fall inside.
        QTest::newRow("products at once") << QJsonObject{{QStringLiteral("inventory_items"), products(700)}}
                                          << QStringLiteral("at once") << 0;
        QTest::newRow("products as bytes") << QJsonObject{{QStringLiteral("inventory_items"), products(700)}}
                                           << QStringLiteral("as bytes") << 0;
        QTest::newRow("every way at once") << everyWay(520) << QStringLiteral("at once") << 0;
        QTest::newRow("every way as bytes") << everyWay(520) << QStringLiteral("as bytes") << 0;
        QTest::newRow("every way aside") << everyWay(520) << QStringLiteral("aside") << 0;
        // Past the thousand ids one look at the table binds, too.
        QTest::newRow("sent again far apart, at once") << sentAgainFarApart(1050) << QStringLiteral("at once") << 0;
        QTest::newRow("sent again far apart, as bytes, one transaction")
            << sentAgainFarApart(1050) << QStringLiteral("as bytes") << 60000;
        QTest::newRow("sent again far apart, as bytes, a statement each")
            << sentAgainFarApart(1050) << QStringLiteral("as bytes") << 0;
        QTest::newRow("sent again far apart, aside, one transaction")
            << sentAgainFarApart(1050) << QStringLiteral("aside") << 60000;
    }
    void appliedAsAPageEqualsRowByRow()
    {
        QFETCH(QJsonObject, page);
        QFETCH(QString, way);
        QFETCH(int, writingMs);
        FreshVault<VaultDatabase> alone, paged;
        QVERIFY(alone.openFor(kTenant).isEmpty());
        QVERIFY(paged.openFor(kTenant).isEmpty());
        QVERIFY(seed(*alone.get()));
        QVERIFY(seed(*paged.get()));

        // Every row pulled on its own, one after the other.
        SyncPullOutcome byRow;
        for (const QJsonObject &one : rowByRow(page)) {
            SyncPullOutcome outcome;
            QString error;
            QVERIFY2(alone->applyPulledChanges(kTenant, one, kCursor, &outcome, &error), qPrintable(error));
            byRow.applied += outcome.applied;
            byRow.kept += outcome.kept;
            byRow.skipped += outcome.skipped;
            byRow.notes << outcome.notes;
        }

        SyncPullOutcome asPage;
        if (way != QLatin1String("at once")) {
            SyncApply *apply = SyncApply::of(*paged.get());
            QVERIFY(apply);
            apply->setBatchWritingMs(writingMs);
            bool done = false, applied = false;
            QString error;
            const SyncApply::PullDone heard = [&](bool ok, const SyncPullOutcome &outcome, const QString &why) {
                done = true;
                applied = ok;
                asPage = outcome;
                error = why;
            };
            if (way == QLatin1String("as bytes")) {
                const auto shaped = ShapedJsonObject::read(QJsonDocument(page).toJson(QJsonDocument::Compact));
                QVERIFY(shaped);
                apply->applyPulledChangesLater(kTenant, shaped, kCursor, heard);
            } else {
                apply->applyPulledChangesLater(kTenant, page, kCursor, heard);
            }
            QVERIFY(QTest::qWaitFor([&] { return done; }, 120000));
            QVERIFY2(applied, qPrintable(error));
        } else {
            QString error;
            QVERIFY2(paged->applyPulledChanges(kTenant, page, kCursor, &asPage, &error), qPrintable(error));
        }

        QCOMPARE(asPage.applied, byRow.applied);
        QCOMPARE(asPage.kept, byRow.kept);
        QCOMPARE(asPage.skipped, byRow.skipped);
        QCOMPARE(asPage.notes, byRow.notes);
        const QMap<QString, QStringList> expected = tables(*alone.get());
        const QMap<QString, QStringList> got = tables(*paged.get());
        // The page did write: products, and the stock each brought.
        QVERIFY(expected.value(QStringLiteral("inventory_items")).size() >= 500);
        QVERIFY(!expected.value(QStringLiteral("stock_moves")).isEmpty());
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QVERIFY2(got.value(it.key()) == it.value(), qPrintable(QStringLiteral("%1 differs").arg(it.key())));
        QCOMPARE(paged->readSecureValue(QStringLiteral("last_sync_at:") + kTenant), kCursor);
    }
};

QTEST_MAIN(TestPullPage)
#include "tst_pullpage.moc"
