// The live-monitor heartbeat against the local stand-in: it leaves the shop
// only with the owner's consent and a cloud session, the relay's copy holds no
// key of the shop's LAN, and the changes the relay hands back are applied only
// when the phone signed them, each once.
#include "FreshVault.h"
#include "StandinOwners.h"
#include "StandinProcess.h"
#include "data/VaultDatabase.h"
#include "records/StaffActivity.h"
#include "services/cloud/ApiClient.h"
#include "services/cloud/MonitorRelay.h"
#include "services/cloud/SyncEngine.h"
#include "services/lan/LanPairing.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QSignalSpy>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// The token is read from the vault on every call and the pair id is derived from it, so both
// change once the pairing token is regenerated; a test that needs the earlier address or key has
// to take it beforehand.
struct Desk : StandinDesk {
    VaultDatabase *db() const { return vault.get(); }
    QString token() const { return vault->monitorPairingToken(); }
    QString pairId() const { return lanPairId(token()); }
    int attendances() const { return int(vault->listAttendances(vault->currentTenantId()).size()); }
};

// A change as the owner's phone signs it: written out here from the wire
// format (HMAC-SHA256 of "id\nentity_type\noperation\npayload" under the
// HMAC of the label keyed by the pairing token), not through the desk's code.
QJsonObject phoneSigned(const QString &pairingToken, const QString &id, const QString &staffName)
{
    // The id also goes into staff_member_id: m-1 gives m-1-staff and m-2 gives m-2-staff, so two
    // changes stand for two members of staff and two attendances.
    QJsonObject m{{QStringLiteral("id"), id},
                  {QStringLiteral("entity_type"), QStringLiteral("attendance")},
                  {QStringLiteral("operation"), QStringLiteral("check_in")},
                  {QStringLiteral("payload"), QJsonObject{{QStringLiteral("staff_name"), staffName},
                                                          {QStringLiteral("staff_member_id"), id + "-staff"}}}};
    // QMessageAuthenticationCode::hash takes the message first and the key second: here the label
    // is the message and the token the key. The raw 32 bytes of the result, not their hex, key the
    // signature below.
    const QByteArray key = QMessageAuthenticationCode::hash("solvanta-relay-mutation-v1",
                                                            pairingToken.toUtf8(), QCryptographicHash::Sha256);
    // The signed bytes are the compact JSON, and QJsonObject keeps its keys sorted, so the order
    // they were inserted in does not matter. For m-1 the last part reads
    // {"staff_member_id":"m-1-staff","staff_name":"Wanjiru"}.
    const QByteArray text = id.toUtf8() + "\nattendance\ncheck_in\n" +
                            QJsonDocument(m.value(QStringLiteral("payload")).toObject())
                                .toJson(QJsonDocument::Compact);
    m.insert(QStringLiteral("signature"),
             QString::fromLatin1(QMessageAuthenticationCode::hash(text, key, QCryptographicHash::Sha256).toHex()));
    return m;
}

} // namespace

class TestMonitorHeartbeat : public QObject {
    Q_OBJECT

    StandinProcess m_standin;
    // Counted up before use, so data rows too get a fresh address: relay.owner1, relay.owner2 and
    // so on.
    int m_owners = 0;

    // Gives null when the sign-up, the opening or the consent fails; the caller must QVERIFY the
    // result before using it. With consent false the setting is left as the new vault has it.
    std::unique_ptr<Desk> desk(bool consent = true)
    {
        const StandinOwner owner =
            signUpStandinOwner(m_standin, QStringLiteral("relay.owner%1@shop.example").arg(++m_owners));
        if (owner.token.isEmpty()) return nullptr;
        auto d = openStandinDesk<Desk>(m_standin, owner, owner.token);
        if (d && consent && !setRemoteMonitoringEnabled(d->db(), true)) return nullptr;
        return d;
    }

    // One heartbeat and its reply; false when none was answered.
    static bool beat(Desk &d, int timeoutMs = 20000)
    {
        // The spy has to exist before the push, and its count is looked at before waiting, because
        // wait() notices just the signals that arrive after it starts. True means a reply was
        // signalled, which a failed heartbeat does as well.
        QSignalSpy replied(d.engine.get(), &SyncEngine::monitorRelayUpdated);
        d.engine->pushMonitorHeartbeat();
        return replied.count() > 0 || replied.wait(timeoutMs);
    }

