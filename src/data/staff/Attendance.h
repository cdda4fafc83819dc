// Staff attendance (`attendances`): one row per shift, and the shift
// operations of the till built on it (clock-in, clock-out, the open shift and
// the start-of-day check-in).
#pragma once

#include "data/ports/StaffPort.h"
#include "data/ports/ZPeriodPort.h"
#include "data/store/DataContext.h"
#include "records/RecordFields.h"
#include "records/StaffActivity.h"
#include "vault/VaultCore.h"

#include <QString>

#include <vector>

namespace solvanta {

// The vault-wide key naming the shift opened last on this installation.
inline constexpr char kActiveShiftAttendanceKey[] = "active_shift_attendance_id";

class AttendancesTable;

// Shifts name the staff member clocking in and set the till's opening float.
class Attendance {
public:
    Attendance(const DataContext &ctx, StaffPort &staffPort, ZPeriodPort &zPeriodPort);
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

private:
    VaultCore &m_core;
    AttendancesTable &m_attendances;
    StaffPort &m_staffPort;
    ZPeriodPort &m_zPeriodPort;
};

} // namespace solvanta
