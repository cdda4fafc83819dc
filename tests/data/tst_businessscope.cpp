// Nothing of the data layer reaches another business of the same vault,
// whoever calls it, whether a business is signed in or the shop never signed
// in and works as the vault's default business (the cases run once each
// way): every table with a tenant column (read from the schema the vault
// makes) refuses to insert, change or delete another business's row through
// the vault's connection, and reads naming that business find nothing; every
// workflow of the declared tables refuses to create or settle in another
// business; a sample of the facade's reads returns nothing of it, and its
// savers refuse to add or overwrite its rows. Each refusal leaves the stored
// file as it was, as an independent connection reads it.
#include "BusinessUnderTest.h"
#include "CountingVault.h"
#include "FreshVault.h"
#include "SampleRows.h"
#include "SqliteProbe.h"
#include "WorkflowFixture.h"
#include "WorkflowRecords.h"

#include "data/VaultDatabase.h"
#include "data/sync/SyncApply.h"
#include "data/workflows/WorkflowEngine.h"
#include "data/workflows/WorkflowEntries.h"
#include "records/Accounting.h"
#include "records/CartLine.h"
#include "records/CatalogueRecords.h"
#include "records/Documents.h"
#include "records/LedgerAccounts.h"
#include "records/Parties.h"
#include "records/Products.h"
#include "records/StaffRecords.h"
#include "records/access/StaffRole.h"
#include "records/industry/IndustryFamily.h"
#include "vault/BusinessScope.h"
#include "vault/ReadConnection.h"
#include "vault/SessionProfiles.h"
#include "vault/SqlHelpers.h"
#include "vault/TriggerlessWrites.h"
#include "vault/WriteConnection.h"
#include "vault/WriteScope.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUuid>

#include <sqlite3.h>

#include <functional>

using namespace solvanta;
using solvanta::test::CountingVault;
using solvanta::test::enterOwnBusiness;
using solvanta::test::fileDigest;
using solvanta::test::FreshVault;
using solvanta::test::ownBusiness;
using solvanta::test::sampleArgs;
using solvanta::test::sampleInsert;
using solvanta::test::sampleRecord;
using solvanta::test::signInTo;
using solvanta::test::SqliteProbe;
using solvanta::test::validRecord;

namespace {

const QString kOther = QStringLiteral("business-b");

// The tables of the schema that hold a business's rows.
QStringList tenantTables(const QString &path)
{
    SqliteProbe probe(path);
    return probe.column(QStringLiteral(
        "SELECT m.name FROM sqlite_master m WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite_%' AND EXISTS "
        "(SELECT 1 FROM pragma_table_info(m.name) p WHERE p.name = 'tenant_id') ORDER BY m.name;"));
}

// Runs one statement on the vault's own connection, inside `scope`; the
// SQLite message when it failed, empty when it ran.
QString runOnVault(WriteScope &scope, const QString &sql, const QString &bound = QString())
{
    SqlStatement q(scope.connection(), sql);
    if (!q.isValid()) return QStringLiteral("did not prepare: ") + q.errorText();
    if (!bound.isNull()) q.bind(1, bound);
    const int rc = q.step();
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) return QString();
    return QStringLiteral("refused (%1): %2").arg(rc).arg(q.errorText());
}

qint64 countOnVault(sqlite3 *db, const QString &table, const QString &tenant)
{
    SqlStatement q(db, QStringLiteral("SELECT count(*) FROM main.\"%1\" WHERE tenant_id = ?;").arg(table));
    q.bind(1, tenant);
    return q.next() ? q.int64(0) : -1;
}

// A record the workflow row accepts: its family's record with the gate met,
// and the fields a row of its own form asks for.
QJsonObject workflowRecord(const WorkflowEntry &entry)
{
    QJsonObject record = validRecord(entry);
    const QJsonObject sample = sampleRecord(QString::fromUtf8(entry.operation));
    for (auto it = sample.begin(); it != sample.end(); ++it)
        record.insert(it.key(), it.value());
    return record;
}

// A customer and a supplier of the business, both under `id`.
bool storeCustomerAndSupplier(VaultDatabase &vault, const QString &tenant, const QString &id, QString *error)
{
    Customer c;
    c.id = id;
    c.tenant_id = tenant;
    c.name = QStringLiteral("Amani");
    Vendor v;
    v.id = id;
    v.tenant_id = tenant;
    v.name = QStringLiteral("Unga Ltd");
    return vault.saveCustomer(c, false, error) && vault.saveVendor(v, false, error);
}

// Records of the other business (named to the vault by the caller): a
// customer and a supplier, a product, its built-in roles and an audit line.
void storeOtherBusiness(VaultDatabase &vault)
{
    QVERIFY(vault.ensureBuiltInRoles(kOther));
    QString error;
    QVERIFY2(storeCustomerAndSupplier(vault, kOther, QStringLiteral("row-other"), &error), qPrintable(error));
    InventoryItem item;
    item.id = QStringLiteral("p-other");
    item.tenant_id = kOther;
    item.sku = QStringLiteral("SKU-1");
    item.name = QStringLiteral("Maize flour");
    item.unit_price = 120;
    QVERIFY2(vault.saveInventoryItem(item, false, &error), qPrintable(error));
    QVERIFY(vault.appendSecurityAuditEvent(kOther, QStringLiteral("test_event"), QStringLiteral("info"),
                                           QStringLiteral("a line of the other business"), QString()));
    vault.ensureDefaultChartOfAccounts(kOther);
    LedgerAccount account;
    account.id = QStringLiteral("acct-other");
    account.tenant_id = kOther;
    account.code = QStringLiteral("7000");
    account.name = QStringLiteral("Their own");
    account.account_type = QStringLiteral("Expense");
    QVERIFY(vault.saveLedgerAccount(account, false));
    InventoryCategory category;
    category.id = QStringLiteral("cat-other");
    category.tenant_id = kOther;
    category.name = QStringLiteral("Flour");
    QVERIFY2(vault.saveInventoryCategory(category, false, &error), qPrintable(error));
    StaffMember member;
    member.id = QStringLiteral("staff-other");
    member.tenant_id = kOther;
    member.name = QStringLiteral("Wanjiru");
    QVERIFY2(vault.saveStaffMember(member, false, &error), qPrintable(error));
    FinancialDocument invoice;
    invoice.id = QStringLiteral("doc-other");
    invoice.tenant_id = kOther;
    invoice.doc_type = QStringLiteral("invoice");
    invoice.doc_number = QStringLiteral("INV-202601-0001");
    invoice.status = QStringLiteral("sent");
    invoice.grand_total = 700;
    invoice.customer_name = QStringLiteral("Amani");
    invoice.metadata = QStringLiteral("{\"customer_id\":\"row-other\"}");
    QVERIFY2(vault.saveDocument(invoice, false, &error), qPrintable(error));
    ExpenseBill bill;
    bill.id = QStringLiteral("bill-other");
    bill.tenant_id = kOther;
    bill.ref_number = QStringLiteral("EXP-0001");
    bill.total_amount = 300;
    bill.expense_date = QStringLiteral("2026-01-10");
    QVERIFY2(vault.saveExpenseBill(bill, false, &error), qPrintable(error));
}

