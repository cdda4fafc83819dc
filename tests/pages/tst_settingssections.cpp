// The settings page's business modules, hardware roles, staff ID numbering
// and the owner's shop reset, driven offscreen as a shop owner or a staff
// member would. The reset runs against the stand-in on 127.0.0.1.
// Screens are saved light, dark and right to left under the shots folder.
#include "DeviceStandIns.h"
#include "ShotFolder.h"
#include "FaultVfs.h"
#include "FreshVault.h"
#include "ScreenFitCheck.h"
#include "SettingsPageFixture.h"
#include "StandinOwners.h"
#include "StandinProcess.h"

#include "data/VaultDatabase.h"
#include "data/staff/EmployeeNumbering.h"
#include "pages/settings/SettingsPage.h"
#include "platform/business/BusinessTypes.h"
#include "records/Documents.h"
#include "records/Parties.h"
#include "records/access/Permissions.h"
#include "records/access/RoleTemplates.h"
#include "services/cloud/ApiClient.h"
#include "services/fiscal/FiscalDeviceManager.h"
#include "services/hardware/HardwareManager.h"
#include "uikit/FormWidgets.h"
#include "uikit/Navigation.h"
#include "uikit/Theme.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace solvanta;
using namespace solvanta::settingstest;
using solvanta::test::FaultVfs;
using solvanta::test::LoopbackPrinter;
using solvanta::test::StandinProcess;

namespace {

// Finds a module's switch by its object name, which is "module:" followed by the catalogue id, as
// in "module:retail_shop". It returns null when the page holds no such switch, as happens when the
// modules section was not built, so a caller that expects one has to open that section first.
ModernToggle *moduleSwitch(SettingsPage *page, const QString &id)
{
    return page->findChild<ModernToggle *>(QStringLiteral("module:") + id);
}

// Reads the active modules straight from the vault, so a test compares what was stored with what
// the switches show. The value is a JSON array of ids and its order is kept. A missing or
// unparsable value gives an empty list, because fromJson then returns a null document whose
// array() is empty.
QStringList storedModules(VaultDatabase *vault)
{
    QStringList ids;
    for (const QJsonValue &v :
         QJsonDocument::fromJson(vault->readSecureValue(QStringLiteral("active_business_modules")).toUtf8()).array())
        ids << v.toString();
    return ids;
}

// Collects the ids of the types whose card is showing, in catalogue order, so two results can be
// compared as lists. The switch's parent widget is taken for the card. isVisibleTo(page) tells
// whether the card itself was hidden by the search, even when the page is not on screen.
QStringList shownCardTitles(SettingsPage *page)
{
    QStringList titles;
    for (const BusinessType &type : businessTypeCatalog()) {
        ModernToggle *toggle = moduleSwitch(page, type.id);
        if (toggle && toggle->parentWidget()->isVisibleTo(page)) titles << type.id;
    }
    return titles;
}

// Starts from full access and changes just the named keys, so a test states only the right it
// takes away. For example {{"modules.manage", 1}} leaves every other right full and that one at
// view only.
PermissionMap withLevels(std::initializer_list<std::pair<const char *, int>> levels)
{
    PermissionMap map = fullAccessPermissionMap();
    for (const auto &[key, level] : levels) setPermissionLevel(map, QString::fromLatin1(key), level, false);
    return map;
}

// A hardware manager that scans an empty device folder and no network.
struct QuietHardware {
    // The device folder and the network targets are replaced before a page gets the manager, so a
    // test's device lists don't depend on the machine it runs on. The folder is declared before
    // the manager, so it is destroyed after it and stays there for as long as the manager lives.
    explicit QuietHardware(VaultDatabase *vault) : manager(vault)
    {
        manager.setDeviceRoot(root.path());
        manager.setLanProbeTargets({}, 9);
    }
    QTemporaryDir root;
    HardwareManager manager;
};

// The hardware and fiscal managers a page is given, over a fixture's vault.
struct SectionManagers {
    // The constructor hands the fixture pointers to its own members, so the object must be made
    // before the page is opened and stay in scope while the page uses the managers. It owns them,
    // and the fixture only borrows them.
    explicit SectionManagers(Fixture &f) : hardware(f.vault()), fiscal(f.vault(), nullptr, nullptr)
    {
        f.hardware = &hardware.manager;
        f.fiscal = &fiscal;
    }
    QuietHardware hardware;
    FiscalDeviceManager fiscal;
};

// Lists the data values behind the entries, which hold the device URIs and mode names that get
// stored, and not the captions the user reads.
QStringList comboData(QComboBox *combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i) out << combo->itemData(i).toString();
    return out;
}

// Picks the row by its stored data, so a test doesn't depend on the caption. setCurrentIndex emits
// currentIndexChanged only when the row really changes, and it doesn't emit activated.
void chooseData(QComboBox *combo, const QString &data)
{
    // As a person would: open the list and pick the row.
    const int index = combo->findData(data);
    // A missing row fails the test here, but the macro returns from this helper alone, so the
    // caller's next lines still run.
    QVERIFY2(index >= 0, qPrintable(data));
    combo->setFocus();
    combo->setCurrentIndex(index);
}

// What every control of a section shows: its kind, name, whether it can be
// used and seen, and its text or choice.
QStringList sectionState(SettingsPage *page, int section)
{
    // The lines come in the order findChildren walks the section, so two pages compare equal only
    // if their widgets were built in the same order. An enabled, visible plain QLabel named
    // EmpNumberPreview with the text ABC gives "QLabel EmpNumberPreview on shown ABC".
    QStringList out;
    for (QWidget *w : page->sectionStack()->widget(section)->findChildren<QWidget *>()) {
        // isVisibleTo(page) is used so that the result doesn't depend on whether the page's window
        // is on screen. A spin box has no branch of its own below, but its inner line edit is a
        // child widget too, so its number appears on that child's line.
        QString line = QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName() +
                       (w->isEnabled() ? QStringLiteral(" on") : QStringLiteral(" off")) +
                       (w->isVisibleTo(page) ? QStringLiteral(" shown ") : QStringLiteral(" hidden "));
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            line += (edit->isReadOnly() ? QStringLiteral("read-only ") : QString()) + edit->text();
        else if (auto *label = qobject_cast<QLabel *>(w))
            line += label->text();
        else if (auto *text = qobject_cast<QPlainTextEdit *>(w))
            line += text->toPlainText();
        else if (auto *combo = qobject_cast<QComboBox *>(w))
            line += combo->currentText();
        else if (auto *toggle = qobject_cast<ModernToggle *>(w))
            line += toggle->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked");
        // Kinds without a branch, such as push buttons, still add their class, name and state, so
        // a button that is enabled on one page and not on the other shows up as a difference.
        out << line;
    }
    return out;
}

} // namespace

// Qt Test runs each private slot as a test, once for each row its "_data" twin adds. A test builds
// its own Fixture, checks that it opened, sets up the role, stored values and managers, and only
// then calls open(), so the page is built from that state. Prompts and dialogs are met through
// f.answers: text is the reply to a prompt, asked lists the titles that came up, and drive works a
// dialog and returns its result.
class TestSettingsSections : public QObject {
    Q_OBJECT

private slots:
    // Runs before the first test, so the fault layer is in place before any vault is opened.
    // resetAgainstTheStandin relies on this, since it fetches its reference only after its vault
    // and page are open.
    void initTestCase() { FaultVfs::install(); }
    // Runs before each test and each data row. The theme belongs to the whole application, so
    // without this the dark screenshot rows would leave later tests dark.
    void init() { applyTheme(qApp, false); }

    // --- Modules ---

    void moduleSwitchesFollowTheRights_data()
    {
        // An empty role tells the test to install the map as a custom role. Otherwise the built-in
        // role is used and the map is ignored. The two view-only rows each lower one right, and
        // either alone must shut the switches. The last row lowers only "pos", so both rights stay
        // full and the switches stay usable.
        QTest::addColumn<QString>("role");
        QTest::addColumn<PermissionMap>("map");
        QTest::addColumn<bool>("enabled");
        QTest::addRow("owner") << "owner" << PermissionMap() << true;
        QTest::addRow("manager: no business settings") << "manager" << PermissionMap() << false;
        QTest::addRow("business view only") << "" << withLevels({{"settings.business", 1}}) << false;
        QTest::addRow("module management view only") << "" << withLevels({{"modules.manage", 1}}) << false;
        QTest::addRow("both full in a custom role") << "" << withLevels({{"pos", 0}}) << true;
    }
    void moduleSwitchesFollowTheRights()
    {
        QFETCH(QString, role);
        QFETCH(PermissionMap, map);
        QFETCH(bool, enabled);
        Fixture f;
        QVERIFY(f.opened);
        if (role.isEmpty())
            f.becomeRole(QStringLiteral("custom"), map);
        else
            f.becomeBuiltInRole(role);
        // The role is in place before the page is opened, so this checks how the switches are
        // built, not how they react to a later change.
        QVERIFY(f.open());
        // A role that cannot open the section cannot reach its switches.
        if (!f.openSection(SettingsPage::ModulesSection)) {
            // When the section can't be opened, the row must be one that expects no access, and
            // the page must hold no module switch at all. Without the first check, an owner who
            // was wrongly locked out would pass here.
            QVERIFY(!enabled);
            QVERIFY(!moduleSwitch(f.page.get(), QStringLiteral("retail_shop")));
            return;
        }
        QCOMPARE(moduleSwitch(f.page.get(), QStringLiteral("retail_shop"))->isEnabled(), enabled);
        // The enterprise switch is not a catalogue module, but it must follow the same rights as
        // the module switches.
        QCOMPARE(f.page->findChild<ModernToggle *>(QStringLiteral("enterpriseVerticals"))->isEnabled(), enabled);
    }

