// Backup export and restore check "sync.backups" when they run, whichever
// road leads there (the page's halves, the File menu's export, a .bkp file
// opened with the program, bytes from the cloud): export at View Only or
// more, restore at Full Access, with the levels the built-in role templates
// give (only the owner's template holds the right). A refused export writes
// no file and reads nothing; a refused restore takes no recovery snapshot and
// brings nothing back. The standing backups of the owner's settings run
// whoever is working.
#include "FreshVault.h"
#include "RolePreview.h"
#include "StandinProcess.h"

#include "data/VaultDatabase.h"
#include "records/Parties.h"
#include "records/access/Permissions.h"
#include "records/access/RoleTemplates.h"
#include "records/access/StaffRole.h"
#include "services/backup/BackupFormat.h"
#include "services/backup/BackupRights.h"
#include "services/backup/CloudBackups.h"
#include "services/backup/SafeFolderBackup.h"
#include "services/backup/VaultBackup.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::workAs;
using solvanta::test::StandinProcess;

namespace {

// Both refusals are spelled out here instead of being read from the rights' own constants.
// theRightsAreThePages holds those constants to these words, and the refused rows compare the
// reported error with them, so a change of wording has to be made here too.
const QString kExportRefused = QStringLiteral("Backup export is locked for your current role.");
const QString kRestoreRefused = QStringLiteral("Your current role cannot restore backup files.");
// The space at the end is part of the passphrase. Sealing and opening must both keep it, or the
// two sides work with different passphrases.
const QString kPassword = QStringLiteral("Mandazi 2026 ");


// One operator: slug, key and level go to workAs as they stand, while label only names the test
// row. Rows with an empty key and level 0 expect what the role's template gives; the others name
// one right and the level set for it.
struct Role {
    const char *label, *slug, *key;
    int level;
};

// The operators of the export rows, and whether each may export.
const std::pair<Role, bool> kExporters[] = {
    {{"owner", "owner", "", 0}, true},
    {{"manager", "manager", "", 0}, false},
    {{"cashier", "cashier", "", 0}, false},
    {{"auditor", "auditor", "", 0}, false},
    {{"cashier, backups view-only", "cashier", "sync.backups", ViewOnly}, true},
    {{"manager, backups view-only", "manager", "sync.backups", ViewOnly}, true},
};

// The operators of the restore rows, and whether each may restore.
const std::pair<Role, bool> kRestorers[] = {
    {{"owner", "owner", "", 0}, true},
    {{"manager", "manager", "", 0}, false},
    {{"cashier", "cashier", "", 0}, false},
    {{"cashier, backups view-only", "cashier", "sync.backups", ViewOnly}, false},
    {{"manager, backups view-only", "manager", "sync.backups", ViewOnly}, false},
    {{"manager, backups full", "manager", "sync.backups", FullAccess}, true},
    {{"cashier, backups full", "cashier", "sync.backups", FullAccess}, true},
};

// Both role tables feed their rows through these columns. The values streamed in the _data slots
// must follow this order, and QFETCH must use the same names and types. Slug, key and road are all
// QString, so a swap among them would pass Qt's type check unnoticed.
void addRoleColumns()
{
    QTest::addColumn<QString>("slug");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("road");
    QTest::addColumn<bool>("allowed");
}

// A backup of one customer, sealed with `passphrase` (the vault's key when empty).
QJsonObject oneCustomer()
{
    // The row names no tenant. restoreAtTheAct later looks for it under the open vault's current
    // tenant, so finding it there shows that the restore filed it under that tenant.
    QJsonObject root;
    root.insert(QStringLiteral("customers"),
                QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("cust-1")},
                                       {QStringLiteral("name"), QStringLiteral("Amina Otieno")},
                                       {QStringLiteral("phone"), QStringLiteral("0712345678")}}});
    return root;
}

// restoreAtTheAct calls this before workAs, so the bytes exist whatever the row's role may do.
QByteArray sealed(VaultDatabase &vault, const QJsonObject &root, const QString &passphrase)
{
    return backup::sealDocument(QJsonDocument(root).toJson(QJsonDocument::Compact), passphrase, vault);
}

