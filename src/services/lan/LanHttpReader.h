// The framing of one LAN request: the head, then (only when the caller lets
// it) a Content-Length body. It is a pure function of the bytes fed to it,
// with hard bounds, so it can be fuzzed on its own: the head must end within
// 16 KiB, a body is at most 6 MiB, and anything it will not frame exactly
// (chunked transfer, a Content-Length given twice or not a plain number, a
// request line without method and target, a control byte in the head) is
// refused, after which the server closes the connection without a reply.
// One request per reader: bytes after the body are never read as another;
// they are kept (up to a head's bound) for the next request of a connection
// that stays open (takeRest()).
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrlQuery>

#include <utility>

namespace solvanta {

struct LanHttpRequest {
    QString method; // upper-cased
    QString target; // as sent
    QString version; // "HTTP/1.1" as sent, upper-cased; empty when not given
    QString path;   // percent-decoded
    QUrlQuery query;
    QHash<QString, QString> headers; // lower-case name -> trimmed value
    QByteArray body;
    QString peer;

    // The first of: "x-monitor-key", a Bearer "authorization", the query's
    // "key", the query's "token"; trimmed, empty when none has text.
    QString pairingKey() const;
    QString queryValue(const QString &name) const;
};

class LanHttpReader {
public:
    enum class State {
        ReadingHead, // waiting for the blank line that ends the head
        HeadReady,   // head parsed; the caller decides whether to read a body
        ReadingBody, // waiting for the rest of the Content-Length bytes
        Complete,    // request() holds the whole request
        Refused,     // framing refused; close without a reply
    };

    static constexpr int kMaxHeadBytes = 16 * 1024;
    static constexpr qint64 kMaxBodyBytes = 6 * 1024 * 1024;

    explicit LanHttpReader(qint64 maxBodyBytes = kMaxBodyBytes) : m_maxBody(maxBodyBytes) {}

    // Takes more bytes off the connection and returns the new state.
    State feed(const QByteArray &bytes);
    // After HeadReady: go on to read the body (Complete at once when there is none).
    State acceptBody();
    State state() const { return m_state; }
    qint64 contentLength() const { return m_contentLength; }
    const LanHttpRequest &request() const { return m_request; }
    LanHttpRequest &request() { return m_request; }
    // Why it refused, for tests.
    QString refusal() const { return m_refusal; }
    // The bytes that came after the request (a pipelined next request), and
    // whether more came than a head may hold (then they are not all there).
    QByteArray takeRest() { return std::exchange(m_rest, QByteArray()); }
    bool restOverflowed() const { return m_restOverflowed; }
    // Whether the peer's connection stays open after this request, as HTTP/1.1
    // has it: kept unless the peer says "Connection: close"; a peer speaking
    // HTTP/1.0 (or naming no version) keeps it only by asking with
    // "Connection: keep-alive".
    bool keepsConnection() const;

private:
    State refuse(const char *why);
    State parseHead(const QByteArray &head);
    void takeBody();
    void keepRest(const QByteArray &bytes);

    qint64 m_maxBody;
    State m_state = State::ReadingHead;
    QByteArray m_buffer;
    qint64 m_contentLength = 0;
    LanHttpRequest m_request;
    QString m_refusal;
    QByteArray m_rest;
    bool m_restOverflowed = false;
};

} // namespace solvanta
