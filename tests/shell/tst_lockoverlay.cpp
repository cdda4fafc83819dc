// The idle screen lock: it appears after the set time without input (measured
// on a clock the test steps), takes the security PIN with five tries before a
// five-minute wait, and keeps input away from the workspace it covers.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "shell/LockOverlay.h"
#include "shell/auth/AttemptGuard.h"
#include "uikit/Theme.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

// This one PIN is both hashed into the vault and typed as the right answer. The wrong ones used
// below (1357, 0000, 1111) must stay different from it.
constexpr char kPin[] = "2468";

// A workspace window with one field under the overlay, on a vault with a PIN.
struct LockedWorkspace {
    // Declared first and so destroyed last: the window, and with it the overlay that was handed
    // this vault, is gone before the vault closes.
    FreshVault<VaultDatabase> fresh;
    QWidget window;
    // Owned by the window as its children; both pointers are null until open() has run.
    QLineEdit *covered = nullptr;
    LockOverlay *overlay = nullptr;
    // Idle time in milliseconds. It moves only when a test assigns it, so a one-minute wait costs
    // no real minute.
    qint64 nowMs = 0;
    // The clock for the wait after wrong PINs, apart from the idle clock. It is kept in UTC so
    // that adding seconds meets no change of local time.
    QDateTime wallClock = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);

    // Call once per object, as it creates the layout and the children. The settings are stored
    // before the overlay is made, and the minutes go in as raw text so that a test can store
    // something unreadable. False means the vault did not open or the window was not exposed in
    // time.
    bool open(const QString &minutes, bool enabled = true, bool withPin = true)
    {
        if (!fresh.open().isEmpty()) return false;
        if (withPin) fresh->writeSecureValue(QLatin1String(kVaultPinHashKey), hashPin(QLatin1String(kPin)));
        fresh->writeSecureValue(QLatin1String(kLockEnabledKey), enabled ? "true" : "false");
        fresh->writeSecureValue(QLatin1String(kLockMinutesKey), minutes);
        auto *layout = new QVBoxLayout(&window);
        covered = new QLineEdit(&window);
        covered->setObjectName(QStringLiteral("CoveredField"));
        layout->addWidget(covered);
        window.resize(800, 600);
        overlay = new LockOverlay(fresh.get(), &window);
        // Both lambdas capture this, so a later assignment to nowMs or wallClock is seen at the
        // next read, and the struct must stay where it is.
        overlay->setIdleClock([this] { return nowMs; }, 5);
        overlay->setAttemptClock([this] { return wallClock; });
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
    // The helpers search at each call instead of keeping a pointer, because one test deletes the
    // overlay and builds another.
    QLineEdit *pinField() const { return overlay->findChild<QLineEdit *>(QStringLiteral("LockPinField")); }
    QLabel *error() const { return overlay->findChild<QLabel *>(QStringLiteral("LockError")); }
    QPushButton *unlockButton() const
    {
        // The button is matched by its caption, including the two leading spaces, so a changed
        // caption makes this return null.
        for (QPushButton *b : overlay->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("  Unlock Workspace")) return b;
        return nullptr;
    }
    void typePin(const QString &pin)
    {
        // Whatever an earlier try left in the field goes first; otherwise "24" followed by the PIN
        // would be sent as "242468".
        pinField()->clear();
        QTest::keyClicks(pinField(), pin);
        QTest::keyClick(pinField(), Qt::Key_Return);
    }
};

} // namespace

// Each test builds its own LockedWorkspace, so neither a lock nor a count of wrong PINs carries
// over to the next.
class TestLockOverlay : public QObject {
    Q_OBJECT
private slots:
    void idleInterval_data();
    void idleInterval();
    void locksAfterTheSetTime();
    void onlyClicksKeysAndWheelKeepItAwake();
    void takesThePin();
    void fiveWrongPinsThenWait();
    void coveredWorkspaceGetsNoInput();
    void noPinNoLock();
    void screenshots();
};

void TestLockOverlay::idleInterval_data()
{
    QTest::addColumn<QString>("minutes");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("withPin");
    QTest::addColumn<bool>("expectEnabled");
    QTest::addColumn<qint64>("expectMs");
    // The expected value is minutes times 60000, here 7 * 60000 = 420000.
    QTest::addRow("seven minutes") << "7" << true << true << true << qint64(420000);
    QTest::addRow("zero is one minute") << "0" << true << true << true << qint64(60000);
    QTest::addRow("negative is one minute") << "-5" << true << true << true << qint64(60000);
    QTest::addRow("not a number is one minute") << "soon" << true << true << true << qint64(60000);
    // 3000000 * 60000 = 180000000000 is past the 32-bit limit of 2147483647, so the product has to
    // be made in 64 bits.
    QTest::addRow("far beyond the settings page")
        << "3000000" << true << true << true << qint64(180000000000);
    // This number does not fit 64 bits either; it is treated like unreadable text and gives one
    // minute.
    QTest::addRow("too large to read") << "99999999999999999999999" << true << true << true << qint64(60000);
    // The stored switch alone does not enable the lock. The interval is still reported from the
    // setting, 5 * 60000.
    QTest::addRow("enabled without a PIN") << "5" << true << false << false << qint64(300000);
    QTest::addRow("disabled") << "5" << false << true << false << qint64(300000);
}

