// What a sync pull may write: a row whose numbers are not finite, beyond the
// vault's bound or of the wrong sign, or whose texts are longer than their
// field keeps, is refused and named; the rest of the page applies.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "data/sync/SyncApply.h"
#include "records/CatalogueRecords.h"
#include "records/Products.h"
#include "records/StaffRecords.h"
#include "records/ValueBounds.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

const QString kTenant = QStringLiteral("acme");
const QString kCursor = QStringLiteral("2030-01-01T00:00:00.000Z");

// Builds a row that is acceptable by default, so a test changes just the field it is about:
// product("bad", {{"unit_price", -5e9}}) still has the name "Product bad" and a stock of 4.
QJsonObject product(const QString &id, const QJsonObject &extra = {})
{
    QJsonObject row{{QStringLiteral("id"), id},
                    {QStringLiteral("name"), QStringLiteral("Product ") + id},
                    {QStringLiteral("unit_price"), 120.0},
                    {QStringLiteral("stock_qty"), 4.0}};
    // insert() replaces the value of a key that is already there, which lets extra override a
    // default as well as add new fields such as barcode.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

} // namespace

class TestPullBounds : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs refusedRows() once per row of this table. Every row under test has the id
    // "bad", because the test looks for that id in the note.
    void refusedRows_data()
    {
        QTest::addColumn<QString>("arrayKey");
        QTest::addColumn<QJsonObject>("row");
        QTest::addColumn<QString>("named"); // what the refusal names

        QTest::newRow("negative price")
            << QStringLiteral("inventory_items") << product(QStringLiteral("bad"), {{QStringLiteral("unit_price"), -5e9}})
            << QStringLiteral("Unit price");
        // 1e308 is still a finite double, so a check for infinity or NaN alone would let it
        // through; the bound has to catch it.
        QTest::newRow("stock beyond the bound")
            << QStringLiteral("inventory_items") << product(QStringLiteral("bad"), {{QStringLiteral("stock_qty"), 1e308}})
            << QStringLiteral("Stock qty");
        // 3 << 20 is 3,145,728 characters. A note that quoted the value would break the 200
        // character limit checked in refusedRows().
        QTest::newRow("three megabytes of name")
            << QStringLiteral("inventory_items")
            << product(QStringLiteral("bad"), {{QStringLiteral("name"), QString(3 << 20, QLatin1Char('n'))}})
            << QStringLiteral("Name");
        QTest::newRow("long barcode")
            << QStringLiteral("inventory_items")
            << product(QStringLiteral("bad"), {{QStringLiteral("barcode"), QString(70000, QLatin1Char('7'))}})
            << QStringLiteral("Barcode");
        // One character over the limit, the smallest length that must be refused.
        QTest::newRow("long category id")
            << QStringLiteral("inventory_items")
            << product(QStringLiteral("bad"), {{QStringLiteral("category_id"), QString(kIdChars + 1, QLatin1Char('c'))}})
            << QStringLiteral("Category id");
        QTest::newRow("staff name")
            << QStringLiteral("staff")
            << QJsonObject{{QStringLiteral("id"), QStringLiteral("bad")},
                           {QStringLiteral("name"), QString(kNameChars + 1, QLatin1Char('s'))}}
            << QStringLiteral("Name");
        // The name is short enough to pass, leaving the salary as the reason for refusal. The
        // empty last column skips the check on the field's label.
        QTest::newRow("salary beyond the bound")
            << QStringLiteral("staff")
            << QJsonObject{{QStringLiteral("id"), QStringLiteral("bad")},
                           {QStringLiteral("name"), QStringLiteral("Wanjiru")},
                           {QStringLiteral("basic_salary"), 1e300}}
            << QString();
    }

    void refusedRows()
    {
        QFETCH(QString, arrayKey);
        QFETCH(QJsonObject, row);
        QFETCH(QString, named);
        // A new vault for each data row, so the counts and lists below see nothing from an earlier
        // row.
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
        QJsonArray rows{row};
        // For a staff row this array stays and the product goes in a second one. For an inventory
        // row the insert below replaces it with good and bad together. Both ways the page holds
        // two rows: one to apply, one to skip.
        QJsonObject reply{{arrayKey, rows}};
        // A sound product beside it on the same page.
        reply.insert(QStringLiteral("inventory_items"),
                     arrayKey == QLatin1String("inventory_items")
                         ? QJsonArray{product(QStringLiteral("good")), row}
                         : QJsonArray{product(QStringLiteral("good"))});
        SyncPullOutcome outcome;
        QString error;
        QVERIFY2(fresh->applyPulledChanges(kTenant, reply, kCursor, &outcome, &error), qPrintable(error));
        QCOMPARE(outcome.applied, 1);
        QCOMPARE(outcome.skipped, 1);
        QVERIFY(outcome.notes.first().contains(QLatin1String(" bad: ")));
        if (!named.isEmpty()) QVERIFY2(outcome.notes.first().contains(named), qPrintable(outcome.notes.first()));
        // The refusal is short: it names the field, it does not carry it.
        QVERIFY(outcome.notes.first().size() < 200);
        const auto items = fresh->listInventoryItems(kTenant, false);
        QCOMPARE(items.size(), size_t(1));
        QCOMPARE(items.front().id, QStringLiteral("good"));
        // Holds for the inventory cases too, since their reply carries no staff at all.
        QVERIFY(fresh->listStaffMembers(kTenant).empty());
        // The cursor is stored although a row was refused: one bad row does not hold back the sync
        // position of the tenant.
        QCOMPARE(fresh->readSecureValue(QStringLiteral("last_sync_at:") + kTenant), kCursor);
    }

    // Texts as long as their field keeps, and notes and pictures of their
    // own size, are written whole.
    void rowsWithinTheirBoundsApply()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
        // Exactly at the limit, the counterpart of the kNameChars + 1 staff name refused above.
        const QString name(kNameChars, QLatin1Char('n'));
        // Far longer than the 70,000 character barcode refused above, so this fails if one text
        // limit is applied to all fields alike.
        const QString image = QStringLiteral("data:image/png;base64,") + QString(200000, QLatin1Char('A'));
        const QJsonObject reply{
            {QStringLiteral("inventory_items"),
             QJsonArray{product(QStringLiteral("p1"), {{QStringLiteral("name"), name},
                                                       {QStringLiteral("image_data"), image},
                                                       {QStringLiteral("unit_price"), kValueBound}})}}};
        SyncPullOutcome outcome;
        QVERIFY(fresh->applyPulledChanges(kTenant, reply, kCursor, &outcome));
        QCOMPARE(outcome.skipped, 0);
        const auto items = fresh->listInventoryItems(kTenant, false);
        QCOMPARE(items.size(), size_t(1));
        QCOMPARE(items.front().name, name);
        QCOMPARE(items.front().image_data, image);
        // The price sent was kValueBound itself, so the bound is inclusive and the value is
        // neither refused nor clamped lower.
        QCOMPARE(items.front().unit_price, kValueBound);
    }
};

// Runs on a QCoreApplication, so no display is needed. The .moc include below is required because
// the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestPullBounds)
#include "tst_pullbounds.moc"
