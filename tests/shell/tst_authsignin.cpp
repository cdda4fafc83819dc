// The sign-in window driven as a person would, against the local stand-in of
// the cloud: owner sign-in through the cloud, owner sign-in on the desk while
// the cloud cannot be reached (and only then), staff sign-in, the attempt
// limit, the server address rules and the prefill of an unfinished
// registration. Also the session loop with the real window.
#include "records/StaffRecords.h"
#include "AuthTestKit.h"

#include "services/cloud/SyncEngine.h"
#include "services/hardware/HardwareManager.h"
#include "shell/SessionLoop.h"
#include "shell/auth/AttemptGuard.h"
#include "shell/auth/OwnerAccount.h"
#include "shell/auth/RecoveryCodeDialog.h"
#include "shell/auth/ServerAddress.h"
#include "shell/auth/SessionStart.h"
#include "shell/mainwindow/MainWindow.h"
#include "shell/mainwindow/ShellServices.h"

#include <QComboBox>
#include <QHostAddress>
#include <QMenuBar>
#include <QStackedWidget>
#include <QTemporaryDir>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// The address is written all in lower case because it also forms the "email_verified:" key and is
// compared exactly with what the vault holds. Tests that need other letter case or blanks spell it
// out themselves.
constexpr char kOwner[] = "amina@baraka.example";
constexpr char kPassword[] = "Sunrise#2026";

// The owner account this desk keeps after an earlier cloud sign-in.
void keepLocalOwner(VaultDatabase *vault, const QString &storedHash, bool verified = true)
{
    // Builds the state in the order it depends on: the business, then the owner who carries its
    // id, then the secure values. The ids matter later: an offline sign-in is expected to give the
    // token "local-owner-session-" followed by the user id, here "owner-1". The hash is stored
    // just as it is passed in, so a caller can plant the old unsalted form as well as the salted
    // one.
    TenantProfile business;
    business.id = QStringLiteral("biz-baraka");
    business.name = QStringLiteral("Baraka Stores");
    business.base_currency = QStringLiteral("UGX");
    business.email = QLatin1String(kOwner);
    vault->saveTenantProfile(business);
    UserProfile owner;
    owner.id = QStringLiteral("owner-1");
    owner.tenant_id = business.id;
    owner.name = QStringLiteral("Amina Otieno");
    owner.email = QLatin1String(kOwner);
    vault->saveUserProfile(owner);
    // Leaves the profiles in place but no session, so a token found after the test's own sign-in
    // can only come from that sign-in.
    vault->clearSession();
    vault->writeSecureValue(QLatin1String(kLocalOwnerEmailKey), QLatin1String(kOwner));
    vault->writeSecureValue(QLatin1String(kLocalOwnerPassHashKey), storedHash);
    vault->writeSecureValue(QStringLiteral("email_verified:") + QLatin1String(kOwner),
                            verified ? QStringLiteral("true") : QStringLiteral("false"));
    // The recovery code was shown at an earlier sign-in.
    storeRecoveryCode(vault, QLatin1String(kOwner), makeRecoveryCode());
}

// The id "s-2" returns in the expected staff token and as the active operator. A failing QVERIFY
// in a helper leaves only this helper: the failure is recorded, but the caller runs on.
void addStaff(VaultDatabase *vault, const QString &tenantId)
{
    StaffMember m;
    m.id = QStringLiteral("s-2");
    m.tenant_id = tenantId;
    m.name = QStringLiteral("Wanjiru Kamau");
    m.employee_id = QStringLiteral("EMP-0002");
    m.email = QStringLiteral("wanjiru@baraka.example");
    m.role_name = QStringLiteral("Cashier");
    m.login_password = QStringLiteral("4321");
    QVERIFY(vault->saveStaffMember(m, false));
}

// A business whose one staff member signs in with a PIN, and no session.
void keepStaffBusiness(VaultDatabase *vault)
{
    // The business comes first because the staff member is filed under its id, and the session is
    // cleared last. No owner address or password hash is written here, so only the staff PIN can
    // open this desk.
    TenantProfile business;
    business.id = QStringLiteral("biz-baraka");
    business.name = QStringLiteral("Baraka Stores");
    vault->saveTenantProfile(business);
    addStaff(vault, business.id);
    vault->clearSession();
}

// Opens the desk with the owner kept from an earlier sign-in and no cloud to
// reach; returns the open's error text, empty on success.
QString openOfflineOwner(SignInDesk &desk, const QString &storedHash, bool verified = true)
{
    // The setup is handed to open() rather than run after it, because the window must find the
    // kept owner and the dead cloud address already in place when it starts.
    return desk.open([&](VaultDatabase *vault) {
        keepLocalOwner(vault, storedHash, verified);
        desk.cutTheCloudOff();
    });
}

} // namespace

