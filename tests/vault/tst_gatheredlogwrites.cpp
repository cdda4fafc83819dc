// The file layer the vault writes its log through, which gathers a commit's
// writes into one: every commit is in the file, for every other connection
// and for the next start, by the time the commit returns; a write the system
// refuses fails the commit; and transactions of every size, the ones that
// spill pages to the log before their commit included, come back whole.
// The layer the vault's log is folded through beside the till flushes the
// vault file as the fold writes it. A background writer's layer does all the
// same and leaves room written ahead of the log's end at each commit, so a
// commit of the vault's own connection after it writes within the file.
#include "vault/GatheredLogWrites.h"
#include "vault/VaultCore.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace solvanta;

namespace {

struct Db {
    sqlite3 *db = nullptr;
    Db(const QString &path, const char *vfs, int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, flags, vfs) != SQLITE_OK) {
            sqlite3_close_v2(db);
            db = nullptr;
        }
    }
    ~Db() { sqlite3_close_v2(db); }
    int exec(const QByteArray &sql) const
    {
        return sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    }
    qint64 value(const char *sql) const
    {
        sqlite3_stmt *s = nullptr;
        qint64 v = -1;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            v = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
        return v;
    }
    QByteArray text(const char *sql) const
    {
        sqlite3_stmt *s = nullptr;
        QByteArray v;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            v = reinterpret_cast<const char *>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
        return v;
    }
};

// One commit of `rows` rows of `bytes` random bytes each, tagged with its number.
QByteArray commitOf(int number, int rows, int bytes)
{
    return "BEGIN; INSERT INTO t(commit_no, body) SELECT " + QByteArray::number(number) + ", randomblob(" +
           QByteArray::number(bytes) + ") FROM generate_rows LIMIT " + QByteArray::number(rows) + "; COMMIT;";
}

// The table and a row source for commitOf.
constexpr char kSchema[] =
    "CREATE TABLE t(id INTEGER PRIMARY KEY, commit_no INTEGER NOT NULL, body BLOB NOT NULL);"
    "CREATE INDEX t_body ON t(body);"
    "CREATE VIEW generate_rows AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT i "
    "FROM n;";

// A log-mode database with the table, made through SQLite's own file layer.
QString newDatabase(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("log.db"));
    Db setup(path, nullptr);
    if (!setup.db || setup.exec(QByteArray("PRAGMA journal_mode = WAL;") + kSchema) != SQLITE_OK)
        return QString();
    return path;
}

// Runs `writer` in a child process that ends at once when it returns, with
// nothing run on the way out; its exit code, or -1 when it did not exit.
int inAChildThatDies(const std::function<int()> &writer)
{
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) ::_exit(writer());
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// A file layer put in front of the platform's as SQLite's default: for the
// database files opened through it, how much is written, how often the file
// is flushed, and the most written between two flushes.
struct FlushCounts {
    qint64 written = 0;
    qint64 flushes = 0;
    qint64 sinceFlush = 0;
    qint64 mostBetweenFlushes = 0;
};
FlushCounts g_counts;
sqlite3_vfs *g_platform = nullptr;
const sqlite3_io_methods *g_platformFile = nullptr;
sqlite3_io_methods g_countedFile;
sqlite3_vfs g_counting;

int countedWrite(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset)
{
    g_counts.written += amount;
    g_counts.sinceFlush += amount;
    g_counts.mostBetweenFlushes = std::max(g_counts.mostBetweenFlushes, g_counts.sinceFlush);
    return g_platformFile->xWrite(file, buffer, amount, offset);
}

int countedSync(sqlite3_file *file, int flags)
{
    ++g_counts.flushes;
    g_counts.sinceFlush = 0;
    return g_platformFile->xSync(file, flags);
}

int countingOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
{
    const int rc = g_platform->xOpen(g_platform, name, file, flags, outFlags);
    if (rc != SQLITE_OK || !(flags & SQLITE_OPEN_MAIN_DB) || !file->pMethods) return rc;
    if (!g_platformFile) {
        g_platformFile = file->pMethods;
        g_countedFile = *file->pMethods;
        g_countedFile.xWrite = &countedWrite;
        g_countedFile.xSync = &countedSync;
    }
    if (file->pMethods == g_platformFile) file->pMethods = &g_countedFile;
    return rc;
}

