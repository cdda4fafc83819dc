// What a restore leaves in the vault, every table and total at once: each
// business table's rows (sealed columns opened, change stamps as written),
// the running totals, the number marks, the change clock, the agreements
// with the vault the backup came from, the payment references by which each
// document is found, and the file's triggers. The clocks are pinned, so the
// census of a restore is the same each run; it is held against the census
// kept beside this test (golden/restore_census_*.txt), which a change to how
// the restore writes must leave as it is.
//
// A shop with every kind of document, paid, owed, split and deferred, and
// with payment references, is restored into a vault of its own, over the
// vault it came from after a later change there, and a second time into the
// same other vault after a change there.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "records/Documents.h"
#include "records/Parties.h"
#include "records/Products.h"
#include "services/backup/VaultBackup.h"
#include "vault/ChangeStamps.h"
#include "vault/FieldCrypto.h"
#include "vault/SqlHelpers.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <memory>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

const QString kTenant = QStringLiteral("shop-census");
const QString kPassphrase = QStringLiteral("census passphrase");

QDateTime at(int hour)
{
    return QDateTime(QDate(2026, 6, 1), QTime(hour, 0), Qt::UTC);
}

const QStringList kDocumentKinds{
    QStringLiteral("invoice"),      QStringLiteral("receipt"),         QStringLiteral("proforma_invoice"),
    QStringLiteral("payment_voucher"), QStringLiteral("quote"),        QStringLiteral("credit_note"),
    QStringLiteral("debit_note"),   QStringLiteral("purchase_order"),  QStringLiteral("delivery_note"),
    QStringLiteral("grn"),          QStringLiteral("financial_statement")};
const QStringList kStatuses{QStringLiteral("paid"), QStringLiteral("partial"), QStringLiteral("unpaid"),
                            QStringLiteral("sent"), QStringLiteral("draft"), QStringLiteral("void")};

// The payment references the shop's documents carry: the n-th document's
// own, the one of its split, and the one of a payment taken later.
QString ownReference(int n) { return QStringLiteral("MP%1OWN").arg(n, 4, 10, QLatin1Char('0')); }
QString splitReference(int n) { return QStringLiteral("MP%1SPL").arg(n, 4, 10, QLatin1Char('0')); }
QString laterReference(int n) { return QStringLiteral("MP%1LAT").arg(n, 4, 10, QLatin1Char('0')); }

constexpr int kProducts = 6;
constexpr int kCustomers = 4;

FinancialDocument documentOf(int n)
{
    FinancialDocument doc;
    doc.id = QStringLiteral("doc-%1").arg(n, 3, 10, QLatin1Char('0'));
    doc.tenant_id = kTenant;
    doc.doc_type = kDocumentKinds.at(n % kDocumentKinds.size());
    const bool sells = doc.doc_type == QLatin1String("receipt") || doc.doc_type == QLatin1String("invoice");
    doc.status = kStatuses.at((n / kDocumentKinds.size() + n) % kStatuses.size());
    const QString stem = doc.doc_type.left(3).toUpper();
    doc.doc_number = QStringLiteral("%1-%2").arg(stem).arg(100 + n);
    doc.customer_name = QStringLiteral("Customer %1").arg(n % kCustomers);
    doc.customer_phone = QStringLiteral("0711%1").arg(n % kCustomers, 6, 10, QLatin1Char('0'));
    doc.payment_method = n % 3 == 0 ? QStringLiteral("Credit") : n % 3 == 1 ? QStringLiteral("Cash")
                                                                              : QStringLiteral("M-Pesa");
    doc.created_at = at(8).addDays(-(n % 40)).addSecs(qint64(n) * 61).toString(Qt::ISODate);
    for (int k = 0; k < 1 + n % 3; ++k) {
        DocumentLineItem line;
        const int p = (n + k) % kProducts;
        line.item_id = QStringLiteral("item-%1").arg(p);
        line.name = QStringLiteral("Product %1").arg(p);
        line.qty = 1 + (n + k) % 4;
        line.unit_price = 50 + 10 * p;
        line.tax_rate = k % 2 ? 0 : 16;
        doc.line_items.append(line);
        doc.subtotal += line.qty * line.unit_price;
        doc.tax_total += line.qty * line.unit_price * line.tax_rate / 100.0;
    }
    if (!sells && n % 2) doc.discount_amt = 5;
    doc.grand_total = doc.subtotal + doc.tax_total - doc.discount_amt;
    QJsonObject meta{{QStringLiteral("customer_id"), QStringLiteral("cust-%1").arg(n % kCustomers)}};
    if (doc.status == QLatin1String("partial")) meta.insert(QStringLiteral("amount_paid"), doc.grand_total / 2);
    if (n % 4 == 0) meta.insert(QStringLiteral("payment_reference"), ownReference(n));
    if (n % 5 == 0)
        meta.insert(QStringLiteral("split_tenders"),
                    QJsonArray{QJsonObject{{QStringLiteral("method"), QStringLiteral("M-Pesa")},
                                           {QStringLiteral("amount"), doc.grand_total / 2},
                                           {QStringLiteral("reference"), splitReference(n)}},
                               QJsonObject{{QStringLiteral("method"), QStringLiteral("Cash")},
                                           {QStringLiteral("amount"), doc.grand_total / 2}}});
    if (n % 6 == 1)
        meta.insert(QStringLiteral("payment_history"),
                    QJsonArray{QJsonObject{{QStringLiteral("amount"), 10},
                                           {QStringLiteral("method"), QStringLiteral("M-Pesa")},
                                           {QStringLiteral("reference"), laterReference(n)}}});
    if (n % 9 == 2) meta.insert(QStringLiteral("deferred_schedule_id"), QStringLiteral("plan-%1").arg(n));
    if (n % 13 == 3) meta.insert(QStringLiteral("wallet_deposit"), 20);
    doc.metadata = QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact));
    return doc;
}

