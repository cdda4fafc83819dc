// The stand-in under load and abuse, on 127.0.0.0/8 only: clients that
// trickle their requests or never send one, more connections than it keeps,
// bodies too large for their route or for the memory it gives bodies, and a
// large upload that goes to disk. Health keeps answering throughout.
#include "StandinProcess.h"

#include <QCryptographicHash>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using namespace solvanta::test;

namespace {

// A blocking connection to the stand-in from a chosen loopback address.
int connectFrom(const char *from, int port, bool wait = true)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (wait ? 0 : SOCK_NONBLOCK), 0);
    if (fd < 0) return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 && wait) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const QByteArray &bytes)
{
    qsizetype at = 0;
    while (at < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
        if (n <= 0) return false;
        at += n;
    }
    return true;
}

// What the stand-in sends until it closes (or `ms` pass).
QByteArray readUntilClosed(int fd, int ms)
{
    QByteArray in;
    QDeadlineTimer deadline(ms);
    char buffer[16384];
    while (!deadline.hasExpired()) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, int(std::max<qint64>(1, deadline.remainingTime()))) <= 0) break;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        in.append(buffer, n);
    }
    return in;
}

int statusOf(const QByteArray &answer)
{
    return answer.startsWith("HTTP/1.1 ") ? answer.mid(9, 3).toInt() : 0;
}

QString messageOf(const QByteArray &answer)
{
    const QByteArray body = answer.mid(answer.indexOf("\r\n\r\n") + 4);
    return QJsonDocument::fromJson(body).object().value(QStringLiteral("message")).toString();
}

QByteArray postHead(const QByteArray &path, qint64 length, const QByteArray &extra = QByteArray())
{
    return "POST " + path +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
           QByteArray::number(length) + "\r\n" + extra + "\r\n";
}

// Clients that send their request head one byte at a time, from threads of
// their own, until told to stop.
class Tricklers {
public:
    Tricklers(int port, int count, int everyMs)
    {
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this, port, everyMs] {
                const int fd = connectFrom("127.0.0.1", port);
                const QByteArray head =
                    "GET /_standin/health HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + QByteArray(4000, 'x') +
                    "\r\n\r\n";
                for (qsizetype at = 0; fd >= 0 && !m_stop && at < head.size(); ++at) {
                    if (!sendAll(fd, head.mid(at, 1))) break;
                    for (int waited = 0; waited < everyMs && !m_stop; waited += 10)
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                if (fd >= 0) ::close(fd);
            });
    }
    ~Tricklers()
    {
        m_stop = true;
        for (std::thread &t : m_threads)
            t.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

} // namespace

class TestStandinLoad : public QObject {
    Q_OBJECT

    StandinProcess m_standin;

