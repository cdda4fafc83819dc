#include "data/tables/TableReads.h"

#include <sqlite3.h>

namespace solvanta {

ReadQuery::ReadQuery(const TableReads &reads, const QString &sql) : m_lock(&reads.mutex())
{
    sqlite3 *db = reads.connection();
    if (!db) return;
    m_statement.emplace(db, sql);
    // Only a statement that leaves the file as it is may run here.
    if (!m_statement->isValid() || !sqlite3_stmt_readonly(m_statement->handle())) m_statement.reset();
}

} // namespace solvanta
