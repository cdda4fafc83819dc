#include "data/stock/CategoryNames.h"

#include "vault/VaultCore.h"

namespace solvanta {

CategoryNames::CategoryNames(const std::vector<InventoryCategory> &stored, const QString &tenantId)
    : m_tenant(tenantId)
{
    for (const InventoryCategory &c : stored) {
        const QString key = c.name.trimmed().toLower();
        if (!key.isEmpty() && !m_ids.contains(key)) m_ids.insert(key, c.id);
    }
}

QString CategoryNames::idFor(const QString &name)
{
    const QString key = name.trimmed().toLower();
    if (key.isEmpty()) return {};
    const auto found = m_ids.constFind(key);
    if (found != m_ids.constEnd()) return *found;
    InventoryCategory made;
    made.id = VaultCore::newUuid();
    made.tenant_id = m_tenant;
    made.name = name.trimmed();
    m_made.push_back(made);
    m_ids.insert(key, made.id);
    return made.id;
}

} // namespace solvanta
