// A second, independent connection to a vault file for tests: look at rows
// the way they are stored, or change them behind the vault's back.
#pragma once

#include <QString>
#include <QStringList>

#include <sqlite3.h>

namespace solvanta::test {

class SqliteProbe {
public:
    explicit SqliteProbe(const QString &path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(m_db);
            m_db = nullptr;
        }
        if (m_db) sqlite3_busy_timeout(m_db, 5000);
    }
    ~SqliteProbe()
    {
        if (m_db) sqlite3_close_v2(m_db);
    }
    SqliteProbe(const SqliteProbe &) = delete;
    SqliteProbe &operator=(const SqliteProbe &) = delete;

    bool isOpen() const { return m_db != nullptr; }

    // Runs SQL (tests only pass their own constant statements).
    bool exec(const QString &sql, QString *error = nullptr)
    {
        char *message = nullptr;
        const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message);
        if (rc != SQLITE_OK && error && message) *error = QString::fromUtf8(message);
        sqlite3_free(message);
        return rc == SQLITE_OK;
    }

    // First column of every row, as text (NULL reads as "<null>").
    QStringList column(const QString &sql, const QStringList &params = {})
    {
        QStringList out;
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
            out << QStringLiteral("<error: %1>").arg(QString::fromUtf8(sqlite3_errmsg(m_db)));
            return out;
        }
        for (int i = 0; i < params.size(); ++i) {
            const QByteArray utf8 = params.at(i).toUtf8();
            sqlite3_bind_text(stmt, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        }
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
            out << (text ? QString::fromUtf8(text, sqlite3_column_bytes(stmt, 0)) : QStringLiteral("<null>"));
        }
        sqlite3_finalize(stmt);
        return out;
    }

    QString value(const QString &sql, const QStringList &params = {})
    {
        const QStringList rows = column(sql, params);
        return rows.isEmpty() ? QString() : rows.first();
    }

    int count(const QString &sql, const QStringList &params = {}) { return value(sql, params).toInt(); }

private:
    sqlite3 *m_db = nullptr;
};

} // namespace solvanta::test
