// The settings page driven as an owner or a staff member would, offscreen:
// the sections each role sees and may edit, the save that stores every
// permitted section or none, the logo, dark mode and the screen-lock PIN.
// Screens are saved light and dark under the shots folder to be looked at.
#include "FaultVfs.h"
#include "ShotFolder.h"
#include "FreshVault.h"
#include "SettingsPageFixture.h"

#include "data/VaultDatabase.h"
#include "pages/settings/SettingsPage.h"
#include "records/access/Permissions.h"
#include "records/access/RoleTemplates.h"
#include "records/access/StaffRole.h"
#include "uikit/FlowQuestions.h"
#include "uikit/FormWidgets.h"
#include "uikit/Navigation.h"
#include "uikit/Theme.h"
#include "vault/FieldCrypto.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace solvanta;
using solvanta::test::FaultVfs;
using solvanta::test::FreshVault;
using namespace solvanta::settingstest;


// Drives the real settings page through its widgets and checks what ends up in the vault and which
// signals go out. Each test that touches the page builds its own Fixture, takes on a role where
// the owner's rights are not wanted, opens the page, acts, then reads back from the vault rather
// than trusting the widgets. Spies are attached after opening, so they count what the action
// caused. The application theme and the fault-injecting file layer are shared by all tests, so the
// setup slots prepare both before any page exists.
class TestSettingsPage : public QObject {
    Q_OBJECT

private slots:
    // Installed once, ahead of all vaults, so every database file in the run can go through the
    // layer that later makes chosen writes fail.
    void initTestCase() { FaultVfs::install(); }
    // Qt Test runs this before every test and every data row. The theme belongs to the
    // application, so without the reset a dark screenshot row would leave the next test dark.
    void init() { applyTheme(qApp, false); }

