// What a successful sign-in leaves in the vault: a cloud reply without a
// token stores nothing; staff and offline owners land in their own business
// with its own profile, also after a sign-out and when switching business; a
// registration activated on the desk never takes over another owner's
// business. Also who may change the cloud server, and which addresses count.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "records/StaffRecords.h"
#include "shell/auth/OwnerAccount.h"
#include "shell/auth/ServerAddress.h"
#include "shell/auth/SessionStart.h"
#include "vault/BusinessScope.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

// Only the id, name and base currency are set, and the other fields keep the defaults of
// TenantProfile. A test that depends on another field sets it afterwards, as localActivation does
// with the email.
TenantProfile business(const QString &id, const QString &name, const QString &currency)
{
    TenantProfile b;
    b.id = id;
    b.name = name;
    b.base_currency = currency;
    return b;
}

// Name, role and login password are the same for each member made here, so tests tell members
// apart by id, employee id and email. The email may be empty, and staffLandsInTheirOwnBusiness
// depends on that.
StaffMember staffOf(const QString &tenantId, const QString &id, const QString &employeeId,
                    const QString &email)
{
    StaffMember m;
    m.id = id;
    m.tenant_id = tenantId;
    m.name = QStringLiteral("Wanjiru Kamau");
    m.employee_id = employeeId;
    m.email = email;
    m.role_name = QStringLiteral("Cashier");
    // staffLandsInTheirOwnBusiness types this same value to sign in and expects the role name
    // above as the user's role, so a change here has to be made there too.
    m.login_password = QStringLiteral("4321");
    return m;
}

// Signs an owner of `id` in and out, so its business and profile are kept.
void keepOwnerBusiness(VaultDatabase *vault, const TenantProfile &b, const QString &email)
{
    vault->saveTenantProfile(b);
    UserProfile owner;
    // Built from the business id so that a test can predict the session token: biz-a gives the
    // user owner-of-biz-a, and the offline session is then expected to hold
    // local-owner-session-owner-of-biz-a.
    owner.id = QStringLiteral("owner-of-") + b.id;
    owner.tenant_id = b.id;
    owner.name = QStringLiteral("Owner of ") + b.name;
    owner.email = email;
    vault->saveUserProfile(owner);
    // The sign-out comes last, after both saves, so the next call can put another business into
    // the same vault. No owner email or password is stored here, so a test that needs the
    // remembered owner writes it itself.
    vault->clearSession();
}

} // namespace

// Each test that needs a vault opens its own, so nothing carries over from one test to the next
// and their order does not matter. Qt Test runs a slot once per row of the slot with the same name
// plus _data, which is why those names must stay paired.
class TestSessionStart : public QObject {
    Q_OBJECT
private slots:
    void cloudReplyWithoutTokenStoresNothing_data();
    void cloudReplyWithoutTokenStoresNothing();
    void cloudReplyIsStored();
    void cloudStaffUserBecomesTheOperator();
    void staffLandsInTheirOwnBusiness();
    void staffOfABusinessNeverSeenGetsAFreshProfile();
    void ownerOfflineAfterSignOutLandsInOwnBusiness();
    void localActivation_data();
    void localActivation();
    void serverAddress_data();
    void serverAddress();
    void serverAddressLockedOnceABusinessIsHere();
};

void TestSessionStart::cloudReplyWithoutTokenStoresNothing_data()
{
    QTest::addColumn<QJsonObject>("reply");
    // Handshake and user are complete in each row, so the token is the only thing that can make
    // the sign-in fail. The id t-9 comes back in the check of the last_sync_at key.
    const QJsonObject handshake{{"id", "t-9"}, {"name", "Server Shop"}};
    const QJsonObject user{{"id", "u-1"}, {"email", "x@shop.example"}, {"role", "owner"}};
    QTest::addRow("no token") << QJsonObject{{"handshake", handshake}, {"user", user}};
    QTest::addRow("empty token") << QJsonObject{{"token", ""}, {"handshake", handshake}, {"user", user}};
    // Two spaces are not an empty string, so a bare isEmpty() check would let this row through.
    QTest::addRow("blank token") << QJsonObject{{"token", "  "}, {"handshake", handshake}, {"user", user}};
    // QJsonValue::toString() gives an empty string for a number, while a conversion through
    // QVariant would give "12345". This row holds the rule that only a JSON string counts as a
    // token.
    QTest::addRow("number token") << QJsonObject{{"token", 12345}, {"handshake", handshake}, {"user", user}};
}

