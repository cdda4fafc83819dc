#include "services/hardware/DeviceUris.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace solvanta {

namespace {

constexpr int kConnectTimeoutMs = 2200;
constexpr int kDrainTimeoutMs = 2000;

constexpr std::array<const char *, 32> kThermalPrinterKeywords = {
    "pos-58",   "pos58",  "pos-80",   "pos80",  "xp-58",   "xp-80",   "xp58",    "xp80",
    "xprinter", "rongta", "gprinter", "hprt",   "goojprt", "zjiang",  "zj-58",   "zj-80",
    "mtp-ii",   "mtp-3",  "pt-210",   "tm-t20", "tm-t88",  "tm-m30",  "tm-u220", "tsp100",
    "tsp143",   "tsp650", "bixolon",  "srp-",   "ct-s",    "thermal", "receipt", "deli"};

constexpr std::array<const char *, 16> kVirtualPrinterKeywords = {
    "print to pdf", "save as pdf", "cups-pdf", "cups_pdf",     "adobe pdf", "foxit", "cutepdf", "bullzip",
    "novapdf",      "pdfcreator",  "pdf24",    "xps document", "onenote",   "fax",   "snagit",  "evernote"};

bool fail(QString *error, const QString &text)
{
    if (error) *error = text;
    return false;
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

QString shortWriteText(qint64 written, qint64 total, const QString &where)
{
    return QStringLiteral("Only %1 of %2 bytes reached %3.").arg(written).arg(total).arg(where);
}

bool sendTcp(const QString &rest, const QByteArray &data, QString *error)
{
    const TcpTarget target = parseTcpTarget(rest);
    QTcpSocket socket;
    socket.connectToHost(target.host, target.port);
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return fail(
            error,
            QStringLiteral("Could not connect to network printer %1: %2").arg(rest, socket.errorString()));

    qint64 accepted = 0;
    while (accepted < data.size()) {
        const qint64 n = socket.write(data.constData() + accepted, data.size() - accepted);
        if (n <= 0) break;
        accepted += n;
    }
    socket.flush();
    // Success means the bytes left for the printer, not that they sit in our buffer.
    const QDeadlineTimer deadline(kDrainTimeoutMs);
    while (socket.bytesToWrite() > 0 && !deadline.hasExpired()) {
        if (!socket.waitForBytesWritten(int(deadline.remainingTime()))) break;
    }
    const qint64 pending = socket.bytesToWrite();
    const QString socketError = socket.errorString();
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState) socket.waitForDisconnected(500);

    if (accepted == data.size() && pending == 0) return true;
    if (accepted == data.size())
        return fail(
            error,
            QStringLiteral("The network printer %1 did not take the data in time (%2 of %3 bytes "
                           "sent): %4")
                .arg(rest, QString::number(accepted - pending), QString::number(data.size()), socketError));
    return fail(error, shortWriteText(accepted, data.size(), QStringLiteral("the network printer ") + rest));
}

// Writes everything to a descriptor, waiting for a non-blocking node to take
// more until the drain time runs out.
qint64 writeAll(int fd, const QByteArray &data, int *lastErrno)
{
    qint64 written = 0;
    const QDeadlineTimer deadline(kDrainTimeoutMs);
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (n > 0) {
            written += n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !deadline.hasExpired()) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, int(qMax<qint64>(1, deadline.remainingTime())));
            continue;
        }
        *lastErrno = n < 0 ? errno : EIO;
        break;
    }
    return written;
}

bool sendUsb(const QString &uri, const QByteArray &data, QString *error)
{
    const QString path = uri.mid(6); // after "usb://", begins with /dev/
    QString node;
    if (!QFileInfo::exists(path))
        return fail(error, QStringLiteral("Cannot open USB device %1 (check permissions): %2")
                               .arg(path, systemError(ENOENT)));
    if (!resolveDeviceNode(path, &node, error)) return false;
    // Write-only and never created or truncated: the address names a device.
    const int fd = ::open(QFile::encodeName(node).constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(error, QStringLiteral("Cannot open USB device %1 (check permissions): %2")
                               .arg(path, systemError(errno)));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
        ::close(fd);
        return fail(error, QStringLiteral("%1 is not a device node under /dev.").arg(path));
    }
    int lastErrno = 0;
    const qint64 written = writeAll(fd, data, &lastErrno);
    ::close(fd);
    if (written == data.size()) return true;
    return fail(error, shortWriteText(written, data.size(), path) +
                           (lastErrno ? QStringLiteral(" ") + systemError(lastErrno) : QString()));
}

speed_t speedFor(int baud)
{
    switch (effectiveBaudRate(baud)) {
    case 115200:
        return B115200;
    case 19200:
        return B19200;
    default:
        return B9600;
    }
}

