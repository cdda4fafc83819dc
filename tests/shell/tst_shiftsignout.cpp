// The shift of whoever works the till, as a person meets it in the main
// window: the owner clocked in this morning hands the till to a cashier with
// the role switcher, the cashier clocks in from the shift button, the button
// names the cashier, and the cashier's sign-out offers to end the cashier's
// shift only; the owner's stays open whatever the answer.
#include "FreshVault.h"
#include "ModalScript.h"
#include "ShellTestKit.h"

#include "data/VaultDatabase.h"
#include "records/StaffActivity.h"
#include "shell/mainwindow/MainWindow.h"
#include "shell/mainwindow/ShellRegistry.h"
#include "uikit/Theme.h"
#include "vault/BusinessScope.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <deque>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Plays a till handover against a real main window and then reads the vault to see whose shift a
// sign-out touched. Shop prepares the vault with a business, two cashiers and the owner's open
// shift, and builds the window on it. Before each click that opens a dialog a ModalScript with the
// answers is put in place, and afterwards it is asked whether it finished. Labels on the shift
// button show what the person sees, while isOpen and openShiftOf show what was stored.
const QDateTime kOwnerIn = QDateTime(QDate(2026, 3, 10), QTime(6, 0), Qt::UTC);
// The vault's time stays fixed here once Shop is built, so a shift started from the window is
// stamped 08:15 UTC, two and a quarter hours after the owner's.
const QDateTime kCashierIn = QDateTime(QDate(2026, 3, 10), QTime(8, 15), Qt::UTC);

// Compares the text as written in the code, so leading blanks and a doubled "&&" must be given
// too, as in "  Clock In && Start Day". isVisibleTo(root) passes over buttons hidden within root.
// Returns null when nothing matches.
QPushButton *buttonWithText(QWidget *root, const QString &text)
{
    for (QPushButton *b : root->findChildren<QPushButton *>())
        if (b->text() == text && b->isVisibleTo(root)) return b;
    return nullptr;
}

// Returns the first button with exactly this tooltip, hidden or not, or null.
QPushButton *buttonWithToolTip(QWidget *root, const QString &tip)
{
    for (QPushButton *b : root->findChildren<QPushButton *>())
        if (b->toolTip() == tip) return b;
    return nullptr;
}

// A failed check in a constructor would not stop the calling test, so a failure is kept in error,
// which a test has to check before it uses the rest. Declare the window after the Shop: locals are
// destroyed in reverse, so the window goes before the vault it points to.
struct Shop {
    Shop()
    {
        error = fresh.open();
        // On this path tenant and ownerShift stay empty and no staff exist.
        if (!error.isEmpty()) return;
        seedBusiness(fresh.get());
        // Read back under the business's own id: a sign-out clears the
        // signed-in business.
        tenant = fresh->currentTenantId();
        // The tests give these PINs again in switchUserTo: 4321 for Brian, 8765 for Faith.
        addStaff(fresh.get(), QStringLiteral("m-brian"), QStringLiteral("Brian Otieno"), QStringLiteral("cashier"),
                 QStringLiteral("4321"), QStringLiteral("EMP-0007"));
        addStaff(fresh.get(), QStringLiteral("m-faith"), QStringLiteral("Faith Njeri"), QStringLiteral("cashier"),
                 QStringLiteral("8765"));
        // The owner opened the day.
        fresh->setFixedNow(kOwnerIn);
        // Clocked in under an empty member id, so openShiftOf with a cashier's id cannot return
        // this record. The id is kept to find the same shift again after the sign-out.
        ownerShift = fresh->clockInShift(QString(), QStringLiteral("Grace Wanjiku"), 2000).id;
        fresh->setFixedNow(kCashierIn);
    }
    std::unique_ptr<MainWindow> window()
    {
        ShellSetup setup = testShellSetup(log);
        // Puts the shell's own check-in in the test setup, so a click on the shift button leads to
        // the dialog the test fills in.
        setup.shiftCheckIn = shellShiftCheckIn();
        auto w = std::make_unique<MainWindow>(fresh.get(), nullptr, setup);
        w->resize(1360, 860);
        w->show();
        return w;
    }
    // Read as the shop's business, which a sign-out leaves for the vault's default one.
    bool isOpen(const QString &attendanceId)
    {
        // Has to be a named variable: it lives to the end of the function and so covers the
        // listing below, where a temporary would be gone after its own statement.
        const AnotherBusiness shop(*fresh, tenant);
        for (const AttendanceRecord &a : fresh->listAttendances(tenant))
            if (a.id == attendanceId) return a.check_out.isEmpty();
        // A record that is not found reads as not open, so a check that the owner's shift is open
        // also fails if the record has vanished.
        return false;
    }
    // Gives the id of the member's first record without a check-out time, or an empty string when
    // there is none.
    QString openShiftOf(const QString &memberId)
    {
        const AnotherBusiness shop(*fresh, tenant);
        for (const AttendanceRecord &a : fresh->listAttendances(tenant))
            if (a.staff_member_id == memberId && a.check_out.isEmpty()) return a.id;
        return QString();
    }

