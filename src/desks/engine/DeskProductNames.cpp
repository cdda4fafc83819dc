/*
 * Fills the shared product name list with the active rows of the vault's catalogue copy, skipping
 * the work while that copy is the same object.
 */
#include "desks/engine/DeskProductNames.h"

#include "data/VaultDatabase.h"
#include "data/tables/CatalogueSnapshot.h"

namespace solvanta {

DeskProductNames *DeskProductNames::of(VaultDatabase *vault, const QString &tenantId)
{
    return keptBy<DeskProductNames>(
        vault, [&](const DeskProductNames &kept) { return kept.m_tenant == tenantId; },
        [&] { return new DeskProductNames(vault, tenantId); });
}

void DeskProductNames::follow()
{
    std::shared_ptr<const CatalogueSnapshot> copy;
    if (m_vault && m_vault->isOpen()) copy = m_vault->catalogueSnapshot(m_tenant);
    // Compares pointers, not contents; m_copy keeps the old copy alive, so a new one can't reuse
    // its address. A null copy goes on and empties the list.
    if (copy && copy == m_copy) return;
    std::vector<Entry> next;
    if (copy) {
        next.reserve(copy->rows.size());
        for (const CatalogueItem &item : copy->rows)
            if (item.is_active) next.push_back({item.name, item.id});
    }
    m_copy = std::move(copy);
    takeIn(std::move(next));
}

} // namespace solvanta
