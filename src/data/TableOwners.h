// The table owners as the domains reach them: one DataTables per vault.
#pragma once

#include "data/tables/DataTables.h"

#include <memory>

namespace solvanta {

class TableOwners : public virtual VaultCore {
protected:
    TableOwners() : m_tables(std::make_unique<DataTables>(*this)) {}
    DataTables &tables() const { return *m_tables; }

private:
    std::unique_ptr<DataTables> m_tables;
};

} // namespace solvanta
