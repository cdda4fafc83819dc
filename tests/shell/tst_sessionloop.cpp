// The session loop: a demo session never survives a start, an owner whose
// e-mail is not verified loses the token (not the profile), and a sign-out
// closes the window and goes back to the sign-in, after which the new window
// gets the launch argument again.
#include "FreshVault.h"
#include "ShellTestKit.h"

#include "data/VaultDatabase.h"
#include "records/StaffRecords.h"
#include "shell/SessionLoop.h"
#include "shell/SessionWindow.h"
#include "services/hardware/HardwareManager.h"
#include "shell/auth/SessionStart.h"

#include "shell/mainwindow/MainWindow.h"

#include <QMenuBar>
#include <QPushButton>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::menuAction;

namespace {

// Writes a business, a user and a token straight into the vault, as a session stored before the
// start would look. No sign-in is involved, so any mix of token, ids and role can be tried.
void storeSession(VaultDatabase *vault, const QString &token, const QString &tenantId, const QString &userId,
                  const QString &email, const QString &role)
{
    TenantProfile business;
    business.id = tenantId;
    business.name = QStringLiteral("Stored Shop");
    vault->saveTenantProfile(business);
    UserProfile user;
    user.id = userId;
    user.tenant_id = tenantId;
    user.email = email;
    user.role = role;
    vault->saveUserProfile(user);
    vault->setAuthToken(token);
}

// Returns the first button at any depth whose text matches exactly, or null when there is none.
QPushButton *buttonWithText(QWidget *root, const QString &text)
{
    for (QPushButton *b : root->findChildren<QPushButton *>())
        if (b->text() == text) return b;
    return nullptr;
}

// A session window as the loop sees one: the sign-out signal and the launch
// argument, and a Sign Out button that clears the session first.
class TestSessionWindow : public QWidget {
    Q_OBJECT
public:
    // The vault is borrowed, not owned, and must outlive the window.
    explicit TestSessionWindow(VaultDatabase *vault) : m_vault(vault)
    {
        auto *signOut = new QPushButton(QStringLiteral("Sign Out"), this);
        connect(signOut, &QPushButton::clicked, this, [this] {
            // The session is cleared before the signal goes out. The other way round, a listener
            // that signs in again at once would have its new session wiped by this line.
            m_vault->clearSession();
            emit sessionLoggedOut();
        });
    }
    // The factory hands the loop a plain QWidget, so this has to be invokable by name through Qt's
    // meta-object system. The arguments are collected in a list, so a missing call and a repeated
    // one both show up.
    Q_INVOKABLE void handleLaunchArgument(const QString &argument) { launchArguments << argument; }
    QStringList launchArguments;

signals:
    void sessionLoggedOut();

private:
    VaultDatabase *m_vault;
};

// Nothing of the main window's start may leave this machine: its update check
// goes to a loopback port where nothing answers.
void keepUpdatesLocal(VaultDatabase *vault)
{
    // Has to run before the window is built, because the addresses are meant for the checks made
    // at its start.
    for (const char *key : {"service_url:release_api", "service_url:release_download"})
        vault->writeSecureValue(QLatin1String(key), QStringLiteral("http://127.0.0.1:9/none"));
    vault->writeSecureValue(QStringLiteral("first_launch_wizard_completed"), QStringLiteral("true"));
}

} // namespace

class TestSessionLoop : public QObject {
    Q_OBJECT
    QTemporaryDir m_devices;
private slots:
    // The real window scans for devices at start-up: here a folder with no
    // devices and loopback only, never this machine's network.
    void initTestCase()
    {
        // Set once, ahead of all the tests. The folder is a member, so it exists as long as the
        // tests that scan it.
        HardwareManager::setScanTargetsForTests(m_devices.path(), {QHostAddress(QHostAddress::LocalHost)}, 9);
    }
    void storedSessionChecks_data();
    void storedSessionChecks();
    void signOutReturnsToSignIn();
    void refusedSignInEndsTheLoop();
    void theMainWindowIsTheSessionWindow();
};

