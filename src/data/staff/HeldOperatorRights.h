// For the length of one action of many rows (a restore), every guarded write
// the action's thread makes on a vault is checked against the signed-in
// operator's rights as they stood at the action's first check, worked out
// once; they are let go when the action ends, however it ends.
//
// So the action is judged as one act of the operator who began it: rows it
// writes on the way (a role, a staff member) neither lower those rights
// halfway nor raise them for the rows that follow. And a transaction that
// leaves the stamps of the gate's kept rights unreadable no longer costs a
// reading of roles, staff and the permission map for every row.
//
// Only the holding thread is affected; a caller acting for someone else (a
// LAN request, a sync run: VaultDatabase::actAs) is never overruled, its
// rights count as always. A hold taken inside another keeps the outer one's.
#pragma once

#include "records/access/Permissions.h"

namespace solvanta {

class VaultCore;

class HeldOperatorRights {
public:
    explicit HeldOperatorRights(const VaultCore &vault);
    ~HeldOperatorRights();
    HeldOperatorRights(const HeldOperatorRights &) = delete;
    HeldOperatorRights &operator=(const HeldOperatorRights &) = delete;

    struct Rights {
        bool taken = false;
        PermissionMap current; // what writes are checked against
        PermissionMap own;     // what may be granted (a role preview aside)
    };
    // For the vault's gate: the rights held for `vault` on the calling
    // thread (not yet taken until the gate fills them in), or null.
    static Rights *heldOnThisThread(const VaultCore &vault);

private:
    const VaultCore &m_vault;
};

} // namespace solvanta
