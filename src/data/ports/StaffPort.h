// What another domain may ask of the staff register: its members.
// StaffDirectory implements it.
#pragma once

#include "records/StaffRecords.h"

#include <QString>

#include <vector>

namespace solvanta {

class StaffPort {
public:
    virtual ~StaffPort() = default;
    virtual std::vector<StaffMember> listStaffMembers(const QString &tenantId) = 0;
};

} // namespace solvanta
