// A main window for tests: every page of the sidebar as a plain stand-in page
// that records the actions the window calls on it, a few desks that open a
// dialog through the module host, and a vault with a business, its owner and
// a team.
#pragma once

#include "data/staff/StaffPinHash.h"
#include "data/VaultDatabase.h"
#include "records/StaffRecords.h"
#include "platform/access/Permissions.h"
#include "shell/mainwindow/MainWindow.h"
#include "shell/mainwindow/ShellRegistry.h"
#include "uikit/ModuleHost.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <utility>

namespace solvanta::test {

struct PageLog {
    QStringList calls; // "page:action:argument"
};

inline const char *const kAllPages[][3] = {
    {"dashboard", "Overview", "DAILY SALES"},         {"pos", "Point of Sale", "DAILY SALES"},
    {"inventory", "Products & Stock", "DAILY SALES"}, {"documents", "Documents & LPOs", "DAILY SALES"},
    {"modules", "Industry Hub", "DAILY SALES"},       {"accounting", "Accounting & Bills", "MANAGEMENT"},
    {"customers", "Customers", "MANAGEMENT"},         {"staff", "Team & Payroll", "MANAGEMENT"},
    {"reports", "Reports Center", "MANAGEMENT"},      {"analytics", "Analytics & FX", "MANAGEMENT"},
    {"devices", "Devices & IoT", "WORKSPACE"},        {"sync", "Cloud & Backups", "WORKSPACE"},
    {"settings", "Settings", "WORKSPACE"}};

// A desk dialog with a few fields, run through the module host.
inline void openTestDesk(QWidget *page, const QString &name)
{
    auto *dialog = new QDialog(page);
    // The module host renames an embedded dialog; the desk keeps its name here.
    dialog->setProperty("test_desk", QStringLiteral("desk:") + name);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(dialog);
    auto *plate = new QLineEdit(dialog);
    plate->setPlaceholderText(QStringLiteral("Vehicle registration"));
    layout->addWidget(plate);
    auto *save = new QPushButton(QStringLiteral("Save Record"), dialog);
    layout->addWidget(save);
    execModuleDialog(dialog);
}

inline ShellSetup testShellSetup(const std::shared_ptr<PageLog> &log, const QStringList &pages = {})
{
    ShellSetup setup;
    setup.startupChecks = false;
    setup.backgroundStart = false;
    // The LAN host of a test window stays on this computer.
    setup.lanListenAddress = QHostAddress(QHostAddress::LocalHost);
    setup.lanBeaconTarget = QHostAddress(QHostAddress::LocalHost);
    for (const auto &row : kAllPages) {
        const QString key = QLatin1String(row[0]);
        if (!pages.isEmpty() && !pages.contains(key)) continue;
        PageEntry entry;
        entry.key = key;
        entry.title = QLatin1String(row[1]);
        entry.group = QLatin1String(row[2]);
        entry.glyph = 0xF200;
        entry.create = [key](const ShellContext &, QWidget *parent) -> QWidget * {
            auto *page = new QFrame(parent);
            page->setObjectName(QStringLiteral("page:") + key);
            auto *layout = new QVBoxLayout(page);
            auto *search = new QLineEdit(page);
            search->setObjectName(QStringLiteral("search:") + key);
            search->setPlaceholderText(QStringLiteral("Search or scan"));
            layout->addWidget(search);
            layout->addStretch(1);
            return page;
        };
        for (const char *action :
             {page_action::kShown, page_action::kSection, page_action::kNewDocument, page_action::kExportBackup,
              page_action::kRestoreBackup, page_action::kResetShop, page_action::kShiftReport,
              page_action::kScannedCode, page_action::kDarkModeSilently, page_action::kLoadSettings,
              page_action::kProductionBatches, page_action::kConsignmentLoadout, page_action::kExitBackup,
              page_action::kCloseDisplays}) {
            const QString name = QLatin1String(action);
            entry.actions.insert(name, [log, key, name](QWidget *, const QString &argument) {
                log->calls << key + QLatin1Char(':') + name + QLatin1Char(':') + argument;
            });
        }
        setup.pages.push_back(entry);
    }
    for (const char *module : {"layaway", "job_cards", "promos"}) {
        DeskEntry desk;
        desk.moduleKey = QLatin1String(module);
        desk.pageKey = QStringLiteral("pos");
        desk.open = [module](QWidget *page) { openTestDesk(page, QLatin1String(module)); };
        setup.desks.push_back(desk);
    }
    for (const auto &[module, pageKey] : {std::pair{"rent_roll", "documents"}, std::pair{"cold_chain", "inventory"}}) {
        DeskEntry desk;
        desk.moduleKey = QLatin1String(module);
        desk.pageKey = QLatin1String(pageKey);
        const QString name = QLatin1String(module);
        desk.open = [name](QWidget *page) { openTestDesk(page, name); };
        setup.desks.push_back(desk);
    }
    return setup;
}

// A business with its signed-in owner.
inline void seedBusiness(VaultDatabase *vault, const QString &name = QStringLiteral("Acme Traders"))
{
    TenantProfile business = vault->loadTenantProfile();
    business.id = QStringLiteral("acme");
    business.name = name;
    vault->saveTenantProfile(business);
    UserProfile owner;
    owner.id = QStringLiteral("u-owner");
    owner.tenant_id = business.id;
    owner.name = QStringLiteral("Grace Wanjiku");
    owner.email = QStringLiteral("grace@acme.test");
    owner.role = QStringLiteral("owner");
    owner.permissions = QStringList{QStringLiteral("*")};
    vault->saveUserProfile(owner);
    vault->setAuthToken(QStringLiteral("local-owner-session-u-owner"));
    vault->writeSecureValue(QStringLiteral("email_verified:grace@acme.test"), QStringLiteral("true"));
    vault->ensureBuiltInRoles(business.id);
    vault->writeSecureValue(QStringLiteral("first_launch_wizard_completed"), QStringLiteral("true"));
}

inline StaffMember addStaff(VaultDatabase *vault, const QString &id, const QString &name, const QString &role,
                            const QString &pin, const QString &employeeId = QString())
{
    StaffMember m;
    m.id = id;
    m.tenant_id = vault->currentTenantId();
    m.name = name;
    m.employee_id = employeeId;
    m.role_id = role;
    m.role_name = role.left(1).toUpper() + role.mid(1);
    m.position = m.role_name;
    if (!pin.isEmpty()) m.login_pin_hash = VaultDatabase::hashStaffPin(pin);
    vault->saveStaffMember(m, false);
    return m;
}

// The entry `text` of the window's menus; null when none.
inline QAction *menuAction(QMainWindow *window, const QString &text)
{
    for (QAction *top : window->menuBar()->actions())
        if (top->menu())
            for (QAction *a : top->menu()->actions())
                if (a->text() == text) return a;
    return nullptr;
}

// The role switcher's hand-over to `name` with `pin`, as a person does it
// (a step for the dialog when it opens).
inline std::function<void(QWidget *)> switchUserTo(const QString &name, const QString &pin)
{
    return [name, pin](QWidget *dialog) {
        auto *combo = dialog->findChild<QComboBox *>(QStringLiteral("SwitchToCombo"));
        QVERIFY(combo);
        for (int i = 0; i < combo->count(); ++i)
            if (combo->itemText(i).startsWith(name)) combo->setCurrentIndex(i);
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("SwitchPinField"));
        QTest::keyClicks(field, pin);
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            if (b->text() == QLatin1String("  Switch User") && b->isVisibleTo(dialog)) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        QFAIL("the role switcher has no Switch User button");
    };
}

