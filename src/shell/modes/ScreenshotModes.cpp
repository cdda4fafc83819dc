#include "shell/modes/ScreenshotModes.h"

#include "data/VaultDatabase.h"
#include "pages/customers/CustomersPage.h"
#include "pages/pos/PosPage.h"
#include "records/StaffRecords.h"
#include "records/StaffActivity.h"
#include "services/lan/LanHostSettings.h"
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
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QPixmap>
#include <QTemporaryDir>
#include <QPushButton>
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
    // A review run opens no port and announces nothing on the shop's network:
    // the workspace's LAN host and its beacon stay off.
    vault->writeSecureValue(QLatin1String(kLanHostServerEnabledKey), QStringLiteral("false"));
    const UserProfile owner = vault->loadUserProfile();
    vault->clockInShift(owner.id, owner.name, 5000);
}

namespace {

PosPage *tillOf(MainWindow *window)
{
    return qobject_cast<PosPage *>(window->page(QStringLiteral("pos")));
}

QPushButton *tillButton(MainWindow *window, const QString &part)
{
    PosPage *till = tillOf(window);
    if (!till) return nullptr;
    for (QPushButton *b : till->findChildren<QPushButton *>())
        if (b->property("tillPart").toString() == part || b->property("payMethod").toString() == part) return b;
    return nullptr;
}

void clickTill(MainWindow *window, const QString &part)
{
    if (QPushButton *button = tillButton(window, part); button && button->isVisible() && button->isEnabled())
        button->click();
}

void setTheme(MainWindow *window, bool dark)
{
    applyTheme(qApp, dark);
    window->refreshThemeIcons();
    if (PosPage *till = tillOf(window)) till->refresh();
}

// The first products of the demo business in the cart, the second twice.
void fillTill(MainWindow *window, VaultDatabase *vault)
{
    PosPage *till = tillOf(window);
    if (!till) return;
    till->clearCart();
    int added = 0;
    for (const InventoryItem &item : vault->listInventoryItems(vault->currentTenantId(), true)) {
        if (!item.variants.isEmpty() || item.track_serials) continue;
        const QString code = !item.barcode.trimmed().isEmpty() ? item.barcode : item.sku;
        if (code.trimmed().isEmpty() || !till->handleScannedCode(code)) continue;
        if (added == 1) till->handleScannedCode(code);
        if (++added == 4) break;
    }
}

// The till's steps in one theme: the catalogue, the cart with the quick cash
// buttons, each tender dialog, a return, and a held sale with the recall list.
void addTillSteps(std::vector<ScreenshotStep> &steps, bool dark)
{
    const QStringList pos{QStringLiteral("pos")};
    auto inTheme = [dark](const QString &light) {
        return dark ? QString(light).replace(QLatin1String("_light.png"), QLatin1String("_dark.png"))
                                    .replace(QLatin1String("_modal.png"), QLatin1String("_modal_dark.png"))
                    : light;
    };
    auto plainName = [dark](const QString &light) {
        return dark ? QString(light).replace(QLatin1String(".png"), QLatin1String("_dark.png")) : light;
    };
    steps.push_back({plainName(QStringLiteral("/08_pos_catalog.png")), 260, pos,
                     [dark](MainWindow *w, VaultDatabase *) -> QWidget * {
                         setTheme(w, dark);
                         w->navigateTo(QStringLiteral("pos"));
                         if (PosPage *till = tillOf(w)) till->clearCart();
                         return nullptr;
                     },
                     nullptr, nullptr});
    steps.push_back({inTheme(QStringLiteral("/15_pos_cart_stepper_light.png")), 200, pos,
                     [](MainWindow *w, VaultDatabase *vault) -> QWidget * {
                         fillTill(w, vault);
                         if (PosPage *till = tillOf(w))
                             for (QPushButton *b : till->findChildren<QPushButton *>())
                                 if (b->text().trimmed() == QLatin1String("+1,000")) {
                                     b->click();
                                     break;
                                 }
                         return nullptr;
                     },
                     nullptr, nullptr});
    auto tender = [&](const QString &file, const QString &method) {
        steps.push_back({inTheme(file), 180, pos, nullptr, nullptr,
                         [method](MainWindow *w, VaultDatabase *) {
                             clickTill(w, method);
                             clickTill(w, QStringLiteral("completeSale"));
                         }});
    };
    tender(QStringLiteral("/22_pos_cash_tendered_modal.png"), QStringLiteral("Cash"));
    tender(QStringLiteral("/22b_pos_mpesa_manual_modal.png"), QStringLiteral("M-Pesa Manual"));
    tender(QStringLiteral("/22c_pos_split_tender_modal.png"), QStringLiteral("Split"));
    steps.push_back({inTheme(QStringLiteral("/22d_pos_return_wizard_modal.png")), 180, pos, nullptr,
                     [](MainWindow *w, VaultDatabase *) { clickTill(w, QStringLiteral("Cash")); },
                     [](MainWindow *w, VaultDatabase *) { clickTill(w, QStringLiteral("return")); }});
    // A held sale: the Recall badge counts it, and the recall list shows it.
    steps.push_back({plainName(QStringLiteral("/31_pos_counter_power_pack.png")), 160, pos,
                     [](MainWindow *w, VaultDatabase *vault) -> QWidget * {
                         ParkedCart held;
                         held.label = QStringLiteral("Counter #1 · Walk-in Shopper");
                         held.item_count = 4;
                         held.grand_total = 1920;
                         held.cart_json = QStringLiteral("{\"customer_name\":\"\",\"items\":[]}");
                         vault->saveParkedCart(vault->currentTenantId(), held);
                         if (PosPage *till = tillOf(w)) till->reloadCatalog();
                         return nullptr;
                     },
                     nullptr, nullptr});
    steps.push_back({inTheme(QStringLiteral("/31b_pos_recall_parked_modal.png")), 180, pos,
                     [](MainWindow *w, VaultDatabase *) -> QWidget * {
                         if (PosPage *till = tillOf(w)) till->clearCart();
                         return nullptr;
                     },
                     [dark](MainWindow *w, VaultDatabase *) {
                         // The walk goes on in the light theme.
                         if (dark) setTheme(w, false);
                     },
                     [](MainWindow *w, VaultDatabase *) { clickTill(w, QStringLiteral("recall")); }});
}

} // namespace

