// What the staff register keeps beside its members: shifts (`attendances`),
// tasks (`tasks`), leave requests (`leave_requests`) and salary payments
// (`payroll_payments`).
#pragma once

#include "RecordFields.h"

#include <QString>

namespace solvanta {

// One shift; open while check_out is empty.
struct AttendanceRecord {
    SOLVANTA_RECORD(AttendanceRecord)

    QString id;
    QString tenant_id;
    QString staff_member_id;
    // Text of its own beside the id: nothing in this record ties it to the member's current name.
    QString staff_name;
    // With one fixed form in UTC, comparing two of these as text also puts them in time order.
    QString check_in;  // UTC ISO 8601 with milliseconds
    QString check_out; // same form; empty while the shift is open
    // A new shift starts as present and approved, so a writer that wants approval first must set
    // approval_status itself.
    QString status = QStringLiteral("present");
    QString approval_status = QStringLiteral("approved");
};

// Each entry pairs a text name with a member pointer. A misspelt member does not compile, but a
// misspelt text does, and a new member is listed only once it gets an entry here.
SOLVANTA_RECORD_FIELDS(AttendanceRecord, field("id", &AttendanceRecord::id),
                       field("tenant_id", &AttendanceRecord::tenant_id),
                       field("staff_member_id", &AttendanceRecord::staff_member_id),
                       field("staff_name", &AttendanceRecord::staff_name),
                       field("check_in", &AttendanceRecord::check_in),
                       field("check_out", &AttendanceRecord::check_out),
                       field("status", &AttendanceRecord::status),
                       field("approval_status", &AttendanceRecord::approval_status))

struct StaffTask {
    SOLVANTA_RECORD(StaffTask)

    QString id;
    QString tenant_id;
    QString staff_member_id;
    QString staff_name;
    QString title;
    QString description;
    QString due_date;
    QString priority = QStringLiteral("medium");
    // The spelling matters: StaffBoardCounts counts every status other than exactly "completed" as
    // open, so "Completed" would still be an open task.
    QString status = QStringLiteral("pending"); // "completed" when done
    // Held apart from due_date: changing one does not move the other.
    int sla_hours = 24;
    QString created_at;   // set by the writer when empty
    // Not derived from status, so whoever completes or reopens a task has to set both.
    QString completed_at; // empty while open
};

SOLVANTA_RECORD_FIELDS(StaffTask, field("id", &StaffTask::id), field("tenant_id", &StaffTask::tenant_id),
                       field("staff_member_id", &StaffTask::staff_member_id),
                       field("staff_name", &StaffTask::staff_name), field("title", &StaffTask::title),
                       field("description", &StaffTask::description), field("due_date", &StaffTask::due_date),
                       field("priority", &StaffTask::priority), field("status", &StaffTask::status),
                       field("sla_hours", &StaffTask::sla_hours), field("created_at", &StaffTask::created_at),
                       field("completed_at", &StaffTask::completed_at))

struct LeaveRequest {
    SOLVANTA_RECORD(LeaveRequest)

    QString id;
    QString tenant_id;
    QString staff_member_id;
    QString staff_name;
    QString leave_type;
    QString start_date;
    QString end_date;
    QString reason;
    // Unlike the other records here, this one has no default: a new request has an empty status
    // until its writer sets one.
    QString status;
};

SOLVANTA_RECORD_FIELDS(LeaveRequest, field("id", &LeaveRequest::id),
                       field("tenant_id", &LeaveRequest::tenant_id),
                       field("staff_member_id", &LeaveRequest::staff_member_id),
                       field("staff_name", &LeaveRequest::staff_name),
                       field("leave_type", &LeaveRequest::leave_type),
                       field("start_date", &LeaveRequest::start_date),
                       field("end_date", &LeaveRequest::end_date), field("reason", &LeaveRequest::reason),
                       field("status", &LeaveRequest::status))

struct PayrollPayment {
    SOLVANTA_RECORD(PayrollPayment)

    QString id;
    QString tenant_id;
    QString staff_member_id;
    QString staff_name;
    // The two-digit month makes text order the calendar order: "09" sorts before "10" within a
    // year.
    QString pay_period; // "yyyy-MM"
    // The amounts need their zeros, since a plain double would otherwise start with an undefined
    // value; a QString starts empty by itself.
    double basic_salary = 0;
    double allowances = 0;
    double deductions = 0;
    // A stored figure, not computed from the three above: after a change to allowances or
    // deductions it stays as it was until the writer sets it again.
    double net_pay = 0;
    QString status = QStringLiteral("draft"); // or "paid"
    // Setting status to "paid" does not fill this; the two are written separately.
    QString paid_at;                          // UTC ISO 8601; empty while not paid
};

SOLVANTA_RECORD_FIELDS(
    PayrollPayment, field("id", &PayrollPayment::id), field("tenant_id", &PayrollPayment::tenant_id),
    field("staff_member_id", &PayrollPayment::staff_member_id),
    field("staff_name", &PayrollPayment::staff_name), field("pay_period", &PayrollPayment::pay_period),
    field("basic_salary", &PayrollPayment::basic_salary), field("allowances", &PayrollPayment::allowances),
    field("deductions", &PayrollPayment::deductions), field("net_pay", &PayrollPayment::net_pay),
    field("status", &PayrollPayment::status), field("paid_at", &PayrollPayment::paid_at))

} // namespace solvanta
