// The one client of the maker's cloud REST API: JSON over HTTPS with the
// session's bearer token. Calls are asynchronous on the GUI thread and report
// exactly once, through the caller's callback, unless the client is destroyed
// first.
//
// What a server can make a call cost is bounded: each call takes an answer of
// at most the size its route declares (headers at most kReplyHeadLimitBytes),
// moves data at least every transferTimeout() and ends within callDeadline().
// A redirect is followed only within the same scheme, host and port; one
// anywhere else ends the call with an error naming that address, so the
// session token never leaves for it.
#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QNetworkRequest>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace solvanta {

struct HttpAnswer;
class HttpExchange;
class ShapedJsonObject;
class VaultDatabase;

// The result of one cloud call.
struct ApiResponse {
    bool ok = false;    // no network error and HTTP 2xx
    int httpStatus = 0; // 0 when no HTTP answer arrived
    QJsonObject json;   // the body when it is a JSON object, else empty
    // A large answer to getPage(), not parsed whole: its bytes, its arrays'
    // rows parsed as they are taken. `json` then holds only the members
    // that are not arrays.
    std::shared_ptr<const ShapedJsonObject> page;
    QString error;      // empty when ok; otherwise why not, fit to show as plain text
    // The request went out but no whole answer came back (silence, a cut
    // connection, an answer that could not be read): the server may have
    // acted on it.
    bool unanswered = false;
};

using ApiCallback = std::function<void(const ApiResponse &)>;

class ApiClient : public QObject {
    Q_OBJECT
public:
    static constexpr int kTransferTimeoutMs = 20000;            // no data moving
    static constexpr int kCallDeadlineMs = 60000;               // the whole call, redirects included
    static constexpr qint64 kReplyLimitBytes = 4 * 1024 * 1024; // the JSON routes' answer size
    static constexpr qint64 kReplyHeadLimitBytes = 64 * 1024;
    static constexpr int kMaxRedirects = 5;
    // Answers from this size on are parsed on a worker thread.
    static constexpr qint64 kParseOnWorkerBytes = 1024 * 1024;

    explicit ApiClient(VaultDatabase *vault, QObject *parent = nullptr);
    ~ApiClient() override;

    // Whether `token` is a cloud sign-in (sent to the cloud), not one of the
    // sessions the desk makes for itself offline.
    static bool isCloudSessionToken(const QString &token);

    // The address relative paths are appended to: "api_base_url", else the
    // build's or built-in cloud address; no trailing "/".
    QString baseUrl() const;
    // Stores the address (trimmed, without trailing "/"); empty restores the default.
    void setBaseUrl(const QString &url);

    // The request the verbs send. A path starting with "https://" or "http://"
    // (any case) is used as it is; any other is put below baseUrl().
    QNetworkRequest buildRequest(const QString &path, const QMap<QString, QString> &query = {}) const;

    // `replyLimit`: the largest answer body the route may send; a larger one
    // ends the call unread.
    void get(const QString &path, const QMap<QString, QString> &query, ApiCallback callback,
             qint64 replyLimit = kReplyLimitBytes);
    // The same for a route whose answer can be large (a page of the whole
    // catalogue): a 2xx answer from kParseOnWorkerBytes on comes as `page`.
    void getPage(const QString &path, const QMap<QString, QString> &query, ApiCallback callback,
                 qint64 replyLimit);
    void post(const QString &path, const QJsonObject &body, ApiCallback callback,
              qint64 replyLimit = kReplyLimitBytes);
    void put(const QString &path, const QJsonObject &body, ApiCallback callback,
             qint64 replyLimit = kReplyLimitBytes);
    // A POST under `token` rather than the session signed in now: the last
    // push of a session that ended while its sync chain was out. The token
    // goes only where the session's own would.
    void postWithToken(const QString &token, const QString &path, const QJsonObject &body, ApiCallback callback);

    // How long a request may move no data before it fails. Tests shorten it.
    void setTransferTimeout(int milliseconds) { m_transferTimeoutMs = milliseconds; }
    int transferTimeout() const { return m_transferTimeoutMs; }
    // How long a whole call may take, however slowly its data keeps moving.
    void setCallDeadline(int milliseconds) { m_callDeadlineMs = milliseconds; }
    int callDeadline() const { return m_callDeadlineMs; }

signals:
    void unauthorized();

private:
    struct Call;
    void send(const QByteArray &verb, const QNetworkRequest &request, const QByteArray &body,
              ApiCallback callback, qint64 replyLimit, bool answerAsPage = false);
    void sendStep(const std::shared_ptr<Call> &call);
    // A page's body is taken as it comes and checked on a worker meanwhile.
    void receiveAsItArrives(const std::shared_ptr<Call> &call, HttpExchange &exchange);
    void handleAnswer(const std::shared_ptr<Call> &call, const HttpAnswer &answer);
    void complete(const std::shared_ptr<Call> &call, const HttpAnswer &answer);
    // `bodyBlank`: the body held nothing but blanks (the answer may come
    // here without its body, let go where it was parsed).
    void finish(const std::shared_ptr<Call> &call, const HttpAnswer &answer, const QJsonDocument &document,
                bool bodyIsJson, bool bodyBlank, std::shared_ptr<const ShapedJsonObject> page = {});
    bool tokenMayGoTo(const QUrl &url) const;

    VaultDatabase *m_vault = nullptr;
    int m_transferTimeoutMs = kTransferTimeoutMs;
    int m_callDeadlineMs = kCallDeadlineMs;
};

} // namespace solvanta
