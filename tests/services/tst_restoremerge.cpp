// A restore merges a backup whole or not at all: into the vault it came from
// (sealed Z reports and numbered documents it already holds count as
// restored), into a fresh vault with every sealed figure as it was, and a Z
// report that differs, or a damaged file, is refused with its reason and
// changes nothing.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "records/Documents.h"
#include "records/Parties.h"
#include "records/Products.h"
#include "records/ZReport.h"
#include "services/backup/BackupFormat.h"
#include "services/backup/VaultBackup.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <functional>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

// Passphrase for the test that carries a backup from one vault to another. The other tests export,
// seal and import with an empty QString.
const QString kPassword = QStringLiteral("shop password");

// A day of a shop: a product, a customer, an invoice and two sealed Z reports.
void seedDay(VaultDatabase &vault)
{
    // The test macros below leave a failing function with a bare return, so this helper has to
    // return void. A failed seed marks the test as failed, but the caller still runs on.
    const QString tenant = vault.currentTenantId();
    QString error;
    InventoryItem item;
    item.id = QStringLiteral("item-1");
    item.tenant_id = tenant;
    item.name = QStringLiteral("Phone X");
    // The damaged-backup test relies on this name and price: its last case expects "Phone X" in
    // the refusal, and each of its cases expects 12500 to be still in place afterwards.
    item.unit_price = 12500;
    item.track_serials = true;
    QVERIFY2(vault.saveInventoryItem(item, false, &error), qPrintable(error));
    // One serial goes in, so the expected count is 1. The orphan serial case later copies this
    // unit out of the export, so the seed must hold at least one.
    QCOMPARE(vault.registerProductSerial(tenant, item.id, QString(), {QStringLiteral("SN-1")}, 12, false), 1);

    Customer customer;
    customer.id = QStringLiteral("cust-1");
    customer.tenant_id = tenant;
    customer.name = QStringLiteral("Amina Otieno");
    QVERIFY2(vault.saveCustomer(customer, false, &error), qPrintable(error));

    FinancialDocument doc;
    doc.id = QStringLiteral("doc-1");
    doc.tenant_id = tenant;
    doc.doc_type = QStringLiteral("invoice");
    doc.doc_number = QStringLiteral("INV-0001");
    doc.status = QStringLiteral("paid");
    doc.grand_total = 1160;
    doc.created_at = QStringLiteral("2026-12-27T09:00:00Z");
    QVERIFY2(vault.saveDocument(doc, false, &error), qPrintable(error));

    // Order matters, because each closure adds to the running grand total: 0 to 1000 for the
    // first, 1000 to 1500 for the second. Number and id are left unset for the vault to fill in,
    // which makes these Z-0001 and Z-0002.
    for (const auto &[end, gross] : {std::pair{"2026-12-26T12:00:00Z", 1000.0}, {"2026-12-27T12:00:00Z", 500.0}}) {
        ZReport z;
        z.period_start = QStringLiteral("2026-12-26T00:00:00Z");
        z.period_end = QLatin1String(end);
        z.closed_by = QStringLiteral("Owner");
        z.gross_sales = gross;
        z.cash_sales = gross;
        z.tx_count = 3;
        QVERIFY2(vault.saveZReport(z, false, &error), qPrintable(error));
    }
}

// The sealed figures of every Z report, in one comparable text.
QString zState(VaultDatabase &vault)
{
    // Reports stay in the order the vault lists them, so a changed order shows up as a difference
    // too. Id and created_at are included so that a report which was recreated or dated anew, with
    // the same figures, does not pass as the sealed one.
    QStringList parts;
    for (const ZReport &z : vault.listZReports(vault.currentTenantId()))
        parts << QStringList{z.id,
                             z.z_number,
                             z.period_end,
                             QString::number(z.gross_sales),
                             QString::number(z.prev_grand_total),
                             QString::number(z.new_grand_total),
                             z.created_at}
                     .join(QLatin1Char('/'));
    return parts.join(QLatin1Char('|'));
}

