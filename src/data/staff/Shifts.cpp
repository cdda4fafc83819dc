// The till's shift operations, built on the attendance register: an open
// shift is an attendance whose check_out is still empty.
#include "data/staff/Attendance.h"

#include "data/tables/DataTables.h"

namespace solvanta {

namespace {

bool isShiftOpen(const AttendanceRecord &r)
{
    return r.check_out.trimmed().isEmpty();
}

QString checkInDateKey(const QString &tenantId)
{
    return QStringLiteral("last_shift_checkin_date_") + tenantId;
}

} // namespace

bool Attendance::checkedInToday(const AttendanceRecord &r) const
{
    const QDateTime at = QDateTime::fromString(r.check_in, Qt::ISODateWithMs);
    return at.isValid() && at.toLocalTime().date() == m_core.today();
}

bool Attendance::findActiveShift(AttendanceRecord *shift)
{
    const QString activeId = m_core.readSecureValue(QLatin1String(kActiveShiftAttendanceKey));
    // Only open shifts can answer, and there are few of them however many
    // shifts the register holds.
    const std::vector<AttendanceRecord> all = m_attendances.listOpen(m_core.currentTenantId());
    if (!activeId.isEmpty()) {
        for (const AttendanceRecord &r : all) {
            if (r.id == activeId && isShiftOpen(r)) {
                if (shift) *shift = r;
                return true;
            }
        }
    }
    const QString user = m_core.loadUserProfile().name.trimmed();
    for (const AttendanceRecord &r : all) {
        if (!isShiftOpen(r) || !checkedInToday(r)) continue;
        if (user.isEmpty() || r.staff_name.compare(user, Qt::CaseInsensitive) == 0) {
            if (shift) *shift = r;
            return true;
        }
    }
    return false;
}

bool Attendance::hasShiftCheckInToday()
{
    if (findActiveShift()) return true;
    const QString tenant = m_core.currentTenantId();
    if (m_core.readSecureValue(checkInDateKey(tenant)) == m_core.todayIso()) return true;
    const QString user = m_core.loadUserProfile().name.trimmed();
    if (user.isEmpty()) return false;
    // Newest check-in first: read page by page while the page still reaches today.
    constexpr int kPage = 200;
    for (int offset = 0;; offset += kPage) {
        const std::vector<AttendanceRecord> page = m_attendances.listPage(tenant, kPage, offset);
        for (const AttendanceRecord &r : page)
            if (checkedInToday(r) && r.staff_name.compare(user, Qt::CaseInsensitive) == 0) return true;
        const QDateTime last = page.empty() ? QDateTime() : QDateTime::fromString(page.back().check_in, Qt::ISODateWithMs);
        const bool lastIsOlder = last.isValid() && last.toLocalTime().date() < m_core.today();
        if (int(page.size()) < kPage || lastIsOlder) return false;
    }
}

AttendanceRecord Attendance::clockInShift(const QString &staffMemberId, const QString &staffName,
                                          double openingFloat)
{
    const QString tenant = m_core.currentTenantId();
    QString id = staffMemberId.trimmed();
    QString name = staffName.trimmed();
    const UserProfile user = m_core.loadUserProfile();
    if (name.isEmpty()) name = user.name.trimmed();
    if (name.isEmpty()) name = QStringLiteral("Store Operator");
    if (id.isEmpty()) {
        for (const StaffMember &m : m_staffPort.listStaffMembers(tenant)) {
            if (m.name.compare(name, Qt::CaseInsensitive) == 0) {
                id = m.id;
                break;
            }
        }
    }
    if (id.isEmpty()) id = user.id;
    if (id.isEmpty()) id = VaultCore::newUuid();

    AttendanceRecord r;
    r.id = VaultCore::newUuid();
    r.tenant_id = tenant;
    r.staff_member_id = id;
    r.staff_name = name;
    r.check_in = m_core.nowIso();
    r.status = QStringLiteral("present");
    r.approval_status = QStringLiteral("approved");
    // A failed save leaves the keys naming a shift that was not stored; the
    // open-shift lookup then falls back to today's open attendances.
    saveAttendance(r, true);
    m_core.writeSecureValue(QLatin1String(kActiveShiftAttendanceKey), r.id);
    m_core.writeSecureValue(checkInDateKey(tenant), m_core.todayIso());
    if (openingFloat >= 0.0) m_zPeriodPort.setOpeningFloat(openingFloat);
    return r;
}

bool Attendance::clockOutShift(const QString &attendanceId)
{
    const QString activeId = m_core.readSecureValue(QLatin1String(kActiveShiftAttendanceKey));
    QString target = attendanceId.trimmed();
    if (target.isEmpty()) target = activeId;
    for (AttendanceRecord r : listAttendances(m_core.currentTenantId())) {
        if (!isShiftOpen(r)) continue;
        if (!target.isEmpty() && r.id != target) continue;
        r.check_out = m_core.nowIso();
        const bool saved = saveAttendance(r, true);
        if (m_core.readSecureValue(QLatin1String(kActiveShiftAttendanceKey)) == r.id)
            m_core.deleteSecureValue(QLatin1String(kActiveShiftAttendanceKey));
        return saved;
    }
    m_core.deleteSecureValue(QLatin1String(kActiveShiftAttendanceKey));
    return false;
}

} // namespace solvanta
