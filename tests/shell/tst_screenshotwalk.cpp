// The screenshot walk: one readable picture per step, over a throw-away vault,
// with no sign-in and no network; and the mode's folder and exit code.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "records/StaffRecords.h"
#include "services/lan/LanClusterBeacon.h"
#include "services/lan/LanSyncServer.h"
#include "shell/mainwindow/MainWindow.h"
#include "shell/modes/ScreenshotModes.h"
#include "uikit/Theme.h"

#include <QDir>
#include <QImage>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

class TestScreenshotWalk : public QObject {
    Q_OBJECT

private slots:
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
        ShellSetup setup = defaultShellSetup();
        setup.lanListenAddress = setup.lanBeaconTarget = QHostAddress(QHostAddress::LocalHost);
        setup.startupChecks = false;
        setup.backgroundStart = false;
        setup.fitToScreen = false;
        MainWindow window(fresh.get(), nullptr, setup);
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
