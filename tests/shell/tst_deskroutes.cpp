// Every way into a desk checks the operator's rights the same way: the
// industry hub, the business shortcut and a page's own desk button refuse
// a role below View Only, open view-only below Full Access (whatever the
// route itself assumed) and let Full Access write.
#include "FreshVault.h"
#include "ShellTestKit.h"
#include "TestShard.h"

#include "desks/engine/DeskDialog.h"
#include "desks/engine/DeskTableModel.h"
#include "pages/hub/IndustryHubPage.h"
#include "platform/business/BusinessTypes.h"
#include "records/SalesSideModules.h"
#include "records/access/RoleTemplates.h"
#include "records/access/StaffRole.h"

#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

using Levels = QHash<QString, int>;

namespace {

const QString kDesk = QStringLiteral("amc_service_contracts");

QString enrolledPrefix() { return QStringLiteral("AMC Enrolled — AMC-0001|Issued Annual Invoice "); }

struct Seen {
    bool opened = false;
    bool writable = false;
    bool saved = false;
    QString reply; // the save's toast: "title|message"
};

} // namespace

class TestDeskRoutes : public QObject {
    Q_OBJECT
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    std::unique_ptr<MainWindow> m_window;

    VaultDatabase *vault() const { return m_fresh->get(); }

    // The stand-in pages of the test window, the real industry hub, and the
    // desks the tables declare.
    void openWindow()
    {
        auto log = std::make_shared<PageLog>();
        QStringList pages;
        for (const auto &row : kAllPages)
            if (QLatin1String(row[0]) != QLatin1String("modules")) pages << QLatin1String(row[0]);
        ShellSetup setup = testShellSetup(log, pages);
        for (const PageEntry &entry : shellPages())
            if (entry.key == QLatin1String("modules")) setup.pages.push_back(entry);
        setup.desks = industryDeskEntries();
        m_window = std::make_unique<MainWindow>(vault(), nullptr, setup);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void becomeRole(const QString &slug, const Levels &custom)
    {
        const QString tenant = vault()->currentTenantId();
        QString id;
        if (custom.isEmpty()) {
            for (const StaffRole &r : vault()->listRoles(tenant))
                if (r.slug == slug) id = r.id;
        } else {
            PermissionMap map = fullAccessPermissionMap();
            for (auto it = custom.cbegin(); it != custom.cend(); ++it)
                setPermissionLevel(map, it.key(), it.value(), true);
            StaffRole role;
            role.id = QStringLiteral("r-") + slug;
            role.tenant_id = tenant;
            role.name = slug;
            role.slug = slug;
            role.permissions_json = permissionMapToJson(map);
            QVERIFY(vault()->saveRole(role, false));
            id = role.id;
        }
        QVERIFY2(!id.isEmpty(), qPrintable(slug));
        vault()->setActiveRoleOverride(id);
    }

    // Watches for the desk while `launch` runs: notes what it allows, tries
    // a save, and closes it.
    Seen watch(const std::function<void()> &launch)
    {
        Seen seen;
        auto *timer = new QTimer(m_window.get());
        timer->setInterval(5);
        connect(timer, &QTimer::timeout, m_window.get(), [&, timer]() {
            auto *desk = m_window->findChild<DeskDialog *>();
            if (!desk || !desk->isVisible()) return;
            timer->stop();
            seen.opened = true;
            seen.writable = desk->isWritable() && desk->primaryButton()->isEnabled();
            QTest::keyClicks(qobject_cast<QLineEdit *>(desk->input(QStringLiteral("client"))),
                             QStringLiteral("Kericho Tea Estates"));
            QTest::keyClicks(qobject_cast<QLineEdit *>(desk->input(QStringLiteral("assets"))),
                             QStringLiteral("Withering Fans"));
            const DeskReply reply = desk->submit();
            seen.reply = reply.title + QLatin1Char('|') + reply.message;
            desk->reject();
        });
        timer->start();
        launch();
        QTest::qWait(20);
        timer->stop();
        timer->deleteLater();
        seen.saved = !vault()->loadAmcServiceContracts(vault()->currentTenantId()).empty();
        return seen;
    }

private slots:
    void init()
    {
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
        seedBusiness(vault());
        setEnterpriseVerticalsEnabled(vault(), true);
    }
    void cleanup()
    {
        m_window.reset();
        m_fresh.reset();
    }

    void routesByRole_data();
    void routesByRole();
    void everyDeclaredDeskOpens_data();
    void everyDeclaredDeskOpens();
    void everyBusinessModuleHasLauncher_data();
    void everyBusinessModuleHasLauncher();
};

void TestDeskRoutes::routesByRole_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("role");
    QTest::addColumn<Levels>("custom");
    // "write", "view", "unlisted" (the hub does not offer it), or the start
    // of the refusal's toast.
    QTest::addColumn<QString>("outcome");
    // Where the desk opens writable: the start of the save's toast.
    QTest::addColumn<QString>("saveToast");

