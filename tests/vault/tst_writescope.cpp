// The one write scope and the one clock of the vault: a nested scope is a
// savepoint that rolls back alone, the notifications go out once after the
// outermost commit and never after a rollback, a core row that cannot be
// written fails the whole scope, and every stamp follows the pinned clock. A
// worker's own writing connection takes the scopes opened on its thread: the
// vault's connection waits for its turn, and hears of its rows once they
// have committed.
#include "CountingVault.h"
#include "FreshVault.h"
#include "SqliteProbe.h"

#include "vault/GatheredLogWrites.h"
#include "vault/SqlHelpers.h"
#include "vault/VaultCore.h"
#include "vault/WriteConnection.h"

#include <QJsonObject>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

#include <sqlite3.h>

using namespace solvanta;
using solvanta::test::CountingVault;
using solvanta::test::FreshVault;
using solvanta::test::SqliteProbe;

namespace {

// Pastes the value between single quotes without escaping, so it must hold no quote itself. The
// statement runs on the connection the scope gives, so the row shares that scope's fate, whether
// the scope uses the vault's own connection or a worker's.
bool insert(WriteScope &scope, const char *value)
{
    return execSql(scope.connection(), QByteArray("INSERT INTO t VALUES('") + value + "');");
}

} // namespace

class TestWriteScope : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void nestedScopeIsASavepoint_data();
    void nestedScopeIsASavepoint();
    void notificationsOnceAfterOutermostCommit();
    void actionsAroundTheOutermostCommit_data();
    void actionsAroundTheOutermostCommit();
    void rolledBackScopeSendsNothing();
    void failedCoreRowFailsTheWholeScope_data();
    void failedCoreRowFailsTheWholeScope();
    void closedVaultBeginsNothing();
    void stampsFollowThePinnedClock();
    void commitRefusedBySqliteLeavesNothing();
    void workerConnectionWritesApart_data();
    void workerConnectionWritesApart();
    void everyWritingConnectionGathersItsLog();

private:
    // Made in init() and deleted in cleanup(), which Qt Test calls around each test function and
    // again for each data row. No row therefore sees tables, triggers or counters left by the one
    // before. The first dereference in v() gives the FreshVault, the second the vault it holds.
    FreshVault<CountingVault> *m_fresh = nullptr;
    CountingVault &v() { return **m_fresh; }
    // Counts through a probe opened on the file for this one call, not through the vault's
    // connection. It therefore sees only what has been committed, and a scope still open adds
    // nothing to the result.
    int rows(const QString &sql);
};

// The table t belongs to these tests alone. It is created through a probe, before any scope opens,
// so a scope that rolls back later takes its rows away but leaves the table.
void TestWriteScope::init()
{
    m_fresh = new FreshVault<CountingVault>;
    QCOMPARE(m_fresh->openFor(QStringLiteral("t1")), QString());
    SqliteProbe probe(v().databasePath());
    QVERIFY(probe.exec("CREATE TABLE t (v TEXT);"));
}

// The scopes are locals of the test functions and have ended by now, which they must, since they
// work on the vault deleted here.
void TestWriteScope::cleanup()
{
    delete m_fresh;
    m_fresh = nullptr;
}

int TestWriteScope::rows(const QString &sql)
{
    SqliteProbe probe(v().databasePath());
    return probe.count(sql);
}

// In each row both scopes insert one row. With the inner one dropped, only "outer" stays, which
// gives 1. With the outer one dropped the count is 0 although the inner commit succeeded, because
// releasing a savepoint only hands its row to the transaction around it.
void TestWriteScope::nestedScopeIsASavepoint_data()
{
    QTest::addColumn<bool>("innerCommits");
    QTest::addColumn<bool>("outerCommits");
    QTest::addColumn<int>("kept");
    QTest::addRow("both commit") << true << true << 2;
    QTest::addRow("inner dropped") << false << true << 1;
    QTest::addRow("outer dropped") << true << false << 0;
}