// Each row is one stored session with the outcome expected of it. The values are streamed in the
// order of the columns, so a new column needs a value in every row. The five demo rows are all
// marked verified, so what ends them is the demo sign and not the e-mail check.
void TestSessionLoop::storedSessionChecks_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("tenantId");
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("verified");
    QTest::addColumn<bool>("keepsToken");
    QTest::addColumn<bool>("keepsProfile");
    // Built from the loop's own suffix constant, so the row follows if that constant changes.
    const QString demoMail = QStringLiteral("owner") + QLatin1String(kDemoEmailSuffix);
    QTest::addRow("demo token") << "offline-demo-session-owner"
                                << "biz-1"
                                << "u-1"
                                << "a@shop.example"
                                << "owner" << true << false << false;
    // Here the token and the e-mail look ordinary; the business id alone marks the session as a
    // demo.
    QTest::addRow("demo business id") << "cloud-token" << QString::fromLatin1(kDemoTenantId) << "u-1"
                                      << "a@shop.example"
                                      << "owner" << true << false << false;
    QTest::addRow("demo- business") << "cloud-token"
                                    << "demo-shop"
                                    << "u-1"
                                    << "a@shop.example"
                                    << "owner" << true << false << false;
    QTest::addRow("demo. e-mail") << "cloud-token"
                                  << "biz-1"
                                  << "u-1"
                                  << "demo.cashier@shop.example"
                                  << "cashier" << true << false << false;
    QTest::addRow("demo e-mail domain") << "cloud-token"
                                        << "biz-1"
                                        << "u-1" << demoMail << "owner" << true << false << false;
    QTest::addRow("verified owner") << "cloud-token"
                                    << "biz-1"
                                    << "u-1"
                                    << "A@Shop.example"
                                    << "owner" << true << true << true;
    // The token goes but the profile stays, unlike the demo rows, where both are lost.
    QTest::addRow("unverified owner") << "cloud-token"
                                      << "biz-1"
                                      << "u-1"
                                      << "a@shop.example"
                                      << "owner" << false << false << true;
    // An admin is held to the same check as an owner, and a token of the local-owner kind does not
    // exempt the account.
    QTest::addRow("unverified admin") << "local-owner-session-u-1"
                                      << "biz-1"
                                      << "u-1"
                                      << "a@shop.example"
                                      << "admin" << false << false << true;
    // The same unverified address as in the owner row, but with the cashier role the session is
    // kept.
    QTest::addRow("unverified cashier account") << "cloud-token"
                                                << "biz-1"
                                                << "u-1"
                                                << "a@shop.example"
                                                << "cashier" << false << true << true;
    // The role is owner and the address is unverified, yet the session stays: the staff token and
    // the staff: user id set it apart from the owner's own account.
    QTest::addRow("staff session") << "staff-local-session-s-1"
                                   << "biz-1"
                                   << "staff:s-1"
                                   << "a@shop.example"
                                   << "owner" << false << true << true;
    // An employee number stands in the e-mail field. Without an at sign there is no address to
    // verify, so the session is kept.
    QTest::addRow("e-mail without at sign") << "cloud-token"
                                            << "biz-1"
                                            << "u-1"
                                            << "EMP-0001"
                                            << "owner" << false << true << true;
}

// Stores the row's session, runs the loop once and compares what is left. A session that is kept
// opens a window without asking for a sign-in; one that is dropped asks once, is refused and
// leaves no window.
void TestSessionLoop::storedSessionChecks()
{
    QFETCH(QString, token);
    QFETCH(QString, tenantId);
    QFETCH(QString, userId);
    QFETCH(QString, email);
    QFETCH(QString, role);
    QFETCH(bool, verified);
    QFETCH(bool, keepsToken);
    QFETCH(bool, keepsProfile);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    storeSession(fresh.get(), token, tenantId, userId, email, role);
    fresh->writeSecureValue(QStringLiteral("email_verified:") + email.toLower(),
                            verified ? QStringLiteral("true") : QStringLiteral("false"));

    int signIns = 0;
    // Refusing the sign-in keeps the vault as the check left it, so the token and profile read
    // below are not those of a new session.
    SessionLoop loop(fresh.get(), nullptr, nullptr, QString(), [&signIns] {
        ++signIns;
        return false;
    });
    loop.setWindowFactory([&fresh]() -> QWidget * { return new TestSessionWindow(fresh.get()); });
    const bool running = loop.runSession();
    // One column serves three checks, because keeping the token, running on and having a window go
    // together here.
    QCOMPARE(running, keepsToken);
    QCOMPARE(signIns, keepsToken ? 0 : 1);
    // QCOMPARE treats a null and an empty QString as equal, so either form of a cleared token
    // passes.
    QCOMPARE(fresh->authToken(), keepsToken ? token : QString());
    QCOMPARE(fresh->loadUserProfile().id, keepsProfile ? userId : QString());
    QCOMPARE(loop.currentWindow() != nullptr, keepsToken);
}

