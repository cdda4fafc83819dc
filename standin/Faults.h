// Per-route fault injection: a rule makes matching requests wait, hang with
// no answer, lose their connection, or get a fixed answer in place of the
// route's own (an odd reply a real server might send). Rules live in memory
// only.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace standin {

struct FaultRule {
    enum class Mode { Delay, Hang, Drop, Reply };
    int id = 0;
    QString method; // empty: every method
    QString path;   // exact path, or a prefix when it ends in "*"
    Mode mode = Mode::Delay;
    int delayMs = 0;    // Delay only
    int replyStatus = 200;    // Reply only: the answer's status,
    QByteArray replyType;     // its content type
    QByteArray replyBody;     // and its body, sent as they are
    int remaining = -1; // how many more requests it applies to; -1: until cleared
    int hits = 0;

    bool matches(const QString &requestMethod, const QString &requestPath) const;
    QJsonObject toJson() const;
};

class FaultBook {
public:
    // Parses {"path", "mode", "method"?, "delay_ms"?, "times"?} and, for the
    // mode "reply", {"status"?, "content_type"?, "body"}; an error text when invalid.
    std::optional<FaultRule> parse(const QJsonObject &body, QString *error) const;
    int add(FaultRule rule);
    void clear();
    QJsonArray list() const;

    // The rule that applies to this request, counted as used.
    std::optional<FaultRule> take(const QString &method, const QString &path);

    // Waits `ms`, returning early when the stand-in stops.
    void sleep(int ms);
    // Holds a hung request until the rules are cleared, the stand-in stops,
    // `peerGone` reports the client has left, or `limit` passes. True when the
    // request should still be answered (the rules were cleared).
    bool hold(const std::function<bool()> &peerGone, std::chrono::milliseconds limit);
    void shutdown();

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<FaultRule> m_rules;
    int m_nextId = 1;
    quint64 m_generation = 0;
    bool m_stopping = false;
};

} // namespace standin