void TestSessionStart::cloudReplyWithoutTokenStoresNothing()
{
    QFETCH(QJsonObject, reply);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    // A named business is stored first, so a refused reply that still wrote its handshake would
    // show up as Server Shop in place of Kept Shop.
    fresh->saveTenantProfile(
        business(QStringLiteral("biz-a"), QStringLiteral("Kept Shop"), QStringLiteral("KES")));
    // Created after the setup save, so that signals from the save are not counted. The expected
    // count of 0 at the end depends on this order.
    QSignalSpy changed(fresh.get(), &VaultDatabase::dataChanged);

    QVERIFY(!startCloudSession(fresh.get(), reply));
    QCOMPARE(fresh->authToken(), QString());
    QCOMPARE(fresh->loadTenantProfile().name, QStringLiteral("Kept Shop"));
    QCOMPARE(fresh->loadUserProfile().id, QString());
    // The default "absent" tells a missing key from one stored with an empty value. A successful
    // sign-in leaves this key present but empty, so reading it without a default could not show
    // the difference.
    QCOMPARE(fresh->readSecureValue(QStringLiteral("last_sync_at:t-9"), QStringLiteral("absent")),
             QStringLiteral("absent"));
    QCOMPARE(changed.count(), 0);
}

void TestSessionStart::cloudReplyIsStored()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    // Set before the sign-in, so the empty override found afterwards proves that the sign-in
    // dropped it. The spies come after this line and therefore count only what the sign-in emits.
    fresh->setActiveRoleOverride(QStringLiteral("cashier"));
    QSignalSpy changed(fresh.get(), &VaultDatabase::dataChanged);
    QSignalSpy permissions(fresh.get(), &VaultDatabase::permissionsChanged);
    // The business sits under "tenant" here, while other tests put its id and name directly in the
    // handshake, so both shapes have to be read. Its id is the number 42 and must end up as the
    // text "42", in the user's tenant_id and in the key last_sync_at:42 as well.
    const QJsonObject reply{
        {"token", "cloud-token-1"},
        {"handshake",
         QJsonObject{{"tenant", QJsonObject{{"id", 42}, {"name", "Cloud Shop"}, {"base_currency", "TZS"}}}}},
        {"user",
         QJsonObject{{"id", "u-7"}, {"name", "Amina"}, {"email", "amina@shop.example"}, {"role", "owner"}}}};
    QVERIFY(startCloudSession(fresh.get(), reply));
    QCOMPARE(fresh->authToken(), QStringLiteral("cloud-token-1"));
    QCOMPARE(fresh->currentTenantId(), QStringLiteral("42"));
    QCOMPARE(fresh->loadTenantProfile().name, QStringLiteral("Cloud Shop"));
    QCOMPARE(fresh->loadUserProfile().tenant_id, QStringLiteral("42"));
    // An empty result means the key exists with an empty value, since a missing key would return
    // "absent".
    QCOMPARE(fresh->readSecureValue(QStringLiteral("last_sync_at:42"), QStringLiteral("absent")), QString());
    QCOMPARE(fresh->activeRoleOverride(), QString());
    // Only a lower bound, because one sign-in may write several things and announce each of them.
    QVERIFY(changed.count() >= 1);
    QVERIFY(permissions.count() >= 1);
    QVERIFY(vaultHoldsBusiness(fresh.get()));
}

// The cloud user and the stored staff member share nothing but the email: the ids are u-8 and s-1,
// and the stored address has capitals where the reply has none. The match therefore has to be made
// by email, ignoring case.
void TestSessionStart::cloudStaffUserBecomesTheOperator()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    {
        // The business the cloud signs in to, kept in this vault already.
        const AnotherBusiness cloudBusiness(*fresh, QStringLiteral("biz-c"));
        // The member is saved while cloudBusiness is alive, and the closing brace ends that object
        // before the sign-in starts. Moving the sign-in into the block would run it under the
        // other business's scope.
        QVERIFY(fresh->saveStaffMember(staffOf(QStringLiteral("biz-c"), QStringLiteral("s-1"),
                                               QStringLiteral("EMP-0001"),
                                               QStringLiteral("Cashier@Shop.example")),
                                       false));
    }
    const QJsonObject reply{
        {"token", "cloud-token-2"},
        {"handshake", QJsonObject{{"id", "biz-c"}, {"name", "C"}}},
        {"user", QJsonObject{{"id", "u-8"}, {"email", "cashier@shop.example"}, {"role", "cashier"}}}};
    QVERIFY(startCloudSession(fresh.get(), reply));
    QCOMPARE(fresh->activeOperatorStaffId(), QStringLiteral("s-1"));
}

