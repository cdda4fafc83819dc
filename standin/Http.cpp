/*
 * Turns a request body into the JSON fields of a Call, builds Reply values and finds the route for
 * a method and path. Routes are tried in the order they were added and the first match wins, so a
 * narrow pattern must be added before a broader one that also covers it. parseJson has to run
 * before a handler wrapped by jsonBody, which otherwise refuses the request. The remaining
 * functions make timestamps, ids and random text for the handlers.
 */
#include "Http.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUuid>

namespace standin {

void Call::parseJson()
{
    // Both fields are reset first, so every early exit leaves an empty object and a false flag.
    json = QJsonObject();
    bodyIsObject = false;
    if (body.isEmpty()) return;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error == QJsonParseError::NoError && document.isObject()) {
        json = document.object();
        bodyIsObject = true;
    }
}

QString Call::header(const char *name) const
{
    const QByteArray wanted(name);
    // The first header with this name wins, and an absent one gives a null string.
    for (const auto &[key, value] : headers)
        if (key.compare(wanted, Qt::CaseInsensitive) == 0) return QString::fromLatin1(value);
    return QString();
}

QString Call::bearerToken() const
{
    const QString value = header("Authorization");
    if (!value.startsWith(QLatin1String("Bearer "), Qt::CaseInsensitive)) return QString();
    return value.mid(7);
}

Reply Reply::json(int status, const QJsonObject &object)
{
    Reply reply;
    reply.status = status;
    reply.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return reply;
}

Reply Reply::message(int status, const QString &text)
{
    return json(status, QJsonObject{{QStringLiteral("message"), text}});
}

Reply Reply::raw(int status, const QByteArray &body, const QByteArray &contentType)
{
    Reply reply;
    reply.status = status;
    reply.body = body;
    reply.contentType = contentType;
    return reply;
}

Reply Reply::dropped()
{
    Reply reply;
    reply.drop = true;
    return reply;
}

Handler jsonBody(Handler handler)
{
    return [handler = std::move(handler)](const Call &call) {
        if (!call.bodyIsObject)
            return Reply::message(400, QStringLiteral("The request body must be a JSON object."));
        return handler(call);
    };
}

void Routes::add(const char *method, const QString &pattern, Handler handler)
{
    // Anchoring makes the pattern cover the whole path, so "/transaction" does not match
    // "/transaction/verify/abc".
    QRegularExpression re(QRegularExpression::anchoredPattern(pattern));
    Q_ASSERT(re.isValid());
    re.optimize();
    Route route;
    route.method = QString::fromLatin1(method);
    route.pattern = re;
    route.handler = std::move(handler);
    m_routes.push_back(std::move(route));
}

void Routes::addFree(const char *method, const QString &pattern, Handler handler)
{
    add(method, pattern, std::move(handler));
    // add() has just appended the route, so back() is the one to adjust.
    m_routes.back().usesStore = false;
}

void Routes::addUpload(const char *method, const QString &pattern, qint64 limit, Prepare prepare,
                       Handler handler)
{
    add(method, pattern, std::move(handler));
    m_routes.back().body = BodyRule{limit, true};
    m_routes.back().prepare = std::move(prepare);
}

const Routes::Route *Routes::find(const QString &method, const QString &path, QStringList *captures,
                                  bool *pathKnown) const
{
    *pathKnown = false;
    for (const Route &route : m_routes) {
        const QRegularExpressionMatch match = route.pattern.match(path);
        if (!match.hasMatch()) continue;
        *pathKnown = true;
        // A path match with the wrong method only sets pathKnown and the search goes on, which
        // lets the caller tell a wrong method from an unknown path.
        if (route.method != method &&
            !(route.method == QLatin1String("GET") && method == QLatin1String("HEAD")))
            continue;
        *captures = match.capturedTexts().mid(1);
        // Points into the vector, so adding another route may invalidate it.
        return &route;
    }
    return nullptr;
}

BodyRule Routes::bodyRule(const QString &method, const QString &path) const
{
    for (const Route &route : m_routes)
        if (route.method == method && route.pattern.match(path).hasMatch()) return route.body;
    return BodyRule{};
}

QString utcStamp()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

QString randomDigits(int count)
{
    QString digits;
    for (int i = 0; i < count; ++i)
        digits += QChar(u'0' + char16_t(QRandomGenerator::system()->bounded(10)));
    return digits;
}

QString randomToken(int bytes)
{
    // Each byte becomes two hex characters, so 8 bytes give 16. The buffer starts uninitialized
    // because the loop fills all of it.
    QByteArray raw(bytes, Qt::Uninitialized);
    for (int i = 0; i < bytes; ++i)
        raw[i] = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(raw.toHex());
}

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString digitsOnly(const QString &text)
{
    QString digits;
    for (const QChar c : text)
        if (c.isDigit()) digits += c;
    return digits;
}

} // namespace standin