    const QString locked = QStringLiteral("Business Modules are locked for your role.");
    const QString denied = QStringLiteral("Your role does not have permission to view ");
    const QString enrolled = enrolledPrefix();
    const Levels builtIn;
    const struct {
        const char *role;
        Levels custom;
        QString hub, shortcut, button;
        QString saveToast;
    } rows[] = {
        {"owner", builtIn, "write", "write", "write", enrolled},
        {"manager", builtIn, "write", "write", "write", enrolled},
        {"supervisor", builtIn, "write", "write", "write", enrolled},
        // The desk's right is the till's, and so is its operation's: who may
        // write at the till enrols a contract with its invoice.
        {"cashier", builtIn, "write", "write", "write", enrolled},
        {"accountant", builtIn, "unlisted", denied, denied, {}},
        {"hr_admin", builtIn, "unlisted", locked, locked, {}},
        {"storekeeper", builtIn, "unlisted", locked, locked, {}},
        {"auditor", builtIn, "unlisted", denied, denied, {}},
        {"till_viewer", {{QStringLiteral("pos"), 1}}, "view", "view", "view", {}},
        // The hub looks only at the page's level: the desk still opens view-only.
        {"modules_viewer", {{QStringLiteral("modules.use"), 1}}, "view", "view", "view", {}},
        {"modules_locked", {{QStringLiteral("modules.use"), 0}}, locked, locked, locked, {}},
    };
    TestShard shard;
    for (const auto &row : rows) {
        const QString role = QString::fromLatin1(row.role);
        if (shard.takes())
            QTest::addRow("hub, %s", row.role) << "hub" << role << row.custom << row.hub << row.saveToast;
        if (shard.takes())
            QTest::addRow("shortcut, %s", row.role) << "shortcut" << role << row.custom << row.shortcut << row.saveToast;
        if (shard.takes())
            QTest::addRow("page button, %s", row.role) << "button" << role << row.custom << row.button << row.saveToast;
    }
}