void TestLockOverlay::idleInterval()
{
    QFETCH(QString, minutes);
    QFETCH(bool, enabled);
    QFETCH(bool, withPin);
    QFETCH(bool, expectEnabled);
    QFETCH(qint64, expectMs);
    LockedWorkspace w;
    QVERIFY(w.open(minutes, enabled, withPin));
    QCOMPARE(w.overlay->isLockEnabled(), expectEnabled);
    QCOMPARE(w.overlay->idleIntervalMs(), expectMs);
}

void TestLockOverlay::locksAfterTheSetTime()
{
    LockedWorkspace w;
    QVERIFY(w.open(QStringLiteral("1")));
    QVERIFY(!w.overlay->isLocked());
    w.nowMs = 59000;
    // Waiting runs the event loop, which gives the idle check its chance to lock too early.
    QTest::qWait(40);
    QVERIFY(!w.overlay->isLocked());
    // Exactly 60000 ms without input is already enough; the limit itself counts.
    w.nowMs = 60000;
    QTRY_VERIFY(w.overlay->isLocked());
    QCOMPARE(w.overlay->geometry(), w.window.rect());
    QTRY_COMPARE(QApplication::focusWidget(), w.pinField());

    // Typing into the PIN field does not make it lock a second time, and it
    // stays locked however long it waits.
    QTest::keyClicks(w.pinField(), QStringLiteral("24"));
    w.nowMs = 600000;
    QTest::qWait(40);
    QVERIFY(w.overlay->isLocked());
    w.typePin(QLatin1String(kPin));
    QVERIFY(!w.overlay->isLocked());

    // Watching again from the unlock.
    w.nowMs = 659000;
    QTest::qWait(40);
    QVERIFY(!w.overlay->isLocked());
    w.nowMs = 660000;
    QTRY_VERIFY(w.overlay->isLocked());
}

void TestLockOverlay::onlyClicksKeysAndWheelKeepItAwake()
{
    LockedWorkspace w;
    QVERIFY(w.open(QStringLiteral("1")));
    w.nowMs = 50000;
    // If movement counted, the lock would be due at 50000 + 60000 = 110000 and the check at 60000
    // would time out.
    QTest::mouseMove(w.covered, QPoint(5, 5));
    QTest::mouseMove(w.covered, QPoint(20, 8));
    w.nowMs = 60000;
    QTRY_VERIFY2(w.overlay->isLocked(), "mouse movement alone must not keep the session awake");
    w.typePin(QLatin1String(kPin));

    w.nowMs = 100000;
    QTest::mouseClick(w.covered, Qt::LeftButton);
    w.nowMs = 150000;
    QTest::keyClick(w.covered, Qt::Key_A);
    // The key press at 150000 moves the lock to 210000. Counted from the click at 100000 it would
    // have been due at 160000, and the overlay would be locked by now.
    w.nowMs = 209000;
    QTest::qWait(40);
    QVERIFY2(!w.overlay->isLocked(), "a click and a key press count as activity");
    w.nowMs = 210000;
    QTRY_VERIFY(w.overlay->isLocked());
}

void TestLockOverlay::takesThePin()
{
    LockedWorkspace w;
    QVERIFY(w.open(QStringLiteral("5")));
    w.overlay->lockNow();
    QVERIFY(w.overlay->isLocked());
    QVERIFY(w.error()->isHidden());

    w.typePin(QStringLiteral("1357"));
    QVERIFY(w.overlay->isLocked());
    QCOMPARE(w.error()->text(), QStringLiteral("Incorrect PIN. Please try again."));
    QVERIFY(w.error()->isVisible());
    // The refused PIN stays in the field but selected, so the next digit typed replaces it.
    QCOMPARE(w.pinField()->selectedText(), QStringLiteral("1357"));

    w.pinField()->clear();
    QTest::keyClicks(w.pinField(), QLatin1String(kPin));
    // The earlier try was sent with Return; this one takes the button, so both ways are covered.
    QTest::mouseClick(w.unlockButton(), Qt::LeftButton);
    QVERIFY(!w.overlay->isLocked());
    // isHidden() asks about the label itself, while isVisible() would also be false just because a
    // parent is hidden.
    QVERIFY(w.error()->isHidden());
    QCOMPARE(w.pinField()->text(), QString());
}

