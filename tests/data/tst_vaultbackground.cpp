// The open's quick check and the full check that follows in the background:
// damage only the full check sees is found while the program works; damage
// confined to an index is mended in place, other damage stops every write at
// once without touching what was committed, and the next start recovers. The
// snapshot is no longer taken at start: an unchanged vault keeps its newest
// snapshot however often it starts.
#include "FaultVfs.h"
#include "FreshVault.h"
#include "SqliteProbe.h"

#include "data/VaultDatabase.h"
#include "records/CartLine.h"
#include "records/Documents.h"
#include "records/Products.h"

#include "vault/VaultFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <cstring>

#include <sched.h>

using namespace solvanta;
using solvanta::test::FaultVfs;
using solvanta::test::FreshVault;
using solvanta::test::SqliteProbe;

namespace {

const QString kTenant = QStringLiteral("t-check");

InventoryItem tea()
{
    InventoryItem item;
    item.id = QStringLiteral("tea");
    item.tenant_id = kTenant;
    item.name = QStringLiteral("Tea 250g");
    item.unit_price = 120;
    item.stock_qty = 10000;
    return item;
}

QString sell(VaultDatabase &v, QString *error = nullptr)
{
    CartLine line;
    line.item = tea();
    line.qty = 1;
    FinancialDocument doc;
    doc.tenant_id = kTenant;
    doc.payment_method = QStringLiteral("Cash");
    return v.postTillSale(doc, {line}, error) ? doc.doc_number : QString();
}

QByteArray digestOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
}

bool exec(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

QString pragmaRow(const QString &path, const char *pragma)
{
    SqliteProbe probe(path);
    return probe.value(QString::fromLatin1(pragma));
}

// Empties the index's b-tree behind SQLite's back (an imposter table over
// its pages): the table keeps every row, the index loses every entry. The
// quick check does not compare an index with its table; the full check does.
void emptyIndex(const QString &path, const char *index)
{
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    int root = 0;
    {
        sqlite3_stmt *q = nullptr;
        QCOMPARE(sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = ?;", -1, &q, nullptr),
                 SQLITE_OK);
        sqlite3_bind_text(q, 1, index, -1, SQLITE_STATIC);
        QCOMPARE(sqlite3_step(q), SQLITE_ROW);
        root = sqlite3_column_int(q, 0);
        sqlite3_finalize(q);
    }
    QVERIFY(root > 1);
    sqlite3_test_control(SQLITE_TESTCTRL_IMPOSTER, db, "main", 1, root);
    const bool made = exec(db, "CREATE TABLE imposter(a, b, r, PRIMARY KEY(a, b, r)) WITHOUT ROWID;");
    sqlite3_test_control(SQLITE_TESTCTRL_IMPOSTER, db, "main", 0, 0);
    if (!made) {
        sqlite3_close(db);
        QSKIP("this SQLite build has no imposter tables");
    }
    QVERIFY(exec(db, "DELETE FROM imposter;"));
    QVERIFY(exec(db, "PRAGMA writable_schema = ON; DELETE FROM sqlite_master WHERE name = 'imposter';"));
    sqlite3_close(db);
}

// Two documents with one number under the unique number index, put in while
// the index was declared plain: the rows and the index agree, but the unique
// rule is broken, so rebuilding the index fails and the damage stays.
void duplicateNumber(const QString &path)
{
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    QVERIFY(exec(db, "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, "
                     "'CREATE UNIQUE INDEX', 'CREATE INDEX') WHERE name = 'idx_docs_tenant_number';"));
    sqlite3_close(db);
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    QVERIFY(exec(db, "INSERT INTO documents(id, tenant_id, doc_type, doc_number, status, created_at, updated_at) "
                     "SELECT id || '-copy', tenant_id, doc_type, doc_number, status, created_at, updated_at "
                     "FROM documents LIMIT 1;"));
    QVERIFY(exec(db, "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, "
                     "'CREATE INDEX', 'CREATE UNIQUE INDEX') WHERE name = 'idx_docs_tenant_number';"));
    sqlite3_close(db);
}

// An open vault on a clock the test moves, its check sound, tea in stock.
struct ClockedShop {
    QDateTime now{QDate(2026, 5, 4), QTime(8, 0), Qt::UTC}; // outlives the vault, which reads it as it closes
    FreshVault<VaultDatabase> fresh;
    bool open()
    {
        fresh->setClockSource([this] { return now; });
        return fresh.openFor(kTenant).isEmpty() &&
               fresh->waitForBackgroundCheck() == VaultCore::BackgroundCheck::Sound &&
               fresh->saveInventoryItem(tea(), false);
    }
    // Open, with one sale rung.
    bool openAfterASale() { return open() && !sell(*fresh).isEmpty(); }
    // A day on, and the snapshot the idle program takes then.
    void snapshotADayLater()
    {
        now = now.addDays(1);
        fresh->snapshotWhenIdle();
        fresh->waitForIdleSnapshot();
    }
};

// What another program reading the vault file sees: one figure of `sql`, or
// an empty text when it could not read it. It opens the file, reads, and
// closes it again, as any SQLite tool would.
QString readByAnotherProgram(const QString &path, const QString &sql)
{
    QProcess other;
    other.start(QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                  : QStringLiteral("python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import sqlite3, sys\n"
                                "db = sqlite3.connect(sys.argv[1])\n"
                                "print(db.execute(sys.argv[2]).fetchone()[0])\n"
                                "db.close()\n"),
                 path, sql});
    if (!other.waitForFinished(30000) || other.exitStatus() != QProcess::NormalExit || other.exitCode() != 0)
        return {};
    return QString::fromUtf8(other.readAllStandardOutput()).trimmed();
}

} // namespace

