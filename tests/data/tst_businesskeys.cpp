// What the business scope holds to beyond the tables' own rows: the settings
// store's keys of another business (its stored lists, its pull cursor, its
// own settings) are neither read, written nor removed; a blank business id
// files nothing; and a statement naming another business finds nothing and
// changes nothing whatever the form of its SQL, because the values bound (and
// the literals written) are what is checked. The cases run once with a
// business signed in and once as the default business of a shop that never
// signed in (BusinessUnderTest.h). Each refusal leaves the stored file as it
// was, as an independent connection reads it.
#include "BusinessUnderTest.h"
#include "FreshVault.h"
#include "SqliteProbe.h"

#include "data/VaultDatabase.h"
#include "records/Parties.h"
#include "vault/BusinessKeys.h"
#include "vault/BusinessScope.h"
#include "vault/ReadConnection.h"
#include "vault/SqlHelpers.h"
#include "vault/WriteScope.h"

#include <QTest>

#include <sqlite3.h>

using namespace solvanta;
using solvanta::test::enterOwnBusiness;
using solvanta::test::fileDigest;
using solvanta::test::FreshVault;
using solvanta::test::ownBusiness;
using solvanta::test::SqliteProbe;

namespace {

const QString kOther = QStringLiteral("business-b");

// A customer of the business under `id`.
bool saveCustomer(VaultDatabase &vault, const QString &tenant, const QString &id, QString *error = nullptr)
{
    Customer c;
    c.id = id;
    c.tenant_id = tenant;
    c.name = QStringLiteral("Amani");
    return vault.saveCustomer(c, false, error);
}

// The rows a statement reads on a connection of the vault.
int rowsOn(sqlite3 *db, const QString &sql, const QStringList &bound)
{
    SqlStatement q(db, sql);
    if (!q.isValid()) return -1;
    for (int i = 0; i < bound.size(); ++i)
        q.bind(i + 1, bound.at(i));
    int rows = 0;
    while (q.next())
        ++rows;
    return rows;
}

// A statement run on the vault's own connection; its SQLite result.
int stepOn(sqlite3 *db, const QString &sql, const QStringList &bound)
{
    SqlStatement q(db, sql);
    for (int i = 0; i < bound.size(); ++i)
        q.bind(i + 1, bound.at(i));
    return q.step();
}

} // namespace

class TestBusinessKeys : public QObject {
    Q_OBJECT

private slots:
    void keysOfAnotherBusiness_data();
    void keysOfAnotherBusiness();
    void keysOfNoBusinessAreRefused();
    void keysOfTheInstallationStayOpen_data();
    void keysOfTheInstallationStayOpen();
    void everyPrefixNamesItsBusiness_data();
    void everyPrefixNamesItsBusiness();
    void blankBusinessIdsAreRefused_data();
    void blankBusinessIdsAreRefused();
    void statementFormsFollowTheValues_data();
    void statementFormsFollowTheValues();
};

void TestBusinessKeys::keysOfAnotherBusiness_data()
{
    QTest::addColumn<QString>("pattern"); // %1: the business id
    QTest::newRow("stored list") << QStringLiteral("layaway_plans_%1");
    QTest::newRow("stored map") << QStringLiteral("customer_price_tiers_%1");
    QTest::newRow("pull cursor") << QStringLiteral("last_sync_at:%1");
    QTest::newRow("role marker") << QStringLiteral("rbac_v3_migrated:%1");
    QTest::newRow("opening float") << QStringLiteral("register_opening_float_%1");
    QTest::newRow("default budgets") << QStringLiteral("monthly_budgets_default_%1");
    QTest::newRow("a month's budgets") << QStringLiteral("monthly_budgets_%1_2026-03");
    QTest::newRow("seal key") << QStringLiteral("business_seal_key_%1");
}

