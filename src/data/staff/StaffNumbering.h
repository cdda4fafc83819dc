// Staff ID numbering over the staff register: the one place pages ask for the next staff ID of the
// current business and report the ID a new member was saved with. The numbering rules themselves
// live in platform/staffids; this reads the business's staff IDs and count for them.
#pragma once

#include "data/staff/EmployeeNumbering.h"
#include "data/store/DataContext.h"
#include "vault/VaultCore.h"

namespace solvanta {

class StaffTable;

class StaffNumbering {
public:
    explicit StaffNumbering(const DataContext &ctx);
    // The next staff ID that no team member of the current business holds, for a member of that
    // department and role joining on that date (an invalid date counts as today). Stores nothing,
    // so it also serves previews. `configOverride` replaces the stored numbering settings. A null
    // string for the "manual" scheme; a null string and *error when no free ID can be made.
    QString nextEmployeeNumber(const QString &department, const QString &role, const QDate &joinDate,
                               const EmployeeNumberConfig *configOverride = nullptr,
                               QString *error = nullptr);

    // Advances the stored counter after a new team member of the current business was saved with
    // `assignedId` (the member already in the register). Nothing for a blank ID.
    void commitEmployeeNumber(const QString &assignedId);

private:
    // The staff IDs of the current business, one per member (blank for members without one).
    QStringList currentStaffEmployeeIds();

private:
    VaultCore &m_core;
    StaffTable &m_staff;
};

} // namespace solvanta