class TestVaultBackground : public QObject {
    Q_OBJECT

private slots:
    void indexDamagedAfterTheQuickCheckIsMended();
    void otherDamageStopsWritesAndTheNextStartRecovers();
    void checkAndSalesRunTogether();
    void unchangedVaultKeepsItsSnapshotAcrossTwoStarts();
    void idleProgramTakesItsDailySnapshot();
    void anotherProgramSeesTheSalesAfterASnapshot();
    void copiesAreWholeAtEverySize_data();
    void copiesAreWholeAtEverySize();
    void theOldestSnapshotLeftAsideIsRemovedByTheNext();
    void filesRemovedInStepsAreGone_data();
    void filesRemovedInStepsAreGone();
    void theIdleSnapshotReadsGivingWayToTheTill();
};

void TestVaultBackground::indexDamagedAfterTheQuickCheckIsMended()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    QVERIFY(fresh->saveInventoryItem(tea(), false));
    QStringList sold;
    for (int i = 0; i < 3; ++i) sold << sell(*fresh);
    fresh->close();

    const QString db = fresh.path(QStringLiteral("solvanta_vault.db"));
    emptyIndex(db, "idx_docs_tenant_date");
    QCOMPARE(pragmaRow(db, "PRAGMA quick_check;"), QStringLiteral("ok"));
    QVERIFY(pragmaRow(db, "PRAGMA integrity_check;") != QStringLiteral("ok"));

    fresh.recreate();
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    QVERIFY(!fresh->takeRecoveryReport().recovered);
    QCOMPARE(fresh->waitForBackgroundCheck(), VaultCore::BackgroundCheck::IndexesDamaged);
    QCOMPARE(fresh->writesStoppedReason(), QString());
    // The next write rebuilds the index first, and goes through.
    QString error;
    sold << sell(*fresh, &error);
    QVERIFY2(!sold.last().isEmpty(), qPrintable(error));
    QCOMPARE(fresh->waitForBackgroundCheck(), VaultCore::BackgroundCheck::Sound);
    QString detail;
    QVERIFY2(fresh->checkIntegrity(&detail), qPrintable(detail));
    QStringList stored;
    for (const FinancialDocument &d : fresh->listDocuments(kTenant, QString())) stored << d.doc_number;
    stored.sort();
    sold.sort();
    QCOMPARE(stored, sold);
}

