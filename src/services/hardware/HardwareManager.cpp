/*
 * Keeps the hardware configuration and the device list in step with the vault, and runs device
 * scans on a worker thread. The list starts as the built-ins plus the stored manual devices; a
 * manual addition changes it in place, a finished scan replaces it whole. The worker gets copies
 * of its inputs and returns its list through a call queued on the application object, so it
 * touches neither the list nor the vault through this object. The shared alive token ends that
 * exchange when the manager goes.
 */
#include "services/hardware/HardwareManager.h"

#include "data/VaultDatabase.h"
#include "services/hardware/DeviceDiscovery.h"
#include "vault/WriteScope.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>

namespace solvanta {

namespace {

struct ScanTargetsForTests {
    bool given = false;
    QString deviceRoot;
    QList<QHostAddress> addresses;
    quint16 port = 9100;
};

// The one copy for the process, made on first use; the constructor reads it, so managers that
// already exist keep the targets they have.
ScanTargetsForTests &scanTargetsForTests()
{
    static ScanTargetsForTests targets;
    return targets;
}

} // namespace

void HardwareManager::setScanTargetsForTests(const QString &deviceRoot, const QList<QHostAddress> &addresses,
                                             quint16 port)
{
    scanTargetsForTests() = {true, deviceRoot, addresses, port};
}

HardwareManager::HardwareManager(VaultDatabase *vault, QObject *parent)
    : QObject(parent), m_vault(vault), m_aliveToken(std::make_shared<std::atomic_bool>(true))
{
    if (const ScanTargetsForTests &targets = scanTargetsForTests(); targets.given) {
        m_deviceRoot = targets.deviceRoot;
        setLanProbeTargets(targets.addresses, targets.port);
    }
    // Must run before the first key press: without a clock set from outside, key gaps are measured
    // from this start.
    m_keyClockBase.start();
    // With the vault closed this leaves just the built-ins.
    m_deviceList = withBuiltInDevices(loadManualDevices());
}

HardwareManager::~HardwareManager()
{
    // Dropped before the wait, which would otherwise last for the whole scan.
    m_aliveToken->store(false);
    // The worker sees the flag at its next check (between probes, between
    // print queues, before each network batch) and ends without a hand-back;
    // its thread object goes only once it has ended.
    if (QThread *thread = m_scanThread.data()) {
        thread->wait();
        // The deleteLater queued at the thread's end may still be pending; deleting the object
        // discards it, so there is no second delete. Had it already run, the QPointer would be
        // null.
        delete thread;
    }
}

bool HardwareManager::vaultOpen() const
{
    return m_vault && m_vault->isOpen();
}

// Nothing is cached: the scanner's key filter calls this while it handles key presses, so a saved
// change applies from the next one.
PosHardwareConfig HardwareManager::loadConfig() const
{
    if (!vaultOpen()) return PosHardwareConfig();
    return posHardwareConfigFromText(m_vault->readSecureValue(QString::fromLatin1(kPosHardwareConfigKey)));
}

bool HardwareManager::saveConfig(const PosHardwareConfig &config) const
{
    if (!vaultOpen()) return false;
    WriteScope scope(*m_vault);
    // The chain stops at the first failing step, so commit is reached only after both settings are
    // written. Each width but "a4" is stored as "thermal80".
    return scope.began() &&
           scope.writeSetting(
               QString::fromLatin1(kPosHardwareConfigKey),
               QString::fromUtf8(QJsonDocument(posHardwareConfigToJson(config)).toJson(QJsonDocument::Compact))) &&
           scope.writeSetting(QString::fromLatin1(kReceiptFormatKey), config.receipt_paper_width == QLatin1String("a4")
                                                                          ? QStringLiteral("a4")
                                                                          : QStringLiteral("thermal80")) &&
           scope.commit();
}

PosHardwareDeviceList HardwareManager::loadManualDevices() const
{
    if (!vaultOpen()) return {};
    return manualDevicesFromText(m_vault->readSecureValue(QString::fromLatin1(kPosManualDevicesKey)));
}

void HardwareManager::addManualDevice(const QString &address, const QString &category, const QString &name)
{
    QString where = address.trimmed();
    if (where.isEmpty() || !vaultOpen()) return;
    if (!where.contains(QLatin1Char(':'))) where += QStringLiteral(":9100");

    PosHardwareDevice device;
    device.id = QStringLiteral("tcp://") + where;
    device.name = name.trimmed().isEmpty() ? QStringLiteral("Network / Wi-Fi POS Device (%1)").arg(where)
                                           : name.trimmed();
    device.category = category;
    device.transport = QStringLiteral("Network / Wi-Fi");
    device.brand = QStringLiteral("LAN / Wi-Fi Raw ESC/POS");
    device.address = where;
    device.generic = true;
    device.ready = true;

    const QString key = QString::fromLatin1(kPosManualDevicesKey);
    const QJsonArray stored = QJsonDocument::fromJson(m_vault->readSecureValue(key).toUtf8()).array();
    QJsonArray kept;
    // The other entries stay raw JSON instead of passing through the device type, so fields
    // unknown here survive. An entry with the same id is left out and its successor goes to the
    // end.
    for (const QJsonValue &value : stored) {
        if (value.toObject().value(QLatin1String("id")).toString() != device.id) kept.append(value);
    }
    kept.append(manualDeviceToJson(device));
    m_vault->writeSecureValue(key, QString::fromUtf8(QJsonDocument(kept).toJson(QJsonDocument::Compact)));

    bool replaced = false;
    for (PosHardwareDevice &existing : m_deviceList) {
        if (existing.id == device.id) {
            existing = device;
            replaced = true;
            break;
        }
    }
    if (!replaced) m_deviceList.push_back(device);
    // Also sent without a scan, so listeners can get it with no discoveryStarted before it.
    emit discoveryFinished(int(m_deviceList.size()));
}

bool HardwareManager::confirmNetworkDevice(const QString &id)
{
    if (!id.startsWith(QLatin1String("tcp://")) || !vaultOpen()) return false;
    for (const PosHardwareDevice &device : m_deviceList) {
        if (device.id != id) continue;
        // A copy, because the call below may overwrite this very element or grow the list while
        // its arguments are in use.
        const PosHardwareDevice found = device;
        addManualDevice(found.address.isEmpty() ? id.mid(6) : found.address, found.category, found.name);
        return true;
    }
    return false;
}

void HardwareManager::setLanProbeTargets(const QList<QHostAddress> &addresses, quint16 port)
{
    // Set for an empty list too, which tells "no addresses" from "none given".
    m_lanTargetsGiven = true;
    m_lanTargets = addresses;
    m_lanPort = port;
}

void HardwareManager::scanAllAsync(bool includeNetwork)
{
    // A request during a scan is dropped, not queued, even if it asks for the network and the
    // running scan does not.
    if (m_scanRunning) return;
    m_scanRunning = true;
    emit discoveryStarted();

    DeviceScanInputs inputs;
    inputs.manualDevices = loadManualDevices();
    inputs.includeNetwork = includeNetwork;
    inputs.deviceRoot = m_deviceRoot;
    inputs.lanTargetsGiven = m_lanTargetsGiven;
    inputs.lanTargets = m_lanTargets;
    inputs.lanPort = m_lanPort;

    const QPointer<HardwareManager> self(this);
    const HardwareAliveToken alive = m_aliveToken;
    QThread *thread = QThread::create([inputs, alive, self]() {
        PosHardwareDeviceList list;
        if (!runDeviceScan(inputs, alive, &list)) return;
        QCoreApplication *app = QCoreApplication::instance();
        if (!app || !alive->load()) return;
        // Posted to the application, not the manager, which may be on its way out; the manager's
        // pointer is looked at only when the call runs, and checked again there.
        QMetaObject::invokeMethod(
            app,
            [self, alive, list = std::move(list)]() mutable {
                if (self && alive->load()) self->applyScanResults(std::move(list));
            },
            Qt::QueuedConnection);
    });
    m_scanThread = thread;
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

void HardwareManager::applyScanResults(PosHardwareDeviceList list)
{
    m_deviceList = std::move(list);
    // Cleared before the signal, so a listener may start the next scan from its slot.
    m_scanRunning = false;
    emit discoveryFinished(int(m_deviceList.size()));
}

} // namespace solvanta