// A writer outside the program (plain sqlite3, no connection function, no
// business check) stores a department of the other business.
bool storeOutsideTheProgram(const QString &path, const QString &business)
{
    sqlite3 *db = nullptr;
    bool stored = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    if (stored) {
        sqlite3_busy_timeout(db, 5000);
        const QByteArray sql = "INSERT INTO departments(id, tenant_id, name) VALUES ('dep-outside', '" +
                               business.toUtf8() + "', 'Bakery');";
        stored = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    sqlite3_close_v2(db);
    return stored;
}

// One transaction of a worker's connection without triggers, as the pull's
// writer makes them: it holds the file, writes a product of the signed-in
// business (or nothing: then nothing is prepared on it either, and what the
// vault learns it learns through its own connection), and the vault's
// connection looks before the commit.
bool writeOnWorkerConnection(VaultDatabase &vault, WriteConnection &writer, const QString &tenant, int n, bool writes)
{
    ReadConnection::OnThisThread here(writer);
    WriteScope scope(vault);
    if (!scope.began()) return false;
    businessscope::writerHoldsFile(writer.handle());
    if (writes) {
        SqlStatement insert(writer.handle(),
                            "INSERT INTO inventory_items(id, tenant_id, name, updated_at) VALUES (?, ?, ?, ?);");
        insert.bind(1, QStringLiteral("p-worker-%1").arg(n)).bind(2, tenant).bind(3, QStringLiteral("Sugar"));
        insert.bind(4, QStringLiteral("2030-01-01T00:00:00.000Z"));
        QString why;
        if (!insert.exec() || !triggerless::settle(writer.handle(), &why)) {
            qWarning().noquote() << "not written:" << insert.errorText() << why;
            return false;
        }
    }
    QMutexLocker lock(&vault.mutex());
    businessscope::writerCommits(vault, writer.handle(), triggerless::businessesWritten(writer.handle()));
    QString error;
    if (!scope.commit(&error)) qWarning().noquote() << "not committed:" << error;
    return error.isEmpty();
}

// How many of the signed-in business's products carry the name: a name that
// is the id of another business the vault holds rows of binds as nothing.
qint64 productsNamed(SqlStatement &q, const QString &tenant, const QString &name)
{
    q.reset();
    q.bind(1, tenant).bind(2, name);
    const qint64 count = q.next() ? q.int64(0) : -1;
    q.reset(); // no read left open
    return count;
}

const WorkflowEntry *createOf(const WorkflowEntry &settle)
{
    for (const WorkflowEntry &e : workflowEntries())
        if (e.create && qstrcmp(e.record, settle.record) == 0) return &e;
    return nullptr;
}

} // namespace

class TestBusinessScope : public QObject {
    Q_OBJECT

private slots:
    void tableRowsOfAnotherBusiness_data();
    void tableRowsOfAnotherBusiness();
    void anUpdateIsJudgedByItsRowBeforeAndAfter_data();
    void anUpdateIsJudgedByItsRowBeforeAndAfter();
    void rowsCopiedFromCheckedRows_data();
    void rowsCopiedFromCheckedRows();
    void aSaleWritesItsCopiedRowsInItsBusiness();
    void marksNotedByHandAreJudgedByTheirBusiness_data();
    void marksNotedByHandAreJudgedByTheirBusiness();
    void workflowsInAnotherBusiness_data();
    void workflowsInAnotherBusiness();
    void facadeReadsOfAnotherBusiness_data();
    void facadeReadsOfAnotherBusiness();
    void saversOfAnotherBusiness_data();
    void saversOfAnotherBusiness();
    void operationsForAnotherBusinessFail_data();
    void operationsForAnotherBusinessFail();
    void signInIsFollowedAndRolledBack();
    void deletesOfAnotherBusinessReportFailure_data();
    void deletesOfAnotherBusinessReportFailure();
    void anotherBusinessCategoryIsNotDeleted();
    void tenantParametersAreFound_data();
    void tenantParametersAreFound();
    void outsideWriterFollowedBesideAWorker_data();
    void outsideWriterFollowedBesideAWorker();
    void cleanupTestCase() { m_workflowVault.reset(); }

private:
    std::unique_ptr<FreshVault<CountingVault>> m_workflowVault;
};

void TestBusinessScope::tableRowsOfAnotherBusiness_data()
{
    QTest::addColumn<QString>("table");
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    const QStringList tables = tenantTables(fresh->databasePath());
    // The schema is read, not an empty list by accident.
    for (const char *known : {"customers", "documents", "inventory_items", "sync_outbox"})
        if (!tables.contains(QLatin1String(known)))
            QFAIL(qPrintable(QStringLiteral("no tenant column found in ") + QLatin1String(known)));
    for (const QString &table : tables)
        QTest::newRow(qPrintable(table)) << table;
}

