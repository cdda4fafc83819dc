// A signed-in business with its LAN host listening on 127.0.0.1, and a raw
// client that speaks bytes to it, so framing, gate and routes are tested as a
// phone or a hostile peer would meet them.
#pragma once

#include "FreshVault.h"
#include "data/VaultDatabase.h"
#include "services/lan/LanPairing.h"
#include "services/lan/LanSyncServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTcpSocket>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace solvanta::test {

struct RawReply {
    bool answered = false; // any bytes came back
    int status = 0;
    QHash<QString, QString> headers; // lower-case names
    QByteArray body;
    QByteArray raw;
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

inline RawReply parseReply(const QByteArray &raw)
{
    RawReply r;
    r.raw = raw;
    r.answered = !raw.isEmpty();
    const qsizetype end = raw.indexOf("\r\n\r\n");
    if (end < 0) return r;
    const QList<QByteArray> lines = raw.left(end).split('\n');
    r.status = lines.value(0).split(' ').value(1).toInt();
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            r.headers.insert(QString::fromLatin1(line.left(colon)).toLower(),
                             QString::fromLatin1(line.mid(colon + 1)).trimmed());
    }
    r.body = raw.mid(end + 4);
    return r;
}

// The whole replies at the front of `raw`, taken off it.
inline QList<RawReply> takeReplies(QByteArray &raw)
{
    QList<RawReply> out;
    for (;;) {
        const qsizetype end = raw.indexOf("\r\n\r\n");
        if (end < 0) return out;
        const RawReply head = parseReply(raw.left(end + 4));
        const qsizetype length = head.headers.value(QStringLiteral("content-length")).toLongLong();
        if (raw.size() < end + 4 + length) return out;
        out << parseReply(raw.left(end + 4 + length));
        raw.remove(0, end + 4 + length);
    }
}

// Sends the pieces one after another (letting the event loop run between
// them) and reads until the server closes or `waitMs` passes.
inline RawReply exchange(quint16 port, const QList<QByteArray> &pieces, int waitMs = 3000,
                         const QHostAddress &from = QHostAddress(QHostAddress::LocalHost))
{
    QTcpSocket socket;
    if (from != QHostAddress(QHostAddress::LocalHost)) socket.bind(from, 0);
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    if (!QTest::qWaitFor([&]() { return socket.state() == QAbstractSocket::ConnectedState; }, 2000))
        return {};
    for (const QByteArray &piece : pieces) {
        socket.write(piece);
        socket.flush();
        QTest::qWait(5);
    }
    QByteArray raw;
    QTest::qWaitFor(
        [&]() {
            raw += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        waitMs);
    raw += socket.readAll();
    return parseReply(raw);
}

// A request as given, in the protocol version given, with a length for a body.
// Whether this process holds a listening TCP socket on the port (the
// kernel's socket table of this network namespace against this process's
// open descriptors). Tests run side by side may take a port the moment it
// is given up, so a port answering proves nothing of who still holds it.
inline bool thisProcessListensOn(quint16 port)
{
    QSet<QByteArray> inodes;
    for (const char *table : {"/proc/self/net/tcp", "/proc/self/net/tcp6"}) {
        QFile file{QString::fromLatin1(table)};
        if (!file.open(QIODevice::ReadOnly)) continue;
        file.readLine(); // the heading
        while (!file.atEnd()) {
            const QList<QByteArray> fields = file.readLine().simplified().split(' ');
            // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode
            if (fields.size() < 10 || fields.at(3) != "0A") continue;
            const QByteArray local = fields.at(1);
            bool ok = false;
            if (local.mid(local.lastIndexOf(':') + 1).toUShort(&ok, 16) == port && ok) inodes.insert(fields.at(9));
        }
    }
    if (inodes.isEmpty()) return false;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : descriptors.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
        const QByteArray target = QFile::symLinkTarget(descriptors.filePath(fd)).toUtf8();
        const qsizetype slash = target.lastIndexOf('/');
        const QByteArray name = target.mid(slash + 1);
        if (name.startsWith("socket:[") && inodes.contains(name.mid(8, name.size() - 9))) return true;
    }
    return false;
}

inline QByteArray rawRequest(const QByteArray &method, const QByteArray &target, const QByteArray &version,
                             const QByteArray &body = {}, const QList<QByteArray> &headers = {})
{
    QByteArray out = method + ' ' + target + (version.isEmpty() ? QByteArray() : ' ' + version) +
                     "\r\nHost: 127.0.0.1\r\n";
    for (const QByteArray &h : headers)
        out += h + "\r\n";
    if (!body.isEmpty() || method == "POST")
        out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "\r\n" + body;
    return out;
}

// An HTTP/1.1 request that, unless `headers` say otherwise, asks for its
// connection to close after the reply: one request per connection, whose
// end exchange() waits for.
inline QByteArray request(const QByteArray &method, const QByteArray &target, const QByteArray &body = {},
                          const QList<QByteArray> &headers = {})
{
    const bool saysConnection = std::any_of(headers.begin(), headers.end(), [](const QByteArray &h) {
        return h.trimmed().toLower().startsWith("connection:");
    });
    return rawRequest(method, target, "HTTP/1.1", body,
                      saysConnection ? headers : QList<QByteArray>(headers) << "Connection: close");
}

struct LanHost {
    FreshVault<VaultDatabase> fresh;
    std::unique_ptr<LanSyncServer> server;
    QString error;

    explicit LanHost(const QString &business = QStringLiteral("acme"), const LanServerLimits &limits = {})
    {
        error = fresh.open();
        if (!error.isEmpty()) return;
        useBusiness(business, QStringLiteral("Acme Traders"));
        server = std::make_unique<LanSyncServer>(fresh.get());
        server->setLimits(limits);
        server->setLanAddresses({QStringLiteral("127.0.0.1")});
        if (!server->start(0, QHostAddress(QHostAddress::LocalHost))) error = QStringLiteral("no port");
    }
    void useBusiness(const QString &id, const QString &name)
    {
        TenantProfile p = fresh->loadTenantProfile();
        p.id = id;
        p.name = name;
        fresh->saveTenantProfile(p);
    }
    VaultDatabase *vault() const { return fresh.get(); }
    quint16 port() const { return server->port(); }
    QString token() const { return fresh->monitorPairingToken(); }
    QString key(LanKeyScope scope) const { return lanScopedKey(token(), scope); }
    RawReply send(const QByteArray &bytes, int waitMs = 3000) const
    {
        return exchange(port(), {bytes}, waitMs);
    }
    // A request with the key in the X-Monitor-Key header.
    RawReply call(const QByteArray &method, const QByteArray &path, const QJsonObject &body = {},
                  LanKeyScope scope = LanKeyScope::Owner) const
    {
        const QByteArray payload =
            body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
        QList<QByteArray> headers;
        if (scope != LanKeyScope::None) headers << "X-Monitor-Key: " + key(scope).toUtf8();
        return send(request(method, path, payload, headers));
    }
};

} // namespace solvanta::test
