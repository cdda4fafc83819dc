/*
 * Builds and destroys the DataTables here, where its type is complete.
 */
#include "data/TableOwners.h"

#include "data/tables/DataTables.h"

namespace solvanta {

TableOwners::TableOwners() : m_tables(std::make_unique<DataTables>(*this)) {}

TableOwners::~TableOwners() = default;

} // namespace solvanta