void TestVaultBackground::otherDamageStopsWritesAndTheNextStartRecovers()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    QVERIFY(fresh->saveInventoryItem(tea(), false));
    const QString first = sell(*fresh);
    const QString second = sell(*fresh);
    QVERIFY(!second.isEmpty());
    fresh->close(); // the snapshot taken at close holds both sales
    const QString db = fresh.path(QStringLiteral("solvanta_vault.db"));
    duplicateNumber(db);
    QCOMPARE(pragmaRow(db, "PRAGMA quick_check;"), QStringLiteral("ok"));

    fresh.recreate();
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    fresh->waitForBackgroundCheck();
    QString error;
    QCOMPARE(sell(*fresh, &error), QString());
    QCOMPARE(fresh->backgroundCheck(), VaultCore::BackgroundCheck::Damaged);
    QVERIFY(!fresh->writesStoppedReason().isEmpty());
    QCOMPARE(error, fresh->writesStoppedReason());
    QVERIFY(!fresh->writeSecureValue(QStringLiteral("marker"), QStringLiteral("x")));
    QVERIFY(!fresh->createRecoverySnapshot());
    // What was committed is still there to read.
    QCOMPARE(fresh->listDocuments(kTenant, QString()).size(), std::size_t(3));
    fresh->close();

    fresh.recreate();
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    const VaultRecoveryReport report = fresh->takeRecoveryReport();
    QVERIFY(report.recovered);
    QVERIFY(QFileInfo::exists(report.damagedCopyPath));
    // The damaged file is kept whole beside the restored snapshot.
    SqliteProbe kept(report.damagedCopyPath);
    QCOMPARE(kept.count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE doc_number IN (?, ?);"),
                        {first, second}),
             3);
    QStringList stored;
    for (const FinancialDocument &d : fresh->listDocuments(kTenant, QString())) stored << d.doc_number;
    stored.sort();
    QCOMPARE(stored, (QStringList{first, second}));
    QCOMPARE(fresh->waitForBackgroundCheck(), VaultCore::BackgroundCheck::Sound);
    QVERIFY(!sell(*fresh).isEmpty());
}

// Sales go on while the full check reads the whole file on its own connection.
void TestVaultBackground::checkAndSalesRunTogether()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    QVERIFY(fresh->saveInventoryItem(tea(), false));
    fresh->close();
    {
        // Enough rows that the check takes a while.
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(fresh.path(QStringLiteral("solvanta_vault.db")).toUtf8().constData(), &db),
                 SQLITE_OK);
        QVERIFY(exec(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) "
                         "INSERT INTO documents(id, tenant_id, doc_type, doc_number, status, created_at, "
                         "updated_at, line_items_enc) SELECT 'old-' || i, 'other', 'receipt', 'OLD-' || i, "
                         "'paid', '2025-01-01', '2025-01-01', hex(randomblob(200)) FROM n;"));
        sqlite3_close(db);
    }
    fresh.recreate();
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    int sales = 0;
    bool overlapped = false;
    while (sales < 200) {
        overlapped = overlapped || fresh->backgroundCheck() == VaultCore::BackgroundCheck::Running;
        QString error;
        QVERIFY2(!sell(*fresh, &error).isEmpty(), qPrintable(error));
        ++sales;
        if (sales >= 20 && fresh->backgroundCheck() != VaultCore::BackgroundCheck::Running) break;
    }
    QVERIFY(overlapped);
    QCOMPARE(fresh->waitForBackgroundCheck(), VaultCore::BackgroundCheck::Sound);
    QCOMPARE(fresh->listDocuments(kTenant, QString()).size(), std::size_t(sales));
    QString detail;
    QVERIFY2(fresh->checkIntegrity(&detail), qPrintable(detail));
}

