// The screenshot walk: one readable picture per step, over a throw-away vault,
// with no sign-in and no network; and the mode's folder and exit code.
#include "FreshVault.h"
#include "TestShard.h"

#include "data/VaultDatabase.h"
#include "pages/pos/PosPage.h"
#include "pages/settings/SettingsPage.h"
#include "records/CatalogueRecords.h"
#include "services/cloud/ApiClient.h"
#include "records/StaffRecords.h"
#include "services/lan/LanClusterBeacon.h"
#include "services/lan/LanSyncServer.h"
#include "shell/mainwindow/MainWindow.h"
#include "shell/modes/ScreenshotModes.h"
#include "uikit/Theme.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include <algorithm>
#include <cmath>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// The walk's pictures as the review lists them, in their order.
const char *const kWalkPictures[] = {
    "/01_overview_light.png", "/02_cloud_backups.png", "/06_inventory_table.png", "/07_edit_product_modal.png",
    "/08_pos_catalog.png", "/15_pos_cart_stepper_light.png", "/22_pos_cash_tendered_modal.png",
    "/03_settings_kra_dropdown.png", "/04_about_legal_terms.png", "/05_overview_dark.png",
    "/11_kpi_detail_sales_light.png", "/12_kpi_detail_lowstock_light.png", "/13_rbac_cashier_pos_light.png",
    "/14_rbac_cashier_documents_readonly.png", "/16_credential_studio_themes.png", "/17_accounting_bills_light.png",
    "/18_quickbooks_migration_studio.png", "/19_documents_submenus_lpo_light.png",
    "/20_settings_quickbooks_integrations.png", "/21_first_launch_wizard_light.png",
    "/23_jasper_reports_trial_balance.png", "/24_jasper_report_a4_sheet_full.png",
    "/25_auth_window_no_demo_forgot_password.png", "/26_auth_create_business_aligned.png",
    "/27_dashboard_empty_state_clean.png", "/28_sync_vault_automated_and_cloud_backups.png",
    "/29_pos_wholesale_loyalty_credit.png", "/31_pos_counter_power_pack.png",
    "/30_customers_debt_loyalty_statement.png", "/32_inventory_barcode_expiry.png",
    "/33_branded_installer_wizard_terms.png", "/34_pos_hospitality_tables_kot.png",
    "/35_software_update_banner_light.png", "/36_inventory_subcategories_and_variants.png",
    "/37_pos_layaway_jobcards_serials.png", "/38_pos_promos_rep_safedrop.png",
    "/39_inventory_autoreorder_header.png", "/40_pos_scale_containers_bookings.png",
    "/41_accounting_budgets_assets.png", "/42_analytics_executive_studio_header.png",
    "/43_customers_wallets_header.png", "/44_accounting_cheques_header.png", "/45_staff_advances_header.png"};

// What a picture of the till shows of its cart, read from the window just
// before the picture: how many row buttons are on screen for how many rows,
// and where the first row's stepper buttons and its remove button are.
struct TillCartShown {
    int rows = -1;
    int shownButtons = 0;
    QRect minus, plus, remove;
    QImage picture;
};

void readTillCart(MainWindow *window, TillCartShown *cart)
{
    QWidget *page = window ? window->page(QStringLiteral("pos")) : nullptr;
    auto *table = page ? page->findChild<QTableWidget *>(QStringLiteral("CartTable")) : nullptr;
    if (!table) return;
    cart->rows = table->rowCount();
    for (QPushButton *b : table->findChildren<QPushButton *>()) {
        const QString part = b->property("cartAction").toString();
        if (part.isEmpty() || !b->isVisibleTo(window)) continue;
        ++cart->shownButtons;
        QWidget *cell = b->parentWidget();
        const bool firstRow = cell == table->cellWidget(0, 1) || cell == table->cellWidget(0, 3);
        if (!firstRow) continue;
        const QRect at(b->mapTo(window, QPoint(0, 0)), b->size());
        if (part == QLatin1String("minus")) cart->minus = at;
        if (part == QLatin1String("plus")) cart->plus = at;
        if (part == QLatin1String("remove")) cart->remove = at;
    }
}

