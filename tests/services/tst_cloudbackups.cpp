// Cloud backups against the local stand-in on 127.0.0.1: an upload listed and
// restored into a second vault on another PC, the copies locked behind the
// recovery password there, and a stalled upload ended and sent again.
#include "FreshVault.h"
#include "StandinProcess.h"

#include "data/VaultDatabase.h"
#include "records/Parties.h"
#include "services/backup/CloudBackups.h"
#include "services/backup/VaultBackup.h"

#include <QSignalSpy>
#include <QtTest>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::StandinProcess;

namespace {

// The two tests that talk to the server start a StandinProcess of their own, open one or two
// vaults and tie them to it through prepare() before a CloudBackups client makes its first
// request. Requests answer through a callback, so waitFor() starts one and runs the event loop
// until the reply is there, which lets the steps be written one below the other. In the round trip
// the reply of one step feeds the next: the listing gives the id to download, and the download
// gives the bytes to import. The proof test needs neither server nor vault.
const QString kEmail = QStringLiteral("owner@duka.example");
// The space at the end matters: kPassword.trimmed() serves below as the near miss that must be
// turned down, and without the space both would be the same password.
const QString kPassword = QStringLiteral("Mandazi 2026 ");

// Runs one request of the client and waits for its reply.
template <class Start> backup::CloudReply waitFor(Start start, int timeoutMs = 30000)
{
    backup::CloudReply out;
    bool done = false;
    start([&](const backup::CloudReply &reply) {
        out = reply;
        done = true;
    });
    // qWaitFor keeps the event loop turning, without which no network reply could arrive. When
    // time runs out the caller gets a default reply carrying this text, which its QVERIFY2 then
    // prints.
    if (!QTest::qWaitFor([&] { return done; }, timeoutMs)) out.message = QStringLiteral("no reply in time");
    return out;
}

// Has to return void, because a failing QVERIFY leaves the function with a bare return.
void prepare(VaultDatabase &vault, const StandinProcess &standin, const QString &machine)
{
    standin.seedVault(&vault);
    // The vault holds the address in capitals while the tests list and download with the
    // lower-case kEmail, so a difference in case alone must not part a shop from its copies.
    QVERIFY(vault.writeSecureValue(QStringLiteral("auth_email"), kEmail.toUpper()));
    QVERIFY(vault.writeSecureValue(QStringLiteral("sd_install_machine_id"), machine));
}

} // namespace

