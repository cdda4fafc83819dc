/*
 * Keeps the team member records, hashes and checks their sign-in PINs, and tells who is signed in
 * or working the till. A save or removal runs in one write scope and announces both changed data
 * and changed permissions, because a member's record also bears on what an operator may do. Any
 * return before the commit gives up the whole write.
 */
#include "data/staff/StaffDirectory.h"

#include "records/access/RoleTemplates.h"

#include "data/staff/StaffPinHash.h"
#include "data/tables/DataTables.h"
#include "records/ValueBounds.h"
#include "vault/BusinessScope.h"

#include <QJsonObject>

namespace solvanta {

StaffDirectory::StaffDirectory(const DataContext &ctx) : m_core(ctx.core), m_staff(ctx.tables.staff) {}

QString StaffDirectory::hashStaffPin(const QString &pin)
{
    return makeStaffPinHash(pin);
}

bool StaffDirectory::verifyStaffPin(const QString &pin, const QString &storedHash)
{
    return checkStaffPin(pin, storedHash);
}

std::vector<StaffMember> StaffDirectory::listStaffMembers(const QString &tenantId)
{
    return m_staff.list(tenantId);
}

bool StaffDirectory::saveStaffMember(const StaffMember &member, bool enqueue, QString *error)
{
    const auto fail = [error](const QString &message) {
        if (error) *error = message;
        return false;
    };
    // Refused before the vault is touched, as is a short PIN further down, so neither needs a
    // scope.
    if (const QString refusal =
            valueRefusal(QStringLiteral("Commission rate"), member.commission_rate, ValueRange::Percent);
        !refusal.isEmpty())
        return fail(refusal + QStringLiteral(" Nothing was saved."));
    StaffMember m = member;
    if (m.id.isEmpty()) m.id = VaultCore::newUuid();
    if (m.tenant_id.isEmpty()) m.tenant_id = m_core.currentTenantId();
    // Runs ahead of the PIN check and the hashing, so both work on the record with its defaults
    // filled in.
    m.ensureCredentialDefaults(m_core.today());
    if (m.position.trimmed().isEmpty() && !m.role_name.trimmed().isEmpty())
        m.position = m.role_name.trimmed();
    // A sign-in PIN is four characters at least, as the editor's hint says.
    const QString pin = m.login_password.trimmed();
    if (!pin.isEmpty() && pin.size() < kMinimumStaffPinLength)
        return fail(QStringLiteral("A sign-in PIN has %1 characters at least.").arg(kMinimumStaffPinLength));
    // Only a missing hash is worked out here; a hash the caller passes in is stored as given.
    if (!m.login_password.trimmed().isEmpty() && m.login_pin_hash.trimmed().isEmpty())
        m.login_pin_hash = hashStaffPin(m.login_password);

    const QString failure = QStringLiteral("The team member could not be saved.");
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the team member was not saved.")))
        return false;
    // Compared after a blank tenant was filled with the current one, so a new member without a
    // tenant is checked against the business it will be stored under.
    if (const QString refusal = businessscope::businessRefusal(m_core, m.tenant_id); !refusal.isEmpty())
        return fail(refusal);
    if (!m_staff.upsert(scope, m, enqueue)) return fail(failure);
    scope.dataChanged();
    scope.permissionsChanged();
    scope.committed(QStringLiteral("Team member saved"));
    return scope.commit(error, failure);
}

bool StaffDirectory::deleteStaffMember(const QString &tenantId, const QString &id)
{
    WriteScope scope(m_core);
    if (!scope.began()) return false;
    QString name;
    // The name is read before the row goes, because the audit entry needs it. An id with no row
    // gets neither an outbox nor an audit entry.
    const bool existed = m_staff.nameOf(tenantId, id, &name);
    if (!m_staff.remove(scope, tenantId, id)) return false;
    // The removal travels to the other devices and stays on the audit log,
    // or the member is not removed at all.
    if (existed) {
        if (!scope.enqueueOutbox(tenantId, QStringLiteral("staff_member"), id, id, QStringLiteral("delete"),
                                 QJsonObject{{QStringLiteral("id"), id}}))
            return false;
        if (!scope.appendAudit(tenantId, QStringLiteral("staff_member_deleted"), QStringLiteral("warning"),
                               QStringLiteral("Removed team member %1 from the directory").arg(name)))
            return false;
    }
    scope.dataChanged();
    scope.permissionsChanged();
    return scope.commit();
}

// Judges the signed-in profile, not the active staff operator. A staff sign-in is refused by its
// id prefix whatever its role says: "staff:7" with the role "owner" gives false.
bool StaffDirectory::isOwnerOrAdminUser()
{
    const UserProfile profile = m_core.loadUserProfile();
    if (profile.id.startsWith(QLatin1String("staff:"))) return false;
    const QString role = profile.role.isEmpty() ? QStringLiteral("owner") : profile.role;
    return isFullAccessRoleSlug(roleSlug(role));
}

QString StaffDirectory::currentOperatorName()
{
    const QString operatorId = m_core.activeOperatorStaffId();
    QString name;
    // An operator id that no longer finds a member falls through to the profile's name, and a
    // blank profile name to the fixed text.
    if (!operatorId.isEmpty() && m_staff.nameOf(m_core.currentTenantId(), operatorId, &name)) return name;
    name = m_core.loadUserProfile().name.trimmed();
    return name.isEmpty() ? QStringLiteral("Business User") : name;
}

} // namespace solvanta