void TestVaultBackground::unchangedVaultKeepsItsSnapshotAcrossTwoStarts()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    // What an open makes for the business signed in, made now, as a sign-in does.
    QVERIFY(fresh->ensureBuiltInRoles(kTenant));
    fresh->ensureDefaultChartOfAccounts(kTenant);
    QVERIFY(fresh->saveInventoryItem(tea(), false));
    QVERIFY(!sell(*fresh).isEmpty());
    fresh->close(); // changed since the first snapshot: a new one at close
    const QString newest = fresh.path(QStringLiteral("snapshots/vault_snapshot_1.db"));
    const QString older = fresh.path(QStringLiteral("snapshots/vault_snapshot_2.db"));
    QVERIFY(QFileInfo::exists(older));
    const QByteArray digest = digestOf(newest);
    const QDateTime written = QFileInfo(newest).lastModified();

    // Each start keeps the business signed in as the last one left it.
    for (int start = 0; start < 2; ++start) {
        fresh.recreate();
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        QCOMPARE(fresh->currentTenantId(), kTenant);
        QCOMPARE(fresh->waitForBackgroundCheck(), VaultCore::BackgroundCheck::Sound);
        QCOMPARE(fresh->listDocuments(kTenant, QString()).size(), std::size_t(1));
        fresh->close();
        QCOMPARE(digestOf(newest), digest);
        QCOMPARE(QFileInfo(newest).lastModified(), written);
        QVERIFY(!QFileInfo::exists(fresh.path(QStringLiteral("snapshots/vault_snapshot_3.db"))));
    }
    // A change makes the next close take one.
    fresh.recreate();
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    QVERIFY(!sell(*fresh).isEmpty());
    fresh->close();
    QVERIFY(digestOf(newest) != digest);
    QCOMPARE(digestOf(older), digest);
}

