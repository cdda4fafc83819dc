// Five wrong tries, then a five-minute wait: counted in the vault so that a
// restart does not reset them, per secret and per person, with every failure,
// refusal and lock in the audit chain.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "shell/auth/AttemptGuard.h"

#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

// Gives the event types oldest first. prepend() turns the listing round, so the expected lists
// read in time order only while listSecurityAuditEvents() hands out the newest event first.
QStringList auditTypes(VaultDatabase *vault)
{
    QStringList types;
    const auto events = vault->listSecurityAuditEvents(vault->currentTenantId(), 100);
    for (const SecurityAuditEvent &e : events)
        types.prepend(e.event_type);
    return types;
}

} // namespace

class TestAttemptGuard : public QObject {
    Q_OBJECT
private slots:
    void fiveWrongThenWait_data();
    void fiveWrongThenWait();
    void countSurvivesARestart();
    void successClearsTheCount();
    void subjectsAndSecretsCountApart();
};

void TestAttemptGuard::fiveWrongThenWait_data()
{
    // The secret travels through the data table as an int and is cast back to GuardedSecret in the
    // test.
    QTest::addColumn<int>("secret");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("eventPrefix");
    QTest::addRow("screen-lock PIN") << int(GuardedSecret::ScreenLockPin) << QString() << "screen_unlock";
    QTest::addRow("offline owner password") << int(GuardedSecret::OwnerPassword) << "owner@shop.example"
                                            << "owner_login";
    QTest::addRow("registration code") << int(GuardedSecret::RegistrationCode) << "new@shop.example"
                                       << "registration_code";
    QTest::addRow("reset code") << int(GuardedSecret::ResetCode) << "owner@shop.example"
                                << "reset_code";
}

void TestAttemptGuard::fiveWrongThenWait()
{
    QFETCH(int, secret);
    QFETCH(QString, subject);
    QFETCH(QString, eventPrefix);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    // The clock below captures this variable by reference, so moving it forward moves the time
    // that later guards see.
    QDateTime now = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    auto clock = [&now] { return now; };

    // Counting from 1 gives one round fewer than the limit: four failures for a limit of five, and
    // none of them may return a text. A new guard in each round shows that the count lives in the
    // vault and not in the object.
    for (int i = 1; i < kMaxWrongAttempts; ++i) {
        AttemptGuard guard(fresh.get(), GuardedSecret(secret), subject, clock);
        QCOMPARE(guard.refusal(), QString());
        QCOMPARE(guard.recordFailure(), QString());
    }
    {
        AttemptGuard guard(fresh.get(), GuardedSecret(secret), subject, clock);
        QCOMPARE(guard.refusal(), QString());
        QCOMPARE(guard.recordFailure(), QStringLiteral("Too many wrong attempts. Try again in 5 minutes."));
    }
    // The lock began at 09:00:00 and lasts 300 seconds. After 241 seconds 59 are left, which the
    // text rounds up to 1 minute.
    now = now.addSecs(4 * 60 + 1);
    {
        AttemptGuard guard(fresh.get(), GuardedSecret(secret), subject, clock);
        QCOMPARE(guard.refusal(), QStringLiteral("Too many wrong attempts. Try again in 1 minute."));
    }
    // 301 seconds have passed by now, so the lock is over and the count is back at 0.
    now = now.addSecs(60);
    {
        AttemptGuard guard(fresh.get(), GuardedSecret(secret), subject, clock);
        QCOMPARE(guard.refusal(), QString());
        QCOMPARE(guard.failures(), 0);
    }

    QStringList expected;
    for (int i = 0; i < kMaxWrongAttempts; ++i)
        expected << eventPrefix + QStringLiteral("_failed");
    // The fifth failure writes its own event first and the lock after it. The closing _failed is
    // the refusal given during the wait; the refusal() calls that returned an empty text left no
    // event.
    expected << eventPrefix + QStringLiteral("_locked") << eventPrefix + QStringLiteral("_failed");
    QCOMPARE(auditTypes(fresh.get()), expected);
    QVERIFY(fresh->verifySecurityAuditChain(fresh->currentTenantId()));
}

void TestAttemptGuard::countSurvivesARestart()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    // Time stands still in this test, so the count cannot change by waiting while the vault is
    // closed and opened again.
    const QDateTime now(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    auto clock = [now] { return now; };
    for (int i = 0; i < kMaxWrongAttempts - 1; ++i)
        AttemptGuard(fresh.get(), GuardedSecret::ScreenLockPin, QString(), clock).recordFailure();

    fresh.recreate();
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    AttemptGuard guard(fresh.get(), GuardedSecret::ScreenLockPin, QString(), clock);
    QCOMPARE(guard.failures(), kMaxWrongAttempts - 1);
    // Four failures from before the restart plus this one reach the limit, so a text comes back
    // and the lock starts. secondsLocked() has to be asked after it.
    QVERIFY(!guard.recordFailure().isEmpty());
    QVERIFY(guard.secondsLocked() > 0);
}

void TestAttemptGuard::successClearsTheCount()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    const QString subject = QStringLiteral("owner@shop.example");
    for (int i = 0; i < kMaxWrongAttempts - 1; ++i)
        AttemptGuard(fresh.get(), GuardedSecret::OwnerPassword, subject).recordFailure();
    AttemptGuard(fresh.get(), GuardedSecret::OwnerPassword, subject).recordSuccess();
    AttemptGuard guard(fresh.get(), GuardedSecret::OwnerPassword, subject);
    QCOMPARE(guard.failures(), 0);
    // If recordSuccess() had left the four failures standing, this would be the fifth and would
    // return the lock text.
    QCOMPARE(guard.recordFailure(), QString());
}

void TestAttemptGuard::subjectsAndSecretsCountApart()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    for (int i = 0; i < kMaxWrongAttempts; ++i)
        AttemptGuard(fresh.get(), GuardedSecret::ResetCode, QStringLiteral("a@shop.example")).recordFailure();
    // Blanks around the address and capital letters must not open a second count: this is the
    // locked subject typed differently.
    QVERIFY(!AttemptGuard(fresh.get(), GuardedSecret::ResetCode, QStringLiteral(" A@Shop.example "))
                 .refusal()
                 .isEmpty());
    // Another address under the same secret, and then the same address under another secret, must
    // both still be free.
    QVERIFY(AttemptGuard(fresh.get(), GuardedSecret::ResetCode, QStringLiteral("b@shop.example"))
                .refusal()
                .isEmpty());
    QVERIFY(AttemptGuard(fresh.get(), GuardedSecret::OwnerPassword, QStringLiteral("a@shop.example"))
                .refusal()
                .isEmpty());
}

// No widgets are used here, so a main without a GUI application is enough. The moc include has to
// follow because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestAttemptGuard)
#include "tst_attemptguard.moc"
