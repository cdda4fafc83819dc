// One row of any table of the vault, for tests that sweep the schema: an
// INSERT giving each column that needs one a value of its kind.
#pragma once

#include "SqliteProbe.h"

#include <QString>
#include <QStringList>

namespace solvanta::test {

// An INSERT of one row of `table` for `tenant`, every column without a
// default given a value of its kind (text made unique by `mark`).
inline QString sampleInsert(SqliteProbe &probe, const QString &table, const QString &tenant,
                            const QString &mark)
{
    const QStringList columns = probe.column(
        QStringLiteral("SELECT name || char(31) || type || char(31) || \"notnull\" || char(31) || "
                       "(dflt_value IS NOT NULL AND upper(dflt_value) <> 'NULL') || char(31) || pk "
                       "FROM pragma_table_info(?) ORDER BY cid;"),
        {table});
    QStringList names;
    QStringList values;
    int keyColumns = 0;
    for (const QString &line : columns)
        if (line.split(QChar(31)).at(4) != QLatin1String("0")) ++keyColumns;
    for (const QString &line : columns) {
        const QStringList f = line.split(QChar(31));
        const QString &name = f.at(0);
        const QString type = f.at(1).toUpper();
        const bool notNull = f.at(2) == QLatin1String("1");
        const bool hasDefault = f.at(3) == QLatin1String("1");
        const bool key = f.at(4) != QLatin1String("0");
        if (name == QLatin1String("tenant_id")) {
            names << name;
            values << QStringLiteral("'%1'").arg(tenant);
        } else if (key && keyColumns == 1 && type == QLatin1String("INTEGER")) {
            continue; // the row id
        } else if (key || (notNull && !hasDefault)) {
            names << QStringLiteral("\"%1\"").arg(name);
            const bool number = type.contains(QLatin1String("INT")) || type.contains(QLatin1String("REAL")) ||
                                type.contains(QLatin1String("NUM"));
            values << (number && !key ? QStringLiteral("0") : QStringLiteral("'%1-%2'").arg(mark, name));
        }
    }
    return QStringLiteral("INSERT INTO main.\"%1\"(%2) VALUES(%3);")
        .arg(table, names.join(u','), values.join(u','));
}

} // namespace solvanta::test