void TestBusinessKeys::keysOfAnotherBusiness()
{
    QFETCH(QString, pattern);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    VaultDatabase &vault = *fresh;
    enterOwnBusiness(vault);
    const QString theirs = pattern.arg(kOther);
    const QString ours = pattern.arg(ownBusiness());
    {
        const AnotherBusiness named(vault, kOther);
        QVERIFY(vault.writeSecureValue(theirs, QStringLiteral("theirs")));
    }
    QVERIFY(vault.writeSecureValue(ours, QStringLiteral("ours")));
    const QString path = vault.databasePath();
    const QByteArray before = fileDigest(path);

    // Read through every reader of the store: the default, as if absent.
    QCOMPARE(vault.readSecureValue(theirs, QStringLiteral("none")), QStringLiteral("none"));
    QCOMPARE(vault.readCachedSecureValue(theirs, QStringLiteral("none")), QStringLiteral("none"));
    QString value;
    QVERIFY(vault.tryReadSecureValue(theirs, &value, QStringLiteral("none")));
    QCOMPARE(value, QStringLiteral("none"));
    StoredSetting stored;
    QVERIFY(vault.readStoredSetting(theirs, &stored));
    QVERIFY(!stored.found);
    QVERIFY(!vault.secureKeysEndingWith(kOther).contains(theirs));
    // Written, removed, in a scope or on its own: refused, and the scope fails whole.
    QVERIFY(!vault.writeSecureValue(theirs, QStringLiteral("taken")));
    QVERIFY(!vault.deleteSecureValue(theirs));
    {
        WriteScope scope(vault);
        QVERIFY(scope.began());
        QVERIFY(scope.writeSetting(ours, QStringLiteral("changed")));
        QVERIFY(!scope.writeSetting(theirs, QStringLiteral("taken")));
        QVERIFY(!scope.commit());
    }
    // Nor by a statement of its own, naming the key in its text.
    const QString literal = QStringLiteral("'%1'").arg(theirs);
    QVERIFY(stepOn(vault.connection(), QStringLiteral("DELETE FROM secure_kv WHERE k = %1;").arg(literal),
                   {}) != SQLITE_DONE);
    QCOMPARE(rowsOn(vault.connection(),
                    QStringLiteral("SELECT v_enc FROM secure_kv WHERE k = %1;").arg(literal), {}),
             0);
    QCOMPARE(fileDigest(path), before);

    // The business's own key of the same kind is its own, and the other
    // business reads its own when named.
    QCOMPARE(vault.readSecureValue(ours), QStringLiteral("ours"));
    const AnotherBusiness named(vault, kOther);
    QCOMPARE(vault.readSecureValue(theirs), QStringLiteral("theirs"));
}

void TestBusinessKeys::keysOfNoBusinessAreRefused()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    VaultDatabase &vault = *fresh;
    enterOwnBusiness(vault);
    const QByteArray before = fileDigest(vault.databasePath());
    for (const QString &key : {QStringLiteral("layaway_plans_"), QStringLiteral("layaway_plans_ "),
                               QStringLiteral("last_sync_at:")})
        QVERIFY2(!vault.writeSecureValue(key, QStringLiteral("[]")), qPrintable(key));
    QCOMPARE(fileDigest(vault.databasePath()), before);
}

void TestBusinessKeys::keysOfTheInstallationStayOpen_data()
{
    // Keys that end in words, not in a business: the installation's own.
    QTest::addColumn<QString>("key");
    for (const char *key : {"dark_mode", "last_sync_at", "pos_cart_draft", "doc_editor_draft",
                            "backup_on_exit", "active_business_modules", "edge_queue_seq_20260301_A",
                            "email_verified:a@b.co", "business_profile:business-b", "lock_minutes"})
        QTest::newRow(key) << QString::fromLatin1(key);
}

void TestBusinessKeys::keysOfTheInstallationStayOpen()
{
    QFETCH(QString, key);
    QVERIFY(!businessOfSettingKey(key, nullptr));
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    enterOwnBusiness(*fresh);
    QVERIFY(fresh->writeSecureValue(key, QStringLiteral("1")));
    QCOMPARE(fresh->readSecureValue(key), QStringLiteral("1"));
}

// Each prefix a business's key starts with names the business after it,
// the longest prefix and the shortest alike, and alone names a blank one.
void TestBusinessKeys::everyPrefixNamesItsBusiness_data()
{
    QTest::addColumn<QString>("prefix");
    for (const char *p : kBusinessListPrefixes)
        QTest::newRow(p) << QString::fromLatin1(p);
    for (const char *p : kBusinessSettingPrefixes)
        QTest::newRow(p) << QString::fromLatin1(p);
}

void TestBusinessKeys::everyPrefixNamesItsBusiness()
{
    QFETCH(QString, prefix);
    const QString key = prefix + kOther;
    QStringView business;
    QVERIFY(businessOfSettingKey(key, &business));
    QCOMPARE(business.toString(), kOther);
    business = QStringView(u"unchanged");
    QVERIFY(businessOfSettingKey(prefix, &business));
    QVERIFY(business.isEmpty());
}

void TestBusinessKeys::blankBusinessIdsAreRefused_data()
{
    QTest::addColumn<QString>("blank");
    QTest::newRow("empty") << QString();
    QTest::newRow("a space") << QStringLiteral(" ");
    QTest::newRow("tabs and line breaks") << QStringLiteral("\t\r\n");
}

void TestBusinessKeys::blankBusinessIdsAreRefused()
{
    QFETCH(QString, blank);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    VaultDatabase &vault = *fresh;
    enterOwnBusiness(vault);
    const QByteArray before = fileDigest(vault.databasePath());
    QString error;
    QVERIFY(!saveCustomer(vault, blank, QStringLiteral("c-1"), &error));
    QVERIFY2(error.contains(businessscope::blankRefusalText()), qPrintable(error));
    // A statement of its own cannot file a row under no business either.
    SqliteProbe probe(vault.databasePath());
    QVERIFY(stepOn(vault.connection(),
                   QStringLiteral("INSERT INTO customers(id, tenant_id, name_enc) VALUES('c-2', ?, 'x');"),
                   {blank}) != SQLITE_DONE);
    QCOMPARE(fileDigest(vault.databasePath()), before);
    QVERIFY2(saveCustomer(vault, ownBusiness(), QStringLiteral("c-1"), &error), qPrintable(error));
}

