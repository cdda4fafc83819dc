#include "services/lan/LanSyncServer.h"

#include "data/VaultDatabase.h"
#include "services/lan/LanHostSettings.h"
#include "services/lan/LanHttpReader.h"
#include "services/lan/LanHttpReply.h"
#include "services/lan/routes/LanRoutes.h"

#include <QDateTime>
#include <QMutex>
#include <QPointer>


namespace solvanta {

LanSyncServer::LanSyncServer(VaultDatabase *vault, QObject *parent) : QObject(parent), m_vault(vault)
{
    qRegisterMetaType<CaptureEventRecord>();
}

LanSyncServer::~LanSyncServer()
{
    // The wire's thread ends with it, after closing every connection; a
    // reply already handed to it finds its connection gone.
    m_wire.reset();
}

bool LanSyncServer::start(quint16 firstPort, const QHostAddress &address)
{
    if (isListening()) return true;
    m_listenError.clear();
    if (!m_wire) {
        // The wire hands what only the window can answer to this object's
        // thread; a request still on its way when this object goes is dropped
        // with it (the context object below).
        m_wire = std::make_unique<LanWire>(m_vault, [this](LanWindowRequest asked) {
            QMetaObject::invokeMethod(
                this, [this, asked = std::move(asked)]() { answer(asked); }, Qt::QueuedConnection);
        });
    }
    QString error;
    const bool listening = m_wire->listen(m_limits, firstPort, address, &error);
    if (!listening) m_listenError = error;
    return listening;
}

void LanSyncServer::stop()
{
    if (m_wire) m_wire->stop();
}

bool LanSyncServer::isListening() const
{
    return m_wire && m_wire->listening();
}

quint16 LanSyncServer::port() const
{
    return isListening() ? m_wire->boundPort() : kFirstPort;
}

int LanSyncServer::openConnections() const
{
    return m_wire ? m_wire->openConnections() : 0;
}

bool LanSyncServer::hostServerEnabled()
{
    if (!m_vault || !m_vault->isOpen()) return isLanHostServerEnabled(m_vault);
    LanVaultStamp now;
    {
        QMutexLocker lock(&m_vault->mutex());
        // Inside a transaction the value may still roll back: read, not kept.
        if (!now.take(m_vault)) return isLanHostServerEnabled(m_vault);
    }
    if (m_hostSwitch.known && now.sameAs(m_hostSwitch.stamp)) return m_hostSwitch.on;
    m_hostSwitch = HostSwitchRead{true, now, isLanHostServerEnabled(m_vault)};
    return m_hostSwitch.on;
}

QStringList LanSyncServer::lanAddresses() const
{
    return m_fixedAddresses ? m_addresses : lanIpv4Addresses();
}

void LanSyncServer::noteActivity(const LanHttpRequest &request)
{
    m_requestCount += 1;
    m_lastClientIp = request.peer;
    m_lastRequestTime = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss"));
    emit clientConnected(request.peer, request.path);
}

void LanSyncServer::answer(const LanWindowRequest &asked)
{
    const LanHttpRequest &request = asked.request;
    // The key is judged again here, against the vault as it is now: the wire
    // may have judged it while the window held the vault.
    const LanKeyScope scope = lanKeyScope(m_vault, request.pairingKey());
    const auto reply = [this, serial = asked.serial](const LanReply &r) {
        announce(r);
        if (m_wire) m_wire->deliver(serial, r);
    };
    const auto refuse = [&]() { reply(lanRefusal(request.path)); };
    if (isLanPingPath(request.path)) {
        reply(lanPingReply(LanRouteCall{*this, m_vault, request, scope}));
        return;
    }
    if (scope == LanKeyScope::None) {
        refuse();
        return;
    }
    const LanRoute *route = findLanRoute(request.method, request.path);
    if (!route) {
        if (scope != LanKeyScope::Owner) {
            refuse();
            return;
        }
        noteActivity(request);
        reply(LanReply::failure(404, "Not Found", QStringLiteral("Unknown LAN endpoint")));
        return;
    }
    if (!lanRouteAllows(*route, scope)) {
        refuse();
        return;
    }
    noteActivity(request);
    if (scope == LanKeyScope::Owner && isLanPhoneSyncPath(request.path)) {
        m_phoneSyncCount += 1;
        m_lastPhoneIp = request.peer;
        m_lastPhoneTime = m_lastRequestTime;
    }
    reply(route->handler(LanRouteCall{*this, m_vault, request, scope}));
}

void LanSyncServer::announce(const LanReply &reply)
{
    if (reply.capture) emit captureReceived(*reply.capture);
    if (reply.iotChanged) emit iotUpdated();
    if (reply.queueChanged) emit queueUpdated();
    if (reply.clusterChanged) emit clusterUpdated();
}

} // namespace solvanta
