// The cloud sync in the main window, against the local stand-in: the Cloud
// Sync button runs a cycle and shows how it ended, and a sale at the till
// goes up to the cloud at once, without waiting for the next cycle.
#include "../pages/TillPageFixture.h"
#include "ShotFolder.h"
#include "FreshVault.h"
#include "SessionWindowKit.h"
#include "StandinOwners.h"
#include "StandinProcess.h"
#include "data/VaultDatabase.h"
#include "pages/accounting/AccountingPage.h"
#include "pages/inventory/InventoryPage.h"
#include "pages/pos/PosPage.h"
#include "pages/staff/ShiftCheckInDialog.h"
#include "records/StaffActivity.h"
#include "services/cloud/ApiClient.h"
#include "services/cloud/SyncEngine.h"
#include "shell/mainwindow/MainWindow.h"
#include "shell/mainwindow/ShellServices.h"
#include "uikit/Theme.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

class TestCloudSyncInWindow : public QObject {
    Q_OBJECT

    StandinProcess m_standin;
    int m_owners = 0;
    // This and the next three are declared in the order they depend on one another: the client
    // takes the vault, the engine takes both, and the window takes all three. They have to be
    // released the other way round.
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<SyncEngine> m_engine; // the process's, as main makes it
    std::unique_ptr<MainWindow> m_window;
    StandinOwner m_owner;
    // Pages are given a pointer to this, so it is a member that outlives the window rather than a
    // local of one test.
    ScriptedQuestions m_questions;

    VaultDatabase *vault() const { return m_fresh->get(); }
    QPushButton *syncButton() const
    {
        return m_window->findChild<QPushButton *>(QStringLiteral("CloudSyncButton"));
    }
    // Asked of the window's services rather than read from m_engine, so the tests watch the engine
    // the window actually uses. It needs a live window.
    SyncEngine *engine() const { return m_window->services()->syncEngine(); }
    // Changes of the current tenant still waiting to go up; 0 means the outbox has drained.
    int pending() const { return vault()->pendingOutboxCount(vault()->currentTenantId()); }

    // Saves the window in both themes: "cloud-sync-idle" gives cloud-sync-idle-light.png and
    // cloud-sync-idle-dark.png. The theme belongs to the whole application, so it is set back to
    // light at the end, and pending events are handled before each grab so that the new theme has
    // taken hold.
    void shoot(const QString &name)
    {
        QDir().mkpath(shotFolder());
        for (const bool dark : {false, true}) {
            applyTheme(qobject_cast<QApplication *>(qApp), dark);
            QCoreApplication::processEvents();
            m_window->grab().save(shotFolder() + QStringLiteral("/%1-%2.png")
                                      .arg(name, dark ? QStringLiteral("dark") : QStringLiteral("light")));
        }
        applyTheme(qobject_cast<QApplication *>(qApp), false);
    }

private slots:
    void initTestCase() { QVERIFY2(m_standin.start(), qPrintable(m_standin.lastError)); }

    // Runs before each data row as well as each plain test. The vault is seeded and signed in to
    // the business before the client, engine and window are built on it.
    void init()
    {
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
        m_standin.seedVault(vault());
        m_owner = signUpStandinOwner(m_standin, QStringLiteral("window.sync%1@shop.example").arg(++m_owners),
                                     QStringLiteral("Mama Mboga Stores"));
        QVERIFY(!m_owner.token.isEmpty());
        signInToStandinBusiness(vault(), m_owner, m_owner.token, QStringLiteral("Mama Mboga Stores"));
        vault()->writeSecureValue(QStringLiteral("first_launch_wizard_completed"), QStringLiteral("true"));
        // The barcode is the one the sale test scans. With tax off, the price is a plain 60.
        InventoryItem bread;
        bread.id = QStringLiteral("p-bread");
        bread.tenant_id = m_owner.tenantId;
        bread.name = QStringLiteral("Bread");
        bread.barcode = QStringLiteral("6001234500017");
        bread.unit_price = 60;
        bread.tax_rate = 0;
        bread.is_taxable = false;
        bread.stock_qty = 30;
        QVERIFY(vault()->saveInventoryItem(bread, false));

        m_api = std::make_unique<ApiClient>(vault());
        m_engine = std::make_unique<SyncEngine>(vault(), m_api.get());
        m_window = openSessionWindow(vault(), m_api.get(), m_engine.get());
        m_window->resize(1366, 768);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QVERIFY(syncButton());
        QVERIFY(engine());
    }

    void cleanup()
    {
        m_standin.clearFaults();
        // The engine is reached through the window, so this wait has to come before the window is
        // released. It also keeps the engine from being destroyed in the middle of a cycle.
        if (engine()) QVERIFY(QTest::qWaitFor([this] { return !engine()->isBusy(); }, 20000));
        m_window.reset();
        m_engine.reset();
        m_api.reset();
        m_fresh.reset();
    }

