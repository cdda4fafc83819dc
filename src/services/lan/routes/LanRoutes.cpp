#include "services/lan/routes/LanRoutes.h"

#include "data/VaultDatabase.h"
#include "records/Plans.h"
#include "records/industry/CarWashBayTicket.h"
#include "services/lan/LanCaptures.h"
#include "services/lan/LanCluster.h"
#include "services/lan/LanDevices.h"
#include "services/lan/LanEdgeRegistry.h"
#include "services/lan/LanHostSettings.h"
#include "services/lan/LanHttpReader.h"
#include "services/lan/LanInputCheck.h"
#include "services/lan/LanPages.h"
#include "services/lan/LanQueue.h"
#include "services/lan/LanSyncServer.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <string_view>

namespace solvanta {

namespace {

constexpr unsigned kAnyKey = kOwnerKey | kDisplayKey | kCaptureKey | kDeviceKey;
constexpr int kBoardRows = 18;

QString text(const QJsonObject &o, const char *key, const QString &fallback = QString())
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : fallback;
}

TenantProfile profileOf(VaultDatabase *vault)
{
    return vault && vault->isOpen() ? vault->loadTenantProfile() : TenantProfile{};
}

LanReply companionPage(const LanRouteCall &c)
{
    return LanReply::page(companionPageHtml(profileOf(c.vault), c.request.pairingKey()));
}
LanReply queuePage(const LanRouteCall &c)
{
    return LanReply::page(queuePageHtml(profileOf(c.vault), c.request.pairingKey()));
}
LanReply kioskPage(const LanRouteCall &c)
{
    return LanReply::page(kioskPageHtml(profileOf(c.vault), c.request.pairingKey()));
}
LanReply boardPage(const LanRouteCall &c)
{
    return LanReply::page(boardPageHtml(profileOf(c.vault), c.request.pairingKey()));
}

QJsonObject snapshotOf(const LanRouteCall &c)
{
    return LanSyncServer::buildSnapshot(c.vault, c.server.port(), c.server.lanAddresses());
}

LanReply snapshot(const LanRouteCall &c)
{
    return LanReply::ok(snapshotOf(c));
}

LanReply sync(const LanRouteCall &c)
{
    const QJsonArray mutations = c.body().value(QStringLiteral("mutations")).toArray();
    // One change that cannot be kept refuses the request: nothing of it is
    // applied, and the phone learns which field to correct.
    LanInputCheck check;
    LanSyncServer::checkMutations(mutations, check);
    if (!check.ok()) return check.reply();
    LanMutationOutcome outcome;
    LanSyncServer::applyMutations(c.vault, mutations, c.request.peer, &outcome);
    QJsonObject reply = snapshotOf(c);
    reply.insert(QStringLiteral("applied_mutations"), outcome.applied);
    if (outcome.duplicates > 0) reply.insert(QStringLiteral("duplicate_mutations"), outcome.duplicates);
    reply.insert(QStringLiteral("transport"), QStringLiteral("lan"));
    return LanReply::ok(reply);
}

LanReply capture(const LanRouteCall &c)
{
    const QJsonObject body = c.body();
    const QJsonObject fields = body.value(QStringLiteral("fields")).toObject();
    LanInputCheck check;
    check.text(text(body, "capture_type"), kLabelChars, QStringLiteral("The capture type"))
        .text(text(body, "raw_text"), kCaptureTextChars, QStringLiteral("The capture text"))
        .text(text(body, "source_device"), kNameChars, QStringLiteral("The source device"));
    checkCaptureFields(fields, check);
    if (!check.ok()) return check.reply();
    const CaptureEventRecord record = buildCaptureEvent(
        c.vault, text(body, "capture_type", QStringLiteral("plate")), text(body, "raw_text"), fields,
        text(body, "image_base64"),
        text(body, "source_device", QStringLiteral("Phone Companion (%1)").arg(c.request.peer)));
    if (!appendCapture(c.vault, record))
        return LanReply::failure(200, "OK", QStringLiteral("The capture could not be stored on the desk."));
    LanReply reply = LanReply::ok(QJsonObject{{QStringLiteral("ok"), true},
                                              {QStringLiteral("capture_id"), record.id},
                                              {QStringLiteral("capture_type"), record.capture_type},
                                              {QStringLiteral("parsed_fields"), record.parsed_fields}});
    reply.capture = record;
    return reply;
}

LanReply captures(const LanRouteCall &c)
{
    QJsonArray list;
    for (const CaptureEventRecord &r : loadRecentCaptures(c.vault))
        list.append(QJsonObject{{QStringLiteral("id"), r.id},
                                {QStringLiteral("capture_type"), r.capture_type},
                                {QStringLiteral("raw_text"), r.raw_text},
                                {QStringLiteral("parsed_fields"), r.parsed_fields},
                                {QStringLiteral("source_device"), r.source_device},
                                {QStringLiteral("created_at"), r.created_at}});
    return LanReply::ok(QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("captures"), list}});
}

