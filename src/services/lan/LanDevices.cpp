/*
 * Keeps sensors and cameras as two JSON lists in the vault, each read whole, changed and written
 * back whole. Each writer opens its WriteScope before loading the list, so the list it edits is
 * the one it replaces, and commits after a successful save. Sensor readings go through
 * ingestIotReading, which returns a record even when nothing can be stored. A plate read goes
 * through notePlateOnCamera, which picks a camera with cameraMatchesPlateSource and stores it with
 * upsertCamera. discoverLocalCameras builds records without storing them.
 */
#include "services/lan/LanDevices.h"

#include "services/lan/LanEdgeRegistry.h"
#include "vault/VaultCore.h"
#include "vault/WriteScope.h"

#include <QDir>
#include <QHostAddress>
#include <QJsonArray>
#include <QUrl>

#include <memory>

namespace solvanta {

namespace {

template <class R> QJsonArray toArray(const std::vector<R> &list)
{
    QJsonArray array;
    for (const R &r : list)
        array.append(r.toJson());
    return array;
}

QString one(double v)
{
    return QString::number(v, 'f', 1);
}

} // namespace

// Entries without a device_id are left out, so a list rebuilt from this result, as removeIotSensor
// does, no longer holds them.
std::vector<IotSensorRecord> loadIotSensors(VaultCore *vault)
{
    std::vector<IotSensorRecord> out;
    for (const QJsonValue &v : loadEdgeArray(vault, QLatin1String(kEdgeIotSensorsKey))) {
        IotSensorRecord r = IotSensorRecord::fromJson(v.toObject());
        if (!r.device_id.isEmpty()) out.push_back(std::move(r));
    }
    return out;
}

namespace {

// An empty id counts as unknown, even when the list holds an entry whose device_id is empty or
// absent.
bool sensorKnown(const QJsonArray &list, const QString &id)
{
    if (id.isEmpty()) return false;
    for (const QJsonValue &v : list)
        if (v.toObject().value(QStringLiteral("device_id")).toString().compare(id, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

// With 199 stored entries every device gets true; with 200 just a device already listed does. The
// id is trimmed first, as ingestIotReading trims it before its own search.
bool iotSensorRoomFor(VaultCore *vault, const QString &deviceId)
{
    const QJsonArray list = loadIotSensorsJson(vault);
    return list.size() < kMaxIotSensors || sensorKnown(list, deviceId.trimmed());
}

// Updates the sensor whose device_id matches, or builds a new one, then saves the list. With no
// vault or a closed one the list is empty, so the reading is judged as a new device's and returned
// unsaved.
IotSensorRecord ingestIotReading(VaultCore *vault, const QString &deviceId, const QString &name,
                                 const QString &sensorType, const QString &unit, double value,
                                 double minThreshold, double maxThreshold, const QString &sourceIp,
                                 bool thresholdsGiven)
{
    // The scope is held by pointer because it exists just for an open vault, yet must live until
    // the commit at the end. It is opened before the list is read, so no other change can come
    // between the read and the write.
    std::unique_ptr<WriteScope> scope;
    if (vault && vault->isOpen()) scope = std::make_unique<WriteScope>(*vault);
    // Only the sensor read changes: the others stay as stored, not read
    // into records and written back one by one (hundreds per reading).
    QJsonArray list = loadIotSensorsJson(vault);
    const QString id = deviceId.trimmed();
    IotSensorRecord result;
    bool found = false;
    const QString deviceKey = QStringLiteral("device_id");
    // Runs from the end because removeAt shifts the later entries down; going forward, the entry
    // after a removed one would be skipped.
    for (qsizetype i = list.size() - 1; i >= 0; --i)
        if (list.at(i).toObject().value(deviceKey).toString().isEmpty()) list.removeAt(i);
    // An empty id skips the search, so a reading without a device id becomes a new sensor.
    for (qsizetype i = 0; i < list.size() && !id.isEmpty(); ++i) {
        if (list.at(i).toObject().value(deviceKey).toString().compare(id, Qt::CaseInsensitive) != 0) continue;
        IotSensorRecord s = IotSensorRecord::fromJson(list.at(i).toObject());
        // Blank texts leave the stored name, type and unit alone, so a device may send its bare
        // value after it has been registered.
        if (!name.trimmed().isEmpty()) s.name = name.trimmed();
        if (!sensorType.trimmed().isEmpty()) s.sensor_type = sensorType.trimmed();
        if (!unit.trimmed().isEmpty()) s.unit = unit.trimmed();
        // Without thresholds in the reading the stored limits stay, and the checks below use those
        // rather than the arguments.
        if (thresholdsGiven) {
            s.min_threshold = minThreshold;
            s.max_threshold = maxThreshold;
        }
        s.value = value;
        s.source_ip = sourceIp;
        s.last_seen = edgeTimestamp(vault);
        // Both comparisons are strict, so a value equal to a limit is normal: with limits 2 and
        // 30, a reading of 30 raises no alert and 30.1 does.
        if (value > s.max_threshold) {
            s.alert_active = true;
            // With value 31.2, unit °C and limit 30 this gives "HIGH ALERT: 31.2 °C exceeds max
            // 30.0 °C"; %2 stands twice and takes the unit both times. One arg call fills all the
            // places in a single pass, so a unit that itself holds "%1" is not expanded.
            s.alert_message = QStringLiteral("HIGH ALERT: %1 %2 exceeds max %3 %2")
                                  .arg(one(value), s.unit, one(s.max_threshold));
        } else if (value < s.min_threshold) {
            s.alert_active = true;
            s.alert_message = QStringLiteral("LOW ALERT: %1 %2 below min %3 %2")
                                  .arg(one(value), s.unit, one(s.min_threshold));
        } else {
            s.alert_active = false;
            s.alert_message = QStringLiteral("Normal");
        }
        result = s;
        // Replaced at its own index, so the order of the list stays the same.
        list.replace(i, s.toJson());
        found = true;
        break;
    }
    // A new sensor takes the limits as passed, whatever thresholdsGiven says, since there are no
    // stored ones to keep.
    if (!found) {
        IotSensorRecord s;
        s.id = VaultCore::newUuid();
        // A device that sent no id gets "IOT-" and the first six characters of a fresh uuid in
        // upper case. The caller learns it from the returned record.
        s.device_id = id.isEmpty() ? QStringLiteral("IOT-") + VaultCore::newUuid().left(6).toUpper() : id;
        s.name = name.trimmed().isEmpty() ? s.device_id : name.trimmed();
        s.sensor_type = sensorType.trimmed().isEmpty() ? QStringLiteral("temperature") : sensorType.trimmed();
        // The °C default belongs to the temperature type, so sensor_type must be set first. Any
        // other type without a unit keeps an empty one.
        s.unit = unit.trimmed().isEmpty()
                     ? (s.sensor_type == QLatin1String("temperature") ? QStringLiteral("°C") : QString())
                     : unit.trimmed();
        s.value = value;
        s.min_threshold = minThreshold;
        s.max_threshold = maxThreshold;
        s.source_ip = sourceIp;
        s.last_seen = edgeTimestamp(vault);
        s.alert_active = value < minThreshold || value > maxThreshold;
        s.alert_message = s.alert_active ? QStringLiteral("Threshold Exceeded") : QStringLiteral("Normal");
        result = s;
        // The bound is checked after the record is complete, so the caller still gets its alert
        // state. Returning here skips the save, and the removal of entries without a device_id is
        // not written either.
        if (list.size() >= kMaxIotSensors) return result;
        list.append(s.toJson());
    }
    // The result is returned whether or not this succeeds; a caller cannot tell from it that the
    // reading was stored.
    if (scope && scope->began() && saveEdgeArray(*scope, QLatin1String(kEdgeIotSensorsKey), list))
        scope->commit();
    return result;
}

// An unknown id is no error: the list is written back with the same sensors.
void removeIotSensor(VaultCore *vault, const QString &deviceId)
{
    if (!vault || !vault->isOpen()) return;
    WriteScope scope(*vault);
    if (!scope.began()) return;
    std::vector<IotSensorRecord> kept;
    for (const IotSensorRecord &s : loadIotSensors(vault))
        if (s.device_id != deviceId) kept.push_back(s);
    if (saveEdgeArray(scope, QLatin1String(kEdgeIotSensorsKey), toArray(kept))) scope.commit();
}

std::vector<EdgeCameraRecord> loadCameras(VaultCore *vault)
{
    std::vector<EdgeCameraRecord> out;
    for (const QJsonValue &v : loadEdgeArray(vault, QLatin1String(kEdgeCamerasKey))) {
        EdgeCameraRecord r = EdgeCameraRecord::fromJson(v.toObject());
        if (!r.id.isEmpty()) out.push_back(std::move(r));
    }
    return out;
}

// Replaces the whole record of the camera with the same id, or appends it; fields are not merged,
// so a caller changing one field must pass the others as stored. A record without an id gets a new
// uuid and is therefore appended each time it is passed.
void upsertCamera(VaultCore *vault, const EdgeCameraRecord &camera)
{
    if (!vault || !vault->isOpen()) return;
    WriteScope scope(*vault);
    if (!scope.began()) return;
    EdgeCameraRecord copy = camera;
    if (copy.id.isEmpty()) copy.id = VaultCore::newUuid();
    if (copy.last_seen.isEmpty()) copy.last_seen = edgeTimestamp(vault);
    std::vector<EdgeCameraRecord> list = loadCameras(vault);
    bool replaced = false;
    for (EdgeCameraRecord &c : list)
        if (c.id == copy.id) {
            c = copy;
            replaced = true;
            break;
        }
    if (!replaced) list.push_back(copy);
    if (saveEdgeArray(scope, QLatin1String(kEdgeCamerasKey), toArray(list))) scope.commit();
}

void removeCamera(VaultCore *vault, const QString &cameraId)
{
    if (!vault || !vault->isOpen()) return;
    WriteScope scope(*vault);
    if (!scope.began()) return;
    std::vector<EdgeCameraRecord> kept;
    for (const EdgeCameraRecord &c : loadCameras(vault))
        if (c.id != cameraId) kept.push_back(c);
    if (saveEdgeArray(scope, QLatin1String(kEdgeCamerasKey), toArray(kept))) scope.commit();
}

bool cameraMatchesPlateSource(const EdgeCameraRecord &camera, const QString &sourceDevice,
                              const QString &peerAddress)
{
    if (!sourceDevice.isEmpty() && camera.name.compare(sourceDevice, Qt::CaseInsensitive) == 0) return true;
    if (peerAddress.isEmpty()) return false;
    const QString host = QUrl(camera.url.trimmed()).host();
    if (host.isEmpty()) return false;
    // The peer may come as an IPv4-mapped IPv6 address; compare the addresses, not the texts.
    const QHostAddress a(host), b(peerAddress);
    // When both texts are addresses this answer is final. The text comparison below is for a host
    // or peer given as a name.
    if (!a.isNull() && !b.isNull()) return a.isEqual(b, QHostAddress::TolerantConversion);
    return host.compare(peerAddress, Qt::CaseInsensitive) == 0;
}

bool notePlateOnCamera(VaultCore *vault, const QString &sourceDevice, const QString &peerAddress,
                       const QString &plate)
{
    // Taken by value: the copy is changed and handed to upsertCamera, which reads the list again
    // in its own scope.
    for (EdgeCameraRecord cam : loadCameras(vault)) {
        if (!cameraMatchesPlateSource(cam, sourceDevice, peerAddress)) continue;
        cam.last_plate = plate;
        // The stamp's "T" becomes a space here, as in "2024-05-01 10:20:30"; the stamps given by
        // upsertCamera and discoverLocalCameras keep the "T".
        cam.last_seen = edgeTimestamp(vault).replace(QLatin1Char('T'), QLatin1Char(' '));
        cam.is_online = true;
        upsertCamera(vault, cam);
        return true;
    }
    return false;
}

std::vector<EdgeCameraRecord> discoverLocalCameras(VaultCore *vault, const QString &deviceRoot)
{
    std::vector<EdgeCameraRecord> out;
    const QDir dev(QDir(deviceRoot).filePath(QStringLiteral("dev")));
    // QDir::System is needed because Qt lists device nodes as system files. The order is by name,
    // so video10 comes before video2.
    const QStringList entries =
        dev.entryList({QStringLiteral("video*")}, QDir::System | QDir::Files | QDir::Readable, QDir::Name);
    for (const QString &entry : entries) {
        // Counts the cameras kept, not the nodes seen, so skipped odd nodes use up none of the
        // four places.
        if (out.size() >= 4) break;
        bool ok = false;
        // Reads what follows "video": "video3" gives 3 and is skipped, "video2" is kept. A suffix
        // that is not a number counts as 0, so that node is kept too.
        const int number = entry.mid(5).toInt(&ok);
        if ((ok ? number : 0) % 2 != 0) continue;
        EdgeCameraRecord r;
        // Built from the node name, so a later search gives the same node the same id, and storing
        // it again through upsertCamera replaces its record.
        r.id = QStringLiteral("usb_") + entry;
        r.name = QStringLiteral("USB / Integrated Camera (%1)").arg(entry);
        // The first camera kept gets the counter role, the others the gate role.
        r.role = out.empty() ? QStringLiteral("pos_counter") : QStringLiteral("anpr_gate");
        r.protocol = QStringLiteral("usb_webcam");
        // The URL names /dev whatever deviceRoot was searched.
        r.url = QStringLiteral("/dev/") + entry;
        r.last_seen = edgeTimestamp(vault);
        r.is_online = true;
        out.push_back(r);
    }
    return out;
}

} // namespace solvanta
