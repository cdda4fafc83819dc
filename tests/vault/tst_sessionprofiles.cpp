// Session state in the settings store: both stored shapes of the profiles,
// the current tenant's fallbacks, and the small session accessors.
#include "FreshVault.h"

#include "vault/BusinessScope.h"
#include "vault/VaultCore.h"

#include <QRegularExpression>
#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

// Records the vault's two change notifications by name, in the order they arrive, so that a test
// can check their sequence as well as their number. The overrides replace the base versions and do
// not call them.
class CountingVault : public VaultCore {
public:
    QStringList notices;

protected:
    void notifyDataChanged() override { notices << QStringLiteral("data"); }
    void notifyPermissionsChanged() override { notices << QStringLiteral("permissions"); }
};

} // namespace

// Exercises the profiles and session values that VaultCore keeps under named keys. Round-trip
// tests go through the typed save and load methods, while the shape tests write raw JSON with
// writeSecureValue and then load it, to cover forms that saving does not produce. Every test has
// its own FreshVault, so nothing stored by one reaches another. A slot ending in _data supplies
// the rows for the slot of the same name.
class TestSessionProfiles : public QObject {
    Q_OBJECT

private slots:
    void nothingStoredGivesDefaults();
    void tenantProfileRoundTrip();
    void handshakeShape_data();
    void handshakeShape();
    void currentTenantIdFallbacks_data();
    void currentTenantIdFallbacks();
    void userProfileRoundTrip();
    void cloudUserShape_data();
    void cloudUserShape();
    void authTokenOnlyEmptyDeletes();
    void clearSessionKeepsDeviceAndPairing();
    void clearSessionKeepsBusinessAndOwner();
    void notKept_data();
    void notKept();
    void restoreOnlyWhatWasKept();
    void deviceIdIsMadeOnceAndKept();
    void roleOverrideAndOperatorNotify();
    void pairingTokenReplacedWhenTooShort_data();
    void pairingTokenReplacedWhenTooShort();
    void closedVaultGivesDefaults();
};

void TestSessionProfiles::nothingStoredGivesDefaults()
{
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.open(), QString());
    const TenantProfile t = fresh->loadTenantProfile();
    // The id is the one tenant field checked here that gets no default. Code needing a usable
    // business id asks currentTenantId(), which falls back to local-default-tenant below.
    QCOMPARE(t.id, QString());
    QCOMPARE(t.name, QStringLiteral("My Business"));
    QCOMPARE(t.business_type, QStringLiteral("retail"));
    QCOMPARE(t.country_code, QStringLiteral("KE"));
    QCOMPARE(t.base_currency, QStringLiteral("KES"));
    QCOMPARE(t.timezone, QStringLiteral("Africa/Nairobi"));
    QCOMPARE(t.language, QStringLiteral("en"));
    QCOMPARE(t.primary_color, QStringLiteral("#1E1B4B"));
    QCOMPARE(t.secondary_color, QStringLiteral("#4F46E5"));
    QCOMPARE(t.accent_color, QStringLiteral("#10B981"));
    QCOMPARE(fresh->currentTenantId(), QStringLiteral("local-default-tenant"));
    const UserProfile u = fresh->loadUserProfile();
    // With nothing stored the name stays empty, unlike a stored profile that lacks a name, which
    // loads as "Business Owner".
    QCOMPARE(u.name, QString());
    QCOMPARE(u.role, QStringLiteral("owner"));
}