    // Qt Test pairs a slot with its _data twin by name and runs the test once per row. Renaming
    // one without the other leaves the test without its columns, and QFETCH then aborts.
    void sectionsFollowTheRole_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("segments");
        QTest::addColumn<bool>("barShown");
        QTest::addColumn<bool>("businessEditable");
        QTest::addColumn<bool>("securityEditable");
        QTest::addColumn<bool>("saveEnabled");
        // Whether the security section can be reached: a role that sees no
        // segment is left on the last one, where dark mode is open to all.
        QTest::addColumn<bool>("securityReached");
        const QStringList all = {"Business", "Modules", "Hardware", "Payments & SMS",
                                 "KRA & Tax", "Staff IDs", "Security"};
        QTest::addRow("owner") << "owner" << all << true << true << true << true << true;
        // Values are streamed in the order the columns were added, so inserting a column means
        // shifting every row. The manager shows why editing and saving are separate columns: the
        // business form is read-only, yet Save is on because other sections may be written.
        QTest::addRow("manager") << "manager" << QStringList{"Hardware", "Staff IDs", "Security"} << true << false
                                 << true << true << true;
        // With a single permitted section there is nothing to choose between, so the segment bar
        // is hidden. Save stays enabled even though neither the business nor the security column
        // is true, because the staff ID section is editable.
        QTest::addRow("hr admin: one section, no bar")
            << "hr_admin" << QStringList{"Staff IDs"} << false << false << false << true << false;
        QTest::addRow("cashier sees nothing") << "cashier" << QStringList{} << false << false << false << false << true;
        QTest::addRow("auditor") << "auditor" << QStringList{} << false << false << false << false << true;
    }
    void sectionsFollowTheRole()
    {
        QFETCH(QString, role);
        QFETCH(QStringList, segments);
        Fixture f;
        QVERIFY(f.opened);
        // The role is taken on before the page opens, so the first layout already reflects it. A
        // change after opening has to be announced through the vault's permissionsChanged signal.
        f.becomeBuiltInRole(role);
        QVERIFY(f.open());
        QCOMPARE(f.visibleSegments(), segments);
        QTEST(f.page->segmentBar()->isVisible(), "barShown");
        QTEST(!f.formField("Business Name:")->isReadOnly(), "businessEditable");
        QTEST(f.page->saveButton()->isEnabled(), "saveEnabled");
        // A section the role cannot reach cannot be opened; reached, it shows
        // the role's right, and dark mode is open to everyone who reaches it.
        QFETCH(bool, securityReached);
        // openSection reports whether the page really got there. For the HR admin it must return
        // false, while the cashier, with no segments at all, still reaches security.
        QCOMPARE(f.openSection(SettingsPage::SecuritySection), securityReached);
        if (securityReached) {
            QTEST(f.byText<QPushButton>("  Set Screen Lock PIN...")->isEnabled(), "securityEditable");
            QVERIFY(f.byText<ModernToggle>("Dark Mode")->isEnabled());
        } else {
            // The section's widgets are built on first visit, so for a role that never gets there
            // the button must not exist at all, not merely be disabled.
            QVERIFY(!f.byText<QPushButton>("  Set Screen Lock PIN..."));
        }
        // The bar and the stack keep separate indexes that must agree, or the highlighted segment
        // would sit over another section's form. With no visible segment the bar has no selection
        // worth comparing.
        if (!segments.isEmpty())
            QCOMPARE(f.page->sectionStack()->currentIndex(), f.page->segmentBar()->currentIndex());
    }

    void viewOnlyShowsEverySectionReadOnly()
    {
        Fixture f;
        QVERIFY(f.opened);
        // Levels run from 0 to 2 in these tests: 0 hides a section, 1 shows it read-only, 2 allows
        // saving. A uniform 1 therefore has to show all seven segments and still leave Save
        // disabled.
        f.becomeRole(QStringLiteral("viewer"), uniformPermissionMap(1));
        QVERIFY(f.open());
        QCOMPARE(f.visibleSegments().size(), 7);
        QVERIFY(f.formField("Business Name:")->isReadOnly());
        QVERIFY(f.formField("Thank-You Message:")->isReadOnly());
        // A combo box has no read-only state in Qt, and the spin box is treated alike, so these
        // are checked as disabled where line edits are checked as read-only.
        QVERIFY(!f.formControl<QComboBox>("Default Currency:")->isEnabled());
        QVERIFY(f.openSection(SettingsPage::SecuritySection));
        QVERIFY(!f.formControl<QSpinBox>("Lock After:")->isEnabled());
        QVERIFY(!f.page->saveButton()->isEnabled());
    }

    void aHiddenSectionCannotBeSelected()
    {
        Fixture f;
        QVERIFY(f.opened);
        f.becomeBuiltInRole(QStringLiteral("manager"));
        QVERIFY(f.open());
        // Indexes are section numbers, not positions among the visible segments: the manager sees
        // three segments, and the page starts on the first of them, Hardware.
        QCOMPARE(f.page->segmentBar()->currentIndex(), int(SettingsPage::HardwareSection));
        f.page->showSecuritySection();
        QCOMPARE(f.page->segmentBar()->currentIndex(), int(SettingsPage::SecuritySection));
        // The move to security just before proves that the show calls work for this role. This one
        // must therefore be ignored because Modules is hidden, leaving the selection where it was.
        f.page->showModulesSection();
        QCOMPARE(f.page->segmentBar()->currentIndex(), int(SettingsPage::SecuritySection));
        QCOMPARE(SettingsPage::sectionForName(QStringLiteral("staff-ids")), int(SettingsPage::StaffIdsSection));
        // An unknown name gives -1 rather than falling back to section 0, which would silently
        // open Business.
        QCOMPARE(SettingsPage::sectionForName(QStringLiteral("nonsense")), -1);
    }

    void rightsChangedWhileOpenMoveOffALostSection()
    {
        Fixture f;
        QVERIFY(f.opened);
        QVERIFY(f.open());
        f.page->showSecuritySection();
        // Everything but security stays at full access, so the page has other sections to fall
        // back to and the move can be blamed on that one lost right.
        PermissionMap map = fullAccessPermissionMap();
        setPermissionLevel(map, QStringLiteral("settings.security"), 0, false);
        f.becomeRole(QStringLiteral("no-security"), map);
        // No event loop runs between this and the checks, so the page has to hide the segment and
        // move both bar and stack inside the signal call itself. It lands on Business, the first
        // section still visible.
        emit f.vault()->permissionsChanged();
        QVERIFY(!f.page->segmentBar()->isSegmentVisible(SettingsPage::SecuritySection));
        QCOMPARE(f.page->segmentBar()->currentIndex(), int(SettingsPage::BusinessSection));
        QCOMPARE(f.page->sectionStack()->currentIndex(), int(SettingsPage::BusinessSection));
    }

    void signOutAsksFirst_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addRow("yes") << true;
        QTest::addRow("no") << false;
    }
    void signOutAsksFirst()
    {
        QFETCH(bool, yes);
        Fixture f;
        QVERIFY(f.opened);
        QVERIFY(f.open());
        QSignalSpy out(f.page.get(), &SettingsPage::logoutRequested);
        // The scripted answer must be in place before the click, because the question is asked and
        // answered inside the click handler.
        f.answers.yesNo = {yes};
        QTest::mouseClick(f.byText<QPushButton>("  Sign Out"), Qt::LeftButton);
        // The title is recorded in both rows, so the "no" row proves that the question was put and
        // declined, not that the click missed the button.
        QCOMPARE(f.answers.asked, QStringList{"Sign Out"});
        QCOMPARE(out.count(), yes ? 1 : 0);
    }

    void ownerSavesBusinessAndLock()
    {
        Fixture f;
        QVERIFY(f.opened);
        QVERIFY(f.open());
        QSignalSpy changed(f.vault(), &VaultDatabase::dataChanged);
        QSignalSpy branding(f.page.get(), &SettingsPage::languageOrCountryChanged);
        QSignalSpy lock(f.page.get(), &SettingsPage::lockSettingsChanged);

        QLineEdit *name = f.formField("Business Name:");
        name->clear();
        // Typed with spaces at both ends so that the stored name shows the trimming; the thank-you
        // message is checked the same way.
        QTest::keyClicks(name, QStringLiteral("  Mama Mboga Stores  "));
        auto *country = f.formControl<QComboBox>("Operating Country:");
        country->setCurrentIndex(country->findText(QStringLiteral("Uganda")));
        // Choosing the country changes the currency at once, before any save. The test never
        // touches the currency box, so the stored UGX comes from the country alone.
        QCOMPARE(f.formControl<QComboBox>("Default Currency:")->currentText(), QStringLiteral("UGX"));
        QLineEdit *thanks = f.formField("Thank-You Message:");
        thanks->clear();
        QTest::keyClicks(thanks, QStringLiteral(" Karibu tena! "));
        // The lock controls do not exist until this section has been visited, so looking them up
        // earlier would find nothing.
        QVERIFY(f.openSection(SettingsPage::SecuritySection));
        QTest::mouseClick(f.byText<ModernToggle>("Lock screen automatically when idle"), Qt::LeftButton);
        auto *minutes = f.formControl<QSpinBox>("Lock After:");
        // Selecting the old number makes the typed 15 replace it. Without this the digits would be
        // inserted beside the value already shown.
        minutes->selectAll();
        QTest::keyClicks(minutes, QStringLiteral("15"));
        f.save();

        QVERIFY2(f.page->lastSaveSucceeded(), qPrintable(f.page->lastSaveMessage()));
        QCOMPARE(f.page->lastSaveMessage(), QStringLiteral("Settings saved"));
        const TenantProfile profile = f.vault()->loadTenantProfile();
        QCOMPARE(profile.name, QStringLiteral("Mama Mboga Stores"));
        QCOMPARE(profile.base_currency, QStringLiteral("UGX"));
        QCOMPARE(profile.country_code, QStringLiteral("UG"));
        QCOMPARE(f.setting("business_country"), QStringLiteral("Uganda"));
        // No field was filled in for this; like the UG country code, it is derived from the chosen
        // country during the save.
        QVERIFY(!f.setting("business_tax_authority").isEmpty());
        QCOMPARE(f.setting("receipt_footer"), QStringLiteral("Karibu tena!"));
        QCOMPARE(f.setting("hide_orvaneworks_footer"), QStringLiteral("false"));
        QCOMPARE(f.setting("lock_enabled"), QStringLiteral("true"));
        QCOMPARE(f.setting("lock_minutes"), QStringLiteral("15"));
        // One save writes several sections but announces itself once. Two here would mean that a
        // section signals on its own, before the others are known to be stored.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(branding.count(), 1);
        QCOMPARE(lock.count(), 1);
    }

    void countryWithoutItsOwnProfileGetsTheGenericCurrency()
    {
        Fixture f;
        QVERIFY(f.opened);
        QVERIFY(f.open());
        auto *country = f.formControl<QComboBox>("Operating Country:");
        country->setCurrentIndex(country->findText(QStringLiteral("Qatar")));
        QCOMPARE(f.formControl<QComboBox>("Default Currency:")->currentText(), QStringLiteral("USD"));
        // Going back to a country with its own profile must replace the generic USD again, so the
        // fallback does not stick once it has been used.
        country->setCurrentIndex(country->findText(QStringLiteral("Kenya")));
        QCOMPARE(f.formControl<QComboBox>("Default Currency:")->currentText(), QStringLiteral("KES"));
    }

    void securityOnlyOperatorSavesOnlyTheLock()
    {
        Fixture f;
        QVERIFY(f.opened);
        f.becomeRole(QStringLiteral("locksmith"), onlySecurity(2));
        QVERIFY(f.open());
        QSignalSpy branding(f.page.get(), &SettingsPage::languageOrCountryChanged);
        QSignalSpy lock(f.page.get(), &SettingsPage::lockSettingsChanged);
        const QString nameBefore = f.vault()->loadTenantProfile().name;
        // setText works on a read-only line edit, which plants a changed value the operator could
        // not have typed. The save must then skip the section by right, not because the text
        // happens to match what is stored.
        f.formField("Business Name:")->setText(QStringLiteral("Not mine to change"));
        f.save();
        QVERIFY2(f.page->lastSaveSucceeded(), qPrintable(f.page->lastSaveMessage()));
        QCOMPARE(f.vault()->loadTenantProfile().name, nameBefore);
        // An empty value shows that the business section was not written at all. Had it been
        // rewritten with unchanged values, the country would now be stored.
        QVERIFY(f.setting("business_country").isEmpty());
        // Nobody touched the spin box, so this is the default of 5 minutes, stored because the
        // whole permitted section is written and not just edited fields.
        QCOMPARE(f.setting("lock_minutes"), QStringLiteral("5"));
        QCOMPARE(branding.count(), 0);
        QCOMPARE(lock.count(), 1);
    }

    void aFailedWriteLeavesNothingHalfSaved_data()
    {
        QTest::addColumn<int>("result");
        // These are SQLite result codes handed to the fault layer, so the page meets the failure
        // through the database's ordinary error path.
        QTest::addRow("disk full") << SQLITE_FULL;
        QTest::addRow("i/o error") << SQLITE_IOERR_WRITE;
    }
    void aFailedWriteLeavesNothingHalfSaved()
    {
        QFETCH(int, result);
        FaultVfs &vfs = FaultVfs::install();
        Fixture f;
        QVERIFY(f.opened);
        QVERIFY(f.open());
        const TenantProfile before = f.vault()->loadTenantProfile();
        // The edits are made once, before the loop. Each later attempt saves the same values, so
        // the page must keep what was typed after a failed save.
        f.formField("Business Name:")->setText(QStringLiteral("Half Saved Ltd"));
        QVERIFY(f.openSection(SettingsPage::SecuritySection));
        auto *minutes = f.formControl<QSpinBox>("Lock After:");
        minutes->setValue(42);
        QSignalSpy changed(f.vault(), &VaultDatabase::dataChanged);
        QSignalSpy lock(f.page.get(), &SettingsPage::lockSettingsChanged);
        // Walks the fault through the save one write at a time: n = 1 fails the first write, n = 2
        // lets one through and fails the second, and so on. When n exceeds the number of writes
        // the fault never fires, the save succeeds, and the loop ends there.
        for (int n = 1;; ++n) {
            vfs.arm(FaultVfs::Write, n, result);
            f.save();
            // Read before disarming, and disarmed before anything is checked, so the result
            // belongs to this save and the reads below run without an armed fault.
            const bool fired = vfs.fired();
            vfs.disarm();
            if (!fired) {
                QVERIFY(f.page->lastSaveSucceeded());
                QCOMPARE(f.vault()->loadTenantProfile().name, QStringLiteral("Half Saved Ltd"));
                QCOMPARE(f.setting("lock_minutes"), QStringLiteral("42"));
                break;
            }
            if (f.page->lastSaveSucceeded()) break; // struck after the commit had landed
            QVERIFY(f.page->lastSaveMessage() != QStringLiteral("Settings saved"));
            // The warning names the section being written when the write failed.
            const QString message = f.page->lastSaveMessage();
            QVERIFY2(message.contains(QStringLiteral("Business")) || message.contains(QStringLiteral("Staff IDs")) ||
                         message.contains(QStringLiteral("Security")),
                     qPrintable(message));
            // All three sections share one transaction, so a failure in the last must also undo
            // the earlier ones. The staff ID setting, business name, country and lock minutes must
            // all look as they did before the first attempt.
            QVERIFY(f.setting("emp_num_config").isEmpty());
            QCOMPARE(f.vault()->loadTenantProfile().name, before.name);
            QVERIFY(f.setting("lock_minutes").isEmpty());
            QVERIFY(f.setting("business_country").isEmpty());
            // The spies outlive the loop's turns, so zero covers every failed attempt so far, not
            // just the latest.
            QCOMPARE(changed.count(), 0);
            QCOMPARE(lock.count(), 0);
            // Stops the loop if the fault keeps firing, which would otherwise run forever.
            QVERIFY(n < 100);
        }
    }

    void theCloudAddressKeepsTheSignInRule()
    {
        Fixture f;
        QVERIFY(f.opened);
        QVERIFY(f.open());
        bool holds = true;
        // The first rule says whether the address is locked, the second whether an address is
        // acceptable, with the reason written only when the caller passes somewhere to put it. The
        // flag is captured by reference so the test can change the answer after the page has taken
        // the rule.
        f.page->setServerAddressRules([&holds] { return holds; },
                                      [](const QString &address, QString *why) {
                                          const bool ok = address.startsWith(QLatin1String("https://"));
                                          if (!ok && why) *why = QStringLiteral("Use an https:// address.");
                                          return ok;
                                      });
        QLineEdit *server = f.formField("Cloud Server:");
        QVERIFY(server->isReadOnly());
        holds = false;
        // Changing the flag tells the page nothing. The rule is asked again when permissions are
        // applied, and only then does the field open up.
        f.page->applyPermissions();
        QVERIFY(!server->isReadOnly());
        // Without an API client the address cannot change hands: nothing to store.
        f.save();
        QVERIFY(f.page->lastSaveSucceeded());
    }

    void lockMinutesAreReadIntoRange_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("shown");
        // The shown range is 1 to 120 minutes. Text that is no number ends up at the lower limit,
        // just as a stored 0 does, while 30 passes through unchanged.
        QTest::addRow("not a number") << "abc" << 1;
        QTest::addRow("too many") << "500" << 120;
        QTest::addRow("zero") << "0" << 1;
        QTest::addRow("ordinary") << "30" << 30;
    }
    void lockMinutesAreReadIntoRange()
    {
        QFETCH(QString, stored);
        Fixture f;
        QVERIFY(f.opened);
        // Written straight to the vault because a spin box limited to 1 to 120 would not let 500
        // or abc through.
        QVERIFY(f.vault()->writeSecureValue(QStringLiteral("lock_minutes"), stored));
        QVERIFY(f.open());
        QVERIFY(f.openSection(SettingsPage::SecuritySection));
        QTEST(f.formControl<QSpinBox>("Lock After:")->value(), "shown");
    }

    void settingThePin_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("accepted");
        // The rule is a minimum of four characters, not digits: abcd passes and 123 fails.
        QTest::addRow("four letters") << "abcd" << true;
        QTest::addRow("six digits") << "135790" << true;
        QTest::addRow("three characters") << "123" << false;
    }
    void settingThePin()
    {
        QFETCH(QString, pin);
        QFETCH(bool, accepted);
        Fixture f;
        QVERIFY(f.opened);
        QVERIFY(f.open());
        f.page->showSecuritySection();
        QSignalSpy lock(f.page.get(), &SettingsPage::lockSettingsChanged);
        f.answers.typed = pin;
        QTest::mouseClick(f.byText<QPushButton>("  Set Screen Lock PIN..."), Qt::LeftButton);
        QCOMPARE(f.answers.asked, QStringList{"Set Screen Lock PIN"});
        QCOMPARE(f.answers.echo, QLineEdit::Password);
        const QString hash = f.setting("vault_pin_hash");
        QCOMPARE(!hash.isEmpty(), accepted);
        // An accepted PIN also switches the automatic lock on, in the widget and in the vault,
        // without pressing Save. A refused one must leave the lock off and send no signal.
        QCOMPARE(f.byText<ModernToggle>("Lock screen automatically when idle")->isChecked(), accepted);
        QCOMPARE(f.setting("lock_enabled") == QLatin1String("true"), accepted);
        QCOMPARE(lock.count(), accepted ? 1 : 0);
        if (accepted) {
            QVERIFY(hash.startsWith(QLatin1String("PBKDF2:")));
            QVERIFY(!hash.contains(pin));
            QVERIFY(verifyPin(pin, hash));
            // One extra character must fail, which shows that the whole entry is compared and not
            // just its beginning.
            QVERIFY(!verifyPin(pin + QLatin1Char('x'), hash));
        }
    }

    void pinCancelledOrRefusedWithoutTheRight()
    {
        Fixture f;
        QVERIFY(f.opened);
        f.becomeRole(QStringLiteral("look-only"), onlySecurity(1));
        QVERIFY(f.open());
        // A PIN long enough to be accepted, so if the dialog did open, a hash would be stored and
        // the check below would catch it.
        f.answers.typed = QStringLiteral("2468");
        // The button is disabled; a call that reaches the handler anyway stores nothing.
        QVERIFY(!f.byText<QPushButton>("  Set Screen Lock PIN...")->isEnabled());
        // Called by name through the meta-object, so the handler must stay a slot or invokable
        // under exactly this name to be reached. The empty list of questions shows that it turns
        // back before asking for a PIN.
        QMetaObject::invokeMethod(f.page.get(), "configureVaultPin");
        QVERIFY(f.answers.asked.isEmpty());
        QVERIFY(f.setting("vault_pin_hash").isEmpty());
    }

    void darkModeWritesAtOnceAndSilentlyWhenSetByTheWindow()
    {
        Fixture f;
        QVERIFY(f.opened);
        // View level is enough here: dark mode is a preference open to everyone who reaches the
        // section, so it must work where the PIN button is disabled.
        f.becomeRole(QStringLiteral("look-only"), onlySecurity(1));
        QVERIFY(f.open());
        QSignalSpy theme(f.page.get(), &SettingsPage::themeChanged);
        auto *dark = f.byText<ModernToggle>("Dark Mode");
        QTest::mouseClick(dark, Qt::LeftButton);
        // Stored by the click itself; save() is never called in this test.
        QCOMPARE(f.setting("dark_mode"), QStringLiteral("true"));
        QTest::mouseClick(dark, Qt::LeftButton);
        QCOMPARE(f.setting("dark_mode"), QStringLiteral("false"));
        QCOMPARE(theme.count(), 2);
        QCOMPARE(theme.at(0).at(0).toBool(), true);
        QCOMPARE(theme.at(1).at(0).toBool(), false);

        // The window uses this to bring the switch in line with a theme already applied. If it
        // signalled, the window would be told to change the theme again, so the switch moves while
        // the count stays at 2 and the stored value stays false.
        f.page->setDarkModeToggleSilently(true);
        QVERIFY(dark->isChecked());
        QCOMPARE(theme.count(), 2);
        QCOMPARE(f.setting("dark_mode"), QStringLiteral("false"));
    }

    // The security section is built when first chosen: the theme the window
    // set before then is what its switch shows, and nothing is written.
    void aThemeSetBeforeTheSectionIsBuiltIsShownByIt_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("dark");
        QTest::addRow("dark over nothing stored") << QString() << true;
        // The two sources disagree on purpose: the window's theme must win over the stored value,
        // and opening the section must not write the winner back.
        QTest::addRow("light over a stored dark") << "true" << false;
    }
    void aThemeSetBeforeTheSectionIsBuiltIsShownByIt()
    {
        QFETCH(QString, stored);
        QFETCH(bool, dark);
        Fixture f;
        QVERIFY(f.opened);
        if (!stored.isEmpty()) QVERIFY(f.vault()->writeSecureValue(QStringLiteral("dark_mode"), stored));
        QVERIFY(f.open());
        QSignalSpy theme(f.page.get(), &SettingsPage::themeChanged);
        // Has to come before openSection, since the point is that the page remembers the theme
        // while there is no switch to show it.
        f.page->setDarkModeToggleSilently(dark);
        QVERIFY(f.openSection(SettingsPage::SecuritySection));
        QCOMPARE(f.byText<ModernToggle>("Dark Mode")->isChecked(), dark);
        QCOMPARE(theme.count(), 0);
        QCOMPARE(f.setting("dark_mode"), stored);
    }

    void storedDarkModeInCapitalsReadsAsOff()
    {
        Fixture f;
        QVERIFY(f.opened);
        // The stored value is matched exactly against lower-case true, the form the page itself
        // writes, so any other spelling counts as off.
        QVERIFY(f.vault()->writeSecureValue(QStringLiteral("dark_mode"), QStringLiteral("TRUE")));
        QVERIFY(f.open());
        QVERIFY(f.openSection(SettingsPage::SecuritySection));
        QVERIFY(!f.byText<ModernToggle>("Dark Mode")->isChecked());
    }

    void logoIsStoredSmallAndResets_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("stored");
        // The longer side is brought down to 320 with the proportions kept: 1000 x 500 is scaled
        // by 0.32 to 320 x 160. An image already within the limit is not enlarged.
        QTest::addRow("wide, scaled down") << QSize(1000, 500) << QSize(320, 160);
        QTest::addRow("small, kept") << QSize(200, 300) << QSize(200, 300);
    }
    void logoIsStoredSmallAndResets()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, stored);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("logo.jpg"));
        QImage image(source, QImage::Format_RGB32);
        // A QImage created from a size holds uninitialised pixels, so it is filled before saving.
        image.fill(QColor(0x4F, 0x46, 0xE5));
        QVERIFY(image.save(path));

        Fixture f;
        QVERIFY(f.opened);
        QVERIFY(f.open());
        // Replaces the file dialog, which would block an unattended run waiting for a choice.
        f.page->setLogoPicker([path](QWidget *) { return path; });
        QSignalSpy branding(f.page.get(), &SettingsPage::languageOrCountryChanged);
        QTest::mouseClick(f.byText<QPushButton>("  Upload Logo..."), Qt::LeftButton);
        const QByteArray png = QByteArray::fromBase64(f.setting("business_logo_base64").toLatin1());
        // The source is a JPEG, so this signature proves the logo was re-encoded and not copied.
        // The hex escape ends at 89 because P is not a hex digit.
        QVERIFY(png.startsWith("\x89PNG"));
        QCOMPARE(QImage::fromData(png).size(), stored);
        QCOMPARE(branding.count(), 1);

        QTest::mouseClick(f.byText<QPushButton>("Reset"), Qt::LeftButton);
        QVERIFY(f.setting("business_logo_base64").isEmpty());
        // Upload and reset each take effect at once and announce the change, so the running total
        // goes from 1 to 2 without a save.
        QCOMPARE(branding.count(), 2);
    }

    void logoNeedsFullAccessToTheBusiness()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("logo.png"));
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(path));
        Fixture f;
        QVERIFY(f.opened);
        PermissionMap map = fullAccessPermissionMap();
        // Only the business right is lowered, to view level, so a refusal can be traced to it and
        // not to some other missing right.
        setPermissionLevel(map, QStringLiteral("settings.business"), 1, false);
        f.becomeRole(QStringLiteral("viewer"), map);
        QVERIFY(f.open());
        bool picked = false;
        f.page->setLogoPicker([&](QWidget *) {
            picked = true;
            return path;
        });
        QTest::mouseClick(f.byText<QPushButton>("  Upload Logo..."), Qt::LeftButton);
        // The picker must not even be asked. Checking the stored value alone would miss a refusal
        // that came after the user had chosen a file.
        QVERIFY(!picked);
        QVERIFY(f.setting("business_logo_base64").isEmpty());
    }

    void screenshots_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("name");
        // Gives four rows, two sections in two themes. The numbers go straight to showSection, so
        // they must follow the section order, in which Business is 0 and Security is 6.
        for (bool dark : {false, true}) {
            QTest::addRow("business %s", dark ? "dark" : "light") << 0 << dark << "business";
            QTest::addRow("security %s", dark ? "dark" : "light") << 6 << dark << "security";
        }
    }
    void screenshots()
    {
        QFETCH(int, section);
        QFETCH(bool, dark);
        QFETCH(QString, name);
        applyTheme(qApp, dark);
        Fixture f;
        QVERIFY(f.opened);
        QVERIFY(f.open());
        f.page->setDarkModeToggleSilently(dark); // as the window does on a theme change
        f.page->showSection(section);
        QTest::qWait(400); // let the section fade in
        // Saving an image does not create missing folders, so the folder is made first. Section
        // and theme form the file name, as in security-dark.png, which keeps the four rows from
        // overwriting each other.
        QDir().mkpath(solvanta::test::shotFolder());
        QVERIFY(f.page->grab().toImage().save(
            solvanta::test::shotFolder() + QStringLiteral("/%1-%2.png").arg(name, dark ? "dark" : "light")));
    }
};

// Supplies main() with an application object and runs the slots. The moc file is included after it
// because a Q_OBJECT class defined in a .cpp file needs its generated code compiled here, where
// the class is visible.
QTEST_MAIN(TestSettingsPage)
#include "tst_settingspage.moc"