void TestBusinessScope::tableRowsOfAnotherBusiness()
{
    QFETCH(QString, table);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    VaultDatabase &vault = *fresh;
    enterOwnBusiness(vault);
    const QString own = ownBusiness();
    const QString path = vault.databasePath();

    // Another business's row, there before (a restore, a pull, an older build).
    {
        SqliteProbe probe(path);
        QString error;
        QVERIFY2(probe.exec(sampleInsert(probe, table, kOther, QStringLiteral("held")), &error), qPrintable(error));
    }
    const QByteArray before = fileDigest(path);
    QString insertOther;
    QString insertOwn;
    {
        SqliteProbe probe(path);
        insertOther = sampleInsert(probe, table, kOther, QStringLiteral("new"));
        insertOwn = sampleInsert(probe, table, own, QStringLiteral("own"));
    }

    {
        WriteScope scope(vault);
        QVERIFY(scope.began());
        const QString refusal = businessscope::refusalText();
        const auto refused = [&](const QString &sql, const QString &bound = QString()) {
            const QString outcome = runOnVault(scope, sql, bound);
            return outcome.startsWith(QLatin1String("refused"));
        };
        const QString on = QStringLiteral("main.\"%1\"").arg(table);
        // A table keyed by the business alone holds one row a business (the
        // default business's is made at the open): its own is cleared first,
        // as the business may, so its own new row can go in.
        {
            SqlStatement key(scope.connection(),
                             QStringLiteral("SELECT group_concat(name) FROM pragma_table_info('%1') WHERE pk > 0;")
                                 .arg(table));
            if (key.next() && key.text(0) == QLatin1String("tenant_id")) {
                const QString cleared =
                    runOnVault(scope, QStringLiteral("DELETE FROM %1 WHERE tenant_id = ?;").arg(on), own);
                QVERIFY2(cleared.isEmpty(), qPrintable(cleared));
            }
        }
        // The vault's own rows so far (the default business is given its roles and accounts at the open).
        const qint64 ownHeld = countOnVault(scope.connection(), table, own);

        // Written by the row's own business column.
        QString outcome = runOnVault(scope, insertOther);
        QVERIFY2(outcome.contains(refusal), qPrintable(outcome));
        QVERIFY(refused(QStringLiteral("UPDATE %1 SET tenant_id = tenant_id WHERE tenant_id = '%2';").arg(on, kOther)));
        QVERIFY(refused(QStringLiteral("DELETE FROM %1 WHERE tenant_id = '%2';").arg(on, kOther)));
        QVERIFY(refused(QStringLiteral("DELETE FROM %1;").arg(on)));

        // The signed-in business's own row goes in, and cannot be handed over.
        outcome = runOnVault(scope, insertOwn);
        QVERIFY2(outcome.isEmpty(), qPrintable(outcome));
        QVERIFY(refused(
            QStringLiteral("UPDATE %1 SET tenant_id = '%2' WHERE tenant_id = '%3';").arg(on, kOther, own)));

        // Named by a bound business id: a write does not run, a read finds nothing.
        QVERIFY(refused(QStringLiteral("DELETE FROM %1 WHERE tenant_id = ?;").arg(on), kOther));
        QVERIFY(refused(QStringLiteral("UPDATE %1 SET tenant_id = tenant_id WHERE tenant_id = ?;").arg(on), kOther));
        QCOMPARE(countOnVault(scope.connection(), table, kOther), qint64(0));
        QCOMPARE(countOnVault(scope.connection(), table, own), ownHeld + 1);
        // The own row is still the business's to delete.
        outcome = runOnVault(scope, QStringLiteral("DELETE FROM %1 WHERE tenant_id = ?;").arg(on), own);
        QVERIFY2(outcome.isEmpty(), qPrintable(outcome));
        // Never committed: what the scope did goes back.
    }
    // A reading connection of the vault reads nothing of the other business either.
    {
        ReadConnection reader(vault);
        QVERIFY(reader.isOpen());
        QCOMPARE(countOnVault(reader.handle(), table, kOther), qint64(0));
    }
    QCOMPARE(fileDigest(path), before);
    {
        SqliteProbe probe(path);
        QCOMPARE(probe.column(QStringLiteral("SELECT count(*) FROM \"%1\" WHERE tenant_id = ?;").arg(table), {kOther}),
                 QStringList{QStringLiteral("1")});
    }
}

void TestBusinessScope::anUpdateIsJudgedByItsRowBeforeAndAfter_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("refused");
    const QString own = ownBusiness();

    QTest::addRow("own, kept") << own << own << false;
    QTest::addRow("own, handed over") << own << kOther << true;
    QTest::addRow("own, left without one") << own << QString() << true;
    QTest::addRow("another's, kept") << kOther << kOther << true;
    QTest::addRow("another's, taken") << kOther << own << true;
    QTest::addRow("none, kept") << QString() << QString() << true;
    QTest::addRow("blanks, kept") << QStringLiteral(" \t ") << QStringLiteral(" \t ") << true;
    QTest::addRow("none, taken over") << QString() << own << false;
    QTest::addRow("blanks, taken over") << QStringLiteral("  ") << own << false;
    QTest::addRow("none, given another") << QString() << kOther << true;
}

// An update is refused unless the row before it is the business's (or of
// none) and the row after it is the business's, whether or not the update
// changes the business; what it refused leaves the row as it was.
void TestBusinessScope::anUpdateIsJudgedByItsRowBeforeAndAfter()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(bool, refused);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    VaultDatabase &vault = *fresh;
    enterOwnBusiness(vault);
    const QString path = vault.databasePath();
    {
        SqliteProbe probe(path);
        QString error;
        QVERIFY2(probe.exec(sampleInsert(probe, QStringLiteral("customers"), before, QStringLiteral("row")), &error),
                 qPrintable(error));
    }
    WriteScope scope(vault);
    QVERIFY(scope.began());
    // A row that keeps its business is written as such, by its own column.
    const QString to = after == before ? QStringLiteral("tenant_id") : QStringLiteral("'%1'").arg(after);
    const QString outcome = runOnVault(
        scope, QStringLiteral("UPDATE main.customers SET tenant_id = %1, vehicle_no = 'changed' WHERE id = 'row-id';")
                   .arg(to));
    // The write scope is never committed: the row goes back with it.
    if (refused)
        QVERIFY2(outcome.startsWith(QLatin1String("refused")), qPrintable(outcome));
    else
        QVERIFY2(outcome.isEmpty(), qPrintable(outcome));
    SqlStatement row(scope.connection(), "SELECT tenant_id, vehicle_no FROM main.customers WHERE id = 'row-id';");
    QVERIFY(row.next());
    QCOMPARE(row.text(0), refused ? before : after);
    QCOMPARE(row.text(1) == QLatin1String("changed"), !refused);
}

// The rows each table of tablesOfCheckedRows() holds are written by the
// triggers of a checked table, from the row being written: a write of
// another business's row that names it by no text or bound value (its
// business read from a row of the file) is refused by the checked table, and
// leaves the copied rows as they were; the business's own writes copy their
// rows in its business.
void TestBusinessScope::rowsCopiedFromCheckedRows_data()
{
    QTest::addColumn<QString>("write"); // "§table": a sample row of `table` in the other business
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("copiedTo"); // the table the write adds the business's own rows to

    // The other business, read from its row: the statement names no business.
    const QString theirs = QStringLiteral("(SELECT tenant_id FROM main.documents WHERE id = 'held-id')");
    QTest::newRow("another's product's stock changed")
        << QStringLiteral("UPDATE main.inventory_items SET stock_qty = stock_qty - 1 WHERE id = 'held-id';") << true
        << QString();
    QTest::newRow("another's product removed")
        << QStringLiteral("DELETE FROM main.inventory_items WHERE id = 'held-id';") << true << QString();
    QTest::newRow("own product handed over with its stock")
        << QStringLiteral("UPDATE main.inventory_items SET tenant_id = %1, stock_qty = 9 WHERE id = 'own-id';")
               .arg(theirs)
        << true << QString();
    QTest::newRow("a product made in another's business") << QStringLiteral("§inventory_items") << true << QString();
    QTest::newRow("another's document's total changed")
        << QStringLiteral("UPDATE main.documents SET grand_total = grand_total + 5 WHERE id = 'held-id';") << true
        << QString();
    QTest::newRow("another's document removed")
        << QStringLiteral("DELETE FROM main.documents WHERE id = 'held-id';") << true << QString();
    QTest::newRow("own document handed over")
        << QStringLiteral("UPDATE main.documents SET tenant_id = %1, grand_total = 70 WHERE id = 'own-id';")
               .arg(theirs)
        << true << QString();
    QTest::newRow("a document made in another's business") << QStringLiteral("§documents") << true << QString();
    QTest::newRow("own product's stock changed")
        << QStringLiteral("UPDATE main.inventory_items SET stock_qty = stock_qty - 1 WHERE id = 'own-id';") << false
        << QStringLiteral("stock_moves");
    QTest::newRow("own document's total changed")
        << QStringLiteral("UPDATE main.documents SET grand_total = grand_total + 5 WHERE id = 'own-id';") << false
        << QStringLiteral("document_totals");
}

