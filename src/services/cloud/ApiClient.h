// The one client of the maker's cloud REST API: JSON over HTTPS with the
// session's bearer token. Calls are asynchronous on the GUI thread and report
// exactly once, through the caller's callback, unless the client is destroyed
// first.
#pragma once

#include <QJsonObject>
#include <QMap>
#include <QNetworkRequest>
#include <QObject>
#include <QString>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace solvanta {

class VaultDatabase;

// The result of one cloud call.
struct ApiResponse {
    bool ok = false;    // no network error and HTTP 2xx
    int httpStatus = 0; // 0 when no HTTP answer arrived
    QJsonObject json;   // the body when it is a JSON object, else empty
    QString error;      // empty when ok; otherwise why not, fit to show as plain text
};

using ApiCallback = std::function<void(const ApiResponse &)>;

class ApiClient : public QObject {
    Q_OBJECT
public:
    static constexpr int kTransferTimeoutMs = 20000;

    explicit ApiClient(VaultDatabase *vault, QObject *parent = nullptr);
    ~ApiClient() override;

    // The address relative paths are appended to: "api_base_url", else the
    // build's or built-in cloud address; no trailing "/".
    QString baseUrl() const;
    // Stores the address (trimmed, without trailing "/"); empty restores the default.
    void setBaseUrl(const QString &url);

    // The request the verbs send. A path starting with "https://" or "http://"
    // (any case) is used as it is; any other is put below baseUrl().
    QNetworkRequest buildRequest(const QString &path, const QMap<QString, QString> &query = {}) const;

    void get(const QString &path, const QMap<QString, QString> &query, ApiCallback callback);
    void post(const QString &path, const QJsonObject &body, ApiCallback callback);
    void put(const QString &path, const QJsonObject &body, ApiCallback callback);

    // How long a request may move no data before it fails. Tests shorten it.
    void setTransferTimeout(int milliseconds) { m_transferTimeoutMs = milliseconds; }
    int transferTimeout() const { return m_transferTimeoutMs; }

signals:
    void unauthorized();

private:
    void send(const QByteArray &verb, const QNetworkRequest &request, const QByteArray &body,
              ApiCallback callback);
    void handleReplyFinished(QNetworkReply *reply, const ApiCallback &callback);
    bool tokenMayGoTo(const QUrl &url) const;

    VaultDatabase *m_vault = nullptr;
    QNetworkAccessManager *m_network = nullptr;
    int m_transferTimeoutMs = kTransferTimeoutMs;
};

} // namespace solvanta
