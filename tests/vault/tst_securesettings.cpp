// The encrypted settings store: every value sealed to its key, writes and
// deletes that say whether they happened, and no clear text without a key.
#include "FreshVault.h"
#include "SqliteProbe.h"

#include "vault/VaultCore.h"
#include "vault/WriteScope.h"

#include <QMutexLocker>
#include <QTest>

#include <chrono>
#include <future>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::SqliteProbe;

namespace {

// A vault whose master key is gone from memory, as after a failed load.
class KeylessVault : public VaultCore {
public:
    void dropKey() { masterKeyBlock().wipe(); }
};

} // namespace

class TestSecureSettings : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void neverWrittenReadsDefault();
    void valueIsStoredSealed();
    void secondWriteReplacesTheRow();
    void valueCopiedToAnotherKeyReadsDefault();
    void deleteReportsWhatHappened();
    void closedVaultReadsDefaultsAndRefusesWrites();
    void writeFailsClosedWithoutKey();
    void plainLegacyValueStillReads();
    void failedWriteKeepsPreviousValue();
    void sealingNeverWaitsForTheVaultLock_data();
    void sealingNeverWaitsForTheVaultLock();
    void cachedReadsFollowEveryChange_data();
    void cachedReadsFollowEveryChange();
};

void TestSecureSettings::roundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::addRow("plain") << QStringLiteral("Thank you for your business!");
    QTest::addRow("empty") << QString();
    QTest::addRow("json") << QStringLiteral("[{\"id\":\"a\",\"qty\":2}]");
    QTest::addRow("non-latin") << QStringLiteral("Karibu tena — ありがとう");
}

void TestSecureSettings::roundTrip()
{
    QFETCH(QString, value);
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.open(), QString());
    QVERIFY(fresh->writeSecureValue(QStringLiteral("receipt_footer"), value));
    QCOMPARE(fresh->readSecureValue(QStringLiteral("receipt_footer"), QStringLiteral("default")), value);
}

void TestSecureSettings::neverWrittenReadsDefault()
{
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.open(), QString());
    QCOMPARE(fresh->readSecureValue(QStringLiteral("lock_minutes"), QStringLiteral("5")),
             QStringLiteral("5"));
}

void TestSecureSettings::valueIsStoredSealed()
{
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.open(), QString());
    QVERIFY(fresh->writeSecureValue(QStringLiteral("business_tax_pin"), QStringLiteral("P051234567X")));
    SqliteProbe probe(fresh->databasePath());
    const QString stored =
        probe.value(QStringLiteral("SELECT v_enc FROM secure_kv WHERE k = 'business_tax_pin';"));
    QVERIFY(stored.startsWith(QLatin1String("ENC1:")));
    QVERIFY(!stored.contains(QLatin1String("P051234567X")));
}

void TestSecureSettings::secondWriteReplacesTheRow()
{
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.open(), QString());
    QVERIFY(fresh->writeSecureValue(QStringLiteral("dark_mode"), QStringLiteral("false")));
    SqliteProbe probe(fresh->databasePath());
    // Age the first write so the second one's stamp is sure to differ.
    const QString firstStamp = QStringLiteral("2000-01-01T00:00:00.000Z");
    QVERIFY(probe.exec(QStringLiteral("UPDATE secure_kv SET updated_at = '2000-01-01T00:00:00.000Z' "
                                      "WHERE k = 'dark_mode';")));
    QVERIFY(fresh->writeSecureValue(QStringLiteral("dark_mode"), QStringLiteral("true")));
    QCOMPARE(probe.count(QStringLiteral("SELECT COUNT(*) FROM secure_kv WHERE k = 'dark_mode';")), 1);
    QVERIFY(probe.value(QStringLiteral("SELECT updated_at FROM secure_kv WHERE k = 'dark_mode';")) >
            firstStamp);
    QCOMPARE(fresh->readSecureValue(QStringLiteral("dark_mode")), QStringLiteral("true"));
}

