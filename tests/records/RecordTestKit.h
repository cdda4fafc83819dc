#pragma once

// Generic checks that walk a record's field table: defaults, round trip,
// fallback on missing and ill-typed keys, and the writer's keys and types.

#include "records/RecordFields.h"

#include <QJsonDocument>
#include <QStringList>

#include <tuple>
#include <utility>

namespace solvanta::testkit {

template <class T, class M> M expectedReadDefault(const Field<T, M> &f)
{
    M v = T{}.*(f.member);
    if (f.hasReadDefault) {
        if constexpr (std::is_same_v<M, QString>)
            v = QString::fromUtf8(f.textReadDefault);
        else if constexpr (std::is_same_v<M, double> || std::is_same_v<M, int>)
            v = M(f.numberReadDefault);
    }
    if constexpr (std::is_same_v<M, double> || std::is_same_v<M, int>) {
        if (f.hasFloor && v < M(f.floor)) v = M(f.floor);
    }
    return v;
}

template <class T> T sample();

template <class M> M sampleValue(const M &dflt, const QString &key)
{
    if constexpr (std::is_same_v<M, QString>) {
        return key + QStringLiteral(" sample");
    } else if constexpr (std::is_same_v<M, double>) {
        return dflt + 1.25;
    } else if constexpr (std::is_same_v<M, int>) {
        return dflt + 3;
    } else if constexpr (std::is_same_v<M, bool>) {
        return !dflt;
    } else if constexpr (std::is_same_v<M, QStringList>) {
        return QStringList{QStringLiteral("alpha"), QStringLiteral("beta")};
    } else if constexpr (std::is_same_v<M, QJsonObject>) {
        return QJsonObject{{QStringLiteral("k"), 1}};
    } else if constexpr (std::is_same_v<M, QJsonArray>) {
        return QJsonArray{1, QStringLiteral("x")};
    } else {
        using S = typename detail::RecordListTraits<M>::Element;
        return M{sample<S>(), S{}};
    }
}

// A record whose every field differs from its default.
template <class T> T sample()
{
    T r{};
    std::apply([&](const auto &...f) { ((r.*(f.member) = sampleValue(r.*(f.member), f.jsonKey())), ...); },
               recordFields<T>);
    return r;
}

template <class M> QString describe(const M &v)
{
    if constexpr (std::is_same_v<M, QString>) {
        return QLatin1Char('"') + v + QLatin1Char('"');
    } else if constexpr (std::is_same_v<M, double> || std::is_same_v<M, int>) {
        return QString::number(v, 'g', 17);
    } else if constexpr (std::is_same_v<M, bool>) {
        return v ? QStringLiteral("true") : QStringLiteral("false");
    } else if constexpr (std::is_same_v<M, QStringList>) {
        return QLatin1Char('[') + v.join(QLatin1Char(',')) + QLatin1Char(']');
    } else if constexpr (std::is_same_v<M, QJsonObject>) {
        return QString::fromUtf8(QJsonDocument(v).toJson(QJsonDocument::Compact));
    } else if constexpr (std::is_same_v<M, QJsonArray>) {
        return QString::fromUtf8(QJsonDocument(v).toJson(QJsonDocument::Compact));
    } else {
        return QString::fromUtf8(QJsonDocument(listToJson(v)).toJson(QJsonDocument::Compact));
    }
}

// JSON values of the wrong type for a field of member type M.
template <class M> QList<QJsonValue> illTypedValues()
{
    const QJsonValue null(QJsonValue::Null);
    if constexpr (std::is_same_v<M, QString>)
        return {QJsonValue(42), QJsonValue(true), null, QJsonArray{}, QJsonObject{}};
    else if constexpr (std::is_same_v<M, double>)
        return {QJsonValue(QStringLiteral("250")), QJsonValue(true), null, QJsonArray{}};
    else if constexpr (std::is_same_v<M, int>)
        return {QJsonValue(2.5), QJsonValue(QStringLiteral("3")), QJsonValue(5000000000.0), QJsonValue(-3e9),
                QJsonValue(true), null};
    else if constexpr (std::is_same_v<M, bool>)
        return {QJsonValue(1), QJsonValue(0), QJsonValue(QStringLiteral("true")), QJsonValue(QStringLiteral("false")),
                null};
    else if constexpr (std::is_same_v<M, QJsonObject>)
        return {QJsonValue(5), QJsonArray{}, QJsonValue(QStringLiteral("{}")), null};
    else
        return {QJsonValue(QStringLiteral("[]")), QJsonObject{}, QJsonValue(3), null};
}

template <class T> QString fieldMismatches(const T &got, const T &want, const QString &context)
{
    QStringList out;
    std::apply(
        [&](const auto &...f) {
            (
                [&] {
                    if (!(got.*(f.member) == want.*(f.member)))
                        out << QStringLiteral("%1: %2 is %3, expected %4")
                                   .arg(context, f.jsonKey(), describe(got.*(f.member)), describe(want.*(f.member)));
                }(),
                ...);
        },
        recordFields<T>);
    return out.join(QLatin1Char('\n'));
}

// Reading {} gives the record's reader defaults; a new record round-trips.
template <class T> QStringList checkDefaults()
{
    QStringList failures;
    T expected{};
    std::apply([&](const auto &...f) { ((expected.*(f.member) = expectedReadDefault(f)), ...); }, recordFields<T>);
    if (const QString m = fieldMismatches(readRecord<T>(QJsonObject()), expected, QStringLiteral("{}")); !m.isEmpty())
        failures << m;
    if (const QString m = fieldMismatches(readRecord<T>(writeRecord(T{})), T{}, QStringLiteral("new record"));
        !m.isEmpty())
        failures << m;
    return failures;
}

template <class T> QStringList checkRoundTrip()
{
    QStringList failures;
    const T s = sample<T>();
    if (const QString m = fieldMismatches(readRecord<T>(writeRecord(s)), s, QStringLiteral("round trip"));
        !m.isEmpty())
        failures << m;
    if (!(T::fromJson(s.toJson()) == s)) failures << QStringLiteral("member reader/writer differ from generic");
    if (!(T::toJson(s) == toJson(s))) failures << QStringLiteral("static writer differs from generic");
    return failures;
}

// Every field, missing and then ill-typed: that field takes its reader
// default, every other field keeps what was written.
template <class T> QStringList checkFallbacks()
{
    QStringList failures;
    const T s = sample<T>();
    const QJsonObject written = writeRecord(s);
    std::apply(
        [&](const auto &...f) {
            (
                [&] {
                    T want = s;
                    want.*(f.member) = expectedReadDefault(f);
                    QJsonObject missing = written;
                    missing.remove(f.jsonKey());
                    if (f.altKey) missing.remove(f.jsonAltKey());
                    if (const QString m = fieldMismatches(readRecord<T>(missing), want,
                                                          QStringLiteral("missing %1").arg(f.jsonKey()));
                        !m.isEmpty())
                        failures << m;
                    using M = typename std::decay_t<decltype(f)>::Member;
                    for (const QJsonValue &bad : illTypedValues<M>()) {
                        QJsonObject ill = missing;
                        ill.insert(f.jsonKey(), bad);
                        const QString context =
                            QStringLiteral("%1 = %2").arg(f.jsonKey(), QString::fromUtf8(QJsonDocument(QJsonArray{bad}).toJson(QJsonDocument::Compact)));
                        if (const QString m = fieldMismatches(readRecord<T>(ill), want, context); !m.isEmpty())
                            failures << m;
                    }
                }(),
                ...);
        },
        recordFields<T>);
    return failures;
}

template <class M> bool hasJsonTypeOf(const QJsonValue &v)
{
    if constexpr (std::is_same_v<M, QString>) return v.isString();
    else if constexpr (std::is_same_v<M, double>) return v.isDouble();
    else if constexpr (std::is_same_v<M, int>) {
        int i = 0;
        return detail::wholeInt32(v, &i);
    } else if constexpr (std::is_same_v<M, bool>) return v.isBool();
    else if constexpr (std::is_same_v<M, QJsonObject>) return v.isObject();
    else return v.isArray();
}

// The writer puts every field under its own key with its JSON type, and adds
// only extraKeys beyond the table.
template <class T> QStringList checkWriter(const QStringList &extraKeys)
{
    QStringList failures;
    const QJsonObject o = writeRecord(sample<T>());
    QStringList declared;
    std::apply(
        [&](const auto &...f) {
            (
                [&] {
                    using M = typename std::decay_t<decltype(f)>::Member;
                    declared << f.jsonKey();
                    if (!o.contains(f.jsonKey()))
                        failures << QStringLiteral("writer left out %1").arg(f.jsonKey());
                    else if (!hasJsonTypeOf<M>(o.value(f.jsonKey())))
                        failures << QStringLiteral("writer gave %1 the wrong JSON type").arg(f.jsonKey());
                }(),
                ...);
        },
        recordFields<T>);
    for (const QString &key : o.keys()) {
        if (!declared.contains(key) && !extraKeys.contains(key))
            failures << QStringLiteral("writer added undeclared key %1").arg(key);
    }
    if (declared.removeDuplicates() != 0) failures << QStringLiteral("a key is declared twice");
    return failures;
}

} // namespace solvanta::testkit
