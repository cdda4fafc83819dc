#include "services/cloud/ApiClient.h"

#include "data/VaultDatabase.h"
#include "services/ServiceAddress.h"
#include "uikit/MakerContacts.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrlQuery>

namespace solvanta {

namespace {

const char kPlatformTag[] = "desktop-linux-qt6";

// Session tokens the desk makes for itself when it works offline: they mean
// nothing to the cloud and are never sent anywhere.
bool isLocalSessionToken(const QString &token)
{
    return token.startsWith(QLatin1String("offline-demo-session-")) ||
           token.startsWith(QLatin1String("local-owner-session-")) ||
           token.startsWith(QLatin1String("staff-local-session-"));
}

bool isAbsolute(const QString &path)
{
    return path.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ||
           path.startsWith(QLatin1String("http://"), Qt::CaseInsensitive);
}

int effectivePort(const QUrl &url)
{
    return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
}

QString hostAndPort(const QUrl &url)
{
    return url.port() == -1 ? url.host() : QStringLiteral("%1:%2").arg(url.host()).arg(url.port());
}

// The reply's own error, said so a person can act on it.
QString networkErrorText(QNetworkReply *reply, int timeoutMs)
{
    const QUrl url = reply->request().url();
    switch (reply->error()) {
    case QNetworkReply::OperationCanceledError: // the transfer time-out aborts the reply
    case QNetworkReply::TimeoutError: {
        const int seconds = (timeoutMs + 999) / 1000;
        return QStringLiteral("No answer from %1 within %2 %3.")
            .arg(hostAndPort(url))
            .arg(seconds)
            .arg(seconds == 1 ? QStringLiteral("second") : QStringLiteral("seconds"));
    }
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("Could not connect to %1: the connection was refused.").arg(hostAndPort(url));
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("%1 closed the connection without an answer.").arg(hostAndPort(url));
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("The server %1 could not be found.").arg(url.host());
    default:
        return reply->errorString();
    }
}

QString httpStatusText(QNetworkReply *reply, int status)
{
    const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().trimmed();
    const QString where = hostAndPort(reply->request().url());
    if (reason.isEmpty()) return QStringLiteral("%1 answered HTTP %2.").arg(where).arg(status);
    return QStringLiteral("%1 answered HTTP %2 (%3).").arg(where).arg(status).arg(reason);
}

} // namespace

ApiClient::ApiClient(VaultDatabase *vault, QObject *parent)
    : QObject(parent), m_vault(vault), m_network(new QNetworkAccessManager(this))
{
}

ApiClient::~ApiClient() = default;

QString ApiClient::baseUrl() const
{
    return serviceBaseUrl(m_vault, ServiceParty::Cloud);
}

void ApiClient::setBaseUrl(const QString &url)
{
    if (!m_vault) return;
    m_vault->writeSecureValue(serviceSettingKey(ServiceParty::Cloud), normalizedServiceUrl(url));
}

bool ApiClient::tokenMayGoTo(const QUrl &url) const
{
    // Only the cloud's own origin receives the session: not the maker's web
    // host, not a relay, not an address someone typed into a path.
    const QUrl cloud(baseUrl());
    return url.scheme().compare(cloud.scheme(), Qt::CaseInsensitive) == 0 &&
           url.host().compare(cloud.host(), Qt::CaseInsensitive) == 0 &&
           effectivePort(url) == effectivePort(cloud);
}

QNetworkRequest ApiClient::buildRequest(const QString &path, const QMap<QString, QString> &query) const
{
    QUrl url;
    if (isAbsolute(path)) {
        url = QUrl(path);
    } else {
        const QString relative = path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
        url = QUrl(baseUrl() + relative);
    }
    if (!query.isEmpty()) {
        QUrlQuery items;
        for (auto it = query.cbegin(); it != query.cend(); ++it)
            items.addQueryItem(it.key(), it.value());
        url.setQuery(items);
    }

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    const QByteArray version(maker::kProductVersion);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray("SolvantaDesk-Desktop/") + version);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("X-App-Version", version);
    request.setRawHeader("X-Client-Platform", kPlatformTag);
    request.setTransferTimeout(m_transferTimeoutMs);

    if (m_vault && tokenMayGoTo(url)) {
        const QString token = m_vault->authToken();
        if (!token.isEmpty() && !isLocalSessionToken(token))
            request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    }
    return request;
}

void ApiClient::get(const QString &path, const QMap<QString, QString> &query, ApiCallback callback)
{
    send("GET", buildRequest(path, query), QByteArray(), std::move(callback));
}

void ApiClient::post(const QString &path, const QJsonObject &body, ApiCallback callback)
{
    send("POST", buildRequest(path), QJsonDocument(body).toJson(QJsonDocument::Compact), std::move(callback));
}

void ApiClient::put(const QString &path, const QJsonObject &body, ApiCallback callback)
{
    send("PUT", buildRequest(path), QJsonDocument(body).toJson(QJsonDocument::Compact), std::move(callback));
}

void ApiClient::send(const QByteArray &verb, const QNetworkRequest &request, const QByteArray &body,
                     ApiCallback callback)
{
    const QString refusal = outsideAddressRefusal(request.url());
    if (!refusal.isEmpty()) {
        // Nothing leaves the machine; the caller still hears back later, never
        // from inside its own call.
        QTimer::singleShot(0, this, [callback = std::move(callback), refusal]() {
            ApiResponse response;
            response.error = refusal;
            if (callback) callback(response);
        });
        return;
    }
    QNetworkReply *reply =
        verb == "GET" ? m_network->get(request) : m_network->sendCustomRequest(request, verb, body);
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, callback = std::move(callback)]() { handleReplyFinished(reply, callback); });
}

void ApiClient::handleReplyFinished(QNetworkReply *reply, const ApiCallback &callback)
{
    ApiResponse response;
    response.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    const bool bodyIsJson = parseError.error == QJsonParseError::NoError;
    if (bodyIsJson && document.isObject()) response.json = document.object();

    const bool transferOk = reply->error() == QNetworkReply::NoError;
    if (transferOk && response.httpStatus >= 200 && response.httpStatus <= 299) {
        if (body.trimmed().isEmpty() || bodyIsJson) {
            response.ok = true;
        } else {
            // A 2xx page that is not JSON at all (a login portal, a proxy's
            // notice) is not the cloud answering.
            response.error = QStringLiteral("%1 answered with something other than JSON.")
                                 .arg(hostAndPort(reply->request().url()));
        }
    } else {
        if (response.httpStatus == 401) emit unauthorized();
        const QJsonValue errors = response.json.value(QStringLiteral("errors"));
        if (errors.isObject() && !errors.toObject().isEmpty()) {
            const QJsonValue first = errors.toObject().begin().value();
            if (first.isArray() && !first.toArray().isEmpty())
                response.error = first.toArray().first().toString();
        }
        if (response.error.isEmpty()) {
            const QJsonValue error = response.json.value(QStringLiteral("error"));
            const QJsonValue message = response.json.value(QStringLiteral("message"));
            if (error.isString())
                response.error = error.toString();
            else if (message.isString())
                response.error = message.toString();
            else if (response.httpStatus != 0 && (response.httpStatus < 200 || response.httpStatus > 299))
                response.error = httpStatusText(reply, response.httpStatus);
            else
                response.error = networkErrorText(reply, m_transferTimeoutMs);
        }
    }
    reply->deleteLater();
    if (callback) callback(response);
}

} // namespace solvanta
