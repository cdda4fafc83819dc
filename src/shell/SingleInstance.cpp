/*
 * Two starts meet because both compute the same socket path from the user id and the resolved data
 * folder. A start has to try handOverToRunningInstance first, since listenForOtherInstances
 * removes whatever socket has that name before it listens. On the listening side a connection is
 * checked for its user, then read, and its text becomes a call on the current window.
 */
#include "shell/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMetaObject>
#include <QStandardPaths>
#include <QWidget>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace solvanta {

namespace {

// A folder that is this user's alone: owned by the user, no access for anyone else.
bool isPrivateFolder(const QString &path)
{
    if (path.isEmpty()) return false;
    struct stat info;
    // lstat does not follow a link, so a symlink of that name fails the S_ISDIR test even when it
    // points to a proper folder. The mask 077 covers group and others: mode 0700 passes, 0750
    // leaves 050 and fails.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

QString privateSocketFolder()
{
    // One of our own under the temporary folder, made private at creation; a
    // folder of that name that is not ours is not used.
    const QString folder =
        QDir(QDir::tempPath()).filePath(QStringLiteral("solvanta-desk-%1").arg(::geteuid()));
    ::mkdir(QFile::encodeName(folder).constData(), 0700);
    // Decides for a new and an existing folder alike, as mkdir leaves an existing one unchanged,
    // mode included.
    return isPrivateFolder(folder) ? folder : QString();
}

// The data folder as one spelling: a link or a "/../" names the same vault. The
// folder need not exist yet (a first start), so the deepest existing part is
// resolved and the rest kept as written.
QString dataFolderIdentity(const QString &dataFolder)
{
    QString path = QDir::cleanPath(QFileInfo(dataFolder).absoluteFilePath());
    QString rest;
    // With /a/link pointing to an empty /data, the path /a/link/new/vault moves "vault", then
    // "new/vault" into rest, and the result is /data/new/vault. Creating the folders later does
    // not change it, so a first start and a later one agree.
    while (!path.isEmpty() && !QFileInfo::exists(path)) {
        const QFileInfo info(path);
        rest = rest.isEmpty() ? info.fileName() : info.fileName() + QLatin1Char('/') + rest;
        const QString parent = info.absolutePath();
        if (parent == path) break;
        path = parent;
    }
    const QString resolved = QFileInfo(path).canonicalFilePath();
    const QString base = resolved.isEmpty() ? path : resolved;
    return rest.isEmpty() ? base : QDir(base).filePath(rest);
}

} // namespace

QString defaultDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString singleInstanceSocketName(const QString &dataFolder)
{
    const QString folder = privateSocketFolder();
    if (folder.isEmpty()) return {};
    // Sixteen hex digits, 64 bits of the digest, keep the name short: the path of a local socket
    // is limited to 108 bytes on Linux.
    const QByteArray digest =
        QCryptographicHash::hash(QFile::encodeName(dataFolderIdentity(dataFolder)), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    return QDir(folder).filePath(QStringLiteral("%1.desktop.ipc-%2-%3")
                                     .arg(QLatin1String(kDesktopFileName))
                                     .arg(::geteuid())
                                     .arg(QLatin1String(digest)));
}

bool localPeerIsThisUser(qintptr descriptor)
{
    if (descriptor < 0) return false;
    struct ucred peer;
    socklen_t length = sizeof peer;
    // These credentials are supplied by the kernel, not sent by the other process.
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) return false;
    return length == sizeof peer && peer.uid == ::geteuid();
}

bool handOverToRunningInstance(const QString &launchArgument, const QString &dataFolder)
{
    const QString name = singleInstanceSocketName(dataFolder);
    if (name.isEmpty()) return false;
    QLocalSocket socket;
    socket.connectToServer(name, QIODevice::WriteOnly);
    // A leftover socket file that nobody listens on also ends here, and the start goes on by
    // itself.
    if (!socket.waitForConnected(kHandoffWaitMs)) return false;
    if (!localPeerIsThisUser(socket.socketDescriptor())) {
        // Someone else's socket: it gets nothing, and this start runs on.
        socket.abort();
        return false;
    }
    // An empty argument would send no bytes, and the receiving side ignores an empty read, so the
    // raise text stands in for it.
    const QString text = launchArgument.isEmpty() ? QLatin1String(kRaiseLaunchText) : launchArgument;
    socket.write(text.toUtf8());
    socket.waitForBytesWritten(kHandoffWaitMs);
    socket.disconnectFromServer();
    return true;
}

QLocalServer *listenForOtherInstances(const QString &dataFolder)
{
    auto *server = new QLocalServer;
    // Access options take effect only when set before listen().
    server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = singleInstanceSocketName(dataFolder);
    if (!name.isEmpty()) {
        QLocalServer::removeServer(name);
        server->listen(name);
    }
    return server;
}

void onSingleInstanceConnection(QLocalServer *server, QObject *context,
                                const std::function<QWidget *()> &currentWindow)
{
    while (server->hasPendingConnections()) {
        QLocalSocket *connection = server->nextPendingConnection();
        if (!connection) break;
        if (!localPeerIsThisUser(connection->socketDescriptor())) {
            connection->abort();
            connection->deleteLater();
            continue;
        }
        // The lambda keeps its own copy of currentWindow, as the reference may not outlive this
        // call.
        QObject::connect(connection, &QLocalSocket::readyRead, context,
                         [connection, currentWindow] { onSingleInstanceMessage(connection, currentWindow); });
        QObject::connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
        // Bytes that came with the connection have already fired readyRead.
        if (connection->bytesAvailable() > 0) onSingleInstanceMessage(connection, currentWindow);
    }
}

void onSingleInstanceMessage(QLocalSocket *connection, const std::function<QWidget *()> &currentWindow)
{
    const QByteArray bytes = connection->readAll();
    if (!bytes.isEmpty())
        deliverLaunchText(currentWindow ? currentWindow() : nullptr, QString::fromUtf8(bytes));
    // The disconnect may schedule this too; a second deleteLater() on the same object is harmless.
    connection->deleteLater();
}

void deliverLaunchText(QWidget *window, const QString &text)
{
    if (!window) return;
    if (text == QLatin1String(kRaiseLaunchText)) {
        window->setWindowState(window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
        window->showNormal();
        window->raise();
        window->activateWindow();
        return;
    }
    // Called by name, so no window type is needed here; the direct connection runs it before this
    // function returns.
    QMetaObject::invokeMethod(window, "handleLaunchArgument", Qt::DirectConnection, Q_ARG(QString, text));
}

} // namespace solvanta
