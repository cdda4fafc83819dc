// Outbox rows whose payloads are sealed already (TableAccess::sealedOutboxPayload)
// written many to a statement: a large write of one kind (an import's
// products) queues a row for each of its own rows, and one statement a row
// cost as much as the rows themselves. Each row is what
// TableAccess::writeSealedOutboxRow() makes of it.
#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

struct sqlite3;

namespace solvanta {

class SqlStatement;
class VaultCore;

class SealedOutboxRows {
public:
    // Rows of `entityType` and `operation`, written on `db` (the caller's
    // writing connection, in its transaction).
    SealedOutboxRows(const VaultCore &core, sqlite3 *db, QString entityType, QString operation);
    ~SealedOutboxRows();
    SealedOutboxRows(const SealedOutboxRows &) = delete;
    SealedOutboxRows &operator=(const SealedOutboxRows &) = delete;

    struct Row {
        const QString *tenantId;
        const QString *entityId;
        const QString *localUuid; // empty: the row is found by its entity's id
        const QByteArray *sealed;
    };
    // Writes `rows` in the order given; false (with SQLite's reason) when a
    // statement failed, and the caller's transaction is to be rolled back.
    bool write(const std::vector<Row> &rows, QString *error);

    // The most rows one statement writes.
    static constexpr int kRowsPerStatement = 128;

private:
    bool writeRun(SqlStatement &q, const Row *rows, int count, QString *error);

    const VaultCore &m_core;
    sqlite3 *m_db;
    QByteArray m_entityType, m_operation;
    // By the log2 of the rows each writes (statementRows()), each prepared
    // at its first use and kept.
    std::array<std::unique_ptr<SqlStatement>, 8> m_kept;
    static_assert(std::size_t(kRowsPerStatement) == std::size_t(1) << 7);
};

} // namespace solvanta