void TestWriteScope::nestedScopeIsASavepoint()
{
    QFETCH(bool, innerCommits);
    QFETCH(bool, outerCommits);
    QFETCH(int, kept);
    {
        // A scope that leaves its block without commit() rolls back in its destructor. The closing
        // braces therefore do the dropping in the rows that skip a commit, and the count has to
        // wait until both blocks have ended.
        WriteScope outer(v());
        QVERIFY(outer.began());
        QVERIFY(!outer.isNested());
        QVERIFY(insert(outer, "outer"));
        {
            WriteScope inner(v());
            QVERIFY(inner.began());
            QVERIFY(inner.isNested());
            QVERIFY(insert(inner, "inner"));
            if (innerCommits) QVERIFY(inner.commit());
        }
        if (outerCommits) QVERIFY(outer.commit());
    }
    QCOMPARE(rows("SELECT COUNT(*) FROM t;"), kept);
    // The vault is free again: a new scope begins at the outermost level.
    WriteScope after(v());
    QVERIFY(after.began());
    // If the first scope had left its transaction open, this one would have become a savepoint
    // inside it and reported itself as nested.
    QVERIFY(!after.isNested());
}

void TestWriteScope::notificationsOnceAfterOutermostCommit()
{
    WriteScope outer(v());
    QVERIFY(outer.began());
    QVERIFY(insert(outer, "a"));
    {
        WriteScope inner(v());
        QVERIFY(insert(inner, "b"));
        inner.dataChanged();
        inner.permissionsChanged();
        inner.committed(QStringLiteral("Inner saved"));
        QVERIFY(inner.commit());
    }
    QCOMPARE(v().dataChanges, 0); // nothing before the outer commit
    // The second report of the same kind: the inner scope has already asked for a data change, and
    // together the two must still give one notification.
    outer.dataChanged();
    outer.committed(QStringLiteral("Outer saved"));
    QVERIFY(outer.commit());
    QCOMPARE(v().dataChanges, 1);
    QCOMPARE(v().permissionChanges, 1);
    // Both scopes gave a summary, but a single one is sent, and the outer scope's text wins over
    // the inner one's.
    QCOMPARE(v().summaries, QStringList{QStringLiteral("Outer saved")});
}

// The actions run in the order they were registered, outer before inner, and the "before" ones
// finish ahead of the first "after". Both "before" actions count 2 rows when all commits, because
// they run after both inserts. A dropped inner scope loses its row and its two actions, so the
// outer action then counts 1.
void TestWriteScope::actionsAroundTheOutermostCommit_data()
{
    QTest::addColumn<bool>("innerCommits");
    QTest::addColumn<bool>("outerCommits");
    QTest::addColumn<QStringList>("ran");
    // Each "before" names whether its transaction was still open and how
    // many rows the scope's connection saw in it.
    QTest::addRow("both commit") << true << true
                                 << QStringList{"before outer: open, 2 rows", "before inner: open, 2 rows",
                                                "after outer", "after inner"};
    QTest::addRow("inner dropped") << false << true
                                   << QStringList{"before outer: open, 1 rows", "after outer"};
    QTest::addRow("outer dropped") << true << false << QStringList{};
}

void TestWriteScope::actionsAroundTheOutermostCommit()
{
    QFETCH(bool, innerCommits);
    QFETCH(bool, outerCommits);
    QFETCH(QStringList, ran);
    QStringList log;
    // Registers one action for each side of the commit. Both write to the log by reference, so the
    // log is declared ahead of the scopes and outlives them.
    const auto before = [&log](WriteScope &scope, const char *name) {
        sqlite3 *db = scope.connection();
        // Captures the connection and the name by value and not the scope: the inner scope object
        // is already destroyed when the outer commit runs its action.
        scope.beforeCommit([&log, db, name] {
            SqlStatement count(db, "SELECT COUNT(*) FROM t;");
            // A count of -1 marks a query that gave no row, so a failed read can't pass for an
            // empty table.
            const int rows = count.next() ? count.integer(0) : -1;
            // sqlite3_get_autocommit() returns 0 while an explicit transaction is open, so "open"
            // shows that the action ran before the COMMIT took effect. The two-string arg() fills
            // %1 and %2 in one pass, and the second arg() fills %3.
            log << QStringLiteral("before %1: %2, %3 rows")
                       .arg(QLatin1String(name), sqlite3_get_autocommit(db) ? QStringLiteral("closed")
                                                                            : QStringLiteral("open"))
                       .arg(rows);
        });
        scope.afterCommit([&log, name] { log << QStringLiteral("after %1").arg(QLatin1String(name)); });
    };
    {
        WriteScope outer(v());
        QVERIFY(insert(outer, "outer"));
        before(outer, "outer");
        {
            WriteScope inner(v());
            QVERIFY(insert(inner, "inner"));
            before(inner, "inner");
            if (innerCommits) QVERIFY(inner.commit());
        }
        QVERIFY(log.isEmpty()); // nothing runs before the outermost commit
        if (outerCommits) QVERIFY(outer.commit());
    }
    QCOMPARE(log, ran);
}