    // Walks the stored list through general, then general with retail_shop, then retail_shop
    // alone, and back to general. Along the way it checks that the switches, the badge and the
    // signal agree with what was stored.
    void switchingAPackOnAndTheLastOneOff()
    {
        Fixture f;
        QVERIFY(f.opened);
        QVERIFY(f.open());
        f.page->showModulesSection();
        // The spy is made after the section is shown, so building the switches can't add to the
        // count.
        QSignalSpy changed(f.page.get(), &SettingsPage::businessModulesChanged);
        QCOMPARE(f.page->modulesBadgeText(), QStringLiteral("Core"));

        ModernToggle *retail = moduleSwitch(f.page.get(), QStringLiteral("retail_shop"));
        ModernToggle *general = moduleSwitch(f.page.get(), QStringLiteral("general"));
        QVERIFY(general->isChecked());
        QTest::mouseClick(retail, Qt::LeftButton);
        QVERIFY(retail->isChecked());
        QVERIFY(storedModules(f.vault()).contains(QStringLiteral("retail_shop")));
        // The expected badge is worked out from the vault, so the test doesn't fix how many packs
        // retail_shop brings. If activePackModules returns 3 entries, the badge must read "3". The
        // check for more than zero makes sure the pack really added something.
        const int packs = int(activePackModules(f.vault()).size());
        QVERIFY(packs > 0);
        QCOMPARE(f.page->modulesBadgeText(), QString::number(packs));
        QCOMPARE(changed.count(), 1);

        // Switching off everything leaves "general" on, and its switch shows it.
        QTest::mouseClick(general, Qt::LeftButton);
        QTest::mouseClick(retail, Qt::LeftButton);
        // The whole list is compared, so a leftover retail_shop or a doubled "general" would fail
        // as well.
        QCOMPARE(storedModules(f.vault()), QStringList{QStringLiteral("general")});
        QVERIFY(general->isChecked());
        QVERIFY(!retail->isChecked());
        QCOMPARE(f.page->modulesBadgeText(), QStringLiteral("Core"));
        // There were three clicks and there are three signals: retail on, general off, retail off.
        // Putting "general" back belongs to the last click and must not announce a second change.
        QCOMPARE(changed.count(), 3);
    }

    // The enterprise switch has a setting of its own, apart from the list of active modules. With
    // it on and no packs active, the badge reads "0+" and no longer "Core".
    void verticalsAndTheStatusLine()
    {
        Fixture f;
        QVERIFY(f.opened);
        QVERIFY(f.open());
        QVERIFY(f.openSection(SettingsPage::ModulesSection));
        auto *verticals = f.page->findChild<ModernToggle *>(QStringLiteral("enterpriseVerticals"));
        QSignalSpy changed(f.page.get(), &SettingsPage::businessModulesChanged);
        QTest::mouseClick(verticals, Qt::LeftButton);
        QCOMPARE(f.vault()->readSecureValue(QStringLiteral("enterprise_verticals_enabled")), QStringLiteral("true"));
        QCOMPARE(f.page->modulesBadgeText(), QStringLiteral("0+"));
        QCOMPARE(changed.count(), 1);
        // The status line is found by how its text begins. The search runs after the click, so the
        // text checked is the one shown once the switch is on.
        QLabel *status = nullptr;
        for (QLabel *label : f.page->findChildren<QLabel *>())
            if (label->text().startsWith(QLatin1String("Active Right Now"))) status = label;
        QVERIFY(status);
        // The count stays at 0 because the verticals add no left-menu shortcuts of their own. They
        // appear only by name at the end of the line.
        QVERIFY2(status->text().startsWith(QLatin1String("Active Right Now (0 dynamic left-menu shortcuts):  ")),
                 qPrintable(status->text()));
        QVERIFY(status->text().endsWith(QLatin1String("Advanced Enterprise Verticals (200+ Packs)")));
    }