// Qt Test runs each private slot as a test, except initTestCase and the slots ending in _data,
// which supply the rows for the test of the same name. Every test makes its own SignInDesk, so no
// vault, clock or window passes from one to the next. The one shared member is the device folder,
// which lives as long as this object and is removed with it.
class TestAuthSignIn : public QObject {
    Q_OBJECT
    QTemporaryDir m_devices;
private slots:
    // The real window scans for devices at start-up: here a folder with no
    // devices and loopback only, never this machine's network.
    void initTestCase()
    {
        // Qt Test calls initTestCase once, before the first test, so the scan targets are set by
        // the time sessionLoopWithTheRealWindow creates a MainWindow.
        HardwareManager::setScanTargetsForTests(m_devices.path(), {QHostAddress(QHostAddress::LocalHost)}, 9);
    }
    void cloudSignIn();
    void cloudRefusalAndUnavailability_data();
    void cloudRefusalAndUnavailability();
    void cloudSlowsOrLocksSignIn_data();
    void cloudSlowsOrLocksSignIn();
    void offlineOwner_data();
    void offlineOwner();
    void offlineOwnerUnverifiedGetsTheCodeDialog();
    void offlinePasswordAttemptLimit();
    void replyWithoutTokenIsAnError();
    void replyTextIsPlainText();
    void staffSignIn_data();
    void staffSignIn();
    void emptyFields();
    void serverAddressOnFirstStart_data();
    void serverAddressOnFirstStart();
    void serverAddressFixedOnceABusinessIsHere();
    void prefill_data();
    void prefill();
    void countryChoosesCurrency_data();
    void countryChoosesCurrency();
    void sessionLoopWithTheRealWindow();
};