bool sendSerial(const QString &uri, const QByteArray &data, QString *error)
{
    const SerialTarget target = parseSerialTarget(uri.mid(uri.indexOf(QLatin1String("://")) + 3));
    const QString openFailed = QStringLiteral("Unable to open serial/Bluetooth node ") + target.node;
    if (!QFileInfo::exists(target.node)) return fail(error, openFailed);
    QString node;
    if (!resolveDeviceNode(target.node, &node, error)) return false;
    const int fd = ::open(QFile::encodeName(node).constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(error, openFailed);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
        ::close(fd);
        return fail(error, QStringLiteral("%1 is not a device node under /dev.").arg(target.node));
    }
    termios tio{};
    const bool isTerminal = ::tcgetattr(fd, &tio) == 0;
    if (isTerminal) {
        // Raw bytes: no newline translation, no echo, no flow characters.
        ::cfmakeraw(&tio);
        ::cfsetispeed(&tio, speedFor(target.baud));
        ::cfsetospeed(&tio, speedFor(target.baud));
        ::tcsetattr(fd, TCSANOW, &tio);
    }
    int lastErrno = 0;
    const qint64 written = writeAll(fd, data, &lastErrno);
    if (isTerminal) ::tcdrain(fd);
    ::close(fd);
    if (written == data.size()) return true;
    return fail(error, shortWriteText(written, data.size(), target.node) +
                           (lastErrno ? QStringLiteral(" ") + systemError(lastErrno) : QString()));
}

// "where:number" split at the last colon. Without a colon after the first
// character the whole text is the place and there is no number part.
bool splitAtLastColon(const QString &rest, QString *place, QString *number)
{
    const qsizetype colon = rest.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0) {
        *place = rest;
        return false;
    }
    *place = rest.left(colon);
    *number = rest.mid(colon + 1);
    return true;
}

} // namespace

bool isDirectDeviceUri(const QString &uri)
{
    return uri.startsWith(QLatin1String("tcp://")) || uri.startsWith(QLatin1String("usb:///dev/")) ||
           uri.startsWith(QLatin1String("serial://")) || uri.startsWith(QLatin1String("bt://"));
}

bool isThermalPrinterName(const QString &text)
{
    const QString lower = text.toLower();
    for (const char *keyword : kThermalPrinterKeywords)
        if (lower.contains(QLatin1String(keyword))) return true;
    return false;
}

bool isVirtualPrinterName(const QString &name)
{
    const QString lower = name.trimmed().toLower();
    if (lower.isEmpty() || lower == QLatin1String("pdf")) return true;
    for (const char *keyword : kVirtualPrinterKeywords)
        if (lower.contains(QLatin1String(keyword))) return true;
    return lower.endsWith(QLatin1String("_pdf")) || lower.endsWith(QLatin1String("-pdf")) ||
           lower.endsWith(QLatin1String(" pdf"));
}

TcpTarget parseTcpTarget(const QString &rest)
{
    TcpTarget target;
    QString portText;
    if (!splitAtLastColon(rest, &target.host, &portText)) return target;
    bool ok = false;
    const uint port = portText.toUInt(&ok);
    target.port = ok && port > 0 && port <= 65535 ? quint16(port) : quint16(9100);
    return target;
}

SerialTarget parseSerialTarget(const QString &rest)
{
    SerialTarget target;
    QString baudText;
    if (splitAtLastColon(rest, &target.node, &baudText)) target.baud = baudText.toInt();
    return target;
}

int effectiveBaudRate(int requested)
{
    return requested == 115200 || requested == 19200 ? requested : 9600;
}

bool resolveDeviceNode(const QString &path, QString *resolved, QString *error)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    struct stat st {};
    if (canonical.isEmpty() || !canonical.startsWith(QLatin1String("/dev/")) ||
        ::stat(QFile::encodeName(canonical).constData(), &st) != 0 || !S_ISCHR(st.st_mode))
        return fail(error, QStringLiteral("%1 is not a device node under /dev.").arg(path));
    *resolved = canonical;
    return true;
}

bool sendRawToDevice(const QString &uri, const QByteArray &data, QString *error)
{
    if (uri.startsWith(QLatin1String("tcp://"))) return sendTcp(uri.mid(6), data, error);
    if (uri.startsWith(QLatin1String("usb:///dev/"))) return sendUsb(uri, data, error);
    if (uri.startsWith(QLatin1String("serial://")) || uri.startsWith(QLatin1String("bt://")))
        return sendSerial(uri, data, error);
    return fail(error, QStringLiteral("Unsupported direct hardware URI: ") + uri);
}

} // namespace solvanta
