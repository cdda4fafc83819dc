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

// Qt Test runs each slot once for every row its _data partner adds. Each run opens a vault of its
// own, so whatever a list holds at the end was put there by that run.
class TestRestoreValues : public QObject {
    Q_OBJECT

private slots:
    // Every row spoils one kind of record. The expected text is compared as a whole, so rewording
    // a message in the restore or in a record's checks means changing it here too.
    void absurdFiguresRefuseTheWholeRestore_data()
    {
        QTest::addColumn<QByteArray>("extra"); // what the file holds beside a good customer, as JSON
        QTest::addColumn<QString>("error");
        // newRow takes the name literally. The addRow used below reads its name as a printf
        // format, where the % sign would start a conversion.
        QTest::newRow("a tax rate of 1e6 %")
            << QByteArray("{\"inventory\":[{\"id\":\"p-1\",\"name\":\"Bread\",\"unit_price\":60,\"tax_rate\":1e6}]}")
            << "The product \"Bread\" could not be restored: Bread could not be saved: Tax rate must be between 0 "
               "and 100 %.";
        // Subtotal and grand total are both negative here and the message names the subtotal, so
        // this row also fixes which of the two is reported first.
        QTest::addRow("a receipt of -5,000")
            << QByteArray("{\"documents\":[{\"id\":\"d-1\",\"doc_type\":\"receipt\",\"doc_number\":\"RCP-0001\","
                          "\"status\":\"paid\",\"subtotal\":-5000,\"grand_total\":-5000}]}")
            << "The document \"RCP-0001\" could not be restored: The document could not be saved: Subtotal cannot "
               "be negative.";
        // 1e300 is still a finite double, so it parses as ordinary JSON and it takes the limit on
        // the amount to refuse it.
        QTest::addRow("a total of 1e300")
            << QByteArray("{\"documents\":[{\"id\":\"d-1\",\"doc_type\":\"invoice\",\"doc_number\":\"INV-0001\","
                          "\"status\":\"sent\",\"grand_total\":1e300}]}")
            << "The document \"INV-0001\" could not be restored: The document could not be saved: Grand total is "
               "beyond 999,999,999,999.99.";
        // The register is a string that itself holds JSON, hence the double escaping: \\\" in the
        // source is \" in the file and a plain quote once the string is read. The figure comes to
        // light only when that inner text is parsed.
        QTest::addRow("a register holding 1e300")
            << QByteArray("{\"fixed_assets_raw\":\"[{\\\"id\\\":\\\"a-1\\\",\\\"name\\\":\\\"Oven\\\",\\\"purchase_cost\\\":1e300}]\"}")
            << "The stored fixed_assets could not be restored: Purchase cost is beyond 999,999,999,999.99.";
    }
    // Adds a good customer to the row's bad record, seals the two as a backup, imports it and then
    // expects the row's message and an empty vault.
    void absurdFiguresRefuseTheWholeRestore()
    {
        QFETCH(QByteArray, extra);
        QFETCH(QString, error);
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        // A syntax error in a row gives a null document and so an empty object. The check below
        // stops there, before a typo can pass for a refused restore.
        QJsonObject root = QJsonDocument::fromJson(extra).object();
        QVERIFY(!root.isEmpty());
        // The good row is what makes the rollback visible: without it the customer list would be
        // empty whether or not anything was undone.
        root.insert(QStringLiteral("customers"),
                    QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("c-1")},
                                           {QStringLiteral("name"), QStringLiteral("Amina Traders")}}});
        const backup::RestoreOutcome outcome = backup::importBackup(
            *fresh, backup::sealDocument(QJsonDocument(root).toJson(QJsonDocument::Compact), QString(), *fresh),
            QString());
        QCOMPARE(outcome.error, error);
        const QString tenant = fresh->currentTenantId();
        // All four lists are checked for every row, whichever kind was bad, so a leftover of any
        // of these kinds fails the run.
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
        // The figures sit inside the limits that the refused rows break: a tax rate of 16 lies
        // between 0 and 100. The credit note's line has a quantity of -1 beside a positive total
        // of 500, so a check that refused negative quantities would fail here.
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
        // One record of each kind is expected, in the same four lists that must be empty after a
        // refused restore.
        QCOMPARE(fresh->listCustomers(tenant).size(), std::size_t(1));
        QCOMPARE(fresh->listInventoryItems(tenant, false).size(), std::size_t(1));
        QCOMPARE(fresh->listDocuments(tenant, QString()).size(), std::size_t(1));
        QCOMPARE(fresh->loadFixedAssets(tenant).size(), std::size_t(1));
    }

    // A restored document's product lines that carry no cost take what one
    // unit of their product costs as the backup left the products, line by
    // line, however often a product was sold before in the same restore.
    void linesWithoutACostTakeTheirProductsCost_data()
    {
        QTest::addColumn<QString>("line"); // the line sold by the last document, as JSON
        QTest::addColumn<double>("cost");
        // Paint, p-1, has a cost_price of 40, which a line without a variant takes.
        QTest::addRow("the product") << R"({"item_id":"p-1","name":"Paint","qty":2,"unit_price":90})" << 40.0;
        // v-blue has a cost_price of 55, which goes before the product's 40.
        QTest::addRow("a variant of its own cost")
            << R"({"item_id":"p-1","variant_id":"v-blue","name":"Paint Blue","qty":1,"unit_price":95})" << 55.0;
        // v-red has no cost_price, so the line falls back to the product's 40.
        QTest::addRow("a variant without a cost")
            << R"({"item_id":"p-1","variant_id":"v-red","name":"Paint Red","qty":1,"unit_price":95})" << 40.0;
        // p-2 does have a cost_price of 30, but its track_inventory is false, and the line is
        // expected to cost 0 instead of 30.
        QTest::addRow("a service kept out of stock")
            << R"({"item_id":"p-2","name":"Mixing","qty":1,"unit_price":50})" << 0.0;
        // No product p-gone is in the inventory. The line gets 0 and the restore must still
        // succeed.
        QTest::addRow("a product the vault does not hold")
            << R"({"item_id":"p-gone","name":"Old line","qty":1,"unit_price":50})" << 0.0;
        // The line's own 61 stays, although its variant would give 55.
        QTest::addRow("a line with its own cost")
            << R"({"item_id":"p-1","variant_id":"v-blue","name":"Paint Blue","qty":1,"unit_price":95,"unit_cost":61})"
            << 61.0;
    }
    // Restores three receipts: d-1 and d-2 sell the same four lines, d-3 sells the line under
    // test. Costs worked out for the earlier ones must not leak into d-3.
    void linesWithoutACostTakeTheirProductsCost()
    {
        QFETCH(QString, line);
        QFETCH(double, cost);
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        // Every product is sold by the earlier documents first, by another
        // line shape than the last document's.
        const QString earlier =
            R"({"item_id":"p-1","variant_id":"v-blue","name":"Paint Blue","qty":1,"unit_price":95},)"
            R"({"item_id":"p-1","name":"Paint","qty":1,"unit_price":90},)"
            R"({"item_id":"p-2","name":"Mixing","qty":1,"unit_price":50},)"
            R"({"item_id":"p-gone","name":"Old line","qty":1,"unit_price":50})";
        // %1 is the four earlier lines, used twice, and %2 the line under test. The array runs
        // from newest to oldest: d-3 stands first but has the latest created_at, so "earlier" goes
        // by date and not by place in the file.
        const QString json =
            QStringLiteral(
                R"({"inventory":[{"id":"p-1","name":"Paint","unit_price":90,"cost_price":40,"stock_qty":100,)"
                R"("variants":[{"id":"v-blue","name":"Blue","unit_price":95,"cost_price":55},)"
                R"({"id":"v-red","name":"Red","unit_price":95}]},)"
                R"({"id":"p-2","name":"Mixing","unit_price":50,"cost_price":30,"track_inventory":false}],)"
                R"("documents":[)"
                R"({"id":"d-3","doc_type":"receipt","doc_number":"RCP-0003","status":"paid",)"
                R"("created_at":"2026-12-03T10:00:00Z","line_items":[%2]},)"
                R"({"id":"d-2","doc_type":"receipt","doc_number":"RCP-0002","status":"paid",)"
                R"("created_at":"2026-12-02T10:00:00Z","line_items":[%1]},)"
                R"({"id":"d-1","doc_type":"receipt","doc_number":"RCP-0001","status":"paid",)"
                R"("created_at":"2026-12-01T10:00:00Z","line_items":[%1]}]})")
                .arg(earlier, line);
        // Catches a row or placeholder that breaks the JSON before the import can report it as a
        // failed restore.
        QVERIFY(QJsonDocument::fromJson(json.toUtf8()).isObject());
        const backup::RestoreOutcome outcome =
            backup::importBackup(*fresh, backup::sealDocument(json.toUtf8(), QString(), *fresh), QString());
        QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
        const QString tenant = fresh->currentTenantId();
        FinancialDocument last;
        QVERIFY(fresh->findDocument(tenant, QStringLiteral("d-3"), &last));
        QCOMPARE(last.line_items.size(), 1);
        // QCOMPARE allows doubles a tolerance relative to their size, so an expected 0 has to be
        // met exactly.
        QCOMPARE(last.line_items.at(0).unit_cost, cost);
        // And the earlier ones, each line by its own product and variant.
        for (const char *id : {"d-1", "d-2"}) {
            FinancialDocument doc;
            QVERIFY(fresh->findDocument(tenant, QLatin1String(id), &doc));
            QCOMPARE(doc.line_items.size(), 4);
            QCOMPARE(doc.line_items.at(0).unit_cost, 55.0);
            QCOMPARE(doc.line_items.at(1).unit_cost, 40.0);
            QCOMPARE(doc.line_items.at(2).unit_cost, 0.0);
            QCOMPARE(doc.line_items.at(3).unit_cost, 0.0);
        }
    }
};

// No widgets are used, so the guiless main runs this without a display. The moc file is included
// because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestRestoreValues)
#include "tst_restorevalues.moc"