    StandinProcess::Answer relayState(const Desk &d) const
    {
        return m_standin.call("GET", QStringLiteral("/_standin/monitor/") + d.pairId());
    }

    // Leaves changes at the relay for this pair id; the desk meets them in the reply to a later
    // heartbeat, not here.
    bool queue(const Desk &d, const QJsonArray &mutations) const
    {
        return m_standin
                   .call("POST", QStringLiteral("/_standin/monitor/%1/mutations").arg(d.pairId()),
                         QJsonObject{{QStringLiteral("mutations"), mutations}})
                   .status == 200;
    }

private slots:
    void initTestCase() { QVERIFY2(m_standin.start(), qPrintable(m_standin.lastError)); }
    // QtTest calls this after every test function and data row, failed ones included, so a planted
    // delay or reply does not leak into the next.
    void cleanup() { m_standin.clearFaults(); }

    void sentOnlyWithConsentAndACloudSession_data()
    {
        QTest::addColumn<bool>("consent");
        QTest::addColumn<QString>("token"); // empty: the cloud session of the sign-up
        QTest::addColumn<bool>("sent");
        QTest::addRow("consent, cloud session") << true << QString() << true;
        // The cloud session is good here and consent alone is missing; the rows below turn it
        // round, with consent given and the session unfit.
        QTest::addRow("never allowed") << false << QString() << false;
        QTest::addRow("demo session") << true << QStringLiteral("offline-demo-session-3") << false;
        QTest::addRow("local owner") << true << QStringLiteral("local-owner-session-3") << false;
        QTest::addRow("staff on this desk") << true << QStringLiteral("staff-local-session-3") << false;
        // An empty token already means "keep the session of the sign-up", so a dash marks the row
        // whose token is erased.
        QTest::addRow("signed out") << true << QStringLiteral("-") << false;
    }
    void sentOnlyWithConsentAndACloudSession()
    {
        QFETCH(bool, consent);
        QFETCH(QString, token);
        QFETCH(bool, sent);
        auto d = desk(consent);
        QVERIFY(d);
        // The token is swapped after the desk was opened with a real session, so the rows differ
        // in what the heartbeat finds, not in how the desk was set up.
        if (token == QLatin1String("-"))
            d->db()->setAuthToken(QString());
        else if (!token.isEmpty())
            d->db()->setAuthToken(token);
        QSignalSpy replied(d->engine.get(), &SyncEngine::monitorRelayUpdated);
        d->engine->pushMonitorHeartbeat();
        // A synchronization is run besides the direct push, so the 404 below covers that road too.
        // Its end also bounds the wait in rows where no reply is to come.
        d->engine->synchronizeNow();
        QTRY_VERIFY_WITH_TIMEOUT(!d->engine->isBusy(), 20000);
        if (sent) QTRY_VERIFY_WITH_TIMEOUT(!replied.isEmpty(), 20000);
        // 404 means the relay holds nothing under this pair id.
        QCOMPARE(relayState(*d).status, sent ? 200 : 404);
        // Holds for the refused rows as well: a heartbeat that was not sent must not leave the
        // flag up, or later ones would seem to be out already.
        QCOMPARE(d->engine->isHeartbeatInFlight(), false);
    }

