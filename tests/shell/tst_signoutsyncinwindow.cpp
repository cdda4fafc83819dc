// The sync engine across sessions, in the windows the program's session loop
// builds, against the local stand-in: one engine serves every window, and the
// clock-out pushed at a sign-out lands (its row marked sent) even when the
// cloud answers only once the next person has signed in, and when the sign-out
// came while a sync chain was still out.
#include "FreshVault.h"
#include "ShellTestKit.h"
#include "SqliteProbe.h"
#include "StandinOwners.h"
#include "StandinProcess.h"
#include "data/VaultDatabase.h"
#include "records/StaffActivity.h"
#include "services/cloud/ApiClient.h"
#include "services/cloud/SyncEngine.h"
#include "services/hardware/HardwareManager.h"
#include "services/lan/LanHostSettings.h"
#include "shell/SessionLoop.h"
#include "shell/mainwindow/MainWindow.h"
#include "shell/mainwindow/ShellServices.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

QPushButton *syncButton(QWidget *window)
{
    return window ? window->findChild<QPushButton *>(QStringLiteral("CloudSyncButton")) : nullptr;
}

} // namespace

class TestSignOutSyncInWindow : public QObject {
    Q_OBJECT

    StandinProcess m_standin;
    QTemporaryDir m_devices;

private slots:
    void initTestCase()
    {
        QVERIFY2(m_standin.start(), qPrintable(m_standin.lastError));
        // The window scans for devices at start: a folder with none, and loopback only.
        HardwareManager::setScanTargetsForTests(m_devices.path(), {QHostAddress(QHostAddress::LocalHost)}, 9);
    }

    void cleanup() { m_standin.clearFaults(); }

    void clockOutLandsAfterTheNextSignIn_data()
    {
        QTest::addColumn<bool>("chainUnderWay");
        // The desk idle at the sign-out: the clock-out is the push's own.
        QTest::newRow("desk idle") << false;
        // A pull still out at the sign-out: the clock-out goes after it,
        // under the session that ends, not at that business's next sign-in.
        QTest::newRow("chain under way") << true;
    }

