// Handing the till to another operator: who is offered, the PIN checks with
// the staff sign-in lockout, the owner's way back with the screen-lock PIN,
// and the lock button's fallbacks.
#include "records/StaffRecords.h"
#include "FreshVault.h"
#include "ShellTestKit.h"

#include "shell/LockOverlay.h"
#include "shell/mainwindow/MainWindow.h"
#include "shell/mainwindow/RoleSwitcherDialog.h"
#include "vault/FieldCrypto.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Keeps the order of the entries, so a comparison with an expected list checks their order as well
// as their texts.
QStringList comboTexts(QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// A fresh vault with a business and four members, each a different case for the switcher: Amina
// has a PIN and an employee ID, Brian has no PIN, Carol's card is revoked and Dan's status is
// written in capitals. Carol is in none of the expected lists below, while Dan is offered like any
// other member.
struct Team {
    Team()
    {
        // A failed open leaves the vault unseeded and the reason in error, so every test checks
        // error before it uses fresh.
        error = fresh.open();
        if (!error.isEmpty()) return;
        seedBusiness(fresh.get());
        addStaff(fresh.get(), QStringLiteral("m-amina"), QStringLiteral("Amina Otieno"), QStringLiteral("cashier"),
                 QStringLiteral("2468"), QStringLiteral("EMP-0002"));
        addStaff(fresh.get(), QStringLiteral("m-brian"), QStringLiteral("Brian Kip"), QStringLiteral("supervisor"),
                 QString());
        StaffMember gone = addStaff(fresh.get(), QStringLiteral("m-carol"), QStringLiteral("Carol Njeri"),
                                    QStringLiteral("cashier"), QStringLiteral("1357"));
        gone.card_revoked = true;
        fresh->saveStaffMember(gone, false);
        StaffMember away = addStaff(fresh.get(), QStringLiteral("m-dan"), QStringLiteral("Dan Mwangi"),
                                    QStringLiteral("cashier"), QStringLiteral("8642"));
        // Status must be matched whatever its case: Dan has to stay in the list with ACTIVE in
        // capitals.
        away.status = QStringLiteral("ACTIVE");
        fresh->saveStaffMember(away, false);
    }
    void setOwnerPin(const QString &pin)
    {
        // The vault holds a hash of the PIN, not its digits. Having this value is also what makes
        // the dialog offer the owner to a cashier.
        fresh->writeSecureValue(QLatin1String(kVaultPinHashKey), hashPin(pin));
    }

    FreshVault<VaultDatabase> fresh;
    QString error;
};

// Selects the entry whose text starts with `name`, types the PIN and presses Return.
void switchTo(RoleSwitcherDialog &dialog, const QString &name, const QString &pin)
{
    QComboBox *combo = dialog.operatorCombo();
    // With no match the current selection stays as it was, so name must begin one of the offered
    // entries.
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i).startsWith(name)) combo->setCurrentIndex(i);
    // One dialog may be used for several tries. Without the clear, a second "0000" could be typed
    // after the digits of the first.
    dialog.pinField()->clear();
    // An empty PIN types nothing, but Return is still pressed; the rows for Brian rely on this.
    QTest::keyClicks(dialog.pinField(), pin);
    QTest::keyClick(dialog.pinField(), Qt::Key_Return);
}

} // namespace