QStringList filesIn(const QString &folder)
{
    // Hidden files are listed as well, so a half-written dot file left behind by a refused export
    // would be caught. A folder that doesn't exist also gives an empty list.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Runs one request of the cloud client and waits for its reply.
template <class Start> backup::CloudReply waitFor(Start start, int timeoutMs = 30000)
{
    backup::CloudReply out;
    bool done = false;
    // The reply is stored before the flag is raised. If the client answers within start itself,
    // done is already true and the wait below ends at once.
    start([&](const backup::CloudReply &reply) {
        out = reply;
        done = true;
    });
    // qWaitFor keeps the event loop turning, which lets a reply arrive on this thread. On a
    // timeout the reply keeps its default fields and carries only this message, which the callers
    // print when their check fails.
    if (!QTest::qWaitFor([&] { return done; }, timeoutMs)) out.message = QStringLiteral("no reply in time");
    return out;
}

} // namespace

// Qt Test runs each private slot as a test and takes its rows from the slot of the same name
// ending in _data. Tests that need a vault open their own for each row, so the role set by one row
// doesn't carry over to the next.
class TestBackupRights : public QObject {
    Q_OBJECT

private slots:
    // The right and the words are the page's.
    void theRightsAreThePages()
    {
        QCOMPARE(QString::fromLatin1(backup::kExportRight.key), QStringLiteral("sync.backups"));
        // Both rights share one key and differ only in level, which is why a view-only operator
        // appears as allowed in kExporters and refused in kRestorers.
        QCOMPARE(backup::kExportRight.level, int(ViewOnly));
        QCOMPARE(QString::fromUtf8(backup::kExportRight.message), kExportRefused);
        QCOMPARE(QString::fromLatin1(backup::kRestoreRight.key), QStringLiteral("sync.backups"));
        QCOMPARE(backup::kRestoreRight.level, int(FullAccess));
        QCOMPARE(QString::fromUtf8(backup::kRestoreRight.message), kRestoreRefused);
    }

    void exportAtTheAct_data()
    {
        addRoleColumns();
        // Six operators by four roads make 24 rows, 12 of them allowed: the owner and the two
        // view-only operators on each road.
        for (const auto &[r, allowed] : kExporters)
            for (const char *road : {"bytes", "file", "the page's halves", "safe folder now"})
                QTest::addRow("%s, %s", r.label, road)
                    << QString::fromLatin1(r.slug) << QString::fromLatin1(r.key) << r.level
                    << QString::fromLatin1(road) << allowed;
    }
    void exportAtTheAct()
    {
        QFETCH(QString, slug);
        QFETCH(QString, key);
        QFETCH(int, level);
        QFETCH(QString, road);
        QFETCH(bool, allowed);
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        VaultDatabase &v = *fresh;
        // The customer and the folder setting are stored before workAs, so the setup doesn't
        // depend on what the row's role may write.
        Customer c;
        c.id = QStringLiteral("cust-1");
        c.tenant_id = v.currentTenantId();
        c.name = QStringLiteral("Amina Otieno");
        QVERIFY(v.saveCustomer(c, false));
        QTemporaryDir out;
        QVERIFY(out.isValid());
        const QString path = out.filePath(QStringLiteral("Shop.bkp"));
        // The safe folder is the same directory that holds Shop.bkp, so one listing of it covers
        // every road that writes a file.
        QVERIFY(v.writeSecureValue(QLatin1String(backup::kSafeDirKey), out.path()));

        workAs(v, slug, key, level);
        // A check that fails inside a helper returns from the helper only, so the test has to stop
        // itself here.
        if (QTest::currentTestFailed()) return;
        QString error;
        QByteArray bytes;
        bool exported = false;
        if (road == QLatin1String("bytes")) {
            exported = backup::exportBackup(v, kPassword, &bytes, &error);
            // Bytes come back exactly when the export succeeds: a refused call must leave the
            // array empty, not partly filled.
            QCOMPARE(bytes.isEmpty(), !exported);
        } else if (road == QLatin1String("file")) {
            exported = backup::writeBackupFile(v, path, kPassword, &error);
        } else if (road == QLatin1String("the page's halves")) {
            backup::BackupSnapshot snapshot;
            // The chain stops at the first failure. A refused snapshot is therefore never sealed
            // or written, and error still holds the refusal when it is compared below.
            exported = backup::snapshotBackup(v, &snapshot, &error) &&
                       backup::sealBackup(snapshot, kPassword, &bytes, &error) &&
                       backup::writeBackupBytes(path, bytes, &error);
            // The refusal has to come before the vault is read, so the snapshot holds no data for
            // a later step to seal.
            if (!exported) QVERIFY(snapshot.compressed.isEmpty());
        } else {
            QString written;
            // The manual trigger makes this the operator's own export, which needs the right.
            // standingBackupsRunWhoeverWorks calls the same function with other triggers and
            // expects success.
            exported = backup::backupToSafeFolder(v, QLatin1String(backup::kManualTrigger), &written, &error);
            if (exported) QVERIFY(QFile::exists(written));
        }

        if (!allowed) {
            QVERIFY(!exported);
            QCOMPARE(error, kExportRefused);
            QCOMPARE(filesIn(out.path()), QStringList());
            QCOMPARE(v.readSecureValue(QLatin1String(backup::kLastLocalEpochKey)), QString());
            return;
        }
        QVERIFY2(exported, qPrintable(error));
        if (road == QLatin1String("bytes")) {
            QVERIFY(bytes.startsWith(backup::kMagic));
            return;
        }
        // Exactly one file: the backup itself, with no temporary file left beside it.
        QCOMPARE(filesIn(out.path()).size(), 1);
        // This copy gets its name from backupToSafeFolder and was not given kPassword, so the
        // restore from path below doesn't apply to it.
        if (road == QLatin1String("safe folder now")) return;
        // What was written is the business, restored elsewhere by its owner.
        FreshVault<VaultDatabase> other;
        // workAs is never called on this second vault, so the restore doesn't run under the role
        // of the row.
        QVERIFY2(other.open().isEmpty(), qPrintable(other.lastError));
        const backup::RestoreOutcome restored = backup::restoreBackupFile(*other, path, kPassword);
        QVERIFY2(restored.error.isEmpty(), qPrintable(restored.error));
        QCOMPARE(other->listCustomers(other->currentTenantId()).size(), std::size_t(1));
    }

