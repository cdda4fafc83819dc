// The main window as a person meets it: which pages, menus and buttons each
// built-in role gets, navigation and its refusals, the module view, the
// launch arguments, status indicators, the shift button and sign-out.
#include "ApiCalls.h"
#include "FreshVault.h"
#include "SessionWindowKit.h"
#include "ShellTestKit.h"
#include "StandinProcess.h"

#include "data/VaultDatabase.h"
#include "platform/access/RoleTemplates.h"
#include "platform/business/BusinessTypes.h"
#include "records/StaffActivity.h"
#include "services/hardware/HardwareManager.h"
#include "services/updates/UpdateCheck.h"
#include "shell/LockOverlay.h"
#include "shell/SingleInstance.h"
#include "shell/mainwindow/MainWindow.h"
#include "shell/mainwindow/ShellServices.h"
#include "uikit/Navigation.h"
#include "uikit/Theme.h"
#include "vault/BusinessScope.h"
#include "vault/FieldCrypto.h"

#include <QAction>
#include <QHostAddress>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocalServer>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Keys come in the order of kAllPages, and the tests compare whole lists, so that order matters. A
// page without a sidebar item is skipped. isVisibleTo() asks whether the item would show if the
// window did, so this also works for a window that was never shown.
QStringList visibleNav(MainWindow &w)
{
    QStringList keys;
    for (const auto &row : kAllPages) {
        const QString key = QLatin1String(row[0]);
        if (SidebarNavItem *item = w.navItem(key); item && item->isVisibleTo(&w)) keys << key;
    }
    return keys;
}