    // Declared first, so it is destroyed after the other members.
    FreshVault<VaultDatabase> fresh;
    std::shared_ptr<PageLog> log = std::make_shared<PageLog>();
    QString tenant;
    QString ownerShift;
    QString error;
};

} // namespace

// Each test run and each data row builds its own Shop, so a shift closed in one does not carry
// over to the next.
class TestShiftSignOut : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Set before any Shop adds staff, so this cost is in force when their PINs are stored.
        setStaffPinHashCost({10, 8, 1});
        applyTheme(qobject_cast<QApplication *>(qApp), false);
    }

    // Only Cancel keeps the session and only Yes ends the cashier's shift, so No signs out and
    // leaves the shift open.
    void cashierSignsOutOfTheirOwnShift_data()
    {
        QTest::addColumn<int>("answer"); // QMessageBox::StandardButton
        QTest::addColumn<bool>("signedOut");
        QTest::addColumn<bool>("cashierShiftOpen");
        QTest::addRow("clock out") << int(QMessageBox::Yes) << true << false;
        QTest::addRow("leave it open") << int(QMessageBox::No) << true << true;
        QTest::addRow("cancel") << int(QMessageBox::Cancel) << false << true;
    }
    // Follows the shift button through the handover: " Shift · Grace" for the owner, " Clock In"
    // once Brian has the till without a shift, then " Shift · Brian".
    void cashierSignsOutOfTheirOwnShift()
    {
        QFETCH(int, answer);
        QFETCH(bool, signedOut);
        QFETCH(bool, cashierShiftOpen);
        Shop shop;
        QVERIFY2(shop.error.isEmpty(), qPrintable(shop.error));
        auto w = shop.window();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        auto *chip = w->findChild<QPushButton *>(QStringLiteral("ShiftButton"));
        QVERIFY(chip);
        QCOMPARE(chip->text(), QStringLiteral(" Shift · Grace"));
        // The same button serves twice: it opens the role switcher for the handover and later for
        // the sign-out.
        QPushButton *switchUser = buttonWithToolTip(w.get(), QStringLiteral("Switch Staff User or Sign Out"));
        QVERIFY(switchUser);

        // The owner hands the till to Brian: the owner's shift is not his.
        {
            // The script must exist before the click that opens the dialog, and the braces end it
            // before the next step sets up its own.
            ModalScript script({switchUserTo(QStringLiteral("Brian Otieno"), QStringLiteral("4321"))});
            QTest::mouseClick(switchUser, Qt::LeftButton);
            QVERIFY(script.finished());
        }
        QCOMPARE(shop.fresh->activeOperatorStaffId(), QStringLiteral("m-brian"));
        QCOMPARE(chip->text(), QStringLiteral(" Clock In"));

        // Brian clocks in from the shift button: the check-in face, for him.
        {
            // A failed check in here leaves only this step, not the test function; it still marks
            // the test as failed.
            ModalScript script({[](QWidget *dialog) {
                QCOMPARE(dialog->windowTitle(), QStringLiteral("Start-of-Day Staff Check-In"));
                auto *who = dialog->findChild<QComboBox *>();
                QVERIFY(who);
                QCOMPARE(who->currentText(), QStringLiteral("Brian Otieno — Cashier"));
                QTest::mouseClick(buttonWithText(dialog, QStringLiteral("  Clock In && Start Day")), Qt::LeftButton);
            }});
            QTest::mouseClick(chip, Qt::LeftButton);
            QVERIFY(script.finished());
        }
        // Looked up while the shift is still open. After the sign-out the record is found by this
        // id, whether or not it was closed.
        const QString cashierShift = shop.openShiftOf(QStringLiteral("m-brian"));
        QVERIFY(!cashierShift.isEmpty());
        QCOMPARE(chip->text(), QStringLiteral(" Shift · Brian"));
        // The tooltip is expected in local time, so the fixed UTC time is converted: at UTC+3,
        // 08:15 becomes 11:15.
        QCOMPARE(chip->toolTip(), QStringLiteral("Active Shift: Brian (Checked in at %1)")
                                      .arg(kCashierIn.toLocalTime().toString(QStringLiteral("HH:mm"))));
        QVERIFY(shop.isOpen(shop.ownerShift));

        // Brian signs out from the role switcher; the question names him.
        QString title, text;
        // Created before the sign-out, since a spy counts only signals sent after it is connected.
        QSignalSpy loggedOut(w.get(), &MainWindow::sessionLoggedOut);
        {
            // The steps answer the dialogs in order: first the role switcher, then the question
            // that its sign-out button raises.
            ModalScript script({[](QWidget *dialog) {
                                    QTest::mouseClick(buttonWithText(dialog, QStringLiteral("  Sign Out to Login Screen")),
                                                      Qt::LeftButton);
                                },
                                [&title, &text, answer](QWidget *modal) {
                                    auto *box = qobject_cast<QMessageBox *>(modal);
                                    QVERIFY(box);
                                    // Title and text are copied out and compared after the click.
                                    // A failed comparison here would leave the step before the box
                                    // is answered.
                                    title = box->windowTitle();
                                    text = box->text();
                                    QTest::mouseClick(box->button(QMessageBox::StandardButton(answer)), Qt::LeftButton);
                                }});
            QTest::mouseClick(switchUser, Qt::LeftButton);
            QVERIFY(script.finished());
        }
        QCOMPARE(title, QStringLiteral("End Shift Before Signing Out?"));
        QCOMPARE(text, QStringLiteral("Brian Otieno is still clocked in on shift since 08:15.\n\nWould you like to "
                                      "Clock Out before signing out?"));
        QCOMPARE(loggedOut.count(), signedOut ? 1 : 0);
        QCOMPARE(shop.isOpen(cashierShift), cashierShiftOpen);
        // The owner's shift is never offered and never closed.
        QVERIFY(shop.isOpen(shop.ownerShift));
    }

    // A member with no shift of their own signs out without a question,
    // though the owner is clocked in.
    void memberWithoutAShiftIsNotOfferedTheOwners()
    {
        Shop shop;
        QVERIFY2(shop.error.isEmpty(), qPrintable(shop.error));
        auto w = shop.window();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        auto *chip = w->findChild<QPushButton *>(QStringLiteral("ShiftButton"));
        QPushButton *switchUser = buttonWithToolTip(w.get(), QStringLiteral("Switch Staff User or Sign Out"));
        {
            ModalScript script({switchUserTo(QStringLiteral("Faith Njeri"), QStringLiteral("8765"))});
            QTest::mouseClick(switchUser, Qt::LeftButton);
            QVERIFY(script.finished());
        }
        QCOMPARE(chip->text(), QStringLiteral(" Clock In"));
        QSignalSpy loggedOut(w.get(), &MainWindow::sessionLoggedOut);
        QStringList seen;
        {
            // There is one step only, so a question about a shift would be a dialog the script has
            // no answer for; unexpected() is checked for that below.
            ModalScript script({[&seen](QWidget *dialog) {
                seen << dialog->metaObject()->className();
                QTest::mouseClick(buttonWithText(dialog, QStringLiteral("  Sign Out to Login Screen")),
                                  Qt::LeftButton);
            }});
            QTest::mouseClick(switchUser, Qt::LeftButton);
            QVERIFY(script.finished());
            QCOMPARE(script.unexpected(), QStringList());
        }
        // className() includes the namespace, so the expected name does too.
        QCOMPARE(seen, QStringList{QStringLiteral("solvanta::RoleSwitcherDialog")});
        QCOMPARE(loggedOut.count(), 1);
        QVERIFY(shop.isOpen(shop.ownerShift));
    }
};

// The include below is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestShiftSignOut)
#include "tst_shiftsignout.moc"