void TestSessionLoop::signOutReturnsToSignIn()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    VaultDatabase *vault = fresh.get();
    StaffMember member;
    member.id = QStringLiteral("s-1");
    member.name = QStringLiteral("Wanjiru Kamau");
    member.employee_id = QStringLiteral("EMP-0001");
    // A staff session is in place before the loop starts, so the first window opens with no
    // sign-in and the counter is still 0 after runSession().
    startStaffSession(vault, member, QStringLiteral("biz-1"));

    int signIns = 0;
    // The sign-in callback stores a fresh session before it returns true, since the sign-out has
    // just cleared the old one and the next window needs one.
    SessionLoop loop(vault, nullptr, nullptr, QStringLiteral("--pos"), [&] {
        ++signIns;
        startStaffSession(vault, member, QStringLiteral("biz-1"));
        return true;
    });
    loop.setWindowFactory([vault]() -> QWidget * { return new TestSessionWindow(vault); });
    QVERIFY(loop.runSession());
    QCOMPARE(signIns, 0);
    // A QPointer becomes null when its widget is destroyed, which is how the test sees that the
    // old window is really gone and not merely hidden.
    QPointer<QWidget> first = loop.currentWindow();
    QVERIFY(first);
    QTRY_VERIFY(first->isVisible());
    QCOMPARE(qobject_cast<TestSessionWindow *>(first.data())->launchArguments, QStringList{"--pos"});

    QTest::mouseClick(buttonWithText(first, QStringLiteral("Sign Out")), Qt::LeftButton);
    // Polled with the event loop running, because the window need not be destroyed within the
    // click of its own button.
    QTRY_VERIFY(first.isNull());
    // Exactly one sign-in for one sign-out: 0 would mean the old session was reused, 2 that the
    // signal was handled twice.
    QCOMPARE(signIns, 1);
    QVERIFY(loop.currentWindow());
    // Every new window gets the same launch argument again.
    QCOMPARE(qobject_cast<TestSessionWindow *>(loop.currentWindow())->launchArguments, QStringList{"--pos"});
    // The sign-out emptied the token, so this value comes from the sign-in callback.
    QCOMPARE(vault->authToken(), QStringLiteral("staff-local-session-s-1"));
}

void TestSessionLoop::refusedSignInEndsTheLoop()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    VaultDatabase *vault = fresh.get();
    StaffMember member;
    member.id = QStringLiteral("s-1");
    member.name = QStringLiteral("Wanjiru Kamau");
    startStaffSession(vault, member, QStringLiteral("biz-1"));
    // This callback refuses and stores nothing, so after the sign-out there is no session to open
    // a window for.
    SessionLoop loop(vault, nullptr, nullptr, QString(), [] { return false; });
    loop.setWindowFactory([vault]() -> QWidget * { return new TestSessionWindow(vault); });
    // Succeeds although the callback refuses, because the stored staff session makes the first
    // sign-in unnecessary.
    QVERIFY(loop.runSession());
    QPointer<QWidget> window = loop.currentWindow();
    QTest::mouseClick(buttonWithText(window, QStringLiteral("Sign Out")), Qt::LeftButton);
    QTRY_VERIFY(window.isNull());
    // Checked after the old window is gone, so it shows that no new one took its place; the token
    // also stays cleared.
    QVERIFY(!loop.currentWindow());
    QCOMPARE(vault->authToken(), QString());
}

// Without a factory of its own the loop opens the main window, and the main
// window's Sign Out brings the sign-in back.
void TestSessionLoop::theMainWindowIsTheSessionWindow()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    VaultDatabase *vault = fresh.get();
    // Must come before runSession(), which builds the real main window and with it starts the
    // update check. No window factory is set in this test.
    keepUpdatesLocal(vault);
    StaffMember member;
    member.id = QStringLiteral("s-1");
    member.name = QStringLiteral("Wanjiru Kamau");
    member.role_name = QStringLiteral("Cashier");
    startStaffSession(vault, member, QStringLiteral("biz-1"));
    // Loads the stored business and changes just its name, so its other fields stay as they were.
    // The name is looked for in the window title below.
    TenantProfile business = vault->loadTenantProfile();
    business.name = QStringLiteral("Baraka Stores");
    vault->saveTenantProfile(business);

    int signIns = 0;
    SessionLoop loop(vault, nullptr, nullptr, QString(), [&] {
        ++signIns;
        startStaffSession(vault, member, QStringLiteral("biz-1"));
        return true;
    });
    QVERIFY(loop.runSession());
    QPointer<MainWindow> first = qobject_cast<MainWindow *>(loop.currentWindow());
    QVERIFY(first);
    // The window may appear a little after runSession() returns, so its visibility is polled and
    // not read once.
    QTRY_VERIFY(first->isVisible());
    QVERIFY(first->windowTitle().contains(QStringLiteral("Baraka Stores")));

    QAction *signOut = menuAction(first, QStringLiteral("Sign Out"));
    QVERIFY(signOut);
    // Goes through the menu action and not a button, so the main window's own sign-out path is
    // what the loop has to notice.
    signOut->trigger();
    QTRY_VERIFY(first.isNull());
    QCOMPARE(signIns, 1);
    // The cast yields null for any other widget, so this checks both that a window came back and
    // that it is a main window again.
    QVERIFY(qobject_cast<MainWindow *>(loop.currentWindow()));
}

QTEST_MAIN(TestSessionLoop)
#include "tst_sessionloop.moc"
