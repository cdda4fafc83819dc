// The team, settings and industry hub pages in the main window as the program
// builds it: they are first shown long after the window is up, and then show
// their whole content, with what changed while they were hidden (a record
// saved, the operator's rights) and what the window asked of them before.
#include "../pages/TillPageFixture.h"
#include "FreshVault.h"
#include "SessionWindowKit.h"

#include "data/VaultDatabase.h"
#include "pages/hub/IndustryHubPage.h"
#include "pages/customers/CustomersPage.h"
#include "pages/hub/IndustryModules.h"
#include "pages/inventory/InventoryDelegates.h"
#include "pages/inventory/InventoryModel.h"
#include "pages/inventory/InventoryPage.h"
#include "pages/inventory/ProductEditor.h"
#include "pages/pos/CatalogueModel.h"
#include "pages/pos/PosPage.h"
#include "pages/reports/ReportsPage.h"
#include "pages/settings/SettingsPage.h"
#include "pages/staff/StaffDelegates.h"
#include "platform/localisation/UiTranslation.h"
#include "pages/staff/StaffPage.h"
#include "records/Parties.h"
#include "records/StaffActivity.h"
#include "records/StaffRecords.h"
#include "records/access/Permissions.h"
#include "records/access/RoleTemplates.h"
#include "records/access/StaffRole.h"
#include "shell/mainwindow/MainWindow.h"
#include "shell/mainwindow/ShellRegistry.h"
#include "uikit/FormWidgets.h"
#include "uikit/Navigation.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAction>
#include <QJsonArray>
#include <QJsonObject>
#include <QHash>
#include <QResizeEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

enum class Change { StaffMemberSaved, StaffSegmentLocked, SettingsSectionLocked, HubPageLocked };
// What reaches a page the window has not built yet.
enum class Notice { ProductPulled, SaleAtTheTill, RightsOfAnotherRole, BusinessProfileChanged };
// How a page is first reached from elsewhere in the window.
enum class Reach { TeamNumberingLink, CustomersIntegrationsLink, ScannedCode, ReportsShortcut };
// What changes after a page was made ready to show while the window waited.
enum class LaterChange { BusinessRenamed, ReceiptBrandingHidden, NothingChanged };
// What the operator does on the till at once after the window's first paint.
enum class AtOnce { Looks, ScansACode, EntersASearch, LeavesAndComesBack };
// What the operator does on the stock page at once after the window's first paint.
enum class StockAtOnce { Looks, Searches, OpensAProduct, OpensTheLowStockView, LeavesAndComesBack };

// Whether a visible widget of `page` shows `text`: a label, a line edit or a
// cell of a table.
bool showsText(QWidget *page, const QString &text)
{
    for (QLabel *label : page->findChildren<QLabel *>())
        if (label->isVisible() && label->text().contains(text)) return true;
    for (QLineEdit *edit : page->findChildren<QLineEdit *>())
        if (edit->isVisible() && edit->text() == text) return true;
    for (QTableView *view : page->findChildren<QTableView *>()) {
        QAbstractItemModel *model = view->model();
        if (!view->isVisible() || !model) continue;
        for (int row = 0; row < model->rowCount(); ++row)
            for (int column = 0; column < model->columnCount(); ++column)
                if (model->index(row, column).data().toString().contains(text)) return true;
    }
    return false;
}

// Whether a visible table of `page` has a row showing `name` and, in
// another of its cells, a text starting with `value`.
bool rowShows(QWidget *page, const QString &name, const QString &value)
{
    for (QTableView *view : page->findChildren<QTableView *>()) {
        QAbstractItemModel *model = view->model();
        if (!view->isVisible() || !model) continue;
        for (int row = 0; row < model->rowCount(); ++row) {
            bool named = false;
            bool valued = false;
            for (int column = 0; column < model->columnCount(); ++column) {
                const QString text = model->index(row, column).data().toString();
                named = named || text == name;
                valued = valued || (text != name && text.startsWith(value));
            }
            if (named && valued) return true;
        }
    }
    return false;
}

// The names of the products the stock page lists, sorted.
QStringList listedNames(const InventoryModel *model)
{
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row)
        if (const CatalogueItem *item = model->productAt(row)) names << item->name;
    names.sort();
    return names;
}

// The window's menu entry that has `key` as its shortcut.
QAction *actionWithShortcut(QWidget *window, const QKeySequence &key)
{
    for (QAction *action : window->findChildren<QAction *>())
        if (action->shortcut() == key) return action;
    return nullptr;
}

// The signed-in owner works as a role with every right but `key` (a role
// preview), which sends permissionsChanged.
void workWithout(VaultDatabase &vault, const QString &key)
{
    PermissionMap map = uniformPermissionMap(FullAccess);
    setPermissionLevel(map, key, Locked, true);
    StaffRole role;
    role.id = QStringLiteral("role-without-") + key;
    role.tenant_id = vault.currentTenantId();
    role.name = QStringLiteral("Without ") + key;
    role.slug = roleSlug(role.name);
    role.permissions_json = permissionMapToJson(map);
    QVERIFY(vault.saveRole(role, false));
    vault.setActiveRoleOverride(role.id);
    QCOMPARE(permissionLevel(vault.currentPermissions(), key), int(Locked));
}

// Notes the size the last resize event brought each widget.
class ResizeLog : public QObject {
public:
    QHash<QObject *, QSize> lastSize;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            lastSize.insert(watched, static_cast<QResizeEvent *>(event)->size());
        return false;
    }
};

} // namespace

Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Notice)
Q_DECLARE_METATYPE(Reach)
Q_DECLARE_METATYPE(LaterChange)
Q_DECLARE_METATYPE(AtOnce)
Q_DECLARE_METATYPE(StockAtOnce)

class TestLazyPagesInWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    std::unique_ptr<ProcessCloud> m_cloud;
    std::unique_ptr<MainWindow> m_window;

    VaultDatabase *vault() const { return m_fresh->get(); }
    // The window again, as the program builds it: its other pages built
    // while it waits.
    void reopenBuildingPagesWhenIdle()
    {
        m_window.reset();
        SessionWindowTestSetup setup;
        setup.buildPagesWhenIdle = true;
        m_window = openSessionWindow(vault(), *m_cloud, setup);
    }
    // Shows the window and waits until its idle work is over, `key` built.
    void showUntilIdleWorkEnds(const QString &key)
    {
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        auto *idle = m_window->findChild<QTimer *>(QStringLiteral("IdlePageBuilder"));
        QVERIFY(idle);
        QTRY_VERIFY(m_window->isPageBuilt(key));
        QTRY_VERIFY(!idle->isActive());
    }

    // Three products (Kimbo low on stock); their names.
    QStringList shelveThreeProducts()
    {
        if (!shelveBread(vault())) return {};
        const QStringList names = {QStringLiteral("Bread"), QStringLiteral("Unga Pembe 2kg"),
                                   QStringLiteral("Kimbo 1kg")};
        for (int i = 1; i < names.size(); ++i)
            if (!shelve(QStringLiteral("p-%1").arg(i), names[i], QStringLiteral("600123450010%1").arg(i), 100 + i,
                        i == 1 ? 40 : 4))
                return {};
        return names;
    }
    bool shelve(const QString &id, const QString &name, const QString &barcode, double price, double stock)
    {
        InventoryItem item;
        item.id = id;
        item.tenant_id = vault()->currentTenantId();
        item.name = name;
        item.barcode = barcode;
        item.unit_price = price;
        item.stock_qty = stock;
        return vault()->saveInventoryItem(item, false);
    }
    // The program started again on this vault, its window as the program
    // builds it: nothing of its catalogue read yet.
    void restartTheProgram()
    {
        m_window.reset();
        m_cloud.reset();
        m_fresh->recreate();
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
        m_cloud = std::make_unique<ProcessCloud>(vault());
        reopenBuildingPagesWhenIdle();
        QVERIFY(m_window);
    }

private slots:
    void init()
    {
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
        TenantProfile profile = vault()->loadTenantProfile();
        profile.name = QStringLiteral("Mama Njeri Duka");
        vault()->saveTenantProfile(profile);
        m_cloud = std::make_unique<ProcessCloud>(vault());
        m_window = openSessionWindow(vault(), *m_cloud);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QCOMPARE(m_window->currentPageKey(), QStringLiteral("dashboard"));
    }
    void cleanup()
    {
        m_window.reset();
        m_cloud.reset();
        m_fresh.reset();
    }

    void hiddenPageShowsWhatChangedMeanwhile_data();
    void hiddenPageShowsWhatChangedMeanwhile();
    void windowActionBeforeFirstShowReachesThePage();
    void pageShownAfterAnotherFadeKnowsItsSize_data();
    void pageShownAfterAnotherFadeKnowsItsSize();
    void everyPageFillsTheRoomBelowTheTopBar_data();
    void everyPageFillsTheRoomBelowTheTopBar();
    void teamSegmentShownLaterShowsItsRowsAndActs();
    void pageBuiltAfterANoticeShowsTheNewState_data();
    void pageBuiltAfterANoticeShowsTheNewState();
    void pageFirstReachedFromElsewhereWorks_data();
    void pageFirstReachedFromElsewhereWorks();
    void otherPagesAreBuiltOnceTheWindowIsPainted_data();
    void otherPagesAreBuiltOnceTheWindowIsPainted();
    void pageFirstBuiltLaterSpeaksTheWindowsLanguage();
    void pageMadeReadyWhileIdleShowsWhatChangedSince_data();
    void pageMadeReadyWhileIdleShowsWhatChangedSince();
    void tillAtOnceAfterTheFirstPaint_data();
    void tillAtOnceAfterTheFirstPaint();
    void noPageIsBuiltWhileAPageFadesIn();
    void customersMadeReadyListEveryone();
    void stockAtOnceAfterTheFirstPaint_data();
    void stockAtOnceAfterTheFirstPaint();
    void stockMadeReadyOnceTheCatalogueIsRead();
};

void TestLazyPagesInWindow::hiddenPageShowsWhatChangedMeanwhile_data()
{
    QTest::addColumn<QString>("pageKey");
    QTest::addColumn<Change>("change");
    QTest::newRow("team: a member saved") << QStringLiteral("staff") << Change::StaffMemberSaved;
    QTest::newRow("team: the roles segment locked") << QStringLiteral("staff") << Change::StaffSegmentLocked;
    QTest::newRow("settings: the security section locked")
        << QStringLiteral("settings") << Change::SettingsSectionLocked;
    QTest::newRow("hub: the till's modules locked") << QStringLiteral("modules") << Change::HubPageLocked;
}