void TestDeskRoutes::routesByRole()
{
    QFETCH(QString, route);
    QFETCH(QString, role);
    QFETCH(Levels, custom);
    QFETCH(QString, outcome);
    QFETCH(QString, saveToast);
    becomeRole(role, custom);
    openWindow();
    const DeskSpec *spec = declaredDesk(kDesk);
    QVERIFY(spec);

    Seen seen;
    if (route == QLatin1String("hub")) {
        auto *hub = static_cast<IndustryHubPage *>(m_window->page(QStringLiteral("modules")));
        hub->refresh();
        bool listed = false;
        seen = watch([&] { listed = hub->launchModuleByKey(spec->hubKey); });
        if (outcome == QLatin1String("unlisted")) {
            QVERIFY(!listed);
            QVERIFY(!seen.opened);
            return;
        }
        QVERIFY(listed);
    } else if (route == QLatin1String("shortcut")) {
        seen = watch([&] { m_window->launchBusinessShortcut(spec->shortcutKey); });
    } else {
        DeskEntry entry;
        for (const DeskEntry &e : industryDeskEntries())
            if (e.moduleKey == spec->hubKey) entry = e;
        QVERIFY(entry.open);
        seen = watch([&] { entry.open(m_window->page(entry.pageKey)); });
    }

    if (outcome == QLatin1String("write") || outcome == QLatin1String("view")) {
        QVERIFY(seen.opened);
        QCOMPARE(seen.writable, outcome == QLatin1String("write"));
        if (outcome == QLatin1String("view")) {
            QVERIFY(!seen.saved);
        } else {
            QVERIFY2(seen.reply.startsWith(saveToast), qPrintable(seen.reply));
            QCOMPARE(seen.saved, saveToast == enrolledPrefix());
        }
    } else {
        QVERIFY(!seen.opened);
        QVERIFY(!seen.saved);
        const QString toast = toastText(m_window.get());
        QVERIFY2(toast.startsWith(QStringLiteral("Access restricted|") + outcome), qPrintable(toast));
        // Refused from the hub after the window made room for the desk: back on the hub.
        if (route == QLatin1String("hub")) QCOMPARE(m_window->currentPageKey(), QStringLiteral("modules"));
    }
}

void TestDeskRoutes::everyDeclaredDeskOpens_data()
{
    QTest::addColumn<QString>("desk");
    QTest::addColumn<QString>("route");
    TestShard shard;
    for (const DeskSpec *spec : declaredDesks()) {
        if (shard.takes()) QTest::addRow("%s from the hub", qPrintable(spec->name)) << spec->name << "hub";
        if (!spec->shortcutKey.isEmpty() && shard.takes())
            QTest::addRow("%s by its shortcut", qPrintable(spec->name)) << spec->name << "shortcut";
    }
}

// Each declared desk is reached the way an owner reaches it: its hub entry,
// and its business shortcut where it has one, open that desk and no other.
void TestDeskRoutes::everyDeclaredDeskOpens()
{
    QFETCH(QString, desk);
    QFETCH(QString, route);
    becomeRole(QStringLiteral("owner"), {});
    openWindow();
    const DeskSpec *spec = declaredDesk(desk);
    QVERIFY(spec);
    QString opened;
    auto *timer = new QTimer(m_window.get());
    timer->setInterval(5);
    connect(timer, &QTimer::timeout, m_window.get(), [&, timer]() {
        auto *dialog = m_window->findChild<DeskDialog *>();
        if (!dialog || !dialog->isVisible()) return;
        timer->stop();
        opened = dialog->spec().name;
        dialog->reject();
    });
    timer->start();
    if (route == QLatin1String("hub")) {
        auto *hub = static_cast<IndustryHubPage *>(m_window->page(QStringLiteral("modules")));
        hub->refresh();
        QVERIFY(hub->launchModuleByKey(spec->hubKey));
    } else {
        m_window->launchBusinessShortcut(spec->shortcutKey);
    }
    QTest::qWait(20);
    timer->stop();
    timer->deleteLater();
    QCOMPARE(opened, desk);
}

void TestDeskRoutes::everyBusinessModuleHasLauncher_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("pageKey");
    for (const BusinessType &type : businessTypeCatalog())
        for (const BusinessModule &module : type.modules)
            QTest::addRow("%s %s", qPrintable(type.id), qPrintable(module.id)) << module.id << module.pageKey;
}

// A business module without a desk behind its key would drop silently out of
// the sidebar, the quick launcher and the Modules menu: every key of every
// business type opens a desk of the page the module names.
void TestDeskRoutes::everyBusinessModuleHasLauncher()
{
    QFETCH(QString, module);
    QFETCH(QString, pageKey);
    int launchers = 0;
    for (const DeskEntry &desk : businessDesks()) {
        if (desk.moduleKey != module) continue;
        ++launchers;
        QVERIFY(desk.open);
        QCOMPARE(desk.pageKey, pageKey);
    }
    QCOMPARE(launchers, 1);
}

QTEST_MAIN(TestDeskRoutes)
#include "tst_deskroutes.moc"
