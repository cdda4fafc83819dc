// Once a business is signed in, nothing of the data layer reaches another
// business of the same vault, whoever calls it: every table with a tenant
// column (read from the schema the vault makes) refuses to insert, change or
// delete another business's row through the vault's connection, and reads
// naming that business find nothing; every workflow of the declared tables
// refuses to create or settle in another business; a sample of the facade's
// reads returns nothing of it. Each refusal leaves the stored file as it was,
// as an independent connection reads it.
#include "CountingVault.h"
#include "FreshVault.h"
#include "SqliteProbe.h"
#include "WorkflowFixture.h"
#include "WorkflowRecords.h"

#include "data/VaultDatabase.h"
#include "data/workflows/WorkflowEngine.h"
#include "data/workflows/WorkflowEntries.h"
#include "records/Parties.h"
#include "records/Products.h"
#include "records/access/StaffRole.h"
#include "records/industry/IndustryFamily.h"
#include "vault/BusinessScope.h"
#include "vault/ReadConnection.h"
#include "vault/SessionProfiles.h"
#include "vault/SqlHelpers.h"
#include "vault/WriteScope.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <sqlite3.h>

#include <functional>

using namespace solvanta;
using solvanta::test::CountingVault;
using solvanta::test::FreshVault;
using solvanta::test::SqliteProbe;
using solvanta::test::sampleArgs;
using solvanta::test::sampleRecord;
using solvanta::test::validRecord;

