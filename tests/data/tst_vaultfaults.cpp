// Fault injection the way SQLite tests itself: a test VFS makes the nth read,
// write, sync or lock call fail (I/O error, full disk, busy), and the loop runs
// n over every such call of an open, a sale posting and a snapshot. After each
// fault: the operation failed or succeeded cleanly, no healthy file was set
// aside or replaced, no committed sale is missing, every stored sale has its
// stock movement, and the integrity check reads "ok".
#include "FaultVfs.h"
#include "FreshVault.h"
#include "SqliteProbe.h"
#include "VaultFileKit.h"

#include "data/VaultDatabase.h"
#include "records/CartLine.h"
#include "records/Documents.h"
#include "records/Products.h"
#include "vault/VaultFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace solvanta;
using solvanta::test::corruptCopies;
using solvanta::test::FaultVfs;
using solvanta::test::FreshVault;
using solvanta::test::hexDigest;
using solvanta::test::SqliteProbe;

namespace {

constexpr double kStartStock = 100000;

// The loops flush thousands of times; on a memory-backed folder, where there is
// one, a flush costs nothing and the loops stay quick. The faults come from the
// VFS either way.
QString scratchParent()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    return shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
}
const QString kProductId = QStringLiteral("fault-product");

ino_t inodeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
}

QString slotInode(const QString &folder, int slot)
{
    const QString path = QDir(folder).filePath(QStringLiteral("snapshots/vault_snapshot_%1.db").arg(slot));
    return QFileInfo::exists(path) ? QString::number(inodeOf(path)) : QStringLiteral("-");
}

QString slotStamp(const QString &folder, int slot)
{
    const QString path = QDir(folder).filePath(QStringLiteral("snapshots/vault_snapshot_%1.db").arg(slot));
    return QFileInfo::exists(path) ? vaultfiles::stampOf(path).toText() : QStringLiteral("-");
}

// The snapshot slots as they stand: each existing file's inode, size and
// change times (any write changes them; a rename keeps the inode).
QStringList slotState(const QString &folder)
{
    QStringList state;
    for (int slot = 1; slot <= 3; ++slot)
        state << slotStamp(folder, slot);
    return state;
}

ino_t databaseInode(const FreshVault<VaultDatabase> &fresh)
{
    return inodeOf(fresh.path(QStringLiteral("solvanta_vault.db")));
}

// How a failed check names the attempt: the fault's number and what the open said.
QString faultAt(int n, const QString &error)
{
    return QStringLiteral("fault %1 (%2)").arg(n).arg(error.isEmpty() ? QStringLiteral("opened") : error);
}

InventoryItem product(VaultDatabase &vault)
{
    InventoryItem item;
    for (const InventoryItem &i : vault.listInventoryItems(vault.currentTenantId(), false))
        if (i.id == kProductId) item = i;
    return item;
}

// One unit of the product sold for cash (the product is read beforehand, as a
// till holds it in its cart).
bool postOne(VaultDatabase &vault, const InventoryItem &item, QString *number, QString *error)
{
    CartLine line;
    line.item = item;
    line.qty = 1;
    FinancialDocument doc;
    doc.tenant_id = vault.currentTenantId();
    doc.payment_method = QStringLiteral("Cash");
    const bool ok = vault.postTillSale(doc, {line}, error);
    if (ok) *number = doc.doc_number;
    return ok;
}

// A closed vault with a product, a few sales and two snapshots.
void prepareShop(FreshVault<VaultDatabase> &fresh, QStringList *committed)
{
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    InventoryItem item;
    item.id = kProductId;
    item.tenant_id = fresh->currentTenantId();
    item.name = QStringLiteral("Soda 500ml");
    item.unit_price = 60;
    item.stock_qty = kStartStock;
    QVERIFY(fresh->saveInventoryItem(item, false));
    for (int i = 0; i < 3; ++i) {
        QString number, error;
        QVERIFY2(postOne(*fresh, product(*fresh), &number, &error), qPrintable(error));
        committed->append(number);
    }
    QVERIFY(fresh->createRecoverySnapshot());
}