void TestSecureSettings::valueCopiedToAnotherKeyReadsDefault()
{
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.open(), QString());
    QVERIFY(fresh->writeSecureValue(QStringLiteral("backup_passphrase"), QStringLiteral("s3cret")));
    SqliteProbe probe(fresh->databasePath());
    QVERIFY(probe.exec(
        QStringLiteral("INSERT INTO secure_kv(k, v_enc, updated_at) SELECT 'receipt_footer', v_enc, "
                       "updated_at FROM secure_kv WHERE k = 'backup_passphrase';")));
    QCOMPARE(fresh->readSecureValue(QStringLiteral("receipt_footer"), QStringLiteral("fallback")),
             QStringLiteral("fallback"));
}

void TestSecureSettings::deleteReportsWhatHappened()
{
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.open(), QString());
    QVERIFY(fresh->writeSecureValue(QStringLiteral("auth_token"), QStringLiteral("tok")));
    QVERIFY(fresh->deleteSecureValue(QStringLiteral("auth_token")));
    QCOMPARE(fresh->readSecureValue(QStringLiteral("auth_token"), QStringLiteral("none")),
             QStringLiteral("none"));
    // Deleting what is not there is not an error.
    QVERIFY(fresh->deleteSecureValue(QStringLiteral("never_written")));
}

void TestSecureSettings::closedVaultReadsDefaultsAndRefusesWrites()
{
    FreshVault<VaultCore> fresh;
    QVERIFY(!fresh->writeSecureValue(QStringLiteral("dark_mode"), QStringLiteral("true")));
    QVERIFY(!fresh->deleteSecureValue(QStringLiteral("dark_mode")));
    QCOMPARE(fresh->readSecureValue(QStringLiteral("dark_mode"), QStringLiteral("false")),
             QStringLiteral("false"));
}

void TestSecureSettings::writeFailsClosedWithoutKey()
{
    FreshVault<KeylessVault> fresh;
    QCOMPARE(fresh.open(), QString());
    fresh->dropKey();
    QVERIFY(!fresh->writeSecureValue(QStringLiteral("integration_paystack"), QStringLiteral("sk_live_abc")));
    SqliteProbe probe(fresh->databasePath());
    QCOMPARE(probe.count(QStringLiteral("SELECT COUNT(*) FROM secure_kv WHERE k = 'integration_paystack';")),
             0);
    QCOMPARE(probe.count(QStringLiteral("SELECT COUNT(*) FROM secure_kv WHERE v_enc LIKE '%sk_live_abc%';")),
             0);
}

void TestSecureSettings::plainLegacyValueStillReads()
{
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.open(), QString());
    SqliteProbe probe(fresh->databasePath());
    QVERIFY(probe.exec(
        QStringLiteral("INSERT INTO secure_kv VALUES('app_language', 'sw', '2024-01-01T00:00:00.000Z');")));
    QCOMPARE(fresh->readSecureValue(QStringLiteral("app_language"), QStringLiteral("en")),
             QStringLiteral("sw"));
}

void TestSecureSettings::failedWriteKeepsPreviousValue()
{
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.open(), QString());
    QVERIFY(fresh->writeSecureValue(QStringLiteral("lock_minutes"), QStringLiteral("5")));
    SqliteProbe probe(fresh->databasePath());
    QVERIFY(probe.exec(QStringLiteral("CREATE TRIGGER refuse_kv BEFORE UPDATE ON secure_kv "
                                      "BEGIN SELECT RAISE(ABORT, 'refused'); END;")));
    QVERIFY(!fresh->writeSecureValue(QStringLiteral("lock_minutes"), QStringLiteral("1")));
    QCOMPARE(fresh->readSecureValue(QStringLiteral("lock_minutes")), QStringLiteral("5"));
}

void TestSecureSettings::sealingNeverWaitsForTheVaultLock_data()
{
    QTest::addColumn<bool>("field");
    QTest::addRow("field text") << true;
    QTest::addRow("vault-key blob") << false;
}

