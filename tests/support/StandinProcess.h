// The local stand-in for one test (or one benchmark): started on a free port
// of 127.0.0.1 with its own temporary data folder, stopped at the end.
//
//     StandinProcess standin;
//     QVERIFY2(standin.start(), qPrintable(standin.lastError));
//     standin.seedVault(fresh.get()); // every outside party now points at it
//     const auto mail = standin.mailbox(QStringLiteral("ann@example.com"));
//
// The stand-in's output (its mailbox lines included) goes to a log file in the
// temporary folder; log() returns it.
#pragma once

#include "vault/VaultCore.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <csignal>
#include <sys/prctl.h>

namespace solvanta::test {

class StandinProcess {
public:
    struct Answer {
        int status = 0; // 0: no HTTP answer
        QJsonObject json;
        QByteArray body;
    };

    StandinProcess() = default;
    ~StandinProcess() { stop(); }
    StandinProcess(const StandinProcess &) = delete;
    StandinProcess &operator=(const StandinProcess &) = delete;

    // Starts the stand-in and waits until it listens; false with lastError set otherwise.
    bool start()
    {
        lastError.clear();
        if (!m_dir.isValid()) {
            lastError = QStringLiteral("no temporary folder");
            return false;
        }
        m_process.setProgram(QStringLiteral(SOLVANTA_STANDIN_EXE));
        m_process.setArguments(
            {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), dataFolder()});
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setStandardOutputFile(logPath());
        // A test that crashes takes its stand-in with it.
        m_process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_process.start();
        if (!m_process.waitForStarted(10000)) {
            lastError = QStringLiteral("the stand-in did not start: ") + m_process.errorString();
            return false;
        }
        static const QRegularExpression listening(
            QStringLiteral("listening on http://127\\.0\\.0\\.1:(\\d+)"));
        const QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
            const QRegularExpressionMatch match = listening.match(log());
            if (match.hasMatch()) {
                m_port = match.captured(1).toInt();
                break;
            }
            QThread::msleep(20);
        }
        if (m_port <= 0) {
            lastError = QStringLiteral("the stand-in did not start listening:\n") + log();
            stop();
            return false;
        }
        m_parties = call("GET", QStringLiteral("/_standin/parties")).json;
        return true;
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    bool isRunning() const { return m_process.state() == QProcess::Running; }
    qint64 pid() const { return m_process.processId(); }
    int port() const { return m_port; }
    QString root() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    QString dataFolder() const { return m_dir.filePath(QStringLiteral("data")); }
    QString logPath() const { return m_dir.filePath(QStringLiteral("standin.log")); }
    QString log() const
    {
        QFile file(logPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // The base address of a party on this stand-in, by the desk's party name.
    QString partyUrl(const QString &party) const { return root() + m_parties.value(party).toString(); }
    QStringList parties() const { return m_parties.keys(); }

    // Points every outside party of the vault at this stand-in.
    void seedVault(VaultCore *vault) const
    {
        for (const QString &party : parties()) {
            const QString key = party == QLatin1String("cloud") ? QStringLiteral("api_base_url")
                                                                : QStringLiteral("service_url:") + party;
            vault->writeSecureValue(key, partyUrl(party));
        }
    }

    // One request to the stand-in, waited for (at most `timeoutMs`).
    Answer call(const QByteArray &method, const QString &path, const QJsonObject &body = QJsonObject(),
                const QList<QPair<QByteArray, QByteArray>> &headers = {}, int timeoutMs = 15000) const
    {
        const QByteArray bytes = body.isEmpty() && method == "GET"
                                     ? QByteArray()
                                     : QJsonDocument(body).toJson(QJsonDocument::Compact);
        return callWithBody(method, path, bytes, headers, timeoutMs);
    }
    // The same with the body's bytes as given (JSON text as a desk of
    // another make might write it).
    Answer callWithBody(const QByteArray &method, const QString &path, const QByteArray &bytes,
                        const QList<QPair<QByteArray, QByteArray>> &headers = {}, int timeoutMs = 15000) const
    {
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(root() + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);
        QNetworkReply *reply = network.sendCustomRequest(request, method, bytes);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        if (!reply->isFinished()) loop.exec();
        Answer answer;
        if (reply->isFinished()) {
            answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            answer.body = reply->readAll();
            answer.json = QJsonDocument::fromJson(answer.body).object();
        } else {
            reply->abort();
        }
        delete reply;
        return answer;
    }

    // Messages a person would have received, oldest first; all, or those to one recipient.
    QJsonArray mailbox(const QString &to = QString()) const
    {
        QString path = QStringLiteral("/_standin/mailbox");
        if (!to.isEmpty()) path += QStringLiteral("?to=") + QString::fromLatin1(QUrl::toPercentEncoding(to));
        return call("GET", path).json.value(QStringLiteral("messages")).toArray();
    }

    // The requests that reached the parties, oldest first: method, path,
    // target, headers ("Name: value") and the start of the body.
    QJsonArray requests() const
    {
        return call("GET", QStringLiteral("/_standin/requests")).json.value(QStringLiteral("requests")).toArray();
    }
    void clearRequests() const { call("DELETE", QStringLiteral("/_standin/requests")); }

    // Adds a fault rule: mode "delay", "hang" or "drop" for `path` (a "*" at the end: a prefix).
    bool addFault(const QString &path, const QString &mode, int delayMs = 0, int times = -1) const
    {
        QJsonObject rule{{QStringLiteral("path"), path}, {QStringLiteral("mode"), mode}};
        if (delayMs > 0) rule.insert(QStringLiteral("delay_ms"), delayMs);
        if (times > 0) rule.insert(QStringLiteral("times"), times);
        return call("POST", QStringLiteral("/_standin/faults"), rule).status == 201;
    }
    // Answers `path` with this status, content type and body in place of its route.
    bool addReply(const QString &path, int status, const QByteArray &body,
                  const QString &contentType = QStringLiteral("application/json"), int times = -1) const
    {
        QJsonObject rule{{QStringLiteral("path"), path},
                         {QStringLiteral("mode"), QStringLiteral("reply")},
                         {QStringLiteral("status"), status},
                         {QStringLiteral("content_type"), contentType},
                         {QStringLiteral("body"), QString::fromUtf8(body)}};
        if (times > 0) rule.insert(QStringLiteral("times"), times);
        return call("POST", QStringLiteral("/_standin/faults"), rule).status == 201;
    }
    void clearFaults() const { call("DELETE", QStringLiteral("/_standin/faults")); }

    QString lastError;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    QJsonObject m_parties;
};

} // namespace solvanta::test
