#include "services/cloud/ApiClient.h"

#include "records/ShapedJsonObject.h"

#include "data/VaultDatabase.h"
#include "services/HttpExchange.h"
#include "services/ServiceAddress.h"
#include "uikit/MakerContacts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <cctype>
#include <utility>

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

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && effectivePort(a) == effectivePort(b);
}

QString secondsText(int ms)
{
    const int seconds = (ms + 999) / 1000;
    return QStringLiteral("%1 %2").arg(seconds).arg(seconds == 1 ? QStringLiteral("second")
                                                                 : QStringLiteral("seconds"));
}

QString sizeText(qint64 bytes)
{
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return QStringLiteral("%1 MB").arg(bytes / (1024 * 1024));
    if (bytes >= 1024 && bytes % 1024 == 0) return QStringLiteral("%1 KB").arg(bytes / 1024);
    return QStringLiteral("%1 bytes").arg(bytes);
}

// Why a call got no usable answer, said so a person can act on it.
QString failureText(const HttpAnswer &answer, const QUrl &url, int idleMs, int deadlineMs, qint64 replyLimit)
{
    const QString where = hostAndPort(url);
    switch (answer.failure) {
    case HttpAnswer::Failure::Idle:
        return QStringLiteral("No answer from %1 within %2.").arg(where, secondsText(idleMs));
    case HttpAnswer::Failure::Deadline:
        return QStringLiteral("%1 did not finish answering within %2, so the call was stopped.")
            .arg(where, secondsText(deadlineMs));
    case HttpAnswer::Failure::Refused:
        return QStringLiteral("Could not connect to %1: the connection was refused.").arg(where);
    case HttpAnswer::Failure::HostNotFound:
        return QStringLiteral("The server %1 could not be found.").arg(url.host());
    case HttpAnswer::Failure::ClosedEarly:
        return answer.partial
                   ? QStringLiteral("%1 closed the connection before its answer was complete.").arg(where)
                   : QStringLiteral("%1 closed the connection without an answer.").arg(where);
    case HttpAnswer::Failure::BodyTooLarge:
        return QStringLiteral(
                   "The answer from %1 is larger than the %2 this call accepts, so it was not read.")
            .arg(where, sizeText(replyLimit));
    case HttpAnswer::Failure::HeadTooLarge:
        return QStringLiteral("The answer from %1 has headers larger than %2, so it was not read.")
            .arg(where, sizeText(ApiClient::kReplyHeadLimitBytes));
    case HttpAnswer::Failure::Malformed:
        return QStringLiteral("%1 answered with something that is not HTTP.").arg(where);
    case HttpAnswer::Failure::Secure:
        return QStringLiteral("The secure connection to %1 failed: %2").arg(where, answer.networkError);
    case HttpAnswer::Failure::Network:
        return QStringLiteral("The connection to %1 failed: %2").arg(where, answer.networkError);
    case HttpAnswer::Failure::None:
        break;
    }
    return QString();
}

QString httpStatusText(const HttpAnswer &answer, const QUrl &url)
{
    const QString reason = QString::fromLatin1(answer.reason).trimmed();
    const QString where = hostAndPort(url);
    if (reason.isEmpty()) return QStringLiteral("%1 answered HTTP %2.").arg(where).arg(answer.status);
    return QStringLiteral("%1 answered HTTP %2 (%3).").arg(where).arg(answer.status).arg(reason);
}