void TestBusinessScope::rowsCopiedFromCheckedRows()
{
    QFETCH(QString, write);
    QFETCH(bool, refused);
    QFETCH(QString, copiedTo);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    VaultDatabase &vault = *fresh;
    enterOwnBusiness(vault);
    const QString own = ownBusiness();
    const QString path = vault.databasePath();
    QStringList copied;
    for (const char *table : businessscope::tablesOfCheckedRows())
        copied << QString::fromLatin1(table);
    QVERIFY(copied.contains(QLatin1String("stock_moves")) && copied.contains(QLatin1String("document_totals")));

    // A product with stock and a document of each business, there before.
    {
        SqliteProbe probe(path);
        QString error;
        for (const QString &table : {QStringLiteral("inventory_items"), QStringLiteral("documents")}) {
            QVERIFY2(probe.exec(sampleInsert(probe, table, kOther, QStringLiteral("held")), &error), qPrintable(error));
            QVERIFY2(probe.exec(sampleInsert(probe, table, own, QStringLiteral("own")), &error), qPrintable(error));
        }
        QVERIFY2(probe.exec(QStringLiteral("UPDATE inventory_items SET stock_qty = 12, cost_price = 40, "
                                           "is_active = 1, track_inventory = 1;"),
                            &error),
                 qPrintable(error));
        QVERIFY2(probe.exec(QStringLiteral("UPDATE documents SET grand_total = 300;"), &error), qPrintable(error));
        if (write.startsWith(QChar(u'§')))
            write = sampleInsert(probe, write.mid(1), QStringLiteral("§"), QStringLiteral("made"))
                        .replace(QLatin1String("'§'"),
                                 QLatin1String("(SELECT tenant_id FROM main.documents WHERE id = 'held-id')"));
    }
    QVERIFY2(!write.contains(kOther), qPrintable(write));

    WriteScope scope(vault);
    QVERIFY(scope.began());
    // The rows of a copied table of the signed-in business, or of every other
    // one: counted without naming a business.
    const auto rowsOf = [&](const QString &table, bool ownRows) {
        SqlStatement q(scope.connection(),
                       QStringLiteral("SELECT count(*) FROM main.\"%1\" WHERE (tenant_id = (SELECT tenant_id FROM "
                                      "main.documents WHERE id = 'own-id')) = ?;")
                           .arg(table));
        q.bind(1, ownRows ? 1 : 0);
        const qint64 n = q.next() ? q.int64(0) : -1;
        q.reset();
        return n;
    };
    QHash<QString, std::pair<qint64, qint64>> before;
    for (const QString &table : copied)
        before.insert(table, {rowsOf(table, true), rowsOf(table, false)});
    QVERIFY(before.value(QStringLiteral("document_totals")).second > 0); // the other business's totals are there

    const QString outcome = runOnVault(scope, write);
    if (refused)
        QVERIFY2(outcome.contains(businessscope::refusalText()), qPrintable(outcome));
    else
        QVERIFY2(outcome.isEmpty(), qPrintable(outcome));
    for (const QString &table : copied) {
        // No copied row of another business is written or taken away...
        QCOMPARE(rowsOf(table, false), before.value(table).second);
        // ...and a refused write copies none of the business's own either.
        if (refused) QCOMPARE(rowsOf(table, true), before.value(table).first);
    }
    if (copiedTo == QLatin1String("stock_moves")) {
        QCOMPARE(rowsOf(copiedTo, true), before.value(copiedTo).first + 1);
        SqlStatement move(scope.connection(), "SELECT tenant_id, quantity FROM main.stock_moves WHERE item_id = "
                                              "'own-id' ORDER BY id DESC LIMIT 1;");
        QVERIFY(move.next());
        QCOMPARE(move.text(0), own);
        QCOMPARE(move.real(1), -1.0);
        move.reset();
    }
    if (copiedTo == QLatin1String("document_totals")) {
        SqlStatement totals(scope.connection(), "SELECT total(grand_total) FROM main.document_totals WHERE "
                                                "tenant_id = ?;");
        totals.bind(1, own);
        QVERIFY(totals.next());
        QCOMPARE(totals.real(0), 305000.0);
        totals.reset();
    }
    // Never committed: what the scope did goes back.
}

// A till sale writes the rows the triggers copy (its product's stock move,
// the documents' running totals) in the sale's own business, and none of
// another's.
void TestBusinessScope::aSaleWritesItsCopiedRowsInItsBusiness()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    VaultDatabase &vault = *fresh;
    enterOwnBusiness(vault);
    const QString own = ownBusiness();
    const QString path = vault.databasePath();
    QString error;
    InventoryItem item;
    item.id = QStringLiteral("p-own");
    item.tenant_id = own;
    item.sku = QStringLiteral("SKU-OWN");
    item.name = QStringLiteral("Maize flour");
    item.unit_price = 120;
    item.cost_price = 80;
    item.stock_qty = 10;
    QVERIFY2(vault.saveInventoryItem(item, false, &error), qPrintable(error));
    const auto rows = [&](const char *table, bool ownRows) {
        SqliteProbe probe(path);
        return probe
            .column(QStringLiteral("SELECT count(*) FROM \"%1\" WHERE (tenant_id = ?) = %2;")
                        .arg(QLatin1String(table), ownRows ? QStringLiteral("1") : QStringLiteral("0")),
                    {own})
            .value(0)
            .toLongLong();
    };
    QHash<QByteArray, qint64> ownBefore, othersBefore;
    for (const char *table : businessscope::tablesOfCheckedRows()) {
        ownBefore.insert(table, rows(table, true));
        othersBefore.insert(table, rows(table, false));
    }
    FinancialDocument sale;
    sale.tenant_id = own;
    sale.payment_method = QStringLiteral("Cash");
    CartLine line;
    line.item = item;
    line.qty = 3;
    QVERIFY2(vault.postTillSale(sale, {line}, &error), qPrintable(error));
    for (const char *table : businessscope::tablesOfCheckedRows()) {
        QCOMPARE(rows(table, false), othersBefore.value(table));
        QVERIFY2(rows(table, true) > ownBefore.value(table), table);
    }
    SqliteProbe probe(path);
    QCOMPARE(probe.column(QStringLiteral("SELECT tenant_id || ' ' || quantity FROM stock_moves WHERE item_id = "
                                         "'p-own' ORDER BY id DESC LIMIT 1;")),
             QStringList{own + QStringLiteral(" -3.0")});
    QCOMPARE(probe.column(QStringLiteral("SELECT sum(doc_count) FROM document_totals WHERE tenant_id = ? AND "
                                         "doc_type = ?;"),
                          {own, sale.doc_type}),
             QStringList{QStringLiteral("1")});
}