// A menu text as the menu shows it: "&&" is an "&", a single "&" marks a mnemonic.
QString shownText(QString text)
{
    // The doubled ampersand is parked as a control character while the single ones are removed,
    // and then put back as one. "&Sales && POS" becomes "Sales & POS"; removing first would lose
    // both kinds.
    text.replace(QLatin1String("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&'));
    return text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
}

// Every action of the menu bar as "Menu/Entry", disabled ones marked "(off)".
QStringList menuEntries(MainWindow &w)
{
    // Walks the menus depth first and lists only entries that do something; separators and the
    // submenus themselves are left out. Because a disabled entry carries " (off)", it does not
    // equal its plain name, so a test that looks for "File/Sign Out" finds it only while it is
    // enabled.
    QStringList entries;
    // A std::function, because a lambda needs a name of a known type to call itself for submenus.
    std::function<void(QMenu *, const QString &)> walk = [&](QMenu *menu, const QString &path) {
        for (QAction *a : menu->actions()) {
            if (a->isSeparator()) continue;
            if (a->menu()) {
                walk(a->menu(), path + a->text() + QLatin1Char('/'));
                continue;
            }
            entries << path + shownText(a->text()) + (a->isEnabled() ? QString() : QStringLiteral(" (off)"));
        }
    };
    for (QAction *top : w.menuBar()->actions()) {
        if (!top->menu()) continue;
        // "&Sales && POS" reads "Sales & POS".
        QString title = top->text();
        title.replace(QLatin1String("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&'));
        title.replace(QStringLiteral("\x01"), QStringLiteral("&"));
        walk(top->menu(), title + QLatin1Char('/'));
    }
    return entries;
}

// Finds an action by its shown text alone, without the menu it is in, and returns the first match
// or null. "Point of Sale" stands in two menus, so use this only for texts where the first match
// will do. Disabled actions are found as well.
QAction *menuAction(MainWindow &w, const QString &entry)
{
    std::function<QAction *(QMenu *)> walk = [&](QMenu *menu) -> QAction * {
        for (QAction *a : menu->actions()) {
            if (a->menu()) {
                if (QAction *found = walk(a->menu())) return found;
            } else if (shownText(a->text()) == entry) {
                return a;
            }
        }
        return nullptr;
    };
    for (QAction *top : w.menuBar()->actions()) {
        if (top->menu())
            if (QAction *found = walk(top->menu())) return found;
    }
    return nullptr;
}

// Buttons are told apart by their "sd_role" property and not by their caption, so a test survives
// a change of wording. A button without the property reads as an empty string and does not match.
// Returns null when there is none.
QPushButton *roleButton(MainWindow &w, const char *role)
{
    for (QPushButton *b : w.findChildren<QPushButton *>())
        if (b->property("sd_role").toString() == QLatin1String(role)) return b;
    return nullptr;
}

// A vault with a seeded business, and the log that the pages of its windows write to. Tests create
// it before their window, so the window, which is given a plain pointer to the vault, is destroyed
// first.
struct Fixture {
    Fixture()
    {
        // QVERIFY returns from the function it stands in and cannot report to the test from a
        // constructor, so the error is kept and each test checks it before anything else. A vault
        // that failed to open is not seeded.
        error = fresh.open();
        if (error.isEmpty()) seedBusiness(fresh.get());
    }
    // With no list given, the window gets the full set of pages; a list limits it to the pages
    // named. These windows have no cloud client, so tests that need one build their window
    // themselves.
    std::unique_ptr<MainWindow> window(const QStringList &pages = {})
    {
        auto w = std::make_unique<MainWindow>(fresh.get(), nullptr, testShellSetup(log, pages));
        w->show();
        return w;
    }
    // Works before a window exists and also while one is open, which then follows the change
    // without a further call. An empty slug means no override, which leaves the owner's rights.
    void role(const QString &slug) { fresh->setActiveRoleOverride(slug); }

    FreshVault<VaultDatabase> fresh;
    // Shared with the setup of every window made here. An entry reads "page:command:argument", and
    // the last part may be empty, as in "pos:shown:".
    std::shared_ptr<PageLog> log = std::make_shared<PageLog>();
    QString error;
};

} // namespace

// Each test starts from a Fixture of its own, so roles, profiles and shifts do not leak between
// tests. What does outlive a test is the state of the process: theme, scan targets and
// environment.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Runs once, before the first vault is made, so that the whole run hashes staff PINs at
        // the same cost.
        setStaffPinHashCost({10, 8, 1});
        applyTheme(qobject_cast<QApplication *>(qApp), false);
    }
    // Qt Test calls this after every test and every data row, also after a failed one, so a test
    // that ends in the dark theme cannot affect the next.
    void cleanup() { applyTheme(qobject_cast<QApplication *>(qApp), false); }

    // Each row names the pages that must show, in the order of the sidebar list, and the page the
    // window opens on. In all of these rows that is the first page of the list.
    void sidebarFollowsTheRole_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("pages");
        QTest::addColumn<QString>("landing");
        // The empty role is the owner: no override is set.
        QTest::addRow("owner") << "" << QStringList{"dashboard", "pos", "inventory", "documents", "accounting",
                                                    "customers", "staff", "reports", "analytics", "devices", "sync",
                                                    "settings"}
                               << "dashboard";
        QTest::addRow("cashier") << "cashier" << QStringList{"pos", "documents", "customers", "devices"} << "pos";
        QTest::addRow("storekeeper") << "storekeeper" << QStringList{"inventory", "documents", "reports"}
                                     << "inventory";
        // A menu whose every submenu is locked reads locked: the auditor's documents and accounts.
        QTest::addRow("auditor") << "auditor" << QStringList{"inventory", "staff", "reports", "devices"}
                                 << "inventory";
    }
    void sidebarFollowsTheRole()
    {
        QFETCH(QString, role);
        QFETCH(QStringList, pages);
        QFETCH(QString, landing);
        Fixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        // Set before the window is built, so this checks the first layout. The next test changes
        // the role under an open window.
        f.role(role);
        auto w = f.window();
        // Comparing the whole list catches a page too many as well as one too few.
        QCOMPARE(visibleNav(*w), pages);
        QCOMPARE(w->currentPageKey(), landing);
        // The hub needs enterprise verticals, whatever the role.
        QVERIFY(!w->navItem(QStringLiteral("modules"))->isVisibleTo(w.get()));
    }

    // A role change moves the window off a page that became locked.
    void permissionChangeLeavesLockedPage()
    {
        Fixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        auto w = f.window();
        // The owner first goes to a page that the cashier lacks; otherwise there would be nothing
        // to leave.
        w->navigateTo(QStringLiteral("accounting"));
        QCOMPARE(w->currentPageKey(), QStringLiteral("accounting"));
        // The window reacts within this call, so the next line can compare without waiting.
        f.role(QStringLiteral("cashier"));
        QCOMPARE(w->currentPageKey(), QStringLiteral("pos"));
        QVERIFY(w->findChild<QPushButton *>(QStringLiteral("ExitPreviewButton"))->isVisibleTo(w.get()));
        // Only the beginning is checked; the name of the role follows it.
        QVERIFY(w->findChild<QPushButton *>(QStringLiteral("ExitPreviewButton"))->text().contains(
            QLatin1String("Previewing: ")));
        // Ending the preview restores the owner's sidebar.
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("ExitPreviewButton")), Qt::LeftButton);
        QVERIFY(w->navItem(QStringLiteral("accounting"))->isVisibleTo(w.get()));
        // toastText() gives the title and the text of a toast joined by a bar.
        QCOMPARE(toastText(w.get()), QStringLiteral("Exited Role Preview|Restored full access for your account."));
    }

    void lockedPageRefused()
    {
        Fixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        f.role(QStringLiteral("cashier"));
        auto w = f.window();
        // Opening the window has already logged calls of its own. They are dropped here so that
        // the empty log below speaks for the refused navigation alone.
        f.log->calls.clear();
        w->navigateTo(QStringLiteral("accounting"));
        QCOMPARE(w->currentPageKey(), QStringLiteral("pos"));
        QCOMPARE(toastText(w.get()),
                 QStringLiteral("Section locked|Your current role does not have access to this menu."));
        // The refusal comes before any page is called, so a locked page does not learn that it was
        // asked for.
        QVERIFY(f.log->calls.isEmpty());
    }

    // A key is a page, or a page and a filter joined by a colon. The filter reaches the page as
    // the last part of the logged call: "inventory:low" is logged as "inventory:shown:low".
    void navigationKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("call");
        QTest::addRow("plain") << "inventory" << "inventory" << "inventory:shown:";
        QTest::addRow("low stock") << "inventory:low" << "inventory" << "inventory:shown:low";
        QTest::addRow("unpaid") << "documents:unpaid" << "documents" << "documents:shown:unpaid";
        // A filter does not help an unknown page: the window stays on the dashboard and no page is
        // called.
        QTest::addRow("unknown page") << "warehouse:low" << "dashboard" << "";
        QTest::addRow("module view is no navigation target") << "module_view" << "dashboard" << "";
    }
    void navigationKeys()
    {
        QFETCH(QString, key);
        QFETCH(QString, page);
        QFETCH(QString, call);
        Fixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        auto w = f.window();
        f.log->calls.clear();
        w->navigateTo(key);
        QCOMPARE(w->currentPageKey(), page);
        // value(0) gives an empty string for an empty log, so one comparison also covers the rows
        // that expect no call.
        QCOMPARE(f.log->calls.value(0), call);
        // Only rows that really navigate have a new title and an active entry to check.
        if (!call.isEmpty()) {
            QVERIFY(w->navItem(page)->isActive());
            QCOMPARE(w->findChild<QLabel *>(QStringLiteral("PageTitleLabel"))->text(),
                     w->navItem(page)->label());
        }
    }

    // Clicking a sidebar entry is the same navigation.
    void sidebarClickNavigates()
    {
        Fixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        auto w = f.window();
        // A real mouse click, so the connection from the item to the navigation is tested and not
        // just navigateTo().
        QTest::mouseClick(w->navItem(QStringLiteral("customers")), Qt::LeftButton);
        QCOMPARE(w->currentPageKey(), QStringLiteral("customers"));
        QVERIFY(w->navItem(QStringLiteral("customers"))->isActive());
        // The entry of the page that was left has to let go of its mark, so that only one looks
        // active.
        QVERIFY(!w->navItem(QStringLiteral("dashboard"))->isActive());
    }

    // The pill depends on the role and the page together: the storekeeper may read documents but
    // not write them, while the cashier works fully at the till.
    void viewOnlyPill_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("pill");
        QTest::addRow("storekeeper on documents") << "storekeeper" << "documents" << true;
        QTest::addRow("auditor on inventory") << "auditor" << "inventory" << true;
        QTest::addRow("cashier at the till") << "cashier" << "pos" << false;
        QTest::addRow("owner on documents") << "" << "documents" << false;
    }
    void viewOnlyPill()
    {
        QFETCH(QString, role);
        QFETCH(QString, page);
        QFETCH(bool, pill);
        Fixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        f.role(role);
        auto w = f.window();
        // Needed because the page under test is not always the landing page; the storekeeper
        // starts on the inventory.
        w->navigateTo(page);
        QCOMPARE(w->findChild<QWidget *>(QStringLiteral("ViewOnlyPill"))->isVisibleTo(w.get()), pill);
    }

    // What each role may write decides the menu entries that write.
    void menusFollowTheRole_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        QTest::addRow("owner") << ""
                               << QStringList{"File/New Invoice / Document...", "File/Business Setup Wizard...",
                                              "Sales & POS/New Quotation...", "Finance & Team/Reports Center",
                                              "Tools/Reset Shop Data (Start Afresh)...",
                                              "Modules/Manage Business Modules...",
                                              "Tools/QuickBooks & Excel Migration Studio..."}
                               << QStringList{};
        // The till, the customers and the way to another operator stay; creating documents,
        // settings and anything that manages the business go.
        QTest::addRow("cashier") << "cashier"
                                 << QStringList{"File/Point of Sale", "Sales & POS/Point of Sale",
                                                "Sales & POS/Customers", "File/Switch Operator / Role...",
                                                "File/Sign Out", "Modules/Quick Launch Feature Search..."}
                                 << QStringList{"File/New Invoice / Document...", "File/Business Setup Wizard...",
                                                "Sales & POS/New Invoice...", "File/Settings",
                                                "Modules/Manage Business Modules...",
                                                "Tools/Reset Shop Data (Start Afresh)...",
                                                "Tools/QuickBooks & Excel Migration Studio..."};
        // The manager writes documents and handles staff numbering, but the entries that set up
        // the business, its modules, its outside services or its backup stay with others.
        QTest::addRow("manager") << "manager"
                                 << QStringList{"File/New Invoice / Document...", "Finance & Team/Staff ID Numbering..."}
                                 << QStringList{"File/Business Setup Wizard...", "Modules/Manage Business Modules...",
                                                "Tools/SMS, WhatsApp, Paystack & QuickBooks...",
                                                "Finance & Team/KRA eTIMS & Fiscal Settings...",
                                                "File/Export Encrypted Backup (.bkp)..."};
        // Documents are view only for this role: the entries that open a list remain, and those
        // that start a new document are gone.
        QTest::addRow("storekeeper") << "storekeeper"
                                 << QStringList{"Sales & POS/Documents & LPOs", "Sales & POS/Unpaid Invoices",
                                                "Inventory/Low Stock Items"}
                                 << QStringList{"Sales & POS/New Invoice...", "File/New Invoice / Document...",
                                                "File/Point of Sale"};
        // View-only: it reads stock, reports and the team, and reaches no entry that writes.
        QTest::addRow("auditor") << "auditor"
                                 << QStringList{"Inventory/Products & Stock", "Inventory/Low Stock Items",
                                                "Finance & Team/Reports Center", "Finance & Team/Team & Payroll",
                                                "File/Switch Operator / Role...", "File/Sign Out"}
                                 << QStringList{"File/Point of Sale", "Sales & POS/Point of Sale",
                                                "File/New Invoice / Document...", "Sales & POS/New Invoice...",
                                                "Sales & POS/New Quotation...", "Sales & POS/New Purchase Order (LPO)...",
                                                "File/Export Encrypted Backup (.bkp)...",
                                                "File/Business Setup Wizard...", "File/Settings",
                                                "Modules/Manage Business Modules...",
                                                "Tools/SMS, WhatsApp, Paystack & QuickBooks...",
                                                "Finance & Team/KRA eTIMS & Fiscal Settings...",
                                                "Tools/Reset Shop Data (Start Afresh)..."};
    }
    void menusFollowTheRole()
    {
        QFETCH(QString, role);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        Fixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        f.role(role);
        auto w = f.window();
        // Taken once, so both loops judge the same state of the menus. A missing entry prints the
        // full list with the failure, which shows at once whether it was renamed, moved or
        // disabled.
        const QStringList entries = menuEntries(*w);
        for (const QString &e : present)
            QVERIFY2(entries.contains(e), qPrintable(e + QStringLiteral(" missing from ") + entries.join(", ")));
        for (const QString &e : absent)
            QVERIFY2(!entries.contains(e), qPrintable(e + QStringLiteral(" shown to ") + role));
    }

    // A page that is not built has no sidebar entry, menu entry or caption.
    void absentPagesLeaveNoTrace()
    {
        Fixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        // A window built with one page out of the full set, still with the owner's rights. What is
        // missing below is therefore missing because the page is not there and not because of a
        // role.
        auto w = f.window({QStringLiteral("customers")});
        QCOMPARE(visibleNav(*w), QStringList{QStringLiteral("customers")});
        // With the dashboard absent, the window opens on the page that it has.
        QCOMPARE(w->currentPageKey(), QStringLiteral("customers"));
        const QStringList entries = menuEntries(*w);
        QVERIFY(!entries.contains(QStringLiteral("File/Point of Sale")));
        QVERIFY(!entries.contains(QStringLiteral("File/Overview")));
        QVERIFY(entries.contains(QStringLiteral("Sales & POS/Customers")));
        QVERIFY(!w->findChild<QPushButton *>(QStringLiteral("AccentBtn"))->isVisibleTo(w.get()));
        int captions = 0;
        // Captions stay in the window as widgets even when they head nothing, so the visible ones
        // are counted and not the ones found.
        for (QLabel *l : w->findChildren<QLabel *>(QStringLiteral("NavGroupLabel")))
            if (l->isVisibleTo(w.get())) ++captions;
        QCOMPARE(captions, 1); // "MANAGEMENT" only
        // No page at all: an empty frame, but every window entry still works.
        auto bare = std::make_unique<MainWindow>(f.fresh.get(), nullptr, testShellSetup(f.log, {QStringLiteral("x")}));
        // This window is not shown at all, which the helpers allow.
        QVERIFY(visibleNav(*bare).isEmpty());
        QVERIFY(menuEntries(*bare).contains(QStringLiteral("File/Sign Out")));
        QVERIFY(menuEntries(*bare).contains(QStringLiteral("Help/Check for Software Updates...")));
    }

    // F7 works only while "Reports Center" is part of the menus.
    void shortcutsLiveWithTheirEntries()
    {
        Fixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        auto w = f.window();
        QVERIFY(menuAction(*w, QStringLiteral("Reports Center")));
        // The shortcut is read from the menu's own action, so the key and the entry come and go
        // together.
        QCOMPARE(menuAction(*w, QStringLiteral("Reports Center"))->shortcut(), QKeySequence(Qt::Key_F7));
        f.role(QStringLiteral("cashier"));
        // Looked up again after the change of role; the earlier result must not be reused, as the
        // entry is expected to be gone.
        QVERIFY(!menuAction(*w, QStringLiteral("Reports Center")));
    }

    // Each row gives the argument as the program would receive it, the page the window ends on,
    // the last logged call and the toast. Where the call and the toast are both empty, the
    // argument led to nothing beyond perhaps raising the window. @BACKUP@ and @PATH@ are filled in
    // by the test, since the temporary folder does not exist yet when the rows are made.
    void launchArguments_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("toast");
        // Blanks around the argument are ignored.
        QTest::addRow("till") << "" << " --pos " << "pos" << "pos:shown:" << "";
        // For a link only the word after the scheme decides; the path and the query after it are
        // dropped.
        QTest::addRow("till link with a path") << "" << "solvanta://pos/open?x=1" << "pos" << "pos:shown:" << "";
        QTest::addRow("upper case only raises") << "" << "--POS" << "dashboard" << "" << "";
        // "possum" begins with "pos", so comparing only the beginning of the link would open the
        // till.
        QTest::addRow("look-alike link ignored") << "" << "solvanta://possum" << "dashboard" << "" << "";
        QTest::addRow("invoice link with a query") << "" << "solvanta://invoice?draft=1" << "documents"
                                                   << "documents:new-document:" << "";
        // The storekeeper can see documents but not create them. The request is dropped without a
        // toast and the window stays on its landing page.
        QTest::addRow("invoice for view-only documents") << "storekeeper" << "--new-invoice" << "inventory" << ""
                                                         << "";
        QTest::addRow("raise") << "" << "--raise" << "dashboard" << "" << "";
        // The text ends like a backup name but names no existing file, so it is neither run nor
        // opened.
        QTest::addRow("a shell command is only text") << "" << "$(touch /tmp/x).bkp" << "dashboard" << "" << "";
        // The owner is taken to the sync page, which then gets the restore request with the full
        // path of the file.
        QTest::addRow("backup restore by the owner") << "" << "@BACKUP@" << "sync" << "sync:restore-backup:@PATH@" << "";
        QTest::addRow("backup restore by a cashier") << "cashier" << "@BACKUP@" << "pos" << ""
                                                     << "Access restricted|Only the Business Owner can restore "
                                                        "encrypted backups.";
        // Here even the owner gets no toast: a path that does not exist counts as no backup at
        // all.
        QTest::addRow("missing backup file") << "" << "/no/such/file.bkp" << "dashboard" << "" << "";
        QTest::addRow("invoice for a view-only auditor") << "auditor" << "solvanta://invoice" << "inventory" << ""
                                                         << "";
        QTest::addRow("backup restore by a view-only auditor")
            << "auditor" << "@BACKUP@" << "inventory" << ""
            << "Access restricted|Only the Business Owner can restore encrypted backups.";
        // The engine's answer on a desk with no cloud sign-in says it ran.
        QTest::addRow("sync by the owner") << "" << "--sync" << "dashboard" << "cloud:sync:Working offline" << "";
        QTest::addRow("sync link with a path by the owner")
            << "" << "solvanta://sync/now?full=1" << "dashboard" << "cloud:sync:Working offline" << "";
        // Without the right to sync the engine is not started, so not even its offline answer
        // appears in the log.
        QTest::addRow("sync by a cashier") << "cashier" << "--sync" << "pos" << "" << "";
        QTest::addRow("sync link by a view-only auditor") << "auditor" << "solvanta://sync" << "inventory" << "" << "";
        QTest::addRow("sync in upper case only raises") << "" << "--SYNC" << "dashboard" << "" << "";
    }
    void launchArguments()
    {
        QFETCH(QString, role);
        QFETCH(QString, argument);
        QFETCH(QString, page);
        QFETCH(QString, call);
        QFETCH(QString, toast);
        Fixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        f.role(role);
        // The process's cloud client and engine, as main hands them to the
        // window; the client points at a closed port of this computer.
        ProcessCloud cloud(f.fresh.get());
        ShellSetup setup = testShellSetup(f.log);
        setup.syncEngine = cloud.sync.get();
        auto w = std::make_unique<MainWindow>(f.fresh.get(), cloud.api.get(), std::move(setup));
        w->show();
        // The engine's messages go into the same log as the page calls, so the rows can state
        // either kind in one column. The lambda holds its own share of the log, and the window as
        // context ends the connection.
        connect(cloud.sync.get(), &SyncEngine::syncStateChanged, w.get(),
                [log = f.log](SyncEngine::State, const QString &message, int) {
                    log->calls << QStringLiteral("cloud:sync:") + message;
                });
        QTemporaryDir dir;
        // The blank and the upper-case ending are deliberate test input: unlike "--POS", the
        // ending of a file name is accepted in any case.
        const QString backup = dir.filePath(QStringLiteral("Shop Backup.BKP"));
        QFile file(backup);
        // An empty file is enough. The page behind the request only logs the call, so nothing
        // reads the contents.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        argument.replace(QLatin1String("@BACKUP@"), backup);
        // The window passes on the canonical path. A temporary folder reached through a symbolic
        // link has a different one, so the plain path could fail the comparison.
        call.replace(QLatin1String("@PATH@"), QFileInfo(backup).canonicalFilePath());
        // Calls and toasts from opening the window would otherwise be taken for results of the
        // argument.
        f.log->calls.clear();
        clearToasts(w.get());
        w->handleLaunchArgument(argument);
        QCOMPARE(w->currentPageKey(), page);
        // The last call is compared, as the engine may report more than one state on the way to
        // its answer.
        QCOMPARE(f.log->calls.isEmpty() ? QString() : f.log->calls.last(), call);
        QCOMPARE(toastText(w.get()), toast);
    }

    // The label shows the summary of the last commit, with two exceptions: a general "all changes
    // saved" is cut to "Saved", and an empty summary gets a standard text and tip.
    void savedIndicator_data()
    {
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tip");
        QTest::addRow("sale") << "Sale RCT-0042 saved" << "Sale RCT-0042 saved" << "Sale RCT-0042 saved";
        // Compared without regard to case, while the tip keeps the summary exactly as it came.
        QTest::addRow("all saved, any case") << "ALL changes Saved" << "Saved" << "ALL changes Saved";
        QTest::addRow("empty") << "" << "Saved" << "All changes saved automatically to encrypted local vault";
    }
    void savedIndicator()
    {
        QFETCH(QString, summary);
        QFETCH(QString, text);
        QFETCH(QString, tip);
        Fixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        auto w = f.window();
        // The signal is sent by hand, so no record has to be saved. Sender and window share a
        // thread, and the label has changed when emit returns.
        emit f.fresh->vaultCommitted(summary);
        auto *label = w->findChild<QLabel *>(QStringLiteral("SavedLabel"));
        QCOMPARE(label->text(), text);
        QCOMPARE(label->toolTip(), tip);
    }

    void updateBanner()
    {
        Fixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        auto w = f.window();
        // The banner exists from the start and is only shown or hidden, so the pointer stays good
        // through the test.
        auto *banner = w->findChild<QFrame *>(QStringLiteral("UpdateBanner"));
        QVERIFY(!banner->isVisibleTo(w.get()));
        UpdateStatus status;
        status.latestVersion = QStringLiteral("2.0.0");
        // The result of a check is put in directly; no request is sent. The window learns of it
        // through its checker just as after a real check.
        w->services()->updateChecker()->setStatus(status);
        QVERIFY(banner->isVisibleTo(w.get()));
        // The expected text contains the installed version, so it has to change together with the
        // program's version.
        QCOMPARE(w->findChild<QLabel *>(QStringLiteral("UpdateBannerText"))->text(),
                 QStringLiteral("Software Update Available: Solvanta Desk v2.0.0 (Installed: v1.7.9)  ·  New "
                                "features, performance & security improvements ready to install."));
        QTest::mouseClick(roleButton(*w, "dismiss-update"), Qt::LeftButton);
        QVERIFY(!banner->isVisibleTo(w.get()));
        // Once dismissed, the banner stays away in this window, even for a version newer than the
        // one that was refused.
        status.latestVersion = QStringLiteral("2.1.0");
        w->services()->updateChecker()->setStatus(status);
        QVERIFY(!banner->isVisibleTo(w.get()));
    }

    // Both rows go through the same refusal with status 401. Only the session that came from the
    // cloud may lead to the request to sign in again; a staff session on the desk never had a
    // cloud sign-in that could end.
    void cloudSignInEndedAsksToSignInAgain_data()
    {
        QTest::addColumn<bool>("cloudSession");
        QTest::addRow("cloud sign-in") << true;
        QTest::addRow("staff session on this desk") << false;
    }
    void cloudSignInEndedAsksToSignInAgain()
    {
        QFETCH(bool, cloudSession);
        Fixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        // A local process plays the cloud, so registration, mail and session expiry run over real
        // requests. The vault is pointed at it before the client makes its first call.
        StandinProcess standin;
        QVERIFY2(standin.start(), qPrintable(standin.lastError));
        standin.seedVault(f.fresh.get());
        const QString email = QStringLiteral("owner@acme.example");
        // The account is made through the public calls, as a person would do it, because the token
        // needed below is handed out only after the address is verified.
        QCOMPARE(standin
                     .call("POST", QStringLiteral("/solvanta/api/auth/register"),
                           QJsonObject{{"company_name", "Acme Traders"},
                                       {"name", "Amina"},
                                       {"email", email},
                                       {"password", "correct-horse-7"},
                                       {"password_confirmation", "correct-horse-7"}})
                     .status,
                 201);
        // Six digits standing alone: the word boundaries keep the pattern from taking part of a
        // longer number.
        static const QRegularExpression digits(QStringLiteral("\\b(\\d{6})\\b"));
        // The newest mail is the last one in the mailbox, and the code is cut out of its text.
        const QString code =
            digits.match(standin.mailbox(email).last().toObject().value(QStringLiteral("body")).toString())
                .captured(1);
        const auto verified = standin.call("POST", QStringLiteral("/solvanta/api/auth/verify-email"),
                                           QJsonObject{{"email", email}, {"code", code}});
        QCOMPARE(verified.status, 200);
        const QString token = verified.json.value(QStringLiteral("token")).toString();
        // Everything else is the same in both rows; only the token decides what kind of session
        // this is.
        f.fresh->setAuthToken(cloudSession ? token : QStringLiteral("staff-local-session-7"));

        // Created before the window that uses it, and so destroyed after it.
        ApiClient api(f.fresh.get());
        MainWindow w(f.fresh.get(), &api, testShellSetup(f.log));
        w.show();
        auto *banner = w.findChild<QFrame *>(QStringLiteral("CloudSessionBanner"));
        QVERIFY(banner);
        // Returns the whole response, since one check asks for success and the others for the
        // status.
        const auto handshake = [&] {
            // A staff session sends no token; the cloud's refusal is the same 401.
            return apiPost(api, QStringLiteral("/sync/handshake"), QJsonObject()).response;
        };
        // First prove that the token works. Without this, a token that was wrong from the
        // beginning would also give the 401 expected later.
        if (cloudSession) QVERIFY(handshake().ok);
        QVERIFY(!banner->isVisibleTo(&w));

        // The session is ended on the cloud's side; the desk still holds its token and learns of
        // the end only with its next call.
        QCOMPARE(
            standin.call("POST", QStringLiteral("/_standin/sessions/expire"), QJsonObject{{"email", email}})
                .status,
            200);
        QCOMPARE(handshake().httpStatus, 401);
        // The heart of the test: same refusal, but a banner for the cloud session only.
        QCOMPARE(banner->isVisibleTo(&w), cloudSession);
        // The remaining steps use the banner's buttons and need it on screen.
        if (!cloudSession) return;
        QCOMPARE(
            w.findChild<QLabel *>(QStringLiteral("CloudSessionBannerText"))->text(),
            QStringLiteral("Your cloud sign-in has ended. Sign in again to keep this desk connected to the "
                           "cloud; your work here stays saved."));

        // "Keep working offline" puts it away until the cloud refuses again.
        QTest::mouseClick(roleButton(w, "dismiss-cloud-session"), Qt::LeftButton);
        QVERIFY(!banner->isVisibleTo(&w));
        // Unlike the update banner, this one returns after being dismissed, since each new refusal
        // is news about the session.
        QCOMPARE(handshake().httpStatus, 401);
        QVERIFY(banner->isVisibleTo(&w));

        // "Sign In Again" ends this session; the sign-in window asks next.
        QSignalSpy loggedOut(&w, &MainWindow::sessionLoggedOut);
        QTest::mouseClick(roleButton(w, "cloud-sign-in"), Qt::LeftButton);
        QCOMPARE(loggedOut.count(), 1);
        // Signing in again starts with a full sign-out, so the ended token must not remain in the
        // vault.
        QCOMPARE(f.fresh->authToken(), QString());
    }

    void windowTitleFollowsTheBusiness()
    {
        Fixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        auto w = f.window();
        QCOMPARE(w->windowTitle(), QStringLiteral("Solvanta Desk — Acme Traders"));
        // The profile is loaded, changed and saved whole, so all fields besides the name keep
        // their values.
        TenantProfile business = f.fresh->loadTenantProfile();
        business.name = QStringLiteral("Acme Wholesale");
        f.fresh->saveTenantProfile(business);
        // Sent by hand to tell the window that the data changed. It runs before the next line, so
        // the title can be compared at once.
        emit f.fresh->dataChanged();
        QCOMPARE(w->windowTitle(), QStringLiteral("Solvanta Desk — Acme Wholesale"));
        QCOMPARE(w->findChild<QLabel *>(QStringLiteral("WorkspaceTitle"))->text(), QStringLiteral("Acme Wholesale"));
    }

    void themeButtonSwitchesAndStores()
    {
        Fixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        auto w = f.window();
        // The button toggles, so the result depends on the start: initTestCase and cleanup make
        // sure it is light.
        QVERIFY(!isDarkTheme());
        QTest::mouseClick(roleButton(*w, "theme"), Qt::LeftButton);
        QVERIFY(isDarkTheme());
        // The choice is kept in the vault as the text "true", ready for the next start.
        QCOMPARE(f.fresh->readSecureValue(QStringLiteral("dark_mode")), QStringLiteral("true"));
        // The settings page is told as well, so that its own switch does not show the old state.
        QVERIFY(f.log->calls.contains(QStringLiteral("settings:dark-mode-silently:true")));
        // The menu entry names what a click would do next, so in the dark theme it offers the
        // light one.
        QVERIFY(menuAction(*w, QStringLiteral("Switch to Light Mode")));
    }

    // Two letters from the front of the name in upper case, not one from each word: "Store
    // Operator" gives "ST" and not "SO".
    void avatarInitials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("avatar");
        QTest::addRow("two letters") << "al" << "AL";
        QTest::addRow("full name") << "Store Operator" << "ST";
    }
    void avatarInitials()
    {
        QFETCH(QString, name);
        QFETCH(QString, avatar);
        Fixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        UserProfile user = f.fresh->loadUserProfile();
        user.name = name;
        // Saved before the window is built, so the avatar is right from the first paint without a
        // signal.
        f.fresh->saveUserProfile(user);
        auto w = f.window();
        QCOMPARE(w->findChild<QLabel *>(QStringLiteral("UserAvatar"))->text(), avatar);
    }

    // The dock is narrow: a usual name shows whole, a long one ends in an ellipsis and shows whole in the tip.
    void userDockName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("whole");
        QTest::addRow("a usual name") << "Grace Wanjiku" << true;
        QTest::addRow("a long name") << "Wanjiru Kamau-Odhiambo Wairimu Njeri Achieng" << false;
    }
    void userDockName()
    {
        QFETCH(QString, name);
        QFETCH(bool, whole);
        Fixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        UserProfile user = f.fresh->loadUserProfile();
        user.name = name;
        f.fresh->saveUserProfile(user);
        auto w = f.window();
        // The room for the name follows from the layout, so the window gets a fixed size and is
        // truly on screen before anything is measured.
        w->resize(1360, 860);
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        auto *label = w->findChild<QLabel *>(QStringLiteral("UserDockName"));
        // The label has no useful width until the layout has run.
        QTRY_VERIFY(label->width() > 0);
        QCOMPARE(label->toolTip(), name);
        if (whole) {
            QCOMPARE(label->text(), name);
        } else {
            QVERIFY2(label->text().endsWith(QChar(0x2026)), qPrintable(label->text()));
            // Without its last character, the ellipsis, the text must be the true beginning of the
            // name, so nothing was cut from the middle.
            QVERIFY(name.startsWith(label->text().chopped(1)));
        }
        // Measured in pixels with the label's own font; a text that fits by its count of letters
        // could still be clipped.
        QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
    }

    void shiftButton()
    {
        Fixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        ShellSetup setup = testShellSetup(f.log);
        int runs = 0;
        VaultDatabase *vault = f.fresh.get();
        // Takes the place of the check-in dialog and toggles the shift: it closes the one that is
        // open or opens a new one. The outcome is accepted both times, so the window has to look
        // into the vault to tell clocking in from clocking out.
        setup.shiftCheckIn = [&runs, vault](QWidget *, bool) {
            ++runs;
            ShiftCheckInOutcome outcome;
            outcome.accepted = true;
            AttendanceRecord open;
            if (vault->findActiveShift(&open))
                vault->clockOutShift(open.id);
            else
                vault->clockInShift(QStringLiteral("u-owner"), QStringLiteral("  Grace   Wanjiku "), -1);
            return outcome;
        };
        MainWindow w(f.fresh.get(), nullptr, setup);
        auto *button = w.findChild<QPushButton *>(QStringLiteral("ShiftButton"));
        QCOMPARE(button->text(), QStringLiteral(" Clock In"));
        QTest::mouseClick(button, Qt::LeftButton);
        // One click must ask once; a doubled connection would clock in and straight out again.
        QCOMPARE(runs, 1);
        QCOMPARE(button->text(), QStringLiteral(" Shift · Grace"));
        QVERIFY(button->toolTip().startsWith(QLatin1String("Active Shift: Grace (Checked in at ")));
        QCOMPARE(toastText(&w), QStringLiteral("Clocked in for today|Shift attendance recorded and synced live."));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(button->text(), QStringLiteral(" Clock In"));
        QCOMPARE(toastText(&w), QStringLiteral("Clocked out|End-of-shift time recorded and synced live."));
        // Without the check-in dialog there is no shift button and no menu entry.
        auto bare = f.window();
        QVERIFY(!bare->findChild<QPushButton *>(QStringLiteral("ShiftButton"))->isVisibleTo(bare.get()));
        QVERIFY(!menuAction(*bare, QStringLiteral("Start / Manage Shift...")));
    }

    // The three answers to the question about the open shift. Only "cancel" keeps the session, and
    // only "clock out" closes the shift. They are stored as int, since a column needs a type known
    // to Qt's meta system.
    void signOutWithOpenShift_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("signedOut");
        QTest::addColumn<bool>("shiftOpen");
        QTest::addRow("clock out") << int(MainWindow::EndShiftAnswer::Yes) << true << false;
        QTest::addRow("leave the shift open") << int(MainWindow::EndShiftAnswer::No) << true << true;
        QTest::addRow("cancel") << int(MainWindow::EndShiftAnswer::Cancel) << false << true;
    }
    void signOutWithOpenShift()
    {
        QFETCH(int, answer);
        QFETCH(bool, signedOut);
        QFETCH(bool, shiftOpen);
        Fixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        // A role override is set just so that the test can see the sign-out clear it.
        f.fresh->setActiveRoleOverride(QStringLiteral("supervisor"));
        f.fresh->clockInShift(QStringLiteral("u-owner"), QStringLiteral("Grace Wanjiku"), 0);
        auto w = f.window();
        QString asked;
        // Stands in for the message box, which would block the test, and notes whose shift was
        // asked about.
        w->setEndShiftQuestion([&](const QString &name, const QString &) {
            asked = name;
            return MainWindow::EndShiftAnswer(answer);
        });
        QSignalSpy loggedOut(w.get(), &MainWindow::sessionLoggedOut);
        // Read before the sign-out, because afterwards the vault no longer belongs to this
        // business.
        const QString tenant = f.fresh->currentTenantId();
        w->signOut();
        QCOMPARE(asked, QStringLiteral("Grace Wanjiku"));
        QCOMPARE(loggedOut.count(), signedOut ? 1 : 0);
        // The token and the override have to go together: both are cleared by a sign-out, and both
        // stay after a cancel.
        QCOMPARE(f.fresh->authToken().isEmpty(), signedOut);
        QCOMPARE(f.fresh->activeRoleOverride().isEmpty(), signedOut);
        // The shift stays in the vault whatever the session does (read as
        // the business it was signed in to, which a sign-out leaves).
        bool open = false;
        // Acts for the former business as long as this object lives, so it needs a name; a
        // temporary would end at the semicolon, before the list is read.
        const AnotherBusiness signedOutOf(*f.fresh, tenant);
        for (const AttendanceRecord &a : f.fresh->listAttendances(tenant))
            open = open || a.check_out.isEmpty();
        QCOMPARE(open, shiftOpen);
        QCOMPARE(w->isSigningOut(), signedOut);
    }

    // Closing for a sign-out neither quits the program nor makes the exit backup.
    void closeAfterSignOutKeepsTheProgram()
    {
        Fixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        auto w = f.window();
        // No shift is open here, so the sign-out asks nothing.
        w->signOut();
        f.log->calls.clear();
        QSignalSpy quit(qApp, &QCoreApplication::aboutToQuit);
        w->close();
        QVERIFY(!f.log->calls.contains(QStringLiteral("sync:exit-backup:")));
        // The displays are still closed, so skipping the backup does not mean skipping the whole
        // clean-up.
        QVERIFY(f.log->calls.contains(QStringLiteral("devices:close-displays:")));
    }

    // One desk at a time in the module view; a second launch waits for the first to close.
    void moduleView()
    {
        Fixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        // Two types of business are switched on so that there are desks of both to change between:
        // layaway from one and job cards from the other.
        setActiveBusinessModules(f.fresh.get(), {QStringLiteral("retail_shop"), QStringLiteral("auto_garage")});
        auto w = f.window();
        w->applyShellPermissions();
        QVERIFY(w->findChild<SidebarNavItem *>(QStringLiteral("module:layaway")));
        QVERIFY(w->findChild<SidebarNavItem *>(QStringLiteral("module:job_cards")));
        // A module whose desk is not built is not offered.
        QVERIFY(!w->findChild<SidebarNavItem *>(QStringLiteral("module:delivery")));

        // A QPointer turns null when its dialog is deleted, which is how the test sees below that
        // the first desk is really gone and not just hidden.
        QPointer<QDialog> first;
        bool secondSeen = false;
        // Set before the launch, so that the checks run while the desk is open. A failed check
        // inside returns only from the callback, which is why flags such as secondSeen are tested
        // outside as well.
        whenEmbedded(w.get(), [&](QDialog *dialog) {
            first = dialog;
            QCOMPARE(dialog->property("test_desk").toString(), QStringLiteral("desk:layaway"));
            QCOMPARE(w->currentPageKey(), QStringLiteral("module_view"));
            // The module's title: whole (on two lines where the window is
            // too narrow for one), or shortened with an ellipsis where it is
            // too narrow for two (the whole in its tool tip).
            auto *title = w->findChild<QLabel *>(QStringLiteral("PageTitleLabel"));
            QCOMPARE(title->toolTip(), QStringLiteral("Layaway (Lipa Pole Pole)"));
            // A title on two lines has a line break where the tool tip has a blank; they are made
            // equal before the comparison.
            const QString read = QString(title->text()).replace(QLatin1Char('\n'), QLatin1Char(' '));
            QVERIFY2(read == title->toolTip() ||
                         (read.endsWith(QChar(0x2026)) && title->toolTip().startsWith(read.chopped(1))),
                     qPrintable(title->text()));
            QVERIFY(w->findChild<SidebarNavItem *>(QStringLiteral("module:layaway"))->isActive());
            // The same module again does nothing.
            w->launchBusinessShortcut(QStringLiteral("layaway"));
            // The same dialog object must still be there. A new one would have thrown away what
            // was typed in it.
            QCOMPARE(w->embeddedDialog(), dialog);
            // Another module closes the first, then opens from the event loop.
            w->launchBusinessShortcut(QStringLiteral("job_cards"));
            // The first desk leaves the view at once, but the second may not open until control is
            // back in the event loop, so for a moment there is none.
            QVERIFY(!w->embeddedDialog());
            // Nested, as the wish for the second desk can only be registered after the first has
            // been caught.
            whenEmbedded(w.get(), [&](QDialog *second) {
                QCOMPARE(second->property("test_desk").toString(), QStringLiteral("desk:job_cards"));
                secondSeen = true;
                // Navigating away closes the module view.
                w->navigateTo(QStringLiteral("dashboard"));
            });
        });
        // Everything above is run by this launch; the lines after it wait for the chain of two
        // desks to finish.
        w->launchBusinessShortcut(QStringLiteral("layaway"));
        QTRY_VERIFY(!first);
        QTRY_VERIFY(secondSeen);
        QTRY_VERIFY(!w->embeddedDialog());
        QCOMPARE(w->currentPageKey(), QStringLiteral("dashboard"));
        // With both desks closed, the module host must not be left armed for a dialog that has
        // nothing to do with modules.
        QVERIFY(!isModuleDialogHostArmed());
    }

    // A module can be refused for two reasons: the role has no access to modules in general, or
    // the page that the module belongs to is locked. Each has its own toast. An empty toast means
    // that the desk must open.
    void moduleRights_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("viewOnly");
        QTest::addRow("owner") << "" << "layaway" << "" << false;
        // The right to view is enough to open the desk, but the view-only pill has to show over
        // it.
        QTest::addRow("auditor: modules view only") << "auditor" << "cold_chain" << "" << true;
        QTest::addRow("storekeeper: modules locked") << "storekeeper" << "rent_roll"
                                                     << "Access restricted|Business Modules are locked for your role."
                                                     << false;
        QTest::addRow("cashier: page locked") << "cashier" << "rent_roll"
                                              << "Access restricted|Your role does not have permission to view "
                                                 "Property Rent Roll."
                                              << false;
    }
    void moduleRights()
    {
        QFETCH(QString, role);
        QFETCH(QString, module);
        QFETCH(QString, toast);
        QFETCH(bool, viewOnly);
        Fixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        f.role(role);
        auto w = f.window();
        // The cashier's documents are view only; make them locked for this case.
        if (role == QLatin1String("cashier")) {
            StaffRole cashier;
            // Roles are searched by slug within the current business, since the whole record is
            // needed to save it back with changed rights.
            for (const StaffRole &r : f.fresh->listRoles(f.fresh->currentTenantId()))
                if (r.slug == QLatin1String("cashier")) cashier = r;
            PermissionMap map = permissionMapFromJson(cashier.permissions_json);
            setPermissionLevel(map, QStringLiteral("documents"), Locked, true);
            cashier.permissions_json = permissionMapToJson(map);
            // The owner changes the role (its cashier may not).
            f.fresh->actAs(fullAccessPermissionMap());
            QVERIFY(f.fresh->saveRole(cashier, false));
            f.fresh->actAsSignedInOperator();
            emit f.fresh->permissionsChanged();
        }
        clearToasts(w.get());
        bool opened = false;
        // Runs only if a desk opens, so the pill is compared only in those rows. It closes the
        // desk itself, so none stays open at the end of the test.
        whenEmbedded(w.get(), [&](QDialog *) {
            opened = true;
            QCOMPARE(w->findChild<QWidget *>(QStringLiteral("ViewOnlyPill"))->isVisibleTo(w.get()), viewOnly);
            w->closeEmbeddedModule();
        });
        w->launchBusinessShortcut(module);
        // Opened exactly when no refusal is expected; a desk that opens along with a toast fails
        // here.
        QCOMPARE(opened, toast.isEmpty());
        QCOMPARE(toastText(w.get()), toast);
    }

    // Once shown, the window scans for devices by itself (here a folder
    // without devices and loopback only); its update check stays on this
    // machine too.
    void startupDeviceScan()
    {
        QTemporaryDir devices;
        // Static and set before the window creates its hardware manager, so the first scan already
        // uses these targets.
        HardwareManager::setScanTargetsForTests(devices.path(), {QHostAddress(QHostAddress::LocalHost)}, 9);
        Fixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        // Both release addresses are replaced in the vault beforehand, because the update check
        // starts with the window.
        for (const char *key : {"service_url:release_api", "service_url:release_download"})
            f.fresh->writeSecureValue(QLatin1String(key), QStringLiteral("http://127.0.0.1:9/none"));
        ShellSetup setup = testShellSetup(f.log);
        // Switches on the work that the window starts by itself. No other test in this file sets
        // it.
        setup.backgroundStart = true;
        MainWindow w(f.fresh.get(), nullptr, setup);
        // The spies are in place before show(), so a scan that starts at once is counted too.
        QSignalSpy started(w.services()->hardware(), &HardwareManager::discoveryStarted);
        QSignalSpy finished(w.services()->hardware(), &HardwareManager::discoveryFinished);
        w.show();
        QVERIFY(finished.wait(15000));
        // One showing, one scan: showing the window must not start a second one beside the first.
        QCOMPARE(started.count(), 1);
    }

    // The program's icons are where the window and the wizards look for them.
    void programIcons()
    {
        // A pixmap whose resource is missing is null and measures 0 by 0, so the size check also
        // catches a wrong path.
        QCOMPARE(QPixmap(QStringLiteral(":/icons/solvanta.png")).size(), QSize(256, 256));
        QCOMPARE(QPixmap(QStringLiteral(":/icons/solvanta-256.png")).size(), QSize(256, 256));
        Fixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        auto w = f.window();
        QVERIFY(!w->windowIcon().isNull());
        // Icons have no comparison of their own, so both are drawn at the same size and compared
        // as images.
        QCOMPARE(w->windowIcon().pixmap(256).toImage(),
                 QIcon(QStringLiteral(":/icons/solvanta.png")).pixmap(256).toImage());
    }

    // Ctrl+L and the menu lock the screen with a lock PIN; without one they
    // say where it is set.
    void lockScreenShortcut_data()
    {
        QTest::addColumn<bool>("pinSet");
        QTest::addRow("no lock PIN") << false;
        QTest::addRow("lock PIN set") << true;
    }
    void lockScreenShortcut()
    {
        QFETCH(bool, pinSet);
        Fixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        // The PIN is stored as a hash under the key that the overlay uses, before the window is
        // built.
        if (pinSet)
            QVERIFY(f.fresh->writeSecureValue(QLatin1String(kVaultPinHashKey), hashPin(QStringLiteral("2468"))));
        auto w = f.window();
        w->activateWindow();
        // A shortcut works only in the active window, and becoming active takes a moment, so the
        // key must not be sent earlier.
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QAction *lock = menuAction(*w, QStringLiteral("Lock Screen"));
        QVERIFY(lock);
        QCOMPARE(lock->shortcut(), QKeySequence(QStringLiteral("Ctrl+L")));
        QTest::keyClick(w.get(), Qt::Key_L, Qt::ControlModifier);
        // One expression for both rows: with a PIN the screen locks without a toast, and without
        // one it stays open and the toast explains how to set it.
        QCOMPARE(w->lockOverlay()->isLocked(), pinSet);
        QCOMPARE(toastText(w.get()),
                 pinSet ? QString()
                        : QStringLiteral("Set up a Screen Lock PIN|Create a 4-digit PIN in Settings to lock your "
                                         "screen anytime."));
    }

    void quickLauncher()
    {
        Fixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        setActiveBusinessModules(f.fresh.get(), {QStringLiteral("retail_shop")});
        auto w = f.window();
        // The launcher is modal and openQuickLauncher() does not return while it is open. The
        // timer fires inside the launcher's own event loop, so it has to be set before the call.
        QTimer::singleShot(0, [&]() {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            auto *search = dialog->findChild<QLineEdit *>(QStringLiteral("QuickLauncherSearch"));
            auto *list = dialog->findChild<QListWidget *>(QStringLiteral("QuickLauncherList"));
            QCOMPARE(list->count(), 2); // the built desks of the type: layaway and promos
            // Upper case on purpose: the search ignores case, and "vouch" leaves one of the two
            // desks.
            QTest::keyClicks(search, QStringLiteral("VOUCH"));
            QCOMPARE(list->count(), 1);
            // Typed after the earlier text, so the search is now "VOUCHzzz", which matches
            // nothing.
            QTest::keyClicks(search, QStringLiteral("zzz"));
            QCOMPARE(list->item(0)->text(), QStringLiteral("No active modules match that search."));
            // The message is an ordinary row of the list; without flags it can be neither selected
            // nor opened.
            QCOMPARE(list->item(0)->flags(), Qt::NoItemFlags);
            search->clear();
            QTest::keyClicks(search, QStringLiteral("promo"));
            // Return in the search field opens the match and ends the launcher, so no click in the
            // list is needed.
            QTest::keyClick(search, Qt::Key_Return);
        });
        QString opened;
        // Also set before the launcher opens, since the chosen desk may appear before
        // openQuickLauncher() returns.
        whenEmbedded(w.get(), [&](QDialog *dialog) {
            opened = dialog->property("test_desk").toString();
            w->closeEmbeddedModule();
        });
        w->openQuickLauncher();
        QCOMPARE(opened, QStringLiteral("desk:promos"));
    }

    void quickLauncherInGeneralBusiness()
    {
        Fixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        auto w = f.window();
        bool seen = false;
        // Same order as in the test before: the timer first, then the modal dialog.
        QTimer::singleShot(0, [&]() {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // With no modules there is nothing to search, so the field is hidden, though it still
            // exists.
            QVERIFY(!dialog->findChild<QLineEdit *>(QStringLiteral("QuickLauncherSearch"))->isVisibleTo(dialog));
            auto *list = dialog->findChild<QListWidget *>(QStringLiteral("QuickLauncherList"));
            QCOMPARE(list->count(), 1);
            QVERIFY(list->item(0)->text().startsWith(QLatin1String("No extra industry modules active yet.")));
            // The button has no object name to go by here, so it is found by its caption.
            for (QPushButton *b : dialog->findChildren<QPushButton *>())
                if (b->text() == QLatin1String("Open Selected")) QVERIFY(!b->isEnabled());
            bool general = false;
            for (QLabel *l : dialog->findChildren<QLabel *>())
                general = general || l->text() == QLatin1String("You are currently in General Business (Clean Core "
                                                                 "Workspace) mode.");
            QVERIFY(general);
            seen = true;
            // Closes the dialog; until then openQuickLauncher() would not come back.
            dialog->reject();
        });
        w->openQuickLauncher();
        // Set only after all checks inside passed, as a failed one leaves the callback early.
        QVERIFY(seen);
    }

    // A second start hands its launch argument to the running window.
    void launchArgumentFromASecondInstance()
    {
        QTemporaryDir runtime;
        // The runtime folder must belong to the user alone, so reading, writing and entering it
        // are limited to the owner.
        QVERIFY(QFile::setPermissions(runtime.path(),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        // The environment is shared by the whole test process. The old value is kept and put back
        // at the end, after the listener has gone.
        const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        Fixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        auto w = f.window();
        std::unique_ptr<QLocalServer> server(listenForOtherInstances());
        QLocalServer *listener = server.get();
        MainWindow *window = w.get();
        // Wired as in the program: the listener reports a connection, and the callback names the
        // window that is to receive the argument. The window is the context, so the connection
        // ends with it.
        QObject::connect(listener, &QLocalServer::newConnection, window, [listener, window] {
            onSingleInstanceConnection(listener, window, [window]() -> QWidget * { return window; });
        });
        f.log->calls.clear();
        // Sender and receiver share this process. Handing over succeeds first, and the page
        // changes only when the event loop runs in the next line.
        QVERIFY(handOverToRunningInstance(QStringLiteral("solvanta://pos")));
        QTRY_COMPARE(w->currentPageKey(), QStringLiteral("pos"));
        // Delivered like any other text, but it is not exactly "--sync", so it matches no known
        // argument and the page stays.
        QVERIFY(handOverToRunningInstance(QStringLiteral("--sync; rm -rf ~")));
        // There is no change to wait for, so a fixed time is given in which a wrong reaction could
        // show.
        QTest::qWait(100);
        QCOMPARE(w->currentPageKey(), QStringLiteral("pos"));
        server.reset();
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
    }

    void moduleGroupsFold()
    {
        Fixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        setActiveBusinessModules(f.fresh.get(), {QStringLiteral("retail_shop")});
        // The owner has chosen to see the business modules (a window too short
        // for them starts with them folded).
        f.fresh->writeSecureValue(QStringLiteral("sidebar_business_modules_folded"), QStringLiteral("false"));
        auto w = f.window();
        auto *entry = w->findChild<SidebarNavItem *>(QStringLiteral("module:layaway"));
        QVERIFY(entry && entry->isVisibleTo(w.get()));
        QPushButton *header = w->findChild<QPushButton *>(QStringLiteral("ModuleGroupHeader"));
        // The header toggles its group; from unfolded, one click folds it.
        QTest::mouseClick(header, Qt::LeftButton);
        QVERIFY(!entry->isVisibleTo(w.get()));
        // A rebuild keeps the group folded.
        w->rebuildBusinessModuleSidebar();
        entry = w->findChild<SidebarNavItem *>(QStringLiteral("module:layaway"));
        // The rebuild may leave old entries waiting for deletion, and plain event handling in a
        // test does not reach those. Sending the deletions now keeps findChild() from returning an
        // entry of the former sidebar.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!w->findChild<SidebarNavItem *>(QStringLiteral("module:layaway"))->isVisibleTo(w.get()));
        // Without "modules.use" there are no groups at all.
        f.role(QStringLiteral("storekeeper"));
        // The same step again: a leftover entry would otherwise still be found and make the group
        // seem present.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!w->findChild<SidebarNavItem *>(QStringLiteral("module:layaway")));
    }
};

// Supplies main() with a QApplication, which widgets need. The moc file is included after it
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