// Follows one owner from the typed fields to everything the desk keeps afterwards: token,
// profiles, the password hash for offline use, the verified mark and the recovery code. The vault
// starts without a kept owner, so each of these values has to come from the cloud's answer or from
// the sign-in itself.
void TestAuthSignIn::cloudSignIn()
{
    SignInDesk desk;
    QVERIFY2(desk.open().isEmpty(), qPrintable(desk.standin.lastError));
    QVERIFY(
        desk.cloudAccount(QLatin1String(kOwner), QLatin1String(kPassword), QStringLiteral("Baraka Cloud")));

    QString shownCode;
    // Set up before the Return key is sent, because a modal dialog holds up the sign-in until
    // somebody answers it. The code is read before the click, while the dialog still exists, and
    // the watcher stays in a variable so that it lives through the whole sign-in.
    auto watch = whenModal<RecoveryCodeDialog>([&shownCode](RecoveryCodeDialog *d) {
        shownCode = d->findChild<QLabel *>(QStringLiteral("RecoveryCode"))->text();
        click(d, QStringLiteral("  I Have Stored It Safely"));
    });
    // The blanks and capitals are deliberate: the profile and the kept owner address below must
    // both equal kOwner, so the input has to be trimmed and put in lower case on the way.
    typeInto(desk.window.get(), QStringLiteral("IdentifierField"), QStringLiteral(" Amina@Baraka.example "));
    typeInto(desk.window.get(), QStringLiteral("SecretField"), QLatin1String(kPassword));
    // Submits with the Return key instead of desk.signIn(), to cover the keyboard path.
    QTest::keyClick(desk.window->findChild<QLineEdit *>(QStringLiteral("SecretField")), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(desk.accepted(), 20000);
    // Gives a second request time to show up before the count is taken. If one Return submitted
    // the form twice, the log would hold two login calls instead of one. The blank that ends the
    // searched text keeps longer paths from being counted.
    QTest::qWait(100);
    QCOMPARE(desk.standin.log().count(QStringLiteral("POST /solvanta/api/auth/login ")), 1);

    VaultDatabase *vault = desk.fresh.get();
    // The prefix tells a cloud token from the ones made on the desk, which begin with
    // "local-owner-session-" or "staff-local-session-".
    QVERIFY(vault->authToken().startsWith(QStringLiteral("sdc_")));
    QCOMPARE(vault->loadTenantProfile().name, QStringLiteral("Baraka Cloud"));
    QCOMPARE(vault->loadUserProfile().email, QLatin1String(kOwner));
    QCOMPARE(vault->readSecureValue(QLatin1String(kLocalOwnerEmailKey)), QLatin1String(kOwner));
    // This hash is what a later offline sign-in checks against. It is salted, so hashing the
    // password again would give another string; the test therefore asks matchOwnerSecret and does
    // not compare hashes.
    const QString hash = vault->readSecureValue(QLatin1String(kLocalOwnerPassHashKey));
    QVERIFY(hash.startsWith(QStringLiteral("pbkdf2-sha256$210000$")));
    QCOMPARE(matchOwnerSecret(QLatin1String(kPassword), hash), OwnerSecretMatch::Match);
    QCOMPARE(vault->readSecureValue(QStringLiteral("email_verified:") + QLatin1String(kOwner)),
             QStringLiteral("true"));
    QVERIFY(!shownCode.isEmpty());
    // Proves that the code the person saw is the one the vault accepts, not merely that some code
    // was stored.
    QVERIFY(recoveryCodeMatches(vault, QLatin1String(kOwner), shownCode));
}

void TestAuthSignIn::cloudRefusalAndUnavailability_data()
{
    QTest::addColumn<QString>("cloud");
    QTest::addColumn<bool>("signsInOffline");
    QTest::addColumn<QString>("shown");
    QTest::addRow("401 wrong password: no fallback")
        << "standin" << false << "These credentials do not match our records.";
    QTest::addRow("403 refused: no fallback") << "403" << false << "Account suspended.";
    QTest::addRow("429 throttled: no fallback") << "429" << false << "Too many requests.";
    QTest::addRow("503 cloud failing: offline") << "503" << true << QString();
    QTest::addRow("500 cloud failing: offline") << "500" << true << QString();
    QTest::addRow("nothing listening: offline") << "closed" << true << QString();
    QTest::addRow("connection dropped: offline") << "drop" << true << QString();
}

void TestAuthSignIn::cloudRefusalAndUnavailability()
{
    QFETCH(QString, cloud);
    QFETCH(bool, signsInOffline);
    QFETCH(QString, shown);
    // Declared before the desk so that it is destroyed after it; the server is there for as long
    // as the window might still call it.
    std::unique_ptr<CannedServer> canned;
    // toInt() gives 0 for the word rows, so only "403", "429", "503" and "500" start a canned
    // server. Rows that expect no message send "Server error", which is not checked because the
    // sign-in goes through.
    if (cloud.toInt() > 0)
        canned = std::make_unique<CannedServer>(
            cloud.toInt(),
            QJsonDocument(QJsonObject{{"message", shown.isEmpty() ? "Server error" : shown}}).toJson());
    SignInDesk desk;
    QVERIFY2(desk.open([&](VaultDatabase *vault) {
                     keepLocalOwner(vault, hashOwnerSecret(QLatin1String(kPassword)));
                     if (canned) desk.pointCloudAt(canned->base());
                     if (cloud == QLatin1String("closed")) desk.cutTheCloudOff();
                 })
                 .isEmpty(),
             "open");
    // The cloud knows this owner with another password (changed elsewhere).
    QVERIFY(
        desk.cloudAccount(QLatin1String(kOwner), QStringLiteral("Changed#2027"), QStringLiteral("Baraka")));
    // Added after the account exists and only for the login path, so creating the account is not
    // affected.
    if (cloud == QLatin1String("drop"))
        QVERIFY(desk.standin.addFault(QStringLiteral("/solvanta/api/auth/login"), "drop"));

    desk.signIn(QLatin1String(kOwner), QLatin1String(kPassword));
    // The local token and the business name show which side answered: "Baraka Stores" is the kept
    // profile, whereas the cloud account is named "Baraka".
    if (signsInOffline) {
        QTRY_VERIFY_WITH_TIMEOUT(desk.accepted(), 30000);
        QCOMPARE(desk.fresh->authToken(), QStringLiteral("local-owner-session-owner-1"));
        QCOMPARE(desk.fresh->loadTenantProfile().name, QStringLiteral("Baraka Stores"));
    } else {
        // In the 401 row the typed password does match the hash kept on the desk, but the cloud
        // knows another one. The cloud's text must appear and no token be stored, which shows that
        // the local hash was not used. The pages must be enabled again so the person can retry.
        QTRY_COMPARE_WITH_TIMEOUT(desk.status(), shown, 20000);
        QVERIFY(!desk.accepted());
        QCOMPARE(desk.fresh->authToken(), QString());
        QVERIFY(desk.window->findChild<QStackedWidget *>()->isEnabled());
    }
}

void TestAuthSignIn::cloudSlowsOrLocksSignIn_data()
{
    QTest::addColumn<int>("wrongBefore");
    QTest::addColumn<QString>("shown"); // a trailing "…": the text starts so
    QTest::addRow("five wrong passwords: the wait")
        << 5 << "Too many failed sign-ins for this account. Try again in …";
    QTest::addRow("ten wrong passwords: the lock")
        << 10 << "This account is locked after too many failed sign-ins. Reset the password to unlock it.";
}

// The cloud's answer to guessing is shown as it comes, and this desk's own
// copy of the password does not open the door the cloud has closed.
void TestAuthSignIn::cloudSlowsOrLocksSignIn()
{
    QFETCH(int, wrongBefore);
    QFETCH(QString, shown);
    SignInDesk desk;
    QVERIFY2(desk.open([&](VaultDatabase *vault) {
                     keepLocalOwner(vault, hashOwnerSecret(QLatin1String(kPassword)));
                 })
                 .isEmpty(),
             "open");
    QVERIFY(desk.cloudAccount(QLatin1String(kOwner), QLatin1String(kPassword), QStringLiteral("Baraka")));
    // Waits of a few milliseconds when ten tries must fit in a test; ten minutes otherwise.
    QCOMPARE(desk.standin
                 .call("POST", QStringLiteral("/_standin/guessing"),
                       QJsonObject{{"sign_in_block_ms", wrongBefore < 10 ? 600000 : 2}})
                 .status,
             200);
    for (int i = 0; i < wrongBefore; ++i) {
        // With ten guesses, 80 ms outlasts the wait of a few milliseconds, so each guess is taken
        // as a new wrong password and not turned away as too early. With five, the ten-minute wait
        // is still running when the right password is tried.
        QTest::qWait(80);
        desk.standin.call("POST", QStringLiteral("/solvanta/api/auth/login"),
                          QJsonObject{{"email", kOwner}, {"password", QStringLiteral("guess-%1").arg(i)}});
    }
    QTest::qWait(80);
    // The right password, this desk's and the cloud's.
    desk.signIn(QLatin1String(kOwner), QLatin1String(kPassword));
    // The progress text is not empty either, so it has to be excluded; otherwise the wait would
    // end before the cloud has answered.
    QTRY_VERIFY_WITH_TIMEOUT(!desk.status().isEmpty() && desk.status() != QStringLiteral("Signing you in..."),
                             20000);
    // U+2026 is the "…" that ends the first row. It is cut off and the rest compared as a
    // beginning, because what follows "Try again in " depends on the time left. The lock message
    // has no such part and must match in full.
    if (shown.endsWith(QChar(0x2026)))
        QVERIFY2(desk.status().startsWith(shown.chopped(1)), qPrintable(desk.status()));
    else
        QCOMPARE(desk.status(), shown);
    QVERIFY(!desk.accepted());
    QCOMPARE(desk.fresh->authToken(), QString());
}

void TestAuthSignIn::offlineOwner_data()
{
    // Each row pairs a stored hash with what is typed. The address may differ in letter case, the
    // password may not: the "salted, wrong" row changes only the case of its first letter. The
    // sha256Hex rows stand for desks that still hold the unsalted form.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("signsIn");
    const QString password = QLatin1String(kPassword);
    QTest::addRow("salted, right") << hashOwnerSecret(password) << QString::fromLatin1(kOwner) << password
                                   << true;
    QTest::addRow("e-mail in other letter case")
        << hashOwnerSecret(password) << "AMINA@baraka.EXAMPLE" << password << true;
    QTest::addRow("salted, wrong") << hashOwnerSecret(password) << QString::fromLatin1(kOwner)
                                   << "sunrise#2026" << false;
    QTest::addRow("old unsalted form, right")
        << sha256Hex(password.toUtf8()) << QString::fromLatin1(kOwner) << password << true;
    QTest::addRow("old unsalted form, wrong")
        << sha256Hex(password.toUtf8()) << QString::fromLatin1(kOwner) << "guess" << false;
    QTest::addRow("another e-mail") << hashOwnerSecret(password) << "other@baraka.example" << password
                                    << false;
}

void TestAuthSignIn::offlineOwner()
{
    QFETCH(QString, stored);
    QFETCH(QString, identifier);
    QFETCH(QString, typed);
    QFETCH(bool, signsIn);
    SignInDesk desk;
    QVERIFY(openOfflineOwner(desk, stored).isEmpty());
    desk.signIn(identifier, typed);
    VaultDatabase *vault = desk.fresh.get();
    if (signsIn) {
        QTRY_VERIFY_WITH_TIMEOUT(desk.accepted(), 20000);
        QCOMPARE(vault->authToken(), QStringLiteral("local-owner-session-owner-1"));
        QCOMPARE(vault->currentTenantId(), QStringLiteral("biz-baraka"));
        QCOMPARE(vault->loadTenantProfile().base_currency, QStringLiteral("UGX"));
        // Whatever form it was in, the password is now kept salted.
        const QString now = vault->readSecureValue(QLatin1String(kLocalOwnerPassHashKey));
        // In the row "old unsalted form, right" a plain SHA-256 value went in and a pbkdf2 value
        // must come out, one that still matches the same password. A successful sign-in is thus
        // also the moment when the stored form is upgraded.
        QVERIFY(now.startsWith(QStringLiteral("pbkdf2-sha256$")));
        QCOMPARE(matchOwnerSecret(typed, now), OwnerSecretMatch::Match);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(
            !desk.status().isEmpty() && desk.status() != QStringLiteral("Signing you in..."), 20000);
        QVERIFY(!desk.accepted());
        QCOMPARE(vault->authToken(), QString());
        // A failed attempt must not touch the stored value. For the old unsalted form this also
        // means that the upgrade waits until the password has been proved right.
        QCOMPARE(vault->readSecureValue(QLatin1String(kLocalOwnerPassHashKey)), stored);
    }
}

// The password is right and the cloud is away, yet the unverified mark must stop the sign-in: the
// person gets the dialog for the e-mail code and no session.
void TestAuthSignIn::offlineOwnerUnverifiedGetsTheCodeDialog()
{
    SignInDesk desk;
    QVERIFY(openOfflineOwner(desk, hashOwnerSecret(QLatin1String(kPassword)), false).isEmpty());
    bool asked = false;
    // The watcher takes any QDialog, so the title decides whether it was the expected one; with
    // another dialog asked stays false and the wait below fails. Going back closes the dialog and
    // lets the sign-in return.
    auto watch = whenModal<QDialog>([&asked](QDialog *d) {
        asked = d->windowTitle() == QStringLiteral("Verify Your Business Email — Solvanta Desk");
        click(d, QStringLiteral("Back"));
    });
    desk.signIn(QLatin1String(kOwner), QLatin1String(kPassword));
    QTRY_VERIFY_WITH_TIMEOUT(asked, 20000);
    // The flag is set before Back is clicked, so the sign-in needs a moment to finish after the
    // dialog. Then the window must still be open with no message, since going back is not an
    // error.
    QTest::qWait(50);
    QVERIFY(desk.window->isVisible());
    QCOMPARE(desk.status(), QString());
    QCOMPARE(desk.fresh->authToken(), QString());
}

void TestAuthSignIn::offlinePasswordAttemptLimit()
{
    SignInDesk desk;
    QVERIFY(openOfflineOwner(desk, hashOwnerSecret(QLatin1String(kPassword))).isEmpty());
    for (int i = 1; i <= kMaxWrongAttempts; ++i) {
        // Without this the message of the previous round would still be there and could count as
        // the answer to the new one.
        desk.window->findChild<QLabel *>(QStringLiteral("AuthStatus"))->clear();
        desk.signIn(QLatin1String(kOwner), QStringLiteral("wrong-%1").arg(i));
        // Both conditions are needed: the progress text is not empty, so only the pages being
        // enabled again shows that the attempt is over.
        QTRY_VERIFY_WITH_TIMEOUT(
            desk.window->findChild<QStackedWidget *>()->isEnabled() && !desk.status().isEmpty(), 20000);
    }
    QCOMPARE(desk.status(), QStringLiteral("Too many wrong attempts. Try again in 5 minutes."));

    // The right password waits too, until the five minutes are over.
    desk.now = desk.now.addSecs(4 * 60);
    // The clock is desk.now, moved by hand, so nothing really waits. Four of the five minutes are
    // gone, 240 of 300 seconds, and the remaining 60 are shown as "1 minute".
    desk.signIn(QLatin1String(kOwner), QLatin1String(kPassword));
    QTRY_COMPARE_WITH_TIMEOUT(desk.status(),
                              QStringLiteral("Too many wrong attempts. Try again in 1 minute."), 20000);
    QVERIFY(!desk.accepted());
    // 240 + 61 = 301 seconds since the limit was reached, just past the five minutes, so the same
    // password is now accepted.
    desk.now = desk.now.addSecs(61);
    desk.signIn(QLatin1String(kOwner), QLatin1String(kPassword));
    QTRY_VERIFY_WITH_TIMEOUT(desk.accepted(), 20000);

    int failed = 0, locked = 0;
    for (const SecurityAuditEvent &e :
         desk.fresh->listSecurityAuditEvents(QStringLiteral("biz-baraka"), 100)) {
        // Each comparison adds 1 when it holds and 0 when it does not.
        failed += e.event_type == QLatin1String("owner_login_failed");
        locked += e.event_type == QLatin1String("owner_login_locked");
    }
    QCOMPARE(locked, 1);
    // The wrong passwords make kMaxWrongAttempts, and the right one turned away during the wait
    // adds one more. That try must not start a new lock, hence the single locked event above.
    QCOMPARE(failed, kMaxWrongAttempts + 1);
}

void TestAuthSignIn::replyWithoutTokenIsAnError()
{
    // A 200 answer with a business and a user but no token. The status alone must not count as a
    // sign-in, so the reply has to be checked before any part of it is written.
    CannedServer canned(
        200, QJsonDocument(QJsonObject{{"handshake", QJsonObject{{"id", "biz-evil"}, {"name", "Evil"}}},
                                       {"user", QJsonObject{{"id", "u-x"}, {"role", "owner"}}}})
                 .toJson());
    SignInDesk desk;
    QVERIFY(desk.open([&](VaultDatabase *vault) {
                    desk.pointCloudAt(canned.base());
                    Q_UNUSED(vault);
                })
                .isEmpty());
    desk.signIn(QLatin1String(kOwner), QLatin1String(kPassword));
    QTRY_COMPARE_WITH_TIMEOUT(
        desk.status(),
        QStringLiteral(
            "The server's answer did not include a session, so nothing was stored. Please try again."),
        20000);
    QVERIFY(!desk.accepted());
    VaultDatabase *vault = desk.fresh.get();
    // Checks each value separately, because storing only some of them would be enough to do harm:
    // a kept address and hash, for instance, would later open the desk offline.
    QCOMPARE(vault->authToken(), QString());
    QVERIFY(vault->loadTenantProfile().id != QStringLiteral("biz-evil"));
    QCOMPARE(vault->readSecureValue(QLatin1String(kLocalOwnerPassHashKey)), QString());
    QCOMPARE(vault->readSecureValue(QLatin1String(kLocalOwnerEmailKey)), QString());
}

void TestAuthSignIn::replyTextIsPlainText()
{
    CannedServer canned(401, R"({"message": "<b>Refused</b> <img src=x>"})");
    SignInDesk desk;
    QVERIFY(desk.open([&](VaultDatabase *) { desk.pointCloudAt(canned.base()); }).isEmpty());
    desk.signIn(QLatin1String(kOwner), QLatin1String(kPassword));
    QTRY_COMPARE_WITH_TIMEOUT(desk.status(), QStringLiteral("<b>Refused</b> <img src=x>"), 20000);
    // text() returns the same string whether or not the label renders it, so the comparison above
    // is not enough. A QLabel left on its default format would detect the tags and show them as
    // rich text; only PlainText keeps a server's message literal.
    QCOMPARE(desk.window->findChild<QLabel *>(QStringLiteral("AuthStatus"))->textFormat(), Qt::PlainText);
}

void TestAuthSignIn::staffSignIn_data()
{
    // The first two rows show that letter case and surrounding blanks do not matter, for the ID or
    // for the PIN. The two failing rows expect one and the same message, so it does not tell
    // whether the ID or the PIN was wrong.
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("pin");
    QTest::addColumn<bool>("signsIn");
    QTest::addRow("staff ID") << "EMP-0002"
                              << "4321" << true;
    QTest::addRow("staff ID, other case and blanks") << " emp-0002 "
                                                     << " 4321 " << true;
    // An e-mail address is tried at the cloud first, where no account exists for it here. Unlike
    // an owner, whose refusal is final, a staff member may still be matched by PIN on the desk.
    QTest::addRow("e-mail after the cloud refuses") << "wanjiru@baraka.example"
                                                    << "4321" << true;
    QTest::addRow("wrong PIN") << "EMP-0002"
                               << "9999" << false;
    QTest::addRow("unknown ID") << "EMP-0404"
                                << "4321" << false;
}

void TestAuthSignIn::staffSignIn()
{
    QFETCH(QString, identifier);
    QFETCH(QString, pin);
    QFETCH(bool, signsIn);
    SignInDesk desk;
    QVERIFY(desk.open(keepStaffBusiness).isEmpty());
    desk.signIn(identifier, pin);
    VaultDatabase *vault = desk.fresh.get();
    if (signsIn) {
        QTRY_VERIFY_WITH_TIMEOUT(desk.accepted(), 20000);
        // The token is built from the staff record's id, "s-2", and not from the employee ID that
        // was typed.
        QCOMPARE(vault->authToken(), QStringLiteral("staff-local-session-s-2"));
        QCOMPARE(vault->activeOperatorStaffId(), QStringLiteral("s-2"));
        QCOMPARE(vault->loadTenantProfile().name, QStringLiteral("Baraka Stores"));
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(
            desk.status(),
            QStringLiteral("Invalid Staff ID or PIN. Ask your Administrator to set your Login PIN "
                           "in Team & Payroll."),
            5000);
        QCOMPARE(vault->authToken(), QString());
    }
}

void TestAuthSignIn::emptyFields()
{
    SignInDesk desk;
    QVERIFY(desk.open().isEmpty());
    desk.signIn(QString(), QLatin1String(kPassword));
    // Compared at once, without waiting: empty fields are caught before any request is made, so
    // the message is there when signIn() returns.
    QCOMPARE(desk.status(), QStringLiteral("Please enter your email or Staff ID and password/PIN."));
    desk.signIn(QLatin1String(kOwner), QString());
    QCOMPARE(desk.status(), QStringLiteral("Please enter your email or Staff ID and password/PIN."));
}

void TestAuthSignIn::serverAddressOnFirstStart_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("used");
    QTest::addRow("http to a remote host") << "http://cloud.example.com/solvanta/api" << false;
    QTest::addRow("no scheme") << "cloud.example.com/solvanta/api" << false;
    QTest::addRow("loopback http") << "STANDIN" << true;
}

