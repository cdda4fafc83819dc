// The records of the LAN host's registries and of the discovery beacon.
#pragma once

#include "records/RecordFields.h"
#include "records/ServiceQueue.h"

#include <QJsonObject>
#include <QMetaType>
#include <QString>

namespace solvanta {

// One terminal of the shop's cluster. A terminal registers as "pending" and
// commits only once an administrator has set it "approved"; "revoked" (or
// any other text) commits nothing.
struct LanTerminalRecord {
    SOLVANTA_RECORD(LanTerminalRecord)
    QString terminal_id;
    QString terminal_name;
    QString service_point;
    QString operator_name;
    QString role_slug;
    QString ip_address;
    QString status = QStringLiteral("pending");
    QString last_seen;
    // The snapshot publishes this next to the terminal's status.
    int commits_count = 0;
};
// Pairs each text name with its member. The text is independent of the C++ name, so renaming a
// member need not change it, and a new member has to be added here to join the list.
SOLVANTA_RECORD_FIELDS(LanTerminalRecord, field("terminal_id", &LanTerminalRecord::terminal_id),
                       field("terminal_name", &LanTerminalRecord::terminal_name),
                       field("service_point", &LanTerminalRecord::service_point),
                       field("operator_name", &LanTerminalRecord::operator_name),
                       field("role_slug", &LanTerminalRecord::role_slug),
                       field("ip_address", &LanTerminalRecord::ip_address),
                       field("status", &LanTerminalRecord::status),
                       field("last_seen", &LanTerminalRecord::last_seen),
                       field("commits_count", &LanTerminalRecord::commits_count))

struct CaptureEventRecord {
    SOLVANTA_RECORD(CaptureEventRecord)
    QString id;
    QString capture_type;
    QString raw_text;
    // Kept as a nested object, not as text, and passed on unchanged in the snapshot.
    QJsonObject parsed_fields;
    // The snapshot leaves the image out of its recent captures, which keeps the polled document
    // small.
    QString image_base64;
    QString source_device;
    QString created_at;
};
SOLVANTA_RECORD_FIELDS(CaptureEventRecord, field("id", &CaptureEventRecord::id),
                       field("capture_type", &CaptureEventRecord::capture_type),
                       field("raw_text", &CaptureEventRecord::raw_text),
                       field("parsed_fields", &CaptureEventRecord::parsed_fields),
                       field("image_base64", &CaptureEventRecord::image_base64),
                       field("source_device", &CaptureEventRecord::source_device),
                       field("created_at", &CaptureEventRecord::created_at))

struct IotSensorRecord {
    SOLVANTA_RECORD(IotSensorRecord)
    QString id;
    QString device_id;
    QString name;
    QString sensor_type = QStringLiteral("temperature");
    double value = 0;
    QString unit;
    // The default limits are so wide that an ordinary reading such as 21.5 lies well inside them;
    // they act as "no limit set".
    double min_threshold = -999999;
    double max_threshold = 999999;
    // The snapshot counts its alerts from this flag alone and does not compare the value with the
    // limits again, so whoever changes a reading has to keep the flag in step.
    bool alert_active = false;
    QString alert_message;
    QString last_seen;
    QString source_ip;
};
SOLVANTA_RECORD_FIELDS(IotSensorRecord, field("id", &IotSensorRecord::id),
                       field("device_id", &IotSensorRecord::device_id), field("name", &IotSensorRecord::name),
                       field("sensor_type", &IotSensorRecord::sensor_type),
                       field("value", &IotSensorRecord::value), field("unit", &IotSensorRecord::unit),
                       field("min_threshold", &IotSensorRecord::min_threshold),
                       field("max_threshold", &IotSensorRecord::max_threshold),
                       field("alert_active", &IotSensorRecord::alert_active),
                       field("alert_message", &IotSensorRecord::alert_message),
                       field("last_seen", &IotSensorRecord::last_seen),
                       field("source_ip", &IotSensorRecord::source_ip))

struct EdgeCameraRecord {
    SOLVANTA_RECORD(EdgeCameraRecord)
    QString id;
    QString name;
    QString role = QStringLiteral("anpr_gate");
    QString protocol = QStringLiteral("http_snapshot");
    QString url;
    QString last_plate;
    QString last_seen;
    // A new record counts as online from the start, before last_seen holds anything.
    bool is_online = true;
};
SOLVANTA_RECORD_FIELDS(EdgeCameraRecord, field("id", &EdgeCameraRecord::id),
                       field("name", &EdgeCameraRecord::name), field("role", &EdgeCameraRecord::role),
                       field("protocol", &EdgeCameraRecord::protocol), field("url", &EdgeCameraRecord::url),
                       field("last_plate", &EdgeCameraRecord::last_plate),
                       field("last_seen", &EdgeCameraRecord::last_seen),
                       field("is_online", &EdgeCameraRecord::is_online))

// A host heard by the discovery beacon.
struct DiscoveredLanHost {
    // Unlike the records above, this type has no field table; it is a plain value with no text
    // names for its members.
    QString host_name;
    QString company_name;
    QString ip;
    // Holds as long as nothing else is assigned.
    quint16 port = 8945;
    QString version;
    QString last_seen;
};

} // namespace solvanta

// Lets these types be carried in a QVariant. The macro specialises a Qt template, so it has to
// stand outside the namespace and use the full type names.
Q_DECLARE_METATYPE(solvanta::CaptureEventRecord)
Q_DECLARE_METATYPE(solvanta::DiscoveredLanHost)
