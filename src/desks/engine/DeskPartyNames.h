// The names of a business's customers or of its suppliers, one list of each
// for every desk combo that names one. Read again once the vault has changed
// (a customer saved, a pull, a restore), in place, row by row.
#pragma once

#include "desks/engine/DeskNameList.h"

namespace solvanta {

class DeskPartyNames : public DeskNameList {
    Q_OBJECT
public:
    enum class Party { Customers, Suppliers };

    // The list of `tenantId`'s customers or suppliers for `vault`, made on
    // first use and kept with the vault; brought up to date first.
    static DeskPartyNames *of(VaultDatabase *vault, const QString &tenantId, Party party);

    void follow() override;

protected:
    void vaultChanged() override { m_stale = true; }

private:
    DeskPartyNames(VaultDatabase *vault, const QString &tenantId, Party party)
        : DeskNameList(vault, tenantId), m_party(party)
    {
    }

    Party m_party;
    bool m_stale = true; // the vault changed since the names were read
    bool m_readOpen = false; // the names were read from an open vault
};

} // namespace solvanta