// Everything is registered as for a successful save, but the block ends without commit(), so
// neither the row nor the notices may come through.
void TestWriteScope::rolledBackScopeSendsNothing()
{
    {
        WriteScope scope(v());
        QVERIFY(insert(scope, "a"));
        scope.dataChanged();
        scope.committed(QStringLiteral("Never"));
    }
    QCOMPARE(v().dataChanges, 0);
    QVERIFY(v().summaries.isEmpty());
    QCOMPARE(rows("SELECT COUNT(*) FROM t;"), 0);
}

void TestWriteScope::failedCoreRowFailsTheWholeScope_data()
{
    QTest::addColumn<QString>("refusedTable");
    QTest::addColumn<bool>("nested");
    QTest::addRow("outbox") << "sync_outbox" << false;
    QTest::addRow("outbox, in a nested scope") << "sync_outbox" << true;
    QTest::addRow("settings") << "secure_kv" << false;
    QTest::addRow("audit") << "security_audit_log" << false;
}

// RAISE(ABORT) undoes only the refused statement and leaves the transaction open, so SQLite would
// still accept a COMMIT with "row" in it. The scope itself has to remember the failure and refuse.
void TestWriteScope::failedCoreRowFailsTheWholeScope()
{
    QFETCH(QString, refusedTable);
    QFETCH(bool, nested);
    {
        // The probe creates the trigger and closes before the scope opens, so it holds no lock on
        // the file when the scope starts to write.
        SqliteProbe probe(v().databasePath());
        QVERIFY(probe.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON %1 "
                                          "BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                               .arg(refusedTable)));
    }
    WriteScope outer(v());
    QVERIFY(insert(outer, "row"));
    // Writes one row to the table the trigger guards and returns false when that is refused; any
    // name other than the first two leads to the audit log.
    const auto writeCoreRow = [&](WriteScope &scope) {
        if (refusedTable == QLatin1String("sync_outbox"))
            return scope.enqueueOutbox(QStringLiteral("t1"), QStringLiteral("thing"), QStringLiteral("id-1"),
                                       QString(), QStringLiteral("upsert"), QJsonObject{{"a", 1}});
        if (refusedTable == QLatin1String("secure_kv"))
            return scope.writeSetting(QStringLiteral("k"), QStringLiteral("v"));
        return scope.appendAudit(QStringLiteral("t1"), QStringLiteral("thing"), QStringLiteral("info"),
                                 QStringLiteral("summary"));
    };
    if (nested) {
        WriteScope inner(v());
        QVERIFY(!writeCoreRow(inner));
        QVERIFY(!inner.commit());
    } else {
        QVERIFY(!writeCoreRow(outer));
    }
    // Holds in the nested case too. An inner scope that is merely dropped leaves the outer one
    // able to commit, but a refused core row inside it fails the outer one as well.
    QVERIFY(outer.failed());
    outer.dataChanged();
    QString error;
    QVERIFY(!outer.commit(&error, QStringLiteral("Nothing was saved.")));
    QCOMPARE(error, QStringLiteral("Nothing was saved."));
    QCOMPARE(rows("SELECT COUNT(*) FROM t;"), 0);
    QCOMPARE(v().dataChanges, 0);
}

void TestWriteScope::closedVaultBeginsNothing()
{
    v().close();
    WriteScope scope(v());
    QVERIFY(!scope.began());
    QString error;
    QVERIFY(!scope.began(&error, QStringLiteral("Busy.")));
    // The reason that the vault is closed takes the place of the caller's "Busy." text. The calls
    // below must also simply return false on a scope that never began.
    QCOMPARE(error, QStringLiteral("The vault is not open."));
    QVERIFY(!scope.commit());
    QVERIFY(!scope.enqueueOutbox(QStringLiteral("t1"), QStringLiteral("x"), QStringLiteral("1"), QString(),
                                 QStringLiteral("upsert"), QJsonObject()));
}

// The pinned time has 125 milliseconds, so a stamp cut to whole seconds would show. Comparing with
// a list of one stamp also proves that exactly one row matched; secure_kv is narrowed to the key
// written here, as it may hold other settings.
void TestWriteScope::stampsFollowThePinnedClock()
{
    const QDateTime pinned(QDate(2026, 2, 28), QTime(23, 59, 58, 125), Qt::UTC);
    v().setFixedNow(pinned);
    QCOMPARE(v().clock().nowIso(), QStringLiteral("2026-02-28T23:59:58.125Z"));
    {
        WriteScope scope(v());
        QVERIFY(scope.enqueueOutbox(QStringLiteral("t1"), QStringLiteral("thing"), QStringLiteral("id-1"),
                                    QString(), QStringLiteral("upsert"), QJsonObject{{"a", 1}}));
        QVERIFY(scope.writeSetting(QStringLiteral("k"), QStringLiteral("v")));
        QVERIFY(scope.appendAudit(QStringLiteral("t1"), QStringLiteral("thing"), QStringLiteral("info"),
                                  QStringLiteral("summary"), QStringLiteral("Tester")));
        QVERIFY(scope.commit());
    }
    SqliteProbe probe(v().databasePath());
    const QString stamp = QStringLiteral("2026-02-28T23:59:58.125Z");
    QCOMPARE(probe.column("SELECT created_at FROM sync_outbox;"), QStringList{stamp});
    QCOMPARE(probe.column("SELECT updated_at FROM secure_kv WHERE k = 'k';"), QStringList{stamp});
    QCOMPARE(probe.column("SELECT created_at FROM security_audit_log;"), QStringList{stamp});

    // A clock of the caller's, read afresh at every stamp.
    QDateTime moving = pinned;
    // The source holds a reference to the local variable, so the change made after this call is
    // still seen. Two seconds after 23:59:58.125 on 28 February 2026 is 00:00:00.125 on 1 March,
    // since that year has no 29 February.
    v().setClockSource([&moving] { return moving; });
    moving = moving.addSecs(2);
    QCOMPARE(v().clock().nowIso(), QStringLiteral("2026-03-01T00:00:00.125Z"));
    // An invalid time ends the pinning and puts the system clock back, which also replaces the
    // source that refers to the local variable. The minute of tolerance keeps a slow run from
    // failing.
    v().setFixedNow(QDateTime());
    QVERIFY(qAbs(v().clock().currentUtc().secsTo(QDateTime::currentDateTimeUtc())) < 60);
}

// A commit that SQLite itself refuses (a deferred key check failing at the
// end) is reported, rolls back everything of the scope, sends nothing and
// leaves the connection ready for the next scope.
void TestWriteScope::commitRefusedBySqliteLeavesNothing()
{
    {
        SqliteProbe probe(v().databasePath());
        // With INITIALLY DEFERRED the missing parent is accepted at the INSERT and checked only at
        // COMMIT. SQLite keeps the transaction open after such a refusal, so the scope must roll
        // it back itself before the next one can begin.
        QVERIFY(probe.exec("CREATE TABLE parent (id TEXT PRIMARY KEY);"
                           "CREATE TABLE child (pid TEXT REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED);"
                           "INSERT INTO parent VALUES('p');"));
    }
    {
        WriteScope scope(v());
        QVERIFY(scope.began());
        QVERIFY(insert(scope, "row"));
        QVERIFY(execSql(scope.connection(), "INSERT INTO child VALUES('missing');"));
        scope.dataChanged();
        QString error;
        QVERIFY(!scope.commit(&error, QStringLiteral("Nothing was saved.")));
        QCOMPARE(error, QStringLiteral("Nothing was saved."));
    }
    QCOMPARE(rows("SELECT COUNT(*) FROM t;"), 0);
    QCOMPARE(rows("SELECT COUNT(*) FROM child;"), 0);
    QCOMPARE(v().dataChanges, 0);
    WriteScope next(v());
    QVERIFY(next.began());
    QVERIFY(insert(next, "after"));
    QVERIFY(next.commit());
    QCOMPARE(rows("SELECT COUNT(*) FROM t;"), 1);
}

void TestWriteScope::workerConnectionWritesApart_data()
{
    QTest::addColumn<bool>("commits");
    QTest::addRow("worker commits") << true;
    QTest::addRow("worker rolls back") << false;
}

void TestWriteScope::workerConnectionWritesApart()
{
    QFETCH(bool, commits);
    // The two atomics are the only signals between the running threads. The plain flags below are
    // written by the worker and read after join(), which makes its writes visible here.
    std::atomic_bool inTransaction{false};
    std::atomic_bool release{false};
    bool began = false;
    bool onItsOwn = false;
    bool committed = false;
    std::thread worker([&] {
        WriteConnection writer(v());
        if (!writer.isOpen()) return;
        writer.takeTurn();
        // Makes scopes opened on this thread use the writer. Locals are destroyed in reverse
        // order, so the scope ends first, while the redirection and the connection it needs are
        // still there.
        ReadConnection::OnThisThread writingThere(writer);
        WriteScope scope(v());
        began = scope.began();
        onItsOwn = scope.connection() == writer.handle() && scope.connection() != v().connection();
        insert(scope, "worker");
        scope.writeSetting(QStringLiteral("worker_key"), QStringLiteral("worker value"));
        scope.dataChanged();
        scope.committed(QStringLiteral("Worker saved"));
        // Set only after the writes, so that the checks on the main thread meet a transaction that
        // already holds rows. The loop then keeps it open until the release.
        inTransaction = true;
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (commits) committed = scope.commit();
    });
    QVERIFY(QTest::qWaitFor([&] { return inTransaction.load(); }, 20000));
    // Nothing of the worker's open transaction shows on the vault's connection.
    QCOMPARE(rows("SELECT COUNT(*) FROM t;"), 0);
    QVERIFY(v().readSecureValue(QStringLiteral("worker_key")).isEmpty());
    // A thread of its own has to do the release, because the main thread is about to block while
    // it opens its scope. The pause gives it time to get there.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        release = true;
    });
    {
        // Waits for the worker's turn, then writes beside what it left.
        WriteScope mine(v());
        QVERIFY(mine.began());
        // True only if the scope really waited: had it begun beside the worker's open transaction,
        // the release would normally still be 200 milliseconds away.
        QVERIFY(release.load());
        QVERIFY(insert(mine, "till"));
        mine.dataChanged();
        QVERIFY(mine.commit());
    }
    releaser.join();
    worker.join();
    QVERIFY(began);
    QVERIFY(onItsOwn);
    QCOMPARE(committed, commits);
    QCOMPARE(rows("SELECT COUNT(*) FROM t;"), commits ? 2 : 1);
    QCOMPARE(rows("SELECT COUNT(*) FROM t WHERE v = 'till';"), 1);
    QCOMPARE(v().readSecureValue(QStringLiteral("worker_key")), commits ? QStringLiteral("worker value") : QString());
    // The worker's notice comes through this thread's event loop, once.
    QCOMPARE(v().dataChanges, 1);
    // The count above is 1 from the scope on this thread alone. The worker's notice is queued and
    // arrives only when qWait() runs the event loop, which makes it 2 if the worker committed. The
    // scope here gave no summary, so the worker's is the only one.
    QTest::qWait(50);
    QCOMPARE(v().dataChanges, commits ? 2 : 1);
    QCOMPARE(v().summaries, commits ? QStringList{QStringLiteral("Worker saved")} : QStringList());
}