    void moduleSearchIgnoresCaseAndSpaces_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("same");
        QTest::addRow("capitals between spaces") << "  CAR WASH " << "car wash";
        QTest::addRow("one word") << "Pharmacy" << "pharmacy";
    }
    // First searches for the plain lower-case words and keeps the cards that stay, then expects
    // the same cards for the untidy spelling. No card ids are written here, so the catalogue can
    // grow without a change to the test.
    void moduleSearchIgnoresCaseAndSpaces()
    {
        QFETCH(QString, typed);
        QFETCH(QString, same);
        Fixture f;
        QVERIFY(f.opened);
        QVERIFY(f.open());
        f.page->showModulesSection();
        const QStringList all = shownCardTitles(f.page.get());
        // Before anything is typed, every type in the catalogue must have a visible card. This
        // gives the full list the later steps compare with.
        QCOMPARE(all.size(), int(businessTypeCatalog().size()));
        auto *search = f.page->findChild<QLineEdit *>(QString(), Qt::FindChildrenRecursively);
        // The page has several line edits, so the search box is picked by its placeholder. The
        // first line edit found is only the starting value.
        for (QLineEdit *edit : f.page->findChildren<QLineEdit *>())
            if (edit->placeholderText().startsWith(QLatin1String("Live search business modules"))) search = edit;
        QTest::keyClicks(search, same);
        const QStringList expected = shownCardTitles(f.page.get());
        // The plain search must leave some cards and hide others. If it hid nothing, or
        // everything, the comparison at the end could pass without the filter working.
        QVERIFY(!expected.isEmpty());
        QVERIFY(expected.size() < all.size());
        search->clear();
        // Clearing the box must bring back all cards in their old order. It also means the second
        // search starts from the full list and not from the narrowed one.
        QCOMPARE(shownCardTitles(f.page.get()), all);
        QTest::keyClicks(search, typed);
        QCOMPARE(shownCardTitles(f.page.get()), expected);
    }

    void aSwitchIsRefusedWhenTheRightWasLost()
    {
        Fixture f;
        QVERIFY(f.opened);
        QVERIFY(f.open());
        QVERIFY(f.openSection(SettingsPage::ModulesSection));
        // The right goes while the page still shows the switch enabled.
        {
            // With the vault's signals blocked, the role changes in storage but the page isn't
            // told, so its switches keep the state they had for the owner. The block ends with
            // this scope, so signals from the click below get through again.
            const QSignalBlocker quiet(f.vault());
            f.becomeRole(QStringLiteral("no-modules"), withLevels({{"modules.manage", 1}}));
        }
        QSignalSpy changed(f.page.get(), &SettingsPage::businessModulesChanged);
        ModernToggle *retail = moduleSwitch(f.page.get(), QStringLiteral("retail_shop"));
        // Shows that the page is still out of date. If the switch were already disabled, the click
        // would do nothing and the test would prove nothing about the check made at the click.
        QVERIFY(retail->isEnabled());
        QTest::mouseClick(retail, Qt::LeftButton);
        // The click flips the switch at first, so a refusal also has to put it back. Otherwise the
        // page would show a module as active that was not stored.
        QVERIFY(!retail->isChecked());
        QVERIFY(!storedModules(f.vault()).contains(QStringLiteral("retail_shop")));
        QCOMPARE(changed.count(), 0);
    }

    void aModuleWriteThatFailsFlipsTheSwitchBack()
    {
        FaultVfs &vfs = FaultVfs::install();
        Fixture f;
        QVERIFY(f.opened);
        QVERIFY(f.open());
        QVERIFY(f.openSection(SettingsPage::ModulesSection));
        QSignalSpy changed(f.page.get(), &SettingsPage::businessModulesChanged);
        ModernToggle *retail = moduleSwitch(f.page.get(), QStringLiteral("retail_shop"));
        // Armed just before the click, so that the first write after it, and not one from opening
        // the vault or the page, fails with SQLITE_FULL.
        vfs.arm(FaultVfs::Write, 1, SQLITE_FULL);
        QTest::mouseClick(retail, Qt::LeftButton);
        const bool fired = vfs.fired();
        // Disarmed before any check, because a failing QVERIFY leaves the test at once and the
        // armed fault would then reach the next one.
        vfs.disarm();
        // Makes sure the click did reach a write that failed. Without this, a switch that ignored
        // the click would pass all the checks below.
        QVERIFY(fired);
        QVERIFY(!retail->isChecked());
        QVERIFY(!storedModules(f.vault()).contains(QStringLiteral("retail_shop")));
        QCOMPARE(changed.count(), 0);
    }

    // --- Hardware ---

    void aNetworkDeviceIsOfferedForEveryRole_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QStringList>("devices");
        QTest::addRow("port added") << QStringList{"127.0.0.200"} << QStringList{"tcp://127.0.0.200:9100"};
        QTest::addRow("same address twice")
            << QStringList{"127.0.0.200", " 127.0.0.200:9100 "} << QStringList{"tcp://127.0.0.200:9100"};
        QTest::addRow("another port")
            << QStringList{"127.0.0.200", "127.0.0.200:9101"}
            << QStringList{"tcp://127.0.0.200:9100", "tcp://127.0.0.200:9101"};
    }
    void aNetworkDeviceIsOfferedForEveryRole()
    {
        QFETCH(QStringList, typed);
        QFETCH(QStringList, devices);
        Fixture f;
        QVERIFY(f.opened);
        QuietHardware hardware(f.vault());
        f.hardware = &hardware.manager;
        QVERIFY(f.open());
        f.page->showHardwareSection();
        // Each address goes through the button and its prompt, as it would for a user. The reply
        // has to be set before the click, since the prompt is answered while the click is being
        // handled.
        for (const QString &address : typed) {
            f.answers.text = address;
            QTest::mouseClick(f.byText<QPushButton>("  Add Network / Wi-Fi IP"), Qt::LeftButton);
        }
        // The prompt must come up once for each typed address, also for one that turns out to be
        // known already. A duplicate is dropped after it is entered.
        QCOMPARE(f.answers.asked.count(QStringLiteral("Add Network / Wi-Fi Thermal Printer or Drawer")),
                 int(typed.size()));
        // mid(1) skips the entry that is there before any device. What remains must equal the
        // expected devices exactly, in order and without doubles.
        for (const char *label : {"Counter Receipt Printer:", "Invoices & Reports Printer:", "Kitchen / Order Printer:"})
            QCOMPARE(comboData(f.formControl<QComboBox>(QString::fromLatin1(label))).mid(1), devices);
        const QStringList drawer = comboData(f.formControl<QComboBox>("Direct Drawer Port / IP:"));
        // The drawer's list may hold other ports too, so it only has to contain each device.
        for (const QString &device : devices) QVERIFY2(drawer.contains(device), qPrintable(device));
        auto *receipt = f.formControl<QComboBox>("Counter Receipt Printer:");
        QCOMPARE(receipt->itemText(1),
                 QStringLiteral("[Network / Wi-Fi] Network / Wi-Fi POS Device (127.0.0.200:9100)"));
        auto *table = f.page->findChild<QTableWidget *>();
        QStringList listed;
        // Column 4 of the device table holds the address, also without the scheme. The loop reads
        // each row's item directly, so every row must have one in that column.
        for (int row = 0; row < table->rowCount(); ++row) listed << table->item(row, 4)->text();
        QVERIFY(listed.contains(QStringLiteral("127.0.0.200:9100")));
    }

    void rolesAreSavedAsChosen()
    {
        Fixture f;
        QVERIFY(f.opened);
        QuietHardware hardware(f.vault());
        // The device is added before the page opens, so it is already in the lists. The port is
        // left out here and chosen as 9100 below.
        hardware.manager.addManualDevice(QStringLiteral("127.1.1.5"), QStringLiteral("thermal_printer"), QString());
        f.hardware = &hardware.manager;
        QVERIFY(f.open());
        f.page->showHardwareSection();
        chooseData(f.formControl<QComboBox>("Kitchen / Order Printer:"), QStringLiteral("tcp://127.1.1.5:9100"));
        chooseData(f.formControl<QComboBox>("POS Money Box Connection:"), QStringLiteral("network_escpos"));
        auto *port = f.formControl<QComboBox>("Direct Drawer Port / IP:");
        // The drawer field can be typed into, and keyClicks adds to the text that is there, so it
        // is emptied first. The spaces typed around the URI must not reach the stored value.
        port->lineEdit()->clear();
        QTest::keyClicks(port->lineEdit(), QStringLiteral("  tcp://127.1.1.6:9100 "));
        QTest::mouseClick(f.byText<ModernToggle>("Send automatic paper-cutter command (ESC/POS GS V)"),
                          Qt::LeftButton);
        chooseData(f.formControl<QComboBox>("Default Paper Size:"), QStringLiteral("58mm"));
        f.save();
        QVERIFY2(f.page->lastSaveSucceeded(), qPrintable(f.page->lastSaveMessage()));
        // The configuration is read back through the manager and not from the page, so these
        // checks see what was really stored.
        const PosHardwareConfig stored = hardware.manager.loadConfig();
        QCOMPARE(stored.kitchen_printer_uri, QStringLiteral("tcp://127.1.1.5:9100"));
        // The receipt printer and automatic printing were not touched and must keep their values,
        // "auto" and true. The paper cutter was on at first, so one click stores false.
        QCOMPARE(stored.receipt_printer_uri, QStringLiteral("auto"));
        QCOMPARE(stored.cash_drawer_mode, QStringLiteral("network_escpos"));
        QCOMPARE(stored.cash_drawer_uri, QStringLiteral("tcp://127.1.1.6:9100"));
        QCOMPARE(stored.auto_cut_receipt, false);
        QCOMPARE(stored.auto_print_pos_receipt, true);
        QCOMPARE(stored.receipt_paper_width, QStringLiteral("58mm"));
    }

    // On a laptop every role's list shows each of its entries whole, also
    // once a device found later lengthens the printers' lists, and a name
    // with an "&" shows it as written.
    void hardwareRolesShowEveryEntryWhole_data()
    {
        // The widths are those of the page, not of the window: 252 less than the screen named in
        // the row, as in 1280 - 252 = 1028 and 1366 - 252 = 1114.
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("addDevice");
        QTest::addRow("1280 wide") << 1028 << false;
        QTest::addRow("1366 wide") << 1114 << false;
        QTest::addRow("1280 wide, device added") << 1028 << true;
    }
    void hardwareRolesShowEveryEntryWhole()
    {
        QFETCH(int, width);
        QFETCH(bool, addDevice);
        Fixture f;
        QVERIFY(f.opened);
        QuietHardware hardware(f.vault());
        f.hardware = &hardware.manager;
        QVERIFY(f.open());
        f.page->resize(width, 720);
        f.page->showHardwareSection();
        if (addDevice) {
            f.answers.text = QStringLiteral("127.0.0.201:9100");
            QTest::mouseClick(f.byText<QPushButton>("  Add Network / Wi-Fi IP"), Qt::LeftButton);
        }
        // Lets the layout settle after the resize and the added device. The captions are measured
        // below, and measuring too early would use the old widths.
        QTest::qWait(60);
        for (const char *label : {"Counter Receipt Printer:", "Invoices & Reports Printer:", "Kitchen / Order Printer:",
                                  "QR & Barcode Scanner:", "POS Money Box Connection:"}) {
            auto *combo = f.formControl<QComboBox>(QString::fromLatin1(label));
            QVERIFY2(combo, label);
            // With a device added, a printer's list must hold at least its first entry and the
            // device. The scanner and money box lists don't grow, so one entry is enough for them.
            QVERIFY(combo->count() >= (addDevice && QByteArray(label).contains("Printer") ? 2 : 1));
            for (int i = 0; i < combo->count(); ++i) {
                // Each entry is made current in turn, so that its caption is measured as the
                // closed box would show it. The signals are blocked so that the page doesn't take
                // these steps for choices by the user.
                const QSignalBlocker quiet(combo);
                combo->setCurrentIndex(i);
                QString why;
                // Leaves the text empty when the caption fits, and otherwise fills in what is
                // wrong, which then goes into the failure message with the list and entry.
                solvanta::test::captionFault(combo, &why);
                QVERIFY2(why.isEmpty(), qPrintable(QStringLiteral("%1 %2: %3").arg(label, combo->itemText(i), why)));
            }
        }
        // An ampersand doubled for a widget that treats a single one as a shortcut mark would show
        // up as "&&" in a plain label. Hidden labels are skipped.
        for (QLabel *l : f.page->findChildren<QLabel *>())
            QVERIFY2(!l->isVisible() || !l->text().contains(QLatin1String("&&")), qPrintable(l->text()));
    }

    // Stores devices that the quiet manager can't find, then checks that the page still shows them
    // and that a save made without touching them writes the same URIs back.
    void anUnpluggedPrinterKeepsItsRole()
    {
        Fixture f;
        QVERIFY(f.opened);
        QuietHardware hardware(f.vault());
        PosHardwareConfig config;
        config.receipt_printer_uri = QStringLiteral("usb:///dev/usb/lp7");
        config.kitchen_printer_uri = QStringLiteral("tcp://127.9.9.9:9100");
        config.cash_drawer_mode = QStringLiteral("direct_port");
        config.cash_drawer_uri = QStringLiteral("serial:///dev/ttyUSB3");
        // Saved before the page is opened, so the page meets roles whose devices are missing from
        // its lists and has to add an entry for each.
        QVERIFY(hardware.manager.saveConfig(config));
        f.hardware = &hardware.manager;
        QVERIFY(f.open());
        QVERIFY(f.openSection(SettingsPage::HardwareSection));
        QCOMPARE(f.formControl<QComboBox>("Counter Receipt Printer:")->currentText(),
                 QStringLiteral("(not detected) usb:///dev/usb/lp7"));
        QCOMPARE(f.formControl<QComboBox>("Kitchen / Order Printer:")->currentText(),
                 QStringLiteral("(not detected) tcp://127.9.9.9:9100"));
        QCOMPARE(f.formControl<QComboBox>("Direct Drawer Port / IP:")->currentText(),
                 QStringLiteral("(not detected) serial:///dev/ttyUSB3"));
        f.save();
        QVERIFY2(f.page->lastSaveSucceeded(), qPrintable(f.page->lastSaveMessage()));
        const PosHardwareConfig stored = hardware.manager.loadConfig();
        // The "(not detected)" mark belongs to the caption only. The stored value must be the bare
        // URI, or the device would no longer be matched once it is plugged in again.
        QCOMPARE(stored.receipt_printer_uri, config.receipt_printer_uri);
        QCOMPARE(stored.kitchen_printer_uri, config.kitchen_printer_uri);
        QCOMPARE(stored.cash_drawer_uri, config.cash_drawer_uri);
        // The operator's own choice still changes it.
        chooseData(f.formControl<QComboBox>("Counter Receipt Printer:"), QStringLiteral("auto"));
        f.save();
        QCOMPARE(hardware.manager.loadConfig().receipt_printer_uri, QStringLiteral("auto"));
    }

    // Both buttons act on what the form shows, so they must store it first. No Save is pressed in
    // this test, and the stored values are read right after each click.
    void theMoneyBoxAndTestReceiptSaveFirst()
    {
        LoopbackPrinter printer;
        QVERIFY(printer.isListening());
        Fixture f;
        QVERIFY(f.opened);
        QuietHardware hardware(f.vault());
        hardware.manager.addManualDevice(QStringLiteral("127.0.0.1:%1").arg(printer.port()),
                                         QStringLiteral("thermal_printer"), QStringLiteral("Counter Printer"));
        f.hardware = &hardware.manager;
        QVERIFY(f.open());
        f.page->showHardwareSection();

        chooseData(f.formControl<QComboBox>("POS Money Box Connection:"), QStringLiteral("disabled"));
        QTest::mouseClick(f.byText<QPushButton>("  Open Money Box"), Qt::LeftButton);
        QCOMPARE(hardware.manager.loadConfig().cash_drawer_mode, QStringLiteral("disabled"));
        // The mode is "disabled", so no drawer is opened. The click must still store the choice
        // and tell the user what came of it.
        QVERIFY(!f.page->lastHardwareStatus().isEmpty());

        chooseData(f.formControl<QComboBox>("Counter Receipt Printer:"), printer.uri());
        QTest::mouseClick(f.byText<QPushButton>("  Test Receipt"), Qt::LeftButton);
        QCOMPARE(hardware.manager.loadConfig().receipt_printer_uri, printer.uri());
        // The job reaches the printer over a socket, so the test waits for it before looking at
        // its contents.
        QVERIFY(printer.waitForJobs(1));
        QVERIFY(printer.jobs().first().contains("TEST-001"));
        QVERIFY(printer.jobs().first().contains("POS Thermal & QR Alignment Check"));
    }

    void hardwareActionsNeedTheRight_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addRow("add network device") << "  Add Network / Wi-Fi IP";
        QTest::addRow("open money box") << "  Open Money Box";
        QTest::addRow("auto-detect") << "  Auto-Detect Devices";
        QTest::addRow("test receipt") << "  Test Receipt";
    }
    // Checks the right twice: first that a view-only role gets disabled controls, and then that a
    // button still enabled on an out-of-date page does nothing when it is clicked.
    void hardwareActionsNeedTheRight()
    {
        QFETCH(QString, button);
        Fixture f;
        QVERIFY(f.opened);
        QuietHardware hardware(f.vault());
        f.hardware = &hardware.manager;
        f.becomeRole(QStringLiteral("viewer"), withLevels({{"settings.hardware", 1}}));
        QVERIFY(f.open());
        QVERIFY(f.openSection(SettingsPage::HardwareSection));
        QVERIFY(!f.byText<QPushButton>(button)->isEnabled());
        QVERIFY(!f.formControl<QComboBox>("Counter Receipt Printer:")->isEnabled());
        // A page whose right went away without the change reaching it yet.
        f.becomeRole(QStringLiteral("owner-like"), fullAccessPermissionMap());
        // The role now has full rights, and applyPermissions brings the open page up to date,
        // which enables the button for the second half.
        f.page->applyPermissions();
        QVERIFY(f.byText<QPushButton>(button)->isEnabled());
        {
            // The right is taken away again while the vault's signals are blocked, so the page
            // doesn't learn of it and the button stays enabled, as the check after this scope
            // confirms.
            const QSignalBlocker quiet(f.vault());
            f.becomeRole(QStringLiteral("viewer"), withLevels({{"settings.hardware", 1}}));
        }
        QVERIFY(f.byText<QPushButton>(button)->isEnabled());
        QSignalSpy scan(&hardware.manager, &HardwareManager::discoveryStarted);
        // An address is kept ready, so that if the prompt did come up, the device would be added
        // and the checks below would notice.
        f.answers.text = QStringLiteral("127.0.0.9");
        QTest::mouseClick(f.byText<QPushButton>(button), Qt::LeftButton);
        // Each button would leave its own trace: adding asks a question and stores a device,
        // auto-detect starts a scan, and the money box and test receipt save the hardware
        // settings. All of these are checked for each button.
        QVERIFY(f.answers.asked.isEmpty());
        QCOMPARE(scan.count(), 0);
        QVERIFY(hardware.manager.loadManualDevices().empty());
        QVERIFY(f.setting("pos_hardware_config").isEmpty());
    }

    // A save writes several settings from different sections. This makes one write fail at a time
    // and checks after each failure that none of them was kept.
    void aFailedHardwareWriteLeavesNothingHalfSaved()
    {
        FaultVfs &vfs = FaultVfs::install();
        Fixture f;
        QVERIFY(f.opened);
        QuietHardware hardware(f.vault());
        f.hardware = &hardware.manager;
        QVERIFY(f.open());
        const QString nameBefore = f.vault()->loadTenantProfile().name;
        // The name belongs to the business section and the drawer to the hardware section, so one
        // save has to carry both or neither.
        f.formField("Business Name:")->setText(QStringLiteral("Half Saved Ltd"));
        QVERIFY(f.openSection(SettingsPage::HardwareSection));
        chooseData(f.formControl<QComboBox>("POS Money Box Connection:"), QStringLiteral("disabled"));
        QSignalSpy changed(f.vault(), &VaultDatabase::dataChanged);
        for (int n = 1;; ++n) {
            // Round n makes the nth write of the save fail: the first in round 1, the second in
            // round 2, and so on. The form keeps its values, so every round tries the same save
            // again.
            vfs.arm(FaultVfs::Write, n, SQLITE_IOERR_WRITE);
            f.save();
            const bool fired = vfs.fired();
            vfs.disarm();
            // The loop ends once a save needs fewer than n writes, so that the fault isn't
            // reached, or succeeds in spite of it. Then both changes must be stored.
            if (!fired || f.page->lastSaveSucceeded()) {
                QCOMPARE(hardware.manager.loadConfig().cash_drawer_mode, QStringLiteral("disabled"));
                QCOMPARE(f.vault()->loadTenantProfile().name, QStringLiteral("Half Saved Ltd"));
                break;
            }
            QVERIFY(f.page->lastSaveMessage() != QStringLiteral("Settings saved"));
            QVERIFY(f.setting("pos_hardware_config").isEmpty());
            QVERIFY(f.setting("receipt_format").isEmpty());
            QCOMPARE(f.vault()->loadTenantProfile().name, nameBefore);
            // The spy lives through all rounds, so the count covers every failed save so far.
            // Nobody may be told of data that was not kept.
            QCOMPARE(changed.count(), 0);
            // Stops the test if the save still fails after a hundred rounds, which would otherwise
            // go on for ever.
            QVERIFY(n < 100);
        }
    }

    // --- Staff IDs ---

    void thePreviewFollowsTheForm_data()
    {
        // The last column is the exact number expected. It is empty for numeric payroll, where
        // only agreement with the vault is checked, and for manual it is the start of the message
        // shown. In the second row 25 padded to four digits gives 0025, and with the prefix in
        // capitals the ID is "STF/0025".
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<int>("padding");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("shows");
        QTest::addRow("six digits") << "prefix_seq" << "EMP" << "-" << 6 << 1 << "EMP-000001";
        QTest::addRow("lower case, slash, later start") << "prefix_seq" << "stf" << "/" << 4 << 25 << "STF/0025";
        QTest::addRow("no separator") << "prefix_seq" << "EMP" << "" << 4 << 1 << "EMP0001";
        QTest::addRow("numeric payroll") << "numeric_payroll" << "EMP" << "-" << 4 << 1 << "";
        QTest::addRow("manual") << "manual" << "EMP" << "-" << 4 << 1 << "Manual Mode Active";
    }
    // Fills in the form without saving, then asks the vault for the next number under the same
    // settings. The preview must show that number, so that it can't drift from what a new staff
    // member would get.
    void thePreviewFollowsTheForm()
    {
        QFETCH(QString, scheme);
        QFETCH(QString, prefix);
        QFETCH(QString, separator);
        QFETCH(int, padding);
        QFETCH(int, start);
        QFETCH(QString, shows);
        Fixture f;
        QVERIFY(f.opened);
        QVERIFY(f.open());
        f.page->showStaffIdsSection();
        chooseData(f.formControl<QComboBox>("Numbering Format:"), scheme);
        QLineEdit *prefixField = f.formField("ID Prefix:");
        prefixField->clear();
        QTest::keyClicks(prefixField, prefix);
        chooseData(f.formControl<QComboBox>("Separator:"), separator);
        f.formControl<QSpinBox>("Sequence Zero-Padding:")->setValue(padding);
        f.formControl<QSpinBox>("Starting Number:")->setValue(start);
        auto *preview = f.page->findChild<QLabel *>(QStringLiteral("EmpNumberPreview"));
        if (scheme == QLatin1String("manual")) {
            QVERIFY(preview->text().startsWith(shows));
        } else {
            // Holds the values as they were typed, with the prefix still in lower case.
            // nextEmployeeNumber turns it into capitals itself, as the "stf" row shows.
            EmployeeNumberConfig expected;
            expected.scheme = scheme;
            expected.prefix = prefix;
            expected.separator = separator;
            expected.padding_digits = padding;
            expected.start_number = start;
            // The preview numbers from the starting number, so the next sequence is set to the
            // same value.
            expected.next_sequence = start;
            // The configuration is passed in because nothing has been saved. The vault then
            // numbers by these values and not by the stored ones.
            const QString id = f.vault()->nextEmployeeNumber(QStringLiteral("Sales & Point of Sale"),
                                                             QStringLiteral("Cashier"), QDate::currentDate(),
                                                             &expected);
            if (!shows.isEmpty()) QCOMPARE(id, shows);
            QCOMPARE(preview->text(),
                     QStringLiteral("Live Preview (Next Staff ID):   %1     •     Sales Dept / Cashier Example").arg(id));
        }
        // The template can be edited only for the custom pattern, which none of these rows choose.
        QCOMPARE(f.formField("Custom Pattern Template:")->isEnabled(), false);
        QVERIFY(f.setting("emp_num_config").isEmpty()); // the preview writes nothing
    }

    void numberingIsStoredUpperCasedOrDefaulted_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("stored");
        QTest::addRow("lower case") << " stf " << "STF";
        QTest::addRow("empty") << "" << "EMP";
    }
    // The prefix is trimmed and put in capitals, so " stf " is stored as "STF". One left empty is
    // stored as "EMP", so the IDs aren't left without a prefix.
    void numberingIsStoredUpperCasedOrDefaulted()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, stored);
        Fixture f;
        QVERIFY(f.opened);
        QVERIFY(f.open());
        QVERIFY(f.openSection(SettingsPage::StaffIdsSection));
        QLineEdit *prefixField = f.formField("ID Prefix:");
        prefixField->clear();
        QTest::keyClicks(prefixField, prefix);
        f.formControl<QSpinBox>("Starting Number:")->setValue(50);
        // This switch starts out on, so one click turns it off and the stored value must be false.
        QTest::mouseClick(f.byText<ModernToggle>(
                              "Allow typing/editing Staff ID manually even when automatic numbering is enabled"),
                          Qt::LeftButton);
        f.save();
        QVERIFY2(f.page->lastSaveSucceeded(), qPrintable(f.page->lastSaveMessage()));
        const EmployeeNumberConfig config = loadEmployeeNumberConfig(f.vault());
        QCOMPARE(config.prefix, stored);
        QCOMPARE(config.start_number, 50);
        QCOMPARE(config.allow_manual_override, false);
    }

    // One bad section must stop the whole save. The pattern "{PREFIX}-{DEPT}" has no place for a
    // running number, so two people in one department would get the same ID.
    void aPatternWithoutASequenceIsRefusedWhole()
    {
        Fixture f;
        QVERIFY(f.opened);
        QVERIFY(f.open());
        QVERIFY(f.openSection(SettingsPage::StaffIdsSection));
        chooseData(f.formControl<QComboBox>("Numbering Format:"), QStringLiteral("custom_pattern"));
        QLineEdit *pattern = f.formField("Custom Pattern Template:");
        QVERIFY(pattern->isEnabled());
        pattern->clear();
        QTest::keyClicks(pattern, QStringLiteral("{PREFIX}-{DEPT}"));
        const QString nameBefore = f.vault()->loadTenantProfile().name;
        // A valid change in another section is added, to show that it is held back together with
        // the pattern.
        f.formField("Business Name:")->setText(QStringLiteral("Should Not Stick"));
        QSignalSpy changed(f.vault(), &VaultDatabase::dataChanged);
        f.save();
        QVERIFY(!f.page->lastSaveSucceeded());
        // The message has to name the section at fault, since the user may be looking at another
        // one when saving.
        QVERIFY2(f.page->lastSaveMessage().contains(QStringLiteral("Staff IDs")), qPrintable(f.page->lastSaveMessage()));
        QVERIFY(f.setting("emp_num_config").isEmpty());
        QCOMPARE(f.vault()->loadTenantProfile().name, nameBefore);
        QCOMPARE(changed.count(), 0);
    }

    // A section behind the one shown is built and laid into its scroll area
    // when first chosen: saved before that it keeps what was stored, and once
    // shown it shows that and fills its area.
    void aSectionChosenLaterShowsWhatWasStored()
    {
        Fixture f;
        QVERIFY(f.opened);
        EmployeeNumberConfig config;
        config.prefix = QStringLiteral("STF");
        config.start_number = 70;
        // Stored before the page opens, with values that differ from the defaults, so a save that
        // wrote the defaults for the section not yet built would be noticed.
        QVERIFY(saveEmployeeNumberConfig(f.vault(), config));
        QVERIFY(f.open());
        QVERIFY(!f.formField("ID Prefix:")); // not built before it is chosen

        f.save();
        QVERIFY2(f.page->lastSaveSucceeded(), qPrintable(f.page->lastSaveMessage()));
        QCOMPARE(loadEmployeeNumberConfig(f.vault()).prefix, QStringLiteral("STF"));
        QCOMPARE(loadEmployeeNumberConfig(f.vault()).start_number, 70);

        QVERIFY(f.openSection(SettingsPage::StaffIdsSection));
        QLineEdit *prefixField = f.formField("ID Prefix:");
        QVERIFY(prefixField);
        QVERIFY(prefixField->isVisible());
        QCOMPARE(prefixField->text(), QStringLiteral("STF"));
        QCOMPARE(f.formControl<QSpinBox>("Starting Number:")->value(), 70);
        QScrollArea *area = nullptr;
        // Climbs from the field through its parents and stops at the first scroll area, which is
        // the one the section was laid into.
        for (QWidget *w = prefixField; w && !area; w = w->parentWidget()) area = qobject_cast<QScrollArea *>(w);
        QVERIFY(area);
        QVERIFY(area->widget() && area->widget()->isAncestorOf(prefixField));
        QCoreApplication::processEvents(); // the turn that paints the section first
        // Equal widths mean the section fills its area. A section put in without a layout pass
        // would still have its old size.
        QCOMPARE(area->widget()->width(), area->viewport()->width());
        // A widget can count as visible while it is clipped away entirely. A visible region that
        // isn't empty shows that part of the field can really be seen.
        QVERIFY(!prefixField->visibleRegion().isEmpty());
    }

    // Every section but the first is built when it is first chosen. A save
    // before then stores what is on screen and leaves every value of the
    // sections never opened as it was stored; chosen afterwards, they show it.
    void anUnopenedSectionKeepsWhatIsStored_data()
    {
        // The value is the section opened before the save, with -1 for none. The one opened is
        // built from the stored values and has to write the same ones back, while the others are
        // not built at all.
        QTest::addColumn<int>("opened");
        QTest::addRow("none opened") << -1;
        QTest::addRow("hardware opened") << int(SettingsPage::HardwareSection);
        QTest::addRow("tax opened") << int(SettingsPage::TaxSection);
        QTest::addRow("staff ids opened") << int(SettingsPage::StaffIdsSection);
        QTest::addRow("security opened") << int(SettingsPage::SecuritySection);
    }
    void anUnopenedSectionKeepsWhatIsStored()
    {
        QFETCH(int, opened);
        Fixture f;
        QVERIFY(f.opened);
        SectionManagers managers(f);
        HardwareManager &hardware = managers.hardware.manager;
        FiscalDeviceManager &fiscal = managers.fiscal;
        // Stored values none of which an untouched form would hold.
        PosHardwareConfig devices = hardware.loadConfig();
        devices.cash_drawer_mode = QStringLiteral("disabled");
        devices.scanner_mode = QStringLiteral("disabled");
        // The cutter setting is turned round rather than set, so it differs from the default
        // whichever way that is.
        devices.auto_cut_receipt = !devices.auto_cut_receipt;
        QVERIFY(hardware.saveConfig(devices));
        FiscalDeviceConfig tax = fiscal.loadConfig();
        tax.enabled = true;
        tax.taxpayer_pin = QStringLiteral("P051111111Z");
        tax.environment = QStringLiteral("production");
        tax.trigger_mode = QStringLiteral("auto_eligible");
        QVERIFY(fiscal.saveConfig(tax));
        EmployeeNumberConfig numbering;
        numbering.prefix = QStringLiteral("STF");
        numbering.start_number = 70;
        QVERIFY(saveEmployeeNumberConfig(f.vault(), numbering));
        QVERIFY(f.vault()->writeSecureValue(QStringLiteral("lock_enabled"), QStringLiteral("true")));
        QVERIFY(f.vault()->writeSecureValue(QStringLiteral("lock_minutes"), QStringLiteral("42")));

        QVERIFY(f.open());
        if (opened >= 0) QVERIFY(f.openSection(opened));
        // Goes back to the first section, so that in every row the change is typed there and the
        // save runs with that section showing.
        QVERIFY(f.openSection(SettingsPage::BusinessSection));
        typeInto(f.formField("Business Name:"), QStringLiteral("Kept Apart Ltd"));
        f.save();
        QVERIFY2(f.page->lastSaveSucceeded(), qPrintable(f.page->lastSaveMessage()));
        QCOMPARE(f.vault()->loadTenantProfile().name, QStringLiteral("Kept Apart Ltd"));

        // All values are loaded again through the managers and the vault. The page is not asked,
        // because it might show the right value and still have stored another.
        const PosHardwareConfig devicesAfter = hardware.loadConfig();
        QCOMPARE(devicesAfter.cash_drawer_mode, QStringLiteral("disabled"));
        QCOMPARE(devicesAfter.scanner_mode, QStringLiteral("disabled"));
        QCOMPARE(devicesAfter.auto_cut_receipt, devices.auto_cut_receipt);
        const FiscalDeviceConfig taxAfter = fiscal.loadConfig();
        QVERIFY(taxAfter.enabled);
        QCOMPARE(taxAfter.taxpayer_pin, QStringLiteral("P051111111Z"));
        QCOMPARE(taxAfter.environment, QStringLiteral("production"));
        QCOMPARE(taxAfter.trigger_mode, QStringLiteral("auto_eligible"));
        QCOMPARE(loadEmployeeNumberConfig(f.vault()).prefix, QStringLiteral("STF"));
        QCOMPARE(loadEmployeeNumberConfig(f.vault()).start_number, 70);
        QCOMPARE(f.setting("lock_enabled"), QStringLiteral("true"));
        QCOMPARE(f.setting("lock_minutes"), QStringLiteral("42"));

        // Now each section is opened, most of them for the first time and after the save. Their
        // forms must show the stored values and not the defaults of a new form.
        QVERIFY(f.openSection(SettingsPage::HardwareSection));
        QCOMPARE(f.formControl<QComboBox>("POS Money Box Connection:")->currentData().toString(),
                 QStringLiteral("disabled"));
        QCOMPARE(f.formControl<QComboBox>("QR & Barcode Scanner:")->currentData().toString(),
                 QStringLiteral("disabled"));
        QVERIFY(f.openSection(SettingsPage::TaxSection));
        QCOMPARE(f.formField("Seller KRA / Tax PIN:")->text(), QStringLiteral("P051111111Z"));
        QVERIFY(f.byText<ModernToggle>("Enable Fiscal / KRA ETR Tax Signing")->isChecked());
        QVERIFY(f.openSection(SettingsPage::StaffIdsSection));
        QCOMPARE(f.formField("ID Prefix:")->text(), QStringLiteral("STF"));
        QCOMPARE(f.formControl<QSpinBox>("Starting Number:")->value(), 70);
        QVERIFY(f.openSection(SettingsPage::SecuritySection));
        QCOMPARE(f.formControl<QSpinBox>("Lock After:")->value(), 42);
        QVERIFY(f.byText<ModernToggle>("Lock screen automatically when idle")->isChecked());
    }

    // Rights that change before a section is built hold when it is: the
    // section then shows exactly what it shows on a page opened with those
    // rights, previews included.
    void aSectionBuiltLaterFollowsTheRightsOfThen_data()
    {
        // Each row names a section, the right that governs it, and one control that must be shut
        // when that right is view only. A probe beginning with "module:" is an object name, and
        // the others are form labels.
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("probe"); // a control the right shuts
        QTest::addRow("modules") << int(SettingsPage::ModulesSection) << "modules.manage" << "module:retail_shop";
        QTest::addRow("hardware") << int(SettingsPage::HardwareSection) << "settings.hardware"
                                  << "Counter Receipt Printer:";
        QTest::addRow("payments") << int(SettingsPage::PaymentsSection) << "settings.integrations"
                                  << "Paystack Public Key:";
        QTest::addRow("tax") << int(SettingsPage::TaxSection) << "settings.fiscal" << "Seller KRA / Tax PIN:";
        QTest::addRow("staff ids") << int(SettingsPage::StaffIdsSection) << "settings.numbering" << "ID Prefix:";
        QTest::addRow("security") << int(SettingsPage::SecuritySection) << "settings.security" << "Lock After:";
    }
    // Compares two pages. One is opened with the lower rights, and the other is opened by the
    // owner, who loses the right before the section is first chosen. Both must end up with the
    // same controls, texts and states.
    void aSectionBuiltLaterFollowsTheRightsOfThen()
    {
        QFETCH(int, section);
        QFETCH(QString, key);
        QFETCH(QString, probe);
        PermissionMap viewOnly = fullAccessPermissionMap();
        setPermissionLevel(viewOnly, key, 1, false);

        Fixture atOnce;
        QVERIFY(atOnce.opened);
        // Each fixture gets its own managers over its own vault, so the two pages share no
        // settings and neither can affect the other.
        SectionManagers atOnceManagers(atOnce);
        atOnce.becomeRole(QStringLiteral("viewer"), viewOnly);
        QVERIFY(atOnce.open());
        QVERIFY(atOnce.openSection(section));

        Fixture later;
        QVERIFY(later.opened);
        SectionManagers laterManagers(later);
        QVERIFY(later.open()); // as the owner
        later.becomeRole(QStringLiteral("viewer"), viewOnly);
        // Tells the open page that the rights have changed. The section isn't built yet, so it has
        // no controls to shut now and must apply the new rights when it is.
        emit later.vault()->permissionsChanged();
        QVERIFY(later.openSection(section));

        QWidget *shut = probe.startsWith(QLatin1String("module:"))
                            ? later.page->findChild<QWidget *>(probe)
                            : later.fieldOf(probe);
        QVERIFY(shut);
        const auto *edit = qobject_cast<QLineEdit *>(shut);
        // Text fields are shut by making them read-only, and other controls by disabling them, so
        // the check depends on the kind of widget. It also makes sure the comparison below isn't
        // between two pages that are both wrongly open.
        QVERIFY(edit ? edit->isReadOnly() : !shut->isEnabled());
        // Tries again for a while before failing, since parts such as the previews may settle only
        // after some turns of the event loop.
        QTRY_COMPARE(sectionState(later.page.get(), section), sectionState(atOnce.page.get(), section));
        // Locals are destroyed in reverse order, so each set of managers would go before the
        // fixture made ahead of it. Dropping the pages first ends their use of the managers while
        // these still exist.
        later.page.reset();
        atOnce.page.reset();
    }

    // Two rules meet here: the custom pattern opens the template field, and view-only rights shut
    // the section. The rights must win, or the template could be edited by someone who may only
    // look.
    void numberingViewOnlyKeepsThePatternShut()
    {
        Fixture f;
        QVERIFY(f.opened);
        EmployeeNumberConfig config;
        config.scheme = QStringLiteral("custom_pattern");
        QVERIFY(saveEmployeeNumberConfig(f.vault(), config));
        f.becomeRole(QStringLiteral("viewer"), withLevels({{"settings.numbering", 1}}));
        QVERIFY(f.open());
        QVERIFY(f.openSection(SettingsPage::StaffIdsSection));
        QCOMPARE(f.formControl<QComboBox>("Numbering Format:")->currentData().toString(),
                 QStringLiteral("custom_pattern"));
        QVERIFY(!f.formField("Custom Pattern Template:")->isEnabled());
        QVERIFY(f.formField("ID Prefix:")->isReadOnly());
        QVERIFY(!f.formControl<QSpinBox>("Starting Number:")->isEnabled());
    }

    // --- Shop reset ---

    void theDangerZoneIsTheOwnersOnly_data()
    {
        // The role is compared without regard to case or surrounding spaces, so "  OwNeR " counts
        // as the owner. An admin does not, even though the role ranks high.
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("shown");
        QTest::addRow("owner") << "owner" << true;
        QTest::addRow("owner in mixed case with spaces") << "  OwNeR " << true;
        QTest::addRow("admin") << "admin" << false;
        QTest::addRow("manager") << "manager" << false;
    }
    void theDangerZoneIsTheOwnersOnly()
    {
        QFETCH(QString, role);
        QFETCH(bool, shown);
        Fixture f;
        QVERIFY(f.opened);
        // The role is written into the stored profile as it stands, spaces and capitals included,
        // so the page has to cope with the raw text.
        UserProfile user = f.vault()->loadUserProfile();
        user.role = role;
        f.vault()->saveUserProfile(user);
        QVERIFY(f.open());
        f.page->showSecuritySection();
        QTest::qWait(50);
        QPushButton *reset = f.byText<QPushButton>("  Reset Shop Data (Start Afresh)...");
        // The button must exist for each role. Only its visibility tells them apart, so a missing
        // button would not pass for a hidden one.
        QVERIFY(reset);
        QCOMPARE(reset->isVisible(), shown);
        // The window's menu reaches the same dialog; it opens for the owner only.
        f.answers.drive = [](QDialog *) -> int { return QDialog::Rejected; };
        // The dialog is asked for directly, without the button, so that a hidden button isn't the
        // only thing in the way. For other roles it must not open, so its title is missing from
        // the list. For the owner it is turned down at once and nothing is reset.
        f.page->openResetShopDialog();
        QCOMPARE(f.answers.asked.contains(QStringLiteral("Reset Shop Data (Start Afresh)")), shown);
    }

    void theResetButtonWaitsForPasswordAndReset_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<bool>("enabled");
        QTest::addRow("both") << "secret" << "RESET" << true;
        QTest::addRow("lower case between spaces") << "secret" << "  reset " << true;
        QTest::addRow("no password") << "" << "RESET" << false;
        QTest::addRow("wrong word") << "secret" << "RESTE" << false;
    }
    void theResetButtonWaitsForPasswordAndReset()
    {
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(bool, enabled);
        Fixture f;
        QVERIFY(f.opened);
        QVERIFY(f.open());
        // All three flags start at values that can't pass by accident. If the dialog did not open
        // or the button had another caption, found would stay false and the test would fail.
        bool found = false;
        bool buttonEnabled = false;
        bool masked = false;
        // The driver returns a dialog result, and QVERIFY returns without a value, so it can't be
        // used in here. What is seen goes into the flags, which are checked once the dialog is
        // done.
        f.answers.drive = [&](QDialog *dialog) -> int {
            dialog->show();
            // The fields are told apart by their order in the dialog: the password comes first and
            // the confirming word second. A new line edit placed ahead of them would upset this.
            const QList<QLineEdit *> fields = dialog->findChildren<QLineEdit *>();
            QTest::keyClicks(fields.at(0), password);
            QTest::keyClicks(fields.at(1), confirm);
            masked = fields.at(0)->echoMode() == QLineEdit::Password;
            for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
                if (b->text() != QLatin1String("  Reset Shop Data Now")) continue;
                found = true;
                buttonEnabled = b->isEnabled();
            }
            // The dialog is left without pressing the button, so even the rows where it is enabled
            // reset nothing.
            return QDialog::Rejected;
        };
        f.page->openResetShopDialog();
        QVERIFY(found);
        QCOMPARE(buttonEnabled, enabled);
        QVERIFY(masked);
    }

    void resetAgainstTheStandin_data()
    {
        // An empty password means the owner's real one, which is known only after signing up. The
        // third column makes the first local write fail after the button is pressed, and the last
        // tells whether the reset must go through in the end.
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("failLocalOnce");
        QTest::addColumn<bool>("completed");
        QTest::addRow("wrong password: nothing wiped") << "transactions_only" << "wrong-one" << false << false;
        QTest::addRow("transactions only") << "transactions_only" << "" << false << true;
        QTest::addRow("full") << "full" << "" << false << true;
        QTest::addRow("local wipe fails, then retried") << "transactions_only" << "" << true << true;
    }
    void resetAgainstTheStandin()
    {
        QFETCH(QString, scope);
        QFETCH(QString, password);
        QFETCH(bool, failLocalOnce);
        QFETCH(bool, completed);
        StandinProcess standin;
        QVERIFY2(standin.start(), qPrintable(standin.lastError));
        const test::StandinOwner owner = test::signUpStandinOwner(standin, QStringLiteral("reset@shop.example"));
        QVERIFY(!owner.token.isEmpty());
        Fixture f;
        QVERIFY(f.opened);
        standin.seedVault(f.vault());
        test::signInToStandinBusiness(f.vault(), owner, owner.token);
        ApiClient api(f.vault());
        f.api = &api;
        const QString tenant = f.vault()->currentTenantId();
        // One receipt and one customer are enough to tell the scopes apart: "transactions_only"
        // must remove the receipt and keep the customer, while "full" must remove both.
        FinancialDocument sale;
        sale.id = QStringLiteral("doc-1");
        sale.tenant_id = tenant;
        sale.doc_type = QStringLiteral("receipt");
        sale.doc_number = QStringLiteral("RCT-0001");
        QVERIFY(f.vault()->saveDocument(sale, false));
        Customer customer;
        customer.id = QStringLiteral("cust-1");
        customer.tenant_id = tenant;
        customer.name = QStringLiteral("Wanjiku");
        QVERIFY(f.vault()->saveCustomer(customer, false));
        QVERIFY(f.open());

        FaultVfs &vfs = FaultVfs::install();
        QSignalSpy done(f.page.get(), &SettingsPage::shopResetCompleted);
        QString errorShown;
        bool closableWhileWaiting = true;
        bool retryOffered = false;
        f.answers.drive = [&](QDialog *dialog) -> int {
            dialog->show();
            // The second choice is the full reset. The other rows don't touch the choices, so they
            // rely on the transactions-only scope being chosen from the start.
            if (scope == QLatin1String("full")) QTest::mouseClick(dialog->findChildren<QRadioButton *>().at(1), Qt::LeftButton);
            const QList<QLineEdit *> fields = dialog->findChildren<QLineEdit *>();
            QTest::keyClicks(fields.at(0), password.isEmpty() ? owner.password : password);
            // Typed in lower case on purpose. The button must accept it, and the request checked
            // at the end must carry it in capitals.
            QTest::keyClicks(fields.at(1), QStringLiteral("reset"));
            QPushButton *go = nullptr;
            for (QPushButton *b : dialog->findChildren<QPushButton *>())
                if (b->objectName() == QLatin1String("DangerBtn")) go = b;
            // Armed as late as possible, so the fault meets the writes that follow the click and
            // not those that set up the shop.
            if (failLocalOnce) vfs.arm(FaultVfs::Write, 1, SQLITE_IOERR_WRITE);
            QTest::mouseClick(go, Qt::LeftButton);
            // While the cloud is asked, Escape and Cancel do nothing.
            QTest::keyClick(dialog, Qt::Key_Escape);
            // Read right after Escape, before the answer is waited for, so it shows whether the
            // key closed the dialog in the middle of a request.
            closableWhileWaiting = !dialog->isVisible();
            auto *error = dialog->findChild<QLabel *>(QStringLiteral("DangerBanner"));
            (void)QTest::qWaitFor([&] { return !dialog->isVisible() || error->isVisible(); }, 10000);
            // The wait ends when the dialog closes or shows an error, at the latest after ten
            // seconds. By then the fault has done its work, and it must be gone before the retry,
            // which has to write.
            vfs.disarm();
            if (error->isVisible()) errorShown = error->text();
            if (failLocalOnce && dialog->isVisible()) {
                // After a failed local wipe the button must be enabled again, so the owner can
                // finish the reset without starting over.
                retryOffered = go->isEnabled();
                QTest::mouseClick(go, Qt::LeftButton); // clears this computer alone
            }
            // Still open here means the reset did not finish, as with a wrong password. The driver
            // then closes the dialog itself so that the test can go on.
            if (dialog->isVisible()) {
                dialog->reject();
                return QDialog::Rejected;
            }
            return dialog->result();
        };
        f.page->openResetShopDialog();
        QVERIFY(!closableWhileWaiting);
        QCOMPARE(retryOffered, failLocalOnce);
        // The signal comes once for a finished reset. In the retry row this means the failed first
        // try did not announce it.
        QCOMPARE(done.count(), completed ? 1 : 0);
        const bool documentsLeft = !f.vault()->listDocuments(tenant, QStringLiteral("receipt")).empty();
        const bool customersLeft = !f.vault()->listCustomers(tenant).empty();
        // With a wrong password both records stay. With transactions only the receipt goes and the
        // customer stays, and with the full scope both go.
        QCOMPARE(documentsLeft, !completed);
        QCOMPARE(customersLeft, !(completed && scope == QLatin1String("full")));
        if (!password.isEmpty())
            QVERIFY2(errorShown.contains(QStringLiteral("password")), qPrintable(errorShown));
        if (failLocalOnce)
            QVERIFY2(errorShown.contains(QStringLiteral("cloud copy was reset")), qPrintable(errorShown));
        // What the cloud was sent: the scope and the confirmation in capitals.
        bool sent = false;
        for (const QJsonValue &request : standin.requests()) {
            const QJsonObject r = request.toObject();
            if (!r.value(QStringLiteral("path")).toString().endsWith(QLatin1String("/tenant/reset"))) continue;
            const QJsonObject body =
                QJsonDocument::fromJson(r.value(QStringLiteral("body")).toString().toUtf8()).object();
            sent = body.value(QStringLiteral("confirmation")).toString() == QLatin1String("RESET") &&
                   body.value(QStringLiteral("scope")).toString() == scope;
        }
        QVERIFY(sent);
    }

    void aHangingResetKeepsTheDialogOpen()
    {
        StandinProcess standin;
        QVERIFY2(standin.start(), qPrintable(standin.lastError));
        const test::StandinOwner owner = test::signUpStandinOwner(standin, QStringLiteral("hang@shop.example"));
        Fixture f;
        QVERIFY(f.opened);
        standin.seedVault(f.vault());
        test::signInToStandinBusiness(f.vault(), owner, owner.token);
        ApiClient api(f.vault());
        f.api = &api;
        QVERIFY(f.open());
        // Added after signing up and opening the page, and only for the reset path, so nothing
        // else is slowed down.
        QVERIFY(standin.addFault(QStringLiteral("/solvanta/api/tenant/reset"), QStringLiteral("delay"), 1500));
        QSignalSpy done(f.page.get(), &SettingsPage::shopResetCompleted);
        bool stayed = false;
        bool repainting = false;
        bool waitingShown = false;
        f.answers.drive = [&](QDialog *dialog) -> int {
            dialog->show();
            const QList<QLineEdit *> fields = dialog->findChildren<QLineEdit *>();
            QTest::keyClicks(fields.at(0), owner.password);
            QTest::keyClicks(fields.at(1), QStringLiteral("RESET"));
            QPushButton *go = nullptr;
            QPushButton *cancel = nullptr;
            for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
                if (b->objectName() == QLatin1String("DangerBtn")) go = b;
                if (b->text() == QLatin1String("Cancel")) cancel = b;
            }
            QTest::mouseClick(go, Qt::LeftButton);
            // Read straight after the click, so the waiting caption and the disabled Cancel must
            // be set before the answer is back.
            waitingShown = go->text() == QLatin1String("  Resetting Shop Data...") && !cancel->isEnabled();
            // Tries two ways out apart from the buttons: closing the window, and reject(), which
            // Escape also leads to. Both must be ignored while the request is running.
            dialog->close();
            dialog->reject();
            // The screen keeps answering while the cloud thinks.
            bool fired = false;
            // A timer of zero fires only when the event loop gets a turn. If the request blocked
            // the thread, it would still be waiting and the window could not repaint.
            QTimer::singleShot(0, [&fired] { fired = true; });
            QTest::qWait(50);
            repainting = fired;
            // Taken after the event loop has run for a while, so a close that was only put off
            // would be noticed too.
            stayed = dialog->isVisible();
            (void)QTest::qWaitFor([&] { return !dialog->isVisible(); }, 10000);
            return dialog->result();
        };
        f.page->openResetShopDialog();
        QVERIFY(waitingShown);
        QVERIFY(stayed);
        QVERIFY(repainting);
        // Closing was tried twice during the wait, yet the reset must run to its end and be
        // announced once.
        QCOMPARE(done.count(), 1);
    }

    // --- Screens ---

    void screenshots_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<QString>("name");
        // The numbers are section indexes, passed to showSection as they are. Each section gets a
        // light, a dark and a right-to-left row, so four sections make twelve pictures. Right to
        // left is taken in the light theme only.
        const QList<std::pair<int, QString>> sections = {
            {1, QStringLiteral("modules")}, {2, QStringLiteral("hardware")}, {5, QStringLiteral("staff-ids")},
            {6, QStringLiteral("security-owner")}};
        for (const auto &[section, name] : sections) {
            for (bool dark : {false, true})
                QTest::addRow("%s %s", qPrintable(name), dark ? "dark" : "light") << section << dark << false << name;
            QTest::addRow("%s rtl", qPrintable(name)) << section << false << true << name;
        }
    }
    void screenshots()
    {
        QFETCH(int, section);
        QFETCH(bool, dark);
        QFETCH(bool, rtl);
        QFETCH(QString, name);
        // The theme is set before the page is made, so its widgets are built under the one they
        // are pictured in. init() puts the light theme back before the next row.
        applyTheme(qApp, dark);
        Fixture f;
        QVERIFY(f.opened);
        QuietHardware hardware(f.vault());
        hardware.manager.addManualDevice(QStringLiteral("127.0.0.200"), QStringLiteral("thermal_printer"), QString());
        f.hardware = &hardware.manager;
        PosHardwareConfig config;
        // Gives the hardware picture a printer that is not detected, next to the one added by
        // hand, so both kinds of entry can be seen.
        config.kitchen_printer_uri = QStringLiteral("tcp://127.9.9.9:9100");
        QVERIFY(hardware.manager.saveConfig(config));
        QVERIFY(f.open());
        if (rtl) f.page->setLayoutDirection(Qt::RightToLeft);
        // Brings the page's own dark mode switch in line with the theme already applied, so the
        // picture doesn't show it in the wrong position.
        f.page->setDarkModeToggleSilently(dark);
        f.page->showSection(section);
        QTest::qWait(400);
        QDir().mkpath(solvanta::test::shotFolder());
        // The suffix completes the file name, as in "modules-dark.png" or "modules-rtl.png", so no
        // row overwrites the picture of another.
        const QString suffix = rtl ? QStringLiteral("rtl") : (dark ? QStringLiteral("dark") : QStringLiteral("light"));
        QVERIFY(f.page->grab().toImage().save(solvanta::test::shotFolder() + QStringLiteral("/%1-%2.png").arg(name, suffix)));
    }

    void resetDialogScreenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addRow("light") << false;
        QTest::addRow("dark") << true;
    }
    void resetDialogScreenshots()
    {
        QFETCH(bool, dark);
        applyTheme(qApp, dark);
        Fixture f;
        QVERIFY(f.opened);
        QVERIFY(f.open());
        // The picture is taken inside the driver, because the dialog is open only while it runs.
        // Both fields are filled in first, so the reset button is shown enabled.
        f.answers.drive = [&](QDialog *dialog) -> int {
            dialog->show();
            QTest::qWait(100);
            QTest::keyClicks(dialog->findChildren<QLineEdit *>().at(0), QStringLiteral("secret"));
            QTest::keyClicks(dialog->findChildren<QLineEdit *>().at(1), QStringLiteral("RESET"));
            QDir().mkpath(solvanta::test::shotFolder());
            dialog->grab().toImage().save(
                solvanta::test::shotFolder() + QStringLiteral("/reset-dialog-%1.png").arg(dark ? "dark" : "light"));
            return QDialog::Rejected;
        };
        f.page->openResetShopDialog();
        // The driver can't use the test macros, so whether the picture was written is checked here
        // by looking for the file.
        QVERIFY(QFile::exists(solvanta::test::shotFolder() + QStringLiteral("/reset-dialog-%1.png").arg(dark ? "dark" : "light")));
    }
};

// Supplies main() with the application object that widgets need, and runs the tests. The moc file
// after it has to be included because the Q_OBJECT class is declared in a source file and not in a
// header.
QTEST_MAIN(TestSettingsSections)
#include "tst_settingssections.moc"
