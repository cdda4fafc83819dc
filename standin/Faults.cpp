/*
 * Turns a JSON description into a fault rule, keeps the rules in the order they were added and
 * hands the first fitting one to each request. A rule goes through parse, which touches no shared
 * state, then add, which gives it an id, then take, which counts its uses. One mutex guards the
 * rules, the id counter, the generation and the stop flag. The waits in sleep and hold share one
 * condition variable, which clear and shutdown notify after changing that state.
 */
#include "Faults.h"

namespace standin {

bool FaultRule::matches(const QString &requestMethod, const QString &requestPath) const
{
    if (!method.isEmpty() && method.compare(requestMethod, Qt::CaseInsensitive) != 0) return false;
    if (path.endsWith(QLatin1Char('*'))) return requestPath.startsWith(path.chopped(1));
    return requestPath == path;
}

QJsonObject FaultRule::toJson() const
{
    // Indexed by the mode's number, so the order must follow the enumerators: Drop is 2 and gives
    // "drop".
    static const char *const names[] = {"delay", "hang", "drop", "reply"};
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("method"), method},
                       {QStringLiteral("path"), path},
                       {QStringLiteral("mode"), QLatin1String(names[int(mode)])},
                       {QStringLiteral("delay_ms"), delayMs},
                       {QStringLiteral("remaining"), remaining},
                       {QStringLiteral("hits"), hits}};
}

std::optional<FaultRule> FaultBook::parse(const QJsonObject &body, QString *error) const
{
    FaultRule rule;
    rule.path = body.value(QStringLiteral("path")).toString().trimmed();
    if (!rule.path.startsWith(QLatin1Char('/'))) {
        *error =
            QStringLiteral("\"path\" must be a path starting with \"/\" (end it with \"*\" for a prefix).");
        return std::nullopt;
    }
    const QString mode = body.value(QStringLiteral("mode")).toString();
    if (mode == QLatin1String("delay"))
        rule.mode = FaultRule::Mode::Delay;
    else if (mode == QLatin1String("hang"))
        rule.mode = FaultRule::Mode::Hang;
    else if (mode == QLatin1String("drop"))
        rule.mode = FaultRule::Mode::Drop;
    else if (mode == QLatin1String("reply"))
        rule.mode = FaultRule::Mode::Reply;
    else {
        *error = QStringLiteral("\"mode\" must be \"delay\", \"hang\", \"drop\" or \"reply\".");
        return std::nullopt;
    }
    if (rule.mode == FaultRule::Mode::Reply) {
        const double status = body.value(QStringLiteral("status")).toDouble(200);
        if (status < 100 || status > 599) {
            *error = QStringLiteral("\"status\" must be an HTTP status for a reply.");
            return std::nullopt;
        }
        // An empty string passes, but a missing body is refused: an empty answer has to be asked
        // for explicitly.
        if (!body.value(QStringLiteral("body")).isString()) {
            *error = QStringLiteral("\"body\" must be the reply's text.");
            return std::nullopt;
        }
        rule.replyStatus = int(status);
        rule.replyType = body.value(QStringLiteral("content_type")).toString(QStringLiteral("application/json")).toUtf8();
        rule.replyBody = body.value(QStringLiteral("body")).toString().toUtf8();
    }
    rule.method = body.value(QStringLiteral("method")).toString().trimmed().toUpper();
    const double delay = body.value(QStringLiteral("delay_ms")).toDouble(0);
    if (rule.mode == FaultRule::Mode::Delay && (delay < 1 || delay > 600000)) {
        *error = QStringLiteral("\"delay_ms\" must be between 1 and 600000 for a delay.");
        return std::nullopt;
    }
    rule.delayMs = int(delay);
    const double times = body.value(QStringLiteral("times")).toDouble(-1);
    // 3 gives three uses and 2.9 gives two; 0, a negative number or no number at all gives -1, no
    // limit.
    rule.remaining = times >= 1 ? int(times) : -1;
    return rule;
}

int FaultBook::add(FaultRule rule)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The count goes on after clear, so an id is not given out twice.
    rule.id = m_nextId++;
    m_rules.push_back(rule);
    return rule.id;
}

void FaultBook::clear()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_rules.clear();
        // Tells hold that a clear took place even if new rules are added before it wakes.
        ++m_generation;
    }
    m_wake.notify_all();
}

QJsonArray FaultBook::list() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QJsonArray out;
    for (const FaultRule &rule : m_rules)
        out.append(rule.toJson());
    return out;
}

std::optional<FaultRule> FaultBook::take(const QString &method, const QString &path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (FaultRule &rule : m_rules) {
        // A used-up rule stays in the list with its hits, but is passed over so that a later rule
        // for the same path can apply.
        if (rule.remaining == 0 || !rule.matches(method, path)) continue;
        ++rule.hits;
        if (rule.remaining > 0) --rule.remaining;
        // Returns a copy, which stays valid when clear empties the list.
        return rule;
    }
    return std::nullopt;
}

void FaultBook::sleep(int ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate looks at the stop flag alone, so the notification from clear does not cut a
    // delay short.
    m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping; });
}

bool FaultBook::hold(const std::function<bool()> &peerGone, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::unique_lock<std::mutex> lock(m_mutex);
    const quint64 generation = m_generation;
    while (!m_stopping && m_generation == generation) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // Nothing notifies when the client leaves, so the wait ends at least every 50 ms or so to
        // ask peerGone.
        m_wake.wait_for(lock, std::chrono::milliseconds(50));
        // The callback runs unlocked, so a slow one does not block other requests and it may use
        // the book itself.
        lock.unlock();
        const bool gone = peerGone();
        lock.lock();
        if (gone) return false;
    }
    // When a clear and a stop coincide, the stop wins and the request gets no answer.
    return !m_stopping;
}

void FaultBook::shutdown()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
}

} // namespace standin
