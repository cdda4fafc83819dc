// The write-ahead log is folded into the vault file beside the till, never
// by the commit of the vault's own connection: a worker writing transaction
// after transaction (a pull) beside the vault's own small writes (sales)
// leaves the log bounded, every sale is stored once and none is refused, and
// no fold begins while a write of the vault's own connection is open. While
// a sale is due (the cashier tendering it) the worker takes no turn and no
// fold begins, until the sale is stored or its mark runs out; a fold writing
// when the sale comes due stops, and is done whole after it; the vault's
// own wait for a fold never waits for that sale.
#include "FreshVault.h"
#include "SqliteProbe.h"

#include "vault/LogFolder.h"
#include "vault/SqlHelpers.h"
#include "vault/VaultCore.h"
#include "vault/WriteConnection.h"
#include "vault/WriteScope.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

#include <sqlite3.h>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::SqliteProbe;

namespace {

// Rows of 4 KB each: one page and more apiece, so a transaction of them
// leaves dozens of frames in the log.
constexpr int kBlobBytes = 4096;

bool insertBlobs(WriteScope &scope, int rows)
{
    SqlStatement insert(scope.connection(), "INSERT INTO pulled(body) VALUES(randomblob(?));");
    for (int i = 0; i < rows; ++i) {
        insert.bind(1, kBlobBytes);
        if (!insert.exec()) return false;
        insert.reset();
    }
    return true;
}

} // namespace

class TestLogFold : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void aLongWriterLeavesTheLogBounded_data();
    void aLongWriterLeavesTheLogBounded();
    void theVaultsOwnLargeCommitIsFoldedBesideIt();
    void noFoldWhileTheVaultWrites();
    void aDueSaleHasTheFileToItself_data();
    void aDueSaleHasTheFileToItself();
    void theVaultsOwnWaitForAFoldGoesBeforeADueSale();
    void aFoldWritingGivesWayToADueSale();
    void aStoppedFoldLeavesTheLogAsItWas();
    void aWorkerTakesTheTurnOnlyOnceTheSaleIsDone_data();
    void aWorkerTakesTheTurnOnlyOnceTheSaleIsDone();

private:
    FreshVault<VaultCore> *m_fresh = nullptr;
    VaultCore &v() { return **m_fresh; }
    qint64 logBytes() { return QFileInfo(v().databasePath() + QStringLiteral("-wal")).size(); }
};

void TestLogFold::init()
{
    m_fresh = new FreshVault<VaultCore>;
    QCOMPARE(m_fresh->open(), QString());
    // The open's check reads the file for a while: a reader the fold would
    // have to leave the log's end to.
    v().waitForBackgroundCheck();
    SqliteProbe probe(v().databasePath());
    QVERIFY(probe.exec("CREATE TABLE pulled (id INTEGER PRIMARY KEY, body BLOB);"));
    QVERIFY(probe.exec("CREATE TABLE sold (id INTEGER PRIMARY KEY, n INTEGER UNIQUE);"));
}

void TestLogFold::cleanup()
{
    delete m_fresh;
    m_fresh = nullptr;
}

void TestLogFold::aLongWriterLeavesTheLogBounded_data()
{
    QTest::addColumn<bool>("sales");
    QTest::addRow("the writer alone") << false;
    QTest::addRow("beside the vault's own writes") << true;
}

void TestLogFold::aLongWriterLeavesTheLogBounded()
{
    QFETCH(bool, sales);
    // 120 transactions of 64 rows: some 32 MB through the log, thirty times
    // what one fold is asked for at.
    constexpr int kTransactions = 120;
    constexpr int kRowsEach = 64;
    std::atomic<qint64> largestLog{0};
    std::atomic<int> written{0};
    std::atomic_bool failed{false};
    std::atomic_bool ended{false};
    const QString logPath = v().databasePath() + QStringLiteral("-wal");
    std::thread worker([&] {
        WriteConnection writer(v());
        if (!writer.isOpen()) {
            failed = true;
            ended = true;
            return;
        }
        for (int t = 0; t < kTransactions && !failed.load(); ++t) {
            writer.takeTurn();
            {
                ReadConnection::OnThisThread writingThere(writer);
                WriteScope scope(v());
                if (!scope.began() || !insertBlobs(scope, kRowsEach) || !scope.commit()) failed = true;
            }
            writer.releaseTurn();
            written.fetch_add(1);
            largestLog = std::max(largestLog.load(), QFileInfo(logPath).size());
        }
        ended = true;
    });
    int rung = 0;
    int refused = 0;
    while (!ended.load()) {
        if (sales) {
            WriteScope scope(v());
            const bool stored = scope.began() &&
                                execSql(scope.connection(), QByteArray("INSERT INTO sold(n) VALUES(") +
                                                                QByteArray::number(rung) + ");") &&
                                scope.commit();
            if (stored) ++rung;
            else ++refused;
            largestLog = std::max(largestLog.load(), logBytes());
        }
        QTest::qWait(2);
    }
    worker.join();
    QVERIFY(!failed.load());
    QCOMPARE(written.load(), kTransactions);
    QCOMPARE(refused, 0);
    SqliteProbe probe(v().databasePath());
    QCOMPARE(probe.count("SELECT COUNT(*) FROM pulled;"), kTransactions * kRowsEach);
    QCOMPARE(probe.count("SELECT COUNT(*) FROM sold;"), rung);
    if (sales) QVERIFY(rung > 0);
    QCOMPARE(probe.count("SELECT COUNT(DISTINCT n) FROM sold;"), rung);
    // Far below the 32 MB written: the log begins anew once folded, instead
    // of growing with the pull.
    const qint64 written32Mb = qint64(kTransactions) * kRowsEach * kBlobBytes;
    QVERIFY2(largestLog.load() < written32Mb / 4,
             qPrintable(QStringLiteral("the log reached %1 bytes").arg(largestLog.load())));
}

