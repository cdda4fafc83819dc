// Staff attendance (`attendances`): one row per shift, and the shift
// operations of the till built on it (clock-in, clock-out, the open shift and
// the start-of-day check-in).
#pragma once

#include "data/ports/StaffPort.h"
#include "data/ports/ZPeriodPort.h"
#include "records/RecordFields.h"
#include "vault/VaultCore.h"

#include <QString>

#include <vector>

namespace solvanta {

// One shift; open while check_out is empty.
struct AttendanceRecord {
    SOLVANTA_RECORD(AttendanceRecord)

    QString id;
    QString tenant_id;
    QString staff_member_id;
    QString staff_name;
    QString check_in;  // UTC ISO 8601 with milliseconds
    QString check_out; // same form; empty while the shift is open
    QString status = QStringLiteral("present");
    QString approval_status = QStringLiteral("approved");
};

SOLVANTA_RECORD_FIELDS(AttendanceRecord,
    field("id", &AttendanceRecord::id),
    field("tenant_id", &AttendanceRecord::tenant_id),
    field("staff_member_id", &AttendanceRecord::staff_member_id),
    field("staff_name", &AttendanceRecord::staff_name),
    field("check_in", &AttendanceRecord::check_in),
    field("check_out", &AttendanceRecord::check_out),
    field("status", &AttendanceRecord::status),
    field("approval_status", &AttendanceRecord::approval_status))

// The vault-wide key naming the shift opened last on this installation.
inline constexpr char kActiveShiftAttendanceKey[] = "active_shift_attendance_id";

// Shifts name the staff member clocking in and set the till's opening float.
class Attendance : public virtual VaultCore, public virtual StaffPort, public virtual ZPeriodPort {
public:
    // Newest check_in first.
    std::vector<AttendanceRecord> listAttendances(const QString &tenantId);
    // Inserts the shift, or on an existing id replaces only check_out, status
    // and approval_status. The caller sets the id.
    bool saveAttendance(const AttendanceRecord &record, bool enqueue);

    // The open shift of this installation's operator.
    bool findActiveShift(AttendanceRecord *shift = nullptr);
    // True when no start-of-day check-in is needed today.
    bool hasShiftCheckInToday();
    // Opens a shift (always a new attendance) and sets the opening float when
    // it is 0 or more.
    AttendanceRecord clockInShift(const QString &staffMemberId, const QString &staffName, double openingFloat);
    // Closes the given open shift, or the one named by the active-shift key
    // when the id is empty.
    bool clockOutShift(const QString &attendanceId = QString());

private:
    bool checkedInToday(const AttendanceRecord &record) const;
};

} // namespace solvanta