// Makes the counting layer SQLite's default while it lives.
class CountingDefault {
public:
    CountingDefault()
    {
        g_platform = sqlite3_vfs_find(nullptr);
        g_counting = *g_platform;
        g_counting.zName = "test-counting";
        g_counting.pNext = nullptr;
        g_counting.xOpen = &countingOpen;
        m_set = sqlite3_vfs_register(&g_counting, 1) == SQLITE_OK;
    }
    ~CountingDefault()
    {
        if (!m_set) return;
        sqlite3_vfs_register(g_platform, 1);
        sqlite3_vfs_unregister(&g_counting);
    }
    bool isSet() const { return m_set; }

private:
    bool m_set = false;
};

} // namespace

class TestGatheredLogWrites : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(gatheredLogWritesVfs() != nullptr); }

    void everyCommitIsSeenByTheNextReader_data()
    {
        QTest::addColumn<bool>("background");
        QTest::addColumn<QByteArray>("synchronous");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("cachePages");
        // A sale's size; over the 128 KiB the platform writes at a time; a
        // transaction that spills pages to the log well before its commit,
        // more than a megabyte of them. The vault's own layer and a
        // background writer's.
        for (const bool background : {false, true}) {
            const char *layer = background ? "background" : "vault";
            for (const QByteArray &sync : {QByteArray("FULL"), QByteArray("NORMAL"), QByteArray("OFF")}) {
                QTest::addRow("%s, %s, one small row", layer, sync.constData()) << background << sync << 1 << 300 << 2000;
                QTest::addRow("%s, %s, 300 KB", layer, sync.constData()) << background << sync << 60 << 5000 << 2000;
                QTest::addRow("%s, %s, 3 MB spilled", layer, sync.constData())
                    << background << sync << 600 << 5000 << 20;
            }
        }
    }

    void everyCommitIsSeenByTheNextReader()
    {
        QFETCH(bool, background);
        QFETCH(QByteArray, synchronous);
        QFETCH(int, rows);
        QFETCH(int, bytes);
        QFETCH(int, cachePages);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.db"));
        Db writer(path, background ? backgroundLogWritesVfs() : gatheredLogWritesVfs());
        QVERIFY(writer.db);
        QCOMPARE(
            writer.exec("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 256; PRAGMA synchronous = " +
                        synchronous + "; PRAGMA cache_size = " + QByteArray::number(cachePages) + ";"),
            SQLITE_OK);
        QCOMPARE(writer.exec(kSchema), SQLITE_OK);
        Db reader(path, nullptr, SQLITE_OPEN_READONLY);
        QVERIFY(reader.db);
        for (int c = 1; c <= 12; ++c) {
            QCOMPARE(writer.exec(commitOf(c, rows, bytes)), SQLITE_OK);
            // Another connection, through the platform's own file layer.
            QCOMPARE(reader.value("SELECT count(*) FROM t;"), qint64(c) * rows);
            QCOMPARE(reader.value("SELECT max(commit_no) FROM t;"), qint64(c));
            QCOMPARE(reader.value("SELECT sum(length(body)) FROM t;"), qint64(c) * rows * bytes);
        }
        // The writer reads its own log back (the spilled pages among it).
        QCOMPARE(
            writer.value("SELECT count(*) FROM t WHERE length(body) = " + QByteArray::number(bytes) + ";"),
            qint64(12) * rows);
        QCOMPARE(reader.text("PRAGMA integrity_check;"), QByteArray("ok"));
    }

    void committedRowsOutliveTheWriter_data()
    {
        QTest::addColumn<bool>("background");
        QTest::addColumn<QByteArray>("synchronous");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("cachePages");
        // NORMAL syncs nothing at a commit: only the commit's own write puts
        // it in the file. A background writer's log ends in the room of zeros
        // it left, which the next open must not take for frames.
        for (const bool background : {false, true}) {
            const char *layer = background ? "background" : "vault";
            for (const QByteArray &sync : {QByteArray("FULL"), QByteArray("NORMAL")}) {
                QTest::addRow("%s, %s, a sale's size", layer, sync.constData()) << background << sync << 1 << 2000;
                QTest::addRow("%s, %s, 300 KB", layer, sync.constData()) << background << sync << 60 << 2000;
                QTest::addRow("%s, %s, 3 MB spilled", layer, sync.constData()) << background << sync << 600 << 20;
            }
        }
    }

    // A writer that dies after its commits, without closing anything: each
    // commit is in the log for the next open, whole, with nothing after it.
    void committedRowsOutliveTheWriter()
    {
        QFETCH(bool, background);
        QFETCH(QByteArray, synchronous);
        QFETCH(int, rows);
        QFETCH(int, cachePages);
        QTemporaryDir dir;
        const QString path = newDatabase(dir);
        QVERIFY(!path.isEmpty());
        const int exit = inAChildThatDies([&] {
            // Never closed: the child ends as a process that dies does.
            Db &writer = *new Db(path, background ? backgroundLogWritesVfs() : gatheredLogWritesVfs());
            if (!writer.db) return 2;
            writer.exec("PRAGMA synchronous = " + synchronous +
                        "; PRAGMA wal_autocheckpoint = 0; PRAGMA cache_size = " +
                        QByteArray::number(cachePages) + ";");
            for (int c = 1; c <= 5; ++c)
                if (writer.exec(commitOf(c, rows, 5000)) != SQLITE_OK) return 3;
            // A transaction begun and never committed: none of it may show.
            writer.exec("BEGIN;");
            writer.exec(
                "INSERT INTO t(commit_no, body) SELECT 99, randomblob(5000) FROM generate_rows LIMIT " +
                QByteArray::number(rows) + ";");
            return 0;
        });
        QCOMPARE(exit, 0);
        Db after(path, nullptr);
        QVERIFY(after.db);
        QCOMPARE(after.value("SELECT count(*) FROM t;"), qint64(5) * rows);
        QCOMPARE(after.value("SELECT max(commit_no) FROM t;"), qint64(5));
        QCOMPARE(after.text("PRAGMA integrity_check;"), QByteArray("ok"));
    }

    void aBackgroundCommitLeavesRoomForTheNextCommit_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("cachePages");
        // The background writer's transactions: a sale's size, a few hundred
        // kilobytes, megabytes spilled to the log before their commit.
        QTest::newRow("one small row") << 1 << 2000;
        QTest::newRow("300 KB") << 60 << 2000;
        QTest::newRow("3 MB spilled") << 600 << 20;
        QTest::newRow("10 MB spilled") << 2000 << 20;
    }

    // Turn by turn a background writer commits and the vault's own
    // connection commits a sale after it, with no fold between: the sale's
    // commit never grows the log file (a flush of a file that grew writes
    // its metadata too), and every row of both is there for the next open,
    // the log's room of zeros taken for no frame.
    void aBackgroundCommitLeavesRoomForTheNextCommit()
    {
        QFETCH(int, rows);
        QFETCH(int, cachePages);
        QTemporaryDir dir;
        const QString path = newDatabase(dir);
        QVERIFY(!path.isEmpty());
        const QString log = path + QStringLiteral("-wal");
        Db background(path, backgroundLogWritesVfs());
        Db vault(path, gatheredLogWritesVfs());
        QVERIFY(background.db && vault.db);
        const QByteArray pragmas = "PRAGMA synchronous = FULL; PRAGMA wal_autocheckpoint = 0; PRAGMA cache_size = ";
        QCOMPARE(background.exec(pragmas + QByteArray::number(cachePages) + ";"), SQLITE_OK);
        QCOMPARE(vault.exec(pragmas + "2000;"), SQLITE_OK);
        QStringList grown;
        for (int turn = 1; turn <= 6; ++turn) {
            QCOMPARE(background.exec(commitOf(2 * turn, rows, 5000)), SQLITE_OK);
            const qint64 before = QFileInfo(log).size();
            // A sale of about thirty pages, three times over.
            for (int sale = 0; sale < 3; ++sale)
                QCOMPARE(vault.exec(commitOf(2 * turn + 1, 12, 4000)), SQLITE_OK);
            if (QFileInfo(log).size() != before)
                grown << QStringLiteral("turn %1: %2 to %3 bytes").arg(turn).arg(before).arg(QFileInfo(log).size());
        }
        QVERIFY2(grown.isEmpty(), qPrintable(grown.join(QStringLiteral("; "))));
        // The files as a power cut leaves them: the log is read afresh by a
        // connection that never saw it written.
        QTemporaryDir copyDir;
        const QString copy = copyDir.filePath(QStringLiteral("copy.db"));
        QVERIFY(QFile::copy(path, copy));
        QVERIFY(QFile::copy(log, copy + QStringLiteral("-wal")));
        Db after(copy, nullptr);
        QVERIFY(after.db);
        QCOMPARE(after.value("SELECT count(*) FROM t WHERE commit_no % 2 = 0;"), qint64(6) * rows);
        QCOMPARE(after.value("SELECT count(*) FROM t WHERE commit_no % 2 = 1;"), qint64(6) * 3 * 12);
        QCOMPARE(after.value("SELECT max(commit_no) FROM t;"), qint64(13));
        QCOMPARE(after.text("PRAGMA integrity_check;"), QByteArray("ok"));
    }

    void aCommitWithASaleDueMakesOnlyTheSalesRoom_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("one small row") << 1;
        QTest::newRow("300 KB") << 60;
    }

    // The background writer's commit that ends while a sale is due adds to
    // its flush only the room a sale needs, and the sale lands within it;
    // once no sale is due, its next commit makes the whole room ahead.
    // Measured against a twin file the same commits write through the
    // vault's own layer, which makes no room at all.
    void aCommitWithASaleDueMakesOnlyTheSalesRoom()
    {
        QFETCH(int, rows);
        QTemporaryDir dir;
        const QString path = newDatabase(dir);
        QTemporaryDir twinDir;
        const QString twinPath = newDatabase(twinDir);
        QVERIFY(!path.isEmpty() && !twinPath.isEmpty());
        Db background(path, backgroundLogWritesVfs());
        Db twin(twinPath, gatheredLogWritesVfs());
        Db vault(path, gatheredLogWritesVfs());
        QVERIFY(background.db && twin.db && vault.db);
        const QByteArray pragmas = "PRAGMA synchronous = FULL; PRAGMA wal_autocheckpoint = 0;";
        for (const Db *db : {&background, &twin, &vault})
            QCOMPARE(db->exec(pragmas), SQLITE_OK);
        const auto room = [&] { return QFileInfo(path + "-wal").size() - QFileInfo(twinPath + "-wal").size(); };
        // The twin's frames may differ from the file's by a few pages (its
        // sale is written by the connection that wrote before it).
        constexpr qint64 kPages = 64 * 1024;

        QCOMPARE(twin.exec(commitOf(1, rows, 5000)), SQLITE_OK);
        saleDueForTheLog(true);
        const int due = background.exec(commitOf(1, rows, 5000));
        const qint64 forTheSale = room();
        const qint64 before = QFileInfo(path + "-wal").size();
        const int sold = vault.exec(commitOf(2, 12, 4000));
        const qint64 after = QFileInfo(path + "-wal").size();
        saleDueForTheLog(false);
        QCOMPARE(due, SQLITE_OK);
        QCOMPARE(sold, SQLITE_OK);
        QVERIFY2(forTheSale >= kLogRoomLeastForASaleBytes - kPages && forTheSale <= kLogRoomForASaleBytes + kPages,
                 qPrintable(QStringLiteral("%1 bytes of room with a sale due").arg(forTheSale)));
        QCOMPARE(after, before);

        // The twin takes the sale too, so both logs hold the same frames again.
        QCOMPARE(twin.exec(commitOf(2, 12, 4000)), SQLITE_OK);
        QCOMPARE(background.exec(commitOf(3, rows, 5000)), SQLITE_OK);
        QCOMPARE(twin.exec(commitOf(3, rows, 5000)), SQLITE_OK);
        QVERIFY2(room() >= kLogRoomLeastBytes - kPages && room() <= kLogRoomAheadBytes + kPages,
                 qPrintable(QStringLiteral("%1 bytes of room with no sale due").arg(room())));
        QCOMPARE(background.value("SELECT count(*) FROM t;"), qint64(2) * rows + 12);
    }

    void aRefusedWriteFailsTheCommit_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("cachePages");
        // Refused at the commit itself; refused while the transaction spills.
        QTest::newRow("600 KB at the commit") << 120 << 2000;
        QTest::newRow("3 MB spilled") << 600 << 20;
    }

    // The system refuses to grow the log past a limit: the commit that needs
    // it fails, and what was committed before is all there is.
    void aRefusedWriteFailsTheCommit()
    {
        QFETCH(int, rows);
        QFETCH(int, cachePages);
        QTemporaryDir dir;
        const QString path = newDatabase(dir);
        QVERIFY(!path.isEmpty());
        const int exit = inAChildThatDies([&] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{256 * 1024, 256 * 1024};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
            // Never closed: the child ends as a process that dies does.
            Db &writer = *new Db(path, gatheredLogWritesVfs());
            if (!writer.db) return 3;
            writer.exec("PRAGMA synchronous = FULL; PRAGMA wal_autocheckpoint = 0; PRAGMA cache_size = " +
                        QByteArray::number(cachePages) + ";");
            if (writer.exec(commitOf(1, 1, 300)) != SQLITE_OK) return 4;
            if (writer.exec(commitOf(2, rows, 5000)) == SQLITE_OK) return 5; // had to fail
            writer.exec("ROLLBACK;");
            // The connection goes on with what was committed.
            if (writer.value("SELECT count(*) FROM t;") != 1) return 6;
            return 0;
        });
        QCOMPARE(exit, 0);
        Db after(path, nullptr);
        QVERIFY(after.db);
        QCOMPARE(after.value("SELECT count(*) FROM t;"), qint64(1));
        QCOMPARE(after.text("PRAGMA integrity_check;"), QByteArray("ok"));
    }

    void theFoldFlushesTheFileAsItWrites_data()
    {
        QTest::addColumn<int>("rows");
        // Less than one flush's worth; a restore's many megabytes, spilled
        // to the log long before its commit.
        QTest::newRow("one sale") << 1;
        QTest::newRow("12 MB of rows") << 2400;
    }

    // The fold beside the till writes what the log holds into the vault
    // file, whole, and flushes the file as it goes: a sale's flush of the
    // log never waits behind more than a little of the fold's.
    void theFoldFlushesTheFileAsItWrites()
    {
        QFETCH(int, rows);
        QTemporaryDir dir;
        const QString path = newDatabase(dir);
        QVERIFY(!path.isEmpty());
        // The writer stays open, so that nothing but the fold folds its log.
        Db writer(path, gatheredLogWritesVfs());
        QVERIFY(writer.db);
        QCOMPARE(writer.exec("PRAGMA wal_autocheckpoint = 0; PRAGMA cache_size = 20;"), SQLITE_OK);
        QCOMPARE(writer.exec(commitOf(1, rows, 5000)), SQLITE_OK);
        const qint64 before = QFileInfo(path).size();
        {
            const CountingDefault counting;
            QVERIFY(counting.isSet());
            g_counts = {};
            VaultCore::foldLogOf(path);
        }
        // Everything reached the file, and the file was flushed.
        QVERIFY(g_counts.written >= qint64(rows) * 5000);
        QVERIFY(g_counts.flushes >= 1);
        QCOMPARE(g_counts.sinceFlush, qint64(0));
        // Never more than a megabyte between two flushes.
        QVERIFY2(g_counts.mostBetweenFlushes <= (1 << 20),
                 qPrintable(QStringLiteral("%1 bytes written between two flushes, %2 in all, %3 flushes")
                                .arg(g_counts.mostBetweenFlushes)
                                .arg(g_counts.written)
                                .arg(g_counts.flushes)));
        QVERIFY(QFileInfo(path).size() >= before + qint64(rows) * 5000);
        // The file alone holds every row: a copy of it without the log.
        QTemporaryDir copyDir;
        const QString copy = copyDir.filePath(QStringLiteral("copy.db"));
        QVERIFY(QFile::copy(path, copy));
        Db after(copy, nullptr);
        QVERIFY(after.db);
        QCOMPARE(after.value("SELECT count(*) FROM t;"), qint64(rows));
        QCOMPARE(after.value("SELECT sum(length(body)) FROM t;"), qint64(rows) * 5000);
        QCOMPARE(after.text("PRAGMA integrity_check;"), QByteArray("ok"));
    }
};

QTEST_GUILESS_MAIN(TestGatheredLogWrites)
#include "tst_gatheredlogwrites.moc"