void TestLazyPagesInWindow::hiddenPageShowsWhatChangedMeanwhile()
{
    QFETCH(QString, pageKey);
    QFETCH(Change, change);
    QWidget *page = m_window->page(pageKey);
    QVERIFY(page);
    QVERIFY(!page->isVisible());

    // The change comes while the page has never been shown.
    auto *hub = qobject_cast<IndustryHubPage *>(m_window->page(QStringLiteral("modules")));
    QVERIFY(hub);
    QString lockedModuleTitle;
    switch (change) {
    case Change::StaffMemberSaved: {
        StaffMember member;
        member.id = VaultDatabase::newUuid();
        member.tenant_id = vault()->currentTenantId();
        member.name = QStringLiteral("Wanjiru Kamau");
        member.position = QStringLiteral("Cashier");
        QVERIFY(vault()->saveStaffMember(member, false));
        break;
    }
    case Change::StaffSegmentLocked:
        workWithout(*vault(), QStringLiteral("staff.roles"));
        break;
    case Change::SettingsSectionLocked:
        workWithout(*vault(), SettingsPage::sectionPermissionKey(SettingsPage::SecuritySection));
        break;
    case Change::HubPageLocked: {
        for (const IndustryModule &module : hub->modules())
            if (industryPageKey(module.key) == QLatin1String("pos")) lockedModuleTitle = module.title;
        QVERIFY2(!lockedModuleTitle.isEmpty(), "the hub lists no module of the till");
        workWithout(*vault(), QStringLiteral("pos"));
        break;
    }
    }
    QCoreApplication::processEvents();

    m_window->navigateTo(pageKey);
    QCOMPARE(m_window->currentPageKey(), pageKey);
    QTRY_VERIFY(page->isVisible());
    QCoreApplication::processEvents();

    switch (change) {
    case Change::StaffMemberSaved:
    case Change::StaffSegmentLocked: {
        auto *staff = qobject_cast<StaffPage *>(page);
        QVERIFY(staff);
        QVERIFY(staff->segmentBar()->isVisible());
        QVERIFY(staff->segmentBar()->isSegmentVisible(StaffPage::Directory));
        QVERIFY(showsText(staff, QStringLiteral("Team, Roles & Credentials")));
        if (change == Change::StaffMemberSaved) {
            QTRY_VERIFY(showsText(staff, QStringLiteral("Wanjiru Kamau")));
            QVERIFY(staff->segmentBar()->isSegmentVisible(StaffPage::Roles));
        } else {
            QVERIFY(!staff->segmentBar()->isSegmentVisible(StaffPage::Roles));
        }
        break;
    }
    case Change::SettingsSectionLocked: {
        auto *settings = qobject_cast<SettingsPage *>(page);
        QVERIFY(settings);
        QVERIFY(settings->segmentBar()->isVisible());
        QVERIFY(settings->saveButton()->isVisible());
        QVERIFY(settings->segmentBar()->isSegmentVisible(SettingsPage::BusinessSection));
        QVERIFY(!settings->segmentBar()->isSegmentVisible(SettingsPage::SecuritySection));
        QVERIFY(showsText(settings, QStringLiteral("Mama Njeri Duka")));
        break;
    }
    case Change::HubPageLocked: {
        QVERIFY(hub->searchBox()->isVisible());
        QVERIFY(!hub->modules().empty());
        for (const IndustryModule &module : hub->modules())
            QVERIFY2(industryPageKey(module.key) != QLatin1String("pos"), qPrintable(module.key));
        QTRY_VERIFY(showsText(hub->gridContainer(), hub->modules().front().title));
        QVERIFY(!showsText(hub->gridContainer(), lockedModuleTitle));
        QVERIFY(hub->countBadge()->text().startsWith(QString::number(hub->modules().size()) +
                                                     QStringLiteral(" Modules")));
        break;
    }
    }
}

void TestLazyPagesInWindow::windowActionBeforeFirstShowReachesThePage()
{
    auto *settings = qobject_cast<SettingsPage *>(m_window->page(QStringLiteral("settings")));
    QVERIFY(settings);
    QVERIFY(!settings->isVisible());
    // The window asks the page for one of its sections before the page was
    // ever shown.
    QVERIFY(m_window->runPageAction(QStringLiteral("settings"), QLatin1String(page_action::kSection),
                                    QStringLiteral("tax")));
    m_window->navigateTo(QStringLiteral("settings"));
    QTRY_VERIFY(settings->isVisible());
    QCOMPARE(settings->segmentBar()->currentIndex(), int(SettingsPage::TaxSection));
    QTRY_COMPARE(settings->sectionStack()->currentIndex(), int(SettingsPage::TaxSection));
}

void TestLazyPagesInWindow::pageShownAfterAnotherFadeKnowsItsSize_data()
{
    QTest::addColumn<QString>("pageKey");
    QTest::newRow("team") << QStringLiteral("staff");
    QTest::newRow("reports") << QStringLiteral("reports");
    QTest::newRow("stock") << QStringLiteral("inventory");
    QTest::newRow("settings") << QStringLiteral("settings");
}

// Another page fades in first, its frames drawn while this page has never
// been shown; when this page is shown, every widget it shows has been told
// the size it has (the layouts that follow a resize, such as the form grids
// and the tables' columns, depend on that).
void TestLazyPagesInWindow::pageShownAfterAnotherFadeKnowsItsSize()
{
    QFETCH(QString, pageKey);
    QWidget *page = m_window->page(pageKey);
    QVERIFY(page);
    QVERIFY(!page->isVisible());
    ResizeLog log;
    qApp->installEventFilter(&log);

    m_window->navigateTo(QStringLiteral("customers"));
    auto *stack = m_window->findChild<SmoothStackedWidget *>();
    QVERIFY(stack);
    QVERIFY(stack->isFading());
    m_window->repaint(); // a frame of the fade
    QTRY_VERIFY(!stack->isFading());

    m_window->navigateTo(pageKey);
    QTRY_VERIFY(page->isVisible());
    QTRY_VERIFY(!stack->isFading());
    m_window->repaint();
    QCoreApplication::processEvents();
    qApp->removeEventFilter(&log);

    int shown = 0;
    for (QWidget *w : page->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->isWindow()) continue;
        ++shown;
        QVERIFY2(log.lastSize.contains(w), qPrintable(QStringLiteral("%1 (%2) was never told its size")
                                                          .arg(QString::fromLatin1(w->metaObject()->className()),
                                                               w->objectName())));
        QCOMPARE(log.lastSize.value(w), w->size());
    }
    QVERIFY(shown > 10);
}

void TestLazyPagesInWindow::everyPageFillsTheRoomBelowTheTopBar_data()
{
    QTest::addColumn<QSize>("windowSize");
    QTest::newRow("desktop") << QSize(1360, 860);
    QTest::newRow("smallest window") << QSize(1060, 680);
}

// Whatever each page would ask for its content, the page shown takes the
// whole room between the top bar and the window's bottom, and no more.
void TestLazyPagesInWindow::everyPageFillsTheRoomBelowTheTopBar()
{
    QFETCH(QSize, windowSize);
    m_window->resize(windowSize);
    auto *stack = m_window->findChild<SmoothStackedWidget *>(QStringLiteral("PageStack"));
    auto *topBar = m_window->findChild<QWidget *>(QStringLiteral("TopBar"));
    QVERIFY(stack);
    QVERIFY(topBar);
    QWidget *content = stack->parentWidget();
    int pages = 0;
    for (const QString &key : shellPageOrder()) {
        QWidget *page = m_window->page(key);
        SidebarNavItem *entry = m_window->navItem(key);
        if (!page || !entry || !entry->isVisibleTo(m_window.get())) continue;
        m_window->navigateTo(key);
        QCOMPARE(m_window->currentPageKey(), key);
        QTRY_VERIFY(!stack->isFading());
        QCoreApplication::processEvents();
        const QString where = key + QStringLiteral(": stack %1,%2 %3x%4 in %5x%6")
                                        .arg(stack->x())
                                        .arg(stack->y())
                                        .arg(stack->width())
                                        .arg(stack->height())
                                        .arg(content->width())
                                        .arg(content->height());
        QVERIFY2(stack->geometry().top() == topBar->geometry().bottom() + 1, qPrintable(where));
        QVERIFY2(stack->geometry().bottom() == content->height() - 1, qPrintable(where));
        QVERIFY2(stack->width() == content->width(), qPrintable(where));
        QCOMPARE(page->geometry(), stack->contentsRect());
        ++pages;
    }
    QVERIFY(pages > 10);
}

