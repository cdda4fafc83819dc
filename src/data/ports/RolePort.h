// What another domain may ask of the roles register: the business's roles.
// AccessRoles implements it.
#pragma once

#include "records/access/StaffRole.h"

#include <QString>

#include <vector>

namespace solvanta {

class RolePort {
public:
    virtual ~RolePort() = default;
    virtual std::vector<StaffRole> listRoles(const QString &tenantId) = 0;
};

} // namespace solvanta
