// The industry hub in the main window: it lists every module of the
// registry, each found by its search and opened in the window's module view,
// a module switched on joins the sidebar under the hub, and the pages' own
// dialogs open from it only for whoever their page's own buttons are for.
#include "FreshVault.h"
#include "SessionWindowKit.h"

#include "data/VaultDatabase.h"
#include "desks/engine/DeskDialog.h"
#include "desks/engine/DeskSpec.h"
#include "desks/engine/DeskTableModel.h"
#include "pages/hub/IndustryHubPage.h"
#include "records/Products.h"
#include "records/access/Permissions.h"
#include "records/access/RoleTemplates.h"
#include "records/access/StaffRole.h"
#include "platform/business/BusinessTypes.h"
#include "shell/mainwindow/MainWindow.h"
#include "uikit/FormWidgets.h"

#include <QAction>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// A text field as the desktop's key bindings make it under X11, where Ctrl+K
// deletes to the end of the line: it claims the keys before any shortcut of
// the window sees them (the offscreen platform binds no such key).
class ClaimsCtrlK : public QObject {
protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::ShortcutOverride) return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_K)) key->accept();
        return false;
    }
};

} // namespace

class TestHubInWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    std::unique_ptr<ProcessCloud> m_cloud;
    std::unique_ptr<MainWindow> m_window;

    IndustryHubPage *hub() const
    {
        return static_cast<IndustryHubPage *>(m_window->page(QStringLiteral("modules")));
    }

private slots:
    void init()
    {
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
        setEnterpriseVerticalsEnabled(m_fresh->get(), true);
        m_cloud = std::make_unique<ProcessCloud>(m_fresh->get());
        m_window = openSessionWindow(m_fresh->get(), *m_cloud);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup()
    {
        m_window.reset();
        m_cloud.reset();
        m_fresh.reset();
    }

private:
    // Opens a module from the hub and notes where the window hosted it and
    // which dialog came up; closes it again.
    struct Hosted {
        QString key;
        QString title;
    };
    Hosted launchAndClose(const QString &key)
    {
        Hosted hosted;
        bool done = false;
        auto *timer = new QTimer(this);
        timer->setInterval(10);
        connect(timer, &QTimer::timeout, this, [&, timer]() {
            QDialog *dialog = m_window->embeddedDialog();
            if (!dialog) return;
            timer->stop();
            hosted.key = m_window->currentModuleKey();
            hosted.title = dialog->windowTitle();
            m_window->closeEmbeddedModule();
            done = true;
        });
        timer->start();
        if (hub()->launchModuleByKey(key)) QTest::qWaitFor([&] { return done; }, 3000);
        timer->stop();
        timer->deleteLater();
        return hosted;
    }

    void becomeRole(const QHash<QString, int> &levels)
    {
        PermissionMap map = fullAccessPermissionMap();
        for (auto it = levels.cbegin(); it != levels.cend(); ++it)
            setPermissionLevel(map, it.key(), it.value(), true);
        StaffRole role;
        role.id = QStringLiteral("r-hub");
        role.tenant_id = m_fresh->get()->currentTenantId();
        role.name = role.slug = QStringLiteral("hub");
        role.permissions_json = permissionMapToJson(map);
        QVERIFY(m_fresh->get()->saveRole(role, false));
        m_fresh->get()->setActiveRoleOverride(role.id);
    }

    QString lastToastTitle() const
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const auto cards = m_window->findChildren<QFrame *>(QStringLiteral("FloatingToastCard"));
        if (cards.isEmpty()) return {};
        for (QLabel *label : cards.last()->findChildren<QLabel *>())
            if (!label->text().isEmpty() && label->pixmap().isNull()) return label->text();
        return {};
    }

    QStringList chipTexts() const
    {
        QCoreApplication::processEvents();
        QStringList texts;
        for (QPushButton *chip : hub()->chipStrip()->findChildren<QPushButton *>())
            if (chip->isVisibleTo(hub()->chipStrip())) texts.append(chip->text());
        return texts;
    }