// A program left running takes a snapshot once a day, when nothing has been
// committed for a while, on a worker thread while sales may go on.
void TestVaultBackground::idleProgramTakesItsDailySnapshot()
{
    ClockedShop shop;
    QVERIFY2(shop.open(), qPrintable(shop.fresh.lastError));
    auto &[now, fresh] = shop;
    const QString newest = fresh.path(QStringLiteral("snapshots/vault_snapshot_1.db"));
    const QString older = fresh.path(QStringLiteral("snapshots/vault_snapshot_2.db"));
    const QByteArray first = digestOf(newest);

    // Busy, or the newest snapshot is younger than a day: nothing.
    now = now.addSecs(60);
    fresh->snapshotWhenIdle();
    fresh->waitForIdleSnapshot();
    now = now.addSecs(3600);
    fresh->snapshotWhenIdle();
    fresh->waitForIdleSnapshot();
    QVERIFY(!QFileInfo::exists(older));

    // A day later and quiet: a new snapshot, taken while a sale goes in.
    now = now.addDays(1);
    fresh->snapshotWhenIdle();
    QString error;
    QVERIFY2(!sell(*fresh, &error).isEmpty(), qPrintable(error));
    fresh->waitForIdleSnapshot();
    QVERIFY(QFileInfo::exists(older));
    QCOMPARE(digestOf(older), first);
    QFile side(newest + QStringLiteral(".sha256"));
    QVERIFY(side.open(QIODevice::ReadOnly));
    QCOMPARE(side.readAll(), digestOf(newest));
    // The copy is whole and holds the product but not the sale made during it.
    SqliteProbe copy(newest);
    QCOMPARE(copy.value(QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
    QCOMPARE(copy.count(QStringLiteral("SELECT COUNT(*) FROM inventory_items;")), 1);
    QCOMPARE(copy.count(QStringLiteral("SELECT COUNT(*) FROM documents;")), 0);
    QCOMPARE(fresh->listDocuments(kTenant, QString()).size(), std::size_t(1));
}

// The snapshot reads the vault file through SQLite's own handle of it. Read
// through a descriptor of its own, closed at the end of the copy, it took
// this process's lock on the file with it: another program that then opened
// and closed the vault took it for its last user, folded the log and removed
// it, and the sales after that went to a log no other reader could see, lost
// if the program stopped before closing the vault.
void TestVaultBackground::anotherProgramSeesTheSalesAfterASnapshot()
{
    ClockedShop shop;
    QVERIFY2(shop.openAfterASale(), qPrintable(shop.fresh.lastError));
    auto &fresh = shop.fresh;
    const QString older = fresh.path(QStringLiteral("snapshots/vault_snapshot_2.db"));
    shop.snapshotADayLater();
    QVERIFY(QFileInfo::exists(older));

    const QString path = fresh->databasePath();
    const QString count = QStringLiteral("SELECT COUNT(*) FROM documents;");
    QCOMPARE(readByAnotherProgram(path, count), QStringLiteral("1"));
    QVERIFY(QFileInfo::exists(path + QStringLiteral("-wal")));
    QVERIFY2(!sell(*fresh).isEmpty(), "the sale after the snapshot");
    QCOMPARE(readByAnotherProgram(path, count), QStringLiteral("2"));
    fresh->close();
    QCOMPARE(SqliteProbe(path).count(count), 2);
}

void TestVaultBackground::copiesAreWholeAtEverySize_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("flush");
    const qint64 between = vaultfiles::kBytesBetweenFlushesBesideTheTill;
    const struct {
        const char *name;
        qint64 size;
    } sizes[] = {{"empty", 0},
                 {"one byte", 1},
                 {"a byte short of a flush", between - 1},
                 {"one flush", between},
                 {"a byte past a flush", between + 1},
                 {"several flushes and a part", 5 * between + 4097}};
    for (const auto &size : sizes) {
        QTest::addRow("%s, flushed at the end", size.name) << size.size << int(vaultfiles::CopyFlush::AtEnd);
        QTest::addRow("%s, flushed as written", size.name) << size.size << int(vaultfiles::CopyFlush::AsWritten);
    }
}

// A copy read through a handle gives back exactly the source's bytes and
// their digest, whatever the size and however it is flushed; a read that
// fails leaves no copy behind.
void TestVaultBackground::copiesAreWholeAtEverySize()
{
    QFETCH(qint64, size);
    QFETCH(int, flush);
    QByteArray source(size, Qt::Uninitialized);
    for (char &byte : source)
        byte = char(QRandomGenerator::global()->bounded(256));
    const auto readAt = [&source](char *into, qint64 n, qint64 offset) {
        if (offset < 0 || offset + n > source.size()) return false;
        std::memcpy(into, source.constData() + offset, size_t(n));
        return true;
    };
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString to = dir.filePath(QStringLiteral("copy"));
    QString digest;
    QVERIFY(vaultfiles::copyToPrivateFile(readAt, size, to, &digest, vaultfiles::CopyFlush(flush)));
    QFile copy(to);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QVERIFY(copy.readAll() == source);
    QCOMPARE(digest, QString::fromLatin1(QCryptographicHash::hash(source, QCryptographicHash::Sha256).toHex()));
    QCOMPARE(copy.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

    const QString failed = dir.filePath(QStringLiteral("failed"));
    const auto failsLast = [&](char *into, qint64 n, qint64 offset) {
        return offset + n < size && readAt(into, n, offset);
    };
    if (size == 0) return;
    QVERIFY(!vaultfiles::copyToPrivateFile(failsLast, size, failed, &digest, vaultfiles::CopyFlush(flush)));
    QVERIFY(!QFileInfo::exists(failed));
}

// The oldest snapshot is moved aside while the vault is locked and removed
// after; one left aside by a stop in between is removed by the next
// snapshot, and the slots hold what they did.
void TestVaultBackground::theOldestSnapshotLeftAsideIsRemovedByTheNext()
{
    ClockedShop shop;
    QVERIFY2(shop.openAfterASale(), qPrintable(shop.fresh.lastError));
    auto &fresh = shop.fresh;
    const QString folder = fresh.path(QStringLiteral("snapshots"));
    const QString aside = folder + QStringLiteral("/vault_snapshot_3.db.outgoing");
    for (const QString &path : {aside, aside + QStringLiteral(".sha256")}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(QByteArray(3 * vaultfiles::kBytesFreedAtATime / 2, 'x')) > 0);
    }
    const QByteArray newest = digestOf(folder + QStringLiteral("/vault_snapshot_1.db"));
    shop.snapshotADayLater();
    QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name),
             QStringList({"vault_snapshot_1.db", "vault_snapshot_1.db.sha256", "vault_snapshot_1.db.stamp",
                          "vault_snapshot_2.db", "vault_snapshot_2.db.sha256"}));
    QCOMPARE(digestOf(folder + QStringLiteral("/vault_snapshot_2.db")), newest);
    QCOMPARE(SqliteProbe(folder + QStringLiteral("/vault_snapshot_1.db")).count(QStringLiteral("SELECT COUNT(*) FROM documents;")), 1);
}

