#include "data/staff/StaffDirectory.h"

#include "records/access/RoleTemplates.h"

#include "data/staff/StaffPinHash.h"

#include <QJsonObject>
#include <QMutexLocker>

#include <sqlite3.h>

namespace solvanta {

StaffDirectory::StaffDirectory(const DataContext &ctx) : m_core(ctx.core) {}

namespace {

QString staffContext(const QString &id)
{
    return QStringLiteral("staff:") + id;
}

// The PIN hash has a context of its own, so no other sealed field of the row can stand in for it.
QString pinContext(const QString &id)
{
    return QStringLiteral("staff-pin:") + id;
}

constexpr char kStaffColumns[] =
    "SELECT id, tenant_id, name, employee_id, position, department, phone_enc, salary_enc, salary_currency, "
    "status, role_id, role_name, email_enc, national_id_enc, blood_group, emergency_contact_enc, "
    "branch_location, join_date, card_expiry_date, photo_b64, card_serial, card_version, card_revoked, "
    "login_pin_hash, COALESCE(commission_rate, 0) FROM staff_members ";

} // namespace

QString StaffDirectory::hashStaffPin(const QString &pin)
{
    return makeStaffPinHash(pin);
}

bool StaffDirectory::verifyStaffPin(const QString &pin, const QString &storedHash)
{
    return checkStaffPin(pin, storedHash);
}

bool StaffDirectory::replaceStaffPinHash(WriteScope &scope, const QString &tenantId, const QString &memberId,
                                         const QString &hash)
{
    if (hash.trimmed().isEmpty()) return false;
    bool sealed = false;
    const QString stored = m_core.encryptField(hash, pinContext(memberId), &sealed);
    if (!sealed) return false;
    SqlStatement stmt(scope.connection(),
                      "UPDATE staff_members SET login_pin_hash = ? WHERE tenant_id = ? AND id = ?;");
    stmt.bind(1, stored).bind(2, tenantId).bind(3, memberId);
    return stmt.exec() && sqlite3_changes(scope.connection()) == 1;
}

std::vector<StaffMember> StaffDirectory::listStaffMembers(const QString &tenantId)
{
    std::vector<StaffMember> members;
    QMutexLocker lock(&m_core.mutex());
    if (!m_core.connection()) return members;
    SqlStatement stmt(m_core.connection(), QLatin1String(kStaffColumns) +
                                               QStringLiteral("WHERE tenant_id = ? ORDER BY name ASC;"));
    stmt.bind(1, tenantId);
    while (stmt.next()) {
        StaffMember m;
        m.id = stmt.text(0);
        m.tenant_id = stmt.text(1);
        m.name = stmt.text(2);
        m.employee_id = stmt.text(3);
        m.position = stmt.text(4);
        m.department = stmt.text(5);
        const QString context = staffContext(m.id);
        m.phone = m_core.decryptField(stmt.text(6), context);
        bool salaryOk = false;
        const double salary = m_core.decryptField(stmt.text(7), context).toDouble(&salaryOk);
        m.salary = salaryOk ? salary : 0.0;
        m.salary_currency = stmt.text(8);
        m.status = stmt.text(9);
        m.role_id = stmt.text(10);
        m.role_name = stmt.text(11);
        m.email = m_core.decryptField(stmt.text(12), context);
        m.national_id = m_core.decryptField(stmt.text(13), context);
        m.blood_group = stmt.text(14);
        m.emergency_contact = m_core.decryptField(stmt.text(15), context);
        m.branch_location = stmt.text(16);
        m.join_date = stmt.text(17);
        m.card_expiry_date = stmt.text(18);
        m.photo_b64 = stmt.text(19);
        m.card_serial = stmt.text(20);
        const int version = stmt.integer(21);
        m.card_version = version > 0 ? version : 1;
        m.card_revoked = stmt.integer(22) != 0;
        // A hash that does not unseal reads as none: that member cannot sign in.
        m.login_pin_hash = m_core.decryptField(stmt.text(23), pinContext(m.id));
        const double commission = stmt.real(24);
        m.commission_rate = commission > 0 ? commission : 0.0;
        if (m.role_name.isEmpty() && !m.position.isEmpty()) m.role_name = m.position;
        members.push_back(std::move(m));
    }
    return members;
}

bool StaffDirectory::saveStaffMember(const StaffMember &member, bool enqueue)
{
    StaffMember m = member;
    if (m.id.isEmpty()) m.id = VaultCore::newUuid();
    if (m.tenant_id.isEmpty()) m.tenant_id = m_core.currentTenantId();
    m.ensureCredentialDefaults(m_core.today());
    if (m.position.trimmed().isEmpty() && !m.role_name.trimmed().isEmpty())
        m.position = m.role_name.trimmed();
    if (!m.login_password.trimmed().isEmpty() && m.login_pin_hash.trimmed().isEmpty())
        m.login_pin_hash = hashStaffPin(m.login_password);
    const int cardVersion = m.card_version > 0 ? m.card_version : 1;
    const double commission = m.commission_rate > 0 ? m.commission_rate : 0.0;

    {
        WriteScope scope(m_core);
        if (!scope.began()) return false;
        const QString context = staffContext(m.id);
        bool sealed = true;
        auto seal = [&](const QString &text) {
            bool ok = false;
            const QString out = m_core.encryptField(text, context, &ok);
            sealed = sealed && ok;
            return out;
        };
        const QString phoneEnc = seal(m.phone);
        const QString salaryEnc = seal(QString::number(m.salary, 'f', 2));
        const QString emailEnc = seal(m.email);
        const QString nationalIdEnc = seal(m.national_id);
        const QString emergencyEnc = seal(m.emergency_contact);
        bool pinSealed = true;
        const QString pinHashEnc = m.login_pin_hash.isEmpty()
                                       ? QString()
                                       : m_core.encryptField(m.login_pin_hash, pinContext(m.id), &pinSealed);
        if (!sealed || !pinSealed) return false;

        SqlStatement stmt(
            scope.connection(),
            "INSERT INTO staff_members(id, tenant_id, name, employee_id, position, department, phone_enc, "
            "salary_enc, salary_currency, status, role_id, role_name, email_enc, national_id_enc, "
            "blood_group, "
            "emergency_contact_enc, branch_location, join_date, card_expiry_date, photo_b64, card_serial, "
            "card_version, card_revoked, login_pin_hash, commission_rate) "
            "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, "
            "?20, "
            "?21, ?22, ?23, ?24, ?25) "
            "ON CONFLICT(id) DO UPDATE SET name = excluded.name, employee_id = excluded.employee_id, "
            "position = excluded.position, department = excluded.department, phone_enc = excluded.phone_enc, "
            "salary_enc = excluded.salary_enc, salary_currency = excluded.salary_currency, "
            "status = excluded.status, "
            "role_id = CASE WHEN excluded.role_id <> '' THEN excluded.role_id ELSE role_id END, "
            "role_name = CASE WHEN excluded.role_name <> '' THEN excluded.role_name ELSE role_name END, "
            "email_enc = CASE WHEN excluded.email_enc <> '' THEN excluded.email_enc ELSE email_enc END, "
            "national_id_enc = CASE WHEN excluded.national_id_enc <> '' THEN excluded.national_id_enc "
            "ELSE national_id_enc END, "
            "blood_group = CASE WHEN excluded.blood_group <> '' THEN excluded.blood_group ELSE blood_group "
            "END, "
            "emergency_contact_enc = CASE WHEN excluded.emergency_contact_enc <> '' "
            "THEN excluded.emergency_contact_enc ELSE emergency_contact_enc END, "
            "branch_location = CASE WHEN excluded.branch_location <> '' THEN excluded.branch_location "
            "ELSE branch_location END, "
            "join_date = CASE WHEN excluded.join_date <> '' THEN excluded.join_date ELSE join_date END, "
            "card_expiry_date = CASE WHEN excluded.card_expiry_date <> '' THEN excluded.card_expiry_date "
            "ELSE card_expiry_date END, "
            "photo_b64 = CASE WHEN excluded.photo_b64 <> '' THEN excluded.photo_b64 ELSE photo_b64 END, "
            "card_serial = excluded.card_serial, card_version = excluded.card_version, "
            "card_revoked = excluded.card_revoked, "
            "login_pin_hash = CASE WHEN excluded.login_pin_hash <> '' THEN excluded.login_pin_hash "
            "ELSE login_pin_hash END, "
            "commission_rate = excluded.commission_rate;");
        stmt.bind(1, m.id).bind(2, m.tenant_id).bind(3, m.name).bind(4, m.employee_id).bind(5, m.position);
        stmt.bind(6, m.department).bind(7, phoneEnc).bind(8, salaryEnc).bind(9, m.salary_currency);
        stmt.bind(10, m.status).bind(11, m.role_id).bind(12, m.role_name).bind(13, emailEnc);
        stmt.bind(14, nationalIdEnc)
            .bind(15, m.blood_group)
            .bind(16, emergencyEnc)
            .bind(17, m.branch_location);
        stmt.bind(18, m.join_date).bind(19, m.card_expiry_date).bind(20, m.photo_b64).bind(21, m.card_serial);
        stmt.bind(22, cardVersion).bind(23, m.card_revoked).bind(24, pinHashEnc).bind(25, commission);
        if (!stmt.exec()) return false;

        if (enqueue) {
            // The typed PIN never leaves this machine; the receiving side keeps its own PIN.
            QJsonObject payload;
            payload.insert(QStringLiteral("name"), m.name);
            payload.insert(QStringLiteral("employee_id"), m.employee_id);
            payload.insert(QStringLiteral("position"), m.position);
            payload.insert(QStringLiteral("role_id"), m.role_id);
            payload.insert(QStringLiteral("role_name"), m.role_name);
            payload.insert(QStringLiteral("department"), m.department);
            payload.insert(QStringLiteral("phone"), m.phone);
            payload.insert(QStringLiteral("email"), m.email);
            payload.insert(QStringLiteral("blood_group"), m.blood_group);
            payload.insert(QStringLiteral("branch_location"), m.branch_location);
            payload.insert(QStringLiteral("join_date"), m.join_date);
            payload.insert(QStringLiteral("card_expiry_date"), m.card_expiry_date);
            payload.insert(QStringLiteral("card_serial"), m.card_serial);
            payload.insert(QStringLiteral("card_version"), cardVersion);
            payload.insert(QStringLiteral("card_revoked"), m.card_revoked);
            payload.insert(QStringLiteral("basic_salary"), m.salary);
            payload.insert(QStringLiteral("salary_currency"), m.salary_currency);
            payload.insert(QStringLiteral("status"), m.status);
            if (!scope.enqueueOutbox(m.tenant_id, QStringLiteral("staff_member"), m.id, m.id,
                                     QStringLiteral("upsert"), payload))
                return false;
        }
        scope.dataChanged();
        scope.permissionsChanged();
        scope.committed(QStringLiteral("Team member saved"));
        return scope.commit();
    }
}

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
    if (!operatorId.isEmpty()) {
        const QString tenantId = m_core.currentTenantId();
        QMutexLocker lock(&m_core.mutex());
        if (m_core.connection()) {
            SqlStatement stmt(m_core.connection(),
                              "SELECT name FROM staff_members WHERE tenant_id = ? AND id = ? LIMIT 1;");
            stmt.bind(1, tenantId).bind(2, operatorId);
            if (stmt.next()) return stmt.text(0);
        }
    }
    const QString name = m_core.loadUserProfile().name.trimmed();
    return name.isEmpty() ? QStringLiteral("Business User") : name;
}

} // namespace solvanta
