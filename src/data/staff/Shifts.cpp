// The till's shift operations, built on the attendance register: an open
// shift is an attendance whose check_out is still empty.
#include "data/staff/Attendance.h"

#include "data/tables/DataTables.h"
#include "vault/SessionMark.h"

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

Attendance::ShiftOwner Attendance::shiftOwner()
{
    ShiftOwner o;
    o.tenantId = m_core.currentTenantId();
    const UserProfile user = m_core.loadUserProfile();
    // A member works the till: the one the owner handed it to, else the
    // member a staff sign-in names. Only their own shifts are theirs.
    o.memberId = m_core.activeOperatorStaffId();
    const bool staffSignIn = user.id.startsWith(QLatin1String("staff:"));
    if (o.memberId.isEmpty() && staffSignIn) o.memberId = user.id.mid(6).trimmed();
    if (!o.memberId.isEmpty()) {
        QString name;
        if (m_staff.nameOf(o.tenantId, o.memberId, &name)) o.name = name.trimmed();
        if (o.name.isEmpty() && staffSignIn) o.name = user.name.trimmed();
        return o;
    }
    // The account itself: its shifts carry its id, or the id of its own
    // member record, or (nobody signed in) only the name clock-in gave them.
    o.accountId = user.id.trimmed();
    o.accountEmail = user.email.trimmed();
    o.name = user.name.trimmed();
    if (o.name.isEmpty() && o.accountId.isEmpty()) o.name = QStringLiteral("Store Operator");
    return o;
}

bool Attendance::belongsTo(const AttendanceRecord &r, const ShiftOwner &o)
{
    const QString id = r.staff_member_id.trimmed();
    if (!id.isEmpty() && id == (o.memberId.isEmpty() ? o.accountId : o.memberId)) return true;
    StaffMember m;
    if (!id.isEmpty() && m_staff.find(o.tenantId, id, &m)) {
        // Another member's shift is never the operator's; for the account,
        // its own member record is the one clock-in picks by name, or the
        // one holding its e-mail.
        if (!o.memberId.isEmpty()) return false;
        return (!o.name.isEmpty() && m.name.trimmed().compare(o.name, Qt::CaseInsensitive) == 0) ||
               (!o.accountEmail.isEmpty() && m.email.trimmed().compare(o.accountEmail, Qt::CaseInsensitive) == 0);
    }
    // A shift naming no member of the register is known by its name alone.
    return !o.name.isEmpty() && r.staff_name.trimmed().compare(o.name, Qt::CaseInsensitive) == 0;
}

bool Attendance::findActiveShift(AttendanceRecord *shift)
{
    const OperatorShift &current = operatorShift();
    if (current.found && shift) *shift = current.shift;
    return current.found;
}

bool Attendance::findShiftOf(const ShiftOwner &owner, const QString &activeId, AttendanceRecord *shift)
{
    // Only open shifts can answer, and there are few of them however many
    // shifts the register holds.
    const std::vector<AttendanceRecord> all = m_attendances.listOpen(owner.tenantId);
    if (all.empty()) return false;
    // The shift opened last here counts on any day, as long as it is the
    // operator's; otherwise their own newest one of today.
    if (!activeId.isEmpty()) {
        for (const AttendanceRecord &r : all) {
            if (r.id == activeId && isShiftOpen(r) && belongsTo(r, owner)) {
                if (shift) *shift = r;
                return true;
            }
        }
    }
    for (const AttendanceRecord &r : all) {
        if (!isShiftOpen(r) || !checkedInToday(r) || !belongsTo(r, owner)) continue;
        if (shift) *shift = r;
        return true;
    }
    return false;
}

const Attendance::OperatorShift &Attendance::operatorShift()
{
    // One state of the file for the marks and the answer worked out from them.
    QMutexLocker lock(&m_core.mutex());
    OperatorShift now;
    now.session = sessionMark(m_core, QLatin1String(kActiveShiftAttendanceKey), &now.activeId);
    now.day = m_core.today();
    const std::vector<TableStamp> stamps = m_versions.tableStamps({"staff_members", "attendances"});
    now.staff = stamps[0];
    now.shifts = stamps[1];
    const OperatorShift &kept = m_operatorShift;
    // An invalid stamp (inside an open transaction) never matches, so what
    // a scope may still roll back is never kept.
    if (kept.held && kept.staff == now.staff && kept.shifts == now.shifts && kept.day == now.day &&
        kept.activeId == now.activeId && kept.session == now.session)
        return kept;

    const ShiftOwner owner = shiftOwner();
    TillOperatorShift &t = now.till;
    t.memberId = owner.memberId;
    // The account's own member record when it has one (found as clock-in
    // finds it, by name), so its sales and its shifts name one member.
    if (t.memberId.isEmpty() && !owner.name.isEmpty()) m_staff.firstIdNamed(owner.tenantId, owner.name, &t.memberId);
    if (t.memberId.isEmpty()) t.memberId = owner.accountId;
    t.name = m_core.currentOperatorName();
    now.found = findShiftOf(owner, now.activeId, &now.shift);
    if (now.found) {
        t.shiftId = now.shift.id;
        if (t.memberId.isEmpty()) t.memberId = now.shift.staff_member_id;
    }
    now.held = now.staff.valid && now.shifts.valid;
    m_operatorShift = std::move(now);
    return m_operatorShift;
}

TillOperatorShift Attendance::currentOperatorShift()
{
    return operatorShift().till;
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
    if (id.isEmpty()) m_staff.firstIdNamed(tenant, name, &id);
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
    const QString tenant = m_core.currentTenantId();
    const QString activeId = m_core.readSecureValue(QLatin1String(kActiveShiftAttendanceKey));
    QString target = attendanceId.trimmed();
    // Without an id only the operator's own shift is closed, never another
    // member's who is clocked in too.
    AttendanceRecord r;
    if (target.isEmpty()) {
        if (!findActiveShift(&r)) return false;
        target = r.id;
    } else if (!m_attendances.find(tenant, target, &r) || !isShiftOpen(r)) {
        if (activeId == target) m_core.deleteSecureValue(QLatin1String(kActiveShiftAttendanceKey));
        return false;
    }
    r.check_out = m_core.nowIso();
    const bool saved = saveAttendance(r, true);
    if (activeId == r.id) m_core.deleteSecureValue(QLatin1String(kActiveShiftAttendanceKey));
    return saved;
}

} // namespace solvanta
