// The changes phones, other desks and the cloud relay send with the owner's
// key: staff checking in (with the register's opening float) or out,
// attendance corrections and stock adjustments. Each element is one write
// scope: a check-in and its opening float land together or not at all, and
// every applied change leaves an audit line naming the peer that sent it.
#include "services/lan/LanSyncServer.h"

#include "data/VaultDatabase.h"
#include "records/StaffActivity.h"
#include "services/lan/LanInputCheck.h"
#include "services/lan/LanOperationIds.h"
#include "vault/SqlHelpers.h"
#include "vault/WriteScope.h"

#include <QDateTime>
#include <QJsonValue>

namespace solvanta {

namespace {

QString textOr(const QJsonObject &o, const char *key, const QString &fallback)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : fallback;
}

// A time as the vault keeps it (UTC, ISO 8601 with milliseconds). A time
// without a zone is the shop's local time; text that is not a time is refused.
bool vaultTime(const QString &text, QString *out)
{
    const QString t = text.trimmed();
    QDateTime when = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!when.isValid()) when = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!when.isValid()) return false;
    *out = when.toUTC().toString(Qt::ISODateWithMs);
    return true;
}

// The row of this id in any business; false when there is none. saveAttendance
// matches rows by id alone, so an id of another business must never reach it.
bool attendanceTenant(VaultDatabase *vault, const QString &id, QString *tenant)
{
    QMutexLocker lock(&vault->mutex());
    SqlStatement q(vault->connection(), "SELECT tenant_id FROM attendances WHERE id = ? LIMIT 1;");
    q.bind(1, id);
    if (!q.next()) return false;
    *tenant = q.text(0);
    return true;
}

QString actor(const QString &peer)
{
    return peer.isEmpty() ? QStringLiteral("LAN") : QStringLiteral("LAN ") + peer;
}

bool applyAttendance(VaultDatabase *vault, const QString &tenant, const QString &operation,
                     const QJsonObject &payload, const QString &peer)
{
    QString id = textOr(payload, "id", QString());
    if (operation == QLatin1String("check_out") && id.isEmpty()) return false;
    if (id.isEmpty()) id = VaultCore::newUuid();
    QString owner;
    const bool exists = attendanceTenant(vault, id, &owner);
    if (exists && owner != tenant) return false;

    AttendanceRecord record;
    if (operation == QLatin1String("check_out")) {
        if (!exists) return false;
        bool found = false;
        for (const AttendanceRecord &r : vault->listAttendances(tenant))
            if (r.id == id) {
                record = r;
                found = true;
                break;
            }
        if (!found) return false;
        const QString given = textOr(payload, "check_out", QString());
        if (given.isEmpty())
            record.check_out = vault->nowIso();
        else if (!vaultTime(given, &record.check_out))
            return false;
    } else {
        record.id = id;
        record.tenant_id = tenant;
        record.staff_member_id = textOr(payload, "staff_member_id", QString());
        record.staff_name = textOr(payload, "staff_name", QStringLiteral("Staff Member"));
        const QString checkIn = textOr(payload, "check_in", QString());
        if (checkIn.isEmpty())
            record.check_in = vault->nowIso();
        else if (!vaultTime(checkIn, &record.check_in))
            return false;
        if (operation == QLatin1String("check_in")) {
            record.check_out.clear();
            record.status = QStringLiteral("present");
            record.approval_status = QStringLiteral("approved");
        } else {
            const QString checkOut = textOr(payload, "check_out", QString());
            if (!checkOut.isEmpty() && !vaultTime(checkOut, &record.check_out)) return false;
            record.status = textOr(payload, "status", QStringLiteral("present"));
            record.approval_status = textOr(payload, "approval_status", QStringLiteral("approved"));
        }
    }

    WriteScope scope(*vault);
    if (!scope.began()) return false;
    if (operation == QLatin1String("check_in")) {
        const double openingFloat = payload.value(QStringLiteral("opening_float")).toDouble(0);
        if (openingFloat > 0 && !vault->setOpeningFloat(openingFloat)) return false;
    }
    if (!vault->saveAttendance(record, true)) return false;
    if (!scope.appendAudit(
            tenant, QStringLiteral("lan_attendance"), QStringLiteral("info"),
            QStringLiteral("Attendance %1 of %2 received over the LAN").arg(operation, record.staff_name),
            actor(peer)))
        return false;
    return scope.commit();
}

// The operation id a stock change is known by: the element's own, else the
// payload's; empty when the sender gave none.
QString operationIdOf(const QJsonObject &mutation)
{
    const QString own = textOr(mutation, "op_id", QString()).trimmed();
    if (!own.isEmpty()) return own;
    return textOr(mutation.value(QStringLiteral("payload")).toObject(), "op_id", QString()).trimmed();
}