void TestAuthSignIn::serverAddressOnFirstStart()
{
    QFETCH(QString, typed);
    QFETCH(bool, used);
    SignInDesk desk;
    // An empty address and no business make this a first start, the one state in which the field
    // may be edited.
    QVERIFY(desk.open([&](VaultDatabase *) { desk.pointCloudAt(QString()); }).isEmpty());
    QVERIFY(desk.window->serverAddressEditable());
    if (typed == QLatin1String("STANDIN"))
        typed = desk.standin.partyUrl(QStringLiteral("cloud")) + QStringLiteral("/");
    QVERIFY(desk.cloudAccount(QLatin1String(kOwner), QLatin1String(kPassword), QStringLiteral("Baraka")));

    auto *panel = desk.window->findChild<QWidget *>(QStringLiteral("ConnectionPanel"));
    // The panel starts hidden, so the button has to be clicked before anything can be typed into
    // its field.
    QVERIFY(panel->isHidden());
    click(desk.window.get(), QStringLiteral("Connection settings"));
    QVERIFY(panel->isVisible());
    typeInto(desk.window.get(), QStringLiteral("ServerAddressField"), typed);
    // Needed only in the row that signs in; the refused addresses never get as far as a recovery
    // code.
    auto watch = whenModal<RecoveryCodeDialog>(
        [](RecoveryCodeDialog *d) { click(d, QStringLiteral("  I Have Stored It Safely")); });
    desk.signIn(QLatin1String(kOwner), QLatin1String(kPassword));
    if (used) {
        QTRY_VERIFY_WITH_TIMEOUT(desk.accepted(), 20000);
        QCOMPARE(desk.fresh->readSecureValue(QStringLiteral("api_base_url")),
                 desk.standin.partyUrl(QStringLiteral("cloud")));
    } else {
        QVERIFY(!desk.status().isEmpty());
        QVERIFY(desk.status().contains(QStringLiteral("https://")));
        QCOMPARE(desk.fresh->readSecureValue(QStringLiteral("api_base_url")), QString());
        QVERIFY(desk.window->findChild<QStackedWidget *>()->isEnabled());
    }
}

