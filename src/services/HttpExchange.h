// One HTTP/1.1 request and its answer over a connection of its own, for the
// services that talk to outside parties. Everything the server controls is
// bounded: the size of the answer's head and of its body, the time with no
// byte moving, and the time of the whole exchange. Past a bound the connection
// is closed and what was read is freed. A redirect is handed back as it came;
// whether to follow it is the caller's decision.
//
// QNetworkAccessManager is not used here because it reads a reply's whole
// head into memory, however large, before anyone can look at it.
#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>

class QAbstractSocket;
class QTimer;

namespace solvanta {

struct HttpLimits {
    qint64 maxHeadBytes = 64 * 1024;
    qint64 maxBodyBytes = 4 * 1024 * 1024;
    int idleMs = 20000;     // no byte moving either way
    int deadlineMs = 60000; // the whole exchange, connecting included
};

struct HttpAnswer {
    enum class Failure {
        None,
        Refused, // the connection was refused
        HostNotFound,
        ClosedEarly, // the server closed before its answer was whole
        Idle,        // nothing moved for the idle limit
        Deadline,    // the exchange took longer than its deadline
        HeadTooLarge,
        BodyTooLarge,
        Malformed, // not an HTTP answer
        Secure,    // the TLS handshake failed
        Network,   // any other failure of the connection (networkError says which)
    };
    Failure failure = Failure::None;
    QString networkError;
    int status = 0; // 0 until a status line was read
    QByteArray reason;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool partial = false; // some of the answer had arrived when it failed

    QByteArray header(const QByteArray &name) const; // the first field of that name, any case
};

class HttpExchange : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const HttpAnswer &)>;

    // Sends `verb` to the request's URL with its raw headers, plus Host,
    // Content-Length (when there is a body) and "Connection: close".
    HttpExchange(const QByteArray &verb, const QNetworkRequest &request, const QByteArray &body,
                 const HttpLimits &limits, Done done, QObject *parent = nullptr);
    ~HttpExchange() override;

    // Who hears the answer (instead of the constructor's `done`).
    void setDone(Done done) { m_done = std::move(done); }
    // Where a body goes as it arrives rather than into the answer: asked
    // once the head is in (with the declared length, -1 for none), a null
    // sink keeps the body in the answer. A sink that refuses bytes ends the
    // exchange as an answer too large. The bounds hold either way.
    using BodySink = std::function<bool(const char *data, qint64 size)>;
    using SinkFor = std::function<BodySink(const HttpAnswer &head, qint64 declaredLength)>;
    void setBodySink(SinkFor sinkFor) { m_sinkFor = std::move(sinkFor); }
    // Starts the exchange; `done` is called exactly once, later, from the event
    // loop, unless the exchange is destroyed first.
    void start();

private:
    void onConnected();
    void onReadyRead();
    void onDisconnected();
    void onSocketError();
    bool parseHead(qsizetype end, qsizetype bodyStart);
    bool takeBody(const char *data, qint64 size);
    bool takeChunked(const char *data, qint64 size);
    bool appendBody(const char *data, qint64 size);
    void fail(HttpAnswer::Failure failure, const QString &networkError = QString());
    void succeed();
    void finish();
    void touch();

    QByteArray m_verb;
    QNetworkRequest m_request;
    QByteArray m_body;
    HttpLimits m_limits;
    Done m_done;
    SinkFor m_sinkFor;
    BodySink m_sink;
    qint64 m_bodyBytes = 0; // of the body read so far
    QAbstractSocket *m_socket = nullptr;
    QTimer *m_idle = nullptr;
    QTimer *m_deadline = nullptr;
    bool m_finished = false;
    HttpAnswer m_answer;

    enum class Stage { Connecting, Head, Body, Done } m_stage = Stage::Connecting;
    QByteArray m_head;
    qint64 m_expected = -1; // Content-Length; -1: chunked or until the connection closes
    bool m_chunked = false;
    enum class ChunkStep { Size, Data, DataEnd, Trailer } m_chunkStep = ChunkStep::Size;
    QByteArray m_chunkLine;
    qint64 m_chunkLeft = 0;
    qint64 m_trailerBytes = 0;
};

} // namespace solvanta
