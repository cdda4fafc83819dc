#include "FreshVault.h"
#include "data/VaultDatabase.h"

#include <QtTest>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

const QString kOtherTenant = QStringLiteral("t-branch-2");

StaffMember member(const QString &id, const QString &tenant, const QString &name, const QString &employeeId,
                   const QString &pin)
{
    StaffMember m;
    m.id = id;
    m.tenant_id = tenant;
    m.name = name;
    m.employee_id = employeeId;
    m.login_pin_hash = VaultDatabase::hashStaffPin(pin);
    return m;
}

class SignInFixture {
public:
    SignInFixture()
    {
        error = fresh.open();
        now = QDateTime(QDate(2026, 3, 2), QTime(8, 0), Qt::UTC);
        fresh->setStaffSignInClock([this] { return now; });
        current = fresh->currentTenantId();
    }
    bool add(StaffMember m) { return fresh->saveStaffMember(m, false); }
    bool signIn(const QString &id, const QString &pin, QString *message = nullptr, StaffMember *out = nullptr,
                QString *tenant = nullptr)
    {
        return fresh->authenticateStaffLogin(id, pin, out, tenant, message);
    }
    int events(const QString &tenant, const QString &type)
    {
        int count = 0;
        for (const SecurityAuditEvent &e : fresh->listSecurityAuditEvents(tenant, 1000))
            count += e.event_type == type ? 1 : 0;
        return count;
    }

    FreshVault<VaultDatabase> fresh;
    QString error;
    QString current;
    QDateTime now;
};

} // namespace