    bool setLimits(const QJsonObject &limits)
    {
        return m_standin.call("POST", QStringLiteral("/_standin/limits"), limits).status == 200;
    }
    QJsonObject counters()
    {
        return m_standin.call("GET", QStringLiteral("/_standin/limits"))
            .json.value(QStringLiteral("counters"))
            .toObject();
    }
    // Health through the desk's usual HTTP stack; the status, 0 when no answer within 10 s.
    int health() { return m_standin.call("GET", QStringLiteral("/_standin/health"), {}, {}, 10000).status; }

private slots:
    void initTestCase()
    {
        // Thousands of sockets of our own need more descriptors than a usual soft limit.
        rlimit files{};
        if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 8192) {
            files.rlim_cur = std::min<rlim_t>(files.rlim_max, 8192);
            setrlimit(RLIMIT_NOFILE, &files);
        }
        QVERIFY2(m_standin.start(), qPrintable(m_standin.lastError));
    }

    void cleanup()
    {
        QVERIFY(setLimits(
            QJsonObject{{"head_ms", 10000}, {"body_ms", 30000}, {"idle_ms", 15000}, {"per_peer", 64}}));
        QVERIFY(m_standin.isRunning());
    }

    // ---- slow and many connections ----

    void healthAnswersWhileClientsTrickle()
    {
        // More tricklers than the stand-in has workers, each well inside the head deadline.
        Tricklers tricklers(m_standin.port(), 40, 200);
        QTest::qWait(1000);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(health(), 200);
    }

    void headDeadlineEndsATrickler_data()
    {
        QTest::addColumn<int>("everyMs"); // 0: never a byte
        QTest::addRow("one byte every 100 ms") << 100;
        QTest::addRow("idle from the start") << 0;
    }
    void headDeadlineEndsATrickler()
    {
        QFETCH(int, everyMs);
        QVERIFY(setLimits(QJsonObject{{"head_ms", 600}}));
        const qint64 before = counters().value(QStringLiteral("head_timeouts")).toInteger();
        const int fd = connectFrom("127.0.0.1", m_standin.port());
        QVERIFY(fd >= 0);
        QByteArray answer;
        const QByteArray head = "GET /_standin/health HTTP/1.1\r\nX-Slow: " + QByteArray(500, 'x');
        for (qsizetype at = 0; answer.isEmpty() && at < head.size(); ++at) {
            if (everyMs > 0) sendAll(fd, head.mid(at, 1));
            answer = readUntilClosed(fd, everyMs > 0 ? everyMs : 5000);
        }
        if (answer.isEmpty()) answer = readUntilClosed(fd, 5000);
        answer += readUntilClosed(fd, 2000);
        ::close(fd);
        QCOMPARE(statusOf(answer), 408);
        QCOMPARE(messageOf(answer), QStringLiteral("The request head did not arrive within 0.6 seconds."));
        QCOMPARE(counters().value(QStringLiteral("head_timeouts")).toInteger(), before + 1);
    }

    void bodyDeadlineEndsASlowBody()
    {
        QVERIFY(setLimits(QJsonObject{{"body_ms", 500}, {"idle_ms", 400}}));
        const int fd = connectFrom("127.0.0.1", m_standin.port());
        QVERIFY(sendAll(fd, postHead("/solvanta/api/auth/login", 1000) + "{\"email\":"));
        const QByteArray answer = readUntilClosed(fd, 10000);
        ::close(fd);
        QCOMPARE(statusOf(answer), 408);
        QCOMPARE(messageOf(answer), QStringLiteral("The request body did not arrive in time."));
    }

    void healthAnswersBeside3000IdleConnections()
    {
        std::vector<int> idle;
        for (int i = 0; i < 3000; ++i) {
            const int fd = connectFrom("127.0.0.1", m_standin.port(), false);
            if (fd >= 0) idle.push_back(fd);
        }
        QCOMPARE(int(idle.size()), 3000);
        QTest::qWait(500);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(health(), 200);
        // It kept no more of them than one address may have.
        QVERIFY2(counters().value(QStringLiteral("peak_open")).toInt() <= 64 + 8,
                 qPrintable(QString::number(counters().value(QStringLiteral("peak_open")).toInt())));
        for (const int fd : idle)
            ::close(fd);
    }

    void oneAddressCannotCrowdOutAnother()
    {
        QVERIFY(setLimits(QJsonObject{{"per_peer", 3}}));
        const int port = m_standin.port();
        std::vector<int> crowd;
        for (int i = 0; i < 3; ++i)
            crowd.push_back(connectFrom("127.0.0.5", port));
        QTest::qWait(200);
        // A fourth from the same address takes the place of the oldest that sent nothing.
        const int fourth = connectFrom("127.0.0.5", port);
        QVERIFY(sendAll(fourth, "GET /_standin/health HTTP/1.1\r\nHost: x\r\n\r\n"));
        QCOMPARE(statusOf(readUntilClosed(fourth, 10000)), 200);
        QCOMPARE(readUntilClosed(crowd.front(), 5000), QByteArray()); // closed without a word
        char byte = 0;
        QCOMPARE(::recv(crowd.front(), &byte, 1, MSG_DONTWAIT), ssize_t(0));
        // Another address is served as before.
        const int other = connectFrom("127.0.0.6", port);
        QVERIFY(sendAll(other, "GET /_standin/health HTTP/1.1\r\nHost: x\r\n\r\n"));
        QCOMPARE(statusOf(readUntilClosed(other, 10000)), 200);
        for (const int fd : crowd)
            ::close(fd);
        ::close(fourth);
        ::close(other);
        QVERIFY(counters().value(QStringLiteral("replaced_oldest")).toInt() >= 1);
    }

    // ---- bodies ----

    void bodiesTooLargeForTheirRouteAreRefused_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QString tooLarge =
            QStringLiteral("The request body is larger than this address accepts (%1 MiB).");
        const QByteArray login = "/solvanta/api/auth/login";
        QTest::addRow("5 MiB declared to sign-in")
            << postHead(login, 5 * 1024 * 1024) << QByteArray() << 413 << tooLarge.arg(4);
        QTest::addRow("5 MiB chunked to sign-in")
            << QByteArray("POST " + login + " HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n")
            << QByteArray("500000\r\n" + QByteArray(5 * 1024 * 1024, 'a') + "\r\n0\r\n\r\n") << 413
            << tooLarge.arg(4);
        QTest::addRow("4 MiB exactly is read, then judged")
            << postHead(login, 4 * 1024 * 1024) << QByteArray(4 * 1024 * 1024, ' ') << 400
            << QStringLiteral("The request body must be a JSON object.");
        QTest::addRow("1 GiB declared to the backup upload")
            << postHead("/api/solvanta-desk/cloud-backup/upload", 1024LL * 1024 * 1024) << QByteArray() << 413
            << tooLarge.arg(QStringLiteral("667.7"));
    }
    void bodiesTooLargeForTheirRouteAreRefused()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, message);
        const int fd = connectFrom("127.0.0.1", m_standin.port());
        QVERIFY(sendAll(fd, head));
        sendAll(fd, body); // the refusal may come before all of it is out
        const QByteArray answer = readUntilClosed(fd, 15000);
        ::close(fd);
        QCOMPARE(statusOf(answer), status);
        QCOMPARE(messageOf(answer), message);
    }

    void bodiesInMemoryShareOneBudget()
    {
        const int port = m_standin.port();
        const QByteArray declared = postHead("/solvanta/api/auth/login", 4 * 1024 * 1024) + "{";
        // Sixteen bodies of 4 MiB on their way take all the memory bodies get...
        std::vector<int> slow;
        for (int i = 0; i < 16; ++i) {
            slow.push_back(connectFrom(i % 2 ? "127.0.0.7" : "127.0.0.8", port));
            QVERIFY(sendAll(slow.back(), declared));
        }
        QTest::qWait(200);
        // ... so a seventeenth is told to come back, and nothing else suffers.
        const int late = connectFrom("127.0.0.9", port);
        QVERIFY(sendAll(late, declared));
        const QByteArray answer = readUntilClosed(late, 10000);
        ::close(late);
        QCOMPARE(statusOf(answer), 503);
        QVERIFY(answer.contains("\r\nRetry-After: 2\r\n"));
        QCOMPARE(messageOf(answer),
                 QStringLiteral(
                     "The stand-in is taking in as many request bodies as it can; try again in a moment."));
        QCOMPARE(health(), 200);
        // When they are gone, the memory is free again.
        for (const int fd : slow)
            ::close(fd);
        QTRY_VERIFY_WITH_TIMEOUT(counters().value(QStringLiteral("open")).toInt() <= 2, 10000);
        const int next = connectFrom("127.0.0.9", port);
        QVERIFY(sendAll(next, declared));
        QVERIFY(sendAll(next, QByteArray(4 * 1024 * 1024 - 1, ' ')));
        QCOMPARE(statusOf(readUntilClosed(next, 15000)), 400);
        ::close(next);
    }

    void largeUploadGoesToDiskAndBack()
    {
        // 40 MB of backup, ten times what any JSON route takes.
        QByteArray backup(40 * 1024 * 1024, Qt::Uninitialized);
        for (qsizetype i = 0; i < backup.size(); ++i)
            backup[i] = char((i * 7919) >> 3);
        // (Written without a raw string: moc misreads one that ends in a quote.)
        const QByteArray prefix =
            "{\"email\":\"big@shop.example\",\"machine_id\":\"m-1\",\"vault_proof\":\"proof\","
            "\"filename\":\"big.bkp\",\"trigger\":\"manual\",\"backup_base64\":\"";
        const QByteArray encoded = backup.toBase64();
        const QByteArray suffix = "\"}";
        const int fd = connectFrom("127.0.0.1", m_standin.port());
        QVERIFY(sendAll(fd, postHead("/api/solvanta-desk/cloud-backup/upload",
                                     prefix.size() + encoded.size() + suffix.size())));
        QVERIFY(sendAll(fd, prefix) && sendAll(fd, encoded) && sendAll(fd, suffix));
        const QByteArray answer = readUntilClosed(fd, 60000);
        ::close(fd);
        QCOMPARE(statusOf(answer), 200);
        const QString id = QJsonDocument::fromJson(answer.mid(answer.indexOf("\r\n\r\n") + 4))
                               .object()
                               .value(QStringLiteral("id"))
                               .toString();
        QVERIFY(!id.isEmpty());
        // Nothing of it is left in the folder bodies arrive in.
        QCOMPARE(QDir(m_standin.dataFolder() + QStringLiteral("/incoming")).entryList(QDir::Files),
                 QStringList());

        const auto download = m_standin.call(
            "POST", QStringLiteral("/api/solvanta-desk/cloud-backup/download/") + id,
            QJsonObject{{"email", "big@shop.example"}, {"vault_proof", "proof"}, {"as_json", true}}, {},
            60000);
        QCOMPARE(download.status, 200);
        QVERIFY(download.json.value(QStringLiteral("success")).toBool());
        const QByteArray back = QByteArray::fromBase64(
            download.json.value(QStringLiteral("backup_base64")).toString().toLatin1());
        QCOMPARE(QCryptographicHash::hash(back, QCryptographicHash::Sha256),
                 QCryptographicHash::hash(backup, QCryptographicHash::Sha256));
    }

    void brokenUploadsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QString base64 = QStringLiteral("backup_base64 must hold the backup as base64.");
        QTest::addRow("not an object")
            << QByteArray("[1,2]") << 400 << QStringLiteral("The request body must be a JSON object.");
        QTest::addRow("cut off")
            << QByteArray("{\"email\":\"a@b.example\",\"filename\":\"x\",\"backup_base64\":\"QUJD") << 422
            << base64;
        QTest::addRow("not base64")
            << QByteArray(R"({"email":"a@b.example","filename":"x","backup_base64":"no way!"})") << 422
            << base64;
        QTest::addRow("data after padding")
            << QByteArray(R"({"email":"a@b.example","filename":"x","backup_base64":"QQ==QQ=="})") << 422
            << base64;
        QTest::addRow("no backup") << QByteArray(R"({"email":"a@b.example","filename":"x"})") << 422
                                   << base64;
        QTest::addRow("no e-mail") << QByteArray(R"({"filename":"x","backup_base64":"QUJD"})") << 422
                                   << QStringLiteral("email and filename are required.");
        QTest::addRow("nested object") << QByteArray(R"({"email":{"a":1},"backup_base64":"QUJD"})") << 400
                                       << QStringLiteral("The request body must be a JSON object.");
    }
    void brokenUploadsAreRefused()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, message);
        const int fd = connectFrom("127.0.0.1", m_standin.port());
        QVERIFY(sendAll(fd, postHead("/api/solvanta-desk/cloud-backup/upload", body.size()) + body));
        const QByteArray answer = readUntilClosed(fd, 15000);
        ::close(fd);
        QCOMPARE(statusOf(answer), status);
        QCOMPARE(messageOf(answer), message);
        QCOMPARE(
            QDir(m_standin.dataFolder() + QStringLiteral("/blobs")).entryList({QStringLiteral("*.incoming")}),
            QStringList());
    }
};

QTEST_GUILESS_MAIN(TestStandinLoad)
#include "tst_standinload.moc"