// The ids are sorted so that the result does not depend on listing order. After seedDay it reads
// "cust-1"; had the row from addNewCustomer been written, it would read "cust-1,cust-new".
QString customers(VaultDatabase &vault)
{
    QStringList ids;
    for (const Customer &c : vault.listCustomers(vault.currentTenantId()))
        ids << c.id;
    ids.sort();
    return ids.join(QLatin1Char(','));
}

// A function that returns a value cannot use QVERIFY2, so a failed export is logged as a warning
// and is left to the caller's checks to catch.
QByteArray exported(VaultDatabase &vault, const QString &passphrase)
{
    QByteArray bytes;
    QString error;
    if (!backup::exportBackup(vault, passphrase, &bytes, &error)) qWarning().noquote() << error;
    return bytes;
}

// Opens with an empty passphrase, so it fits only exports made with one. If opening yields no JSON
// the result is an empty object, in which zIndex finds nothing and returns -1.
QJsonObject rootOf(VaultDatabase &vault, const QByteArray &bytes)
{
    QByteArray json;
    QString error;
    if (!backup::openDocument(bytes, QString(), vault, &json, &error)) qWarning().noquote() << error;
    return QJsonDocument::fromJson(json).object();
}

// Sealing the edited root again gives importBackup a file that opens normally, so a refusal comes
// from the content that was changed and not from a broken seal.
QByteArray resealed(VaultDatabase &vault, const QJsonObject &root)
{
    return backup::sealDocument(QJsonDocument(root).toJson(QJsonDocument::Compact), QString(), vault);
}

// Changes one element of one array of the root.
void editRow(QJsonObject &root, const char *array, int index, const std::function<void(QJsonObject &)> &edit)
{
    // Qt's JSON getters return copies, so the edited row must be put back into the array and the
    // array back into the root; without either step the edit is lost. The index must exist in the
    // array.
    QJsonArray rows = root.value(QLatin1String(array)).toArray();
    QJsonObject row = rows.at(index).toObject();
    edit(row);
    rows[index] = row;
    root.insert(QLatin1String(array), rows);
}

// Looks a report up by its number because the file does not list reports in the order they were
// seeded. Returns -1 when none matches, which callers must check before using it as an index.
int zIndex(const QJsonObject &root, const QString &number)
{
    const QJsonArray rows = root.value(QStringLiteral("z_reports")).toArray();
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i).toObject().value(QStringLiteral("z_number")).toString() == number) return i;
    return -1;
}

// A customer the backup holds and the vault does not: present afterwards
// only when the restore wrote anything.
void addNewCustomer(QJsonObject &root)
{
    QJsonArray rows = root.value(QStringLiteral("customers")).toArray();
    rows.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("cust-new")},
                            {QStringLiteral("name"), QStringLiteral("Baraka Mwangi")}});
    root.insert(QStringLiteral("customers"), rows);
}

} // namespace

// Each test opens its own vault and seeds it, so no state passes between them. The two refusal
// tests share one path: export, open to JSON, add a new customer, spoil one thing, seal again and
// import. They then expect -1, the exact message and an unchanged vault.
class TestRestoreMerge : public QObject {
    Q_OBJECT

private slots:
    void restoresIntoTheVaultItCameFrom()
    {
        FreshVault<VaultDatabase> shop;
        QVERIFY2(shop.open().isEmpty(), qPrintable(shop.lastError));
        seedDay(*shop);
        const QString zBefore = zState(*shop);
        const QByteArray bytes = exported(*shop, QString());
        QVERIFY(!bytes.isEmpty());

        const backup::RestoreOutcome outcome = backup::importBackup(*shop, bytes, QString());
        // A refusal gives -1, so a count above zero means the merge went through. The exact number
        // is not fixed here, only compared with the second import below.
        QVERIFY2(outcome.restored > 0, qPrintable(outcome.error));
        QCOMPARE(zState(*shop), zBefore);
        QCOMPARE(customers(*shop), QStringLiteral("cust-1"));
        FinancialDocument doc;
        QVERIFY(shop->findDocument(shop->currentTenantId(), QStringLiteral("doc-1"), &doc));
        QCOMPARE(doc.doc_number, QStringLiteral("INV-0001"));

        // Everything the file holds was restored or was already here: the
        // same count again.
        QCOMPARE(backup::importBackup(*shop, bytes, QString()).restored, outcome.restored);
    }

