// Compact JSON text written straight into bytes, for the payloads every sale
// writes (its line items, its document, its products): the same bytes as the
// value through QJsonObject and QJsonDocument::toJson(Compact), without
// building the object first. The caller writes an object's keys in their
// sorted order, as QJsonObject keeps them.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cstddef>
#include <cstring>

namespace solvanta::JsonText {

// A string with QJsonDocument's escapes (a lone surrogate as \uXXXX).
void appendString(QByteArray &out, const QString &text);
// The largest whole number a double holds exactly; up to it the compact
// writer puts a whole double as an integer.
inline constexpr double kExactWhole = 9007199254740992.0;

// A number as QJsonValue keeps it: a whole number within ±2^53 as an integer,
// another in its shortest form, one that is not finite as null.
void appendNumber(QByteArray &out, double value);
void appendInteger(QByteArray &out, qint64 value);

// One value as the compact writer puts it. False, with part of it written,
// for a value whose text the writer alone knows: a whole number past ±2^53,
// whose kept form (integer or double) the value does not show.
bool appendValue(QByteArray &out, const QJsonValue &value);

// An object's compact text, byte for byte QJsonDocument(object).toJson(Compact)
// as a string, without going through the document: a sale writes its
// metadata out this way. An object appendValue() cannot write is left to
// QJsonDocument.
QString compactText(const QJsonObject &object);

// Room for `n` more bytes at the end of `out`, where the caller writes them:
// QByteArray's own appends each go through its general insert, and a sale
// writes some thousand pieces of JSON.
inline char *grow(QByteArray &out, qsizetype n)
{
    // The common case here, as QByteArray::resize() itself takes it: a
    // buffer of its own with room at its end (and for the terminator past it).
    QByteArray::DataPointer &d = out.data_ptr();
    if (!d.needsDetach() && n <= d.freeSpaceAtEnd()) {
        char *p = d.data() + d.size;
        d.size += n;
        p[n] = '\0';
        return p;
    }
    const qsizetype at = out.size();
    out.resize(at + n);
    return out.data() + at;
}
inline void put(QByteArray &out, const char *bytes, qsizetype n)
{
    std::memcpy(grow(out, n), bytes, std::size_t(n));
}

// One key and its value at a time, a comma before all but the first. The
// keys are the writer's own literals: their lengths are known as it compiles.
struct ObjectWriter {
    QByteArray &out;
    bool first = true;

    template <std::size_t N> void key(const char (&name)[N])
    {
        constexpr qsizetype n = qsizetype(N) - 1;
        char *p = grow(out, n + (first ? 3 : 4));
        if (!first) *p++ = ',';
        first = false;
        *p++ = '"';
        std::memcpy(p, name, std::size_t(n));
        p += n;
        *p++ = '"';
        *p = ':';
    }
    template <std::size_t N> void text(const char (&name)[N], const QString &value)
    {
        key(name);
        appendString(out, value);
    }
    template <std::size_t N> void number(const char (&name)[N], double value)
    {
        key(name);
        appendNumber(out, value);
    }
    template <std::size_t N> void flag(const char (&name)[N], bool value)
    {
        key(name);
        if (value)
            put(out, "true", 4);
        else
            put(out, "false", 5);
    }
    template <std::size_t N> void null(const char (&name)[N])
    {
        key(name);
        put(out, "null", 4);
    }
};

} // namespace solvanta::JsonText