    void theRelayCopyHoldsNoLanKey()
    {
        auto d = desk();
        QVERIFY(d);
        // Set before the heartbeat, so that the missing companion_url is checked on a desk that
        // has a LAN port.
        d->engine->setLanPort(8951);
        QVERIFY(beat(*d));
        QVERIFY(d->engine->relayReachable());
        const StandinProcess::Answer state = relayState(*d);
        QCOMPARE(state.status, 200);
        const QJsonObject snapshot = state.json.value(QStringLiteral("snapshot")).toObject();
        // The shop's figures are there, the companion link is not.
        QVERIFY(snapshot.value(QStringLiteral("kpis")).isObject());
        QCOMPARE(snapshot.value(QStringLiteral("tenant_id")).toString(), d->db()->currentTenantId());
        QVERIFY(!snapshot.contains(QStringLiteral("companion_url")));
        // The relay's whole record is searched as text, not the snapshot alone, so a key is found
        // in whatever field or nested string it sits.
        const QByteArray stored = QJsonDocument(state.json).toJson(QJsonDocument::Compact);
        const QString token = d->token();
        // QByteArray::contains finds an empty text anywhere, so an empty token would fail the next
        // check with a misleading message.
        QVERIFY(!token.isEmpty());
        QVERIFY2(!stored.contains(token.toUtf8()), "the pairing token reached the cloud");
        // The scoped keys are derived from the token and need not contain it, so the search for
        // the token says nothing about them.
        for (const LanKeyScope scope : {LanKeyScope::Display, LanKeyScope::Capture, LanKeyScope::Device})
            QVERIFY2(!stored.contains(lanScopedKey(token, scope).toUtf8()),
                     qPrintable(QStringLiteral("the %1 key reached the cloud").arg(lanScopeName(scope))));
        QCOMPARE(state.json.value(QStringLiteral("device_id")).toString(), d->db()->deviceId());
    }

    void signedChangesApplyOnceAndTheShopShowsThemSoon()
    {
        auto d = desk();
        QVERIFY(d);
        QVERIFY(beat(*d));
        QVERIFY(queue(*d, {phoneSigned(d->token(), QStringLiteral("m-1"), QStringLiteral("Wanjiru")),
                           phoneSigned(d->token(), QStringLiteral("m-2"), QStringLiteral("Otieno"))}));
        // One spy is kept over both replies instead of calling beat(): the second wait has to
        // catch a heartbeat that no line here pushes.
        QSignalSpy replied(d->engine.get(), &SyncEngine::monitorRelayUpdated);
        d->engine->pushMonitorHeartbeat();
        QVERIFY(replied.wait(20000));
        // Read as soon as the reply is signalled, so the changes have to be in the vault by then.
        QCOMPARE(d->attendances(), 2);
        // The relay's own writes do not hold the heartbeat back; a quick one
        // carries the two shifts to the phone.
        QVERIFY(d->engine->isHeartbeatScheduled());
        // wait() needs a new signal, so the first reply cannot satisfy it; the scheduled heartbeat
        // has to go out and be answered within 5 seconds.
        QVERIFY(replied.wait(5000));
        QTRY_COMPARE_WITH_TIMEOUT(relayState(*d)
                                      .json.value(QStringLiteral("snapshot"))
                                      .toObject()
                                      .value(QStringLiteral("kpis"))
                                      .toObject()
                                      .value(QStringLiteral("active_shifts_count"))
                                      .toInt(),
                                  2, 5000);

        // The relay hands the same change in again, now and after a restart.
        QVERIFY(queue(*d, {phoneSigned(d->token(), QStringLiteral("m-1"), QStringLiteral("Wanjiru"))}));
        // The signature on the repeated m-1 is still good, so it is the id, already applied, that
        // keeps the count at 2.
        QVERIFY(beat(*d));
        QCOMPARE(d->attendances(), 2);
        // The new engine shares the vault but none of the old one's memory, so the applied ids
        // must outlive the engine. The spy above was tied to the old engine and is of no use from
        // here on; beat() makes its own.
        d->engine = std::make_unique<SyncEngine>(d->db(), d->api.get());
        QVERIFY(queue(*d, {phoneSigned(d->token(), QStringLiteral("m-2"), QStringLiteral("Otieno"))}));
        QVERIFY(beat(*d));
        QCOMPARE(d->attendances(), 2);
        // A repeat alters nothing, so it must not call for a quick follow-up heartbeat.
        QVERIFY(!d->engine->isHeartbeatScheduled());
    }