// The team page's segments behind the first are built when first shown: one
// shown in the window tells each of its widgets its size, shows its rows, and
// a row's button acts on its record.
void TestLazyPagesInWindow::teamSegmentShownLaterShowsItsRowsAndActs()
{
    StaffTask task;
    task.id = QStringLiteral("t-restock");
    task.tenant_id = vault()->currentTenantId();
    task.staff_name = QStringLiteral("Wanjiru Kamau");
    task.title = QStringLiteral("Restock the shelves");
    task.due_date = QStringLiteral("2026-03-11T09:00:00Z");
    QVERIFY(vault()->saveStaffTask(task, false));
    auto *staff = qobject_cast<StaffPage *>(m_window->page(QStringLiteral("staff")));
    QVERIFY(staff);
    m_window->navigateTo(QStringLiteral("staff"));
    QTRY_VERIFY(staff->isVisible());
    auto *windowStack = m_window->findChild<SmoothStackedWidget *>();
    QVERIFY(windowStack);
    QTRY_VERIFY(!windowStack->isFading());
    QCOMPARE(staff->segmentBar()->currentIndex(), int(StaffPage::Directory));
    QCOMPARE(staff->kpiValue(2)->text(), QStringLiteral("1"));

    ResizeLog log;
    qApp->installEventFilter(&log);
    staff->segmentBar()->setCurrentIndex(StaffPage::Tasks);
    m_window->repaint();
    QCoreApplication::processEvents();
    qApp->removeEventFilter(&log);
    QTableView *view = staff->table(StaffPage::Tasks);
    QVERIFY(view->isVisible());
    QVERIFY(showsText(staff, QStringLiteral("Restock the shelves")));
    // The segment: the table's ancestor that sits in the page's segment stack.
    QWidget *segment = view;
    while (segment->parentWidget() && !qobject_cast<SmoothStackedWidget *>(segment->parentWidget()))
        segment = segment->parentWidget();
    QVERIFY(segment->parentWidget());
    int shown = 0;
    for (QWidget *w : segment->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->isWindow()) continue;
        ++shown;
        QVERIFY2(log.lastSize.contains(w), qPrintable(QStringLiteral("%1 (%2) was never told its size")
                                                          .arg(QString::fromLatin1(w->metaObject()->className()),
                                                               w->objectName())));
        // A view's viewport is told the size its scroll bars leave it.
        QVERIFY2(log.lastSize.value(w) == w->size(),
                 qPrintable(QStringLiteral("%1 (%2 in %3) was last told another size")
                                .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
                                     QString::fromLatin1(w->parentWidget()->metaObject()->className()))));
    }
    QVERIFY(shown > 5);
    QPushButton *assign = nullptr;
    for (QPushButton *b : segment->findChildren<QPushButton *>())
        if (b->text() == QLatin1String("  Assign Task")) assign = b;
    QVERIFY(assign && assign->isVisible() && assign->isEnabled());

    // The open task's Mark Done completes it.
    const QModelIndex done = view->model()->index(0, 4);
    const QRect rect = staff->buttons(StaffPage::Tasks)->buttonRect(view->visualRect(done), done, 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    const std::vector<StaffTask> tasks = vault()->listStaffTasks(vault()->currentTenantId());
    QCOMPARE(int(tasks.size()), 1);
    QCOMPARE(tasks.front().status, QStringLiteral("completed"));
    QCOMPARE(staff->kpiValue(2)->text(), QStringLiteral("0"));
}

void TestLazyPagesInWindow::pageBuiltAfterANoticeShowsTheNewState_data()
{
    QTest::addColumn<QString>("pageKey");
    QTest::addColumn<Notice>("notice");
    QTest::newRow("stock: a product pulled from the cloud") << QStringLiteral("inventory") << Notice::ProductPulled;
    QTest::newRow("stock: a loaf sold at the till") << QStringLiteral("inventory") << Notice::SaleAtTheTill;
    QTest::newRow("team: working as a role without the roles")
        << QStringLiteral("staff") << Notice::RightsOfAnotherRole;
    QTest::newRow("settings: the business profile changed")
        << QStringLiteral("settings") << Notice::BusinessProfileChanged;
}