// A worker seals and opens while another thread holds the vault's lock for
// as long as it likes (a run of sales, a long write): the crypto goes on
// without it, and what it sealed opens again where the lock is free.
void TestSecureSettings::sealingNeverWaitsForTheVaultLock()
{
    QFETCH(bool, field);
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.open(), QString());
    VaultCore &vault = *fresh;
    const QString text = QStringLiteral("Wanjiku Stores, 0712 345 678");
    const QString context = QStringLiteral("doc:held-lock");
    const auto sealAndOpen = [&vault, &text, &context, field]() -> std::pair<QString, QString> {
        if (field) {
            const QString sealed = vault.encryptField(text, context);
            return {sealed, vault.decryptField(sealed, context)};
        }
        const QByteArray sealed = vault.encryptWithVaultKey(text.toUtf8(), context.toUtf8());
        return {QString::fromLatin1(sealed.toBase64()),
                QString::fromUtf8(vault.decryptWithVaultKey(sealed, context.toUtf8()))};
    };

    std::pair<QString, QString> done;
    {
        QMutexLocker held(&vault.mutex());
        std::future<std::pair<QString, QString>> worker = std::async(std::launch::async, sealAndOpen);
        // Were the crypto to take the vault lock, the worker would wait here
        // for good; the bound only keeps such a run from hanging.
        const bool finished = worker.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        held.unlock();
        QVERIFY2(finished, "the worker waited for the vault lock");
        done = worker.get();
    }
    QVERIFY(!done.first.isEmpty());
    QCOMPARE(done.second, text);
    if (field) {
        QVERIFY(done.first.startsWith(QLatin1String("ENC1:")));
        QCOMPARE(vault.decryptField(done.first, context), text);
    }
}

// Settings read together through the cache (one look at the file's version
// for all of them) follow every change of any one of them, wherever it was
// made, and never keep what a scope rolled back.
void TestSecureSettings::cachedReadsFollowEveryChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("expected"); // the changed setting's value read afterwards
    QTest::addRow("written here") << "write"
                                  << "B2";
    QTest::addRow("deleted here") << "delete"
                                  << "-";
    QTest::addRow("written by another connection") << "other write"
                                                   << "B2";
    QTest::addRow("deleted by another connection") << "other delete"
                                                   << "-";
    QTest::addRow("written in a scope rolled back") << "rolled back"
                                                    << "B1";
}

void TestSecureSettings::cachedReadsFollowEveryChange()
{
    QFETCH(QString, change);
    QFETCH(QString, expected);
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.open(), QString());
    const QString a = QStringLiteral("receipt_footer"), b = QStringLiteral("lock_minutes"),
                  missing = QStringLiteral("never_written");
    QVERIFY(fresh->writeSecureValue(a, QStringLiteral("A1")));
    QVERIFY(fresh->writeSecureValue(b, QStringLiteral("B1")));
    const QStringList keys{a, b, missing},
        defaults{QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("none")};
    // Read twice: the second answer comes from what the first one kept.
    for (int i = 0; i < 2; ++i)
        QCOMPARE(fresh->readCachedSecureValues(keys, defaults),
                 (QStringList{QStringLiteral("A1"), QStringLiteral("B1"), QStringLiteral("none")}));

    SqliteProbe probe(fresh->databasePath());
    if (change == QLatin1String("write")) {
        QVERIFY(fresh->writeSecureValue(b, QStringLiteral("B2")));
    } else if (change == QLatin1String("delete")) {
        QVERIFY(fresh->deleteSecureValue(b));
    } else if (change == QLatin1String("other write")) {
        // A value stored as plain text reads as it is.
        QVERIFY(probe.exec(QStringLiteral("UPDATE secure_kv SET v_enc = 'B2' WHERE k = 'lock_minutes';")));
    } else if (change == QLatin1String("other delete")) {
        QVERIFY(probe.exec(QStringLiteral("DELETE FROM secure_kv WHERE k = 'lock_minutes';")));
    } else {
        WriteScope scope(*fresh);
        QVERIFY(scope.began());
        QVERIFY(scope.writeSetting(b, QStringLiteral("B2")));
        // The scope sees its own write, and nothing of it is kept.
        QCOMPARE(fresh->readCachedSecureValues(keys, defaults).value(1), QStringLiteral("B2"));
    }
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(fresh->readCachedSecureValues(keys, defaults),
                 (QStringList{QStringLiteral("A1"), expected, QStringLiteral("none")}));
        QCOMPARE(fresh->readCachedSecureValue(b, QStringLiteral("-")), expected);
    }
    // A key asked without a default of its own reads as empty text.
    QCOMPARE(fresh->readCachedSecureValues({missing, a}), (QStringList{QString(), QStringLiteral("A1")}));
}

QTEST_GUILESS_MAIN(TestSecureSettings)
#include "tst_securesettings.moc"