private slots:
    void listsEveryModuleOfTheRegistry()
    {
        QVERIFY(hub());
        m_window->navigateTo(QStringLiteral("modules"));
        QCOMPARE(m_window->currentPageKey(), QStringLiteral("modules"));
        QVERIFY(hub()->searchBox()->hasFocus());
        // Every key of the registry, each once and each with a way to open it.
        QStringList expected;
        for (const IndustryModuleRow &row : industryModuleTable())
            expected.append(QString::fromUtf8(row.key));
        QStringList keys;
        for (const IndustryModule &m : hub()->modules()) {
            keys.append(m.key);
            QVERIFY2(m.launcher, qPrintable(m.key));
        }
        keys.sort();
        expected.sort();
        QCOMPARE(keys, expected);
        // The chips count what is shown: every module, and each default pin has its badge.
        const QStringList chips = chipTexts();
        QVERIFY2(chips.contains(QStringLiteral("All (%1)").arg(expected.size())), qPrintable(chips.join(u'|')));
        QVERIFY2(chips.contains(QStringLiteral("★ Pinned (%1)").arg(IndustryHubPage::defaultPinnedModuleKeys().size())),
                 qPrintable(chips.join(u'|')));
        QVERIFY(chips.contains(QStringLiteral("✓ Active in Menu (0)")));
        // The top bar's Modules button counts the same modules.
        auto *modules = m_window->findChild<QPushButton *>(QStringLiteral("ModulesButton"));
        QVERIFY(modules);
        QCOMPARE(modules->toolTip(),
                 QStringLiteral("Search & Launch any of the %1 Industry Packs (Ctrl+K)").arg(expected.size()));
    }

    // Each module is found by typing its code and builder, and Enter opens it.
    void everyModuleIsFoundBySearch()
    {
        m_window->navigateTo(QStringLiteral("modules"));
        QStringList launched;
        QObject::disconnect(hub(), &IndustryHubPage::moduleLaunchRequested, nullptr, nullptr);
        connect(hub(), &IndustryHubPage::moduleLaunchRequested, this,
                [&](const QString &key) { launched.append(key); });
        for (const IndustryModuleRow &row : industryModuleTable()) {
            const IndustryModule module = industryModuleOf(row);
            hub()->searchBox()->setText(industryBuilderName(module.key));
            QVERIFY2(hub()->statusLabel()->text().startsWith(QStringLiteral("Showing 1 matching module ")),
                     qPrintable(module.key + QStringLiteral(": ") + hub()->statusLabel()->text()));
            QTest::keyClick(hub()->searchBox(), Qt::Key_Return);
            QCOMPARE(launched.value(launched.size() - 1), module.key);
        }
    }

    // The pages' own dialogs open from the hub in the window's module view,
    // through the check of the page's own button.
    void pageDialogsOpenFromTheHub_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("right"); // lowered to View Only: the dialog is refused
        const auto row = [](const char *key, const char *title, const char *right) {
            QTest::newRow(key) << QString::fromLatin1(key) << QString::fromUtf8(title) << QString::fromLatin1(right);
        };
        row("inventory_openStockTakeDialog", "Guided Physical Stock-Take & Variance Audit Sheet",
            "inventory.stock_adjust");
        row("inventory_openStockTransferDialog", "Multi-Branch & Warehouse Stock Transfers", "inventory.stock_adjust");
        row("inventory_openBreakBulkDialog", "Break-Bulk Stock Converter (Carton / Sack → Retail Units)",
            "inventory.stock_adjust");
        row("inventory_openReorderForecastDialog", "Smart Reorder Forecasting & 1-Click Auto-LPO Generator",
            "inventory.stock_adjust");
        row("inventory_openProductionBatchesDialog", "Multi-Material Manufacturing, Recipes & Costing (MFG-XXXX)", "");
        row("inventory_openConsignmentLoadoutDialog", "Field-Agent Van Loadouts & Supplier Consignment (CSG-XXXX)",
            "");
        row("inventory_openStockWastageDialog", "Spoilage, Breakage, Wastage & Tax Write-Off Register (WST-XXXX)", "");
        row("inventory_openBinPickingStudioDialog",
            "Warehouse Bin / Aisle / Shelf Locations & Sorted Picking Slip Studio", "");
        row("inventory_openWarehouseLocationsDialog",
            "Multi-Warehouse / Store Locations & Inter-Location Stock Balances (LOC)", "");
        row("documents_openGenerateStatementDialog",
            "Generate & Archive Financial Statement (Trial Balance / Balance Sheet / P&L)", "documents.invoices");
    }

    void pageDialogsOpenFromTheHub()
    {
        QFETCH(QString, key);
        QFETCH(QString, title);
        QFETCH(QString, right);
        // Two products: the break-bulk converter works from one to the other.
        for (const QString &name : {QStringLiteral("Sugar 50kg Sack"), QStringLiteral("Sugar 1kg")}) {
            InventoryItem item;
            item.id = name;
            item.tenant_id = m_fresh->get()->currentTenantId();
            item.name = name;
            item.unit_price = 100;
            item.stock_qty = 10;
            QVERIFY(m_fresh->get()->saveInventoryItem(item, false, nullptr));
        }
        m_window->navigateTo(QStringLiteral("modules"));
        const Hosted hosted = launchAndClose(key);
        QCOMPARE(hosted.key, QStringLiteral("hub:") + key);
        QCOMPARE(hosted.title, title);
        if (right.isEmpty()) return;

        // Below the right the page's own button asks for, the hub's launch is refused too.
        becomeRole({{right, int(ViewOnly)}});
        m_window->navigateTo(QStringLiteral("modules"));
        QVERIFY(hub()->launchModuleByKey(key));
        QCoreApplication::processEvents();
        QVERIFY(!m_window->embeddedDialog());
        QCOMPARE(lastToastTitle(), QStringLiteral("Access restricted"));
        QCOMPARE(m_window->currentPageKey(), QStringLiteral("modules"));
    }

    void switchedOnJoinsTheSidebarAndOpensInTheWindow()
    {
        m_window->navigateTo(QStringLiteral("modules"));
        QCoreApplication::processEvents();
        ModernToggle *toggle = nullptr;
        for (ModernToggle *t : hub()->gridContainer()->findChildren<ModernToggle *>())
            if (t->isVisibleTo(hub()->gridContainer())) {
                toggle = t;
                break;
            }
        QVERIFY(toggle);
        toggle->click();
        QCOMPARE(hub()->activeModuleKeys(), QStringList{QStringLiteral("pos_openLayawayDialog")});
        QCOMPARE(int(hub()->activeHubModules().size()), 1);

        // Opened from the hub: hosted in the window's module view while the desk is open.
        QString hostedAs;
        QTimer::singleShot(300, this, [&]() {
            hostedAs = m_window->currentModuleKey();
            m_window->closeEmbeddedModule();
            if (QWidget *modal = QApplication::activeModalWidget()) modal->close();
        });
        QVERIFY(hub()->launchModuleByKey(QStringLiteral("pos_openLayawayDialog")));
        QTRY_COMPARE(hostedAs, QStringLiteral("hub:pos_openLayawayDialog"));
    }

    // Ctrl+K with a desk showing in the window, the keyboard in its table,
    // its search field, its own button or a row's button: the launcher opens
    // with the keyboard in its search; a code typed and Return open that
    // desk, and the desk showing takes neither key.
    void launcherOpensOverADesk_data()
    {
        QTest::addColumn<QString>("desk");
        QTest::addColumn<QString>("focus");
        for (const char *desk : {"laundry_tickets", "service_job_cards", "project_contracts", "consignment_in_stock",
                                 "weighbridge_tonnage"})
            for (const char *focus : {"table", "search", "button", "row button"}) {
                // A contract takes more than its names: its rows are made elsewhere.
                if (qstrcmp(desk, "project_contracts") == 0 && qstrcmp(focus, "row button") == 0) continue;
                QTest::addRow("%s, %s", desk, focus) << QString::fromLatin1(desk) << QString::fromLatin1(focus);
            }
    }
    void launcherOpensOverADesk()
    {
        QFETCH(QString, desk);
        QFETCH(QString, focus);
        const DeskSpec *spec = declaredDesk(desk);
        QVERIFY(spec);
        // The desk the launcher is asked for, by its code.
        const QString wanted = QStringLiteral("pos_openLayawayDialog");
        QString code;
        for (const IndustryModule &m : hub()->modules())
            if (m.key == wanted) code = m.code;
        QVERIFY(!code.isEmpty());
        QVERIFY(spec->hubKey != wanted);
        // The window as a person meets it: up, active, its own first turns
        // (it takes the keyboard as it appears) done.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));

        ClaimsCtrlK claims;
        QString fault;
        bool pressed = false;
        int rowsBefore = -1;
        QTimer launcherWatch;
        launcherWatch.setInterval(10);
        bool launcherSeen = false;
        connect(&launcherWatch, &QTimer::timeout, this, [&]() {
            auto *launcher = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!launcher || !launcher->objectName().contains(QLatin1String("QuickLauncher"))) return;
            launcherWatch.stop();
            launcherSeen = true;
            // The keys typed next go to the window the system made active
            // (a dialog counts as active for Qt while its owner still is).
            if (!QTest::qWaitFor([launcher] { return QApplication::activeWindow() == launcher; }, 2000)) {
                fault = QStringLiteral("the launcher never became the active window");
                launcher->reject();
                return;
            }
            auto *search = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            if (!search || search->window() != launcher) {
                fault = QStringLiteral("the launcher opened with the keyboard in %1")
                            .arg(QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                                             : "nothing");
                launcher->reject();
                return;
            }
            QTest::keyClicks(search, code);
            QTest::keyClick(search, Qt::Key_Return);
        });
        QTimer deskWatch;
        deskWatch.setInterval(10);
        connect(&deskWatch, &QTimer::timeout, this, [&]() {
            auto *dialog = qobject_cast<DeskDialog *>(m_window->embeddedDialog());
            if (!dialog || !dialog->isVisible()) return;
            deskWatch.stop();
            QWidget *target = nullptr;
            if (focus == QLatin1String("search")) target = dialog->findChild<QLineEdit *>(QStringLiteral("DeskSearch"));
            if (focus == QLatin1String("button"))
                for (QPushButton *b : dialog->findChildren<QPushButton *>(QStringLiteral("PrimaryBtn")))
                    if (b->isVisible() && b->isEnabled()) target = b;
            if (focus == QLatin1String("table") || focus == QLatin1String("row button")) target = dialog->table();
            if (focus == QLatin1String("row button")) {
                // A row of the desk's own, its button column current.
                for (const DeskInput &input : spec->inputs)
                    if (input.required)
                        if (auto *edit = qobject_cast<QLineEdit *>(dialog->input(input.name)))
                            edit->setText(QStringLiteral("Wanjiru Kamau ") + input.name);
                dialog->submit();
                const QAbstractItemModel *model = dialog->model();
                if (model->rowCount() == 0) {
                    fault = QStringLiteral("the desk took no row");
                    dialog->reject();
                    return;
                }
                dialog->table()->setCurrentIndex(model->index(0, model->columnCount() - 1));
            }
            if (!target || !target->isVisible()) {
                fault = QStringLiteral("the desk shows no %1").arg(focus);
                dialog->reject();
                return;
            }
            rowsBefore = dialog->model()->rowCount();
            if (qobject_cast<QLineEdit *>(target)) target->installEventFilter(&claims);
            target->setFocus();
            if (!QTest::qWaitFor([&] { return QApplication::focusWidget() == target; }, 2000)) {
                fault = QStringLiteral("the %1 took no focus").arg(focus);
                dialog->reject();
                return;
            }
            launcherWatch.start();
            QTest::keyClick(target, Qt::Key_K, Qt::ControlModifier);
            pressed = true;
            launcherWatch.stop();
            if (!launcherSeen) {
                fault = QStringLiteral("Ctrl+K in the %1 opened no launcher").arg(focus);
                dialog->reject();
                return;
            }
            // The desk that showed took no entry from the keys.
            if (dialog->model()->rowCount() != rowsBefore)
                fault = QStringLiteral("the desk took the keys: %1 rows, %2 before")
                            .arg(dialog->model()->rowCount())
                            .arg(rowsBefore);
            if (m_window->embeddedDialog() == dialog) {
                if (fault.isEmpty()) fault = QStringLiteral("the launcher's choice did not replace the desk");
                dialog->reject();
            }
        });
        // The desk chosen in the launcher, once it shows in its place.
        bool reached = false;
        QTimer nextWatch;
        nextWatch.setInterval(10);
        connect(&nextWatch, &QTimer::timeout, this, [&]() {
            if (m_window->currentModuleKey() != QStringLiteral("hub:") + wanted || !m_window->embeddedDialog()) return;
            nextWatch.stop();
            reached = true;
            m_window->closeEmbeddedModule();
        });
        deskWatch.start();
        nextWatch.start();
        QVERIFY(hub()->launchModuleByKey(spec->hubKey));
        QTRY_VERIFY(pressed || !fault.isEmpty());
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QTRY_VERIFY2(reached, "the code typed in the launcher opened nothing");
    }
};

QTEST_MAIN(TestHubInWindow)
#include "tst_hubinwindow.moc"
