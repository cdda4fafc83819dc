// The table owners as the domains reach them: one DataTables per vault. Only
// named here; a domain's .cpp includes data/tables/DataTables.h, so a file that
// includes a domain's header does not compile every owner.
#pragma once

#include "vault/VaultCore.h"

#include <memory>

namespace solvanta {

class DataTables;

class TableOwners : public virtual VaultCore {
protected:
    TableOwners();
    ~TableOwners() override;
    DataTables &tables() const { return *m_tables; }

private:
    std::unique_ptr<DataTables> m_tables;
};

} // namespace solvanta