// The vault's own connection opens the file through the layer that gathers a
// commit's log writes into one; a worker's writing connection through the
// background writers' layer, which gathers them the same way and leaves room
// ahead of the log's end for the vault's commits after its own.
void TestWriteScope::everyWritingConnectionGathersItsLog()
{
    // Asks SQLite which VFS the main database was opened through and returns its name, or an empty
    // array on failure. Two empty names would compare equal, so the expected names are checked for
    // being non-empty first.
    const auto vfsOf = [](sqlite3 *db) {
        sqlite3_vfs *vfs = nullptr;
        if (!db || sqlite3_file_control(db, "main", SQLITE_FCNTL_VFS_POINTER, &vfs) != SQLITE_OK || !vfs)
            return QByteArray();
        return QByteArray(vfs->zName);
    };
    const QByteArray gathering(gatheredLogWritesVfs());
    QVERIFY(!gathering.isEmpty());
    QCOMPARE(vfsOf(v().connection()), gathering);
    WriteConnection writer(v());
    QVERIFY(writer.isOpen());
    const QByteArray background(backgroundLogWritesVfs());
    QVERIFY(!background.isEmpty() && background != gathering);
    QCOMPARE(vfsOf(writer.handle()), background);
}

// Runs the tests with a QCoreApplication and no GUI, which is enough for the event loop that
// delivers the worker's notice.
QTEST_GUILESS_MAIN(TestWriteScope)
#include "tst_writescope.moc"
