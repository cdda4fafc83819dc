#include "Http.h"

#include <httplib.h>

#include <QDateTime>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUuid>

namespace standin {

QString Call::header(const char *name) const
{
    if (!request || !request->has_header(name)) return QString();
    return QString::fromStdString(request->get_header_value(name));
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
    QRegularExpression re(QRegularExpression::anchoredPattern(pattern));
    Q_ASSERT(re.isValid());
    m_routes.push_back(Route{QString::fromLatin1(method), re, std::move(handler)});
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