std::vector<ScreenshotStep> verificationSteps()
{
    std::vector<ScreenshotStep> steps;
    steps.push_back({QStringLiteral("/01_overview_light.png"), 800, {}, nullptr, nullptr, nullptr});
    addTillSteps(steps, false);
    addTillSteps(steps, true);
    steps.push_back({QStringLiteral("/04_about_legal_terms.png"), 280, {},
                     [](MainWindow *w, VaultDatabase *) -> QWidget * {
                         AboutOverlay::showOverlay(w, 1);
                         return nullptr;
                     },
                     [](MainWindow *w, VaultDatabase *) {
                         for (AboutOverlay *o : w->findChildren<AboutOverlay *>())
                             o->deleteLater();
                         waitWithEvents(80);
                     }, nullptr});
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
                     }, nullptr});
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
                     }, nullptr});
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
                     }, nullptr});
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
                     [authTab](MainWindow *w, VaultDatabase *vault) { return authTab(w, vault, 0); }, nullptr, nullptr});
    steps.push_back({QStringLiteral("/26_auth_create_business_aligned.png"), 260, {},
                     [authTab](MainWindow *w, VaultDatabase *vault) { return authTab(w, vault, 1); },
                     [](MainWindow *w, VaultDatabase *) {
                         for (AuthWindow *auth : w->findChildren<AuthWindow *>())
                             auth->close();
                     }, nullptr});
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
                     }, nullptr});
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
                     }, nullptr});
    return steps;
}

QStringList runScreenshotWalk(MainWindow *window, VaultDatabase *vault, const QString &folder,
                              const std::vector<ScreenshotStep> &steps, const ScreenshotInspector &inspect)
{
    QStringList written;
    for (const ScreenshotStep &step : steps) {
        bool present = true;
        for (const QString &key : step.pages)
            present = present && window->hasPage(key);
        if (!present) continue;
        QWidget *target = step.prepare ? step.prepare(window, vault) : nullptr;
        if (!target) target = window;
        if (step.openModal) {
            bool taken = false, saved = false;
            QTimer::singleShot(step.waitMs, window, [&]() {
                QWidget *modal = QApplication::activeModalWidget();
                if (!modal || modal == window) return;
                taken = true;
                if (inspect) inspect(step, modal);
                saved = saveWidgetShot(modal, folder, step.file);
                if (auto *dialog = qobject_cast<QDialog *>(modal))
                    dialog->reject();
                else
                    modal->close();
            });
            step.openModal(window, vault);
            // The timer has fired before the walk goes on, dialog or not.
            waitWithEvents(step.waitMs + 20);
            if (!taken) {
                hideNotices(window);
                if (inspect) inspect(step, window);
                saved = saveWidgetShot(window, folder, step.file);
            }
            if (saved) written << folder + step.file;
            if (step.after) step.after(window, vault);
            continue;
        }
        if (step.waitMs > 0) waitWithEvents(step.waitMs);
        hideNotices(window);
        if (inspect) inspect(step, target);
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
    setup.fitToScreen = false;     // pictures at the mode's own window size, whatever the screen
    // Should the host be switched on during a run, it stays on this computer.
    setup.lanListenAddress = setup.lanBeaconTarget = QHostAddress(QHostAddress::LocalHost);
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
        // The help's sample statement, of a customer saved for it.
        if (auto *customers = qobject_cast<CustomersPage *>(window.page(QStringLiteral("customers")))) {
            Customer sample;
            sample.id = VaultDatabase::newUuid();
            sample.tenant_id = vault->currentTenantId();
            sample.name = QStringLiteral("Green Valley Farm");
            sample.phone = QStringLiteral("+254 700 000 000");
            sample.credit_limit = 50000;
            sample.opening_debt = 12500;
            if (vault->saveCustomer(sample, false))
                customers->exportCustomerStatementPdf(
                    sample, QDir(folder).absoluteFilePath(QStringLiteral("sample_customer_statement.pdf")));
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
