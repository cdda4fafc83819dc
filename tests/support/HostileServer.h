// A loopback server that answers as a hostile or broken peer would, for the
// tests of the desk's outside clients. It reads each request whole (head and
// Content-Length body), keeps it, and hands the connection to the test's
// answer, which writes what it likes:
//
//     HostileServer server(HostileServer::stream(head, 400 * 1024 * 1024));
//     // … call server.root() + "/x" …
//     QVERIFY(server.written < 64 * 1024 * 1024); // the client stopped reading
//
// Only 127.0.0.0/8 addresses are ever used.
#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <memory>

namespace solvanta::test {

class HostileServer : public QObject {
public:
    using Answer = std::function<void(QTcpSocket *socket, const QByteArray &request, HostileServer &server)>;

    explicit HostileServer(Answer answer, const QHostAddress &address = QHostAddress::LocalHost,
                           quint16 port = 0)
        : m_answer(std::move(answer))
    {
        listening = m_server.listen(address, port);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++connections;
                auto buffer = std::make_shared<QByteArray>();
                auto answered = std::make_shared<bool>(false);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer, answered] {
                    *buffer += socket->readAll();
                    if (*answered) return;
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0) return;
                    static const QRegularExpression length(QStringLiteral("content-length:\\s*(\\d+)"),
                                                           QRegularExpression::CaseInsensitiveOption);
                    const auto m = length.match(QString::fromLatin1(buffer->left(end)));
                    if (buffer->size() < end + 4 + (m.hasMatch() ? m.captured(1).toLongLong() : 0)) return;
                    *answered = true;
                    requests.append(*buffer);
                    if (m_answer) m_answer(socket, *buffer, *this);
                });
                connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    ++closedByClient;
                    socket->deleteLater();
                });
            }
        });
    }

    bool listening = false;
    int connections = 0;
    int closedByClient = 0;
    QList<QByteArray> requests; // each as read: head and body
    qint64 written = 0;         // bytes a streaming answer got out

    quint16 port() const { return m_server.serverPort(); }
    QString root() const
    {
        return QStringLiteral("http://%1:%2")
            .arg(m_server.serverAddress().toString())
            .arg(m_server.serverPort());
    }

    // A whole answer at once.
    static Answer fixed(const QByteArray &answer)
    {
        return [answer](QTcpSocket *socket, const QByteArray &, HostileServer &) {
            socket->write(answer);
            socket->disconnectFromHost();
        };
    }

    // `head`, then `total` filler bytes as fast as the client reads them,
    // never more than a few hundred KB queued at a time.
    static Answer stream(const QByteArray &head, qint64 total, char filler = ' ')
    {
        return [head, total, filler](QTcpSocket *socket, const QByteArray &, HostileServer &server) {
            QPointer<QTcpSocket> guard(socket);
            const QByteArray chunk(256 * 1024, filler);
            auto left = std::make_shared<qint64>(total);
            auto pump = [guard, chunk, left, &server] {
                if (!guard || guard->state() != QAbstractSocket::ConnectedState) return;
                while (*left > 0 && guard->bytesToWrite() < 512 * 1024) {
                    const qint64 n = std::min<qint64>(*left, chunk.size());
                    guard->write(chunk.constData(), n);
                    *left -= n;
                    server.written += n;
                }
                if (*left == 0 && guard->bytesToWrite() == 0) guard->disconnectFromHost();
            };
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, pump);
            socket->write(head);
            server.written += head.size();
            pump();
        };
    }

    // `head`, then one byte of `drip` every `everyMs`, for as long as the client stays.
    static Answer drip(const QByteArray &head, const QByteArray &drip, int everyMs)
    {
        return [head, drip, everyMs](QTcpSocket *socket, const QByteArray &, HostileServer &server) {
            socket->write(head);
            auto *timer = new QTimer(socket);
            auto at = std::make_shared<qsizetype>(0);
            QObject::connect(timer, &QTimer::timeout, socket, [socket, drip, at, &server] {
                if (socket->state() != QAbstractSocket::ConnectedState) return;
                socket->write(drip.mid(*at % drip.size(), 1));
                ++*at;
                ++server.written;
            });
            timer->start(everyMs);
        };
    }

private:
    QTcpServer m_server;
    Answer m_answer;
};

} // namespace solvanta::test