void TestAuthSignIn::serverAddressFixedOnceABusinessIsHere()
{
    SignInDesk desk;
    QVERIFY(desk.open([&](VaultDatabase *vault) {
                    keepLocalOwner(vault, hashOwnerSecret(QLatin1String(kPassword)));
                })
                .isEmpty());
    QVERIFY(!desk.window->serverAddressEditable());
    // Read after opening, so this is the address the desk really uses; field and vault are both
    // held against it from here on.
    const QString before = desk.fresh->readSecureValue(QStringLiteral("api_base_url"));
    auto *field = desk.window->findChild<QLineEdit *>(QStringLiteral("ServerAddressField"));
    QCOMPARE(field->text(), before);
    QVERIFY(field->isReadOnly());
    click(desk.window.get(), QStringLiteral("Connection settings"));
    // Real key events, not setText(), which would get past the read-only state. The sign-in that
    // follows shows that the vault's address is still the same after a full pass through the
    // cloud.
    QTest::keyClicks(field, QStringLiteral("https://attacker.example"));
    QCOMPARE(field->text(), before);
    QVERIFY(desk.cloudAccount(QLatin1String(kOwner), QLatin1String(kPassword), QStringLiteral("Baraka")));
    desk.signIn(QLatin1String(kOwner), QLatin1String(kPassword));
    QTRY_VERIFY_WITH_TIMEOUT(desk.accepted(), 20000);
    QCOMPARE(desk.fresh->readSecureValue(QStringLiteral("api_base_url")), before);
}