void TestSessionProfiles::tenantProfileRoundTrip()
{
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.open(), QString());
    TenantProfile t;
    t.id = QStringLiteral("6b1c0000-0000-4000-8000-000000000001");
    t.name = QStringLiteral("Mama Njeri Groceries");
    t.business_type = QStringLiteral("grocery");
    t.country_code = QStringLiteral("UG");
    t.base_currency = QStringLiteral("UGX");
    t.timezone = QStringLiteral("Africa/Kampala");
    t.language = QStringLiteral("sw");
    t.phone = QStringLiteral("+256700000000");
    t.email = QStringLiteral("njeri@example.com");
    t.primary_color = QStringLiteral("#000000");
    t.is_demo = true;
    t.demo_epoch_timestamp = QStringLiteral("1700000000");
    // This text must not survive the save. The logo lives under its own key, written separately
    // below, and loading the profile fills the field from there.
    t.business_logo_base64 = QStringLiteral("not stored with the profile");
    fresh->saveTenantProfile(t);
    QVERIFY(fresh->writeSecureValue(QStringLiteral("business_logo_base64"), QStringLiteral("iVBORw0KGgo=")));

    const TenantProfile back = fresh->loadTenantProfile();
    QCOMPARE(back.id, t.id);
    QCOMPARE(back.name, t.name);
    QCOMPARE(back.business_type, t.business_type);
    QCOMPARE(back.country_code, t.country_code);
    QCOMPARE(back.base_currency, t.base_currency);
    QCOMPARE(back.timezone, t.timezone);
    QCOMPARE(back.language, t.language);
    QCOMPARE(back.phone, t.phone);
    QCOMPARE(back.email, t.email);
    QCOMPARE(back.primary_color, t.primary_color);
    QCOMPARE(back.is_demo, true);
    QCOMPARE(back.demo_epoch_timestamp, t.demo_epoch_timestamp);
    QCOMPARE(back.business_logo_base64, QStringLiteral("iVBORw0KGgo="));
    // Looks at the raw value, because the loaded profile merges both keys and could not show that
    // the logo stayed out of tenant_config.
    QVERIFY(!fresh->readSecureValue(QStringLiteral("tenant_config")).contains(QLatin1String("logo")));
    // Saving puts the fields inside a "tenant" object; the flat form without it is covered by the
    // handshake rows.
    QVERIFY(
        fresh->readSecureValue(QStringLiteral("tenant_config")).startsWith(QLatin1String("{\"tenant\":{")));
    QCOMPARE(fresh->currentTenantId(), t.id);
}

void TestSessionProfiles::handshakeShape_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("primary");
    QTest::addColumn<bool>("demo");
    // Without a tenant object the fields come from the top level: the number 42 becomes the text
    // "42", company_name supplies the name and locale supplies the currency. The country is a
    // number and is dropped, so KE stays.
    QTest::addRow("top level with numeric tenant id")
        << R"({"tenant_id":42,"company_name":"Duka Bora","locale":{"currency":"TZS","country":7}})"
        << "42"
        << "Duka Bora"
        << "TZS"
        << "#1E1B4B" << false;
    // A "tenant" that is not an object does not block the top level, so the id is t-9 and not abc.
    QTest::addRow("tenant given as a string is ignored")
        << R"({"tenant":"abc","id":"t-9","name":"Root Shop"})"
        << "t-9"
        << "Root Shop"
        << "KES"
        << "#1E1B4B" << false;
    // The theme's colour beats the tenant's, and is_demo counts even though it stands outside the
    // tenant object.
    QTest::addRow("theme colour wins")
        << R"({"tenant":{"id":"t1","primary_color":"#111111"},"theme":{"primary_color":"#222222"},"is_demo":true})"
        << "t1"
        << "My Business"
        << "KES"
        << "#222222" << true;
    // The theme exists but is empty, so the choice depends on its colour being there and not on
    // the theme itself. is_demo is inside the tenant object this time.
    QTest::addRow("tenant colour when the theme has none")
        << R"({"tenant":{"id":"t1","primary_color":"#111111","is_demo":true},"theme":{}})"
        << "t1"
        << "My Business"
        << "KES"
        << "#111111" << true;
    // Numbers are accepted for ids but not for text fields, so the name 5 and the currency 1 both
    // give way to the defaults.
    QTest::addRow("number where text belongs") << R"({"tenant":{"id":"t1","name":5,"base_currency":1}})"
                                               << "t1"
                                               << "My Business"
                                               << "KES"
                                               << "#1E1B4B" << false;
    // Unreadable JSON loads like an empty store, with no error reported to the caller.
    QTest::addRow("not json") << "{oops"
                              << ""
                              << "My Business"
                              << "KES"
                              << "#1E1B4B" << false;
}

