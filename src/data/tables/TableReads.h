// The read queries that span several tables at once: the figures' sums over
// plain columns and the sealed lines of a period's sales. Only the table owners
// write; a query here that would change a row is refused when it is prepared,
// so no domain can write a table through a read.
//
//     ReadQuery q(m_tables.reads, "SELECT TOTAL(owed_part) FROM document_totals WHERE tenant_id = ?;");
//     q.bind(1, tenantId);
//     if (q.next()) owed = q.real(0);
//
// A query holds the vault lock for as long as it lives. With the vault closed
// it is not valid and reads no row.
#pragma once

#include "vault/SqlHelpers.h"
#include "vault/TableAccess.h"

#include <QMutexLocker>
#include <QString>

#include <functional>
#include <optional>

namespace solvanta {

class TableReads : public TableAccess {
public:
    using TableAccess::TableAccess;

    // A sealed column's clear text, opened under the context its row was
    // sealed with ("doc:" + id and the like); empty when it cannot be opened.
    QString openSealed(const QString &stored, const QString &context, bool *ok = nullptr) const
    {
        return open(stored, context, ok);
    }

    // Opens sealed fields without taking the vault lock, on the worker
    // threads of inParallel only.
    class ParallelOpener {
    public:
        explicit ParallelOpener(const VaultKeyBlock &key) : m_key(key) {}
        QString openSealed(const QString &stored, const QString &context) const;

    private:
        const VaultKeyBlock &m_key;
    };
    // For a reading that opens the sealed fields of most of a large table:
    // runs `work(opener, begin, end)` over parts of [0, count) on a few
    // threads at once (the calling one among them) and returns when all are
    // done. The calling thread holds the vault lock (or its read
    // connection's) throughout, and the key's lock shared; `work` must touch
    // nothing of the vault but the opener.
    void inParallel(int count, const std::function<void(const ParallelOpener &, int, int)> &work) const;
    // The same with `work` on the few threads alone while the calling
    // thread runs `meanwhile` (the next rows of the reading, say); returns
    // when both are done. `meanwhile` may read on this thread's connection.
    void inParallelWhile(int count, const std::function<void(const ParallelOpener &, int, int)> &work,
                         const std::function<void()> &meanwhile) const;

    // While one lives, the connection reads the file through a memory map
    // instead of copying each page in: for a report that reads most of a
    // large table once. Holds the vault lock; scopes may nest.
    class MappedReads {
    public:
        explicit MappedReads(const TableReads &reads);
        ~MappedReads();
        MappedReads(const MappedReads &) = delete;
        MappedReads &operator=(const MappedReads &) = delete;

    private:
        const TableReads &m_reads;
        QMutexLocker<QRecursiveMutex> m_lock;
    };

private:
    friend class ReadQuery;
    mutable int m_mappedDepth = 0;
};

class ReadQuery {
public:
    ReadQuery(const TableReads &reads, const QString &sql);
    ReadQuery(const ReadQuery &) = delete;
    ReadQuery &operator=(const ReadQuery &) = delete;

    // False when the vault is closed, the SQL did not prepare, or it would write.
    bool isValid() const { return m_statement && m_statement->isValid(); }

    template <class V> ReadQuery &bind(int index, const V &value)
    {
        if (isValid()) m_statement->bind(index, value);
        return *this;
    }
    bool next() { return isValid() && m_statement->next(); }
    void reset()
    {
        if (isValid()) m_statement->reset();
    }
    QString text(int column) const { return isValid() ? m_statement->text(column) : QString(); }
    qint64 int64(int column) const { return isValid() ? m_statement->int64(column) : 0; }
    int integer(int column) const { return isValid() ? m_statement->integer(column) : 0; }
    double real(int column) const { return isValid() ? m_statement->real(column) : 0; }
    bool isNull(int column) const { return !isValid() || m_statement->isNull(column); }

private:
    QMutexLocker<QRecursiveMutex> m_lock;
    std::optional<SqlStatement> m_statement;
};

} // namespace solvanta
