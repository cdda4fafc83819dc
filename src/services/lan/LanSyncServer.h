// The LAN host: a small HTTP/1.1 server on plain TCP that answers the shop's
// phones, screens, terminals, sensors and cameras.
//
// The listener and the connections live on a thread of their own (LanWire):
// pings, refusals and the bounds below are answered there whatever the
// window is doing; a route that reads or writes the shop is run on this
// object's thread, which owns the vault, and its reply sent from the wire's.
// Connections are plain descriptors on the wire's own epoll loop, taken from
// the kernel once their first bytes have come (or after about a second
// without any, when the bounds below start to count them), and read
// into one buffer as they become readable; a reply goes out with one send,
// and only what the peer does not take at once waits for it to drain. A
// connection stays open for the next request as HTTP/1.1 has it, unless the
// peer says "Connection: close" or speaks HTTP/1.0 without asking for
// keep-alive; a kept one carries at most 100 requests, and waits at most 5 s
// for the next one (requests sent ahead are answered in order). What a peer can hold is bounded: the head
// within 10 s and 16 KiB, then the key is checked, and only a request whose
// key opens its route may send a body, at most 6 MiB within 30 s. At most 64
// connections per peer address and 256 in all; a connection over the first
// bound is closed without a reply. Once all 256 are taken, a newcomer from an
// address holding fewer takes the place of the oldest connection still
// waiting for its request at the address holding the most, so slow peers on
// a few addresses cannot shut out the shop's own terminals and phones.
#pragma once

#include "services/lan/LanPairing.h"
#include "services/lan/LanRecords.h"
#include "services/lan/LanWire.h"

#include <QHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>

#include <memory>

namespace solvanta {

class VaultDatabase;
class LanInputCheck;
struct LanHttpRequest;
struct LanReply;

// What one list of changes did: how many took effect, how many were known by
// an operation id already applied (and so not applied again), and why the
// refused ones were refused.
struct LanMutationOutcome {
    int applied = 0;
    int duplicates = 0;
    QStringList refused;
};

class LanSyncServer : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 kFirstPort = 8945;

    explicit LanSyncServer(VaultDatabase *vault, QObject *parent = nullptr);
    ~LanSyncServer() override;

    // Listens on the first free port of firstPort … firstPort + 11. The
    // program listens on every IPv4 interface; tests pass the loopback address.
    bool start(quint16 firstPort = kFirstPort,
               const QHostAddress &address = QHostAddress(QHostAddress::AnyIPv4));
    // Closes the listener and every open connection.
    void stop();
    bool isListening() const;
    // The bound port while listening, else 8945.
    quint16 port() const;
    // Why the last start found no port to listen on; empty after a start that listens.
    QString listenError() const { return m_listenError; }

    // Before start(): the bounds a peer is held to.
    void setLimits(const LanServerLimits &limits) { m_limits = limits; }
    int openConnections() const;

    // Requests that carried a valid key (ping apart), and the last one's peer and time.
    int lanRequestCount() const { return m_requestCount; }
    QString lastClientIp() const { return m_lastClientIp; }
    QString lastRequestTime() const { return m_lastRequestTime; }
    // Of those, the paired phone's syncs (its figures and its changes, not a
    // display's, a terminal's or a sensor's), and the last one's peer and time.
    int phoneSyncCount() const { return m_phoneSyncCount; }
    QString lastPhoneIp() const { return m_lastPhoneIp; }
    QString lastPhoneTime() const { return m_lastPhoneTime; }

    VaultDatabase *vault() const { return m_vault; }
    // The host switch as pings report it. The vault is asked again after any
    // write of its own connection, and every 50 ms for another connection's
    // commits, not for every ping.
    bool hostServerEnabled();

    // The shop snapshot, and the LAN mutation apply; both run on the caller's thread.
    static QJsonObject buildSnapshot(VaultDatabase *vault, quint16 port);
    static QJsonObject buildSnapshot(VaultDatabase *vault, quint16 port, const QStringList &addresses);
    // Applies attendance and stock changes sent with the owner's key and
    // returns how many took effect; each applied change is audited with `peer`.
    // A change with a text longer than its field keeps or a number that is
    // not finite or beyond the vault's bound is refused and nothing of it
    // written; a stock change carrying an operation id ("op_id", on the
    // element or in its payload) already applied is not applied again.
    static int applyMutations(VaultDatabase *vault, const QJsonArray &mutations,
                              const QString &peer = QString(), LanMutationOutcome *outcome = nullptr);
    // The most changes one request may carry.
    static constexpr int kMaxMutations = 500;
    // The first refusal of one change, or of a list of them, before anything is written.
    static void checkMutation(const QJsonObject &mutation, LanInputCheck &check);
    static void checkMutations(const QJsonArray &mutations, LanInputCheck &check);

    // Overrides the interface list the snapshot and pages rank (tests).
    void setLanAddresses(const QStringList &addresses)
    {
        m_addresses = addresses;
        m_fixedAddresses = true;
    }
    QStringList lanAddresses() const;

signals:
    void clientConnected(const QString &clientIp, const QString &endpoint);
    void captureReceived(const solvanta::CaptureEventRecord &event);
    void iotUpdated();
    void queueUpdated();
    void clusterUpdated();

private:
    // Runs on this object's thread: the request the wire could not answer
    // on its own, with the key judged again against the vault as it is now.
    void answer(const LanWindowRequest &asked);
    void announce(const LanReply &reply);
    void noteActivity(const LanHttpRequest &request);

    VaultDatabase *m_vault = nullptr;
    LanServerLimits m_limits;
    std::unique_ptr<LanWire> m_wire; // made at the first start; runs its own thread
    struct HostSwitchRead {
        bool known = false;
        LanVaultStamp stamp;
        bool on = true;
    } m_hostSwitch;
    int m_requestCount = 0;
    QString m_listenError;
    QString m_lastClientIp;
    QString m_lastRequestTime;
    int m_phoneSyncCount = 0;
    QString m_lastPhoneIp;
    QString m_lastPhoneTime;
    QStringList m_addresses;
    bool m_fixedAddresses = false;
};

} // namespace solvanta
