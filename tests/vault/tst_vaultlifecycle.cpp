// Opening a vault folder, its snapshots, recovery from a damaged file, and the
// key file's failures: each must leave what was on disk intact.
#include "FreshVault.h"
#include "SqliteProbe.h"
#include "VaultFileKit.h"

#include "vault/VaultCore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::SqliteProbe;

namespace {

using solvanta::test::corruptCopies;
using solvanta::test::damageDatabase;
using solvanta::test::hexDigest;
using solvanta::test::readAll;
using solvanta::test::writeAll;

// Slot 1 is the newest copy and slot 3 the oldest. This builds a path and doesn't look at the
// disk, so tests also use it to check that a slot is still empty.
QString snapshot(const FreshVault<VaultCore> &fresh, int slot)
{
    return fresh.path(QStringLiteral("snapshots/vault_snapshot_%1.db").arg(slot));
}

// Enough rows that the file has pages behind the header to damage.
bool writeFiller(VaultCore &vault)
{
    // 40 values of 200 characters make 8,000 characters of plain text. The loop stops at the first
    // refused write, so a true result means the whole filler is in.
    for (int i = 0; i < 40; ++i)
        if (!vault.writeSecureValue(QStringLiteral("filler_%1").arg(i), QString(200, QLatin1Char('x'))))
            return false;
    return true;
}

// Two snapshots: the newer (slot 1) holds marker "newest", the older (slot 2) "older".
bool snapshotOlderThenNewest(VaultCore &vault)
{
    // The order matters: each new copy pushes the earlier ones down a slot. After a first open,
    // slot 1 holds that open's own copy; "older" moves it to slot 2, and "newest" moves it to slot
    // 3 and "older" to slot 2. The && chain stops at the first step that fails.
    return vault.writeSecureValue(QStringLiteral("marker"), QStringLiteral("older")) &&
           vault.createRecoverySnapshot() &&
           vault.writeSecureValue(QStringLiteral("marker"), QStringLiteral("newest")) &&
           vault.createRecoverySnapshot();
}

} // namespace

// The vault with its connection in reach, to read the settings it runs with.
class ConnectionVault : public VaultCore {
public:
    QString pragma(const char *name)
    {
        QMutexLocker lock(&mutex());
        SqlStatement q(connection(), QStringLiteral("PRAGMA %1;").arg(QLatin1String(name)));
        return q.next() ? q.text(0) : QStringLiteral("<none>");
    }
    bool exec(const char *sql)
    {
        QMutexLocker lock(&mutex());
        return execSql(connection(), sql);
    }
    // The schema ensured again, as every open of the vault ensures it, while
    // another connection holds the file's write lock: the number of times
    // the vault then waited for the lock to write (each wait given up at
    // once), and whether the schema was ensured.
    int writesTriedEnsuringSchema(bool *ensured)
    {
        // If the second connection can't take the lock, the result is -1 and *ensured is left as
        // it was. The caller starts it at false, so its check of the flag fails and the -1 is not
        // mistaken for "no waits".
        SqliteProbe other(databasePath());
        // BEGIN IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for its
        // first write. In WAL mode the vault can still read meanwhile, so whatever it waits for is
        // a write.
        if (!other.isOpen() || !other.exec(QStringLiteral("BEGIN IMMEDIATE;"))) return -1;
        QMutexLocker lock(&mutex());
        const QString timeout = pragma("busy_timeout");
        int waits = 0;
        // A connection has one busy handler, so this one takes the place of the time-out. SQLite
        // calls it when a lock is taken by someone else; returning 0 tells it to stop trying, so
        // each refused attempt adds one to the count and costs no time.
        sqlite3_busy_handler(
            connection(),
            [](void *count, int) {
                ++*static_cast<int *>(count);
                return 0;
            },
            &waits);
        *ensured = ensureSchema();
        // Setting the time-out again also removes the counting handler. That has to happen before
        // the return, since the handler holds the address of the local variable waits.
        execSql(connection(), QStringLiteral("PRAGMA busy_timeout = %1;").arg(timeout).toUtf8().constData());
        // The other connection wrote nothing; the rollback just gives the write lock back, so the
        // next write by the vault can go through.
        other.exec(QStringLiteral("ROLLBACK;"));
        return waits;
    }
};

// Qt Test runs the private slots in the order declared here, and a slot ending in _data supplies
// the rows for the slot of the same name without the ending. The class has no fields: each test
// builds its own vault in its own folder, so a test can be run alone or moved.
class TestVaultLifecycle : public QObject {
    Q_OBJECT

private slots:
    void firstOpenCreatesFolderKeyDatabaseAndSnapshot();
    void schemaHasEveryTableAndIndex();
    void olderFileGainsMissingColumns();
    void openingTwiceChangesNothing();
    void reopeningWritesOnlyWhatIsOwed_data();
    void reopeningWritesOnlyWhatIsOwed();
    void snapshotsRotateThroughThreeSlots();
    void fourOpensLeaveThreeSlots();
    void unchangedVaultKeepsItsNewestSnapshot_data();
    void unchangedVaultKeepsItsNewestSnapshot();
    void failedSnapshotKeepsEverySlot();
    void damagedDatabaseIsKeptAndNewestVerifiedSnapshotRestored_data();
    void damagedDatabaseIsKeptAndNewestVerifiedSnapshotRestored();
    void damagedDatabaseThatCannotBeSetAsideIsLeftInPlace();
    void sideFileDecidesWhichSnapshotIsTrusted_data();
    void sideFileDecidesWhichSnapshotIsTrusted();
    void snapshotThatFailsItsCheckIsSkippedAndKept();
    void noVerifiedSnapshotEndsWithEmptyVault();
    void recoveryIsReportedOnceAndAudited();
    void recoveredConnectionHasTheSameSettings_data();
    void recoveredConnectionHasTheSameSettings();
    void missingKeyBesideEncryptedDataRefusesToOpen();
    void missingKeyBesideEmptyDatabaseMakesNewKey();
    void damagedKeyFileRefusesToOpen_data();
    void damagedKeyFileRefusesToOpen();
    void dataFolderThatCannotBeCreated();
    void keyFileThatCannotBeWritten();
    void healthReportOpenAndClosed();
    void committedWritesSurviveKilledWriter();
};

