// " Pair Phone" on the Cloud & Backups page of the real main window: the
// button opens the window's live monitor over the window's own vault and LAN
// host (listening on loopback here), a phone reaching that host shows in the
// open dialog, and a role locked out of mobile pairing neither sees the
// button nor gets the dialog by any other way to the window.
#include "../services/LanTestKit.h"
#include "FreshVault.h"
#include "SessionWindowKit.h"
#include "ShellTestKit.h"

#include "data/VaultDatabase.h"
#include "records/access/Permissions.h"
#include "records/access/RoleTemplates.h"
#include "records/access/StaffRole.h"
#include "shell/mainwindow/LiveMonitorDialog.h"
#include "shell/mainwindow/MainWindow.h"
#include "shell/mainwindow/ShellServices.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace solvanta;
using namespace solvanta::test;

class TestPairPhoneInWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    std::unique_ptr<ProcessCloud> m_cloud;
    std::unique_ptr<MainWindow> m_window;

    VaultDatabase *vault() const { return m_fresh->get(); }
    QWidget *syncPage() const { return m_window->page(QStringLiteral("sync")); }
    QPushButton *pairButton() const
    {
        for (QPushButton *b : syncPage()->findChildren<QPushButton *>())
            if (b->text() == QLatin1String(" Pair Phone")) return b;
        return nullptr;
    }

    // Everything open but mobile pairing, which is at `level`.
    void becomeRole(const QString &slug, int level)
    {
        PermissionMap map = fullAccessPermissionMap();
        setPermissionLevel(map, QStringLiteral("sync.monitor"), level, true);
        StaffRole role;
        role.id = QStringLiteral("r-") + slug;
        role.tenant_id = vault()->currentTenantId();
        role.name = slug;
        role.slug = slug;
        role.permissions_json = permissionMapToJson(map);
        QVERIFY(vault()->saveRole(role, false));
        vault()->setActiveRoleOverride(role.id);
    }

    // Runs `launch`; once the live monitor shows, `look` sees it and it is
    // closed. Whether it opened at all.
    bool whileMonitorOpen(const std::function<void()> &launch, const std::function<void(LiveMonitorDialog *)> &look)
    {
        bool opened = false;
        auto *timer = new QTimer(m_window.get());
        timer->setInterval(5);
        connect(timer, &QTimer::timeout, m_window.get(), [&, timer]() {
            QPointer<LiveMonitorDialog> dialog = m_window->findChild<LiveMonitorDialog *>();
            if (!dialog || !dialog->isVisible()) return;
            timer->stop();
            opened = true;
            look(dialog);
            // A failed look must not leave the dialog waiting for ever.
            if (dialog) dialog->reject();
        });
        timer->start();
        launch();
        // The dialog runs modally inside `launch`; without it, give the timer
        // a moment to be sure nothing opens late.
        if (!opened) QTest::qWait(100);
        delete timer;
        return opened;
    }

private slots:
    void init()
    {
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
        seedBusiness(vault());
        m_cloud = std::make_unique<ProcessCloud>(vault());
        m_window = openSessionWindow(vault(), *m_cloud);
        m_window->resize(1366, 768);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->navigateTo(QStringLiteral("sync"));
        QCOMPARE(m_window->currentPageKey(), QStringLiteral("sync"));
        QVERIFY(pairButton());
    }
    void cleanup()
    {
        m_window.reset();
        m_cloud.reset();
        m_fresh.reset();
    }

    void buttonOpensTheWindowsLiveMonitor()
    {
        LanSyncServer *server = m_window->services()->lanServer();
        QVERIFY(server && server->isListening());
        QVERIFY(pairButton()->isVisible());
        const QString token = vault()->monitorPairingToken();
        QString title;
        QString channel;
        QString listening;
        QString activity;
        QString url;
        int status = 0;
        const bool opened = whileMonitorOpen([this] { QTest::mouseClick(pairButton(), Qt::LeftButton); },
                                             [&](LiveMonitorDialog *dialog) {
            title = dialog->windowTitle();
            url = dialog->pairingUrl();
            if (QLabel *l = labelStartingWith(dialog, QStringLiteral("CHANNEL ID: "))) channel = l->text();
            if (QLabel *l = labelStartingWith(dialog, QStringLiteral("Listening on"))) listening = l->text();
            // A phone on the shop's network (loopback here) reaches the
            // window's host, and the open dialog shows it.
            // The phone holds the pairing key itself and reads its figures.
            const QByteArray key = "X-Monitor-Key: " + token.toUtf8();
            status = exchange(server->port(), {request("GET", "/api/lan/monitor", {}, {key})}).status;
            (void)QTest::qWaitFor(
                [&] { return labelStartingWith(dialog, QStringLiteral("Connected over LAN: ")) != nullptr; }, 3000);
            if (QLabel *l = labelStartingWith(dialog, QStringLiteral("Connected over LAN: "))) activity = l->text();
        });
        QVERIFY(opened);
        QCOMPARE(title, QStringLiteral("Pair Phone — Live Business Monitoring (LAN + Internet)"));
        QCOMPARE(channel, QStringLiteral("CHANNEL ID: ") + lanPairId(token).left(12).toUpper());
        QVERIFY2(listening.contains(QStringLiteral(":%1").arg(server->port())), qPrintable(listening));
        QVERIFY2(url.contains(QStringLiteral("#key=")), qPrintable(url));
        QCOMPARE(status, 200);
        QVERIFY2(activity.startsWith(QStringLiteral("Connected over LAN: 1 syncs (last phone 127.0.0.1 at ")),
                 qPrintable(activity));
        // Closed, it leaves the window on the page it was opened from.
        QVERIFY(!m_window->findChild<LiveMonitorDialog *>());
        QCOMPARE(m_window->currentPageKey(), QStringLiteral("sync"));
    }

    void pairingRightDecidesTheButton_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("shown");
        QTest::addRow("locked") << int(Locked) << false;
        QTest::addRow("view only") << int(ViewOnly) << true;
        QTest::addRow("full access") << int(FullAccess) << true;
    }
    void pairingRightDecidesTheButton()
    {
        QFETCH(int, level);
        QFETCH(bool, shown);
        // The role changes while the page is on screen, as a role switch does.
        becomeRole(QStringLiteral("pairing-%1").arg(level), level);
        QTRY_COMPARE(pairButton()->isVisible(), shown);
        if (!shown) return;
        const bool opened =
            whileMonitorOpen([this] { QTest::mouseClick(pairButton(), Qt::LeftButton); }, [](LiveMonitorDialog *) {});
        QVERIFY(opened);
    }

    void lockedRoleIsRefusedByTheWindow()
    {
        becomeRole(QStringLiteral("no-pairing"), Locked);
        QTRY_VERIFY(!pairButton()->isVisible());
        clearToasts(m_window.get());
        // A request that reaches the window anyway (a page drawn before the
        // role changed) is checked there again.
        const bool opened = whileMonitorOpen(
            [this] { QMetaObject::invokeMethod(syncPage(), "openMobileMonitorRequested"); }, [](LiveMonitorDialog *) {});
        QVERIFY(!opened);
        QCOMPARE(toastText(m_window.get()),
                 QStringLiteral("Access restricted|Mobile monitoring QR pairing is locked for your role."));
    }
};

QTEST_MAIN(TestPairPhoneInWindow)
#include "tst_pairphoneinwindow.moc"
