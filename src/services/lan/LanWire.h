// The LAN host's wire: the listener and every connection, on a thread of
// their own, so a peer is accepted, read, bounded and answered whatever the
// window is doing. What needs nothing of the business (a ping, a refusal,
// the framing and its bounds) is answered here; a request that reads or
// writes the shop goes to the window's thread, which owns the vault, and
// its reply comes back here to be sent.
//
// The thread runs its own epoll loop rather than Qt's event dispatcher: it
// waits on the listener, the connections and one eventfd (the window's
// replies, and the calls of start, stop and the end), accepts every waiting
// connection at once, and reads, frames and answers a request in the turn it
// arrives in. No Qt event is made for a request the wire answers itself.
//
// The pairing token and the host switch are looked up in the vault only
// when its lock is free at that moment; while the window holds it (a long
// write), the last values looked up are used, so a ping never waits on the
// window.
#pragma once

#include "services/lan/LanHttpReader.h"
#include "services/lan/LanHttpReply.h"
#include "services/lan/LanPairing.h"

#include <QHash>
#include <QHostAddress>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct sockaddr_storage;

namespace solvanta {

class VaultDatabase;
struct LanRoute;

struct LanServerLimits {
    int headTimeoutMs = 10000;
    int bodyTimeoutMs = 30000;
    int maxConnectionsPerPeer = 64;
    int maxConnections = 256;
    qint64 maxBodyBytes = 6 * 1024 * 1024;
    int keepAliveIdleMs = 5000;        // a kept connection's wait for its next request
    int maxRequestsPerConnection = 100; // 1: every connection closes after its reply
};

// What the vault's own connection has written, to tell whether a value read
// through it may have changed: its writes move the count; another
// connection's commits are taken as seen within 50 ms.
struct LanVaultStamp {
    const void *connection = nullptr;
    quint64 epoch = 0;
    qint64 changes = -1;
    qint64 at = 0; // monotonic ms
    // Taken with the vault's lock held; false inside a transaction, where
    // what is read may still roll back.
    bool take(VaultDatabase *vault);
    bool sameAs(const LanVaultStamp &earlier) const;
};

// A whole request the window answers: which connection it came on, and the
// scope its key opened as the wire saw it.
struct LanWindowRequest {
    quint64 serial = 0;
    LanHttpRequest request;
    LanKeyScope scope = LanKeyScope::None;
};

class LanWire {
public:
    // `toWindow` is called on the wire's thread for every request the window
    // answers; it must only hand the request over (never block). The wire's
    // thread starts here and ends with the wire.
    LanWire(VaultDatabase *vault, std::function<void(LanWindowRequest)> toWindow);
    ~LanWire();
    LanWire(const LanWire &) = delete;
    LanWire &operator=(const LanWire &) = delete;

    // Called from any other thread; each returns once the wire's thread has
    // done it.
    bool listen(const LanServerLimits &limits, quint16 firstPort, const QHostAddress &address, QString *error);
    void stop();
    // Called from any thread: the window's reply to the request that came on
    // `serial`, sent from the wire's thread; dropped when that connection is gone.
    void deliver(quint64 serial, LanReply reply);

    // Read from any thread.
    bool listening() const { return m_listening.load(); }
    quint16 boundPort() const { return m_port.load(); }
    int openConnections() const { return m_open.load(); }

private:
    struct Connection;
    using Task = std::function<void()>;
    void run();
    void post(Task task);
    void call(const Task &task);
    void runPosted();
    bool bind(quint16 firstPort, const QHostAddress &address, QString *error);
    void closeListener();
    void shutDown();
    void acceptAll();
    void adopt(int fd, const sockaddr_storage &address);
    void watch(Connection &c, unsigned events);
    void onReadable(const std::shared_ptr<Connection> &c);
    void onWritable(const std::shared_ptr<Connection> &c);
    void feed(const std::shared_ptr<Connection> &c, QByteArray bytes);
    void closeConnection(Connection &c);
    void setDeadline(Connection &c, int ms);
    void sweepDeadlines(qint64 now);
    int waitMs(qint64 now) const;
    void watchReads(Connection &c);
    bool shedForNewPeer(const QString &peer);
    void handleHead(Connection &c);
    void dispatch(Connection &c);
    void answer(quint64 serial, const LanReply &reply);
    void sendReply(Connection &c, const LanReply &reply);
    void sendPing(Connection &c, bool authenticated);
    // `bytesFor(n)`: the reply's bytes, kept for n more requests (0: closing).
    template <class Bytes> void sendWith(Connection &c, const Bytes &bytesFor);
    // The switch and token as the vault holds them, when its lock is free;
    // false when the last values looked up had to stand.
    bool lookAtVault();

    VaultDatabase *m_vault = nullptr;
    std::function<void(LanWindowRequest)> m_toWindow;
    int m_epoll = -1;
    int m_wake = -1;     // eventfd: posted tasks are waiting
    int m_listener = -1;
    bool m_ending = false; // the wire's thread leaves its loop
    LanServerLimits m_limits;
    QHash<quint64, std::shared_ptr<Connection>> m_connections; // by serial
    qint64 m_sweepAt = 0; // the earliest deadline the loop wakes for; 0: none
    // Heads to judge again once the vault may be looked at, and when.
    std::vector<std::pair<qint64, quint64>> m_rejudge;
    QByteArray m_readBuffer;
    QHash<quint64, QByteArray> m_pingBytes; // by count left, key and switch
    QHash<QString, int> m_perPeer;
    QByteArray m_lastPeerAddress; // the last peer's socket address, as accepted
    QString m_lastPeer;           // and as text
    quint64 m_serial = 0;
    struct VaultLook {
        bool looked = false;
        LanVaultStamp stamp;
        bool hostOn = true;
        QString token;
    } m_look;
    std::mutex m_postedLock;
    std::vector<Task> m_posted;
    std::atomic<bool> m_listening{false};
    std::atomic<quint16> m_port{0};
    std::atomic<int> m_open{0};
    std::thread m_thread;
};

} // namespace solvanta
