#include "Server.h"

#include "Store.h"

#include <httplib.h>

#include <QDir>
#include <QJsonDocument>
#include <QUrl>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace standin {

namespace {

// A hung request gives up on its own after this long.
constexpr auto kHangLimit = std::chrono::minutes(10);

QString addressText(const sockaddr_storage &address)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in &>(address).sin_addr, text, sizeof text);
    else if (address.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6 &>(address).sin6_addr, text, sizeof text);
    return QString::fromLatin1(text);
}

int portOf(const sockaddr_storage &address)
{
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in &>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 &>(address).sin6_port);
    return -1;
}

// The HTTP library hands handlers no socket, so the connection is found among
// this process's descriptors by its two ends. The descriptor stays open while
// its own handler runs, so it cannot be reused under our feet.
int connectionSocket(const httplib::Request &request)
{
    DIR *dir = opendir("/proc/self/fd");
    if (!dir) return -1;
    int found = -1;
    const QString remote = QString::fromStdString(request.remote_addr);
    while (dirent *entry = readdir(dir)) {
        bool ok = false;
        const int fd = QString::fromLatin1(entry->d_name).toInt(&ok);
        if (!ok || fd == dirfd(dir)) continue;
        struct stat info {};
        if (fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) continue;
        sockaddr_storage local{}, peer{};
        socklen_t localLength = sizeof local, peerLength = sizeof peer;
        if (getsockname(fd, reinterpret_cast<sockaddr *>(&local), &localLength) != 0 ||
            getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerLength) != 0)
            continue;
        if (portOf(local) == request.local_port && portOf(peer) == request.remote_port &&
            addressText(peer) == remote) {
            found = fd;
            break;
        }
    }
    closedir(dir);
    return found;
}

bool peerHasLeft(int fd)
{
    if (fd < 0) return false;
    char byte = 0;
    const ssize_t n = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

QString refusalText(int status)
{
    switch (status) {
    case 400:
        return QStringLiteral("The request is not valid HTTP.");
    case 413:
        return QStringLiteral("The request body is larger than the stand-in accepts (%1 MiB).")
            .arg(kBodyLimit / (1024 * 1024));
    case 414:
        return QStringLiteral("The request address is too long.");
    case 431:
        return QStringLiteral("The request headers are too large.");
    default:
        return QStringLiteral("The stand-in refused the request (HTTP %1).").arg(status);
    }
}

Call makeCall(const httplib::Request &request)
{
    Call call;
    call.request = &request;
    call.method = QString::fromStdString(request.method);
    call.path = QString::fromStdString(request.path);
    for (const auto &[key, value] : request.params) {
        const QString name = QString::fromStdString(key);
        if (!call.query.contains(name)) call.query.insert(name, QString::fromStdString(value));
    }
    call.body = QByteArray::fromStdString(request.body);
    if (!call.body.isEmpty()) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(call.body, &error);
        if (error.error == QJsonParseError::NoError && document.isObject()) {
            call.json = document.object();
            call.bodyIsObject = true;
        }
    }
    return call;
}

} // namespace

void dropConnection(const httplib::Request &request)
{
    const int fd = connectionSocket(request);
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

Server::Server(Store &store) : m_store(store), m_http(std::make_unique<httplib::Server>())
{
    // One request per connection, as the desk's own peers answer: reply, then close.
    m_http->set_keep_alive_max_count(1);
    m_http->set_payload_max_length(kBodyLimit);
    // Headers and body leave as two writes; nothing should wait between them.
    m_http->set_tcp_nodelay(true);
    m_http->set_read_timeout(15, 0);
    m_http->set_write_timeout(30, 0);
    // Room for many held requests at once; fault tests park some on purpose.
    m_http->new_task_queue = [] { return new httplib::ThreadPool(32); };

    const auto handler = [this](const httplib::Request &request, httplib::Response &response) {
        dispatch(request, response);
    };
    m_http->Get(".*", handler);
    m_http->Post(".*", handler);
    m_http->Put(".*", handler);
    m_http->Patch(".*", handler);
    m_http->Delete(".*", handler);
    m_http->Options(".*", handler);
    // Requests the library refuses itself (bad syntax, oversized body or
    // header, unknown method) still get a JSON body saying why.
    m_http->set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request &, httplib::Response &response) {
            if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            const QJsonObject body{{QStringLiteral("message"), refusalText(response.status)}};
            response.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(),
                                 "application/json");
            return httplib::Server::HandlerResponse::Handled;
        }));
    m_http->set_exception_handler(
        [](const httplib::Request &, httplib::Response &response, std::exception_ptr) {
            response.status = 500;
            response.set_content(R"({"message":"The stand-in failed on this request."})", "application/json");
        });
}

Server::~Server() = default;

int Server::bind(int port)
{
    if (port == 0) return m_http->bind_to_any_port("127.0.0.1");
    return m_http->bind_to_port("127.0.0.1", port) ? port : -1;
}

void Server::run()
{
    m_http->listen_after_bind();
}

void Server::stop()
{
    m_faults.shutdown();
    m_http->stop();
}

void Server::dispatch(const httplib::Request &request, httplib::Response &response)
{
    const Call call = makeCall(request);

    // The control routes never take faults, so a test can always clear them.
    if (!call.path.startsWith(QLatin1String("/_standin/"))) {
        if (const auto fault = m_faults.take(call.method, call.path)) {
            switch (fault->mode) {
            case FaultRule::Mode::Delay:
                m_faults.sleep(fault->delayMs);
                break;
            case FaultRule::Mode::Hang: {
                const int fd = connectionSocket(request);
                if (!m_faults.hold([fd] { return peerHasLeft(fd); }, kHangLimit)) {
                    dropConnection(request);
                    return;
                }
                break;
            }
            case FaultRule::Mode::Drop:
                Store::say(
                    QStringLiteral("[stand-in] %1 %2 -> connection dropped").arg(call.method, call.path));
                dropConnection(request);
                return;
            }
        }
    }

    Reply reply;
    {
        std::lock_guard<std::mutex> lock(m_state);
        reply = route(call);
    }
    if (reply.drop) {
        Store::say(QStringLiteral("[stand-in] %1 %2 -> connection dropped").arg(call.method, call.path));
        dropConnection(request);
        return;
    }
    response.status = reply.status;
    for (const auto &[name, value] : reply.headers)
        response.set_header(name.c_str(), value);
    response.set_content(reply.body.toStdString(), reply.contentType.constData());
    Store::say(QStringLiteral("[stand-in] %1 %2 -> %3").arg(call.method, call.path).arg(reply.status));
}

Reply Server::route(const Call &call)
{
    bool pathKnown = false;
    for (const Routes::Route &route : m_routes.all()) {
        const QRegularExpressionMatch match = route.pattern.match(call.path);
        if (!match.hasMatch()) continue;
        pathKnown = true;
        const bool sameMethod = route.method == call.method || (route.method == QLatin1String("GET") &&
                                                                call.method == QLatin1String("HEAD"));
        if (!sameMethod) continue;
        Call matched = call;
        matched.captures = match.capturedTexts().mid(1);
        return route.handler(matched);
    }
    if (pathKnown)
        return Reply::message(405, QStringLiteral("%1 is not allowed on %2.").arg(call.method, call.path));
    return Reply::message(404, QStringLiteral("No route for %1 %2.").arg(call.method, call.path));
}

} // namespace standin