// Walks through what a single open must leave behind: the folder, a private key file, the
// database, and one snapshot with its digest beside it.
void TestVaultLifecycle::firstOpenCreatesFolderKeyDatabaseAndSnapshot()
{
    FreshVault<VaultCore> fresh;
    // The folder must not exist yet, or the checks below would not show that the open made it.
    QVERIFY(!QFileInfo::exists(fresh.folder()));
    // FreshVault's open() hands back the error text, so an empty string means the vault opened.
    // The other tests read it the same way.
    QCOMPARE(fresh.open(), QString());
    QVERIFY(fresh->isOpen());

    QVERIFY(QFileInfo(fresh.path(QStringLiteral("snapshots"))).isDir());
    const QString keyPath = fresh.path(QStringLiteral("vault.key"));
    const QByteArray key = readAll(keyPath);
    // The six letters of the magic, SDVK01, are followed by 76 more bytes. The damaged-key test
    // builds its foreign key to the same size.
    QCOMPARE(key.size(), 82);
    QVERIFY(key.startsWith("SDVK01"));
    // st_mode also carries the file type, so it is masked down to the permission bits: a regular
    // file with mode 0100600 gives 0600, readable and writable by its owner alone.
    struct stat st {};
    QCOMPARE(::stat(keyPath.toLocal8Bit().constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0600));
    // The key is written under a temporary name first; a .tmp file still there would mean the last
    // step of that write was not finished.
    QVERIFY(!QFileInfo::exists(keyPath + QStringLiteral(".tmp")));

    QCOMPARE(fresh->databasePath(), fresh.path(QStringLiteral("solvanta_vault.db")));
    QVERIFY(QFileInfo::exists(fresh->databasePath()));

    const QString slot1 = snapshot(fresh, 1);
    QVERIFY(QFileInfo::exists(slot1));
    // The side file is the bare SHA-256 of the copy in hex: 32 bytes as 64 characters, with no
    // file name or line end after them.
    const QByteArray side = readAll(slot1 + QStringLiteral(".sha256"));
    QCOMPARE(side.size(), 64);
    QCOMPARE(QString::fromLatin1(side), hexDigest(slot1));
    // One open makes one copy. A second slot in use here would mean the open took two.
    QVERIFY(!QFileInfo::exists(snapshot(fresh, 2)));
}