    void clockOutLandsAfterTheNextSignIn()
    {
        QFETCH(bool, chainUnderWay);
        const QString row = chainUnderWay ? QStringLiteral("chain") : QStringLiteral("idle");
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        VaultDatabase *vault = fresh.get();
        m_standin.seedVault(vault);
        const StandinOwner first = signUpStandinOwner(m_standin, QStringLiteral("first.shift.%1@shop.example").arg(row),
                                                      QStringLiteral("Mama Mboga Stores"));
        const StandinOwner second = signUpStandinOwner(
            m_standin, QStringLiteral("second.shift.%1@shop.example").arg(row), QStringLiteral("Baraka Hardware"));
        QVERIFY(!first.token.isEmpty() && !second.token.isEmpty());
        for (const StandinOwner *owner : {&first, &second})
            vault->writeSecureValue(QStringLiteral("email_verified:") + owner->email, QStringLiteral("true"));
        vault->writeSecureValue(QStringLiteral("first_launch_wizard_completed"), QStringLiteral("true"));
        // The windows open no port and announce nothing on the network.
        vault->writeSecureValue(QLatin1String(kLanHostServerEnabledKey), QStringLiteral("false"));
        signInToStandinBusiness(vault, first, first.token, QStringLiteral("Mama Mboga Stores"));
        // On shift already: the window asks for no check-in.
        QVERIFY(!vault->clockInShift(QStringLiteral("owner-1"), QStringLiteral("Amina Otieno"), 5000)
                     .id.isEmpty());

        // The program's start: one cloud client and one engine for the process.
        ApiClient api(vault);
        SyncEngine engine(vault, &api);
        int signIns = 0;
        SessionLoop loop(vault, &api, &engine, QString(), [&] {
            ++signIns;
            signInToStandinBusiness(vault, second, second.token, QStringLiteral("Baraka Hardware"));
            vault->clockInShift(QStringLiteral("owner-1"), QStringLiteral("Amina Otieno"), 2000);
            return true;
        });
        QVERIFY(loop.runSession());
        QPointer<MainWindow> firstWindow = qobject_cast<MainWindow *>(loop.currentWindow());
        QVERIFY(firstWindow);
        QCOMPARE(firstWindow->services()->syncEngine(), &engine);
        // The first cycle sends the clock-in; then the desk is idle.
        QTRY_VERIFY_WITH_TIMEOUT(syncButton(firstWindow)->text().startsWith(QLatin1String(" Synced ")),
                                 20000);
        QVERIFY(QTest::qWaitFor([&] { return !engine.isBusy(); }, 20000));
        QCOMPARE(vault->pendingOutboxCount(first.tenantId), 0);

        if (chainUnderWay) {
            // The cloud holds the pull of a sync the owner asked for, so the
            // chain is still out when the shift ends.
            QVERIFY(m_standin.addFault(QStringLiteral("/solvanta/api/sync/pull"), QStringLiteral("hang")));
            QTest::mouseClick(syncButton(firstWindow), Qt::LeftButton);
            QVERIFY(QTest::qWaitFor([&] { return engine.isBusy(); }, 20000));
        } else {
            // The cloud holds the next push until the test lets it answer.
            QVERIFY(m_standin.addFault(QStringLiteral("/solvanta/api/sync/push"), QStringLiteral("hang")));
        }
        firstWindow->setEndShiftQuestion(
            [](const QString &, const QString &) { return MainWindow::EndShiftAnswer::Yes; });
        QAction *signOut = menuAction(firstWindow, QStringLiteral("Sign Out"));
        QVERIFY(signOut);
        signOut->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(firstWindow.isNull() && loop.currentWindow(), 20000);
        QCOMPARE(signIns, 1);
        auto *secondWindow = qobject_cast<MainWindow *>(loop.currentWindow());
        QVERIFY(secondWindow);
        QCOMPARE(secondWindow->services()->syncEngine(), &engine);
        // The clock-out went up and waits for its answer. The vault now
        // answers for the second business only: the first's rows are read
        // from the file itself.
        SqliteProbe probe(vault->databasePath());
        QVERIFY(probe.isOpen());
        const auto waiting = [&probe, &first] {
            return probe.count(
                QStringLiteral(
                    "SELECT COUNT(*) FROM sync_outbox WHERE tenant_id = ? AND status = 'pending';"),
                {first.tenantId});
        };
        QCOMPARE(waiting(), 1);
        QVERIFY(engine.isBusy());

        m_standin.clearFaults();
        QTRY_COMPARE_WITH_TIMEOUT(waiting(), 0, 20000);
        // The second session's own first cycle follows, and its window says so.
        QTRY_VERIFY_WITH_TIMEOUT(syncButton(secondWindow)->text().startsWith(QLatin1String(" Synced ")),
                                 20000);
        QVERIFY(QTest::qWaitFor([&] { return !engine.isBusy(); }, 20000));
        QCOMPARE(vault->pendingOutboxCount(second.tenantId), 0);
        // The cloud has the first business's shift closed.
        const QJsonObject pulled =
            m_standin
                .call("GET", QStringLiteral("/solvanta/api/sync/pull"), QJsonObject(),
                      {{"Authorization", "Bearer " + loginStandinOwner(m_standin, first).toUtf8()}})
                .json;
        QJsonArray shifts;
        for (const QString &key : pulled.keys())
            if (key.contains(QLatin1String("attendance"))) shifts = pulled.value(key).toArray();
        QCOMPARE(shifts.size(), 1);
        QVERIFY(!shifts.at(0).toObject().value(QStringLiteral("check_out")).toString().isEmpty());
    }
};

int main(int argc, char **argv)
{
    // No print system: nothing here prints or opens a drawer.
    QTemporaryDir folder;
    qputenv("CUPS_SERVER", QFile::encodeName(folder.filePath(QStringLiteral("no-cups.sock"))));
    QApplication app(argc, argv);
    TestSignOutSyncInWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_signoutsyncinwindow.moc"