enum class Applied { No, Yes, Duplicate };

Applied applyStockAdjustment(VaultDatabase *vault, const QString &tenant, const QJsonObject &payload,
                             const QString &opId, const QString &peer)
{
    const QString itemId = textOr(payload, "item_id", QString());
    const double delta = payload.value(QStringLiteral("delta")).toDouble(0);
    if (itemId.isEmpty()) return Applied::No;
    WriteScope scope(*vault);
    if (!scope.began()) return Applied::No;
    // A change sent again (its reply was lost) is known by its operation id
    // and applied once; the id is filed with the change, in the same scope.
    if (!opId.isEmpty()) {
        if (lanOperationSeen(scope, LanOperationSource::Phone, tenant, opId)) {
            scope.commit(); // keeps only a list an earlier build left, moved into the table
            return Applied::Duplicate;
        }
        if (scope.failed() || !noteLanOperation(scope, LanOperationSource::Phone, tenant, opId, 0)) return Applied::No;
    }
    if (!vault->adjustItemStock(tenant, itemId, delta)) return Applied::No;
    if (!scope.appendAudit(tenant, QStringLiteral("lan_stock_adjustment"), QStringLiteral("info"),
                           QStringLiteral("Stock of %1 moved by %2 over the LAN").arg(itemId).arg(delta),
                           actor(peer)))
        return Applied::No;
    return scope.commit() ? Applied::Yes : Applied::No;
}

} // namespace

void LanSyncServer::checkMutation(const QJsonObject &m, LanInputCheck &check)
{
    const QJsonObject payload = m.value(QStringLiteral("payload")).toObject();
    const auto text = [&](const QJsonObject &o, const char *key, int maxChars, const char *label) {
        check.text(textOr(o, key, QString()), maxChars, QLatin1String(label));
    };
    text(m, "entity_type", kLabelChars, "The entity type");
    text(m, "operation", kLabelChars, "The operation");
    text(m, "op_id", kIdChars, "The operation id");
    const QString entity = textOr(m, "entity_type", QString());
    if (entity == QLatin1String("attendance")) {
        text(payload, "id", kIdChars, "The attendance id");
        text(payload, "staff_member_id", kIdChars, "The staff member id");
        text(payload, "staff_name", kNameChars, "The staff name");
        text(payload, "check_in", kLabelChars, "The check-in time");
        text(payload, "check_out", kLabelChars, "The check-out time");
        text(payload, "status", kLabelChars, "The attendance status");
        text(payload, "approval_status", kLabelChars, "The approval status");
        check.number(payload.value(QStringLiteral("opening_float")), ValueRange::Signed,
                     QStringLiteral("The opening float"));
    } else if (entity == QLatin1String("inventory_adjustment")) {
        text(payload, "item_id", kIdChars, "The product id");
        text(payload, "op_id", kIdChars, "The operation id");
        check.number(payload.value(QStringLiteral("delta")), ValueRange::Signed, QStringLiteral("The stock change"));
    }
}

void LanSyncServer::checkMutations(const QJsonArray &mutations, LanInputCheck &check)
{
    check.count(mutations.size(), kMaxMutations, QStringLiteral("The list of changes"));
    for (qsizetype i = 0; check.ok() && i < mutations.size(); ++i)
        checkMutation(mutations.at(i).toObject(), check);
}

int LanSyncServer::applyMutations(VaultDatabase *vault, const QJsonArray &mutations, const QString &peer,
                                  LanMutationOutcome *outcome)
{
    LanMutationOutcome result;
    if (!vault || !vault->isOpen()) {
        if (outcome) *outcome = result;
        return 0;
    }
    const QString tenant = vault->currentTenantId();
    for (const QJsonValue &value : mutations) {
        const QJsonObject m = value.toObject();
        // A change whose texts or numbers cannot be kept is refused whole and
        // named; the others still apply.
        LanInputCheck check;
        checkMutation(m, check);
        if (!check.ok()) {
            result.refused << check.error();
            continue;
        }
        const QString entity = textOr(m, "entity_type", QString());
        const QString operation = textOr(m, "operation", QStringLiteral("upsert"));
        const QJsonObject payload = m.value(QStringLiteral("payload")).toObject();
        if (entity == QLatin1String("attendance")) {
            if (applyAttendance(vault, tenant, operation, payload, peer)) ++result.applied;
        } else if (entity == QLatin1String("inventory_adjustment")) {
            switch (applyStockAdjustment(vault, tenant, payload, operationIdOf(m), peer)) {
            case Applied::Yes:
                ++result.applied;
                break;
            case Applied::Duplicate:
                ++result.duplicates;
                break;
            case Applied::No:
                break;
            }
        }
    }
    if (outcome) *outcome = result;
    return result.applied;
}

} // namespace solvanta