class TestCloudBackups : public QObject {
    Q_OBJECT

private slots:
    void proofIsSlowToGuessAndStable()
    {
        // A password of nothing but spaces gives no proof at all, not the proof of an empty
        // password.
        QCOMPARE(backup::computeVaultProof(kEmail, QStringLiteral("   ")), QString());
        // Capitals and outer spaces in the address are evened out: this spelling must give the
        // same proof as kEmail does three lines down.
        const QString proof = backup::computeVaultProof(QStringLiteral(" Owner@Duka.example "), kPassword);
        QCOMPARE(proof.size(), 64);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(proof).hasMatch());
        QCOMPARE(backup::computeVaultProof(kEmail, kPassword), proof);
        QVERIFY(backup::computeVaultProof(kEmail, kPassword.trimmed()) != proof); // the password as typed
        QVERIFY(backup::computeVaultProof(QStringLiteral("other@duka.example"), kPassword) != proof);
    }

    void roundTripIntoAnotherPc()
    {
        StandinProcess standin;
        QVERIFY2(standin.start(), qPrintable(standin.lastError));
        FreshVault<VaultDatabase> shop;
        QVERIFY2(shop.open().isEmpty(), qPrintable(shop.lastError));
        prepare(*shop, standin, QStringLiteral("SD-SHOP-PC"));
        // upload() is given no password, so the one the copy is locked with has to be in the vault
        // beforehand; the import on the laptop opens the copy with the same one.
        QVERIFY(shop->writeSecureValue(QStringLiteral("backup_passphrase"), kPassword));
        Customer customer;
        customer.id = QStringLiteral("c-1");
        customer.tenant_id = shop->currentTenantId();
        customer.name = QStringLiteral("Kamau Hardware");
        QVERIFY(shop->saveCustomer(customer, false));

        backup::CloudBackups cloud(shop.get());
        const backup::CloudReply sent =
            waitFor([&](auto done) { QVERIFY(cloud.upload(QStringLiteral("manual"), done)); });
        QVERIFY2(sent.success, qPrintable(sent.message));
        QVERIFY(shop->readSecureValue(QStringLiteral("backup_last_cloud_epoch")).toLongLong() > 0);

        // Another PC: the copies stay locked until the recovery password is given.
        FreshVault<VaultDatabase> laptop;
        QVERIFY2(laptop.open().isEmpty(), qPrintable(laptop.lastError));
        prepare(*laptop, standin, QStringLiteral("SD-NEW-LAPTOP"));
        backup::CloudBackups fresh(laptop.get());
        const backup::CloudReply locked =
            waitFor([&](auto done) { fresh.listSnapshots(kEmail, QString(), done); });
        QVERIFY(locked.requiresVaultProof);
        QVERIFY(locked.snapshots.empty());
        // Short of the right password by its last space only, and answered like no password at
        // all.
        const backup::CloudReply wrong =
            waitFor([&](auto done) { fresh.listSnapshots(kEmail, kPassword.trimmed(), done); });
        QVERIFY(wrong.requiresVaultProof);

        const backup::CloudReply listed =
            waitFor([&](auto done) { fresh.listSnapshots(kEmail, kPassword, done); });
        QVERIFY2(!listed.requiresVaultProof, qPrintable(listed.message));
        QCOMPARE(listed.snapshots.size(), size_t(1));
        QCOMPARE(listed.snapshots.front().trigger, QStringLiteral("manual"));
        QVERIFY(listed.snapshots.front().filename.startsWith(QStringLiteral("SolvantaDesk_CloudBackup_")));

        const backup::CloudReply fetched =
            waitFor([&](auto done) { fresh.download(listed.snapshots.front().id, kEmail, kPassword, done); });
        QVERIFY2(fetched.success, qPrintable(fetched.message));
        QVERIFY(fetched.backup.startsWith("SDBKP01P"));
        const backup::RestoreOutcome restored = backup::importBackup(*laptop, fetched.backup, kPassword);
        QVERIFY2(restored.restored > 0, qPrintable(restored.error));
        QCOMPARE(laptop->listCustomers(laptop->currentTenantId()).at(0).name,
                 QStringLiteral("Kamau Hardware"));
        // The password never travelled.
        QVERIFY(!standin.log().contains(kPassword.trimmed()));
    }

    void aStalledUploadEndsAndIsSentAgain()
    {
        StandinProcess standin;
        QVERIFY2(standin.start(), qPrintable(standin.lastError));
        FreshVault<VaultDatabase> shop;
        QVERIFY2(shop.open().isEmpty(), qPrintable(shop.lastError));
        prepare(*shop, standin, QStringLiteral("SD-SHOP-PC"));
        QVERIFY(standin.addFault(QStringLiteral("/api/solvanta-desk/cloud-backup/upload"),
                                 QStringLiteral("hang"), 0, 1));

        backup::CloudBackups cloud(shop.get());
        // Far below the 30 seconds of waitFor(), so the reply comes from the client giving up and
        // not from the test's own limit.
        cloud.setIdleLimitMs(1500);
        const backup::CloudReply stalled =
            waitFor([&](auto done) { QVERIFY(cloud.upload(QStringLiteral("auto_daily"), done)); });
        QVERIFY(!stalled.success);
        QVERIFY(!stalled.message.isEmpty());
        // The ended upload must free the client, since the second upload() below has to be
        // accepted by the same object.
        QVERIFY(!cloud.uploadInProgress());
        // The "0" is the default for a key not written: a failed upload must not count as the time
        // of the last copy.
        QCOMPARE(shop->readSecureValue(QStringLiteral("backup_last_cloud_epoch"), QStringLiteral("0")),
                 QStringLiteral("0"));

        const backup::CloudReply again =
            waitFor([&](auto done) { QVERIFY(cloud.upload(QStringLiteral("auto_daily"), done)); });
        QVERIFY2(again.success, qPrintable(again.message));
    }
};

QTEST_GUILESS_MAIN(TestCloudBackups)
#include "tst_cloudbackups.moc"
