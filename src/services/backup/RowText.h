// A record's compact JSON text written straight from its field table, byte
// for byte what QJsonDocument(writeRecord(record)).toJson(Compact) gives:
// keys in the order a QJsonObject keeps them, numbers and strings as the
// compact writer puts them. The backup writes hundreds of thousands of rows;
// building each as a QJsonObject first was most of its time.
//
// Whatever the fast forms below do not cover (a string with characters the
// writer escapes, a number past 2^53, a raw object or array, a flat record)
// is written by QJsonDocument itself, so the text stays the writer's.
#pragma once

#include "data/tables/JsonText.h"
#include "records/DocumentLineDerived.h"
#include "records/RecordFields.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <deque>
#include <cmath>
#include <initializer_list>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace solvanta::backup {

// A key a record's own JSON has that the file writes under another name.
struct KeyRename {
    const char *record;
    const char *file;
};

namespace rowtext {

using JsonText::appendInteger;
using JsonText::appendNumber;
using JsonText::kExactWhole;

// One value as the compact writer puts it, through the writer itself.
inline void appendByWriter(QByteArray &out, const QJsonValue &value)
{
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    out.append(text.constData() + 1, text.size() - 2);
}

inline void appendString(QByteArray &out, const QString &s)
{
    // Surrogates are left to the writer: rare in a shop's data. Quotes,
    // backslashes and control characters are escaped as it escapes them (a
    // document's metadata, stored as JSON text, has quotes in every row).
    for (const QChar ch : s) {
        if (ch.isSurrogate()) {
            appendByWriter(out, QJsonValue(s));
            return;
        }
    }
    JsonText::appendString(out, s);
}

inline void appendValue(QByteArray &out, const QJsonValue &v)
{
    const qsizetype at = out.size();
    if (JsonText::appendValue(out, v)) return;
    out.truncate(at);
    appendByWriter(out, v);
}

// A derived value as the compact writer puts it from the record's own
// object: a string as such, a number as QJsonValue keeps it (a whole number
// past 2^53 is written as the object holds it).
inline void appendDerived(QByteArray &out, const QString &text)
{
    JsonText::appendString(out, text);
}
inline void appendDerived(QByteArray &out, double number)
{
    if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) > kExactWhole) {
        appendValue(out, QJsonObject{{QStringLiteral("v"), number}}.value(QLatin1String("v")));
        return;
    }
    appendNumber(out, number);
}

// The members of one object as they are made: each key with the range of
// its value's text in `values`, then written in key order.
struct Members {
    struct Member {
        std::string_view key;
        qsizetype from = 0;
        qsizetype size = 0;
    };
    std::vector<Member> members;
    QByteArray values;
    std::vector<QByteArray> ownKeys; // the keys not of a field table; `key` views them

    QByteArray &begin(std::string_view key)
    {
        members.push_back({key, values.size(), 0});
        return values;
    }
    QByteArray &begin(QByteArray key)
    {
        ownKeys.push_back(std::move(key));
        return begin(std::string_view(ownKeys.back().constData(), std::size_t(ownKeys.back().size())));
    }
    void end() { members.back().size = values.size() - members.back().from; }
    void clear()
    {
        members.clear();
        values.resize(0); // its room is kept for the next record
        ownKeys.clear();
    }

    void writeTo(QByteArray &out, std::initializer_list<const char *> dropped,
                 std::initializer_list<KeyRename> renamed)
    {
        for (Member &m : members)
            for (const auto &r : renamed)
                if (m.key == r.record) m.key = r.file;
        // A later member of the same key (a derived key) replaces the earlier.
        std::stable_sort(members.begin(), members.end(),
                         [](const Member &a, const Member &b) { return a.key < b.key; });
        out.append('{');
        bool first = true;
        for (std::size_t i = 0; i < members.size(); ++i) {
            const Member &m = members[i];
            if (i + 1 < members.size() && members[i + 1].key == m.key) continue;
            if (std::any_of(dropped.begin(), dropped.end(), [&m](const char *d) { return m.key == d; })) continue;
            if (!first) out.append(',');
            first = false;
            out.append('"');
            out.append(m.key.data(), qsizetype(m.key.size()));
            out.append("\":", 2);
            out.append(values.constData() + m.from, m.size);
        }
        out.append('}');
    }
};

