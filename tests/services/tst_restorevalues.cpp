// A backup row carrying a figure the vault refuses is refused like any other
// write, and the restore then brings back nothing: the good rows before it are
// rolled back with it, and the message names the row and the field.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "records/CashModules.h"
#include "records/Documents.h"
#include "records/Parties.h"
#include "records/Products.h"
#include "services/backup/BackupFormat.h"
#include "services/backup/VaultBackup.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace solvanta;
using solvanta::test::FreshVault;

class TestRestoreValues : public QObject {
    Q_OBJECT

private slots:
    void absurdFiguresRefuseTheWholeRestore_data()
    {
        QTest::addColumn<QByteArray>("extra"); // what the file holds beside a good customer, as JSON
        QTest::addColumn<QString>("error");
        QTest::addRow("a tax rate of 1e6 %")
            << QByteArray("{\"inventory\":[{\"id\":\"p-1\",\"name\":\"Bread\",\"unit_price\":60,\"tax_rate\":1e6}]}")
            << "The product \"Bread\" could not be restored: Bread could not be saved: Tax rate must be between 0 "
               "and 100 %.";
        QTest::addRow("a receipt of -5,000")
            << QByteArray("{\"documents\":[{\"id\":\"d-1\",\"doc_type\":\"receipt\",\"doc_number\":\"RCP-0001\","
                          "\"status\":\"paid\",\"subtotal\":-5000,\"grand_total\":-5000}]}")
            << "The document \"RCP-0001\" could not be restored: The document could not be saved: Subtotal cannot "
               "be negative.";
        QTest::addRow("a total of 1e300")
            << QByteArray("{\"documents\":[{\"id\":\"d-1\",\"doc_type\":\"invoice\",\"doc_number\":\"INV-0001\","
                          "\"status\":\"sent\",\"grand_total\":1e300}]}")
            << "The document \"INV-0001\" could not be restored: The document could not be saved: Grand total is "
               "beyond 999,999,999,999.99.";
        QTest::addRow("a register holding 1e300")
            << QByteArray("{\"fixed_assets_raw\":\"[{\\\"id\\\":\\\"a-1\\\",\\\"name\\\":\\\"Oven\\\",\\\"purchase_cost\\\":1e300}]\"}")
            << "The stored fixed_assets could not be restored: Purchase cost is beyond 999,999,999,999.99.";
    }
    void absurdFiguresRefuseTheWholeRestore()
    {
        QFETCH(QByteArray, extra);
        QFETCH(QString, error);
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        QJsonObject root = QJsonDocument::fromJson(extra).object();
        QVERIFY(!root.isEmpty());
        root.insert(QStringLiteral("customers"),
                    QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("c-1")},
                                           {QStringLiteral("name"), QStringLiteral("Amina Traders")}}});
        const backup::RestoreOutcome outcome = backup::importBackup(
            *fresh, backup::sealDocument(QJsonDocument(root).toJson(QJsonDocument::Compact), QString(), *fresh),
            QString());
        QCOMPARE(outcome.error, error);
        const QString tenant = fresh->currentTenantId();
        QCOMPARE(fresh->listCustomers(tenant).size(), std::size_t(0));
        QCOMPARE(fresh->listInventoryItems(tenant, false).size(), std::size_t(0));
        QCOMPARE(fresh->listDocuments(tenant, QString()).size(), std::size_t(0));
        QCOMPARE(fresh->loadFixedAssets(tenant).size(), std::size_t(0));
    }

    // The same file with sound figures comes back whole.
    void soundFiguresRestore()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        const QByteArray json =
            "{\"customers\":[{\"id\":\"c-1\",\"name\":\"Amina Traders\",\"opening_debt\":2500}],"
            "\"inventory\":[{\"id\":\"p-1\",\"name\":\"Bread\",\"unit_price\":60,\"tax_rate\":16}],"
            "\"documents\":[{\"id\":\"d-1\",\"doc_type\":\"credit_note\",\"doc_number\":\"CN-0001\",\"status\":\"paid\","
            "\"grand_total\":500,\"line_items\":[{\"name\":\"Bread\",\"qty\":-1,\"unit_price\":500}]}],"
            "\"fixed_assets_raw\":\"[{\\\"id\\\":\\\"a-1\\\",\\\"name\\\":\\\"Oven\\\",\\\"purchase_cost\\\":50000}]\"}";
        const backup::RestoreOutcome outcome =
            backup::importBackup(*fresh, backup::sealDocument(json, QString(), *fresh), QString());
        QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
        const QString tenant = fresh->currentTenantId();
        QCOMPARE(fresh->listCustomers(tenant).size(), std::size_t(1));
        QCOMPARE(fresh->listInventoryItems(tenant, false).size(), std::size_t(1));
        QCOMPARE(fresh->listDocuments(tenant, QString()).size(), std::size_t(1));
        QCOMPARE(fresh->loadFixedAssets(tenant).size(), std::size_t(1));
    }
};

QTEST_GUILESS_MAIN(TestRestoreValues)
#include "tst_restorevalues.moc"