// The window comes up with the overview only; what happens before another
// page is first shown is there when it is.
void TestLazyPagesInWindow::pageBuiltAfterANoticeShowsTheNewState()
{
    QFETCH(QString, pageKey);
    QFETCH(Notice, notice);
    for (const QString &key : shellPageOrder())
        QCOMPARE(m_window->isPageBuilt(key), key == QLatin1String("dashboard"));
    QVERIFY(m_window->hasPage(pageKey));

    ScriptedQuestions questions;
    switch (notice) {
    case Notice::ProductPulled: {
        const QJsonArray rows{QJsonObject{{QStringLiteral("id"), QStringLiteral("item-thermos")},
                                          {QStringLiteral("name"), QStringLiteral("Pulled Thermos")},
                                          {QStringLiteral("sku"), QStringLiteral("TH-1")},
                                          {QStringLiteral("unit_price"), 850.0},
                                          {QStringLiteral("stock_qty"), 37.0}}};
        QString error;
        QVERIFY2(vault()->applyPulledChanges(vault()->currentTenantId(),
                                             QJsonObject{{QStringLiteral("inventory_items"), rows}},
                                             QStringLiteral("2030-01-01T00:00:00.000Z"), nullptr, &error),
                 qPrintable(error));
        break;
    }
    case Notice::SaleAtTheTill: {
        QVERIFY(shelveBread(vault()));
        // The till is built for the sale; the stock page still is not.
        auto *till = qobject_cast<PosPage *>(m_window->page(QStringLiteral("pos")));
        QVERIFY(till);
        till->setQuestions(&questions);
        m_window->navigateTo(QStringLiteral("pos"));
        QVERIFY(till->handleScannedCode(QStringLiteral("6001234500017")));
        QCOMPARE(till->cartLines().size(), size_t(1));
        QVERIFY(sellCartForCash(till, questions));
        QVERIFY(till->cartLines().empty());
        QVERIFY(!m_window->isPageBuilt(pageKey));
        break;
    }
    case Notice::RightsOfAnotherRole:
        workWithout(*vault(), QStringLiteral("staff.roles"));
        break;
    case Notice::BusinessProfileChanged: {
        TenantProfile profile = vault()->loadTenantProfile();
        profile.name = QStringLiteral("Njeri Hardware Ltd");
        vault()->saveTenantProfile(profile);
        m_window->applyBusinessProfile();
        break;
    }
    }
    QCoreApplication::processEvents();

    m_window->navigateTo(pageKey);
    QCOMPARE(m_window->currentPageKey(), pageKey);
    QWidget *page = m_window->builtPage(pageKey);
    QVERIFY(page);
    QTRY_VERIFY(page->isVisible());
    QCoreApplication::processEvents();

    switch (notice) {
    case Notice::ProductPulled:
        QTRY_VERIFY(rowShows(page, QStringLiteral("Pulled Thermos"), QStringLiteral("37")));
        break;
    case Notice::SaleAtTheTill:
        QTRY_VERIFY(rowShows(page, QStringLiteral("Bread"), QStringLiteral("99")));
        QVERIFY(!rowShows(page, QStringLiteral("Bread"), QStringLiteral("100")));
        break;
    case Notice::RightsOfAnotherRole: {
        auto *staff = qobject_cast<StaffPage *>(page);
        QVERIFY(staff);
        QVERIFY(staff->segmentBar()->isSegmentVisible(StaffPage::Directory));
        QVERIFY(!staff->segmentBar()->isSegmentVisible(StaffPage::Roles));
        break;
    }
    case Notice::BusinessProfileChanged:
        QVERIFY(showsText(page, QStringLiteral("Njeri Hardware Ltd")));
        QVERIFY(!showsText(page, QStringLiteral("Mama Njeri Duka")));
        break;
    }
}

void TestLazyPagesInWindow::pageFirstReachedFromElsewhereWorks_data()
{
    QTest::addColumn<Reach>("reach");
    QTest::addColumn<QString>("pageKey");
    QTest::newRow("the team's numbering link") << Reach::TeamNumberingLink << QStringLiteral("settings");
    QTest::newRow("the customers' integrations link")
        << Reach::CustomersIntegrationsLink << QStringLiteral("settings");
    QTest::newRow("a scanned barcode") << Reach::ScannedCode << QStringLiteral("pos");
    QTest::newRow("F7 for the reports") << Reach::ReportsShortcut << QStringLiteral("reports");
}

// A page reached by a link of another page, a scan or a shortcut before it
// was ever shown is built then and does what was asked of it.
void TestLazyPagesInWindow::pageFirstReachedFromElsewhereWorks()
{
    QFETCH(Reach, reach);
    QFETCH(QString, pageKey);
    QVERIFY(!m_window->isPageBuilt(pageKey));
    switch (reach) {
    case Reach::TeamNumberingLink: {
        auto *staff = qobject_cast<StaffPage *>(m_window->page(QStringLiteral("staff")));
        QVERIFY(staff);
        emit staff->openNumberingSettingsRequested();
        break;
    }
    case Reach::CustomersIntegrationsLink: {
        auto *customers = qobject_cast<CustomersPage *>(m_window->page(QStringLiteral("customers")));
        QVERIFY(customers);
        emit customers->openIntegrationsSettingsRequested();
        break;
    }
    case Reach::ScannedCode:
        QVERIFY(shelveBread(vault()));
        m_window->routeScannedCode(QStringLiteral("6001234500017"));
        break;
    case Reach::ReportsShortcut: {
        QAction *reports = actionWithShortcut(m_window.get(), QKeySequence(Qt::Key_F7));
        QVERIFY(reports);
        reports->trigger();
        break;
    }
    }
    QCOMPARE(m_window->currentPageKey(), pageKey);
    QWidget *page = m_window->builtPage(pageKey);
    QVERIFY(page);
    QTRY_VERIFY(page->isVisible());
    switch (reach) {
    case Reach::TeamNumberingLink:
    case Reach::CustomersIntegrationsLink: {
        auto *settings = qobject_cast<SettingsPage *>(page);
        QVERIFY(settings);
        const int section = reach == Reach::TeamNumberingLink ? int(SettingsPage::StaffIdsSection)
                                                              : int(SettingsPage::PaymentsSection);
        QCOMPARE(settings->segmentBar()->currentIndex(), section);
        QTRY_COMPARE(settings->sectionStack()->currentIndex(), section);
        break;
    }
    case Reach::ScannedCode: {
        auto *till = qobject_cast<PosPage *>(page);
        QVERIFY(till);
        QCOMPARE(till->cartLines().size(), size_t(1));
        QCOMPARE(till->cartLines().front().item.name, QStringLiteral("Bread"));
        break;
    }
    case Reach::ReportsShortcut:
        QVERIFY(showsText(page, QStringLiteral("Reports")));
        break;
    }
}

void TestLazyPagesInWindow::otherPagesAreBuiltOnceTheWindowIsPainted_data()
{
    QTest::addColumn<QString>("lockedPage");
    QTest::newRow("every right") << QString();
    QTest::newRow("without the reports") << QStringLiteral("reports");
}