void TestSessionProfiles::handshakeShape()
{
    QFETCH(QString, stored);
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.open(), QString());
    QVERIFY(fresh->writeSecureValue(QStringLiteral("tenant_config"), stored));
    const TenantProfile t = fresh->loadTenantProfile();
    // QTEST compares with the named column of the current row, so each name must match a column
    // added in handshakeShape_data().
    QTEST(t.id, "id");
    QTEST(t.name, "name");
    QTEST(t.base_currency, "currency");
    QTEST(t.primary_color, "primary");
    QTEST(t.is_demo, "demo");
    // The same in every row, including the first, where a country is stored but is a number.
    QCOMPARE(t.country_code, QStringLiteral("KE"));
}

void TestSessionProfiles::currentTenantIdFallbacks_data()
{
    QTest::addColumn<QString>("tenantConfig");
    QTest::addColumn<QString>("userProfile");
    QTest::addColumn<QString>("expected");
    // Both profiles name a business, and the tenant profile's id wins.
    QTest::addRow("tenant profile first") << R"({"tenant":{"id":"from-tenant"}})"
                                          << R"({"tenant_id":"from-user"})"
                                          << "from-tenant";
    QTest::addRow("user profile's tenant") << ""
                                           << R"({"tenant_id":"from-user"})"
                                           << "from-user";
    // A stored tenant profile without an id does not end the search. The user profile is asked
    // next, and its number 77 is returned as text.
    QTest::addRow("tenant without id") << R"({"tenant":{"name":"x"}})"
                                       << R"({"tenant_id":77})"
                                       << "77";
    QTest::addRow("nothing signed in") << ""
                                       << ""
                                       << "local-default-tenant";
    // The id is returned exactly as stored, spaces included, unlike the role override and the
    // operator id, which are trimmed when set.
    QTest::addRow("not trimmed") << R"({"tenant":{"id":" spaced "}})"
                                 << ""
                                 << " spaced ";
}

void TestSessionProfiles::currentTenantIdFallbacks()
{
    QFETCH(QString, tenantConfig);
    QFETCH(QString, userProfile);
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.open(), QString());
    // An empty column leaves the key unwritten, so those rows test a missing profile and not one
    // stored as empty text.
    if (!tenantConfig.isEmpty())
        QVERIFY(fresh->writeSecureValue(QStringLiteral("tenant_config"), tenantConfig));
    if (!userProfile.isEmpty()) QVERIFY(fresh->writeSecureValue(QStringLiteral("user_profile"), userProfile));
    QTEST(fresh->currentTenantId(), "expected");
}

void TestSessionProfiles::userProfileRoundTrip()
{
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.open(), QString());
    UserProfile u;
    u.id = QStringLiteral("staff:abc");
    u.tenant_id = QStringLiteral("t1");
    u.name = QStringLiteral("Achieng");
    u.email = QStringLiteral("a@example.com");
    u.role = QStringLiteral("cashier");
    u.custom_role_id = QStringLiteral("r1");
    u.custom_role_name = QStringLiteral("Night Cashier");
    u.branch_id = QStringLiteral("b1");
    u.branch_name = QStringLiteral("Westlands");
    u.permissions = QStringList{QStringLiteral("pos"), QStringLiteral("pos.checkout")};
    fresh->saveUserProfile(u);
    const UserProfile back = fresh->loadUserProfile();
    QCOMPARE(back.id, u.id);
    QCOMPARE(back.tenant_id, u.tenant_id);
    QCOMPARE(back.name, u.name);
    QCOMPARE(back.email, u.email);
    QCOMPARE(back.role, u.role);
    QCOMPARE(back.custom_role_id, u.custom_role_id);
    QCOMPARE(back.custom_role_name, u.custom_role_name);
    QCOMPARE(back.branch_id, u.branch_id);
    QCOMPARE(back.branch_name, u.branch_name);
    QCOMPARE(back.permissions, u.permissions);
}

