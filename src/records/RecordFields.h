#pragma once

// One field table per record drives both its JSON reader and its writer.
//
//   struct Widget {
//       SOLVANTA_RECORD(Widget)
//       QString id;
//       double price = 0;
//   };
//   SOLVANTA_RECORD_FIELDS(Widget,
//       field("id", &Widget::id),
//       field("price", &Widget::price).orElse("cost"))
//
// (or SOLVANTA_RECORD_TABLE in the header plus SOLVANTA_RECORD_JSON(Widget) in
// one .cpp, for records included everywhere) gives Widget::fromJson(obj),
// Widget::toJson(w), w.toJson(), operator== and the
// generic solvanta::fromJson<Widget>(obj) / solvanta::toJson(w) / listFromJson /
// listToJson.
//
// Reading starts from a default-constructed record and a key only replaces the
// default when it holds exactly the field's JSON type: a text field takes a
// string, a number field a number, an integer field a whole number within 32
// bits, a flag true or false. Numbers written as strings are never converted,
// unknown keys are ignored and reading never fails. A record that needs more
// (derived keys on write, trimming on read) declares
//   void recordAfterRead(Widget &, const QJsonObject &);
//   void recordAfterWrite(const Widget &, QJsonObject &);
// in namespace solvanta before its field table.
//
// A record made only of text, number, integer and flag members, each stored
// under its own member name, can instead be declared flat:
//
//   SOLVANTA_FLAT_RECORD_TABLE(Widget,
//       SOLVANTA_FLAT_FIELD(Widget, id),
//       SOLVANTA_FLAT_FIELD(Widget, pieces).atLeast(1))
//
// Its table is plain data (key, kind, offset, floor) and one compiled routine
// reads and writes every flat record by the same rules, so a flat record
// costs no template code of its own: the industry families, almost two
// hundred of them, are declared this way. The generic readRecord / writeRecord
// / listFromJson and SOLVANTA_RECORD_JSON work on both forms.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cmath>
#include <cstddef>
#include <tuple>
#include <type_traits>