void TestVaultLifecycle::schemaHasEveryTableAndIndex()
{
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.open(), QString());
    // A separate connection reads the file, so the counts come from the schema as stored and not
    // from what the vault says about itself.
    SqliteProbe probe(fresh->databasePath());
    // SQLite's own sqlite_ tables are left out, so the number changes when the schema gains or
    // loses a table, and has to be updated along with it.
    QCOMPARE(probe.count(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' "
                                        "AND name NOT LIKE 'sqlite_%';")),
             37); // with the journal of stock moves and the businesses that keep it, the index of the documents' payment references, their running totals (all and taxed), their takings per quarter of an hour, the bill payments, the LAN operation ids (terminals' and phones'), the marks of the numbers issued, the clock of the rows' change stamps, the vault's own name and what a restore agreed with other vaults
    // These are looked up by name, and the name is printed when one is missing. An index that is
    // not in the list does not fail the test, so a new one has to be added here to be covered.
    const QStringList indexes{
        "idx_cat_tenant",          "idx_items_tenant",     "idx_items_barcode",   "idx_serials_item",
        "idx_serials_lookup",      "idx_docs_tenant_date", "idx_cust_tenant",     "idx_sec_audit_tenant",
        "idx_staff_tenant",        "idx_roles_tenant",     "idx_outbox_pending",  "idx_z_reports_tenant",
        "idx_campaigns_tenant",    "idx_feedback_tenant",  "idx_coa_tenant",      "idx_vendors_tenant",
        "idx_exp_tenant_date",     "idx_jrn_tenant_date",  "idx_doc_refs_lookup", "idx_docs_tenant_type_date",
        "idx_docs_tenant_customer", "idx_bill_payments_bill", "idx_lan_op_seen",
        "idx_lan_phone_op_seen",   "idx_stock_moves_counter", "idx_stock_moves_item"};
    for (const QString &index : indexes)
        QVERIFY2(probe.count(
                     QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ?;"),
                     {index}) == 1,
                 qPrintable(index));
    // Each with its change stamp.
    QCOMPARE(probe.count(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('staff_members');")), 26);
    QCOMPARE(probe.count(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('inventory_items');")), 27);
    // WAL mode is stored in the database file itself, which is why a connection that never set it
    // sees it here.
    QCOMPARE(probe.value(QStringLiteral("PRAGMA journal_mode;")), QStringLiteral("wal"));
}

// Builds an old database by hand, lets the vault open it, and checks that the rows already there
// got usable defaults in the columns that were added.
void TestVaultLifecycle::olderFileGainsMissingColumns()
{
    FreshVault<VaultCore> fresh;
    // The database goes in before the vault has ever opened, so the folder has to be made here.
    QVERIFY(QDir().mkpath(fresh.folder()));
    // A file from a build that had neither the customer credit columns nor product variants.
    sqlite3 *db = nullptr;
    // Plain SQLite creates this file, so no vault.key lies beside it and name_enc holds readable
    // text. The open must accept that and not report a missing key.
    QCOMPARE(sqlite3_open(fresh.path(QStringLiteral("solvanta_vault.db")).toUtf8().constData(), &db),
             SQLITE_OK);
    // The rows go in before the upgrade on purpose: columns added to an empty table would show
    // nothing about the values that existing rows receive.
    QCOMPARE(
        sqlite3_exec(db,
                     "CREATE TABLE customers (id TEXT PRIMARY KEY NOT NULL, tenant_id TEXT NOT NULL, "
                     "name_enc TEXT NOT NULL, phone_enc TEXT, email_enc TEXT, tax_id_enc TEXT, "
                     "bank_account_enc TEXT, vehicle_no TEXT, lpo_no TEXT);"
                     "INSERT INTO customers(id, tenant_id, name_enc) VALUES('c1', 't1', 'Wanjiku');"
                     "CREATE TABLE inventory_items (id TEXT PRIMARY KEY NOT NULL, tenant_id TEXT NOT NULL, "
                     "category_id TEXT, sku TEXT, barcode TEXT, name TEXT NOT NULL, "
                     "unit TEXT NOT NULL DEFAULT 'pcs', stock_qty REAL NOT NULL DEFAULT 0, "
                     "low_stock_threshold REAL NOT NULL DEFAULT 10, unit_price REAL NOT NULL DEFAULT 0, "
                     "cost_price REAL NOT NULL DEFAULT 0, currency TEXT NOT NULL DEFAULT 'KES', "
                     "tax_rate REAL NOT NULL DEFAULT 16, is_taxable INTEGER NOT NULL DEFAULT 1, "
                     "track_inventory INTEGER NOT NULL DEFAULT 1, is_active INTEGER NOT NULL DEFAULT 1, "
                     "updated_at TEXT NOT NULL);"
                     "INSERT INTO inventory_items(id, tenant_id, name, updated_at) "
                     "VALUES('i1', 't1', 'Sugar 1kg', '2025-01-01');",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    // Closed before the vault opens, so that the upgrade doesn't meet a second connection on the
    // file.
    sqlite3_close(db);

    QCOMPARE(fresh.open(), QString());
    SqliteProbe probe(fresh->databasePath());
    // Joining with || checks types and nulls in one go: a REAL zero prints as 0.0 and an INTEGER
    // zero as 0, and a single NULL would turn the whole result into NULL.
    QCOMPARE(probe.value(QStringLiteral("SELECT credit_limit || '/' || loyalty_points || '/' || opening_debt "
                                        "FROM customers WHERE id = 'c1';")),
             QStringLiteral("0.0/0/0.0"));
    // Two empty JSON lists joined give [][]; a NULL in either column would give NULL.
    QCOMPARE(
        probe.value(QStringLiteral("SELECT variants_json || bom_json FROM inventory_items WHERE id = 'i1';")),
        QStringLiteral("[][]"));
}

// Calls open() again on a vault that is already open on the same folder. It must succeed and have
// no effect, with no second snapshot.
void TestVaultLifecycle::openingTwiceChangesNothing()
{
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.open(), QString());
    const QString digest = hexDigest(snapshot(fresh, 1));
    // Filled in beforehand so the test can tell that a successful open leaves the caller's error
    // text alone and doesn't clear it.
    QString error = QStringLiteral("untouched");
    QVERIFY(fresh->open(fresh.folder(), &error));
    QCOMPARE(error, QStringLiteral("untouched"));
    // Had the second open taken a copy, the first one would have moved to slot 2.
    QVERIFY(!QFileInfo::exists(snapshot(fresh, 2)));
    QCOMPARE(hexDigest(snapshot(fresh, 1)), digest);
}

void TestVaultLifecycle::reopeningWritesOnlyWhatIsOwed_data()
{
    // "before" is SQL run after the first open, empty for none; "writes" says whether ensuring the
    // schema must then try to write.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("writes");
    QTest::newRow("nothing owed") << QByteArray() << false;
    // The row has a sequence number, 4, so it already sits in the right table. It shows that
    // merely having rows there does not cause a write.
    QTest::newRow("terminals' ids")
        << QByteArray("INSERT INTO lan_operation_ids(tenant_id, op_id, seq, seen_at) "
                      "VALUES('local-default-tenant', 'till-op', 4, '2026-12-01T08:00:00Z');")
        << false;
    // An earlier build filed a phone's id (no sequence number) among the terminals'.
    QTest::newRow("a phone's id to move")
        << QByteArray("INSERT INTO lan_operation_ids(tenant_id, op_id, seq, seen_at) "
                      "VALUES('local-default-tenant', 'phone-op', 0, '2026-12-01T08:00:00Z');")
        << true;
}

void TestVaultLifecycle::reopeningWritesOnlyWhatIsOwed()
{
    // An open that has nothing to bring up to date writes nothing: a write
    // at the open would wait for the check of the file, which runs beside
    // the start, and hold the start back for as long as the check reads.
    QFETCH(QByteArray, before);
    QFETCH(bool, writes);
    // ConnectionVault is needed here to plant the row and to count the waits on the vault's own
    // connection.
    FreshVault<ConnectionVault> fresh;
    QCOMPARE(fresh.open(), QString());
    if (!before.isEmpty()) QVERIFY(fresh->exec(before.constData()));
    bool ensured = false;
    const int tried = fresh->writesTriedEnsuringSchema(&ensured);
    // This holds for the phone row too: there the write was refused, yet ensuring the schema still
    // counts as done, so a busy file doesn't stop the vault from opening.
    QVERIFY(ensured);
    // Whether it tried is what counts; the number of attempts is left open.
    QCOMPARE(tried > 0, writes);
    // What was owed is written once the file is free.
    QVERIFY(fresh->ensureSchema());
    QVERIFY(fresh->pragma("busy_timeout").toInt() > 0); // the vault's own wait for the lock is back
    bool again = false;
    // With the lock held once more, no row may owe a write now: the phone's id was moved by the
    // call above, and moving it is not repeated.
    QCOMPARE(fresh->writesTriedEnsuringSchema(&again), 0);
    QVERIFY(again);
}

// Takes three more snapshots after the one made by the open, four in all for three slots, and
// follows each by its digest.
void TestVaultLifecycle::snapshotsRotateThroughThreeSlots()
{
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.open(), QString());
    // Index 0 is the open's own copy; indexes 1 to 3 are added by the loop.
    QStringList digests{hexDigest(snapshot(fresh, 1))};
    for (int i = 1; i <= 3; ++i) {
        QVERIFY(fresh->writeSecureValue(QStringLiteral("marker"), QString::number(i)));
        QString path;
        QVERIFY(fresh->createRecoverySnapshot(&path));
        // The path handed back is slot 1 each time: the new copy goes on top and the older ones
        // move down.
        QCOMPARE(path, snapshot(fresh, 1));
        digests << hexDigest(path);
    }
    // Four different digests are needed for the slot checks below to mean something; with equal
    // copies they would pass in whatever order the slots were.
    QCOMPARE(QSet<QString>(digests.begin(), digests.end()).size(), 4);
    // Slots 1, 2 and 3 hold digests 3, 2 and 1. Digest 0, the oldest, has dropped out.
    QCOMPARE(hexDigest(snapshot(fresh, 1)), digests.at(3));
    QCOMPARE(hexDigest(snapshot(fresh, 2)), digests.at(2));
    QCOMPARE(hexDigest(snapshot(fresh, 3)), digests.at(1));
    // The side files must move together with their copies. One left behind would no longer match,
    // and recovery would pass over a good snapshot.
    for (int slot = 1; slot <= 3; ++slot)
        QCOMPARE(QString::fromLatin1(readAll(snapshot(fresh, slot) + QStringLiteral(".sha256"))),
                 hexDigest(snapshot(fresh, slot)));
}

void TestVaultLifecycle::fourOpensLeaveThreeSlots()
{
    FreshVault<VaultCore> fresh;
    // The first open makes one copy and the four closes one each, five in all. The later opens
    // find the newest copy up to date and add none.
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(fresh.open(), QString());
        // Each session changes the vault, so each close takes a snapshot (the
        // newest keeps the stamp of the file it copied).
        QVERIFY(fresh->writeSecureValue(QStringLiteral("marker"), QString::number(i)));
        fresh->close();
    }
    // The whole folder is compared, so a leftover temporary file or a fourth slot fails as well.
    // The stamp belongs to the newest copy alone, which is why slots 2 and 3 have none.
    const QStringList files =
        QDir(fresh.path(QStringLiteral("snapshots"))).entryList(QDir::Files, QDir::Name);
    QCOMPARE(files, QStringList({"vault_snapshot_1.db", "vault_snapshot_1.db.sha256", "vault_snapshot_1.db.stamp",
                                 "vault_snapshot_2.db", "vault_snapshot_2.db.sha256", "vault_snapshot_3.db",
                                 "vault_snapshot_3.db.sha256"}));
}

void TestVaultLifecycle::unchangedVaultKeepsItsNewestSnapshot_data()
{
    QTest::addColumn<bool>("changeBeforeClose");
    QTest::addRow("nothing written") << false;
    QTest::addRow("a write right after the open") << true;
}

// Reopening a vault that did not change makes no new copy (the newest one
// already holds the content); a single write after the snapshot, however soon,
// makes the next open take one.
void TestVaultLifecycle::unchangedVaultKeepsItsNewestSnapshot()
{
    QFETCH(bool, changeBeforeClose);
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.open(), QString());
    // Time and digest are both noted: a fresh copy of unchanged content could have the same
    // digest, but its time would differ.
    const QString taken = fresh->healthReport().lastSnapshotAt;
    const QString digest = hexDigest(snapshot(fresh, 1));
    if (changeBeforeClose) QVERIFY(fresh->writeSecureValue(QStringLiteral("marker"), QStringLiteral("new")));
    fresh->close();

    fresh.recreate();
    QCOMPARE(fresh.open(), QString());
    // Slot 2 fills up just when a new copy pushed the first one down, so its presence tells
    // whether one was made between the write and this point.
    QCOMPARE(QFileInfo::exists(snapshot(fresh, 2)), changeBeforeClose);
    if (changeBeforeClose) {
        // Slot 2 holding the very first copy shows that exactly one was added. Had both the close
        // and the open made one, the first would be in slot 3.
        QCOMPARE(hexDigest(snapshot(fresh, 2)), digest);
        QVERIFY(hexDigest(snapshot(fresh, 1)) != digest);
    } else {
        QCOMPARE(hexDigest(snapshot(fresh, 1)), digest);
        QCOMPARE(fresh->healthReport().lastSnapshotAt, taken);
    }
    // An explicit snapshot is always a new copy.
    QVERIFY(fresh->createRecoverySnapshot());
    // Without a change there were one copy and now two; with a change there were two and now
    // three.
    QCOMPARE(QFileInfo::exists(snapshot(fresh, 3)), changeBeforeClose);
    QVERIFY(QFileInfo::exists(snapshot(fresh, 2)));
}

// A copy that cannot be made costs no slot: the older snapshots move down
// only once the new one has verified.
void TestVaultLifecycle::failedSnapshotKeepsEverySlot()
{
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.open(), QString());
    // After this write and the snapshot, slot 1 holds "two" and slot 2 the copy made by the open,
    // so there are two slots that a failed attempt could disturb.
    QVERIFY(fresh->writeSecureValue(QStringLiteral("marker"), QStringLiteral("two")));
    QVERIFY(fresh->createRecoverySnapshot());
    const QString newest = hexDigest(snapshot(fresh, 1));
    const QString older = hexDigest(snapshot(fresh, 2));
    // A folder squatting on the temporary copy's name makes the copy fail.
    QVERIFY(QDir().mkpath(snapshot(fresh, 1) + QStringLiteral(".tmp/blocker")));
    // The vault is changed first, so the refused copy would have held something new.
    QVERIFY(fresh->writeSecureValue(QStringLiteral("marker"), QStringLiteral("three")));
    QVERIFY(!fresh->createRecoverySnapshot());
    QCOMPARE(hexDigest(snapshot(fresh, 1)), newest);
    QCOMPARE(hexDigest(snapshot(fresh, 2)), older);
    // Slot 3 still empty shows the rotation did not start: moving the older copies down before the
    // failure would have filled it.
    QVERIFY(!QFileInfo::exists(snapshot(fresh, 3)));
    QCOMPARE(QString::fromLatin1(readAll(snapshot(fresh, 1) + QStringLiteral(".sha256"))), newest);
}

