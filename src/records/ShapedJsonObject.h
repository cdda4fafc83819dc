// A JSON object too large to hold parsed: its bytes are checked once, in one
// pass, and only where each of its members lies is kept; the elements of its
// arrays are parsed one at a time, when they are asked for, and let go by
// the asker. A page of a million products (125 MB of text) is held as its
// bytes and some 8 bytes an element, not as a parsed document of several
// times its size beside the rows made of it.
//
// The bytes are accepted as JSON exactly when every value in them is well
// formed (RFC 8259: strings of well-formed UTF-8 with no raw control
// characters, numbers, the three literals, objects and arrays nested at most
// kMostNesting deep) and the whole is one object with nothing but blanks
// around it. A member named twice counts with its last value, as
// QJsonDocument reads it.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace solvanta {

class ShapedJsonObject {
public:
    static constexpr int kMostNesting = 256;

    // The object the bytes hold, or null with *error saying why they are not
    // one (the offset of the first byte that is not as it should be).
    static std::shared_ptr<const ShapedJsonObject> read(QByteArray bytes, QString *error = nullptr);

    // The members that are not arrays, parsed: the small part of the object
    // (a time, a count, an error text).
    const QJsonObject &scalars() const { return m_scalars; }
    // Whether the object has a member of this name that is an array.
    bool hasArray(const QString &key) const { return m_arrays.contains(key); }
    // How many elements the array member `key` has (0 when there is no such
    // array member).
    qsizetype count(const QString &key) const;
    // Element `i` of the array member `key` as QJsonValue::toObject() would
    // give it: an object element parsed, anything else an empty object.
    QJsonObject objectAt(const QString &key, qsizetype i) const;
    // The whole object parsed, as QJsonDocument reads the same bytes: for
    // callers that take a small page whole.
    QJsonObject parsed() const;

private:
    struct Span {
        std::uint32_t begin = 0;
        std::uint32_t size = 0;
    };
    QByteArray m_bytes;
    QJsonObject m_scalars;
    QHash<QString, std::vector<Span>> m_arrays; // each array member's elements
};

} // namespace solvanta
