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
    // What a staff member works with at the till, whoever is signed in.
    virtual PermissionMap staffMemberPermissions(const QString &tenantId, const QString &memberId) = 0;
    virtual QString staffMemberRoleSlug(const QString &tenantId, const QString &memberId) = 0;
};

} // namespace solvanta
