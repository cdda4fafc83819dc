// The facade's forwarders to the domains of staff, roles and payroll.
#include "data/VaultDatabase.h"

#include "data/DataDomains.h"
#include "data/facade/WriteGuards.h"
#include "records/access/RoleTemplates.h"

namespace solvanta {

std::vector<StaffRole> VaultDatabase::listRoles(const QString &tenantId)
{
    return m_domains->accessRoles.listRoles(tenantId);
}

bool VaultDatabase::saveRole(const StaffRole &role, bool enqueue)
{
    // This form of the gate takes no tenant, unlike the one in deleteRole below, which passes its
    // tenant along. With no error parameter here, the refusal message is dropped and the caller
    // sees just false.
    if (!m_domains->gate.allows(guards::roles, nullptr)) return false;
    // The right to edit roles is not enough by itself: the permissions held in the role's JSON are
    // parsed and put to the grant check too. Without this step an operator could write a role that
    // carries more than the gate lets them hand out.
    if (!mayGrantPermissions(permissionMapFromJson(role.permissions_json))) return false;
    return m_domains->accessRoles.saveRole(role, enqueue);
}

bool VaultDatabase::deleteRole(const QString &tenantId, const QString &roleId)
{
    // The tenant named by the caller goes to the gate as well as to the domain, so the right is
    // checked for the same business the role is deleted from.
    if (!m_domains->gate.allows(guards::roles, tenantId, nullptr)) return false;
    return m_domains->accessRoles.deleteRole(tenantId, roleId);
}

std::vector<Department> VaultDatabase::listDepartments(const QString &tenantId)
{
    return m_domains->accessRoles.listDepartments(tenantId);
}

bool VaultDatabase::saveDepartment(const Department &department, bool enqueue)
{
    if (!m_domains->gate.allows(guards::staff, nullptr)) return false;
    return m_domains->accessRoles.saveDepartment(department, enqueue);
}

bool VaultDatabase::deleteDepartment(const QString &tenantId, const QString &id)
{
    // Deleting asks for ownership of the business, where saving a department asks for the staff
    // right. Full Access to staff.directory therefore does not decide this call.
    if (!m_domains->gate.ownsBusiness(tenantId, nullptr)) return false;
    return m_domains->accessRoles.deleteDepartment(tenantId, id);
}

std::vector<StaffPosition> VaultDatabase::listStaffPositions(const QString &tenantId)
{
    return m_domains->accessRoles.listStaffPositions(tenantId);
}

bool VaultDatabase::saveStaffPosition(const StaffPosition &position, bool enqueue)
{
    if (!m_domains->gate.allows(guards::staff, nullptr)) return false;
    return m_domains->accessRoles.saveStaffPosition(position, enqueue);
}

bool VaultDatabase::ensureBuiltInRoles(const QString &tenantId, QString *error)
{
    return m_domains->accessRoles.ensureBuiltInRoles(tenantId, error);
}

std::vector<AttendanceRecord> VaultDatabase::listAttendances(const QString &tenantId)
{
    return m_domains->attendance.listAttendances(tenantId);
}

bool VaultDatabase::saveAttendance(const AttendanceRecord &record, bool enqueue)
{
    if (!m_domains->gate.allows(guards::attendance, nullptr)) return false;
    return m_domains->attendance.saveAttendance(record, enqueue);
}

bool VaultDatabase::findActiveShift(AttendanceRecord *shift)
{
    return m_domains->attendance.findActiveShift(shift);
}

bool VaultDatabase::hasShiftCheckInToday()
{
    return m_domains->attendance.hasShiftCheckInToday();
}

// Returns the record itself, not a bool, so a caller has to judge the outcome from the
// AttendanceRecord it gets.
AttendanceRecord VaultDatabase::clockInShift(const QString &staffMemberId, const QString &staffName,
                                             double openingFloat)
{
    return m_domains->attendance.clockInShift(staffMemberId, staffName, openingFloat);
}

bool VaultDatabase::clockOutShift(const QString &attendanceId)
{
    return m_domains->attendance.clockOutShift(attendanceId);
}

PermissionMap VaultDatabase::currentPermissions()
{
    return m_domains->currentOperator.currentPermissions();
}

QString VaultDatabase::currentRoleSlug()
{
    return m_domains->currentOperator.currentRoleSlug();
}

QString VaultDatabase::currentRoleLabel()
{
    return m_domains->currentOperator.currentRoleLabel();
}

QString VaultDatabase::currentOperatorSubtitle()
{
    return m_domains->currentOperator.currentOperatorSubtitle();
}

// Asks about a named member, where currentPermissions asks about the current operator; that is why
// only this form needs a tenant and a member id.
PermissionMap VaultDatabase::staffMemberPermissions(const QString &tenantId, const QString &memberId)
{
    return m_domains->currentOperator.staffMemberPermissions(tenantId, memberId);
}

QString VaultDatabase::staffMemberRoleSlug(const QString &tenantId, const QString &memberId)
{
    return m_domains->currentOperator.staffMemberRoleSlug(tenantId, memberId);
}

std::vector<PayrollPayment> VaultDatabase::listPayrollPayments(const QString &tenantId)
{
    return m_domains->payroll.listPayrollPayments(tenantId);
}

bool VaultDatabase::savePayrollPayment(const PayrollPayment &payment, bool enqueue, QString *error)
{
    // The same error pointer goes to the gate and then to the domain, so a caller reads one string
    // whichever of the two refuses.
    if (!m_domains->gate.allows(guards::payroll, error)) return false;
    return m_domains->payroll.savePayrollPayment(payment, enqueue, error);
}

std::vector<StaffMember> VaultDatabase::listStaffMembers(const QString &tenantId)
{
    return m_domains->staffDirectory.listStaffMembers(tenantId);
}

// Two checks stand before the save, in this order: the right to edit staff, then whether the
// operator may give the role the record names. A record with an id but blank role_id and role_name
// passes the second check at once, since it asks for no change of role.
bool VaultDatabase::saveStaffMember(const StaffMember &member, bool enqueue, QString *error)
{
    if (!m_domains->gate.allows(guards::staff, error)) return false;
    if (!mayGiveMemberRole(member)) return false;
    return m_domains->staffDirectory.saveStaffMember(member, enqueue, error);
}

bool VaultDatabase::deleteStaffMember(const QString &tenantId, const QString &id)
{
    if (!m_domains->gate.allows(guards::staff, tenantId, nullptr)) return false;
    return m_domains->staffDirectory.deleteStaffMember(tenantId, id);
}

QString VaultDatabase::hashStaffPin(const QString &pin)
{
    // Static on StaffDirectory, so it takes nothing from m_domains. It forms a pair with
    // verifyStaffPin: what one produces is what the other is given as storedHash, so the two have
    // to change together.
    return StaffDirectory::hashStaffPin(pin);
}

bool VaultDatabase::verifyStaffPin(const QString &pin, const QString &storedHash)
{
    return StaffDirectory::verifyStaffPin(pin, storedHash);
}

bool VaultDatabase::isOwnerOrAdminUser()
{
    return m_domains->staffDirectory.isOwnerOrAdminUser();
}

// The advance is a non-const reference that the domain may write into. A refusal returns before it
// is passed on, so the caller's object is then unchanged.
bool VaultDatabase::recordStaffAdvance(const QString &tenantId, StaffAdvance &advance, QString *error)
{
    if (!m_domains->gate.allows(guards::payroll, tenantId, error)) return false;
    return m_domains->staffMoney.recordStaffAdvance(tenantId, advance, error);
}

bool VaultDatabase::reimburseStaffExpenseClaim(const QString &tenantId, const QString &claimId,
                                               const QString &paymentMethod, ExpenseBill *expense,
                                               QString *error)
{
    // Paying back a claim is held to the payroll right, not the expenses one, although the call
    // can hand back an ExpenseBill.
    if (!m_domains->gate.allows(guards::payroll, tenantId, error)) return false;
    return m_domains->staffMoney.reimburseStaffExpenseClaim(tenantId, claimId, paymentMethod, expense, error);
}

// Asking for a number and committing it are two calls: the id that was assigned is given to
// commitEmployeeNumber afterwards.
QString VaultDatabase::nextEmployeeNumber(const QString &department, const QString &role,
                                          const QDate &joinDate, const EmployeeNumberConfig *configOverride,
                                          QString *error)
{
    return m_domains->staffNumbering.nextEmployeeNumber(department, role, joinDate, configOverride, error);
}

void VaultDatabase::commitEmployeeNumber(const QString &assignedId)
{
    // Returning a void expression is valid C++ and holds only as long as the domain's method
    // returns void as well.
    return m_domains->staffNumbering.commitEmployeeNumber(assignedId);
}

// The tenant is a result here, not an argument: a sign-in starts from an identifier and a PIN
// alone, so there is no tenant yet to put to a gate.
bool VaultDatabase::authenticateStaffLogin(const QString &identifier, const QString &pin,
                                           StaffMember *outMember, QString *outTenantId, QString *error)
{
    return m_domains->staffSignIn.authenticateStaffLogin(identifier, pin, outMember, outTenantId, error);
}

bool VaultDatabase::verifyOperatorSwitchPin(const QString &tenantId, const QString &memberId,
                                            const QString &pin, QString *error)
{
    return m_domains->staffSignIn.verifyOperatorSwitchPin(tenantId, memberId, pin, error);
}

bool VaultDatabase::verifyManagerApproval(const QString &tenantId, const QString &memberId,
                                          const QString &pin, const QString &permissionKey,
                                          const QString &what, QString *error, CheckoutApproval *approval)
{
    // error comes before approval in this call, while approveAsOperator takes approval before
    // error. The two pointer types differ, so a swap of real pointers fails to compile, but a
    // nullptr in the wrong slot does not.
    return m_domains->staffSignIn.verifyManagerApproval(tenantId, memberId, pin, permissionKey, what, error,
                                                        approval);
}

bool VaultDatabase::approveAsOperator(const QString &tenantId, const QString &permissionKey, const QString &what,
                                      CheckoutApproval *approval, QString *error)
{
    return m_domains->staffSignIn.approveAsOperator(tenantId, permissionKey, what, approval, error);
}

QDateTime VaultDatabase::staffSignInLockedUntil(const QString &tenantId, const QString &memberId)
{
    return m_domains->staffSignIn.staffSignInLockedUntil(tenantId, memberId);
}

bool VaultDatabase::unlockStaffSignIn(const QString &tenantId, const QString &memberId, QString *error)
{
    return m_domains->staffSignIn.unlockStaffSignIn(tenantId, memberId, error);
}

std::vector<StaffTask> VaultDatabase::listStaffTasks(const QString &tenantId)
{
    return m_domains->staffTasks.listStaffTasks(tenantId);
}

bool VaultDatabase::saveStaffTask(const StaffTask &task, bool enqueue)
{
    if (!m_domains->gate.allows(guards::tasks, nullptr)) return false;
    return m_domains->staffTasks.saveStaffTask(task, enqueue);
}

std::vector<LeaveRequest> VaultDatabase::listLeaveRequests(const QString &tenantId)
{
    return m_domains->staffTasks.listLeaveRequests(tenantId);
}

bool VaultDatabase::saveLeaveRequest(const LeaveRequest &request, bool enqueue)
{
    if (!m_domains->gate.allows(guards::tasks, nullptr)) return false;
    return m_domains->staffTasks.saveLeaveRequest(request, enqueue);
}

} // namespace solvanta
