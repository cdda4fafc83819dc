// The stand-in's view of one request and one answer, independent of the
// connection handling underneath: handlers read a Call and return a Reply.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace standin {

// What a JSON route takes at most: far more than any of the desk's requests,
// far less than what would let a few clients fill the stand-in's memory.
inline constexpr qint64 kJsonBodyLimit = 4 * 1024 * 1024;

struct Call {
    QString method; // "GET", "POST", …
    QString path;   // the whole path, prefix included, percent-decoded
    QStringList captures;
    QMap<QString, QString> query;
    QByteArray body;           // empty for a body received into bodyFile
    QString bodyFile;          // a large body kept on disk while its handler runs
    QJsonObject json;          // the body when it is a JSON object
    bool bodyIsObject = false; // false for an empty body, an array, a scalar or broken JSON
    QByteArray target;         // the request target as sent
    QByteArray version;        // "HTTP/1.1"
    std::vector<std::pair<QByteArray, QByteArray>> headers; // names as sent
    QString peer;                                           // the client's address

    // What a route's Prepare left for its handler (see Routes::addUpload).
    QString preparedFile;
    qint64 preparedBytes = 0;
    int preparedStatus = 0; // non-zero: the request is refused with this status
    QString preparedError;

    // Parses body into json / bodyIsObject.
    void parseJson();
    QString header(const char *name) const;
    QString bearerToken() const; // the text after "Bearer ", empty when absent
    QString text(const char *key) const { return json.value(QLatin1String(key)).toString(); }
    QString trimmed(const char *key) const { return text(key).trimmed(); }
};

// A reply body made piece by piece (a large file), so it never sits in
// memory whole. Read from one thread at a time.
class BodySource {
public:
    virtual ~BodySource() = default;
    // The body's size, or -1 when it is known only at its end (sent chunked).
    virtual qint64 size() const = 0;
    // Up to `max` next bytes into `out`: how many, 0 at the end, -1 on a failure.
    virtual qint64 read(char *out, qint64 max) = 0;
};

struct Reply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    std::shared_ptr<BodySource> stream; // when set, the body instead of `body`
    bool drop = false;                  // close the connection without any answer

    static Reply json(int status, const QJsonObject &object);
    static Reply message(int status, const QString &text); // {"message": text}
    static Reply raw(int status, const QByteArray &body, const QByteArray &contentType);
    static Reply dropped();
};

using Handler = std::function<Reply(const Call &)>;
// Work a route does before it needs the store (decoding a large upload), run
// outside the state lock; it may fill in the call for the handler.
using Prepare = std::function<void(Call &)>;

// A handler for POST routes that need a JSON object body: anything else is
// refused with 400 before the handler runs.
Handler jsonBody(Handler handler);

// How a route takes its request body: in memory up to `limit` bytes, or, for
// the few routes that take large uploads, into a file on disk.
struct BodyRule {
    qint64 limit = kJsonBodyLimit;
    bool toFile = false;
};

// The routes of the whole stand-in: method, a regular expression matched
// against the full path (captures become Call::captures), the handler.
class Routes {
public:
    void add(const char *method, const QString &pattern, Handler handler);
    // A route that never touches the store: it is answered without waiting for
    // the handlers that do (health stays quick while a large upload is stored).
    void addFree(const char *method, const QString &pattern, Handler handler);
    // A route whose body arrives in Call::bodyFile, up to `limit` bytes;
    // `prepare` reads it before the handler runs with the store.
    void addUpload(const char *method, const QString &pattern, qint64 limit, Prepare prepare,
                   Handler handler);
    struct Route {
        QString method;
        QRegularExpression pattern; // anchored at both ends
        Handler handler;
        BodyRule body;
        Prepare prepare;
        bool usesStore = true;
    };
    const std::vector<Route> &all() const { return m_routes; }
    // The route for a request (HEAD is answered by GET routes), its captures,
    // and whether any route has this path; null when none matches.
    const Route *find(const QString &method, const QString &path, QStringList *captures,
                      bool *pathKnown) const;
    // The body rule of the route a request goes to (the JSON limit when none matches).
    BodyRule bodyRule(const QString &method, const QString &path) const;

private:
    std::vector<Route> m_routes;
};

// Time text as every party of the stand-in writes it: ISO 8601 UTC with ms.
QString utcStamp();
QString randomDigits(int count);
QString randomToken(int bytes); // lower-case hex
QString newId();                // a UUID without braces
QString digitsOnly(const QString &text);

} // namespace standin