void TestBusinessKeys::statementFormsFollowTheValues_data()
{
    // `where` names the business as %1 (a parameter or a literal); `bound`
    // are the values bound, with "%1" standing for the business's id.
    QTest::addColumn<QString>("where");
    QTest::addColumn<QStringList>("bound");
    QTest::addColumn<bool>("writtenElsewhere"); // the rows come from another connection, after the open
    const QList<std::tuple<const char *, QString, QStringList>> forms{
        {"compared the other way", QStringLiteral("? = tenant_id"), {QStringLiteral("%1")}},
        {"in a list of one", QStringLiteral("tenant_id IN (?)"), {QStringLiteral("%1")}},
        {"in a list", QStringLiteral("tenant_id IN (?, ?)"), {QStringLiteral("%1"), QStringLiteral("%1")}},
        {"is", QStringLiteral("tenant_id IS ?"), {QStringLiteral("%1")}},
        {"like", QStringLiteral("tenant_id LIKE ?"), {QStringLiteral("%1")}},
        {"through a function", QStringLiteral("trim(tenant_id) = ?"), {QStringLiteral("%1")}},
        {"named", QStringLiteral("tenant_id = :business"), {QStringLiteral("%1")}},
        {"numbered twice", QStringLiteral("tenant_id = ?1 OR ?1 = tenant_id"), {QStringLiteral("%1")}},
        {"in a subquery",
         QStringLiteral("id IN (SELECT id FROM customers WHERE tenant_id = ?)"),
         {QStringLiteral("%1")}},
        {"a literal", QStringLiteral("tenant_id = '%1'"), {}},
        {"a literal the other way", QStringLiteral("'%1' = tenant_id"), {}},
    };
    for (const auto &[name, where, bound] : forms) {
        QTest::addRow("%s", name) << where << bound << false;
        QTest::addRow("%s, rows of another connection", name) << where << bound << true;
    }
}

void TestBusinessKeys::statementFormsFollowTheValues()
{
    QFETCH(QString, where);
    QFETCH(QStringList, bound);
    QFETCH(bool, writtenElsewhere);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    VaultDatabase &vault = *fresh;
    enterOwnBusiness(vault);
    const QString path = vault.databasePath();
    QVERIFY(saveCustomer(vault, ownBusiness(), QStringLiteral("c-own")));
    if (writtenElsewhere) {
        SqliteProbe probe(path);
        QVERIFY(probe.exec(
            QStringLiteral("INSERT INTO customers(id, tenant_id, name_enc) VALUES('c-theirs', '%1', "
                           "'x');")
                .arg(kOther)));
    } else {
        const AnotherBusiness named(vault, kOther);
        QVERIFY(saveCustomer(vault, kOther, QStringLiteral("c-theirs")));
    }
    // The statement and its values naming `business`.
    const auto naming = [&](const QString &business) {
        QStringList values;
        for (const QString &b : bound)
            values << b.arg(business);
        return values;
    };
    const auto reading = [&](const QString &business) {
        return QStringLiteral("SELECT id FROM customers WHERE %1;")
            .arg(where.contains(QLatin1String("%1")) ? where.arg(business) : where);
    };
    const auto removing = [&](const QString &business) {
        return QStringLiteral("DELETE FROM customers WHERE %1;")
            .arg(where.contains(QLatin1String("%1")) ? where.arg(business) : where);
    };
    const QByteArray before = fileDigest(path);

    // Another business: nothing read, nothing removed, on either connection.
    QCOMPARE(rowsOn(vault.connection(), reading(kOther), naming(kOther)), 0);
    {
        WriteScope scope(vault);
        QVERIFY(scope.began());
        QVERIFY(stepOn(scope.connection(), removing(kOther), naming(kOther)) != SQLITE_DONE);
    }
    {
        ReadConnection reader(vault);
        QVERIFY(reader.isOpen());
        QCOMPARE(rowsOn(reader.handle(), reading(kOther), naming(kOther)), 0);
    }
    QCOMPARE(fileDigest(path), before);
    {
        SqliteProbe probe(path);
        QCOMPARE(
            probe.column(QStringLiteral("SELECT count(*) FROM customers WHERE tenant_id = ?;"), {kOther}),
            QStringList{QStringLiteral("1")});
    }
    // The business's own rows, in the same form, are its own.
    QCOMPARE(rowsOn(vault.connection(), reading(ownBusiness()), naming(ownBusiness())), 1);
}

QTEST_GUILESS_MAIN(TestBusinessKeys)
#include "tst_businesskeys.moc"
