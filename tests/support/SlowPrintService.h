// A slow print service in front of a CupsSandbox: a socket of its own that
// passes every connection through to the sandbox's cupsd, but holds what a
// client sends on a new connection for `delayMs` first, as a busy, stalled or
// full print service answers. It runs on a thread of its own, so it keeps
// its time whatever the test's thread is doing. point() makes it the print
// system of the process (CUPS_SERVER), for every thread that asks after.
//
//     SlowPrintService slow(cups.socketPath(), 5000);
//     QVERIFY(slow.start());
//     slow.point();
#pragma once

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

namespace solvanta::test {

class SlowPrintService {
public:
    SlowPrintService(const QString &upstreamSocket, int delayMs)
        : m_upstream(upstreamSocket), m_delayMs(delayMs)
    {
    }
    ~SlowPrintService()
    {
        if (m_thread.isRunning()) {
            QMetaObject::invokeMethod(
                m_server, [this]() { delete m_server; }, Qt::BlockingQueuedConnection);
            m_thread.quit();
            m_thread.wait();
        }
    }

    QString socketPath() const { return m_dir.filePath(QStringLiteral("slow.sock")); }
    // Connections taken so far.
    int connections() const { return m_connections.load(); }

    bool start()
    {
        QSemaphore ready;
        bool listening = false;
        m_thread.start();
        m_anchor.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_anchor,
            [&]() {
                m_server = new QLocalServer;
                QObject::connect(m_server, &QLocalServer::newConnection, m_server,
                                 [this]() { takeConnections(); });
                listening = m_server->listen(socketPath());
                ready.release();
            },
            Qt::QueuedConnection);
        ready.acquire();
        return listening;
    }
    void point() const { qputenv("CUPS_SERVER", QFile::encodeName(socketPath())); }

private:
    // On the service's thread.
    void takeConnections()
    {
        while (QLocalSocket *client = m_server->nextPendingConnection()) {
            ++m_connections;
            client->setParent(m_server);
            auto held = std::make_shared<QByteArray>();
            auto *upstream = new QLocalSocket(client);
            QObject::connect(client, &QLocalSocket::readyRead, client, [client, upstream, held]() {
                const QByteArray bytes = client->readAll();
                if (upstream->state() == QLocalSocket::ConnectedState)
                    upstream->write(bytes);
                else
                    held->append(bytes);
            });
            QObject::connect(upstream, &QLocalSocket::connected, client, [upstream, held]() {
                upstream->write(*held);
                held->clear();
            });
            QObject::connect(upstream, &QLocalSocket::readyRead, client,
                             [client, upstream]() { client->write(upstream->readAll()); });
            QObject::connect(upstream, &QLocalSocket::disconnected, client, [client]() {
                client->flush();
                client->disconnectFromServer();
            });
            QObject::connect(client, &QLocalSocket::disconnected, client,
                             [client]() { client->deleteLater(); });
            const QString to = m_upstream;
            QTimer::singleShot(m_delayMs, upstream, [upstream, to]() { upstream->connectToServer(to); });
        }
    }

    QString m_upstream;
    int m_delayMs = 0;
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/solvanta-slowcups-XXXXXX")};
    QThread m_thread;
    QObject m_anchor;
    QLocalServer *m_server = nullptr;
    std::atomic_int m_connections{0};
};

} // namespace solvanta::test