// A commit of the vault's own connection that leaves the log long is folded
// by the folder, not by the commit itself; the close leaves no log.
void TestLogFold::theVaultsOwnLargeCommitIsFoldedBesideIt()
{
    const int before = vaultLogFolder(v()).foldsRun();
    {
        WriteScope scope(v());
        QVERIFY(scope.began());
        QVERIFY(insertBlobs(scope, 400));
        QVERIFY(scope.commit());
    }
    // The commit left its pages in the log: more than a fold is asked for at.
    QVERIFY(logBytes() > qint64(LogFolder::kFramesBeforeFold) * kBlobBytes);
    QTRY_VERIFY_WITH_TIMEOUT(vaultLogFolder(v()).foldsRun() > before, 20000);
    vaultLogFolder(v()).waitForFold();
    // Folded whole: the next write begins the log anew, at its head.
    const qint64 folded = logBytes();
    {
        WriteScope scope(v());
        QVERIFY(scope.began());
        QVERIFY(execSql(scope.connection(), "INSERT INTO sold(n) VALUES(1);"));
        QVERIFY(scope.commit());
    }
    QCOMPARE(logBytes(), folded);
    SqliteProbe probe(v().databasePath());
    QCOMPARE(probe.count("SELECT COUNT(*) FROM pulled;"), 400);
    v().close();
    QCOMPARE(logBytes(), 0);
    QCOMPARE(probe.count("SELECT COUNT(*) FROM pulled;"), 400);
    QCOMPARE(probe.count("SELECT COUNT(*) FROM sold;"), 1);
}

// A fold asked for while a write of the vault's own connection is open
// waits for its commit (for half a second at the longest: one far shorter
// than that is looked at here).
void TestLogFold::noFoldWhileTheVaultWrites()
{
    LogFolder &folder = vaultLogFolder(v());
    const int before = folder.foldsRun();
    {
        WriteScope scope(v());
        QVERIFY(scope.began());
        QVERIFY(execSql(scope.connection(), "INSERT INTO sold(n) VALUES(1);"));
        folder.request();
        QTest::qWait(100);
        QCOMPARE(folder.foldsRun(), before);
        QVERIFY(scope.commit());
    }
    QTRY_VERIFY_WITH_TIMEOUT(folder.foldsRun() > before, 20000);
}

void TestLogFold::aDueSaleHasTheFileToItself_data()
{
    QTest::addColumn<int>("rowsEach");
    QTest::addColumn<bool>("leftSet");
    // Long transactions each ask for a fold; short ones leave the log short.
    QTest::addRow("the sale stored") << 2 * LogFolder::kFramesBeforeFold << false;
    QTest::addRow("a mark a fault left set") << 2 * LogFolder::kFramesBeforeFold << true;
}

