#include "shell/modes/ScreenshotModes.h"

#include "data/VaultDatabase.h"
#include "pages/customers/CustomersPage.h"
#include "pages/settings/SettingsPage.h"
#include "records/CartLine.h"
#include "records/Parties.h"
#include "records/StaffRecords.h"
#include "records/StaffActivity.h"
#include "services/cloud/ApiClient.h"
#include "services/lan/LanHostSettings.h"
#include "services/payments/IntegrationGateway.h"
#include "services/payments/IntegrationSettings.h"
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
#include <QThread>
#include <QPushButton>
#include <QTimer>

namespace solvanta {

namespace {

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
    // The modes run before the program's event loop. A widget a page let go
    // of while an event was being delivered to it (the till's cart rows,
    // drawn again when the page is first shown) waits for a loop of that
    // level to be deleted, which a nested wait is not: it would stay on
    // screen beside what replaced it. It goes first, so the picture shows
    // each thing once.
    if (QThread::currentThread()->loopLevel() == 0) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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

QStringList runScreenshotWalk(MainWindow *window, VaultDatabase *vault, const QString &folder,
                              const std::vector<ScreenshotStep> &steps, const ScreenshotInspector &inspect)
{
    QStringList written;
    // A step that writes a file of its own beside the pictures (a statement) finds the folder here.
    window->setProperty("screenshotFolder", folder);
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
                if (step.inModal) step.inModal(modal);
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
        const bool saved = step.picture ? step.picture(window, vault, target).save(folder + step.file)
                                        : saveWidgetShot(target, folder, step.file);
        if (saved) written << folder + step.file;
        if (step.after) step.after(window, vault);
    }
    return written;
}

namespace {

// The window of a picture mode over a throw-away vault; null with exit code 2
// when the vault does not open. Its cloud client (the window shows its sync
// controls as a signed-in desk does) points at a closed port of this
// computer: nothing a picture step might start leaves the machine.
struct ThrowAwayWorkspace {
    QTemporaryDir dir;
    std::unique_ptr<VaultDatabase> vault = std::make_unique<VaultDatabase>();
    std::unique_ptr<ApiClient> api;
    bool open()
    {
        if (!dir.isValid() || !vault->open(dir.filePath(QStringLiteral("vault")))) return false;
        api = pictureCloudClient(vault.get());
        return true;
    }
};

// The help pictures' payment settings: Paystack with demo keys in the form of
// live ones, verified for exactly those keys, as the M-Pesa prompt's provider,
// and every till tender switched on.
void seedHelpPayments(VaultDatabase *vault, ApiClient *api)
{
    IntegrationGateway gateway(vault, api);
    PaystackConfig paystack;
    paystack.enabled = true;
    paystack.public_key = QStringLiteral("qx_real_test_juniper_shops_7742");
    paystack.secret_key = QStringLiteral("zw_real_test_juniper_shops_7742");
    paystack.verified = true;
    paystack.verified_hash = paystackKeyFingerprint(paystack);
    paystack.verified_summary = QStringLiteral("Verified · Paystack API connected (Live Mode)");
    gateway.savePaystackConfig(paystack);
    gateway.setMpesaStkProvider(QStringLiteral("paystack"));
    PosPaymentMethods methods;
    methods.cash = methods.mpesa_stk = methods.mpesa_manual = methods.card = methods.bank_transfer = methods.credit =
        methods.wallet = methods.split_tender = true;
    methods.mpesa_manual_hint = QStringLiteral("Buy Goods Till 5207341 · Juniper Shops Westlands");
    gateway.savePosPaymentMethods(methods);
}

// A sale in progress for the till's picture: two of the first product and one
// of the second, for a walk-in customer paying by M-Pesa.
void seedHelpCartDraft(VaultDatabase *vault)
{
    const std::vector<InventoryItem> products = vault->listInventoryItems(vault->currentTenantId(), true);
    if (products.empty()) return;
    std::vector<CartLine> lines;
    for (std::size_t i = 0; i < products.size() && i < 2; ++i) {
        CartLine line;
        line.item = products[i];
        line.qty = i == 0 ? 2 : 1;
        lines.push_back(line);
    }
    vault->savePosCartDraft(lines, QStringLiteral("Wanjiru Kamau"), QStringLiteral("0722 418 903"),
                            QStringLiteral("M-Pesa"));
}

} // namespace

std::unique_ptr<ApiClient> pictureCloudClient(VaultDatabase *vault)
{
    auto api = std::make_unique<ApiClient>(vault);
    api->setBaseUrl(QLatin1String(kPictureCloudAddress));
    return api;
}

void seedHelpPictureWorkspace(VaultDatabase *vault, ApiClient *api)
{
    if (!vault || !vault->isOpen()) return;
    seedHelpPayments(vault, api);
    seedHelpCartDraft(vault);
}

namespace {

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
        MainWindow window(vault, workspace.api.get(), pictureSetup());
        window.resize(1360, 860);
        window.show();
        QCoreApplication::processEvents();
        runScreenshotWalk(&window, vault, QDir(folder).absolutePath(), verificationSteps());
        window.hide();
    }
    vault->close();
    return 0;
}

int runHelpShotsMode(const QString &folder, const ScreenshotInspector &inspect)
{
    QDir().mkpath(folder);
    ThrowAwayWorkspace workspace;
    if (!workspace.open()) return 2;
    VaultDatabase *vault = workspace.vault.get();
    seedScreenshotWorkspace(vault);
    seedHelpPictureWorkspace(vault, workspace.api.get());
    registerBundledFonts();
    applyTheme(qApp, false);
    {
        MainWindow window(vault, workspace.api.get(), pictureSetup());
        window.resize(1520, 960);
        window.show();
        QCoreApplication::processEvents();
        // The help pictures are of pages (three of them of a section of the
        // settings); each is taken once its page is built.
        struct HelpShot {
            const char *page;
            const char *file;
            int waitMs;
            void (SettingsPage::*section)();
        };
        const HelpShot shots[] = {
            {"dashboard", "raw_01_getting_started.png", 650, nullptr},
            {"pos", "raw_02_pos_checkout.png", 350, nullptr},
            {"settings", "raw_03_mpesa_payments.png", 350, &SettingsPage::showPaymentsSection},
            {"inventory", "raw_04_inventory_manufacturing.png", 350, nullptr},
            {"documents", "raw_05_documents_invoicing.png", 350, nullptr},
            {"reports", "raw_06_accounting_reports.png", 350, nullptr},
            {"customers", "raw_07_customers_crm_sms.png", 350, nullptr},
            {"staff", "raw_08_team_rbac_payroll.png", 350, nullptr},
            {"settings", "raw_09_hardware_sync_iot.png", 350, &SettingsPage::showHardwareSection},
            {"settings", "raw_10_security_backup_reset.png", 350, &SettingsPage::showSecuritySection}};
        for (const HelpShot &shot : shots) {
            if (!window.hasPage(QLatin1String(shot.page))) continue;
            window.navigateTo(QLatin1String(shot.page));
            if (shot.section)
                if (auto *settings = qobject_cast<SettingsPage *>(window.page(QLatin1String(shot.page))))
                    (settings->*shot.section)();
            waitWithEvents(shot.waitMs);
            if (inspect)
                inspect(ScreenshotStep{QLatin1Char('/') + QLatin1String(shot.file), shot.waitMs,
                                       {QLatin1String(shot.page)}},
                        &window);
            saveWidgetShot(&window, QDir(folder).absolutePath() + QLatin1Char('/'), QLatin1String(shot.file));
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