    void buttonRunsACycleAndShowsItsEnd()
    {
        QVERIFY(syncButton()->isVisible());
        QVERIFY(syncButton()->isEnabled());
        QCOMPARE(syncButton()->text(), QStringLiteral(" Cloud Sync"));
        shoot(QStringLiteral("cloud-sync-idle"));

        QTest::mouseClick(syncButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(syncButton()->text().startsWith(QLatin1String(" Synced ")), 20000);
        // Pins the whole text, not just its start: a leading space, then hours and minutes of two
        // digits each, such as " Synced 09:05".
        QVERIFY(QRegularExpression(QStringLiteral("^ Synced \\d\\d:\\d\\d$"))
                    .match(syncButton()->text())
                    .hasMatch());
        shoot(QStringLiteral("cloud-sync-synced"));

        // With the cloud out of reach and a change waiting, the button says so and counts it.
        QVERIFY(m_standin.addFault(QStringLiteral("/solvanta/api/sync/handshake"), QStringLiteral("drop")));
        // The cycle before ended as synced, so this supplier is the one change waiting, and it is
        // what the (1) on the button counts.
        Vendor supplier;
        supplier.id = QStringLiteral("v-1");
        supplier.name = QStringLiteral("Wakulima Market");
        QVERIFY(vault()->saveVendor(supplier, true));
        QTest::mouseClick(syncButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(syncButton()->text(), QStringLiteral(" Offline (1)"), 20000);
        shoot(QStringLiteral("cloud-sync-offline"));

        // A failed pull pauses, in amber, with the count still shown.
        m_standin.clearFaults();
        // With the handshake fault lifted, the cycle gets as far as the pull, which fails with a
        // 502.
        QVERIFY(m_standin.addReply(QStringLiteral("/solvanta/api/sync/pull"), 502,
                                   "{\"message\":\"bad gateway\"}"));
        // The push is refused too, so the supplier cannot leave the outbox and the count stays at
        // 1.
        QVERIFY(m_standin.addReply(QStringLiteral("/solvanta/api/sync/push"), 503, "{}"));
        QTest::mouseClick(syncButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(syncButton()->text(), QStringLiteral(" Sync paused (1)"), 20000);
        shoot(QStringLiteral("cloud-sync-paused"));
    }

    void saleGoesUpAtOnce()
    {
        auto *till = static_cast<PosPage *>(m_window->page(QStringLiteral("pos")));
        QVERIFY(till);
        // Has to be set before the sale is completed, so that the cash dialog is answered by the
        // script and not left waiting for a person.
        till->setQuestions(&m_questions);
        m_window->navigateTo(QStringLiteral("pos"));
        QVERIFY(till->handleScannedCode(QStringLiteral("6001234500017")));
        // Only the cash dialog is answered; any other is turned down. The button for the exact
        // amount is pressed before Return goes to whichever widget has the focus, and the result
        // is read after both.
        m_questions.dialogs = [](QDialog *d) {
            if (d->objectName() != QLatin1String("CashTenderDialog")) return int(QDialog::Rejected);
            for (QPushButton *b : d->findChildren<QPushButton *>())
                if (b->text().startsWith(QLatin1String("Exact"))) QTest::mouseClick(b, Qt::LeftButton);
            QTest::keyClick(d->focusWidget(), Qt::Key_Return);
            return d->result();
        };
        // The button is accepted by its tillPart property or by its object name, and stays null if
        // neither matches, which the check below catches.
        QPushButton *complete = nullptr;
        for (QPushButton *b : till->findChildren<QPushButton *>())
            if (b->property("tillPart").toString() == QLatin1String("completeSale") ||
                b->objectName() == QLatin1String("completeSale"))
                complete = b;
        QVERIFY(complete);
        QTest::mouseClick(complete, Qt::LeftButton);
        QVERIFY(till->cartLines().empty());
        // The receipt and the stock move queued by the sale reach the cloud
        // without a click on Cloud Sync and without the 30 s timer.
        QVERIFY(!engine()->isRunning());
        // The limit of 20 s is shorter than the timer's 30 s, and the engine was just seen not to
        // be running, so the drain has to come from the sale itself.
        QTRY_COMPARE_WITH_TIMEOUT(pending(), 0, 20000);
        // The button has to show the end of this upload too, although nobody pressed it.
        QTRY_VERIFY_WITH_TIMEOUT(syncButton()->text().startsWith(QLatin1String(" Synced ")), 20000);
    }

    // Books imported through the migration studio, from the accounting page
    // or the inventory page, go up at once as a sale does.
    void importGoesUpAtOnce_data()
    {
        QTest::addColumn<QString>("pageKey");
        QTest::addRow("accounting page") << "accounting";
        QTest::addRow("inventory page") << "inventory";
    }
    void importGoesUpAtOnce()
    {
        QFETCH(QString, pageKey);
        QWidget *page = m_window->page(pageKey);
        QVERIFY(page);
        m_window->navigateTo(pageKey);
        QTRY_COMPARE_WITH_TIMEOUT(pending(), 0, 20000); // nothing of the set-up left waiting
        // A cycle still busy here could carry the imported books up with it and hide an import
        // that starts no upload of its own.
        QVERIFY(QTest::qWaitFor([this] { return !engine()->isBusy(); }, 20000));
        // Stays false unless the studio dialog opened and was accepted, so the check further down
        // also catches a button or menu entry that was not found.
        bool imported = false;
        m_questions.dialogs = [&imported](QDialog *d) {
            imported = importStudioSample(d) == QDialog::Accepted;
            return d->result();
        };
        // The type of the page decides the way in: accounting has a QuickBooks button of its own,
        // while inventory keeps the entry in the menu of its Tools button.
        if (auto *accounting = qobject_cast<AccountingPage *>(page)) {
            accounting->setQuestions(&m_questions);
            for (QPushButton *b : accounting->findChildren<QPushButton *>())
                if (b->text() == QLatin1String("  QuickBooks")) QTest::mouseClick(b, Qt::LeftButton);
        } else if (auto *inventory = qobject_cast<InventoryPage *>(page)) {
            inventory->setQuestions(&m_questions);
            // The menu entry is triggered directly, without opening the menu.
            for (QPushButton *b : inventory->findChildren<QPushButton *>())
                if (b->text() == QLatin1String("  Tools"))
                    for (QAction *a : b->menu()->actions())
                        if (a->text() == QLatin1String("QuickBooks Import / Export (.CSV / .IIF)...")) a->trigger();
        }
        QVERIFY(imported);
        QVERIFY(!engine()->isRunning());
        QTRY_COMPARE_WITH_TIMEOUT(pending(), 0, 20000);
    }

    void checkInGoesUpAtOnce()
    {
        // The start-of-day dialog as the window runs it; the person at the
        // till clocks in.
        QTimer::singleShot(0, this, [] {
            // Queued before the check-in call below, which returns only once the dialog has been
            // answered, so this runs from the dialog's own event loop while that call waits.
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *dialog = qobject_cast<ShiftCheckInDialog *>(w);
                if (!dialog || !dialog->isVisible()) continue;
                // The double ampersand is how Qt writes a literal one in a button's text, and
                // text() returns it unreduced.
                for (QPushButton *b : dialog->findChildren<QPushButton *>())
                    if (b->text() == QLatin1String("  Clock In && Start Day")) QTest::mouseClick(b, Qt::LeftButton);
            }
        });
        const ShiftCheckInOutcome outcome = defaultShellSetup().shiftCheckIn(m_window.get(), false);
        QVERIFY(outcome.accepted);
        // One clock-in, one attendance record: this shows that something was stored before the
        // wait for it to go up.
        QCOMPARE(vault()->listAttendances(vault()->currentTenantId()).size(), std::size_t(1));
        QVERIFY(!engine()->isRunning());
        QTRY_COMPARE_WITH_TIMEOUT(pending(), 0, 20000);
    }
};

// Written out instead of using QTEST_MAIN because the environment has to be set before the
// QApplication exists, which is when Qt picks its platform plug-in.
int main(int argc, char **argv)
{
    // One 1366 x 768 laptop screen, the smallest the window is laid out for.
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    const QJsonObject screen{{"name", "1366x768"},   {"x", 0},        {"y", 0},
                             {"width", 1366},        {"height", 768}, {"logicalDpi", 96},
                             {"logicalBaseDpi", 96}, {"dpr", 1}};
    // Without the screen file the window would be laid out for some other size, so the run ends
    // with 1 before any test starts.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QJsonDocument(QJsonObject{{"screens", QJsonArray{screen}}}).toJson()) <= 0)
        return 1;
    // Closing writes out what is still buffered; the platform plug-in reads the file while the
    // application is being constructed.
    file.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QFile::encodeName(config));
    // No print system: a sale here prints nowhere and opens no drawer.
    qputenv("CUPS_SERVER", QFile::encodeName(folder.filePath(QStringLiteral("no-cups.sock"))));
    QApplication app(argc, argv);
    // Created after the application, so it is destroyed before it, along with any widgets it still
    // holds.
    TestCloudSyncInWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_cloudsyncinwindow.moc"
