#include "shell/modes/ScreenshotModes.h"

#include "data/VaultDatabase.h"
#include "records/StaffRecords.h"
#include "records/StaffActivity.h"
#include "services/updates/UpdateCheck.h"
#include "shell/mainwindow/MainWindow.h"
#include "shell/auth/AuthWindow.h"
#include "shell/mainwindow/ShellServices.h"
#include "shell/wizards/FirstLaunchWizardDialog.h"
#include "shell/wizards/InstallerWizardDialog.h"
#include "uikit/Glyphs.h"
#include "uikit/Navigation.h"
#include "uikit/Theme.h"
#include "uikit/about/AboutOverlay.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>

namespace solvanta {

namespace {

// The demo business's cashier.
constexpr char kDemoCashierId[] = "EMP-0002";

void hideNotices(QWidget *window)
{
    for (QWidget *w : window->findChildren<QWidget *>()) {
        const Qt::WindowType type = w->windowType();
        if (type == Qt::ToolTip || type == Qt::SplashScreen) w->hide();
    }
}

} // namespace

void waitWithEvents(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

bool saveWidgetShot(QWidget *widget, const QString &folder, const QString &name)
{
    if (!widget) return false;
    return widget->grab().save(folder + name);
}

void seedScreenshotWorkspace(VaultDatabase *vault)
{
    if (!vault || !vault->isOpen()) return;
    // The demo business, signed in as its owner; its cashier is the one the
    // walk signs in with.
    QString error;
    if (!vault->seedDemoBusiness(QStringLiteral("owner"), &error)) {
        qWarning("Screenshot workspace: %s", qPrintable(error));
        return;
    }
    vault->writeSecureValue(QStringLiteral("first_launch_wizard_completed"), QStringLiteral("true"));
    vault->writeSecureValue(QStringLiteral("terms_accepted_v1"), QStringLiteral("true"));
    vault->writeSecureValue(QStringLiteral("dark_mode"), QStringLiteral("false"));
    const UserProfile owner = vault->loadUserProfile();
    vault->clockInShift(owner.id, owner.name, 5000);
}

std::vector<ScreenshotStep> verificationSteps()
{
    std::vector<ScreenshotStep> steps;
    steps.push_back({QStringLiteral("/01_overview_light.png"), 800, {}, nullptr, nullptr});
    steps.push_back({QStringLiteral("/04_about_legal_terms.png"), 280, {},
                     [](MainWindow *w, VaultDatabase *) -> QWidget * {
                         AboutOverlay::showOverlay(w, 1);
                         return nullptr;
                     },
                     [](MainWindow *w, VaultDatabase *) {
                         for (AboutOverlay *o : w->findChildren<AboutOverlay *>())
                             o->deleteLater();
                         waitWithEvents(80);
                     }});
    steps.push_back({QStringLiteral("/05_overview_dark.png"), 260, {},
                     [](MainWindow *w, VaultDatabase *) -> QWidget * {
                         applyTheme(qApp, true);
                         w->refreshThemeIcons();
                         w->navigateTo(QStringLiteral("dashboard"));
                         return nullptr;
                     },
                     [](MainWindow *w, VaultDatabase *) {
                         applyTheme(qApp, false);
                         w->refreshThemeIcons();
                         waitWithEvents(120);
                     }});
    steps.push_back({QStringLiteral("/13_rbac_cashier_pos_light.png"), 220, {},
                     [](MainWindow *, VaultDatabase *vault) -> QWidget * {
                         StaffMember cashier;
                         if (vault->authenticateStaffLogin(QLatin1String(kDemoCashierId),
                                                           vault->demoCashierPin(), &cashier))
                             vault->setActiveOperatorStaffId(cashier.id);
                         else
                             vault->setActiveRoleOverride(QStringLiteral("cashier"));
                         return nullptr;
                     },
                     [](MainWindow *, VaultDatabase *vault) {
                         vault->setActiveOperatorStaffId(QString());
                         vault->setActiveRoleOverride(QString());
                         waitWithEvents(120);
                     }});
    steps.push_back({QStringLiteral("/21_first_launch_wizard_light.png"), 220, {},
                     [](MainWindow *w, VaultDatabase *vault) -> QWidget * {
                         auto *wizard = new FirstLaunchWizardDialog(vault, w);
                         wizard->setAttribute(Qt::WA_DeleteOnClose);
                         wizard->show();
                         return wizard;
                     },
                     [](MainWindow *w, VaultDatabase *) {
                         for (FirstLaunchWizardDialog *d : w->findChildren<FirstLaunchWizardDialog *>())
                             d->close();
                     }});
    // The sign-in window on its two tabs: sign in, and a new business.
    auto authTab = [](MainWindow *w, VaultDatabase *vault, int tab) -> QWidget * {
        AuthWindow *auth = w->findChild<AuthWindow *>();
        if (!auth) {
            auth = new AuthWindow(vault, nullptr, w);
            auth->setAttribute(Qt::WA_DeleteOnClose);
            auth->show();
        }
        if (SegmentedBar *bar = auth->findChild<SegmentedBar *>()) bar->setCurrentIndex(tab);
        return auth;
    };
    steps.push_back({QStringLiteral("/25_auth_window_no_demo_forgot_password.png"), 240, {},
                     [authTab](MainWindow *w, VaultDatabase *vault) { return authTab(w, vault, 0); }, nullptr});
    steps.push_back({QStringLiteral("/26_auth_create_business_aligned.png"), 260, {},
                     [authTab](MainWindow *w, VaultDatabase *vault) { return authTab(w, vault, 1); },
                     [](MainWindow *w, VaultDatabase *) {
                         for (AuthWindow *auth : w->findChildren<AuthWindow *>())
                             auth->close();
                     }});
    steps.push_back({QStringLiteral("/33_branded_installer_wizard_terms.png"), 220, {},
                     [](MainWindow *w, VaultDatabase *) -> QWidget * {
                         auto *wizard = new InstallerWizardDialog(QStringLiteral("/opt/solvanta-desk"), w);
                         wizard->setAttribute(Qt::WA_DeleteOnClose);
                         wizard->show();
                         return wizard;
                     },
                     [](MainWindow *w, VaultDatabase *) {
                         for (InstallerWizardDialog *d : w->findChildren<InstallerWizardDialog *>())
                             d->close();
                     }});
    steps.push_back({QStringLiteral("/35_software_update_banner_light.png"), 220, {},
                     [](MainWindow *w, VaultDatabase *) -> QWidget * {
                         if (UpdateChecker *updates = w->services()->updateChecker()) {
                             UpdateStatus status;
                             status.latestVersion = QStringLiteral("2.0.0");
                             status.releaseNotes =
                                 QStringLiteral("Faster till, signed updates and a cleaner sidebar.");
                             updates->setStatus(status);
                         }
                         w->navigateTo(QStringLiteral("settings"));
                         return nullptr;
                     },
                     [](MainWindow *w, VaultDatabase *) {
                         if (UpdateChecker *updates = w->services()->updateChecker()) {
                             UpdateStatus status;
                             status.latestVersion = QLatin1String(kInstalledVersion);
                             updates->setStatus(status);
                         }
                     }});
    return steps;
}

QStringList runScreenshotWalk(MainWindow *window, VaultDatabase *vault, const QString &folder,
                              const std::vector<ScreenshotStep> &steps)
{
    QStringList written;
    for (const ScreenshotStep &step : steps) {
        bool present = true;
        for (const QString &key : step.pages)
            present = present && window->hasPage(key);
        if (!present) continue;
        QWidget *target = step.prepare ? step.prepare(window, vault) : nullptr;
        if (!target) target = window;
        if (step.waitMs > 0) waitWithEvents(step.waitMs);
        hideNotices(window);
        if (saveWidgetShot(target, folder, step.file)) written << folder + step.file;
        if (step.after) step.after(window, vault);
    }
    return written;
}

namespace {

// The window of a picture mode over a throw-away vault; null with exit code 2
// when the vault does not open.
struct ThrowAwayWorkspace {
    QTemporaryDir dir;
    std::unique_ptr<VaultDatabase> vault = std::make_unique<VaultDatabase>();
    bool open() { return dir.isValid() && vault->open(dir.filePath(QStringLiteral("vault"))); }
};

ShellSetup pictureSetup()
{
    ShellSetup setup = defaultShellSetup();
    setup.startupChecks = false;
    setup.backgroundStart = false; // no update check: these modes use no network
    return setup;
}

} // namespace

int runVerifyScreenshotsMode(const QString &folder)
{
    QDir().mkpath(folder);
    ThrowAwayWorkspace workspace;
    if (!workspace.open()) return 2;
    VaultDatabase *vault = workspace.vault.get();
    seedScreenshotWorkspace(vault);
    registerBundledFonts();
    applyTheme(qApp, false);
    {
        MainWindow window(vault, nullptr, pictureSetup());
        window.resize(1360, 860);
        window.show();
        QCoreApplication::processEvents();
        runScreenshotWalk(&window, vault, QDir(folder).absolutePath(), verificationSteps());
        window.hide();
    }
    vault->close();
    return 0;
}

int runHelpShotsMode(const QString &folder)
{
    QDir().mkpath(folder);
    ThrowAwayWorkspace workspace;
    if (!workspace.open()) return 2;
    VaultDatabase *vault = workspace.vault.get();
    seedScreenshotWorkspace(vault);
    registerBundledFonts();
    applyTheme(qApp, false);
    {
        MainWindow window(vault, nullptr, pictureSetup());
        window.resize(1520, 960);
        window.show();
        QCoreApplication::processEvents();
        // The help pictures are of pages; each is taken once its page is built.
        const std::pair<const char *, const char *> shots[] = {
            {"dashboard", "raw_01_getting_started.png"}, {"pos", "raw_02_pos_checkout.png"},
            {"inventory", "raw_04_inventory_manufacturing.png"}, {"documents", "raw_05_documents_invoicing.png"},
            {"reports", "raw_06_accounting_reports.png"}, {"customers", "raw_07_customers_crm_sms.png"},
            {"staff", "raw_08_team_rbac_payroll.png"}};
        for (const auto &[key, file] : shots) {
            if (!window.hasPage(QLatin1String(key))) continue;
            window.navigateTo(QLatin1String(key));
            waitWithEvents(350);
            saveWidgetShot(&window, QDir(folder).absolutePath() + QLatin1Char('/'), QLatin1String(file));
        }
        window.hide();
    }
    vault->close();
    return 0;
}

bool runCommandLineMode(const QStringList &arguments, int *exitCode)
{
    const QString mode = arguments.value(1);
    int code = 0;
    if (mode == QLatin1String("--setup-wizard"))
        code = runInstallerWizardMode(arguments);
    else if (mode == QLatin1String("--verify-ui-screenshots"))
        code = runVerifyScreenshotsMode(arguments.value(2));
    else if (mode == QLatin1String("--capture-help-shots"))
        code = runHelpShotsMode(arguments.value(2));
    else
        return false;
    if (exitCode) *exitCode = code;
    return true;
}

} // namespace solvanta