LanReply iotDevices(const LanRouteCall &c)
{
    return LanReply::ok(
        QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("sensors"), loadIotSensorsJson(c.vault)}});
}

LanReply iotReading(const LanRouteCall &c)
{
    const QJsonObject b = c.body();
    const QString deviceId = text(b, "device_id", text(b, "id"));
    const bool hasMin = b.contains(QStringLiteral("min_threshold"));
    const bool hasMax = b.contains(QStringLiteral("max_threshold"));
    const double minimum = hasMin ? b.value(QStringLiteral("min_threshold")).toDouble(-999999) : -999999;
    const double maximum = hasMax ? b.value(QStringLiteral("max_threshold")).toDouble(999999) : 999999;
    LanInputCheck check;
    check.text(deviceId, kIdChars, QStringLiteral("The device id"))
        .text(text(b, "name"), kNameChars, QStringLiteral("The sensor name"))
        .text(text(b, "sensor_type", text(b, "type")), kLabelChars, QStringLiteral("The sensor type"))
        .text(text(b, "unit"), kLabelChars, QStringLiteral("The unit"))
        .number(b.value(QStringLiteral("value")), ValueRange::Signed, QStringLiteral("The reading"))
        .number(minimum, ValueRange::Signed, QStringLiteral("The lower threshold"))
        .number(maximum, ValueRange::Signed, QStringLiteral("The upper threshold"));
    if (check.ok() && !iotSensorRoomFor(c.vault, deviceId))
        check.refuse(409, "Conflict",
                     QStringLiteral("The desk already keeps %1 sensors; remove one on the devices page first.")
                         .arg(kMaxIotSensors));
    if (!check.ok()) return check.reply();
    const IotSensorRecord s = ingestIotReading(
        c.vault, deviceId, text(b, "name", deviceId),
        text(b, "sensor_type", text(b, "type", QStringLiteral("temperature"))), text(b, "unit"),
        b.value(QStringLiteral("value")).toDouble(0), minimum, maximum, c.request.peer, hasMin || hasMax);
    LanReply reply = LanReply::ok(QJsonObject{{QStringLiteral("ok"), true},
                                              {QStringLiteral("device_id"), s.device_id},
                                              {QStringLiteral("name"), s.name},
                                              {QStringLiteral("value"), s.value},
                                              {QStringLiteral("unit"), s.unit},
                                              {QStringLiteral("alert_active"), s.alert_active},
                                              {QStringLiteral("alert_message"), s.alert_message}});
    reply.iotChanged = true;
    return reply;
}

LanReply anpr(const LanRouteCall &c)
{
    const QJsonObject b = c.body();
    QString plateText;
    for (const char *key : {"plate", "licensePlate", "plateNumber"}) {
        if (b.value(QLatin1String(key)).isString()) {
            plateText = b.value(QLatin1String(key)).toString();
            break;
        }
        if (key == std::string_view("plateNumber")) plateText = QString::fromUtf8(c.request.body);
    }
    const QString camera =
        text(b, "camera_name", text(b, "camera_id", QStringLiteral("ANPR Camera (%1)").arg(c.request.peer)));
    LanInputCheck check;
    check.text(plateText, kCaptureTextChars, QStringLiteral("The plate text"))
        .text(camera, kNameChars, QStringLiteral("The camera name"));
    if (!check.ok()) return check.reply();
    const CaptureEventRecord record = buildCaptureEvent(c.vault, QStringLiteral("plate"), plateText,
                                                        QJsonObject(), text(b, "image_base64"), camera);
    appendCapture(c.vault, record);
    const QString plate = record.parsed_fields.value(QStringLiteral("plate")).toString();
    if (!plate.isEmpty()) notePlateOnCamera(c.vault, camera, c.request.peer, plate);
    LanReply reply = LanReply::ok(QJsonObject{{QStringLiteral("ok"), true},
                                              {QStringLiteral("plate"), plate},
                                              {QStringLiteral("capture_id"), record.id}});
    reply.capture = record;
    return reply;
}

