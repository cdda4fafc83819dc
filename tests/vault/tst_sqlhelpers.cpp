// The SQL helpers every writer uses, and the plain single-row deletes.
#include "CountingVault.h"
#include "FreshVault.h"
#include "SqliteProbe.h"

#include "vault/SqlHelpers.h"
#include "vault/VaultCore.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <functional>

using namespace solvanta;
using solvanta::test::CountingVault;
using solvanta::test::FreshVault;
using solvanta::test::SqliteProbe;

namespace {

// One write the way every writer runs it: a scope, the rows, the commit.
bool writeInScope(VaultCore &vault, const std::function<bool(sqlite3 *, QString *)> &write, QString *error,
                  const QString &failureText, const QString &busyText = QString())
{
    WriteScope scope(vault);
    if (!scope.began(error, busyText)) return false;
    if (!write(scope.connection(), error)) return false;
    return scope.commit(error, failureText);
}

struct MemoryDb {
    sqlite3 *db = nullptr;
    MemoryDb() { sqlite3_open(":memory:", &db); }
    ~MemoryDb() { sqlite3_close(db); }
};

} // namespace

class TestSqlHelpers : public QObject {
    Q_OBJECT

private slots:
    void quantityForBudget_data();
    void quantityForBudget();
    void emptyTextBindsAsEmptyNotNull();
    void nullColumnReadsEmpty();
    void nowUtcIsoShape();
    void transactionRollsBackUnlessCommitted();
    void failedCommitLeavesDatabaseAsItWas();
    void secondBeginDoesNotNest();
    void deletesReportTheirRealResult_data();
    void deletesReportTheirRealResult();
    void deleteOfMissingRowSucceeds();
    void writeTransactionCommitsOrRollsBackWhole_data();
    void writeTransactionCommitsOrRollsBackWhole();
    void writeTransactionRefusesClosedVault();
};

void TestSqlHelpers::quantityForBudget_data()
{
    QTest::addColumn<bool>("inclusive");
    QTest::addColumn<double>("budget");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("expected");
    QTest::addRow("tax inclusive") << true << 1000.0 << 116.0 << 16.0 << 7.432;
    QTest::addRow("tax exclusive") << false << 1000.0 << 116.0 << 16.0 << 8.621;
    QTest::addRow("price too small") << false << 1000.0 << 0.00005 << 0.0 << 0.0;
    QTest::addRow("no budget") << false << 0.0 << 50.0 << 0.0 << 0.0;
    QTest::addRow("negative budget") << true << -10.0 << 50.0 << 16.0 << 0.0;
    QTest::addRow("inclusive at zero rate") << true << 100.0 << 30.0 << 0.0 << 3.333;
}

void TestSqlHelpers::quantityForBudget()
{
    QFETCH(bool, inclusive);
    QFETCH(double, budget);
    QFETCH(double, price);
    QFETCH(double, rate);
    QFETCH(double, expected);
    QCOMPARE(solvanta::quantityForBudget(inclusive, budget, price, rate), expected);
}

void TestSqlHelpers::emptyTextBindsAsEmptyNotNull()
{
    MemoryDb m;
    QVERIFY(execSql(m.db, "CREATE TABLE t (v TEXT NOT NULL);"));
    SqlStatement insert(m.db, "INSERT INTO t VALUES(?);");
    insert.bind(1, QString());
    QVERIFY(insert.exec());
    SqlStatement read(m.db, "SELECT typeof(v), length(v) FROM t;");
    QVERIFY(read.next());
    QCOMPARE(read.text(0), QStringLiteral("text"));
    QCOMPARE(read.integer(1), 0);
}

void TestSqlHelpers::nullColumnReadsEmpty()
{
    MemoryDb m;
    SqlStatement read(m.db, "SELECT NULL, 'Nyama Choma ✓';");
    QVERIFY(read.next());
    QVERIFY(read.isNull(0));
    QCOMPARE(read.text(0), QString());
    QCOMPARE(read.text(1), QStringLiteral("Nyama Choma ✓"));
}

