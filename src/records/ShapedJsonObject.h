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

#include <condition_variable>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace solvanta {

// The bytes of an answer still arriving: one thread adds them as they come,
// another reads those already in while it waits for the rest. They are held
// in one block of the size given at the start, which never moves, so what is
// read stays where it is while more comes in.
class ArrivingBytes {
public:
    // `capacity`: the most the answer may hold (its declared length, or the
    // bound its call puts on it). Only what arrives is ever touched. The
    // reader is woken once `wakeEvery` more bytes are in (or at the end), not
    // for each piece the connection hands over: the thread that receives
    // them (the window's) does not wake it hundreds of times a page.
    static constexpr qsizetype kWakeEvery = 256 * 1024;
    explicit ArrivingBytes(qsizetype capacity, qsizetype wakeEvery = kWakeEvery);

    // Adds the next bytes; false (nothing added) past the capacity or once
    // the answer has ended.
    bool add(const char *data, qsizetype size);
    // The answer is whole.
    void end();
    // The answer broke off: what came is not the answer.
    void breakOff();

    // On the reading thread: waits until `wakeEvery` bytes past `have` are
    // in or the answer has ended, and returns how many are in. *ended tells
    // it is whole, *broken that it broke off.
    qsizetype waitBeyond(qsizetype have, bool *ended, bool *broken);
    // Waits until the answer has ended or broken off; true when it ended whole.
    bool waitForEnd();
    // How many bytes have come.
    qsizetype size();
    const char *data() const { return m_bytes.constData(); }
    // Once ended: the bytes, taken out.
    QByteArray take();

private:
    const qsizetype m_wakeEvery;
    QByteArray m_bytes; // of the capacity from the start; only the first m_size bytes are the answer's
    std::mutex m_lock;
    std::condition_variable m_more;
    qsizetype m_size = 0;
    bool m_ended = false;
    bool m_broken = false;
    qsizetype m_wanted = std::numeric_limits<qsizetype>::max(); // the size the waiting reader is woken at
};

class ShapedJsonObject {
public:
    static constexpr int kMostNesting = 256;

    // The object the bytes hold, or null with *error saying why they are not
    // one (the offset of the first byte that is not as it should be).
    static std::shared_ptr<const ShapedJsonObject> read(QByteArray bytes, QString *error = nullptr);
    // The same for bytes still arriving, checked as they come: it returns
    // once the answer has ended, the object when it is whole and one, else
    // null with *error saying why (an answer broken off is never one).
    static std::shared_ptr<const ShapedJsonObject> read(ArrivingBytes &arriving, QString *error = nullptr);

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
    static std::shared_ptr<const ShapedJsonObject> readFrom(const char *start, qsizetype size,
                                                            ArrivingBytes *arriving, QString *error);
    struct Span {
        std::uint32_t begin = 0;
        std::uint32_t size = 0;
    };
    QByteArray m_bytes;
    QJsonObject m_scalars;
    QHash<QString, std::vector<Span>> m_arrays; // each array member's elements
};

} // namespace solvanta