// The marks of numbers a register worked out itself (not seen by a trigger
// on a checked row) are judged by their business as the row check would:
// one of another business, or of none, fails the commit and leaves no mark.
void TestBusinessScope::marksNotedByHandAreJudgedByTheirBusiness_data()
{
    QTest::addColumn<QString>("tenant"); // "own": the signed-in business
    QTest::addColumn<bool>("refused");
    QTest::newRow("the signed-in business") << QStringLiteral("own") << false;
    QTest::newRow("another business") << kOther << true;
    QTest::newRow("no business") << QString() << true;
    QTest::newRow("blanks") << QStringLiteral(" \t") << true;
}

void TestBusinessScope::marksNotedByHandAreJudgedByTheirBusiness()
{
    QFETCH(QString, tenant);
    QFETCH(bool, refused);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    VaultDatabase &vault = *fresh;
    enterOwnBusiness(vault);
    if (tenant == QLatin1String("own")) tenant = ownBusiness();
    {
        // Another business the vault holds rows of.
        SqliteProbe probe(vault.databasePath());
        QString error;
        QVERIFY2(probe.exec(sampleInsert(probe, QStringLiteral("documents"), kOther, QStringLiteral("held")), &error),
                 qPrintable(error));
    }
    const QString series = QStringLiteral("quotes:QT");
    const auto marks = [&] {
        SqliteProbe probe(vault.databasePath());
        return probe.column(QStringLiteral("SELECT tenant_id || '|' || top FROM issued_number_marks WHERE series = ?;"),
                            {series});
    };
    QVERIFY(marks().isEmpty());
    WriteScope scope(vault);
    QVERIFY(scope.began());
    scope.noteIssuedNumber(tenant, series, 7);
    QCOMPARE(scope.commit(), !refused);
    QCOMPARE(marks(), refused ? QStringList() : QStringList{tenant + QStringLiteral("|7")});
    // A refused mark goes with its scope: the next number of the business commits.
    WriteScope next(vault);
    QVERIFY(next.began());
    next.noteIssuedNumber(ownBusiness(), series, 8);
    QVERIFY(next.commit());
    QCOMPARE(marks(), QStringList{ownBusiness() + QStringLiteral("|8")});
}

void TestBusinessScope::workflowsInAnotherBusiness_data()
{
    QTest::addColumn<QString>("operation");
    for (const WorkflowEntry &e : workflowEntries())
        if (e.create || (e.settle && createOf(e))) QTest::newRow(e.operation) << QString::fromUtf8(e.operation);
}