// What must hold after every fault, read through a connection of its own.
void checkShop(const QString &folder, const QStringList &committed)
{
    QCOMPARE(corruptCopies(folder), QStringList());
    QCOMPARE(QDir(QDir(folder).filePath(QStringLiteral("snapshots")))
                 .entryList({QStringLiteral("*.rejected.*")}, QDir::Files),
             QStringList());
    SqliteProbe probe(QDir(folder).filePath(QStringLiteral("solvanta_vault.db")));
    QVERIFY(probe.isOpen());
    QCOMPARE(probe.value(QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
    const QStringList stored = probe.column(QStringLiteral("SELECT doc_number FROM documents;"));
    const QSet<QString> storedSet(stored.begin(), stored.end());
    QCOMPARE(storedSet.size(), stored.size());
    for (const QString &number : committed)
        QVERIFY2(storedSet.contains(number),
                 qPrintable(number + QStringLiteral(" was committed and is lost")));
    const double stock =
        probe.value(QStringLiteral("SELECT stock_qty FROM inventory_items WHERE id = ?;"), {kProductId})
            .toDouble();
    QCOMPARE(stock, kStartStock - double(stored.size()));
}

bool isCleanFailure(const QString &error)
{
    for (const char *start : {"The vault is in use by another program", "The disk is full",
                              "The disk reported an error", "The vault folder is read-only",
                              "The vault files cannot be opened", "Unable to open SQLite vault database"})
        if (error.startsWith(QLatin1String(start))) return true;
    return false;
}

// The fault the current row asks for: which call fails, and with what result.
FaultVfs::Call rowCall()
{
    QFETCH(int, call);
    return FaultVfs::Call(call);
}

int rowResult()
{
    QFETCH(int, result);
    return result;
}

// What every fault loop starts from: the row's fault, the counting VFS and,
// on the scratch folder, the open shop with the sales it has committed.
struct FaultShop {
    FaultShop() { prepareShop(fresh, &committed); }
    FaultVfs &vfs = FaultVfs::install();
    FreshVault<VaultDatabase> fresh{scratchParent()};
    QStringList committed;
    const FaultVfs::Call call = rowCall();
    const int result = rowResult();
};

void addFaultRows()
{
    QTest::addColumn<int>("call");
    QTest::addColumn<int>("result");
    QTest::addRow("read fails (I/O error)") << int(FaultVfs::Read) << SQLITE_IOERR_READ;
    QTest::addRow("write fails (I/O error)") << int(FaultVfs::Write) << SQLITE_IOERR_WRITE;
    QTest::addRow("write fails (disk full)") << int(FaultVfs::Write) << SQLITE_FULL;
    QTest::addRow("sync fails (I/O error)") << int(FaultVfs::Sync) << SQLITE_IOERR_FSYNC;
    QTest::addRow("lock refused (busy)") << int(FaultVfs::Lock) << SQLITE_BUSY;
    QTest::addRow("lock fails (I/O error)") << int(FaultVfs::Lock) << SQLITE_IOERR_LOCK;
}

} // namespace

class TestVaultFaults : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { FaultVfs::install(); }
    void faultsWhileOpening_data() { addFaultRows(); }
    void faultsWhileOpening();
    void faultsWhileOpeningAfterACrash_data();
    void faultsWhileOpeningAfterACrash();
    void faultsWhilePostingASale_data() { addFaultRows(); }
    void faultsWhilePostingASale();
    void faultsWhileTakingASnapshot_data() { addFaultRows(); }
    void faultsWhileTakingASnapshot();
};

void TestVaultFaults::faultsWhileOpening()
{
    FaultShop shop;
    auto &[vfs, fresh, committed, call, result] = shop;
    fresh->close();

    vfs.count();
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    const int calls = vfs.calls(call);
    fresh->close();
    const ino_t database = databaseInode(fresh);
    const QStringList slotsAtStart = slotState(fresh.folder());

    int survived = 0;
    for (int n = 1; n <= calls; ++n) {
        // The same vault object opens again, as after a restore, so the key
        // file is not unwrapped anew each time.
        vfs.arm(call, n, result);
        const QString error = fresh.open();
        vfs.disarm();
        if (error.isEmpty()) {
            QVERIFY(fresh->isOpen());
            fresh->close();
        } else {
            QVERIFY2(isCleanFailure(error), qPrintable(QStringLiteral("fault %1: %2").arg(n).arg(error)));
            QVERIFY(!fresh->isOpen());
        }
        const QString at = faultAt(n, error);
        QVERIFY2(!fresh->takeRecoveryReport().recovered, qPrintable(at));
        QVERIFY2(databaseInode(fresh) == database, qPrintable(at));
        QVERIFY2(slotState(fresh.folder()) == slotsAtStart, qPrintable(at));
        checkShop(fresh.folder(), committed);
        if (QTest::currentTestFailed()) return;
        ++survived;
    }
    qInfo("%d of %d faults survived while opening", survived, calls);
    fresh.recreate();
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
}