template <class T> void appendRecord(QByteArray &out, const T &record);

template <class T, class M> void appendField(Members &members, const T &record, const Field<T, M> &f)
{
    const M &v = record.*(f.member);
    if constexpr (detail::isText<M> || detail::isStringList<M> || detail::RecordListTraits<M>::value) {
        if (f.writeRule == WriteRule::UnlessEmpty && v.isEmpty()) return;
    }
    if constexpr (detail::isNumber<M> || detail::isInteger<M>) {
        if (f.writeRule == WriteRule::OnlyPositive && !(v > 0)) return;
    }
    QByteArray &out = members.begin(std::string_view(f.key, std::size_t(f.keyLength)));
    if constexpr (detail::isText<M>) {
        appendString(out, v);
    } else if constexpr (detail::isNumber<M>) {
        appendNumber(out, v);
    } else if constexpr (detail::isInteger<M>) {
        appendInteger(out, qint64(v));
    } else if constexpr (detail::isFlag<M>) {
        out.append(v ? "true" : "false");
    } else if constexpr (detail::isStringList<M>) {
        out.append('[');
        for (qsizetype i = 0; i < v.size(); ++i) {
            if (i > 0) out.append(',');
            appendString(out, v.at(i));
        }
        out.append(']');
    } else if constexpr (detail::RecordListTraits<M>::value) {
        out.append('[');
        for (qsizetype i = 0; i < v.size(); ++i) {
            if (i > 0) out.append(',');
            appendRecord(out, v.at(i));
        }
        out.append(']');
    } else {
        appendByWriter(out, QJsonValue(v));
    }
    members.end();
}

// The record's object, its top-level keys dropped or renamed as given.
template <class T>
void appendRecord(QByteArray &out, const T &record, std::initializer_list<const char *> dropped,
                  std::initializer_list<KeyRename> renamed)
{
    static_assert(isRecord<T>, "no field table declared for this type");
    if constexpr (isFlatRecord<T>) {
        QJsonObject object = writeRecord(record);
        for (const char *key : dropped)
            object.remove(QLatin1String(key));
        for (const auto &r : renamed)
            if (object.contains(QLatin1String(r.record)))
                object.insert(QLatin1String(r.file), object.take(QLatin1String(r.record)));
        out.append(QJsonDocument(object).toJson(QJsonDocument::Compact));
    } else {
        // One set of members per depth of nesting on each thread, kept with
        // its room from record to record.
        thread_local std::deque<Members> pool;
        thread_local std::size_t depth = 0;
        if (pool.size() <= depth) pool.emplace_back();
        Members &members = pool[depth];
        members.clear();
        ++depth;
        std::apply([&](const auto &...f) { (appendField(members, record, f), ...); }, recordFields<T>);
        if constexpr (requires { recordDerivedValues(record, [](const char *, const auto &) {}); }) {
            // The derived keys written as they are made: no object is built
            // for them (a document's every line has some).
            recordDerivedValues(record, [&members](const char *key, const auto &value) {
                appendDerived(members.begin(std::string_view(key)), value);
                members.end();
            });
        } else if constexpr (requires(QJsonObject &object) { recordAfterWrite(record, object); }) {
            // Keys derived on writing, as the record's own writer adds them.
            QJsonObject derived;
            recordAfterWrite(record, derived);
            for (auto it = derived.constBegin(); it != derived.constEnd(); ++it) {
                appendValue(members.begin(it.key().toUtf8()), it.value());
                members.end();
            }
        }
        --depth;
        members.writeTo(out, dropped, renamed);
    }
}

template <class T> void appendRecord(QByteArray &out, const T &record)
{
    appendRecord(out, record, {}, {});
}

} // namespace rowtext

} // namespace solvanta::backup