// The first label under `root` whose text starts with `start`; null when none.
inline QLabel *labelStartingWith(QWidget *root, const QString &start)
{
    for (QLabel *l : root->findChildren<QLabel *>())
        if (l->text().startsWith(start)) return l;
    return nullptr;
}

// The texts of the newest toast on the window: "title|message".
inline QString toastText(QWidget *window)
{
    const auto cards = window->findChildren<QFrame *>(QStringLiteral("FloatingToastCard"));
    if (cards.isEmpty()) return QString();
    QStringList texts;
    for (QLabel *label : cards.last()->findChildren<QLabel *>())
        if (!label->text().isEmpty() && label->pixmap().isNull()) texts << label->text();
    return texts.join(QLatin1Char('|'));
}

// Runs `check` once the window shows a desk in its module view, from inside
// the desk's own event loop (the launch that opened it has not returned yet).
inline void whenEmbedded(MainWindow *window, std::function<void(QDialog *)> check)
{
    auto *timer = new QTimer(window);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, window, [window, timer, check]() {
        if (!window->embeddedDialog()) return;
        timer->stop();
        timer->deleteLater();
        QPointer<QDialog> dialog = window->embeddedDialog();
        check(dialog);
        // A failed check must not leave the desk waiting for ever.
        if (dialog && dialog == window->embeddedDialog()) window->closeEmbeddedModule();
    });
    timer->start();
}

inline void clearToasts(QWidget *window)
{
    for (QFrame *card : window->findChildren<QFrame *>(QStringLiteral("FloatingToastCard")))
        delete card;
}

} // namespace solvanta::test
