// A restore reads its backup as a stream, table by table and the documents a
// batch at a time: a business many batches long comes back row for row as
// it was, and a file cut short, or with a bad row far into its documents,
// restores nothing at all.
#include "FreshVault.h"
#include "NumberedSeries.h"

#include "data/VaultDatabase.h"
#include "records/CatalogueRecords.h"
#include "records/Documents.h"
#include "records/Parties.h"
#include "records/Products.h"
#include "services/backup/BackupFormat.h"
#include "services/backup/VaultBackup.h"
#include "vault/BusinessScope.h"
#include "vault/ChangeStamps.h"
#include "vault/LogFolder.h"
#include "vault/RunningTotals.h"
#include "vault/SqlHelpers.h"
#include "vault/WriteConnection.h"
#include "vault/WriteScope.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <thread>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

constexpr int kProducts = 120;
constexpr int kCustomers = 60;
// Several of the restore's batches of documents, and a text that inflates
// over many pieces.
constexpr int kDocuments = 1500;

// A shop of every kind of row the stream carries: products that keep stock
// (and some variants), customers, suppliers, receipts, issued invoices that
// took their goods off the shelf, purchase orders, and a stored list.
void seedBusiness(VaultDatabase &vault)
{
    const QString tenant = vault.currentTenantId();
    QString error;
    for (int c = 0; c < 3; ++c) {
        InventoryCategory category;
        category.id = QStringLiteral("cat-%1").arg(c);
        category.tenant_id = tenant;
        category.name = QStringLiteral("Shelf %1").arg(c);
        QVERIFY(vault.saveInventoryCategory(category, false));
    }
    for (int p = 0; p < kProducts; ++p) {
        InventoryItem item;
        item.id = QStringLiteral("item-%1").arg(p);
        item.tenant_id = tenant;
        item.category_id = QStringLiteral("cat-%1").arg(p % 3);
        item.name = QStringLiteral("Product %1").arg(p);
        item.unit_price = 100 + p;
        item.cost_price = 60 + p;
        item.stock_qty = 500;
        item.track_inventory = true;
        if (p % 10 == 0) {
            ProductVariant variant;
            variant.id = QStringLiteral("v-%1").arg(p);
            variant.name = QStringLiteral("Large");
            variant.unit_price = 150 + p;
            variant.stock_qty = 40;
            item.variants.append(variant);
        }
        QVERIFY2(vault.saveInventoryItem(item, false, &error), qPrintable(error));
    }
    for (int c = 0; c < kCustomers; ++c) {
        Customer customer;
        customer.id = QStringLiteral("cust-%1").arg(c);
        customer.tenant_id = tenant;
        customer.name = QStringLiteral("Customer %1").arg(c);
        customer.phone = QStringLiteral("07%1").arg(c, 8, 10, QLatin1Char('0'));
        QVERIFY2(vault.saveCustomer(customer, false, &error), qPrintable(error));
    }
    for (int s = 0; s < 4; ++s) {
        Vendor vendor;
        vendor.id = QStringLiteral("vendor-%1").arg(s);
        vendor.name = QStringLiteral("Supplier %1").arg(s);
        QVERIFY2(vault.saveVendor(vendor, false, &error), qPrintable(error));
    }
    const QString notes = QString(700, QLatin1Char('n'));
    for (int i = 0; i < kDocuments; ++i) {
        FinancialDocument doc;
        doc.id = QStringLiteral("doc-%1").arg(i);
        doc.tenant_id = tenant;
        const bool invoice = i % 5 == 0;
        const bool order = i % 97 == 3;
        doc.doc_type = order ? QStringLiteral("purchase_order")
                             : invoice ? QStringLiteral("invoice") : QStringLiteral("receipt");
        doc.status = invoice ? QStringLiteral("sent") : QStringLiteral("paid");
        doc.doc_number = QStringLiteral("D-%1").arg(i + 1, 5, 10, QLatin1Char('0'));
        doc.customer_name = order ? QStringLiteral("Supplier %1").arg(i % 4) : QStringLiteral("Customer %1").arg(i % kCustomers);
        doc.created_at = QDateTime(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC).addSecs(qint64(i) * 3607).toString(Qt::ISODate);
        doc.notes = notes + QString::number(i);
        for (int k = 0; k < 2; ++k) {
            DocumentLineItem line;
            const int p = (i * 7 + k * 13) % kProducts;
            line.item_id = QStringLiteral("item-%1").arg(p);
            if (p % 10 == 0) line.variant_id = QStringLiteral("v-%1").arg(p); // sold as its one variant
            line.name = QStringLiteral("Product %1").arg(p);
            line.qty = 1 + (i + k) % 3;
            line.unit_price = 100 + p;
            line.tax_rate = 16;
            doc.line_items.append(line);
            doc.subtotal += line.qty * line.unit_price;
        }
        doc.tax_total = doc.subtotal * 0.16;
        doc.grand_total = doc.subtotal + doc.tax_total;
        doc.metadata = QStringLiteral("{\"customer_id\":\"cust-%1\"}").arg(i % kCustomers);
        QVERIFY2(vault.saveDocument(doc, false, &error), qPrintable(error));
    }
    QVERIFY(vault.writeSecureValue(QStringLiteral("layaway_plans_") + tenant,
                                   QStringLiteral("[{\"id\":\"lay-1\",\"note\":\"kept as text\"}]")));
}