LanReply queue(const LanRouteCall &c)
{
    return LanReply::ok(serviceQueueJson(c.vault));
}

LanReply queueTicket(const LanRouteCall &c)
{
    const QJsonObject b = c.body();
    LanInputCheck check;
    checkQueueTicket(text(b, "department"), text(b, "customer_name"), check);
    if (!check.ok()) return check.reply();
    bool stored = false;
    QString refusal;
    const ServiceQueueTicket t = issueQueueTicket(c.vault, text(b, "department", QStringLiteral("General")),
                                                  text(b, "customer_name"), &stored, &refusal);
    if (!stored)
        return LanReply::failure(200, "OK",
                                 refusal.isEmpty() ? QStringLiteral("The ticket could not be issued on the desk.")
                                                   : refusal);
    LanReply reply = LanReply::ok(
        QJsonObject{{QStringLiteral("ok"), true},
                    {QStringLiteral("waiting_count"), waitingQueueCount(c.vault)},
                    {QStringLiteral("ticket"), QJsonObject{{QStringLiteral("id"), t.id},
                                                           {QStringLiteral("ticket_number"), t.ticket_number},
                                                           {QStringLiteral("department"), t.department},
                                                           {QStringLiteral("customer_name"), t.customer_name},
                                                           {QStringLiteral("status"), t.status}}}});
    reply.queueChanged = true;
    return reply;
}

LanReply queueCall(const LanRouteCall &c)
{
    const QJsonObject b = c.body();
    LanInputCheck check;
    checkQueueCall(text(b, "service_point"), text(b, "department"), check);
    if (!check.ok()) return check.reply();
    ServiceQueueTicket t;
    const bool called = callNextQueueTicket(c.vault, text(b, "service_point", QStringLiteral("Counter 1")),
                                            text(b, "department"), &t);
    LanReply reply =
        LanReply::ok(QJsonObject{{QStringLiteral("ok"), called},
                                 {QStringLiteral("ticket_number"), called ? t.ticket_number : QString()},
                                 {QStringLiteral("service_point"), called ? t.service_point : QString()},
                                 {QStringLiteral("queue"), serviceQueueJson(c.vault)}});
    reply.queueChanged = true;
    return reply;
}

LanReply board(const LanRouteCall &c)
{
    QJsonArray jobs, wash;
    if (c.vault && c.vault->isOpen()) {
        const QString tenant = c.vault->currentTenantId();
        for (const ServiceJobCard &j : c.vault->loadServiceJobCards(tenant)) {
            if (jobs.size() >= kBoardRows) break;
            if (j.status == QLatin1String("collected")) continue;
            jobs.append(QJsonObject{{QStringLiteral("job_number"), j.job_number},
                                    {QStringLiteral("customer"), j.customer_name},
                                    {QStringLiteral("asset"), j.asset_description},
                                    {QStringLiteral("serial_or_plate"), j.serial_or_plate},
                                    {QStringLiteral("technician"), j.technician_name},
                                    {QStringLiteral("status"), j.status}});
        }
        for (const CarWashBayTicket &t : c.vault->loadCarWashBayTickets(tenant)) {
            if (wash.size() >= kBoardRows) break;
            wash.append(QJsonObject{{QStringLiteral("ticket_number"), t.ticket_number},
                                    {QStringLiteral("bay"), t.bay_label},
                                    {QStringLiteral("plate"), t.vehicle_plate_number},
                                    {QStringLiteral("package"), t.package_title},
                                    {QStringLiteral("washer"), t.washer_staff_name},
                                    {QStringLiteral("status"), t.status}});
        }
    }
    return LanReply::ok(QJsonObject{{QStringLiteral("ok"), true},
                                    {QStringLiteral("job_cards"), jobs},
                                    {QStringLiteral("car_wash"), wash}});
}