namespace solvanta {

template <class T> inline constexpr bool isRecord = false;
template <class T> inline constexpr const char *recordName = nullptr;
template <class T> inline constexpr auto recordFields = std::tuple<>{};

// When a field's fallback key is consulted.
enum class AltKeyRule : unsigned char {
    WhenInvalid, // the primary key is absent or of the wrong type
    WhenAbsent,  // only when the primary key is not in the object at all
};

enum class WriteRule : unsigned char {
    Always,
    UnlessEmpty,  // text or list: leave the key out when empty
    OnlyPositive, // number: leave the key out unless above 0
};

// What a list of sub-records does with an array element that is not an object.
enum class NonObjectRule : unsigned char {
    Skip,
    ReadAsEmptyObject, // the element becomes a record of defaults
};

template <class T, class M> struct Field {
    using Record = T;
    using Member = M;

    const char *key = nullptr;
    qsizetype keyLength = 0;
    M T::*member = nullptr;

    const char *altKey = nullptr;
    qsizetype altKeyLength = 0;
    AltKeyRule altRule = AltKeyRule::WhenInvalid;

    WriteRule writeRule = WriteRule::Always;
    NonObjectRule nonObjects = NonObjectRule::Skip;

    bool hasFloor = false;
    double floor = 0;

    // A value the reader gives when no key supplies one, where that differs
    // from the default of a new record.
    bool hasReadDefault = false;
    double numberReadDefault = 0;
    const char *textReadDefault = nullptr;

    template <std::size_t N> constexpr Field orElse(const char (&alt)[N]) const
    {
        Field f = *this;
        f.altKey = alt;
        f.altKeyLength = qsizetype(N - 1);
        f.altRule = AltKeyRule::WhenInvalid;
        return f;
    }
    template <std::size_t N> constexpr Field orElseWhenAbsent(const char (&alt)[N]) const
    {
        Field f = orElse(alt);
        f.altRule = AltKeyRule::WhenAbsent;
        return f;
    }
    constexpr Field atLeast(double lowest) const
    {
        static_assert(std::is_arithmetic_v<M> && !std::is_same_v<M, bool>, "only numbers have a floor");
        Field f = *this;
        f.hasFloor = true;
        f.floor = lowest;
        return f;
    }
    constexpr Field readDefault(double value) const
    {
        static_assert(std::is_arithmetic_v<M> && !std::is_same_v<M, bool>,
                      "number default for a number field");
        Field f = *this;
        f.hasReadDefault = true;
        f.numberReadDefault = value;
        return f;
    }
    constexpr Field readDefault(const char *text) const
    {
        static_assert(std::is_same_v<M, QString>, "text default for a text field");
        Field f = *this;
        f.hasReadDefault = true;
        f.textReadDefault = text;
        return f;
    }
    constexpr Field omitWhenEmpty() const
    {
        Field f = *this;
        f.writeRule = WriteRule::UnlessEmpty;
        return f;
    }
    constexpr Field omitUnlessPositive() const
    {
        static_assert(std::is_arithmetic_v<M> && !std::is_same_v<M, bool>, "only numbers can be positive");
        Field f = *this;
        f.writeRule = WriteRule::OnlyPositive;
        return f;
    }
    constexpr Field nonObjectsAsDefaults() const
    {
        Field f = *this;
        f.nonObjects = NonObjectRule::ReadAsEmptyObject;
        return f;
    }

    QLatin1String jsonKey() const { return QLatin1String(key, keyLength); }
    QLatin1String jsonAltKey() const { return QLatin1String(altKey, altKeyLength); }
};

template <class T, class M, std::size_t N> constexpr Field<T, M> field(const char (&key)[N], M T::*member)
{
    Field<T, M> f;
    f.key = key;
    f.keyLength = qsizetype(N - 1);
    f.member = member;
    return f;
}

// The four kinds of member a flat record holds.
enum class FieldKind : unsigned char {
    Text,    // QString, from a JSON string
    Number,  // double, from any JSON number
    Integer, // int, from a JSON number that is whole and within 32 bits
    Flag,    // bool, from JSON true or false
};

// One member of a flat record, found at a byte offset in the record.
struct FlatField {
    const char *key = nullptr;
    qsizetype keyLength = 0;
    FieldKind kind = FieldKind::Text;
    std::size_t offset = 0;

    bool hasFloor = false;
    double floor = 0;

    // A value the reader gives when no key supplies one, where that differs
    // from the default of a new record.
    bool hasReadDefault = false;
    double numberReadDefault = 0;
    const char *textReadDefault = nullptr;

    constexpr FlatField atLeast(double lowest) const
    {
        if (kind != FieldKind::Number && kind != FieldKind::Integer) throw "only numbers have a floor";
        FlatField f = *this;
        f.hasFloor = true;
        f.floor = lowest;
        return f;
    }
    constexpr FlatField readDefault(double value) const
    {
        if (kind != FieldKind::Number && kind != FieldKind::Integer)
            throw "number default for a number field";
        FlatField f = *this;
        f.hasReadDefault = true;
        f.numberReadDefault = value;
        return f;
    }
    constexpr FlatField readDefault(const char *text) const
    {
        if (kind != FieldKind::Text) throw "text default for a text field";
        FlatField f = *this;
        f.hasReadDefault = true;
        f.textReadDefault = text;
        return f;
    }

