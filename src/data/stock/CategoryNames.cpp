#include "data/stock/CategoryNames.h"

#include "vault/VaultCore.h"

namespace solvanta {

CategoryNames::CategoryNames(const std::vector<InventoryCategory> &stored, const QString &tenantId)
    : m_tenant(tenantId)
{
    for (const InventoryCategory &c : stored) {
        if (!c.name.trimmed().isEmpty() && !m_ids.contains(c.name)) m_ids.insert(c.name, c.id);
    }
}

QString CategoryNames::idFor(const QString &name)
{
    if (name.trimmed().isEmpty()) return {};
    const auto found = m_ids.constFind(name);
    if (found != m_ids.constEnd()) return *found;
    InventoryCategory made;
    made.id = VaultCore::newUuid();
    made.tenant_id = m_tenant;
    made.name = name;
    m_made.push_back(made);
    m_ids.insert(name, made.id);
    return made.id;
}

} // namespace solvanta