void TestSessionProfiles::cloudUserShape_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("branchName");
    QTest::addColumn<QStringList>("permissions");
    // The number 1001 loads as text, the missing role becomes owner, and the branch name is taken
    // from inside the branch object.
    QTest::addRow("numeric ids, branch object")
        << R"({"id":1001,"tenant_id":"t1","name":"Kamau","branch":{"id":3,"name":"CBD"},"permissions":["*"]})"
        << "1001"
        << "Kamau"
        << "owner"
        << "CBD" << QStringList{"*"};
    // The presence of the branch object decides, not whether it holds a name. The result is
    // therefore empty, and "Ignored" is not used as a fallback.
    QTest::addRow("branch object without a name wins over branch_name")
        << R"({"branch":{"id":3},"branch_name":"Ignored","role":"manager"})"
        << ""
        << "Business Owner"
        << "manager"
        << "" << QStringList();
    // The number 7 becomes an empty entry instead of being skipped, so the list keeps its length
    // of two.
    QTest::addRow("non-string permission") << R"({"permissions":["pos",7]})"
                                           << ""
                                           << "Business Owner"
                                           << "owner"
                                           << "" << QStringList{"pos", ""};
    // The default name here is "Business Owner", because something is stored even though it cannot
    // be parsed.
    QTest::addRow("not json") << "nonsense"
                              << ""
                              << "Business Owner"
                              << "owner"
                              << "" << QStringList();
}

void TestSessionProfiles::cloudUserShape()
{
    QFETCH(QString, stored);
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.open(), QString());
    QVERIFY(fresh->writeSecureValue(QStringLiteral("user_profile"), stored));
    const UserProfile u = fresh->loadUserProfile();
    QTEST(u.id, "id");
    QTEST(u.name, "name");
    QTEST(u.role, "role");
    QTEST(u.branch_name, "branchName");
    QTEST(u.permissions, "permissions");
}

void TestSessionProfiles::authTokenOnlyEmptyDeletes()
{
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.open(), QString());
    // A single space is kept as a token: the value is not trimmed, and only an empty one removes
    // the key.
    fresh->setAuthToken(QStringLiteral(" "));
    QCOMPARE(fresh->authToken(), QStringLiteral(" "));
    fresh->setAuthToken(QStringLiteral("staff-local-session-1"));
    QCOMPARE(fresh->authToken(), QStringLiteral("staff-local-session-1"));
    fresh->setAuthToken(QString());
    // The second argument is returned when nothing is stored, so getting "absent" back shows that
    // the key is gone.
    QCOMPARE(fresh->readSecureValue(QStringLiteral("auth_token"), QStringLiteral("absent")),
             QStringLiteral("absent"));
}

void TestSessionProfiles::clearSessionKeepsDeviceAndPairing()
{
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.open(), QString());
    const QStringList cleared{"auth_token",   "user_profile",         "tenant_config",
                              "last_sync_at", "active_role_override", "active_operator_staff_id"};
    // The value "v" is not valid JSON for either profile, so this also shows that clearing a
    // session does not depend on profiles that can be read.
    for (const QString &key : cleared)
        QVERIFY(fresh->writeSecureValue(key, QStringLiteral("v")));
    // The id is created on first use, so it has to be fetched before the clear for the later
    // comparison to mean anything.
    const QString device = fresh->deviceId();
    // Another business's pull cursor, kept while that business is signed out.
    const AnotherBusiness t1(*fresh, QStringLiteral("t1"));
    // This key begins like last_sync_at, which is cleared. Removing keys by prefix instead of by
    // exact name would lose it.
    QVERIFY(fresh->writeSecureValue(QStringLiteral("last_sync_at:t1"), QStringLiteral("2026-01-01")));
    // Neither profile yields an id, so the default business is current both before and after the
    // clear, and both calls look up the same token.
    const QString token = fresh->monitorPairingToken();

    fresh->clearSession();
    for (const QString &key : cleared)
        QCOMPARE(fresh->readSecureValue(key, QStringLiteral("gone")), QStringLiteral("gone"));
    QCOMPARE(fresh->deviceId(), device);
    QCOMPARE(fresh->readSecureValue(QStringLiteral("last_sync_at:t1")), QStringLiteral("2026-01-01"));
    QCOMPARE(fresh->monitorPairingToken(), token);
}