void TestSessionStart::staffLandsInTheirOwnBusiness()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    VaultDatabase *vault = fresh.get();
    // Bravo is kept first and Alpha second, so Alpha is the business used last. A staff sign-in
    // that merely reused the latest profile would show Alpha Grocers in UGX, not Bravo Hardware in
    // TZS.
    keepOwnerBusiness(
        vault, business(QStringLiteral("biz-b"), QStringLiteral("Bravo Hardware"), QStringLiteral("TZS")),
        QStringLiteral("bravo@shop.example"));
    keepOwnerBusiness(
        vault, business(QStringLiteral("biz-a"), QStringLiteral("Alpha Grocers"), QStringLiteral("UGX")),
        QStringLiteral("alpha@shop.example"));
    // Written by hand because keepOwnerBusiness stores only the two profiles. It is the same key
    // that activateLocalOwner fills on a real registration.
    QVERIFY(
        vault->writeSecureValue(QLatin1String(kLocalOwnerEmailKey), QStringLiteral("alpha@shop.example")));
    {
        // Alpha was the last business in use, so Bravo's member needs this scope. It ends with the
        // block, before any session is started.
        const AnotherBusiness bravo(*vault, QStringLiteral("biz-b"));
        QVERIFY(vault->saveStaffMember(
            staffOf(QStringLiteral("biz-b"), QStringLiteral("s-2"), QStringLiteral("EMP-0002"), QString()),
            false));
    }

    // Alpha's owner is back at the desk offline: Alpha Grocers, in UGX.
    startOfflineOwnerSession(vault, QStringLiteral("Alpha@Shop.example"));
    // The session was asked for with a capital A in the address while the stored one is in lower
    // case, so the checks from here on also cover matching without regard to case.
    QCOMPARE(vault->currentTenantId(), QStringLiteral("biz-a"));
    QCOMPARE(vault->loadTenantProfile().name, QStringLiteral("Alpha Grocers"));
    QCOMPARE(vault->loadTenantProfile().base_currency, QStringLiteral("UGX"));
    QCOMPARE(vault->authToken(), QStringLiteral("local-owner-session-owner-of-biz-a"));

    // A staff member of Bravo signs in next: Bravo's own profile, not Alpha's name.
    vault->clearSession();
    StaffMember member;
    QString tenant;
    // The login fills both the member and the tenant, and the two are handed on unchanged to
    // startStaffSession. The business thus comes from the staff record and not from whatever the
    // vault had open.
    QVERIFY(
        vault->authenticateStaffLogin(QStringLiteral("EMP-0002"), QStringLiteral("4321"), &member, &tenant));
    startStaffSession(vault, member, tenant);
    QCOMPARE(vault->currentTenantId(), QStringLiteral("biz-b"));
    QCOMPARE(vault->loadTenantProfile().name, QStringLiteral("Bravo Hardware"));
    QCOMPARE(vault->loadTenantProfile().base_currency, QStringLiteral("TZS"));
    QCOMPARE(vault->authToken(), QStringLiteral("staff-local-session-s-2"));
    QCOMPARE(vault->activeOperatorStaffId(), QStringLiteral("s-2"));
    const UserProfile user = vault->loadUserProfile();
    // The prefix "staff:" keeps a staff user's id apart from an owner's. localActivation checks
    // that a new owner never ends up with such an id.
    QCOMPARE(user.id, QStringLiteral("staff:s-2"));
    // This member was saved without an email, so the employee id takes its place in the user
    // profile.
    QCOMPARE(user.email, QStringLiteral("EMP-0002"));
    QCOMPARE(user.role, QStringLiteral("Cashier"));

    // And Alpha's owner after that: Alpha again.
    vault->clearSession();
    // Going back a second time shows that the staff session in between did not write over Alpha's
    // kept profile.
    startOfflineOwnerSession(vault, QStringLiteral("alpha@shop.example"));
    QCOMPARE(vault->loadTenantProfile().name, QStringLiteral("Alpha Grocers"));
}

void TestSessionStart::staffOfABusinessNeverSeenGetsAFreshProfile()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    VaultDatabase *vault = fresh.get();
    vault->saveTenantProfile(
        business(QStringLiteral("biz-a"), QStringLiteral("Alpha Grocers"), QStringLiteral("UGX")));
    // The member is only built in memory and never saved, and no profile for biz-z is stored
    // either, so the session has nothing to restore for that business.
    StaffMember member =
        staffOf(QStringLiteral("biz-z"), QStringLiteral("s-9"), QStringLiteral("EMP-0009"), QString());
    startStaffSession(vault, member, QStringLiteral("biz-z"));
    const TenantProfile now = vault->loadTenantProfile();
    QCOMPARE(now.id, QStringLiteral("biz-z"));
    // The fresh profile carries default values. Alpha Grocers or UGX here would mean that the
    // previous business leaked into the new one.
    QCOMPARE(now.name, QStringLiteral("My Business"));
    QCOMPARE(now.base_currency, QStringLiteral("KES"));
    // The business left is kept.
    QVERIFY(vault->restoreBusinessProfile(QStringLiteral("biz-a")));
}