void TestAuthSignIn::prefill_data()
{
    // Only an unfinished registration is prefilled: an owner not yet verified, with a real e-mail
    // address. The other rows each break one condition: already verified, a "demo." beginning, the
    // demo domain, or a staff ID in place of an address.
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("verified");
    QTest::addColumn<bool>("prefilled");
    QTest::addRow("unverified owner") << "Amina@Baraka.example"
                                      << "false" << true;
    QTest::addRow("verified owner") << "amina@baraka.example"
                                    << "true" << false;
    QTest::addRow("demo. address") << "demo.owner@baraka.example"
                                   << "false" << false;
    QTest::addRow("demo domain") << QStringLiteral("owner") + QLatin1String(kDemoEmailSuffix) << "false"
                                 << false;
    QTest::addRow("no at sign") << "EMP-0002"
                                << "false" << false;
}

void TestAuthSignIn::prefill()
{
    QFETCH(QString, email);
    QFETCH(QString, verified);
    QFETCH(bool, prefilled);
    SignInDesk desk;
    QVERIFY(desk.open([&](VaultDatabase *vault) {
                    TenantProfile business;
                    business.id = QStringLiteral("biz-1");
                    // Stored untidily on purpose. The form must show the name without its blanks,
                    // and "tz" and "usd" must find the entries "TZ" and "USD".
                    business.name = QStringLiteral("  Baraka Stores ");
                    business.business_type = QStringLiteral("wholesale");
                    business.country_code = QStringLiteral("tz");
                    business.base_currency = QStringLiteral("usd");
                    business.phone = QStringLiteral("+255 700 000 001");
                    vault->saveTenantProfile(business);
                    UserProfile user;
                    user.id = QStringLiteral("u-1");
                    user.name = QStringLiteral("Amina Otieno");
                    user.email = email;
                    vault->saveUserProfile(user);
                    // The key takes the address in lower case, while the profile keeps it as
                    // written. In the first row the two differ, so the window has to lower the
                    // case to find the mark.
                    vault->writeSecureValue(QStringLiteral("email_verified:") + email.toLower(), verified);
                })
                .isEmpty());
    AuthWindow *w = desk.window.get();
    auto *pages = w->findChild<QStackedWidget *>();
    // Page 1 holds the registration form and page 0 the sign-in form. An unfinished registration
    // opens directly on page 1.
    QCOMPARE(pages->currentIndex(), prefilled ? 1 : 0);
    auto text = [w](const char *name) { return w->findChild<QLineEdit *>(QLatin1String(name))->text(); };
    if (!prefilled) {
        // The vault still holds the full profile in these rows, so the empty fields show that the
        // window chose not to use it.
        QCOMPARE(text("IdentifierField"), QString());
        QCOMPARE(text("RegisterEmailField"), QString());
        return;
    }
    QCOMPARE(text("IdentifierField"), email);
    QCOMPARE(text("RegisterEmailField"), email);
    QCOMPARE(text("BusinessNameField"), QStringLiteral("Baraka Stores"));
    QCOMPARE(text("FullNameField"), QStringLiteral("Amina Otieno"));
    QCOMPARE(text("PhoneField"), QStringLiteral("+255 700 000 001"));
    QCOMPARE(w->findChild<QComboBox *>(QStringLiteral("BusinessTypeCombo"))->currentData().toString(),
             QStringLiteral("wholesale"));
    QCOMPARE(w->findChild<QComboBox *>(QStringLiteral("CountryCombo"))->currentData().toString(),
             QStringLiteral("TZ"));
    // Choosing a country also sets a currency, so the stored one has to hold after the country has
    // been filled in.
    QCOMPARE(w->findChild<QComboBox *>(QStringLiteral("CurrencyCombo"))->currentText(),
             QStringLiteral("USD"));
}

