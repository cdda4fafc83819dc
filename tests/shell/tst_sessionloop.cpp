// The session loop: a demo session never survives a start, an owner whose
// e-mail is not verified loses the token (not the profile), and a sign-out
// closes the window and goes back to the sign-in, after which the new window
// gets the launch argument again.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "shell/SessionLoop.h"
#include "shell/SessionWindow.h"
#include "shell/auth/SessionStart.h"

#include "shell/LockOverlay.h"
#include "uikit/Theme.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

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

QPushButton *buttonWithText(QWidget *root, const QString &text)
{
    for (QPushButton *b : root->findChildren<QPushButton *>())
        if (b->text() == text) return b;
    return nullptr;
}

} // namespace

class TestSessionLoop : public QObject {
    Q_OBJECT
private slots:
    void storedSessionChecks_data();
    void storedSessionChecks();
    void signOutReturnsToSignIn();
    void refusedSignInEndsTheLoop();
    void screenshots();
};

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
    const QString demoMail = QStringLiteral("owner") + QLatin1String(kDemoEmailSuffix);
    QTest::addRow("demo token") << "offline-demo-session-owner"
                                << "biz-1"
                                << "u-1"
                                << "a@shop.example"
                                << "owner" << true << false << false;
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
    QTest::addRow("unverified owner") << "cloud-token"
                                      << "biz-1"
                                      << "u-1"
                                      << "a@shop.example"
                                      << "owner" << false << false << true;
    QTest::addRow("unverified admin") << "local-owner-session-u-1"
                                      << "biz-1"
                                      << "u-1"
                                      << "a@shop.example"
                                      << "admin" << false << false << true;
    QTest::addRow("unverified cashier account") << "cloud-token"
                                                << "biz-1"
                                                << "u-1"
                                                << "a@shop.example"
                                                << "cashier" << false << true << true;
    QTest::addRow("staff session") << "staff-local-session-s-1"
                                   << "biz-1"
                                   << "staff:s-1"
                                   << "a@shop.example"
                                   << "owner" << false << true << true;
    QTest::addRow("e-mail without at sign") << "cloud-token"
                                            << "biz-1"
                                            << "u-1"
                                            << "EMP-0001"
                                            << "owner" << false << true << true;
}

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
    SessionLoop loop(fresh.get(), nullptr, QString(), [&signIns] {
        ++signIns;
        return false;
    });
    // The loop, not the window, is under test: a light window stands in for the main window.
    loop.setWindowFactory([&fresh] { return new SignedInWindow(fresh.get(), nullptr); });
    const bool running = loop.runSession();
    QCOMPARE(running, keepsToken);
    QCOMPARE(signIns, keepsToken ? 0 : 1);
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
    startStaffSession(vault, member, QStringLiteral("biz-1"));

    int signIns = 0;
    SessionLoop loop(vault, nullptr, QStringLiteral("--pos"), [&] {
        ++signIns;
        startStaffSession(vault, member, QStringLiteral("biz-1"));
        return true;
    });
    loop.setWindowFactory([vault] { return new SignedInWindow(vault, nullptr); });
    QVERIFY(loop.runSession());
    QCOMPARE(signIns, 0);
    QPointer<QWidget> first = loop.currentWindow();
    QVERIFY(first);
    QTRY_VERIFY(first->isVisible());
    QCOMPARE(qobject_cast<SignedInWindow *>(first.data())->lastLaunchArgument(), QStringLiteral("--pos"));

    QPushButton *signOut = buttonWithText(first, QStringLiteral("  Sign Out"));
    QVERIFY(signOut);
    QTest::mouseClick(signOut, Qt::LeftButton);
    QTRY_VERIFY(first.isNull());
    QCOMPARE(signIns, 1);
    QVERIFY(loop.currentWindow());
    QCOMPARE(qobject_cast<SignedInWindow *>(loop.currentWindow())->lastLaunchArgument(),
             QStringLiteral("--pos"));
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
    SessionLoop loop(vault, nullptr, QString(), [] { return false; });
    loop.setWindowFactory([vault] { return new SignedInWindow(vault, nullptr); });
    QVERIFY(loop.runSession());
    QPointer<QWidget> window = loop.currentWindow();
    qobject_cast<SignedInWindow *>(window.data())->signOut();
    QTRY_VERIFY(window.isNull());
    QVERIFY(!loop.currentWindow());
    QCOMPARE(vault->authToken(), QString());
}

// Grabs the signed-in window and the screen lock in the light and the dark
// theme; with SOLVANTA_SHOT_DIR set, the images are written there to be looked at.
void TestSessionLoop::screenshots()
{
    const QString folder = qEnvironmentVariable("SOLVANTA_SHOT_DIR");
    for (const bool dark : {false, true}) {
        applyTheme(qobject_cast<QApplication *>(qApp), dark);
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        fresh->writeSecureValue(QLatin1String(kVaultPinHashKey), hashPin(QStringLiteral("2468")));
        StaffMember member;
        member.id = QStringLiteral("s-1");
        member.name = QStringLiteral("Wanjiru Kamau");
        member.role_name = QStringLiteral("Cashier");
        startStaffSession(fresh.get(), member, QStringLiteral("biz-1"));
        TenantProfile business = fresh->loadTenantProfile();
        business.name = QStringLiteral("Baraka Stores");
        fresh->saveTenantProfile(business);

        SignedInWindow window(fresh.get(), nullptr);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        auto save = [&](const QString &name) {
            const QImage image = window.grab().toImage();
            QVERIFY(image.width() > 300 && image.height() > 200);
            if (!folder.isEmpty())
                image.save(QDir(folder).filePath(name + QLatin1Char('-') + theme + ".png"));
        };
        save(QStringLiteral("signed-in"));
        QTest::mouseClick(buttonWithText(&window, QStringLiteral("  Lock Screen")), Qt::LeftButton);
        QTRY_VERIFY(window.lockOverlay()->isLocked());
        QTest::qWait(250);
        QTest::keyClicks(window.lockOverlay()->findChild<QLineEdit *>(QStringLiteral("LockPinField")),
                         QStringLiteral("1111"));
        QTest::keyClick(window.lockOverlay()->findChild<QLineEdit *>(QStringLiteral("LockPinField")),
                        Qt::Key_Return);
        save(QStringLiteral("screen-lock"));
    }
    applyTheme(qobject_cast<QApplication *>(qApp), false);
}

QTEST_MAIN(TestSessionLoop)
#include "tst_sessionloop.moc"