    // The safe folder's schedule, the copy at exit and after a Z report are
    // the owner's settings at work: they run whoever is at the till.
    void standingBackupsRunWhoeverWorks_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("trigger");
        for (const char *slug : {"cashier", "auditor", "manager"})
            for (const char *trigger : {"scheduled", "app_exit", "z_report"})
                QTest::addRow("%s, %s", slug, trigger)
                    << QString::fromLatin1(slug) << QString::fromLatin1(trigger);
    }
    void standingBackupsRunWhoeverWorks()
    {
        QFETCH(QString, slug);
        QFETCH(QString, trigger);
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        QTemporaryDir out;
        QVERIFY(fresh->writeSecureValue(QLatin1String(backup::kSafeDirKey), out.path()));
        // These three roles are refused in kExporters when they export by hand, so only the
        // trigger can account for the success expected here.
        workAs(*fresh, slug, QString(), 0);
        if (QTest::currentTestFailed()) return;
        QString path;
        QString error;
        QVERIFY2(backup::backupToSafeFolder(*fresh, trigger, &path, &error), qPrintable(error));
        QVERIFY(QFile::exists(path));
        // The trigger ends the file name, as in "_z_report.bkp".
        QVERIFY(path.endsWith(QLatin1Char('_') + trigger + QStringLiteral(".bkp")));
    }

    // "Upload Now" is an export too; the daily upload is a standing one.
    void cloudUploadNowNeedsTheRight()
    {
        StandinProcess standin;
        QVERIFY2(standin.start(), qPrintable(standin.lastError));
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        VaultDatabase &v = *fresh;
        standin.seedVault(&v);
        QVERIFY(v.writeSecureValue(QStringLiteral("auth_email"), QStringLiteral("owner@duka.example")));
        QVERIFY(v.writeSecureValue(QStringLiteral("sd_install_machine_id"), QStringLiteral("SD-SHOP-PC")));
        QVERIFY(v.writeSecureValue(QLatin1String(backup::kPassphraseKey), kPassword));
        workAs(v, QStringLiteral("cashier"), QString(), 0);
        if (QTest::currentTestFailed()) return;

        // Declared after the vault, so it is destroyed first and its pointer stays valid for its
        // whole life.
        backup::CloudBackups cloud(&v);
        QString error;
        bool called = false;
        // The refusal comes back at once, through the return value and error, and not through the
        // callback. The flag is checked only after the daily upload has run the event loop, so a
        // late call would be noticed too.
        QVERIFY(!cloud.upload(
            QLatin1String(backup::kManualTrigger), [&](const backup::CloudReply &) { called = true; },
            &error));
        QCOMPARE(error, kExportRefused);
        // A refused upload must not leave the client busy, since the daily one starts on the same
        // object right after it.
        QVERIFY(!cloud.uploadInProgress());

        // QVERIFY inside the lambda leaves only the lambda. If the upload doesn't start, waitFor
        // runs to its timeout and the check below fails as well.
        const backup::CloudReply daily =
            waitFor([&](auto done) { QVERIFY(cloud.upload(QStringLiteral("auto_daily"), done)); });
        QVERIFY2(daily.success, qPrintable(daily.message));
        QVERIFY(!called);
        const backup::CloudReply listed = waitFor(
            [&](auto done) { cloud.listSnapshots(QStringLiteral("owner@duka.example"), kPassword, done); });
        QVERIFY2(!listed.requiresVaultProof, qPrintable(listed.message));
        // One snapshot, marked auto_daily, shows that the refused upload left nothing in the
        // cloud.
        QCOMPARE(listed.snapshots.size(), std::size_t(1));
        QCOMPARE(listed.snapshots.front().trigger, QStringLiteral("auto_daily"));
    }

    void restoreAtTheAct_data()
    {
        addRoleColumns();
        for (const auto &[r, allowed] : kRestorers)
            for (const char *road : {"bytes", "bytes with a password", "file", "the page's halves"})
                QTest::addRow("%s, %s", r.label, road)
                    << QString::fromLatin1(r.slug) << QString::fromLatin1(r.key) << r.level
                    << QString::fromLatin1(road) << allowed;
    }
    void restoreAtTheAct()
    {
        QFETCH(QString, slug);
        QFETCH(QString, key);
        QFETCH(int, level);
        QFETCH(QString, road);
        QFETCH(bool, allowed);
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        VaultDatabase &v = *fresh;
        const QString passphrase = road == QLatin1String("bytes with a password") ? kPassword : QString();
        const QByteArray bytes = sealed(v, oneCustomer(), passphrase);
        QVERIFY(!bytes.isEmpty());
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Shop.bkp"));
        {
            // The inner block closes the file, so all bytes are on disk before restoreBackupFile
            // reads it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), bytes.size());
        }

        workAs(v, slug, key, level);
        if (QTest::currentTestFailed()) return;
        // Counted just before the attempt, so the checks below measure only what this restore
        // adds.
        const int recoveryPoints = backup::recoveryPointCount(v);
        backup::RestoreOutcome outcome;
        if (road == QLatin1String("file")) {
            outcome = backup::restoreBackupFile(v, path, passphrase);
        } else if (road == QLatin1String("the page's halves")) {
            QJsonObject root;
            QString error;
            // Opening must succeed for every role, the refused ones included. On this road it is
            // applyBackup that has to turn the operator away.
            QVERIFY2(backup::openBackup(v, bytes, passphrase, &root, &error), qPrintable(error));
            outcome = backup::applyBackup(v, root);
        } else {
            outcome = backup::importBackup(v, bytes, passphrase);
        }

        const QString tenant = v.currentTenantId();
        if (!allowed) {
            // A refusal reports -1, which keeps it apart from a restore that brought back 0
            // records.
            QCOMPARE(outcome.restored, -1);
            QCOMPARE(outcome.error, kRestoreRefused);
            QVERIFY(v.listCustomers(tenant).empty());
            QCOMPARE(backup::recoveryPointCount(v), recoveryPoints);
            // Refused before the backup is opened: no password is asked for.
            if (!passphrase.isEmpty())
                QCOMPARE(backup::importBackup(v, bytes, QString()).error, kRestoreRefused);
            return;
        }
        QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
        QCOMPARE(outcome.restored, 1);
        QCOMPARE(v.listCustomers(tenant).size(), std::size_t(1));
        // A restore adds one recovery point until there are three: from 0 the test expects 1, from
        // 3 it still expects 3.
        QCOMPARE(backup::recoveryPointCount(v), std::min(recoveryPoints + 1, 3));
    }
};

// Runs on a QCoreApplication, so there is an event loop for qWaitFor but no need for a display.
// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_GUILESS_MAIN(TestBackupRights)
#include "tst_backuprights.moc"