// A worker writing transaction after transaction, and a sale coming due
// beside it.
void TestLogFold::aDueSaleHasTheFileToItself()
{
    QFETCH(int, rowsEach);
    QFETCH(bool, leftSet);
    WriteTurn &turn = vaultWriteTurn(v());
    LogFolder &folder = vaultLogFolder(v());
    std::atomic<int> written{0};
    std::atomic_bool failed{false};
    std::atomic_bool stop{false};
    std::thread worker([&] {
        WriteConnection writer(v());
        if (!writer.isOpen()) failed = true;
        while (!failed.load() && !stop.load()) {
            writer.takeTurn();
            {
                ReadConnection::OnThisThread writingThere(writer);
                WriteScope scope(v());
                if (!scope.began() || !insertBlobs(scope, rowsEach) || !scope.commit()) failed = true;
            }
            writer.releaseTurn();
            written.fetch_add(1);
        }
    });
    const auto ends = qScopeGuard([&] {
        stop = true;
        worker.join();
    });
    QTRY_VERIFY_WITH_TIMEOUT(written.load() >= 2 || failed.load(), 60000);
    QVERIFY(!failed.load());
    if (leftSet) {
        // Never cleared: it runs out, and the worker and the folds go on.
        const auto due = std::make_unique<WriteTurn::SaleDue>(turn, std::chrono::milliseconds(300));
        const int from = written.load();
        const int folds = folder.foldsRun();
        QTRY_VERIFY_WITH_TIMEOUT(written.load() >= from + 3 && folder.foldsRun() > folds, 60000);
        QVERIFY(!turn.saleDue());
        QVERIFY(!failed.load());
        return;
    }
    int turns = 0;
    int folds = 0;
    {
        const WriteTurn::SaleDue due(turn);
        QVERIFY(turn.saleDue());
        // A fold already on its way may end; none begins from here.
        const int begun = folder.foldsBegun();
        // The worker's transaction under way ends; no other begins, nor a fold.
        QTRY_VERIFY_WITH_TIMEOUT(!turn.workerHolds() && !folder.folding(), 60000);
        turns = turn.workerTurnsTaken();
        folds = folder.foldsRun();
        QTest::qWait(300); // the cashier counts the change
        WriteScope sale(v());
        QVERIFY(sale.began());
        QVERIFY(execSql(sale.connection(), "INSERT INTO sold(n) VALUES(1);"));
        QVERIFY(sale.commit());
        QCOMPARE(turn.workerTurnsTaken(), turns);
        QCOMPARE(folder.foldsRun(), folds);
        QCOMPARE(folder.foldsBegun(), begun);
        QVERIFY(!turn.workerHolds());
        QVERIFY(!folder.folding());
    }
    // Stored: the worker goes on, and so does any fold its commits asked for.
    const int from = written.load();
    const bool asksForFolds = rowsEach >= LogFolder::kFramesBeforeFold;
    QTRY_VERIFY_WITH_TIMEOUT(written.load() >= from + 2 && (!asksForFolds || folder.foldsRun() > folds), 60000);
    QVERIFY(turn.workerTurnsTaken() > turns);
    QVERIFY(!failed.load());
    SqliteProbe probe(v().databasePath());
    QCOMPARE(probe.count("SELECT COUNT(*) FROM sold;"), 1);
}

// A snapshot or the close waits for the fold on the vault's own thread, the
// thread that stores the due sale: the fold goes at once for it, rather than
// wait for the mark to run out.
void TestLogFold::theVaultsOwnWaitForAFoldGoesBeforeADueSale()
{
    WriteTurn &turn = vaultWriteTurn(v());
    LogFolder &folder = vaultLogFolder(v());
    const int before = folder.foldsRun();
    const WriteTurn::SaleDue due(turn);
    {
        WriteScope scope(v());
        QVERIFY(scope.began());
        QVERIFY(insertBlobs(scope, 2 * LogFolder::kFramesBeforeFold));
        QVERIFY(scope.commit());
    }
    v().waitForLogFold();
    QVERIFY(folder.foldsRun() > before);
    QVERIFY(turn.saleDue());
    v().close();
    QCOMPARE(logBytes(), 0);
    QVERIFY(turn.saleDue());
}

