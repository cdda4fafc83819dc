// The check every guarded write of the facade passes first: does the acting
// operator hold the write's permission at Full Access? The acting operator is
// whoever works this computer (the signed-in account, a staff sign-in, the
// active staff operator or a role preview, as CurrentOperator works it out),
// unless a caller acting for someone else (a LAN request, a sync run) names
// that operator's rights for the length of its work.
//
// The signed-in operator's rights are kept by CurrentOperator while the
// settings, roles and staff tables stay as they were.
#pragma once

#include "data/store/DataContext.h"
#include "records/access/Permissions.h"

#include <QString>

#include <optional>

namespace solvanta {

class CurrentOperator;
struct WriteGuard;

class OperatorGate {
public:
    OperatorGate(const DataContext &ctx, CurrentOperator &currentOperator);

    // True when the acting operator may make the write; otherwise false with
    // the guard's message in *error.
    bool allows(const WriteGuard &guard, QString *error);
    // The same for a write that names the business it writes to: refused
    // first when `tenantId` is another business than the signed-in one (an
    // empty id means the signed-in business).
    bool allows(const WriteGuard &guard, const QString &tenantId, QString *error);
    // True when `tenantId` is blank or the signed-in business (or the vault
    // is closed, where the write refuses by itself); otherwise
    // false with otherBusinessMessage() in *error.
    bool ownsBusiness(const QString &tenantId, QString *error);
    static QString otherBusinessMessage();
    // True when no key of `wanted` is above what the acting operator holds
    // (a role preview aside: it never raises nor lowers what may be granted);
    // otherwise false with the first such key named in *error. An owner's
    // own rights are full, so an owner is never held back.
    bool allowsGrant(const PermissionMap &wanted, QString *error);

    // Checks the writes that follow against `permissions` instead of the
    // signed-in operator's, until actAsSignedInOperator().
    void actAs(const PermissionMap &permissions);
    void actAsSignedInOperator();

private:
    int level(const QString &key);

    VaultCore &m_core;
    CurrentOperator &m_currentOperator;
    std::optional<PermissionMap> m_acting;
};

} // namespace solvanta
