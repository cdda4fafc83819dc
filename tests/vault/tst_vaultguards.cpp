// What keeps a healthy shop from being hidden, replaced or shared by accident:
// ordinary faults (a held lock, a read-only folder) fail the open and touch
// nothing; a missing database is asked about; a key from another vault is
// refused; one process at a time; private files from their first byte.
#include "FreshVault.h"
#include "SqliteProbe.h"
#include "VaultFileKit.h"

#include "vault/VaultCore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <csignal>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace solvanta;
using solvanta::test::corruptCopies;
using solvanta::test::FreshVault;
using solvanta::test::hexDigest;
using solvanta::test::readAll;
using solvanta::test::SqliteProbe;
using solvanta::test::WithoutOverrideRights;
using solvanta::test::writeAll;

namespace {

// Slot 1 is the newest snapshot; taking another moves the older ones to higher slots.
QString snapshot(const FreshVault<VaultCore> &fresh, int slot)
{
    return fresh.path(QStringLiteral("snapshots/vault_snapshot_%1.db").arg(slot));
}

// Gives the permission bits without the file type. A path that cannot be read gives 0, which
// matches none of the modes expected here, so a missing file fails a check as well.
mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777) : mode_t(0);
}

// Every file of a folder with its digest, to show that nothing was touched.
QMap<QString, QString> folderDigests(const QString &folder)
{
    // Names map to digests, so comparing two of these maps shows a file that was added, removed or
    // changed. Permissions are not part of it; tests that care about them use modeOf.
    QMap<QString, QString> out;
    const QDir dir(folder);
    // The lock file is left out because an attempt to open may create or rewrite it without
    // touching the shop's data.
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
        if (name != QLatin1String("solvanta_vault.lock")) out.insert(name, hexDigest(dir.filePath(name)));
    // A missing snapshots folder lists as empty, so this also works after a test has removed it.
    const QDir snaps(dir.filePath(QStringLiteral("snapshots")));
    for (const QString &name : snaps.entryList(QDir::Files, QDir::Name))
        out.insert(QStringLiteral("snapshots/") + name, hexDigest(snaps.filePath(name)));
    return out;
}

// A vault with some sealed settings and two snapshots, closed.
void prepareVault(FreshVault<VaultCore> &fresh)
{
    QCOMPARE(fresh.open(), QString());
    // This value is the marker the tests read back: finding it later shows that the same data was
    // opened, under the right key.
    QVERIFY(fresh->writeSecureValue(QStringLiteral("business_tax_pin"), QStringLiteral("P051234567X")));
    // Opening a new vault already leaves a snapshot in slot 1, so this call brings the count to
    // two.
    QVERIFY(fresh->createRecoverySnapshot());
    // Closed so that the digests taken next describe files at rest, with no connection still
    // writing to them.
    fresh->close();
}

} // namespace

// Most tests share one shape: prepare a vault, take digests, bring about the fault, then call
// recreate and open as a new start of the program would. They check the refusal and the untouched
// files, then often remove the fault and read the marker back.
class TestVaultGuards : public QObject {
    Q_OBJECT

private slots:
    void heldDatabaseLockFailsOpenAndTouchesNothing();
    void readOnlyFolderFailsOpenAndTouchesNothing();
    void readOnlyDatabaseFileLeavesNoSideFiles();
    void missingDatabaseIsAskedAbout_data();
    void missingDatabaseIsAskedAbout();
    void missingDatabaseRestoredWhenAsked();
    void missingDatabaseStartsEmptyWhenAsked();
    void folderWithoutKeyOrSnapshotsStartsNewVault();
    void keyOfAnotherVaultIsRefused_data();
    void keyOfAnotherVaultIsRefused();
    void secondHolderInThisProcessIsRefusedUnlessOpeningAnyway();
    void secondProcessIsRefusedUntilTheHolderIsGone();
    void filesAndFoldersArePrivateFromTheStart();
};