// The window the walk runs in: no start-up prompts, no network beyond this
// computer, at the walk's own size whatever the screen.
ShellSetup walkWindowSetup()
{
    ShellSetup setup = defaultShellSetup();
    setup.lanListenAddress = setup.lanBeaconTarget = QHostAddress(QHostAddress::LocalHost);
    setup.startupChecks = false;
    setup.backgroundStart = false;
    setup.fitToScreen = false;
    return setup;
}

// The share of pixels of two pictures of one place that differ to the eye.
double differingShare(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull()) return 1.0;
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            if (std::max({std::abs(p.red() - q.red()), std::abs(p.green() - q.green()), std::abs(p.blue() - q.blue())}) > 40)
                ++differing;
        }
    return double(differing) / double(a.width() * a.height());
}

} // namespace

class TestScreenshotWalk : public QObject {
    Q_OBJECT

    // One run of the mode, shared by the checks of what it wrote.
    std::unique_ptr<QTemporaryDir> m_modeRun;
    // One run of the help mode, with what its till picture showed of the cart.
    std::unique_ptr<QTemporaryDir> m_helpRun;
    int m_helpCode = -1;
    TillCartShown m_helpTill;
    QString helpFolder()
    {
        if (!m_helpRun) {
            m_helpRun = std::make_unique<QTemporaryDir>();
            m_helpCode = runHelpShotsMode(m_helpRun->filePath(QStringLiteral("help")),
                                          [this](const ScreenshotStep &step, QWidget *shown) {
                                              if (step.file == QLatin1String("/raw_02_pos_checkout.png"))
                                                  readTillCart(qobject_cast<MainWindow *>(shown), &m_helpTill);
                                          });
            m_helpTill.picture = QImage(m_helpRun->filePath(QStringLiteral("help/raw_02_pos_checkout.png")));
        }
        return m_helpRun->filePath(QStringLiteral("help"));
    }
    QString modeFolder()
    {
        if (!m_modeRun) {
            m_modeRun = std::make_unique<QTemporaryDir>();
            if (runVerifyScreenshotsMode(m_modeRun->filePath(QStringLiteral("shots"))) != 0) return {};
        }
        return m_modeRun->filePath(QStringLiteral("shots"));
    }

private slots:
    // A whole walk takes minutes: ctest runs this program as four shares side
    // by side, and each walks the program at most once.
    void init()
    {
        const QByteArray function = QTest::currentTestFunction();
        int share = 3; // the short checks
        if (function == "everyReviewPictureWritten")
            share = 0;
        else if (function == "onePicturePerStep")
            share = 1;
        else if (function == "mode" && QByteArray(QTest::currentDataTag()) == "a folder that does not exist yet")
            share = 2;
        if (!TestShard().takesShare(share)) QSKIP("another share of the walk runs this check");
    }