// A record as the vault lists it, without what a restore rightly changes:
// the business it is filed under and the moment it was written.
template <class T> QString rowText(const T &row)
{
    QJsonObject object = T::toJson(row);
    for (const char *key : {"tenant_id", "updated_at", "is_synced"})
        object.remove(QLatin1String(key));
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

template <class T> QStringList sortedRows(const std::vector<T> &rows)
{
    QStringList texts;
    for (const T &row : rows)
        texts << rowText(row);
    std::sort(texts.begin(), texts.end());
    return texts;
}

// Every row of one table of the signed-in business, in one comparable list.
QStringList tableRows(VaultDatabase &vault, const QString &table)
{
    const QString tenant = vault.currentTenantId();
    if (table == QLatin1String("categories")) return sortedRows(vault.listInventoryCategories(tenant));
    if (table == QLatin1String("inventory")) return sortedRows(vault.listInventoryItems(tenant, false));
    if (table == QLatin1String("customers")) return sortedRows(vault.listCustomers(tenant));
    if (table == QLatin1String("vendors")) return sortedRows(vault.listVendors(tenant));
    if (table == QLatin1String("documents")) return sortedRows(vault.listDocuments(tenant, QString()));
    if (table == QLatin1String("stored list"))
        return {vault.readSecureValue(QStringLiteral("layaway_plans_") + tenant)};
    return {};
}

const QStringList kTables{QStringLiteral("categories"), QStringLiteral("inventory"), QStringLiteral("customers"),
                          QStringLiteral("vendors"),    QStringLiteral("documents"), QStringLiteral("stored list")};

// What a restore could change, every table at once.
QString everything(VaultDatabase &vault)
{
    QStringList parts;
    for (const QString &table : kTables)
        parts << table + QLatin1Char(':') + tableRows(vault, table).join(QLatin1Char('\n'));
    return parts.join(QLatin1Char('\n'));
}

// A small business of its own, for the refusals to leave as it is.
void seedBystander(VaultDatabase &vault)
{
    InventoryItem item;
    item.id = QStringLiteral("item-0");
    item.tenant_id = vault.currentTenantId();
    item.name = QStringLiteral("Kept as it is");
    item.stock_qty = 3;
    QVERIFY(vault.saveInventoryItem(item, false));
}

// The running totals the documents keep beside them.
const char *const kTotals[] = {"document_totals", "taxed_document_totals", "sales_quarters"};

// A totals table's rows of one business, every column but the business's.
// Read from the file by a connection of its own: another business's rows are
// not the vault's to read.
QStringList totalsRows(VaultDatabase &vault, const char *table, const QString &tenant)
{
    sqlite3 *db = nullptr;
    QStringList rows;
    if (sqlite3_open_v2(vault.databasePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        SqlStatement q(db, QStringLiteral("SELECT * FROM %1 WHERE tenant_id = ?;").arg(QLatin1String(table)));
        q.bind(1, tenant);
        while (q.next()) {
            QStringList columns;
            for (int c = 1; c < sqlite3_column_count(q.handle()); ++c)
                columns << q.text(c);
            rows << columns.join(QLatin1Char('|'));
        }
    }
    sqlite3_close(db);
    rows.sort();
    return rows;
}

// Every running total of one business, table by table.
QStringList everyTotal(VaultDatabase &vault, const QString &tenant)
{
    QStringList all;
    for (const char *table : kTotals)
        all << QLatin1String(table) + QLatin1Char(':') << totalsRows(vault, table, tenant);
    return all;
}

// What the vault file makes of one type ('trigger', 'index'), each as made;
// with `table`, only what is made on that table.
QStringList madeInFile(VaultDatabase &vault, const char *type, const char *table = "")
{
    SqlStatement q(vault.connection(), "SELECT name || ': ' || ifnull(sql, '') FROM sqlite_master WHERE type = ?1 "
                                       "AND (?2 = '' OR tbl_name = ?2) ORDER BY 1;");
    q.bind(1, QString::fromLatin1(type)).bind(2, QString::fromLatin1(table));
    QStringList all;
    while (q.next())
        all << q.text(0);
    return all;
}

// The vault file's triggers, each as made.
QStringList triggers(VaultDatabase &vault)
{
    return madeInFile(vault, "trigger");
}

// SQLite's own check of the file: every index holds exactly its table's rows.
QString integrity(VaultDatabase &vault)
{
    SqlStatement q(vault.connection(), "PRAGMA integrity_check;");
    QStringList found;
    while (q.next())
        found << q.text(0);
    return found.join(QLatin1Char('\n'));
}

// A sale as the till writes one, taxed and stamped in the program's own form.
FinancialDocument laterSale(const QString &tenant)
{
    FinancialDocument doc;
    doc.id = QStringLiteral("doc-after");
    doc.tenant_id = tenant;
    doc.doc_type = QStringLiteral("receipt");
    doc.status = QStringLiteral("paid");
    doc.doc_number = QStringLiteral("D-90000");
    doc.created_at = QStringLiteral("2027-01-02T10:20:00Z");
    DocumentLineItem line;
    line.item_id = QStringLiteral("item-1");
    line.name = QStringLiteral("Product 1");
    line.qty = 2;
    line.unit_price = 101;
    line.tax_rate = 16;
    doc.line_items.append(line);
    doc.subtotal = 202;
    doc.tax_total = 32.32;
    doc.grand_total = 234.32;
    return doc;
}

// A document as the vault stores it, without the moment it was written:
// every column by name (the sealed ones opened), its payment references
// and the newest outbox row queued for it (its payload opened).
QStringList storedDocument(VaultDatabase &vault, const QString &id)
{
    QStringList stored;
    SqlStatement row(vault.connection(), "SELECT * FROM documents WHERE id = ?;");
    row.bind(1, id);
    if (!row.next()) return stored;
    for (int c = 0; c < sqlite3_column_count(row.handle()); ++c) {
        const QString name = QString::fromUtf8(sqlite3_column_name(row.handle(), c));
        // When it was written, not what: the moment and the change stamp.
        if (name == QLatin1String("updated_at") || name == QLatin1String("change_stamp")) continue;
        QString value = row.text(c);
        if (name.endsWith(QLatin1String("_enc"))) {
            bool opened = false;
            value = vault.decryptField(value, QStringLiteral("doc:") + id, &opened);
            if (!opened) value = QStringLiteral("(not opened)");
        }
        stored << name + QLatin1Char('=') + value;
    }
    SqlStatement refs(vault.connection(),
                      "SELECT tenant_id, ref_digest FROM document_payment_refs WHERE doc_id = ? ORDER BY 2;");
    refs.bind(1, id);
    while (refs.next())
        stored << QStringLiteral("reference=") + refs.text(0) + QLatin1Char('|') + refs.text(1);
    SqlStatement outbox(vault.connection(), "SELECT tenant_id, entity_type, local_uuid, operation, payload_enc "
                                            "FROM sync_outbox WHERE entity_id = ? ORDER BY rowid DESC LIMIT 1;");
    outbox.bind(1, id);
    if (outbox.next()) {
        bool opened = false;
        const QString payload = vault.decryptField(outbox.text(4), QStringLiteral("outbox:") + outbox.text(2), &opened);
        stored << QStringLiteral("outbox=") + outbox.text(0) + QLatin1Char('|') + outbox.text(1) + QLatin1Char('|') +
                      outbox.text(2) + QLatin1Char('|') + outbox.text(3) + QLatin1Char('|') +
                      (opened ? payload : QStringLiteral("(not opened)"));
    }
    return stored;
}

// A backup of `source` restored into `target` as a backup of another vault:
// exported, opened and sealed again for the target.
backup::RestoreOutcome restoredFrom(VaultDatabase &source, VaultDatabase &target)
{
    QByteArray bytes, json;
    backup::RestoreOutcome refused;
    if (!backup::exportBackup(source, QString(), &bytes, &refused.error) ||
        !backup::openDocument(bytes, QString(), source, &json, &refused.error))
        return refused;
    return backup::importBackup(target, backup::sealDocument(json, QString(), target), QString());
}

} // namespace

class TestRestoreStream : public QObject {
    Q_OBJECT

    std::unique_ptr<FreshVault<VaultDatabase>> m_source;
    std::unique_ptr<FreshVault<VaultDatabase>> m_restored;
    QByteArray m_json; // the document as the export wrote it
    backup::RestoreOutcome m_outcome;

    // The document sealed for `vault`, with its documents changed by `edit`.
    // `text`, when given, then changes the document's text as written.
    QByteArray edited(VaultDatabase &vault, const std::function<void(QJsonArray &)> &edit,
                      const std::function<void(QByteArray &)> &text = {})
    {
        return editedList(vault, QStringLiteral("documents"), edit, text);
    }
    // The same with the list `key` changed.
    QByteArray editedList(VaultDatabase &vault, const QString &key, const std::function<void(QJsonArray &)> &edit,
                          const std::function<void(QByteArray &)> &text = {})
    {
        QJsonObject root = QJsonDocument::fromJson(m_json).object();
        QJsonArray rows = root.value(key).toArray();
        edit(rows);
        root.insert(key, rows);
        QByteArray written = QJsonDocument(root).toJson(QJsonDocument::Compact);
        if (text) text(written);
        return backup::sealDocument(written, QString(), vault);
    }

    // The document sealed for `vault`; when `refused`, with a last document
    // the vault refuses.
    QByteArray lastRowRefused(VaultDatabase &vault, bool refused)
    {
        return edited(vault, [&](QJsonArray &documents) {
            if (!refused) return;
            QJsonObject doc = documents.at(kDocuments - 1).toObject();
            doc.insert(QStringLiteral("grand_total"), -5);
            documents.replace(kDocuments - 1, doc);
        });
    }


    // The cases of a restore that goes in whole and of one refused on its
    // last row (lastRowRefused()).
    static void wholeOrRefused()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("restored whole") << false;
        QTest::newRow("refused on the last row") << true;
    }

private slots:
    void initTestCase()
    {
        m_source = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY2((*m_source).open().isEmpty(), qPrintable(m_source->lastError));
        seedBusiness(**m_source);
        QByteArray bytes;
        QString error;
        QVERIFY2(backup::exportBackup(**m_source, QString(), &bytes, &error), qPrintable(error));
        QVERIFY2(backup::openDocument(bytes, QString(), **m_source, &m_json, &error), qPrintable(error));
        // Into another vault, through the file as a user restores one.
        m_restored = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY2((*m_restored).open().isEmpty(), qPrintable(m_restored->lastError));
        const QByteArray sealed = backup::sealDocument(m_json, QStringLiteral("stream"), **m_restored);
        m_outcome = backup::importBackup(**m_restored, sealed, QStringLiteral("stream"));
        QVERIFY2(m_outcome.restored >= 0, qPrintable(m_outcome.error));
    }

    void everyTableComesBackRowForRow_data()
    {
        QTest::addColumn<QString>("table");
        for (const QString &table : kTables)
            QTest::newRow(qPrintable(table)) << table;
    }

    void everyTableComesBackRowForRow()
    {
        QFETCH(QString, table);
        const QStringList theirs = tableRows(**m_source, table);
        QVERIFY(!theirs.isEmpty());
        QCOMPARE(tableRows(**m_restored, table), theirs);
    }

    void aBackupCutShortRestoresNothing_data()
    {
        QTest::addColumn<QByteArray>("marker");
        QTest::addColumn<double>("into");
        // Where the text ends: a fraction of the way into the member that
        // follows the marker (the documents come before the products in the
        // file's order, and the stored lists among them).
        QTest::newRow("in the first document") << QByteArray("\"documents\":[") << 0.0001;
        QTest::newRow("halfway through the documents") << QByteArray("\"documents\":[") << 0.5;
        QTest::newRow("in the last document") << QByteArray("\"documents\":[") << 0.9999;
        QTest::newRow("in the products") << QByteArray("\"inventory\":[") << 0.3;
        QTest::newRow("in a stored list") << QByteArray("\"layaway_plans_raw\":\"") << 0.5;
        QTest::newRow("before the last brace") << QByteArray() << 1.0;
    }

    void aBackupCutShortRestoresNothing()
    {
        QFETCH(QByteArray, marker);
        QFETCH(double, into);
        qsizetype cut = m_json.size() - 1;
        if (!marker.isEmpty()) {
            const qsizetype from = m_json.indexOf(marker);
            QVERIFY(from > 0);
            // Where the member ends: an array is written as the compact
            // writer writes it; a stored list ends at its closing quote.
            qsizetype length = 0;
            if (marker.endsWith('[')) {
                const QJsonObject root = QJsonDocument::fromJson(m_json).object();
                const QString key = QString::fromLatin1(marker.mid(1, marker.indexOf('"', 1) - 1));
                length = QJsonDocument(root.value(key).toArray()).toJson(QJsonDocument::Compact).size() - 1;
            } else {
                length = m_json.indexOf("\",\"", from + marker.size()) - from - marker.size();
            }
            QVERIFY(length > 2);
            cut = from + marker.size() + qsizetype(double(length - 1) * into);
        }
        FreshVault<VaultDatabase> target;
        QVERIFY2(target.open().isEmpty(), qPrintable(target.lastError));
        seedBystander(*target);
        const QString before = everything(*target);
        const backup::RestoreOutcome outcome =
            backup::importBackup(*target, backup::sealDocument(m_json.left(cut), QString(), *target), QString());
        QCOMPARE(outcome.restored, -1);
        QCOMPARE(outcome.error, QString::fromLatin1(backup::kNotABusinessDocument));
        QCOMPARE(everything(*target), before);
    }

    void aBadRowFarIntoTheDocumentsRestoresNothing_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        const QString damaged =
            QStringLiteral("The backup is damaged: row %1 of its \"documents\" is not a record. Nothing was restored.");
        QTest::newRow("not a record, late") << kDocuments - 10 << QStringLiteral("number")
                                            << damaged.arg(kDocuments - 10 + 1);
        // A record whose text only reading it whole finds wrong (a number
        // with two points), early, late and last.
        QTest::newRow("not JSON inside a record, first") << 0 << QStringLiteral("two points") << damaged.arg(1);
        QTest::newRow("not JSON inside a record, late")
            << kDocuments - 10 << QStringLiteral("two points") << damaged.arg(kDocuments - 10 + 1);
        QTest::newRow("not JSON inside a record, the very last")
            << kDocuments - 1 << QStringLiteral("two points") << damaged.arg(kDocuments);
        QTest::newRow("refused by the vault, late")
            << kDocuments - 10 << QStringLiteral("negative") << QStringLiteral("could not be restored");
        QTest::newRow("refused by the vault, the very last") << kDocuments - 1 << QStringLiteral("negative")
                                                            << QStringLiteral("could not be restored");
        // The number's own UNIQUE index refuses it at its row, as a save does
        // (the number is the file's first document's: "%1" below).
        const QString twice =
            QStringLiteral("The document \"%1\" could not be restored: Document number %1 is already used by "
                           "another document.");
        QTest::newRow("a number used twice, late") << kDocuments - 10 << QStringLiteral("number twice") << twice;
        QTest::newRow("a number used twice, the very last") << kDocuments - 1 << QStringLiteral("number twice") << twice;
    }

    void aBadRowFarIntoTheDocumentsRestoresNothing()
    {
        QFETCH(int, row);
        QFETCH(QString, change);
        QFETCH(QString, message);
        FreshVault<VaultDatabase> target;
        QVERIFY2(target.open().isEmpty(), qPrintable(target.lastError));
        seedBystander(*target);
        const QString before = everything(*target);
        const QStringList indexesBefore = madeInFile(*target, "index");
        const QByteArray twoPoints = "\"grand_total\":\"two points\"";
        const QByteArray bytes = edited(
            *target,
            [&](QJsonArray &documents) {
                if (change == QLatin1String("number")) {
                    documents.replace(row, 7);
                    return;
                }
                QJsonObject doc = documents.at(row).toObject();
                if (change == QLatin1String("two points"))
                    doc.insert(QStringLiteral("grand_total"), change);
                else if (change == QLatin1String("number twice")) {
                    const QString taken = documents.at(0).toObject().value(QStringLiteral("doc_number")).toString();
                    QVERIFY(!taken.isEmpty());
                    doc.insert(QStringLiteral("doc_number"), taken);
                    message = message.arg(taken);
                } else
                    doc.insert(QStringLiteral("grand_total"), -5);
                documents.replace(row, doc);
            },
            [&](QByteArray &text) {
                if (change != QLatin1String("two points")) return;
                QCOMPARE(text.count(twoPoints), 1);
                text.replace(twoPoints, "\"grand_total\":1.2.3");
            });
        const backup::RestoreOutcome outcome = backup::importBackup(*target, bytes, QString());
        QCOMPARE(outcome.restored, -1);
        QVERIFY2(outcome.error.contains(message), qPrintable(outcome.error));
        QCOMPARE(everything(*target), before);
        // Every index is as it was made, holding exactly its table's rows.
        QCOMPARE(madeInFile(*target, "index"), indexesBefore);
        QCOMPARE(integrity(*target), QStringLiteral("ok"));
    }

    void aBadRowInAListKeptAsTextRestoresNothing_data()
    {
        // The products and the customers are kept as text when the file is
        // opened, and read again row by row beside the writing as they are
        // written, several batches of them.
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        const QString damaged =
            QStringLiteral("The backup is damaged: row %1 of its \"%2\" is not a record. Nothing was restored.");
        const QString inventory = QStringLiteral("inventory");
        const QString customers = QStringLiteral("customers");
        QTest::newRow("a product not a record, the very last")
            << inventory << kProducts - 1 << QStringLiteral("number") << damaged.arg(kProducts).arg(inventory);
        QTest::newRow("not JSON inside a product, first")
            << inventory << 0 << QStringLiteral("two points") << damaged.arg(1).arg(inventory);
        QTest::newRow("not JSON inside a product, in the second batch")
            << inventory << 70 << QStringLiteral("two points") << damaged.arg(71).arg(inventory);
        QTest::newRow("a product refused by the vault, late")
            << inventory << kProducts - 9 << QStringLiteral("refused") << QStringLiteral("could not be restored");
        QTest::newRow("a customer not a record, late")
            << customers << kCustomers - 5 << QStringLiteral("number") << damaged.arg(kCustomers - 4).arg(customers);
        QTest::newRow("not JSON inside a customer, the very last")
            << customers << kCustomers - 1 << QStringLiteral("two points") << damaged.arg(kCustomers).arg(customers);
    }

    void aBadRowInAListKeptAsTextRestoresNothing()
    {
        QFETCH(QString, list);
        QFETCH(int, row);
        QFETCH(QString, change);
        QFETCH(QString, message);
        FreshVault<VaultDatabase> target;
        QVERIFY2(target.open().isEmpty(), qPrintable(target.lastError));
        seedBystander(*target);
        const QString before = everything(*target);
        const QByteArray twoPoints = "\"probe\":\"two points\"";
        const QByteArray bytes = editedList(
            *target, list,
            [&](QJsonArray &rows) {
                QVERIFY(row < rows.size());
                if (change == QLatin1String("number")) {
                    rows.replace(row, 7);
                    return;
                }
                QJsonObject object = rows.at(row).toObject();
                if (change == QLatin1String("two points"))
                    object.insert(QStringLiteral("probe"), change);
                else
                    object.insert(QStringLiteral("unit_price"), -5);
                rows.replace(row, object);
            },
            [&](QByteArray &text) {
                if (change != QLatin1String("two points")) return;
                QCOMPARE(text.count(twoPoints), 1);
                text.replace(twoPoints, "\"probe\":1.2.3");
            });
        const backup::RestoreOutcome outcome = backup::importBackup(*target, bytes, QString());
        QCOMPARE(outcome.restored, -1);
        QVERIFY2(outcome.error.contains(message), qPrintable(outcome.error));
        QCOMPARE(everything(*target), before);
        QCOMPARE(integrity(*target), QStringLiteral("ok"));
    }

    void anOpenedBackupRestoresAsTheWholeDocumentDoes_data()
    {
        QTest::addColumn<bool>("laidOut");
        QTest::newRow("compact text") << false;
        // Runs of blanks and numbers that cross the pieces the text is
        // inflated in.
        QTest::newRow("text laid out with blanks") << true;
    }

    void anOpenedBackupRestoresAsTheWholeDocumentDoes()
    {
        // The page's way (opened beside the till, then applied) and the
        // parsed document give the same business.
        QFETCH(bool, laidOut);
        const QByteArray json =
            laidOut ? QJsonDocument::fromJson(m_json).toJson(QJsonDocument::Indented) : m_json;
        QVERIFY(json.size() > 4 * 256 * 1024);
        FreshVault<VaultDatabase> parsed;
        QVERIFY2(parsed.open().isEmpty(), qPrintable(parsed.lastError));
        FreshVault<VaultDatabase> streamed;
        QVERIFY2(streamed.open().isEmpty(), qPrintable(streamed.lastError));
        QString error;
        QJsonObject root;
        QVERIFY2(backup::openBackup(*parsed, backup::sealDocument(json, QString(), *parsed), QString(), &root, &error),
                 qPrintable(error));
        backup::OpenedBackup opened;
        QVERIFY2(backup::openBackup(*streamed, backup::sealDocument(json, QString(), *streamed), QString(), &opened,
                                    &error),
                 qPrintable(error));
        const backup::RestoreOutcome one = backup::applyBackup(*parsed, root);
        const backup::RestoreOutcome other = backup::applyBackup(*streamed, opened);
        QVERIFY2(one.restored > 0, qPrintable(one.error));
        QCOMPARE(other.restored, one.restored);
        QCOMPARE(everything(*streamed), everything(*parsed));
    }

    void theRunningTotalsComeBackAsTheDocumentsKeptThem_data()
    {
        QTest::addColumn<QString>("table");
        for (const char *table : kTotals)
            QTest::newRow(table) << QString::fromLatin1(table);
    }

    void theRunningTotalsComeBackAsTheDocumentsKeptThem()
    {
        // The source's totals were moved by each document as it was saved;
        // the restore's are made from its documents at once: the same rows.
        QFETCH(QString, table);
        const QByteArray name = table.toLatin1();
        const QStringList theirs = totalsRows(**m_source, name.constData(), (*m_source)->currentTenantId());
        QVERIFY(!theirs.isEmpty());
        QCOMPARE(totalsRows(**m_restored, name.constData(), (*m_restored)->currentTenantId()), theirs);
        QCOMPARE(triggers(**m_restored), triggers(**m_source));
    }

    void documentsOnRoundingEdgesComeBackInTheTotals_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("status");
        QTest::addColumn<double>("grand");
        QTest::addColumn<double>("tax");
        QTest::addColumn<QString>("created");
        QTest::addColumn<QJsonObject>("meta");
        const QString stamp = QStringLiteral("2027-01-02T10:44:59Z");
        QTest::newRow("halves of a thousandth")
            << QStringLiteral("receipt") << QStringLiteral("paid") << 10.0005 << 1.0005 << stamp
            << QJsonObject{{QStringLiteral("amount_paid"), 10.0005}, {QStringLiteral("deposit_held"), 2.0005},
                           {QStringLiteral("others_money"), 0.0005}};
        QTest::newRow("a credit note on the half")
            << QStringLiteral("credit_note") << QStringLiteral("paid") << 2.0005 << 0.5005 << stamp
            << QJsonObject{{QStringLiteral("amount_paid"), 2.0005}};
        QTest::newRow("a sum that is not its decimal, a third paid")
            << QStringLiteral("invoice") << QStringLiteral("partial") << 0.1 + 0.2 << 0.1 + 0.2 - 0.3
            << QStringLiteral("2027-01-02T10:45:00.000Z") << QJsonObject{{QStringLiteral("amount_paid"), (0.1 + 0.2) / 3}};
        QTest::newRow("paid on the threshold")
            << QStringLiteral("invoice") << QStringLiteral("partial") << 0.0025 << 0.0001 << stamp
            << QJsonObject{{QStringLiteral("amount_paid"), 0.001}};
        QTest::newRow("figures near the largest kept")
            << QStringLiteral("invoice") << QStringLiteral("paid") << 999999999999.99 << 137931034482.75 << stamp
            << QJsonObject{{QStringLiteral("amount_paid"), 999999999999.99}, {QStringLiteral("others_money"), 0.015}};
        QTest::newRow("a wallet top-up") << QStringLiteral("receipt") << QStringLiteral("paid") << 500.0 << 0.0 << stamp
                                         << QJsonObject{{QStringLiteral("wallet_deposit"), true},
                                                        {QStringLiteral("amount_paid"), 500.0}};
        QTest::newRow("a debt repaid") << QStringLiteral("receipt") << QStringLiteral("paid") << 70.35 << 0.0 << stamp
                                       << QJsonObject{{QStringLiteral("is_debt_repayment"), true},
                                                      {QStringLiteral("amount_paid"), 70.35}};
        QTest::newRow("deferred, stamped in another form")
            << QStringLiteral("invoice") << QStringLiteral("unpaid") << 1200.4 << 165.57 << QStringLiteral("2027-01-02 10:00")
            << QJsonObject{{QStringLiteral("deferred_schedule_id"), QStringLiteral("plan-1")}};
        QTest::newRow("a quote, void") << QStringLiteral("quote") << QStringLiteral("void") << 33.3335 << 4.5995 << stamp
                                       << QJsonObject{};
    }

    void documentsOnRoundingEdgesComeBackInTheTotals()
    {
        // Saved one by one, the triggers moving the totals; restored, the
        // totals summed as the documents are written: the same rows.
        QFETCH(QString, type);
        QFETCH(QString, status);
        QFETCH(double, grand);
        QFETCH(double, tax);
        QFETCH(QString, created);
        QFETCH(QJsonObject, meta);
        FreshVault<VaultDatabase> source;
        QVERIFY2(source.open().isEmpty(), qPrintable(source.lastError));
        const QString tenant = (*source).currentTenantId();
        QString error;
        for (int n = 0; n < 3; ++n) {
            FinancialDocument doc;
            doc.id = QStringLiteral("edge-%1").arg(n);
            doc.tenant_id = tenant;
            doc.doc_type = type;
            doc.status = status;
            doc.doc_number = QStringLiteral("E-%1").arg(n);
            doc.payment_method = n == 2 ? QString() : QStringLiteral("Cash");
            doc.created_at = created;
            doc.grand_total = grand;
            doc.tax_total = tax;
            doc.subtotal = grand - tax;
            doc.metadata = QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact));
            QVERIFY2((*source).saveDocument(doc, false, &error), qPrintable(error));
        }
        FreshVault<VaultDatabase> target;
        QVERIFY2(target.open().isEmpty(), qPrintable(target.lastError));
        const backup::RestoreOutcome outcome = restoredFrom(*source, *target);
        QVERIFY2(outcome.restored > 0, qPrintable(outcome.error));
        const QStringList theirs = everyTotal(*source, tenant);
        QVERIFY(theirs.size() > int(std::size(kTotals)));
        QCOMPARE(everyTotal(*target, (*target).currentTenantId()), theirs);
    }

    void theNumbersAreMarkedAsTheirTriggersMarkThem_data()
    {
        QTest::addColumn<QStringList>("numbers");
        QTest::newRow("one series") << QStringList{"RCP-202601-0001", "RCP-202601-0010", "RCP-202601-0002"};
        QTest::newRow("several series") << QStringList{"INV-202601-0003", "RCP-202601-0005", "Q-17", "INV-9"};
        QTest::newRow("nothing to mark") << QStringList{"NODASH42", "-77", "RCP-", "RCP-12a", "RCP-000"};
        QTest::newRow("dashes and letters")
            << QStringList{"A-B-C-0042", QStringLiteral("\u00d1ame-12"), "X-Y9", "X-Z8", "42"};
        // The largest sequence kept, the first one past it, and digits too
        // many for an integer.
        QTest::newRow("the limits") << QStringList{"RCP-999999999999999999", "INV-1000000000000000000",
                                                   "Q-99999999999999999999999", "Q-3"};
    }

    // The restore writes on a connection of its own, which raises no mark as
    // each row goes in: the marks it raises for the documents it brought, in
    // the file and in the record of numbers handed out, are the ones the
    // vault's own connection raised as each was saved.
    void theNumbersAreMarkedAsTheirTriggersMarkThem()
    {
        // The record of numbers handed out, read as the vault reads it.
        class Numbered : public VaultDatabase {
        public:
            using VaultCore::issuedNumberMark;
        };
        QFETCH(QStringList, numbers);
        FreshVault<Numbered> source;
        QVERIFY2(source.open().isEmpty(), qPrintable(source.lastError));
        const QString tenant = (*source).currentTenantId();
        QString error;
        for (int n = 0; n < numbers.size(); ++n) {
            FinancialDocument doc;
            doc.id = QStringLiteral("numbered-%1").arg(n);
            doc.tenant_id = tenant;
            doc.doc_type = QStringLiteral("invoice");
            doc.status = QStringLiteral("unpaid");
            doc.doc_number = numbers.at(n);
            doc.created_at = QStringLiteral("2026-03-0%1T10:00:00.000Z").arg(n + 1);
            doc.grand_total = 10;
            doc.subtotal = 10;
            QVERIFY2((*source).saveDocument(doc, false, &error), qPrintable(error));
        }
        const auto marks = [](VaultDatabase &vault) {
            SqlStatement q(vault.connection(), "SELECT series, top FROM issued_number_marks WHERE tenant_id = ? "
                                               "ORDER BY series;");
            q.bind(1, vault.currentTenantId());
            QStringList out;
            while (q.step() == SQLITE_ROW)
                out << q.text(0) + QLatin1Char('=') + QString::number(q.int64(1));
            return out;
        };
        const QStringList theirs = marks(*source);
        FreshVault<Numbered> target;
        QVERIFY2(target.open().isEmpty(), qPrintable(target.lastError));
        const backup::RestoreOutcome outcome = restoredFrom(*source, *target);
        QVERIFY2(outcome.restored > 0, qPrintable(outcome.error));
        QCOMPARE(marks(*target), theirs);
        for (const QString &mark : theirs) {
            const QString series = mark.section(QLatin1Char('='), 0, 0);
            QCOMPARE((*target).issuedNumberMark((*target).currentTenantId(), series),
                     (*source).issuedNumberMark(tenant, series));
        }
    }

    void aRestoredNumberNeverComesBack_data()
    {
        QTest::addColumn<QString>("series");
        QTest::addColumn<QStringList>("numbers"); // the backup's two, and the next after the newest is deleted
        QTest::newRow("bills") << "bill" << QStringList{"BILL-202601-0001", "BILL-202601-0002", "BILL-202601-0003"};
        QTest::newRow("journals") << "journal" << QStringList{"JRN-0001", "JRN-0002", "JRN-0003"};
    }

    // A number the backup carries was handed out by the shop it came from:
    // once restored, deleting its record never gives it again, not even
    // after the vault is closed and opened.
    void aRestoredNumberNeverComesBack()
    {
        QFETCH(QString, series);
        QFETCH(QStringList, numbers);
        const auto opened = [](FreshVault<VaultDatabase> &fresh) {
            if (!fresh.open().isEmpty()) return false;
            fresh->setFixedNow(QDateTime(QDate(2026, 1, 15), QTime(10, 0), Qt::UTC));
            fresh->ensureDefaultChartOfAccounts(fresh->currentTenantId());
            return true;
        };
        FreshVault<VaultDatabase> source;
        QVERIFY2(opened(source), qPrintable(source.lastError));
        QCOMPARE(test::issueNumbered(*source, series).first, numbers.at(0));
        const auto newest = test::issueNumbered(*source, series);
        QCOMPARE(newest.first, numbers.at(1));
        FreshVault<VaultDatabase> target;
        QVERIFY2(opened(target), qPrintable(target.lastError));
        const backup::RestoreOutcome outcome = restoredFrom(*source, *target);
        QVERIFY2(outcome.restored > 0, qPrintable(outcome.error));
        const QString tenant = target->currentTenantId();
        // The restore keeps each record's id.
        QVERIFY(test::removeNumbered(*target, series, newest.second));
        QCOMPARE(target->nextLedgerReference(tenant, series == QLatin1String("bill") ? QStringLiteral("BILL")
                                                                                     : QStringLiteral("JRN")),
                 numbers.at(2));
        target->close();
        target.recreate();
        QVERIFY2(target.open().isEmpty(), qPrintable(target.lastError));
        target->setFixedNow(QDateTime(QDate(2026, 1, 16), QTime(10, 0), Qt::UTC));
        QCOMPARE(test::issueNumbered(*target, series).first, numbers.at(2));
    }

    void aSaleAfterARestoreMovesEveryRunningTotal()
    {
        FreshVault<VaultDatabase> target;
        QVERIFY2(target.open().isEmpty(), qPrintable(target.lastError));
        const backup::RestoreOutcome outcome =
            backup::importBackup(*target, backup::sealDocument(m_json, QString(), *target), QString());
        QVERIFY2(outcome.restored > 0, qPrintable(outcome.error));
        const QString tenant = (*target).currentTenantId();
        const auto counted = [&](const char *table) {
            SqlStatement q((*target).connection(),
                           QStringLiteral("SELECT SUM(doc_count) FROM %1 WHERE tenant_id = ?;").arg(QLatin1String(table)));
            q.bind(1, tenant);
            return q.step() == SQLITE_ROW ? q.int64(0) : -1;
        };
        std::vector<qint64> before;
        for (const char *table : kTotals)
            before.push_back(counted(table));
        QString error;
        QVERIFY2((*target).saveDocument(laterSale(tenant), false, &error), qPrintable(error));
        for (std::size_t t = 0; t < std::size(kTotals); ++t)
            QCOMPARE(counted(kTotals[t]), before[t] + 1);
    }

    void aRefusedRestoreLeavesTheTotalsAndTheirTriggers_data()
    {
        wholeOrRefused();
    }

    void aRefusedRestoreLeavesTheTotalsAndTheirTriggers()
    {
        // A vault with documents of its own, and the totals of another
        // business beside them: a refused restore leaves all of it as it
        // was; one that goes in leaves the other business's totals and the
        // triggers as they were.
        QFETCH(bool, refused);
        FreshVault<VaultDatabase> target;
        QVERIFY2(target.open().isEmpty(), qPrintable(target.lastError));
        seedBystander(*target);
        const QString tenant = (*target).currentTenantId();
        FinancialDocument own = laterSale(tenant);
        QString error;
        QVERIFY2((*target).saveDocument(own, false, &error), qPrintable(error));
        {
            const AnotherBusiness other(*target, QStringLiteral("another-shop"));
            QVERIFY(
                execSql((*target).connection(),
                        "INSERT INTO document_totals(tenant_id, doc_type, status, payment_method, deferred, "
                        "doc_count, grand_total) VALUES('another-shop', 'receipt', 'paid', '', 0, 3, 9000);",
                        &error));
        }
        const QString rowsBefore = everything(*target);
        const QStringList triggersBefore = triggers(*target);
        const QStringList totalsBefore = everyTotal(*target, tenant);
        const QStringList othersBefore = totalsRows(*target, "document_totals", QStringLiteral("another-shop"));
        const QByteArray bytes = lastRowRefused(*target, refused);
        const backup::RestoreOutcome outcome = backup::importBackup(*target, bytes, QString());
        QCOMPARE(outcome.restored < 0, refused);
        QCOMPARE(triggers(*target), triggersBefore);
        QCOMPARE(totalsRows(*target, "document_totals", QStringLiteral("another-shop")), othersBefore);
        const QStringList totalsAfter = everyTotal(*target, tenant);
        if (refused) {
            QCOMPARE(everything(*target), rowsBefore);
            QCOMPARE(totalsAfter, totalsBefore);
        } else {
            QVERIFY(totalsAfter != totalsBefore);
        }
    }

    void theDocumentsIndexesComeBackWhole_data()
    {
        wholeOrRefused();
    }

    void theDocumentsIndexesComeBackWhole()
    {
        // However the restore ends, the documents keep the indexes they had,
        // each as it was made, and every index holds every row: the reads
        // that go through them find the restored documents.
        QFETCH(bool, refused);
        FreshVault<VaultDatabase> target;
        QVERIFY2(target.open().isEmpty(), qPrintable(target.lastError));
        const QString tenant = (*target).currentTenantId();
        QString error;
        QVERIFY2((*target).saveDocument(laterSale(tenant), false, &error), qPrintable(error));
        const QStringList before = madeInFile(*target, "index", "documents");
        QVERIFY(before.size() > 1);
        const backup::RestoreOutcome outcome = backup::importBackup(*target, lastRowRefused(*target, refused), QString());
        QCOMPARE(outcome.restored < 0, refused);
        QCOMPARE(madeInFile(*target, "index", "documents"), before);
        QCOMPARE(integrity(*target), QStringLiteral("ok"));
        // Every index of the file as a vault made afresh makes it.
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        QCOMPARE(madeInFile(*target, "index"), madeInFile(*fresh, "index"));
        // Read by number, by customer and newest first, each through its index.
        FinancialDocument found;
        QCOMPARE((*target).findDocumentByNumber(tenant, QStringLiteral("D-00008"), &found), !refused);
        if (!refused) QCOMPARE(found.id, QStringLiteral("doc-7"));
        QVERIFY((*target).findDocumentByNumber(tenant, QStringLiteral("D-90000"), &found));
        const std::vector<FinancialDocument> all = (*target).listDocuments(tenant, QString());
        QCOMPARE(qsizetype(all.size()), refused ? 1 : qsizetype(kDocuments) + 1);
    }

    void aDocumentComesBackAsTheBackupLastHoldsIt_data()
    {
        // Into a business with no documents (the later copy found among
        // the rows written since the restore began) or one holding another
        // (found in the table); and a vault holding a reference under the
        // id whose document is gone.
        QTest::addColumn<bool>("twiceInTheFile");
        QTest::addColumn<bool>("heldBefore");
        QTest::addColumn<bool>("strayReference");
        QTest::newRow("twice in the file") << true << false << false;
        QTest::newRow("twice in the file, into a business holding a document") << true << true << false;
        QTest::newRow("an older copy in the vault") << false << false << false;
        QTest::newRow("a reference under its id left without its document") << false << false << true;
    }

    void aDocumentComesBackAsTheBackupLastHoldsIt()
    {
        // The backup's copy replaces what was there before it, whether the
        // file itself held an earlier copy or the vault did: its notes, and
        // its payment reference in place of the earlier one.
        QFETCH(bool, twiceInTheFile);
        QFETCH(bool, heldBefore);
        QFETCH(bool, strayReference);
        FreshVault<VaultDatabase> target;
        QVERIFY2(target.open().isEmpty(), qPrintable(target.lastError));
        const QString tenant = (*target).currentTenantId();
        const QString id = QStringLiteral("doc-5");
        if (heldBefore) {
            // A sale with no payment reference of its own.
            QString error;
            QVERIFY2((*target).saveDocument(laterSale(tenant), false, &error), qPrintable(error));
        }
        const auto withReference = [](QJsonObject doc, const QString &notes, const QString &reference) {
            doc.insert(QStringLiteral("notes"), notes);
            doc.insert(QStringLiteral("metadata_json"),
                       QStringLiteral("{\"payment_reference\":\"%1\"}").arg(reference));
            return doc;
        };
        QJsonObject original;
        const QByteArray bytes = edited(*target, [&](QJsonArray &documents) {
            qsizetype at = 0;
            while (at < documents.size() && documents.at(at).toObject().value(QStringLiteral("id")).toString() != id)
                ++at;
            QVERIFY(at < documents.size());
            original = documents.at(at).toObject();
            if (twiceInTheFile) {
                documents.replace(at, withReference(original, QStringLiteral("first copy"), QStringLiteral("REF-OLD")));
                documents.append(withReference(original, QStringLiteral("last copy"), QStringLiteral("REF-NEW")));
            } else {
                documents.replace(at, withReference(original, QStringLiteral("last copy"), QStringLiteral("REF-NEW")));
            }
        });
        if (!twiceInTheFile) {
            FinancialDocument held = FinancialDocument::fromJson(
                withReference(original, QStringLiteral("first copy"), QStringLiteral("REF-OLD")));
            held.metadata = QStringLiteral("{\"payment_reference\":\"REF-OLD\"}");
            held.tenant_id = tenant;
            held.line_items.clear();
            QString error;
            QVERIFY2((*target).saveDocument(held, false, &error), qPrintable(error));
            // Written before the backup, so the backup's copy is the newer.
            QVERIFY(execSql((*target).connection(),
                            "UPDATE documents SET updated_at = '2000-01-01T00:00:00.000Z', change_stamp = 1 "
                            "WHERE id = 'doc-5';",
                            &error));
            // The document gone and its reference left behind.
            if (strayReference)
                QVERIFY2(execSql((*target).connection(), "DELETE FROM documents WHERE id = 'doc-5';", &error),
                         qPrintable(error));
        }
        const backup::RestoreOutcome outcome = backup::importBackup(*target, bytes, QString());
        QVERIFY2(outcome.restored > 0, qPrintable(outcome.error));
        FinancialDocument found;
        QVERIFY((*target).findDocument(tenant, id, &found));
        QCOMPARE(found.notes, QStringLiteral("last copy"));
        FinancialDocument byReference;
        QVERIFY((*target).findDocumentByPaymentReference(tenant, QStringLiteral("REF-NEW"), &byReference));
        QCOMPARE(byReference.id, id);
        QVERIFY(!(*target).findDocumentByPaymentReference(tenant, QStringLiteral("REF-OLD"), &byReference));
        // A lookup passes over a reference its document no longer holds; the
        // table keeps none of them.
        SqlStatement references((*target).connection(),
                                QStringLiteral("SELECT COUNT(*) FROM document_payment_refs WHERE doc_id = ?1;"));
        references.bind(1, id);
        QVERIFY(references.next());
        QCOMPARE(references.int64(0), qint64(1));
    }

    void theTotalsCountOnlyTheLastCopyOfADocument_data()
    {
        // Where the later copy stands: among the rows written with the first
        // (the writer takes the documents a batch at a time), or batches
        // after it; into a business with no documents, or one holding one.
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("later");
        QTest::addColumn<bool>("heldBefore");
        QTest::newRow("in the same batch") << 3 << 9 << false;
        QTest::newRow("batches later") << 3 << kDocuments - 2 << false;
        QTest::newRow("batches later, into a business holding documents") << 3 << kDocuments - 2 << true;
    }

    void theTotalsCountOnlyTheLastCopyOfADocument()
    {
        // A document the file holds twice: the later copy, voided and with
        // other figures, is what the restore leaves. Every running total is
        // what the documents stored make afresh, and the agreement recorded
        // with the backup's vault for each document is the stamp it holds.
        QFETCH(int, first);
        QFETCH(int, later);
        QFETCH(bool, heldBefore);
        FreshVault<VaultDatabase> target;
        QVERIFY2(target.open().isEmpty(), qPrintable(target.lastError));
        const QString tenant = (*target).currentTenantId();
        QString error;
        if (heldBefore) QVERIFY2((*target).saveDocument(laterSale(tenant), false, &error), qPrintable(error));
        QString id;
        const QByteArray bytes = edited(*target, [&](QJsonArray &documents) {
            QJsonObject copy = documents.at(first).toObject();
            id = copy.value(QStringLiteral("id")).toString();
            copy.insert(QStringLiteral("status"), QStringLiteral("void"));
            copy.insert(QStringLiteral("grand_total"), copy.value(QStringLiteral("grand_total")).toDouble() * 3 + 0.25);
            copy.insert(QStringLiteral("tax_total"), 1.5);
            documents.replace(later, copy);
        });
        QVERIFY(!id.isEmpty());
        const backup::RestoreOutcome outcome = backup::importBackup(*target, bytes, QString());
        QVERIFY2(outcome.restored > 0, qPrintable(outcome.error));
        FinancialDocument found;
        QVERIFY((*target).findDocument(tenant, id, &found));
        QCOMPARE(found.status, QStringLiteral("void"));
        const QStringList kept = everyTotal(*target, tenant);
        {
            // The same documents' totals made from scratch, then let go.
            WriteScope scope(*target);
            QVERIFY(scope.began());
            QVERIFY2(rebuildRunningTotals(scope.connection(), tenant, &error), qPrintable(error));
            QVERIFY2(scope.commit(), "the totals made again could not be kept");
        }
        QCOMPARE(everyTotal(*target, tenant), kept);
        // Each document written agrees with the backup's copy at the stamp it
        // was given: as many agreements as documents from the file, each at
        // its document's stamp, the one written twice at its last.
        SqlStatement agreed((*target).connection(),
                            QStringLiteral("SELECT COUNT(*), SUM(a.own_stamp = d.change_stamp), "
                                           "SUM(a.row_id = ?1 AND a.own_stamp = d.change_stamp) FROM %1 a "
                                           "JOIN documents d ON d.id = a.row_id WHERE a.table_name = 'documents';")
                                .arg(QLatin1String(changestamps::kAgreementsTable)));
        agreed.bind(1, id);
        QVERIFY(agreed.next());
        QCOMPARE(agreed.int64(0), qint64(kDocuments - 1));
        QCOMPARE(agreed.int64(1), qint64(kDocuments - 1));
        QCOMPARE(agreed.int64(2), qint64(1));
    }

    void aDocumentIdHeldOutsideTheBusinessIsNeverWrittenOver_data()
    {
        // Into a business with no documents (each row inserted) and into one
        // that held some (each row written over), beside a document of
        // another business (left alone, the rest restored) or of no business
        // (refused whole, as a save under its id is) under an id the file
        // brings.
        QTest::addColumn<bool>("heldOwn");
        QTest::addColumn<QString>("owner");
        QTest::newRow("another business's, into a business with no documents") << false << "another-shop";
        QTest::newRow("another business's, into a business that held documents") << true << "another-shop";
        QTest::newRow("no business's, into a business with no documents") << false << "";
        QTest::newRow("no business's, into a business that held documents") << true << "";
    }

    void aDocumentIdHeldOutsideTheBusinessIsNeverWrittenOver()
    {
        QFETCH(bool, heldOwn);
        QFETCH(QString, owner);
        FreshVault<VaultDatabase> target;
        QVERIFY2(target.open().isEmpty(), qPrintable(target.lastError));
        const QString tenant = (*target).currentTenantId();
        const QString id = QStringLiteral("doc-%1").arg(kDocuments - 3);
        QString error;
        if (heldOwn) QVERIFY2((*target).saveDocument(laterSale(tenant), false, &error), qPrintable(error));
        {
            const AnotherBusiness other(*target, QStringLiteral("another-shop"));
            FinancialDocument doc = laterSale(QStringLiteral("another-shop"));
            doc.id = id;
            doc.doc_number = QStringLiteral("THEIRS-1");
            QVERIFY2((*target).saveDocument(doc, false, &error), qPrintable(error));
        }
        // Read, and for a row of no business made, by a connection of its own.
        const auto onItsOwn = [&](const QString &sql) {
            sqlite3 *db = nullptr;
            QString row;
            if (sqlite3_open_v2((*target).databasePath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE,
                                nullptr) == SQLITE_OK) {
                SqlStatement q(db, sql);
                q.bind(1, id);
                if (q.step() == SQLITE_ROW) row = q.text(0);
            }
            sqlite3_close(db);
            return row;
        };
        if (owner.isEmpty()) onItsOwn(QStringLiteral("UPDATE documents SET tenant_id = '' WHERE id = ?1;"));
        const QString theirRow = QStringLiteral("SELECT tenant_id || '|' || doc_number || '|' || updated_at || '|' "
                                                "|| change_stamp FROM documents WHERE id = ?1;");
        const QString theirsBefore = onItsOwn(theirRow);
        QVERIFY2(theirsBefore.startsWith(owner + QLatin1String("|THEIRS-1|")), qPrintable(theirsBefore));
        const QString before = everything(*target);
        const backup::RestoreOutcome outcome =
            backup::importBackup(*target, backup::sealDocument(m_json, QString(), *target), QString());
        if (owner.isEmpty()) {
            QCOMPARE(outcome.restored, -1);
            QVERIFY2(outcome.error.contains(
                         QStringLiteral("This document belongs to another business and was not changed.")),
                     qPrintable(outcome.error));
            QCOMPARE(everything(*target), before);
        } else {
            QVERIFY2(outcome.restored > 0, qPrintable(outcome.error));
            FinancialDocument found;
            QVERIFY(!(*target).findDocument(tenant, id, &found));
            QVERIFY((*target).findDocument(tenant, QStringLiteral("doc-%1").arg(kDocuments - 4), &found));
        }
        QCOMPARE(onItsOwn(theirRow), theirsBefore);
        QCOMPARE(integrity(*target), QStringLiteral("ok"));
    }

    void aRestoredDocumentIsStoredAsItsSaveStoresIt_data()
    {
        QTest::addColumn<QString>("docType");
        QTest::addColumn<bool>("costed"); // its lines carry what a unit cost
        QTest::addColumn<QString>("metadata");
        QTest::newRow("a sale paid by reference, costed as it is written")
            << QStringLiteral("receipt") << false
            << QStringLiteral("{\"customer_id\":\"cust-3\",\"payment_reference\":\"QK7H2M9XP1\"}");
        QTest::newRow("split tenders, costs as the lines keep them")
            << QStringLiteral("receipt") << true
            << QStringLiteral("{\"split_tenders\":[{\"method\":\"mpesa\",\"amount\":100,\"reference\":\"RX1\"},"
                              "{\"method\":\"cash\",\"amount\":134.32}],\"amount_paid\":234.32}");
        QTest::newRow("paper that sells nothing") << QStringLiteral("quote") << false << QStringLiteral("{}");
    }

    void aRestoredDocumentIsStoredAsItsSaveStoresIt()
    {
        // A restore makes its documents ready away from the writing; what it
        // stores of one is what the documents' own save stores of it: every
        // column, the line costs, the holder's keys and the payment
        // references. Neither queues an outbox row (the restore marks the
        // business to go up whole instead).
        QFETCH(QString, docType);
        QFETCH(bool, costed);
        QFETCH(QString, metadata);
        FreshVault<VaultDatabase> target;
        QVERIFY2(target.open().isEmpty(), qPrintable(target.lastError));
        const QString tenant = (*target).currentTenantId();
        FinancialDocument doc = laterSale(tenant);
        doc.id = QStringLiteral("doc-compared");
        doc.doc_number = QStringLiteral("D-95000");
        doc.doc_type = docType;
        doc.customer_name = QStringLiteral("Customer 3");
        doc.customer_phone = QStringLiteral("0700000003");
        doc.notes = QStringLiteral("Handed over at the door");
        doc.metadata = metadata;
        DocumentLineItem variant;
        variant.item_id = QStringLiteral("item-10");
        variant.variant_id = QStringLiteral("v-10");
        variant.name = QStringLiteral("Product 10 Large");
        variant.qty = 1;
        for (DocumentLineItem &line : doc.line_items)
            if (costed) line.unit_cost = 55.25;
        doc.line_items.append(variant);
        const QByteArray bytes = edited(*target, [&](QJsonArray &documents) {
            QJsonObject object = FinancialDocument::toJson(doc);
            object.remove(QStringLiteral("tenant_id"));
            documents.append(object);
        });
        const backup::RestoreOutcome outcome = backup::importBackup(*target, bytes, QString());
        QVERIFY2(outcome.restored > 0, qPrintable(outcome.error));
        const QStringList restored = storedDocument(*target, doc.id);
        QVERIFY(restored.contains(QStringLiteral("is_synced=0")));
        QVERIFY(std::none_of(restored.begin(), restored.end(),
                             [](const QString &c) { return c.startsWith(QLatin1String("outbox=")); }));
        QVERIFY((*target).resyncPending(tenant));
        QString error;
        QVERIFY(execSql((*target).connection(), "DELETE FROM document_payment_refs WHERE doc_id = 'doc-compared';",
                        &error));
        QVERIFY(execSql((*target).connection(), "DELETE FROM documents WHERE id = 'doc-compared';", &error));
        QVERIFY(!storedDocument(*target, doc.id).contains(QStringLiteral("id=doc-compared")));
        QVERIFY2((*target).saveDocument(doc, false, &error), qPrintable(error));
        QCOMPARE(storedDocument(*target, doc.id), restored);

        // The resync queues the document as its own save queues it.
        int queued = 0;
        QVERIFY2((*target).queueResyncPage(tenant, 100000, &queued, &error), qPrintable(error));
        QVERIFY(queued > 0);
        QVERIFY(!(*target).resyncPending(tenant));
        const QStringList resent = storedDocument(*target, doc.id);
        QVERIFY(execSql((*target).connection(), "DELETE FROM sync_outbox;", &error));
        QVERIFY(execSql((*target).connection(), "DELETE FROM document_payment_refs WHERE doc_id = 'doc-compared';",
                        &error));
        QVERIFY(execSql((*target).connection(), "DELETE FROM documents WHERE id = 'doc-compared';", &error));
        QVERIFY2((*target).saveDocument(doc, true, &error), qPrintable(error));
        QCOMPARE(storedDocument(*target, doc.id), resent);
    }

    void theConnectionKeepsItsOwnPageCacheAfterARestore_data()
    {
        wholeOrRefused();
    }

    void theConnectionKeepsItsOwnPageCacheAfterARestore()
    {
        // The restore writes with a larger page cache; the vault's connection
        // goes on with its own once the restore has committed or rolled back.
        QFETCH(bool, refused);
        FreshVault<VaultDatabase> target;
        QVERIFY2(target.open().isEmpty(), qPrintable(target.lastError));
        const auto cacheSize = [&] {
            SqlStatement q((*target).connection(), "PRAGMA cache_size;");
            return q.step() == SQLITE_ROW ? q.integer(0) : 0;
        };
        const int before = cacheSize();
        QVERIFY(before != 0);
        const QByteArray bytes = lastRowRefused(*target, refused);
        const backup::RestoreOutcome outcome = backup::importBackup(*target, bytes, QString());
        QCOMPARE(outcome.restored < 0, refused);
        QCOMPARE(cacheSize(), before);
    }

    void theRestoresPagesReachTheVaultFileBesideTheTill_data()
    {
        wholeOrRefused();
    }

    void theRestoresPagesReachTheVaultFileBesideTheTill()
    {
        // The restore's commit leaves its pages in the write-ahead log for a
        // fold on a thread of its own; once that is done they are in the
        // vault file with no further commit, and the vault's connection goes
        // on as before: no commit of its own folds the log (the vault's log
        // folder does, beside the till).
        QFETCH(bool, refused);
        FreshVault<VaultDatabase> target;
        QVERIFY2(target.open().isEmpty(), qPrintable(target.lastError));
        sqlite3 *db = (*target).connection();
        const auto pragma = [db](const char *sql) {
            SqlStatement q(db, sql);
            return q.step() == SQLITE_ROW ? q.int64(0) : -1;
        };
        const qint64 autoFold = pragma("PRAGMA wal_autocheckpoint;");
        QCOMPARE(autoFold, 0);
        const QByteArray bytes = lastRowRefused(*target, refused);
        const backup::RestoreOutcome outcome = backup::importBackup(*target, bytes, QString());
        QCOMPARE(outcome.restored < 0, refused);
        QCOMPARE(pragma("PRAGMA wal_autocheckpoint;"), autoFold);
        if (refused) return; // nothing was committed to fold
        (*target).waitForLogFold();
        const qint64 pages = pragma("PRAGMA page_count;");
        const qint64 pageSize = pragma("PRAGMA page_size;");
        QVERIFY(pages > 0 && pageSize > 0);
        const qint64 fileBytes = QFileInfo((*target).databasePath()).size();
        QVERIFY2(fileBytes >= pages * pageSize,
                 qPrintable(QStringLiteral("the vault file holds %1 bytes of %2 pages of %3")
                                .arg(fileBytes)
                                .arg(pages)
                                .arg(pageSize)));
    }
    void aSaleDueAsTheRestoreEndsGoesBeforeTheFoldOfItsPages()
    {
        // The restore's end, on the window's thread, leaves the fold of its
        // pages to the vault's log folder and does not wait for it there: a
        // sale that came due while the rows were written keeps the file's
        // flush to itself, and the fold follows once the sale is stored.
        FreshVault<VaultDatabase> target;
        QVERIFY2(target.open().isEmpty(), qPrintable(target.lastError));
        const QByteArray bytes = lastRowRefused(*target, false);
        auto opened = std::make_shared<backup::OpenedBackup>();
        QString error;
        QVERIFY2(backup::openBackup(*target, bytes, QString(), opened.get(), &error), qPrintable(error));
        WriteTurn &turn = vaultWriteTurn(*target);
        LogFolder &folder = vaultLogFolder(*target);
        auto progress = std::make_shared<backup::RestoreProgress>();
        bool ended = false;
        int foldsAtTheEnd = -1;
        backup::RestoreOutcome outcome;
        QVERIFY(backup::restoreLater(*target, opened, progress, [&](const backup::RestoreOutcome &done) {
            outcome = done;
            foldsAtTheEnd = folder.foldsRun();
            ended = true;
        }));
        // The sale comes due once the restore writes its rows: the restore
        // has its write turn, and goes on to its commit.
        while (progress->done.load() == 0 && (*target).restoreUnderWay())
            std::this_thread::yield();
        QVERIFY2(progress->done.load() > 0, "the restore ended before its first row was seen");
        auto due = std::make_unique<WriteTurn::SaleDue>(turn);
        const int foldsBefore = folder.foldsRun();
        QVERIFY(QTest::qWaitFor([&] { return ended; }, 120000));
        QVERIFY2(outcome.restored >= 0, qPrintable(outcome.error));
        QCOMPARE(outcome.restored, m_outcome.restored);
        QCOMPARE(foldsAtTheEnd, foldsBefore);
        QVERIFY(turn.saleDue());
        QCOMPARE(folder.foldsRun(), foldsBefore);
        // The sale stored, the restore's pages are folded into the file.
        due.reset();
        QVERIFY(QTest::qWaitFor([&] { return folder.foldsRun() > foldsBefore; }, 120000));
        (*target).waitForLogFold();
        sqlite3 *db = (*target).connection();
        const auto pragma = [db](const char *sql) {
            SqlStatement q(db, sql);
            return q.step() == SQLITE_ROW ? q.int64(0) : -1;
        };
        const qint64 pages = pragma("PRAGMA page_count;");
        const qint64 pageSize = pragma("PRAGMA page_size;");
        QVERIFY(pages > 0 && pageSize > 0);
        QVERIFY(QFileInfo((*target).databasePath()).size() >= pages * pageSize);
    }
};

QTEST_GUILESS_MAIN(TestRestoreStream)
#include "tst_restorestream.moc"
