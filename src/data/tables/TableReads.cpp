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

TableReads::MappedReads::MappedReads(const TableReads &reads) : m_reads(reads), m_lock(&reads.mutex())
{
    sqlite3 *db = m_reads.connection();
    if (db && m_reads.m_mappedDepth++ == 0) sqlite3_exec(db, "PRAGMA mmap_size = 4294967296;", nullptr, nullptr, nullptr);
}

TableReads::MappedReads::~MappedReads()
{
    if (m_reads.m_mappedDepth == 0) return;
    sqlite3 *db = m_reads.connection();
    if (--m_reads.m_mappedDepth == 0 && db) sqlite3_exec(db, "PRAGMA mmap_size = 0;", nullptr, nullptr, nullptr);
}

} // namespace solvanta