class TestStaffSignIn : public QObject {
    Q_OBJECT

private slots:
    void matching_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("expectedId"); // empty: no sign-in
        QTest::addRow("staff ID") << "EMP-0002"
                                  << "2468"
                                  << "m-amina";
        QTest::addRow("staff ID, other case") << "emp-0002"
                                              << "2468"
                                              << "m-amina";
        QTest::addRow("staff ID with blanks, PIN with blanks") << "  EMP-0002 "
                                                               << " 2468 "
                                                               << "m-amina";
        QTest::addRow("e-mail") << "AMINA@shop.test"
                                << "2468"
                                << "m-amina";
        QTest::addRow("name") << "amina otieno"
                              << "2468"
                              << "m-amina";
        QTest::addRow("local phone") << "0712 345 678"
                                     << "2468"
                                     << "m-amina";
        QTest::addRow("international phone") << "+254712345678"
                                             << "2468"
                                             << "m-amina";
        QTest::addRow("seven digits of the phone") << "2345678"
                                                   << "2468"
                                                   << "m-amina";
        QTest::addRow("six digits never match a phone") << "345678"
                                                        << "2468"
                                                        << "";
        QTest::addRow("wrong PIN") << "EMP-0002"
                                   << "2469"
                                   << "";
        QTest::addRow("status Active") << "EMP-0003"
                                       << "1111"
                                       << "m-capital";
        QTest::addRow("status with a leading blank") << "EMP-0004"
                                                     << "1111"
                                                     << "";
        QTest::addRow("revoked card") << "EMP-0005"
                                      << "1111"
                                      << "";
        QTest::addRow("no PIN hash") << "EMP-0006"
                                     << "1111"
                                     << "";
        QTest::addRow("member of another business") << "EMP-0100"
                                                    << "9999"
                                                    << "m-branch";
        QTest::addRow("blank identifier") << "   "
                                          << "2468"
                                          << "";
        QTest::addRow("blank PIN") << "EMP-0002"
                                   << "  "
                                   << "";
    }
    void matching()
    {
        QFETCH(QString, identifier);
        QFETCH(QString, pin);
        QFETCH(QString, expectedId);
        SignInFixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        StaffMember amina = member("m-amina", f.current, "Amina Otieno", "EMP-0002", "2468");
        amina.email = QStringLiteral("amina@shop.test");
        amina.phone = QStringLiteral("+254 712 345 678");
        QVERIFY(f.add(amina));
        StaffMember capital = member("m-capital", f.current, "Brian", "EMP-0003", "1111");
        capital.status = QStringLiteral("Active");
        QVERIFY(f.add(capital));
        StaffMember blank = member("m-blank", f.current, "Chebet", "EMP-0004", "1111");
        blank.status = QStringLiteral(" active");
        QVERIFY(f.add(blank));
        StaffMember revoked = member("m-revoked", f.current, "Daudi", "EMP-0005", "1111");
        revoked.card_revoked = true;
        QVERIFY(f.add(revoked));
        QVERIFY(f.add(member("m-nopin", f.current, "Esther", "EMP-0006", "")));
        QVERIFY(f.add(member("m-branch", kOtherTenant, "Faith", "EMP-0100", "9999")));

        StaffMember out;
        out.name = QStringLiteral("untouched");
        QString tenant = QStringLiteral("untouched");
        QString message;
        const bool ok = f.signIn(identifier, pin, &message, &out, &tenant);
        QCOMPARE(ok, !expectedId.isEmpty());
        if (ok) {
            QCOMPARE(out.id, expectedId);
            QCOMPARE(tenant, expectedId == QLatin1String("m-branch") ? kOtherTenant : f.current);
            QVERIFY(out.login_password.isEmpty());
        } else {
            QCOMPARE(out.name, QStringLiteral("untouched"));
            QCOMPARE(tenant, QStringLiteral("untouched"));
            QVERIFY(!message.isEmpty());
        }
    }

    void ambiguousEntryRefused_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addRow("staff ID in two businesses") << "EMP-0007";
        QTest::addRow("shared name") << "Joseph Kamau";
        QTest::addRow("shared phone") << "0722000111";
    }
    void ambiguousEntryRefused()
    {
        QFETCH(QString, identifier);
        SignInFixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        StaffMember a = member("m-a", f.current, "Joseph Kamau", "EMP-0007", "1234");
        a.phone = QStringLiteral("0722 000 111");
        StaffMember b = member("m-b", kOtherTenant, "Joseph Kamau", "EMP-0007", "5678");
        b.phone = QStringLiteral("+254 722 000 111");
        QVERIFY(f.add(a));
        QVERIFY(f.add(b));
        QString message;
        StaffMember out;
        QVERIFY(!f.signIn(identifier, QStringLiteral("1234"), &message, &out));
        QVERIFY(!f.signIn(identifier, QStringLiteral("5678"), &message, &out));
        QVERIFY(out.id.isEmpty());
        QCOMPARE(
            message,
            QStringLiteral("This entry matches more than one team member. Sign in with your own staff ID."));
        QCOMPARE(f.events(f.current, QStringLiteral("staff_login_failed")), 2);
        // A revoked namesake does not make the entry ambiguous.
        b.card_revoked = true;
        QVERIFY(f.add(b));
        QVERIFY(f.signIn(identifier, QStringLiteral("1234"), &message, &out));
        QCOMPARE(out.id, QStringLiteral("m-a"));
    }

    void plainPinRehashedOnFirstSuccess()
    {
        SignInFixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        StaffMember legacy = member("m-old", f.current, "Grace", "EMP-0009", "");
        legacy.login_pin_hash = QStringLiteral("0042");
        QVERIFY(f.add(legacy));
        QVERIFY(!f.signIn(QStringLiteral("EMP-0009"), QStringLiteral("42")));
        QCOMPARE(f.fresh->listStaffMembers(f.current).front().login_pin_hash, QStringLiteral("0042"));

        StaffMember out;
        QVERIFY(f.signIn(QStringLiteral("EMP-0009"), QStringLiteral("0042"), nullptr, &out));
        const QString stored = f.fresh->listStaffMembers(f.current).front().login_pin_hash;
        QVERIFY(stored.startsWith(QStringLiteral("s1$")));
        QCOMPARE(out.login_pin_hash, stored);
        QVERIFY(VaultDatabase::verifyStaffPin(QStringLiteral("0042"), stored));
        QVERIFY(f.signIn(QStringLiteral("EMP-0009"), QStringLiteral("0042")));
    }

    void lockoutAndExpiry()
    {
        SignInFixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        QVERIFY(f.add(member("m-amina", f.current, "Amina", "EMP-0002", "2468")));
        QString message;
        // Different spellings of one ID count together.
        const QStringList spellings = {"EMP-0002", "emp-0002", " EMP-0002", "Emp-0002"};
        for (int i = 0; i < 4; ++i) {
            QVERIFY(!f.signIn(spellings.at(i), QStringLiteral("0000"), &message));
            QCOMPARE(message, QStringLiteral("Staff ID or PIN is incorrect."));
            f.now = f.now.addSecs(60);
        }
        QVERIFY(!f.signIn(QStringLiteral("EMP-0002"), QStringLiteral("0000"), &message));
        QCOMPARE(message, QStringLiteral(
                              "Too many failed sign-in attempts for this staff ID. Try again in 5 minutes."));
        QCOMPARE(f.events(f.current, QStringLiteral("staff_login_locked")), 1);

        // Even the right PIN is refused while the lock runs; another ID is not affected.
        f.now = f.now.addSecs(4 * 60 + 30);
        QVERIFY(!f.signIn(QStringLiteral("emp-0002"), QStringLiteral("2468"), &message));
        QCOMPARE(message, QStringLiteral(
                              "Too many failed sign-in attempts for this staff ID. Try again in 1 minute."));
        QVERIFY(!f.signIn(QStringLiteral("EMP-0003"), QStringLiteral("0000"), &message));
        QCOMPARE(message, QStringLiteral("Staff ID or PIN is incorrect."));

        f.now = f.now.addSecs(31);
        QVERIFY(f.signIn(QStringLiteral("EMP-0002"), QStringLiteral("2468"), &message));
        QCOMPARE(f.events(f.current, QStringLiteral("staff_login_success")), 1);
        QCOMPARE(f.events(f.current, QStringLiteral("staff_login_failed")), 7);
        for (const SecurityAuditEvent &e : f.fresh->listSecurityAuditEvents(f.current, 100))
            QVERIFY2(!e.summary.contains(QStringLiteral("2468")) &&
                         !e.summary.contains(QStringLiteral("0000")),
                     qPrintable(e.summary));
    }

    void failuresOutsideTheWindowDoNotLock()
    {
        SignInFixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        QVERIFY(f.add(member("m-amina", f.current, "Amina", "EMP-0002", "2468")));
        for (int i = 0; i < 4; ++i)
            QVERIFY(!f.signIn(QStringLiteral("EMP-0002"), QStringLiteral("0000")));
        f.now = f.now.addSecs(15 * 60 + 1);
        QString message;
        QVERIFY(!f.signIn(QStringLiteral("EMP-0002"), QStringLiteral("0000"), &message));
        QCOMPARE(message, QStringLiteral("Staff ID or PIN is incorrect."));
        QVERIFY(f.signIn(QStringLiteral("EMP-0002"), QStringLiteral("2468")));
    }

    // Unknown IDs are counted too, and the guard is kept in the vault across restarts.
    void lockSurvivesReopen()
    {
        SignInFixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        for (int i = 0; i < 5; ++i)
            QVERIFY(!f.signIn(QStringLiteral("0712000000"), QStringLiteral("1111")));
        f.fresh.recreate();
        QVERIFY2(f.fresh.open().isEmpty(), qPrintable(f.fresh.lastError));
        f.fresh->setStaffSignInClock([&f] { return f.now; });
        StaffMember m = member("m-late", f.current, "Hassan", "EMP-0011", "1111");
        m.phone = QStringLiteral("+254 712 000 000");
        QVERIFY(f.add(m));
        QString message;
        QVERIFY(!f.signIn(QStringLiteral("+254712000000"), QStringLiteral("1111"), &message));
        QVERIFY(message.startsWith(QStringLiteral("Too many failed sign-in attempts")));
        QVERIFY(f.signIn(QStringLiteral("EMP-0011"), QStringLiteral("1111")));
    }

    void successIsAuditedInTheMembersBusiness()
    {
        SignInFixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        QVERIFY(f.add(member("m-branch", kOtherTenant, "Faith", "EMP-0100", "9999")));
        QVERIFY(f.signIn(QStringLiteral("EMP-0100"), QStringLiteral("9999")));
        QCOMPARE(f.events(kOtherTenant, QStringLiteral("staff_login_success")), 1);
        const auto events = f.fresh->listSecurityAuditEvents(kOtherTenant, 10);
        QCOMPARE(events.front().actor_name, QStringLiteral("Faith"));
        QVERIFY(f.fresh->verifySecurityAuditChain(kOtherTenant));
    }

    void blankEntryReadsNothing()
    {
        SignInFixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        QString message;
        QVERIFY(!f.signIn(QStringLiteral("  "), QStringLiteral("  "), &message));
        QCOMPARE(message, QStringLiteral("Enter your staff ID and PIN."));
        QCOMPARE(f.events(f.current, QStringLiteral("staff_login_failed")), 0);
    }
};

QTEST_GUILESS_MAIN(TestStaffSignIn)
#include "tst_staffsignin.moc"
