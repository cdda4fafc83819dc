/*
 * Describes the shell's pages, desks and shift check-in as data that the main window can work
 * from. A page entry carries its key, title and sidebar group, a create function that builds the
 * page from the ShellContext, and often a connectToWindow function that ties its signals to the
 * window. Further requests reach a page through named actions, each taking the page and one
 * string. Services may be absent, so the create functions hand over null pointers or empty
 * callbacks in that case. Callbacks that can outlive a page, window or service mostly hold it by
 * QPointer and check it when they run. defaultShellSetup() gathers the whole set.
 */
#include "shell/mainwindow/ShellRegistry.h"

#include "desks/engine/DeskDialog.h"
#include "desks/pos/hooks/HospitalityFloor.h"
#include "pages/accounting/AccountingPage.h"
#include "pages/analytics/AnalyticsFxPage.h"
#include "pages/customers/CustomersPage.h"
#include "pages/dashboard/DashboardPage.h"
#include "pages/devices/DevicesPage.h"
#include "pages/documents/DocumentsPage.h"
#include "pages/hub/IndustryHubPage.h"
#include "pages/inventory/InventoryPage.h"
#include "pages/pos/PosPage.h"
#include "pages/reports/ReportsPage.h"
#include "pages/reports/engine/ReportPaperCanvas.h"
#include "pages/settings/SettingsPage.h"
#include "pages/staff/ShiftCheckInDialog.h"
#include "pages/staff/StaffPage.h"
#include "pages/sync/SyncEngineFeed.h"
#include "pages/sync/SyncVaultPage.h"
#include "services/cloud/SyncEngine.h"
#include "shell/LockOverlay.h"
#include "shell/auth/ServerAddress.h"
#include "shell/mainwindow/MainWindow.h"
#include "shell/mainwindow/InventoryToolsDesks.h"
#include "shell/mainwindow/ShellServices.h"
#include "uikit/Theme.h"

#include <QEvent>
#include <QPointer>
#include <QStringList>
#include <QTableView>
#include <QPushButton>
#include <QTimer>