// Both rows go through damageDatabase(). With the header overwritten SQLite can't read the file as
// a database; with the pages scrambled the header still reads, and the damage comes to light
// further in.
void TestVaultLifecycle::damagedDatabaseIsKeptAndNewestVerifiedSnapshotRestored_data()
{
    QTest::addColumn<bool>("wholeHeader");
    QTest::addRow("header overwritten") << true;
    QTest::addRow("pages scrambled") << false;
}

void TestVaultLifecycle::damagedDatabaseIsKeptAndNewestVerifiedSnapshotRestored()
{
    QFETCH(bool, wholeHeader);
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.open(), QString());
    // The filler gives the "pages scrambled" row pages to damage; without it there might be little
    // behind the header.
    QVERIFY(writeFiller(*fresh));
    QVERIFY(fresh->writeSecureValue(QStringLiteral("receipt_footer"), QStringLiteral("Asante sana")));
    QVERIFY(fresh->createRecoverySnapshot());
    fresh->close();

    const QString db = fresh.path(QStringLiteral("solvanta_vault.db"));
    damageDatabase(db, wholeHeader);
    // Read after the damage, because these are the bytes the copy set aside must match.
    const QByteArray damaged = readAll(db);
    // Whatever sits in the WAL beside the damaged file belongs to it and is kept.
    const QByteArray walBytes("wal frames that may hold committed sales");
    const QByteArray shmBytes("shared-memory index");
    writeAll(db + QStringLiteral("-wal"), walBytes);
    writeAll(db + QStringLiteral("-shm"), shmBytes);

    fresh.recreate();
    QCOMPARE(fresh.open(), QString());
    // The footer was written before the snapshot, so reading it back shows the data came from
    // there and not from a new, empty vault.
    QCOMPARE(fresh->readSecureValue(QStringLiteral("receipt_footer")), QStringLiteral("Asante sana"));
    QVERIFY(fresh->checkIntegrity());

    const QStringList copies = corruptCopies(fresh.folder());
    // The database, its WAL and its shared-memory file are set aside together, under one common
    // base name.
    QCOMPARE(copies.size(), 3);
    const QString base = copies.first();
    QVERIFY(
        QRegularExpression(QStringLiteral("^solvanta_vault\\.db\\.corrupt\\.\\d+$")).match(base).hasMatch());
    QCOMPARE(copies, QStringList({base, base + "-shm", base + "-wal"}));
    QCOMPARE(readAll(fresh.path(base)), damaged);
    // With a readable header SQLite may open the WAL and work on it, so for the scrambled row it
    // is enough that the file was kept.
    if (wholeHeader) {
        // SQLite never got past the header, so the WAL is exactly as it was.
        QCOMPARE(readAll(fresh.path(base + "-wal")), walBytes);
    }
    // The restored vault holds what its snapshot holds: the open makes no new
    // copy; the close does, once the background check has passed.
    QVERIFY(!QFileInfo::exists(snapshot(fresh, 3)));
    // Slot 1 held the footer copy and slot 2 the first open's. The copy made by this close moves
    // them to 2 and 3, which is how slot 3 comes to exist.
    fresh->close();
    QVERIFY(QFileInfo::exists(snapshot(fresh, 3)));
}

