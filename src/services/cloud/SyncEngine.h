// Keeps the signed-in business in step with the maker's cloud: every 30 s
// and whenever asked, one cycle of handshake, push, pull and exchange rates;
// a push right after a page's local change; and the sync state for the
// window's indicator.
//
// Every cycle pulls: its push sends at most kPushBatchesPerCycle batches and
// the pull follows whatever is still pending, so a till ringing faster than
// its sales go up never keeps the shop from hearing of a price change; what
// the push left goes up in the chain right after.
//
// Everything runs on the GUI thread and never waits on the network: each
// step is started from the previous step's reply. Only a pulled page is
// written on a worker thread, and the chain goes on once it has landed. Only one chain of requests
// is out at a time, so an older pull can never land after a newer one; a push
// asked for while a chain runs joins it.
//
// The program makes one engine for the whole process: it outlives every
// session's window. A reply that comes back after a sign-out is still applied
// (the clock-out pushed at sign-out is marked sent), but a chain goes no
// further than the session it was started in: no request of it goes out
// under another session's token or for another business.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <vector>

class QJsonObject;

namespace solvanta {

class ApiClient;
struct ApiResponse;
struct SyncOutboxEntry;
class VaultDatabase;

class SyncEngine : public QObject {
    Q_OBJECT
public:
    enum State { Ready = 0, Syncing = 1, Synced = 2, Offline = 3, Paused = 4 };
    Q_ENUM(State)

    static constexpr int kSyncIntervalMs = 30000;
    static constexpr int kPushBatchSize = 50;
    // The batches one cycle sends before it pulls. A restored business going
    // up is sent whole first: nothing is pulled until it is.
    static constexpr int kPushBatchesPerCycle = 4;
    // The heartbeat follows the last change by a second (a quarter of one
    // once the relay has handed in changes), and a stream of changes never
    // holds it back longer than five.
    static constexpr int kHeartbeatDelayMs = 1000;
    static constexpr int kHeartbeatAfterRelayMs = 250;
    static constexpr int kHeartbeatMaxWaitMs = 5000;
    // Changes alone send at most one heartbeat per this gap.
    static constexpr int kHeartbeatMinGapMs = 2000;

    SyncEngine(VaultDatabase *vault, ApiClient *api, QObject *parent = nullptr);

    // Starts the 30 s timer and runs a cycle at once (after a sign-in); while
    // a chain of the session before is still out, the cycle runs as it ends.
    void start();
    // Stops the timer (sign-out, close). Requests already out still complete.
    void stop();
    bool isRunning() const { return m_syncTimer.isActive(); }

    // One cycle: handshake, push, pull, exchange rates.
    void synchronizeNow();
    // Pushes the business's pending changes at once (then pulls and fetches
    // rates), without the handshake. Pages call it after their local writes.
    // Asked while a chain is out, the push goes after the step under way; if
    // the session ends meanwhile (the clock-out pushed at sign-out), it still
    // goes, once, with the token of the session that asked for it.
    void pushPendingChangesNow();

    State state() const { return m_state; }
    QString stateMessage() const { return m_stateMessage; }
    // Whether a chain of sync requests is out.
    bool isBusy() const { return m_chainActive; }
    // The server time of the last applied pull of the current business.
    QString lastSyncAt() const;

    // Posts the live shop snapshot to the cloud relay and applies the signed
    // changes the owner's phone queued there. Only with remote monitoring
    // switched on and a cloud session; at most one heartbeat is out.
    void pushMonitorHeartbeat();
    // The snapshot changed where the vault sends no data-changed signal (the
    // theme): a heartbeat now, or, while one built before the change is out,
    // one right after its reply.
    void monitorSnapshotChanged();
    bool relayReachable() const { return m_relayReachable; }
    // Local time "HH:mm:ss" of the last heartbeat the relay accepted.
    QString lastRelayTime() const { return m_lastRelayTime; }
    bool isHeartbeatInFlight() const { return m_heartbeatInFlight; }
    bool isHeartbeatScheduled() const { return m_heartbeatTimer.isActive(); }
    // The port of the LAN host, for the snapshot's LAN addresses.
    void setLanPort(quint16 port) { m_lanPort = port; }

signals:
    void syncStateChanged(solvanta::SyncEngine::State state, const QString &message, int pendingCount);
    // Once per heartbeat reply.
    void monitorRelayUpdated(bool reachable, const QString &displayTime);

private:
    void setState(State state, const QString &message);
    // A chain ends: the state is set and any push or start asked for meanwhile runs.
    void endChain(State state, const QString &message);
    // Begins a chain for the session signed in now and this business.
    void beginChain(const QString &tenantId);
    // Once the session the chain began in has ended (signed out, or another
    // signed in), ends the chain, which sends nothing more; true when it did.
    bool endedWithItsSession();

    void handleHandshakeReply(const QString &tenantId, const ApiResponse &response);
    void adoptHandshakeProfile(const QString &tenantId, const QJsonObject &handshake);
    // The next batch of the business's outbox to send (a restored business's
    // next page queued behind it), and the body that sends it.
    std::vector<SyncOutboxEntry> nextPushBatch(const QString &tenantId);
    QJsonObject pushBody(const std::vector<SyncOutboxEntry> &rows) const;
    void runPushStep(const QString &tenantId);
    // The push asked for by a session that ended while its chain was out:
    // sent with that session's token for its business, and the chain ends.
    void runLastPushOfSession(const QString &tenantId);
    void handlePushReply(const QString &tenantId, const std::vector<SyncOutboxEntry> &sent,
                         const ApiResponse &response);
    // Marks the rows the reply confirms as sent (with the metadata it gives
    // back); true when every row it confirms was marked and it confirmed some.
    bool markPushConfirmed(const QString &tenantId, const std::vector<SyncOutboxEntry> &sent,
                           const ApiResponse &response);
    void runPullStep(const QString &tenantId);
    void applyPullReply(const QString &tenantId, const ApiResponse &response);
    void runFxStep(const QString &tenantId, const QString &baseCurrency);
    void handleFxReply(const QString &baseCurrency, const ApiResponse &response);
    void handleHeartbeatReply(const ApiResponse &response);
    void onVaultChanged();

    VaultDatabase *m_vault = nullptr;
    ApiClient *m_api = nullptr;
    QTimer m_syncTimer;
    State m_state = Ready;
    QString m_stateMessage = QStringLiteral("All changes saved");

    bool m_chainActive = false;
    bool m_pushRequested = false; // asked for while a chain was out
    int m_pushBatchesSent = 0;     // by the chain out now
    bool m_pushLeftRows = false;   // the chain's push stopped at its bound with rows pending
    QString m_chainTenant;         // the business the chain began for
    bool m_cycleRequested = false; // started (a new sign-in) while a chain was out
    QString m_chainToken;          // the session token the chain began with
    QString m_flushTenant;        // the cloud asked this business to be flushed, not done yet

    QTimer m_heartbeatTimer;
    QElapsedTimer m_heartbeatWaiting; // since the first change the scheduled heartbeat carries
    QElapsedTimer m_heartbeatSent;    // since the last heartbeat went out
    int m_heartbeatDelayMs = kHeartbeatDelayMs;
    bool m_heartbeatInFlight = false;
    bool m_snapshotChangedInFlight = false; // the snapshot changed after the one out was built
    bool m_relayReachable = false;
    bool m_applyingRelayMutations = false;
    bool m_stopped = false; // after stop() no timer sends a heartbeat
    QString m_lastRelayTime;
    quint16 m_lanPort = 8945;
};

} // namespace solvanta
