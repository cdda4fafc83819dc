// The SQL helpers every writer uses, and the plain single-row deletes the core
// still runs (the business tables' own deletes are tested with their owners,
// in tests/data/tst_tableowners.cpp).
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
    // The scope lives until this function returns. A return before commit leaves the transaction
    // unfinished, and ending the scope has to undo its rows: the tests below count 0 rows after a
    // refused write.
    WriteScope scope(vault);
    // A vault that cannot begin, a closed one for example, fills error here, and neither the write
    // nor failureText is reached.
    if (!scope.began(error, busyText)) return false;
    if (!write(scope.connection(), error)) return false;
    return scope.commit(error, failureText);
}

// An in-memory database that belongs to one test and vanishes with it. Declare statements and
// caches after it: locals are destroyed in reverse order, and sqlite3_close refuses a connection
// that still has unfinalized statements.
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
    void preparedStatementsFollowTheirText();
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
    // Inclusive means that the budget has to cover the tax as well: 116 plus 16 % is 134.56, and
    // 1000 / 134.56 = 7.4316, rounded to 7.432.
    QTest::addRow("tax inclusive") << true << 1000.0 << 116.0 << 16.0 << 7.432;
    // Here the tax stays outside the budget, so the rate plays no part: 1000 / 116 = 8.6207, which
    // becomes 8.621.
    QTest::addRow("tax exclusive") << false << 1000.0 << 116.0 << 16.0 << 8.621;
    // Dividing would give 20 million units; a price this close to zero counts as no price and
    // yields 0.
    QTest::addRow("price too small") << false << 1000.0 << 0.00005 << 0.0 << 0.0;
    QTest::addRow("no budget") << false << 0.0 << 50.0 << 0.0 << 0.0;
    // A budget below zero gives 0, not a negative quantity.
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
    // The namespace is needed because this slot has the same name and would hide the free
    // function. QCOMPARE allows doubles a tiny relative difference, which shrinks to nothing at 0,
    // so the zero rows must match exactly.
    QCOMPARE(solvanta::quantityForBudget(inclusive, budget, price, rate), expected);
}

void TestSqlHelpers::emptyTextBindsAsEmptyNotNull()
{
    MemoryDb m;
    QVERIFY(execSql(m.db, "CREATE TABLE t (v TEXT NOT NULL);"));
    SqlStatement insert(m.db, "INSERT INTO t VALUES(?);");
    // A default QString is null as well as empty. Bound as SQL NULL it would break the NOT NULL
    // column, and exec would fail.
    insert.bind(1, QString());
    QVERIFY(insert.exec());
    // typeof separates an empty text from NULL, which a plain read through text() would not show.
    SqlStatement read(m.db, "SELECT typeof(v), length(v) FROM t;");
    QVERIFY(read.next());
    QCOMPARE(read.text(0), QStringLiteral("text"));
    QCOMPARE(read.integer(1), 0);
}

void TestSqlHelpers::nullColumnReadsEmpty()
{
    MemoryDb m;
    // The tick takes several bytes in UTF-8, so the second column also shows that text is decoded
    // as UTF-8.
    SqlStatement read(m.db, "SELECT NULL, 'Nyama Choma ✓';");
    QVERIFY(read.next());
    // An empty QString equals a null one in QCOMPARE, so isNull is the way to tell a NULL column
    // from an empty text.
    QVERIFY(read.isNull(0));
    QCOMPARE(read.text(0), QString());
    QCOMPARE(read.text(1), QStringLiteral("Nyama Choma ✓"));
}