void TestVaultLifecycle::damagedDatabaseThatCannotBeSetAsideIsLeftInPlace()
{
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.open(), QString());
    QVERIFY(writeFiller(*fresh));
    QVERIFY(fresh->createRecoverySnapshot());
    fresh->close();

    const QString db = fresh.path(QStringLiteral("solvanta_vault.db"));
    damageDatabase(db, true);
    const QByteArray damaged = readAll(db);
    // Folders standing where the damaged copy would go refuse both the rename
    // and the copy, whichever second the recovery runs in.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // The set-aside name ends in the second of the recovery, so 30 names are blocked, from now to
    // now + 29; the reopening below has to reach the recovery within that time. The blocker inside
    // keeps each folder from being empty, so it can't simply be removed.
    for (qint64 s = now; s < now + 30; ++s)
        QVERIFY(QDir().mkpath(db + QStringLiteral(".corrupt.%1/blocker").arg(s)));

    fresh.recreate();
    // A good snapshot is at hand, yet the open must fail: restoring it would overwrite the one
    // copy of the damaged file, which may still hold data that can be saved.
    QCOMPARE(fresh.open(),
             QStringLiteral("Vault recovery failed: the damaged database could not be kept aside."));
    QCOMPARE(readAll(db), damaged);
}

void TestVaultLifecycle::sideFileDecidesWhichSnapshotIsTrusted_data()
{
    // "0000" and "UPPER" are keywords for the test body, and an empty value means the side file is
    // deleted. Other bytes are added to the end of the real digest.
    QTest::addColumn<QByteArray>("newestSide");
    QTest::addColumn<QString>("expected");
    QTest::addRow("edited digest") << QByteArray("0000") << QStringLiteral("older");
    // The digest is compared by exact case: the same value in capitals is not accepted.
    QTest::addRow("upper-case digest") << QByteArray("UPPER") << QStringLiteral("older");
    QTest::addRow("missing side file") << QByteArray() << QStringLiteral("older");
    // A line end after the 64 characters is tolerated, as when the file was saved by an editor or
    // a command-line tool.
    QTest::addRow("trailing line end") << QByteArray("\n") << QStringLiteral("newest");
}

void TestVaultLifecycle::sideFileDecidesWhichSnapshotIsTrusted()
{
    QFETCH(QByteArray, newestSide);
    QFETCH(QString, expected);
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.open(), QString());
    QVERIFY(writeFiller(*fresh));
    QVERIFY(snapshotOlderThenNewest(*fresh));
    fresh->close();

    const QString side = snapshot(fresh, 1) + QStringLiteral(".sha256");
    const QByteArray digest = readAll(side);
    // Four characters are replaced and the other 60 kept, so the length stays at 64 and the
    // refusal comes from the value.
    if (newestSide == "0000")
        writeAll(side, "0000" + digest.mid(4));
    else if (newestSide == "UPPER")
        writeAll(side, digest.toUpper());
    else if (newestSide.isEmpty())
        QVERIFY(QFile::remove(side));
    else
        writeAll(side, digest + newestSide);

    // Damaging the main file forces a recovery; otherwise the open would not turn to the
    // snapshots.
    damageDatabase(fresh.path(QStringLiteral("solvanta_vault.db")), true);
    fresh.recreate();
    QCOMPARE(fresh.open(), QString());
    // "older" means slot 1 was passed over for slot 2; "newest" means slot 1 was accepted.
    QCOMPARE(fresh->readSecureValue(QStringLiteral("marker")), expected);
}

