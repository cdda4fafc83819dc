// Every row a vault file holds, read on a connection of its own, to tell
// whether two vaults written two ways hold the same, and what a write added.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

namespace solvanta::test {

// Every row of every table of the file, as typed values, table by table; the
// sealed values (sealed afresh on each vault) and the vault's own identity
// left out, the settings compared by what they read as.
inline QMap<QString, QStringList> everyRow(const QString &path)
{
    QMap<QString, QStringList> tables;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        tables.insert(QStringLiteral("(file)"), {QStringLiteral("not opened")});
        return tables;
    }
    QStringList names;
    {
        sqlite3_stmt *q = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' AND name "
                           "NOT IN ('vault_identity', 'secure_kv') ORDER BY name;",
                           -1, &q, nullptr);
        while (sqlite3_step(q) == SQLITE_ROW)
            names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(q, 0)));
        sqlite3_finalize(q);
    }
    for (const QString &table : std::as_const(names)) {
        sqlite3_stmt *q = nullptr;
        // Rowid tables in the order written; the others by their key.
        QByteArray sql = "SELECT * FROM \"" + table.toUtf8() + "\" ORDER BY rowid;";
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &q, nullptr) != SQLITE_OK) {
            sql = "SELECT * FROM \"" + table.toUtf8() + "\" ORDER BY 1, 2;";
            sqlite3_prepare_v2(db, sql.constData(), -1, &q, nullptr);
        }
        QStringList rows;
        while (q && sqlite3_step(q) == SQLITE_ROW) {
            QStringList cells;
            for (int c = 0; c < sqlite3_column_count(q); ++c) {
                switch (sqlite3_column_type(q, c)) {
                case SQLITE_NULL: cells << QStringLiteral("null"); break;
                case SQLITE_INTEGER: cells << QStringLiteral("i") + QString::number(sqlite3_column_int64(q, c)); break;
                case SQLITE_FLOAT:
                    cells << QStringLiteral("r") + QString::number(sqlite3_column_double(q, c), 'g', 17);
                    break;
                default: {
                    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(q, c)),
                                                           sqlite3_column_bytes(q, c));
                    cells << (text.startsWith(QLatin1String("ENC1:")) ? QStringLiteral("sealed") : QLatin1Char('t') + text);
                }
                }
            }
            rows << cells.join(QLatin1Char('|'));
        }
        sqlite3_finalize(q);
        tables.insert(table, rows);
    }
    sqlite3_close_v2(db);
    return tables;
}

// What `after` holds that `before` did not, and how many rows of `before`
// it no longer holds, table by table: what the pages wrote.
inline QMap<QString, QStringList> written(const QMap<QString, QStringList> &before, const QMap<QString, QStringList> &after)
{
    QMap<QString, QStringList> changes;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const QStringList was = before.value(it.key());
        QStringList added;
        for (const QString &row : it.value())
            if (!was.contains(row)) added << row;
        // What a row held before the pages is each vault's own (its clock
        // stood at the moment it was made): only how many went is compared.
        qsizetype gone = 0;
        for (const QString &row : was)
            if (!it.value().contains(row)) ++gone;
        if (!added.isEmpty() || gone > 0) changes.insert(it.key(), added << QStringLiteral("gone: %1").arg(gone));
    }
    return changes;
}

// Where `got` first differs from `expected`, table by table: the table, the
// row and both texts; empty when they hold the same rows.
inline QString firstDifference(const QMap<QString, QStringList> &expected, const QMap<QString, QStringList> &got)
{
    if (got.keys() != expected.keys())
        return QStringLiteral("tables %1 against %2")
            .arg(QStringList(got.keys()).join(QLatin1Char(',')), QStringList(expected.keys()).join(QLatin1Char(',')));
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QStringList rows = got.value(it.key());
        if (rows == it.value()) continue;
        qsizetype at = 0;
        while (at < rows.size() && at < it.value().size() && rows.at(at) == it.value().at(at))
            ++at;
        return QStringLiteral("%1 differs at its row %2 of %3:\n%4\nagainst\n%5")
            .arg(it.key())
            .arg(at)
            .arg(it.value().size())
            .arg(rows.value(at), it.value().value(at));
    }
    return QString();
}

} // namespace solvanta::test
