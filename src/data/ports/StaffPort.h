// What another domain may ask of the staff register: its members, and a new
// PIN hash written in the caller's own write scope. StaffDirectory implements it.
#pragma once

#include "records/StaffRecords.h"

#include <QString>

#include <vector>

namespace solvanta {

class WriteScope;

class StaffPort {
public:
    virtual ~StaffPort() = default;
    virtual std::vector<StaffMember> listStaffMembers(const QString &tenantId) = 0;

    virtual bool replaceStaffPinHash(WriteScope &scope, const QString &tenantId, const QString &memberId,
                                     const QString &hash) = 0;
};

} // namespace solvanta