void TestLockOverlay::fiveWrongPinsThenWait()
{
    LockedWorkspace w;
    QVERIFY(w.open(QStringLiteral("5")));
    w.overlay->lockNow();
    // The loop makes all wrong tries but the last, which still get the plain message; the one
    // after it starts the wait.
    for (int i = 1; i < kMaxWrongAttempts; ++i) {
        w.typePin(QStringLiteral("0000"));
        QCOMPARE(w.error()->text(), QStringLiteral("Incorrect PIN. Please try again."));
    }
    w.typePin(QStringLiteral("0000"));
    QCOMPARE(w.error()->text(), QStringLiteral("Too many wrong attempts. Try again in 5 minutes."));

    // The right PIN is refused while the wait runs, also on a new overlay (a
    // restart of the program), and accepted once it is over.
    w.wallClock = w.wallClock.addSecs(150);
    w.typePin(QLatin1String(kPin));
    QVERIFY(w.overlay->isLocked());
    QCOMPARE(w.error()->text(), QStringLiteral("Too many wrong attempts. Try again in 3 minutes."));
    delete w.overlay;
    // Only the vault is common to the old and the new overlay, so the wait has to be found there.
    w.overlay = new LockOverlay(w.fresh.get(), &w.window);
    w.overlay->setAttemptClock([&w] { return w.wallClock; });
    w.overlay->lockNow();
    w.typePin(QLatin1String(kPin));
    QVERIFY(w.overlay->isLocked());
    // 150 + 151 = 301 seconds, one past the end of the wait.
    w.wallClock = w.wallClock.addSecs(151);
    w.typePin(QLatin1String(kPin));
    QVERIFY(!w.overlay->isLocked());

    int failures = 0, locks = 0;
    for (const SecurityAuditEvent &e : w.fresh->listSecurityAuditEvents(w.fresh->currentTenantId(), 50)) {
        failures += e.event_type == QLatin1String("screen_unlock_failed");
        locks += e.event_type == QLatin1String("screen_unlock_locked");
    }
    QCOMPARE(locks, 1);
    // The two right PINs refused during the wait are logged as failures as well, giving 5 + 2 = 7,
    // but they start no second wait.
    QCOMPARE(failures, kMaxWrongAttempts + 2);
}

void TestLockOverlay::coveredWorkspaceGetsNoInput()
{
    LockedWorkspace w;
    QVERIFY(w.open(QStringLiteral("5")));
    w.covered->setText(QStringLiteral("till"));
    w.overlay->lockNow();
    QTRY_COMPARE(QApplication::focusWidget(), w.pinField());

    QTest::keyClick(w.pinField(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.pinField());
    // These events go straight to the covered field, whatever has the focus, so holding the focus
    // in the PIN field would not be enough to stop them.
    QTest::keyClicks(w.covered, QStringLiteral("xyz"));
    QTest::mouseClick(w.covered, Qt::LeftButton);
    QCOMPARE(w.covered->text(), QStringLiteral("till"));
    QVERIFY(w.overlay->isLocked());

    w.typePin(QLatin1String(kPin));
    // The same call works after the unlock, which shows that the lock had stopped it before.
    QTest::keyClicks(w.covered, QStringLiteral("!"));
    QCOMPARE(w.covered->text(), QStringLiteral("till!"));
}

void TestLockOverlay::noPinNoLock()
{
    LockedWorkspace w;
    QVERIFY(w.open(QStringLiteral("1"), true, false));
    // With no PIN nobody could unlock again, so even a direct request to lock does nothing.
    w.overlay->lockNow();
    QVERIFY(!w.overlay->isLocked());
    w.nowMs = 10 * 60000;
    QTest::qWait(40);
    QVERIFY(!w.overlay->isLocked());
}

// Grabs the lock in the light and the dark theme; with SOLVANTA_SHOT_DIR set,
// the images are written there to be looked at.
void TestLockOverlay::screenshots()
{
    const QString folder = qEnvironmentVariable("SOLVANTA_SHOT_DIR");
    for (const bool dark : {false, true}) {
        applyTheme(qobject_cast<QApplication *>(qApp), dark);
        LockedWorkspace w;
        QVERIFY(w.open(QStringLiteral("5")));
        w.window.resize(1040, 680);
        w.overlay->lockNow();
        QTest::qWait(250);
        // A wrong PIN puts the error text into the picture too.
        w.typePin(QStringLiteral("1111"));
        const QImage image = w.window.grab().toImage();
        // grab() measures in device pixels, so this size holds at a screen scale of 1.
        QCOMPARE(image.size(), QSize(1040, 680));
        if (!folder.isEmpty())
            image.save(
                QDir(folder).filePath(QStringLiteral("screen-lock-%1.png").arg(dark ? "dark" : "light")));
    }
    // The theme belongs to the whole application and would otherwise stay dark.
    applyTheme(qobject_cast<QApplication *>(qApp), false);
}

QTEST_MAIN(TestLockOverlay)
#include "tst_lockoverlay.moc"