    QLatin1String jsonKey() const { return QLatin1String(key, keyLength); }
};

template <std::size_t N>
constexpr FlatField flatField(const char (&key)[N], FieldKind kind, std::size_t offset)
{
    FlatField f;
    f.key = key;
    f.keyLength = qsizetype(N - 1);
    f.kind = kind;
    f.offset = offset;
    return f;
}

template <class T> inline constexpr bool isFlatRecord = false;
template <class T> inline constexpr auto flatFields = std::array<FlatField, 0>{};

template <class M> constexpr FieldKind flatKindOf()
{
    if constexpr (std::is_same_v<M, QString>)
        return FieldKind::Text;
    else if constexpr (std::is_same_v<M, double>)
        return FieldKind::Number;
    else if constexpr (std::is_same_v<M, int>)
        return FieldKind::Integer;
    else if constexpr (std::is_same_v<M, bool>)
        return FieldKind::Flag;
    else
        static_assert(sizeof(M) == 0, "a flat record holds only QString, double, int and bool");
}

namespace detail {

template <class L> struct RecordListTraits : std::false_type {
};
template <class S> struct RecordListTraits<QList<S>> : std::bool_constant<isRecord<S>> {
    using Element = S;
};

template <class M> constexpr bool isText = std::is_same_v<M, QString>;
template <class M> constexpr bool isFlag = std::is_same_v<M, bool>;
template <class M> constexpr bool isInteger = std::is_same_v<M, int>;
template <class M> constexpr bool isNumber = std::is_same_v<M, double>;
template <class M> constexpr bool isStringList = std::is_same_v<M, QStringList>;
template <class M> constexpr bool isRawObject = std::is_same_v<M, QJsonObject>;
template <class M> constexpr bool isRawArray = std::is_same_v<M, QJsonArray>;

// A JSON number that is a whole number inside the 32-bit signed range.
inline bool wholeInt32(const QJsonValue &v, int *out)
{
    if (!v.isDouble()) return false;
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d) return false;
    if (d < -2147483648.0 || d > 2147483647.0) return false;
    *out = int(d);
    return true;
}

// The one reader and writer of every flat record (RecordFields.cpp).
void readFlatFields(void *record, const FlatField *fields, std::size_t count, const QJsonObject &object);
void writeFlatFields(const void *record, const FlatField *fields, std::size_t count, QJsonObject &object);

} // namespace detail

template <class T> T readRecord(const QJsonObject &object);
template <class T> QJsonObject writeRecord(const T &record);

namespace detail {

// Takes v into out when it has the member's JSON type; out is untouched otherwise.
template <class M, class F> bool takeValue(const QJsonValue &v, M &out, const F &f)
{
    (void)f; // only lists of sub-records look at the field's options
    if constexpr (isText<M>) {
        if (!v.isString()) return false;
        out = v.toString();
        return true;
    } else if constexpr (isNumber<M>) {
        if (!v.isDouble()) return false;
        out = v.toDouble();
        return true;
    } else if constexpr (isInteger<M>) {
        return wholeInt32(v, &out);
    } else if constexpr (isFlag<M>) {
        if (!v.isBool()) return false;
        out = v.toBool();
        return true;
    } else if constexpr (isStringList<M>) {
        if (!v.isArray()) return false;
        const QJsonArray array = v.toArray();
        M list;
        list.reserve(array.size());
        for (const auto &e : array) {
            if (e.isString()) list.append(e.toString());
        }
        out = std::move(list);
        return true;
    } else if constexpr (isRawObject<M>) {
        if (!v.isObject()) return false;
        out = v.toObject();
        return true;
    } else if constexpr (isRawArray<M>) {
        if (!v.isArray()) return false;
        out = v.toArray();
        return true;
    } else if constexpr (RecordListTraits<M>::value) {
        using S = typename RecordListTraits<M>::Element;
        if (!v.isArray()) return false;
        const QJsonArray array = v.toArray();
        M list;
        list.reserve(array.size());
        for (const auto &e : array) {
            if (e.isObject())
                list.append(readRecord<S>(e.toObject()));
            else if (f.nonObjects == NonObjectRule::ReadAsEmptyObject)
                list.append(readRecord<S>(QJsonObject()));
        }
        out = std::move(list);
        return true;
    } else {
        static_assert(sizeof(M) == 0, "unsupported record field type");
        return false;
    }
}

// Kept out of line: a record's reader is then a short run of calls, one per
// field, instead of every field's code expanded in place.
template <class T, class M>
[[gnu::noinline]] void readField(T &record, const QJsonObject &object, const Field<T, M> &f)
{
    M &out = record.*(f.member);
    const QJsonValue primary = object.value(f.jsonKey());
    bool taken = !primary.isUndefined() && takeValue(primary, out, f);
    if (!taken && f.altKey && (f.altRule == AltKeyRule::WhenInvalid || primary.isUndefined())) {
        const QJsonValue alt = object.value(f.jsonAltKey());
        taken = !alt.isUndefined() && takeValue(alt, out, f);
    }
    if (!taken && f.hasReadDefault) {
        if constexpr (isText<M>)
            out = QString::fromUtf8(f.textReadDefault);
        else if constexpr (isNumber<M> || isInteger<M>)
            out = M(f.numberReadDefault);
    }
    if constexpr (isNumber<M> || isInteger<M>) {
        if (f.hasFloor && out < M(f.floor)) out = M(f.floor);
    }
}

template <class T, class M>
[[gnu::noinline]] void writeField(QJsonObject &object, const T &record, const Field<T, M> &f)
{
    const M &v = record.*(f.member);
    if constexpr (isText<M> || isStringList<M> || RecordListTraits<M>::value) {
        if (f.writeRule == WriteRule::UnlessEmpty && v.isEmpty()) return;
    }
    if constexpr (isNumber<M> || isInteger<M>) {
        if (f.writeRule == WriteRule::OnlyPositive && !(v > 0)) return;
    }

    if constexpr (isText<M> || isNumber<M> || isFlag<M> || isRawObject<M> || isRawArray<M>) {
        object.insert(f.jsonKey(), QJsonValue(v));
    } else if constexpr (isInteger<M>) {
        object.insert(f.jsonKey(), QJsonValue(qint64(v)));
    } else if constexpr (isStringList<M>) {
        object.insert(f.jsonKey(), QJsonArray::fromStringList(v));
    } else if constexpr (RecordListTraits<M>::value) {
        QJsonArray array;
        for (const auto &e : v)
            array.append(writeRecord(e));
        object.insert(f.jsonKey(), array);
    } else {
        static_assert(sizeof(M) == 0, "unsupported record field type");
    }
}

} // namespace detail

