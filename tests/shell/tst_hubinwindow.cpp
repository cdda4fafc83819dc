// The industry hub in the main window: it lists the desks the program has,
// a module switched on joins the sidebar under the hub, and a launch opens
// its desk in the window's module view.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "desks/engine/DeskSpec.h"
#include "pages/hub/IndustryHubPage.h"
#include "platform/business/BusinessTypes.h"
#include "shell/mainwindow/MainWindow.h"
#include "uikit/FormWidgets.h"

#include <QLineEdit>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

class TestHubInWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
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
        ShellSetup setup = defaultShellSetup();
        setup.lanListenAddress = setup.lanBeaconTarget = QHostAddress(QHostAddress::LocalHost);
        setup.startupChecks = false;
        setup.backgroundStart = false;
        m_window = std::make_unique<MainWindow>(m_fresh->get(), nullptr, setup);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup()
    {
        m_window.reset();
        m_fresh.reset();
    }

    void listsTheTillsRegisterDesks()
    {
        QVERIFY(hub());
        m_window->navigateTo(QStringLiteral("modules"));
        QCOMPARE(m_window->currentPageKey(), QStringLiteral("modules"));
        QStringList keys;
        for (const IndustryModule &m : hub()->modules())
            keys.append(m.key);
        // The till's own register desks (the drawer, returns and the
        // hospitality floor) and every declared desk, each once.
        QStringList expected{QStringLiteral("pos_openCashDrawerSafeDropDialog"),
                             QStringLiteral("pos_openPosReturnWizardDialog"),
                             QStringLiteral("pos_openHospitalityTabsDialog")};
        for (const DeskSpec *spec : declaredDesks())
            expected.append(spec->hubKey);
        keys.sort();
        expected.sort();
        QCOMPARE(keys, expected);
        QVERIFY(hub()->searchBox()->hasFocus());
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
};

QTEST_MAIN(TestHubInWindow)
#include "tst_hubinwindow.moc"
