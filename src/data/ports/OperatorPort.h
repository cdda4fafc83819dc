// What another domain may ask about the current operator: what they may do and
// the slug of their role. CurrentOperator implements it.
#pragma once

#include "records/access/Permissions.h"

#include <QString>

namespace solvanta {

class OperatorPort {
public:
    virtual ~OperatorPort() = default;
    virtual PermissionMap currentPermissions() = 0;
    virtual QString currentRoleSlug() = 0;
};

} // namespace solvanta