// The reader of every record: defaults first, then each key of the field table.
template <class T> T readRecord(const QJsonObject &object)
{
    static_assert(isRecord<T>, "no field table declared for this type");
    T record{};
    if constexpr (isFlatRecord<T>)
        detail::readFlatFields(&record, flatFields<T>.data(), flatFields<T>.size(), object);
    else
        std::apply([&](const auto &...f) { (detail::readField(record, object, f), ...); }, recordFields<T>);
    if constexpr (requires { recordAfterRead(record, object); }) recordAfterRead(record, object);
    return record;
}

// The writer of every record: one key per field under its own name.
template <class T> QJsonObject writeRecord(const T &record)
{
    static_assert(isRecord<T>, "no field table declared for this type");
    QJsonObject object;
    if constexpr (isFlatRecord<T>)
        detail::writeFlatFields(&record, flatFields<T>.data(), flatFields<T>.size(), object);
    else
        std::apply([&](const auto &...f) { (detail::writeField(object, record, f), ...); }, recordFields<T>);
    if constexpr (requires { recordAfterWrite(record, object); }) recordAfterWrite(record, object);
    return object;
}

template <class T>
requires isRecord<T> T fromJson(const QJsonObject &object)
{
    return readRecord<T>(object);
}

template <class T>
requires isRecord<T> QJsonObject toJson(const T &record)
{
    return writeRecord(record);
}

// A stored collection: every object element in order; anything else is skipped.
template <class T>
requires isRecord<T> QList<T> listFromJson(const QJsonArray &array)
{
    QList<T> list;
    list.reserve(array.size());
    for (const auto &e : array) {
        if (e.isObject()) list.append(readRecord<T>(e.toObject()));
    }
    return list;
}

template <class T>
requires isRecord<T> QJsonArray listToJson(const QList<T> &records)
{
    QJsonArray array;
    for (const T &r : records)
        array.append(writeRecord(r));
    return array;
}

} // namespace solvanta

// Inside a record struct: declares its reader, writers and member-wise equality.
#define SOLVANTA_RECORD(T)                                                                                   \
    static T fromJson(const QJsonObject &object);                                                            \
    static QJsonObject toJson(const T &record);                                                              \
    QJsonObject toJson() const;                                                                              \
    friend bool operator==(const T &, const T &) = default;

#define SOLVANTA_RECORD_TABLE_ONLY(T, ...)                                                                   \
    template <> inline constexpr bool isRecord<T> = true;                                                    \
    template <> inline constexpr const char *recordName<T> = #T;                                             \
    template <> inline constexpr auto recordFields<T> = std::tuple{__VA_ARGS__};