LanReply clusterRegister(const LanRouteCall &c)
{
    if (!isLanHostServerEnabled(c.vault))
        return LanReply::failure(
            403, "Forbidden",
            QStringLiteral("Host Server Mode is currently disabled on this computer. Enable it "
                           "in Devices -> Multi-Terminal Server."));
    const QJsonObject b = c.body();
    LanInputCheck check;
    check.text(text(b, "terminal_id"), kIdChars, QStringLiteral("The terminal id"))
        .text(text(b, "terminal_name"), kNameChars, QStringLiteral("The terminal name"))
        .text(text(b, "service_point"), kLabelChars, QStringLiteral("The service point"))
        .text(text(b, "operator_name"), kNameChars, QStringLiteral("The operator name"))
        .text(text(b, "role_slug"), kLabelChars, QStringLiteral("The role"));
    if (!check.ok()) return check.reply();
    const LanTerminalRecord t = registerLanTerminal(
        c.vault, text(b, "terminal_id"), text(b, "terminal_name", QStringLiteral("Service Point")),
        text(b, "service_point", QStringLiteral("Counter")), text(b, "operator_name"),
        text(b, "role_slug", QStringLiteral("cashier")), c.request.peer);
    LanReply reply =
        LanReply::ok(QJsonObject{{QStringLiteral("ok"), true},
                                 {QStringLiteral("terminal_id"), t.terminal_id},
                                 {QStringLiteral("status"), t.status},
                                 {QStringLiteral("approved"), t.status == QLatin1String("approved")},
                                 {QStringLiteral("cluster_seq"), edgeClusterSeq(c.vault)},
                                 {QStringLiteral("company_name"), profileOf(c.vault).name}});
    reply.clusterChanged = true;
    return reply;
}

LanReply clusterPull(const LanRouteCall &c)
{
    bool ok = false;
    qint64 since = c.request.queryValue(QStringLiteral("since_seq")).trimmed().toLongLong(&ok);
    if (!ok) since = 0;
    QJsonObject reply = clusterEventsSince(c.vault, since);
    reply.insert(QStringLiteral("snapshot"), snapshotOf(c));
    return LanReply::ok(reply);
}

LanReply clusterCommit(const LanRouteCall &c)
{
    if (!isLanHostServerEnabled(c.vault))
        return LanReply::failure(403, "Forbidden",
                                 QStringLiteral("Host Server Mode is disabled on this computer."));
    const QJsonObject b = c.body();
    const QString entity = text(b, "entity_type");
    LanInputCheck check;
    checkClusterCommit(text(b, "terminal_id"), text(b, "op_id"), entity,
                       b.value(QStringLiteral("payload")).toObject(), check);
    if (!check.ok()) return check.reply();
    const QJsonObject result =
        commitClusterOperation(c.vault, text(b, "terminal_id"), text(b, "op_id"), entity,
                               b.value(QStringLiteral("payload")).toObject(), c.request.peer);
    if (result.value(QStringLiteral("ok")).toBool(false) != true)
        return LanReply::failure(403, "Forbidden", result);
    LanReply reply = LanReply::ok(result);
    reply.clusterChanged = true;
    reply.queueChanged =
        entity == QLatin1String("queue_ticket") || entity.startsWith(QLatin1String("queue_"));
    return reply;
}

// Tried in this order; the ping routes are answered before the key is needed.
const LanRoute kRoutes[] = {
    {"GET", "/companion", kOwnerKey | kCaptureKey, companionPage},
    {"GET", "/display/queue", kOwnerKey | kDisplayKey, queuePage},
    {"GET", "/queue", kOwnerKey | kDisplayKey, queuePage},
    {"GET", "/display/kiosk", kOwnerKey | kDisplayKey, kioskPage},
    {"GET", "/kiosk", kOwnerKey | kDisplayKey, kioskPage},
    {"GET", "/display/board", kOwnerKey | kDisplayKey, boardPage},
    {"GET", "/board", kOwnerKey | kDisplayKey, boardPage},
    {"GET", "/api/lan/monitor", kOwnerKey, snapshot},
    {"GET", "/api/lan/snapshot", kOwnerKey, snapshot},
    {"POST", "/api/lan/sync", kOwnerKey, sync},
    {"POST", "/api/lan/capture", kOwnerKey | kCaptureKey, capture},
    {"GET", "/api/lan/captures", kOwnerKey, captures},
    {"GET", "/api/lan/iot/devices", kOwnerKey, iotDevices},
    {"POST", "/api/lan/iot/reading", kOwnerKey | kDeviceKey, iotReading},
    {"POST", "/api/lan/iot/anpr", kOwnerKey | kDeviceKey, anpr},
    {"GET", "/api/lan/queue", kOwnerKey | kDisplayKey, queue},
    {"POST", "/api/lan/queue/ticket", kOwnerKey | kDisplayKey, queueTicket},
    {"POST", "/api/lan/queue/call", kOwnerKey, queueCall},
    {"GET", "/api/lan/board", kOwnerKey | kDisplayKey, board},
    {"POST", "/api/lan/cluster/register", kOwnerKey, clusterRegister},
    {"GET", "/api/lan/cluster/pull", kOwnerKey, clusterPull},
    {"POST", "/api/lan/cluster/commit", kOwnerKey, clusterCommit},
};

} // namespace