    void sealedFiguresComeBackAsSealed()
    {
        FreshVault<VaultDatabase> shop;
        QVERIFY2(shop.open().isEmpty(), qPrintable(shop.lastError));
        seedDay(*shop);
        const QString zBefore = zState(*shop);
        const QByteArray bytes = exported(*shop, kPassword);

        FreshVault<VaultDatabase> laptop;
        QVERIFY2(laptop.open().isEmpty(), qPrintable(laptop.lastError));
        const backup::RestoreOutcome first = backup::importBackup(*laptop, bytes, kPassword);
        QVERIFY2(first.restored > 0, qPrintable(first.error));
        // The file lists the newest report first; its grand totalizer is
        // still the one it was sealed with.
        QCOMPARE(zState(*laptop), zBefore);
        const backup::RestoreOutcome again = backup::importBackup(*laptop, bytes, kPassword);
        QCOMPARE(again.restored, first.restored);
        QCOMPARE(zState(*laptop), zBefore);

        // The next closure continues the chain the backup brought.
        ZReport next;
        // Only the gross is set; saveZReport writes the number and the previous total back into
        // the object. That total is 1000 + 500 = 1500, without this closure's own 250.
        next.gross_sales = 250;
        QString error;
        QVERIFY2(laptop->saveZReport(next, false, &error), qPrintable(error));
        QCOMPARE(next.z_number, QStringLiteral("Z-0003"));
        QCOMPARE(next.prev_grand_total, 1500.0);
    }