void TestSqlHelpers::preparedStatementsFollowTheirText()
{
    MemoryDb m;
    QVERIFY(execSql(m.db, "CREATE TABLE t (v INTEGER);"));
    // Declared after the database so that its statements are finalized before the connection
    // closes.
    PreparedStatements cache;
    // SQLite keeps the text a statement was prepared from, so this shows which statement the cache
    // really handed out, whatever key found it.
    const auto sqlOf = [](const SqlStatement &s) { return QString::fromUtf8(sqlite3_sql(s.handle())); };

    // A constant text: one statement, reset and ready to bind each time.
    const QString constant = QStringLiteral("SELECT count(*) FROM t WHERE v = ?;");
    SqlStatement &first = cache.statement(m.db, constant);
    first.bind(1, 1);
    // count(*) yields a row even for an empty table, and stopping on that row leaves the statement
    // busy. The next lookup therefore has something to reset.
    QVERIFY(first.next());
    SqlStatement &again = cache.statement(m.db, constant);
    QCOMPARE(&again, &first);
    QVERIFY(!sqlite3_stmt_busy(again.handle()));
    // The same text made at run time, elsewhere, finds the same statement.
    const QString made = QStringLiteral("SELECT count(*) FROM t WHERE v = ") + QLatin1Char('?') + QLatin1Char(';');
    // The joined text has a buffer of its own, so a lookup by the address of the characters alone
    // would miss here.
    QCOMPARE(&cache.statement(m.db, made), &first);

    // A text changed where it stands is another statement, also when the
    // statement was first prepared from a text of its own.
    QCOMPARE(sqlOf(cache.statement(m.db, QStringLiteral("SELECT 1 FROM t;"))), QStringLiteral("SELECT 1 FROM t;"));
    QString edited = QStringLiteral("SELECT 1 FROM t;");
    // A QStringLiteral points at constant data; detaching gives this string its own writable
    // buffer before it is used as a key.
    edited.detach();
    QCOMPARE(sqlOf(cache.statement(m.db, edited)), edited);
    // Index 7 is the digit after "SELECT ". The length stays the same, and the address can too, so
    // only the characters tell the two texts apart.
    edited[7] = QLatin1Char('2');
    QCOMPARE(sqlOf(cache.statement(m.db, edited)), QStringLiteral("SELECT 2 FROM t;"));
    // Texts made one after another, each freed before the next is made.
    for (int i = 0; i < 300; ++i) {
        // The allocator may give a freed buffer to the next text, so an address seen before can
        // hold different SQL.
        const QString text = QStringLiteral("SELECT %1 + v FROM t;").arg(i);
        QCOMPARE(sqlOf(cache.statement(m.db, text)), text);
    }
    QCOMPARE(sqlOf(cache.statement(m.db, constant)), constant);

    // One that could not be prepared is tried again.
    const QString later = QStringLiteral("SELECT v FROM later;");
    // SQLite resolves table names while preparing, so this fails until the table exists. A cache
    // that kept the failure would fail again after the table is created.
    QVERIFY(!cache.statement(m.db, later).isValid());
    QVERIFY(execSql(m.db, "CREATE TABLE later (v INTEGER);"));
    QCOMPARE(sqlOf(cache.statement(m.db, later)), later);

    // Cleared, the connection holds no statement and can close.
    cache.clear();
    // Starting from null, sqlite3_next_stmt returns the connection's first open statement, or null
    // when there is none.
    QCOMPARE(sqlite3_next_stmt(m.db, nullptr), nullptr);
}

void TestSqlHelpers::writeTransactionCommitsOrRollsBackWhole_data()
{
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("rows");
    // One parent and one child make the 2 rows; both failing cases must end at 0, although the
    // parent insert succeeded in each.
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
    // A second connection sees committed rows only, so its counts show what really reached the
    // database.
    SqliteProbe probe(fresh->databasePath());
    // SQLite leaves foreign keys off unless a connection turns them on, so the deferred case also
    // depends on the vault's connection enforcing them.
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
    // A COMMIT refused for a deferred key leaves the transaction open in SQLite. Autocommit being
    // on again shows that the failure path rolled back instead of leaving the next writer inside
    // it.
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
    // The refusal comes from began, so the callback stays unused and the error is the scope's own,
    // not the "Not saved." text meant for a failed commit.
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

// The guiless main runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestSqlHelpers)
#include "tst_sqlhelpers.moc"