// A snapshot whose digest matches but whose pages are damaged (copied from a
// failing disk, say) is never restored: the next one is, and the damaged one
// is moved out of the rotation and kept.
void TestVaultLifecycle::snapshotThatFailsItsCheckIsSkippedAndKept()
{
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.open(), QString());
    QVERIFY(writeFiller(*fresh));
    QVERIFY(snapshotOlderThenNewest(*fresh));
    fresh->close();

    const QString newest = snapshot(fresh, 1);
    // The header is left alone, so the file still looks like a database and has to be checked in
    // depth to be found bad.
    damageDatabase(newest, false);
    const QByteArray damagedSnapshot = readAll(newest);
    // The digest is made anew from the damaged bytes, after the damage. The digest check then
    // passes, and it is left to the check of the content to refuse the copy.
    writeAll(newest + QStringLiteral(".sha256"), hexDigest(newest).toLatin1());
    damageDatabase(fresh.path(QStringLiteral("solvanta_vault.db")), true);

    fresh.recreate();
    QCOMPARE(fresh.open(), QString());
    QCOMPARE(fresh->readSecureValue(QStringLiteral("marker")), QStringLiteral("older"));
    const QStringList kept = QDir(fresh.path(QStringLiteral("snapshots")))
                                 .entryList({QStringLiteral("vault_snapshot_1.db.rejected.*")}, QDir::Files);
    QCOMPARE(kept.size(), 2); // the copy and its digest
    // QDir lists by name, so the copy comes first and its digest, with the longer name, second.
    const QString keptCopy = fresh.path(QStringLiteral("snapshots/") + kept.first());
    QCOMPARE(readAll(keptCopy), damagedSnapshot);
    const VaultRecoveryReport report = fresh->takeRecoveryReport();
    // The report gives the path the copy was moved to, where the user can find it, and not the
    // slot it came from.
    QCOMPARE(report.rejectedSnapshots, QStringList{keptCopy});
    QCOMPARE(report.restoredSnapshotPath, snapshot(fresh, 2));
}

void TestVaultLifecycle::noVerifiedSnapshotEndsWithEmptyVault()
{
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.open(), QString());
    QVERIFY(fresh->writeSecureValue(QStringLiteral("marker"), QStringLiteral("lost")));
    fresh->close();
    // Removed after the close, because the close itself takes a snapshot of the changed vault.
    QVERIFY(QDir(fresh.path(QStringLiteral("snapshots"))).removeRecursively());
    damageDatabase(fresh.path(QStringLiteral("solvanta_vault.db")), true);

    fresh.recreate();
    QCOMPARE(fresh.open(), QString());
    // The second argument is the value to return when the key is absent. Getting "none" back shows
    // that the vault opened empty and did not invent a value.
    QCOMPARE(fresh->readSecureValue(QStringLiteral("marker"), QStringLiteral("none")),
             QStringLiteral("none"));
    QVERIFY(fresh->checkIntegrity());
    // One file this time, where the earlier test found three: no WAL or shared-memory file was put
    // beside the database here.
    QCOMPARE(corruptCopies(fresh.folder()).size(), 1);
}

// The program shows what a recovery did once, on start; the audit chain keeps it.
void TestVaultLifecycle::recoveryIsReportedOnceAndAudited()
{
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.open(), QString());
    QVERIFY(writeFiller(*fresh));
    QVERIFY(fresh->createRecoverySnapshot());
    // An ordinary open has nothing to report, so the flag starts out false.
    QCOMPARE(fresh->takeRecoveryReport().recovered, false);
    fresh->close();
    const QString restoredFrom = snapshot(fresh, 1);
    // Read after the close and before the recovery, so it is the time of the very file that will
    // be restored. It is in UTC with milliseconds, the form the report uses.
    const QString takenAt = QFileInfo(restoredFrom).lastModified().toUTC().toString(Qt::ISODateWithMs);
    damageDatabase(fresh.path(QStringLiteral("solvanta_vault.db")), false);

    fresh.recreate();
    QCOMPARE(fresh.open(), QString());
    const VaultRecoveryReport report = fresh->takeRecoveryReport();
    QVERIFY(report.recovered);
    // Either wording is right: the scrambled pages may be met by an ordinary read while opening,
    // or not until the integrity check goes over the file.
    QVERIFY2(report.reason.startsWith(QLatin1String("the integrity check found damage")) ||
                 report.reason.startsWith(QLatin1String("SQLite found the file damaged")),
             qPrintable(report.reason));
    QCOMPARE(report.damagedCopyPath, fresh.path(corruptCopies(fresh.folder()).first()));
    QCOMPARE(report.restoredSnapshotPath, restoredFrom);
    QCOMPARE(report.snapshotTakenAt, takenAt);
    QVERIFY(report.summary().contains(report.damagedCopyPath));
    QVERIFY(report.summary().contains(restoredFrom));
    // Taking the report also clears it, so a second caller does not show the same recovery again.
    QVERIFY(!fresh->takeRecoveryReport().recovered);

    const auto events = fresh->listSecurityAuditEvents(fresh->currentTenantId(), 10);
    // The event is written into the restored vault, after the snapshot is back in place; written
    // earlier, it would have been lost with the damaged file.
    QCOMPARE(events.size(), std::size_t(1));
    QCOMPARE(events.front().event_type, QStringLiteral("vault_recovered"));
    QCOMPARE(events.front().severity, QStringLiteral("critical"));
    // The audit entry has the same text the user was shown, so the two can be matched later.
    QCOMPARE(events.front().summary, report.summary());
    QVERIFY(fresh->verifySecurityAuditChain(fresh->currentTenantId()));
}

