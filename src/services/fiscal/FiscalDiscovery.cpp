// The discovery of fiscal endpoints: the authority's portal, serial or USB tax
// registers among the hardware manager's devices, and middleware answering on
// the well-known ports of this computer. The probes run on a worker thread of
// their own, on copies; only the device copy and the list swap happen on the
// GUI thread.
#include "services/fiscal/FiscalDeviceManager.h"

#include "services/hardware/HardwareManager.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QMetaObject>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

namespace solvanta {

namespace {

constexpr char kPortalAddress[] = "https://etims-api.kra.go.ke/api/v1";

QString localAddress(quint16 port, const char *path)
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(QLatin1String(path));
}

QList<FiscalEndpointOption> probeEndpoints(const std::shared_ptr<std::atomic_bool> &alive,
                                           const PosHardwareDeviceList &devices,
                                           const QList<FiscalDiscoveryProbe> &probes)
{
    QList<FiscalEndpointOption> found;
    found.append({QStringLiteral("kra_oscu"), QStringLiteral("KRA eTIMS OSCU Portal (Merchant's Own Direct KRA Credentials)"),
                  QStringLiteral("Merchant Direct API"), QLatin1String(kPortalAddress)});
    for (const PosHardwareDevice &device : devices) {
        if (!device.transport.contains(QLatin1String("Serial")) &&
            !device.name.contains(QLatin1String("ETR"), Qt::CaseInsensitive))
            continue;
        found.append({QStringLiteral("kra_etr_tremol"),
                      QStringLiteral("Serial / USB Fiscal ETR Port — ") + device.name,
                      QStringLiteral("USB / Serial ETR"), device.address.isEmpty() ? device.id : device.address});
    }
    if (!alive->load() || probes.isEmpty()) return found;

    QEventLoop loop;
    int open = int(probes.size());
    std::vector<QTcpSocket *> sockets;
    for (const FiscalDiscoveryProbe &probe : probes) {
        auto *socket = new QTcpSocket;
        sockets.push_back(socket);
        const auto settle = [&open, &loop, socket]() {
            if (socket->property("done").toBool()) return false;
            socket->setProperty("done", true);
            if (--open == 0) loop.quit();
            return true;
        };
        QObject::connect(socket, &QTcpSocket::connected, &loop, [&found, &probe, socket, settle]() {
            if (!settle()) return;
            // The last to answer goes first: the freshest middleware leads the list.
            found.prepend({probe.profileKey, probe.label, QStringLiteral("Local Middleware (Detected)"), probe.address});
            socket->abort();
        });
        QObject::connect(socket, &QTcpSocket::errorOccurred, &loop, [settle]() { settle(); });
        socket->connectToHost(QHostAddress(QHostAddress::LocalHost), probe.port);
    }
    QTimer::singleShot(FiscalDeviceManager::kProbeRoundMs, &loop, &QEventLoop::quit);
    // A manager going away does not wait for the round to end.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &loop, [&alive, &loop]() {
        if (!alive->load()) loop.quit();
    });
    watch.start(10);
    if (open > 0) loop.exec();
    for (QTcpSocket *socket : sockets) {
        socket->abort();
        delete socket;
    }
    return found;
}

} // namespace

QList<FiscalDiscoveryProbe> FiscalDeviceManager::defaultDiscoveryProbes()
{
    return {
        {8088, QStringLiteral("kra_vscu"), QStringLiteral("Local KRA eTIMS VSCU Middleware (Port 8088)"),
         localAddress(8088, "/etims-api/saveTrnsSalesOsdc")},
        {8080, QStringLiteral("kra_vscu"), QStringLiteral("Local KRA eTIMS / Daisy ETR Service (Port 8080)"),
         localAddress(8080, "/etims-api/saveTrnsSalesOsdc")},
        {8085, QStringLiteral("kra_etr_incotex"), QStringLiteral("Local KRA OSCU / Incotex ETR Bridge (Port 8085)"),
         localAddress(8085, "/etr/sign")},
        {4444, QStringLiteral("kra_etr_tremol"), QStringLiteral("Tremol ZFPLab KRA ETR Server (Port 4444)"),
         localAddress(4444, "")},
        {4999, QStringLiteral("kra_etr_datecs"), QStringLiteral("Datecs Fiscal ETR Local Bridge (Port 4999)"),
         localAddress(4999, "/fiscal")},
        {9090, QStringLiteral("kra_etr_aclas"), QStringLiteral("Aclas KRA ETR Service (Port 9090)"),
         localAddress(9090, "/aclas/sign")},
        {8086, QStringLiteral("rw_rra_ebm"), QStringLiteral("RRA EBM v2.1 / ZRA Smart Invoice VSDC (Port 8086)"),
         localAddress(8086, "/ebm-vsdc/sign")},
    };
}

void FiscalDeviceManager::startDiscovery(bool userRequested)
{
    if (m_discoveryRunning) {
        // The run under way reports to the person who asked.
        if (userRequested) m_userRequested = true;
        return;
    }
    m_discoveryRunning = true;
    m_userRequested = userRequested;
    emit discoveryStarted();

    const PosHardwareDeviceList devices = m_hardware ? m_hardware->devices() : PosHardwareDeviceList();
    const QList<FiscalDiscoveryProbe> probes = m_probes;
    const std::shared_ptr<std::atomic_bool> alive = m_alive;
    QPointer<FiscalDeviceManager> self(this);
    QThread *thread = QThread::create([self, alive, devices, probes]() {
        if (!alive->load()) return;
        const QList<FiscalEndpointOption> found = probeEndpoints(alive, devices, probes);
        // The destructor clears the flag before it waits for this thread, so
        // a manager seen alive here is still there when the call is queued;
        // a queued call to an object destroyed later is dropped with it.
        if (!alive->load() || !self) return;
        FiscalDeviceManager *manager = self.data();
        QMetaObject::invokeMethod(
            manager, [manager, alive, found]() {
                if (alive->load()) manager->deliverDiscovery(found);
            },
            Qt::QueuedConnection);
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    m_worker = thread;
    thread->start(QThread::InheritPriority);
}

void FiscalDeviceManager::deliverDiscovery(const QList<FiscalEndpointOption> &options)
{
    m_options = options;
    m_discoveryRunning = false;
    emit discoveryFinished(int(m_options.size()));
}

FiscalDeviceManager::~FiscalDeviceManager()
{
    m_alive->store(false);
    if (m_worker) {
        m_worker->wait(2000);
        // A thread still running cannot be deleted; the round's own bound
        // ends it long before this wait does.
        if (m_worker && m_worker->isFinished()) delete m_worker.data();
    }
}

} // namespace solvanta