    void changesThePhoneDidNotSignAreDropped_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("no signature") << QStringLiteral("unsigned");
        QTest::newRow("no id") << QStringLiteral("no id");
        QTest::newRow("signed with another token") << QStringLiteral("other token");
        QTest::newRow("payload changed at the relay") << QStringLiteral("tampered");
        QTest::newRow("id changed at the relay") << QStringLiteral("renamed");
        // This row leaves the change itself untouched; the token is rotated further down, once the
        // change has been queued.
        QTest::newRow("signed before the key was rotated") << QStringLiteral("rotated");
    }
    void changesThePhoneDidNotSignAreDropped()
    {
        QFETCH(QString, fault);
        auto d = desk();
        QVERIFY(d);
        QVERIFY(beat(*d));
        const QString pair = d->pairId();
        // Starts out correctly signed, and each fault then spoils one thing, so a drop can be put
        // down to that fault.
        QJsonObject m = phoneSigned(d->token(), QStringLiteral("m-9"), QStringLiteral("Baraka"));
        if (fault == QLatin1String("unsigned")) m.remove(QStringLiteral("signature"));
        if (fault == QLatin1String("no id")) m.remove(QStringLiteral("id"));
        if (fault == QLatin1String("other token"))
            m = phoneSigned(QString(48, QLatin1Char('a')), QStringLiteral("m-9"), QStringLiteral("Baraka"));
        if (fault == QLatin1String("tampered"))
            m.insert(QStringLiteral("payload"), QJsonObject{{QStringLiteral("staff_name"), QStringLiteral("Mallory")}});
        // The signature still covers m-9, so the new id no longer matches the signed text.
        if (fault == QLatin1String("renamed")) m.insert(QStringLiteral("id"), QStringLiteral("m-10"));
        QVERIFY(m_standin
                    .call("POST", QStringLiteral("/_standin/monitor/%1/mutations").arg(pair),
                          QJsonObject{{QStringLiteral("mutations"), QJsonArray{m}}})
                    .status == 200);
        if (fault == QLatin1String("rotated")) {
            // A change signed under the old token, still held by the relay,
            // is handed in after the owner rotated the key.
            d->db()->regenerateMonitorPairingToken();
            // Rotation gives the desk another pair id, under which the queued change would not be
            // found. The reply is therefore planted by hand, with the old change in it.
            const QJsonObject reply{{QStringLiteral("pending_mutations"), QJsonArray{m}}};
            QVERIFY(m_standin.addReply(QStringLiteral("/solvanta/api/monitor/heartbeat"), 200,
                                       QJsonDocument(reply).toJson(QJsonDocument::Compact)));
        }
        QSignalSpy replied(d->engine.get(), &SyncEngine::monitorRelayUpdated);
        d->engine->pushMonitorHeartbeat();
        QVERIFY(replied.wait(20000));
        // The heartbeat itself counts as a success, so the zero below comes from dropping the
        // change and not from a reply that failed.
        QCOMPARE(replied.first().at(0).toBool(), true);
        QCOMPARE(d->attendances(), 0);
        QVERIFY(!d->engine->isHeartbeatScheduled());
    }

    void oneHeartbeatIsOutAtATime()
    {
        auto d = desk();
        QVERIFY(d);
        // The 600 ms delay keeps the first heartbeat out while the second push is made.
        QVERIFY(m_standin.addFault(QStringLiteral("/solvanta/api/monitor/heartbeat"), QStringLiteral("delay"), 600));
        QSignalSpy replied(d->engine.get(), &SyncEngine::monitorRelayUpdated);
        d->engine->pushMonitorHeartbeat();
        d->engine->pushMonitorHeartbeat();
        QVERIFY(d->engine->isHeartbeatInFlight());
        QVERIFY(replied.wait(20000));
        // Longer than the 600 ms delay, so a second heartbeat sent behind the first would have
        // been answered by now and raised the count to 2.
        QTest::qWait(900);
        QCOMPARE(replied.count(), 1);
        QVERIFY(!d->engine->isHeartbeatInFlight());
    }

    // A change the vault does not announce (the theme) goes up at once; when
    // a heartbeat built before it is still out, another follows its reply.
    void aQuietChangeReachesTheRelay_data()
    {
        QTest::addColumn<bool>("beatOut");
        QTest::newRow("no heartbeat out") << false;
        QTest::newRow("a heartbeat out") << true;
    }
    void aQuietChangeReachesTheRelay()
    {
        QFETCH(bool, beatOut);
        auto d = desk();
        QVERIFY(d);
        QVERIFY(beat(*d));
        QSignalSpy replied(d->engine.get(), &SyncEngine::monitorRelayUpdated);
        if (beatOut) {
            QVERIFY(m_standin.addFault(QStringLiteral("/solvanta/api/monitor/heartbeat"), QStringLiteral("delay"), 600));
            // Built before the theme is written, so this one carries the old theme and cannot meet
            // the check for "dark". No event loop runs until that check, so it is still out when
            // the change is reported.
            d->engine->pushMonitorHeartbeat();
            QVERIFY(d->engine->isHeartbeatInFlight());
        }
        QVERIFY(d->db()->writeSecureValue(QStringLiteral("dark_mode"), QStringLiteral("true")));
        d->engine->monitorSnapshotChanged();
        // With no heartbeat out before, this shows the change went up at once rather than on a
        // timer; in the other row the delayed heartbeat already satisfies it.
        QVERIFY(d->engine->isHeartbeatInFlight());
        QTRY_COMPARE_WITH_TIMEOUT(
            relayState(*d).json.value(QStringLiteral("snapshot")).toObject().value(QStringLiteral("theme")),
            QJsonValue(QStringLiteral("dark")), 20000);
        // Waits until nothing is out and nothing is due, so the count below is final.
        QTRY_VERIFY_WITH_TIMEOUT(!d->engine->isHeartbeatInFlight() && !d->engine->isHeartbeatScheduled(), 20000);
        // The beat before the spy is not counted: one reply for the change alone, two when the
        // delayed heartbeat came first.
        QCOMPARE(replied.count(), beatOut ? 2 : 1);
    }

    void aFailedHeartbeatKeepsTheLastSuccessTime()
    {
        auto d = desk();
        QVERIFY(d);
        QVERIFY(beat(*d));
        const QString lastGood = d->engine->lastRelayTime();
        // Makes sure there is a real time to keep; otherwise two empty texts would compare equal
        // below.
        QVERIFY(QTime::fromString(lastGood, QStringLiteral("HH:mm:ss")).isValid());
        QVERIFY(m_standin.addReply(QStringLiteral("/solvanta/api/monitor/heartbeat"), 503,
                                   "{\"message\":\"relay down\"}"));
        QSignalSpy replied(d->engine.get(), &SyncEngine::monitorRelayUpdated);
        d->engine->pushMonitorHeartbeat();
        QVERIFY(replied.wait(20000));
        QCOMPARE(replied.first().at(0).toBool(), false);
        // The signal's second argument still gives the time of the earlier success, although this
        // reply failed.
        QCOMPARE(replied.first().at(1).toString(), lastGood);
        QVERIFY(!d->engine->relayReachable());
    }

    void aVaultChangeSchedulesAHeartbeatUntilStopped()
    {
        auto d = desk();
        QVERIFY(d);
        QVERIFY(!d->engine->isHeartbeatScheduled());
        QVERIFY(d->db()->writeSecureValue(QStringLiteral("dark_mode"), QStringLiteral("true")));
        // Emitted by hand after the write, so the heartbeat is built with the new theme. The
        // schedule must stand as soon as emit returns, before any event loop runs.
        emit d->db()->dataChanged();
        QVERIFY(d->engine->isHeartbeatScheduled());
        QSignalSpy replied(d->engine.get(), &SyncEngine::monitorRelayUpdated);
        // No push is made here: the reply has to come from the scheduled heartbeat.
        QVERIFY(replied.wait(5000));
        QCOMPARE(relayState(*d).json.value(QStringLiteral("snapshot")).toObject().value(QStringLiteral("theme")),
                 QJsonValue(QStringLiteral("dark")));
        d->engine->stop();
        // The same signal that scheduled a heartbeat above must leave a stopped engine idle.
        emit d->db()->dataChanged();
        QVERIFY(!d->engine->isHeartbeatScheduled());
    }

    void theRelayRefusesMalformedSignatures()
    {
        QJsonObject m = phoneSigned(QString(48, QLatin1Char('b')), QStringLiteral("m-1"), QStringLiteral("Amani"));
        m.insert(QStringLiteral("signature"), QStringLiteral("not-hex"));
        QCOMPARE(m_standin
                     .call("POST", QStringLiteral("/_standin/monitor/p-x/mutations"),
                           QJsonObject{{QStringLiteral("mutations"), QJsonArray{m}}})
                     .status,
                 422);
    }
};

// Runs under QCoreApplication, which gives the event loop the spies and timed waits need without a
// display.
QTEST_GUILESS_MAIN(TestMonitorHeartbeat)
#include "tst_monitorheartbeat.moc"