void TestVaultLifecycle::recoveredConnectionHasTheSameSettings_data()
{
    QTest::addColumn<bool>("recovered");
    QTest::addRow("normal open") << false;
    QTest::addRow("open that recovered") << true;
}

// Busy time-out, journal, synchronisation, foreign keys, temporary storage,
// secure delete and auto-checkpoint are those of a normal open after a recovery too
// (no auto-checkpoint: the log is folded beside the till, vault/LogFolder.h).
void TestVaultLifecycle::recoveredConnectionHasTheSameSettings()
{
    // Apart from the journal mode these settings belong to the connection and not to the file. A
    // recovery ends with a new connection, which must be given them all over again.
    QFETCH(bool, recovered);
    FreshVault<ConnectionVault> fresh;
    QCOMPARE(fresh.open(), QString());
    fresh->close();
    if (recovered) damageDatabase(fresh.path(QStringLiteral("solvanta_vault.db")), true);
    fresh.recreate();
    QCOMPARE(fresh.open(), QString());
    // Makes sure the row took the path it is named for; without this the second row could pass on
    // a normal open.
    QCOMPARE(fresh->takeRecoveryReport().recovered, recovered);
    const QStringList expected{"5000", "wal", "2", "1", "2", "1", "0"};
    const char *pragmas[] = {"busy_timeout", "journal_mode",  "synchronous",       "foreign_keys",
                             "temp_store",   "secure_delete", "wal_autocheckpoint"};
    for (int i = 0; i < 7; ++i)
        QVERIFY2(
            fresh->pragma(pragmas[i]) == expected.at(i),
            qPrintable(QStringLiteral("%1 = %2").arg(QLatin1String(pragmas[i]), fresh->pragma(pragmas[i]))));
}

void TestVaultLifecycle::missingKeyBesideEncryptedDataRefusesToOpen()
{
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.open(), QString());
    // One encrypted value is enough to make the key irreplaceable. The next test leaves this step
    // out, and the open then makes a new key.
    QVERIFY(fresh->writeSecureValue(QStringLiteral("business_tax_pin"), QStringLiteral("P051234567X")));
    fresh->close();
    const QString db = fresh.path(QStringLiteral("solvanta_vault.db"));
    // Read after the close, so whatever the close still writes to the file is already in it.
    const QByteArray before = readAll(db);
    QVERIFY(QFile::remove(fresh.path(QStringLiteral("vault.key"))));

    fresh.recreate();
    QCOMPARE(fresh.open(),
             QStringLiteral("Vault key file is missing; the encrypted vault cannot be read without it."));
    QVERIFY(!fresh->isOpen());
    // No new key may appear. It couldn't read the old data, and it would hide the fact that the
    // right one is missing and could be put back.
    QVERIFY(!QFileInfo::exists(fresh.path(QStringLiteral("vault.key"))));
    QCOMPARE(readAll(db), before);
}

// Nothing encrypted was stored, so losing the key loses nothing and the vault may start again with
// another one.
void TestVaultLifecycle::missingKeyBesideEmptyDatabaseMakesNewKey()
{
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.open(), QString());
    fresh->close();
    const QByteArray oldKey = readAll(fresh.path(QStringLiteral("vault.key")));
    QVERIFY(QFile::remove(fresh.path(QStringLiteral("vault.key"))));

    fresh.recreate();
    QCOMPARE(fresh.open(), QString());
    const QByteArray newKey = readAll(fresh.path(QStringLiteral("vault.key")));
    QCOMPARE(newKey.size(), 82);
    // The new file has to differ from the old: the key was made afresh.
    QVERIFY(newKey != oldKey);
}

void TestVaultLifecycle::damagedKeyFileRefusesToOpen_data()
{
    // The first two rows are turned away by the header check, and the last two get past it and
    // fail when the sealed key is verified. Each must give its own message.
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("message");
    QTest::addRow("truncated to 81 bytes") << "truncate"
                                           << "Vault key file header is invalid or corrupted.";
    QTest::addRow("wrong magic") << "magic"
                                 << "Vault key file header is invalid or corrupted.";
    // At 83 bytes the file still passes the header check; the extra byte is caught by the
    // authentication tag.
    QTest::addRow("one byte too many") << "append"
                                       << "Vault key authentication tag verification failed.";
    QTest::addRow("from another machine") << "foreign"
                                          << "Vault key authentication tag verification failed.";
}

void TestVaultLifecycle::damagedKeyFileRefusesToOpen()
{
    QFETCH(QString, damage);
    QFETCH(QString, message);
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.open(), QString());
    QVERIFY(fresh->writeSecureValue(QStringLiteral("marker"), QStringLiteral("kept")));
    fresh->close();

    const QString keyPath = fresh.path(QStringLiteral("vault.key"));
    QByteArray key = readAll(keyPath);
    // chop(1) takes the 82 bytes to 81. Index 5 is the last character of the magic, so SDVK01
    // becomes SDVK02. The foreign key has 6 + 76 = 82 bytes and so passes for a whole file.
    if (damage == "truncate")
        key.chop(1);
    else if (damage == "magic")
        key[5] = '2';
    else if (damage == "append")
        key.append('\0');
    else
        key = "SDVK01" + QByteArray(76, '\x11'); // right shape, sealed under some other machine's key
    writeAll(keyPath, key);
    const QByteArray db = readAll(fresh.path(QStringLiteral("solvanta_vault.db")));

    fresh.recreate();
    QCOMPARE(fresh.open(), message);
    QVERIFY(!fresh->isOpen());
    // The bad key file stays byte for byte as found, so it can still be examined or replaced from
    // a backup.
    QCOMPARE(readAll(keyPath), key);
    QCOMPARE(readAll(fresh.path(QStringLiteral("solvanta_vault.db"))), db);
    // A key that fails must not be taken for a damaged database: nothing is set aside and no
    // snapshot is restored.
    QCOMPARE(corruptCopies(fresh.folder()).size(), 0);
}

