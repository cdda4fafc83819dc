/*
 * Tests any record type from its recordFields table alone, so a field added to the table is
 * covered without a new test. fieldInfos() turns the typed table into plain keys and kinds, while
 * sample() and readerDefaults() build one filled and one default record. The check functions send
 * these through readRecord() and writeRecord() and return failures as text, where an empty list
 * means success. checksFor() gathers the checks of several record types as function pointers, and
 * the macro at the end turns such a list into data-driven test slots. Record types need
 * operator==, default construction and their own JSON members for this to compile.
 */
#pragma once

// Generic checks that walk a record's field table: defaults, round trip,
// fallback on missing and ill-typed keys, and the writer's keys and types.
// Per-field work runs in plain loops over the table's keys so that checking
// every record stays cheap to compile.

#include "records/RecordFields.h"

#include <QJsonDocument>
#include <QStringList>
#include <QTest>

#include <tuple>
#include <utility>

namespace solvanta::testkit {

// The JSON shape a field is expected to have. It decides which ill-typed values the field is given
// and which type the writer must produce.
enum class Kind { Text, Number, Integer, Flag, StringList, RawObject, RawArray, RecordList };

// A field without its C++ types, so the loops over fields need not be templates. altKey is empty
// when the field has no second key.
struct FieldInfo {
    QString key;
    QString altKey;
    Kind kind;
};

template <class M> constexpr Kind kindOf()
{
    // The types are compared exactly, without conversions. A member type not named here ends up as
    // RecordList, so a new scalar type needs a branch of its own or it will be tested as an array.
    if constexpr (std::is_same_v<M, QString>)
        return Kind::Text;
    else if constexpr (std::is_same_v<M, double>)
        return Kind::Number;
    else if constexpr (std::is_same_v<M, int>)
        return Kind::Integer;
    else if constexpr (std::is_same_v<M, bool>)
        return Kind::Flag;
    else if constexpr (std::is_same_v<M, QStringList>)
        return Kind::StringList;
    else if constexpr (std::is_same_v<M, QJsonObject>)
        return Kind::RawObject;
    else if constexpr (std::is_same_v<M, QJsonArray>)
        return Kind::RawArray;
    else
        return Kind::RecordList;
}

template <class T> QList<FieldInfo> fieldInfos()
{
    QList<FieldInfo> out;
    // The table is a tuple of differently typed fields, so it is unfolded with std::apply. The
    // comma fold runs from left to right and keeps the order of the table.
    std::apply(
        [&](const auto &...f) {
            (out.append(FieldInfo{QString(f.jsonKey()), f.altKey ? QString(f.jsonAltKey()) : QString(),
                                  kindOf<typename std::decay_t<decltype(f)>::Member>()}),
             ...);
        },
        recordFields<T>);
    return out;
}

// Works out independently of the reader what a missing field should become. The struct default
// comes first, a reader default replaces it, and the floor is applied last. With a struct default
// of 0, no reader default and a floor of 1 the result is 1; with a reader default of 5 it is 5.
template <class T, class M> M expectedReadDefault(const Field<T, M> &f)
{
    M v = T{}.*(f.member);
    // Only text and numeric fields take a reader default from the table. Other types keep the
    // struct default even when the flag is set.
    if (f.hasReadDefault) {
        if constexpr (std::is_same_v<M, QString>)
            v = QString::fromUtf8(f.textReadDefault);
        else if constexpr (std::is_same_v<M, double> || std::is_same_v<M, int>)
            v = M(f.numberReadDefault);
    }
    // Applied after the reader default, so that a default below the floor is raised too.
    if constexpr (std::is_same_v<M, double> || std::is_same_v<M, int>) {
        if (f.hasFloor && v < M(f.floor)) v = M(f.floor);
    }
    return v;
}

// The record the reader makes of {}: struct defaults, reader defaults, floors.
template <class T> T readerDefaults()
{
    T r{};
    std::apply([&](const auto &...f) { ((r.*(f.member) = expectedReadDefault(f)), ...); }, recordFields<T>);
    return r;
}

// Declared ahead because sample() and sampleValue() call each other for nested record lists. The
// recursion ends at records without such lists; a record holding a list of its own type would
// recurse without end.
template <class T> T sample();

// Makes a value unlike dflt. n is the field's position counted from 1, so that two text fields
// swapped by a reader or writer show up as a difference.
template <class M> M sampleValue(const M &dflt, int n)
{
    if constexpr (std::is_same_v<M, QString>) {
        return QStringLiteral("sample %1").arg(n);
    } else if constexpr (std::is_same_v<M, double>) {
        // With a default of 0 the first field gets 2.25 and the second 3.25. The quarter has an
        // exact binary form, and it exposes a reader or writer that cuts numbers to whole ones.
        return dflt + 1.25 + n;
    } else if constexpr (std::is_same_v<M, int>) {
        // With a default of 0 the first field gets 4, a whole number as the Integer kind demands.
        return dflt + 3 + n;
    } else if constexpr (std::is_same_v<M, bool>) {
        // A flag has just one other value, so flags with the same default also share their sample.
        return !dflt;
    } else if constexpr (std::is_same_v<M, QStringList>) {
        return QStringList{QStringLiteral("alpha"), QStringLiteral("beta")};
    } else if constexpr (std::is_same_v<M, QJsonObject>) {
        return QJsonObject{{QStringLiteral("k"), n}};
    } else if constexpr (std::is_same_v<M, QJsonArray>) {
        return QJsonArray{n, QStringLiteral("x")};
    } else {
        using S = typename detail::RecordListTraits<M>::Element;
        // One filled and one untouched element, so the nested record is tried with samples and
        // with defaults, and the length and order of the list matter too.
        return M{sample<S>(), S{}};
    }
}

// A record whose every field differs from its default and from the others.
template <class T> T sample()
{
    T r{};
    int n = 0;
    // The comma fold fixes the order of evaluation, so ++n numbers the fields in table order. Each
    // field still holds its struct default when it is passed in.
    std::apply([&](const auto &...f) { ((r.*(f.member) = sampleValue(r.*(f.member), ++n)), ...); },
               recordFields<T>);
    return r;
}

inline QString jsonText(const QJsonValue &v)
{
    // A JSON document takes only an array or an object at its top, so the value is wrapped in an
    // array and the brackets are cut off again: 42 becomes "[42]" and then "42".
    return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

// Field-by-field differences of two written records over the declared keys.
inline QStringList differences(const QJsonObject &got, const QJsonObject &want,
                               const QList<FieldInfo> &fields, const QString &context)
{
    QStringList out;
    for (const FieldInfo &f : fields) {
        // value() gives Undefined for an absent key, which is not equal to Null. A key left out
        // and a key written as null are therefore told apart.
        const QJsonValue g = got.value(f.key), w = want.value(f.key);
        if (g != w)
            out << QStringLiteral("%1: %2 is %3, expected %4")
                       .arg(context, f.key, g.isUndefined() ? QStringLiteral("absent") : jsonText(g),
                            w.isUndefined() ? QStringLiteral("absent") : jsonText(w));
    }
    return out;
}

template <class T> QStringList checkDefaults()
{
    QStringList failures;
    const auto fields = fieldInfos<T>();
    // The records themselves are compared, and the differences only explain a failure. They cover
    // declared keys alone and may be empty, so the message in front makes sure the failure is
    // still reported.
    if (!(readRecord<T>(QJsonObject()) == readerDefaults<T>()))
        failures << QStringLiteral("{} does not read as the defaults")
                 << differences(writeRecord(readRecord<T>(QJsonObject())), writeRecord(readerDefaults<T>()),
                                fields, QStringLiteral("{}"));
    // Here the result must equal T{} and not the reader defaults. Where the two differ, the writer
    // has to write the field even at its struct default, or reading would put the reader default
    // in its place.
    if (!(readRecord<T>(writeRecord(T{})) == T{}))
        failures << QStringLiteral("a new record does not survive the round trip")
                 << differences(writeRecord(readRecord<T>(writeRecord(T{}))), writeRecord(T{}), fields,
                                QStringLiteral("new record"));
    return failures;
}

template <class T> QStringList checkRoundTrip()
{
    QStringList failures;
    const T s = sample<T>();
    // Guards the test itself: a sample equal to the defaults would survive a reader that ignores
    // its input.
    if (s == T{}) failures << QStringLiteral("sample equals the defaults");
    if (!(readRecord<T>(writeRecord(s)) == s))
        failures << QStringLiteral("round trip changed the record")
                 << differences(writeRecord(readRecord<T>(writeRecord(s))), writeRecord(s), fieldInfos<T>(),
                                QStringLiteral("round trip"));
    // The record's own members, its static writer and the free functions are separate ways in, so
    // each is held to the same result as the generic pair. The writers are compared as whole
    // objects, which includes keys outside the table.
    if (!(T::fromJson(s.toJson()) == s)) failures << QStringLiteral("member reader/writer differ");
    if (T::toJson(s) != toJson(s)) failures << QStringLiteral("static writer differs from generic");
    if (!(fromJson<T>(toJson(s)) == s)) failures << QStringLiteral("generic reader/writer differ");
    return failures;
}

// Values the reader must refuse for a kind, so that the field falls back to its default. Near
// misses are included on purpose, because a lenient conversion would accept them.
inline QList<QJsonValue> illTypedValues(Kind kind)
{
    const QJsonValue null(QJsonValue::Null);
    switch (kind) {
    case Kind::Text:
        return {QJsonValue(42), QJsonValue(true), null, QJsonArray{}, QJsonObject{}};
    case Kind::Number:
        // A number in quotes must not be parsed: "250" has to give the default and not 250.
        return {QJsonValue(QStringLiteral("250")), QJsonValue(true), null, QJsonArray{}};
    case Kind::Integer:
        // 2.5 is not whole, while 5000000000 and -3000000000 lie outside the 32-bit range of
        // -2147483648 to 2147483647. None may be rounded, cut or wrapped into an int.
        return {QJsonValue(2.5),          QJsonValue(QStringLiteral("3")),
                QJsonValue(5000000000.0), QJsonValue(-3e9),
                QJsonValue(true),         null};
    case Kind::Flag:
        // Neither 1 and 0 nor the words in quotes count as a flag. Reading 1 as true would hide
        // behind a default of true, so both numbers and both words are tried.
        return {QJsonValue(1), QJsonValue(0), QJsonValue(QStringLiteral("true")),
                QJsonValue(QStringLiteral("false")), null};
    case Kind::RawObject:
        return {QJsonValue(5), QJsonArray{}, QJsonValue(QStringLiteral("{}")), null};
    case Kind::StringList:
    case Kind::RawArray:
    case Kind::RecordList:
        return {QJsonValue(QStringLiteral("[]")), QJsonObject{}, QJsonValue(3), null};
    }
    // Reached only by a value outside the enum. The switch has no default label, which lets a
    // compiler warn when a new kind is not handled.
    return {};
}

// Every field, missing and then ill-typed: that field takes its reader
// default, every other field keeps what was written.
template <class T> QStringList checkFallbacks()
{
    QStringList failures;
    const auto fields = fieldInfos<T>();
    // Starts from samples, which differ from the struct defaults, so a neighbouring field that is
    // wrongly reset can be seen.
    const QJsonObject written = writeRecord(sample<T>());
    const QJsonObject defaults = writeRecord(readerDefaults<T>());
    for (const FieldInfo &f : fields) {
        // Expected result in written form: the samples with this one field at its default. If the
        // writer omits that default, the key must be absent as well.
        QJsonObject want = written;
        if (defaults.contains(f.key))
            want.insert(f.key, defaults.value(f.key));
        else
            want.remove(f.key);

        QJsonObject missing = written;
        missing.remove(f.key);
        // The alternative key goes too, or a value under it could stand in for the missing one and
        // no fallback would happen.
        if (!f.altKey.isEmpty()) missing.remove(f.altKey);
        failures << differences(writeRecord(readRecord<T>(missing)), want, fields,
                                QStringLiteral("without %1").arg(f.key));
        for (const QJsonValue &bad : illTypedValues(f.kind)) {
            // Built from the object without either key, so the bad value is the only source for
            // this field and nothing remains from the sample.
            QJsonObject ill = missing;
            ill.insert(f.key, bad);
            // All fields are compared, not only the damaged one, so a bad value that disturbs its
            // neighbours is reported. The label names the case, for example a key followed by =
            // "250".
            failures << differences(writeRecord(readRecord<T>(ill)), want, fields,
                                    QStringLiteral("%1 = %2").arg(f.key, jsonText(bad)));
        }
    }
    return failures;
}

inline bool hasJsonTypeOf(Kind kind, const QJsonValue &v)
{
    switch (kind) {
    case Kind::Text:
        return v.isString();
    case Kind::Number:
        return v.isDouble();
    // JSON has a single number type, so isDouble() would also let fractions through. The helper
    // decides whether the value is a whole int, and the number it stores in i is not used.
    case Kind::Integer: {
        int i = 0;
        return detail::wholeInt32(v, &i);
    }
    case Kind::Flag:
        return v.isBool();
    case Kind::RawObject:
        return v.isObject();
    case Kind::StringList:
    case Kind::RawArray:
    case Kind::RecordList:
        // Only the outer array is checked; the elements are covered by comparing records in the
        // round trip.
        return v.isArray();
    }
    return false;
}

// The writer puts every field under its own key with its JSON type, and adds
// only extraKeys beyond the table.
template <class T> QStringList checkWriter(const QStringList &extraKeys)
{
    QStringList failures;
    const auto fields = fieldInfos<T>();
    // Written from samples, so a writer that omits default values still has to put every field in.
    const QJsonObject o = writeRecord(sample<T>());
    QStringList declared;
    for (const FieldInfo &f : fields) {
        declared << f.key;
        if (!o.contains(f.key))
            failures << QStringLiteral("writer left out %1").arg(f.key);
        else if (!hasJsonTypeOf(f.kind, o.value(f.key)))
            failures << QStringLiteral("writer gave %1 the wrong JSON type").arg(f.key);
    }
    // Reverse direction: a misspelt or forgotten key in the writer shows up here as undeclared.
    // Figures written on purpose must be listed in extraKeys.
    for (const QString &key : o.keys()) {
        if (!declared.contains(key) && !extraKeys.contains(key))
            failures << QStringLiteral("writer added undeclared key %1").arg(key);
    }
    // removeDuplicates() returns how many entries it took out, so any result but 0 means two
    // fields claim the same key and would overwrite each other.
    if (declared.removeDuplicates() != 0) failures << QStringLiteral("a key is declared twice");
    return failures;
}

} // namespace solvanta::testkit

namespace solvanta::testkit {

// Keys a writer adds beyond its field table (figures for other readers).
template <class T> QStringList extraWrittenKeys();

} // namespace solvanta::testkit

namespace solvanta::testkit {

// The four checks of one record as plain functions. A test whose records are
// many builds these lists in several source files, one group of records each,
// so that no single file has to instantiate the checks of every record.
struct RecordChecks {
    // Serves as the row name in the test output, so a failure can be traced to its record type.
    const char *name;
    // Plain function pointers hide the record type, which lets checks of different records share
    // one list.
    QStringList (*defaults)();
    QStringList (*roundTrip)();
    QStringList (*fallbacks)();
    QStringList (*writer)();
};

template <class T> QStringList writerChecks()
{
    // Gives checkWriter() the same signature without arguments as the other checks.
    // extraWrittenKeys() is only declared above, so each record type used here needs a definition,
    // even if it returns an empty list.
    return checkWriter<T>(extraWrittenKeys<T>());
}

// Expands to one entry per type in the order given. Taking the addresses instantiates the checks
// in the source file that calls this.
template <class... Records> QList<RecordChecks> checksFor()
{
    return {RecordChecks{recordName<Records>, &checkDefaults<Records>, &checkRoundTrip<Records>,
                         &checkFallbacks<Records>, &writerChecks<Records>}...};
}

// The row carries only an index, and the test slot looks it up in the list again. CHECKS must
// therefore yield the same records in the same order at each evaluation, otherwise a row would run
// the checks of another record than its name says.
inline void checkRows(const QList<RecordChecks> &checks)
{
    QTest::addColumn<int>("record");
    for (int i = 0; i < checks.size(); ++i)
        QTest::newRow(checks.at(i).name) << i;
}

} // namespace solvanta::testkit

// The four table-wide checks as test slots over a list of RecordChecks, given
// by the expression CHECKS (evaluated for every row).
#define SOLVANTA_RECORD_CHECK_TESTS(CHECKS)                                                                  \
    void defaults_data()                                                                                     \
    {                                                                                                        \
        testkit::checkRows(CHECKS);                                                                          \
    }                                                                                                        \
    void defaults()                                                                                          \
    {                                                                                                        \
        QFETCH(int, record);                                                                                 \
        const QStringList f = (CHECKS).at(record).defaults();                                                \
        QVERIFY2(f.isEmpty(), qPrintable(f.join(QLatin1Char('\n'))));                                        \
    }                                                                                                        \
    void roundTrip_data()                                                                                    \
    {                                                                                                        \
        testkit::checkRows(CHECKS);                                                                          \
    }                                                                                                        \
    void roundTrip()                                                                                         \
    {                                                                                                        \
        QFETCH(int, record);                                                                                 \
        const QStringList f = (CHECKS).at(record).roundTrip();                                               \
        QVERIFY2(f.isEmpty(), qPrintable(f.join(QLatin1Char('\n'))));                                        \
    }                                                                                                        \
    void fallbacks_data()                                                                                    \
    {                                                                                                        \
        testkit::checkRows(CHECKS);                                                                          \
    }                                                                                                        \
    void fallbacks()                                                                                         \
    {                                                                                                        \
        QFETCH(int, record);                                                                                 \
        const QStringList f = (CHECKS).at(record).fallbacks();                                               \
        QVERIFY2(f.isEmpty(), qPrintable(f.join(QLatin1Char('\n'))));                                        \
    }                                                                                                        \
    void writer_data()                                                                                       \
    {                                                                                                        \
        testkit::checkRows(CHECKS);                                                                          \
    }                                                                                                        \
    void writer()                                                                                            \
    {                                                                                                        \
        QFETCH(int, record);                                                                                 \
        const QStringList f = (CHECKS).at(record).writer();                                                  \
        QVERIFY2(f.isEmpty(), qPrintable(f.join(QLatin1Char('\n'))));                                        \
    }
