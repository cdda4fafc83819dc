// The facade's forwarders to the staff page's reads, the salary payment and
// the checks on what an operator may grant.
#include "data/VaultDatabase.h"

#include "data/DataDomains.h"
#include "data/facade/WriteGuards.h"

namespace solvanta {

StaffBoardCounts VaultDatabase::staffBoardCounts(const QString &tenantId)
{
    return m_domains->staffBoard.staffBoardCounts(tenantId);
}

StaffBoardStamps VaultDatabase::staffBoardStamps()
{
    return m_domains->staffBoard.staffBoardStamps();
}

std::vector<AttendanceRecord> VaultDatabase::listRecentAttendances(const QString &tenantId, int limit, int offset)
{
    return m_domains->staffBoard.listRecentAttendances(tenantId, limit, offset);
}

ShiftSalesTally VaultDatabase::shiftSalesSince(const QString &tenantId, const QString &sinceIso)
{
    return m_domains->staffBoard.shiftSalesSince(tenantId, sinceIso);
}

SalaryPreview VaultDatabase::previewSalaryPayment(const QString &tenantId, const QString &staffId,
                                                  const QString &regime, double basicSalary, double allowances,
                                                  double typedDeductions)
{
    return m_domains->salaryPayments.previewSalaryPayment(tenantId, staffId, regime, basicSalary, allowances,
                                                          typedDeductions);
}

bool VaultDatabase::recordSalaryPayment(const QString &tenantId, PayrollPayment &payment, const QString &regime,
                                        StatutoryPayrollBreakdown *breakdown, double *recovered, QString *error)
{
    // The gate stands before the recording, while previewSalaryPayment above takes its figures as
    // plain values and has no out-parameters. After a refusal payment, breakdown and recovered are
    // as the caller left them.
    if (!m_domains->gate.allows(guards::payroll, tenantId, error)) return false;
    return m_domains->salaryPayments.recordSalaryPayment(tenantId, payment, regime, breakdown, recovered, error);
}

bool VaultDatabase::mayGrantPermissions(const PermissionMap &wanted, QString *error)
{
    return m_domains->gate.allowsGrant(wanted, error);
}

PermissionMap VaultDatabase::permissionsOfMemberRecord(const QString &tenantId, const StaffMember &member)
{
    return m_domains->currentOperator.permissionsOfMemberRecord(tenantId, member);
}

// Decides whether a save would hand out a role the operator may not grant. Keeping the stored role
// passes, so a member can still be edited by someone who could not give that role; a new member or
// a changed role goes to the grant check.
bool VaultDatabase::mayGiveMemberRole(const StaffMember &member, QString *error)
{
    const QString tenant = member.tenant_id.isEmpty() ? currentTenantId() : member.tenant_id;
    // The save keeps the stored role when the record names none.
    if (member.role_id.trimmed().isEmpty() && member.role_name.trimmed().isEmpty() && !member.id.isEmpty())
        return true;
    if (!member.id.isEmpty()) {
        // An id that matches no stored member falls out of the loop to the grant check, as a new
        // member does.
        for (const StaffMember &stored : m_domains->staffDirectory.listStaffMembers(tenant)) {
            if (stored.id != member.id) continue;
            // A blank field counts as unchanged. With role_id blank and role_name " cashier"
            // against a stored "Cashier", both flags are true and the edit passes; with a
            // different role_id, sameId is false and the permissions are checked even if the names
            // match.
            const bool sameId = member.role_id.trimmed().isEmpty() || member.role_id == stored.role_id;
            const bool sameName = member.role_name.trimmed().isEmpty() ||
                                  member.role_name.trimmed().compare(stored.role_name.trimmed(),
                                                                     Qt::CaseInsensitive) == 0;
            if (sameId && sameName) return true;
            break;
        }
    }
    // The permissions come from the submitted record, not the stored one, since the role being
    // given is what counts.
    return mayGrantPermissions(permissionsOfMemberRecord(tenant, member), error);
}

} // namespace solvanta
