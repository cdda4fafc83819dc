/*
 * Announces this host on the network by UDP and collects the announcements of others. A timer
 * drives the sending side, which builds a small JSON datagram from the vault's profile and the
 * server's port. The receiving side starts with startListening, files each valid datagram by
 * sender address and port, and emits hostDiscovered. Hosts and the times they were heard sit in
 * two lists that share their indexes, and a map holds when each address was first heard. Silent
 * entries expire, and limits per address and overall bound the list.
 */
#include "services/lan/LanClusterBeacon.h"

#include "services/lan/LanEdgeRegistry.h"
#include "services/lan/LanHostSettings.h"
#include "services/lan/LanPairing.h"
#include "services/lan/LanSyncServer.h"
#include "vault/VaultCore.h"

#include <QHostInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>
#include <QUrl>

namespace solvanta {

namespace {
// A longer datagram is cut to this size; its JSON then no longer parses, so it is ignored for want
// of the magic value.
constexpr int kMaxDatagram = 2048;
}

LanClusterBeacon::LanClusterBeacon(VaultCore *vault, quint16 serverPort, QObject *parent)
    : QObject(parent), m_vault(vault), m_serverPort(serverPort), m_sender(new QUdpSocket(this)),
      m_timer(new QTimer(this))
{
    qRegisterMetaType<DiscoveredLanHost>();
    m_timer->setInterval(8000);
    // The timer runs from construction and the setting is read at each tick, so switching the host
    // on or off takes effect within 8 seconds without a restart.
    connect(m_timer, &QTimer::timeout, this, &LanClusterBeacon::announceIfEnabled);
    m_timer->start();
}

LanClusterBeacon::~LanClusterBeacon()
{
    if (m_receiver) m_receiver->close();
}

void LanClusterBeacon::setTarget(const QHostAddress &address, quint16 port)
{
    m_target = address;
    m_targetPort = port;
}

void LanClusterBeacon::setListenAddress(const QHostAddress &address, quint16 port)
{
    m_listenAddress = address;
    m_listenPort = port;
}

void LanClusterBeacon::setAnnouncedAddresses(const QStringList &addresses)
{
    m_addresses = addresses;
    m_fixedAddresses = true;
}

void LanClusterBeacon::followServer(const LanSyncServer *server)
{
    m_server = server;
    // Kept apart from the pointer, so that following a null server means silence and not a return
    // to the port given at construction.
    m_followsServer = true;
}

bool LanClusterBeacon::isListening() const
{
    // Having a socket isn't enough: its bind may have failed, or stop() may have closed it.
    return m_receiver && m_receiver->state() == QAbstractSocket::BoundState;
}

void LanClusterBeacon::announceIfEnabled()
{
    if (!m_vault || !isLanHostServerEnabled(m_vault)) return;
    broadcastNow();
}

// An empty result means there is nothing to announce, and broadcastNow then sends nothing.
QByteArray LanClusterBeacon::announcement() const
{
    quint16 port = m_serverPort;
    if (m_followsServer) {
        // A port the server does not hold may be another program's.
        if (!m_server || !m_server->isListening()) return QByteArray();
        port = m_server->port();
    }
    const QStringList addresses = m_fixedAddresses ? m_addresses : lanIpv4Addresses();
    QString company = m_vault ? m_vault->loadTenantProfile().name : QString();
    if (company.trimmed().isEmpty()) company = QStringLiteral("My Business");
    const QJsonObject o{
        {QStringLiteral("magic"), QLatin1String(kMagic)},
        {QStringLiteral("host_name"), QHostInfo::localHostName()},
        {QStringLiteral("company_name"), company},
        {QStringLiteral("ip"), addresses.isEmpty() ? QStringLiteral("127.0.0.1") : addresses.first()},
        {QStringLiteral("port"), int(port)},
        {QStringLiteral("version"), QStringLiteral("1.7.9")}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Sends whether or not hosting is enabled; that setting is checked only on the timer's path.
void LanClusterBeacon::broadcastNow()
{
    if (!m_vault || !m_vault->isOpen() || !m_sender) return;
    const QByteArray datagram = announcement();
    if (datagram.isEmpty()) return;
    m_sender->writeDatagram(datagram, m_target, m_targetPort);
}

void LanClusterBeacon::startListening()
{
    if (m_receiver) return;
    m_receiver = new QUdpSocket(this);
    // The two flags let other sockets on this machine that share the address bind the same port.
    if (m_receiver->bind(m_listenAddress, m_listenPort,
                         QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint))
        connect(m_receiver, &QUdpSocket::readyRead, this, &LanClusterBeacon::onReadyRead);
}

void LanClusterBeacon::stop()
{
    if (m_receiver) m_receiver->close();
}

QDateTime LanClusterBeacon::now() const
{
    return m_vault ? m_vault->clock().currentUtc() : QDateTime::currentDateTimeUtc();
}

void LanClusterBeacon::removeHost(qsizetype index)
{
    // Copied before the removal, as the entry it comes from is about to go. Both lists must lose
    // the same index, or every later time would belong to the wrong host.
    const QString ip = m_hosts.at(index).ip;
    m_hosts.removeAt(index);
    m_heardAt.removeAt(index);
    // The first-heard time belongs to the address, so it stays while another port of that address
    // is still listed.
    for (const DiscoveredLanHost &h : m_hosts)
        if (h.ip == ip) return;
    m_firstHeard.remove(ip);
}

void LanClusterBeacon::forgetSilentHosts()
{
    const QDateTime cutoff = now().addSecs(-kHostSilenceSeconds);
    // Runs backwards because each removal shifts the entries after it.
    for (qsizetype i = m_hosts.size() - 1; i >= 0; --i)
        if (m_heardAt.at(i) < cutoff) removeHost(i);
}

// Picks the entry whose address has been known longest, and among equals the one silent longest.
// If address A was first heard at 10:00 and B at 10:05, A's entry is chosen even if it spoke last.
// Returns -1 when there is no entry to give up.
qsizetype LanClusterBeacon::entryToDisplace() const
{
    // The host this desk uses stays, however full the list.
    const QUrl used(lanClientHostUrl(m_vault));
    const QString usedHost = used.host();
    const int usedPort = used.port(LanSyncServer::kFirstPort);
    qsizetype chosen = -1;
    for (qsizetype i = 0; i < m_hosts.size(); ++i) {
        const DiscoveredLanHost &h = m_hosts.at(i);
        if (!usedHost.isEmpty() && h.ip == usedHost && h.port == usedPort) continue;
        if (chosen < 0) {
            chosen = i;
            continue;
        }
        const QDateTime first = m_firstHeard.value(h.ip);
        const QDateTime chosenFirst = m_firstHeard.value(m_hosts.at(chosen).ip);
        if (first < chosenFirst || (first == chosenFirst && m_heardAt.at(i) < m_heardAt.at(chosen))) chosen = i;
    }
    return chosen;
}

QList<DiscoveredLanHost> LanClusterBeacon::discoveredHosts() const
{
    // Filters without removing, since entries expire from the lists only when a datagram arrives.
    // An entry exactly at the cutoff still counts, as it does there.
    const QDateTime cutoff = now().addSecs(-kHostSilenceSeconds);
    QList<DiscoveredLanHost> heard;
    for (qsizetype i = 0; i < m_hosts.size(); ++i)
        if (m_heardAt.at(i) >= cutoff) heard.append(m_hosts.at(i));
    return heard;
}

void LanClusterBeacon::onReadyRead()
{
    while (m_receiver && m_receiver->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_receiver->receiveDatagram(kMaxDatagram);
        const QJsonObject o = QJsonDocument::fromJson(datagram.data()).object();
        if (o.value(QStringLiteral("magic")).toString() != QLatin1String(kMagic)) continue;
        QHostAddress sender = datagram.senderAddress();
        bool mapped = false;
        const quint32 v4 = sender.toIPv4Address(&mapped);
        // An IPv4 sender seen through an IPv6 socket is turned back to plain IPv4, so one host
        // isn't filed under two spellings.
        if (mapped) sender = QHostAddress(v4);
        DiscoveredLanHost host;
        host.host_name = o.value(QStringLiteral("host_name")).toString();
        host.company_name = o.value(QStringLiteral("company_name")).toString();
        host.version = o.value(QStringLiteral("version")).toString();
        // Filed under the address the datagram came from, whatever it claims.
        host.ip = sender.toString();
        const QJsonValue port = o.value(QStringLiteral("port"));
        // A port that is missing, not a number or not whole becomes 8945, and so does one out of
        // range, such as 0 or 70000.
        const int p = port.isDouble() ? port.toInt(8945) : 8945;
        host.port = (p > 0 && p <= 65535) ? quint16(p) : quint16(8945);
        host.last_seen = edgeTimestamp(m_vault);
        // Expired entries go first, so they don't count towards the limits below.
        forgetSilentHosts();
        const QDateTime heardAt = now();
        qsizetype known = -1, sameAddress = 0, quietest = -1;
        for (qsizetype i = 0; i < m_hosts.size(); ++i) {
            if (m_hosts.at(i).ip != host.ip) continue;
            if (m_hosts.at(i).port == host.port) known = i;
            ++sameAddress;
            if (quietest < 0 || m_heardAt.at(i) < m_heardAt.at(quietest)) quietest = i;
        }
        // Entries are removed only when the host is new, so the index in known is still right
        // further down.
        if (known < 0 && sameAddress >= kMaxPortsPerAddress) {
            // The address's longest silent port gives way.
            removeHost(quietest);
        } else if (known < 0 && m_hosts.size() >= kMaxHosts) {
            const qsizetype displaced = entryToDisplace();
            // With no entry to give up, the newcomer is dropped and no signal is sent.
            if (displaced < 0) continue;
            removeHost(displaced);
        }
        if (known >= 0) {
            m_hosts[known] = host;
            m_heardAt[known] = heardAt;
        } else {
            // Must follow the removals above, which may have forgotten this address. Another port
            // of a known address keeps the earlier time.
            if (!m_firstHeard.contains(host.ip)) m_firstHeard.insert(host.ip, heardAt);
            m_hosts.append(host);
            m_heardAt.append(heardAt);
        }
        emit hostDiscovered(host);
    }
}

} // namespace solvanta