namespace solvanta {

namespace {

// Writes the till's pending cart draft the moment the screen locks.
class DraftFlushOnLock : public QObject {
public:
    // The parent decides how long the filter lives. Qt drops an event filter by itself once the
    // filter object is destroyed, so nobody has to remove it.
    DraftFlushOnLock(PosPage *page, QObject *parent) : QObject(parent), m_page(page) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The overlay's Show event is taken as the moment of locking. The event is then passed on
        // to the base class, which does not swallow it, so the overlay still appears.
        if (event->type() == QEvent::Show && m_page) m_page->flushCartDraft();
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<PosPage> m_page;
};

// The push of what a page has just written, at once; empty without a sync engine.
std::function<void()> pushNow(const ShellContext &context)
{
    // Callers must test the result before calling it, as the till's desk launcher does with "&&
    // push": calling an empty std::function throws.
    return context.services ? context.services->pushNowCallback() : std::function<void()>();
}

// A page that shows the catalogue hears from the window whether its reading
// ahead is still under way, and when it has landed.
template <class Page>
void hearCatalogueArrival(Page *page, MainWindow *window)
{
    // The page keeps this callback and may ask after the window is gone. The guarded pointer then
    // makes the answer false instead of reaching into a destroyed object.
    QPointer<MainWindow> host(window);
    page->setCatalogueArriving([host]() { return host && host->catalogueArriving(); });
    // The page is the receiver, so the connection ends with it. Page must have both
    // setCatalogueArriving() and a catalogueArrived() member that fits the signal, or the template
    // does not compile.
    QObject::connect(window, &MainWindow::catalogueRead, page, &Page::catalogueArrived);
}

PageEntry dashboardPage()
{
    PageEntry entry;
    entry.key = QStringLiteral("dashboard");
    entry.title = QStringLiteral("Overview");
    entry.glyph = 0xF200;
    entry.group = QString::fromLatin1(kGroupDailySales);
    entry.create = [](const ShellContext &context, QWidget *parent) -> QWidget * {
        auto *page = new DashboardPage(context.vault, parent);
        SyncEngine *sync = context.services ? context.services->syncEngine() : nullptr;
        QPointer<SyncEngine> engine(sync);
        // Whether the page gets a sync callback at all is settled here, once, by the engine
        // present at creation. The guarded pointer covers the other case, an engine that goes away
        // later: the call then does nothing.
        page->setCloudSync(sync ? std::function<void()>([engine] {
                               if (engine) engine->synchronizeNow();
                           })
                                : std::function<void()>(),
                           pushNow(context));
        return page;
    };
    // The cast is unchecked, here and in the other entries: the page passed in must be the one
    // this same entry's create function made.
    entry.connectToWindow = [](QWidget *page, MainWindow *window) {
        QObject::connect(static_cast<DashboardPage *>(page), &DashboardPage::navigateRequested, window,
                         &MainWindow::navigateTo);
    };
    // Actions are looked up by name and all share one signature, so an action that needs no
    // argument simply leaves the string unnamed.
    entry.actions.insert(QString::fromLatin1(page_action::kRefresh),
                         [](QWidget *page, const QString &) { static_cast<DashboardPage *>(page)->refresh(); });
    return entry;
}

PageEntry tillPage()
{
    PageEntry entry;
    entry.key = QStringLiteral("pos");
    entry.title = QStringLiteral("Point of Sale");
    entry.glyph = 0xF788;
    entry.shortcutHint = QStringLiteral("F2");
    entry.group = QString::fromLatin1(kGroupDailySales);
    entry.create = [](const ShellContext &context, QWidget *parent) -> QWidget * {
        auto *page =
            new PosPage(context.vault, context.services ? context.services->hardware() : nullptr, parent);
        page->setObjectName(QStringLiteral("PosPage"));
        // A sale goes up to the cloud at once, not at the next cycle.
        if (SyncEngine *sync = context.services ? context.services->syncEngine() : nullptr)
            QObject::connect(page, &PosPage::saleCompleted, sync, &SyncEngine::pushPendingChangesNow);
        // Only saleCompleted is tied to the engine above. Whatever else the page wants sent at
        // once has to go through this callback.
        page->setPushNow(pushNow(context));
        if (context.services) page->setIntegrationGateway(context.services->payments());
        page->setFiscalManager(context.services ? context.services->fiscal() : nullptr);
        // The till's desk buttons open the declared desks through their rights check.
        DeskLauncher desks;
        // The floor has to be named here because it is no declared desk. Without this the till
        // would be told that it does not exist, although open() below can show it.
        desks.has = [](const QString &name) {
            return name == QLatin1String("hospitality_floor") || declaredDesk(name) != nullptr;
        };
        // The callback is made now and stored in the lambda, because context is only a reference
        // for the length of the create call, while the launcher is used long after it.
        desks.open = [push = pushNow(context)](QWidget *owner, VaultDatabase *vault, const QString &name) {
            // The floor is a panel of its own rather than a declared table.
            if (name == QLatin1String("hospitality_floor")) openHospitalityFloor(owner, vault);
            // A name that no declared desk answers to gives a null spec, and nothing is opened.
            if (const DeskSpec *spec = declaredDesk(name)) openDesk(owner, vault, *spec);
            // The job cards written at the counter go up once the desk is closed.
            if (name == QLatin1String("service_job_cards") && push) push();
        };
        page->setDeskLauncher(desks);
        return page;
    };
    entry.connectToWindow = [](QWidget *page, MainWindow *window) {
        // The lock is made after the pages; hook it once the window is built.
        QPointer<PosPage> till(static_cast<PosPage *>(page));
        QPointer<MainWindow> host(window);
        // A zero timer runs once control is back in the event loop. With the page as its context
        // object, it is dropped if the page is destroyed before then.
        QTimer::singleShot(0, page, [till, host]() {
            if (!till || !host || !host->lockOverlay()) return;
            // The page is both the one to flush and the parent of the filter, so the filter is
            // deleted with the page and the overlay is left without it.
            host->lockOverlay()->installEventFilter(new DraftFlushOnLock(till, till));
        });
        hearCatalogueArrival(till.data(), window);
    };
    // The cart is its operator's: it waits under their name for the next one.
    entry.beforeSignOut = [](QWidget *page) { return static_cast<PosPage *>(page)->handOverTill(); };
    entry.actions.insert(QString::fromLatin1(page_action::kShown), [](QWidget *page, const QString &) {
        static_cast<PosPage *>(page)->focusSearchField();
    });
    // The scanned code travels as the action's string argument and reaches the till unchanged.
    entry.actions.insert(
        QString::fromLatin1(page_action::kScannedCode),
        [](QWidget *page, const QString &code) { static_cast<PosPage *>(page)->takeScannerCode(code); });
    entry.actions.insert(QString::fromLatin1(page_action::kRefresh),
                         [](QWidget *page, const QString &) { static_cast<PosPage *>(page)->refresh(); });
    return entry;
}

PageEntry inventoryPage()
{
    PageEntry entry;
    entry.key = QStringLiteral("inventory");
    entry.title = QStringLiteral("Products & Stock");
    entry.glyph = 0xF468;
    entry.group = QString::fromLatin1(kGroupDailySales);
    entry.create = [](const ShellContext &context, QWidget *parent) -> QWidget * {
        auto *page = new InventoryPage(context.vault, parent);
        page->setObjectName(QStringLiteral("InventoryPage"));
        // This asks the services directly but comes to the same as pushNow(): an empty function
        // when there are no services.
        page->setPushAfterImport(context.services ? context.services->pushNowCallback() : std::function<void()>());
        page->addToolsEntries(inventoryToolsDesks(page, context.vault));
        return page;
    };
    // "low" shows the low and out-of-stock view, any other filter the whole catalogue.
    const PageAction filter = [](QWidget *page, const QString &argument) {
        auto *inventory = static_cast<InventoryPage *>(page);
        // An empty argument matches neither branch, so the view stays as it was. That matters
        // because the same handler also runs when the page is merely shown: "low" narrows the
        // list, "all" widens it, and "" leaves the user's own view alone.
        if (argument == QLatin1String("low"))
            inventory->showLowStock();
        else if (!argument.isEmpty())
            inventory->showAllProducts();
    };
    entry.connectToWindow = [](QWidget *page, MainWindow *window) {
        hearCatalogueArrival(static_cast<InventoryPage *>(page), window);
    };
    // What it first shows is the catalogue: made ready once that has been read.
    entry.readyAfterCatalogue = true;
    // This is the work that readyAfterCatalogue holds back; the flag and the action belong
    // together.
    entry.actions.insert(QString::fromLatin1(page_action::kPrepare), [](QWidget *page, const QString &) {
        static_cast<InventoryPage *>(page)->prepareFirstShowing();
    });
    // One handler under two names, so a filter can come along with the showing of the page or be
    // sent to it afterwards.
    entry.actions.insert(QString::fromLatin1(page_action::kShown), filter);
    entry.actions.insert(QString::fromLatin1(page_action::kFilter), filter);
    entry.actions.insert(QString::fromLatin1(page_action::kRefresh),
                         [](QWidget *page, const QString &) { static_cast<InventoryPage *>(page)->refresh(); });
    entry.actions.insert(QString::fromLatin1(page_action::kProductionBatches), [](QWidget *page, const QString &) {
        static_cast<InventoryPage *>(page)->openProductionBatchesDialog();
    });
    entry.actions.insert(QString::fromLatin1(page_action::kConsignmentLoadout), [](QWidget *page, const QString &) {
        static_cast<InventoryPage *>(page)->openConsignmentLoadoutDialog();
    });
    return entry;
}

// Opens a hub module through the desk registered for it, on the page that
// owns it as the window has it when the module is launched.
IndustryHubPage::LauncherLookup hubLaunchers(MainWindow *window)
{
    // The lookup is kept by the hub page and the launchers it returns may be kept too, so neither
    // may hold the window by a plain pointer.
    QPointer<MainWindow> host(window);
    // The desks are the same for the whole run: listed once, not once for
    // every module the hub looks up.
    auto desks = std::make_shared<const std::vector<DeskEntry>>(businessDesks());
    // The answer is an empty function when the window is gone or when no usable desk is registered
    // under the key. The list is shared by pointer, so copying this lookup does not copy the
    // desks.
    return [host, desks](const QString &moduleKey) -> std::function<void()> {
        if (!host) return {};
        for (const DeskEntry &desk : *desks) {
            // A desk counts only if it has an open function and the window has its page. The first
            // match wins, so with two desks under one key the earlier one in businessDesks() is
            // used, unless its page is absent.
            if (desk.moduleKey != moduleKey || !desk.open || !host->hasPage(desk.pageKey)) continue;
            // The key and the function are copied so that the launcher stands on its own, without
            // a reference into the list.
            const QString pageKey = desk.pageKey;
            const auto open = desk.open;
            return [host, pageKey, open]() {
                if (!host) return;
                // The page is fetched at the time of the launch and not when the hub looked the
                // module up. If the window has none by then, the launch does nothing.
                if (QWidget *owner = host->page(pageKey)) open(owner);
            };
        }
        return {};
    };
}

PageEntry hubPage()
{
    PageEntry entry;
    entry.key = QStringLiteral("modules");
    entry.title = QStringLiteral("Industry Hub");
    entry.glyph = 0xF5FD;
    entry.shortcutHint = QStringLiteral("Ctrl+K");
    entry.group = QString::fromLatin1(kGroupDailySales);
    entry.create = [](const ShellContext &context, QWidget *parent) -> QWidget * {
        // Unlike most entries, this one needs the window already in create, because the page takes
        // the launcher lookup in its constructor.
        auto *page = new IndustryHubPage(context.vault, hubLaunchers(context.window), parent);
        page->setObjectName(QStringLiteral("IndustryHubPage"));
        return page;
    };
    entry.connectToWindow = [](QWidget *page, MainWindow *window) {
        auto *hub = static_cast<IndustryHubPage *>(page);
        QObject::connect(hub, &IndustryHubPage::moduleLaunchRequested, window,
                         [window](const QString &key, const QString &title, const std::function<void()> &launcher,
                                  bool viewOnly) {
                             // The prefix keeps hub modules apart from other embedded ones under
                             // the same name: "tables_kot" is launched as "hub:tables_kot".
                             window->launchEmbeddedModule(QStringLiteral("hub:") + key, title, launcher, viewOnly);
                         });
        QObject::connect(hub, &IndustryHubPage::activeHubModulesChanged, window,
                         &MainWindow::rebuildHubModuleSidebar);
        // The top bar's Modules button counts what the hub lists.
        QObject::connect(hub, &IndustryHubPage::listedModulesCounted, window, [window](int count) {
            // The button is found by its object name, so renaming it would quietly stop the count
            // from showing. Until a button of that name exists, nothing happens.
            if (auto *button = window->findChild<QPushButton *>(QStringLiteral("ModulesButton")))
                button->setToolTip(QStringLiteral("Search & Launch any of the %1 Industry Packs (Ctrl+K)").arg(count));
        });
        // The pages it launches into are made before or after it: list again once all are there.
        QTimer::singleShot(0, hub, &IndustryHubPage::refresh);
    };
    entry.pinnedHubModules = [](QWidget *page) {
        std::vector<HubModuleEntry> entries;
        // Each module is reduced to what the sidebar needs. The launcher comes along as the hub
        // holds it, so a sidebar entry opens the module in the same way as its card.
        for (const IndustryModule &module : static_cast<IndustryHubPage *>(page)->activeHubModules())
            entries.push_back({module.key, module.code, module.title, module.launcher});
        return entries;
    };
    const PageAction shown = [](QWidget *page, const QString &) {
        auto *hub = static_cast<IndustryHubPage *>(page);
        // The list is refreshed before the search field takes the keyboard, so typing starts on a
        // current list.
        hub->refresh();
        hub->focusSearch();
    };
    entry.actions.insert(QString::fromLatin1(page_action::kShown), shown);
    // A theme change redraws the cards; the keyboard stays where it was.
    entry.actions.insert(QString::fromLatin1(page_action::kRefresh),
                         [](QWidget *page, const QString &) { static_cast<IndustryHubPage *>(page)->refresh(); });
    entry.actions.insert(QString::fromLatin1(page_action::kQuickLauncher), [](QWidget *page, const QString &) {
        auto *hub = static_cast<IndustryHubPage *>(page);
        // The launcher is given the top-level window that holds the hub and not the hub page
        // itself.
        hub->openQuickLauncher(hub->window());
    });
    return entry;
}

PageEntry documentsPage()
{
    PageEntry entry;
    entry.key = QStringLiteral("documents");
    entry.title = QStringLiteral("Documents & LPOs");
    entry.glyph = 0xF571;
    entry.group = QString::fromLatin1(kGroupDailySales);
    entry.create = [](const ShellContext &context, QWidget *parent) -> QWidget * {
        auto *page =
            new DocumentsPage(context.vault, context.services ? context.services->hardware() : nullptr, parent);
        page->setObjectName(QStringLiteral("DocumentsPage"));
        page->setPushNow(pushNow(context));
        if (context.services) page->setIntegrationGateway(context.services->payments());
        page->setFiscalManager(context.services ? context.services->fiscal() : nullptr);
        // The toolbar's desks open the declared desks through their rights check.
        DeskLauncher documentDesks;
        // Here only declared desks count. The hospitality floor, which the till adds by hand, is
        // answered with no unless it is declared as well.
        documentDesks.has = [](const QString &name) { return declaredDesk(name) != nullptr; };
        documentDesks.open = [](QWidget *owner, VaultDatabase *vault, const QString &name) {
            if (const DeskSpec *spec = declaredDesk(name)) openDesk(owner, vault, *spec);
        };
        page->setDeskLauncher(documentDesks);
        return page;
    };
    entry.actions.insert(QString::fromLatin1(page_action::kNewDocument), [](QWidget *page, const QString &kind) {
        static_cast<DocumentsPage *>(page)->openNewDocumentDialog(kind);
    });
    // "type|status": either part may be empty.
    entry.actions.insert(QString::fromLatin1(page_action::kFilter), [](QWidget *page, const QString &argument) {
        // "invoice|paid" gives both parts and "|paid" an empty type. Plain "invoice" has no second
        // part, and value(1) then returns an empty string where an index would run past the end.
        const QStringList parts = argument.split(QLatin1Char('|'));
        static_cast<DocumentsPage *>(page)->applyFilter(parts.value(0), parts.value(1));
    });
    // Coming back to the page reloads it, unlike the refresh action below.
    entry.actions.insert(QString::fromLatin1(page_action::kShown),
                         [](QWidget *page, const QString &) { static_cast<DocumentsPage *>(page)->refresh(); });
    entry.actions.insert(QString::fromLatin1(page_action::kRefresh), [](QWidget *page, const QString &) {
        // Only a repaint of the visible rows is asked for, nothing is read again here. It must go
        // to the viewport, since that is the widget a table view draws its rows on.
        if (auto *view = static_cast<DocumentsPage *>(page)->table()) view->viewport()->update();
    });
    return entry;
}

PageEntry customersPage()
{
    PageEntry entry;
    entry.key = QStringLiteral("customers");
    entry.title = QStringLiteral("Customers");
    entry.glyph = 0xF0C0;
    entry.group = QString::fromLatin1(kGroupManagement);
    entry.create = [](const ShellContext &context, QWidget *parent) -> QWidget * {
        auto *page = new CustomersPage(context.vault, parent);
        page->setObjectName(QStringLiteral("CustomersPage"));
        if (context.services) page->setIntegrationGateway(context.services->payments());
        return page;
    };
    entry.connectToWindow = [](QWidget *page, MainWindow *window) {
        QPointer<MainWindow> host(window);
        QObject::connect(static_cast<CustomersPage *>(page), &CustomersPage::openIntegrationsSettingsRequested, window,
                         [host] {
                             // Without the check the window would be sent to a page it does not
                             // have, as in a setup that leaves settings out.
                             if (host && host->hasPage(QStringLiteral("settings"))) {
                                 host->navigateTo(QStringLiteral("settings"));
                                 // The section is chosen after the page has been opened.
                                 // "payments" is turned into a section by the settings entry's own
                                 // action, so the word must be one that sectionForName() knows.
                                 host->runPageAction(QStringLiteral("settings"), QLatin1String(page_action::kSection),
                                                     QStringLiteral("payments"));
                             }
                         });
    };
    entry.actions.insert(QString::fromLatin1(page_action::kRefresh),
                         [](QWidget *page, const QString &) { static_cast<CustomersPage *>(page)->refresh(); });
    entry.actions.insert(QString::fromLatin1(page_action::kPrepare), [](QWidget *page, const QString &) {
        static_cast<CustomersPage *>(page)->prepareFirstShowing();
    });
    return entry;
}

PageEntry reportsPage()
{
    PageEntry entry;
    entry.key = QStringLiteral("reports");
    entry.title = QStringLiteral("Reports Center");
    entry.glyph = 0xF56C;
    entry.shortcutHint = QStringLiteral("F7");
    entry.group = QString::fromLatin1(kGroupManagement);
    entry.create = [](const ShellContext &context, QWidget *parent) -> QWidget * {
        auto *page = new ReportsPage(context.vault, parent);
        page->setObjectName(QStringLiteral("ReportsPage"));
        page->setPushNow(pushNow(context));
        return page;
    };
    entry.connectToWindow = [](QWidget *page, MainWindow *window) {
        // The page only announces the sealed report. What follows from it is the window's
        // business, so the page needs no knowledge of backups or other pages.
        QObject::connect(static_cast<ReportsPage *>(page), &ReportsPage::zReportSealed, window,
                         &MainWindow::onZReportSealed);
    };
    // The argument is the id of the shift whose handover is to be shown.
    entry.actions.insert(QString::fromLatin1(page_action::kShiftReport), [](QWidget *page, const QString &id) {
        static_cast<ReportsPage *>(page)->showShiftHandover(id);
    });
    entry.actions.insert(QString::fromLatin1(page_action::kRefresh), [](QWidget *page, const QString &) {
        // Going through QWidget picks its plain update(), which only schedules a repaint: the
        // report on the paper is redrawn, not worked out again. Without a canvas there is nothing
        // to do.
        if (auto *canvas = static_cast<QWidget *>(static_cast<ReportsPage *>(page)->canvas())) canvas->update();
    });
    entry.actions.insert(QString::fromLatin1(page_action::kPrepare),
                         [](QWidget *page, const QString &) { static_cast<ReportsPage *>(page)->prepareFirstShowing(); });
    return entry;
}

PageEntry staffPage()
{
    PageEntry entry;
    entry.key = QStringLiteral("staff");
    entry.title = QStringLiteral("Team & Payroll");
    entry.glyph = 0xF508;
    entry.group = QString::fromLatin1(kGroupManagement);
    entry.create = [](const ShellContext &context, QWidget *parent) -> QWidget * {
        auto *page = new StaffPage(context.vault, parent);
        page->setObjectName(QStringLiteral("StaffPage"));
        return page;
    };
    entry.connectToWindow = [](QWidget *page, MainWindow *window) {
        QPointer<MainWindow> host(window);
        QObject::connect(static_cast<StaffPage *>(page), &StaffPage::openNumberingSettingsRequested, window, [host] {
            if (host && host->hasPage(QStringLiteral("settings"))) {
                host->navigateTo(QStringLiteral("settings"));
                // This follows the same path as the link from the customers page, with another
                // section name: open settings first, then move to "staff-ids".
                host->runPageAction(QStringLiteral("settings"), QLatin1String(page_action::kSection),
                                    QStringLiteral("staff-ids"));
            }
        });
    };
    entry.actions.insert(QString::fromLatin1(page_action::kRefresh),
                         [](QWidget *page, const QString &) { static_cast<StaffPage *>(page)->refresh(); });
    return entry;
}

PageEntry analyticsPage()
{
    PageEntry entry;
    entry.key = QStringLiteral("analytics");
    entry.title = QStringLiteral("Analytics & FX");
    entry.glyph = 0xF201;
    entry.group = QString::fromLatin1(kGroupManagement);
    entry.create = [](const ShellContext &context, QWidget *parent) -> QWidget * {
        return new AnalyticsFxPage(context.vault, parent);
    };
    entry.connectToWindow = [](QWidget *page, MainWindow *window) {
        // The signal feeds navigateTo() directly, as on the dashboard, so what the page emits has
        // to be a page key the window knows.
        QObject::connect(static_cast<AnalyticsFxPage *>(page), &AnalyticsFxPage::navigateRequested, window,
                         &MainWindow::navigateTo);
    };
    entry.actions.insert(QString::fromLatin1(page_action::kRefresh),
                         [](QWidget *page, const QString &) { static_cast<AnalyticsFxPage *>(page)->refresh(); });
    return entry;
}

PageEntry accountingPage()
{
    PageEntry entry;
    entry.key = QStringLiteral("accounting");
    entry.title = QStringLiteral("Accounting & Bills");
    entry.glyph = 0xF24E;
    entry.group = QString::fromLatin1(kGroupManagement);
    entry.create = [](const ShellContext &context, QWidget *parent) -> QWidget * {
        auto *page = new AccountingPage(context.vault, parent);
        page->setObjectName(QStringLiteral("AccountingPage"));
        // Imports and ordinary writes have separate callbacks on this page, yet both get the same
        // push. Leaving one out would leave that kind of change without its immediate push.
        page->setPushAfterImport(pushNow(context));
        page->setPushNow(pushNow(context));
        return page;
    };
    entry.actions.insert(QString::fromLatin1(page_action::kRefresh),
                         [](QWidget *page, const QString &) { static_cast<AccountingPage *>(page)->refresh(); });
    return entry;
}

PageEntry devicesPage()
{
    PageEntry entry;
    entry.key = QStringLiteral("devices");
    entry.title = QStringLiteral("Devices & IoT");
    entry.glyph = 0xF519;
    entry.group = QString::fromLatin1(kGroupWorkspace);
    entry.create = [](const ShellContext &context, QWidget *parent) -> QWidget * {
        ShellServices *services = context.services;
        // Server, beacon and hardware may each be null, so the page can be built without any
        // services.
        auto *page = new DevicesEcosystemPage(context.vault, services ? services->lanServer() : nullptr,
                                              services ? services->lanBeacon() : nullptr,
                                              services ? services->hardware() : nullptr, parent);
        page->setObjectName(QStringLiteral("DevicesPage"));
        // The host switch starts and stops the server and the beacon at once.
        if (services) {
            QPointer<ShellServices> owner(services);
            // The switch is set only when services exist at creation. Should they be gone by the
            // time it is used, the page gets back an untouched LanHostNow.
            page->setLanHostSwitch([owner](bool on) {
                LanHostNow now;
                if (!owner) return now;
                // The switch is thrown first, and server and beacon are asked for afterwards, so
                // the page gets the pointers as they stand after the change. A failure leaves its
                // text in now.error, which travels back in the same answer.
                owner->setLanHostRunning(on, &now.error);
                now.server = owner->lanServer();
                now.beacon = owner->lanBeacon();
                return now;
            });
        }
        return page;
    };
    entry.connectToWindow = [](QWidget *page, MainWindow *window) {
        QObject::connect(static_cast<DevicesEcosystemPage *>(page), &DevicesEcosystemPage::smartCaptureAutofillRequested,
                         window, [window](const CaptureEventRecord &event) {
                             // The stored record is turned into a capture before it is routed, so
                             // the window gets type, raw text and parsed fields without handling
                             // the record itself.
                             window->routeSmartCapture(
                                 makeSmartCapture(event.capture_type, event.raw_text, event.parsed_fields));
                         });
    };
    entry.actions.insert(QString::fromLatin1(page_action::kShown),
                         [](QWidget *page, const QString &) { static_cast<DevicesEcosystemPage *>(page)->refresh(); });
    // This gives the window a way to close the page's displays without knowing the page's type.
    entry.actions.insert(QString::fromLatin1(page_action::kCloseDisplays), [](QWidget *page, const QString &) {
        static_cast<DevicesEcosystemPage *>(page)->closeAllDisplays();
    });
    return entry;
}

PageEntry syncPage()
{
    PageEntry entry;
    entry.key = QStringLiteral("sync");
    entry.title = QStringLiteral("Cloud & Backups");
    entry.glyph = 0xF0EE;
    entry.group = QString::fromLatin1(kGroupWorkspace);
    entry.create = [](const ShellContext &context, QWidget *parent) -> QWidget * {
        SyncEngine *engine = context.services ? context.services->syncEngine() : nullptr;
        // The page takes the feed in its constructor, so the feed has to exist first and starts
        // without a parent. Without an engine the page is built with a null feed.
        auto *feed = engine ? new SyncEngineFeed(engine) : nullptr;
        auto *page = new SyncVaultPage(context.vault, feed, parent);
        // From here on the page owns the feed, and Qt deletes it with the page. Without this step
        // nothing would free it.
        if (feed) feed->setParent(page);
        page->setObjectName(QStringLiteral("SyncVaultPage"));
        return page;
    };
    entry.connectToWindow = [](QWidget *page, MainWindow *window) {
        QPointer<MainWindow> host(window);
        QObject::connect(static_cast<SyncVaultPage *>(page), &SyncVaultPage::openMobileMonitorRequested, page,
                         [host] {
                             // The services are asked for at the click, not at connection time, so
                             // the link also works if the window gets them later and does nothing
                             // while there are none.
                             if (host && host->services()) host->services()->openLiveMonitor(host);
                         });
    };
    // Wraps a page method without arguments as an action and drops the string. Actions that need
    // the string, or fixed values of their own, are written out below instead.
    const auto on = [](void (SyncVaultPage::*run)()) {
        return [run](QWidget *page, const QString &) { (static_cast<SyncVaultPage *>(page)->*run)(); };
    };
    entry.actions.insert(QString::fromLatin1(page_action::kExportBackup), on(&SyncVaultPage::exportEncryptedBackup));
    // The argument is the path of the backup file and is passed on as given.
    entry.actions.insert(QString::fromLatin1(page_action::kRestoreBackup), [](QWidget *page, const QString &path) {
        static_cast<SyncVaultPage *>(page)->restoreBackupFromFile(path);
    });
    entry.actions.insert(QString::fromLatin1(page_action::kScheduledBackup), on(&SyncVaultPage::runScheduledBackups));
    // The exit backup and the Z report backup below call the same method with the two flags the
    // other way round, so they must not be merged into one call.
    entry.actions.insert(QString::fromLatin1(page_action::kExitBackup), [](QWidget *page, const QString &) {
        static_cast<SyncVaultPage *>(page)->runTriggeredBackup(QStringLiteral("app_exit"), false, true);
    });
    entry.actions.insert(QString::fromLatin1(page_action::kZReportBackup), [](QWidget *page, const QString &zNumber) {
        // The report number becomes part of the label: number 42 gives "zreport_42".
        static_cast<SyncVaultPage *>(page)->runTriggeredBackup(QStringLiteral("zreport_") + zNumber, true, false);
    });
    entry.actions.insert(QString::fromLatin1(page_action::kRefresh), on(&SyncVaultPage::refresh));
    return entry;
}

PageEntry settingsPage()
{
    PageEntry entry;
    entry.key = QStringLiteral("settings");
    entry.title = QStringLiteral("Settings");
    entry.glyph = 0xF1DE;
    entry.group = QString::fromLatin1(kGroupWorkspace);
    entry.create = [](const ShellContext &context, QWidget *parent) -> QWidget * {
        ShellServices *services = context.services;
        auto *page = new SettingsPage(context.vault, context.api, services ? services->hardware() : nullptr,
                                      services ? services->payments() : nullptr,
                                      services ? services->fiscal() : nullptr, parent);
        page->setObjectName(QStringLiteral("SettingsPage"));
        // The lambda below lives as long as the page, so it copies the vault pointer and not the
        // context, which is only borrowed for this call.
        VaultDatabase *vault = context.vault;
        // The page gets two questions to ask: whether the vault already holds a business, and
        // whether an address is acceptable, with the reason written to why. The first is worked
        // out anew at each call, so it follows the vault as it changes.
        page->setServerAddressRules([vault] { return vaultHoldsBusiness(vault); },
                                    [](const QString &address, QString *why) {
                                        return isAcceptableServerAddress(address, why);
                                    });
        return page;
    };
    entry.connectToWindow = [](QWidget *page, MainWindow *window) {
        auto *settings = static_cast<SettingsPage *>(page);
        QObject::connect(settings, &SettingsPage::themeChanged, window, [window](bool dark) {
            // toggleTheme() flips whatever is set, so it may run only when the wish differs from
            // the present state. If the theme is already dark and dark is asked for, calling it
            // would switch to light.
            if (dark != isDarkTheme()) window->toggleTheme();
        });
        QObject::connect(settings, &SettingsPage::languageOrCountryChanged, window,
                         &MainWindow::refreshBrandingAndLanguage);
        QObject::connect(settings, &SettingsPage::logoutRequested, window, &MainWindow::signOut);
        // A changed idle time or lock switch holds from now on, not from the next sign-in.
        QObject::connect(settings, &SettingsPage::lockSettingsChanged, window, [window] {
            // The overlay is made after the pages, so it can still be missing here.
            if (window->lockOverlay()) window->lockOverlay()->reloadSettings();
        });
        QObject::connect(settings, &SettingsPage::openSetupWizardRequested, window, &MainWindow::openFirstLaunchWizard);
        QObject::connect(settings, &SettingsPage::checkUpdatesRequested, window,
                         [window] { window->openSoftwareUpdaterDialog(true); });
        // A pack switched on or off changes the sidebar, the hub and the menus.
        QObject::connect(settings, &SettingsPage::businessModulesChanged, window, &MainWindow::applyShellPermissions);
        // After a reset the cloud hears of it at once and the overview shows
        // the shop as it now is.
        QObject::connect(settings, &SettingsPage::shopResetCompleted, window, [window] {
            // The sync is asked for before the window moves to the dashboard. Both services and
            // engine may be missing, and the move happens all the same.
            if (window->services() && window->services()->syncEngine())
                window->services()->syncEngine()->synchronizeNow();
            window->navigateTo(QStringLiteral("dashboard"));
        });
    };
    // Other pages name a section by a word, such as "payments" or "staff-ids", and the page class
    // translates it. That way they need not know the section type.
    entry.actions.insert(QString::fromLatin1(page_action::kSection), [](QWidget *page, const QString &name) {
        static_cast<SettingsPage *>(page)->showSection(SettingsPage::sectionForName(name));
    });
    // Only the exact text "true" turns the toggle on; "1", "True" or an empty string turn it off.
    // This is the way back from the window to the toggle, while themeChanged above goes from the
    // page to the window.
    entry.actions.insert(QString::fromLatin1(page_action::kDarkModeSilently), [](QWidget *page, const QString &on) {
        static_cast<SettingsPage *>(page)->setDarkModeToggleSilently(on == QLatin1String("true"));
    });
    entry.actions.insert(QString::fromLatin1(page_action::kLoadSettings),
                         [](QWidget *page, const QString &) { static_cast<SettingsPage *>(page)->reloadFromVault(); });
    entry.actions.insert(QString::fromLatin1(page_action::kResetShop),
                         [](QWidget *page, const QString &) { static_cast<SettingsPage *>(page)->openResetShopDialog(); });
    entry.actions.insert(QString::fromLatin1(page_action::kPrepare),
                         [](QWidget *page, const QString &) { static_cast<SettingsPage *>(page)->prepareFirstShowing(); });
    return entry;
}

} // namespace

// shellPageOrder() repeats these thirteen pages by key in the same order, so a page added or moved
// here has to be added or moved there too.
std::vector<PageEntry> shellPages()
{
    // Pages join here as they are built, in sidebar order.
    return {dashboardPage(), tillPage(),      inventoryPage(), documentsPage(), hubPage(),
            accountingPage(), customersPage(), staffPage(),     reportsPage(),   analyticsPage(),
            devicesPage(), syncPage(), settingsPage()};
}

std::vector<DeskEntry> businessDesks()
{
    // The till's own register dialogs; the industry desks join as they are built.
    const auto till = [](void (PosPage::*builder)()) {
        // Turns a PosPage method into a function that takes any widget. The cast is unchecked, so
        // these desks have to keep "pos" as their page key: that key is how the launcher picks the
        // widget it passes in.
        return [builder](QWidget *page) { (static_cast<PosPage *>(page)->*builder)(); };
    };
    // The last two entries open the same dialog under different module keys, so either key leads
    // to the tabs.
    std::vector<DeskEntry> desks = {
        {QStringLiteral("pos_openCashDrawerSafeDropDialog"), QStringLiteral("pos"),
         till(&PosPage::openCashDrawerSafeDropDialog)},
        {QStringLiteral("pos_openPosReturnWizardDialog"), QStringLiteral("pos"),
         till(&PosPage::openPosReturnWizardDialog)},
        {QStringLiteral("pos_openHospitalityTabsDialog"), QStringLiteral("pos"),
         till(&PosPage::openHospitalityTabsDialog)},
        {QStringLiteral("tables_kot"), QStringLiteral("pos"), till(&PosPage::openHospitalityTabsDialog)},
    };
    // The industry desks go in behind the till's own, and hubLaunchers() takes the first match. An
    // industry desk that repeats a till key is therefore passed over as long as the window has the
    // till page.
    for (DeskEntry &desk : industryDeskEntries())
        desks.push_back(std::move(desk));
    return desks;
}

ShiftCheckInRunner shellShiftCheckIn()
{
    return [](QWidget *parent, bool fromStartup) {
        ShiftCheckInOutcome outcome;
        // Only a MainWindow can supply the vault and the services. For any other parent, or a
        // window without a vault, the default outcome is returned and no dialog appears.
        auto *window = qobject_cast<MainWindow *>(parent);
        if (!window || !window->vault()) return outcome;
        // The clock-in and clock-out go up to the cloud at once, as a sale does.
        std::function<void()> pushNow = window->services() ? window->services()->pushNowCallback() : nullptr;
        // The dialog lives on the stack, so its answers have to be copied into the outcome before
        // it goes out of scope. The callback may be empty when the window has no services.
        ShiftCheckInDialog dialog(window->vault(), std::move(pushNow), fromStartup, parent);
        // exec() waits until the dialog is closed. The sign-out wish and the shift id are read
        // whether or not it was accepted, so a caller can act on them after a cancel too.
        outcome.accepted = dialog.exec() == QDialog::Accepted;
        outcome.signOutRequested = dialog.signOutRequested();
        outcome.shiftReportAttendanceId = dialog.yReportShiftId();
        return outcome;
    };
}

ShellSetup defaultShellSetup()
{
    // The pages and the desks are tied by page key: a desk whose page is not in this setup is
    // skipped by the hub's lookup.
    ShellSetup setup;
    setup.pages = shellPages();
    setup.desks = businessDesks();
    setup.shiftCheckIn = shellShiftCheckIn();
    return setup;
}

const QStringList &shellPageOrder()
{
    // Built at the first call and kept for the whole run, which is why a reference can be handed
    // out. The words must match the key of each page entry exactly: the till is "pos" and the hub
    // "modules".
    static const QStringList order = {
        QStringLiteral("dashboard"), QStringLiteral("pos"),     QStringLiteral("inventory"),
        QStringLiteral("documents"), QStringLiteral("modules"), QStringLiteral("accounting"),
        QStringLiteral("customers"), QStringLiteral("staff"),   QStringLiteral("reports"),
        QStringLiteral("analytics"), QStringLiteral("devices"), QStringLiteral("sync"),
        QStringLiteral("settings")};
    return order;
}

} // namespace solvanta