void TestVaultLifecycle::dataFolderThatCannotBeCreated()
{
    QTemporaryDir dir;
    // A regular file stands where a parent folder is needed. No folder can be made beneath it,
    // whatever rights the test runs with.
    const QString blocker = dir.filePath(QStringLiteral("not-a-folder"));
    writeAll(blocker, "a file where the folder should go");
    const QString folder = blocker + QStringLiteral("/vault");
    VaultCore vault;
    QString error;
    QVERIFY(!vault.open(folder, &error));
    // The message ends with the full path asked for, so the user can see which folder was refused.
    QCOMPARE(error, QStringLiteral("Failed to create data directory: ") + folder);
    QVERIFY(!vault.isOpen());
    QCOMPARE(readAll(blocker), QByteArray("a file where the folder should go"));
}

void TestVaultLifecycle::keyFileThatCannotBeWritten()
{
    FreshVault<VaultCore> fresh;
    // A folder squatting on the temporary key file's name makes the write fail even for root.
    QVERIFY(QDir().mkpath(fresh.path(QStringLiteral("vault.key.tmp"))));
    // The open stops at the key. The two checks that follow show it left neither a key nor a
    // database, so the next try starts from a clean folder.
    QCOMPARE(fresh.open(), QStringLiteral("Unable to write vault key file."));
    QVERIFY(!QFileInfo::exists(fresh.path(QStringLiteral("vault.key"))));
    QVERIFY(!QFileInfo::exists(fresh.path(QStringLiteral("solvanta_vault.db"))));
}

void TestVaultLifecycle::healthReportOpenAndClosed()
{
    FreshVault<VaultCore> fresh;
    // Asking a vault that was never opened is allowed: the report comes back with integrity not
    // confirmed, and a snapshot is refused.
    VaultHealthReport closed = fresh->healthReport();
    QVERIFY(!closed.integrityOk);
    QVERIFY(!fresh->createRecoverySnapshot());

    QCOMPARE(fresh.open(), QString());
    const VaultHealthReport report = fresh->healthReport();
    QVERIFY(report.integrityOk);
    QCOMPARE(report.journalMode, QStringLiteral("wal"));
    QCOMPARE(report.cipherLabel, QStringLiteral("AES-256-GCM (OpenSSL EVP AEAD)"));
    // The one snapshot is the copy taken by the open itself.
    QCOMPARE(report.snapshotCount, 1);
    QVERIFY(report.databaseBytes > 0);
    QCOMPARE(report.databasePath, fresh.path(QStringLiteral("solvanta_vault.db")));
    // UTC with milliseconds and a closing Z, such as 2025-01-31T09:05:07.042Z.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"))
                .match(report.lastSnapshotAt)
                .hasMatch());
    QString detail;
    QVERIFY(fresh->checkIntegrity(&detail));
    // "ok" is the single line SQLite's integrity check returns for a sound file.
    QCOMPARE(detail, QStringLiteral("ok"));

    fresh->close();
    // After a close the answers are the same as before the first open: integrity is not confirmed
    // from the earlier result.
    QVERIFY(!fresh->healthReport().integrityOk);
    QVERIFY(!fresh->checkIntegrity());
}

// A child process writes sales and reports each one through a pipe; the parent kills it in the
// middle and checks that the reported ones are there.
void TestVaultLifecycle::committedWritesSurviveKilledWriter()
{
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.open(), QString());
    // Closed before the fork, because an SQLite connection must not be carried over into a child
    // process.
    fresh->close();

    int pipeFds[2];
    QCOMPARE(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    // The child must not use the QVERIFY macros: they return from the function on failure, and the
    // rest of the test run would then go on in two processes.
    if (child == 0) {
        // The writer: commits one sale marker after another until it is killed.
        ::close(pipeFds[0]);
        VaultCore writer;
        // _exit leaves at once, without running exit handlers or flushing output buffers inherited
        // from the test run. The codes 2, 3 and 4 tell apart a failed open, write and report.
        if (!writer.open(fresh.folder())) ::_exit(2);
        for (int i = 0;; ++i) {
            // The number is sent after the write has returned true, so a number seen by the parent
            // stands for a committed sale. In the opposite order the test could demand a sale that
            // was never stored.
            if (!writer.writeSecureValue(QStringLiteral("sale_%1").arg(i),
                                         QStringLiteral("receipt %1").arg(i)))
                ::_exit(3);
            // An int is far below the size up to which a pipe write stays in one piece, so the
            // parent reads whole numbers.
            if (::write(pipeFds[1], &i, sizeof i) != sizeof i) ::_exit(4);
        }
    }
    ::close(pipeFds[1]);
    // -1 means no sale was reported. The parent has closed its own writing end, so if the child
    // dies early read() returns 0 and the loop ends instead of hanging.
    int lastCommitted = -1;
    int value = 0;
    // Stops once number 60 has come in, that is after at least 61 sales. The child may be further
    // along by then; what it wrote beyond the last number read is not checked.
    while (lastCommitted < 60 && ::read(pipeFds[0], &value, sizeof value) == sizeof value)
        lastCommitted = value;
    ::kill(child, SIGKILL);
    // SIGKILL can't be caught, so the child gets no chance to close its vault. Waiting for it
    // makes sure that it is gone, and its file locks with it, before the vault is opened again.
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(pipeFds[0]);
    // Checked after the child has been reaped and the pipe closed, because a failure here returns
    // from the function at once.
    QVERIFY2(lastCommitted >= 60, "the writer stopped before it was killed");

    fresh.recreate();
    QCOMPARE(fresh.open(), QString());
    QVERIFY(fresh->checkIntegrity());
    // A killed writer leaves an unfinished log, which is not damage: SQLite reads it on the next
    // open, and a recovery from a snapshot would lose sales.
    QCOMPARE(corruptCopies(fresh.folder()).size(), 0);
    for (int i = 0; i <= lastCommitted; ++i)
        QCOMPARE(fresh->readSecureValue(QStringLiteral("sale_%1").arg(i)),
                 QStringLiteral("receipt %1").arg(i));
}

// No window is needed, so the test runs on a core application without a display. The .moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestVaultLifecycle)
#include "tst_vaultlifecycle.moc"