// Nothing but blanks, looked at without copying the body.
bool isBlank(const QByteArray &body)
{
    return std::all_of(body.cbegin(), body.cend(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

// One call on its way: the request of its current step and what it may still take.
struct ApiClient::Call {
    QByteArray verb;
    QNetworkRequest request;
    QByteArray body;
    ApiCallback callback;
    qint64 replyLimit = kReplyLimitBytes;
    bool answerAsPage = false; // a large 2xx answer is kept as its bytes (getPage)
    int idleMs = kTransferTimeoutMs;
    int deadlineMs = kCallDeadlineMs;
    QElapsedTimer started;
    int redirects = 0;
    // A large page's body as it arrives, checked on a worker as it comes;
    // once it is whole, the answer it came with waits here for the worker.
    std::shared_ptr<ArrivingBytes> arriving;
    HttpAnswer arrived;
};

namespace {

// Ends the bytes of an answer that stops arriving without an end (the
// exchange dropped with its client): the worker reading them lets go.
struct ArrivingFeed {
    std::shared_ptr<ArrivingBytes> to;
    ~ArrivingFeed()
    {
        if (to) to->breakOff();
    }
};

} // namespace

ApiClient::ApiClient(VaultDatabase *vault, QObject *parent) : QObject(parent), m_vault(vault) {}

ApiClient::~ApiClient() = default;

bool ApiClient::isCloudSessionToken(const QString &token)
{
    return !token.isEmpty() && !isLocalSessionToken(token);
}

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
        if (isCloudSessionToken(token)) request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    }
    return request;
}

void ApiClient::get(const QString &path, const QMap<QString, QString> &query, ApiCallback callback,
                    qint64 replyLimit)
{
    send("GET", buildRequest(path, query), QByteArray(), std::move(callback), replyLimit);
}

void ApiClient::getPage(const QString &path, const QMap<QString, QString> &query, ApiCallback callback,
                        qint64 replyLimit)
{
    send("GET", buildRequest(path, query), QByteArray(), std::move(callback), replyLimit, true);
}

void ApiClient::post(const QString &path, const QJsonObject &body, ApiCallback callback, qint64 replyLimit)
{
    send("POST", buildRequest(path), QJsonDocument(body).toJson(QJsonDocument::Compact), std::move(callback),
         replyLimit);
}

void ApiClient::postWithToken(const QString &token, const QString &path, const QJsonObject &body,
                              ApiCallback callback)
{
    QNetworkRequest request = buildRequest(path);
    request.setRawHeader("Authorization", QByteArray());
    if (tokenMayGoTo(request.url()) && isCloudSessionToken(token))
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    send("POST", request, QJsonDocument(body).toJson(QJsonDocument::Compact), std::move(callback), kReplyLimitBytes);
}

void ApiClient::put(const QString &path, const QJsonObject &body, ApiCallback callback, qint64 replyLimit)
{
    send("PUT", buildRequest(path), QJsonDocument(body).toJson(QJsonDocument::Compact), std::move(callback),
         replyLimit);
}

void ApiClient::send(const QByteArray &verb, const QNetworkRequest &request, const QByteArray &body,
                     ApiCallback callback, qint64 replyLimit, bool answerAsPage)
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
    auto call = std::make_shared<Call>();
    call->verb = verb;
    call->request = request;
    call->body = body;
    call->callback = std::move(callback);
    call->replyLimit = replyLimit;
    call->answerAsPage = answerAsPage;
    call->idleMs = m_transferTimeoutMs;
    call->deadlineMs = m_callDeadlineMs;
    call->started.start();
    sendStep(call);
}

void ApiClient::sendStep(const std::shared_ptr<Call> &call)
{
    HttpLimits limits;
    limits.maxHeadBytes = kReplyHeadLimitBytes;
    limits.maxBodyBytes = call->replyLimit;
    limits.idleMs = call->idleMs;
    // The deadline covers the whole call: a redirect gets what is left of it.
    limits.deadlineMs = int(std::max<qint64>(1, call->deadlineMs - call->started.elapsed()));
    // The exchange is a child of the client: destroying the client drops the
    // call without calling back.
    auto *exchange = new HttpExchange(call->verb, call->request, call->body, limits, {}, this);
    if (call->answerAsPage) receiveAsItArrives(call, *exchange);
    exchange->setDone([this, call, exchange](const HttpAnswer &answer) {
        exchange->deleteLater();
        handleAnswer(call, answer);
    });
    exchange->start();
}

void ApiClient::receiveAsItArrives(const std::shared_ptr<Call> &call, HttpExchange &exchange)
{
    // A large 2xx page is checked as its bytes come, on a worker, so it is
    // ready to be written when its last byte is in rather than a whole pass
    // later. Nothing of it is handed on before it is whole and checked.
    QPointer<ApiClient> self(this);
    exchange.setBodySink([self, call](const HttpAnswer &head, qint64 declared) -> HttpExchange::BodySink {
        if (head.status < 200 || head.status > 299 || (declared >= 0 && declared < kParseOnWorkerBytes)) return {};
        auto arriving = std::make_shared<ArrivingBytes>(declared >= 0 ? declared : call->replyLimit);
        call->arriving = arriving;
        QThreadPool::globalInstance()->start([self, call, arriving]() {
            QString why;
            std::shared_ptr<const ShapedJsonObject> page = ShapedJsonObject::read(*arriving, &why);
            // Refused early, it is still read to its end: how it ends (cut
            // short, or whole and not an object) decides what is said.
            if (!page && !arriving->waitForEnd()) return; // the call already told why
            QJsonDocument document;
            bool bodyIsJson = true;
            bool bodyBlank = false;
            if (page && arriving->size() < kParseOnWorkerBytes) {
                // A small page goes on parsed, as one of declared length would.
                document = QJsonDocument(page->parsed());
                page.reset();
            } else if (page) {
                document = QJsonDocument(page->scalars());
            } else {
                const QByteArray body = arriving->take();
                QJsonParseError parseError;
                document = QJsonDocument::fromJson(body, &parseError);
                bodyIsJson = parseError.error == QJsonParseError::NoError;
                bodyBlank = isBlank(body);
            }
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, call, document, bodyIsJson, bodyBlank, page]() {
                    if (self) self->finish(call, call->arrived, document, bodyIsJson, bodyBlank, page);
                },
                Qt::QueuedConnection);
        });
        auto feed = std::make_shared<ArrivingFeed>();
        feed->to = std::move(arriving);
        return [feed](const char *data, qint64 size) { return feed->to->add(data, qsizetype(size)); };
    });
}

