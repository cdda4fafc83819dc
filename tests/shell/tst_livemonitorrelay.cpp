// The pairing dialog's cloud relay part, offscreen against the local stand-in:
// the owner's consent is what lets the shop's figures leave, the relay status
// follows the heartbeat, and "Refresh Cloud Relay Now" sends one.
#include "FreshVault.h"
#include "ShotFolder.h"
#include "StandinOwners.h"
#include "StandinProcess.h"
#include "data/VaultDatabase.h"
#include "services/cloud/ApiClient.h"
#include "services/cloud/MonitorRelay.h"
#include "services/cloud/SyncEngine.h"
#include "services/lan/LanPairing.h"
#include "shell/mainwindow/LiveMonitorDialog.h"
#include "uikit/Theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// The caption must match exactly, leading spaces included, and the first match wins. Null when no
// button carries it.
QPushButton *button(QWidget *root, const QString &text)
{
    for (QPushButton *b : root->findChildren<QPushButton *>())
        if (b->text() == text) return b;
    return nullptr;
}

// Finds the status label by the three openings it can have, since the lookup uses no object name.
// With no such label the result is empty, so a startsWith check on it fails cleanly.
QString relayText(QWidget *root)
{
    for (QLabel *l : root->findChildren<QLabel *>())
        if (l->text().startsWith(QLatin1String("Remote monitoring is off")) ||
            l->text().startsWith(QLatin1String("Online & synced with ")) ||
            l->text().startsWith(QLatin1String("Ready — automatically")))
            return l->text();
    return {};
}

} // namespace

class TestLiveMonitorRelay : public QObject {
    Q_OBJECT

    StandinProcess m_standin;

private slots:
    // A failure here makes Qt Test skip the test functions, so none runs without its server.
    void initTestCase() { QVERIFY2(m_standin.start(), qPrintable(m_standin.lastError)); }

    void consentLetsTheShopReachTheRelay()
    {
        const StandinOwner owner = signUpStandinOwner(m_standin, QStringLiteral("relay.dialog@shop.example"));
        QVERIFY(!owner.token.isEmpty());
        FreshVault<VaultDatabase> vault;
        QVERIFY2(vault.open().isEmpty(), qPrintable(vault.lastError));
        m_standin.seedVault(vault.get());
        signInToStandinBusiness(vault.get(), owner, owner.token);
        ApiClient api(vault.get());
        // Vault, client, engine and dialog are declared in order of dependence: each is destroyed
        // before what it points to.
        SyncEngine engine(vault.get(), &api);
        const QString relayPath =
            QStringLiteral("/_standin/monitor/") + lanPairId(vault->monitorPairingToken());

        // Listening starts before the dialog exists, so an update sent while it is being built
        // would be counted too.
        QSignalSpy replied(&engine, &SyncEngine::monitorRelayUpdated);
        LiveMonitorDialog dialog(vault.get(), &engine, nullptr);
        dialog.setLanAddresses({QStringLiteral("127.0.0.1")});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Off until the owner allows it: opening the dialog sends nothing.
        auto *consent = dialog.findChild<QCheckBox *>();
        QVERIFY(consent);
        QVERIFY(!consent->isChecked());
        QVERIFY(consent->isEnabled());
        QVERIFY(relayText(&dialog).startsWith(QLatin1String("Remote monitoring is off")));
        QPushButton *refresh = button(&dialog, QStringLiteral("  Refresh Cloud Relay Now"));
        QVERIFY(refresh);
        QVERIFY(!refresh->isEnabled());
        // Runs the event loop for a while, so that a heartbeat sent without consent has time to
        // show up in the count.
        QTest::qWait(300);
        QCOMPARE(replied.count(), 0);
        // The same path answers 404 before consent and 200 after it, which ties the change to the
        // click.
        QCOMPARE(m_standin.call("GET", relayPath).status, 404);
        saveShots(&dialog, QStringLiteral("relay-off"));

        // Clicks near the left edge, on the box itself; the centre of a stretched check box can
        // lie beyond its caption, where a click does nothing.
        QTest::mouseClick(consent, Qt::LeftButton, {}, QPoint(8, consent->height() / 2));
        QVERIFY(consent->isChecked());
        QVERIFY(isRemoteMonitoringEnabled(vault.get()));
        QVERIFY(replied.wait(20000));
        QCOMPARE(m_standin.call("GET", relayPath).status, 200);
        // Retried because the label may change after the signal; the relay time is read anew on
        // each try.
        QTRY_VERIFY(relayText(&dialog).startsWith(
            QStringLiteral("Online & synced with 127.0.0.1  ·  Last update pushed at ") + engine.lastRelayTime()));
        QVERIFY(refresh->isEnabled());
        saveShots(&dialog, QStringLiteral("relay-on"));

        QTest::mouseClick(refresh, Qt::LeftButton);
        QVERIFY(replied.wait(20000));
        // One update from the consent and one from the button; a duplicate would make it 3.
        QCOMPARE(replied.count(), 2);

        // Taken back: the next heartbeat stays home.
        QTest::mouseClick(consent, Qt::LeftButton, {}, QPoint(8, consent->height() / 2));
        QVERIFY(!isRemoteMonitoringEnabled(vault.get()));
        QVERIFY(!refresh->isEnabled());
        // Called directly and checked at once, with no wait for a timer.
        engine.pushMonitorHeartbeat();
        QVERIFY(!engine.isHeartbeatInFlight());
    }

private:
    static void saveShots(QWidget *w, const QString &name)
    {
        QDir().mkpath(shotFolder());
        // "relay-off" gives relay-off-light.png, then relay-off-dark.png.
        for (bool dark : {false, true}) {
            applyTheme(qApp, dark);
            QApplication::processEvents();
            QVERIFY(w->grab().save(shotFolder() + QStringLiteral("/%1-%2.png").arg(name, dark ? "dark" : "light")));
        }
        // The loop ends in the dark theme, so light is restored for the steps that follow.
        applyTheme(qApp, false);
    }
};

QTEST_MAIN(TestLiveMonitorRelay)
#include "tst_livemonitorrelay.moc"