// As the program starts it: the window is painted with its first page only;
// then, while it waits, the pages the operator may open are built, one per
// turn, and a locked one is not. What changes afterwards still shows.
void TestLazyPagesInWindow::otherPagesAreBuiltOnceTheWindowIsPainted()
{
    QFETCH(QString, lockedPage);
    m_window.reset();
    if (!lockedPage.isEmpty()) workWithout(*vault(), lockedPage);
    SessionWindowTestSetup setup;
    setup.buildPagesWhenIdle = true;
    m_window = openSessionWindow(vault(), *m_cloud, setup);
    QVERIFY(m_window);
    for (const QString &key : shellPageOrder())
        QCOMPARE(m_window->isPageBuilt(key), key == QLatin1String("dashboard"));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    const auto everyOpenPageBuilt = [&] {
        for (const QString &key : shellPageOrder())
            if (m_window->hasPage(key) && key != lockedPage && key != QLatin1String("modules") &&
                !m_window->isPageBuilt(key))
                return false;
        return true;
    };
    QTRY_VERIFY(everyOpenPageBuilt());
    if (!lockedPage.isEmpty()) QVERIFY(!m_window->isPageBuilt(lockedPage));
    QCOMPARE(m_window->currentPageKey(), QStringLiteral("dashboard"));

    StaffMember member;
    member.id = VaultDatabase::newUuid();
    member.tenant_id = vault()->currentTenantId();
    member.name = QStringLiteral("Achieng Otieno");
    member.position = QStringLiteral("Storekeeper");
    QVERIFY(vault()->saveStaffMember(member, false));
    m_window->navigateTo(QStringLiteral("staff"));
    QWidget *staff = m_window->builtPage(QStringLiteral("staff"));
    QVERIFY(staff);
    QTRY_VERIFY(staff->isVisible());
    QTRY_VERIFY(showsText(staff, QStringLiteral("Achieng Otieno")));
}

// The window took its language as it came up; a page built later has its
// captions in it too.
void TestLazyPagesInWindow::pageFirstBuiltLaterSpeaksTheWindowsLanguage()
{
    m_window.reset();
    vault()->writeSecureValue(QStringLiteral("app_language"), QStringLiteral("sw"));
    m_window = openSessionWindow(vault(), *m_cloud);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(!m_window->isPageBuilt(QStringLiteral("documents")));
    m_window->navigateTo(QStringLiteral("documents"));
    QWidget *documents = m_window->builtPage(QStringLiteral("documents"));
    QVERIFY(documents);
    QTRY_VERIFY(documents->isVisible());
    int translated = 0;
    for (QWidget *widget : documents->findChildren<QWidget *>()) {
        const QString english = widget->property("sd_orig_text").toString();
        auto *button = qobject_cast<QAbstractButton *>(widget);
        auto *label = qobject_cast<QLabel *>(widget);
        const QString swahili = translateUi(english, QStringLiteral("sw"));
        // Captions the dictionary has; a figure's first text is kept too, but it is not one.
        if (english.isEmpty() || swahili == english || (!button && !label)) continue;
        QCOMPARE(button ? button->text() : label->text(), swahili);
        ++translated;
    }
    QVERIFY(translated > 0);
}

void TestLazyPagesInWindow::pageMadeReadyWhileIdleShowsWhatChangedSince_data()
{
    QTest::addColumn<QString>("pageKey");
    QTest::addColumn<LaterChange>("change");
    QTest::newRow("settings: the business renamed") << QStringLiteral("settings") << LaterChange::BusinessRenamed;
    QTest::newRow("settings: the receipt branding hidden")
        << QStringLiteral("settings") << LaterChange::ReceiptBrandingHidden;
    QTest::newRow("settings: nothing changed") << QStringLiteral("settings") << LaterChange::NothingChanged;
    QTest::newRow("reports: the business renamed") << QStringLiteral("reports") << LaterChange::BusinessRenamed;
    QTest::newRow("reports: nothing changed") << QStringLiteral("reports") << LaterChange::NothingChanged;
}

// As the program starts it: once every page is built, each one not shown is
// made ready to show while the window waits (built as it first shows, laid
// out, painted off screen), and none is shown for it. What changes in the
// vault after that is what the page's first showing shows.
void TestLazyPagesInWindow::pageMadeReadyWhileIdleShowsWhatChangedSince()
{
    QFETCH(QString, pageKey);
    QFETCH(LaterChange, change);
    reopenBuildingPagesWhenIdle();
    QVERIFY(m_window);
    showUntilIdleWorkEnds(pageKey);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(m_window->currentPageKey(), QStringLiteral("dashboard"));
    QWidget *page = m_window->builtPage(pageKey);
    QVERIFY(!page->isVisible());
    // Laid out at the room the window gives its pages.
    auto *stack = qobject_cast<SmoothStackedWidget *>(page->parentWidget());
    QVERIFY(stack);
    QCOMPARE(page->size(), stack->contentsRect().size());
    QVERIFY(!page->testAttribute(Qt::WA_PendingResizeEvent));
    auto *reports = qobject_cast<ReportsPage *>(page);
    if (reports) {
        QCOMPARE(reports->buildCount(), 1); // the report first shown is built
        QCOMPARE(reports->currentDocument().companyName, QStringLiteral("Mama Njeri Duka"));
    }

    switch (change) {
    case LaterChange::BusinessRenamed: {
        TenantProfile profile = vault()->loadTenantProfile();
        profile.name = QStringLiteral("Njeri Hardware Ltd");
        vault()->saveTenantProfile(profile);
        emit vault()->dataChanged();
        break;
    }
    case LaterChange::ReceiptBrandingHidden:
        QVERIFY(vault()->writeSecureValue(QStringLiteral("hide_orvaneworks_footer"), QStringLiteral("true")));
        emit vault()->dataChanged();
        break;
    case LaterChange::NothingChanged:
        break;
    }
    QCoreApplication::processEvents();

    m_window->navigateTo(pageKey);
    QTRY_VERIFY(page->isVisible());
    QCoreApplication::processEvents();
    const QString name =
        change == LaterChange::BusinessRenamed ? QStringLiteral("Njeri Hardware Ltd") : QStringLiteral("Mama Njeri Duka");
    if (reports) {
        QCOMPARE(reports->currentDocument().companyName, name);
        // Shown as it was built when nothing it reads has changed.
        QCOMPARE(reports->buildCount(), change == LaterChange::NothingChanged ? 1 : 2);
        return;
    }
    QVERIFY(showsText(page, name));
    ModernToggle *branding = nullptr;
    for (ModernToggle *toggle : page->findChildren<ModernToggle *>())
        if (toggle->text().startsWith(QStringLiteral("Hide the \"Powered by"))) branding = toggle;
    QVERIFY(branding);
    QTRY_VERIFY(branding->isVisible());
    QCOMPARE(branding->isChecked(), change == LaterChange::ReceiptBrandingHidden);
}

