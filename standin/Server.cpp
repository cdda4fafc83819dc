#include "Server.h"

#include "Store.h"

#include <QDir>
#include <QJsonDocument>

#include <sys/socket.h>

#include <cerrno>
#include <chrono>

namespace standin {

namespace {

// A hung request gives up on its own after this long.
constexpr auto kHangLimit = std::chrono::minutes(10);
// How many requests the journal keeps, and how much of each body.
constexpr std::size_t kJournalLength = 2000;
constexpr qsizetype kJournalBodyBytes = 16 * 1024;

bool peerHasLeft(int fd)
{
    if (fd < 0) return false;
    char byte = 0;
    const ssize_t n = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

} // namespace

Server::Server(Store &store) : m_store(store)
{
    m_engine = std::make_unique<HttpEngine>(
        [this](const QString &method, const QString &path) { return m_routes.bodyRule(method, path); },
        [this](Call &call, int socket) { return dispatch(call, socket); },
        QDir(store.folder()).filePath(QStringLiteral("incoming")));

    // The connection rules, for tests that need short deadlines, and what they have done.
    HttpEngine *engine = m_engine.get();
    m_routes.addFree("GET", QStringLiteral("/_standin/limits"), [engine](const Call &) {
        QJsonObject state = engine->limits().toJson();
        state.insert(QStringLiteral("counters"), engine->counters());
        return Reply::json(200, state);
    });
    m_routes.addFree("POST", QStringLiteral("/_standin/limits"), jsonBody([engine](const Call &c) {
                         const QString error = engine->limits().apply(c.json);
                         if (!error.isEmpty()) return Reply::message(422, error);
                         return Reply::json(200, engine->limits().toJson());
                     }));

    // What reached the parties: method, path, headers and the start of the
    // body of each request, oldest first. The control routes are not kept.
    m_routes.addFree("GET", QStringLiteral("/_standin/requests"), [this](const Call &) {
        QJsonArray list;
        std::lock_guard<std::mutex> lock(m_journalLock);
        for (const QJsonObject &entry : m_journal)
            list.append(entry);
        return Reply::json(200, QJsonObject{{QStringLiteral("requests"), list}});
    });
    m_routes.addFree("DELETE", QStringLiteral("/_standin/requests"), [this](const Call &) {
        std::lock_guard<std::mutex> lock(m_journalLock);
        m_journal.clear();
        return Reply::json(200, QJsonObject{{QStringLiteral("cleared"), true}});
    });
}

Server::~Server() = default;

void Server::record(const Call &call)
{
    QJsonArray headers;
    for (const auto &[name, value] : call.headers)
        headers.append(QString::fromLatin1(name) + QStringLiteral(": ") + QString::fromUtf8(value));
    QJsonObject entry{{QStringLiteral("method"), call.method},
                      {QStringLiteral("path"), call.path},
                      {QStringLiteral("target"), QString::fromUtf8(call.target)},
                      {QStringLiteral("headers"), headers},
                      {QStringLiteral("body"), QString::fromUtf8(call.body.left(kJournalBodyBytes))}};
    std::lock_guard<std::mutex> lock(m_journalLock);
    m_journal.push_back(std::move(entry));
    while (m_journal.size() > kJournalLength)
        m_journal.pop_front();
}

int Server::bind(int port)
{
    return m_engine->bind(port);
}

void Server::run()
{
    m_engine->run();
}

void Server::stop()
{
    m_faults.shutdown();
    m_engine->stop();
}

Reply Server::dispatch(Call &call, int socket)
{
    if (call.bodyFile.isEmpty()) call.parseJson();

    // The control routes never take faults, so a test can always clear them.
    if (!call.path.startsWith(QLatin1String("/_standin/"))) {
        record(call);
        if (const auto fault = m_faults.take(call.method, call.path)) {
            switch (fault->mode) {
            case FaultRule::Mode::Delay:
                m_faults.sleep(fault->delayMs);
                break;
            case FaultRule::Mode::Hang:
                if (!m_faults.hold([socket] { return peerHasLeft(socket); }, kHangLimit))
                    return Reply::dropped();
                break;
            case FaultRule::Mode::Drop:
                Store::say(
                    QStringLiteral("[stand-in] %1 %2 -> connection dropped").arg(call.method, call.path));
                return Reply::dropped();
            case FaultRule::Mode::Reply:
                return Reply::raw(fault->replyStatus, fault->replyBody, fault->replyType);
            }
        }
    }

    Reply reply;
    QStringList captures;
    bool pathKnown = false;
    const Routes::Route *found = m_routes.find(call.method, call.path, &captures, &pathKnown);
    if (!found) {
        reply =
            pathKnown
                ? Reply::message(405, QStringLiteral("%1 is not allowed on %2.").arg(call.method, call.path))
                : Reply::message(404, QStringLiteral("No route for %1 %2.").arg(call.method, call.path));
    } else {
        call.captures = captures;
        if (found->prepare) found->prepare(call);
        if (found->usesStore) {
            std::lock_guard<std::mutex> lock(m_state);
            reply = found->handler(call);
        } else {
            reply = found->handler(call);
        }
    }
    if (reply.drop) {
        Store::say(QStringLiteral("[stand-in] %1 %2 -> connection dropped").arg(call.method, call.path));
        return reply;
    }
    Store::say(QStringLiteral("[stand-in] %1 %2 -> %3").arg(call.method, call.path).arg(reply.status));
    return reply;
}

} // namespace standin