    void aDifferentZReportIsRefusedByName_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addRow("a figure changed") << QStringLiteral("figure");
        QTest::addRow("another report under the number") << QStringLiteral("id");
    }

    void aDifferentZReportIsRefusedByName()
    {
        QFETCH(QString, change);
        FreshVault<VaultDatabase> shop;
        QVERIFY2(shop.open().isEmpty(), qPrintable(shop.lastError));
        seedDay(*shop);
        const QString zBefore = zState(*shop);
        QJsonObject root = rootOf(*shop, exported(*shop, QString()));
        const int at = zIndex(root, QStringLiteral("Z-0002"));
        QVERIFY(at >= 0);
        editRow(root, "z_reports", at, [&](QJsonObject &z) {
            // In the "id" case both the id and the gross differ, in the "figure" case only the
            // gross, 700 against the sealed 500. Both must give the same message, whose date is
            // the day of the report's period_end.
            if (change == QLatin1String("id")) z.insert(QStringLiteral("id"), QStringLiteral("z-elsewhere"));
            z.insert(QStringLiteral("gross_sales"), 700.0);
        });
        addNewCustomer(root);

        const backup::RestoreOutcome outcome = backup::importBackup(*shop, resealed(*shop, root), QString());
        QCOMPARE(outcome.restored, -1);
        QCOMPARE(outcome.error, QStringLiteral("Z-0002 of 27 Dec 2026 differs from the one in this vault."));
        QCOMPARE(zState(*shop), zBefore);
        QCOMPARE(customers(*shop), QStringLiteral("cust-1"));
    }

    void aDamagedBackupIsRefusedWhole_data()
    {
        // The damage text selects a branch in the test below, so a new row here needs a matching
        // branch there; otherwise the file goes in with nothing but the extra customer added.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        const QString damaged = QStringLiteral("The backup is damaged: %1. Nothing was restored.");
        QTest::addRow("a table that is not a list")
            << QStringLiteral("documents object") << damaged.arg(QStringLiteral("its \"documents\" is not a list of rows"));
        QTest::addRow("a table that is text")
            << QStringLiteral("inventory text") << damaged.arg(QStringLiteral("its \"inventory\" is not a list of rows"));
        QTest::addRow("a row that is not a record")
            << QStringLiteral("customer number") << damaged.arg(QStringLiteral("row 2 of its \"customers\" is not a record"));
        QTest::addRow("a collection that is not text")
            << QStringLiteral("collection array")
            << damaged.arg(QStringLiteral("its \"layaway_plans_raw\" is not stored text"));
        QTest::addRow("a serial unit of a product not in the file")
            << QStringLiteral("orphan serial")
            << QStringLiteral("The serial unit \"SN-9\" is of a product the backup does not hold, so nothing was "
                              "restored.");
        QTest::addRow("a figure the vault refuses")
            << QStringLiteral("negative price")
            << QStringLiteral("The product \"Phone X\" could not be restored: Phone X could not be saved: Unit price "
                              "cannot be negative.");
    }

    void aDamagedBackupIsRefusedWhole()
    {
        QFETCH(QString, damage);
        QFETCH(QString, message);
        FreshVault<VaultDatabase> shop;
        QVERIFY2(shop.open().isEmpty(), qPrintable(shop.lastError));
        seedDay(*shop);
        QJsonObject root = rootOf(*shop, exported(*shop, QString()));
        addNewCustomer(root);
        if (damage == QLatin1String("documents object")) {
            // An object keyed "0" resembles a list but is not one, and must be refused.
            root.insert(QStringLiteral("documents"), QJsonObject{{QStringLiteral("0"), QJsonObject()}});
        } else if (damage == QLatin1String("inventory text")) {
            // The text would parse as an empty array, yet it is still a string where a list of
            // rows belongs. The collection case further down is the reverse: an array where stored
            // text is expected.
            root.insert(QStringLiteral("inventory"), QStringLiteral("[]"));
        } else if (damage == QLatin1String("customer number")) {
            QJsonArray rows = root.value(QStringLiteral("customers")).toArray();
            // The list becomes cust-1, 42, cust-new. The message counts rows from 1, so index 1 is
            // reported as row 2.
            rows.insert(1, 42);
            root.insert(QStringLiteral("customers"), rows);
        } else if (damage == QLatin1String("collection array")) {
            root.insert(QStringLiteral("layaway_plans_raw"), QJsonArray{QStringLiteral("lay-1")});
        } else if (damage == QLatin1String("orphan serial")) {
            QJsonArray units = root.value(QStringLiteral("serial_units")).toArray();
            QJsonObject unit = units.at(0).toObject();
            // The copy gets its own id and serial number, and the original unit stays in the list,
            // so the missing product is what sets this row apart.
            unit.insert(QStringLiteral("id"), QStringLiteral("unit-9"));
            unit.insert(QStringLiteral("item_id"), QStringLiteral("item-gone"));
            unit.insert(QStringLiteral("serial_number"), QStringLiteral("SN-9"));
            units.append(unit);
            root.insert(QStringLiteral("serial_units"), units);
        } else if (damage == QLatin1String("negative price")) {
            editRow(root, "inventory", 0, [](QJsonObject &item) { item.insert(QStringLiteral("unit_price"), -5.0); });
        }
        const backup::RestoreOutcome outcome = backup::importBackup(*shop, resealed(*shop, root), QString());
        QCOMPARE(outcome.restored, -1);
        QCOMPARE(outcome.error, message);
        QCOMPARE(customers(*shop), QStringLiteral("cust-1"));
        // The price matters most in the negative price case, where the file holds -5 for this same
        // product.
        QCOMPARE(shop->listInventoryItems(shop->currentTenantId(), false).front().unit_price, 12500.0);
    }
};

// The tests need no window system, so this main runs them on a QCoreApplication. The moc include
// after it is required because the Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(TestRestoreMerge)
#include "tst_restoremerge.moc"