namespace {

const QString kSignedIn = QStringLiteral("business-a");
const QString kOther = QStringLiteral("business-b");

void signIn(VaultDatabase &vault, const QString &tenantId)
{
    TenantProfile profile;
    profile.id = tenantId;
    profile.name = QStringLiteral("Shop ") + tenantId;
    vault.saveTenantProfile(profile);
}

// Every stored row of the file, as an independent connection reads it.
QByteArray fileDigest(const QString &path)
{
    SqliteProbe probe(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const QStringList tables = probe.column(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name;"));
    for (const QString &table : tables) {
        const QStringList columns =
            probe.column(QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid;"), {table});
        QStringList quotedColumns;
        for (const QString &c : columns)
            quotedColumns << QStringLiteral("quote(\"%1\")").arg(c);
        const QStringList rows = probe.column(QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY 1;")
                                                  .arg(quotedColumns.join(QStringLiteral(" || ',' || ")), table));
        hash.addData(table.toUtf8());
        for (const QString &row : rows)
            hash.addData(row.toUtf8() + '\n');
    }
    return hash.result().toHex();
}

// The tables of the schema that hold a business's rows.
QStringList tenantTables(const QString &path)
{
    SqliteProbe probe(path);
    return probe.column(QStringLiteral(
        "SELECT m.name FROM sqlite_master m WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite_%' AND EXISTS "
        "(SELECT 1 FROM pragma_table_info(m.name) p WHERE p.name = 'tenant_id') ORDER BY m.name;"));
}

// An INSERT of one row of `table` for `tenant`, every column without a
// default given a value of its kind (text made unique by `mark`).
QString sampleInsert(SqliteProbe &probe, const QString &table, const QString &tenant, const QString &mark)
{
    const QStringList columns = probe.column(
        QStringLiteral("SELECT name || char(31) || type || char(31) || \"notnull\" || char(31) || "
                       "(dflt_value IS NOT NULL AND upper(dflt_value) <> 'NULL') || char(31) || pk "
                       "FROM pragma_table_info(?) ORDER BY cid;"),
        {table});
    QStringList names;
    QStringList values;
    int keyColumns = 0;
    for (const QString &line : columns)
        if (line.split(QChar(31)).at(4) != QLatin1String("0")) ++keyColumns;
    for (const QString &line : columns) {
        const QStringList f = line.split(QChar(31));
        const QString &name = f.at(0);
        const QString type = f.at(1).toUpper();
        const bool notNull = f.at(2) == QLatin1String("1");
        const bool hasDefault = f.at(3) == QLatin1String("1");
        const bool key = f.at(4) != QLatin1String("0");
        if (name == QLatin1String("tenant_id")) {
            names << name;
            values << QStringLiteral("'%1'").arg(tenant);
        } else if (key && keyColumns == 1 && type == QLatin1String("INTEGER")) {
            continue; // the row id
        } else if (key || (notNull && !hasDefault)) {
            names << QStringLiteral("\"%1\"").arg(name);
            const bool number = type.contains(QLatin1String("INT")) || type.contains(QLatin1String("REAL")) ||
                                type.contains(QLatin1String("NUM"));
            values << (number && !key ? QStringLiteral("0") : QStringLiteral("'%1-%2'").arg(mark, name));
        }
    }
    return QStringLiteral("INSERT INTO main.\"%1\"(%2) VALUES(%3);").arg(table, names.join(u','), values.join(u','));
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
    void workflowsInAnotherBusiness_data();
    void workflowsInAnotherBusiness();
    void facadeReadsOfAnotherBusiness_data();
    void facadeReadsOfAnotherBusiness();
    void signInIsFollowedAndRolledBack();
    void deletesOfAnotherBusinessReportFailure_data();
    void deletesOfAnotherBusinessReportFailure();
    void tenantParametersAreFound_data();
    void tenantParametersAreFound();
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
    signIn(vault, kSignedIn);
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
        insertOwn = sampleInsert(probe, table, kSignedIn, QStringLiteral("own"));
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
            QStringLiteral("UPDATE %1 SET tenant_id = '%2' WHERE tenant_id = '%3';").arg(on, kOther, kSignedIn)));

        // Named by a bound business id: a write does not run, a read finds nothing.
        QVERIFY(refused(QStringLiteral("DELETE FROM %1 WHERE tenant_id = ?;").arg(on), kOther));
        QVERIFY(refused(QStringLiteral("UPDATE %1 SET tenant_id = tenant_id WHERE tenant_id = ?;").arg(on), kOther));
        QCOMPARE(countOnVault(scope.connection(), table, kOther), qint64(0));
        QCOMPARE(countOnVault(scope.connection(), table, kSignedIn), qint64(1));
        // The own row is still the business's to delete.
        outcome = runOnVault(scope, QStringLiteral("DELETE FROM %1 WHERE tenant_id = ?;").arg(on), kSignedIn);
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
        signIn(vault, kSignedIn);
        // The record is one the operation takes, for the signed-in business ...
        QJsonObject record = workflowRecord(entry);
        QVERIFY2(entry.create(vault, kSignedIn, record, args, nullptr, &error), qPrintable(error));
        // ... and refuses for another one, storing nothing.
        const QByteArray before = fileDigest(path);
        record = workflowRecord(entry);
        error.clear();
        QVERIFY(!entry.create(vault, kOther, record, args, nullptr, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(fileDigest(path), before);
        return;
    }

    // A record of the other business, made while it was signed in.
    const WorkflowEntry &create = *createOf(entry);
    WorkflowArgs args = sampleArgs(QString::fromUtf8(create.operation));
    args.enforceGate = false;
    signIn(vault, kOther);
    QJsonObject record = workflowRecord(create);
    QVERIFY2(create.create(vault, kOther, record, args, nullptr, &error), qPrintable(error));
    const QString recordId = record.value(QLatin1String("id")).toString();
    QVERIFY(!recordId.isEmpty());

    signIn(vault, kSignedIn);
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
}

void TestBusinessScope::facadeReadsOfAnotherBusiness()
{
    using Read = std::function<qsizetype(VaultDatabase &, const QString &)>;
    QFETCH(Read, read);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    VaultDatabase &vault = *fresh;

    // The other business's records, written while it was signed in.
    signIn(vault, kOther);
    vault.ensureBuiltInRoles(kOther);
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
    const qsizetype held = read(vault, kOther);
    QVERIFY(held > 0);

    signIn(vault, kSignedIn);
    QCOMPARE(read(vault, kOther), qsizetype(0));
    // Signed in to it again, the business reads all it holds.
    signIn(vault, kOther);
    QCOMPARE(read(vault, kOther), held);
}

void TestBusinessScope::signInIsFollowedAndRolledBack()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    VaultDatabase &vault = *fresh;
    // Before any business is signed in, the vault's own business is not guarded.
    QVERIFY(businessscope::inSignedInBusiness(vault, kOther));
    signIn(vault, kSignedIn);
    QVERIFY(!businessscope::inSignedInBusiness(vault, kOther));
    QVERIFY(businessscope::inSignedInBusiness(vault, kSignedIn));
    {
        // A switch inside a scope that rolls back leaves the business as it was.
        WriteScope scope(vault);
        QVERIFY(scope.began());
        signIn(vault, kOther);
        QVERIFY(businessscope::inSignedInBusiness(vault, kOther));
        QVERIFY(!businessscope::inSignedInBusiness(vault, kSignedIn));
    }
    QVERIFY(!businessscope::inSignedInBusiness(vault, kOther));
    QVERIFY(businessscope::inSignedInBusiness(vault, kSignedIn));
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
    QTest::addColumn<bool>("signedIn");
    const Delete customer = [](VaultDatabase &v, const QString &t, const QString &id) {
        return v.deleteCustomer(t, id);
    };
    const Delete vendor = [](VaultDatabase &v, const QString &t, const QString &id) {
        return v.deleteVendor(t, id);
    };
    QTest::newRow("customer, business signed in") << customer << true;
    QTest::newRow("customer, none signed in") << customer << false;
    QTest::newRow("vendor, business signed in") << vendor << true;
    QTest::newRow("vendor, none signed in") << vendor << false;
}

void TestBusinessScope::deletesOfAnotherBusinessReportFailure()
{
    using Delete = std::function<bool(VaultDatabase &, const QString &tenant, const QString &id)>;
    QFETCH(Delete, remove);
    QFETCH(bool, signedIn);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    VaultDatabase &vault = *fresh;
    const QString own = signedIn ? kSignedIn : QString::fromLatin1(kDefaultTenantId);
    if (signedIn) signIn(vault, own);
    QString error;
    QVERIFY2(storeCustomerAndSupplier(vault, own, QStringLiteral("row-1"), &error), qPrintable(error));
    const QByteArray before = fileDigest(vault.databasePath());

    // Another business's id, and an id the business does not hold.
    QVERIFY(!remove(vault, kOther, QStringLiteral("row-1")));
    QVERIFY(!remove(vault, own, QStringLiteral("row-2")));
    QCOMPARE(fileDigest(vault.databasePath()), before);
    QVERIFY(remove(vault, own, QStringLiteral("row-1")));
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

QTEST_GUILESS_MAIN(TestBusinessScope)
#include "tst_businessscope.moc"