constexpr int kDocuments = 140;

void seedShop(VaultDatabase &vault)
{
    QString error;
    for (int p = 0; p < kProducts; ++p) {
        InventoryItem item;
        item.id = QStringLiteral("item-%1").arg(p);
        item.tenant_id = kTenant;
        item.name = QStringLiteral("Product %1").arg(p);
        item.unit_price = 50 + 10 * p;
        item.cost_price = 30 + 5 * p;
        item.stock_qty = 200;
        item.track_inventory = true;
        QVERIFY2(vault.saveInventoryItem(item, false, &error), qPrintable(error));
    }
    for (int c = 0; c < kCustomers; ++c) {
        Customer customer;
        customer.id = QStringLiteral("cust-%1").arg(c);
        customer.tenant_id = kTenant;
        customer.name = QStringLiteral("Customer %1").arg(c);
        customer.phone = QStringLiteral("0711%1").arg(c, 6, 10, QLatin1Char('0'));
        QVERIFY2(vault.saveCustomer(customer, false, &error), qPrintable(error));
    }
    Vendor vendor;
    vendor.id = QStringLiteral("vendor-0");
    vendor.name = QStringLiteral("Supplier 0");
    QVERIFY2(vault.saveVendor(vendor, false, &error), qPrintable(error));
    for (int n = 0; n < kDocuments; ++n)
        QVERIFY2(vault.saveDocument(documentOf(n), false, &error), qPrintable(error));
}

// A value as the census shows it: a sealed one opened under the context of
// its table's rows ("(sealed)" when none opens it).
QString shown(VaultDatabase &vault, const QString &value, const QString &key)
{
    if (!value.startsWith(QLatin1String(kEncryptedFieldPrefix))) return value;
    for (const char *context : {"doc:", "cust:", "item:", "vendor:", "cat:", "jrn:", "exp:"}) {
        bool opened = false;
        const QString clear = vault.decryptField(value, QLatin1String(context) + key, &opened);
        if (opened) return clear;
    }
    return QStringLiteral("(sealed)");
}

// The keyed digests one census has met, in order.
QHash<QString, int> &keyedSeen()
{
    static QHash<QString, int> seen;
    return seen;
}