void TestBusinessScope::workflowsInAnotherBusiness()
{
    QFETCH(QString, operation);
    const WorkflowEntry &entry = *findWorkflowEntry(operation);
    // One vault serves every row: a refused call leaves it as it was.
    if (!m_workflowVault) {
        m_workflowVault = std::make_unique<FreshVault<CountingVault>>();
        QVERIFY2(m_workflowVault->open().isEmpty(), qPrintable(m_workflowVault->lastError));
    }
    VaultDatabase &vault = **m_workflowVault;
    const QString path = vault.databasePath();
    QString error;

    if (entry.create) {
        WorkflowArgs args = sampleArgs(operation);
        args.enforceGate = false;
        enterOwnBusiness(vault);
        // The record is one the operation takes, for the vault's own business ...
        QJsonObject record = workflowRecord(entry);
        solvanta::test::stockWhatItSells(vault, ownBusiness(), entry, record);
        QVERIFY2(entry.create(vault, ownBusiness(), record, args, nullptr, &error), qPrintable(error));
        // ... and refuses for another one, storing nothing.
        const QByteArray before = fileDigest(path);
        record = workflowRecord(entry);
        error.clear();
        QVERIFY(!entry.create(vault, kOther, record, args, nullptr, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(fileDigest(path), before);
        return;
    }

    // A record of the other business, made as that business.
    const WorkflowEntry &create = *createOf(entry);
    WorkflowArgs args = sampleArgs(QString::fromUtf8(create.operation));
    args.enforceGate = false;
    enterOwnBusiness(vault);
    QString recordId;
    {
        const AnotherBusiness theirs(vault, kOther);
        QJsonObject record = workflowRecord(create);
        QVERIFY2(create.create(vault, kOther, record, args, nullptr, &error), qPrintable(error));
        recordId = record.value(QLatin1String("id")).toString();
    }
    QVERIFY(!recordId.isEmpty());

    const QByteArray before = fileDigest(path);
    error.clear();
    QVERIFY(!entry.settle(vault, kOther, recordId, args, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(fileDigest(path), before);
}

void TestBusinessScope::facadeReadsOfAnotherBusiness_data()
{
    using Read = std::function<qsizetype(VaultDatabase &, const QString &)>;
    QTest::addColumn<Read>("read");
    QTest::newRow("customers") << Read([](VaultDatabase &v, const QString &t) {
        return qsizetype(v.listCustomers(t).size());
    });
    QTest::newRow("products") << Read([](VaultDatabase &v, const QString &t) {
        return qsizetype(v.listInventoryItems(t, false).size());
    });
    QTest::newRow("vendors") << Read([](VaultDatabase &v, const QString &t) {
        return qsizetype(v.listVendors(t).size());
    });
    QTest::newRow("roles") << Read([](VaultDatabase &v, const QString &t) {
        return qsizetype(v.listRoles(t).size());
    });
    QTest::newRow("security audit") << Read([](VaultDatabase &v, const QString &t) {
        return qsizetype(v.listSecurityAuditEvents(t, 100).size());
    });
    QTest::newRow("categories") << Read(
        [](VaultDatabase &v, const QString &t) { return qsizetype(v.listInventoryCategories(t).size()); });
    QTest::newRow("staff") << Read(
        [](VaultDatabase &v, const QString &t) { return qsizetype(v.listStaffMembers(t).size()); });
    QTest::newRow("departments") << Read(
        [](VaultDatabase &v, const QString &t) { return qsizetype(v.listDepartments(t).size()); });
    QTest::newRow("ledger accounts") << Read(
        [](VaultDatabase &v, const QString &t) { return qsizetype(v.listLedgerAccounts(t, false).size()); });
    QTest::newRow("documents") << Read([](VaultDatabase &v, const QString &t) {
        return qsizetype(v.listDocuments(t, QStringLiteral("invoice")).size());
    });
    QTest::newRow("expense bills") << Read([](VaultDatabase &v, const QString &t) {
        return qsizetype(v.listExpenseBills(t, QString()).size());
    });
    QTest::newRow("balance due") << Read([](VaultDatabase &v, const QString &t) {
        return qsizetype(v.customerBalanceDue(t, QStringLiteral("row-other")));
    });
}

void TestBusinessScope::facadeReadsOfAnotherBusiness()
{
    using Read = std::function<qsizetype(VaultDatabase &, const QString &)>;
    QFETCH(Read, read);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    VaultDatabase &vault = *fresh;

    // The other business's records, written as that business.
    enterOwnBusiness(vault);
    qsizetype held = 0;
    {
        const AnotherBusiness theirs(vault, kOther);
        storeOtherBusiness(vault);
        held = read(vault, kOther);
    }
    QVERIFY(held > 0);

    QCOMPARE(read(vault, kOther), qsizetype(0));
    // Signed in to it, the business reads all it holds.
    signInTo(vault, kOther);
    QCOMPARE(read(vault, kOther), held);
}

void TestBusinessScope::saversOfAnotherBusiness_data()
{
    // Saves a record of its kind with this business id and record id.
    using Save = std::function<bool(VaultDatabase &, const QString &tenant, const QString &id)>;
    QTest::addColumn<Save>("save");
    QTest::addColumn<QString>("theirId"); // the other business's record of the kind
    const auto rows = [](const char *kind, const QString &theirId, const Save &save) {
        QTest::addRow("%s, added for it", kind) << save << QString();
        QTest::addRow("%s, over its record", kind) << save << theirId;
    };
    rows("customer", QStringLiteral("row-other"), [](VaultDatabase &v, const QString &t, const QString &id) {
        Customer c;
        c.id = id;
        c.tenant_id = t;
        c.name = QStringLiteral("Taken");
        return v.saveCustomer(c, false);
    });
    rows("supplier", QStringLiteral("row-other"), [](VaultDatabase &v, const QString &t, const QString &id) {
        Vendor vendor;
        vendor.id = id;
        vendor.tenant_id = t;
        vendor.name = QStringLiteral("Taken");
        return v.saveVendor(vendor, false);
    });
    rows("product", QStringLiteral("p-other"), [](VaultDatabase &v, const QString &t, const QString &id) {
        InventoryItem item;
        item.id = id;
        item.tenant_id = t;
        item.sku = QStringLiteral("SKU-9");
        item.name = QStringLiteral("Taken");
        return v.saveInventoryItem(item, false);
    });
    rows("category", QStringLiteral("cat-other"), [](VaultDatabase &v, const QString &t, const QString &id) {
        InventoryCategory category;
        category.id = id;
        category.tenant_id = t;
        category.name = QStringLiteral("Taken");
        return v.saveInventoryCategory(category, false);
    });
    rows("staff member", QStringLiteral("staff-other"),
         [](VaultDatabase &v, const QString &t, const QString &id) {
             StaffMember member;
             member.id = id;
             member.tenant_id = t;
             member.name = QStringLiteral("Taken");
             return v.saveStaffMember(member, false);
         });
    rows("document", QStringLiteral("doc-other"), [](VaultDatabase &v, const QString &t, const QString &id) {
        FinancialDocument doc;
        doc.id = id;
        doc.tenant_id = t;
        doc.doc_type = QStringLiteral("quote");
        doc.doc_number = QStringLiteral("QUO-202601-0009");
        doc.grand_total = 5;
        return v.saveDocument(doc, false);
    });
    rows("expense", QStringLiteral("bill-other"), [](VaultDatabase &v, const QString &t, const QString &id) {
        ExpenseBill bill;
        bill.id = id;
        bill.tenant_id = t;
        bill.ref_number = QStringLiteral("EXP-0009");
        bill.total_amount = 5;
        bill.expense_date = QStringLiteral("2026-01-11");
        return v.saveExpenseBill(bill, false);
    });
    rows("ledger account", QStringLiteral("acct-other"),
         [](VaultDatabase &v, const QString &t, const QString &id) {
             LedgerAccount account;
             account.id = id;
             account.tenant_id = t;
             account.code = QStringLiteral("7100");
             account.name = QStringLiteral("Taken");
             account.account_type = QStringLiteral("Expense");
             return v.saveLedgerAccount(account, false);
         });
}

void TestBusinessScope::saversOfAnotherBusiness()
{
    using Save = std::function<bool(VaultDatabase &, const QString &tenant, const QString &id)>;
    QFETCH(Save, save);
    QFETCH(QString, theirId);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    VaultDatabase &vault = *fresh;
    enterOwnBusiness(vault);
    {
        const AnotherBusiness theirs(vault, kOther);
        storeOtherBusiness(vault);
    }
    const QByteArray before = fileDigest(vault.databasePath());
    // A record for the other business, or one of this business over the other's id.
    if (theirId.isEmpty())
        QVERIFY(!save(vault, kOther, QStringLiteral("new-record")));
    else
        QVERIFY(!save(vault, ownBusiness(), theirId));
    QCOMPARE(fileDigest(vault.databasePath()), before);
}

void TestBusinessScope::operationsForAnotherBusinessFail_data()
{
    // Runs the operation for the business; false with *error when it failed.
    using Operation = std::function<bool(VaultDatabase &, const QString &tenant, QString *error)>;
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<bool>("saysWhy"); // the operation reports its reason
    QTest::newRow("ensure a ledger account") << Operation([](VaultDatabase &v, const QString &t, QString *e) {
        return v.ensureLedgerAccount(t, QStringLiteral("1350"), QStringLiteral("Pledged Collateral"),
                                     QStringLiteral("Asset"), QStringLiteral("CurrentAsset"),
                                     QStringLiteral("KES"), e);
    }) << true;
    QTest::newRow("ensure the built-in roles")
        << Operation(
               [](VaultDatabase &v, const QString &t, QString *e) { return v.ensureBuiltInRoles(t, e); })
        << true;
    QTest::newRow("reset the business") << Operation([](VaultDatabase &v, const QString &t, QString *e) {
        return v.resetTenantData(t, QStringLiteral("full"), e);
    }) << true;
    QTest::newRow("delete a category") << Operation([](VaultDatabase &v, const QString &t, QString *e) {
        // The business's own category where it is its own; the other's where not.
        if (t != ownBusiness()) return v.deleteInventoryCategory(t, QStringLiteral("cat-other"), false, e);
        InventoryCategory own;
        own.id = QStringLiteral("cat-own");
        own.tenant_id = t;
        own.name = QStringLiteral("Flour");
        return v.saveInventoryCategory(own, false, e) && v.deleteInventoryCategory(t, own.id, false, e);
    }) << true;

    QTest::newRow("wipe the tables") << Operation([](VaultDatabase &v, const QString &t, QString *) {
        return v.wipeTenantTables(t);
    }) << false;
}

void TestBusinessScope::operationsForAnotherBusinessFail()
{
    using Operation = std::function<bool(VaultDatabase &, const QString &tenant, QString *error)>;
    QFETCH(Operation, operation);
    QFETCH(bool, saysWhy);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    VaultDatabase &vault = *fresh;
    enterOwnBusiness(vault);
    {
        const AnotherBusiness theirs(vault, kOther);
        storeOtherBusiness(vault);
    }
    const QByteArray before = fileDigest(vault.databasePath());
    // Another business and one the vault does not hold, with the scope's
    // message; no business at all, with a reason of its own.
    const QList<std::pair<QString, QString>> refused{
        {kOther, businessscope::refusalText()},
        {QStringLiteral("business-c"), businessscope::refusalText()},
        {QStringLiteral("  "), QString()}};
    for (const auto &[tenant, message] : refused) {
        QString error;
        QVERIFY2(!operation(vault, tenant, &error), qPrintable(tenant));
        if (saysWhy) QVERIFY2(message.isEmpty() ? !error.isEmpty() : error == message, qPrintable(error));
        QCOMPARE(fileDigest(vault.databasePath()), before);
    }
    // For its own business the operation goes through.
    QString error;
    QVERIFY2(operation(vault, ownBusiness(), &error), qPrintable(error));
}

void TestBusinessScope::signInIsFollowedAndRolledBack()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    VaultDatabase &vault = *fresh;
    // Before any business is signed in, the vault works in its default
    // business, guarded like any other; no business is a blank id.
    const QString signedIn = QStringLiteral("business-a");
    QVERIFY(businessscope::inSignedInBusiness(vault, QString::fromLatin1(kDefaultTenantId)));
    QVERIFY(!businessscope::inSignedInBusiness(vault, kOther));
    for (const QString &blank : {QString(), QStringLiteral(" "), QStringLiteral("\t\n")})
        QVERIFY(!businessscope::inSignedInBusiness(vault, blank));
    signInTo(vault, signedIn);
    QVERIFY(!businessscope::inSignedInBusiness(vault, kOther));
    QVERIFY(businessscope::inSignedInBusiness(vault, signedIn));
    {
        // A switch inside a scope that rolls back leaves the business as it was.
        WriteScope scope(vault);
        QVERIFY(scope.began());
        signInTo(vault, kOther);
        QVERIFY(businessscope::inSignedInBusiness(vault, kOther));
        QVERIFY(!businessscope::inSignedInBusiness(vault, signedIn));
    }
    QVERIFY(!businessscope::inSignedInBusiness(vault, kOther));
    QVERIFY(businessscope::inSignedInBusiness(vault, signedIn));
    {
        // The one marked exception names the business it acts on, for as long as it lives.
        const AnotherBusiness named(vault, kOther);
        QVERIFY(businessscope::inSignedInBusiness(vault, kOther));
        QVERIFY(!businessscope::inSignedInBusiness(vault, QStringLiteral("business-c")));
    }
    QVERIFY(!businessscope::inSignedInBusiness(vault, kOther));
    // Kept across a reopen: the signed-in business is read at the open.
    vault.close();
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    QVERIFY(!businessscope::inSignedInBusiness(vault, kOther));
}

void TestBusinessScope::deletesOfAnotherBusinessReportFailure_data()
{
    using Delete = std::function<bool(VaultDatabase &, const QString &tenant, const QString &id)>;
    QTest::addColumn<Delete>("remove");
    QTest::newRow("customer") << Delete(
        [](VaultDatabase &v, const QString &t, const QString &id) { return v.deleteCustomer(t, id); });
    QTest::newRow("vendor") << Delete(
        [](VaultDatabase &v, const QString &t, const QString &id) { return v.deleteVendor(t, id); });
}

void TestBusinessScope::deletesOfAnotherBusinessReportFailure()
{
    using Delete = std::function<bool(VaultDatabase &, const QString &tenant, const QString &id)>;
    QFETCH(Delete, remove);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    VaultDatabase &vault = *fresh;
    enterOwnBusiness(vault);
    const QString own = ownBusiness();
    QString error;
    QVERIFY2(storeCustomerAndSupplier(vault, own, QStringLiteral("row-1"), &error), qPrintable(error));
    const QByteArray before = fileDigest(vault.databasePath());

    // Another business's id, and an id the business does not hold.
    QVERIFY(!remove(vault, kOther, QStringLiteral("row-1")));
    QVERIFY(!remove(vault, own, QStringLiteral("row-2")));
    QCOMPARE(fileDigest(vault.databasePath()), before);
    QVERIFY(remove(vault, own, QStringLiteral("row-1")));
}

// Another business's category, asked for under its business or under this
// one's, is refused with the scope's message rather than reported deleted.
void TestBusinessScope::anotherBusinessCategoryIsNotDeleted()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    VaultDatabase &vault = *fresh;
    enterOwnBusiness(vault);
    {
        const AnotherBusiness theirs(vault, kOther);
        storeOtherBusiness(vault);
    }
    const QByteArray before = fileDigest(vault.databasePath());
    for (const QString &asked : {kOther, ownBusiness()}) {
        QString error;
        QVERIFY2(!vault.deleteInventoryCategory(asked, QStringLiteral("cat-other"), true, &error),
                 qPrintable(asked));
        QCOMPARE(error, businessscope::refusalText());
        QCOMPARE(fileDigest(vault.databasePath()), before);
    }
}

void TestBusinessScope::tenantParametersAreFound_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<quint64>("mask");
    QTest::newRow("one") << "SELECT 1 FROM t WHERE tenant_id = ?" << quint64(0b10);
    QTest::newRow("second") << "SELECT 1 FROM t WHERE id = ? AND tenant_id=?" << quint64(0b100);
    QTest::newRow("qualified") << "SELECT 1 FROM t d WHERE d.tenant_id == ? AND x = ?" << quint64(0b10);
    QTest::newRow("numbered") << "SELECT 1 FROM a WHERE tenant_id = ?1 UNION SELECT 1 FROM b WHERE tenant_id = ?1"
                              << quint64(0b10);
    QTest::newRow("numbered later") << "SELECT ?2, ?1 FROM t WHERE tenant_id = ?3" << quint64(0b1000);
    QTest::newRow("not equal") << "SELECT 1 FROM t WHERE tenant_id <> ? AND tenant_id != ?" << quint64(0);
    QTest::newRow("other column") << "SELECT 1 FROM t WHERE old_tenant_id = ? AND tenant_idx = ?" << quint64(0);
    QTest::newRow("in a text") << "SELECT 'tenant_id = ?' FROM t WHERE tenant_id = ?" << quint64(0b10);
    QTest::newRow("insert") << "INSERT INTO t(tenant_id, id) VALUES(?, ?)" << quint64(0);
    QTest::newRow("named") << "SELECT 1 FROM t WHERE id = :id AND tenant_id = :tenant OR x = :id"
                           << quint64(0b100);
}

void TestBusinessScope::tenantParametersAreFound()
{
    QFETCH(QString, sql);
    QFETCH(quint64, mask);
    QCOMPARE(businessscope::tenantParameters(sql.toUtf8().constData()), mask);
}

void TestBusinessScope::outsideWriterFollowedBesideAWorker_data()
{
    // When the writer outside the program commits: 0 never, 1 between two
    // of the worker's commits, 2 after them.
    QTest::addColumn<int>("outsideAt");
    // Whether a pulled page landed first, in several commits of the pull's
    // own connection without triggers.
    QTest::addColumn<bool>("pageFirst");
    // Whether the worker's second transaction writes a row.
    QTest::addColumn<bool>("secondWrites");
    QTest::newRow("no other writer") << 0 << false << true;
    QTest::newRow("no other writer, the second writing nothing") << 0 << false << false;
    QTest::newRow("between two commits of the worker") << 1 << false << true;
    QTest::newRow("between two commits, the second writing nothing") << 1 << false << false;
    QTest::newRow("after the worker's commits") << 2 << false << true;
    QTest::newRow("between two commits, after a pulled page") << 1 << true << false;
    QTest::newRow("after a pulled page") << 2 << true << true;
}

// The vault's connection need not read every table again after a commit of
// a worker that wrote only businesses it knew of; a business another writer
// brought meanwhile is still learnt, and named, it is refused as before.
void TestBusinessScope::outsideWriterFollowedBesideAWorker()
{
    QFETCH(int, outsideAt);
    QFETCH(bool, pageFirst);
    QFETCH(bool, secondWrites);
    const QString own = QStringLiteral("business-a");
    // A business no vault of this process has met: the guard of a vault
    // made at the same place as an earlier one keeps what that one learnt.
    const QString outside = QStringLiteral("outside-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(own).isEmpty(), qPrintable(fresh.lastError));
    VaultDatabase &vault = *fresh;
    InventoryItem item;
    item.id = QStringLiteral("p-own");
    item.tenant_id = own;
    item.name = outside; // a product that happens to carry another business's id as its name
    item.unit_price = 10;
    QVERIFY(vault.saveInventoryItem(item, false));
    if (pageFirst) {
        SyncApply *apply = SyncApply::of(vault);
        QVERIFY(apply);
        apply->setBatchWritingMs(0); // a transaction for each statement's rows
        QJsonArray rows;
        for (int i = 0; i < 700; ++i)
            rows.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("pulled-%1").arg(i)},
                                    {QStringLiteral("name"), QStringLiteral("Pulled %1").arg(i)},
                                    {QStringLiteral("unit_price"), 20}});
        bool done = false, applied = false;
        apply->applyPulledChangesLater(own, QJsonObject{{QStringLiteral("inventory_items"), rows}},
                                       QStringLiteral("2030-01-01T00:00:00.000Z"),
                                       [&](bool ok, const SyncPullOutcome &, const QString &) {
                                           done = true;
                                           applied = ok;
                                       });
        QVERIFY(QTest::qWaitFor([&] { return done; }, 120000));
        QVERIFY(applied);
    }
    // Prepared before any of the worker's commits: bound afterwards it binds
    // against what the vault's connection learnt meanwhile, without a look
    // of its own.
    SqlStatement kept(vault.connection(), "SELECT count(*) FROM inventory_items WHERE tenant_id = ? AND name = ?;");
    QCOMPARE(productsNamed(kept, own, outside), qint64(1));

    WriteConnection writer(vault, WriteConnection::Triggers::Off);
    QVERIFY2(writer.isOpen(), qPrintable(writer.errorText()));
    writer.takeTurn();
    QVERIFY(writeOnWorkerConnection(vault, writer, own, 1, true));
    if (outsideAt == 1) QVERIFY(storeOutsideTheProgram(vault.databasePath(), outside));
    QVERIFY(writeOnWorkerConnection(vault, writer, own, 2, secondWrites));
    writer.releaseTurn();
    if (outsideAt == 1) {
        // Learnt as the worker's second transaction held the file, before it committed.
        QCOMPARE(productsNamed(kept, own, outside), qint64(0));
    } else {
        QCOMPARE(productsNamed(kept, own, outside), qint64(1));
    }
    if (outsideAt == 2) QVERIFY(storeOutsideTheProgram(vault.databasePath(), outside));

    // A statement prepared now looks for what was committed since.
    SqlStatement now(vault.connection(), "SELECT count(*) FROM inventory_items WHERE tenant_id = ? AND name = ?;");
    QCOMPARE(productsNamed(now, own, outside), qint64(outsideAt == 0 ? 1 : 0));
    QCOMPARE(productsNamed(now, own, QStringLiteral("Sugar")), qint64(secondWrites ? 2 : 1));
    // A literal naming the business finds nothing either.
    SqlStatement literal(vault.connection(), "SELECT count(*) FROM departments WHERE tenant_id = '" + outside + "';");
    QVERIFY(!(literal.next() && literal.int64(0) > 0));
    // Signed in to it, the business reads its own row.
    if (outsideAt != 0) {
        signInTo(vault, outside);
        SqlStatement theirs(vault.connection(), "SELECT count(*) FROM departments WHERE tenant_id = ?;");
        theirs.bind(1, outside);
        QVERIFY(theirs.next());
        QCOMPARE(theirs.int64(0), qint64(1));
    }
}

QTEST_GUILESS_MAIN(TestBusinessScope)
#include "tst_businessscope.moc"