// A fold of a long log already writing the file when the cashier opens the
// payment stops there; the sale is stored with the file to itself, and the
// fold is done again, whole, once the sale is.
void TestLogFold::aFoldWritingGivesWayToADueSale()
{
    WriteTurn &turn = vaultWriteTurn(v());
    LogFolder &folder = vaultLogFolder(v());
    int rows = 0;
    bool caught = false;
    // The fold of a few thousand pages may still end before the mark comes
    // on a fast disk: a longer log is written until one is caught writing.
    for (int attempt = 0; attempt < 4 && !caught; ++attempt) {
        folder.waitForFold();
        const int givenWay = folder.foldsGivenWay();
        const int folds = folder.foldsRun();
        {
            WriteScope scope(v());
            QVERIFY(scope.began());
            QVERIFY(insertBlobs(scope, 4000 << attempt));
            QVERIFY(scope.commit());
        }
        rows += 4000 << attempt;
        const auto waitingSince = std::chrono::steady_clock::now();
        while (!folder.folding() && folder.foldsRun() == folds &&
               std::chrono::steady_clock::now() - waitingSince < std::chrono::seconds(20))
            std::this_thread::yield();
        if (!folder.folding()) continue;
        {
            const WriteTurn::SaleDue due(turn);
            QTRY_VERIFY_WITH_TIMEOUT(!folder.folding(), 20000);
            caught = folder.foldsGivenWay() > givenWay;
            if (caught) {
                QCOMPARE(folder.foldsRun(), folds);
                QTest::qWait(100); // the cashier counts the change: still no fold
                QVERIFY(!folder.folding());
                QCOMPARE(folder.foldsRun(), folds);
            }
            WriteScope sale(v());
            QVERIFY(sale.began());
            QVERIFY(execSql(sale.connection(), QByteArray("INSERT INTO sold(n) VALUES(" + QByteArray::number(attempt) + ");").constData()));
            QVERIFY(sale.commit());
        }
        // Stored: the fold is done again, whole.
        QTRY_VERIFY_WITH_TIMEOUT(folder.foldsRun() > folds, 60000);
    }
    QVERIFY2(caught, "no fold was caught writing");
    folder.waitForFold();
    // Folded whole: the next write begins the log anew, at its head.
    const qint64 folded = logBytes();
    {
        WriteScope scope(v());
        QVERIFY(scope.began());
        QVERIFY(execSql(scope.connection(), "INSERT INTO sold(n) VALUES(100);"));
        QVERIFY(scope.commit());
    }
    QCOMPARE(logBytes(), folded);
    v().close();
    QCOMPARE(logBytes(), 0);
    SqliteProbe probe(v().databasePath());
    QCOMPARE(probe.count("SELECT COUNT(*) FROM pulled;"), rows);
    QVERIFY(probe.count("SELECT COUNT(*) FROM sold;") >= 2);
    QCOMPARE(probe.value("PRAGMA integrity_check;"), QStringLiteral("ok"));
}

// The fold stopped before or while it writes gives back SQLite's stop and
// leaves the log whole: every row is still read, and a fold after it folds
// it all.
void TestLogFold::aStoppedFoldLeavesTheLogAsItWas()
{
    vaultLogFolder(v()).stop(); // the folder's own fold stays out of it
    {
        WriteScope scope(v());
        QVERIFY(scope.began());
        QVERIFY(insertBlobs(scope, 2 * LogFolder::kFramesBeforeFold));
        QVERIFY(scope.commit());
    }
    const qint64 logged = logBytes();
    QVERIFY(logged > qint64(LogFolder::kFramesBeforeFold) * kBlobBytes);
    QCOMPARE(foldLogFile(v().databasePath(), [](sqlite3 *db) {
                 if (db) sqlite3_interrupt(db);
             }),
             SQLITE_INTERRUPT);
    QCOMPARE(logBytes(), logged);
    SqliteProbe probe(v().databasePath());
    QCOMPARE(probe.count("SELECT COUNT(*) FROM pulled;"), 2 * LogFolder::kFramesBeforeFold);
    QCOMPARE(foldLogFile(v().databasePath()), SQLITE_OK);
    QCOMPARE(probe.count("SELECT COUNT(*) FROM pulled;"), 2 * LogFolder::kFramesBeforeFold);
    QCOMPARE(probe.value("PRAGMA integrity_check;"), QStringLiteral("ok"));
}

void TestLogFold::aWorkerTakesTheTurnOnlyOnceTheSaleIsDone_data()
{
    QTest::addColumn<bool>("leftSet");
    QTest::addRow("the sale stored") << false;
    QTest::addRow("a mark a fault left set") << true;
}

// The turn itself, whatever the log holds: a worker asking for it while a
// sale is due gets it once the sale is done, or once the mark runs out.
void TestLogFold::aWorkerTakesTheTurnOnlyOnceTheSaleIsDone()
{
    QFETCH(bool, leftSet);
    WriteTurn &turn = vaultWriteTurn(v());
    auto due = std::make_unique<WriteTurn::SaleDue>(turn, leftSet ? std::chrono::milliseconds(300)
                                                                  : WriteTurn::kLongestSaleDue);
    std::atomic_bool taken{false};
    std::atomic_bool letGo{false};
    std::thread worker([&] {
        turn.lockBehindTheVault();
        taken = true;
        while (!letGo.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        turn.unlock();
    });
    const auto ends = qScopeGuard([&] {
        letGo = true;
        worker.join();
    });
    if (!leftSet) {
        QTest::qWait(200); // the cashier counts the change
        QVERIFY(!taken.load());
        WriteScope sale(v());
        QVERIFY(sale.began());
        QVERIFY(execSql(sale.connection(), "INSERT INTO sold(n) VALUES(1);"));
        QVERIFY(sale.commit());
        QVERIFY(!taken.load());
        due.reset();
    }
    QTRY_VERIFY_WITH_TIMEOUT(taken.load(), 60000);
    QVERIFY(turn.workerHolds());
    QVERIFY(!turn.saleDue());
}

QTEST_GUILESS_MAIN(TestLogFold)
#include "tst_logfold.moc"