// Every row a query gives, its columns as name=value.
void appendRows(VaultDatabase &vault, sqlite3 *db, const QString &sql, const QString &tenant, QStringList *out,
                const std::function<QString(const QString &column, const QString &value)> &relabel = {})
{
    SqlStatement q(db, sql);
    if (sql.contains(QLatin1Char('?'))) q.bind(1, tenant);
    const int columns = sqlite3_column_count(q.handle());
    while (q.next()) {
        QStringList row;
        const QString key = q.text(0);
        for (int c = 0; c < columns; ++c) {
            const QString name = QString::fromUtf8(sqlite3_column_name(q.handle(), c));
            QString value = shown(vault, q.text(c), key);
            if (relabel) value = relabel(name, value);
            // A keyed digest is made with the vault's own key: shown by the
            // order it was first met in, so equal digests stay equal.
            // So is an id the vault made at random (a supplier a purchase named).
            static const QRegularExpression made(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
            if ((name.endsWith(QLatin1String("_key")) || made.match(value).hasMatch()) && !value.isEmpty()) {
                QHash<QString, int> &seen = keyedSeen();
                if (!seen.contains(value)) seen.insert(value, int(seen.size()) + 1);
                value = QStringLiteral("keyed#%1").arg(seen.value(value));
            }
            row << name + QLatin1Char('=') + value;
        }
        *out << row.join(QLatin1Char('|'));
    }
}

QString vaultIdOf(sqlite3 *db)
{
    QString id;
    changestamps::readVaultId(db, &id);
    return id;
}

// The census of `vault` (the business kTenant); the vault ids it names are
// shown by the names given in `vaults`.
QString census(VaultDatabase &vault, const QHash<QString, QString> &vaults, const backup::RestoreOutcome &outcome)
{
    keyedSeen().clear();
    QStringList out;
    out << QStringLiteral("restored=%1 kept=%2 left alone=%3 error=%4")
               .arg(outcome.restored)
               .arg(outcome.kept)
               .arg(outcome.leftAlone.join(QLatin1Char(',')), outcome.error);
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(vault.databasePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return QStringLiteral("(the vault file could not be read)");
    }
    for (const char *table : changestamps::kStampedTables) {
        out << QStringLiteral("[%1]").arg(QLatin1String(table));
        appendRows(vault, db, QStringLiteral("SELECT * FROM %1 WHERE tenant_id = ? ORDER BY change_stamp, id;").arg(QLatin1String(table)),
                   kTenant, &out);
    }
    for (const char *table : {"document_totals", "taxed_document_totals", "sales_quarters"}) {
        out << QStringLiteral("[%1]").arg(QLatin1String(table));
        appendRows(vault, db, QStringLiteral("SELECT * FROM %1 WHERE tenant_id = ? ORDER BY 1, 2, 3, 4, 5;").arg(QLatin1String(table)),
                   kTenant, &out);
    }
    out << QStringLiteral("[issued_number_marks]");
    appendRows(vault, db, QStringLiteral("SELECT * FROM issued_number_marks WHERE tenant_id = ? ORDER BY series;"),
               kTenant, &out);
    out << QStringLiteral("[change_clock]");
    appendRows(vault, db, QStringLiteral("SELECT last FROM change_clock;"), kTenant, &out);
    out << QStringLiteral("[merge_agreements]");
    appendRows(vault, db,
               QStringLiteral("SELECT * FROM merge_agreements ORDER BY table_name, own_stamp, row_id, peer;"), kTenant, &out,
               [&vaults](const QString &column, const QString &value) {
                   return column == QLatin1String("peer") ? vaults.value(value, QStringLiteral("(unknown vault)"))
                                                          : value;
               });
    out << QStringLiteral("[document_payment_refs]");
    appendRows(vault, db,
               QStringLiteral("SELECT doc_id, tenant_id, count(*) AS refs FROM document_payment_refs WHERE "
                              "tenant_id = ? GROUP BY doc_id ORDER BY doc_id;"),
               kTenant, &out);
    for (int n = 0; n < kDocuments; ++n)
        for (const QString &reference : {ownReference(n), splitReference(n), laterReference(n)}) {
            FinancialDocument found;
            if (vault.findDocumentByPaymentReference(kTenant, reference, &found))
                out << reference + QStringLiteral(" -> ") + found.id;
        }
    out << QStringLiteral("[triggers]");
    appendRows(vault, db, QStringLiteral("SELECT name, tbl_name, sql FROM sqlite_master WHERE type = 'trigger' ORDER BY name;"),
               kTenant, &out);
    sqlite3_close(db);
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Every index of the file as made (its text), and SQLite's own check that
// each holds exactly its table's rows.
QStringList indexesAndIntegrity(VaultDatabase &vault)
{
    QStringList out;
    SqlStatement made(vault.connection(), "SELECT name, tbl_name, ifnull(sql, '') FROM sqlite_master "
                                          "WHERE type = 'index' ORDER BY name;");
    while (made.next())
        out << made.text(0) + QLatin1Char('|') + made.text(1) + QLatin1Char('|') + made.text(2);
    SqlStatement check(vault.connection(), "PRAGMA integrity_check;");
    while (check.next())
        out << QStringLiteral("integrity: ") + check.text(0);
    return out;
}

} // namespace

class TestRestoreCensus : public QObject {
    Q_OBJECT

    // Held against the kept census; a missing one is written beside the
    // build's temporary folder for a developer to look at and keep.
    void matchesKept(const QString &name, const QString &made)
    {
        const QString path = QStringLiteral(SOLVANTA_TEST_SOURCE_DIR "/golden/restore_census_%1.txt").arg(name);
        QFile kept(path);
        if (!kept.open(QIODevice::ReadOnly)) {
            const QString fresh = QDir::temp().filePath(QStringLiteral("restore_census_%1.txt").arg(name));
            QFile out(fresh);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(made.toUtf8());
            QFAIL(qPrintable(QStringLiteral("no kept census; this build's is in ") + fresh));
        }
        const QStringList expected = QString::fromUtf8(kept.readAll()).split(QLatin1Char('\n'));
        const QStringList actual = made.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < std::max(expected.size(), actual.size()); ++i)
            QVERIFY2(expected.value(i) == actual.value(i),
                     qPrintable(QStringLiteral("line %1:\n kept: %2\n made: %3")
                                    .arg(i + 1)
                                    .arg(expected.value(i), actual.value(i))));
    }

private slots:
    void aRestoreLeavesTheVaultAsKept_data()
    {
        QTest::addColumn<QString>("into");
        QTest::newRow("another vault") << QStringLiteral("another");
        QTest::newRow("the vault it came from, changed since") << QStringLiteral("same");
        QTest::newRow("another vault again, changed since") << QStringLiteral("again");
    }
    void aRestoreLeavesTheVaultAsKept()
    {
        QFETCH(QString, into);
        FreshVault<VaultDatabase> source;
        source->setFixedNow(at(9));
        QVERIFY2(source.openFor(kTenant).isEmpty(), qPrintable(source.lastError));
        seedShop(*source);
        if (QTest::currentTestFailed()) return;
        QByteArray file;
        QString error;
        QVERIFY2(backup::exportBackup(*source, kPassphrase, &file, &error), qPrintable(error));

        FreshVault<VaultDatabase> other;
        other->setFixedNow(at(11));
        QVERIFY2(other.openFor(kTenant).isEmpty(), qPrintable(other.lastError));
        const QHash<QString, QString> vaults{{vaultIdOf(source->connection()), QStringLiteral("source")},
                                             {vaultIdOf(other->connection()), QStringLiteral("other")}};
        VaultDatabase &target = into == QLatin1String("same") ? *source : *other;
        if (into == QLatin1String("again")) {
            const backup::RestoreOutcome first = backup::importBackup(target, file, kPassphrase);
            QVERIFY2(first.restored > 0, qPrintable(first.error));
            target.setFixedNow(at(12));
        }
        if (into != QLatin1String("another")) {
            // A later change where the backup goes: it stands over the backup's copy.
            FinancialDocument changed = documentOf(7);
            changed.notes = QStringLiteral("changed after the backup");
            changed.status = QStringLiteral("paid");
            QVERIFY2(target.saveDocument(changed, false, &error), qPrintable(error));
            target.setFixedNow(at(13));
        }
        const backup::RestoreOutcome outcome = backup::importBackup(target, file, kPassphrase);
        QVERIFY2(outcome.restored > 0, qPrintable(outcome.error));
        matchesKept(into, census(target, vaults, outcome));
        // The restore leaves every index as a vault made afresh has it,
        // each holding every row.
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
        QCOMPARE(indexesAndIntegrity(target), indexesAndIntegrity(*fresh));
    }
};

QTEST_GUILESS_MAIN(TestRestoreCensus)
#include "tst_restorecensus.moc"