QJsonObject LanRouteCall::body() const
{
    return QJsonDocument::fromJson(request.body).object();
}

const LanRoute *findLanRoute(const QString &method, const QString &path)
{
    for (const LanRoute &r : kRoutes)
        if (method == QLatin1String(r.method) && path == QLatin1String(r.path)) return &r;
    return nullptr;
}

bool lanRouteAllows(const LanRoute &route, LanKeyScope scope)
{
    unsigned bit = 0;
    switch (scope) {
    case LanKeyScope::Owner:
        bit = kOwnerKey;
        break;
    case LanKeyScope::Display:
        bit = kDisplayKey;
        break;
    case LanKeyScope::Capture:
        bit = kCaptureKey;
        break;
    case LanKeyScope::Device:
        bit = kDeviceKey;
        break;
    case LanKeyScope::None:
        return false;
    }
    return (route.scopes & bit) != 0;
}

bool isLanPingPath(const QString &path)
{
    return path == QLatin1String("/api/lan/ping") || path == QLatin1String("/ping");
}

bool isLanPhoneSyncPath(const QString &path)
{
    return path == QLatin1String("/api/lan/monitor") || path == QLatin1String("/api/lan/snapshot") ||
           path == QLatin1String("/api/lan/sync");
}

LanReply lanPingReplyOf(bool authenticated, bool enabled, int port)
{
    // One of a few fixed answers: written out once per port and state, not
    // for every ping.
    struct Kept {
        int port = -1;
        LanReply reply;
    };
    thread_local Kept kept[4];
    Kept &slot = kept[(authenticated ? 2 : 0) + (enabled ? 1 : 0)];
    if (slot.port == port) return slot.reply;
    const QJsonObject o{{QStringLiteral("ok"), true},
                        {QStringLiteral("mode"), QStringLiteral("lan")},
                        {QStringLiteral("service"), QStringLiteral("solvanta-desk-desktop")},
                        {QStringLiteral("version"), QStringLiteral("1.7.9")},
                        {QStringLiteral("port"), port},
                        {QStringLiteral("authenticated"), authenticated},
                        {QStringLiteral("host_server_enabled"), enabled}};
    LanReply reply = LanReply::ok(o);
    reply.jsonText = QJsonDocument(o).toJson(QJsonDocument::Compact);
    slot = Kept{port, reply};
    return reply;
}

LanReply lanPingReply(const LanRouteCall &c)
{
    const bool authenticated = c.scope != LanKeyScope::None;
    const bool enabled = c.server.hostServerEnabled();
    const int port = int(c.server.port());
    if (c.scope != LanKeyScope::Owner || !c.vault) return lanPingReplyOf(authenticated, enabled, port);
    // The business's identity and sequence go to the owner's key only.
    QJsonObject o = lanPingReplyOf(authenticated, enabled, port).json;
    o.insert(QStringLiteral("company_name"), c.vault->loadTenantProfile().name);
    o.insert(QStringLiteral("tenant_id"), c.vault->currentTenantId());
    o.insert(QStringLiteral("cluster_seq"), edgeClusterSeq(c.vault));
    return LanReply::ok(o);
}

LanReply lanRefusal(const QString &path)
{
    static const QString invalidKey =
        QStringLiteral("Invalid or expired pairing key. Re-scan the QR code in Solvanta Desk Desktop.");
    if (path == QLatin1String("/companion") || path.startsWith(QLatin1String("/display/")))
        return LanReply::page(lanPairingRequiredPage(), 401, "Unauthorized");
    return LanReply::failure(401, "Unauthorized", invalidKey);
}

QString lanPairingRequiredPage()
{
    return QStringLiteral(
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Pairing Key Required</title></head>"
        "<body style=\"font-family:sans-serif;background:#0B1220;color:#fff;padding:40px;text-align:center\">"
        "<h2>Pairing Key Required</h2><p>Please re-scan the QR code in Solvanta Desk Desktop &rarr; Devices, "
        "IoT "
        "&amp; Displays.</p></body></html>");
}

} // namespace solvanta
