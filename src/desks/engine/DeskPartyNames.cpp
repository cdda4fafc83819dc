/*
 * Fills the shared name list from the vault's customers or suppliers, reading them again only
 * after a vault change or a switch between open and closed.
 */
#include "desks/engine/DeskPartyNames.h"

#include "data/VaultDatabase.h"
#include "records/Parties.h"

namespace solvanta {

DeskPartyNames *DeskPartyNames::of(VaultDatabase *vault, const QString &tenantId, Party party)
{
    return keptBy<DeskPartyNames>(
        vault, [&](const DeskPartyNames &kept) { return kept.m_tenant == tenantId && kept.m_party == party; },
        [&] { return new DeskPartyNames(vault, tenantId, party); });
}

void DeskPartyNames::follow()
{
    const bool open = m_vault && m_vault->isOpen();
    // A vault closed (or opened again) since the read is read again too.
    if (!m_stale && open == m_readOpen) return;
    m_stale = false;
    m_readOpen = open;
    std::vector<Entry> next;
    if (open && m_party == Party::Customers) {
        const std::vector<Customer> customers = m_vault->listCustomers(m_tenant);
        next.reserve(customers.size());
        for (const Customer &customer : customers) next.push_back({customer.name, customer.id});
    } else if (open) {
        const std::vector<Vendor> vendors = m_vault->listVendors(m_tenant);
        next.reserve(vendors.size());
        for (const Vendor &vendor : vendors) next.push_back({vendor.name, vendor.id});
    }
    // With the vault closed or gone, next is still empty here, so the list loses its entries until
    // a later follow finds the vault open.
    takeIn(std::move(next));
}

} // namespace solvanta