// Another program holding the database (here a connection that keeps an
// exclusive lock) is reported as such; the healthy file is never set aside.
void TestVaultGuards::heldDatabaseLockFailsOpenAndTouchesNothing()
{
    FreshVault<VaultCore> fresh;
    prepareVault(fresh);
    const auto before = folderDigests(fresh.folder());
    {
        SqliteProbe holder(fresh.path(QStringLiteral("solvanta_vault.db")));
        QVERIFY(holder.exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE;")));
        QCOMPARE(holder.count(QStringLiteral("SELECT COUNT(*) FROM secure_kv WHERE k = 'business_tax_pin';")),
                 1);

        fresh.recreate();
        const QString error = fresh.open();
        // Only the start is compared, since SQLite's own wording follows in the brackets.
        QVERIFY2(error.startsWith(
                     QLatin1String("The vault is in use by another program: close it and start again. "
                                   "(SQLite: ")),
                 qPrintable(error));
        QVERIFY(!fresh->isOpen());
        QCOMPARE(fresh->lastOpenRefusal(), VaultOpenRefusal::Failed);
        // Being locked out is no sign of damage, so the database must not have been put aside as a
        // corrupt copy.
        QCOMPARE(corruptCopies(fresh.folder()), QStringList());
    }
    // Compared after the holder's connection has closed, so files it kept beside the database
    // cannot appear as differences.
    QCOMPARE(folderDigests(fresh.folder()), before);
    fresh.recreate();
    QCOMPARE(fresh.open(), QString());
    QCOMPARE(fresh->readSecureValue(QStringLiteral("business_tax_pin")), QStringLiteral("P051234567X"));
    // An ordinary open, then: the marker came from the original database, not from a restored
    // snapshot.
    QVERIFY(!fresh->takeRecoveryReport().recovered);
}

void TestVaultGuards::readOnlyFolderFailsOpenAndTouchesNothing()
{
    FreshVault<VaultCore> fresh;
    prepareVault(fresh);
    const auto before = folderDigests(fresh.folder());
    // Without the write bit nothing can be created, renamed or removed in the folder; the execute
    // bit stays so that the files in it can still be reached.
    QVERIFY(QFile::setPermissions(fresh.folder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    {
        WithoutOverrideRights asPlainUser;
        // Root passes over permission bits, so unless those rights are really given up the open
        // could succeed and the test would prove nothing.
        QVERIFY(asPlainUser.effective());
        fresh.recreate();
        QCOMPARE(fresh.open(),
                 QStringLiteral("The vault folder is read-only: allow writing to %1 and start again.")
                     .arg(fresh.folder()));
        QVERIFY(!fresh->isOpen());
    }
    // Writing is allowed again before the vault is reopened, since an open needs to create files
    // in the folder.
    QVERIFY(QFile::setPermissions(fresh.folder(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QCOMPARE(folderDigests(fresh.folder()), before);
    QCOMPARE(corruptCopies(fresh.folder()), QStringList());
    fresh.recreate();
    QCOMPARE(fresh.open(), QString());
    QCOMPARE(fresh->readSecureValue(QStringLiteral("business_tax_pin")), QStringLiteral("P051234567X"));
}

// A database file made read-only in a writable folder is named as the file,
// and the failed open leaves no -wal or -shm behind (SQLite would make them
// with the file's read-only mode, and they would stop every later open).
// Once the file can be written again, the vault opens.
void TestVaultGuards::readOnlyDatabaseFileLeavesNoSideFiles()
{
    FreshVault<VaultCore> fresh;
    prepareVault(fresh);
    const QString db = fresh.path(QStringLiteral("solvanta_vault.db"));
    const auto before = folderDigests(fresh.folder());
    QVERIFY(QFile::setPermissions(db, QFileDevice::ReadOwner));
    {
        WithoutOverrideRights asPlainUser;
        QVERIFY(asPlainUser.effective());
        // The second attempt would meet any -wal or -shm left by the first, and must get the same
        // message.
        for (int attempt = 0; attempt < 2; ++attempt) {
            fresh.recreate();
            QCOMPARE(fresh.open(),
                     QStringLiteral("The vault file %1 is read-only: allow writing to it and start again.").arg(db));
            QVERIFY(!fresh->isOpen());
            for (const char *side : {"-wal", "-shm"})
                QVERIFY2(!QFileInfo::exists(db + QLatin1String(side)), side);
        }
    }
    // The open reported the mode and did not change it: the file is still read-only for its owner.
    QCOMPARE(modeOf(db), mode_t(0400));
    QVERIFY(QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QCOMPARE(folderDigests(fresh.folder()), before);
    fresh.recreate();
    QCOMPARE(fresh.open(), QString());
    QCOMPARE(fresh->readSecureValue(QStringLiteral("business_tax_pin")), QStringLiteral("P051234567X"));
}

void TestVaultGuards::missingDatabaseIsAskedAbout_data()
{
    // The two flags give four cases: the file is gone or has no bytes, with the snapshots kept or
    // with only the key to show that a vault was here.
    QTest::addColumn<bool>("zeroLength");
    QTest::addColumn<bool>("withSnapshots");
    QTest::addRow("missing, snapshots kept") << false << true;
    QTest::addRow("zero-length, snapshots kept") << true << true;
    QTest::addRow("missing, only the key left") << false << false;
    QTest::addRow("zero-length, only the key left") << true << false;
}

// A vault whose database vanished is not reopened as a new empty shop, and its
// snapshots are not rotated away by the starts that follow.
void TestVaultGuards::missingDatabaseIsAskedAbout()
{
    QFETCH(bool, zeroLength);
    QFETCH(bool, withSnapshots);
    FreshVault<VaultCore> fresh;
    prepareVault(fresh);
    const QString db = fresh.path(QStringLiteral("solvanta_vault.db"));
    QVERIFY(QFile::remove(db));
    // SQLite takes a file of no bytes for a new, empty database and opens it without an error, so
    // the vault has to notice this case itself.
    if (zeroLength) writeAll(db, QByteArray());
    if (!withSnapshots) QVERIFY(QDir(fresh.path(QStringLiteral("snapshots"))).removeRecursively());
    // Taken after the damage, so it records the state that the refused starts must leave alone.
    const auto before = folderDigests(fresh.folder());

    // Several starts, because a single one could not show snapshots being pushed out little by
    // little.
    for (int start = 0; start < 3; ++start) {
        fresh.recreate();
        const QString error = fresh.open();
        QVERIFY(!fresh->isOpen());
        // A refusal of its own kind, so that a caller can offer the choice between restoring and
        // starting empty instead of just showing an error.
        QCOMPARE(fresh->lastOpenRefusal(), VaultOpenRefusal::DatabaseMissing);
        QVERIFY2(error.startsWith(QStringLiteral("The vault database %1 is missing or empty, ").arg(db)),
                 qPrintable(error));
        // With snapshots the message names both files and ends in a question; without them there
        // is nothing to offer, and it says so.
        if (withSnapshots) {
            QVERIFY2(error.contains(snapshot(fresh, 1)) && error.contains(snapshot(fresh, 2)),
                     qPrintable(error));
            QVERIFY(error.endsWith(QLatin1String("Restore the newest snapshot that verifies?")));
        } else {
            QVERIFY(error.contains(QLatin1String("there is no snapshot to restore")));
        }
        QCOMPARE(folderDigests(fresh.folder()), before);
        // A missing file stays missing. Had the refused open created one, the next start would see
        // a different fault.
        QCOMPARE(QFileInfo::exists(db), zeroLength);
    }
}

void TestVaultGuards::missingDatabaseRestoredWhenAsked()
{
    FreshVault<VaultCore> fresh;
    prepareVault(fresh);
    QVERIFY(QFile::remove(fresh.path(QStringLiteral("solvanta_vault.db"))));
    fresh.recreate();
    // Without options the open still refuses; restoring happens only when it is asked for.
    QVERIFY(!fresh.open().isEmpty());

    VaultOpenOptions restore;
    // The choice is handed to this one open call, so a later start without it asks again.
    restore.whenDatabaseMissing = VaultOpenOptions::MissingDatabase::RestoreNewestSnapshot;
    fresh.recreate();
    QString error;
    QVERIFY2(fresh->open(fresh.folder(), restore, &error), qPrintable(error));
    QCOMPARE(fresh->readSecureValue(QStringLiteral("business_tax_pin")), QStringLiteral("P051234567X"));
    const VaultRecoveryReport report = fresh->takeRecoveryReport();
    QVERIFY(report.recovered);
    QCOMPARE(report.reason, QStringLiteral("the database file was missing or empty"));
    // Slot 1 verifies, so there is no need to go back to the older one.
    QCOMPARE(report.restoredSnapshotPath, snapshot(fresh, 1));
    // Empty because there was no damaged file to set aside.
    QCOMPARE(report.damagedCopyPath, QString());
    // The restore also leaves a trace in the security log, which remains after the report has been
    // taken.
    QCOMPARE(fresh->listSecurityAuditEvents(fresh->currentTenantId(), 5).front().event_type,
             QStringLiteral("vault_recovered"));
    // The restored file is private to its owner as well, just like one the vault creates itself.
    QCOMPARE(modeOf(fresh.path(QStringLiteral("solvanta_vault.db"))), mode_t(0600));
}

void TestVaultGuards::missingDatabaseStartsEmptyWhenAsked()
{
    FreshVault<VaultCore> fresh;
    prepareVault(fresh);
    // The key and the newest snapshot are recorded before the database goes, to show below that
    // starting empty replaces neither.
    const QByteArray key = readAll(fresh.path(QStringLiteral("vault.key")));
    const QString newestSnapshot = hexDigest(snapshot(fresh, 1));
    QVERIFY(QFile::remove(fresh.path(QStringLiteral("solvanta_vault.db"))));

    VaultOpenOptions startEmpty;
    startEmpty.whenDatabaseMissing = VaultOpenOptions::MissingDatabase::StartEmpty;
    fresh.recreate();
    QString error;
    QVERIFY2(fresh->open(fresh.folder(), startEmpty, &error), qPrintable(error));
    // The fallback "none" comes back, so the old value is really absent from the new database and
    // was not restored.
    QCOMPARE(fresh->readSecureValue(QStringLiteral("business_tax_pin"), QStringLiteral("none")),
             QStringLiteral("none"));
    QVERIFY(!fresh->takeRecoveryReport().recovered);
    // The key stays (backups sealed under it still open); the old snapshot is
    // kept, and moves down when the close takes the new vault's first one.
    QCOMPARE(readAll(fresh.path(QStringLiteral("vault.key"))), key);
    QCOMPARE(hexDigest(snapshot(fresh, 1)), newestSnapshot);
    fresh->close();
    // The close took a snapshot of the new vault into slot 1, so the old one, same digest, is now
    // in slot 2.
    QCOMPARE(hexDigest(snapshot(fresh, 2)), newestSnapshot);
}

void TestVaultGuards::folderWithoutKeyOrSnapshotsStartsNewVault()
{
    FreshVault<VaultCore> fresh;
    QVERIFY(QDir().mkpath(fresh.folder()));
    // The same empty file that is refused beside a key or snapshots is accepted here: with neither
    // present, nothing suggests that a vault was lost.
    writeAll(fresh.path(QStringLiteral("solvanta_vault.db")), QByteArray());
    QCOMPARE(fresh.open(), QString());
    QCOMPARE(fresh->lastOpenRefusal(), VaultOpenRefusal::None);
    QVERIFY(QFileInfo::exists(fresh.path(QStringLiteral("vault.key"))));
    // The first snapshot exists as soon as the open returns, before any close.
    QVERIFY(QFileInfo::exists(snapshot(fresh, 1)));
}

void TestVaultGuards::keyOfAnotherVaultIsRefused_data()
{
    QTest::addColumn<bool>("withoutCheckValue");
    QTest::addRow("vault with its key check") << false;
    QTest::addRow("vault from before the key check") << true;
}

// Both installations live on this computer, so either key file unwraps; only
// the check kept in the database tells them apart.
void TestVaultGuards::keyOfAnotherVaultIsRefused()
{
    QFETCH(bool, withoutCheckValue);
    FreshVault<VaultCore> shop;
    prepareVault(shop);
    FreshVault<VaultCore> other;
    QCOMPARE(other.open(), QString());
    other->close();
    if (withoutCheckValue) {
        SqliteProbe probe(shop.path(QStringLiteral("solvanta_vault.db")));
        // With this row gone the open has to notice the foreign key from the rest of the database,
        // and must still refuse. The probe closes with the block, before the digests are taken.
        QVERIFY(probe.exec(QStringLiteral("DELETE FROM secure_kv WHERE k = 'vault_key_check';")));
    }

    // The shop's own key is kept in memory, since the next line overwrites its only file.
    const QByteArray ownKey = readAll(shop.path(QStringLiteral("vault.key")));
    writeAll(shop.path(QStringLiteral("vault.key")), readAll(other.path(QStringLiteral("vault.key"))));
    const auto before = folderDigests(shop.folder());
    shop.recreate();
    QCOMPARE(shop.open(), QStringLiteral("This vault key belongs to another vault."));
    QVERIFY(!shop->isOpen());
    QCOMPARE(shop->lastOpenRefusal(), VaultOpenRefusal::WrongKey);
    // Nothing may be written under the wrong key; values sealed with it could not be read once the
    // right key is back.
    QCOMPARE(folderDigests(shop.folder()), before);

    // With its own key back, the vault opens and carries the check from now on.
    writeAll(shop.path(QStringLiteral("vault.key")), ownKey);
    shop.recreate();
    QCOMPARE(shop.open(), QString());
    QCOMPARE(shop->readSecureValue(QStringLiteral("business_tax_pin")), QStringLiteral("P051234567X"));
    SqliteProbe probe(shop.path(QStringLiteral("solvanta_vault.db")));
    // SQL counts characters from 1, so this is the prefix of a sealed value. The row is there even
    // in the case that deleted it, so the open wrote it anew.
    QCOMPARE(
        probe.value(QStringLiteral("SELECT substr(v_enc, 1, 5) FROM secure_kv WHERE k = 'vault_key_check';")),
        QStringLiteral("ENC1:"));
}

void TestVaultGuards::secondHolderInThisProcessIsRefusedUnlessOpeningAnyway()
{
    FreshVault<VaultCore> first;
    QCOMPARE(first.open(), QString());
    VaultCore second;
    QString error;
    // A second object in the same process is refused too, so the lock works between vault objects
    // and not only between processes.
    QVERIFY(!second.open(first.folder(), &error));
    QCOMPARE(error, QStringLiteral("The vault is already open in another Solvanta Desk window."));
    QCOMPARE(second.lastOpenRefusal(), VaultOpenRefusal::InUseByAnotherWindow);
    QVERIFY(!second.isOpen());

    VaultOpenOptions anyway;
    // Skips the refusal for this one call; both vaults then work on the same database, as the
    // write and read below show.
    anyway.openAnyway = true;
    QVERIFY2(second.open(first.folder(), anyway, &error), qPrintable(error));
    QVERIFY(second.writeSecureValue(QStringLiteral("from_second"), QStringLiteral("yes")));
    QCOMPARE(first->readSecureValue(QStringLiteral("from_second")), QStringLiteral("yes"));
    second.close();

    // Closing gives the lock back.
    first->close();
    // Opened without openAnyway, so it succeeds only if the lock was really released and not just
    // passed over.
    VaultCore third;
    QVERIFY2(third.open(first.folder(), &error), qPrintable(error));
}

void TestVaultGuards::secondProcessIsRefusedUntilTheHolderIsGone()
{
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.open(), QString());
    // The vault is created first and closed before the fork, because an SQLite connection must not
    // be carried into a child process.
    fresh->close();

    // The child reports through this pipe once its open has finished, so the parent does not try
    // too early.
    int ready[2];
    QCOMPARE(::pipe(ready), 0);
    const pid_t holder = ::fork();
    QVERIFY(holder >= 0);
    if (holder == 0) {
        ::close(ready[0]);
        VaultCore vault;
        const char state = vault.open(fresh.folder()) ? 'y' : 'n';
        // _exit ends the child without running the test program's cleanup, which belongs to the
        // parent.
        if (::write(ready[1], &state, 1) != 1) ::_exit(2);
        for (;;)
            ::pause(); // holds the vault until it is killed
    }
    ::close(ready[1]);
    char state = 0;
    // Blocks until the child has answered. The parent closed its own write end first, so a child
    // that dies early gives 0 bytes here and not an endless wait.
    QCOMPARE(::read(ready[0], &state, 1), ssize_t(1));
    ::close(ready[0]);
    QCOMPARE(state, 'y');

    fresh.recreate();
    // The results are kept and compared only after the kill: a failing QCOMPARE leaves the
    // function at once and would leave the child waiting for ever.
    const QString refused = fresh.open();
    const VaultOpenRefusal refusal = fresh->lastOpenRefusal();
    // The lock dies with its holder: no stale lock file blocks the next start.
    ::kill(holder, SIGKILL);
    // Waiting for the child makes sure that it is gone, and its lock with it, before the vault is
    // opened again.
    int status = 0;
    ::waitpid(holder, &status, 0);
    QCOMPARE(refused, QStringLiteral("The vault is already open in another Solvanta Desk window."));
    QCOMPARE(refusal, VaultOpenRefusal::InUseByAnotherWindow);
    fresh.recreate();
    QCOMPARE(fresh.open(), QString());
}

// Created owner-only from the first byte, whatever the process's umask: the
// key file is never widened and narrowed afterwards (no attribute change), and
// the database, its journal files, the snapshots and their folders are private.
void TestVaultGuards::filesAndFoldersArePrivateFromTheStart()
{
    FreshVault<VaultCore> fresh;
    // The folder has to exist before the open, since a watch can only be put on something that is
    // there.
    QVERIFY(QDir().mkpath(fresh.folder()));
    // Non-blocking, so the reading loop below ends when no event is left instead of waiting for
    // another.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    // IN_ATTRIB reports mode changes, which a look at the final mode would miss. The watch does
    // not reach into subfolders.
    QVERIFY(::inotify_add_watch(watch, QFile::encodeName(fresh.folder()).constData(), IN_ATTRIB) >= 0);
    // A mask of 0 removes no permission bits, so a file created with too wide a mode would show
    // it. The mask belongs to the whole process, so it is put back before any check can leave the
    // function.
    const mode_t oldMask = ::umask(0);
    const QString error = fresh.open();
    QVERIFY(fresh->writeSecureValue(QStringLiteral("marker"), QStringLiteral("x")));
    QVERIFY(fresh->createRecoverySnapshot());
    // A vault folder the open has to create is private as well.
    const QString second = fresh.path(QStringLiteral("second/vault"));
    VaultCore secondVault;
    const bool secondOpened = secondVault.open(second);
    ::umask(oldMask);
    QCOMPARE(error, QString());
    QVERIFY(secondOpened);
    QCOMPARE(modeOf(second), mode_t(0700));

    QStringList changed;
    // The events are read in place through a pointer to inotify_event, so the buffer needs that
    // type's alignment.
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (char *p = buffer; p < buffer + n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(p);
            // An event about the folder itself carries no name and has a length of 0.
            if (event->len > 0) changed << QString::fromLocal8Bit(event->name);
            // Each record is the fixed part plus its name, whose length includes the padding, so
            // this lands on the next record.
            p += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);
    // The temporary name counts too: a key made under it and narrowed before a rename would have
    // been readable for a moment.
    QVERIFY2(!changed.contains(QLatin1String("vault.key")) &&
                 !changed.contains(QLatin1String("vault.key.tmp")),
             qPrintable(changed.join(QLatin1Char(' '))));

    QCOMPARE(modeOf(fresh.path(QStringLiteral("snapshots"))), mode_t(0700));
    // Checked while the vault is still open, because closing the last connection normally removes
    // the -wal and -shm files.
    const QStringList privateFiles{"vault.key",
                                   "solvanta_vault.db",
                                   "solvanta_vault.db-wal",
                                   "solvanta_vault.db-shm",
                                   "solvanta_vault.lock",
                                   "snapshots/vault_snapshot_1.db",
                                   "snapshots/vault_snapshot_1.db.sha256",
                                   "snapshots/vault_snapshot_1.db.stamp",
                                   "snapshots/vault_snapshot_2.db",
                                   "snapshots/vault_snapshot_2.db.sha256"};
    // A file that does not exist has mode 0 here and fails as well, so the list also states which
    // files must be present. The message prints the mode in octal.
    for (const QString &name : privateFiles)
        QVERIFY2(modeOf(fresh.path(name)) == mode_t(0600),
                 qPrintable(QStringLiteral("%1 has mode %2").arg(name).arg(modeOf(fresh.path(name)), 0, 8)));
}

QTEST_GUILESS_MAIN(TestVaultGuards)
#include "tst_vaultguards.moc"
