// Staff attendance (`attendances`): one row per shift, and the shift
// operations of the till built on it (clock-in, clock-out, the open shift and
// the start-of-day check-in).
#pragma once

#include "data/ports/ShiftPort.h"
#include "data/ports/StaffPort.h"
#include "data/ports/ZPeriodPort.h"
#include "data/store/DataContext.h"
#include "data/tables/TableVersions.h"
#include "records/RecordFields.h"
#include "records/StaffActivity.h"
#include "vault/VaultCore.h"

#include <QDate>
#include <QString>

#include <vector>

namespace solvanta {

// The vault-wide key naming the shift opened last on this installation.
inline constexpr char kActiveShiftAttendanceKey[] = "active_shift_attendance_id";

class AttendancesTable;
class StaffTable;

// Shifts name the staff member clocking in and set the till's opening float.
// A shift belongs to the member it names: the till, the shift button and the
// sign-out see only the open shift of whoever works the till now, never that
// of another member who is clocked in too.
class Attendance : public ShiftPort {
public:
    Attendance(const DataContext &ctx, StaffPort &staffPort, ZPeriodPort &zPeriodPort);
    // Newest check_in first.
    std::vector<AttendanceRecord> listAttendances(const QString &tenantId);
    // Inserts the shift, or on an existing id replaces only check_out, status
    // and approval_status. The caller sets the id.
    bool saveAttendance(const AttendanceRecord &record, bool enqueue);

    // The open shift of the operator working the till (the active operator,
    // else the signed-in account): the one named by the active-shift key when
    // it is theirs (any day), else their newest open shift checked in today.
    bool findActiveShift(AttendanceRecord *shift = nullptr);
    // The operator and their open shift, as a till sale records them.
    TillOperatorShift currentOperatorShift() override;
    // True when no start-of-day check-in is needed today.
    bool hasShiftCheckInToday();
    // Opens a shift (always a new attendance) and sets the opening float when
    // it is 0 or more.
    AttendanceRecord clockInShift(const QString &staffMemberId, const QString &staffName, double openingFloat);
    // Closes the given open shift, or the operator's own open shift (as
    // findActiveShift finds it) when the id is empty.
    bool clockOutShift(const QString &attendanceId = QString());

private:
    bool checkedInToday(const AttendanceRecord &record) const;
    // Whose shifts count as the operator's.
    struct ShiftOwner {
        QString tenantId;
        QString memberId;   // the active operator or the staff sign-in's member; empty for an account
        QString accountId;  // the signed-in account when no member works the till
        QString accountEmail;
        QString name;       // the name a shift of theirs carries
    };
    ShiftOwner shiftOwner();
    // findActiveShift for an owner already worked out (a sale asks once).
    bool findShiftOf(const ShiftOwner &owner, const QString &activeId, AttendanceRecord *shift);
    bool belongsTo(const AttendanceRecord &record, const ShiftOwner &owner);

    // The operator and their open shift as last worked out, and what that
    // rested on: the session, the active-shift key, the day, and the staff
    // and shift tables as they stood. Asked before every sale, it is worked
    // out again only when one of them moved.
    struct OperatorShift {
        bool held = false;
        QStringList session;
        QString activeId;
        QDate day;
        TableStamp staff;
        TableStamp shifts;
        bool found = false;
        AttendanceRecord shift;
        TillOperatorShift till;
    };
    const OperatorShift &operatorShift();

private:
    VaultCore &m_core;
    TableVersions &m_versions;
    AttendancesTable &m_attendances;
    StaffTable &m_staff;
    StaffPort &m_staffPort;
    ZPeriodPort &m_zPeriodPort;
    OperatorShift m_operatorShift;
};

} // namespace solvanta