void TestLazyPagesInWindow::tillAtOnceAfterTheFirstPaint_data()
{
    QTest::addColumn<AtOnce>("atOnce");
    QTest::newRow("looks at the list") << AtOnce::Looks;
    QTest::newRow("scans a code") << AtOnce::ScansACode;
    QTest::newRow("enters a search") << AtOnce::EntersASearch;
    QTest::newRow("leaves and comes back") << AtOnce::LeavesAndComesBack;
}

// As the program starts it: the till is built and laid out before the
// window's first paint, and switched to at once, while the catalogue is
// still being read ahead, it shows without waiting for it. Its list then
// shows every product once; a code scanned or a search entered meanwhile
// finds its product at once.
void TestLazyPagesInWindow::tillAtOnceAfterTheFirstPaint()
{
    QFETCH(AtOnce, atOnce);
    const QStringList names = shelveThreeProducts();
    QVERIFY(!names.isEmpty());
    restartTheProgram();
    if (QTest::currentTestFailed()) return;
    QVERIFY(!m_window->isPageBuilt(QStringLiteral("pos")));
    m_window->show();
    // Made ready as the window shows, before anything is painted.
    QVERIFY(m_window->isPageBuilt(QStringLiteral("pos")));
    auto *till = qobject_cast<PosPage *>(m_window->builtPage(QStringLiteral("pos")));
    QVERIFY(till);
    auto *stack = qobject_cast<SmoothStackedWidget *>(till->parentWidget());
    QVERIFY(stack);
    QCOMPARE(till->size(), stack->contentsRect().size());
    QVERIFY(!till->isVisible());
    // The catalogue's reading ahead has not been heard of yet.
    QVERIFY(m_window->catalogueArriving());

    m_window->navigateTo(QStringLiteral("pos"));
    QVERIFY(till->isVisible());
    auto *list = till->findChild<QTableView *>();
    QVERIFY(list);
    QAbstractItemModel *model = list->model();
    QVERIFY(model);
    switch (atOnce) {
    case AtOnce::Looks:
        break;
    case AtOnce::ScansACode:
        m_window->routeScannedCode(QStringLiteral("6001234500102"));
        QCOMPARE(till->cartLines().size(), size_t(1));
        QCOMPARE(till->cartLines().front().item.name, QStringLiteral("Kimbo 1kg"));
        break;
    case AtOnce::EntersASearch: {
        QLineEdit *search = nullptr;
        for (QLineEdit *edit : till->findChildren<QLineEdit *>())
            if (edit->property("tillPart").toString() == QLatin1String("search")) search = edit;
        QVERIFY(search);
        search->setText(QStringLiteral("unga"));
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(till->cartLines().size(), size_t(1));
        QCOMPARE(till->cartLines().front().item.name, QStringLiteral("Unga Pembe 2kg"));
        break;
    }
    case AtOnce::LeavesAndComesBack:
        m_window->navigateTo(QStringLiteral("dashboard"));
        QTRY_VERIFY(!m_window->catalogueArriving());
        QVERIFY(!till->isVisible());
        m_window->navigateTo(QStringLiteral("pos"));
        QVERIFY(till->isVisible());
        break;
    }
    QTRY_VERIFY(!m_window->catalogueArriving());
    QCoreApplication::processEvents();
    QCOMPARE(model->rowCount(), int(names.size()));
    QStringList listed;
    for (int row = 0; row < model->rowCount(); ++row)
        listed << model->index(row, CatalogueModel::NameColumn).data().toString().section(u'\n', 0, 0);
    listed.sort();
    QStringList wanted = names;
    wanted.sort();
    QCOMPARE(listed, wanted);
    QTRY_VERIFY(list->isVisible()); // the list, not "No products found"
}

// A page switched to while the window still builds its other pages fades in
// with nothing built in between; the building goes on once it has.
void TestLazyPagesInWindow::noPageIsBuiltWhileAPageFadesIn()
{
    reopenBuildingPagesWhenIdle();
    QVERIFY(m_window);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    const auto builtPages = [&] {
        QStringList built;
        for (const QString &key : shellPageOrder())
            if (m_window->isPageBuilt(key)) built << key;
        return built;
    };
    const QString last = shellPageOrder().constLast();
    QVERIFY(!m_window->isPageBuilt(last));
    m_window->navigateTo(QStringLiteral("pos"));
    auto *stack = qobject_cast<SmoothStackedWidget *>(m_window->builtPage(QStringLiteral("pos"))->parentWidget());
    QVERIFY(stack);
    QVERIFY(stack->isFading());
    const QStringList before = builtPages();
    while (stack->isFading()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (stack->isFading()) QCOMPARE(builtPages(), before);
    }
    QTRY_VERIFY(m_window->isPageBuilt(last));
}

// As the program starts it: the customers, read while the window waits,
// are listed at the first showing with those saved since.
void TestLazyPagesInWindow::customersMadeReadyListEveryone()
{
    const auto save = [this](const QString &id, const QString &name, const QString &phone) {
        Customer c;
        c.id = id;
        c.tenant_id = vault()->currentTenantId();
        c.name = name;
        c.phone = phone;
        return vault()->saveCustomer(c, false);
    };
    QVERIFY(save(QStringLiteral("c-amina"), QStringLiteral("Amina Hassan"), QStringLiteral("0711000222")));
    reopenBuildingPagesWhenIdle();
    QVERIFY(m_window);
    showUntilIdleWorkEnds(QStringLiteral("customers"));
    if (QTest::currentTestFailed()) return;
    QVERIFY(save(QStringLiteral("c-baraka"), QStringLiteral("Baraka Mwangi"), QStringLiteral("0722000333")));
    m_window->navigateTo(QStringLiteral("customers"));
    QWidget *page = m_window->builtPage(QStringLiteral("customers"));
    QTRY_VERIFY(page->isVisible());
    QTRY_VERIFY(showsText(page, QStringLiteral("Amina Hassan")));
    QVERIFY(showsText(page, QStringLiteral("Baraka Mwangi")));
}