void TestSessionStart::ownerOfflineAfterSignOutLandsInOwnBusiness()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    VaultDatabase *vault = fresh.get();
    // Registered with capitals in the address and signed in below in lower case, so both forms
    // must lead to the same account.
    activateLocalOwner(vault, QJsonObject{{"email", "Owner@Duka.example"},
                                          {"company_name", "Duka La Mama"},
                                          {"name", "Mama Njeri"},
                                          {"base_currency", "KES"},
                                          {"country_code", "KE"},
                                          {"password", "secret-1"}});
    // Activation chooses both ids itself, so they are read now, while the session is still open,
    // to be compared after the return.
    const QString businessId = vault->currentTenantId();
    const QString userId = vault->loadUserProfile().id;
    vault->clearSession();
    // The sign-out puts the default profile in place. The name Duka La Mama found later must
    // therefore have been restored and cannot be a leftover.
    QCOMPARE(vault->loadTenantProfile().name, QStringLiteral("My Business"));

    startOfflineOwnerSession(vault, QStringLiteral("owner@duka.example"));
    QCOMPARE(vault->currentTenantId(), businessId);
    QCOMPARE(vault->loadTenantProfile().name, QStringLiteral("Duka La Mama"));
    QCOMPARE(vault->loadUserProfile().name, QStringLiteral("Mama Njeri"));
    QCOMPARE(vault->authToken(), QStringLiteral("local-owner-session-") + userId);
}

// The first three columns describe what the desk holds before the registration, with an empty
// string for nothing stored. The last says whether the stored business id is expected to survive
// it.
void TestSessionStart::localActivation_data()
{
    QTest::addColumn<QString>("storedTenant");
    QTest::addColumn<QString>("storedOwnerEmail");
    QTest::addColumn<QString>("storedUserId");
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("keepsStoredBusiness");
    QTest::addRow("fresh desk") << QString() << QString() << QString() << "new@shop.example" << false;
    QTest::addRow("demo business") << QString::fromLatin1(kDemoTenantId) << QString() << "demo-owner"
                                   << "new@shop.example" << false;
    QTest::addRow("another owner's business") << "biz-other"
                                              << "other@shop.example"
                                              << "u-other"
                                              << "new@shop.example" << false;
    // The addresses differ only in case, so this is the same owner: biz-mine stays the business
    // id, while its name and currency are still replaced by those of the registration.
    QTest::addRow("this owner's business") << "biz-mine"
                                           << "new@shop.example"
                                           << "u-mine"
                                           << "New@Shop.example" << true;
    // No owner is recorded for this business, yet that does not make it free to take. The new
    // owner must get another business id and must not inherit the user id staff:s-1.
    QTest::addRow("business without owner, staff user") << "biz-staff" << QString() << "staff:s-1"
                                                        << "new@shop.example" << false;
}