void TestSqlHelpers::nowUtcIsoShape()
{
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"))
                .match(nowUtcIso())
                .hasMatch());
}

void TestSqlHelpers::transactionRollsBackUnlessCommitted()
{
    MemoryDb m;
    QVERIFY(execSql(m.db, "CREATE TABLE t (v INTEGER);"));
    {
        SqlTransaction tx(m.db);
        QVERIFY(tx.began());
        QVERIFY(execSql(m.db, "INSERT INTO t VALUES(1);"));
    }
    {
        SqlTransaction tx(m.db);
        QVERIFY(execSql(m.db, "INSERT INTO t VALUES(2);"));
        QVERIFY(tx.commit());
    }
    SqlStatement read(m.db, "SELECT group_concat(v) FROM t;");
    QVERIFY(read.next());
    QCOMPARE(read.text(0), QStringLiteral("2"));
}

void TestSqlHelpers::failedCommitLeavesDatabaseAsItWas()
{
    MemoryDb m;
    QVERIFY(execSql(m.db, "PRAGMA foreign_keys = ON;"
                          "CREATE TABLE parent (id TEXT PRIMARY KEY);"
                          "CREATE TABLE child (pid TEXT REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED);"
                          "INSERT INTO parent VALUES('p');"));
    {
        SqlTransaction tx(m.db);
        QVERIFY(execSql(m.db, "INSERT INTO parent VALUES('q');"));
        // The deferred key check fails at COMMIT time.
        QVERIFY(execSql(m.db, "INSERT INTO child VALUES('missing');"));
        QVERIFY(!tx.commit());
        QVERIFY(!tx.committed());
    }
    SqlStatement read(m.db, "SELECT (SELECT COUNT(*) FROM parent) || '/' || (SELECT COUNT(*) FROM child);");
    QVERIFY(read.next());
    QCOMPARE(read.text(0), QStringLiteral("1/0"));
    QVERIFY(sqlite3_get_autocommit(m.db) != 0);
}

void TestSqlHelpers::secondBeginDoesNotNest()
{
    MemoryDb m;
    SqlTransaction outer(m.db);
    QVERIFY(outer.began());
    SqlTransaction inner(m.db);
    QVERIFY(!inner.began());
    QVERIFY(!inner.commit());
}

void TestSqlHelpers::deletesReportTheirRealResult_data()
{
    QTest::addColumn<QString>("table");
    QTest::addRow("customers") << "customers";
    QTest::addRow("vendors") << "vendors";
    QTest::addRow("expenses_bills") << "expenses_bills";
    QTest::addRow("journal_entries") << "journal_entries";
}

void TestSqlHelpers::deletesReportTheirRealResult()
{
    QFETCH(QString, table);
    FreshVault<CountingVault> fresh;
    QCOMPARE(fresh.open(), QString());
    auto remove = [&](const QString &tenant, const QString &id) {
        if (table == "customers") return fresh->deleteCustomer(tenant, id);
        if (table == "vendors") return fresh->deleteVendor(tenant, id);
        if (table == "expenses_bills") return fresh->deleteExpenseBill(tenant, id);
        return fresh->deleteJournalEntry(tenant, id);
    };
    SqliteProbe probe(fresh->databasePath());
    QString error;
    // One row of each business, with just the columns the table requires.
    const QString insert =
        table == "customers" ? "INSERT INTO customers(id, tenant_id, name_enc) VALUES(?,?,'x');"
        : table == "vendors" ? "INSERT INTO vendors(id, tenant_id, name, updated_at) VALUES(?,?,'x','x');"
        : table == "expenses_bills" ? "INSERT INTO expenses_bills(id, tenant_id, ref_number, expense_date, "
                                      "updated_at) VALUES(?,?,'x','x','x');"
                                    : "INSERT INTO journal_entries(id, tenant_id, entry_number, entry_date, "
                                      "lines_enc, created_at) VALUES(?,?,'x','x','','x');";
    probe.column(insert, {"r1", "t1"});
    probe.column(insert, {"r2", "t2"});
    QCOMPARE(probe.count(QStringLiteral("SELECT COUNT(*) FROM %1;").arg(table)), 2);

    // Another business's id is not touched.
    QVERIFY(remove(QStringLiteral("t1"), QStringLiteral("r2")));
    QCOMPARE(probe.count(QStringLiteral("SELECT COUNT(*) FROM %1;").arg(table)), 2);
    QVERIFY(remove(QStringLiteral("t1"), QStringLiteral("r1")));
    QCOMPARE(probe.count(QStringLiteral("SELECT COUNT(*) FROM %1;").arg(table)), 1);
    QCOMPARE(fresh->dataChanges, 2);

    // A delete that SQLite refuses is reported as a failure and changes nothing.
    QVERIFY(probe.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON %1 "
                                      "BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                           .arg(table),
                       &error));
    QVERIFY(!remove(QStringLiteral("t2"), QStringLiteral("r2")));
    QCOMPARE(probe.count(QStringLiteral("SELECT COUNT(*) FROM %1;").arg(table)), 1);
    QCOMPARE(fresh->dataChanges, 2);

    fresh->close();
    QVERIFY(!remove(QStringLiteral("t2"), QStringLiteral("r2")));
}