void TestVaultFaults::faultsWhileOpeningAfterACrash_data()
{
    // An open after a crash has writing to do: it folds the log of the dead
    // till into the file and takes a new snapshot (reads and locks are the
    // same as those of any open).
    QTest::addColumn<int>("call");
    QTest::addColumn<int>("result");
    QTest::addRow("write fails (I/O error)") << int(FaultVfs::Write) << SQLITE_IOERR_WRITE;
    QTest::addRow("write fails (disk full)") << int(FaultVfs::Write) << SQLITE_FULL;
    QTest::addRow("sync fails (I/O error)") << int(FaultVfs::Sync) << SQLITE_IOERR_FSYNC;
}

void TestVaultFaults::faultsWhileOpeningAfterACrash()
{
    FaultShop shop;
    auto &[vfs, fresh, committed, call, result] = shop;
    fresh->close();

    // A till that dies right after a sale leaves it in the log only.
    int pipeFds[2];
    QCOMPARE(::pipe(pipeFds), 0);
    const pid_t till = ::fork();
    QVERIFY(till >= 0);
    if (till == 0) {
        ::close(pipeFds[0]);
        VaultDatabase vault;
        QString number, error;
        if (!vault.open(fresh.folder()) || !postOne(vault, product(vault), &number, &error)) ::_exit(2);
        const QByteArray bytes = number.toUtf8();
        if (::write(pipeFds[1], bytes.constData(), size_t(bytes.size())) != bytes.size()) ::_exit(3);
        ::_exit(0); // no close: the log is not folded into the file
    }
    ::close(pipeFds[1]);
    char buffer[64] = {};
    const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer - 1);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(till, &status, 0);
    QVERIFY(got > 0);
    committed << QString::fromUtf8(buffer, int(got));
    QVERIFY(QFileInfo(fresh.path(QStringLiteral("solvanta_vault.db-wal"))).size() > 0);

    // The folder as the crash left it, put back before every attempt.
    QTemporaryDir keep(QDir(scratchParent()).filePath(QStringLiteral("solvanta-keep-XXXXXX")));
    const auto copyFolder = [](const QString &from, const QString &to) {
        QDir(to).removeRecursively();
        QDir().mkpath(to + QStringLiteral("/snapshots"));
        for (const QString &name : QDir(from).entryList(QDir::Files))
            QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name));
        for (const QString &name : QDir(from + QStringLiteral("/snapshots")).entryList(QDir::Files))
            QFile::copy(from + QStringLiteral("/snapshots/") + name,
                        to + QStringLiteral("/snapshots/") + name);
    };
    copyFolder(fresh.folder(), keep.path());
    vfs.count();
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    const int calls = vfs.calls(call);
    fresh->close();

    int survived = 0;
    for (int n = 1; n <= calls; ++n) {
        copyFolder(keep.path(), fresh.folder());
        const ino_t database = databaseInode(fresh);
        const QStringList before{slotInode(fresh.folder(), 1), slotInode(fresh.folder(), 2)};
        const QStringList slotsBefore = slotState(fresh.folder());
        vfs.arm(call, n, result);
        const QString error = fresh.open();
        vfs.disarm();
        const QString at = faultAt(n, error);
        if (error.isEmpty()) {
            fresh->close();
        } else {
            QVERIFY2(isCleanFailure(error), qPrintable(at));
        }
        QVERIFY2(!fresh->takeRecoveryReport().recovered, qPrintable(at));
        QVERIFY2(databaseInode(fresh) == database, qPrintable(at));
        // A new snapshot pushes the others down only once it has verified.
        if (slotInode(fresh.folder(), 1) != before.at(0)) {
            QVERIFY2(slotInode(fresh.folder(), 2) == before.at(0) &&
                         slotInode(fresh.folder(), 3) == before.at(1),
                     qPrintable(at));
        } else {
            QVERIFY2(slotState(fresh.folder()) == slotsBefore, qPrintable(at));
        }
        checkShop(fresh.folder(), committed);
        if (QTest::currentTestFailed()) return;
        ++survived;
    }
    qInfo("%d of %d faults survived while opening after a crash", survived, calls);
}