void TestAuthSignIn::countryChoosesCurrency_data()
{
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("currency");
    QTest::addRow("Zimbabwe") << "ZW"
                              << "USD";
    QTest::addRow("Senegal") << "SN"
                             << "XOF";
    QTest::addRow("Cote d'Ivoire") << "CI"
                                   << "XOF";
    QTest::addRow("Kenya") << "KE"
                           << "KES";
}

void TestAuthSignIn::countryChoosesCurrency()
{
    QFETCH(QString, country);
    QFETCH(QString, currency);
    SignInDesk desk;
    QVERIFY(desk.open().isEmpty());
    auto *countries = desk.window->findChild<QComboBox *>(QStringLiteral("CountryCombo"));
    const int row = countries->findData(country);
    // findData() returns -1 for a country missing from the list, and setting that index would
    // clear the selection instead of testing anything.
    QVERIFY(row >= 0);
    // A combo box sends no signal when the index it is given is already current. Moving to the
    // last row first turns a country preselected elsewhere in the list into a real change, so the
    // currency is worked out anew.
    countries->setCurrentIndex(countries->count() - 1);
    countries->setCurrentIndex(row);
    QCOMPARE(desk.window->findChild<QComboBox *>(QStringLiteral("CurrencyCombo"))->currentText(), currency);
}