// Each test builds its own Team, so operators, PINs and lockouts do not carry over from one row to
// the next. A function ending in _data supplies the rows for the test it is named after.
class TestRoleSwitcher : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test, so the cost is set before any Team stores a
    // member's PIN.
    void initTestCase() { setStaffPinHashCost({10, 8, 1}); }

    void whoIsOffered_data()
    {
        QTest::addColumn<QString>("operatorId");
        QTest::addColumn<bool>("ownerPin");
        QTest::addColumn<QStringList>("entries");
        // An empty operator ID means the owner is at the till. The owner is then not offered, even
        // with a lock PIN set, and the employee ID is shown only for a member who has one.
        QTest::addRow("owner at the till")
            << "" << true
            << QStringList{"Amina Otieno (EMP-0002) — Cashier", "Brian Kip — Supervisor", "Dan Mwangi — Cashier"};
        // Whoever is at the till drops out of the list: Amina gives way to the owner, who comes
        // first.
        QTest::addRow("cashier at the till, owner has a lock PIN")
            << "m-amina" << true
            << QStringList{"Grace Wanjiku — Owner / Administrator (Screen Lock PIN)", "Brian Kip — Supervisor",
                           "Dan Mwangi — Cashier"};
        QTest::addRow("cashier at the till, no lock PIN")
            << "m-amina" << false << QStringList{"Brian Kip — Supervisor", "Dan Mwangi — Cashier"};
    }
    void whoIsOffered()
    {
        QFETCH(QString, operatorId);
        QFETCH(bool, ownerPin);
        QFETCH(QStringList, entries);
        Team t;
        QVERIFY2(t.error.isEmpty(), qPrintable(t.error));
        if (ownerPin) t.setOwnerPin(QStringLiteral("9090"));
        // The entries are compared right after construction, so the PIN and the operator must be
        // in the vault before the dialog is built.
        t.fresh->setActiveOperatorStaffId(operatorId);
        RoleSwitcherDialog dialog(t.fresh.get(), nullptr);
        QCOMPARE(comboTexts(dialog.operatorCombo()), entries);
    }

    void staffLoginNeverSeesTheOwner()
    {
        Team t;
        QVERIFY2(t.error.isEmpty(), qPrintable(t.error));
        t.setOwnerPin(QStringLiteral("9090"));
        // With a lock PIN set and Amina at the till the owner would normally be offered, as in the
        // second row of whoIsOffered. Only the signed-in profile differs here, so it must be what
        // hides the owner.
        UserProfile staff = t.fresh->loadUserProfile();
        staff.id = QStringLiteral("staff:m-brian");
        staff.role = QStringLiteral("supervisor");
        t.fresh->saveUserProfile(staff);
        t.fresh->setActiveOperatorStaffId(QStringLiteral("m-amina"));
        RoleSwitcherDialog dialog(t.fresh.get(), nullptr);
        for (const QString &text : comboTexts(dialog.operatorCombo()))
            QVERIFY(!text.contains(QLatin1String("Owner / Administrator")));
    }

    // An empty toast stands for a switch that succeeds, otherwise it is "title|text". An empty
    // operatorAfter means the owner is at the till.
    void switchChecks_data()
    {
        QTest::addColumn<QString>("atTill");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("operatorAfter");
        QTest::addColumn<QString>("toast");
        QTest::addRow("right staff PIN") << "" << "Amina" << "2468" << "m-amina" << "";
        QTest::addRow("wrong staff PIN") << "" << "Amina" << "1111" << ""
                                         << "Incorrect Staff PIN|Please enter Amina Otieno's valid Login PIN.";
        // Brian has no PIN, so the outcome depends on who hands over: the owner may do it without
        // one, while Amina in the next row is refused and stays the operator.
        QTest::addRow("owner hands over to a member without PIN") << "" << "Brian" << "" << "m-brian" << "";
        QTest::addRow("staff to a member without PIN") << "m-amina" << "Brian" << "" << "m-amina"
                                                       << "PIN Not Configured|Brian Kip does not have a Login PIN set "
                                                          "yet. Ask the Owner to set one in Team & Payroll.";
        QTest::addRow("back to the owner") << "m-amina" << "Grace" << "9090" << "" << "";
        QTest::addRow("wrong owner PIN") << "m-amina" << "Grace" << "1234" << "m-amina"
                                         << "Invalid Owner PIN|Enter your Screen Lock PIN, or use Sign Out to sign in "
                                            "with email & password.";
    }
    void switchChecks()
    {
        QFETCH(QString, atTill);
        QFETCH(QString, target);
        QFETCH(QString, pin);
        QFETCH(QString, operatorAfter);
        QFETCH(QString, toast);
        Team t;
        QVERIFY2(t.error.isEmpty(), qPrintable(t.error));
        t.setOwnerPin(QStringLiteral("9090"));
        t.fresh->setActiveOperatorStaffId(atTill);
        // Starts a role preview so that the last check can tell the outcomes apart: it must be
        // gone after a switch and still there after a refusal.
        t.fresh->setActiveRoleOverride(QStringLiteral("auditor"));
        RoleSwitcherDialog dialog(t.fresh.get(), nullptr);
        dialog.show();
        switchTo(dialog, target, pin);
        QCOMPARE(t.fresh->activeOperatorStaffId(), operatorAfter);
        // A refused dialog stays unaccepted, so its result differs from Accepted even though
        // nothing has closed it.
        QCOMPARE(dialog.result() == QDialog::Accepted, toast.isEmpty());
        QCOMPARE(toastText(&dialog), toast);
        // A switch always ends a role preview; a refusal changes nothing.
        QCOMPARE(t.fresh->activeRoleOverride().isEmpty(), toast.isEmpty());
    }

    // Five wrong PINs lock the member for the switch and the sign-in alike.
    void wrongPinsLockTheMember()
    {
        Team t;
        QVERIFY2(t.error.isEmpty(), qPrintable(t.error));
        RoleSwitcherDialog dialog(t.fresh.get(), nullptr);
        dialog.show();
        for (int i = 0; i < 5; ++i)
            switchTo(dialog, QStringLiteral("Amina"), QStringLiteral("0000"));
        // The sixth try uses the right PIN and must still fail, which shows that the lock and not
        // the digits refuses it.
        switchTo(dialog, QStringLiteral("Amina"), QStringLiteral("2468"));
        QVERIFY(t.fresh->activeOperatorStaffId().isEmpty());
        QVERIFY2(toastText(&dialog).startsWith(QLatin1String("Incorrect Staff PIN|Too many failed sign-in attempts")),
                 qPrintable(toastText(&dialog)));
        QString message;
        // This sign-in goes straight to the vault with the right ID and PIN. Its refusal shows
        // that the failures counted in the dialog are kept with the member, not in the dialog.
        QVERIFY(!t.fresh->authenticateStaffLogin(QStringLiteral("EMP-0002"), QStringLiteral("2468"), nullptr, nullptr,
                                                 &message));
        QVERIFY(message.startsWith(QLatin1String("Too many failed sign-in attempts for this staff ID.")));
    }

    // From the user dock: the switch updates the dock and the toast names the new operator.
    void switchFromTheWindow()
    {
        Team t;
        QVERIFY2(t.error.isEmpty(), qPrintable(t.error));
        auto log = std::make_shared<PageLog>();
        MainWindow w(t.fresh.get(), nullptr, testShellSetup(log));
        w.show();
        // openRoleSwitcher does not return until its modal dialog closes, so the input is queued
        // first and runs inside the dialog's own event loop.
        QTimer::singleShot(0, [&]() {
            auto *dialog = qobject_cast<RoleSwitcherDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            switchTo(*dialog, QStringLiteral("Amina"), QStringLiteral("2468"));
        });
        w.openRoleSwitcher();
        QCOMPARE(t.fresh->activeOperatorStaffId(), QStringLiteral("m-amina"));
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("UserDockName"))->toolTip(), QStringLiteral("Amina Otieno"));
        // The avatar takes the first two letters of the name, AM for Amina Otieno, rather than the
        // initials AO.
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("UserAvatar"))->text(), QStringLiteral("AM"));
        QCOMPARE(toastText(&w), QStringLiteral("Switched Active User|Amina Otieno · Cashier"));
        QCOMPARE(w.currentPageKey(), QStringLiteral("pos"));
    }

    void signOutFromTheSwitcher()
    {
        Team t;
        QVERIFY2(t.error.isEmpty(), qPrintable(t.error));
        auto log = std::make_shared<PageLog>();
        MainWindow w(t.fresh.get(), nullptr, testShellSetup(log));
        // The spy must be connected before the switcher opens, because the signal is sent while
        // openRoleSwitcher is still running.
        QSignalSpy loggedOut(&w, &MainWindow::sessionLoggedOut);
        QTimer::singleShot(0, [&]() {
            auto *dialog = qobject_cast<RoleSwitcherDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // The button is found by its exact text, and the two leading spaces are part of it.
            for (QPushButton *b : dialog->findChildren<QPushButton *>())
                if (b->text() == QLatin1String("  Sign Out to Login Screen")) QTest::mouseClick(b, Qt::LeftButton);
        });
        w.openRoleSwitcher();
        QCOMPARE(loggedOut.count(), 1);
        QVERIFY(t.fresh->authToken().isEmpty());
    }

    // An empty role means no preview, so the owner's own rights apply. The last two rows both lack
    // a PIN and differ only in the role.
    void lockButton_data()
    {
        QTest::addColumn<bool>("ownerPin");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("outcome");
        QTest::addRow("lock PIN set: locks") << true << "" << "locked";
        QTest::addRow("no PIN, may set one: settings") << false << "" << "settings";
        QTest::addRow("no PIN, no security rights: switcher") << false << "cashier" << "switcher";
    }
    void lockButton()
    {
        QFETCH(bool, ownerPin);
        QFETCH(QString, role);
        QFETCH(QString, outcome);
        Team t;
        QVERIFY2(t.error.isEmpty(), qPrintable(t.error));
        if (ownerPin) t.setOwnerPin(QStringLiteral("9090"));
        t.fresh->setActiveRoleOverride(role);
        auto log = std::make_shared<PageLog>();
        MainWindow w(t.fresh.get(), nullptr, testShellSetup(log));
        w.show();
        bool switcher = false;
        // Locking and opening the settings show no switcher, so the cast gives null and the flag
        // stays false. When the switcher does open, reject ends its event loop and lets
        // onLockButtonClicked return.
        QTimer::singleShot(0, [&]() {
            if (auto *dialog = qobject_cast<RoleSwitcherDialog *>(QApplication::activeModalWidget())) {
                switcher = true;
                dialog->reject();
            }
        });
        w.onLockButtonClicked();
        // These two checks run for every row, so each outcome also proves that the others did not
        // happen.
        QCOMPARE(w.lockOverlay()->isLocked(), outcome == QLatin1String("locked"));
        QCOMPARE(switcher, outcome == QLatin1String("switcher"));
        if (outcome == QLatin1String("settings")) {
            QCOMPARE(w.currentPageKey(), QStringLiteral("settings"));
            QCOMPARE(toastText(&w), QStringLiteral("Set up a Screen Lock PIN|Create a 4-digit PIN in Settings to lock "
                                                   "your screen anytime."));
        }
    }
};

// Supplies main with a QApplication, which the widgets need. The class is declared in a .cpp file,
// so its moc output has to be included after it.
QTEST_MAIN(TestRoleSwitcher)
#include "tst_roleswitcher.moc"