void TestSessionProfiles::clearSessionKeepsBusinessAndOwner()
{
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.open(), QString());
    TenantProfile business;
    business.id = QStringLiteral("biz-a");
    business.name = QStringLiteral("Baraka Stores");
    business.base_currency = QStringLiteral("UGX");
    fresh->saveTenantProfile(business);
    UserProfile owner;
    owner.id = QStringLiteral("user-1");
    owner.tenant_id = QStringLiteral("biz-a");
    owner.name = QStringLiteral("Amina Otieno");
    owner.email = QStringLiteral("Amina@Baraka.example");
    fresh->saveUserProfile(owner);

    fresh->clearSession();
    // The clear empties the active profiles. What follows reads the copies set aside for a later
    // sign-in.
    QCOMPARE(fresh->loadTenantProfile().id, QString());
    QCOMPARE(fresh->loadUserProfile().id, QString());

    bool found = false;
    const UserProfile kept = fresh->rememberedOwnerProfile(QStringLiteral(" amina@baraka.example "), &found);
    QVERIFY(found);
    QCOMPARE(kept.id, QStringLiteral("user-1"));
    QCOMPARE(kept.tenant_id, QStringLiteral("biz-a"));
    // Restoring makes the kept copy the active business again, so the ordinary load below returns
    // it.
    QVERIFY(fresh->restoreBusinessProfile(QStringLiteral("biz-a")));
    const TenantProfile back = fresh->loadTenantProfile();
    QCOMPARE(back.name, QStringLiteral("Baraka Stores"));
    QCOMPARE(back.base_currency, QStringLiteral("UGX"));
}

void TestSessionProfiles::notKept_data()
{
    QTest::addColumn<QString>("tenantId");
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("email");
    // The business is an ordinary one, and the staff: prefix of the user id is what marks this
    // sign-in as not the owner's.
    QTest::addRow("staff login") << "biz-b"
                                 << "staff:42"
                                 << "wanjiru@baraka.example";
    // Here both the business id and the address's suffix mark the demo, and neither the owner nor
    // the business may be kept.
    QTest::addRow("demo business") << QString::fromLatin1(kDemoTenantId) << "demo-owner"
                                   << QStringLiteral("owner") + QLatin1String(kDemoEmailSuffix);
}

void TestSessionProfiles::notKept()
{
    QFETCH(QString, tenantId);
    QFETCH(QString, userId);
    QFETCH(QString, email);
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.open(), QString());
    TenantProfile business;
    business.id = tenantId;
    fresh->saveTenantProfile(business);
    UserProfile user;
    user.id = userId;
    user.tenant_id = tenantId;
    user.email = email;
    fresh->saveUserProfile(user);
    fresh->clearSession();

    // Starts as true, the opposite of the expected answer, so the test passes only if the call
    // writes false.
    bool found = true;
    fresh->rememberedOwnerProfile(email, &found);
    QVERIFY(!found);
    // Checked for the demo row alone; for the staff row the test makes no statement about whether
    // the business itself is kept.
    if (tenantId == QLatin1String(kDemoTenantId)) QVERIFY(!fresh->restoreBusinessProfile(tenantId));
}

void TestSessionProfiles::restoreOnlyWhatWasKept()
{
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.open(), QString());
    TenantProfile business;
    business.id = QStringLiteral("biz-a");
    business.name = QStringLiteral("Current");
    fresh->saveTenantProfile(business);
    // An unknown or empty id is refused, and the name checked at the end shows that a refused
    // restore leaves the active profile as it was.
    QVERIFY(!fresh->restoreBusinessProfile(QStringLiteral("biz-unknown")));
    QVERIFY(!fresh->restoreBusinessProfile(QString()));
    QCOMPARE(fresh->loadTenantProfile().name, QStringLiteral("Current"));
}

void TestSessionProfiles::deviceIdIsMadeOnceAndKept()
{
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.open(), QString());
    const QString id = fresh->deviceId();
    // The id is "desktop-" followed by a UUID in lower case, without the braces that
    // QUuid::toString() adds by default. The fixed 4 opening the third group is the version digit
    // of a random UUID.
    QVERIFY(QRegularExpression(
                QStringLiteral("^desktop-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}$"))
                .match(id)
                .hasMatch());
    QCOMPARE(fresh->deviceId(), id);
    // Closing and reopening tells an id saved in the store from one merely remembered by the
    // object.
    fresh->close();
    QCOMPARE(fresh.open(), QString());
    QCOMPARE(fresh->deviceId(), id);
}