// The program's loop: the real sign-in window, then the main window; its Sign
// Out brings the sign-in window back.
void TestAuthSignIn::sessionLoopWithTheRealWindow()
{
    SignInDesk desk;
    QVERIFY(desk.open([&](VaultDatabase *vault) {
                    keepStaffBusiness(vault);
                    vault->writeSecureValue(QStringLiteral("first_launch_wizard_completed"),
                                            QStringLiteral("true"));
                })
                .isEmpty());
    // The loop's own callback makes the sign-in windows here, so the one the desk opened goes away
    // first. The vault and the API client remain the desk's.
    desk.window.reset();
    VaultDatabase *vault = desk.fresh.get();
    int signInWindows = 0;
    // The program's one engine, as its start makes it.
    SyncEngine engine(vault, desk.api.get());
    SessionLoop loop(vault, desk.api.get(), &engine, QStringLiteral("--pos"), [&] {
        ++signInWindows;
        // Has to be in place before exec(), which does not return until the window closes. The
        // callback serves both rounds, signing in with the same staff ID and PIN each time, and
        // its result tells the loop whether somebody signed in.
        auto watch = whenModal<AuthWindow>([](AuthWindow *w) {
            typeInto(w, QStringLiteral("IdentifierField"), QStringLiteral("EMP-0002"));
            typeInto(w, QStringLiteral("SecretField"), QStringLiteral("4321"));
            QTest::keyClick(w->findChild<QLineEdit *>(QStringLiteral("SecretField")), Qt::Key_Return);
        });
        AuthWindow window(vault, desk.api.get());
        return window.exec() == QDialog::Accepted;
    });
    QVERIFY(loop.runSession());
    QCOMPARE(signInWindows, 1);
    // A QPointer turns null when its object is destroyed, which is how the test later notices that
    // the first main window is really gone and not just hidden.
    QPointer<MainWindow> first = qobject_cast<MainWindow *>(loop.currentWindow());
    QVERIFY(first);
    QVERIFY(first->windowTitle().contains(QStringLiteral("Baraka Stores")));
    QCOMPARE(first->services()->syncEngine(), &engine);
    QAction *signOut = nullptr;
    // Looks through the menus of the menu bar by exact text; entries without a menu are skipped.
    // If the action is missing, the pointer stays null and the check below stops the test before
    // the trigger.
    for (QAction *top : first->menuBar()->actions())
        if (top->menu())
            for (QAction *a : top->menu()->actions())
                if (a->text() == QStringLiteral("Sign Out")) signOut = a;
    QVERIFY(signOut);
    signOut->trigger();
    // Both halves count: the old window must be destroyed and a new one current. In between, the
    // loop calls the callback again, which raises the count of sign-in windows to 2.
    QTRY_VERIFY_WITH_TIMEOUT(first.isNull() && loop.currentWindow(), 20000);
    QCOMPARE(signInWindows, 2);
    // Equal to the token of the first round because it derives from the staff id, so it shows that
    // the second sign-in left a session after the sign-out.
    QCOMPARE(vault->authToken(), QStringLiteral("staff-local-session-s-2"));
    auto *second = qobject_cast<MainWindow *>(loop.currentWindow());
    QVERIFY(second);
    QCOMPARE(second->services()->syncEngine(), &engine);
}

// Supplies main() with the application object that widgets need. The .moc file is included after
// the class because Q_OBJECT stands in a .cpp file, and moc's output needs the full class
// definition.
QTEST_MAIN(TestAuthSignIn)
#include "tst_authsignin.moc"
