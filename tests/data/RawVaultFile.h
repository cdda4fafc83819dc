// A second, plain SQLite connection to a test vault's file, to look at rows as
// stored (encrypted columns stay encrypted) and to change them behind the
// vault's back the way another writer would.
#pragma once

#include <QString>
#include <QStringList>

#include <sqlite3.h>

namespace solvanta::test {

class RawVaultFile {
public:
    explicit RawVaultFile(const QString &path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close(m_db);
            m_db = nullptr;
        }
        if (m_db) sqlite3_busy_timeout(m_db, 5000);
    }
    ~RawVaultFile() { sqlite3_close(m_db); }
    RawVaultFile(const RawVaultFile &) = delete;
    RawVaultFile &operator=(const RawVaultFile &) = delete;

    bool isOpen() const { return m_db != nullptr; }

    bool exec(const QString &sql)
    {
        return m_db && sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    // Every column of every row, as text joined by '|'; NULL reads as empty.
    QStringList rows(const QString &sql, const QStringList &binds = {})
    {
        QStringList out;
        sqlite3_stmt *stmt = nullptr;
        if (!m_db || sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            return {QStringLiteral("<prepare failed>")};
        }
        for (int i = 0; i < binds.size(); ++i) {
            const QByteArray b = binds.at(i).toUtf8();
            sqlite3_bind_text(stmt, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        }
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList cols;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
                cols << (t ? QString::fromUtf8(t, sqlite3_column_bytes(stmt, c)) : QString());
            }
            out << cols.join(QLatin1Char('|'));
        }
        sqlite3_finalize(stmt);
        return out;
    }

    QString value(const QString &sql, const QStringList &binds = {})
    {
        const QStringList r = rows(sql, binds);
        return r.isEmpty() ? QString() : r.first();
    }

private:
    sqlite3 *m_db = nullptr;
};

} // namespace solvanta::test