void ApiClient::handleAnswer(const std::shared_ptr<Call> &call, const HttpAnswer &answer)
{
    const QUrl here = call->request.url();
    const QByteArray location = answer.header("Location");
    if (answer.failure != HttpAnswer::Failure::None || !isRedirect(answer.status) || location.isEmpty()) {
        complete(call, answer);
        return;
    }

    // A redirect: followed only to the same scheme, host and port, where the
    // request, its token included, was going anyway.
    const QUrl next = here.resolved(QUrl::fromEncoded(location));
    ApiResponse refused;
    if (!next.isValid() || next.host().isEmpty())
        refused.error = QStringLiteral("Not followed: %1 sent this call on to an address that is not valid.")
                            .arg(hostAndPort(here));
    else if (!sameOrigin(next, here))
        refused.error =
            QStringLiteral(
                "Not followed: %1 sent this call on to %2, another address. Check the server address.")
                .arg(hostAndPort(here),
                     next.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment));
    else if (call->redirects >= kMaxRedirects)
        refused.error = QStringLiteral("Not followed: %1 sent this call on more than %2 times.")
                            .arg(hostAndPort(here))
                            .arg(kMaxRedirects);
    if (!refused.error.isEmpty()) {
        if (call->callback) call->callback(refused);
        return;
    }
    ++call->redirects;
    call->request.setUrl(next);
    // As browsers do: a 303, and a 301 or 302 after a POST, continue as a GET.
    if (answer.status == 303 || ((answer.status == 301 || answer.status == 302) && call->verb == "POST")) {
        call->verb = "GET";
        call->body.clear();
    }
    sendStep(call);
}

void ApiClient::complete(const std::shared_ptr<Call> &call, const HttpAnswer &answer)
{
    const QUrl url = call->request.url();
    if (const std::shared_ptr<ArrivingBytes> arriving = std::exchange(call->arriving, {})) {
        if (answer.failure == HttpAnswer::Failure::None) {
            // Whole: the worker checking it answers once it is through.
            call->arrived = answer;
            arriving->end();
            return;
        }
        // Cut short: nothing of it goes on; the worker lets go of it.
        arriving->breakOff();
    }
    ApiResponse response;
    if (answer.failure != HttpAnswer::Failure::None) {
        // No usable answer arrived: nothing of a refused one is kept.
        response.error = failureText(answer, url, call->idleMs, call->deadlineMs, call->replyLimit);
        response.unanswered = answer.failure != HttpAnswer::Failure::Refused &&
                              answer.failure != HttpAnswer::Failure::HostNotFound &&
                              answer.failure != HttpAnswer::Failure::Secure;
        if (call->callback) call->callback(response);
        return;
    }
    if (answer.body.size() >= kParseOnWorkerBytes) {
        // A large answer (the first pull of a whole catalogue) is parsed on a
        // worker thread so the window keeps painting; the callback still runs
        // on the GUI thread, and not at all once the client is gone.
        // The body goes with the worker's copy of the answer, on the worker:
        // the GUI thread gets the parsed document and the answer without it.
        // A page asked for as such is only checked there, and kept as its
        // bytes: parsed whole it would take several times their size.
        QPointer<ApiClient> self(this);
        const bool asPage = call->answerAsPage && answer.status >= 200 && answer.status <= 299;
        QThreadPool::globalInstance()->start([self, call, asPage, answer = HttpAnswer(answer)]() mutable {
            std::shared_ptr<const ShapedJsonObject> page;
            if (asPage) page = ShapedJsonObject::read(answer.body);
            QJsonDocument document;
            bool bodyIsJson = true;
            if (page) {
                document = QJsonDocument(page->scalars());
            } else {
                QJsonParseError parseError;
                document = QJsonDocument::fromJson(answer.body, &parseError);
                bodyIsJson = parseError.error == QJsonParseError::NoError;
            }
            const bool bodyBlank = isBlank(answer.body);
            answer.body = QByteArray();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, call, answer, document, bodyIsJson, bodyBlank, page]() {
                    if (self) self->finish(call, answer, document, bodyIsJson, bodyBlank, page);
                },
                Qt::QueuedConnection);
        });
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(answer.body, &parseError);
    finish(call, answer, document, parseError.error == QJsonParseError::NoError, isBlank(answer.body));
}

void ApiClient::finish(const std::shared_ptr<Call> &call, const HttpAnswer &answer, const QJsonDocument &document,
                       bool bodyIsJson, bool bodyBlank, std::shared_ptr<const ShapedJsonObject> page)
{
    const QUrl url = call->request.url();
    ApiResponse response;
    response.httpStatus = answer.status;
    response.page = std::move(page);
    if (bodyIsJson && document.isObject()) response.json = document.object();

    if (response.httpStatus >= 200 && response.httpStatus <= 299) {
        if (bodyBlank || bodyIsJson) {
            response.ok = true;
        } else {
            // A 2xx page that is not JSON at all (a login portal, a proxy's
            // notice) is not the cloud answering.
            response.error =
                QStringLiteral("%1 answered with something other than JSON.").arg(hostAndPort(url));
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
            else
                response.error = httpStatusText(answer, url);
        }
    }
    if (call->callback) call->callback(response);
}

} // namespace solvanta