void TestSessionProfiles::roleOverrideAndOperatorNotify()
{
    FreshVault<CountingVault> fresh;
    QCOMPARE(fresh.open(), QString());
    // The override is trimmed before it is stored, and the change sends a single permissions
    // notice.
    fresh->setActiveRoleOverride(QStringLiteral("  cashier "));
    QCOMPARE(fresh->activeRoleOverride(), QStringLiteral("cashier"));
    QCOMPARE(fresh->notices, QStringList{"permissions"});
    fresh->setActiveRoleOverride(QStringLiteral("   "));
    QCOMPARE(fresh->activeRoleOverride(), QString());

    // Drops what the role override calls recorded, so the list checked at the end holds only the
    // operator changes.
    fresh->notices.clear();
    fresh->setActiveOperatorStaffId(QStringLiteral(" staff-7 "));
    QCOMPARE(fresh->activeOperatorStaffId(), QStringLiteral("staff-7"));
    // A blank id removes the key and still notifies, because going back to no operator is a change
    // too.
    fresh->setActiveOperatorStaffId(QStringLiteral("   "));
    QCOMPARE(fresh->readSecureValue(QStringLiteral("active_operator_staff_id"), QStringLiteral("gone")),
             QStringLiteral("gone"));
    // Each of the two calls reports permissions first and then data, which gives four entries in
    // this order.
    QCOMPARE(fresh->notices, QStringList({"permissions", "data", "permissions", "data"}));
}

void TestSessionProfiles::pairingTokenReplacedWhenTooShort_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("kept");
    // The boundary is 32 characters: 31 are replaced and 32 are kept. The letter Z is not a hex
    // digit, so a stored token is judged by its length and not by the alphabet used for generated
    // ones.
    QTest::addRow("31 characters") << QString(31, QLatin1Char('a')) << false;
    QTest::addRow("32 characters") << QString(32, QLatin1Char('Z')) << true;
    QTest::addRow("nothing stored") << QString() << false;
}

void TestSessionProfiles::pairingTokenReplacedWhenTooShort()
{
    QFETCH(QString, stored);
    QFETCH(bool, kept);
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.open(), QString());
    // The key ends in the current business id, which is the default one because nothing is signed
    // in. Each business thus has a token of its own.
    const QString key = QStringLiteral("monitor_pairing_token_local-default-tenant");
    if (!stored.isEmpty()) QVERIFY(fresh->writeSecureValue(key, stored));
    const QString token = fresh->monitorPairingToken();
    if (kept) {
        QCOMPARE(token, stored);
    } else {
        // A generated token has 48 hex digits, well above the minimum, so it is not replaced on
        // the next read.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{48}$")).match(token).hasMatch());
        // The new token must be stored at once; otherwise every call would hand out a different
        // one and an earlier pairing would stop matching.
        QCOMPARE(fresh->readSecureValue(key), token);
        // Rotation replaces the stored token too, so later reads return the new one and not the
        // token first generated.
        const QString rotated = fresh->regenerateMonitorPairingToken();
        QVERIFY(rotated != token);
        QCOMPARE(fresh->monitorPairingToken(), rotated);
    }
}

void TestSessionProfiles::closedVaultGivesDefaults()
{
    FreshVault<VaultCore> fresh;
    // open() is not called in this test, so every answer has to come from defaults without a store
    // behind it.
    QCOMPARE(fresh->currentTenantId(), QStringLiteral("local-default-tenant"));
    QCOMPARE(fresh->loadTenantProfile().name, QStringLiteral("My Business"));
    // With nowhere to save an id, each call makes a new one. Callers that need a stable id must
    // open the vault first.
    QVERIFY(fresh->deviceId() != fresh->deviceId());
    QCOMPARE(fresh->currentOperatorName(), QStringLiteral("Business User"));
}

// Qt Test runs the slots in the order they are declared, but since each opens its own vault, the
// order does not affect the results.
QTEST_GUILESS_MAIN(TestSessionProfiles)
#include "tst_sessionprofiles.moc"
