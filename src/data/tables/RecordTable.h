// The row mapping every table owner shares, generated from the record's
// column descriptors (TableColumns.h): the select list, reading a row into a
// record (opening sealed columns), binding a record (sealing them), and the
// upsert, lookup and delete by key that never touch another business's row.
//
// Values are stored by the member's type: text as text, numbers as REAL,
// int as INTEGER, flags as 0/1, lists of sub-records as compact JSON text.
// A sealed number is sealed as the shortest text that reads back to exactly
// the same double.
#pragma once

#include "data/tables/JsonText.h"

#include "data/tables/TableColumns.h"
#include "records/RecordValues.h"
#include "vault/ChangeStamps.h"
#include "vault/SqlHelpers.h"
#include "vault/TableAccess.h"
#include "vault/WriteScope.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <algorithm>
#include <array>

#include <sqlite3.h>

namespace solvanta {

namespace detail {

template <class M> QString columnValueText(const M &value)
{
    if constexpr (std::is_same_v<M, QString>) {
        return value;
    } else if constexpr (std::is_same_v<M, double>) {
        return QString::number(value, 'g', QLocale::FloatingPointShortest);
    } else if constexpr (RecordListTraits<M>::value) {
        QJsonArray array;
        for (const auto &e : value)
            array.append(writeRecord(e));
        return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
    } else {
        static_assert(sizeof(M) == 0, "no text form for this column type");
        return {};
    }
}

template <class M> void takeColumnText(const QString &text, M &out)
{
    if constexpr (std::is_same_v<M, QString>) {
        out = text;
    } else if constexpr (std::is_same_v<M, double>) {
        out = text.toDouble();
    } else if constexpr (RecordListTraits<M>::value) {
        using S = typename RecordListTraits<M>::Element;
        out.clear();
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty()) return;
        const QJsonDocument doc = QJsonDocument::fromJson(trimmed.toUtf8());
        if (!doc.isArray()) return;
        for (const QJsonValue &v : doc.array())
            if (v.isObject()) out.append(readRecord<S>(v.toObject()));
    } else {
        static_assert(sizeof(M) == 0, "no text form for this column type");
    }
}

} // namespace detail

