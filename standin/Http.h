// The stand-in's view of one request and one answer, independent of the HTTP
// library underneath: handlers read a Call and return a Reply.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace httplib {
struct Request;
}

namespace standin {

struct Call {
    QString method; // "GET", "POST", …
    QString path;   // the whole path, prefix included
    QStringList captures;
    QMap<QString, QString> query;
    QByteArray body;
    QJsonObject json;          // the body when it is a JSON object
    bool bodyIsObject = false; // false for an empty body, an array, a scalar or broken JSON
    const httplib::Request *request = nullptr;

    QString header(const char *name) const;
    QString bearerToken() const; // the text after "Bearer ", empty when absent
    QString text(const char *key) const { return json.value(QLatin1String(key)).toString(); }
    QString trimmed(const char *key) const { return text(key).trimmed(); }
};

struct Reply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    bool drop = false; // close the connection without any answer

    static Reply json(int status, const QJsonObject &object);
    static Reply message(int status, const QString &text); // {"message": text}
    static Reply raw(int status, const QByteArray &body, const QByteArray &contentType);
    static Reply dropped();
};

using Handler = std::function<Reply(const Call &)>;

// A handler for POST routes that need a JSON object body: anything else is
// refused with 400 before the handler runs.
Handler jsonBody(Handler handler);

// The routes of the whole stand-in: method, a regular expression matched
// against the full path (captures become Call::captures), the handler.
class Routes {
public:
    void add(const char *method, const QString &pattern, Handler handler);
    struct Route {
        QString method;
        QRegularExpression pattern; // anchored at both ends
        Handler handler;
    };
    const std::vector<Route> &all() const { return m_routes; }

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