void TestSessionStart::localActivation()
{
    QFETCH(QString, storedTenant);
    QFETCH(QString, storedOwnerEmail);
    QFETCH(QString, storedUserId);
    QFETCH(QString, email);
    QFETCH(bool, keepsStoredBusiness);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    VaultDatabase *vault = fresh.get();
    // Each part is stored only when the row names it, so the "fresh desk" row runs against a vault
    // that nothing has been written to.
    if (!storedTenant.isEmpty()) {
        TenantProfile b = business(storedTenant, QStringLiteral("Stored Shop"), QStringLiteral("UGX"));
        b.email = storedOwnerEmail;
        vault->saveTenantProfile(b);
    }
    if (!storedOwnerEmail.isEmpty())
        QVERIFY(writeLocalOwnerAccount(vault, storedOwnerEmail, QStringLiteral("their-password")));
    if (!storedUserId.isEmpty()) {
        UserProfile u;
        u.id = storedUserId;
        u.tenant_id = storedTenant;
        u.email = storedOwnerEmail;
        vault->saveUserProfile(u);
    }

    // The password is left empty on purpose: the registration brings none of its own, so a
    // password hash found afterwards could only be the one stored for the earlier owner.
    activateLocalOwner(vault, QJsonObject{{"email", email},
                                          {"company_name", "New Shop"},
                                          {"name", "New Owner"},
                                          {"business_type", "wholesale"},
                                          {"base_currency", "RWF"},
                                          {"phone", "+250 700 000 001"},
                                          {"password", ""}});
    const TenantProfile now = vault->loadTenantProfile();
    QVERIFY(!now.id.isEmpty());
    QVERIFY(now.id != QLatin1String(kDemoTenantId));
    // Compares two truths, so it fails both when a foreign business is taken over and when the
    // owner's own is lost. On a fresh desk storedTenant is empty and now.id is not, which gives
    // the expected false.
    QCOMPARE(now.id == storedTenant, keepsStoredBusiness);
    QCOMPARE(now.name, QStringLiteral("New Shop"));
    QCOMPARE(now.base_currency, QStringLiteral("RWF"));
    QCOMPARE(now.email, email.toLower());
    const UserProfile user = vault->loadUserProfile();
    QVERIFY(!user.id.isEmpty());
    QVERIFY(!user.id.startsWith(QStringLiteral("staff:")));
    QVERIFY(user.id != QStringLiteral("u-other"));
    QCOMPARE(user.tenant_id, now.id);
    QCOMPARE(user.role, QStringLiteral("owner"));
    QCOMPARE(user.permissions, QStringList{QStringLiteral("*")});
    QCOMPARE(vault->authToken(), QStringLiteral("local-owner-session-") + user.id);
    QCOMPARE(vault->readSecureValue(QStringLiteral("email_verified:") + email.toLower()),
             QStringLiteral("true"));
    QCOMPARE(vault->readSecureValue(QLatin1String(kLocalOwnerEmailKey)), email.toLower());
    // Another owner's password never opens this account.
    if (!storedOwnerEmail.isEmpty() && storedOwnerEmail != email.toLower())
        QCOMPARE(vault->readSecureValue(QLatin1String(kLocalOwnerPassHashKey)), QString());
    // Applies to the rows with biz-other and biz-staff. The demo business is left out, so this
    // test does not say whether it is kept.
    if (!storedTenant.isEmpty() && !keepsStoredBusiness && storedTenant != QLatin1String(kDemoTenantId))
        QVERIFY2(vault->restoreBusinessProfile(storedTenant), "the other business is kept, not lost");
}

void TestSessionStart::serverAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("accepted");
    QTest::addRow("https") << "https://cloud.example.com/solvanta/api" << true;
    QTest::addRow("http loopback") << "http://127.0.0.1:8977/solvanta/api" << true;
    QTest::addRow("http loopback range") << "http://127.8.9.10:8977" << true;
    QTest::addRow("http ::1") << "http://[::1]:8977/solvanta/api" << true;
    QTest::addRow("http localhost") << "http://localhost:8977" << true;
    QTest::addRow("http remote") << "http://cloud.example.com/solvanta/api" << false;
    // A private network address is still another machine, so plain http is refused there too.
    QTest::addRow("http private address") << "http://192.168.1.20:8977" << false;
    QTest::addRow("http lookalike host") << "http://127.0.0.1.example.com" << false;
    QTest::addRow("no scheme") << "cloud.example.com/solvanta/api" << false;
    QTest::addRow("other scheme") << "ftp://cloud.example.com" << false;
    QTest::addRow("empty") << "" << false;
}

void TestSessionStart::serverAddress()
{
    QFETCH(QString, address);
    QFETCH(bool, accepted);
    QString why;
    QCOMPARE(isAcceptableServerAddress(address, &why), accepted);
    // The reason is filled exactly when the address is refused: an accepted address leaves it
    // empty and a refused one must explain itself.
    QCOMPARE(why.isEmpty(), accepted);
}

void TestSessionStart::serverAddressLockedOnceABusinessIsHere()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    QVERIFY(!vaultHoldsBusiness(fresh.get()));
    StaffMember member =
        staffOf(QStringLiteral("biz-s"), QStringLiteral("s-5"), QStringLiteral("EMP-0005"), QString());
    // A staff session alone is enough to make the vault hold a business. No owner was ever
    // registered on this desk.
    startStaffSession(fresh.get(), member, QStringLiteral("biz-s"));
    QVERIFY(vaultHoldsBusiness(fresh.get()));
    fresh->clearSession();
    QVERIFY2(vaultHoldsBusiness(fresh.get()), "signing out does not make the desk new again");
}

// Starts only a QCoreApplication, which is enough as long as no test here creates a widget. The
// include below is needed because a class with Q_OBJECT is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestSessionStart)
#include "tst_sessionstart.moc"