    // A picture's name in each theme and size.
    void variantNames_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("laptop");
        QTest::addColumn<QString>("name");
        QTest::addRow("light as named") << "/01_overview_light.png" << false << false << "/01_overview_light.png";
        QTest::addRow("light to dark") << "/01_overview_light.png" << true << false << "/01_overview_dark.png";
        QTest::addRow("plain to dark") << "/08_pos_catalog.png" << true << false << "/08_pos_catalog_dark.png";
        QTest::addRow("a dialog to dark")
            << "/22_pos_cash_tendered_modal.png" << true << false << "/22_pos_cash_tendered_modal_dark.png";
        QTest::addRow("laptop, light")
            << "/01_overview_light.png" << false << true << "/01_overview_1366x768_light.png";
        QTest::addRow("laptop, dark") << "/06_inventory_table.png" << true << true << "/06_inventory_table_1366x768_dark.png";
        QTest::addRow("a dark picture on the laptop")
            << "/05_overview_dark.png" << false << true << "/05_overview_1366x768_dark.png";
    }
    void variantNames()
    {
        QFETCH(QString, file);
        QFETCH(bool, dark);
        QFETCH(bool, laptop);
        QFETCH(QString, name);
        QCOMPARE(screenshotVariantName(file, dark, laptop), name);
    }

    // The mode writes every picture of the review, in both themes and at
    // both sizes, readable, with the till's dark pictures dark.
    void everyReviewPictureWritten_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("laptop");
        for (const char *file : kWalkPictures)
            for (bool laptop : {false, true})
                for (bool dark : {false, true}) {
                    // The dark overview is a picture of the dark theme itself.
                    if (dark && QByteArray(file).endsWith("_dark.png")) continue;
                    QTest::addRow("%s%s%s", file, dark ? " dark" : "", laptop ? " 1366x768" : "")
                        << QString::fromLatin1(file) << dark << laptop;
                }
    }
    void everyReviewPictureWritten()
    {
        QFETCH(QString, file);
        QFETCH(bool, dark);
        QFETCH(bool, laptop);
        const QString folder = modeFolder();
        QVERIFY(!folder.isEmpty());
        const QString path = folder + screenshotVariantName(file, dark, laptop);
        const QImage image(path);
        QVERIFY2(!image.isNull(), qPrintable(path));
        QVERIFY2(image.width() >= 320 && image.height() >= 240, qPrintable(path));
        if (file.contains(QLatin1String("_pos_")) && !file.contains(QLatin1String("_modal")))
            QVERIFY2((qGray(image.pixel(image.width() - 3, image.height() - 3)) < 128) == dark, qPrintable(path));
        if (file == QLatin1String("/30_customers_debt_loyalty_statement.png"))
            QVERIFY(QFileInfo(folder + QStringLiteral("/sample_customer_statement.pdf")).size() > 0);
    }

    // The help manual's ten pictures, the three of the settings among them.
    void helpShots_data()
    {
        QTest::addColumn<QString>("file");
        for (const char *file : {"raw_01_getting_started.png", "raw_02_pos_checkout.png", "raw_03_mpesa_payments.png",
                                 "raw_04_inventory_manufacturing.png", "raw_05_documents_invoicing.png",
                                 "raw_06_accounting_reports.png", "raw_07_customers_crm_sms.png",
                                 "raw_08_team_rbac_payroll.png", "raw_09_hardware_sync_iot.png",
                                 "raw_10_security_backup_reset.png"})
            QTest::newRow(file) << QString::fromLatin1(file);
    }
    void helpShots()
    {
        QFETCH(QString, file);
        const QString folder = helpFolder();
        QCOMPARE(m_helpCode, 0);
        const QImage image(folder + QLatin1Char('/') + file);
        QVERIFY2(!image.isNull(), qPrintable(file));
        QVERIFY(image.width() >= 600 && image.height() >= 400);
    }

    // The help manual's till picture draws its cart as the walk's till
    // picture does: each row's stepper and remove button once, where the
    // row is, the first row's buttons as the walk draws them.
    void helpTillPictureIsTheWalks()
    {
        helpFolder();
        QCOMPARE(m_helpCode, 0);
        QCOMPARE(m_helpTill.rows, 2);
        QCOMPARE(m_helpTill.shownButtons, 4 * m_helpTill.rows);
        QVERIFY(!m_helpTill.picture.isNull());

        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        seedScreenshotWorkspace(fresh.get());
        MainWindow window(fresh.get(), nullptr, walkWindowSetup());
        window.resize(1360, 860);
        window.show();
        std::vector<ScreenshotStep> till;
        for (const ScreenshotStep &step : verificationSteps())
            if ((step.file == QLatin1String("/08_pos_catalog.png") ||
                 step.file == QLatin1String("/15_pos_cart_stepper_light.png")) &&
                till.size() < 2)
                till.push_back(step);
        QCOMPARE(till.size(), std::size_t(2));
        QTemporaryDir out;
        TillCartShown walk;
        runScreenshotWalk(&window, fresh.get(), out.path(), till, [&walk](const ScreenshotStep &step, QWidget *shown) {
            if (step.file == QLatin1String("/15_pos_cart_stepper_light.png"))
                readTillCart(qobject_cast<MainWindow *>(shown), &walk);
        });
        walk.picture = QImage(out.path() + QStringLiteral("/15_pos_cart_stepper_light.png"));
        QVERIFY(walk.rows > 0);
        QCOMPARE(walk.shownButtons, 4 * walk.rows);
        QVERIFY(!walk.picture.isNull());

        const std::pair<QRect, QRect> places[] = {
            {m_helpTill.minus, walk.minus}, {m_helpTill.plus, walk.plus}, {m_helpTill.remove, walk.remove}};
        for (const auto &[help, walked] : places) {
            QVERIFY(!help.isEmpty() && !walked.isEmpty());
            QCOMPARE(help.size(), walked.size());
            const double share = differingShare(m_helpTill.picture.copy(help), walk.picture.copy(walked));
            QVERIFY2(share < 0.03, qPrintable(QStringLiteral("%1 of the pixels differ").arg(share)));
        }
    }

    // The help pictures' workspace, in the window as the mode builds it: the
    // top bar of a signed-in desk with its Cloud Sync button, the verified
    // Paystack keys on the payments settings and the till with its M-Pesa
    // sale in progress and the prompt button for it.
    void helpWorkspaceShowsPaymentsAndTheSale()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        seedScreenshotWorkspace(fresh.get());
        const std::unique_ptr<ApiClient> api = pictureCloudClient(fresh.get());
        seedHelpPictureWorkspace(fresh.get(), api.get());
        const std::vector<InventoryItem> products = fresh->listInventoryItems(fresh->currentTenantId(), true);
        QVERIFY(products.size() >= 2);
        ShellSetup setup = defaultShellSetup();
        setup.lanListenAddress = setup.lanBeaconTarget = QHostAddress(QHostAddress::LocalHost);
        setup.startupChecks = false;
        setup.backgroundStart = false;
        setup.fitToScreen = false;
        MainWindow window(fresh.get(), api.get(), setup);
        window.resize(1520, 960);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *cloud = window.findChild<QPushButton *>(QStringLiteral("CloudSyncButton"));
        QVERIFY(cloud && cloud->isVisible());
        QCOMPARE(cloud->text(), QStringLiteral(" Cloud Sync"));

        window.navigateTo(QStringLiteral("pos"));
        auto *till = qobject_cast<PosPage *>(window.page(QStringLiteral("pos")));
        QVERIFY(till);
        QTRY_COMPARE(till->cartLines().size(), std::size_t(2));
        QCOMPARE(till->cartLines()[0].item.id, products[0].id);
        QCOMPARE(till->cartLines()[0].qty, 2.0);
        QCOMPARE(till->cartLines()[1].item.id, products[1].id);
        QCOMPARE(till->cartLines()[1].qty, 1.0);
        QPushButton *prompt = nullptr;
        for (QPushButton *b : till->findChildren<QPushButton *>())
            if (b->property("tillPart").toString() == QLatin1String("stkPrompt")) prompt = b;
        QVERIFY(prompt && prompt->isVisible());
        QCOMPARE(prompt->text(), QStringLiteral("  Prompt Customer on M-Pesa (Paystack M-Pesa STK)"));

        window.navigateTo(QStringLiteral("settings"));
        auto *settings = qobject_cast<SettingsPage *>(window.page(QStringLiteral("settings")));
        QVERIFY(settings);
        settings->showPaymentsSection();
        QStringList shown;
        QTRY_VERIFY([&] {
            shown.clear();
            for (QLabel *label : settings->findChildren<QLabel *>())
                if (label->isVisible()) shown << label->text();
            return shown.join('|').contains(QStringLiteral("Verified · Paystack API connected (Live Mode)"));
        }());
    }

    // The walk's workspace opens no LAN port and sends no beacon, wherever
    // the window would otherwise listen.
    void workspaceKeepsTheLanHostOff()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        seedScreenshotWorkspace(fresh.get());
        ShellSetup setup = defaultShellSetup();
        setup.lanListenAddress = setup.lanBeaconTarget = QHostAddress(QHostAddress::LocalHost);
        setup.startupChecks = false;
        setup.backgroundStart = false;
        MainWindow window(fresh.get(), nullptr, setup);
        window.show();
        QCoreApplication::processEvents();
        QVERIFY(window.findChildren<LanSyncServer *>().isEmpty());
        QVERIFY(window.findChildren<LanClusterBeacon *>().isEmpty());
    }

    void onePicturePerStep()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        seedScreenshotWorkspace(fresh.get());
        MainWindow window(fresh.get(), nullptr, walkWindowSetup());
        window.resize(1360, 860);
        window.show();
        QTemporaryDir out;
        const auto steps = verificationSteps();
        const QStringList written = runScreenshotWalk(&window, fresh.get(), out.path(), steps);
        QStringList expected;
        for (const ScreenshotStep &step : steps) {
            bool present = true;
            for (const QString &page : step.pages)
                present = present && window.hasPage(page);
            if (present) expected << out.path() + step.file;
        }
        QCOMPARE(written, expected);
        QVERIFY(!written.isEmpty());
        for (const QString &file : written) {
            QImage image(file);
            QVERIFY2(!image.isNull(), qPrintable(file));
            // The window and the wizards are large; a tender dialog is smaller.
            if (file.contains(QLatin1String("_modal")))
                QVERIFY2(image.width() >= 320 && image.height() >= 240, qPrintable(file));
            else
                QVERIFY2(image.width() >= 600 && image.height() >= 400, qPrintable(file));
        }
        // The till's pictures come in both themes: the dark ones are dark.
        for (const QString &file : written) {
            if (!file.contains(QLatin1String("_pos_"))) continue;
            const QImage image(file);
            const bool dark = file.endsWith(QLatin1String("_dark.png"));
            QVERIFY2((qGray(image.pixel(image.width() - 3, image.height() - 3)) < 128) == dark, qPrintable(file));
        }
        // The walk leaves the window as it found it: light, owner at the till, no dialogs.
        QVERIFY(!isDarkTheme());
        QVERIFY(fresh->activeOperatorStaffId().isEmpty());
        QVERIFY(fresh->activeRoleOverride().isEmpty());
        const QList<QDialog *> dialogs = window.findChildren<QDialog *>();
        QVERIFY(std::none_of(dialogs.cbegin(), dialogs.cend(), [](QDialog *d) { return d->isVisible(); }));
    }

    // The walk runs on the demo business and signs in its cashier with the
    // demo mode's PIN, not by falling back to a role preview.
    void cashierStepSignsInTheDemoCashier()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        seedScreenshotWorkspace(fresh.get());
        QCOMPARE(fresh->currentTenantId(), QLatin1String(kDemoTenantId));
        QString cashierId;
        for (const StaffMember &m : fresh->listStaffMembers(QLatin1String(kDemoTenantId)))
            if (m.employee_id == QLatin1String("EMP-0002")) cashierId = m.id;
        QVERIFY(!cashierId.isEmpty());

        ShellSetup setup = defaultShellSetup();

        setup.lanListenAddress = setup.lanBeaconTarget = QHostAddress(QHostAddress::LocalHost);
        setup.startupChecks = false;
        setup.backgroundStart = false;
        MainWindow window(fresh.get(), nullptr, setup);
        window.show();
        for (const ScreenshotStep &step : verificationSteps()) {
            if (step.file != QLatin1String("/13_rbac_cashier_pos_light.png")) continue;
            QVERIFY(step.prepare);
            step.prepare(&window, fresh.get());
            QCOMPARE(fresh->activeOperatorStaffId(), cashierId);
            QVERIFY(fresh->activeRoleOverride().isEmpty());
            if (step.after) step.after(&window, fresh.get());
            QVERIFY(fresh->activeOperatorStaffId().isEmpty());
            return;
        }
        QFAIL("the walk has no cashier step");
    }

    void mode_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::addRow("a folder that does not exist yet") << true;
        QTest::addRow("a folder that cannot be written") << false;
    }
    void mode()
    {
        QFETCH(bool, writable);
        QTemporaryDir dir;
        QString folder = dir.filePath(QStringLiteral("shots/run-1"));
        if (!writable) {
            // Below a plain file no folder can be made, whoever runs the test.
            QFile blocker(dir.filePath(QStringLiteral("shots")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        const QString home = QDir::homePath();
        QCOMPARE(runVerifyScreenshotsMode(folder), 0);
        const QStringList pictures = QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files);
        if (writable)
            QCOMPARE(pictures.size(), int(verificationSteps().size()));
        else
            QVERIFY(pictures.isEmpty());
        QCOMPARE(QDir::homePath(), home);
    }
};

QTEST_MAIN(TestScreenshotWalk)
#include "tst_screenshotwalk.moc"
