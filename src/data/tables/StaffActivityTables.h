// The owners of what the staff register keeps beside its members: shifts
// (`attendances`), tasks (`tasks`), leave requests (`leave_requests`) and
// salary payments (`payroll_payments`). A save is keyed by the id alone and
// changes only what may change after the row was made (a record naming
// another business updates the row of that id, which keeps its business):
//   attendances       check_out, status, approval_status
//   tasks             title, description, due date, priority, status, SLA hours, completed_at
//   leave_requests    status, reason
//   payroll_payments  the amounts, status, paid_at
// A payment's amounts are kept only in one sealed payload ("payroll:" + id).
#pragma once

#include "data/tables/RecordTable.h"
#include "records/StaffActivity.h"

#include <vector>

namespace solvanta {

// clang-format off
SOLVANTA_TABLE_COLUMNS(AttendanceRecord, "attendances", "attendance:",
    plain(&AttendanceRecord::id),
    plain(&AttendanceRecord::tenant_id).keptOnUpdate(),
    plain(&AttendanceRecord::staff_member_id).keptOnUpdate(),
    plain(&AttendanceRecord::staff_name).keptOnUpdate(),
    plain(&AttendanceRecord::check_in).keptOnUpdate(),
    plain(&AttendanceRecord::check_out),
    plain(&AttendanceRecord::status),
    plain(&AttendanceRecord::approval_status))
SOLVANTA_TABLE_COLUMNS(StaffTask, "tasks", "task:",
    plain(&StaffTask::id),
    plain(&StaffTask::tenant_id).keptOnUpdate(),
    plain(&StaffTask::staff_member_id).keptOnUpdate(),
    plain(&StaffTask::staff_name).keptOnUpdate(),
    plain(&StaffTask::title),
    plain(&StaffTask::description),
    plain(&StaffTask::due_date),
    plain(&StaffTask::priority),
    plain(&StaffTask::status),
    plain(&StaffTask::sla_hours),
    plain(&StaffTask::created_at).keptOnUpdate(),
    plain(&StaffTask::completed_at))
SOLVANTA_TABLE_COLUMNS(LeaveRequest, "leave_requests", "leave:",
    plain(&LeaveRequest::id),
    plain(&LeaveRequest::tenant_id).keptOnUpdate(),
    plain(&LeaveRequest::staff_member_id).keptOnUpdate(),
    plain(&LeaveRequest::staff_name).keptOnUpdate(),
    plain(&LeaveRequest::leave_type).keptOnUpdate(),
    plain(&LeaveRequest::start_date).keptOnUpdate(),
    plain(&LeaveRequest::end_date).keptOnUpdate(),
    plain(&LeaveRequest::reason),
    plain(&LeaveRequest::status))
// The amounts are not columns: they travel in the sealed "payload_enc" the
// owner keeps beside these.
SOLVANTA_TABLE_COLUMNS(PayrollPayment, "payroll_payments", "payroll:",
    plain(&PayrollPayment::id),
    plain(&PayrollPayment::tenant_id).keptOnUpdate(),
    plain(&PayrollPayment::staff_member_id).keptOnUpdate(),
    plain(&PayrollPayment::staff_name).keptOnUpdate(),
    plain(&PayrollPayment::pay_period).keptOnUpdate(),
    plain(&PayrollPayment::status),
    plain(&PayrollPayment::paid_at))
// clang-format on
template <>
inline constexpr OtherBusinessKey otherBusinessKeyOf<AttendanceRecord> =
    OtherBusinessKey::UpdatedKeepingItsBusiness;
template <>
inline constexpr OtherBusinessKey otherBusinessKeyOf<StaffTask> = OtherBusinessKey::UpdatedKeepingItsBusiness;
template <>
inline constexpr OtherBusinessKey otherBusinessKeyOf<LeaveRequest> =
    OtherBusinessKey::UpdatedKeepingItsBusiness;
template <>
inline constexpr OtherBusinessKey otherBusinessKeyOf<PayrollPayment> =
    OtherBusinessKey::UpdatedKeepingItsBusiness;

class AttendancesTable : public RecordTable<AttendanceRecord> {
public:
    using RecordTable::RecordTable;
    // Newest check_in first.
    std::vector<AttendanceRecord> list(const QString &tenantId);
    // One page of the same order, walked on the check-in index: `limit`
    // rows after the newest `offset`.
    std::vector<AttendanceRecord> listPage(const QString &tenantId, int limit, int offset);
    // The shifts still open (no check-out), newest check-in first.
    std::vector<AttendanceRecord> listOpen(const QString &tenantId);
    bool find(const QString &tenantId, const QString &id, AttendanceRecord *out);
    // The row and, when asked, its outbox row. The caller sets the id.
    bool upsert(WriteScope &scope, const AttendanceRecord &record, bool enqueue);
    // Queues the row as it is stored for the cloud (an "upsert" outbox row):
    // what upsert() queues with `enqueue`, and what the resync after a
    // restore queues again page by page.
    bool queueUpsert(WriteScope &scope, const AttendanceRecord &record);
};

class TasksTable : public RecordTable<StaffTask> {
public:
    using RecordTable::RecordTable;
    // Newest created_at first.
    std::vector<StaffTask> list(const QString &tenantId);
    bool find(const QString &tenantId, const QString &id, StaffTask *out);
    // The row (created_at stamped now when empty) and, when asked, its
    // outbox row. The caller sets the id.
    bool upsert(WriteScope &scope, const StaffTask &task, bool enqueue);
    // Queues the row as it is stored for the cloud (an "upsert" outbox row):
    // what upsert() queues with `enqueue`, and what the resync after a
    // restore queues again page by page.
    bool queueUpsert(WriteScope &scope, const StaffTask &task);
};

class LeaveRequestsTable : public RecordTable<LeaveRequest> {
public:
    using RecordTable::RecordTable;
    // Latest start_date first.
    std::vector<LeaveRequest> list(const QString &tenantId);
    bool find(const QString &tenantId, const QString &id, LeaveRequest *out);
    // The row and, when asked, its outbox row. The caller sets the id.
    bool upsert(WriteScope &scope, const LeaveRequest &request, bool enqueue);
    // Queues the row as it is stored for the cloud (an "upsert" outbox row):
    // what upsert() queues with `enqueue`, and what the resync after a
    // restore queues again page by page.
    bool queueUpsert(WriteScope &scope, const LeaveRequest &request);
};

class PayrollTable : public RecordTable<PayrollPayment> {
public:
    using RecordTable::RecordTable;
    // The sealed column kept beside the declared ones.
    static constexpr char kPayloadColumn[] = "payload_enc";

    // Latest pay_period first. A payload that does not open or parse reads
    // with all amounts 0.
    std::vector<PayrollPayment> list(const QString &tenantId);
    bool find(const QString &tenantId, const QString &id, PayrollPayment *out);
    // The row with its sealed amounts and, when asked, its outbox row; false
    // with the reason in *error. Without a sealed payload nothing is stored.
    bool upsert(WriteScope &scope, const PayrollPayment &payment, bool enqueue, QString *error);
    // Queues the row as it is stored for the cloud (an "upsert" outbox row):
    // what upsert() queues with `enqueue`, and what the resync after a
    // restore queues again page by page.
    bool queueUpsert(WriteScope &scope, const PayrollPayment &payment);

private:
    static const QString &selectWithPayloadSql();
    PayrollPayment readPayment(const SqlStatement &q) const;
};

} // namespace solvanta