void TestVaultBackground::filesRemovedInStepsAreGone_data()
{
    QTest::addColumn<qint64>("size");
    const qint64 step = vaultfiles::kBytesFreedAtATime;
    QTest::newRow("empty") << qint64(0);
    QTest::newRow("one byte") << qint64(1);
    QTest::newRow("a byte short of a cut") << step - 1;
    QTest::newRow("one cut") << step;
    QTest::newRow("a byte past a cut") << step + 1;
    QTest::newRow("several cuts and a part") << 3 * step + 4097;
}

// Whatever its size, a file removed in steps is gone, and a name that is not
// there counts as removed; a folder of that name is left as it is.
void TestVaultBackground::filesRemovedInStepsAreGone()
{
    QFETCH(qint64, size);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("old.db"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(QByteArray(size, 's')), size);
    }
    QVERIFY(vaultfiles::removeInSteps(path));
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(vaultfiles::removeInSteps(path));

    const QString folder = dir.filePath(QStringLiteral("a folder"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(!vaultfiles::removeInSteps(folder));
    QVERIFY(QFileInfo(folder).isDir());
}

// The daily snapshot, copied beside the till, reads the vault file on a
// thread of the scheduler's idle class, so a sale rung up meanwhile takes a
// core from it at once. The snapshot the window waits for, at close, reads
// on the window's thread as it is.
void TestVaultBackground::theIdleSnapshotReadsGivingWayToTheTill()
{
    // Every connection opened from here on reads through it: it counts the
    // reads of threads in the idle class.
    FaultVfs &vfs = FaultVfs::install();
    ClockedShop shop;
    QVERIFY2(shop.openAfterASale(), qPrintable(shop.fresh.lastError));
    auto &fresh = shop.fresh;
    vfs.count();
    shop.snapshotADayLater();
    QVERIFY(QFileInfo::exists(fresh.path(QStringLiteral("snapshots/vault_snapshot_2.db"))));
    QVERIFY2(vfs.readsInTheIdleClass() > 0, "the snapshot was not read in the idle class");

    QVERIFY2(!sell(*fresh).isEmpty(), "the sale after the snapshot");
    vfs.count();
    fresh->close();
    QVERIFY(vfs.calls(FaultVfs::Read) > 0);
    QCOMPARE(vfs.readsInTheIdleClass(), 0);
    QCOMPARE(sched_getscheduler(0), int(SCHED_OTHER));
}

QTEST_GUILESS_MAIN(TestVaultBackground)

#include "tst_vaultbackground.moc"