template <class T> class RecordTable : public TableAccess {
    static_assert(hasTableColumns<T>, "declare the record's table with SOLVANTA_TABLE_COLUMNS");

public:
    using TableAccess::TableAccess;

    static QString tableName() { return QString::fromLatin1(tableNameOf<T>); }
    static constexpr int columnCount()
    {
        return int(std::tuple_size_v<std::decay_t<decltype(tableColumnsOf<T>)>>);
    }

    // "id, tenant_id, …" in declared order.
    static const QString &columnList()
    {
        static const QString list = [] {
            QStringList names;
            std::apply([&](const auto &...c) { (names.append(c.columnName()), ...); }, tableColumnsOf<T>);
            return names.join(QLatin1String(", "));
        }();
        return list;
    }

    // "SELECT <columns> FROM <table> " — the caller adds WHERE and ORDER BY.
    static const QString &selectSql()
    {
        static const QString sql = QStringLiteral("SELECT %1 FROM %2 ").arg(columnList(), tableName());
        return sql;
    }

    // INSERT of every column (and of `extra` columns the owner keeps beside
    // the record's, and of a new change stamp where the table keeps one,
    // ChangeStamps.h); with `upsert`, an existing key updates every column not
    // kept on update (a column kept when blank only with a value that is not
    // empty), and only when the row belongs to the same business (a key of
    // another business changes nothing: sqlite3_changes() is then 0), unless
    // the table declares otherwise (otherBusinessKeyOf).
    // With `rows` above 1, one statement writes that many rows, each
    // bound as one row of columns after the other.
    static QString writeSql(bool upsert, const QStringList &extra = {}, int rows = 1)
    {
        QStringList names, marks, updates;
        std::apply(
            [&](const auto &...c) {
                (
                    [&] {
                        const QString name = c.columnName();
                        names.append(name);
                        if (c.keepOnUpdate || names.size() == 1) return;
                        if (c.keepWhenBlank)
                            updates.append(QStringLiteral("%1=CASE WHEN excluded.%1 <> '' THEN excluded.%1 "
                                                          "ELSE %1 END")
                                               .arg(name));
                        else
                            updates.append(name + QLatin1String("=excluded.") + name);
                    }(),
                    ...);
            },
            tableColumnsOf<T>);
        for (const QString &name : extra) {
            names.append(name);
            updates.append(name + QLatin1String("=excluded.") + name);
        }
        for (int i = 0; i < names.size(); ++i)
            marks.append(QStringLiteral("?"));
        // Last, and bound nothing: the places of the columns stay as they were.
        if (changestamps::isStamped(tableName())) {
            const QString stamp = QLatin1String(changestamps::kStampColumn);
            names.append(stamp);
            marks.append(QLatin1String(changestamps::kNewStampSql));
            updates.append(stamp + QLatin1String("=excluded.") + stamp);
        }
        const QString oneRow = QLatin1Char('(') + marks.join(QLatin1String(", ")) + QLatin1Char(')');
        QString values;
        values.reserve((oneRow.size() + 1) * std::max(rows, 1));
        for (int r = 0; r < std::max(rows, 1); ++r) {
            if (r > 0) values += QLatin1Char(',');
            values += oneRow;
        }
        QString sql = QStringLiteral("INSERT INTO %1(%2) VALUES%3")
                          .arg(tableName(), names.join(QLatin1String(", ")), values);
        if (upsert) {
            sql += QStringLiteral(" ON CONFLICT(%1) DO UPDATE SET %2")
                       .arg(names.first(), updates.join(QLatin1String(", ")));
            if (otherBusinessKeyOf<T> == OtherBusinessKey::LeftAlone)
                sql += QStringLiteral(" WHERE %1.tenant_id = excluded.tenant_id").arg(tableName());
        }
        return sql + QLatin1Char(';');
    }
    static const QString &upsertSql()
    {
        static const QString sql = writeSql(true);
        return sql;
    }
    static const QString &insertSql()
    {
        static const QString sql = writeSql(false);
        return sql;
    }

    // The context a row's sealed columns are bound to.
    static QString sealContext(const QString &key) { return QString::fromLatin1(sealContextOf<T>) + key; }

    // The row at the statement's current step, columns from `first` on in
    // declared order. A sealed value that cannot be opened reads as empty.
    T readRow(const SqlStatement &q, int first = 0) const
    {
        T row{};
        const QString key = q.text(first);
        const QString context = sealContext(key);
        int index = first;
        std::apply([&](const auto &...c) { (readColumn(q, index++, c, key, context, row), ...); },
                   tableColumnsOf<T>);
        return row;
    }

    // The stored texts of a row's sealed columns, by column, read as they
    // are stored: a reader that hands its rows to other threads leaves the
    // opening of them to those threads (openStored()).
    // One text per column, empty for a column that is not sealed.
    using StoredSeals = std::vector<QByteArray>;
    // The row at the statement's current step as readRow() reads it, but
    // its sealed columns left unopened (empty) and their stored texts in *stored.
    T readRowStored(const SqlStatement &q, StoredSeals *stored, int first = 0) const
    {
        T row{};
        stored->assign(std::size_t(columnCount()), QByteArray());
        int index = first;
        std::apply(
            [&](const auto &...c) {
                (
                    [&] {
                        const int at = index++;
                        if (opensSealed(c))
                            (*stored)[std::size_t(at - first)] = q.utf8(at);
                        else
                            readColumn(q, at, c, QString(), QString(), row);
                    }(),
                    ...);
            },
            tableColumnsOf<T>);
        return row;
    }
    // Opens into `row` the sealed columns readRowStored() left, as readRow()
    // opens them; on any thread.
    void openStored(T &row, const StoredSeals &stored) const
    {
        const QString key = keyOf(row);
        const QString context = sealContext(key);
        std::size_t index = 0;
        std::apply(
            [&](const auto &...c) {
                (
                    [&] {
                        const std::size_t at = index++;
                        using M = typename std::decay_t<decltype(c)>::Member;
                        if constexpr (std::is_same_v<M, QString> || std::is_same_v<M, double> ||
                                      detail::RecordListTraits<M>::value) {
                            if (opensSealed(c) && at < stored.size())
                                detail::takeColumnText(openUtf8(stored[at], columnContext(c, key, context)),
                                                       row.*(c.member));
                        }
                    }(),
                    ...);
            },
            tableColumnsOf<T>);
    }

    // The text of one member of the row that the writer has already made (a
    // list it also sends elsewhere), as UTF-8, bound in place of making it again.
    struct MadeText {
        const void *member = nullptr; // the member's address in the row bound
        QByteArray utf8;
    };

    // Binds every column from parameter `first` on; false when a sealed value
    // could not be sealed (the writer must then roll back).
    bool bindRow(SqlStatement &q, const T &row, int first = 1, const MadeText *made = nullptr) const
    {
        const QString key = keyOf(row);
        const QString context = sealContext(key);
        bool ok = true;
        int index = first;
        std::apply([&](const auto &...c) { (bindColumn(q, index++, c, key, context, row, made, ok), ...); },
                   tableColumnsOf<T>);
        return ok;
    }

    // A row's columns as they bind, made ahead of the writing on any thread,
    // so the writer only binds them: the texts as UTF-8 one after another in
    // one buffer, the numbers and flags as they are.
    struct BoundRow {
        struct Value {
            enum Kind : quint8 { Text, Real, Integer } kind = Text;
            int offset = 0; // Text: where in `texts` it starts
            int size = 0;   // Text: its bytes
            double real = 0;
            qint64 integer = 0;
        };
        QByteArray texts;
        std::array<Value, std::tuple_size_v<std::decay_t<decltype(tableColumnsOf<T>)>>> values{};
    };
    static constexpr bool hasSealedColumns()
    {
        return std::apply([](const auto &...c) { return (c.isSealed || ...); }, tableColumnsOf<T>);
    }
    static BoundRow boundRowOf(const T &row)
    {
        static_assert(!hasSealedColumns(), "a sealed column is sealed by the writer, not ahead of it");
        BoundRow bound;
        int index = 0;
        bool ok = true;
        std::apply([&](const auto &...c) { (boundColumn(bound, index++, c, row, nullptr, ok), ...); },
                   tableColumnsOf<T>);
        return bound;
    }
    // The same with the sealed columns sealed under the vault's key, on any
    // thread (the key is read under the vault's key lock); false in *ok when
    // a value could not be sealed. `made` as for bindRow().
    BoundRow sealedRowOf(const T &row, bool *ok, const MadeText *made = nullptr) const
    {
        BoundRow bound;
        // A row with a text made already (a document's lines) takes room for
        // its sealed form (a third longer in base64) and the row's other
        // texts, so the buffer seldom moves.
        constexpr qsizetype kOtherTexts = 768;
        if (made) bound.texts.reserve(made->utf8.size() * 3 / 2 + kOtherTexts);
        const Sealing sealing{this, keyOf(row), sealContext(keyOf(row)), made};
        bool sealedOk = true;
        int index = 0;
        std::apply([&](const auto &...c) { (boundColumn(bound, index++, c, row, &sealing, sealedOk), ...); },
                   tableColumnsOf<T>);
        *ok = sealedOk;
        return bound;
    }
    // Binds a bound row from parameter `first` on; the bytes stay the
    // caller's until the statement has run.
    static void bindBound(SqlStatement &q, const BoundRow &bound, int first = 1)
    {
        sqlite3_stmt *stmt = q.handle();
        if (!stmt) return;
        for (std::size_t i = 0; i < bound.values.size(); ++i) {
            const typename BoundRow::Value &v = bound.values[i];
            const int at = first + int(i);
            switch (v.kind) {
            case BoundRow::Value::Text:
                // Never NULL: an empty text binds '' as bindText() does.
                sqlite3_bind_text(stmt, at, bound.texts.constData() + v.offset, v.size, SQLITE_STATIC);
                break;
            case BoundRow::Value::Real:
                sqlite3_bind_double(stmt, at, v.real);
                break;
            case BoundRow::Value::Integer:
                sqlite3_bind_int64(stmt, at, v.integer);
                break;
            }
        }
    }
    // The place of a member's column among the columns (-1: none).
    template <class M> static int columnIndexOf(M T::*member)
    {
        int found = -1, index = 0;
        std::apply(
            [&](const auto &...c) {
                (
                    [&] {
                        using C = std::decay_t<decltype(c)>;
                        if constexpr (std::is_same_v<typename C::Member, M>) {
                            if (found < 0 && c.member == member) found = index;
                        }
                        ++index;
                    }(),
                    ...);
            },
            tableColumnsOf<T>);
        return found;
    }

    // Empty when every number the row stores passes the value rule with its
    // column's range (and every number of its lists of sub-records is
    // finite and within the bound); otherwise the first refusal.
    static QString valueRefusalOf(const T &row)
    {
        QString refusal;
        std::apply(
            [&](const auto &...c) {
                (
                    [&] {
                        if (!refusal.isEmpty()) return;
                        using M = typename std::decay_t<decltype(c)>::Member;
                        const M &value = row.*(c.member);
                        if constexpr (std::is_same_v<M, double>) {
                            if (!valueUsable(value, c.range))
                                refusal = valueRefusal(fieldLabel(c.key), value, c.range);
                        } else if constexpr (detail::RecordListTraits<M>::value) {
                            for (const auto &element : value) {
                                refusal = recordValueRefusal(element);
                                if (!refusal.isEmpty()) return;
                            }
                        }
                    }(),
                    ...);
            },
            tableColumnsOf<T>);
        return refusal;
    }

    static QString keyOf(const T &row) { return row.*(std::get<0>(tableColumnsOf<T>).member); }

    // Upsert of one row in the scope. False with `*refusal` naming why: the
    // value could not be sealed, SQLite refused it (Constraint: a unique index
    // or the key; Refused: any other cause, named in *sqliteMessage), or the
    // key belongs to another business.
    // Invalid: a number of the row breaks the value rule (ValueBounds.h);
    // the refusal, naming the field, is in *sqliteMessage, and nothing ran.
    enum class UpsertResult { Written, NotSealed, Refused, Constraint, OtherBusiness, Invalid };
    UpsertResult upsertRow(WriteScope &scope, const T &row, QString *sqliteMessage = nullptr,
                           bool insertOnly = false) const
    {
        return writeRow(scope, insertOnly ? insertSql() : upsertSql(), row, {}, sqliteMessage);
    }
    // The same with a statement of writeSql() and the values of its extra columns.
    UpsertResult writeRow(WriteScope &scope, const QString &sql, const T &row, const QStringList &extraValues,
                          QString *sqliteMessage = nullptr, const MadeText *made = nullptr) const
    {
        const QString refusal = valueRefusalOf(row);
        if (!refusal.isEmpty()) {
            if (sqliteMessage) *sqliteMessage = refusal;
            return UpsertResult::Invalid;
        }
        bool sealed = false;
        const BoundRow bound = sealedRowOf(row, &sealed, made);
        if (!sealed) return UpsertResult::NotSealed;
        return writeBound(scope, sql, bound, extraValues, sqliteMessage);
    }
    // The same with the row's columns made already (sealedRowOf(), after
    // valueRefusalOf() found nothing): only binds and steps.
    UpsertResult writeBound(WriteScope &scope, const QString &sql, const BoundRow &bound,
                            const QStringList &extraValues, QString *sqliteMessage = nullptr) const
    {
        CachedStatement stmt = prepared(sql);
        bindBound(*stmt, bound, 1);
        for (int i = 0; i < extraValues.size(); ++i)
            stmt->bind(columnCount() + 1 + i, extraValues.at(i));
        if (stmt->step() != SQLITE_DONE) {
            if (sqliteMessage) *sqliteMessage = stmt->errorText();
            // Only the unique index (or the key) says a number or key is
            // taken; a trigger, a check or a full disk is another cause, and
            // the caller reports that one.
            const int code = sqlite3_extended_errcode(scope.connection());
            return code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY
                       ? UpsertResult::Constraint
                       : UpsertResult::Refused;
        }
        return sqlite3_changes(scope.connection()) == 0 ? UpsertResult::OtherBusiness : UpsertResult::Written;
    }

    // The tenant's row with this key, read now (inside a scope: as the scope
    // sees it); false when there is none or the vault is closed.
    bool findRow(const QString &tenantId, const QString &key, T *out) const
    {
        static const QString sql = selectSql() + QStringLiteral("WHERE tenant_id = ? AND %1 = ?;")
                                                     .arg(std::get<0>(tableColumnsOf<T>).columnName());
        QMutexLocker lock(&mutex());
        if (!connection()) return false;
        CachedStatement q = prepared(sql);
        q->bind(1, tenantId).bind(2, key);
        if (!q->next()) return false;
        if (out) *out = readRow(*q);
        return true;
    }
    // Deletes the tenant's row with this key (another business's row with the
    // same key stays); true when the statement ran, whether or not a row matched.
    bool deleteRow(WriteScope &scope, const QString &tenantId, const QString &key) const
    {
        Q_UNUSED(scope);
        static const QString sql = QStringLiteral("DELETE FROM %1 WHERE tenant_id = ? AND %2 = ?;")
                                       .arg(tableName(), std::get<0>(tableColumnsOf<T>).columnName());
        CachedStatement q = prepared(sql);
        q->bind(1, tenantId).bind(2, key);
        return q->exec();
    }
    // Deletes every row of the tenant (a reset of the business).
    bool clearTenant(WriteScope &scope, const QString &tenantId) const
    {
        Q_UNUSED(scope);
        SqlStatement q(connection(), QStringLiteral("DELETE FROM %1 WHERE tenant_id = ?;").arg(tableName()));
        q.bind(1, tenantId);
        return q.exec();
    }

private:
    // The context a sealed column of the row with this key is bound to.
    template <class C> static QString columnContext(const C &c, const QString &key, const QString &context)
    {
        return c.ownContext ? QString::fromLatin1(c.ownContext) + key : context;
    }

    // Whether a column is read by opening its sealed text.
    template <class C> static bool opensSealed(const C &c)
    {
        using M = typename C::Member;
        if constexpr (std::is_same_v<M, QString> || std::is_same_v<M, double> ||
                      detail::RecordListTraits<M>::value)
            return c.isSealed;
        else
            return false;
    }

    template <class C>
    void readColumn(const SqlStatement &q, int index, const C &c, const QString &key, const QString &context,
                    T &row) const
    {
        using M = typename C::Member;
        M &out = row.*(c.member);
        if constexpr (std::is_same_v<M, QString> || std::is_same_v<M, double> ||
                      detail::RecordListTraits<M>::value) {
            if (opensSealed(c)) {
                detail::takeColumnText(openUtf8(q.utf8View(index), columnContext(c, key, context)), out);
                return;
            }
        }
        if constexpr (std::is_same_v<M, QString>) {
            out = q.text(index);
        } else if constexpr (std::is_same_v<M, double>) {
            out = q.real(index);
        } else if constexpr (std::is_same_v<M, int>) {
            out = q.integer(index);
        } else if constexpr (std::is_same_v<M, bool>) {
            out = q.integer(index) != 0;
        } else {
            detail::takeColumnText(q.text(index), out);
        }
    }

    // What sealing a row's columns needs: the owner that seals, the row's
    // key and context, a member's text already made.
    struct Sealing {
        const RecordTable *owner;
        QString key;
        QString context;
        const MadeText *made;
    };

    // A text's UTF-8 at the end of `out`: plain ASCII (most of a shop's text)
    // a byte per unit in place, the rest through the converter.
    static void appendUtf8(QByteArray &out, const QString &s)
    {
        const qsizetype n = s.size();
        const auto *src = reinterpret_cast<const char16_t *>(s.constData());
        char *p = JsonText::grow(out, n);
        qsizetype i = 0;
        while (i < n && src[i] < 0x80) {
            p[i] = char(src[i]);
            ++i;
        }
        if (i == n) return;
        out.truncate(out.size() - (n - i));
        out += QStringView(s).mid(i).toUtf8();
    }

    template <class C>
    static void boundColumn(BoundRow &bound, int index, const C &c, const T &row, const Sealing *sealing, bool &ok)
    {
        using M = typename C::Member;
        using Value = typename BoundRow::Value;
        const M &v = row.*(c.member);
        Value &out = bound.values[std::size_t(index)];
        const auto text = [&](const QString &s) {
            out.kind = Value::Text;
            out.offset = int(bound.texts.size());
            appendUtf8(bound.texts, s);
            out.size = int(bound.texts.size()) - out.offset;
        };
        if constexpr (std::is_same_v<M, QString> || std::is_same_v<M, double> ||
                      detail::RecordListTraits<M>::value) {
            if (c.isSealed && sealing) {
                bool sealedOk = true;
                const MadeText *made = sealing->made;
                const bool isMade = made && made->member == static_cast<const void *>(&v);
                // Sealed from UTF-8 and kept as the UTF-8 it binds as.
                const QByteArray stored =
                    sealing->owner->sealBytes(isMade ? made->utf8 : detail::columnValueText(v).toUtf8(),
                                              columnContext(c, sealing->key, sealing->context), &sealedOk);
                out.kind = Value::Text;
                out.offset = int(bound.texts.size());
                bound.texts += stored;
                out.size = int(stored.size());
                ok = ok && sealedOk;
                return;
            }
        }
        if constexpr (std::is_same_v<M, QString>) {
            text(v);
        } else if constexpr (std::is_same_v<M, double>) {
            out.kind = Value::Real;
            out.real = v;
        } else if constexpr (std::is_same_v<M, int> || std::is_same_v<M, bool>) {
            out.kind = Value::Integer;
            out.integer = qint64(v);
        } else {
            text(detail::columnValueText(v));
        }
    }

    template <class C>
    void bindColumn(SqlStatement &q, int index, const C &c, const QString &key, const QString &context,
                    const T &row, const MadeText *made, bool &ok) const
    {
        using M = typename C::Member;
        const M &v = row.*(c.member);
        if constexpr (std::is_same_v<M, QString> || std::is_same_v<M, double> ||
                      detail::RecordListTraits<M>::value) {
            if (c.isSealed) {
                bool sealedOk = true;
                const bool isMade = made && made->member == static_cast<const void *>(&v);
                q.bindUtf8(index, sealBytes(isMade ? made->utf8 : detail::columnValueText(v).toUtf8(),
                                            columnContext(c, key, context), &sealedOk));
                ok = ok && sealedOk;
                return;
            }
        }
        if constexpr (std::is_same_v<M, QString> || std::is_same_v<M, double> || std::is_same_v<M, int> ||
                      std::is_same_v<M, bool>)
            q.bind(index, v);
        else
            q.bind(index, detail::columnValueText(v));
    }
};

} // namespace solvanta
