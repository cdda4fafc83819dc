// How a record is stored in its table, declared once per table: one column
// descriptor per stored field, extending the record's own field table (the
// member and, unless named otherwise, the field's key as the column name),
// with whether the column is plain or sealed. Sealed columns hold the field
// encrypted under the table's context ("doc:" + the row's id); a sealed
// column's name is the field's key + "_enc".
//
//   SOLVANTA_TABLE_COLUMNS(FinancialDocument, "documents", "doc:",
//       plain(&FinancialDocument::id),
//       plain(&FinancialDocument::doc_type),
//       sealed(&FinancialDocument::customer_name),
//       plain(&FinancialDocument::created_at).keptOnUpdate(), ...)
//
// The first column is the row's key. The generic reader, binder and upsert
// (RecordTable) walk the descriptors; the vault learns its encrypted columns
// from them (sealedColumnsOf).
#pragma once

#include "records/RecordFields.h"
#include "records/ValueBounds.h"

#include <QJsonDocument>
#include <QString>
#include <QStringList>

#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace solvanta {

template <class T, class M> struct Column {
    using Record = T;
    using Member = M;

    M T::*member = nullptr;
    const char *key = nullptr; // the record field's key, or the explicit column name
    bool explicitName = false;
    bool isSealed = false;
    bool keepOnUpdate = false;        // an upsert over an existing row leaves the stored value
    bool keepWhenBlank = false;       // an upsert with an empty value leaves the stored value
    const char *ownContext = nullptr; // sealed under this prefix + the row's key, not the table's
    // What a number stored here may be: always finite and within the bound;
    // of this sign or range as the column means it.
    ValueRange range = ValueRange::Signed;

    constexpr Column named(const char *column) const
    {
        Column c = *this;
        c.key = column;
        c.explicitName = true;
        return c;
    }
    constexpr Column keptOnUpdate() const
    {
        Column c = *this;
        c.keepOnUpdate = true;
        return c;
    }
    // An upsert that brings an empty value (as a sync pull that does not
    // carry the field) keeps what the row holds.
    constexpr Column keptWhenBlank() const
    {
        Column c = *this;
        c.keepWhenBlank = true;
        return c;
    }
    // A sealed column bound to a context of its own (`prefix` + the row's
    // key), so no other sealed value of the row can stand in for it.
    constexpr Column sealedUnder(const char *prefix) const
    {
        Column c = *this;
        c.ownContext = prefix;
        return c;
    }

    // A price, cost, quantity held, limit or total: 0 or more.
    constexpr Column nonNegative() const { return within(ValueRange::NonNegative); }
    // A rate that must be more than 0 (an exchange rate).
    constexpr Column positive() const { return within(ValueRange::Positive); }
    // A tax or commission rate: 0 to 100.
    constexpr Column percent() const { return within(ValueRange::Percent); }
    constexpr Column within(ValueRange r) const
    {
        static_assert(std::is_same_v<M, double>, "only a number has a range");
        Column c = *this;
        c.range = r;
        return c;
    }

    QString columnName() const
    {
        const QString base = QString::fromLatin1(key);
        return isSealed && !explicitName ? base + QLatin1String("_enc") : base;
    }
};

namespace detail {

// The key of the record field that holds `member`; null when the record's
// field table has no such field.
template <class T, class M> constexpr const char *fieldKeyOf(M T::*member)
{
    const char *found = nullptr;
    std::apply(
        [&](const auto &...f) {
            (
                [&] {
                    using F = std::decay_t<decltype(f)>;
                    if constexpr (std::is_same_v<typename F::Member, M>) {
                        if (!found && f.member == member) found = f.key;
                    }
                }(),
                ...);
        },
        recordFields<T>);
    return found;
}

} // namespace detail

// A field stored as itself in a column named like the field.
template <class T, class M> constexpr Column<T, M> plain(M T::*member)
{
    Column<T, M> c;
    c.member = member;
    c.key = detail::fieldKeyOf(member);
    return c;
}

// A field stored encrypted in "<field key>_enc".
template <class T, class M> constexpr Column<T, M> sealed(M T::*member)
{
    Column<T, M> c = plain(member);
    c.isSealed = true;
    return c;
}

template <class T> inline constexpr bool hasTableColumns = false;
template <class T> inline constexpr const char *tableNameOf = nullptr;
template <class T> inline constexpr const char *sealContextOf = nullptr;
template <class T> inline constexpr auto tableColumnsOf = std::tuple<>{};

// What an upsert does with a key that a row of another business holds. By
// default nothing: the row is left alone and the writer hears of it. A table
// whose ids are made unique across businesses and whose rows are updated by
// id alone (the staff register's, as a sync pull or an editor sends them)
// updates that row instead; the row keeps its own business, since tenant_id is
// kept on update.
enum class OtherBusinessKey { LeftAlone, UpdatedKeepingItsBusiness };
template <class T> inline constexpr OtherBusinessKey otherBusinessKeyOf = OtherBusinessKey::LeftAlone;

// One encrypted column of a table, for the vault's check of a file opened
// without its key.
struct SealedColumn {
    QString table;
    QString column;
};

template <class T> std::vector<SealedColumn> sealedColumnsOf()
{
    std::vector<SealedColumn> out;
    std::apply(
        [&](const auto &...c) {
            ((c.isSealed ? out.push_back({QString::fromLatin1(tableNameOf<T>), c.columnName()}) : void()),
             ...);
        },
        tableColumnsOf<T>);
    return out;
}

} // namespace solvanta

// After the record's field table, in namespace solvanta: the record's table,
// the context its sealed columns are bound to, and its columns. Every column
// must name a field of the record's field table.
#define SOLVANTA_TABLE_COLUMNS(T, table, context, ...)                                                       \
    template <> inline constexpr bool hasTableColumns<T> = true;                                             \
    template <> inline constexpr const char *tableNameOf<T> = table;                                         \
    template <> inline constexpr const char *sealContextOf<T> = context;                                     \
    template <> inline constexpr auto tableColumnsOf<T> = std::tuple{__VA_ARGS__};                           \
    static_assert(                                                                                           \
        std::apply([](const auto &...c) { return ((c.key != nullptr) && ...); }, tableColumnsOf<T>),         \
        "every column of " #T " must be a field of its record's field table");
