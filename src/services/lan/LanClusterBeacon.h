// The discovery beacon: while the host server is on, it announces this desk
// every 8 s with one UDP datagram, and it lists the hosts it hears.
//
// Where it sends is the caller's choice (the program passes the broadcast
// address; tests pass loopback), and so is the port it listens on. It keeps
// at most 64 hosts, each filed under the address the datagram came from, so
// a datagram cannot name another machine's address and a flood cannot grow
// the list without bound. One address keeps at most 12 ports (the range a
// host listens in), its longest silent one giving way to a new one, and a
// host not heard for 40 s (five announcements missed) leaves the list, so
// one sender cannot fill it and hosts that went away do not stay.
//
// A full list makes room for a newcomer: the address first heard longest ago
// gives up its longest silent port, so senders that keep the list full by
// announcing often cannot keep a new host off it. The host this desk is set
// to use (its client host address) is never the one to give way.
#pragma once

#include "services/lan/LanRecords.h"

#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>

class QUdpSocket;
class QTimer;

namespace solvanta {

class LanSyncServer;
class VaultCore;

class LanClusterBeacon : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 kBeaconPort = 8946;
    static constexpr int kMaxHosts = 64;
    static constexpr int kMaxPortsPerAddress = 12;
    static constexpr int kHostSilenceSeconds = 40;
    static constexpr char kMagic[] = "SOLVANTA_SERVER_V1";

    LanClusterBeacon(VaultCore *vault, quint16 serverPort, QObject *parent = nullptr);
    ~LanClusterBeacon() override;

    // Where announcements go and which port is listened on.
    void setTarget(const QHostAddress &address, quint16 port);
    void setListenAddress(const QHostAddress &address, quint16 port);
    // The address the datagram names as this host (tests give loopback).
    void setAnnouncedAddresses(const QStringList &addresses);
    // Announces the port `server` holds, read at every send, and nothing at
    // all while it holds none (every port of its range taken, stopped or
    // gone). Without a server the port given at construction is announced.
    void followServer(const LanSyncServer *server);

    void startListening();
    // What the 8 s timer does: announce unless the host server is switched off.
    void announceIfEnabled();
    void broadcastNow();
    void stop();
    // The hosts heard in the last 40 s, in order of first discovery.
    QList<DiscoveredLanHost> discoveredHosts() const;
    bool isListening() const;

    // The announcement as it is sent; empty while the followed server holds no port.
    QByteArray announcement() const;

signals:
    void hostDiscovered(const solvanta::DiscoveredLanHost &host);

private:
    void onReadyRead();
    QDateTime now() const;
    // Drops the hosts not heard for 40 s.
    void forgetSilentHosts();
    void removeHost(qsizetype index);
    // Where a newcomer goes when the list is full: the entry to give way, or
    // -1 when none may.
    qsizetype entryToDisplace() const;

    VaultCore *m_vault = nullptr;
    quint16 m_serverPort = 8945;
    QPointer<const LanSyncServer> m_server;
    bool m_followsServer = false;
    QUdpSocket *m_receiver = nullptr;
    QUdpSocket *m_sender = nullptr;
    QTimer *m_timer = nullptr;
    QHostAddress m_target = QHostAddress(QHostAddress::Broadcast);
    quint16 m_targetPort = kBeaconPort;
    QHostAddress m_listenAddress = QHostAddress(QHostAddress::AnyIPv4);
    quint16 m_listenPort = kBeaconPort;
    QStringList m_addresses;
    bool m_fixedAddresses = false;
    QList<DiscoveredLanHost> m_hosts;
    QList<QDateTime> m_heardAt; // beside m_hosts: when each was last heard (UTC)
    QHash<QString, QDateTime> m_firstHeard; // per address on the list: when it was first heard
};

} // namespace solvanta
