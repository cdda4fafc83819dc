#include "data/staff/OperatorGate.h"

#include "data/facade/WriteGuards.h"
#include "data/staff/CurrentOperator.h"
#include "data/staff/HeldOperatorRights.h"
#include "vault/VaultCore.h"

#include <QMutexLocker>

namespace solvanta {

namespace {

// The rights this thread holds for the vault (HeldOperatorRights), taken at
// the hold's first check; null when nothing is held. Under the vault's lock.
const HeldOperatorRights::Rights *heldRights(const VaultCore &core, CurrentOperator &currentOperator)
{
    HeldOperatorRights::Rights *rights = HeldOperatorRights::heldOnThisThread(core);
    if (rights && !rights->taken) {
        rights->current = currentOperator.currentPermissions();
        rights->own = currentOperator.ownPermissions();
        rights->taken = true;
    }
    return rights;
}

} // namespace

OperatorGate::OperatorGate(const DataContext &ctx, CurrentOperator &currentOperator)
    : m_core(ctx.core), m_currentOperator(currentOperator)
{
}

bool OperatorGate::allows(const WriteGuard &guard, QString *error)
{
    if (level(QString::fromLatin1(guard.key)) >= FullAccess) return true;
    if (error) *error = QString::fromUtf8(guard.message);
    return false;
}

bool OperatorGate::allows(const WriteGuard &guard, const QString &tenantId, QString *error)
{
    return ownsBusiness(tenantId, error) && allows(guard, error);
}

bool OperatorGate::ownsBusiness(const QString &tenantId, QString *error)
{
    // A blank id names no business (the write says so itself), and a closed
    // vault has no business signed in: the write refuses on its own.
    if (tenantId.trimmed().isEmpty() || !m_core.isOpen() || tenantId == m_core.currentTenantId()) return true;
    if (error) *error = otherBusinessMessage();
    return false;
}

QString OperatorGate::otherBusinessMessage()
{
    return QStringLiteral("This belongs to another business than the one signed in; nothing was changed.");
}

bool OperatorGate::allowsGrant(const PermissionMap &wanted, QString *error)
{
    const PermissionMap held = [&] {
        if (m_acting) return *m_acting;
        QMutexLocker lock(&m_core.mutex());
        if (const HeldOperatorRights::Rights *rights = heldRights(m_core, m_currentOperator))
            return rights->own;
        return m_currentOperator.ownPermissions();
    }();
    for (const PermissionDefinition &def : permissionCatalog()) {
        if (permissionLevel(wanted, def.key) <= permissionLevel(held, def.key)) continue;
        if (error)
            *error = QStringLiteral("You cannot grant more access than your own role holds (%1: %2).")
                         .arg(def.title, accessLevelName(permissionLevel(wanted, def.key)));
        return false;
    }
    return true;
}

void OperatorGate::actAs(const PermissionMap &permissions)
{
    m_acting = permissions;
}

void OperatorGate::actAsSignedInOperator()
{
    m_acting.reset();
}

int OperatorGate::level(const QString &key)
{
    if (m_acting) return permissionLevel(*m_acting, key);
    QMutexLocker lock(&m_core.mutex());
    if (const HeldOperatorRights::Rights *rights = heldRights(m_core, m_currentOperator))
        return permissionLevel(rights->current, key);
    // Asked before every sale: the operator's rights are kept by CurrentOperator.
    return permissionLevel(m_currentOperator.currentPermissions(), key);
}

} // namespace solvanta