void TestVaultFaults::faultsWhilePostingASale()
{
    FaultShop shop;
    auto &[vfs, fresh, committed, call, result] = shop;

    QString number, error;
    const InventoryItem item = product(*fresh);
    vfs.count();
    QVERIFY2(postOne(*fresh, item, &number, &error), qPrintable(error));
    const int calls = vfs.calls(call);
    committed << number;
    const ino_t database = databaseInode(fresh);

    int survived = 0;
    for (int n = 1; n <= calls; ++n) {
        vfs.arm(call, n, result);
        error.clear();
        const bool posted = postOne(*fresh, item, &number, &error);
        vfs.disarm();
        if (posted)
            committed << number;
        else
            QVERIFY2(!error.isEmpty(),
                     qPrintable(QStringLiteral("fault %1 failed the sale without a message").arg(n)));
        // The till goes on working once the fault has passed.
        QVERIFY2(postOne(*fresh, item, &number, &error),
                 qPrintable(QStringLiteral("after fault %1: %2").arg(n).arg(error)));
        committed << number;
        QCOMPARE(databaseInode(fresh), database);
        checkShop(fresh.folder(), committed);
        if (QTest::currentTestFailed()) return;
        ++survived;
    }
    qInfo("%d of %d faults survived while posting a sale", survived, calls);
    fresh.recreate();
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    QVERIFY(!fresh->takeRecoveryReport().recovered);
    fresh->close();
    checkShop(fresh.folder(), committed);
}

void TestVaultFaults::faultsWhileTakingASnapshot()
{
    FaultShop shop;
    auto &[vfs, fresh, committed, call, result] = shop;

    QVERIFY(fresh->writeSecureValue(QStringLiteral("marker"), QStringLiteral("0")));
    vfs.count();
    QVERIFY(fresh->createRecoverySnapshot());
    const int calls = vfs.calls(call);
    const ino_t database = databaseInode(fresh);

    int survived = 0;
    for (int n = 1; n <= calls; ++n) {
        QVERIFY(fresh->writeSecureValue(QStringLiteral("marker"), QString::number(n)));
        const QStringList before{slotInode(fresh.folder(), 1), slotInode(fresh.folder(), 2)};
        const QStringList slotsBefore = slotState(fresh.folder());
        vfs.arm(call, n, result);
        const bool taken = fresh->createRecoverySnapshot();
        vfs.disarm();
        const QString newest = fresh.path(QStringLiteral("snapshots/vault_snapshot_1.db"));
        if (taken) {
            // A new snapshot only ever pushes verified ones down.
            QCOMPARE(QString::fromLatin1(solvanta::test::readAll(newest + QStringLiteral(".sha256"))),
                     hexDigest(newest));
            SqliteProbe copy(newest);
            QCOMPARE(copy.value(QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
            QCOMPARE(copy.value(QStringLiteral("SELECT COUNT(*) FROM secure_kv WHERE k = 'marker';")),
                     QStringLiteral("1"));
            QCOMPARE(slotInode(fresh.folder(), 2), before.at(0));
            QCOMPARE(slotInode(fresh.folder(), 3), before.at(1));
        } else {
            QCOMPARE(slotState(fresh.folder()), slotsBefore);
        }
        QVERIFY(!QFileInfo::exists(newest + QStringLiteral(".tmp")));
        QCOMPARE(databaseInode(fresh), database);
        checkShop(fresh.folder(), committed);
        if (QTest::currentTestFailed()) return;
        ++survived;
    }
    qInfo("%d of %d faults survived while taking a snapshot", survived, calls);
}

QTEST_GUILESS_MAIN(TestVaultFaults)
#include "tst_vaultfaults.moc"