// Inside a flat record with many text members: its default constructor and
// destructor are declared here and compiled once, beside its reader
// (SOLVANTA_RECORD_LIFETIME_DEFINITIONS), instead of being expanded wherever a
// list of the record is built. Copies and moves stay inline, compiled only
// where they are used.
#define SOLVANTA_RECORD_OUT_OF_LINE_LIFETIME(T)                                                              \
    T();                                                                                                     \
    T(const T &) = default;                                                                                  \
    T(T &&) noexcept = default;                                                                              \
    T &operator=(const T &) = default;                                                                       \
    T &operator=(T &&) noexcept = default;                                                                   \
    ~T();

// In one .cpp, in namespace solvanta, for a record declared with
// SOLVANTA_RECORD_OUT_OF_LINE_LIFETIME.
#define SOLVANTA_RECORD_LIFETIME_DEFINITIONS(T)                                                              \
    T::T() = default;                                                                                        \
    T::~T() = default;

// After the struct, in namespace solvanta: the table of a flat record, whose
// reader and writer are compiled once, in the .cpp that holds
// SOLVANTA_RECORD_JSON(T). Every member is stored under its own name.
#define SOLVANTA_FLAT_RECORD_TABLE(T, ...)                                                                   \
    static_assert(std::is_standard_layout_v<T>, "a flat record is a plain struct of its members");           \
    template <> inline constexpr bool isRecord<T> = true;                                                    \
    template <> inline constexpr bool isFlatRecord<T> = true;                                                \
    template <> inline constexpr const char *recordName<T> = #T;                                             \
    template <> inline constexpr auto flatFields<T> = std::array{__VA_ARGS__};                               \
    extern template T readRecord<T>(const QJsonObject &);                                                    \
    extern template QJsonObject writeRecord<T>(const T &);

// One member of a flat record's table, stored under the member's own name.
#define SOLVANTA_FLAT_FIELD(T, member)                                                                       \
    ::solvanta::flatField(#member, ::solvanta::flatKindOf<decltype(T::member)>(), offsetof(T, member))

// After the struct, in namespace solvanta: the record's field table, with the
// reader and writer compiled wherever the header is included. Fine for a
// record used in a few places.
#define SOLVANTA_RECORD_FIELDS(T, ...)                                                                       \
    SOLVANTA_RECORD_TABLE_ONLY(T, __VA_ARGS__)                                                               \
    inline T T::fromJson(const QJsonObject &object)                                                          \
    {                                                                                                        \
        return readRecord<T>(object);                                                                        \
    }                                                                                                        \
    inline QJsonObject T::toJson(const T &record)                                                            \
    {                                                                                                        \
        return writeRecord(record);                                                                          \
    }                                                                                                        \
    inline QJsonObject T::toJson() const                                                                     \
    {                                                                                                        \
        return writeRecord(*this);                                                                           \
    }

// The same table for a record included all over the program: its reader and
// writer are compiled once, in the .cpp that holds SOLVANTA_RECORD_JSON(T).
#define SOLVANTA_RECORD_TABLE(T, ...)                                                                        \
    SOLVANTA_RECORD_TABLE_ONLY(T, __VA_ARGS__)                                                               \
    extern template T readRecord<T>(const QJsonObject &);                                                    \
    extern template QJsonObject writeRecord<T>(const T &);

// In one .cpp, in namespace solvanta, for a record declared with
// SOLVANTA_RECORD_TABLE.
#define SOLVANTA_RECORD_JSON(T)                                                                              \
    template T readRecord<T>(const QJsonObject &);                                                           \
    template QJsonObject writeRecord<T>(const T &);                                                          \
    T T::fromJson(const QJsonObject &object)                                                                 \
    {                                                                                                        \
        return readRecord<T>(object);                                                                        \
    }                                                                                                        \
    QJsonObject T::toJson(const T &record)                                                                   \
    {                                                                                                        \
        return writeRecord(record);                                                                          \
    }                                                                                                        \
    QJsonObject T::toJson() const                                                                            \
    {                                                                                                        \
        return writeRecord(*this);                                                                           \
    }