void TestSqlHelpers::deleteOfMissingRowSucceeds()
{
    FreshVault<CountingVault> fresh;
    QCOMPARE(fresh.open(), QString());
    QVERIFY(fresh->deleteVendor(QStringLiteral("t1"), QStringLiteral("nope")));
    QCOMPARE(fresh->dataChanges, 1);
}

void TestSqlHelpers::writeTransactionCommitsOrRollsBackWhole_data()
{
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("rows");
    QTest::addRow("committed") << "commit" << true << QString() << 2;
    QTest::addRow("write fails") << "fail" << false << QStringLiteral("The second row was refused.") << 0;
    QTest::addRow("commit fails") << "deferred" << false << QStringLiteral("The rows could not be saved.")
                                  << 0;
}

void TestSqlHelpers::writeTransactionCommitsOrRollsBackWhole()
{
    QFETCH(QString, outcome);
    QFETCH(bool, ok);
    QFETCH(QString, error);
    QFETCH(int, rows);
    FreshVault<CountingVault> fresh;
    QCOMPARE(fresh.open(), QString());
    SqliteProbe probe(fresh->databasePath());
    QVERIFY(probe.exec("CREATE TABLE parent (id TEXT PRIMARY KEY);"
                       "CREATE TABLE child (pid TEXT REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED);"));
    QString got;
    const bool result = writeInScope(
        *fresh,
        [&](sqlite3 *db, QString *err) {
            if (!execSql(db, "INSERT INTO parent VALUES('p');")) return false;
            if (outcome == "fail") {
                *err = QStringLiteral("The second row was refused.");
                return false;
            }
            // A child without its parent is only refused at COMMIT.
            return execSql(db, outcome == "deferred" ? "INSERT INTO child VALUES('missing');"
                                                     : "INSERT INTO child VALUES('p');");
        },
        &got, QStringLiteral("The rows could not be saved."), QStringLiteral("The vault is busy."));
    QCOMPARE(result, ok);
    QCOMPARE(got, error);
    QCOMPARE(probe.count("SELECT (SELECT COUNT(*) FROM parent) + (SELECT COUNT(*) FROM child);"), rows);
    QVERIFY(sqlite3_get_autocommit(fresh->connection()) != 0);
    // Notifications are the caller's, after the helper returns.
    QCOMPARE(fresh->dataChanges, 0);
}

void TestSqlHelpers::writeTransactionRefusesClosedVault()
{
    FreshVault<CountingVault> fresh;
    QCOMPARE(fresh.open(), QString());
    fresh->close();
    bool ran = false;
    QString error;
    QVERIFY(!writeInScope(
        *fresh,
        [&](sqlite3 *, QString *) {
            ran = true;
            return true;
        },
        &error, QStringLiteral("Not saved.")));
    QVERIFY(!ran);
    QCOMPARE(error, QStringLiteral("The vault is not open."));
}

QTEST_GUILESS_MAIN(TestSqlHelpers)
#include "tst_sqlhelpers.moc"