void TestLazyPagesInWindow::stockAtOnceAfterTheFirstPaint_data()
{
    QTest::addColumn<StockAtOnce>("atOnce");
    QTest::newRow("looks at the list") << StockAtOnce::Looks;
    QTest::newRow("searches") << StockAtOnce::Searches;
    QTest::newRow("opens a product") << StockAtOnce::OpensAProduct;
    QTest::newRow("opens the low-stock view") << StockAtOnce::OpensTheLowStockView;
    QTest::newRow("leaves and comes back") << StockAtOnce::LeavesAndComesBack;
}

// As the program starts it: the stock page switched to at once after the
// window's first paint, while the catalogue is still being read ahead,
// shows without waiting for it: its list (not "no products yet"), and no
// figure made from a catalogue not read. A search, a product opened or the
// low-stock view meanwhile finds its product at once; once the reading has
// landed the list shows every product exactly once, and its figures.
void TestLazyPagesInWindow::stockAtOnceAfterTheFirstPaint()
{
    QFETCH(StockAtOnce, atOnce);
    const QStringList names = shelveThreeProducts();
    QVERIFY(!names.isEmpty());
    restartTheProgram();
    if (QTest::currentTestFailed()) return;
    m_window->show();
    const QString key = QStringLiteral("inventory");
    QVERIFY(!m_window->isPageBuilt(key));
    QVERIFY(m_window->catalogueArriving());

    m_window->navigateTo(key);
    auto *stock = qobject_cast<InventoryPage *>(m_window->builtPage(key));
    QVERIFY(stock);
    QVERIFY(stock->isVisible());
    ScriptedQuestions questions;
    stock->setQuestions(&questions);
    QTableView *list = stock->table();
    InventoryModel *model = stock->model();
    const auto listed = [model] { return listedNames(model); };
    const auto totalProducts = [stock] {
        QWidget *card = stock->findChild<QWidget *>(QStringLiteral("TotalProductsCard"));
        QLabel *value = card ? card->findChild<QLabel *>(QStringLiteral("KpiValue")) : nullptr;
        return value ? value->text() : QStringLiteral("<no card>");
    };
    auto *search = stock->findChild<QLineEdit *>(QStringLiteral("InventorySearch"));
    QVERIFY(search);
    // Nothing of the catalogue heard of yet: the page did not wait for it.
    QVERIFY(m_window->catalogueArriving());
    QVERIFY(list->isVisibleTo(stock));
    QCOMPARE(totalProducts(), QStringLiteral("—"));
    switch (atOnce) {
    case StockAtOnce::Looks:
        break;
    case StockAtOnce::Searches:
        QTest::keyClicks(search, QStringLiteral("unga"));
        QCOMPARE(listed(), QStringList{QStringLiteral("Unga Pembe 2kg")});
        search->clear();
        break;
    case StockAtOnce::OpensAProduct: {
        QTest::keyClicks(search, QStringLiteral("kimbo"));
        QCOMPARE(listed(), QStringList{QStringLiteral("Kimbo 1kg")});
        QString opened;
        questions.dialogs = [&opened](QDialog *d) {
            if (auto *editor = qobject_cast<ProductEditorDialog *>(d)) opened = editor->nameEdit()->text();
            return int(QDialog::Rejected);
        };
        QCoreApplication::processEvents(); // laid out, to be clicked
        const QModelIndex cell = model->index(0, InventoryModel::ActionsColumn);
        list->scrollTo(cell);
        const QPoint at = RowActionsDelegate::buttonRect(list->visualRect(cell), RowActionsDelegate::EditAction).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(opened, QStringLiteral("Kimbo 1kg"));
        search->clear();
        break;
    }
    case StockAtOnce::OpensTheLowStockView:
        m_window->navigateTo(QStringLiteral("inventory:low"));
        QCOMPARE(listed(), QStringList{QStringLiteral("Kimbo 1kg")});
        if (auto *filter = stock->findChild<QComboBox *>(QStringLiteral("StockFilter"))) filter->setCurrentIndex(0);
        break;
    case StockAtOnce::LeavesAndComesBack:
        m_window->navigateTo(QStringLiteral("dashboard"));
        QTRY_VERIFY(!m_window->catalogueArriving());
        QVERIFY(!stock->isVisible());
        m_window->navigateTo(key);
        QVERIFY(stock->isVisible());
        break;
    }
    QTRY_VERIFY(!m_window->catalogueArriving());
    QStringList wanted = names;
    wanted.sort();
    QTRY_COMPARE(listed(), wanted);
    QVERIFY(list->isVisible()); // the list, not "no products yet"
    QCOMPARE(totalProducts(), QString::number(names.size()));
}

// As the program starts it: once the catalogue has been read ahead, the
// stock page is made ready while the window waits, its list read before it
// is first shown; a product saved after that is listed at the first showing.
void TestLazyPagesInWindow::stockMadeReadyOnceTheCatalogueIsRead()
{
    const QStringList names = shelveThreeProducts();
    QVERIFY(!names.isEmpty());
    restartTheProgram();
    if (QTest::currentTestFailed()) return;
    const QString key = QStringLiteral("inventory");
    showUntilIdleWorkEnds(key);
    if (QTest::currentTestFailed()) return;
    QTRY_VERIFY(!m_window->catalogueArriving());
    auto *idle = m_window->findChild<QTimer *>(QStringLiteral("IdlePageBuilder"));
    QTRY_VERIFY(!idle->isActive());
    auto *stock = qobject_cast<InventoryPage *>(m_window->builtPage(key));
    QVERIFY(stock);
    QVERIFY(!stock->isVisible());
    QStringList wanted = names;
    wanted.sort();
    QCOMPARE(listedNames(stock->model()), wanted); // read before its first showing

    const QString sugar = QStringLiteral("Mumias Sugar 1kg");
    QVERIFY(shelve(QStringLiteral("p-sugar"), sugar, QString(), 180, 30));
    m_window->navigateTo(key);
    QVERIFY(stock->isVisible());
    wanted << sugar;
    wanted.sort();
    QCOMPARE(listedNames(stock->model()), wanted);
}

QTEST_MAIN(TestLazyPagesInWindow)
#include "tst_lazypagesinwindow.moc"
